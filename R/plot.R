# plot() and lines() of a "kmst" graph: the edges over the positions of the
# vertices, the first layer set apart, or, with groups of vertices, the edges
# that join two groups set apart (what edge-count statistics count).

plot.kmst <- function(x, y, d = NULL, col = "grey25", edge.col = NULL, lwd = NULL, pch = 19,
                      cex = NULL, labels = FALSE, legend = TRUE, main, xlab = NULL, ylab = NULL,
                      asp = 1, vertex.col = NULL, ...) {
  call <- method_call()
  validate_kmst(x, "x", call, needs = "k")
  if (missing(y)) {
    argument_error(paste0(
      "plot() of a \"kmst\" graph needs the positions of its vertices: plot(g, y) with y ",
      "the observations (one row per vertex), a two-column layout or the \"dist\" object"),
      call = call)
  }
  lay <- kmst_layout(x, y, call)
  vc <- vertex_colours(if (!is.null(vertex.col)) vertex.col else col, x, call)
  sizes <- vertex_sizes(cex, x)
  text_at <- vertex_labels(labels, x, call)
  legend <- check_legend(legend, call)
  groups <- vc$groups
  if (is.null(groups)) {
    which <- edge_tiers(x, d, call)
    edge_col <- rep_len(or_else(edge.col, c("#0072B2", "#E69F00")), 2L)
    edge_lwd <- rep_len(or_else(lwd, c(1.6, 0.8)), 2L)
  } else {
    # Edges that join two groups in tier 1 (on top), the others in tier 2.
    which <- ifelse(joining_edges(x, groups$code), 1L, 2L)
    edge_col <- rep_len(or_else(edge.col, c("#1A1A1A", "#C8C8C8")), 2L)
    # Thinner at large n, where many edges join two groups.
    edge_lwd <- rep_len(or_else(lwd, c(max(1, min(1.8, 1.8 * (300 / attr(x, "n"))^0.25)), 0.8)), 2L)
  }
  entries <- NULL
  if (!is.null(legend)) {
    edges <- if (is.null(groups)) layer_entries(x, which, edge_col, edge_lwd) else {
      joins <- sum(which == 1L)
      others <- nrow(x) - joins
      list(text = c(sprintf("%d edge%s join%s two groups", joins, if (joins == 1L) "" else "s",
                            if (joins == 1L) "s" else ""),
                    sprintf("%d other edge%s", others, if (others == 1L) "" else "s")),
           col = edge_col, lwd = edge_lwd)
    }
    entries <- legend_entries(edges, groups, sizes, pch)
    if (!length(entries$legend)) entries <- NULL
  }
  legend_cex <- 0.85
  # Room for the legend beside the vertices, unless the limits are given.
  room <- NULL
  if (!is.null(entries) && identical(legend, "best") &&
      !any(c("xlim", "ylim") %in% names(match.call(expand.dots = FALSE)$...))) {
    room <- legend_room(lay$xy, entries, legend_cex, asp)
  }
  # An explicit main = NULL draws no title, as in base graphics.
  if (missing(main)) main <- kmst_title(x)
  frame <- function(...) {
    graphics::plot(lay$xy, type = "n", asp = asp, xlab = or_else(xlab, lay$xlab),
                   ylab = or_else(ylab, lay$ylab), main = main, ...)
  }
  if (is.null(room)) frame(...) else frame(xlim = room$xlim, ylim = room$ylim, ...)
  draw_kmst_edges(x, lay$xy, which, edge_col, edge_lwd)
  graphics::points(lay$xy, pch = pch, cex = sizes$cex, col = vc$col)
  if (!is.null(text_at)) graphics::text(lay$xy, labels = text_at, pos = 3, offset = 0.3, cex = 0.7)
  if (!is.null(entries)) {
    args <- c(entries, list(bg = "#FFFFFFD9", box.col = "grey60", inset = 0.01, cex = legend_cex))
    where <- if (identical(legend, "best")) least_covering(lay$xy, args) else list(legend)
    do.call(graphics::legend, c(where, args))
  }
  invisible(lay$xy)
}

lines.kmst <- function(x, y, d = NULL, col = c("#0072B2", "#E69F00"), lwd = c(1.6, 0.8), ...) {
  call <- method_call()
  validate_kmst(x, "x", call, needs = "k")
  if (missing(y)) {
    argument_error(paste0(
      "lines() of a \"kmst\" graph needs the positions of its vertices: lines(g, y), ",
      "with y as in plot(g, y)"), call = call)
  }
  lay <- kmst_layout(x, y, call)
  draw_kmst_edges(x, lay$xy, edge_tiers(x, d, call), col, lwd, ...)
  invisible(lay$xy)
}
