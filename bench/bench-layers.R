# The layer builder on every pass this processor can run, over codes and over
# doubles: time per layer, the reading floor of each matrix and their ratio,
# at n = 4000, 12000 and 16000, with the weights a layer over codes reads;
# those reads by kind of data; then one more layer through the registered
# routine at n = 4000 and 12000, tied data against the builder as it was, k =
# floor(sqrt(n)) at n = 10,000 and 20,000, and the cost of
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
  writeLines(c("static int probe_read_count = 0;", "static double probe_read_layers[4096];",
               paste("#define MST_LAYER_READS(layer, reads) do { if ((layer) < 4096) {",
                     "probe_read_layers[layer] = (double)(reads); probe_read_count = (layer) + 1;",
                     "} } while (0)"),
               sprintf('#include "%s"', file.path(src, "mst", "layers.cpp")),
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
# Each pass over codes (the package's working matrix where the codes suit the
# input) and over doubles (where they do not, and the builder as it was),
# each against the floor of its own matrix: reading n columns of n codes, or
# of n doubles.  The weights are distances between uniform points in the
# plane, which the codes suit (no two distinct weights share a code, so the
# layers read almost nothing from the input: the reads per layer are shown).
sizes <- if (quick) 4000L else c(4000L, 12000L, 16000L)
rows <- list()
p1 <- probes[[1]]
has_codes <- function(dll) {
  tryCatch({ getNativeSymbolInfo("probe_layers_codes", dll); TRUE }, error = function(e) FALSE)
}
flush <- call_p(p1, "probe_alloc", 2^25, FALSE)  # 256 MB read between timings
for (n in sizes) {
  set.seed(n)
  w <- call_p(p1, "probe_alloc", as.double(n)^2, FALSE)
  call_p(p1, "probe_fill", w, runif(n), runif(n))
  work <- call_p(p1, "probe_alloc", as.double(n)^2, FALSE)
  mask <- call_p(p1, "probe_alloc", as.double(n)^2, TRUE)
  codes <- call_p(p1, "probe_alloc", 4 * as.double(n)^2, TRUE)
  order <- sample.int(n) - 1L
  k <- 2L
  reps <- if (quick) 3L else if (n > 8000) 3L else 7L
  tl <- matrix(NA_real_, reps, length(probes), dimnames = list(NULL, names(probes)))
  tc <- tl
  reads <- setNames(rep(NA_real_, length(probes)), names(probes))
  tf <- matrix(NA_real_, reps, nrow(paths), dimnames = list(NULL, paths$name))
  tfc <- tf
  for (r in seq_len(reps)) {
    for (nm in sample(names(probes))) {
      call_p(p1, "probe_flush", flush)
      tl[r, nm] <- call_p(probes[[nm]], "probe_layers", w, work, mask, k) / k
      if (has_codes(probes[[nm]])) {
        call_p(p1, "probe_flush", flush)
        tc[r, nm] <- call_p(probes[[nm]], "probe_layers_codes", w, codes, k) / k
        reads[nm] <- max(call_p(probes[[nm]], "probe_reads")) / k
      }
      if (nm %in% paths$name) {
        call_p(p1, "probe_flush", flush)
        tf[r, nm] <- call_p(probes[[nm]], "probe_floor", work, order)
        if (has_codes(probes[[nm]])) {
          call_p(p1, "probe_flush", flush)
          tfc[r, nm] <- call_p(probes[[nm]], "probe_floor_codes", codes, order)
        }
      }
    }
  }
  for (nm in names(probes)) {
    fl <- median(tf[, floor_of(nm)])
    flc <- median(tfc[, floor_of(nm)])
    rows[[length(rows) + 1L]] <- data.frame(
      pass = nm, n = n, codes_ms = 1e3 * median(tc[, nm]), floor_codes_ms = 1e3 * flc,
      doubles_ms = 1e3 * median(tl[, nm]), floor_ms = 1e3 * fl, reads = reads[nm],
      stringsAsFactors = FALSE)
  }
  rm(w, work, mask, codes)
  invisible(gc())
}
tab <- do.call(rbind, rows)
cat(paste0("\n| pass | n | over codes | floor of codes | ratio | over doubles | floor of doubles | ",
           "ratio | codes / floor of doubles | weights read per layer |\n",
           "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n"))
ms <- function(x) if (is.na(x)) "" else sprintf("%.1f ms", x)
rt <- function(x) if (is.na(x)) "" else sprintf("%.2f", x)
for (i in seq_len(nrow(tab))) {
  t <- tab[i, ]
  cat(sprintf("| %s | %d | %s | %s | %s | %s | %s | %s | %s | %s |\n", t$pass, t$n, ms(t$codes_ms),
              ms(t$floor_codes_ms), rt(t$codes_ms / t$floor_codes_ms), ms(t$doubles_ms),
              ms(t$floor_ms), rt(t$doubles_ms / t$floor_ms), rt(t$codes_ms / t$floor_ms),
              if (is.na(t$reads)) "" else sprintf("%.0f", t$reads)))
}

# The registered routines of every path, and of the builder as it was.
routines <- list()
for (i in seq_len(nrow(paths))) {
  routines[[paths$name[i]]] <- build_package(src_now, paste0("L", paths$lanes[i]),
                                             sprintf("-DZTAL_MST_MAX_LANES=%d", paths$lanes[i]))
}
routines_now <- function() lapply(routines, function(r) r$ztal_mst_exact)
if (!is.null(base_src)) {
  routines[[paste("before:", paths$name[1])]] <- build_package(base_src, "Base", "")
}
# --- the weights a layer over codes reads, by kind of data ---------------------------
# What the codes leave undecided on tied data, counted by the probe at the
# widest width over codes for every input (ZTAL_MST_CODES; the package takes
# the doubles for most of these: the last column says which matrix it
# chooses).
n <- 4000L
kinds <- list(
  "normal, 3 columns" = function(n) matrix(rnorm(3 * n), n),
  "normal, 3 columns, 2 decimals" = function(n) round(matrix(rnorm(3 * n), n), 2),
  "normal, 3 columns, 1 decimal" = function(n) round(matrix(rnorm(3 * n), n), 1),
  "6 Likert items (1 to 5)" = function(n) matrix(sample(1:5, 6 * n, TRUE), n),
  "20 Likert items" = function(n) matrix(sample(1:5, 20 * n, TRUE), n),
  "12 binary columns" = function(n) matrix(sample(0:1, 12 * n, TRUE), n),
  "4 Poisson(3) counts" = function(n) matrix(rpois(4 * n, 3), n),
  "one column, 2 decimals" = function(n) matrix(round(rnorm(n), 2), n),
  "normal, a fifth of the rows repeated" = function(n) {
    x <- matrix(rnorm(3 * n), n)
    x[sample(n, n / 5), ] <- x[sample(n, n / 5), ]
    x
  })
widest <- names(probes)[1]
# The builder over codes for every input, so that no layer hands over.
counter <- build_probe(src_now, "codes", sprintf("-DZTAL_MST_MAX_LANES=%d -DZTAL_MST_CODES",
                                                 paths$lanes[1]))
codes <- call_p(p1, "probe_alloc", 4 * as.double(n)^2, TRUE)
chooses <- function(d) {
  f <- routines_now()[[widest]]
  out <- tempfile()
  utils::Rprofmem(out, threshold = n^2 / 2)
  .Call(f, d, n, 1L)
  utils::Rprofmem(NULL)
  sizes <- as.numeric(sub(" :.*", "", grep("^[0-9]+ :", readLines(out), value = TRUE)))
  if (any(abs(sizes - 8 * n^2) < 1e4)) "doubles" else "codes"
}
cat(sprintf(paste0("\nWeights read per layer over codes at n = %d, k = 3 (%s; a layer passes ",
                   "over about n^2/2 = %.0f codes):\n\n"), n, widest, n^2 / 2))
cat("| data | layer 1 | layer 2 | layer 3 | per step | the package takes |\n")
cat("|---|---:|---:|---:|---:|---|\n")
for (nm in names(kinds)) {
  set.seed(31)
  x <- kinds[[nm]](n)
  w <- as.matrix(stats::dist(x))
  diag(w) <- Inf
  call_p(counter, "probe_layers_codes", w, codes, 3L)
  r <- diff(c(0, call_p(counter, "probe_reads")))
  d <- c(stats::dist(x))
  cat(sprintf("| %s | %.0f | %.0f | %.0f | %.1f | %s |\n", nm, r[1], r[2], r[3],
              sum(r) / (3 * (n - 1)), if (capabilities("profmem")) chooses(d) else ""))
  rm(w, d)
}
rm(codes)
invisible(gc())

# --- one more layer, through the registered routine -----------------------------------
# k = 1, 2, 5 and 21 at n = 4000 and 12000 on every path, the builder as it
# was (BASE) beside it: what one more layer costs (k = 21 less k = 1, over 20),
# against the floor of reading n columns of n doubles measured above.  Then
# tied data at n = 4000 (which the package builds over doubles), against the
# builder as it was.
ks <- c(1L, 2L, 5L, 21L)
reps <- if (quick) 3L else 7L
time_routines <- function(d, n, which, reps) {
  calls <- expand.grid(k = ks, pass = which, stringsAsFactors = FALSE)
  tk <- matrix(NA_real_, reps, nrow(calls))
  for (r in seq_len(reps)) {
    for (j in sample(nrow(calls))) {
      f <- routines[[calls$pass[j]]]$ztal_mst_exact
      invisible(gc())
      tm <- system.time(.Call(f, d, n, calls$k[j]))
      tk[r, j] <- tm[["user.self"]] + tm[["sys.self"]]
    }
  }
  list(calls = calls, med = apply(tk, 2, median))
}
for (n in if (quick) 4000L else c(4000L, 12000L)) {
  set.seed(1)
  d <- c(stats::dist(cbind(runif(n), runif(n))))
  tm <- time_routines(d, n, names(routines), if (n > 8000) 3L else reps)
  fl <- tab$floor_ms[tab$n == n]
  names(fl) <- tab$pass[tab$n == n]
  cat(sprintf(paste0("\nztal_mst_exact at n = %d (uniform points in the plane), CPU time, ",
                     "medians of interleaved rounds:\n\n"), n))
  cat("| pass | k = 1 | k = 2 | k = 5 | k = 21 | one more layer | floor of doubles | ratio |\n")
  cat("|---|---:|---:|---:|---:|---:|---:|---:|\n")
  for (nm in names(routines)) {
    m <- tm$med[tm$calls$pass == nm]
    more <- (m[4] - m[1]) / 20
    f <- fl[floor_of(nm)]
    cat(sprintf("| %s | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.2f |\n", nm,
                1e3 * m[1], 1e3 * m[2], 1e3 * m[3], 1e3 * m[4], 1e3 * more, f, 1e3 * more / f))
  }
  rm(d)
  invisible(gc())
}
if (!is.null(base_src)) {
  n <- 4000L
  cat(sprintf(paste0("\nztal_mst_exact at n = %d on tied data, widest path, CPU time, ",
                     "medians of %d interleaved rounds:\n\n"), n, reps))
  cat("| data | k = 1 | before | k = 5 | before | k = 21 | before |\n")
  cat("|---|---:|---:|---:|---:|---:|---:|\n")
  for (nm in c("6 Likert items (1 to 5)", "normal, 3 columns, 1 decimal", "12 binary columns")) {
    set.seed(32)
    d <- c(stats::dist(kinds[[nm]](n)))
    tm <- time_routines(d, n, c(paths$name[1], paste("before:", paths$name[1])), reps)
    m <- matrix(tm$med, length(ks))
    cat(sprintf("| %s | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.1f ms |\n", nm,
                1e3 * m[1, 1], 1e3 * m[1, 2], 1e3 * m[3, 1], 1e3 * m[3, 2], 1e3 * m[4, 1],
                1e3 * m[4, 2]))
  }
}

# --- k = floor(sqrt(n)), as change-point scans take it ---------------------------------
# kmst(x, floor(sqrt(n))) is the distances and then this call: time and the
# routine's peak on R's heap (gc), at n = 10,000 and 20,000 (3 normal
# columns), now and as it was.
if (!quick && !is.null(base_src)) {
  cat("\nztal_mst_exact with k = floor(sqrt(n)), 3 normal columns, one call each, CPU time:\n\n")
  cat("| n | k | now | peak | before | peak |\n|---:|---:|---:|---:|---:|---:|\n")
  for (n in c(10000L, 20000L)) {
    set.seed(n)
    d <- dist_exact(matrix(rnorm(3 * n), n))
    k <- as.integer(floor(sqrt(n)))
    one <- function(f) {
      invisible(gc(reset = TRUE))
      before <- gc()[2, 2]
      tm <- system.time(.Call(f, d, n, k))
      c(tm[["user.self"]] + tm[["sys.self"]], (gc()[2, 6] - before) / 1024)
    }
    now <- one(routines[[paths$name[1]]]$ztal_mst_exact)
    was <- one(routines[[paste("before:", paths$name[1])]]$ztal_mst_exact)
    cat(sprintf("| %d | %d | %.1f s | %.2f GB | %.1f s | %.2f GB |\n", n, k, now[1], now[2],
                was[1], was[2]))
    rm(d)
    invisible(gc())
  }
}

# --- mst_edges(layers = TRUE) --------------------------------------------------------
n <- 4000L
set.seed(1)
d <- c(stats::dist(cbind(runif(n), runif(n))))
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
