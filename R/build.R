# The build of a "kmst" graph: from observations (their distinct rows with
# distinct = TRUE) to distances, from distances to layers, edges numbered
# back, and the "kmst" object; with the names its refusals give the rows,
# and the look at the edges of length 0 that underflow leaves.  The entry
# points (kmst.R) call it after their checks; it calls the routines
# (routines.R) and makes the "kmst" object (kmst-class.R).
#
# The copy rule, which every function that hands a routine's input or result
# on keeps (the results are the large values: 4 n^2 bytes of distances, the
# n^2 doubles of ztal_mst_matrix).  R changes a value in place only while one
# reference to it exists, and three things make a copy of it whole:
# - `attributes(v) <- list(...)` or structure() on a value that something
#   else refers to gives an ALTREP wrapper around it, whose data the next
#   change, or any code that asks for them writable (REAL() rather than
#   REAL_RO()), copies whole.  Attributes of a large value are therefore
#   set one at a time with attr<- (dim<-, class<-), as
#   stats:::as.dist.default() does, where the value has no other reference
#   (a routine's fresh result).
# - A reference left behind: tryCatch() keeps references to the value of its
#   expression and to the frame of its caller, so that the caller's first
#   change to a result (dimnames<- on the n^2 doubles of ztal_mst_matrix,
#   attr<- on an edge matrix) would copy it.  refused_by() (routines.R)
#   therefore returns the routine's result through an environment whose
#   binding it removes on the way out.
# - An argument: a vector passed to a function is referred to by the
#   caller and by the argument's promise too, so a function that changes a
#   vector in place must make it itself.  grow_kmst() closes edges in the
#   distances in place; it takes a function that makes them, not the
#   distances.

# How the refusals of kmst() name its rows: what they are (`what`), their
# distances (`distances`, a format for their number) and a few pairs of them
# (`pairs(a, b)`, rows a[i] and b[i]).  The rows of the observations are the
# observations.
observation_rows <- function() {
  list(what = "observations", distances = "its %.0f distances", pairs = function(a, b) {
    sprintf("observations %s", paste(sprintf("%.0f and %.0f", a, b), collapse = "; "))
  })
}

# The distinct rows of the observations, labelled `labels` (their values),
# of which observation i is row vertex[i], named by their values and the
# first observation of each.
distinct_row_names <- function(labels, vertex) {
  list(what = "distinct rows", distances = "the %.0f distances between its distinct rows",
       pairs = function(a, b) {
    first <- match(c(a, b), vertex)
    m <- length(a)
    paste(sprintf("the rows %s and %s (first at observations %d and %d)", labels[a],
                  labels[b], first[seq_len(m)], first[m + seq_len(m)]),
          collapse = "; ")
  })
}

# Whether any two different rows of the double matrix `x` may be at distance
# 0: the square of a difference below 2^-537.5 rounds to 0, and only values
# below 2^-484 in size can differ by so little (two different doubles of at
# least 2^e in size differ by at least 2^(e - 52); a value and 0 or one of
# the other sign, by at least the value's size).  One pass over x.
may_underflow <- function(x) any(x != 0 & abs(x) < 2^-484)

# For kmst(): refuses edges of length 0 in `g` between rows of `x` (its
# vertices) that differ, whose squared differences underflowed, named as
# `naming` names them; `x` NULL for rows that all differ.  Two different
# rows at distance 0 are joined by such an edge whenever any are: the rows
# at distance 0 from one another are joined among themselves by edges of
# length 0, and were those all between equal rows, the rows would all be
# equal.
underflowed_distances <- function(g, x, naming, call) {
  zero <- which(attr(g, "weight") == 0)
  if (!length(zero)) return(invisible(NULL))
  a <- g[zero, 1]
  b <- g[zero, 2]
  differ <- if (is.null(x)) seq_along(zero) else {
    which(rowSums(x[a, , drop = FALSE] != x[b, , drop = FALSE]) > 0)
  }
  if (!length(differ)) return(invisible(NULL))
  shown <- differ[seq_len(min(3L, length(differ)))]
  refuse(sprintf(paste0(
    "`x` holds %s that differ but whose distance underflows to 0 (between %s%s): ",
    "its values are too small, and the squares of their differences round to 0; ",
    "multiply it by a constant first, e.g. x / max(abs(x)), which scales every ",
    "distance alike"),
    naming$what, naming$pairs(a[shown], b[shown]), if (length(differ) > 3L) "; ..." else ""),
    call, class = "zTal_overflow")
}

# The distinct rows of the finite double matrix `x`, sorted by the first
# column, then the second, ..., as order() sorts them: a list of `rows` (K by
# d), `counts` (integer, K: how many observations each row stands for) and
# `vertex` (integer, n: the distinct row of each observation).  One sort
# over the columns, then a pass over each column in sorted order marks where
# a new row starts: O(n log n) time and a few vectors of n besides a copy of
# x.  -0 and 0 are one value: the radix sort keeps them together and `!=`
# finds them equal; the rows keep +0 (-0 + 0 is +0).
distinct_rows <- function(x) {
  n <- nrow(x)
  cols <- lapply(seq_len(ncol(x)), function(j) x[, j])
  o <- do.call(order, c(cols, list(method = "radix")))
  starts <- c(TRUE, logical(n - 1L))
  for (j in seq_along(cols)) {
    s <- cols[[j]][o]
    starts[-1L] <- starts[-1L] | s[-1L] != s[-n]
  }
  rm(cols, s)
  id <- cumsum(starts)
  vertex <- integer(n)
  vertex[o] <- id
  rows <- x[o[starts], , drop = FALSE] + 0
  dimnames(rows) <- NULL
  list(rows = rows, counts = tabulate(id, id[n]), vertex = vertex)
}

# The label of each distinct row: its values, as.character() of each (15
# significant digits), "(1, 0, 2)" for several columns and "1" for one.
distinct_labels <- function(rows) {
  v <- lapply(seq_len(ncol(rows)), function(j) as.character(rows[, j]))
  if (length(v) == 1L) return(v[[1L]])
  paste0("(", do.call(paste, c(v, sep = ", ")), ")")
}

# kmst(x, k, layers, ties, distinct = TRUE) after the checks of kmst(): `x`
# a finite double matrix of n >= 2 rows, k checked against n, or "sqrt" for
# floor(sqrt(K)) over the K distinct rows.
distinct_kmst <- function(x, k, layers, ties, call, build = "dense", knn = NULL) {
  n <- nrow(x)
  u <- distinct_rows(x)
  K <- nrow(u$rows)
  if (K < 2L) {
    refuse(sprintf(paste0(
      "`x` holds %d observations but they are all equal (K = 1 distinct row): ",
      "a graph over the distinct rows needs at least 2 of them"), n), call,
      class = "zTal_bad_data")
  }
  if (identical(k, "sqrt")) k <- sqrt_k(K)
  if (k > K %/% 2L) {
    refuse(sprintf(paste0(
      "`k` must be a single whole number from 1 to %d (floor(K/2) for the K = %d ",
      "distinct rows of the n = %d observations) with distinct = TRUE, not %d"),
      K %/% 2L, K, n, k), call)
  }
  if (build == "dense") {
    check_build_memory(build_bytes(K), sprintf(paste0(
      "`x` has K = %d distinct rows among its n = %d observations: a graph over them"), K, n),
      "8 K^2 bytes: their distances and the build's working memory; 12 K^2 where many distances tie",
      paste0(
        "round the values or keep fewer columns, so that fewer rows are distinct, or ",
        "build = \"neighbours\" builds it from each row's nearest neighbours"), call)
  }
  labels <- distinct_labels(u$rows)
  naming <- distinct_row_names(labels, u$vertex)
  rows <- new.env(parent = emptyenv())
  rows$x <- u$rows
  u$rows <- NULL
  g <- kmst_of_rows(rows, K, k, layers, ties, labels, call, what = "distinct rows",
                    naming = naming, build = build, knn = knn)
  # Distinct rows all differ: an edge of length 0 joins two whose squared
  # differences underflowed.
  underflowed_distances(g, NULL, naming, call)
  attr(g, "counts") <- u$counts
  attr(g, "vertex") <- u$vertex
  g
}

# The "kmst" graph over the n rows of the observation matrix held in
# `rows$x`, by the routine's Euclidean distances; `what` names the rows in
# the messages after a layer failure, `naming` in those on distances that
# overflow (observation_rows(), distinct_row_names()).  The build takes the
# rows out of `rows` (take()) to make the distances, so that they are freed
# once the distances are made; the distances are the build's own
# (grow_kmst() makes them), so the layers may be grown by closing edges in
# them in place.  With ties = "random" the rows are permuted first, which
# costs a copy of the rows, not of the distances.  build = "neighbours"
# grows the layers from each row's nearest neighbours instead
# (neighbours-build.R), in O(n knn) memory.
kmst_of_rows <- function(rows, n, k, layers, ties, labels, call, what = "observations",
                         naming = observation_rows(), build = "dense", knn = NULL) {
  perm <- vertex_order(n, ties)
  if (build == "neighbours") {
    x <- take(rows, "x")
    if (!is.null(perm)) x <- x[perm, , drop = FALSE]
    grown <- neighbours_kmst(x, k, knn, layers, call,
                             function(largest) layer_failure(k, n, what, largest, call), perm)
    rm(x)
    g <- new_kmst(if (is.null(perm)) grown else renumber_edges(grown, perm), n, k, labels,
                  if (is.null(perm)) "ordered" else "random", "euclidean")
    attr(g, "neighbours") <- grown$cost
    fallback_message(grown$cost, call)
    return(g)
  }
  if (what == "observations") {
    # Over distinct rows distinct_kmst() has looked already.
    check_build_memory(build_bytes(n), sprintf(
      "`x` has n = %d observations: the dense build (build = \"dense\")", n),
      "8 n^2 bytes: the distances and the build's working memory; 12 n^2 where many distances tie",
      paste0(
        "build = \"neighbours\" builds the graph from each observation's nearest ",
        "neighbours in memory of the order of n knn (the same graph where the distances ",
        "are distinct)"), call)
  }
  grown <- grow_kmst(function() row_distances(take(rows, "x"), perm), TRUE, n, k, layers, perm,
                     function(v) overflowed_distances(v, n, perm, call, naming), call, what)
  new_kmst(grown, n, k, labels, ties, "euclidean")
}

# The "kmst" graph of the "dist" object `d` of n observations.  The routine
# reads only the values, so `d` goes in as it is, without a copy; with ties =
# "random", a permuted copy of it, the build's own.
kmst_of_dist <- function(d, n, k, layers, ties, call) {
  perm <- vertex_order(n, ties)
  distances <- if (is.null(perm)) function() d else function() permuted_dist(d, n, perm)
  grown <- grow_kmst(distances, !is.null(perm), n, k, layers, perm,
                     function(v) nonfinite_distances(d, n, call), call)
  new_kmst(grown, n, k, attr(d, "Labels"), ties, attr(d, "method"))
}

# The value bound to `name` in the environment `held`, the binding removed,
# so that the caller's use of it is the last.
take <- function(held, name) {
  on.exit(rm(list = name, envir = held))
  get(name, envir = held, inherits = FALSE)
}

# The order in which the build holds the n observations: NULL (their own)
# for ties = "fixed", a random permutation for ties = "random".
vertex_order <- function(n, ties) if (ties == "random") sample.int(n) else NULL

# The Euclidean distances of the rows of `x`, taken in the order `perm`
# (NULL for their own), fresh from the routine.
row_distances <- function(x, perm) {
  if (!is.null(perm)) x <- x[perm, , drop = FALSE]
  .Call(ztal_dist_exact, x, nrow(x), ncol(x))
}

# The k layers of a dist vector of n vertices, with the layer of each edge
# when `layers`, and each edge's length read from the vector; `what` names
# the vertices in the messages after a layer failure.  `distances()` makes
# the vector; `fresh` says that it makes a new one each time, which nothing
# else refers to, so that edges may be closed in it in place (the copy rule
# above); otherwise they are closed in a copy.  `perm` (or NULL) is the
# order in which the vector holds the observations: the edges are numbered
# back and put in the routine's row order (larger vertex, then smaller).
# `diagnose(v)` raises what is wrong with the vector when the routine
# refuses its values.
grow_kmst <- function(distances, fresh, n, k, layers, perm, diagnose, call,
                      what = "observations") {
  v <- distances()
  build <- function(k) {
    refused_by(function() .Call(ztal_mst_exact, v, n, k), routine_messages$mst_nonfin,
               function() diagnose(v), call,
               layer_failed = function() {
                 layer_failure(k, n, what, largest_k(k, function(j) .Call(ztal_mst_exact, v, n, j)),
                               call)
               })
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
    if (!fresh || !is.double(v)) v <- as.double(v)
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
        # The build's 4 n^2 bytes of scratch (8 n^2 where many distances
        # tie) are garbage now; collected here, the next build reuses the
        # memory instead of adding to it.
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

# The weight that closes an edge in a build of one layer: above every real
# distance, so that a layer takes such an edge only where no free edge
# reaches the vertices left, which is where a build of more layers finds
# only used edges (+Inf) and fails.
closed_weight <- .Machine$double.xmax

# The layer of each row of `e`, the k-layer result, from builds of 1 to
# k - 1 layers: layer j is what a build of j layers adds to one of j - 1
# layers.  Going down from k - 1 leaves each row with the first build that
# holds it.  About k^2/2 layer builds in all; grow_kmst() uses it only where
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

# The layer failure of a build of k layers over n vertices (`what`), from
# the user's call: the routine's message, then k, n and the largest k that
# builds, and where a graph of one's own can go instead.  The condition
# holds k, n and largest_k, for code that chooses k.
layer_failure <- function(k, n, what, largest, call) {
  refuse(paste0(
    routine_messages$mst_layers, "\n",
    sprintf("k = %d was asked for with n = %d %s; the largest k that builds is %d.",
            k, n, what, largest), "\n",
    "A graph of your own, as a two-column matrix e of vertex numbers (one edge per row), ",
    "goes to neighbours(e, n), graph_x5(e, n) and as_igraph(e, n)."),
    call, class = "zTal_layer_failure", k = k, n = n, largest_k = largest)
}

# The memory of a build over K vertices: its distances (4 K (K - 1) bytes:
# K (K - 1) / 2 doubles) and the routine's working memory (a K by K matrix
# of the distances' four-byte codes, 4 K^2 bytes), each written in full, so
# that all of it is in use at once: about 8 K^2 bytes.  `dist` FALSE for the
# working memory alone, the distances being there already.  Distances that
# tie too often for the codes (see ?mst_edges) take a matrix of doubles
# instead, 4 K^2 bytes more, which the routine asks R for after the codes'
# are given back: a build that cannot have them meets R's own refusal.
build_bytes <- function(K, dist = TRUE) {
  K <- as.double(K)
  4 * K^2 + if (dist) 4 * K * (K - 1) else 0
}

# The most memory that a build can have, in bytes, and what sets it (a
# text), or NULL when nothing known sets it.  Two limits are sure: R's own
# limit on its vector memory (mem.maxVSize(), set by the user; R refuses to
# go past it), less the vector memory in use after a collection, and, on
# Linux, the machine's memory and swap together (/proc/meminfo), which
# memory written in full can never pass.  Elsewhere the machine's memory is
# not a hard limit (swap that grows on demand) or not known to R, and
# nothing is refused.
memory_ceiling <- function() {
  limits <- list()
  max_vsize <- get0("mem.maxVSize", baseenv(), mode = "function")
  if (!is.null(max_vsize) && is.finite(v <- max_vsize())) {
    used <- gc(verbose = FALSE)[2L, 2L]
    limits[[length(limits) + 1L]] <- list(
      bytes = (v - used) * 2^20, what = sprintf(paste0(
        "the %.0f MB left below R's limit on vector memory (mem.maxVSize() = %.0f MB, ",
        "%.0f MB in use)"), v - used, v, used))
  }
  info <- if (file.exists("/proc/meminfo")) {
    tryCatch(readLines("/proc/meminfo", n = 20L, warn = FALSE), error = function(e) NULL)
  }
  kb <- function(field) {
    line <- grep(sprintf("^%s:", field), info, value = TRUE)
    if (length(line) == 1L) as.double(sub("^[^:]*: *([0-9]+) kB.*$", "\\1", line)) * 1024 else NA
  }
  total <- kb("MemTotal") + kb("SwapTotal")
  if (length(total) == 1L && !is.na(total)) {
    limits[[length(limits) + 1L]] <- list(
      bytes = total, what = sprintf("the %s of memory and swap of this machine",
                                    format_bytes(total)))
  }
  if (!length(limits)) return(NULL)
  limits[[which.min(vapply(limits, `[[`, 0, "bytes"))]]
}

# Bytes for messages, in powers of 1000: "427.1 GB".
format_bytes <- function(b) {
  units <- c("bytes", "kB", "MB", "GB", "TB", "PB")
  i <- max(1L, min(length(units), floor(log(b, 1000)) + 1L))
  if (i == 1L) sprintf("%.0f bytes", b) else sprintf("%.1f %s", b / 1000^(i - 1L), units[i])
}

# Refuses, before the build, a build that needs `bytes` when they pass the
# memory the build can have: `what` says what needs them, `formula` how
# many, and `mend` how to need less.  `bytes` is what the build takes at the
# least (its working matrix of codes, build_bytes()); distances that tie too
# often for the codes take 4 n^2 more, which the routine learns only as it
# starts, so that only the least is sure.  Builds under 1 GB are not looked
# at.
check_build_memory <- function(bytes, what, formula, mend, call) {
  if (bytes < 2^30) return(invisible())
  ceiling <- memory_ceiling()
  if (is.null(ceiling) || bytes <= ceiling$bytes) return(invisible())
  refuse(sprintf("%s needs at least %s (%s), more than %s; %s", what, format_bytes(bytes),
                 formula, ceiling$what, mend), call, class = "zTal_memory",
         bytes = bytes, available = ceiling$bytes)
}
