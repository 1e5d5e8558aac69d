# Cost of settling ties at random: mst_edges(d, k, ties = "random") against
# "fixed" on the same dist object, and kmst(x, k, ties = ...) from the
# observations, for n random points in the unit square.
#
#   make bench TOPIC=ties
#   ZTAL_BENCH_N=4000 Rscript bench/bench-ties.R       # other sizes
#
# Time: median of a few runs (one run at n >= 10000), in seconds.  Peak: the
# growth of the R heap's high-water mark over one call (gc(reset = TRUE)
# first), in bytes and in units of n^2 bytes; the routines' scratch memory is
# on the R heap, so it is counted.  n = 20000 needs about 7 GB.
source(file.path("bench", "common.R"))
cat(sprintf("# load average at start: %s\n",
            paste(scan("/proc/loadavg", what = "", n = 3, quiet = TRUE), collapse = " ")))

sizes <- as.integer(strsplit(Sys.getenv("ZTAL_BENCH_N", "4000,20000"), ",")[[1]])
ks <- c(1L, 5L)

peak_of <- function(f) {
  gc(reset = TRUE)
  before <- gc()[2, 2]
  f()
  (gc()[2, 6] - before) * 2^20
}
time_of <- function(f, reps) {
  median(vapply(seq_len(reps), function(i) system.time(f(), gcFirst = TRUE)[["elapsed"]], 0))
}

set.seed(20261216)
rows <- list()
for (n in sizes) {
  x <- matrix(runif(2 * n), n)
  d <- dist_exact(x)
  # A first use of the dist object, so that no call below pays for a copy
  # of it that R may make on first access.
  invisible(mst_edges(d))
  reps <- if (n >= 10000) 1L else 5L
  for (k in ks) {
    cases <- list(
      `mst_edges(d, k)` = function() mst_edges(d, k),
      `mst_edges(d, k, ties = "random")` = function() mst_edges(d, k, ties = "random"),
      `kmst(x, k)` = function() kmst(x, k),
      `kmst(x, k, ties = "random")` = function() kmst(x, k, ties = "random"))
    for (name in names(cases)) {
      f <- cases[[name]]
      peak <- peak_of(f)
      time <- if (reps == 1L) NA_real_ else time_of(f, reps)
      if (reps == 1L) time <- system.time(f(), gcFirst = TRUE)[["elapsed"]]
      rows[[length(rows) + 1L]] <- data.frame(n = n, k = k, call = name, time_s = time,
                                              peak_GB = peak / 1e9, peak_n2 = peak / n^2)
      cat(sprintf("n = %d, k = %d, %s: %.3f s, peak %.2f GB (%.2f n^2)\n", n, k, name, time,
                  peak / 1e9, peak / n^2))
    }
  }
  # The permuted copy alone.
  p <- sample.int(n)
  perm <- function() asNamespace("zTal")$permuted_dist(d, n, p)
  peak <- peak_of(perm)
  time <- if (reps == 1L) system.time(perm(), gcFirst = TRUE)[["elapsed"]] else time_of(perm, reps)
  rows[[length(rows) + 1L]] <- data.frame(n = n, k = NA, call = "permuted copy of d", time_s = time,
                                          peak_GB = peak / 1e9, peak_n2 = peak / n^2)
  rm(d)
}
res <- do.call(rbind, rows)
cat("\n")
print(format(res, digits = 3), row.names = FALSE)
