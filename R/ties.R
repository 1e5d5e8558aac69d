# Building "kmst" graphs: the layers from the routine, ties broken by the
# routine's fixed rule or at random, and the graph in one step from
# observations.
#
# The routine settles equal distances by positions, so with ties the graph
# depends on the order of the observations.  ties = "random" numbers the
# vertices in a random order (a permutation from R's generator), builds the
# layers on the distances in that order and numbers the edges back.  With
# distinct distances the layers are unique and both ways give the same edges.

# `ties` as "fixed" or "random"; a unique abbreviation is taken, as by
# match.arg().
check_ties <- function(ties, call = sys.call(-1)) {
  choices <- c("fixed", "random")
  if (identical(ties, choices)) return("fixed")
  hit <- if (is.character(ties) && length(ties) == 1L && !is.na(ties) && nzchar(ties)) {
    pmatch(ties, choices)
  } else NA_integer_
  if (is.na(hit)) {
    argument_error(sprintf(paste0(
      "`ties` must be \"fixed\" (equal distances settled by the vertex order) or ",
      "\"random\" (settled at random), not %s"), describe(ties)), call = call)
  }
  choices[hit]
}

# Position (from 1, a double) of the pair a < b in the dist vector of n
# observations.  Doubles, so that positions past 2^31 in long vectors are
# exact.
dist_index <- function(a, b, n) {
  a <- as.double(a)
  n * (a - 1) - a * (a - 1) / 2 + (as.double(b) - a)
}

# The dist vector of the observations in the order `p` (vertex i of the
# result is observation p[i]), built column by column: each column is one
# gather from `d`, so the extra memory is the result and a few vectors of n.
permuted_dist <- function(d, n, p) {
  out <- vector(if (is.integer(d)) "integer" else "double", n * (n - 1) / 2)
  v <- as.double(seq_len(n))
  # The pair a < b stands at start[a] + b.
  start <- n * (v - 1) - v * (v - 1) / 2 - v
  at <- 0
  # Each column leaves some 44 bytes of temporaries per value.  R collects
  # them only when its heap limit, raised by the result, is reached; a
  # young-generation collection every n^2/128 values (at least 2^16) keeps
  # them below n^2/3 bytes.
  every <- max(2^16, n * n / 128)
  since <- 0
  for (j in seq_len(n - 1L)) {
    since <- since + (n - j)
    if (since >= every) {
      gc(full = FALSE)
      since <- 0
    }
    # Column j pairs observation p[j] with p[j + 1], ..., p[n].
    r <- p[(j + 1L):n]
    pj <- p[j]
    at_d <- start[pj] + r
    below <- r < pj
    at_d[below] <- start[r[below]] + pj
    out[at + seq_len(n - j)] <- d[at_d]
    at <- at + (n - j)
  }
  out
}

# The k layers of the dist vector `v` of n vertices, with the layer of each
# edge when `layers`, and each edge's length read from `v`.  `perm` (or NULL)
# is the order in which `v` holds the observations: the edges are numbered
# back and put in the routine's row order (larger vertex, then smaller).
grow_kmst <- function(v, n, k, layers, perm, diagnose, call) {
  build <- function(k) {
    refused_by(function() .Call(ztal_mst_exact, v, n, k), nonfinite_message, diagnose,
               call = call,
               explain = layer_shortfall(k, n, "observations",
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

# The "kmst" graph around a grown edge matrix.  Attributes are set one at a
# time on the routine's own matrix, which nothing else refers to.
new_kmst <- function(grown, n, k, labels, ties) {
  e <- grown$edges
  attr(e, "n") <- n
  attr(e, "k") <- k
  if (!is.null(labels)) attr(e, "labels") <- as.character(labels)
  if (!is.null(grown$layer)) attr(e, "layer") <- grown$layer
  attr(e, "weight") <- grown$weight
  attr(e, "ties") <- ties
  if (!is.null(grown$from_layer)) attr(e, "from_layer") <- grown$from_layer
  class(e) <- c("kmst", "matrix", "array")
  e
}

kmst <- function(x, k = 1L, layers = FALSE, ties = c("fixed", "random")) {
  call <- sys.call()
  x <- as_observations(x, "x", call = call)
  n <- nrow(x)
  if (n < 2L) {
    argument_error(sprintf(
      "`x` must hold at least 2 observations (rows) to join, not %d", n), call = call)
  }
  k <- check_k(k, n, call = call)
  check_flag(layers, "layers", call = call)
  ties <- check_ties(ties, call)
  check_finite_rows(x, "x", mend = "drop or impute them first", call = call)
  labels <- rownames(x)
  perm <- NULL
  if (ties == "random") {
    # Permuting the rows costs n * ncol(x) doubles, not a copy of the distances.
    perm <- sample.int(n)
    x <- x[perm, , drop = FALSE]
  }
  v <- .Call(ztal_dist_exact, x, n, ncol(x))
  rm(x)
  new_kmst(grow_kmst(v, n, k, layers, perm, function() NULL, call), n, k, labels, ties)
}
