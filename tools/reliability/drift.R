# Floating-point drift between builds.
#
#   Rscript tools/reliability/drift.R compute OUT.rds    (ZTAL_LIB names the build)
#   Rscript tools/reliability/drift.R compare REF.rds OTHER.rds ...
#
# `compute` runs every distance routine, in every flag combination, over a
# fixed set of observation matrices (random ones of many shapes and scales,
# small ones and ones with enough work for the wide vector kernels,
# data sets, and values chosen to expose contraction into a fused
# multiply-add, overflow, underflow and signed zeros), plus the other
# routines over inputs derived from them, and saves all results.
# `compare` takes the first file as the reference build and requires every
# other build's results to be identical to it, bit for bit, and the plain
# variants of every build to be identical to the plain-R per-pair rule.
# The last line is "drift: N passed, N failed" (N counts comparisons).

args <- commandArgs(trailingOnly = TRUE)
root <- Sys.getenv("ZTAL_ROOT", getwd())
source(file.path(root, "tests", "testthat", "helper-zTal.R"))  # ref_dist()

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

compute <- function(out) {
  lib <- Sys.getenv("ZTAL_LIB", ".lib")
  .libPaths(c(normalizePath(lib), .libPaths()))
  suppressPackageStartupMessages(library(zTal))
  tab <- getDLLRegisteredRoutines("zTal")$.Call
  call <- function(name, ...) .Call(tab[[name]], ...)
  res <- list()
  for (nm in names(xs <- inputs())) {
    x <- xs[[nm]]
    attributes(x) <- NULL
    n <- nrow(xs[[nm]]); d <- ncol(xs[[nm]])
    r <- list(exact = call("ztal_dist_exact", x, n, d))
    for (f in c(FALSE, TRUE)) for (rm in c(FALSE, TRUE))
      r[[sprintf("reference fma=%d rowmajor=%d", f, rm)]] <-
        call("ztal_dist_reference", x, n, d, f, rm)
    # The chain behind the distances; comparisons only, but built the same way.
    if (n >= 4 && all(is.finite(r$exact))) {
      k <- min(2L, n %/% 2L)
      e <- tryCatch(call("ztal_mst_exact", r$exact, n, k), error = conditionMessage)
      r$mst_exact <- e
      if (is.matrix(e)) {
        r$adjacency <- call("ztal_adjacency", e, n)
        r$graph_x5 <- call("ztal_graph_x5", n, e)
      }
      if (n <= 300) {
        D <- as.matrix(stats::as.dist(structure(r$exact, Size = n, class = "dist")))
        r$mst_matrix <- tryCatch(call("ztal_mst_matrix", c(D), n, k), error = conditionMessage)
      }
    }
    res[[nm]] <- r
  }
  saveRDS(list(lib = lib, results = res), out)
  cat(sprintf("drift: %d inputs computed with %s\n", length(res), lib))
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
  nvals <- sum(vapply(ref, function(r) length(r$exact), 0))
  cat(sprintf("builds compared: %s; %d inputs, %d distances per variant\n",
              paste(names(runs), collapse = ", "), length(ref), nvals))
  cat(sprintf("drift: %d passed, %d failed\n", passed, failed))
  quit(status = if (failed > 0L) 1L else 0L, save = "no")
}

if (length(args) >= 2L && args[1] == "compute") {
  compute(args[2])
} else if (length(args) >= 3L && args[1] == "compare") {
  compare(args[-1])
} else {
  stop("usage: drift.R compute OUT.rds | drift.R compare REF.rds OTHER.rds ...")
}
