# The pictures of a "knn_graph": plot(), lines(), autoplot() and fortify()
# are those of a "kmst" graph (plot.R, autoplot.R), registered for this
# class too (NAMESPACE).  Where a k-MST picture sets the first layer apart,
# a k-NN picture sets apart the pairs whose ends list each other (mutual
# nearest neighbours) from those that one end lists; with groups, both
# draw what the edge-count statistics count.  What the picture code asks of
# the graph's class is here.

# The check of the graph at the picture's entry points.
validate_picture_graph <- function(g, arg, call) {
  if (inherits(g, "knn_graph")) validate_knn(g, arg, call) else {
    validate_kmst(g, arg, call, needs = c("k", "tree"))
  }
}

# The two kinds of edge (edge_tiers()): 1 where both ends list each other,
# 2 where one does (NA where the graph does not record it).  The distances
# that give a k-MST graph's first layer have no use here.
knn_tiers <- function(g, d, call) {
  if (!is.null(d)) {
    refuse(paste0(
      "`d` gives the first layer of a k-MST graph; a k-NN graph's edges are drawn by ",
      "whether both ends list each other: leave `d` out"), call)
  }
  mutual <- attr(g, "mutual")
  if (is.null(mutual)) return(rep(NA_integer_, nrow(g)))
  ifelse(mutual, 1L, 2L)
}

# The legend's text for the edges of a kind (layer_kinds: first, later,
# not recorded).
knn_tier_text <- function(g, kind) {
  k <- attr(g, "k")
  switch(match(kind, layer_kinds),
         sprintf("mutual: each end among the other's %d nearest", k),
         sprintf("one end among the other's %d nearest", k),
         "edges")
}

knn_title <- function(g) {
  n <- attr(g, "n")
  vertex <- attr(g, "vertex")
  size <- if (is.null(vertex)) sprintf("%d vertices", n) else {
    sprintf("%d distinct values of %d observations", n, length(vertex))
  }
  sprintf("%d-NN graph (%s): %s, %d edge%s", attr(g, "k"), attr(g, "form"), size, nrow(g),
          if (nrow(g) == 1L) "" else "s")
}
