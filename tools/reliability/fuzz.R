# Seeded argument fuzzer for the routines of the package's routine tables
# (library zTal's and library zTalNearest's).
#
#   Rscript tools/reliability/fuzz.R [--calls N] [--seed S] [--gctorture]
#       [--routine NAME] [--replay NAME:I] [--progress FILE] [--out FILE]
#
# For every routine in the loaded library's .Call table it makes N calls with
# arbitrary R objects: valid arguments built for the routine and then, at
# random, retyped, resized, decorated with attributes, given NA/NaN/Inf/-0
# and extreme values, or replaced outright (NULL, lists, functions,
# environments, strings, huge and negative sizes, missing n, d, k ...).
# Every call is judged against the routine's plain-R model (models.R): it
# must give the predicted fixed message or a valid result, or R's allocation
# error on a call that asks for a lot of memory; no other message, warning
# or crash.  A routine in the table without a model, or a model without a
# routine, is a failure.
#
# Call i of routine R is generated from its own seed, so any call can be
# replayed alone with --replay R:i.  With --gctorture each routine call runs
# under gctorture(TRUE) (R collects garbage at every allocation).  With
# --progress the script writes the call it is about to make into FILE, so
# that a crash names its call.  The last line is
# "fuzz: N passed, N failed" (N counts calls).

args <- commandArgs(trailingOnly = TRUE)
opt <- function(name, default = NULL) {
  i <- match(name, args)
  if (is.na(i)) default else args[i + 1L]
}
flag <- function(name) name %in% args
n_calls <- as.integer(opt("--calls", "2000"))
seed <- as.integer(opt("--seed", "1"))
torture <- flag("--gctorture")
only <- opt("--routine")
replay <- opt("--replay")
progress <- opt("--progress")
out_rds <- opt("--out")

# Run from the package's root directory (or name it in ZTAL_ROOT).
root <- Sys.getenv("ZTAL_ROOT", getwd())
here <- file.path(root, "tools", "reliability")
# Huge sizes must end in R's allocation error, not in the machine's memory:
# cap R's vector heap (R_MAX_VSIZE in the environment can set it lower).
if (mem.maxVSize() > 1024) invisible(mem.maxVSize(1024))
lib <- Sys.getenv("ZTAL_LIB", ".lib")
.libPaths(c(normalizePath(lib), .libPaths()))
suppressPackageStartupMessages(library(zTal))
source(file.path(here, "models.R"))

# --- random objects ------------------------------------------------------------

rint <- function(lo, hi) lo + sample.int(hi - lo + 1L, 1L) - 1L
chance <- function(p) runif(1L) < p
pick <- function(xs) xs[[sample.int(length(xs), 1L)]]

# Mostly small sizes, some medium ones (vectors above 128 bytes leave R's
# small-object pages, so that the address sanitizer sees their ends).
draw_n <- function(lo = 2L, small = 9L, medium = 40L) {
  if (chance(0.15)) rint(small + 1L, medium) else rint(lo, small)
}

special_finite <- c(-0, 5e-324, -5e-324, 2.2250738585072014e-308, 1e308, -1e308,
                    .Machine$double.xmax, -.Machine$double.xmax, 1e-300, 0.5)
special_nonfinite <- c(NA_real_, NaN, Inf, -Inf)

rand_doubles <- function(len) {
  switch(sample.int(6L, 1L),
    rnorm(len),
    round(runif(len, -5, 5)),
    sample(c(0, 1, 2), len, replace = TRUE),
    rnorm(len) * 10^sample(-300:300, len, replace = TRUE),
    sample(c(special_finite, 1, -1, 3), len, replace = TRUE),
    runif(len) * 1e6)
}

# Puts a few special values (non-finite ones included, or not) at random
# positions.
inject <- function(x, nonfinite = TRUE) {
  if (!length(x)) return(x)
  pool <- if (nonfinite) c(special_nonfinite, special_finite) else special_finite
  k <- rint(1L, min(3L, length(x)))
  pos <- sample.int(length(x), k)
  if (is.integer(x)) {
    x[pos] <- if (nonfinite) NA_integer_ else 0L
  } else if (is.double(x)) {
    x[pos] <- sample(pool, k, replace = TRUE)
  }
  x
}

# The same data in another type or form.
retype <- function(x) {
  switch(sample.int(11L, 1L),
    suppressWarnings(as.integer(x)),
    as.double(x),
    as.logical(x),
    as.character(x),
    as.list(x),
    NULL,
    as.complex(x),
    suppressWarnings(as.raw(pmin(pmax(suppressWarnings(as.integer(x)), 0L), 255L))),
    factor(x),
    pick(list(quote(sym), quote(f(x)), function(x) x, new.env(), expression(1),
              pairlist(1, 2), sum, list(), character(0), integer(0))),
    if (is.atomic(x) && !is.null(x)) c(x)[0] else list())
}

# The same data with another length.
resize <- function(x) {
  len <- length(x)
  switch(sample.int(5L, 1L),
    x[-len],
    c(x, x[1L]),
    x[0L],
    c(x, x),
    x[seq_len(max(0L, len - rint(1L, 3L)))])
}

# Attributes of all kinds; the routines read none of them.
decorate <- function(x) {
  if (!is.atomic(x) || is.null(x) || !length(x)) return(x)
  len <- length(x)
  switch(sample.int(10L, 1L), {
    names(x) <- paste0("v", seq_len(len))
  }, {
    f <- which(len %% seq_len(len) == 0L)
    r <- f[sample.int(length(f), 1L)]
    dim(x) <- c(r, len %/% r)                  # any shape that fits
  }, {
    f <- which(len %% seq_len(len) == 0L)
    r <- f[sample.int(length(f), 1L)]
    dim(x) <- c(r, len %/% r)
    dimnames(x) <- list(paste0("r", seq_len(r)), NULL)
  }, {
    attr(x, "Size") <- 3L
    class(x) <- "dist"
  }, {
    class(x) <- c("foo", "bar")
  }, {
    attr(x, "tsp") <- c(1, len, 1)
  }, {
    comment(x) <- "a comment"
  }, {
    attr(x, "weird") <- list(NULL, new.env())
  }, {
    x <- asS4(x)
  }, {
    if (is.integer(x) || is.double(x)) x <- .Internal(wrap_meta(x, 0L, 0L))  # ALTREP wrapper
  })
  x
}

# Variants of a valid size v: the size itself in every type R reads, its
# neighbours, missing values, extreme values and objects that are no size.
size_variant <- function(v) {
  pick(list(
    v, as.double(v), v + 1L, v - 1L, 2L * v, 0L, -1L, 1L, 2L,
    NA_integer_, NA_real_, NA, NA_character_, NaN, Inf, -Inf, -0, v + 0.9, -v,
    as.character(v), paste0(" ", v, " "), "abc", "1e1", "0x3", TRUE, FALSE,
    NULL, list(v), integer(0), numeric(0), c(v, 99L), c(NA, v),
    complex(real = v, imaginary = 0), complex(real = v, imaginary = 1),
    as.raw(min(max(v, 0L), 255L)), factor(v), structure(v, class = "foo"),
    .Machine$integer.max, -.Machine$integer.max, 2^31, -2^31, 1e10, -1e10,
    1e9, 2^30, 5e8, 46341L, 65537L, function() v, new.env()))
}

flag_variant <- function() {
  pick(list(TRUE, FALSE, NA, 0L, 1L, 2L, -1, 0.5, NaN, Inf, "T", "true", "yes",
            "FALSE", "F", "0", NA_character_, NULL, logical(0), list(TRUE),
            c(TRUE, NA), c(NA, TRUE), as.raw(0), as.raw(1), 0i, 1i,
            NA_integer_, NA_real_))
}

# A data argument: mostly the valid one, else changed in one or more ways.
mutate_data <- function(x, p = 0.35) {
  if (chance(p)) {
    for (i in seq_len(rint(1L, 2L))) {
      x <- tryCatch(suppressWarnings(switch(sample.int(4L, 1L), inject(x, TRUE),
                                            retype(x), resize(x), inject(x, FALSE))),
                    error = function(e) x)
    }
  } else if (chance(0.15)) {
    x <- inject(x, chance(0.5))
  }
  if (chance(0.3)) x <- tryCatch(decorate(x), error = function(e) x)
  x
}
mutate_size <- function(v, p = 0.2) if (chance(p)) size_variant(v) else v

rand_edges <- function(n, m, self_loops = TRUE) {
  a <- sample.int(n, m, replace = TRUE)
  b <- sample.int(n, m, replace = TRUE)
  if (!self_loops && n >= 2L) {
    same <- a == b
    b[same] <- (a[same] %% n) + 1L
  }
  c(a, b)
}

# An index of the nearest-neighbour kernel, from its own routine, over a few
# rows (ties, repeats and huge values among them) with small leaves, so that
# its tree has levels.
draw_index <- function(lo = 1L) {
  n <- draw_n(lo = lo, small = 12L, medium = 50L)
  d <- rint(1L, 4L)
  x <- matrix(rand_doubles(n * d), n, d)
  if (chance(0.3)) x <- round(x)
  if (chance(0.2)) x[sample.int(n, n, TRUE), ] <- x
  x[!is.finite(x)] <- 0
  .Call(rtable$ztal_nearest_index, x, n, d,
        if (chance(0.8)) rint(1L, 4L) else 64L)
}

# An index, mostly whole, else with one element changed (a value moved, a
# row swapped for another, a box shrunk) or the whole replaced.
mutate_index <- function(ix) {
  if (!chance(0.2)) return(ix)
  i <- rint(1L, 4L)
  e <- ix[[i]]
  ix[[i]] <- switch(sample.int(5L, 1L),
    if (length(e)) replace(e, rint(1L, length(e)), e[rint(1L, length(e))]) else e,
    if (is.integer(e) && length(e)) replace(e, rint(1L, length(e)), e[rint(1L, length(e))] + pick(list(-1L, 1L, NA_integer_))) else e,
    if (is.double(e) && length(e)) replace(e, rint(1L, length(e)), pick(list(NaN, Inf, 1e300, -0, e[1] + 1e-9))) else e,
    mutate_data(e, 1),
    e)
  if (chance(0.1)) ix <- pick(list(ix[-1L], c(ix, list(1L)), unlist(ix), NULL, ix[[2]]))
  ix
}

# --- argument generators, by routine --------------------------------------------

# Sizes whose work (pairs times coordinates, at least 2^19) makes the
# distance routines take their wide vector kernels, with odd n and d.
draw_wide <- function() {
  n <- rint(14L, 300L)
  pairs <- n * (n - 1L) / 2
  list(n = n, d = as.integer(ceiling(524288 / pairs)) + rint(0L, 5L))
}
draw_nd <- function() {
  if (chance(0.03)) return(draw_wide())
  list(n = draw_n(), d = if (chance(0.1)) rint(7L, 40L) else rint(1L, 6L))
}

GENERATORS <- list(
  ztal_dist_exact = function() {
    nd <- draw_nd(); n <- nd$n; d <- nd$d
    x <- rand_doubles(n * d)
    if (chance(0.5)) dim(x) <- c(n, d)
    if (chance(0.05)) x <- as.double(seq_len(n * d))     # ALTREP compact sequence
    list(mutate_data(x), mutate_size(n), mutate_size(d))
  },
  ztal_dist_reference = function() {
    nd <- draw_nd(); n <- nd$n; d <- nd$d
    x <- if (chance(0.3)) sample(-1000:1000, n * d, replace = TRUE) else rand_doubles(n * d)
    if (chance(0.5)) dim(x) <- c(n, d)
    if (chance(0.05)) x <- seq_len(n * d)
    f <- if (chance(0.15)) flag_variant() else chance(0.5)
    r <- if (chance(0.15)) flag_variant() else chance(0.5)
    list(mutate_data(x), mutate_size(n), mutate_size(d), f, r)
  },
  ztal_mst_exact = function() {
    n <- draw_n(small = 9L, medium = 30L)
    k <- if (chance(0.8)) rint(1L, max(1L, n %/% 2L)) else rint(1L, n - 1L)
    len <- n * (n - 1L) / 2L
    dist <- if (chance(0.25)) sample(c(-3L, 0L, 1L, 2L, 5L), len, replace = TRUE) else rand_doubles(len)
    list(mutate_data(dist), mutate_size(n), mutate_size(k))
  },
  ztal_mst_matrix = function() {
    n <- draw_n(small = 9L, medium = 30L)
    k <- if (chance(0.8)) rint(1L, max(1L, n %/% 2L)) else rint(1L, n - 1L)
    dmat <- matrix(rand_doubles(n * n), n, n)
    if (chance(0.5)) dmat <- pmin(dmat, t(dmat))          # symmetric
    list(mutate_data(dmat), mutate_size(n), mutate_size(k))
  },
  ztal_adjacency = function() {
    n <- draw_n(lo = 1L, small = 9L, medium = 60L)
    m <- rint(0L, if (chance(0.2)) 80L else 12L)
    e <- rand_edges(n, m)
    if (chance(0.4)) e <- as.double(e)
    if (chance(0.1)) e <- e + pick(list(0.5, -0.25, 1e-9))   # not whole
    if (chance(0.03)) e <- seq_len(2L * m)                   # ALTREP, n may be too small
    if (chance(0.5)) dim(e) <- c(length(e) %/% 2L, 2L)
    list(mutate_data(e), mutate_size(n))
  },
  ztal_nearest_index = function() {
    nd <- draw_nd(); n <- nd$n - if (chance(0.1)) 1L else 0L; d <- nd$d
    x <- rand_doubles(n * d)
    if (chance(0.3)) x <- round(x)                            # ties
    if (chance(0.5)) dim(x) <- c(n, d)
    leaf <- if (chance(0.7)) rint(1L, 8L) else pick(list(64L, 65L, 0L, rint(9L, 64L)))
    list(mutate_data(x), mutate_size(n), mutate_size(d), mutate_size(leaf, 0.1))
  },
  ztal_nearest_knn = function() {
    ix <- draw_index()
    n <- length(ix[[1]])
    rows <- if (chance(0.3)) NULL else sample.int(n, rint(0L, 2L * n), TRUE)
    q <- rint(1L, max(1L, n - 1L))
    group <- if (chance(0.5)) NULL else sample(c(1L, 2L, 4L), n, TRUE)
    gmin <- !is.null(group) && chance(0.5)
    list(mutate_index(ix), mutate_data(rows, 0.1), mutate_size(q),
         mutate_data(group, 0.1), if (chance(0.1)) flag_variant() else gmin)
  },
  ztal_nearest_fallback = function() {
    ix <- draw_index()
    n <- length(ix[[1]])
    rows <- sample.int(n, rint(0L, n), TRUE)
    comp <- sample.int(rint(1L, 4L), n, TRUE)
    bound <- sample(c(Inf, -1, 0, runif(3, 0, 2)), length(rows), TRUE)
    used <- if (chance(0.4)) NULL else rand_edges(n, rint(0L, 2L * n))
    if (!is.null(used) && chance(0.5)) dim(used) <- c(length(used) %/% 2L, 2L)
    list(mutate_index(ix), mutate_data(rows, 0.1), mutate_data(comp, 0.1),
         mutate_data(bound, 0.1), mutate_data(used, 0.1))
  },
  ztal_nearest_dist = function() {
    n <- draw_n(small = 9L, medium = 40L)
    dist <- rand_doubles(n * (n - 1L) / 2L)
    if (chance(0.3)) dist <- round(dist)
    rows <- if (chance(0.4)) NULL else sample.int(n, rint(0L, n), TRUE)
    list(mutate_data(dist), mutate_size(n), mutate_size(rint(1L, n - 1L)),
         mutate_data(rows, 0.1))
  },
  ztal_nearest_layers = function() {
    ix <- draw_index(lo = 2L)
    n <- length(ix[[1]])
    # The candidates and bounds of the nearest build: each row's q nearest
    # (the last one's length bounds the others), and now and then a pass
    # across groups.
    q <- rint(1L, max(1L, n - 1L))
    nb <- .Call(rtable$ztal_nearest_knn, ix, NULL, q, NULL, FALSE)
    knn <- max(1L, q - 1L)
    own <- rep(seq_len(n), knn)
    oth <- c(nb[[1]][, seq_len(knn)])
    a <- pmin(own, oth); b <- pmax(own, oth); w <- c(nb[[2]][, seq_len(knn)])
    keep <- !duplicated(a * (n + 1) + b)
    a <- a[keep]; b <- b[keep]; w <- w[keep]
    o <- order(w, a, b)
    a <- a[o]; b <- b[o]; w <- w[o]
    r <- if (q > knn) nb[[2]][, q] else rep(Inf, n)
    group <- rep(1L, n); rx <- rep(Inf, n); M <- NULL
    if (chance(0.3) && n >= 4) {
      group <- sample(c(1L, 2L), n, TRUE)
      cross <- .Call(rtable$ztal_nearest_knn, ix, NULL, q, group, TRUE)
      rx <- cross[[2]][, q]
      if (chance(0.5)) M <- cross[[4]]
    }
    if (chance(0.1)) r <- r * 2                             # bounds that are not true
    list(mutate_index(ix), mutate_data(a, 0.1), mutate_data(b, 0.05), mutate_data(w, 0.05),
         mutate_data(r, 0.05), mutate_data(rx, 0.05), mutate_data(group, 0.05), M,
         mutate_size(rint(1L, max(1L, n %/% 2L))))
  },
  ztal_nearest_candidates = function() {
    ix <- draw_index(lo = 2L)
    n <- length(ix[[1]])
    # The lists of the nearest build: a pass over all rows, and now and then
    # passes across groups (rows with fewer neighbours hold 0 and Inf).
    q <- rint(1L, max(1L, n - 1L))
    lists <- list(.Call(rtable$ztal_nearest_knn, ix, NULL, q, NULL, FALSE))
    if (chance(0.3) && n >= 4) {
      group <- sample(c(1L, 2L), n, TRUE)
      lists <- c(lists, list(.Call(rtable$ztal_nearest_knn, ix, NULL, q, group, FALSE)))
    }
    nb <- lapply(lists, `[[`, 1L)
    dd <- lapply(lists, `[[`, 2L)
    if (chance(0.1)) dd[[1]][sample.int(length(dd[[1]]), 1L)] <- pick(list(-1, NaN, NA, 0.5))
    if (chance(0.1)) nb[[1]][sample.int(length(nb[[1]]), 1L)] <- pick(list(-1L, 0L, NA, n + 1L, 1L))
    list(mutate_data(nb, 0.1), mutate_data(dd, 0.1), mutate_size(rint(1L, q)))
  },
  ztal_graph_x5 = function() {
    n <- draw_n(lo = 2L, small = 9L, medium = 60L)
    m <- rint(0L, if (chance(0.2)) 200L else 20L)
    e <- rand_edges(n, m, self_loops = chance(0.1))
    if (chance(0.03)) e <- seq_len(2L * m)
    if (chance(0.5)) dim(e) <- c(length(e) %/% 2L, 2L)
    list(mutate_size(n), mutate_data(e))
  }
)

# --- the run -----------------------------------------------------------------------

# The routines of both libraries: zTal's and the nearest-neighbour kernel's.
rtable <- c(getDLLRegisteredRoutines("zTal")$.Call, getDLLRegisteredRoutines("zTalNearest")$.Call)
routine_names <- names(rtable)
problems <- character(0)
for (nm in setdiff(routine_names, names(ROUTINE_MODELS)))
  problems <- c(problems, sprintf("routine %s is in the table but has no model in models.R", nm))
for (nm in setdiff(names(ROUTINE_MODELS), routine_names))
  problems <- c(problems, sprintf("model %s has no routine in the table", nm))
for (nm in intersect(routine_names, names(ROUTINE_MODELS))) {
  if (is.null(GENERATORS[[nm]]))
    problems <- c(problems, sprintf("routine %s has no argument generator", nm))
  else if (length(formals(ROUTINE_MODELS[[nm]]$model)) != rtable[[nm]]$numParameters)
    problems <- c(problems, sprintf("model of %s takes %d arguments, the table says %d", nm,
                                    length(formals(ROUTINE_MODELS[[nm]]$model)),
                                    rtable[[nm]]$numParameters))
}

call_seed <- function(name, i) {
  h <- sum(utf8ToInt(name) * seq_along(utf8ToInt(name)))
  as.integer((as.double(seed) * 7919 + h * 1000003 + i) %% .Machine$integer.max)
}

make_case <- function(name, i) {
  set.seed(call_seed(name, i))
  GENERATORS[[name]]()
}

# One call of the routine; returns kind "value" or "error" and the warnings.
# The call is built before it runs, with symbols and calls among the
# arguments quoted so that they reach the routine as objects; under
# --gctorture only the call itself runs with torture on.
run_call <- function(sym, callargs) {
  quoted <- lapply(callargs, function(a) if (is.language(a)) call("quote", a) else a)
  cl <- as.call(c(list(.Call, sym), quoted))
  warns <- character(0)
  res <- tryCatch(withCallingHandlers({
    if (torture) gctorture(TRUE)
    v <- eval(cl)
    gctorture(FALSE)
    list(kind = "value", value = v)
  }, warning = function(w) {
    warns <<- c(warns, conditionMessage(w))
    invokeRestart("muffleWarning")
  }), error = function(e) {
    gctorture(FALSE)
    list(kind = "error", message = conditionMessage(e))
  })
  res$warnings <- warns
  res
}

show_obj <- function(x) {
  s <- tryCatch(paste(deparse(x, width.cutoff = 100L, nlines = 4L), collapse = " "),
                error = function(e) sprintf("<%s>", typeof(x)))
  if (nchar(s) > 300L) s <- paste0(substr(s, 1L, 300L), " ...")
  s
}

describe <- function(name, i, callargs) {
  c(sprintf("  call %s:%d (replay: tools/reliability/fuzz.R --seed %d --replay %s:%d)",
            name, i, seed, name, i),
    sprintf("    arg %d: %s", seq_along(callargs), vapply(callargs, show_obj, "")))
}

if (!is.null(replay)) {
  parts <- strsplit(replay, ":", fixed = TRUE)[[1]]
  name <- parts[1]; i <- as.integer(parts[2])
  callargs <- make_case(name, i)
  pred <- do.call(ROUTINE_MODELS[[name]]$model, callargs, quote = TRUE)
  cat(describe(name, i, callargs), sep = "\n")
  cat("  model:", pred$kind, if (pred$kind == "error") pred$message else "", "\n")
  got <- run_call(rtable[[name]], callargs)
  cat("  call: ", got$kind, if (got$kind == "error") got$message else "", "\n")
  verdict <- judge(name, pred, got)
  cat("  verdict:", if (is.null(verdict)) "right" else verdict, "\n")
  quit(status = if (is.null(verdict)) 0 else 1, save = "no")
}

targets <- intersect(names(ROUTINE_MODELS), routine_names)
if (!is.null(only)) targets <- intersect(targets, only)
stats <- list()
failures <- list()
t_start <- proc.time()[["elapsed"]]
for (name in targets) {
  sym <- rtable[[name]]
  model <- ROUTINE_MODELS[[name]]$model
  st <- list(calls = 0L, failed = 0L, outcomes = character(0))
  t0 <- proc.time()[["elapsed"]]
  for (i in seq_len(n_calls)) {
    callargs <- make_case(name, i)
    pred <- do.call(model, callargs, quote = TRUE)
    if (!is.null(progress)) cat(name, i, "\n", file = progress)
    got <- run_call(sym, callargs)
    verdict <- judge(name, pred, got)
    st$calls <- st$calls + 1L
    key <- if (got$kind == "error") {
      if (is_alloc_error(got$message)) "R allocation error"
      else if (identical(got$message, RAW_AS_INTEGER)) "R asInteger error (raw size)"
      else got$message
    } else if (is.null(got$value)) "NULL" else "value"
    st$outcomes <- c(st$outcomes, key)
    if (!is.null(verdict)) {
      st$failed <- st$failed + 1L
      if (length(failures) < 200L)
        failures[[length(failures) + 1L]] <- list(name = name, i = i, args = callargs,
                                                  verdict = verdict)
      if (st$failed <= 5L) {
        cat(sprintf("FAIL %s:%d: %s\n", name, i, verdict))
        cat(describe(name, i, callargs), sep = "\n")
      }
    }
  }
  st$seconds <- proc.time()[["elapsed"]] - t0
  stats[[name]] <- st
}
elapsed <- proc.time()[["elapsed"]] - t_start

cat(sprintf("\nfuzz%s, seed %d, %.0f s\n", if (torture) " under gctorture" else "", seed, elapsed))
cat(sprintf("%-22s %8s %8s %6s  outcomes\n", "routine", "calls", "failed", "s"))
for (name in names(stats)) {
  st <- stats[[name]]
  tab <- sort(table(st$outcomes), decreasing = TRUE)
  lbl <- sprintf("%s %d", ifelse(nchar(names(tab)) > 40, paste0(substr(names(tab), 1, 37), "..."),
                                 names(tab)), as.integer(tab))
  cat(sprintf("%-22s %8d %8d %6.0f  %s\n", name, st$calls, st$failed, st$seconds,
              paste(lbl, collapse = "; ")))
}
for (p in problems) cat("FAIL", p, "\n")
if (!is.null(out_rds)) saveRDS(list(stats = stats, failures = failures, problems = problems), out_rds)
total <- sum(vapply(stats, `[[`, 0L, "calls"))
failed <- sum(vapply(stats, `[[`, 0L, "failed")) + length(problems)
cat(sprintf("fuzz: %d passed, %d failed\n", total - failed + length(problems), failed))
quit(status = if (failed > 0L) 1L else 0L, save = "no")
