# kmst(x, k, build = "neighbours") against the dense build, and alone at
# sizes the dense build cannot reach.
#
#   Rscript bench/bench-nearest-build.R            both tables
#   ZTAL_BENCH_PART=compare  the dense build against the neighbours build
#   ZTAL_BENCH_PART=large    the neighbours build alone
#   ZTAL_BENCH_N, ZTAL_BENCH_D, ZTAL_BENCH_K   comma-separated sizes of the
#                            part run (defaults below)
#   ZTAL_BENCH_DATA=gauss|clusters|quakes      the data (default gauss)
#   ZTAL_BENCH_PART=targets  the targets of the nearest-neighbour kernel's
#                            issue, each case in its own process: n = 10^5,
#                            d = 10, k = 5 on Gaussian data and on a mixture
#                            of clusters; k = 1 against quitefastmst's
#                            mst_euclid() (one thread) at d = 5, 10, 30, 50;
#                            n = 10^6, d = 5, k = 5 (time and peak); n = 10^4,
#                            d = 10, k = 100 against the dense build; four
#                            multisession workers against one process
#                            (identical graph); k = floor(sqrt(n)) at
#                            n = 10^5, d = 10
#   ZTAL_BENCH_PART=ratios   the targets' ratios side by side in one process
#                            (least of three runs): k = 1 against mst_euclid()
#                            at n = 10^5, d = 5, 10, 30, 50; k = 100 against
#                            the dense build at n = 10^4, d = 10
# A build of a case is "dense", "neighbours", "neighbours4" (the neighbours
# build under future::plan(multisession, workers = 4), compared with the
# sequential one) or "mst_euclid" (quitefastmst, one thread, k = 1 only,
# from the peers' library .lib-bench); k = 0 stands for k = "sqrt".
#
# Each case runs in its own R process, so that its peak is its own; its
# elapsed and CPU time (of the R process: on a busy machine the elapsed
# time is several times the CPU time, and with a parallel plan the workers'
# time is not in it).  The
# peak is the largest memory R's heap held (gc(), reset before the build),
# and the resident set of the process (from /proc) is given beside it.
# "identical" compares edges, layers and lengths of the two builds
# (layers = TRUE).  "fallback" is the share of the neighbour pass's n(n-1)/2
# pairs that fallback scans evaluated, "cross" the share of the pass across
# groups of neighbours when there is one.

lib <- Sys.getenv("ZTAL_LIB", ".lib")
one_case <- Sys.getenv("ZTAL_BENCH_CASE")

# Data sets: Gaussian in d dimensions, five separated Gaussian clusters, and
# quakes-like clumps (tight clumps along two arcs, joined by long gaps).
make_data <- function(kind, n, d) {
  switch(kind,
    gauss = matrix(rnorm(n * d), n, d),
    clusters = {
      centre <- matrix(rnorm(5 * d, sd = 20), 5, d)
      centre[sample.int(5, n, replace = TRUE), , drop = FALSE] + matrix(rnorm(n * d), n, d)
    },
    quakes = {
      clumps <- max(5L, n %/% 200L)
      arc <- runif(clumps, 0, pi)
      centre <- cbind(cos(arc), sin(arc), matrix(0, clumps, d - 2L)) * 100
      centre[sample.int(clumps, n, replace = TRUE), , drop = FALSE] +
        matrix(rnorm(n * d, sd = 0.5), n, d)
    })
}

if (nzchar(one_case)) {
  # One case in this process: build, print one line of results.
  .libPaths(c(normalizePath(lib), .libPaths()))
  suppressPackageStartupMessages(library(zTal))
  a <- strsplit(one_case, ",")[[1]]
  kind <- a[1]
  n <- as.integer(a[2])
  d <- as.integer(a[3])
  k <- as.integer(a[4])
  build <- a[5]
  set.seed(n + d)
  x <- make_data(kind, n, d)
  kk <- if (k == 0L) "sqrt" else k
  rss <- function() {
    s <- grep("^VmHWM", tryCatch(readLines("/proc/self/status"), error = function(e) ""),
              value = TRUE)
    if (length(s)) as.numeric(gsub("[^0-9]", "", s)) * 1024 else NA
  }
  if (build == "neighbours4") future::plan(future::multisession, workers = 4)
  if (build == "mst_euclid") {
    .libPaths(c(normalizePath(Sys.getenv("ZTAL_PEER_LIB", ".lib-bench")), .libPaths()))
    invisible(quitefastmst::omp_set_num_threads(1L))
  }
  base <- sum(gc(reset = TRUE)[, 2L])
  st <- system.time(g <- if (build == "mst_euclid") quitefastmst::mst_euclid(x) else {
    suppressMessages(kmst(x, kk, layers = TRUE, ties = "fixed",
                          build = if (build == "neighbours4") "neighbours" else build))
  })
  t <- st[["elapsed"]]
  cpu <- st[["user.self"]] + st[["sys.self"]]
  peak <- (sum(gc()[, 6L]) - base) * 1024^2
  cost <- attr(g, "neighbours")
  # The graph to compare with: the dense build's, or for four workers the
  # sequential neighbours build's.
  saved <- function(b) file.path(Sys.getenv("ZTAL_BENCH_OUT"),
                                 sprintf("%s-%d-%d-%d-%s.rds", kind, n, d, k, b))
  if (build == "mst_euclid") {
    cost <- NULL
  } else if (build == "dense" || (build == "neighbours" && !file.exists(saved("dense")))) {
    saveRDS(g, saved(build))
  } else if (file.exists(f <- saved(if (build == "neighbours4") "neighbours" else "dense"))) {
    dense <- readRDS(f)
    same <- identical(as.matrix(dense), as.matrix(g)) &&
      identical(attr(dense, "layer"), attr(g, "layer")) &&
      identical(attr(dense, "weight"), attr(g, "weight"))
    cat("IDENTICAL", same, "\n")
  }
  cat(sprintf("RESULT %s %d %d %d %s %.2f %.2f %.0f %.0f %s %s %s\n", kind, n, d, k, build, t, cpu,
              peak, rss(), if (is.null(cost)) NA else cost$knn,
              if (is.null(cost)) NA else format(cost$fallback / cost$pairs, digits = 3),
              if (is.null(cost)) NA else format(cost$cross / cost$pairs, digits = 3)))
  quit(save = "no")
}

ints <- function(var, default) {
  v <- Sys.getenv(var)
  if (nzchar(v)) as.integer(strsplit(v, ",")[[1]]) else default
}
part <- Sys.getenv("ZTAL_BENCH_PART", "all")
kind <- Sys.getenv("ZTAL_BENCH_DATA", "gauss")
out <- tempfile("bench-nearest-build")
dir.create(out)
script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))

run <- function(n, d, k, build) {
  env <- c(paste0("ZTAL_BENCH_CASE=", paste(kind, n, d, k, build, sep = ",")),
           paste0("ZTAL_BENCH_OUT=", out), paste0("ZTAL_LIB=", lib))
  lines <- system2("Rscript", script, stdout = TRUE, stderr = TRUE, env = env)
  res <- grep("^RESULT", lines, value = TRUE)
  same <- sub("^IDENTICAL ", "", trimws(grep("^IDENTICAL", lines, value = TRUE)))
  if (!length(res)) {
    cat(sprintf("| %s | %d | %d | %d | %s | failed: %s |\n", kind, n, d, k, build,
                paste(utils::tail(lines, 2), collapse = " ")))
    return(invisible())
  }
  f <- strsplit(res, " ")[[1]]
  mb <- function(b) sprintf("%.0f MB", as.numeric(b) / 1e6)
  cat(sprintf("| %s | %d | %d | %d | %s | %s s | %s s | %s | %s | %s | %s | %s | %s |\n", kind, n,
              d, k, build, f[7], f[8], mb(f[9]), mb(f[10]), f[11], f[12], f[13],
              if (length(same)) same else ""))
}

header <- paste0("| data | n | d | k | build | elapsed | cpu | peak (R heap) | peak (resident) | ",
                 "knn | fallback | cross | identical |\n|---|---:|---:|---:|---|---:|---:|---:|",
                 "---:|---:|---:|---:|---|\n")
cat(sprintf("# %s, R %s, %s, load average %s\n", R.version$platform, getRversion(),
            format(Sys.time(), "%Y-%m-%d %H:%M"),
            paste(tryCatch(readLines("/proc/loadavg"), error = function(e) "?"))))
if (part %in% c("all", "compare")) {
  cat("\n## Dense against neighbours\n\n", header, sep = "")
  for (n in ints("ZTAL_BENCH_N", c(2000L, 5000L, 10000L))) {
    for (d in ints("ZTAL_BENCH_D", c(10L))) {
      for (k in ints("ZTAL_BENCH_K", c(1L, 5L, 10L))) {
        run(n, d, k, "dense")
        run(n, d, k, "neighbours")
      }
    }
  }
}
if (part == "targets") {
  cat("\n## Targets\n\n", header, sep = "")
  target <- function(data, n, d, k, build) {
    kind <<- data
    run(n, d, k, build)
  }
  target("gauss", 100000L, 10L, 5L, "neighbours")
  target("clusters", 100000L, 10L, 5L, "neighbours")
  for (d in c(5L, 10L, 30L, 50L)) {
    target("gauss", 100000L, d, 1L, "neighbours")
    target("gauss", 100000L, d, 1L, "mst_euclid")
  }
  target("gauss", 1000000L, 5L, 5L, "neighbours")
  target("gauss", 10000L, 10L, 100L, "dense")
  target("gauss", 10000L, 10L, 100L, "neighbours")
  for (d in c(10L, 30L)) {
    target("gauss", 100000L, d, 5L, "neighbours")
    target("gauss", 100000L, d, 5L, "neighbours4")
  }
  target("gauss", 100000L, 10L, 0L, "neighbours")
}
if (part == "ratios") {
  # The ratios of the targets side by side in this one process, the builds
  # taking turns, the least of `reps` runs: k = 1 against mst_euclid() (one
  # thread), and k = 100 on 10,000 rows against the dense build, both
  # without layers (the graph as the tests take it).
  .libPaths(c(normalizePath(lib), normalizePath(Sys.getenv("ZTAL_PEER_LIB", ".lib-bench")),
              .libPaths()))
  suppressPackageStartupMessages(library(zTal))
  invisible(quitefastmst::omp_set_num_threads(1L))
  least <- function(reps, ...) {
    calls <- list(...)
    times <- matrix(NA_real_, reps, length(calls))
    for (r in seq_len(reps)) {
      for (j in seq_along(calls)) times[r, j] <- system.time(calls[[j]]())[["elapsed"]]
    }
    apply(times, 2L, min)
  }
  cat("\n## Ratios in one process\n\n| n | d | k | neighbours | peer | peer's time | ratio |\n",
      "|---:|---:|---:|---:|---|---:|---:|\n", sep = "")
  for (d in c(5L, 10L, 30L, 50L)) {
    set.seed(100000L + d)
    x <- make_data("gauss", 100000L, d)
    t <- least(if (d <= 10L) 3L else 1L,
               function() kmst(x, 1, build = "neighbours"),
               function() quitefastmst::mst_euclid(x))
    cat(sprintf("| 100000 | %d | 1 | %.2f s | mst_euclid | %.2f s | %.2f |\n", d, t[1], t[2],
                t[1] / t[2]))
  }
  set.seed(10010L)
  x <- make_data("gauss", 10000L, 10L)
  t <- least(3L, function() suppressMessages(kmst(x, 100, build = "neighbours")),
             function() kmst(x, 100))
  cat(sprintf("| 10000 | 10 | 100 | %.2f s | dense | %.2f s | %.2f |\n", t[1], t[2], t[1] / t[2]))
}
if (part %in% c("all", "large")) {
  cat("\n## Neighbours alone\n\n", header, sep = "")
  for (n in ints("ZTAL_BENCH_N", c(50000L, 100000L))) {
    for (d in ints("ZTAL_BENCH_D", c(10L, 50L))) {
      for (k in ints("ZTAL_BENCH_K", c(1L, 5L, 10L))) run(n, d, k, "neighbours")
    }
  }
}
unlink(out, recursive = TRUE)
