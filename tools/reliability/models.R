# Plain-R models of the routines of both libraries (zTal's six, the five of
# the nearest-neighbour kernel zTalNearest), for the reliability checks.
#
# Each model says, for one list of arguments, what the routine must do:
# raise one of its fixed messages (and which one, by its order of checks),
# return NULL, or return a value, which the model computes by the routine's
# rule in plain R.  The models know nothing of the compiled code; they follow
# the documented behaviour of each routine: how it reads its size and flag
# arguments (R's asInteger / asLogical), the order of its checks, its
# messages and its result.
#
# Sourced by fuzz.R and interrupts.R after they load the package; needs base
# R only; sources the tests' oracles (tests/testthat/helper-oracles.R: the
# per-pair rule, the layer builder and the graph oracles) itself, from
# ZTAL_ROOT or the working directory.

root_dir <- Sys.getenv("ZTAL_ROOT", getwd())
source(file.path(root_dir, "tests", "testthat", "helper-oracles.R"))

# The routines' fixed messages, from the table by which the R layer
# recognises them (R/routines.R): the loaded package's, or the checkout's
# when the package is not loaded.
MSG <- if (isNamespaceLoaded("zTal")) {
  get("routine_messages", envir = asNamespace("zTal"))
} else local({
  source(file.path(root_dir, "R", "routines.R"), local = TRUE)
  routine_messages
})

# Errors that come from R itself rather than from a routine: the allocator
# (vector heap limit, failed malloc, R_alloc of an impossible size).
R_ALLOC_ERRORS <- c("^vector memory exhausted", "^cannot allocate vector of size",
                    "^cannot allocate memory block of size",
                    "^vector memory limit of .* reached")
is_alloc_error <- function(msg) any(vapply(R_ALLOC_ERRORS, grepl, TRUE, x = msg))

# An outcome: what a call must give.  `warnings` are the warnings that R's
# own argument readers raise (the routines themselves never warn); `bytes`
# is a generous estimate of the memory that the call legitimately asks for.
outcome_error <- function(msg, warnings = character(0), bytes = 0)
  list(kind = "error", message = msg, warnings = warnings, bytes = bytes)
outcome_null <- function(warnings = character(0), bytes = 0)
  list(kind = "null", warnings = warnings, bytes = bytes)
outcome_value <- function(value, warnings = character(0), bytes = 0)
  list(kind = "value", value = value, warnings = warnings, bytes = bytes)
# A value that the model checks by a rule instead of computing it.
outcome_check <- function(check, warnings = character(0), bytes = 0)
  list(kind = "check", check = check, warnings = warnings, bytes = bytes)

# R's error for an asInteger of a type that it does not read (raw).
RAW_AS_INTEGER <- "unimplemented type 'raw' in 'asInteger'\n"

# --- R's argument readers --------------------------------------------------

# The scalar that Rf_asInteger() reads, with the warnings it raises.  Vectors
# of atomic type and length >= 1 give their first element coerced by the
# same conversion as as.integer(); anything else (NULL, a list, a function, an
# empty vector ...) gives NA.  A raw vector makes R raise an error.
read_int <- function(x) {
  if (is.atomic(x) && length(x) >= 1L) {
    if (is.raw(x)) return(list(error = RAW_AS_INTEGER, value = NA_integer_, warnings = character(0)))
    y <- x
    attributes(y) <- NULL
    w <- character(0)
    v <- withCallingHandlers(as.integer(y[1L]), warning = function(cond) {
      w <<- c(w, conditionMessage(cond))
      invokeRestart("muffleWarning")
    })
    return(list(error = NULL, value = v, warnings = w))
  }
  list(error = NULL, value = NA_integer_, warnings = character(0))
}

# The logical that Rf_asLogical() reads: first element of an atomic vector of
# length >= 1 by as.logical()'s conversion (strings: "T", "TRUE", "true",
# "True" and the F forms; numbers: NA for NA/NaN, else != 0); NA otherwise.
read_lgl <- function(x) {
  if (is.atomic(x) && length(x) >= 1L) {
    y <- x
    attributes(y) <- NULL
    return(suppressWarnings(as.logical(y[1L])))
  }
  NA
}

# Reads a run of integer arguments in order, as a routine does before any
# check.  Returns the values, the warnings, and an R error if one was raised.
read_ints <- function(...) {
  vals <- list()
  w <- character(0)
  for (a in list(...)) {
    r <- read_int(a)
    w <- c(w, r$warnings)
    if (!is.null(r$error)) return(list(error = r$error, warnings = w))
    vals[[length(vals) + 1L]] <- r$value
  }
  list(error = NULL, values = vals, warnings = w)
}

bad_size <- function(v, min) is.na(v) || v < min
plain <- function(x) { attributes(x) <- NULL; x }

# --- distances ---------------------------------------------------------------

model_dist_exact <- function(x, n, d) {
  r <- read_ints(n, d)
  if (!is.null(r$error)) return(outcome_error(r$error, r$warnings))
  n <- r$values[[1]]; d <- r$values[[2]]; w <- r$warnings
  if (typeof(x) != "double" || bad_size(n, 2L) || bad_size(d, 1L) ||
      length(x) != as.double(n) * d)
    return(outcome_error(MSG$dist_input, w))
  if (!all(is.finite(x))) return(outcome_error(MSG$dist_finite, w))
  bytes <- 8 * as.double(n) * (n - 1) / 2
  outcome_value(ref_dist(matrix(plain(x), n, d)), w, bytes)
}

model_dist_reference <- function(x, n, d, use_fma, row_major) {
  r <- read_ints(n, d)
  if (!is.null(r$error)) return(outcome_error(r$error, r$warnings))
  n <- r$values[[1]]; d <- r$values[[2]]; w <- r$warnings
  f <- read_lgl(use_fma)
  rm <- read_lgl(row_major)
  if (!(typeof(x) %in% c("double", "integer")) || bad_size(n, 2L) ||
      bad_size(d, 1L) || length(x) != as.double(n) * d || is.na(rm) || is.na(f))
    return(outcome_error(MSG$dist_input, w))
  xd <- as.double(plain(x))
  if (!all(is.finite(xd))) return(outcome_null(w))
  bytes <- 8 * (as.double(n) * (n - 1) / 2 + 2 * as.double(n) * d)
  want <- ref_dist(matrix(xd, n, d))
  if (!f) return(outcome_value(want, w, bytes))
  # The fused step rounds each term once instead of twice, so its values
  # differ from the plain rule by a few units in the last place at most.
  # Where squares are subnormal the rounding error is absolute, not
  # relative, and only the sign and finiteness are checked.
  outcome_check(function(v) {
    if (!is.double(v) || !is.null(attributes(v)) || length(v) != length(want))
      return("not a plain double vector of the dist length")
    if (anyNA(v) || any(v < 0)) return("NA or negative value")
    tol <- 4 * (d + 1) * 2^-53
    big <- is.finite(want) & want > 1e-150
    if (any(abs(v[big] - want[big]) > tol * want[big])) return("fused value off the plain value by more than rounding")
    if (any(is.infinite(want) & v < 1e307)) return("finite fused value where the plain value overflows")
    if (any(!is.finite(v) & is.finite(want) & want < 1e307)) return("fused value overflows where the plain value is far from overflow")
    NULL
  }, w, bytes)
}

# --- k-MST ---------------------------------------------------------------------

# The layer builder is the plain-R one that the tests use (ref_mst_layers(),
# tests/testthat/helper-oracles.R) with the package's rules: k layers of Prim's
# method from vertex n, in which tree vertex u weighs candidate v by W[u, v].
# Returns the n-by-n logical edge mask, or NULL when a layer cannot be
# completed.
model_mst_layers <- function(W, n, k) {
  layers <- ref_mst_layers(W, k)
  if (is.null(layers)) return(NULL)
  e <- do.call(rbind, layers)
  mask <- matrix(FALSE, n, n)
  mask[rbind(e, e[, 2:1])] <- TRUE
  mask
}

mst_checks <- function(n, k, type_ok, len, want_len, len_msg, w) {
  if (!type_ok) return(outcome_error(MSG$mst_input, w))
  if (bad_size(n, 2L) || bad_size(k, 1L) || k >= n) return(outcome_error(MSG$mst_input, w))
  if (len != want_len) return(outcome_error(len_msg, w))
  NULL
}

model_mst_exact <- function(dist, n, k) {
  r <- read_ints(n, k)
  if (!is.null(r$error)) return(outcome_error(r$error, r$warnings))
  n <- r$values[[1]]; k <- r$values[[2]]; w <- r$warnings
  bad <- mst_checks(n, k, typeof(dist) %in% c("double", "integer"), length(dist),
                    as.double(n) * (n - 1) / 2, MSG$mst_len, w)
  if (!is.null(bad)) return(bad)
  v <- as.double(plain(dist))
  bytes <- 9 * as.double(n) * n + 8 * as.double(n) * k + 8 * length(v)
  if (!all(is.finite(v))) return(outcome_error(MSG$mst_nonfin, w, bytes))
  W <- matrix(0, n, n)
  W[lower.tri(W)] <- v
  W <- W + t(W)
  mask <- model_mst_layers(W, n, k)
  if (is.null(mask)) return(outcome_error(MSG$mst_layers, w, bytes))
  e <- which(mask & upper.tri(mask), arr.ind = TRUE)
  e <- e[order(e[, 2], e[, 1]), , drop = FALSE]
  out <- matrix(as.integer(c(e[, 1], e[, 2])), ncol = 2L)
  outcome_value(out, w, bytes)
}

model_mst_matrix <- function(dmat, n, k) {
  r <- read_ints(n, k)
  if (!is.null(r$error)) return(outcome_error(r$error, r$warnings))
  n <- r$values[[1]]; k <- r$values[[2]]; w <- r$warnings
  bad <- mst_checks(n, k, typeof(dmat) == "double", length(dmat),
                    as.double(n) * n, MSG$mst_mlen, w)
  if (!is.null(bad)) return(bad)
  D <- matrix(plain(dmat), n, n)
  bytes <- 17 * as.double(n) * n
  if (!all(is.finite(D))) return(outcome_error(MSG$mst_nonfin, w, bytes))
  # Tree vertex u weighs candidate v by D[u, v].
  mask <- model_mst_layers(D, n, k)
  if (is.null(mask)) return(outcome_error(MSG$mst_layers, w, bytes))
  out <- matrix(as.double(mask), n, n)
  outcome_value(out, w, bytes)
}

# --- graphs --------------------------------------------------------------------

# The neighbour lists and the graph count by the tests' oracles
# (ref_neighbours(), ref_x3_oriented()).

model_adjacency <- function(edges, n) {
  r <- read_ints(n)
  if (!is.null(r$error)) return(outcome_error(r$error, r$warnings))
  n <- r$values[[1]]; w <- r$warnings
  if (bad_size(n, 1L) || !(typeof(edges) %in% c("integer", "double")) ||
      length(edges) %% 2 != 0)
    return(outcome_error(MSG$adj_input, w))
  m <- length(edges) %/% 2
  e <- as.double(plain(edges))           # an integer NA becomes NA here
  ok <- is.finite(e) & e >= 1 & e <= n & e == trunc(e)
  # The two scratch arrays are taken before the endpoints are checked.
  if (!all(ok)) return(outcome_error(MSG$adj_end, w, 8 * as.double(n)))
  bytes <- 8 * as.double(n) + 64 * as.double(n) + 16 * m
  outcome_check(function(v) {
    if (!is.list(v) || !is.null(attributes(v)) || length(v) != n)
      return("not a plain list of n elements")
    want <- ref_neighbours(e[seq_len(m)], e[m + seq_len(m)], n)
    if (!all(vapply(v, function(z) is.double(z) && is.null(attributes(z)), TRUE)))
      return("an element is not a plain double vector")
    if (!identical(lengths(v), lengths(want))) return("wrong degrees")
    if (!identical(unlist(v), unlist(want))) return("wrong neighbours")
    NULL
  }, w, bytes)
}

model_graph_x5 <- function(n, edges) {
  r <- read_ints(n)
  if (!is.null(r$error)) return(outcome_error(r$error, r$warnings))
  n <- r$values[[1]]; w <- r$warnings
  if (bad_size(n, 2L)) return(outcome_error(MSG$gx_input, w))
  if (typeof(edges) != "integer" || length(edges) %% 2 != 0)
    return(outcome_error(MSG$gx_input, w))
  m <- length(edges) %/% 2
  e <- plain(edges)
  a <- e[seq_len(m)]; b <- e[m + seq_len(m)]
  # The degree array is taken before the endpoints are checked.
  if (anyNA(e) || any(e < 1 | e > n) || any(a == b))
    return(outcome_error(MSG$gx_end, w, 4 * as.double(n)))
  bytes <- 4 * (4 * as.double(n) + 1 + m) + 64
  outcome_value(ref_x3_oriented(a, b), w, bytes)
}

# --- the nearest-neighbour kernel (library zTalNearest) ------------------------

# Its fixed messages, from the table by which the R layer recognises them
# (R/nearest-kernel.R).
NMSG <- if (isNamespaceLoaded("zTal")) {
  get("nearest_messages", envir = asNamespace("zTal"))
} else local({
  source(file.path(root_dir, "R", "nearest-kernel.R"), local = TRUE)
  nearest_messages
})

# Whether `ix` is an index that the queries accept, by the documented rules
# (src/nearest/nearest.h): a list of an integer permutation, finite
# coordinates (n*d), integer nodes (4 per node: first position, one past the
# last, right child or -1, least row) and double boxes (2*d per node); the
# root holds every position, an inner node's left child is the next node and
# its right child a later one, splitting its positions, each node but the
# root a child of one node, a leaf of 1 to 64 positions; every row inside
# its leaf's box and each child's box inside its parent's, least rows not
# above the rows below them.
nearest_index_ok <- function(ix) {
  if (typeof(ix) != "list" || length(ix) != 4L) return(FALSE)
  perm <- ix[[1]]; x <- ix[[2]]; node <- ix[[3]]; box <- ix[[4]]
  if (typeof(perm) != "integer" || typeof(x) != "double" || typeof(node) != "integer" ||
      typeof(box) != "double") return(FALSE)
  n <- length(perm)
  if (n < 1 || length(x) %% n != 0 || length(x) == 0 || length(node) %% 4 != 0 ||
      length(node) == 0 || length(node) / 4 > 2 * n) return(FALSE)
  d <- length(x) / n; nodes <- length(node) / 4
  if (length(box) != 2 * d * nodes) return(FALSE)
  perm <- plain(perm)
  if (anyNA(perm) || any(perm < 1 | perm > n) || anyDuplicated(perm)) return(FALSE)
  if (!all(is.finite(x))) return(FALSE)
  # The routine reads NA as the most negative integer.
  N <- matrix(as.double(plain(node)), 4)
  N[is.na(N)] <- -2^31
  B <- matrix(plain(box), 2 * d)
  X <- matrix(plain(x), n)
  if (N[1, 1] != 0 || N[2, 1] != n) return(FALSE)
  parents <- integer(nodes)
  for (v in seq_len(nodes)) {
    b <- N[1, v]; e <- N[2, v]; r <- N[3, v]
    if (b < 0 || e > n || b >= e) return(FALSE)
    if (r == -1) {
      if (e - b > 64) return(FALSE)
      next
    }
    l <- v + 1L; r1 <- r + 1L   # 1-based node numbers
    if (r <= v || r >= nodes || N[1, l] != b || N[2, l] != N[1, r1] || N[2, r1] != e)
      return(FALSE)
    parents[c(l, r1)] <- parents[c(l, r1)] + 1L
  }
  if (any(parents[-1] != 1L) || parents[1] != 0L) return(FALSE)
  least <- N[4, ]
  for (v in seq_len(nodes)) {
    lo <- B[seq_len(d), v]; hi <- B[d + seq_len(d), v]
    if (N[3, v] == -1) {
      p <- (N[1, v] + 1):N[2, v]
      inside <- vapply(seq_len(d), function(k) isTRUE(all(lo[k] <= X[p, k] & X[p, k] <= hi[k])), NA)
      if (!all(inside) || any(perm[p] - 1 < least[v])) return(FALSE)
      next
    }
    for (c in c(v + 1L, N[3, v] + 1L)) {
      clo <- B[seq_len(d), c]; chi <- B[d + seq_len(d), c]
      if (!isTRUE(all(lo <= clo & chi <= hi)) || least[c] < least[v]) return(FALSE)
    }
  }
  TRUE
}

# The rows of an accepted index in row order, as a matrix.
nearest_index_rows <- function(ix) {
  n <- length(ix[[1]])
  X <- matrix(plain(ix[[2]]), n)
  X[order(plain(ix[[1]])), , drop = FALSE]
}

# A labels argument the kernel takes: integer, n values, all at least 1.
labels_ok <- function(g, n) {
  typeof(g) == "integer" && length(g) == n && !anyNA(plain(g)) && all(plain(g) >= 1L)
}

model_nearest_index <- function(x, n, d, leaf) {
  r <- read_ints(n, d, leaf)
  if (!is.null(r$error)) return(outcome_error(r$error, r$warnings))
  n <- r$values[[1]]; d <- r$values[[2]]; leaf <- r$values[[3]]; w <- r$warnings
  if (typeof(x) != "double" || bad_size(n, 1L) || bad_size(d, 1L) || bad_size(leaf, 1L) ||
      leaf > 64L || length(x) != as.double(n) * d)
    return(outcome_error(NMSG$input, w))
  if (!all(is.finite(x))) return(outcome_error(NMSG$finite, w))
  X <- matrix(plain(x), n, d)
  bytes <- 8 * 4 * as.double(n) * (d + 2)
  # The index must be one that the queries accept, hold the rows (in some
  # order) and have leaves of at most `leaf` rows with tight boxes and
  # least rows; the lists through it are checked by the query models.
  outcome_check(function(v) {
    if (!nearest_index_ok(v) || !is.null(attributes(v))) return("not an index that the queries accept")
    if (!identical(matrix(v[[2]], n)[order(v[[1]]), , drop = FALSE], X)) return("other rows")
    N <- matrix(v[[3]], 4)
    B <- matrix(v[[4]], 2 * d)
    P <- matrix(v[[2]], n)
    for (u in seq_len(ncol(N))) {
      p <- (N[1, u] + 1):N[2, u]
      if (N[3, u] == -1 && length(p) > leaf) return("a leaf of more than `leaf` rows")
      if (!identical(B[, u], c(apply(P[p, , drop = FALSE], 2, min), apply(P[p, , drop = FALSE], 2, max))))
        return("a box that is not the rows' own")
      if (N[4, u] != min(v[[1]][p]) - 1L) return("a least row that is not the least")
    }
    NULL
  }, w, bytes)
}

model_nearest_knn <- function(index, rows, q, group, group_min) {
  r <- read_ints(q)
  if (!is.null(r$error)) return(outcome_error(r$error, r$warnings))
  q <- r$values[[1]]; w <- r$warnings
  gmin <- read_lgl(group_min)
  rows_ok <- is.null(rows) || typeof(rows) == "integer"
  if (!rows_ok || bad_size(q, 1L) || is.na(gmin) ||
      (!is.null(group) && typeof(group) != "integer") || (gmin && is.null(group)))
    return(outcome_error(NMSG$input, w))
  if (!nearest_index_ok(index)) return(outcome_error(NMSG$index, w))
  n <- length(index[[1]])
  if (q > max(n - 1L, 1L)) return(outcome_error(NMSG$input, w))
  if (!is.null(group) && !labels_ok(group, n)) return(outcome_error(NMSG$input, w))
  rr <- if (is.null(rows)) seq_len(n) else plain(rows)
  if (anyNA(rr) || any(rr < 1L | rr > n)) return(outcome_error(NMSG$input, w))
  g <- if (is.null(group)) NULL else plain(group)
  D <- ref_dist_matrix(nearest_index_rows(index))
  want <- ref_nearest(D, q, rr, g)
  M <- if (gmin) ref_group_min(D, rr, g)
  bytes <- 12 * as.double(length(rr)) * q + 64 * as.double(n) + 1e6
  outcome_check(function(v) {
    if (typeof(v) != "list" || length(v) != 4L || !is.null(attributes(v))) return("not a list of 4")
    if (!identical(v[[1]], want$NB)) return("wrong neighbours")
    if (!identical(v[[2]], want$DD)) return("wrong distances")
    if (!is.double(v[[3]]) || length(v[[3]]) != 1L || !(v[[3]] >= 0) ||
        v[[3]] > as.double(length(rr)) * n) return("a count of pairs out of range")
    if (!identical(v[[4]], M)) return("wrong group minima")
    NULL
  }, w, bytes)
}

model_nearest_fallback <- function(index, rows, comp, bound, used) {
  if (typeof(rows) != "integer" || typeof(comp) != "integer" || typeof(bound) != "double" ||
      length(bound) != length(rows) ||
      (!is.null(used) && (typeof(used) != "integer" || length(used) %% 2 != 0)))
    return(outcome_error(NMSG$input))
  if (anyNA(bound)) return(outcome_error(NMSG$input))
  if (!nearest_index_ok(index)) return(outcome_error(NMSG$index))
  n <- length(index[[1]])
  if (!labels_ok(comp, n)) return(outcome_error(NMSG$input))
  u <- if (is.null(used)) NULL else matrix(plain(used), ncol = 2L)
  if (!is.null(u) && (anyNA(u) || any(u < 1L | u > n))) return(outcome_error(NMSG$input))
  rr <- plain(rows)
  if (anyNA(rr) || any(rr < 1L | rr > n)) return(outcome_error(NMSG$input))
  D <- ref_dist_matrix(nearest_index_rows(index))
  want <- ref_free_edge(D, rr, plain(comp), plain(bound), u)
  outcome_check(function(v) {
    if (typeof(v) != "list" || length(v) != 3L || !is.null(attributes(v))) return("not a list of 3")
    if (!identical(v[[1]], want$other)) return("wrong edges")
    if (!identical(v[[2]], want$dist)) return("wrong lengths")
    if (!is.double(v[[3]]) || length(v[[3]]) != 1L || !(v[[3]] >= 0)) return("a bad count")
    NULL
  }, bytes = 64 * as.double(n) + 1e6)
}

model_nearest_dist <- function(dist, n, q, rows) {
  r <- read_ints(n, q)
  if (!is.null(r$error)) return(outcome_error(r$error, r$warnings))
  n <- r$values[[1]]; q <- r$values[[2]]; w <- r$warnings
  if (typeof(dist) != "double" || bad_size(n, 2L) || bad_size(q, 1L) || q > n - 1L ||
      length(dist) != as.double(n) * (n - 1) / 2 ||
      (!is.null(rows) && typeof(rows) != "integer"))
    return(outcome_error(NMSG$input, w))
  rr <- if (is.null(rows)) seq_len(n) else plain(rows)
  if (anyNA(rr) || any(rr < 1L | rr > n)) return(outcome_error(NMSG$input, w))
  D <- matrix(0, n, n)
  D[lower.tri(D)] <- plain(dist)
  D <- D + t(D)
  bytes <- 12 * as.double(length(rr)) * q + 1e6
  diag(D) <- 0
  if (length(rr) && anyNA(D[rr, ])) return(outcome_error(NMSG$dist, w, bytes))
  want <- ref_nearest(D, q, rr)
  outcome_value(list(want$NB, want$DD, as.double(length(rr)) * (n - 1)), w, bytes)
}

# The candidate edges of the nearest build from lists of nearest neighbours
# (nb, dd: lists of 1 to 1024 integer and double matrices of one shape, n
# rows, at least knn columns): the edges of the first knn columns, each once
# (ref_candidates()).  Refused: entries that are not rows 1 .. n (0 stands
# for none), a row listing itself, a length that is NA, NaN or negative, an
# edge listed with two lengths.
model_nearest_candidates <- function(nb, dd, knn) {
  r <- read_ints(knn)
  if (!is.null(r$error)) return(outcome_error(r$error, r$warnings))
  knn <- r$values[[1]]; w <- r$warnings
  if (typeof(nb) != "list" || typeof(dd) != "list" || length(nb) != length(dd) ||
      length(nb) < 1L || length(nb) > 1024L || bad_size(knn, 1L))
    return(outcome_error(NMSG$input, w))
  n <- -1L
  for (i in seq_along(nb)) {
    a <- nb[[i]]; b <- dd[[i]]
    if (typeof(a) != "integer" || typeof(b) != "double" || length(dim(a)) != 2L ||
        length(dim(b)) != 2L || !identical(as.integer(dim(a)), as.integer(dim(b))) ||
        ncol(a) < knn || (n >= 0L && nrow(a) != n))
      return(outcome_error(NMSG$input, w))
    n <- nrow(a)
  }
  if (n < 1L) return(outcome_error(NMSG$input, w))
  lists <- lapply(seq_along(nb), function(i) {
    list(NB = matrix(plain(nb[[i]]), n), DD = matrix(plain(dd[[i]]), n))
  })
  ea <- eb <- integer(0)
  ew <- numeric(0)
  for (l in lists) {
    u <- l$NB[, seq_len(knn), drop = FALSE]
    v <- row(u)
    d <- l$DD[, seq_len(knn), drop = FALSE]
    listed <- is.na(u) | u != 0L
    if (any(is.na(u[listed]) | u[listed] < 1L | u[listed] > n | u[listed] == v[listed] |
            is.na(d[listed]) | !(d[listed] >= 0)))
      return(outcome_error(NMSG$input, w))
    ea <- c(ea, pmin(u, v)[listed]); eb <- c(eb, pmax(u, v)[listed]); ew <- c(ew, d[listed])
  }
  key <- (as.double(ea) - 1) * n + eb
  first <- match(key, key)
  if (any(ew != ew[first])) return(outcome_error(NMSG$input, w))
  want <- unname(ref_candidates(lists, knn))
  bytes <- 40 * as.double(length(ea)) + 16 * as.double(n) + 1e6
  outcome_value(want, w, bytes)
}

# The layers of the nearest build.  The routine's result is the exact layers
# when its bounds are true (every edge that is not a candidate at least as
# long as the bounds of its ends: r within the vertex's group, rx and M
# across groups; +Inf where no such edge is at the vertex): then each layer is the minimum spanning tree of the free
# edges by (length, smaller row, larger row), which Kruskal's method over
# all pairs in that order gives (ref_kruskal_layers(): order() is stable, so
# equal lengths keep the pairs' dist order, which is that of the rows).
# With bounds that are not true, the model asks only for layers that are
# spanning trees of rows and lengths of the index's rows.
model_nearest_layers <- function(index, a, b, w, r, rx, group, M, k) {
  rk <- read_ints(k)
  if (!is.null(rk$error)) return(outcome_error(rk$error, rk$warnings))
  k <- rk$values[[1]]; wn <- rk$warnings
  if (typeof(a) != "integer" || typeof(b) != "integer" || typeof(w) != "double" ||
      length(b) != length(a) || length(w) != length(a) || typeof(r) != "double" ||
      typeof(rx) != "double" || typeof(group) != "integer" ||
      (!is.null(M) && typeof(M) != "double") || bad_size(k, 1L))
    return(outcome_error(NMSG$input, wn))
  if (!nearest_index_ok(index)) return(outcome_error(NMSG$index, wn))
  n <- length(index[[1]])
  if (length(r) != n || length(rx) != n || length(group) != n || n < 2 ||
      as.double(k) * (n - 1) >= 2^31 - 1) return(outcome_error(NMSG$input, wn))
  g <- plain(group)
  if (anyNA(g) || any(g < 1L)) return(outcome_error(NMSG$input, wn))
  G <- max(1L, g)
  if (!is.null(M) && length(M) != as.double(n) * G) return(outcome_error(NMSG$input, wn))
  a <- plain(a); b <- plain(b); w <- plain(w)
  m <- length(a)
  ordered <- m < 2 || all(w[-m] < w[-1] | (w[-m] == w[-1] & (a[-m] < a[-1] |
                                                              (a[-m] == a[-1] & b[-m] < b[-1]))))
  if (anyNA(a) || anyNA(b) || any(a < 1L | b > n | a >= b) || anyNA(w) || !isTRUE(ordered))
    return(outcome_error(NMSG$input, wn))
  r <- plain(r); rx <- plain(rx)
  if (anyNA(r) || anyNA(rx) || (!is.null(M) && anyNA(M))) return(outcome_error(NMSG$input, wn))
  D <- ref_dist_matrix(nearest_index_rows(index))
  # True bounds: at every edge that is not a candidate, both ends' bounds.
  cand <- matrix(FALSE, n, n)
  cand[cbind(a, b)] <- TRUE
  cand <- cand | t(cand)
  diag(cand) <- TRUE
  same <- outer(g, g, "==")
  lowest <- ifelse(same, r, rx)   # row v's bound for the edge to u
  if (!is.null(M)) {
    MM <- matrix(plain(M), n)
    lowest <- ifelse(same, r, pmax(rx, MM[cbind(rep(seq_len(n), n), rep(g, each = n))]))
  }
  # A bound of +Inf says that no edge at the row is not a candidate.
  true_bounds <- all(cand | (D >= lowest & t(D >= lowest) & lowest < Inf & t(lowest < Inf)))
  # Lengths of the candidates as the rows' distances (the routine takes
  # them as given).
  exact <- true_bounds && identical(w, D[cbind(a, b)])
  # No more than n / 2 layers fit among the pairs.
  want <- if (exact) ref_kruskal_layers(D[lower.tri(D)], n, min(k, n %/% 2L + 1L))
  outcome_check(function(v) {
    if (typeof(v) != "list" || length(v) != 8L || !is.null(attributes(v))) return("not a list of 8")
    if (!is.integer(v[[8]]) || length(v[[8]]) != 1L || !(v[[8]] >= 0L && v[[8]] <= n))
      return("a count of rows deepened out of range")
    done <- v[[4]]
    if (!is.integer(done) || length(done) != 1L || done < 0L || done > k) return("a bad count of layers")
    e <- cbind(v[[1]], v[[2]])
    if (nrow(e) != done * (n - 1L) || !is.double(v[[3]]) || length(v[[3]]) != nrow(e))
      return("edges of another number")
    if (any(e < 1L | e > n) || any(e[, 1] >= e[, 2])) return("edges that are not a < b rows")
    # An edge's length is its distance, or a length given with it as a
    # candidate (the routine takes that as it is; an edge listed twice may
    # come with two lengths).
    given <- vapply(seq_len(nrow(e)), function(i) {
      isTRUE(any(a == e[i, 1] & b == e[i, 2] & w == v[[3]][i]))
    }, TRUE)
    ok <- v[[3]] == D[e] | given
    if (!is.double(v[[3]]) || !isTRUE(all(ok | (is.infinite(v[[3]]) & is.infinite(D[e])))))
      return("lengths that are neither the candidates' nor the rows' distances")
    for (L in seq_len(done)) {
      el <- e[(L - 1L) * (n - 1L) + seq_len(n - 1L), , drop = FALSE]
      comp <- seq_len(n)
      for (i in seq_len(nrow(el))) comp[comp == comp[el[i, 2]]] <- comp[el[i, 1]]
      if (length(unique(comp)) != 1L) return(sprintf("layer %d is not a spanning tree", L))
    }
    if (exact) {
      if (done != length(want)) return(sprintf("%d layers, Kruskal's method makes %d", done, length(want)))
      for (L in seq_len(done)) {
        el <- e[(L - 1L) * (n - 1L) + seq_len(n - 1L), , drop = FALSE]
        wl <- cbind(pmin(want[[L]][, 1], want[[L]][, 2]), pmax(want[[L]][, 1], want[[L]][, 2]))
        key <- function(z) sort((z[, 1] - 1) * n + z[, 2])
        if (!identical(key(el), key(wl))) return(sprintf("layer %d differs from Kruskal's method", L))
      }
    }
    NULL
  }, wn, bytes = 64 * as.double(n) * (k + 8) + 24 * as.double(m) + 1e6)
}

# The models by routine name, with each routine's fixed messages.
ROUTINE_MODELS <- list(
  ztal_dist_exact = list(model = model_dist_exact,
                         messages = c(MSG$dist_input, MSG$dist_finite)),
  ztal_dist_reference = list(model = model_dist_reference,
                             messages = MSG$dist_input),
  ztal_mst_exact = list(model = model_mst_exact,
                        messages = c(MSG$mst_input, MSG$mst_len, MSG$mst_nonfin,
                                     MSG$mst_layers, MSG$mst_edges)),
  ztal_mst_matrix = list(model = model_mst_matrix,
                         messages = c(MSG$mst_input, MSG$mst_mlen, MSG$mst_nonfin,
                                      MSG$mst_layers)),
  ztal_adjacency = list(model = model_adjacency,
                        messages = c(MSG$adj_input, MSG$adj_end, MSG$adj_degree)),
  ztal_graph_x5 = list(model = model_graph_x5,
                       messages = c(MSG$gx_input, MSG$gx_end)),
  ztal_nearest_index = list(model = model_nearest_index,
                            messages = c(NMSG$input, NMSG$finite)),
  ztal_nearest_knn = list(model = model_nearest_knn, messages = c(NMSG$input, NMSG$index)),
  ztal_nearest_fallback = list(model = model_nearest_fallback,
                               messages = c(NMSG$input, NMSG$index)),
  ztal_nearest_dist = list(model = model_nearest_dist, messages = c(NMSG$input, NMSG$dist)),
  ztal_nearest_layers = list(model = model_nearest_layers, messages = c(NMSG$input, NMSG$index)),
  ztal_nearest_candidates = list(model = model_nearest_candidates, messages = NMSG$input)
)

# Compares what a call gave with what its model says.  `got` is a list with
# kind "value" (and value), "error" (and message) or "crash"; `warnings` as
# raised.  Returns NULL when the call is right, else a short reason.
judge <- function(name, pred, got) {
  msgs <- ROUTINE_MODELS[[name]]$messages
  if (!identical(got$warnings, pred$warnings))
    return(sprintf("warnings [%s], expected [%s]", paste(got$warnings, collapse = "; "),
                   paste(pred$warnings, collapse = "; ")))
  if (got$kind == "error") {
    m <- got$message
    if (is_alloc_error(m)) {
      # R's allocation error is a valid end of any call that asks for a lot
      # of memory; on a small call it would mean a garbage size.
      if (pred$bytes >= 2^28) return(NULL)
      return(sprintf("allocation error on a call that needs %.0f bytes: %s", pred$bytes, m))
    }
    if (pred$kind == "error" && identical(m, pred$message)) return(NULL)
    where <- if (m %in% msgs) "its own message at the wrong point" else "a foreign message"
    want <- switch(pred$kind, error = sprintf("error \"%s\"", pred$message),
                   null = "NULL", "a value")
    return(sprintf("%s: \"%s\" (expected %s)", where, m, want))
  }
  v <- got$value
  switch(pred$kind,
    error = sprintf("returned where \"%s\" was expected", pred$message),
    null = if (is.null(v)) NULL else "returned a value where NULL was expected",
    value = if (identical(v, pred$value)) NULL else "value differs from the model",
    check = pred$check(v))
}
