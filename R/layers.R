# Parts of a graph by layer as graphs of their own.

# The layer of each edge, or a refusal that says how to record it.
known_layers <- function(g, call) {
  layer <- kmst_layer(g)
  if (is.null(layer)) {
    refuse(paste0(
      "`g` does not record the layer of each edge; build it with layers = TRUE, ",
      "e.g. mst_edges(d, k, layers = TRUE) or kmst(x, k, layers = TRUE), ",
      "or build the first j layers alone with mst_edges(d, j)"), call = call)
  }
  layer
}

# The rows `keep` of a graph, with their lengths, layers, labels and distance
# measure (and the counts and vertex of a graph over distinct rows).
kmst_rows <- function(g, keep, k, layer, from_layer = NULL) {
  out <- new_kmst(list(edges = as.matrix(g)[keep, , drop = FALSE], layer = layer,
                       weight = attr(g, "weight")[keep], from_layer = from_layer),
                  attr(g, "n"), k, attr(g, "labels"), or_else(attr(g, "ties"), "fixed"),
                  attr(g, "method"))
  if (!is.null(attr(g, "counts"))) {
    attr(out, "counts") <- attr(g, "counts")
    attr(out, "vertex") <- attr(g, "vertex")
  }
  out
}

first_layers <- function(g, j) {
  call <- user_call()
  check_kmst(g, call = call, needs = c("weight", "layers"))
  k <- attr(g, "k")
  j <- check_layer_number(j, k, call)
  if (j == k) return(g)
  layer <- known_layers(g, call)
  keep <- layer <= j
  kmst_rows(g, keep, j, if (!is.null(attr(g, "layer"))) layer[keep])
}

one_layer <- function(g, j) {
  call <- user_call()
  check_kmst(g, call = call, needs = c("weight", "layers"))
  k <- attr(g, "k")
  j <- check_layer_number(j, k, call)
  if (k == 1L) return(g)
  layer <- known_layers(g, call)
  if (j == 1L) return(first_layers(g, 1L))
  kmst_rows(g, layer == j, 1L, NULL, from_layer = j)
}
