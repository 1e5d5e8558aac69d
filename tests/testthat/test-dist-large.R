# Opt-in large test (ZTAL_LARGE_TESTS=true): dist vectors longer than 2^31
# elements.  n = 65,537 observations give n(n-1)/2 = 2,147,516,416 pairs, a
# 17.2 GB result, so positions past 2^31 are written through 64-bit offsets.
# One result at a time: each is freed before the next call.

test_that("distances past 2^31 elements are at their pair's position, by the pair rule", {
  skip_on_cran()
  skip_if_not(identical(Sys.getenv("ZTAL_LARGE_TESTS"), "true"),
              "large tests: set ZTAL_LARGE_TESTS=true (18 GB of memory, a few minutes)")
  n <- 65537L
  L <- as.double(n) * (n - 1) / 2
  expect_gt(L, 2^31)
  set.seed(65537)
  x <- rnorm(n)  # d = 1; every pair has its own distance, so a shifted one shows

  # Position p (1-based, dist order) holds the pair (i, j): i is the row whose
  # first position is the last at or before p.
  first <- cumsum(c(1, (n - 1):2))  # first position of rows 1 .. n-1
  pairs_at <- function(p) {
    i <- findInterval(p, first)
    list(i = i, j = i + (p - first[i]) + 1)
  }
  # The per-pair rule with d = 1: s = 0 + t*t, then its square root.
  rule <- function(p) {
    ij <- pairs_at(p)
    t <- x[ij$j] - x[ij$i]
    sqrt(0 + t * t)
  }
  # The first pairs, every position from 2^20 before 2^31 to the end (the
  # rows on both sides of 2^31 and the last row), and positions spread over
  # the whole vector.
  pos <- sort(unique(c(1:65536, seq(2^31 - 2^20, L), 2^31 - 1, 2^31, 2^31 + 1,
                       floor(stats::runif(1e5, 1, L + 1)))))
  expect_true(any(pos < 2^31) && any(pos > 2^31) && max(pos) == L)
  want <- rule(pos)
  # The rule's positions themselves: the last pair is (n-1, n), 2^31 lies in a row.
  expect_identical(unlist(pairs_at(L)), c(i = n - 1, j = as.double(n)))

  calls <- list(
    exact = function() call_routine("ztal_dist_exact", x, n, 1L),
    "reference, column-major" = function() call_routine("ztal_dist_reference", x, n, 1L, FALSE, FALSE),
    "reference, row-major" = function() call_routine("ztal_dist_reference", x, n, 1L, FALSE, TRUE)
  )
  for (nm in names(calls)) {
    r <- calls[[nm]]()
    expect_equal(length(r), L, info = nm)
    expect_identical(r[pos], want, info = nm)
    rm(r)
    invisible(gc())
  }
})
