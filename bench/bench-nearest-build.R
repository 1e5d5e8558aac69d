# kmst(x, k, build = "neighbours") against the dense build, and alone at
# sizes the dense build cannot reach.
#
#   Rscript bench/bench-nearest-build.R            both tables
#   ZTAL_BENCH_PART=compare  the dense build against the neighbours build
#   ZTAL_BENCH_PART=large    the neighbours build alone
#   ZTAL_BENCH_N, ZTAL_BENCH_D, ZTAL_BENCH_K   comma-separated sizes of the
#                            part run (defaults below)
#   ZTAL_BENCH_DATA=gauss|clusters|quakes      the data (default gauss)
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
  rss <- function() {
    s <- grep("^VmHWM", tryCatch(readLines("/proc/self/status"), error = function(e) ""),
              value = TRUE)
    if (length(s)) as.numeric(gsub("[^0-9]", "", s)) * 1024 else NA
  }
  base <- sum(gc(reset = TRUE)[, 2L])
  st <- system.time(g <- suppressMessages(kmst(x, k, layers = TRUE, ties = "fixed",
                                               build = build)))
  t <- st[["elapsed"]]
  cpu <- st[["user.self"]] + st[["sys.self"]]
  peak <- (sum(gc()[, 6L]) - base) * 1024^2
  cost <- attr(g, "neighbours")
  if (build == "dense") {
    saveRDS(g, file.path(Sys.getenv("ZTAL_BENCH_OUT"), sprintf("%s-%d-%d-%d.rds", kind, n, d, k)))
  } else if (file.exists(f <- file.path(Sys.getenv("ZTAL_BENCH_OUT"),
                                        sprintf("%s-%d-%d-%d.rds", kind, n, d, k)))) {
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
if (part %in% c("all", "large")) {
  cat("\n## Neighbours alone\n\n", header, sep = "")
  for (n in ints("ZTAL_BENCH_N", c(50000L, 100000L))) {
    for (d in ints("ZTAL_BENCH_D", c(10L, 50L))) {
      for (k in ints("ZTAL_BENCH_K", c(1L, 5L, 10L))) run(n, d, k, "neighbours")
    }
  }
}
unlink(out, recursive = TRUE)
