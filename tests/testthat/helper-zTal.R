# Shared helpers of the test suite.

# The registered routine objects, called the way the package calls them.
routine <- function(name) get(name, envir = asNamespace("zTal"))
call_routine <- function(name, ...) .Call(routine(name), ...)

# Plain-R per-pair rule: for each pair (i, j), i < j, in dist order,
# s = sum over k of (x[j, k] - x[i, k])^2 accumulated left to right with
# separate rounding of the square and of the sum.  R evaluates every `*` and
# `+` as its own rounded double operation, so this is an independent oracle.
ref_dist <- function(x) {
  n <- nrow(x)
  if (n < 2) return(numeric(0))
  i <- rep.int(seq_len(n - 1), (n - 1):1)
  j <- unlist(lapply(seq_len(n - 1), function(a) (a + 1):n))
  s <- numeric(length(i))
  for (k in seq_len(ncol(x))) {
    t <- x[j, k] - x[i, k]
    s <- s + t * t
  }
  sqrt(s)
}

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

# What `expr` draws: its value and the calls on the display list of a null
# PDF device, in drawing order.
recorded_plot <- function(expr) {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  grDevices::dev.control("enable")
  value <- force(expr)
  list(value = value, calls = grDevices::recordPlot()[[1]])
}

# The calls of the graphics primitive `name` (such as "C_text") among
# recorded calls.
primitive_calls <- function(calls, name) {
  Filter(function(cl) identical(cl[[2]][[1]]$name, name), calls)
}

# Argument `i` of every call of the primitive `name`, as one vector.
primitive_args <- function(calls, name, i) {
  unlist(lapply(primitive_calls(calls, name), function(cl) cl[[2]][[i]]))
}

# The discs or points that plot() drew: the points() call after the empty
# frame (those of the legend come later).
drawn_points <- function(rec) {
  a <- primitive_calls(rec$calls, "C_plotXY")[[2]][[2]]
  list(x = a[[2]]$x, y = a[[2]]$y, pch = a[[4]], col = a[[6]], bg = a[[7]], cex = a[[8]])
}

# The texts that `expr` writes (titles, labels, the legend), in drawing order.
texts <- function(expr) primitive_args(recorded_plot(expr)$calls, "C_text", 3)

# The edges of a picture (its pieces, in drawing order), one row per edge
# in drawing order: where its first piece starts and its last piece ends,
# its colour, width, kind and layer.
picture_edges <- function(e) {
  first <- !duplicated(e$edge)
  last <- !duplicated(e$edge, fromLast = TRUE)
  data.frame(edge = e$edge[first], x0 = e$x[first], y0 = e$y[first], x1 = e$xend[last],
             y1 = e$yend[last], col = e$colour[first], lwd = e$lwd[first],
             kind = as.character(e$kind[first]), layer = e$layer[first], stringsAsFactors = FALSE)
}

# The pieces of the edges of the picture that plot(g, y, ...) draws.
picture_pieces <- function(g, y, ...) {
  zTal:::kmst_picture(g, y, ..., call = quote(plot(g, y)))$edges
}

# A table of refusals: each case is a quoted call and the message it must
# raise, from that very call (the user's), not from a function inside, as a
# classed zTal_error.
expect_refusals <- function(cases, env = parent.frame()) {
  for (cs in cases) {
    err <- tryCatch(eval(cs[[1]], env), error = function(e) e)
    expect_identical(conditionMessage(err), cs[[2]], info = deparse(cs[[1]]))
    expect_identical(conditionCall(err), cs[[1]], info = deparse(cs[[1]]))
    expect_s3_class(err, "zTal_error")
  }
}
