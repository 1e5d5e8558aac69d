# The nearest-neighbour kernel alone (library zTalNearest: the index and the
# exact q nearest of every row, through zTal:::nearest_lists() as the build
# calls it, in pieces on the sequential plan) against the k-nearest-neighbour engines of
# CRAN, side by side in one process, each on one thread, and against the
# R-level pass that the neighbours build of kmst() used before the kernel
# (zTal:::nearest_pass, tiles of zTal's distance routine).
#
#   Rscript bench/bench-nearest.R
#   ZTAL_BENCH_N=1e4,1e5,1e6  ZTAL_BENCH_D=2,5,10,30,50  ZTAL_BENCH_Q=16
#   ZTAL_BENCH_CAP=120        skip an engine where its time, scaled from the
#                             last n of the same d by (n ratio)^2, would pass
#                             this many seconds
#   ZTAL_BENCH_BIG_D=5        largest d at the largest n (default 5)
#
# q = 16 is the pass of kmst(x, 5, build = "neighbours"): knn = max(3k, min(15, 2k + 6))
# = 15 neighbours and the (knn + 1)-th for the bound.  The data are
# Gaussian.  Times are elapsed seconds, the least of two runs where a run
# takes under 5 s; the engines run one after another on the same data, so
# that their ratios are measured under the same load.  "same" is the share
# of rows whose q neighbours quitefastmst lists as the kernel does (its
# distances come from another formula, so ties and near-ties may order
# differently; the kernel's lists are exact by the package's rule, as its
# tests show).  "pairs" is the kernel's distances evaluated per row.

source(file.path("bench", "common.R"))
.libPaths(c(normalizePath(Sys.getenv("ZTAL_PEER_LIB", ".lib-bench"), mustWork = FALSE),
            .libPaths()))
num <- function(name, default) as.numeric(strsplit(Sys.getenv(name, default), ",")[[1]])
ns <- num("ZTAL_BENCH_N", "1e4,1e5,1e6")
ds <- num("ZTAL_BENCH_D", "2,5,10,30,50")
q <- as.integer(num("ZTAL_BENCH_Q", "16"))
cap <- num("ZTAL_BENCH_CAP", "120")
big_d <- num("ZTAL_BENCH_BIG_D", "5")

have <- function(p) requireNamespace(p, quietly = TRUE)
if (have("quitefastmst")) invisible(quitefastmst::omp_set_num_threads(1L))
Sys.setenv(OMP_NUM_THREADS = "1")

timed <- function(f) {
  gc()
  t <- system.time(v <- f())[["elapsed"]]
  if (t < 5) {
    gc()
    t <- min(t, system.time(v <- f())[["elapsed"]])
  }
  list(t = t, v = v)
}

engines <- list(
  kernel = function(x) zTal:::nearest_lists(x, q),
  quitefastmst = if (have("quitefastmst")) function(x) quitefastmst::knn_euclid(x, q),
  nabor = if (have("nabor")) function(x) nabor::knn(x, k = q + 1L),
  RANN = if (have("RANN")) function(x) RANN::nn2(x, k = q + 1L),
  # The R-level tiles of the build before the kernel, where the installed
  # package still has them.
  "R pass" = if (exists("nearest_pass", asNamespace("zTal"), inherits = FALSE)) function(x) {
    get("nearest_pass", asNamespace("zTal"))(x, q, order(x[, 1], method = "radix"),
                                             get("nb_tile", asNamespace("zTal")))
  })
engines <- Filter(Negate(is.null), engines)
missing <- setdiff(c("quitefastmst", "nabor", "RANN"), names(engines))
if (length(missing)) cat("# not installed (bench/install-peers.R):", paste(missing, collapse = ", "), "\n")

last <- list()
rows <- list()
fmt <- function(t) if (is.na(t)) "-" else sprintf("%.3f", t)
cat(sprintf("%8s %3s %3s", "n", "d", "q"), sprintf("%12s", names(engines)),
    sprintf("%7s %6s %6s\n", "pairs", "qfm/k", "same"))
for (d in ds) {
  for (n in ns) {
    if (n == max(ns) && length(ns) > 1 && d > big_d) next
    set.seed(n + d)
    x <- matrix(rnorm(n * d), n, d)
    times <- setNames(rep(NA_real_, length(engines)), names(engines))
    kernel <- NULL
    qfm <- NULL
    for (e in names(engines)) {
      prev <- last[[paste(e, d)]]
      if (!is.null(prev) && prev$t * (n / prev$n)^2 > cap) next
      r <- timed(function() engines[[e]](x))
      times[e] <- r$t
      last[[paste(e, d)]] <- list(t = r$t, n = n)
      if (e == "kernel") kernel <- r$v
      if (e == "quitefastmst") qfm <- r$v
      rm(r)
    }
    same <- if (!is.null(qfm)) mean(rowSums(kernel[[1]] == qfm$nn.index) == q) else NA
    ratio <- if ("quitefastmst" %in% names(times)) times[["quitefastmst"]] / times[["kernel"]] else NA
    rows[[length(rows) + 1L]] <- data.frame(n = n, d = d, q = q, t(times),
                                            pairs = kernel[[3]] / n, same = same,
                                            check.names = FALSE)
    cat(sprintf("%8.0f %3d %3d", n, d, q), sprintf("%12s", vapply(times, fmt, "")),
        sprintf("%7.0f %6s %6s\n", kernel[[3]] / n,
                if (is.na(ratio)) "-" else sprintf("%.1f", ratio),
                if (is.na(same)) "-" else sprintf("%.3f", same)))
  }
}
out <- Sys.getenv("ZTAL_BENCH_OUT")
if (nzchar(out)) saveRDS(do.call(rbind, rows), out)
