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
  k <- check_k(k, n, call)
  check_flag(layers, "layers", call)
  ties <- check_ties(ties, call)
  check_flag(distinct, "distinct", call)
  build <- check_build(build, call)
  knn <- check_knn(knn, k, build, call)
  check_finite_rows(x, "x", mend = "drop or impute them first", call = call)
  # Over the distinct rows the vertex order is fixed by the values: quiet.
  if (distinct) return(distinct_kmst(x, k, layers, ties, call, build, knn))
  labels <- rownames(x)
  # The rows go to the build as the only binding of an environment, which
  # the build empties: an argument would keep them (a converted copy of the
  # user's data, n * d doubles) to the end of the build.
  rows <- new.env(parent = emptyenv())
  rows$x <- x
  rm(x)
  g <- kmst_of_rows(rows, n, k, layers, ties, labels, call, build = build, knn = knn)
  if (!quiet) tied_order_message(g, "kmst", call)
  g
}

mst_edges <- function(d, k = 1L, layers = FALSE, ties = c("fixed", "random")) {
  call <- user_call()
  quiet <- !missing(ties)
  n <- dist_size(d, "d", "mst_edges", call)
  k <- check_k(k, n, call)
  check_flag(layers, "layers", call)
  ties <- check_ties(ties, call)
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
