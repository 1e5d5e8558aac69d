# k edge-disjoint minimum spanning tree layers.

mst_edges <- function(d, k = 1L) {
  n <- attr(d, "Size")
  if (is.null(n)) {
    # A plain vector in dist layout: its length is n(n-1)/2.  A length that
    # is no such number gets the routine's own length message.
    n <- ceiling((1 + sqrt(1 + 8 * length(d))) / 2)
  }
  # The routine reads only the values, so a dist object goes in as it is,
  # without a copy.
  .Call(ztal_mst_exact, d, n, k)
}

mst_adjacency <- function(w, k = 1L) {
  if (is.integer(w)) storage.mode(w) <- "double"
  n <- if (is.matrix(w)) nrow(w) else round(sqrt(length(w)))
  a <- .Call(ztal_mst_matrix, w, n, k)
  if (is.matrix(w) && !is.null(dimnames(w)) && identical(dim(a), dim(w))) {
    dimnames(a) <- dimnames(w)
  }
  a
}
