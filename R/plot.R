# plot() and lines() of a "kmst" graph: the edges over the positions of the
# vertices, the first layer set apart, or, with groups of the observations,
# each edge drawn by the share of its observation pairs that join two groups
# (what edge-count statistics count) and each vertex by the groups of its
# observations.  Both read their arguments into a picture, the drawing as
# data (kmst_picture(), plot-data.R), which autoplot() draws too; plot()
# draws the frame, the picture's edges and vertices and the legend, and
# lines() the edges of the same picture over any plot, so that the two
# cannot drift apart.

plot.kmst <- function(x, y, d = NULL, col = "grey25", edge.col = NULL, lwd = NULL, pch = 19,
                      cex = NULL, labels = FALSE, legend = TRUE, main, xlab = NULL, ylab = NULL,
                      asp = NULL, vertex.col = NULL, colours = FALSE, ...) {
  call <- user_call()
  validate_picture_graph(x, "x", call)
  if (missing(y)) {
    refuse(paste0(
      "plot() of a \"kmst\" graph needs the positions of its vertices: plot(g, y) with y ",
      "the observations (one row per vertex), a two-column layout or the \"dist\" object"),
      call = call)
  }
  groups_given <- if (!is.null(vertex.col)) substitute(vertex.col) else substitute(col)
  pic <- kmst_picture(x, y, d, if (!is.null(vertex.col)) vertex.col else col, edge.col, lwd,
                      cex, labels, call, group_title = groups_title(groups_given),
                      colours = colours)
  legend <- check_legend(legend, call)
  picture_notes(x, pic, call)
  # An explicit main = NULL draws no title, as in base graphics.
  if (missing(main)) main <- kmst_title(x)
  asp <- or_else(asp, pic$asp)
  key <- legend_key(x, pic, legend, asp,
                    any(c("xlim", "ylim") %in% names(match.call(expand.dots = FALSE)$...)))
  draw_kmst(pic, pch, main, or_else(xlab, pic$xlab), or_else(ylab, pic$ylab), asp,
            key$outside, ...)
  if (!is.null(key)) draw_legend(key, pic)
  invisible(pic$xy)
}

lines.kmst <- function(x, y, d = NULL, col = NULL, lwd = NULL, groups = NULL, ...) {
  call <- user_call()
  validate_picture_graph(x, "x", call)
  if (missing(y)) refuse_no_positions("lines", call)
  pos <- picture_positions(x, y, call)
  f <- line_groups(groups, x, call)
  edges <- edge_frame(x, pos$lay, d, if (!is.null(f)) picture_groups(f, x), col, lwd,
                      nrow(pos$places$xy), call)
  no_plot <- function() {
    refuse(paste0(
      "lines() adds the edges of `x` to an open plot, but no plot is open: draw one first, ",
      "with plot(x, y) or plot(y)"), call = call)
  }
  if (grDevices::dev.cur() == 1L) no_plot()
  tryCatch(draw_kmst_edges(edges, ...), error = function(e) {
    if (grepl("plot.new has not been called yet", conditionMessage(e), fixed = TRUE)) no_plot()
    stop(e)
  })
  invisible(pos$lay$xy)
}

# The legend's title for the groups that `col` gives, from the expression
# the user wrote: a name as it is, the column of `data$column`, else none.
groups_title <- function(expr) {
  if (is.name(expr)) return(as.character(expr))
  if (is.call(expr) && identical(expr[[1]], as.name("$")) && length(expr) == 3L) {
    return(as.character(expr[[3]]))
  }
  if (is.call(expr) && identical(expr[[1]], as.name("[[")) && is.character(expr[[3]])) {
    return(expr[[3]])
  }
  NULL
}
