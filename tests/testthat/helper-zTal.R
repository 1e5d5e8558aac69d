# Shared helpers of the test suite.

# The registered routine objects, called the way the package calls them.
routine <- function(name) get(name, envir = asNamespace("zTal"))
call_routine <- function(name, ...) .Call(routine(name), ...)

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

# The value of the R code `code` (a string) evaluated in a fresh R process
# with zTal attached from this library path, passed back through dput() (so
# calls come back deparsed, as strings): for what depends on the state of
# the process (its heap, its limits).
# `shell` is a command run before R in the same shell (e.g. "ulimit -v N").
in_fresh_r <- function(code, shell = NULL) {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c(sprintf(".libPaths(%s)", paste(deparse(.libPaths()), collapse = "")),
               "suppressPackageStartupMessages(library(zTal))",
               sprintf("dput(local({%s}))", code)), script)
  rscript <- shQuote(file.path(R.home("bin"), "Rscript"))
  command <- paste(c(shell, paste(rscript, "--vanilla", shQuote(script))), collapse = " && ")
  out <- suppressWarnings(system2("sh", c("-c", shQuote(command)), stdout = TRUE, stderr = FALSE))
  eval(parse(text = out))
}

# The value of `expr` without what it prints.
quietly <- function(expr) {
  utils::capture.output(value <- expr)
  value
}

# A call after set.seed(seed), so that the permutations of two calls agree.
seeded <- function(seed, expr_fun) {
  set.seed(seed)
  expr_fun()
}
