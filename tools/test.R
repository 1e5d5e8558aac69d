# Runs the test suite against the package installed in the checkout's
# library and ends with one line "N passed, N failed, N skipped".
if (!nzchar(Sys.getenv("NOT_CRAN"))) Sys.setenv(NOT_CRAN = "true")
lib <- Sys.getenv("ZTAL_LIB", ".lib")
.libPaths(c(normalizePath(lib), .libPaths()))
suppressPackageStartupMessages({
  library(testthat)
  library(zTal)
})
filter <- Sys.getenv("ZTAL_TEST_FILTER", "")
res <- testthat::test_dir("tests/testthat", package = "zTal",
                          load_package = "installed",
                          filter = if (nzchar(filter)) filter else NULL,
                          reporter = testthat::SummaryReporter$new(),
                          stop_on_failure = FALSE, stop_on_warning = FALSE)
df <- as.data.frame(res)
failed <- sum(df$failed) + sum(df$error)
skipped <- sum(df$skipped)
passed <- sum(df$nb) - sum(df$failed) - skipped - sum(df$warning)
cat(sprintf("%d passed, %d failed, %d skipped\n", passed, failed, skipped))
quit(status = if (failed > 0 || sum(df$warning) > 0) 1 else 0, save = "no")
