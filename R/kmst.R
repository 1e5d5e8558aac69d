# The entry points that build graphs: kmst() from observations, mst_edges()
# from a "dist" object and mst_adjacency() from a full matrix of weights.
# Each checks its arguments (checks.R), hands them to the build (build.R),
# which calls the routines (routines.R) and wraps the result in the "kmst"
# class (kmst-class.R).

kmst <- function(x, k = 1L, layers = FALSE, ties = c("fixed", "random"), distinct = FALSE) {
  call <- sys.call()
  quiet <- !missing(ties)
  x <- as_observations(x, "x", call = call)
  n <- nrow(x)
  if (n < 2L) {
    argument_error(sprintf(
      "`x` must hold at least 2 observations (rows) to join, not %d", n), call = call)
  }
  # k = "sqrt" with distinct = TRUE is taken over the distinct rows, once
  # they are known.
  by_sqrt <- identical(k, "sqrt")
  k <- check_k(k, n, call = call, allow_sqrt = TRUE)
  check_flag(layers, "layers", call = call)
  ties <- check_ties(ties, call)
  check_flag(distinct, "distinct", call = call)
  check_finite_rows(x, "x", mend = "drop or impute them first", call = call)
  # Over the distinct rows the vertex order is fixed by the values: quiet.
  if (distinct) return(distinct_kmst(x, if (by_sqrt) "sqrt" else k, layers, ties, call))
  check_build_memory(build_bytes(n), sprintf(
    "`x` has n = %d rows: a graph over them (K = %d vertices)", n, n),
    "13 K^2 bytes: their distances and the build's working memory", paste0(
      "with repeated rows, distinct = TRUE builds over the distinct rows; otherwise ",
      "build on a sample of the rows"), call)
  labels <- rownames(x)
  # Kept for a look at the rows of edges of length 0 only where two
  # different rows can be at distance 0.
  tiny <- if (may_underflow(x)) x
  # One coordinate and one tree: equal steps between the sorted values can
  # leave the tree the only one, which is cheap to know, and then no order
  # of the rows settled anything.
  only_tree <- !quiet && k == 1L && ncol(x) == 1L && path_is_only_tree(x[, 1L])
  box <- new.env(parent = emptyenv())
  box$x <- x
  rm(x)
  g <- kmst_of_rows(box, k, layers, ties, labels, call)
  if (!is.null(tiny)) {
    why <- underflowed_distances(g, tiny)
    if (!is.null(why)) argument_error(why, call = call)
    rm(tiny)
  }
  if (!quiet && !only_tree) tied_order_message(g, "kmst", call)
  g
}

mst_edges <- function(d, k = 1L, layers = FALSE, ties = c("fixed", "random")) {
  call <- sys.call()
  quiet <- !missing(ties)
  n <- dist_size(d)
  k <- check_k(k, n, allow_sqrt = TRUE)
  check_flag(layers, "layers")
  ties <- check_ties(ties, call)
  # A copy of d to permute, to close edges in, or of doubles.
  copy <- ties == "random" || (layers && k > 1L) || is.integer(d)
  check_build_memory(build_bytes(n, dist = copy), sprintf(
    "`d` holds the distances of n = %d observations: a graph over them", n),
    if (copy) {
      "13 n^2 bytes besides d: a copy of d and the build's working memory"
    } else "9 n^2 bytes besides d: the build's working memory",
    "build on a sample of the observations", call)
  # The routine reads only the values, so a dist object goes in as it is,
  # without a copy; with ties = "random", a permuted copy of it, which the
  # build may then change.
  perm <- if (ties == "random") sample.int(n) else NULL
  box <- new.env(parent = emptyenv())
  box$v <- if (is.null(perm)) d else permuted_dist(d, n, perm)
  box$own <- !is.null(perm)
  grown <- grow_kmst(box, n, k, layers, perm, function(v) nonfinite_distances(d, n), call)
  g <- new_kmst(grown, n, k, attr(d, "Labels"), ties, attr(d, "method"))
  if (!quiet) tied_order_message(g, "mst_edges", call)
  g
}

mst_adjacency <- function(w, k = 1L) {
  if (inherits(w, "dist")) {
    argument_error(
      "`w` is a \"dist\" object: mst_edges() takes it directly, or use as.matrix(w) for the full matrix")
  }
  if (!is.matrix(w) || !is.numeric(w)) {
    side <- sqrt(length(w))
    hint <- if (is.data.frame(w) || inherits(w, "Matrix")) {
      "; as.matrix(w) turns it into one"
    } else if (is.numeric(w) && !is.factor(w) && length(dim(w)) <= 1L && side >= 2 &&
               side == round(side)) {
      sprintf("; matrix(w, %.0f) turns its %.0f values into a %.0f x %.0f one", side,
              length(w), side, side)
    } else ""
    argument_error(sprintf("`w` must be a square numeric matrix of weights, not %s%s",
                           describe(w), hint))
  }
  if (nrow(w) != ncol(w)) {
    argument_error(sprintf("`w` must be a square matrix of weights, not %d x %d",
                           nrow(w), ncol(w)))
  }
  n <- nrow(w)
  if (n < 2L) argument_error(sprintf("`w` must be at least 2 x 2, not %d x %d", n, n))
  k <- check_k(k, n)
  if (is.integer(w)) storage.mode(w) <- "double"
  a <- refused_by(function() .Call(ztal_mst_matrix, w, n, k), routine_messages$mst_nonfin,
                  function() nonfinite_weights(w),
                  explain = layer_shortfall(k, n, "vertices",
                                            function(j) .Call(ztal_mst_matrix, w, n, j)))
  if (!is.null(dimnames(w))) dimnames(a) <- dimnames(w)
  a
}
