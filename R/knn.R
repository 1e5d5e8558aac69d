# knn_graph(): the k nearest neighbours of every vertex, exactly, by the
# package's distances (observations) or by the values of a "dist" object,
# with a stated tie rule, as a graph of one of three forms.  The entry
# point checks its arguments (knn-checks.R, checks.R), asks for the
# nearest lists (nearest-simple.R), settles the ties and makes the form
# (knn-build.R) and wraps the result in the "knn_graph" class
# (knn-class.R).

knn_graph <- function(x, k, ties = c("ordered", "kept", "random"),
                      form = c("union", "mutual", "directed"), distinct = FALSE, ...) {
  call <- user_call()
  quiet <- !missing(ties)
  check_no_dots(list(...), "knn_graph", call)
  if (missing(k)) {
    refuse(paste0(
      "`k`, the number of nearest neighbours of each vertex, is missing: e.g. ",
      "knn_graph(x, 10), or k = round(n^0.65) as RING takes it"), call)
  }
  ties <- check_knn_ties(ties, call)
  form <- check_knn_form(form, call)
  check_flag(distinct, "distinct", call)
  if (inherits(x, "dist")) {
    return(knn_of_dist(x, k, ties, form, distinct, quiet, call))
  }
  x <- as_observations(x, "x", call)
  n <- nrow(x)
  if (n < 2L) {
    refuse(sprintf("`x` must hold at least 2 observations (rows) to join, not %d", n), call)
  }
  k <- check_knn_k(k, n, call)
  check_finite_rows(x, "x", mend = "drop or impute them first", call = call)
  # Distances that overflow to Inf are refused, as kmst() refuses them
  # (over distinct rows exactly when over the observations).
  overflow_check(x, nb_tile, NULL, call)
  if (distinct) return(knn_of_distinct(x, k, ties, form, call))
  tiny <- if (may_underflow(x)) x
  g <- knn_build(function(q, rows) nearest_lists(x, q, rows), n, k, ties, form,
                 rownames(x), "euclidean", call)
  if (!is.null(tiny)) underflowed_distances(g, tiny, observation_rows(), call)
  if (!quiet) knn_ties_message(g, call, observations = TRUE)
  g
}

# knn_graph(d, ...) for a "dist" object `d`: its values as they stand.
knn_of_dist <- function(d, k, ties, form, distinct, quiet, call) {
  n <- dist_size(d, "x", "knn_graph", call)
  if (distinct) {
    refuse(paste0(
      "`distinct = TRUE` takes the observations themselves (their distinct rows), ",
      "not a \"dist\" object: use knn_graph(x, k, distinct = TRUE) on the observations, ",
      "or leave `distinct` out for a graph over the observations of `x`"), call)
  }
  k <- check_knn_k(k, n, call)
  check_finite_dist(d, n, call)
  g <- knn_build(function(q, rows) dist_nearest(d, q, rows), n, k, ties, form,
                 attr(d, "Labels"), attr(d, "method"), call)
  if (!quiet) knn_ties_message(g, call, observations = FALSE)
  g
}

# knn_graph(x, k, distinct = TRUE) after the checks: the graph over the
# distinct rows of x, numbered by their values, with the count of each and
# the vertex of each observation, as kmst(distinct = TRUE) records them.
knn_of_distinct <- function(x, k, ties, form, call) {
  n <- nrow(x)
  u <- distinct_rows(x)
  K <- nrow(u$rows)
  if (K < 2L) {
    refuse(sprintf(paste0(
      "`x` holds %d observations but they are all equal (K = 1 distinct row): ",
      "a graph over the distinct rows needs at least 2 of them"), n), call,
      class = "zTal_bad_data")
  }
  k <- check_knn_k(k, K, call, what = sprintf(
    "K - 1 for the K = %d distinct rows of the n = %d observations, with distinct = TRUE", K, n))
  labels <- distinct_labels(u$rows)
  rows <- u$rows
  g <- knn_build(function(q, sel) nearest_lists(rows, q, sel), K, k, ties, form, labels,
                 "euclidean", call)
  naming <- distinct_row_names(labels, u$vertex)
  # Distinct rows all differ: an edge of length 0 joins two whose squared
  # differences underflowed.
  underflowed_distances(g, NULL, naming, call)
  attr(g, "counts") <- u$counts
  attr(g, "vertex") <- u$vertex
  g
}
