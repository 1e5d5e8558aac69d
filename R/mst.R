# k edge-disjoint minimum spanning tree layers.

nonfinite_message <- "NA/NaN/Inf in foreign function call (arg 1)"
layer_failure_message <- paste(
  "The graph constructor could not produce `k` complete edge-disjoint MST layers;",
  "set a smaller `k` or supply your own graph explicitly.")

mst_edges <- function(d, k = 1L, layers = FALSE, ties = c("fixed", "random")) {
  call <- sys.call()
  n <- dist_size(d)
  k <- check_k(k, n)
  check_flag(layers, "layers")
  ties <- check_ties(ties, call)
  # The routine reads only the values, so a dist object goes in as it is,
  # without a copy; with ties = "random", a permuted copy of it.
  perm <- if (ties == "random") sample.int(n) else NULL
  v <- if (is.null(perm)) d else permuted_dist(d, n, perm)
  grown <- grow_kmst(v, n, k, layers, perm, function() nonfinite_distances(d, n), call)
  rm(v)
  new_kmst(grown, n, k, attr(d, "Labels"), ties)
}

# What the user needs after a layer failure of a build of k layers over n
# vertices (`what`), as an addition to the routine's message: the largest k
# that builds, where a few more builds find it.  Layers grow one after
# another, the same in every build, so a build of j layers fails exactly
# when j reaches the first layer that the free edges cannot complete: going
# down from k - 1, the first j that builds is the largest.  A single layer
# always builds, since every pair of vertices is joined by a finite weight.
layer_shortfall <- function(k, n, what, build, tries = 3L) {
  function(message) {
    if (!identical(message, layer_failure_message)) return(NULL)
    asked <- sprintf("k = %d was asked for with n = %d %s", k, n, what)
    builds <- function(j) {
      tryCatch({
        build(j)
        TRUE
      }, error = function(e) {
        if (!identical(conditionMessage(e), layer_failure_message)) stop(e)
        FALSE
      })
    }
    found <- function(j, failed) {
      sprintf("%s; the largest k that builds is %d%s.", asked, j,
              if (length(failed)) {
                sprintf(" (k = %s fail%s too)", and_list(failed),
                        if (length(failed) == 1L) "s" else "")
              } else "")
    }
    down <- if (k > 2L) seq.int(k - 1L, max(2L, k - tries)) else integer(0)
    failed <- integer(0)
    for (j in down) {
      if (builds(j)) return(found(j, failed))
      failed <- c(failed, j)
    }
    if (!length(down) || min(down) == 2L) return(found(1L, failed))
    sprintf(paste0("%s; k = %s fail too, so the largest k that builds is at most %d ",
                   "(k = 1, a single minimum spanning tree, always builds)."),
            asked, and_list(failed), min(failed) - 1L)
  }
}

# The layer of each row of `e`, the k-layer result.  Every build grows the
# same layers one after another, so layer j is what a build of j layers adds
# to one of j - 1 layers.  Going down from k - 1 leaves each row with the
# first build that holds it.
edge_layers <- function(e, n, k, build) {
  layer <- rep.int(k, nrow(e))
  if (k > 1L) {
    all_keys <- edge_keys(e, n)
    for (j in rev(seq_len(k - 1L))) layer[match(edge_keys(build(j), n), all_keys)] <- j
  }
  layer
}

# One number per edge of an edge matrix with the smaller vertex first, the
# same for the same edge in any graph on n vertices.
edge_keys <- function(e, n) (as.double(e[, 2]) - 1) * n + e[, 1]

nonfinite_distances <- function(d, n) {
  bad <- which(!is.finite(d))
  if (!length(bad)) return(NULL)
  shown <- paste(dist_pairs(bad[seq_len(min(3L, length(bad)))], n), collapse = "; ")
  sprintf(paste0(
    "`d` must hold finite distances, but %.0f of its %.0f values %s NA, NaN or Inf ",
    "(between observations %s%s); compute d from finite data or drop those observations"),
    length(bad), length(d), if (length(bad) == 1L) "is" else "are", shown,
    if (length(bad) > 3L) "; ..." else "")
}

mst_adjacency <- function(w, k = 1L) {
  if (inherits(w, "dist")) {
    argument_error(
      "`w` is a \"dist\" object: mst_edges() takes it directly, or use as.matrix(w) for the full matrix")
  }
  if (!is.matrix(w) || !is.numeric(w)) {
    argument_error(sprintf("`w` must be a square numeric matrix of weights, not %s%s",
                           describe(w),
                           if (is.data.frame(w)) "; as.matrix(w) turns it into one" else ""))
  }
  if (nrow(w) != ncol(w)) {
    argument_error(sprintf("`w` must be a square matrix of weights, not %d x %d",
                           nrow(w), ncol(w)))
  }
  n <- nrow(w)
  if (n < 2L) argument_error(sprintf("`w` must be at least 2 x 2, not %d x %d", n, n))
  k <- check_k(k, n)
  if (is.integer(w)) storage.mode(w) <- "double"
  a <- refused_by(function() .Call(ztal_mst_matrix, w, n, k), nonfinite_message,
                  function() nonfinite_weights(w),
                  explain = layer_shortfall(k, n, "vertices",
                                            function(j) .Call(ztal_mst_matrix, w, n, j)))
  if (!is.null(dimnames(w))) dimnames(a) <- dimnames(w)
  a
}

nonfinite_weights <- function(w) {
  bad <- which(!is.finite(w), arr.ind = TRUE)
  if (!nrow(bad)) return(NULL)
  bad <- bad[order(bad[, 1], bad[, 2]), , drop = FALSE]
  shown <- sprintf("[%d, %d]", bad[, 1], bad[, 2])
  mend <- if (all(bad[, 1] == bad[, 2])) {
    "set diag(w) <- 0: the diagonal is not used, but it must be finite"
  } else {
    "replace them by finite weights"
  }
  sprintf("`w` must hold finite weights, but %d %s NA, NaN or Inf (%s); %s",
          nrow(bad), if (nrow(bad) == 1L) "entry is" else "entries are",
          first_few(shown, 3L), mend)
}
