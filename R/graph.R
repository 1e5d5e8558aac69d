# Graph utilities over edge matrices.

neighbours <- function(edges, n) {
  .Call(ztal_adjacency, edges, n)
}

graph_x5 <- function(edges, n) {
  .Call(ztal_graph_x5, n, as_integer_edges(edges))
}

# Whole-valued double edge matrices become integer ones; anything else is
# passed on unchanged for the routine to judge.
as_integer_edges <- function(edges) {
  if (is.double(edges) && all(is.finite(edges)) &&
      all(abs(edges) <= .Machine$integer.max) && all(edges == trunc(edges))) {
    storage.mode(edges) <- "integer"
  }
  edges
}
