# kmst(): the "kmst" graph in one step from observations.

kmst <- function(x, k = 1L, layers = FALSE, ties = c("fixed", "random"), distinct = FALSE,
                 build = c("dense", "neighbours"), knn = NULL) {
  call <- sys.call()
  quiet <- !missing(ties)
  x <- as_observations(x, "x", call = call)
  n <- nrow(x)
  if (n < 2L) {
    argument_error(sprintf(
      "`x` must hold at least 2 observations (rows) to join, not %d", n), call = call)
  }
  k <- check_k(k, n, call = call)
  check_flag(layers, "layers", call = call)
  ties <- check_ties(ties, call)
  check_flag(distinct, "distinct", call = call)
  build <- check_build(build, call)
  knn <- check_knn(knn, k, build, call)
  check_finite_rows(x, "x", mend = "drop or impute them first", call = call)
  # Over the distinct rows the vertex order is fixed by the values: quiet.
  if (distinct) return(distinct_kmst(x, k, layers, ties, call, build, knn))
  labels <- rownames(x)
  box <- new.env(parent = emptyenv())
  box$x <- x
  rm(x)
  g <- kmst_of_rows(box, k, layers, ties, labels, call, build = build, knn = knn)
  if (!quiet) tied_order_message(g, "kmst", call)
  g
}

# The "kmst" graph over the rows of the observation matrix held in `box$x`,
# by the routine's Euclidean distances; `what` names the rows in the messages
# after a layer failure.  The matrix is taken out of `box` so that it can be
# freed once the distances are made; the distances are then the build's own
# (nothing else refers to them), so the layers may be grown by closing edges
# in them in place.  With ties = "random" the rows are permuted first, which
# costs a copy of the rows, not of the distances.  build = "neighbours"
# goes to neighbours_kmst() (R/neighbours-build.R) instead.
kmst_of_rows <- function(box, k, layers, ties, labels, call, what = "observations",
                         build = "dense", knn = NULL) {
  x <- box$x
  rm("x", envir = box)
  n <- nrow(x)
  perm <- NULL
  if (ties == "random") {
    perm <- sample.int(n)
    x <- x[perm, , drop = FALSE]
  }
  if (build == "neighbours") {
    grown <- neighbours_kmst(x, k, knn, layers, call, what, perm)
    g <- new_kmst(if (is.null(perm)) grown else renumber_edges(grown, perm), n, k, labels,
                  if (is.null(perm)) "ordered" else "random", "euclidean")
    attr(g, "neighbours") <- grown$cost
    fallback_message(grown$cost, call)
    return(g)
  }
  dense_memory_check(n, what, call)
  box$v <- .Call(ztal_dist_exact, x, n, ncol(x))
  box$own <- TRUE
  rm(x)
  new_kmst(grow_kmst(box, n, k, layers, perm,
                     function(v) overflowed_distances(v, n, perm), call, what = what),
           n, k, labels, ties, "euclidean")
}
