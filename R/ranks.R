# graph_ranks(): a graph's edges as a symmetric matrix of ranks, the form
# that rank-based graph tests take (a weight on each pair of vertices joined
# by an edge, 0 on every other pair).

graph_ranks <- function(g, by = c("layer", "length"), sparse = FALSE) {
  call <- user_call()
  by <- check_rank_by(by, call)
  check_kmst(g, call = call, needs = if (by == "length") "weight" else "layers")
  check_flag(sparse, "sparse", call = call)
  if (sparse && !requireNamespace("Matrix", quietly = TRUE)) {
    refuse(paste0(
      "`sparse = TRUE` needs the Matrix package: install.packages(\"Matrix\"), ",
      "or leave `sparse = FALSE` for a base matrix"), call, class = "zTal_missing_package")
  }
  rank <- if (by == "layer") layer_ranks(g, call) else length_ranks(g)
  n <- attr(g, "n")
  labels <- attr(g, "labels")
  names <- if (!is.null(labels)) list(labels, labels)
  a <- g[, 1]
  b <- g[, 2]
  if (sparse) {
    return(Matrix::sparseMatrix(i = a, j = b, x = rank, dims = c(n, n),
                                dimnames = names, symmetric = TRUE))
  }
  out <- matrix(0, n, n, dimnames = names)
  # A k-MST has no edge twice, so every pair gets one rank, on both cells.
  out[a + (b - 1) * as.double(n)] <- rank
  out[b + (a - 1) * as.double(n)] <- rank
  out
}

check_rank_by <- function(by, call) {
  check_choice(by, "by", c(layer = "k + 1 - the layer of each edge",
                           length = "the rank of each edge's length, the shortest highest"), call)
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

# The rank of each edge's length among the graph's edges, the shortest
# highest; equal lengths share the mean of their ranks.
length_ranks <- function(g) rank(-attr(g, "weight"), ties.method = "average")
