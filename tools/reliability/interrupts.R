# Interrupts: every routine in the routine table, on an input large enough
# to run for seconds, is called under an elapsed-time limit.  R raises the
# time-limit error only from an interrupt poll (R_CheckUserInterrupt), so
# the call must end early with that error; R must then still work, and the
# next call of the routine, on a small input, must give the right result.
#
#   Rscript tools/reliability/interrupts.R [--no-calibrate]
#
# Each large call is also run once without the limit, to show that the
# limited call stopped well before the routine could have finished (so the
# stop came from a poll inside the routine, not from R after the routine
# had returned).  The neighbour lists poll only in their fill pass, which
# makes up about two thirds of the call.  --no-calibrate skips those runs and only bounds the stop time.
# The last line is "interrupts: N passed, N failed" (N counts calls).

args <- commandArgs(trailingOnly = TRUE)
calibrate <- !("--no-calibrate" %in% args)
limit <- 0.4

root <- Sys.getenv("ZTAL_ROOT", getwd())
lib <- Sys.getenv("ZTAL_LIB", ".lib")
.libPaths(c(normalizePath(lib), .libPaths()))
suppressPackageStartupMessages(library(zTal))
source(file.path(root, "tests", "testthat", "helper-zTal.R"))
source(file.path(root, "tools", "reliability", "models.R"))
tab <- getDLLRegisteredRoutines("zTal")$.Call

set.seed(42)
big_x <- matrix(rnorm(6000 * 150), 6000, 150)
small_x <- matrix(rnorm(40), 10, 4)
# A dist vector and a full matrix of 3000 random points in the plane; each
# MST layer takes a few milliseconds and polls once, and 400 layers fit.
pts <- matrix(runif(3000 * 2), 3000, 2)
big_dist <- .Call(tab$ztal_dist_exact, c(pts), 3000L, 2L)
big_dmat <- as.matrix(stats::dist(pts))
small_dist <- c(stats::dist(small_x))
# Neighbour lists: 20 million rows polled every 65536 rows.
big_edges <- c(sample.int(100000L, 2e7, TRUE), sample.int(100000L, 2e7, TRUE))
# Triangles: 10 million rows on 200000 vertices, polled every 256 vertices.
big_graph <- local({
  a <- sample.int(200000L, 1e7, TRUE); b <- sample.int(200000L, 1e7, TRUE)
  keep <- a != b
  c(a[keep], b[keep])
})
# Rows (1,2), (1,3), (2,3), (3,4), (4,4), (2,1).
small_edges <- c(1L, 1L, 2L, 3L, 4L, 2L, 2L, 3L, 3L, 4L, 4L, 1L)
# Rows (1,2), (1,3), (2,3), (3,4): one triangle.
small_graph <- c(1L, 1L, 2L, 3L, 2L, 3L, 3L, 4L)

# Per routine: named variants of a large call and the small follow-up call.
CASES <- list(
  ztal_dist_exact = list(
    big = list(default = list(big_x, 6000L, 150L)),
    small = list(small_x, 10L, 4L)),
  ztal_dist_reference = list(
    big = list("plain" = list(big_x, 6000L, 150L, FALSE, FALSE),
               "fused" = list(big_x, 6000L, 150L, TRUE, FALSE),
               "plain, row-major" = list(big_x, 6000L, 150L, FALSE, TRUE),
               "fused, row-major" = list(big_x, 6000L, 150L, TRUE, TRUE)),
    small = list(small_x, 10L, 4L, FALSE, TRUE)),
  ztal_mst_exact = list(
    big = list(default = list(big_dist, 3000L, 400L)),
    small = list(small_dist, 10L, 2L)),
  ztal_mst_matrix = list(
    big = list(default = list(big_dmat, 3000L, 400L)),
    small = list(as.matrix(stats::dist(small_x)), 10L, 2L)),
  ztal_adjacency = list(
    big = list(default = list(big_edges, 100000L)),
    small = list(small_edges, 4L)),
  ztal_graph_x5 = list(
    big = list(default = list(200000L, big_graph)),
    small = list(4L, small_graph))
)

run <- function(sym, a) {
  t0 <- proc.time()[["elapsed"]]
  res <- stopped_by_time_limit(function() do.call(.Call, c(list(sym), a)), seconds = limit)
  res$elapsed <- proc.time()[["elapsed"]] - t0
  res
}

passed <- 0L; failed <- 0L
fail <- function(fmt, ...) { cat("FAIL", sprintf(fmt, ...), "\n"); failed <<- failed + 1L }
for (nm in setdiff(names(tab), names(CASES))) fail("routine %s has no interrupt case", nm)
cat(sprintf("%-22s %-18s %9s %9s  %s\n", "routine", "variant", "stopped", "full", "then"))
for (nm in intersect(names(CASES), names(tab))) {
  sym <- tab[[nm]]
  cs <- CASES[[nm]]
  want <- do.call(ROUTINE_MODELS[[nm]]$model, cs$small)
  for (v in names(cs$big)) {
    a <- cs$big[[v]]
    gc()
    res <- run(sym, a)
    full <- NA_real_
    if (calibrate) {
      full <- system.time(invisible(do.call(.Call, c(list(sym), a))))[["elapsed"]]
    }
    ok <- !res$returned && grepl("time limit", res$message)
    late <- if (calibrate) res$elapsed > 0.6 * full else res$elapsed > limit + 3
    # R still works, and the routine gives the right result next time.
    after <- tryCatch(do.call(.Call, c(list(sym), cs$small)), error = function(e) e)
    verdict <- judge(nm, want, if (inherits(after, "error"))
      list(kind = "error", message = conditionMessage(after), warnings = character(0))
      else list(kind = "value", value = after, warnings = character(0)))
    sane <- identical(sum(1:10), 55L) && is.matrix(gc())
    cat(sprintf("%-22s %-18s %8.2fs %8ss  %s\n", nm, v, res$elapsed,
                if (is.na(full)) "-" else sprintf("%.2f", full),
                if (is.null(verdict) && sane) "right result" else "WRONG"))
    if (!ok) fail("%s (%s) was not stopped by the time limit: %s", nm, v,
                  if (res$returned) "it returned" else res$message)
    else if (late) fail("%s (%s) stopped only after %.2f s (full run %.2f s)", nm, v,
                        res$elapsed, full)
    else if (!is.null(verdict)) fail("%s: the call after the interrupt is wrong: %s", nm, verdict)
    else if (!sane) fail("%s: R misbehaves after the interrupt", nm)
    else passed <- passed + 1L
  }
}
cat(sprintf("interrupts: %d passed, %d failed\n", passed, failed))
quit(status = if (failed > 0L) 1L else 0L, save = "no")
