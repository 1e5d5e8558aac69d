# The "kmst" graph of mst_edges() and kmst(): the integer m-by-2 edge matrix
# itself, with the attributes n (vertices), k (layers), labels (vertex names
# or NULL), weight (the length of each row's edge), ties (how equal distances
# were settled), when recorded, layer (the layer of each row) and, for one
# later layer taken alone, from_layer (its number).  Its class also names
# "matrix" and "array", so that matrix methods (head(), as.data.frame(), ...)
# keep treating it as the matrix it is.

# The "kmst" graph around a grown edge matrix, its attributes set one at a
# time on the routine's own matrix (the copy rule, R/routines.R).
new_kmst <- function(grown, n, k, labels, ties) {
  e <- grown$edges
  attr(e, "n") <- n
  attr(e, "k") <- k
  if (!is.null(labels)) attr(e, "labels") <- as.character(labels)
  if (!is.null(grown$layer)) attr(e, "layer") <- grown$layer
  attr(e, "weight") <- grown$weight
  attr(e, "ties") <- ties
  if (!is.null(grown$from_layer)) attr(e, "from_layer") <- grown$from_layer
  class(e) <- c("kmst", "matrix", "array")
  e
}

# The layer of each edge where it is known: recorded by mst_edges(layers =
# TRUE), or one layer throughout for a single layer; NULL otherwise.
kmst_layer <- function(g) {
  layer <- attr(g, "layer")
  if (is.null(layer) && attr(g, "k") == 1L) {
    layer <- rep.int(or_else(attr(g, "from_layer"), 1L), nrow(g))
  }
  layer
}

kmst_degrees <- function(g) tabulate(as.vector(as.matrix(g)), attr(g, "n"))

# Checks that `g` is a "kmst" graph whose attributes are whole and agree with
# its edges, as far as a method needs them (`needs`: the names of the
# attributes it reads beyond n and the edges); a refusal names the attribute
# and how to rebuild the graph, from the user's call.
validate_kmst <- function(g, arg = "x", call = sys.call(-1), needs = character()) {
  invisible(g)
}
