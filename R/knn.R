# knn_graph(): the k nearest neighbours of every vertex, exactly, by the
# package's distances (observations) or by the values of a "dist" object,
# with a stated tie rule, as a graph of one of three forms.  The entry
# point checks its arguments (knn-checks.R, checks.R) into a plan, which
# the build (knn-build.R) takes: the nearest lists (nearest-kernel.R), the
# ties settled, the form made and the "knn_graph" (knn-class.R).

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
  plan <- if (inherits(x, "dist")) {
    knn_dist_plan(x, k, distinct, call)
  } else knn_observation_plan(x, k, distinct, call)
  g <- knn_build(plan, ties, form)
  if (!quiet && plan$tie_message) knn_ties_message(g, plan)
  g
}

# The plan of knn_graph() over observations, as a build plan of kmst()
# (plan.R) holds what the build and its diagnoses read: the call, the N
# vertices (the n observations, or their K distinct rows with their counts
# and the vertex of each observation), k checked against N, the labels and
# the distance measure, how messages name the vertices, the rows to compare
# for distances that underflow, whether the ties message may be said, and
# `nearest(q, rows)`, the nearest lists of the rows joined.  Distances that
# overflow to Inf are refused first, as kmst() refuses them.
knn_observation_plan <- function(x, k, distinct, call) {
  x <- as_observations(x, "x", call)
  n <- nrow(x)
  if (n < 2L) {
    refuse(sprintf("`x` must hold at least 2 observations (rows) to join, not %d", n), call)
  }
  k <- check_knn_k(k, n, call)
  check_finite_rows(x, "x", mend = "drop or impute them first", call = call)
  plan <- list(fun = "knn_graph", call = call, d = NULL, n = n, perm = NULL,
               method = "euclidean", distinct = NULL)
  if (distinct) {
    u <- distinct_rows(x, call)
    rm(x)
    N <- nrow(u$rows)
    plan$k <- check_knn_k(k, N, call, what = sprintf(
      "K - 1 for the K = %d distinct rows of the n = %d observations, with distinct = TRUE",
      N, n))
    plan$distinct <- list(counts = u$counts, vertex = u$vertex)
    plan$labels <- distinct_labels(u$rows)
    plan$naming <- distinct_naming(plan$labels, u$vertex)
    # Distinct rows all differ: an edge of length 0 joins two whose squared
    # differences underflowed.
    plan$underflow <- if (may_underflow(u$rows)) list(rows = NULL)
    # Over the distinct rows the order of the vertices is fixed by the
    # values, as for kmst(distinct = TRUE): no ties message.
    plan$tie_message <- FALSE
    x <- u$rows
    rm(u)
  } else {
    N <- n
    plan$k <- k
    plan$labels <- rownames(x)
    plan$naming <- observation_naming()
    plan$underflow <- if (may_underflow(x)) list(rows = x)
    plan$tie_message <- TRUE
  }
  plan$N <- N
  find_overflow(x, plan)
  plan$nearest <- function(q, rows) nearest_lists(x, q, rows)
  plan
}

# The plan of knn_graph(d, ...) for a "dist" object `d`: its values as they
# stand; with `distinct`, over the groups of observations at distance 0, as
# mst_edges(d, k, distinct = TRUE) takes them (distinct_observations(),
# plan.R).
knn_dist_plan <- function(d, k, distinct, call) {
  n <- check_dist(d, "x", "knn_graph", call)
  check_finite_dist(d, n, call)
  plan <- list(fun = "knn_graph", call = call, d = d, n = n, N = n, perm = NULL,
               labels = attr(d, "Labels"), method = attr(d, "method"), distinct = NULL,
               naming = observation_naming(), underflow = NULL, tie_message = TRUE)
  if (distinct) {
    plan <- over_distinct_observations(plan, call)
    plan$tie_message <- plan$order_ties
    plan$k <- check_knn_k(k, plan$N, call, what = sprintf(
      "K - 1 for the K = %d groups of observations at distance 0 of the n = %d observations, with distinct = TRUE",
      plan$N, n))
  } else {
    plan$k <- check_knn_k(k, n, call)
  }
  dd <- plan$d
  plan$nearest <- function(q, rows) dist_nearest(dd, q, rows)
  plan
}
