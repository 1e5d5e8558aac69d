# What the README tells users, read from the package's sources (skipped
# where the tests run without them, as under R CMD check).

readme_paragraph <- function(pattern) {
  path <- testthat::test_path("..", "..", "README.md")
  if (!file.exists(path)) testthat::skip("README.md is not beside the tests")
  lines <- readLines(path, encoding = "UTF-8")
  at <- grep(pattern, lines)[1]
  blank <- which(!nzchar(trimws(lines)))
  from <- max(c(0L, blank[blank < at])) + 1L
  to <- min(c(length(lines) + 1L, blank[blank > at])) - 1L
  paste(lines[from:to], collapse = " ")
}

test_that("the README names every suggested package and what gTests' discrete test takes", {
  suggests <- utils::packageDescription("zTal")$Suggests
  names <- trimws(sub("\\(.*$", "", strsplit(suggests, ",")[[1]]))
  said <- readme_paragraph("are suggested, not")
  for (p in names) expect_match(said, sprintf("\\b%s\\b", gsub(".", "\\.", p, fixed = TRUE)), info = p)
  # gTests' discrete test compares two samples; more go to gTestsMulti.
  row <- readme_paragraph("g.tests_discrete")
  row <- regmatches(row, regexpr("\\| gTests, discrete data[^|]*\\|[^|]*\\|[^|]*\\|", row))
  expect_match(row, "two samples", fixed = TRUE)
  expect_match(row, "gTestsMulti", fixed = TRUE)
})
