# Plain-R models of the six routines, for the reliability checks.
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
                       messages = c(MSG$gx_input, MSG$gx_end))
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
