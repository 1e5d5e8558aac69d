# The entry points that build graphs: kmst() from observations, mst_edges()
# from a "dist" object and mst_adjacency() from a full matrix of weights.
# Each checks its arguments (checks.R), hands them to the build (build.R),
# which calls the routines (routines.R) and wraps the result in the "kmst"
# class (kmst-class.R).

kmst <- function(x, k = 1L, layers = FALSE, ties = c("fixed", "random"), distinct = FALSE,
                 build = c("dense", "neighbours"), knn = NULL) {
  call <- user_call()
  quiet <- !missing(ties)
  x <- as_observations(x, "x", call)
  n <- nrow(x)
  if (n < 2L) {
    refuse(sprintf("`x` must hold at least 2 observations (rows) to join, not %d", n), call)
  }
  # k = "sqrt" with distinct = TRUE is taken over the distinct rows, once
  # they are known.
  by_sqrt <- identical(k, "sqrt")
  k <- check_k(k, n, call, allow_sqrt = TRUE)
  check_flag(layers, "layers", call)
  ties <- check_ties(ties, call)
  check_flag(distinct, "distinct", call)
  build <- check_build(build, call)
  knn <- check_knn(knn, k, build, call)
  check_finite_rows(x, "x", mend = "drop or impute them first", call = call)
  # Over the distinct rows the vertex order is fixed by the values: quiet.
  if (distinct) {
    return(distinct_kmst(x, if (by_sqrt) "sqrt" else k, layers, ties, call, build, knn))
  }
  labels <- rownames(x)
  # Kept for a look at the rows of edges of length 0 only where two
  # different rows can be at distance 0.
  tiny <- if (may_underflow(x)) x
  # One coordinate and one tree: equal steps between the sorted values can
  # leave the tree the only one, which is cheap to know, and then no order
  # of the rows settled anything.
  only_tree <- !quiet && k == 1L && ncol(x) == 1L && path_is_only_tree(x[, 1L])
  # The rows go to the build as the only binding of an environment, which
  # the build empties: an argument would keep them (a converted copy of the
  # user's data, n * d doubles) to the end of the build.
  rows <- new.env(parent = emptyenv())
  rows$x <- x
  rm(x)
  g <- kmst_of_rows(rows, n, k, layers, ties, labels, call, build = build, knn = knn)
  if (!is.null(tiny)) {
    underflowed_distances(g, tiny, observation_rows(), call)
    rm(tiny)
  }
  if (!quiet && !only_tree) tied_order_message(g, "kmst", call)
  g
}

mst_edges <- function(d, k = 1L, layers = FALSE, ties = c("fixed", "random")) {
  call <- user_call()
  quiet <- !missing(ties)
  n <- dist_size(d, "d", "mst_edges", call)
  k <- check_k(k, n, call, allow_sqrt = TRUE)
  check_flag(layers, "layers", call)
  ties <- check_ties(ties, call)
  # A copy of d to permute, to close edges in, or of doubles.
  copy <- ties == "random" || (layers && k > 1L) || is.integer(d)
  check_build_memory(build_bytes(n, dist = copy), sprintf(
    "`d` holds the distances of n = %d observations: a graph over them", n),
    if (copy) {
      "8 n^2 bytes besides d: a copy of d and the build's working memory; 12 n^2 where many distances tie"
    } else "4 n^2 bytes besides d: the build's working memory; 8 n^2 where many distances tie",
    "build on a sample of the observations", call)
  g <- kmst_of_dist(d, n, k, layers, ties, call)
  if (!quiet) tied_order_message(g, "mst_edges", call)
  g
}

# The k layers of a full matrix of weights, as the routine's symmetric
# n-by-n matrix (1 for an edge of some layer, 0 elsewhere) with the dimnames
# of `w`.
mst_adjacency <- function(w, k = 1L) {
  call <- user_call()
  if (inherits(w, "dist")) {
    refuse(paste0("`w` is a \"dist\" object: mst_edges() takes it directly, ",
                  "or use as.matrix(w) for the full matrix"), call)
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
    refuse(sprintf("`w` must be a square numeric matrix of weights, not %s%s",
                   describe(w), hint), call)
  }
  if (nrow(w) != ncol(w)) {
    refuse(sprintf("`w` must be a square matrix of weights, not %d x %d", nrow(w), ncol(w)),
           call)
  }
  n <- nrow(w)
  if (n < 2L) refuse(sprintf("`w` must be at least 2 x 2, not %d x %d", n, n), call)
  k <- check_k(k, n, call)
  if (is.integer(w)) storage.mode(w) <- "double"
  a <- refused_by(function() .Call(ztal_mst_matrix, w, n, k), routine_messages$mst_nonfin,
                  function() nonfinite_weights(w, call), call,
                  layer_failed = function() {
                    layer_failure(k, n, "vertices",
                                  largest_k(k, function(j) .Call(ztal_mst_matrix, w, n, j)), call)
                  })
  if (!is.null(dimnames(w))) dimnames(a) <- dimnames(w)
  a
}
