# The entry points that build graphs: kmst() from observations, mst_edges()
# from a "dist" object and mst_adjacency() from a full matrix of weights.
# Each checks its arguments (checks.R); kmst() and mst_edges() resolve them
# into one build plan (plan.R) and hand it to the build (build_kmst(),
# build.R), which grows the layers, diagnoses the data (diagnoses.R), calls
# the routines (routines.R) and makes the "kmst" graph (kmst-class.R).

kmst <- function(x, k = 1L, layers = FALSE, ties = c("fixed", "random"), distinct = FALSE,
                 build = c("dense", "neighbours"), knn = NULL) {
  call <- user_call()
  ties_given <- !missing(ties)
  x <- as_observations(x, "x", call)
  if (nrow(x) < 2L) {
    refuse(sprintf("`x` must hold at least 2 observations (rows) to join, not %d", nrow(x)),
           call)
  }
  check_flag(layers, "layers", call)
  ties <- check_ties(ties, call)
  check_flag(distinct, "distinct", call)
  build <- check_build(build, call)
  knn <- check_knn(knn, build, call)
  check_finite_rows(x, "x", mend = "drop or impute them first", call = call)
  plan <- observation_plan(x, k, layers, ties, ties_given, distinct, build, knn, call)
  rm(x)
  build_kmst(plan)
}

mst_edges <- function(d, k = 1L, layers = FALSE, ties = c("fixed", "random"), distinct = FALSE) {
  call <- user_call()
  ties_given <- !missing(ties)
  n <- check_dist(d, "d", "mst_edges", call)
  check_flag(layers, "layers", call)
  ties <- check_ties(ties, call)
  check_flag(distinct, "distinct", call)
  plan <- dist_plan(d, n, k, layers, ties, ties_given, distinct, call)
  build_kmst(plan)
}

# The k layers of a full matrix of weights, as the routine's symmetric
# n-by-n matrix (1 for an edge of some layer, 0 elsewhere) with the dimnames
# of `w`.
mst_adjacency <- function(w, k = 1L) {
  call <- user_call()
  n <- check_weights(w, call)
  k <- check_k(k, n, call)
  copy <- is.integer(w)
  check_matrix_memory(w, n, copy, call)
  if (copy) storage.mode(w) <- "double"
  plan <- list(call = call, k = k, N = n, naming = list(what = "vertices"))
  a <- refused_by(function() .Call(ztal_mst_matrix, w, n, k), routine_messages$mst_nonfin,
                  function() nonfinite_weights(w, call), call,
                  layer_failed = function() {
                    layer_failure(plan, largest_k(k, function(j) .Call(ztal_mst_matrix, w, n, j)))
                  }, memory = function(e) matrix_memory_failure(e, n, call))
  if (!is.null(dimnames(w))) dimnames(a) <- dimnames(w)
  a
}
