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
