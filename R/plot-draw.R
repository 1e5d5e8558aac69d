# Drawing a "kmst" graph from its picture (kmst_picture()): the frame, the
# edges by lines(), the vertices, their labels and the legend; the edges by
# tier, and the title.

# The edges of `g` between the positions `xy`, by tier (edge_picture()).
draw_kmst_edges <- function(g, xy, tier, col, lwd, ...) {
  col <- rep_len(col, 2L)
  lwd <- rep_len(lwd, 2L)
  a <- g[, 1]
  b <- g[, 2]
  # Later layers first, so that the first layer lies on top; unknown layers
  # in the first colour at the thinner width.
  for (s in list(list(tier %in% 2L, col[2], lwd[2]), list(is.na(tier), col[1], lwd[2]),
                 list(tier %in% 1L, col[1], lwd[1]))) {
    on <- s[[1]]
    if (any(on)) {
      graphics::segments(xy[a[on], 1], xy[a[on], 2], xy[b[on], 1], xy[b[on], 2],
                         col = s[[2]], lwd = s[[3]], ...)
    }
  }
}

# The default title: what the graph is and its size.  A later layer taken
# alone is not a minimum spanning tree, and says which layer it is.
kmst_title <- function(g) {
  n <- attr(g, "n")
  vertex <- attr(g, "vertex")
  from_layer <- attr(g, "from_layer")
  what <- if (!is.null(from_layer) && from_layer > 1L) {
    sprintf("layer %d of a k-MST graph", from_layer)
  } else {
    sprintf("%d-MST graph", attr(g, "k"))
  }
  size <- if (is.null(vertex)) sprintf("%d vertices", n) else {
    sprintf("%d distinct values of %d observations", n, length(vertex))
  }
  sprintf("%s: %s, %d edge%s", what, size, nrow(g), if (nrow(g) == 1L) "" else "s")
}

# Draws the picture `pic` of the graph `g`: the frame (within the limits
# `room` when the legend's key makes room beside the vertices; NULL keeps
# the plot's own, or those given in `...`), the edges handed to lines()
# with the picture's tiers, the vertices and their labels.  `d` goes to
# lines() as plot() was given it.
draw_kmst <- function(g, pic, d, pch, main, xlab, ylab, asp, room, ...) {
  frame <- function(...) {
    graphics::plot(pic$xy, type = "n", asp = asp, xlab = xlab, ylab = ylab, main = main, ...)
  }
  if (is.null(room)) frame(...) else frame(xlim = room$xlim, ylim = room$ylim, ...)
  graphics::lines(g, pic$xy, d = d, col = pic$edges$col, lwd = pic$edges$lwd,
                  groups = pic$groups$factor)
  graphics::points(pic$xy, pch = pch, cex = pic$sizes$cex, col = pic$vertex_col)
  if (!is.null(pic$labels)) {
    graphics::text(pic$xy, labels = pic$labels, pos = 3, offset = 0.3, cex = 0.7)
  }
}

# Draws the legend `key` (legend_key()) over the vertices at `xy`: at its
# keyword, or, for "best", where it hides the fewest of them.
draw_legend <- function(key, xy) {
  args <- c(key$entries, list(bg = "#FFFFFFD9", box.col = "grey60", inset = 0.01, cex = key$cex))
  where <- if (identical(key$where, "best")) least_covering(xy, args) else list(key$where)
  do.call(graphics::legend, c(where, args))
}
