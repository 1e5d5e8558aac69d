# Distances: ztal_dist_exact and the four variants of ztal_dist_reference
# against stats::dist and proxy::dist, one thread, n = 1000 .. 8000 and
# d = 2 .. 256.  For each case: the median time (bench::hires_time, methods
# interleaved), the memory allocated (bench::bench_memory), the speed-up over
# stats::dist, the nanoseconds per pair-coordinate, how close each loop runs
# to its arithmetic limit on this processor, and whether the values are
# identical to stats::dist.
#
#   make bench TOPIC=dist                         (about 5-10 minutes)
#   ZTAL_BENCH_N=1000,2000 make bench TOPIC=dist  (a subset)
source(file.path("bench", "common.R"))
suppressPackageStartupMessages(library(proxy))

grid_n <- as.integer(strsplit(Sys.getenv("ZTAL_BENCH_N", "1000,2000,4000,8000"), ",")[[1]])
grid_d <- as.integer(strsplit(Sys.getenv("ZTAL_BENCH_D", "2,16,64,256"), ",")[[1]])

ex <- zTal:::ztal_dist_exact
rf <- zTal:::ztal_dist_reference

# --- the processor's arithmetic limits ------------------------------------
# bench/fp-limits.c measures, with operands in registers, the latency of a
# dependent addition (and fused multiply-add) and the time per lane of the
# plain step (subtract, multiply, add) and the fused step on 1-, 2-, 4- and
# 8-lane vectors with every unit busy.
fp_limits <- local({
  dir <- tempfile("fp-limits")
  dir.create(dir)
  file.copy(file.path("bench", "fp-limits.c"), dir)
  so <- file.path(dir, paste0("fp-limits", .Platform$dynlib.ext))
  out <- system2(file.path(R.home("bin"), "R"),
                 c("CMD", "SHLIB", "-o", shQuote(so), shQuote(file.path(dir, "fp-limits.c"))),
                 stdout = TRUE, stderr = TRUE)
  if (!file.exists(so)) {
    message(paste(out, collapse = "\n"))
    stop("could not build bench/fp-limits.c")
  }
  dll <- dyn.load(so)
  v <- .Call(getNativeSymbolInfo("fp_limits", dll))
  dyn.unload(so)
  v
})

cpu_flags <- local({
  info <- tryCatch(readLines("/proc/cpuinfo", warn = FALSE), error = function(e) character(0))
  fl <- grep("^flags", info, value = TRUE)
  if (length(fl)) strsplit(trimws(sub("^[^:]*:", "", fl[1])), "[[:space:]]+")[[1]] else character(0)
})
x86 <- R.version$arch == "x86_64" && .Platform$OS.type == "unix"
has <- function(f) x86 && f %in% cpu_flags

# Which loop each method runs for an n-by-d case (the library asks the
# processor only past 2^19 pair-coordinates), with its independent sums in
# flight (lanes) and its vector width.
kernel_of <- function(method, n, d) {
  big <- (n - 1) * n / 2 * d >= 2^19
  switch(method,
    exact = if (big && n >= 14 && has("avx512f")) {
      list(name = "8-lane blocks", chains = 6 * 4 * 8, width = 8, fused = FALSE)
    } else if (big && n >= 14 && has("avx")) {
      list(name = "4-lane blocks", chains = 6 * 2 * 4, width = 4, fused = FALSE)
    } else {
      list(name = "two-lane", chains = 4, width = 2, fused = FALSE)
    },
    ref_plain = list(name = "two-lane", chains = 4, width = 2, fused = FALSE),
    ref_plain_rm = list(name = "scalar x4", chains = 4, width = 1, fused = FALSE),
    ref_fused = if (big && has("fma")) {
      list(name = "FMA two-lane x8", chains = 8, width = 2, fused = TRUE)
    } else {
      list(name = "libm fma x4", chains = NA, width = NA, fused = TRUE)
    },
    ref_fused_rm = if (big && has("fma")) {
      list(name = "FMA scalar x8", chains = 8, width = 1, fused = TRUE)
    } else {
      list(name = "libm fma x4", chains = NA, width = NA, fused = TRUE)
    },
    stats = list(name = "one pair", chains = 1, width = 1, fused = FALSE),
    proxy = list(name = "one pair", chains = 1, width = 1, fused = FALSE))
}

# The arithmetic limit in ns per pair-coordinate: the addition chain of each
# sum (its latency shared by the sums in flight) or the issue rate of the
# step on the loop's vector width, whichever is slower.
limit_ns <- function(k) {
  if (is.na(k$chains)) return(NA_real_)
  lat <- fp_limits[[if (k$fused) "fma_latency" else "add_latency"]] / k$chains
  thr <- fp_limits[[paste0(if (k$fused) "fused" else "plain", k$width)]]
  max(lat, thr)
}

methods <- c("exact", "ref_plain", "ref_plain_rm", "ref_fused", "ref_fused_rm", "stats", "proxy")
labels <- c(exact = "ztal_dist_exact", ref_plain = "reference plain",
            ref_plain_rm = "reference plain, row-major", ref_fused = "reference fused",
            ref_fused_rm = "reference fused, row-major", stats = "stats::dist",
            proxy = "proxy::dist")

fmt_bytes <- function(b) {
  ifelse(is.na(b), "NA", ifelse(b >= 2^20, sprintf("%.1f MiB", b / 2^20),
                                sprintf("%.1f KiB", b / 2^10)))
}

load_avg <- function() {
  la <- tryCatch(readLines("/proc/loadavg", warn = FALSE), error = function(e) "")
  paste(strsplit(la, " ")[[1]][1:3], collapse = " ")
}

cat(sprintf("# processor flags: %s; exact kernel past 2^19 pair-coordinates: %s\n",
            paste(intersect(c("avx", "fma", "avx2", "avx512f"), cpu_flags), collapse = " "),
            kernel_of("exact", 4000, 64)$name))
cat(sprintf(paste0("# arithmetic limits (ns): one addition on a chain %.3f, one fma on a chain %.3f;",
                   " per lane of the plain step on 1/2/4/8 lanes %.3f/%.3f/%.3f/%.3f;",
                   " of the fused step on 1/2 lanes %.3f/%.3f\n"),
            fp_limits[["add_latency"]], fp_limits[["fma_latency"]], fp_limits[["plain1"]],
            fp_limits[["plain2"]], fp_limits[["plain4"]], fp_limits[["plain8"]],
            fp_limits[["fused1"]], fp_limits[["fused2"]]))
cat(sprintf("# load average at start: %s (shared machine: timings are noisy)\n\n", load_avg()))

rows <- list()
started <- Sys.time()
for (n in grid_n) {
  for (d in grid_d) {
    set.seed(n + d)
    x <- matrix(rnorm(n * d), n, d)
    pairs <- n * (n - 1) / 2
    # Few iterations where one call takes seconds.
    work <- pairs * d
    iters <- if (work >= 2e9) 2L else if (work >= 2e8) 3L else if (work >= 2e7) 7L else 15L
    calls <- list(
      exact = function() .Call(ex, x, n, d),
      ref_plain = function() .Call(rf, x, n, d, FALSE, FALSE),
      ref_plain_rm = function() .Call(rf, x, n, d, FALSE, TRUE),
      ref_fused = function() .Call(rf, x, n, d, TRUE, FALSE),
      ref_fused_rm = function() .Call(rf, x, n, d, TRUE, TRUE),
      stats = function() stats::dist(x),
      proxy = function() proxy::dist(x, method = "Euclidean"))
    want <- c(stats::dist(x))
    # One untimed call per method gives its allocations and its values.
    mem <- same <- setNames(vector("list", length(methods)), methods)
    for (m in methods) {
      v <- NULL
      mem[[m]] <- as.numeric(bench::bench_memory(v <- calls[[m]]())$mem_alloc)
      v <- c(v)
      same[[m]] <- if (identical(v, want)) "identical" else if (isTRUE(all.equal(v, want))) "last bits" else "DIFFERENT"
    }
    # Timed calls, the methods interleaved in a rotating order, so that the
    # load of a shared machine falls on all of them alike; a collection
    # before each call, so that none inherits the garbage of another.
    times <- matrix(NA_real_, iters, length(methods), dimnames = list(NULL, methods))
    for (r in seq_len(iters)) {
      for (m in methods[(seq_along(methods) + r - 2) %% length(methods) + 1]) {
        invisible(gc())
        t0 <- bench::hires_time()
        calls[[m]]()
        times[r, m] <- bench::hires_time() - t0
      }
    }
    med <- apply(times, 2, stats::median)
    for (m in methods) {
      k <- kernel_of(m, n, d)
      ns <- med[[m]] * 1e9 / (pairs * d)
      lim <- limit_ns(k)
      expected <- 8 * pairs + if (m %in% c("ref_plain_rm", "ref_fused_rm")) 8 * n * d else 0
      rows[[length(rows) + 1]] <- data.frame(
        n = n, d = d, method = labels[[m]], kernel = k$name, median_s = med[[m]],
        speedup = med[["stats"]] / med[[m]], ns_pc = ns, limit_ns_pc = lim,
        of_limit = lim / ns, mem = mem[[m]],
        mem_ok = if (startsWith(m, "ex") || startsWith(m, "ref")) {
          if (isTRUE(mem[[m]] <= expected + 4096)) "= result" else "MORE"
        } else "",
        values = same[[m]], stringsAsFactors = FALSE)
    }
    cat(sprintf("# n = %d, d = %d done (%.0f s so far)\n", n, d,
                as.numeric(difftime(Sys.time(), started, units = "secs"))))
  }
}
res <- do.call(rbind, rows)

cat("\n| n | d | method | loop | median | x stats::dist | ns / pair-coord | limit ns | of limit | memory | values |\n")
cat("|---:|---:|---|---|---:|---:|---:|---:|---:|---:|---|\n")
for (r in seq_len(nrow(res))) {
  z <- res[r, ]
  cat(sprintf("| %d | %d | %s | %s | %s | %.2f | %.3f | %s | %s | %s%s | %s |\n",
              z$n, z$d, z$method, z$kernel,
              if (z$median_s >= 1) sprintf("%.2f s", z$median_s) else sprintf("%.1f ms", 1e3 * z$median_s),
              z$speedup, z$ns_pc,
              if (is.na(z$limit_ns_pc)) "-" else sprintf("%.3f", z$limit_ns_pc),
              if (is.na(z$of_limit)) "-" else sprintf("%.0f%%", 100 * z$of_limit),
              fmt_bytes(z$mem), if (nzchar(z$mem_ok)) paste0(" (", z$mem_ok, ")") else "",
              z$values))
}
cat(sprintf("\n# load average at end: %s; total %.0f s\n", load_avg(),
            as.numeric(difftime(Sys.time(), started, units = "secs"))))
cat(paste0("# limit: the slower of (latency of one addition, or fma for the fused step,",
           " / independent sums in flight) and (time per lane of the step on the loop's",
           " vector width); 'of limit' = limit / measured.  Memory: what R allocated",
           " during the call; '= result' means the result (8 bytes per pair), plus the",
           " row-major copy (8 bytes per element of x) where asked, and nothing else.\n"))
