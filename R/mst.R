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

# The k layers of the dist vector of n vertices held in `box$v`, with the
# layer of each edge when `layers`, and each edge's length read from the
# vector; `what` names the vertices in the messages after a layer failure.
# The vector is taken out of `box`, so that when `box$own` says nothing else
# refers to it, it is changed in place (R copies a vector on change while
# another binding refers to it).  `perm` (or NULL) is the order in which the
# vector holds the observations: the edges are numbered back and put in the
# routine's row order (larger vertex, then smaller).  `diagnose(v)` names
# what is wrong with the vector when the routine refuses its values.
grow_kmst <- function(box, n, k, layers, perm, diagnose, call, what = "observations") {
  v <- box$v
  own <- isTRUE(box$own)
  rm("v", envir = box)
  build <- function(k) {
    refused_by(function() .Call(ztal_mst_exact, v, n, k), routine_messages$mst_nonfin,
               function() diagnose(v),
               call = call,
               explain = layer_shortfall(k, n, what,
                                         function(j) .Call(ztal_mst_exact, v, n, j)))
  }
  # Layer j of a build of k layers is the single layer of a build over the
  # distances with the edges of layers 1 to j - 1 closed: each layer grows
  # afresh over the edges left free.  Closing with closed_weight in place of
  # the routine's +Inf keeps every choice of the layer while every real
  # distance lies below it; a layer that takes a closed edge is one that the
  # k-layer build cannot complete.  So k builds of one layer give the
  # layers, instead of builds of 1 to k layers.
  if (layers && k > 1L && isTRUE(max(v) < closed_weight)) {
    # A copy to close edges in, unless the vector is the build's own.
    if (!own || !is.double(v)) v <- as.double(v)
    edges <- vector("list", k)
    weight <- vector("list", k)
    for (j in seq_len(k)) {
      e <- build(1L)
      at <- dist_index(e[, 1], e[, 2], n)
      w <- v[at]
      if (any(w == closed_weight)) layer_failure(k, n, what, j - 1L, call)
      edges[[j]] <- e
      weight[[j]] <- w
      if (j < k) {
        v[at] <- closed_weight
        # The build's 9 n^2 bytes of scratch are garbage now; collected
        # here, the next build reuses the memory instead of adding to it.
        gc(full = FALSE)
      }
    }
    rm(v)
    e <- do.call(rbind, edges)
    o <- order(e[, 2], e[, 1], method = "radix")
    e <- e[o, , drop = FALSE]
    layer <- rep(seq_len(k), each = n - 1L)[o]
    weight <- unlist(weight)[o]
  } else {
    e <- build(k)
    layer <- if (layers) edge_layers(e, n, k, build) else NULL
    weight <- as.double(v[dist_index(e[, 1], e[, 2], n)])
  }
  grown <- list(edges = e, layer = layer, weight = weight)
  if (is.null(perm)) grown else renumber_edges(grown, perm)
}

# The grown edges `grown` (a list of edges, layer and weight) with vertex v
# numbered map[v], in the routine's row order (smaller vertex first, rows by
# the larger then the smaller vertex), their layers and lengths alongside.
renumber_edges <- function(grown, map) {
  a <- map[grown$edges[, 1]]
  b <- map[grown$edges[, 2]]
  lo <- pmin(a, b)
  hi <- pmax(a, b)
  o <- order(hi, lo, method = "radix")
  list(edges = matrix(c(lo[o], hi[o]), ncol = 2L),
       layer = if (!is.null(grown$layer)) grown$layer[o], weight = grown$weight[o])
}

nonfinite_distances <- function(d, n) {
  bad <- which(!is.finite(d))
  if (!length(bad)) return(NULL)
  shown <- paste(dist_pairs(bad[seq_len(min(3L, length(bad)))], n), collapse = "; ")
  # Only +Inf can come from finite data, whose distances overflowed.
  inf <- all(d[bad] %in% Inf)
  sprintf(paste0(
    "`d` must hold finite distances, but %.0f of its %.0f values %s %s ",
    "(between observations %s%s); %s"),
    length(bad), length(d), if (length(bad) == 1L) "is" else "are",
    if (inf) "Inf" else "NA, NaN or Inf", shown, if (length(bad) > 3L) "; ..." else "",
    if (inf) {
      paste0("if d was computed from finite data, their distances overflowed: divide the data ",
             "by a constant (e.g. x / max(abs(x)), which scales every distance alike) and ",
             "compute d again; otherwise compute d from finite data or drop those observations")
    } else "compute d from finite data or drop those observations")
}

# For kmst(): finite observations whose distances overflow to Inf (the sum
# of squared differences passes the largest double), named by their pairs;
# `perm` (or NULL) is the order in which `v` holds the observations.
overflowed_distances <- function(v, n, perm) {
  bad <- which(!is.finite(v))
  if (!length(bad)) return(NULL)
  shown <- paste(dist_pairs(bad[seq_len(min(3L, length(bad)))], n, perm), collapse = "; ")
  sprintf(paste0(
    "`x` is finite, but %.0f of its %.0f distances overflow to Inf (between observations ",
    "%s%s): its values are too large; divide it by a constant first, e.g. ",
    "x / max(abs(x)), which scales every distance alike"),
    length(bad), length(v), shown, if (length(bad) > 3L) "; ..." else "")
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
