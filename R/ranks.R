# graph_ranks(): a graph's edges as a matrix of ranks, the form that
# rank-based graph tests take (a weight on each pair of vertices joined by
# an edge, 0 on every other pair): of a "kmst" graph by layer or length, of
# a "knn_graph" by each neighbour's place among its vertex's nearest (the
# two ends' ranks combined by their mean or sum) or by length.

graph_ranks <- function(g, by = c("layer", "length", "rank"), sparse = FALSE,
                        symmetrise = c("mean", "sum")) {
  call <- user_call()
  knn <- inherits(g, "knn_graph")
  if (!knn && !inherits(g, "kmst")) {
    refuse(sprintf(paste0(
      "`g` must be a \"kmst\" graph from mst_edges() or kmst(), or a \"knn_graph\" from ",
      "knn_graph(), not %s"), describe(g)), call)
  }
  by <- check_rank_by(by, knn, call)
  if (knn) {
    validate_knn(g, "g", call, needs = c("weight", "ranks"))
  } else {
    check_kmst(g, call = call, needs = if (by == "length") "weight" else "layers")
  }
  symmetrise <- check_symmetrise(symmetrise, !missing(symmetrise), no_symmetrise(g, by), call)
  check_flag(sparse, "sparse", call = call)
  if (sparse && !requireNamespace("Matrix", quietly = TRUE)) {
    refuse(paste0(
      "`sparse = TRUE` needs the Matrix package: install.packages(\"Matrix\"), ",
      "or leave `sparse = FALSE` for a base matrix"), call, class = "zTal_missing_package")
  }
  rank <- if (knn) knn_edge_ranks(g, by, symmetrise) else if (by == "layer") {
    layer_ranks(g, call)
  } else length_ranks(attr(g, "weight"))
  rank_matrix(g[, 1], g[, 2], rank, attr(g, "n"), attr(g, "labels"), sparse,
              symmetric = !identical(attr(g, "form"), "directed"))
}

# Why `symmetrise` has no use for the ranks of `g` by `by`, or NULL where it
# has one.
no_symmetrise <- function(g, by) {
  if (!inherits(g, "knn_graph")) return("`g` is a k-MST graph, whose edges have one rank each")
  if (attr(g, "form") == "directed") {
    return("`g` is directed, and its ranks stay each vertex's own (row i, column j: the rank of j among i's nearest)")
  }
  if (by == "length") return("by = \"length\" ranks each edge once")
  NULL
}

# The n-by-n matrix with rank[i] at (a[i], b[i]) (and at (b[i], a[i]) when
# `symmetric`), 0 elsewhere; sparse, the entries of rank 0 left out.
rank_matrix <- function(a, b, rank, n, labels, sparse, symmetric) {
  names <- if (!is.null(labels)) list(labels, labels)
  if (sparse) {
    keep <- rank != 0
    return(Matrix::sparseMatrix(i = a[keep], j = b[keep], x = rank[keep], dims = c(n, n),
                                dimnames = names, symmetric = symmetric))
  }
  out <- matrix(0, n, n, dimnames = names)
  # No pair is an edge twice, so every pair gets one rank (on both cells).
  out[a + (b - 1) * as.double(n)] <- rank
  if (symmetric) out[b + (a - 1) * as.double(n)] <- rank
  out
}

# k + 1 - the layer of each edge: k for the tree, 1 for the last layer.
layer_ranks <- function(g, call) {
  from <- attr(g, "from_layer")
  if (!is.null(from) && from > 1L) {
    refuse(sprintf(paste0(
      "`g` holds layer %d alone (from one_layer()), and its rank by layer depends on ",
      "the layers around it: rank the graph it was taken from, or this layer's edges ",
      "by length with by = \"length\""), from), call)
  }
  layer <- kmst_layer(g)
  if (is.null(layer)) {
    refuse(paste0(
      "`g` does not record the layer of each edge, which by = \"layer\" ranks; ",
      "build it with layers = TRUE, e.g. kmst(x, k, layers = TRUE) or ",
      "mst_edges(d, k, layers = TRUE), or rank the edges by length with by = \"length\""), call)
  }
  attr(g, "k") + 1 - layer
}

# The rank of each length among the lengths `w`, the shortest highest;
# equal lengths share the mean of their ranks.
length_ranks <- function(w) rank(-w, ties.method = "average")

# The rank of each edge of the "knn_graph" g: by = "rank", the ranks its
# ends give it (a directed edge's own; those of the two ends of a pair
# combined by their mean, as RISE's "RgNN", or their sum, as RING's and
# MATES' graphs); by = "length", the rank of its length among the edges of
# positive rank, which are all of them but the pairs of a graph with ties
# kept that both ends rank 0, as RISE's "RoNN" ranks them.
knn_edge_ranks <- function(g, by, symmetrise) {
  r <- attr(g, "ranks")
  if (is.matrix(r)) {
    r <- if (symmetrise == "mean") (r[, 1] + r[, 2]) / 2 else r[, 1] + r[, 2]
  }
  if (by == "rank") return(r)
  out <- numeric(length(r))
  ranked <- r > 0
  out[ranked] <- length_ranks(attr(g, "weight")[ranked])
  out
}
