# Floating-point drift between builds.
#
#   Rscript tools/reliability/drift.R compute OUT.rds [CASES]   (ZTAL_LIB names the build)
#   Rscript tools/reliability/drift.R compare REF.rds OTHER.rds ...
#
# `compute` runs every distance routine, in every flag combination, over a
# fixed set of observation matrices (random ones of many shapes and scales,
# small ones and ones with enough work for the wide vector kernels,
# data sets, and values chosen to expose contraction into a fused
# multiply-add, overflow, underflow and signed zeros), plus the other
# routines over inputs derived from them, and a set of calls with special
# values (NA, NaN, Inf in the data, integer data, wrong sizes, layer
# failures, bad endpoints) whose outcomes are NULL or a message, and the two
# layer routines over weights chosen for the widths of the layer builder's
# pass (layer_inputs()), and the nearest-neighbour kernel over the same
# observation matrices (nearest_calls()); it saves all
# outcomes (value, NULL, or the error message).  With CASES it also writes
# every call, its arguments and its outcome to that file, the input of the
# stand-in driver (tools/reliability/rapi), which replays the calls outside R
# on other compilers and architectures.
# `compare` takes the first file as the reference build and requires every
# other build's results to be identical to it, bit for bit, and the plain
# variants of every build to be identical to the plain-R per-pair rule, and
# every build's nearest lists to the plain-R lists.
# The last line is "drift: N passed, N failed" (N counts comparisons).

args <- commandArgs(trailingOnly = TRUE)
root <- Sys.getenv("ZTAL_ROOT", getwd())
# ref_dist(), ref_dist_matrix(), ref_nearest()
source(file.path(root, "tests", "testthat", "helper-oracles.R"))

inputs <- function() {
  set.seed(20261216)
  xs <- list()
  shapes <- list(c(2, 1), c(3, 2), c(4, 4), c(5, 3), c(7, 17), c(9, 1), c(13, 5),
                 c(66, 300), c(129, 64), c(250, 16), c(250, 17), c(37, 1000),
                 c(600, 40), c(1000, 3))
  for (s in shapes) {
    xs[[sprintf("normal %dx%d", s[1], s[2])]] <- matrix(rnorm(prod(s)), s[1], s[2])
  }
  # 300 x 12 takes the wide kernels, 150 x 9 the baseline loops.
  for (e in c(-170, -155, -3, 0, 3, 150, 154)) {
    xs[[sprintf("scale 1e%d", e)]] <- matrix(rnorm(300 * 12) * 10^e, 300, 12)
  }
  xs[["wide, mixed scales and zeros"]] <- matrix(
    sample(c(rnorm(300 * 12) * 10^sample(-200:200, 300 * 12, TRUE), -0, 0, 1e308, -1e308),
           300 * 12, TRUE), 300, 12)
  xs[["mixed scales"]] <- matrix(rnorm(150 * 9) * 10^sample(-200:200, 150 * 9, TRUE), 150, 9)
  xs[["integers"]] <- matrix(as.double(sample(-1000:1000, 90 * 6, TRUE)), 90, 6)
  xs[["ties and zeros"]] <- matrix(sample(c(-0, 0, 1, -1, 2), 60 * 4, TRUE), 60, 4)
  xs[["near overflow"]] <- matrix(c(1e308, -1e308, 1e154, -1e154, 1.3e154, 0,
                                    .Machine$double.xmax, 5e-324), 8, 1)
  xs[["subnormal"]] <- matrix(c(5e-324, 0, 1e-310, -1e-310, 2.2e-308, -2.2e-308), 3, 2)
  # Squares whose low part a fused multiply-add would keep.
  t0 <- 17 * 2^-30; t1 <- 1 + 5 * 2^-29
  xs[["fma witness"]] <- rbind(c(0, 0), c(t0, t1), c(t0, t1), c(2 * t0, 2 * t1),
                               c(t0, t1), c(-t0, 3 * t1))
  xs[["long sums"]] <- matrix(1 + runif(20 * 2000) * 2^-20, 20, 2000)
  xs[["iris"]] <- scale(as.matrix(datasets::iris[, 1:4]))
  xs[["quakes"]] <- scale(as.matrix(datasets::quakes[, c("lat", "long", "depth", "mag")]))
  xs
}

# Weights for the layer builder alone, at sizes around the groups of each
# width of its pass (2, 4, 8 lanes, four running minima a lane; 4, 8, 16
# over codes), past the size where the wide passes start (64) and past the
# passes' blocks of 256 vertices (519: two blocks and a rest off the
# groups): ties everywhere, signed zeros, distinct weights, weights that
# share their four-byte codes ("low bits": differences in the last bits of
# the double only, which the builder over codes reads exactly) and weights
# at the ends of the codes' range, and a full matrix that is not symmetric.
# At the two largest sizes also weights that look distinct where the
# routine looks before it builds (the columns of vertices 1, n/4, n/2 and
# 3n/4) and are all equal elsewhere, so that a build over codes hands over
# to doubles in its first layer.  Each entry: n, k, a dist vector and a
# full matrix.
layer_inputs <- function() {
  set.seed(20261218)
  li <- list()
  ends <- c(3.4e38, 3.5e38, 1e300, 2^128, 2^128 * (1 + 2^-30), 2^-126, 2^-126 * (1 + 2^-23),
            2^-126 * (1 + 2^-22), 1e-310, 5e-324, 1e-45, -1e-40, 0, -0)
  weights <- function(kind, m) {
    switch(kind, ties = round(runif(m, 0, 3)), "signed zeros" = sample(c(-0, 0, 1, 2), m, TRUE),
           distinct = runif(m), "low bits" = 1 + sample(0:7, m, TRUE) * 2^-40,
           "float ends" = sample(ends, m, TRUE))
  }
  for (n in c(5, 9, 17, 33, 64, 66, 73, 81, 97, 130, 300, 519)) {
    m <- n * (n - 1) / 2
    k <- min(3L, n %/% 2L)
    for (kind in c("ties", "signed zeros", "distinct", "low bits", "float ends")) {
      li[[sprintf("layers n=%d %s", n, kind)]] <-
        list(n = n, k = k, d = weights(kind, m), w = matrix(weights(kind, n * n), n, n))
    }
    if (n >= 300) {
      looked <- unique(floor(n * (0:3) / 4))
      d <- rep(0.1, m)
      w <- matrix(0.1, n, n)
      for (p in looked) {
        d[p * (2 * n - p - 1) / 2 + seq_len(n - p - 1)] <- runif(n - p - 1)
        w[, p + 1] <- runif(n)
      }
      li[[sprintf("layers n=%d hand-over", n)]] <- list(n = n, k = k, d = d, w = w)
    }
  }
  li
}

# Calls with special values; their outcomes are messages and NULLs as well as
# values.  Each entry: list(routine, arguments...).
specials <- function() {
  set.seed(20261217)
  x <- matrix(rnorm(7 * 3), 7, 3)
  v <- c(x)
  put <- function(v, i, val) { v[i] <- val; v }
  cs <- list()
  add <- function(label, ...) cs[[label]] <<- list(...)
  flags <- list(c(FALSE, FALSE), c(FALSE, TRUE), c(TRUE, FALSE), c(TRUE, TRUE))
  dist_all <- function(label, x, n, d) {
    add(paste(label, "exact"), "ztal_dist_exact", x, n, d)
    for (f in flags)
      add(sprintf("%s reference fma=%d rowmajor=%d", label, f[1], f[2]),
          "ztal_dist_reference", x, n, d, f[1], f[2])
  }
  for (val in list(NA_real_, NaN, Inf, -Inf))
    dist_all(sprintf("x holds %s", format(val)), put(v, 10, val), 7L, 3L)
  xi <- as.integer(round(v * 100))
  dist_all("integer x", xi, 7L, 3L)
  dist_all("integer x with NA", put(xi, 5, NA_integer_), 7L, 3L)
  dist_all("length not n*d", v, 7L, 2L)
  dist_all("n = 1", v[1:3], 1L, 3L)
  dist_all("d = 0", v, 7L, 0L)
  dist_all("sizes as doubles", v, 7, 3)
  dist_all("NULL x", NULL, 7L, 3L)
  add("use_fma NA", "ztal_dist_reference", v, 7L, 3L, NA, FALSE)
  add("row_major NA", "ztal_dist_reference", v, 7L, 3L, FALSE, NA)
  add("flags as numbers", "ztal_dist_reference", v, 7L, 3L, 1, 0L)

  D <- ref_dist(x)  # 21 distances of 7 observations
  for (k in 1:7) add(sprintf("mst_exact k=%d of n=7", k), "ztal_mst_exact", D, 7L, k)
  add("mst_exact NaN distance", "ztal_mst_exact", put(D, 5, NaN), 7L, 2L)
  add("mst_exact Inf distance", "ztal_mst_exact", put(D, 21, Inf), 7L, 2L)
  add("mst_exact wrong length", "ztal_mst_exact", D[-1], 7L, 2L)
  add("mst_exact integer ties", "ztal_mst_exact", as.integer(round(D)), 7L, 2L)
  add("mst_exact all equal", "ztal_mst_exact", rep(1, 45), 10L, 2L)
  add("mst_exact NULL", "ztal_mst_exact", NULL, 7L, 2L)
  W <- matrix(runif(49), 7, 7)  # not symmetric
  add("mst_matrix asymmetric", "ztal_mst_matrix", W, 7L, 2L)
  add("mst_matrix k=4", "ztal_mst_matrix", W, 7L, 4L)
  add("mst_matrix NaN diagonal", "ztal_mst_matrix", put(W, 1, NaN), 7L, 2L)
  add("mst_matrix Inf", "ztal_mst_matrix", put(W, 2, Inf), 7L, 2L)
  add("mst_matrix integer", "ztal_mst_matrix", matrix(1:49, 7, 7), 7L, 2L)
  add("mst_matrix wrong length", "ztal_mst_matrix", c(W)[-1], 7L, 2L)

  E <- matrix(c(1L, 2L, 3L, 1L, 4L, 2L, 3L, 1L, 4L, 5L), 5, 2)
  K6 <- t(utils::combn(6L, 2L))
  storage.mode(K6) <- "integer"
  add("adjacency integer", "ztal_adjacency", E, 5L)
  add("adjacency double", "ztal_adjacency", E + 0, 5L)
  add("adjacency no edges", "ztal_adjacency", integer(0), 3L)
  add("adjacency K6", "ztal_adjacency", K6, 6L)
  for (b in list(0, 6, 1.5, NA_real_, NaN, -1))
    add(sprintf("adjacency endpoint %s", format(b)), "ztal_adjacency", put(E + 0, 7, b), 5L)
  add("adjacency odd length", "ztal_adjacency", c(E)[-1], 5L)
  add("adjacency n = 0", "ztal_adjacency", E, 0L)
  add("graph_x5 triangle", "ztal_graph_x5", 5L, E)
  add("graph_x5 K6", "ztal_graph_x5", 6L, K6)
  add("graph_x5 no edges", "ztal_graph_x5", 3L, integer(0))
  add("graph_x5 double edges", "ztal_graph_x5", 5L, E + 0)
  add("graph_x5 self loop", "ztal_graph_x5", 5L, put(E, 6, 1L))
  add("graph_x5 endpoint NA", "ztal_graph_x5", 5L, put(E, 1, NA_integer_))
  add("graph_x5 endpoint n+1", "ztal_graph_x5", 5L, put(E, 1, 6L))
  add("graph_x5 n = 1", "ztal_graph_x5", 1L, E)

  # The nearest-neighbour kernel.
  ix <- .Call(getDLLRegisteredRoutines("zTalNearest")$.Call$ztal_nearest_index, v, 7L, 3L, 2L)
  add("nearest_index x holds NaN", "ztal_nearest_index", put(v, 4, NaN), 7L, 3L, 2L)
  add("nearest_index integer x", "ztal_nearest_index", xi, 7L, 3L, 2L)
  add("nearest_index leaf 0", "ztal_nearest_index", v, 7L, 3L, 0L)
  add("nearest_index leaf 65", "ztal_nearest_index", v, 7L, 3L, 65L)
  add("nearest_index n = 1", "ztal_nearest_index", v[1:3], 1L, 3L, 4L)
  add("nearest_knn q = n - 1", "ztal_nearest_knn", ix, NULL, 6L, NULL, FALSE)
  add("nearest_knn q = n", "ztal_nearest_knn", ix, NULL, 7L, NULL, FALSE)
  add("nearest_knn row 8", "ztal_nearest_knn", ix, c(1L, 8L), 2L, NULL, FALSE)
  add("nearest_knn group NA", "ztal_nearest_knn", ix, NULL, 2L, c(1L, 2L, NA, 1L, 2L, 1L, 2L), FALSE)
  add("nearest_knn group_min without groups", "ztal_nearest_knn", ix, NULL, 2L, NULL, TRUE)
  add("nearest_knn one group", "ztal_nearest_knn", ix, 1:3, 2L, rep(1L, 7), TRUE)
  bad <- ix
  bad[[1]][2] <- bad[[1]][1]
  add("nearest_knn repeated row in the index", "ztal_nearest_knn", bad, NULL, 2L, NULL, FALSE)
  bad <- ix
  bad[[4]][1] <- bad[[4]][1] + 1e-9
  add("nearest_knn box that misses a row", "ztal_nearest_knn", bad, NULL, 2L, NULL, FALSE)
  add("nearest_knn index not a list", "ztal_nearest_knn", ix[[2]], NULL, 2L, NULL, FALSE)
  add("nearest_fallback bound NaN", "ztal_nearest_fallback", ix, 1:2, rep(1:2, length.out = 7),
      c(1, NaN), NULL)
  add("nearest_fallback used edge 0", "ztal_nearest_fallback", ix, 1:2, rep(1:2, length.out = 7),
      c(1, 1), c(1L, 0L))
  add("nearest_fallback rows NULL", "ztal_nearest_fallback", ix, NULL, rep(1:2, length.out = 7),
      numeric(0), NULL)
  add("nearest_fallback one component", "ztal_nearest_fallback", ix, 1:7, rep(1L, 7), rep(Inf, 7),
      NULL)
  add("nearest_dist NaN", "ztal_nearest_dist", put(D, 3, NaN), 7L, 2L, NULL)
  add("nearest_dist Inf", "ztal_nearest_dist", put(D, 3, Inf), 7L, 6L, NULL)
  add("nearest_dist wrong length", "ztal_nearest_dist", D[-1], 7L, 2L, NULL)
  add("nearest_dist row 0", "ztal_nearest_dist", D, 7L, 2L, c(1L, 0L))
  add("nearest_layers no candidates", "ztal_nearest_layers", ix, integer(0), integer(0),
      numeric(0), rep(0, 7), rep(Inf, 7), rep(1L, 7), NULL, 3L)
  add("nearest_layers too many layers", "ztal_nearest_layers", ix, integer(0), integer(0),
      numeric(0), rep(0, 7), rep(Inf, 7), rep(1L, 7), NULL, 4L)
  add("nearest_layers unordered candidates", "ztal_nearest_layers", ix, c(1L, 1L), c(3L, 2L),
      c(1, 1), rep(0, 7), rep(Inf, 7), rep(1L, 7), NULL, 1L)
  add("nearest_layers group 0", "ztal_nearest_layers", ix, integer(0), integer(0), numeric(0),
      rep(0, 7), rep(Inf, 7), c(0L, rep(1L, 6)), NULL, 1L)
  cs
}

# The nearest-neighbour kernel over the rows of x (n by d): the index (leaves
# of the package's size and of 3 rows), the q nearest (q = 7, or n - 1 for
# small n) with and without groups, the fallback with and without used
# edges, and the lists from the distances `dv` (when they are a value).
nearest_calls <- function(call, x, n, d, dv, used) {
  r <- list()
  q <- if (n <= 12) n - 1L else min(7L, n - 1L)
  leaf <- if (d <= 2L) 32L else 64L
  for (l in unique(c(leaf, 3L))) {
    ix <- call("ztal_nearest_index", x, n, d, l)
    r[[sprintf("nearest_index leaf %d", l)]] <- ix
    if (inherits(ix, "routine_error")) return(r)
    r[[sprintf("nearest_knn leaf %d", l)]] <- call("ztal_nearest_knn", ix, NULL, q, NULL, FALSE)
    group <- rep_len(c(1L, 2L, 4L), n)
    r[[sprintf("nearest_knn groups leaf %d", l)]] <- call("ztal_nearest_knn", ix, NULL, q, group, TRUE)
    comp <- rep_len(1:5, n)
    bound <- rep_len(c(Inf, 1, 0, 1e-3), n)
    r[[sprintf("nearest_fallback leaf %d", l)]] <- call("ztal_nearest_fallback", ix, seq_len(n), comp,
                                                        bound, NULL)
    if (is.matrix(used))
      r[[sprintf("nearest_fallback used leaf %d", l)]] <-
        call("ztal_nearest_fallback", ix, seq_len(n), comp, rep(Inf, n), used)
  }
  if (is.double(dv)) r$nearest_dist <- call("ztal_nearest_dist", dv, n, q, NULL)
  # The layers of the nearest build over the candidates of the last index
  # (its rows' q nearest), where no distance overflows.
  nb <- r[[sprintf("nearest_knn leaf %d", 3L)]]
  if (n >= 4 && is.list(nb) && all(is.finite(nb[[2]]))) {
    knn <- q - 1L
    own <- rep(seq_len(n), knn)
    oth <- c(nb[[1]][, seq_len(knn)])
    a <- pmin(own, oth); b <- pmax(own, oth); w <- c(nb[[2]][, seq_len(knn)])
    keep <- !duplicated(a * (n + 1) + b)
    o <- order(w[keep], a[keep], b[keep])
    a <- a[keep][o]; b <- b[keep][o]; w <- w[keep][o]
    r$nearest_layers <- call("ztal_nearest_layers", ix, a, b, w, nb[[2]][, q], rep(Inf, n),
                             rep(1L, n), NULL, min(3L, n %/% 2L))
  }
  r
}

compute <- function(out, cases_file = NA) {
  lib <- Sys.getenv("ZTAL_LIB", ".lib")
  .libPaths(c(normalizePath(lib), .libPaths()))
  suppressPackageStartupMessages(library(zTal))
  tab <- c(getDLLRegisteredRoutines("zTal")$.Call, getDLLRegisteredRoutines("zTalNearest")$.Call)
  made <- list()  # every call with its arguments and outcome, for the case file
  # One call: its value, NULL, or its error message (class "routine_error").
  # A warning stops the run: the routines must not warn.
  call <- function(name, ...) {
    args <- list(...)
    res <- withCallingHandlers(
      tryCatch(do.call(.Call, c(list(tab[[name]]), args)),
               error = function(e) structure(conditionMessage(e), class = "routine_error")),
      warning = function(w) stop(sprintf("drift: %s warned: %s", name, conditionMessage(w)),
                                 call. = FALSE))
    if (!is.na(cases_file)) made[[length(made) + 1L]] <<- list(name = name, args = args, res = res)
    res
  }
  failed <- function(r) inherits(r, "routine_error")
  res <- list()
  for (nm in names(xs <- inputs())) {
    x <- xs[[nm]]
    attributes(x) <- NULL
    n <- nrow(xs[[nm]]); d <- ncol(xs[[nm]])
    r <- list(exact = call("ztal_dist_exact", x, n, d))
    for (f in c(FALSE, TRUE)) for (rm in c(FALSE, TRUE))
      r[[sprintf("reference fma=%d rowmajor=%d", f, rm)]] <-
        call("ztal_dist_reference", x, n, d, f, rm)
    # The chain behind the distances; comparisons only, but built the same
    # way.  Distances that overflowed give the layer builder's message.
    if (n >= 4 && !failed(r$exact)) {
      k <- min(2L, n %/% 2L)
      e <- call("ztal_mst_exact", r$exact, n, k)
      r$mst_exact <- e
      if (is.matrix(e)) {
        r$adjacency <- call("ztal_adjacency", e, n)
        r$graph_x5 <- call("ztal_graph_x5", n, e)
      }
      if (n <= 300) {
        D <- as.matrix(stats::as.dist(structure(r$exact, Size = n, class = "dist")))
        dimnames(D) <- NULL
        r$mst_matrix <- call("ztal_mst_matrix", D, n, k)
      }
    }
    if (n >= 2) r <- c(r, nearest_calls(call, x, n, d, r$exact, r$mst_exact))
    res[[nm]] <- r
  }
  for (nm in names(li <- layer_inputs())) {
    x <- li[[nm]]
    res[[nm]] <- list(mst_exact = call("ztal_mst_exact", x$d, x$n, x$k),
                      mst_matrix = call("ztal_mst_matrix", x$w, x$n, x$k))
  }
  sp <- specials()
  res[["special values"]] <- lapply(sp, function(s) do.call(call, s))
  saveRDS(list(lib = lib, results = res), out)
  cat(sprintf("drift: %d inputs, %d layer inputs and %d calls with special values computed with %s\n",
              length(xs), length(li), length(sp), lib))
  if (!is.na(cases_file)) {
    write_cases(made, cases_file)
    n_err <- sum(vapply(made, function(m) failed(m$res), NA))
    n_null <- sum(vapply(made, function(m) is.null(m$res), NA))
    cat(sprintf("drift: %d calls written to %s (%d values, %d NULL, %d errors)\n",
                length(made), cases_file, length(made) - n_err - n_null, n_null, n_err))
  }
}

# The case file of the stand-in driver (tools/reliability/rapi/driver.c), all
# little-endian: "ZTALCASE", u32 version 1, u32 number of calls; per call the
# routine name (u32 length, bytes), u32 argument count, the arguments as
# objects, then u64 byte length and the outcome: "V" and an object, "N"
# (NULL), or "E", u32 length and the message.  An object: u32 type (0 NULL,
# 10 logical, 13 integer, 14 double, 19 list); for a vector u64 length, u32
# number of dims, the dims as u32, then the elements (4-byte logicals and
# integers, 8-byte doubles, objects for a list).
write_cases <- function(made, file) {
  u32 <- function(con, v) writeBin(as.integer(v), con, size = 4L, endian = "little")
  u64 <- function(con, v) { stopifnot(v < 2^31); u32(con, c(v, 0L)) }
  obj <- function(con, x) {
    extra <- setdiff(names(attributes(x)), "dim")
    if (length(extra)) stop("drift: a case object with attributes ", toString(extra))
    code <- switch(typeof(x), "NULL" = 0L, logical = 10L, integer = 13L, double = 14L,
                   list = 19L, stop("drift: a case object of type ", typeof(x)))
    u32(con, code)
    if (code == 0L) return(invisible())
    u64(con, length(x))
    u32(con, length(dim(x)))
    if (length(dim(x))) u32(con, dim(x))
    if (code == 14L) writeBin(as.vector(x), con, size = 8L, endian = "little")
    else if (code == 19L) for (e in x) obj(con, e)
    else u32(con, as.vector(x))
  }
  con <- file(file, "wb")
  on.exit(close(con))
  writeBin(charToRaw("ZTALCASE"), con)
  u32(con, c(1L, length(made)))
  for (m in made) {
    nm <- charToRaw(m$name)
    u32(con, length(nm))
    writeBin(nm, con)
    u32(con, length(m$args))
    for (a in m$args) obj(con, a)
    oc <- rawConnection(raw(0), "wb")
    if (inherits(m$res, "routine_error")) {
      msg <- charToRaw(enc2utf8(as.character(m$res)))
      writeBin(charToRaw("E"), oc); u32(oc, length(msg)); writeBin(msg, oc)
    } else if (is.null(m$res)) {
      writeBin(charToRaw("N"), oc)
    } else {
      writeBin(charToRaw("V"), oc); obj(oc, m$res)
    }
    b <- rawConnectionValue(oc)
    close(oc)
    u64(con, length(b))
    writeBin(b, con)
  }
}

compare <- function(files) {
  runs <- lapply(files, readRDS)
  names(runs) <- basename(files)
  xs <- inputs()
  passed <- 0L; failed <- 0L
  fail <- function(fmt, ...) {
    cat("FAIL", sprintf(fmt, ...), "\n")
    failed <<- failed + 1L
  }
  # Every build against the plain-R per-pair rule (plain variants).
  for (b in names(runs)) {
    for (nm in names(xs)) {
      want <- ref_dist(xs[[nm]])
      r <- runs[[b]]$results[[nm]]
      for (v in c("exact", "reference fma=0 rowmajor=0", "reference fma=0 rowmajor=1")) {
        if (identical(r[[v]], want)) passed <- passed + 1L
        else fail("%s: %s, %s differs from the plain-R per-pair rule in %d of %d values",
                  b, nm, v, sum(r[[v]] != want | is.na(r[[v]]) != is.na(want)), length(want))
      }
      # The nearest lists: the plain-R lists by (distance, row).
      for (v in grep("^nearest_knn leaf", names(r), value = TRUE)) {
        want <- ref_nearest(ref_dist_matrix(xs[[nm]]), ncol(r[[v]][[1]]))
        if (identical(r[[v]][1:2], unname(want))) passed <- passed + 1L
        else fail("%s: %s, %s differs from the plain-R lists", b, nm, v)
      }
      # The fused variants: the staging copy changes no bit.
      if (identical(r[["reference fma=1 rowmajor=0"]], r[["reference fma=1 rowmajor=1"]]))
        passed <- passed + 1L
      else fail("%s: %s, the fused variants differ between layouts", b, nm)
    }
  }
  # Every build against the reference build, result by result.
  ref <- runs[[1]]$results
  for (b in names(runs)[-1]) {
    for (nm in names(ref)) {
      for (v in union(names(ref[[nm]]), names(runs[[b]]$results[[nm]]))) {
        if (identical(runs[[b]]$results[[nm]][[v]], ref[[nm]][[v]])) passed <- passed + 1L
        else fail("%s: %s, %s differs from %s", b, nm, v, names(runs)[1])
      }
    }
  }
  nvals <- sum(vapply(ref[names(xs)], function(r) length(r$exact), 0))
  cat(sprintf("builds compared: %s; %d inputs, %d distances per variant, %d calls with special values\n",
              paste(names(runs), collapse = ", "), length(xs), nvals,
              length(ref[["special values"]])))
  cat(sprintf("drift: %d passed, %d failed\n", passed, failed))
  quit(status = if (failed > 0L) 1L else 0L, save = "no")
}

if (length(args) >= 2L && args[1] == "compute") {
  compute(args[2], if (length(args) >= 3L) args[3] else NA)
} else if (length(args) >= 3L && args[1] == "compare") {
  compare(args[-1])
} else {
  stop("usage: drift.R compute OUT.rds [CASES] | drift.R compare REF.rds OTHER.rds ...")
}
