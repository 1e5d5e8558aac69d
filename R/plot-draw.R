# Drawing a "kmst" graph: the edges by tier and the title.

draw_kmst_edges <- function(g, xy, which, col, lwd, ...) {
  col <- rep_len(col, 2L)
  lwd <- rep_len(lwd, 2L)
  a <- g[, 1]
  b <- g[, 2]
  # Later layers first, so that the first layer lies on top; unknown layers
  # in the first colour at the thinner width.
  for (s in list(list(which %in% 2L, col[2], lwd[2]), list(is.na(which), col[1], lwd[2]),
                 list(which %in% 1L, col[1], lwd[1]))) {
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
