# Shared set-up of the benchmark scripts: the package from the checkout's
# library, and a one-line description of the machine.
lib <- Sys.getenv("ZTAL_LIB", ".lib")
.libPaths(c(normalizePath(lib), .libPaths()))
suppressPackageStartupMessages({
  library(zTal)
  library(bench)
})
cpu_model <- function() {
  info <- tryCatch(readLines("/proc/cpuinfo"), error = function(e) character(0))
  m <- grep("^model name", info, value = TRUE)
  if (length(m)) trimws(sub("^[^:]*:", "", m[1])) else R.version$platform
}
cat(sprintf("# %s, R %s, %s\n", cpu_model(), getRversion(), format(Sys.time(), "%Y-%m-%d")))

# The package sources (src/) as they were at the git commit `ref`, unpacked
# into a new temporary folder; returns the path of that src/.
sources_at <- function(ref) {
  dir <- tempfile("base")
  dir.create(dir)
  tar <- file.path(dir, "src.tar")
  if (system2("git", c("archive", "-o", shQuote(tar), shQuote(ref), "src")) != 0)
    stop("git archive of ", ref, " failed")
  utils::untar(tar, exdir = dir)
  file.path(dir, "src")
}

# The CPU seconds (user + system) of one call of f() in this process, and
# its value: other work on a shared machine does not count.
cpu <- function(f) {
  invisible(gc())
  t <- system.time(value <- f())
  list(time = t[["user.self"]] + t[["sys.self"]], value = value)
}

# The median of 3 such times (the first alone for calls over 10 s), short
# calls timed in batches of about 0.2 s.
timed <- function(f) {
  first <- cpu(f)
  if (first$time > 10) return(first)
  reps <- if (first$time < 0.2) ceiling(0.2 / max(first$time, 0.001)) else 1
  batch <- function() cpu(function() for (i in seq_len(reps)) f())$time / reps
  list(time = stats::median(c(batch(), batch(), batch())), value = first$value)
}
