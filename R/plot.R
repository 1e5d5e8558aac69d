# plot() and lines() of a "kmst" graph: the edges over the positions of the
# vertices, the first layer set apart, or, with groups of the observations,
# the edges that join two groups set apart (what edge-count statistics
# count).  Both read their arguments into a picture, the drawing as data
# (kmst_picture(), edge_picture()); plot() draws the frame and the vertices
# and hands the edges to lines(), which draws them the same way over any
# plot, so that the two cannot drift apart.

plot.kmst <- function(x, y, d = NULL, col = "grey25", edge.col = NULL, lwd = NULL, pch = 19,
                      cex = NULL, labels = FALSE, legend = TRUE, main, xlab = NULL, ylab = NULL,
                      asp = 1, vertex.col = NULL, ...) {
  call <- user_call()
  validate_kmst(x, "x", call, needs = "k")
  if (missing(y)) {
    refuse(paste0(
      "plot() of a \"kmst\" graph needs the positions of its vertices: plot(g, y) with y ",
      "the observations (one row per vertex), a two-column layout or the \"dist\" object"),
      call = call)
  }
  pic <- kmst_picture(x, y, d, if (!is.null(vertex.col)) vertex.col else col, edge.col, lwd,
                      cex, labels, call)
  legend <- check_legend(legend, call)
  # An explicit main = NULL draws no title, as in base graphics.
  if (missing(main)) main <- kmst_title(x)
  key <- legend_key(x, pic, legend, pch, asp,
                    any(c("xlim", "ylim") %in% names(match.call(expand.dots = FALSE)$...)))
  draw_kmst(x, pic, if (is.null(pic$groups)) d, pch, main, or_else(xlab, pic$xlab),
            or_else(ylab, pic$ylab), asp, key$room, ...)
  if (!is.null(key)) draw_legend(key, pic$xy)
  invisible(pic$xy)
}

lines.kmst <- function(x, y, d = NULL, col = NULL, lwd = NULL, groups = NULL, ...) {
  call <- user_call()
  validate_kmst(x, "x", call, needs = "k")
  if (missing(y)) {
    refuse(paste0(
      "lines() of a \"kmst\" graph needs the positions of its vertices: lines(g, y), ",
      "with y as in plot(g, y)"), call = call)
  }
  lay <- kmst_layout(x, y, call)
  f <- line_groups(groups, x, call)
  edges <- edge_picture(x, d, if (!is.null(f)) list(code = group_codes(f, x)), col, lwd, call)
  draw_kmst_edges(x, lay$xy, edges$tier, edges$col, edges$lwd, ...)
  invisible(lay$xy)
}

# The picture of the graph `g` as data, from the arguments of plot(): the
# positions of the vertices `xy` with the axis labels `xlab` and `ylab`
# (kmst_layout()), the colour of each vertex `vertex_col` and the groups
# `groups` when `col` gives them (vertex_colours()), the vertex sizes
# `sizes` (vertex_sizes()), the text at the vertices `labels` (NULL for
# none) and the edges `edges` (edge_picture()).
kmst_picture <- function(g, y, d, col, edge_col, lwd, cex, labels, call) {
  lay <- kmst_layout(g, y, call)
  vc <- vertex_colours(col, g, call)
  sizes <- vertex_sizes(cex, g)
  text <- vertex_labels(labels, g, call)
  list(xy = lay$xy, xlab = lay$xlab, ylab = lay$ylab, vertex_col = vc$col, groups = vc$groups,
       sizes = sizes, labels = text, edges = edge_picture(g, d, vc$groups, edge_col, lwd, call))
}
