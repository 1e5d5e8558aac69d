# k edge-disjoint minimum spanning tree layers: from a "dist" object
# (mst_edges()) or a full matrix of weights (mst_adjacency()).

mst_edges <- function(d, k = 1L, layers = FALSE, ties = c("fixed", "random")) {
  call <- sys.call()
  quiet <- !missing(ties)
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
  g <- new_kmst(grown, n, k, attr(d, "Labels"), ties, attr(d, "method"))
  if (!quiet) tied_order_message(g, "mst_edges", call)
  g
}

# The k layers of the dist vector `v` of n vertices, with the layer of each
# edge when `layers`, and each edge's length read from `v`; `what` names the
# vertices in the message after a layer failure.  `perm` (or NULL)
# is the order in which `v` holds the observations: the edges are numbered
# back and put in the routine's row order (larger vertex, then smaller).
grow_kmst <- function(v, n, k, layers, perm, diagnose, call, what = "observations") {
  build <- function(k) {
    refused_by(function() .Call(ztal_mst_exact, v, n, k), routine_messages$mst_nonfin, diagnose,
               call = call,
               explain = layer_shortfall(k, n, what,
                                         function(j) .Call(ztal_mst_exact, v, n, j)))
  }
  e <- build(k)
  layer <- if (layers) edge_layers(e, n, k, build) else NULL
  weight <- as.double(v[dist_index(e[, 1], e[, 2], n)])
  if (!is.null(perm)) {
    a <- perm[e[, 1]]
    b <- perm[e[, 2]]
    lo <- pmin(a, b)
    hi <- pmax(a, b)
    o <- order(hi, lo, method = "radix")
    e <- matrix(c(lo[o], hi[o]), ncol = 2L)
    weight <- weight[o]
    if (!is.null(layer)) layer <- layer[o]
  }
  list(edges = e, layer = layer, weight = weight)
}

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
  a <- refused_by(function() .Call(ztal_mst_matrix, w, n, k), routine_messages$mst_nonfin,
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
