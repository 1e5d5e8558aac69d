# The dense build: the layers of all n(n-1)/2 distances, from the plan's
# rows (their Euclidean distances, made by the routine) or its "dist"
# object, by the routine ztal_mst_exact.

# The layers of the plan (plan.R) over its distances, in the build's vertex
# order (plan$perm): a list of edges, layer (with plan$layers) and weight;
# edges of length 0 between rows that differ are refused.
# The distances of the plan's rows are the build's own, made here, so edges
# may be closed in them in place (the copy rule, build.R); those of a
# "dist" object are closed in a copy, or read as they are.
grow_dense <- function(plan) {
  n <- plan$N
  k <- plan$k
  call <- plan$call
  if (is.null(plan$d)) {
    # The rows out of the plan: the distances are all the build needs.
    x <- plan$rows$x
    rm("x", envir = plan$rows)
    v <- row_distances(x, plan$perm)
    rm(x)
    fresh <- TRUE
    diagnose <- function() overflowed_distances(v, plan)
  } else {
    v <- if (is.null(plan$perm)) plan$d else permuted_dist(plan$d, n, plan$perm)
    fresh <- !is.null(plan$perm)
    diagnose <- function() nonfinite_distances(plan$d, n, call)
  }
  build <- function(k) {
    refused_by(function() .Call(ztal_mst_exact, v, n, k), routine_messages$mst_nonfin,
               diagnose, call,
               layer_failed = function() {
                 layer_failure(plan, largest_k(k, function(j) .Call(ztal_mst_exact, v, n, j)),
                               first = function() grown_of(build(1L), v, n))
               }, memory = function(e) memory_failure(e, plan))
  }
  # Layer j of a build of k layers is the single layer of a build over the
  # distances with the edges of layers 1 to j - 1 closed: each layer grows
  # afresh over the edges left free.  Closing with closed_weight in place of
  # the routine's +Inf keeps every choice of the layer while every real
  # distance lies below it; a layer that takes a closed edge is one that the
  # k-layer build cannot complete.  So k builds of one layer give the
  # layers, instead of builds of 1 to k layers.
  if (plan$layers && k > 1L && isTRUE(max(v) < closed_weight)) {
    # A copy to close edges in, unless the vector is the build's own.
    if (!fresh || !is.double(v)) v <- as.double(v)
    edges <- vector("list", k)
    weight <- vector("list", k)
    for (j in seq_len(k)) {
      e <- build(1L)
      at <- dist_index(e[, 1], e[, 2], n)
      w <- v[at]
      if (any(w == closed_weight)) {
        layer_failure(plan, j - 1L, first = function() list(edges = edges[[1L]], weight = weight[[1L]]))
      }
      edges[[j]] <- e
      weight[[j]] <- w
      if (j < k) {
        v[at] <- closed_weight
        # The build's 4 n^2 bytes of scratch (8 n^2 where many distances
        # tie) are garbage now; collected here, the next build reuses the
        # memory instead of adding to it.
        gc(full = FALSE)
      }
    }
    rm(v)
    e <- do.call(rbind, edges)
    o <- order(e[, 2], e[, 1], method = "radix")
    grown <- list(edges = e[o, , drop = FALSE], layer = rep(seq_len(k), each = n - 1L)[o],
                  weight = unlist(weight)[o])
  } else {
    e <- build(k)
    grown <- grown_of(e, v, n)
    if (plan$layers) grown$layer <- edge_layers(e, n, k, build)
  }
  underflowed_distances(grown, plan)
  grown
}

# The edges `e` of a build over the dist vector `v` of n vertices with
# their lengths, read from `v`.
grown_of <- function(e, v, n) {
  list(edges = e, weight = as.double(v[dist_index(e[, 1], e[, 2], n)]))
}

# The Euclidean distances of the rows of `x`, taken in the order `perm`
# (NULL for their own), fresh from the routine.
row_distances <- function(x, perm) {
  if (!is.null(perm)) x <- x[perm, , drop = FALSE]
  .Call(ztal_dist_exact, x, nrow(x), ncol(x))
}

# The weight that closes an edge in a build of one layer: above every real
# distance, so that a layer takes such an edge only where no free edge
# reaches the vertices left, which is where a build of more layers finds
# only used edges (+Inf) and fails.
closed_weight <- .Machine$double.xmax

# The layer of each row of `e`, the k-layer result, from builds of 1 to
# k - 1 layers: layer j is what a build of j layers adds to one of j - 1
# layers.  Going down from k - 1 leaves each row with the first build that
# holds it.  About k^2/2 layer builds in all; grow_dense() uses it only where
# some distance is as large as closed_weight.
edge_layers <- function(e, n, k, build) {
  layer <- rep.int(k, nrow(e))
  if (k > 1L) {
    all_keys <- edge_keys(e, n)
    for (j in rev(seq_len(k - 1L))) layer[match(edge_keys(build(j), n), all_keys)] <- j
  }
  layer
}

# The largest number of layers that builds when a build of k layers failed.
# Layers grow one after another, the same in every build, so a build of j
# layers fails exactly when j reaches the first layer that the free edges
# cannot complete: the builds that succeed are those of 1 (a single layer
# always builds, every pair of vertices being joined by a finite weight) up
# to some largest j, which bisection between 1 and k finds with `build` in
# at most ceiling(log2(k - 1)) builds, none of more than k - 1 layers.
largest_k <- function(k, build) {
  builds <- function(j) {
    tryCatch({
      build(j)
      TRUE
    }, error = function(e) {
      if (!identical(conditionMessage(e), routine_messages$mst_layers)) stop(e)
      FALSE
    })
  }
  good <- 1L
  bad <- k
  while (bad - good > 1L) {
    j <- (good + bad) %/% 2L
    if (builds(j)) good <- j else bad <- j
  }
  good
}
