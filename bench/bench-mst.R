# Speed of the k-MST construction: ztal_mst_exact against ade4::mstree(d,
# ngmax = k) and, for one layer, vegan::spantree(d), on the same dist objects
# of n random points in the unit square.  Prints median times, time ratios,
# memory, and how close each run comes to the memory-traffic floor of the
# layer passes (about n^2/2 weights read per layer).
#
#   make bench TOPIC=mst
#   ZTAL_BENCH_N=1000,2000 make bench TOPIC=mst    # other sizes
source(file.path("bench", "common.R"))
for (p in c("ade4", "vegan")) {
  if (!requireNamespace(p, quietly = TRUE)) stop("the benchmark needs package ", p)
}
cat(sprintf("# load average at start: %s\n",
            paste(scan("/proc/loadavg", what = "", n = 3, quiet = TRUE), collapse = " ")))

sizes <- as.integer(strsplit(Sys.getenv("ZTAL_BENCH_N", "1000,2000,4000"), ",")[[1]])
ks <- c(1L, 5L)
mst_exact_routine <- asNamespace("zTal")$ztal_mst_exact
mst_exact <- function(d, k) .Call(mst_exact_routine, d, attr(d, "Size"), k)

# Median time in seconds, R heap memory and the result of one expression.
# `peak` is the growth of the R heap's high-water mark over a call (gc's
# "max used"), `alloc` what bench counts as allocated by R during a call.
# Memory that a package takes from malloc directly is in neither.  With one
# iteration (the slow peer at large n) the timed call is the measured one.
measure <- function(f, iterations) {
  gc(reset = TRUE)
  before <- sum(gc()[, 2])
  elapsed <- system.time(value <- f(), gcFirst = FALSE)[["elapsed"]]
  peak <- sum(gc()[, 6]) - before
  if (iterations <= 1) {
    return(list(time = elapsed, best = elapsed, peak = peak, alloc = NA_real_,
                value = value))
  }
  m <- bench::mark(f(), iterations = iterations, check = FALSE,
                   filter_gc = FALSE, memory = TRUE)
  list(time = as.numeric(m$median), best = as.numeric(m$min), peak = peak,
       alloc = as.numeric(m$mem_alloc) / 2^20, value = value)
}

# The machine's sequential read bandwidth, from a plain summing loop over
# 256 MB built here with R CMD SHLIB.
read_bandwidth <- function() {
  dir <- tempfile("stream")
  dir.create(dir)
  file.copy(file.path("bench", "stream-read.c"), dir)
  owd <- setwd(dir)
  on.exit(setwd(owd))
  out <- system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "stream-read.c"),
                 stdout = TRUE, stderr = TRUE)
  so <- file.path(dir, paste0("stream-read", .Platform$dynlib.ext))
  if (!file.exists(so)) {
    cat(out, sep = "\n")
    stop("could not build the bandwidth probe")
  }
  dll <- dyn.load(so)
  on.exit(dyn.unload(so), add = TRUE)
  x <- runif(2^25)
  sym <- getNativeSymbolInfo("stream_read", dll)
  m <- bench::mark(.Call(sym, x), iterations = 15, check = FALSE)
  # The fastest read is the closest to what the memory can do.
  length(x) * 8 / as.numeric(m$min)
}

edge_key <- function(a, b) paste(pmin(a, b), pmax(a, b))
same_edges <- function(x, y) setequal(x, y) && length(x) == length(y)

bw <- read_bandwidth()
cat(sprintf("# read bandwidth: %.1f GB/s; floor = k * n(n-1)/2 weights * 8 bytes / bandwidth\n\n",
            bw / 1e9))

set.seed(20240501)
rows <- list()
for (n in sizes) {
  x <- matrix(runif(2 * n), n, 2)
  d <- stats::dist(x)
  for (k in ks) {
    reps_fast <- 10
    reps_slow <- if (n <= 1000) 3 else 1
    z <- measure(function() mst_exact(d, k), reps_fast)
    a <- measure(function() ade4::mstree(d, ngmax = k), reps_slow)
    v <- if (k == 1) measure(function() vegan::spantree(d), 5) else NULL

    # Do the peers find the same edges?  With distinct weights the first
    # layer is the unique minimum spanning tree.
    ours <- edge_key(z$value[, 1], z$value[, 2])
    ad <- unclass(a$value)
    agree_a <- same_edges(ours, edge_key(ad[, 1], ad[, 2]))
    agree_v <- if (k == 1) same_edges(ours, edge_key(2:n, v$value$kid)) else NA

    floor_s <- k * (n * (n - 1) / 2) * 8 / bw
    rows[[length(rows) + 1]] <- data.frame(
      n = n, k = k,
      zTal_ms = 1e3 * z$time, zTal_min_ms = 1e3 * z$best, ade4_ms = 1e3 * a$time,
      vegan_ms = if (is.null(v)) NA else 1e3 * v$time,
      ade4_ratio = a$time / z$time,
      vegan_ratio = if (is.null(v)) NA else v$time / z$time,
      floor_ms = 1e3 * floor_s, zTal_over_floor = z$time / floor_s,
      zTal_peak_MB = z$peak, ade4_peak_MB = a$peak,
      vegan_peak_MB = if (is.null(v)) NA else v$peak,
      zTal_alloc_MB = z$alloc,
      same_as_ade4 = agree_a, same_as_vegan = agree_v)
    cat(sprintf("n = %d, k = %d done\n", n, k))
  }
}
res <- do.call(rbind, rows)

cat("\n## Times (median, ms) and ratios (peer time / zTal time)\n")
print(format(res[, c("n", "k", "zTal_ms", "ade4_ms", "vegan_ms", "ade4_ratio", "vegan_ratio")],
             digits = 3), row.names = FALSE)
cat("\n## Memory-traffic floor of the layer passes\n")
per_layer <- do.call(rbind, lapply(split(res, res$n), function(r) {
  if (!all(ks %in% r$k)) return(NULL)
  # From the fastest runs: the difference of two noisy medians is noisier.
  t1 <- r$zTal_min_ms[r$k == min(ks)]
  t5 <- r$zTal_min_ms[r$k == max(ks)]
  layer <- (t5 - t1) / (max(ks) - min(ks))
  data.frame(n = r$n[1], ms_per_extra_layer = layer,
             floor_ms_per_layer = r$floor_ms[1] / r$k[1],
             layer_over_floor = layer / (r$floor_ms[1] / r$k[1]))
}))
print(format(res[, c("n", "k", "zTal_ms", "zTal_min_ms", "floor_ms", "zTal_over_floor")],
             digits = 3),
      row.names = FALSE)
cat("(per extra layer, from the fastest k = 1 and k = 5 runs:)\n")
print(format(per_layer, digits = 3), row.names = FALSE)
cat("\n## R heap memory (MB): growth of the high-water mark; zTal also as allocated\n")
print(format(res[, c("n", "k", "zTal_peak_MB", "zTal_alloc_MB", "ade4_peak_MB", "vegan_peak_MB")],
             digits = 3), row.names = FALSE)
cat(sprintf("(8 n^2 bytes at n = %s: %s MB)\n", paste(sizes, collapse = ", "),
            paste(format(8 * sizes^2 / 2^20, digits = 3), collapse = ", ")))
cat("\n## Same edges as the peers\n")
print(res[, c("n", "k", "same_as_ade4", "same_as_vegan")], row.names = FALSE)
