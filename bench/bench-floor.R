# The floor table: each of the six routines at two sizes against the floor
# that this machine sets for it, and the peers side by side in the same run.
#
#   make bench                          (this script; about 10 minutes)
#   make bench BASE=<git ref>           (adds the routines as built from that
#                                        commit, timed in the same process)
#   ZTAL_BENCH_QUICK=true make bench    (smaller sizes, a minute or two)
#
# A floor is what the machine cannot go below for the work a routine has to
# do, measured here and now by bench/mem-floors.cpp and bench/fp-limits.c:
#   arithmetic  pair-coordinates x the time per lane of the plain distance
#               step on the widest vectors the processor has;
#   memory      bytes that must be read and written at the measured read and
#               write bandwidth, plus fresh memory at the measured cost of
#               its first touch (page faults and the kernel's zeroing);
#   random      accesses that land at random places of an array (a graph's
#               per-vertex arrays, its scattered lists) at the measured cost
#               of one independent random access in an array of that size;
#   allocation  the measured time R takes to allocate the same list of
#               vectors (neighbour lists only).
# The distance routines are bound by the larger of arithmetic and memory
# (the two overlap); the other routines by the sum of their parts (they come
# in passes).  "ratio" is time / floor.
#
# Times are medians of calls interleaved with the peers' calls in a random
# order (a new one in every round), with a garbage collection before each
# call, so that the load of a shared machine falls on all of them alike.
source(file.path("bench", "common.R"))
peer_lib <- normalizePath(Sys.getenv("ZTAL_PEER_LIB", ".lib-bench"), mustWork = FALSE)
if (dir.exists(peer_lib)) .libPaths(c(.libPaths()[1], peer_lib, .libPaths()[-1]))
have <- function(p) requireNamespace(p, quietly = TRUE)
quick <- identical(tolower(Sys.getenv("ZTAL_BENCH_QUICK")), "true")
started <- Sys.time()
load_avg <- function() {
  la <- tryCatch(readLines("/proc/loadavg", warn = FALSE), error = function(e) "")
  paste(strsplit(la, " ")[[1]][1:3], collapse = " ")
}
cat(sprintf("# load average at start: %s (2 shared cores: medians of interleaved calls)\n", load_avg()))

# --- probes -------------------------------------------------------------------
build_probe <- function(file) {
  dir <- tempfile("probe")
  dir.create(dir)
  file.copy(file.path("bench", file), dir)
  so <- file.path(dir, sub("\\.(c|cpp)$", .Platform$dynlib.ext, file))
  # The package's platform headers (the page advice) on the include path.
  platform <- normalizePath(file.path("src", "platform"))
  out <- system2(file.path(R.home("bin"), "R"),
                 c("CMD", "SHLIB", "-o", shQuote(so), shQuote(file.path(dir, file))),
                 env = sprintf("PKG_CPPFLAGS=%s", shQuote(paste0("-I", platform))),
                 stdout = TRUE, stderr = TRUE)
  if (!file.exists(so)) {
    message(paste(out, collapse = "\n"))
    stop("could not build bench/", file)
  }
  dyn.load(so)
}
mem_dll <- build_probe("mem-floors.cpp")
fp_dll <- build_probe("fp-limits.c")
probe <- function(dll, name, ...) .Call(getNativeSymbolInfo(name, dll), ...)

mem <- probe(mem_dll, "mem_floors", 256, 7L)
fp <- probe(fp_dll, "fp_limits")
lanes <- fp[c("plain8", "plain4", "plain2", "plain1")]
step_ns <- min(lanes, na.rm = TRUE)
random_ns <- function(bytes) {
  # Independent random reads and stores of 4-byte integers in `bytes`.
  r <- probe(mem_dll, "mem_random", max(bytes, 4096) / 2^20, 4e6, 3L)
  c(read = r[1], write = r[2])
}
cat(sprintf(paste0("# machine: read %.1f GB/s, write %.1f GB/s, first touch of fresh memory",
                   " %.3f ns/byte (huge pages) / %.3f ns/byte (4 KiB pages),",
                   " plain distance step %.3f ns per lane (%d lanes)\n"),
            mem[["read"]], mem[["write"]], mem[["zero_huge"]], mem[["zero_4k"]], step_ns,
            c(8L, 4L, 2L, 1L)[which.min(lanes)]))
R_bw <- mem[["read"]] * 1e9
W_bw <- mem[["write"]] * 1e9
zh <- mem[["zero_huge"]] * 1e-9

# --- the routines, now and (optionally) as built from BASE ---------------------
z <- asNamespace("zTal")
base_ref <- Sys.getenv("ZTAL_BENCH_BASE", "")
base <- NULL
if (nzchar(base_ref)) {
  src <- sources_at(base_ref)
  init <- file.path(src, "registration", "init.cpp")
  writeLines(sub("R_init_zTal", "R_init_zTalBase", readLines(init)), init)
  mv <- readLines(file.path(src, "Makevars"))
  objs <- regmatches(paste(mv, collapse = " "),
                     gregexpr("[A-Za-z0-9_/]+\\.o", paste(mv, collapse = " ")))[[1]]
  writeLines(grep("^(CXX_STD|PKG_CXXFLAGS)", mv, value = TRUE), file.path(src, "Makevars"))
  owd <- setwd(src)
  out <- system2(file.path(R.home("bin"), "R"),
                 c("CMD", "SHLIB", "-o", paste0("zTalBase", .Platform$dynlib.ext),
                   sub("\\.o$", ".cpp", objs)), stdout = TRUE, stderr = TRUE)
  setwd(owd)
  so <- file.path(src, paste0("zTalBase", .Platform$dynlib.ext))
  if (!file.exists(so)) {
    message(paste(out, collapse = "\n"))
    stop("could not build ", base_ref)
  }
  base <- getDLLRegisteredRoutines(dyn.load(so))$.Call
  cat(sprintf("# before: the routines as built from %s\n", base_ref))
}

# --- timing -------------------------------------------------------------------
# Median seconds of each function, calls interleaved in a new random order
# in every round.  The order matters on a virtual machine: the first large
# allocation after a large block was given back to the system pays for the
# host's faults too, and a fixed (or rotating) order would put the same
# routine after the same large peer every time.
time_all <- function(fs, reps) {
  fs <- Filter(Negate(is.null), fs)
  t <- matrix(NA_real_, reps, length(fs), dimnames = list(NULL, names(fs)))
  for (r in seq_len(reps)) {
    for (m in sample(names(fs))) {
      invisible(gc())
      t0 <- bench::hires_time()
      fs[[m]]()
      t[r, m] <- bench::hires_time() - t0
    }
  }
  apply(t, 2, stats::median)
}
# A slow peer timed once (or not at all past `limit` seconds of one call).
time_once <- function(f) {
  invisible(gc())
  t0 <- bench::hires_time()
  f()
  bench::hires_time() - t0
}

floors <- list()
peers <- list()
add_floor <- function(routine, size, time, parts, bound, how, before = NA_real_) {
  fl <- if (identical(bound, "max")) max(parts) else sum(parts)
  bound_by <- if (identical(bound, "max")) names(parts)[which.max(parts)] else
    paste(names(parts)[parts >= 0.1 * fl], collapse = " + ")
  floors[[length(floors) + 1]] <<- data.frame(
    routine = routine, size = size, time = time, before = before, floor = fl,
    bound = bound_by, how = how, ratio = time / fl, stringsAsFactors = FALSE)
}
add_peers <- function(case, times, ref) {
  for (m in names(times)) {
    peers[[length(peers) + 1]] <<- data.frame(
      case = case, method = m, time = times[[m]], vs = times[[m]] / times[[ref]],
      stringsAsFactors = FALSE)
  }
}
set.seed(20261216)
ms <- function(s) ifelse(is.na(s), "-", ifelse(s >= 1, sprintf("%.2f s", s), sprintf("%.1f ms", 1e3 * s)))

# --- distances ----------------------------------------------------------------
dist_cases <- if (quick) list(c(2000, 64), c(4000, 8)) else list(c(4000, 64), c(10000, 8))
for (cs in dist_cases) {
  n <- cs[1]
  d <- cs[2]
  set.seed(n + d)
  x <- matrix(rnorm(n * d), n, d)
  P <- n * (n - 1) / 2
  big <- P * d > 1e9
  fs <- list(
    ztal_dist_exact = function() .Call(z$ztal_dist_exact, x, n, d),
    ztal_dist_reference = function() .Call(z$ztal_dist_reference, x, n, d, FALSE, FALSE),
    before_exact = if (!is.null(base)) function() .Call(base$ztal_dist_exact, x, n, d),
    before_reference = if (!is.null(base)) function() .Call(base$ztal_dist_reference, x, n, d, FALSE, FALSE),
    `stats::dist` = function() stats::dist(x),
    `Rfast::Dist` = if (have("Rfast")) function() Rfast::Dist(x),
    `parDist, 1 thread` = if (have("parallelDist")) function() parallelDist::parDist(x, threads = 1),
    `parDist, 2 threads` = if (have("parallelDist")) function() parallelDist::parDist(x, threads = 2),
    `proxy::dist` = if (have("proxy")) function() proxy::dist(x, method = "Euclidean"))
  t <- time_all(fs, if (big) 5L else 7L)
  parts <- c(arithmetic = P * d * step_ns * 1e-9, memory = P * 8 / W_bw + P * 8 * zh)
  how <- sprintf("%.3g pair-coords x %.3f ns; %.0f MB result written + first touch", P * d,
                 step_ns, P * 8 / 1e6)
  size <- sprintf("n = %d, d = %d", n, d)
  add_floor("ztal_dist_exact", size, t[["ztal_dist_exact"]], parts, "max", how,
            if (!is.null(base)) t[["before_exact"]] else NA)
  # The reference routine's loop is fixed: four partners on two two-lane
  # sums, whatever the processor offers, so its arithmetic floor is the
  # two-lane step.
  ref_step <- if (is.na(lanes[["plain2"]])) step_ns else lanes[["plain2"]]
  add_floor("ztal_dist_reference", size, t[["ztal_dist_reference"]],
            c(arithmetic = P * d * ref_step * 1e-9, memory = parts[["memory"]]), "max",
            sprintf("%.3g pair-coords x %.3f ns (its two-lane loop); %.0f MB result written + first touch",
                    P * d, ref_step, P * 8 / 1e6),
            if (!is.null(base)) t[["before_reference"]] else NA)
  add_peers(paste("distances,", size), t[!grepl("^before", names(t))], "ztal_dist_exact")
  cat(sprintf("# distances %s done (%.0f s)\n", size, as.numeric(difftime(Sys.time(), started, units = "secs"))))
  rm(x)
}

# --- k-MST --------------------------------------------------------------------
# The k-MST routines over their working matrix of four-byte codes (what the
# bench's distances between random points take): the input read once, the
# codes written and touched fresh, and each layer reading 4 bytes a pair.
mst_floor <- function(n, k, matrix_input) {
  P <- n * (n - 1) / 2
  parts <- c(
    input = (if (matrix_input) 8 * n^2 else 8 * P) / R_bw,
    scratch = 4 * n^2 / W_bw + 4 * n^2 * zh,
    layers = k * 4 * P / R_bw)
  if (matrix_input) parts["result"] <- 8 * n^2 / W_bw + 8 * n^2 * zh
  parts
}
mst_how <- function(matrix_input) {
  paste0(if (matrix_input) "8n^2 B read" else "8 B/pair read",
         "; 4n^2 B of codes written + first touch; k x 4 B/pair read by the layers",
         if (matrix_input) "; 8n^2 B result written + first touch" else "")
}
mst_cases <- if (quick) c(2000, 3000) else c(4000, 8000)
for (n in mst_cases) {
  set.seed(n)
  x <- matrix(runif(2 * n), n, 2)
  dd <- stats::dist(x)
  dv <- c(dd)
  full <- as.matrix(dd)
  dimnames(full) <- NULL
  for (k in if (n == mst_cases[1]) c(1L, 5L) else 1L) {
    fs <- list(
      ztal_mst_exact = function() .Call(z$ztal_mst_exact, dv, n, k),
      ztal_mst_matrix = function() .Call(z$ztal_mst_matrix, full, n, k),
      before_exact = if (!is.null(base)) function() .Call(base$ztal_mst_exact, dv, n, k),
      before_matrix = if (!is.null(base)) function() .Call(base$ztal_mst_matrix, full, n, k),
      `vegan::spantree` = if (k == 1 && have("vegan")) function() vegan::spantree(dd),
      `dist_exact + mst_edges (raw data)` = if (k == 1) function() mst_edges(dist_exact(x), 1),
      `genieclust::mst (raw data)` = if (k == 1 && have("genieclust")) function() genieclust::mst(x))
    t <- time_all(fs, if (n > 5000) 5L else 11L)
    # ade4 runs for tens of seconds at these sizes: once, at the first size.
    if (n == mst_cases[1] && have("ade4")) {
      t[["ade4::mstree"]] <- time_once(function() ade4::mstree(dd, ngmax = k))
    }
    size <- sprintf("n = %d, k = %d", n, k)
    add_floor("ztal_mst_exact", size, t[["ztal_mst_exact"]], mst_floor(n, k, FALSE), "sum",
              mst_how(FALSE), if (!is.null(base)) t[["before_exact"]] else NA)
    add_floor("ztal_mst_matrix", size, t[["ztal_mst_matrix"]], mst_floor(n, k, TRUE), "sum",
              mst_how(TRUE), if (!is.null(base)) t[["before_matrix"]] else NA)
    add_peers(paste("k-MST,", size), t[!grepl("^before", names(t))], "ztal_mst_exact")
    cat(sprintf("# k-MST %s done (%.0f s)\n", size, as.numeric(difftime(Sys.time(), started, units = "secs"))))
  }
  rm(dd, dv, full)
}

# --- graph routines -------------------------------------------------------------
# Uniform random simple graphs, mean degree 16, vertex numbers and rows in
# random order.
random_graph <- function(m) {
  n <- as.integer(m / 8)
  a <- sample.int(n, 1.1 * m, TRUE)
  b <- sample.int(n, 1.1 * m, TRUE)
  keep <- which(a != b & !duplicated(pmin(a, b) * (n + 1) + pmax(a, b)))[seq_len(m)]
  list(e = cbind(a[keep], b[keep]), n = n)
}
graph_cases <- if (quick) c(2e5, 1e6) else c(2e6, 1e7)
suppressPackageStartupMessages(library(igraph))
igraph_options(return.vs.es = FALSE)
for (m in graph_cases) {
  set.seed(m)
  g <- random_graph(m)
  e <- g$e
  n <- g$n
  storage.mode(e) <- "integer"
  ev <- c(e)
  fs <- list(
    ztal_adjacency = function() .Call(z$ztal_adjacency, ev, n),
    ztal_graph_x5 = function() .Call(z$ztal_graph_x5, n, ev),
    before_adjacency = if (!is.null(base)) function() .Call(base$ztal_adjacency, ev, n),
    before_x5 = if (!is.null(base)) function() .Call(base$ztal_graph_x5, n, ev))
  t <- time_all(fs, if (m > 5e6) 5L else 11L)
  reps_ig <- if (m > 5e6) 1L else 3L
  ig <- list(
    `igraph as_adj_list(graph_from_edgelist)` = function() as_adj_list(graph_from_edgelist(e, directed = FALSE)),
    `igraph count_triangles(graph_from_edgelist)` = function() sum(count_triangles(graph_from_edgelist(e, directed = FALSE))))
  t <- c(t, time_all(ig, reps_ig))
  stopifnot(.Call(z$ztal_graph_x5, n, ev) == ig[[2]]())

  # Floor parts.  Degrees and the orientation of every row by (degree,
  # vertex number), as the graph count does, to count its random accesses.
  deg <- tabulate(ev, n)
  a <- e[, 1]
  b <- e[, 2]
  a_first <- deg[a] < deg[b] | (deg[a] == deg[b] & a < b)
  src <- ifelse(a_first, a, b)
  tgt <- ifelse(a_first, b, a)
  outdeg <- tabulate(src, n)
  lookups <- sum(as.numeric(outdeg[tgt]))
  r_vert <- random_ns(4 * n)      # per-vertex int arrays
  r_lists <- random_ns(16 * m)    # the neighbour lists' doubles
  r_out <- random_ns(4 * m)       # the graph count's out-neighbour array
  alloc <- probe(mem_dll, "alloc_lists", as.integer(deg), 3L)
  size <- sprintf("m = %.0e rows, n = %d", m, n)
  add_floor("ztal_adjacency", size, t[["ztal_adjacency"]],
            c(sequential = 2 * 8 * m / R_bw + 16 * m / W_bw,
              allocation = alloc,
              random = 2 * m * r_vert[["write"]] * 1e-9 + 2 * m * r_lists[["write"]] * 1e-9),
            "sum", "edges read twice, lists written; n lists allocated; 2 random stores per row into degrees and lists",
            if (!is.null(base)) t[["before_adjacency"]] else NA)
  add_floor("ztal_graph_x5", size, t[["ztal_graph_x5"]],
            c(sequential = 3 * 8 * m / R_bw + 4 * m / W_bw + 4 * m / R_bw,
              random = (2 * m + 4 * m) * r_vert[["read"]] * 1e-9 + m * r_out[["write"]] * 1e-9 +
                (m + lookups) * r_vert[["read"]] * 1e-9),
            "sum", sprintf("edges read 3 times; degrees and orientation: 6 random reads per row; %.3g mark tests", lookups),
            if (!is.null(base)) t[["before_x5"]] else NA)
  tt <- t[!grepl("^before", names(t))]
  add_peers(paste("neighbour lists,", size), tt[c("ztal_adjacency", names(ig)[1])], "ztal_adjacency")
  add_peers(paste("graph count,", size), tt[c("ztal_graph_x5", names(ig)[2])], "ztal_graph_x5")
  cat(sprintf("# graphs %s done (%.0f s)\n", size, as.numeric(difftime(Sys.time(), started, units = "secs"))))
  rm(g, e, ev)
}

# --- tables ----------------------------------------------------------------------
fl <- do.call(rbind, floors)
cat("\n## Floor table\n\n")
with_before <- !all(is.na(fl$before))
cat(if (with_before) "| routine | size | time | before | floor | bound by | floor from | ratio |\n|---|---|---:|---:|---:|---|---|---:|\n" else
      "| routine | size | time | floor | bound by | floor from | ratio |\n|---|---|---:|---:|---|---|---:|\n")
for (i in seq_len(nrow(fl))) {
  r <- fl[i, ]
  cat(sprintf("| %s | %s | %s |%s %s | %s | %s | %.2f |\n", r$routine, r$size, ms(r$time),
              if (with_before) paste0(" ", ms(r$before), " |") else "", ms(r$floor), r$bound, r$how, r$ratio))
}
pe <- do.call(rbind, peers)
cat("\n## Peers (median time; 'x zTal' = time / the zTal routine's time, above 1 is slower)\n")
for (cs in unique(pe$case)) {
  cat(sprintf("\n%s\n\n| method | time | x zTal |\n|---|---:|---:|\n", cs))
  p <- pe[pe$case == cs, ]
  for (i in seq_len(nrow(p))) cat(sprintf("| %s | %s | %.2f |\n", p$method[i], ms(p$time[i]), p$vs[i]))
}
if (!have("Rfast") || !have("parallelDist")) {
  cat("\n(Rfast or parallelDist missing: `make bench` builds them into .lib-bench)\n")
}
cat(sprintf("\n# load average at end: %s; total %.0f s\n", load_avg(),
            as.numeric(difftime(Sys.time(), started, units = "secs"))))
