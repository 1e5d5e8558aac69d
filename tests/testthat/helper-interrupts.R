# Interrupting a long call: the time limit that R checks where the routines
# poll.  Sourced by the tests (testthat reads helper-*.R) and by the
# reliability tools (tools/reliability/interrupts.R sources this file by its
# path).  Base R only, but for testthat::skip() when the machine is too
# fast for a call to be interrupted.

# Runs `expr` under an elapsed-time limit and reports whether R stopped it
# with the time-limit error before the call returned.
stopped_by_time_limit <- function(expr_fun, seconds = 0.2) {
  returned <- FALSE
  run <- function() {
    setTimeLimit(elapsed = seconds, transient = TRUE)
    on.exit(setTimeLimit(elapsed = Inf))
    expr_fun()
    returned <<- TRUE
  }
  err <- tryCatch({ run(); NULL }, error = function(e) e)
  list(returned = returned,
       message = if (is.null(err)) NA_character_ else conditionMessage(err))
}

# A long call stopped by the time limit, on an input sized on this machine:
# `make(s)` gives a function that makes the call at scale s, and the scales
# are tried in turn until the call, unlimited, takes at least `times` times
# `limit` seconds, twice in a row (a first large call can be several times
# slower than the next ones, which the limited call is like).  The limited
# call then has `limit`, or an eighth of the unlimited time where even the
# largest scale is faster than that: so a slow or loaded machine is still
# inside the call when the limit expires, and a fast one does not finish
# first.  A machine on which the largest input takes under 0.04 s skips the
# test.  The value is that of stopped_by_time_limit(), with the scale used
# and the unlimited time.
stopped_at_scale <- function(make, scales, limit = 0.05, times = 8) {
  timed <- function(run) {
    invisible(gc())
    system.time(run())[["elapsed"]]
  }
  for (s in scales) {
    run <- make(s)
    full <- timed(run)
    if (full >= times * limit) full <- min(full, timed(run))
    if (full >= times * limit) break
  }
  if (full < 0.04)
    testthat::skip(sprintf("the largest input takes %.3f s here, too short to interrupt", full))
  invisible(gc())
  c(stopped_by_time_limit(run, seconds = min(limit, full / times)),
    list(scale = s, full = full))
}
