# Graph utilities over edge matrices.

neighbours <- function(edges, n) {
  .Call(ztal_adjacency, edges, n)
}

graph_x5 <- function(edges, n) {
  .Call(ztal_graph_x5, n, as_integer_edges(edges))
}

# Double edge matrices of whole numbers (missing values allowed) become
# integer ones, so that a missing endpoint gets the endpoint message as it
# would in an integer matrix; anything else is passed on unchanged for the
# routine to judge.
as_integer_edges <- function(edges) {
  if (is.double(edges)) {
    whole <- is.finite(edges) & abs(edges) <= .Machine$integer.max &
      edges == trunc(edges)
    if (all(is.na(edges) | whole)) storage.mode(edges) <- "integer"
  }
  edges
}

as_igraph <- function(edges, n) {
  if (!requireNamespace("igraph", quietly = TRUE)) {
    stop("as_igraph() needs the igraph package: install.packages(\"igraph\")",
         call. = FALSE)
  }
  # neighbours() validates the edge matrix with the library's own checks.
  invisible(neighbours(edges, n))
  g <- igraph::make_empty_graph(n = n, directed = FALSE)
  if (length(edges)) {
    m <- length(edges) %/% 2
    g <- igraph::add_edges(g, as.vector(rbind(edges[seq_len(m)], edges[m + seq_len(m)])))
  }
  g
}
