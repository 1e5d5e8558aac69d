# Interrupts: every routine in the routine tables (of zTal and of the
# nearest-neighbour kernel zTalNearest), on an input large enough
# to run for seconds, is called under an elapsed-time limit.  R raises the
# time-limit error only from an interrupt poll (R_CheckUserInterrupt), so
# the call must end early with that error; R must then still work, and the
# next call of the routine, on a small input, must give the right result.
#
#   Rscript tools/reliability/interrupts.R
#
# Each large input is sized on this machine: starting from a base input,
# unlimited calls are timed and the input is grown (more coordinates, layers
# or rows) until such a call takes a few seconds.  The last unlimited call
# shows that the limited call stopped well before the routine could have
# finished, so that the stop came from a poll inside the routine and not
# from R after the routine had returned.  The neighbour lists poll only in
# their fill pass, about two thirds of the call, hence a bound of 0.6 times
# the unlimited time.  The last line is "interrupts: N passed, N failed"
# (N counts calls).

limit <- 0.4     # seconds allowed to the limited call
target <- 2.5    # seconds that an unlimited call should take at least

root <- Sys.getenv("ZTAL_ROOT", getwd())
lib <- Sys.getenv("ZTAL_LIB", ".lib")
.libPaths(c(normalizePath(lib), .libPaths()))
suppressPackageStartupMessages(library(zTal))
source(file.path(root, "tests", "testthat", "helper-interrupts.R"))
source(file.path(root, "tools", "reliability", "models.R"))
tab <- c(getDLLRegisteredRoutines("zTal")$.Call, getDLLRegisteredRoutines("zTalNearest")$.Call)

set.seed(42)
small_x <- matrix(rnorm(40), 10, 4)
small_dist <- c(stats::dist(small_x))
# Rows (1,2), (1,3), (2,3), (3,4), (4,4), (2,1).
small_edges <- c(1L, 1L, 2L, 3L, 4L, 2L, 2L, 3L, 3L, 4L, 4L, 1L)
# Rows (1,2), (1,3), (2,3), (3,4): one triangle.
small_graph <- c(1L, 1L, 2L, 3L, 2L, 3L, 3L, 4L)

# 5000 random points in the plane: each MST layer takes milliseconds and
# polls once; more layers make a longer call.  (At 3000 points the layers
# over codes are fast enough that the k reaching `target` comes near the
# largest k that builds, about 1050.)
pts <- matrix(runif(5000 * 2), 5000, 2)
pts_dist <- .Call(tab$ztal_dist_exact, c(pts), 5000L, 2L)
pts_dmat <- as.matrix(stats::dist(pts))

# 6000 observations with s coordinates (the distance routines poll once per
# observation); the wide kernels need many coordinates to take seconds.
obs <- function(s) rnorm(6000 * s)
# Neighbour lists: s million rows on 100000 vertices, polled every 65536
# rows of the fill pass.
edges <- function(s) sample.int(100000L, 2e6 * s, TRUE)
# Triangles: s million rows on 200000 vertices, polled every 256 vertices.
graph <- function(s) {
  a <- sample.int(200000L, 1e6 * s, TRUE); b <- sample.int(200000L, 1e6 * s, TRUE)
  keep <- a != b
  c(a[keep], b[keep])
}

# The nearest-neighbour kernel: the index polls before it splits a node of
# 65536 rows or more (s million rows in the plane), the searches before each
# block of queries (s thousand rows in 10 dimensions, their 16 nearest; s
# thousand in 30 dimensions, each row's nearest of the other parity), the
# lists from a dist vector before each block of 64 rows (8000 rows, their q
# = s nearest), the layers before every round (below).
nearest_index <- function(x) .Call(tab$ztal_nearest_index, x, nrow(x), ncol(x), 64L)
knn_rows <- function(s) nearest_index(matrix(rnorm(1000 * s * 10), ncol = 10))
fallback_rows <- function(s) {
  n <- 1000L * as.integer(s)
  list(nearest_index(matrix(rnorm(n * 30), ncol = 30)), seq_len(n), rep_len(1:2, n),
       rep(Inf, n), NULL)
}
lists_dist <- c(stats::dist(matrix(rnorm(8000 * 2), 8000)))
small_index <- nearest_index(small_x)
# The layers of the nearest build poll before every round: 20000 rows in the
# plane, their 15 nearest as candidates, s layers (which soon need the
# fallback).
layer_args <- local({
  ix <- nearest_index(matrix(rnorm(20000 * 2), ncol = 2))
  nb <- .Call(tab$ztal_nearest_knn, ix, NULL, 16L, NULL, FALSE)
  own <- rep(seq_len(20000), 15)
  oth <- c(nb[[1]][, 1:15])
  a <- pmin(own, oth); b <- pmax(own, oth); w <- c(nb[[2]][, 1:15])
  keep <- !duplicated(a * 20001 + b)
  o <- order(w[keep], a[keep], b[keep])
  list(ix, a[keep][o], b[keep][o], w[keep][o], nb[[2]][, 16], rep(Inf, 20000),
       rep(1L, 20000), NULL)
})
small_layers <- local({
  nb <- .Call(tab$ztal_nearest_knn, small_index, NULL, 4L, NULL, FALSE)
  own <- rep(1:10, 3); oth <- c(nb[[1]][, 1:3])
  a <- pmin(own, oth); b <- pmax(own, oth); w <- c(nb[[2]][, 1:3])
  keep <- !duplicated(a * 11 + b)
  o <- order(w[keep], a[keep], b[keep])
  list(small_index, a[keep][o], b[keep][o], w[keep][o], nb[[2]][, 4], rep(Inf, 10), rep(1L, 10),
       NULL, 2L)
})

# The candidate edges poll between their passes and every 65536 rows of
# their per-row sorts: lists of 100000 rows with s neighbours each (rows at
# random, the length a function of the pair, as the edge listed from both
# of its rows must have one length).
candidate_lists <- function(s) {
  n <- 100000L
  q <- as.integer(s)
  v <- rep(seq_len(n), q)
  u <- (v - 1L + sample.int(n - 1L, n * q, TRUE)) %% n + 1L
  w <- ((pmin(u, v) * 131 + pmax(u, v)) %% 100003) / 7
  list(list(matrix(u, n, q)), list(matrix(w, n, q)), q)
}
small_candidates <- local({
  nb <- .Call(tab$ztal_nearest_knn, small_index, NULL, 4L, NULL, FALSE)
  list(list(nb[[1]]), list(nb[[2]]), 3L)
})

# Per routine: variants of a large call, each a function of a size s with a
# base size and a largest size, and the small call that follows.
dist_variant <- function(...) {
  flags <- list(...)
  list(make = function(s) c(list(obs(s), 6000L, as.integer(s)), flags),
       base = 100, max = 4000)
}
CASES <- list(
  ztal_dist_exact = list(
    big = list(default = dist_variant()),
    small = list(small_x, 10L, 4L)),
  ztal_dist_reference = list(
    big = list("plain" = dist_variant(FALSE, FALSE),
               "fused" = dist_variant(TRUE, FALSE),
               "plain, row-major" = dist_variant(FALSE, TRUE),
               "fused, row-major" = dist_variant(TRUE, TRUE)),
    small = list(small_x, 10L, 4L, FALSE, TRUE)),
  ztal_mst_exact = list(
    big = list(default = list(make = function(s) list(pts_dist, 5000L, as.integer(s)),
                              base = 100, max = 1400)),
    small = list(small_dist, 10L, 2L)),
  ztal_mst_matrix = list(
    big = list(default = list(make = function(s) list(pts_dmat, 5000L, as.integer(s)),
                              base = 100, max = 1400)),
    small = list(as.matrix(stats::dist(small_x)), 10L, 2L)),
  ztal_adjacency = list(
    big = list(default = list(make = function(s) list(edges(s), 100000L),
                              base = 10, max = 40)),
    small = list(small_edges, 4L)),
  ztal_graph_x5 = list(
    big = list(default = list(make = function(s) list(200000L, graph(s)),
                              base = 10, max = 30)),
    small = list(4L, small_graph)),
  ztal_nearest_index = list(
    big = list(default = list(make = function(s) list(rnorm(2e6 * s), 1e6 * s, 2L, 64L),
                              base = 1, max = 8)),
    small = list(c(small_x), 10L, 4L, 3L)),
  ztal_nearest_knn = list(
    big = list(default = list(make = function(s) list(knn_rows(s), NULL, 16L, NULL, FALSE),
                              base = 20, max = 120)),
    small = list(small_index, NULL, 3L, NULL, FALSE)),
  ztal_nearest_fallback = list(
    big = list(default = list(make = fallback_rows, base = 10, max = 60)),
    small = list(small_index, 1:10, rep_len(1:3, 10L), rep(Inf, 10), NULL)),
  ztal_nearest_dist = list(
    big = list(default = list(make = function(s) list(lists_dist, 8000L, as.integer(s), NULL),
                              base = 100, max = 7999)),
    small = list(small_dist, 10L, 3L, NULL)),
  ztal_nearest_layers = list(
    big = list(default = list(make = function(s) c(layer_args, list(as.integer(s))),
                              base = 10, max = 400)),
    small = small_layers),
  ztal_nearest_candidates = list(
    big = list(default = list(make = candidate_lists, base = 10, max = 400)),
    small = small_candidates)
)

call_with <- function(sym, a) do.call(.Call, c(list(sym), a))
timed <- function(sym, a) {
  gc()
  system.time(invisible(call_with(sym, a)))[["elapsed"]]
}
limited <- function(sym, a) {
  gc()
  t0 <- proc.time()[["elapsed"]]
  res <- stopped_by_time_limit(function() call_with(sym, a), seconds = limit)
  res$elapsed <- proc.time()[["elapsed"]] - t0
  res
}

passed <- 0L; failed <- 0L
fail <- function(fmt, ...) { cat("FAIL", sprintf(fmt, ...), "\n"); failed <<- failed + 1L }
for (nm in setdiff(names(tab), names(CASES))) fail("routine %s has no interrupt case", nm)
cat(sprintf("%-22s %-18s %6s %9s %9s  %s\n", "routine", "variant", "size", "stopped", "full", "then"))
for (nm in intersect(names(CASES), names(tab))) {
  sym <- tab[[nm]]
  cs <- CASES[[nm]]
  want <- do.call(ROUTINE_MODELS[[nm]]$model, cs$small)
  for (v in names(cs$big)) {
    b <- cs$big[[v]]
    # Size the input: grow it until an unlimited call takes `target`.
    s <- b$base
    repeat {
      a <- b$make(s)
      full <- timed(sym, a)
      if (full >= target || s >= b$max) break
      s <- min(b$max, ceiling(s * max(1.5, 1.2 * target / max(full, 0.01))))
    }
    res <- limited(sym, a)
    rm(a)
    ok <- !res$returned && grepl("time limit", res$message)
    late <- res$elapsed > 0.6 * full
    # R still works, and the routine gives the right result next time.
    after <- tryCatch(call_with(sym, cs$small), error = function(e) e)
    verdict <- judge(nm, want, if (inherits(after, "error"))
      list(kind = "error", message = conditionMessage(after), warnings = character(0))
      else list(kind = "value", value = after, warnings = character(0)))
    sane <- identical(sum(1:10), 55L) && is.matrix(gc())
    cat(sprintf("%-22s %-18s %6g %8.2fs %8.2fs  %s\n", nm, v, s, res$elapsed, full,
                if (is.null(verdict) && sane) "right result" else "WRONG"))
    if (!ok) fail("%s (%s) was not stopped by the time limit: %s", nm, v,
                  if (res$returned) "it returned" else res$message)
    else if (late) fail("%s (%s) stopped only after %.2f s (unlimited %.2f s)", nm, v,
                        res$elapsed, full)
    else if (!is.null(verdict)) fail("%s: the call after the interrupt is wrong: %s", nm, verdict)
    else if (!sane) fail("%s: R misbehaves after the interrupt", nm)
    else passed <- passed + 1L
  }
}
cat(sprintf("interrupts: %d passed, %d failed\n", passed, failed))
quit(status = if (failed > 0L) 1L else 0L, save = "no")
