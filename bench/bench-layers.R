# The layer builder on every pass this processor can run: time per layer,
# the reading floor of a layer and their ratio, at n = 4000, 12000 and 16000; then
# five layers against one through the registered routine, and the cost of
# mst_edges(layers = TRUE).
#
#   make bench TOPIC=layers            (Rscript bench/bench-layers.R)
#   make bench TOPIC=layers BASE=<ref> adds the builder as built from <ref>,
#                                      on every path
#
# Each pass is the package's layer builder (src/mst/layers.cpp and its passes,
# src/mst/pass_*.cpp) built with R CMD SHLIB and
# -DZTAL_MST_MAX_LANES=8, 4, 2 or 1 (bench/layers-probe.cpp holds the timing
# code), so every pass is timed in this one process, calls interleaved in a
# new random order each round, medians.  A pass the processor cannot run is
# listed as skipped.  ZTAL_BENCH_QUICK=true: n = 4000 only, fewer rounds.
# Times are CPU time of the R process (the probes: of its thread), not
# elapsed time: the development machine's two cores are shared, and a call
# that waits for a core would otherwise count the wait.
#
# A layer reads the column of every vertex once, in the order in which the
# vertices join the tree; its floor is reading n columns of the working
# matrix front to back in a random order (what the join order looks like to
# the memory: points in random order), on vectors of the pass's width.
source("bench/common.R")
root <- normalizePath(".")
quick <- identical(tolower(Sys.getenv("ZTAL_BENCH_QUICK")), "true")
la <- tryCatch(readLines("/proc/loadavg", warn = FALSE), error = function(e) "")
cat(sprintf("# load average at start: %s\n", paste(strsplit(la, " ")[[1]][1:3], collapse = " ")))

# --- the passes this processor can run ------------------------------------------
info <- tryCatch(readLines("/proc/cpuinfo", warn = FALSE), error = function(e) character(0))
cpu_flags <- strsplit(sub("^[^:]*:", "", grep("^(flags|Features)", info, value = TRUE)[1]),
                      "[[:space:]]+")[[1]]
arch <- R.version$arch
x86 <- arch %in% c("x86_64", "amd64")
paths <- data.frame(
  lanes = c(8L, 4L, 2L, 1L),
  name = c("AVX-512, 8 lanes", "AVX, 4 lanes", if (x86) "SSE2, 2 lanes" else "NEON, 2 lanes",
           "plain, 1 lane"),
  runs = c(x86 && "avx512f" %in% cpu_flags, x86 && "avx" %in% cpu_flags,
           x86 || arch %in% c("aarch64", "arm64"), TRUE),
  why = c("no AVX-512F on this processor", "no AVX on this processor",
          "neither x86-64 nor arm64", ""),
  stringsAsFactors = FALSE)
for (i in which(!paths$runs)) cat(sprintf("# %s: skipped (%s)\n", paths$name[i], paths$why[i]))
paths <- paths[paths$runs, ]

shlib <- function(dir, files, out, cppflags) {
  owd <- setwd(dir)
  on.exit(setwd(owd))
  res <- system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "-o", out, files),
                 stdout = TRUE, stderr = TRUE,
                 env = c(sprintf("PKG_CPPFLAGS='%s'", cppflags), "MAKEFLAGS=-j2"))
  if (!file.exists(out)) {
    message(paste(res, collapse = "\n"))
    stop("could not build ", out, " in ", dir)
  }
  dyn.load(file.path(dir, out))
}

# The builder and its floor, from the sources under `src`: the probe takes
# in the builder (layers.cpp), and the passes, where they stand in files of
# their own (pass_*.cpp), are compiled beside it, each through a file in the
# probe's directory that includes it, so that nothing is written under `src`.
build_probe <- function(src, tag, cppflags) {
  dir <- tempfile(paste0("layers-", tag))
  dir.create(dir)
  writeLines(c(sprintf('#include "%s"', file.path(src, "mst", "layers.cpp")),
               sprintf('#include "%s"', file.path(root, "src", "platform", "page_advice.h")),
               readLines(file.path(root, "bench", "layers-probe.cpp"))),
             file.path(dir, "probe.cpp"))
  passes <- list.files(file.path(src, "mst"), "^pass_.*\\.cpp$")
  for (f in passes) writeLines(sprintf('#include "%s"', file.path(src, "mst", f)), file.path(dir, f))
  shlib(dir, c("probe.cpp", passes), paste0("probe", .Platform$dynlib.ext), cppflags)
}

# The whole package from the sources under `src`, its init routine renamed,
# for the registered routines.
build_package <- function(src, tag, cppflags) {
  dir <- tempfile(paste0("pkg-", tag))
  dir.create(dir)
  file.copy(src, dir, recursive = TRUE)
  s <- file.path(dir, "src")
  init <- file.path(s, "registration", "init.cpp")
  name <- paste0("zTal", tag)
  writeLines(sub("R_init_zTal", paste0("R_init_", name), readLines(init)), init)
  mv <- readLines(file.path(s, "Makevars"))
  objs <- regmatches(paste(mv, collapse = " "),
                     gregexpr("[A-Za-z0-9_/]+\\.o", paste(mv, collapse = " ")))[[1]]
  writeLines(grep("^(CXX_STD|PKG_CXXFLAGS)", mv, value = TRUE), file.path(s, "Makevars"))
  getDLLRegisteredRoutines(shlib(s, sub("\\.o$", ".cpp", objs),
                                 paste0(name, .Platform$dynlib.ext), cppflags))$.Call
}

src_now <- file.path(root, "src")
probes <- list()
for (i in seq_len(nrow(paths))) {
  probes[[paths$name[i]]] <- build_probe(src_now, paths$lanes[i],
                                         sprintf("-DZTAL_MST_MAX_LANES=%d", paths$lanes[i]))
}
call_p <- function(dll, name, ...) .Call(getNativeSymbolInfo(name, dll), ...)
for (nm in names(probes)) {
  got <- call_p(probes[[nm]], "probe_lanes", 4000L)
  want <- paths$lanes[paths$name == nm]
  if (got != want) stop(sprintf("the %s build runs %d lanes", nm, got))
}

base_ref <- Sys.getenv("ZTAL_BENCH_BASE", "")
base_src <- NULL
if (nzchar(base_ref)) {
  base_src <- sources_at(base_ref)
  # The builder as it was, capped at each width as the paths are (a builder
  # from before the width switch runs its widest pass in every one of them).
  for (i in seq_len(nrow(paths))) {
    probes[[sprintf("before (%s): %s", base_ref, paths$name[i])]] <-
      build_probe(base_src, paste0("base", paths$lanes[i]),
                  sprintf("-DZTAL_MST_MAX_LANES=%d", paths$lanes[i]))
  }
}
# The floor of a "before" build is that of the path of the same width.
floor_of <- function(nm) {
  if (nm %in% paths$name) return(nm)
  paths$name[vapply(paths$name, function(p) endsWith(nm, p), TRUE)][1]
}

# --- time per layer and reading floor ---------------------------------------------
sizes <- if (quick) 4000L else c(4000L, 12000L, 16000L)
rows <- list()
p1 <- probes[[1]]
flush <- call_p(p1, "probe_alloc", 2^25, FALSE)  # 256 MB read between timings
for (n in sizes) {
  set.seed(n)
  w <- call_p(p1, "probe_alloc", as.double(n)^2, FALSE)
  call_p(p1, "probe_fill", w, runif(n), runif(n))
  work <- call_p(p1, "probe_alloc", as.double(n)^2, FALSE)
  mask <- call_p(p1, "probe_alloc", as.double(n)^2, TRUE)
  order <- sample.int(n) - 1L
  k <- 2L
  reps <- if (quick) 3L else if (n > 8000) 3L else 7L
  tl <- matrix(NA_real_, reps, length(probes), dimnames = list(NULL, names(probes)))
  tf <- matrix(NA_real_, reps, nrow(paths), dimnames = list(NULL, paths$name))
  for (r in seq_len(reps)) {
    for (nm in sample(names(probes))) {
      call_p(p1, "probe_flush", flush)
      tl[r, nm] <- call_p(probes[[nm]], "probe_layers", w, work, mask, k) / k
      if (nm %in% paths$name) {
        call_p(p1, "probe_flush", flush)
        tf[r, nm] <- call_p(probes[[nm]], "probe_floor", work, order)
      }
    }
  }
  for (nm in names(probes)) {
    fl <- median(tf[, floor_of(nm)])
    rows[[length(rows) + 1L]] <- data.frame(
      pass = nm, n = n, layer_ms = 1e3 * median(tl[, nm]), floor_ms = 1e3 * fl,
      ratio = median(tl[, nm]) / fl, stringsAsFactors = FALSE)
  }
  rm(w, work, mask)
  invisible(gc())
}
tab <- do.call(rbind, rows)
cat("\n| pass | n | time per layer | reading floor | ratio |\n|---|---:|---:|---:|---:|\n")
for (i in seq_len(nrow(tab))) {
  cat(sprintf("| %s | %d | %.1f ms | %.1f ms | %.2f |\n", tab$pass[i], tab$n[i],
              tab$layer_ms[i], tab$floor_ms[i], tab$ratio[i]))
}

# --- five layers against one, through the registered routine -----------------------
n <- 4000L
set.seed(1)
d <- c(stats::dist(cbind(runif(n), runif(n))))
routines <- list()
for (i in seq_len(nrow(paths))) {
  routines[[paths$name[i]]] <- build_package(src_now, paste0("L", paths$lanes[i]),
                                             sprintf("-DZTAL_MST_MAX_LANES=%d", paths$lanes[i]))
}
if (!is.null(base_src)) {
  routines[[paste("before, plain:", base_ref)]] <-
    build_package(base_src, "BasePlain", "-DZTAL_PORTABLE_KERNELS")
}
ks <- c(1L, 2L, 5L)
reps <- if (quick) 3L else 7L
calls <- expand.grid(k = ks, pass = names(routines), stringsAsFactors = FALSE)
tk <- matrix(NA_real_, reps, nrow(calls))
for (r in seq_len(reps)) {
  for (j in sample(nrow(calls))) {
    f <- routines[[calls$pass[j]]]$ztal_mst_exact
    invisible(gc())
    tm <- system.time(.Call(f, d, n, calls$k[j]))
    tk[r, j] <- tm[["user.self"]] + tm[["sys.self"]]
  }
}
med <- apply(tk, 2, median)
cat(sprintf("\nztal_mst_exact at n = %d, CPU time, medians of %d interleaved rounds:\n\n", n, reps))
cat("| pass | k = 1 | k = 2 | k = 5 | k = 5 / k = 1 |\n|---|---:|---:|---:|---:|\n")
for (nm in names(routines)) {
  m <- med[calls$pass == nm]
  cat(sprintf("| %s | %.1f ms | %.1f ms | %.1f ms | %.2f |\n", nm, 1e3 * m[1], 1e3 * m[2],
              1e3 * m[3], m[3] / m[1]))
}

# --- mst_edges(layers = TRUE) --------------------------------------------------------
dd <- structure(d, Size = n, class = "dist")
cat(sprintf("\nmst_edges() at n = %d (installed build), CPU time, medians of %d interleaved rounds:\n\n",
            n, reps))
cat("| k | layers = FALSE | layers = TRUE | ratio |\n|---:|---:|---:|---:|\n")
# k = floor(sqrt(n)) is what change-point scans use; layers = TRUE makes k
# builds of one layer each.
for (k in c(3L, 5L, as.integer(floor(sqrt(n))))) {
  t <- matrix(NA_real_, reps, 2)
  for (r in seq_len(reps)) {
    for (j in sample(2)) {
      invisible(gc())
      tm <- system.time(mst_edges(dd, k, layers = j == 2))
      t[r, j] <- tm[["user.self"]] + tm[["sys.self"]]
    }
  }
  m <- apply(t, 2, median)
  cat(sprintf("| %d | %.1f ms | %.1f ms | %.2f |\n", k, 1e3 * m[1], 1e3 * m[2], m[2] / m[1]))
}
