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
