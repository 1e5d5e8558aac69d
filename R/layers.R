# Parts of a "kmst" graph by layer, as "kmst" graphs of their own.

# A "kmst" graph argument.
check_kmst <- function(g, arg = "g", call = sys.call(-1)) {
  if (!inherits(g, "kmst")) {
    argument_error(sprintf(
      "`%s` must be a \"kmst\" graph from mst_edges() or kmst(), not %s", arg, describe(g)),
      call = call)
  }
  invisible(g)
}

# A layer number from 1 to k.
check_layer_number <- function(j, k, call) {
  if (!is_whole_number(j) || j < 1 || j > k) {
    argument_error(sprintf(
      "`j` must be a single whole number from 1 to %d (the graph's k), not %s", k,
      describe(j)), call = call)
  }
  as.integer(j)
}

# The layer of each edge, or a refusal that says how to record it.
known_layers <- function(g, call) {
  layer <- kmst_layer(g)
  if (is.null(layer)) {
    argument_error(paste0(
      "`g` does not record the layer of each edge; build it with layers = TRUE, ",
      "e.g. mst_edges(d, k, layers = TRUE) or kmst(x, k, layers = TRUE), ",
      "or build the first j layers alone with mst_edges(d, j)"), call = call)
  }
  layer
}

# The rows `keep` of a graph, with their lengths, layers and labels.
kmst_rows <- function(g, keep, k, layer, from_layer = NULL) {
  new_kmst(list(edges = as.matrix(g)[keep, , drop = FALSE], layer = layer,
                weight = weights(g)[keep], from_layer = from_layer),
           attr(g, "n"), k, attr(g, "labels"), or_else(attr(g, "ties"), "fixed"))
}

first_layers <- function(g, j) {
  call <- sys.call()
  check_kmst(g, call = call)
  k <- attr(g, "k")
  j <- check_layer_number(j, k, call)
  if (j == k) return(g)
  layer <- known_layers(g, call)
  keep <- layer <= j
  kmst_rows(g, keep, j, if (!is.null(attr(g, "layer"))) layer[keep])
}

one_layer <- function(g, j) {
  call <- sys.call()
  check_kmst(g, call = call)
  k <- attr(g, "k")
  j <- check_layer_number(j, k, call)
  if (k == 1L) return(g)
  layer <- known_layers(g, call)
  if (j == 1L) return(first_layers(g, 1L))
  kmst_rows(g, layer == j, 1L, NULL, from_layer = j)
}
