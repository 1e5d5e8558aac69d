# Both distance routines: ztal_dist_exact(x, n, d) and
# ztal_dist_reference(x, n, d, use_fma, row_major).

flags <- expand.grid(use_fma = c(FALSE, TRUE), row_major = c(FALSE, TRUE))

exact <- function(x, n = nrow(x), d = ncol(x)) call_routine("ztal_dist_exact", x, n, d)
reference <- function(x, use_fma = FALSE, row_major = FALSE, n = nrow(x), d = ncol(x)) {
  call_routine("ztal_dist_reference", x, n, d, use_fma, row_major)
}

test_that("every failed argument check gives the one input message, in order", {
  x <- matrix(as.double(1:6), 3, 2)
  bad <- list(
    list(x = 1:6, n = 3L, d = 2L, why = "integer data (exact only)"),
    list(x = as.logical(1:6), n = 3L, d = 2L, why = "logical data"),
    list(x = as.character(1:6), n = 3L, d = 2L, why = "character data"),
    list(x = as.list(1:6), n = 3L, d = 2L, why = "a list"),
    list(x = NULL, n = 3L, d = 2L, why = "NULL"),
    list(x = c(x), n = 1L, d = 6L, why = "n = 1"),
    list(x = numeric(0), n = 0L, d = 2L, why = "n = 0"),
    list(x = c(x), n = -3L, d = -2L, why = "negative n"),
    list(x = c(x), n = NA_integer_, d = 2L, why = "missing n"),
    list(x = c(x), n = 3L, d = 0L, why = "d = 0"),
    list(x = c(x), n = 3L, d = NA_integer_, why = "missing d"),
    list(x = c(x, 7), n = 3L, d = 2L, why = "length n*d + 1"),
    list(x = c(x)[-1], n = 3L, d = 2L, why = "length n*d - 1"),
    list(x = c(NA, x), n = 3L, d = 2L, why = "wrong length beats NA data"),
    list(x = c(Inf, 1:5), n = 0L, d = 2L, why = "bad n beats Inf data")
  )
  for (b in bad) {
    expect_error(exact(b$x, b$n, b$d), "^Invalid finite distance input$", info = b$why)
    if (!is.integer(b$x)) {
      for (f in seq_len(nrow(flags))) {
        expect_error(reference(b$x, flags$use_fma[f], flags$row_major[f], b$n, b$d),
                     "^Invalid finite distance input$", info = b$why)
      }
    }
  }
})

test_that("a missing flag is refused by the reference routine even on valid data", {
  x <- matrix(c(0, 3, 6, 0, 4, 8), 3, 2)
  for (na in list(NA, NA_integer_, "maybe", NULL, character(0))) {
    expect_error(reference(x, use_fma = na), "^Invalid finite distance input$")
    expect_error(reference(x, row_major = na), "^Invalid finite distance input$")
  }
  # Read as a logical, not by type: 0/1 and "TRUE" are fine.
  expect_equal(reference(x, use_fma = 1L, row_major = "TRUE"), c(5, 10, 5))
})

test_that("non-finite data: an error from the exact routine, NULL from the reference", {
  base <- matrix(c(0, 3, 6, 0, 4, 8), 3, 2)
  for (v in list(NA_real_, NaN, Inf, -Inf)) {
    for (pos in c(1L, 4L, 6L)) {
      x <- base
      x[pos] <- v
      expect_error(exact(x), "^Distance fast path requires finite data$")
      for (f in seq_len(nrow(flags))) {
        expect_null(reference(x, flags$use_fma[f], flags$row_major[f]))
      }
    }
  }
  xi <- matrix(c(0L, 3L, 6L, 0L, 4L, NA), 3, 2)
  for (f in seq_len(nrow(flags))) {
    expect_null(reference(xi, flags$use_fma[f], flags$row_major[f]))
  }
})

test_that("small worked cases hold for every routine and flag", {
  cases <- list(
    list(x = matrix(c(0, 3, 6, 0, 4, 8), 3, 2), want = c(5, 10, 5)),
    list(x = matrix(c(1, 4, 2, 6), 2, 2), want = 5),
    list(x = matrix(c(-1, 2), 2, 1), want = 3),
    list(x = matrix(c(7, 7, 7, -2, -2, -2), 3, 2), want = c(0, 0, 0)),
    list(x = matrix(c(1e308, -1e308, 0, 0), 2, 2), want = Inf),
    list(x = matrix(c(1e200, 0, 1e200, 0), 2, 2), want = Inf)
  )
  for (cs in cases) {
    expect_identical(exact(cs$x), cs$want)
    for (f in seq_len(nrow(flags))) {
      expect_identical(reference(cs$x, flags$use_fma[f], flags$row_major[f]), cs$want)
    }
  }
  # identical observations give +0.0, not -0.0
  z <- exact(matrix(c(-3, -3, 5, 5), 2, 2))
  expect_identical(1 / z, Inf)
})

test_that("the results are the plain-R per-pair rule, bit for bit, for awkward shapes", {
  set.seed(20261216)
  for (n in c(2L, 3L, 4L, 5L, 6L, 7L, 8L, 9L, 13L, 66L)) {
    for (d in c(1L, 2L, 3L, 5L, 17L, 300L)) {
      x <- matrix(rnorm(n * d, sd = 10^sample(-3:3, 1)), n, d)
      want <- ref_dist(x)
      expect_identical(exact(x), want, info = sprintf("n=%d d=%d", n, d))
      expect_identical(reference(x), want)
      expect_identical(reference(x, row_major = TRUE), want)
      fz <- reference(x, use_fma = TRUE)
      expect_identical(reference(x, use_fma = TRUE, row_major = TRUE), fz)
      expect_equal(fz, want, tolerance = 1e-12)
    }
  }
})

# Large enough calls of ztal_dist_exact run the wide kernels where the
# processor has 4- or 8-lane vectors (blocks of six earlier observations,
# groups of eight blocks, chunks of 32 and 8 partners, the last partners and
# rows through the two-lane loop); ztal_dist_reference's plain column-major
# variant always runs the two-lane loop.  Every shape below is past the size
# at which the processor is asked (2^19 pair-coordinates), and together they
# give every kind of block, chunk and tail: the same data go through both
# kernels and each must be the plain-R pair rule to the last bit.
wide_shapes <- list(c(n = 300, d = 25), c(n = 157, d = 90), c(n = 1100, d = 2),
                    c(n = 2049, d = 1), c(n = 20, d = 6000), c(n = 15, d = 10000),
                    c(n = 101, d = 211))

test_that("both plain kernels are the pair rule, bit for bit, on every block and tail", {
  set.seed(20261217)
  for (shape in wide_shapes) {
    n <- shape[["n"]]
    d <- shape[["d"]]
    # Columns of very different magnitudes, so that any other rounding order
    # or a contraction into fused steps shows in the last bits.
    x <- matrix(rnorm(n * d), n, d) * rep(10^runif(d, -3, 3), each = n)
    want <- ref_dist(x)
    info <- sprintf("n=%d d=%d", n, d)
    expect_identical(exact(x), want, info = info)
    expect_identical(reference(x), want, info = info)
    expect_identical(reference(x, row_major = TRUE), want, info = info)
    fz <- reference(x, use_fma = TRUE)
    expect_identical(reference(x, use_fma = TRUE, row_major = TRUE), fz, info = info)
    expect_equal(fz, want, tolerance = 1e-12, info = info)
  }
})

test_that("the wide and fused kernels round as their step says, at every position", {
  # Two kinds of observation, (0, 0) and (t0, t1), in a random order: every
  # pair of unlike observations has the plain value under the plain step and
  # the fused value under the fused step (see the case below), every pair of
  # like ones is +0.  n = 1100 is past the size at which the processor is
  # asked (wide and FMA loops where it has them), n = 500 is below it.
  t0 <- 17 * 2^-30
  t1 <- 1 + 5 * 2^-29
  plain <- sqrt(t0 * t0 + t1 * t1)
  fused <- sqrt((1 + 5 * 2^-28) + (25 * 2^-58 + t0 * t0))
  set.seed(99)
  for (n in c(1100L, 500L)) {
    kind <- sample(0:1, n, replace = TRUE)
    x <- cbind(kind * t0, kind * t1)
    i <- rep.int(seq_len(n - 1), (n - 1):1)
    j <- unlist(lapply(seq_len(n - 1), function(a) (a + 1):n))
    unlike <- kind[i] != kind[j]
    expect_identical(exact(x), ifelse(unlike, plain, 0), info = n)
    expect_identical(reference(x), ifelse(unlike, plain, 0), info = n)
    for (rm in c(FALSE, TRUE)) {
      expect_identical(reference(x, use_fma = TRUE, row_major = rm),
                       ifelse(unlike, fused, 0), info = n)
    }
  }
})

# Which kernel runs cannot be seen in the values, by design: on a processor
# with AVX or AVX-512F the tests above ran the widest kernel it offers,
# against the per-pair rule.  Where the processor lacks a width, a skip says
# so, so that the tests passing there is not read as coverage of that kernel.
cpu_flags <- function() {
  info <- tryCatch(readLines("/proc/cpuinfo", warn = FALSE), error = function(e) character(0))
  strsplit(sub("^[^:]*:", "", grep("^flags", info, value = TRUE)[1]), "[[:space:]]+")[[1]]
}
for (width in list(c("avx", "4-lane (AVX)", "the two-lane kernel only"),
                   c("avx512f", "8-lane (AVX-512F)", "no 8-lane kernel"))) {
  cpu <- cpu_flags()
  why <- if (R.version$arch != "x86_64") {
    sprintf("not x86-64: the tests above ran %s", width[3])
  } else if (is.na(cpu[1])) {
    "processor flags not readable here"
  } else if (!width[1] %in% cpu) {
    sprintf("no %s: the tests above ran %s", toupper(width[1]), width[3])
  }
  if (!is.null(why)) test_that(sprintf("the %s kernel is not covered here", width[2]), skip(why))
}

test_that("n = 5 runs one group of four and single pairs, all by the pair rule", {
  set.seed(5)
  x <- matrix(runif(15) * c(1, 1e-9, 1e9), 5, 3)
  want <- ref_dist(x)
  got <- exact(x)
  expect_identical(got, want)
  # Position-by-position: each value is its pair computed alone.
  pairs <- which(lower.tri(diag(5)), arr.ind = TRUE)
  alone <- apply(pairs, 1, function(p) exact(x[c(p[["col"]], p[["row"]]), , drop = FALSE]))
  expect_identical(got, alone)
})

test_that("the exact routine is identical to stats::dist on finite data", {
  set.seed(11)
  for (shape in list(c(2, 1), c(37, 3), c(250, 16), c(129, 64))) {
    x <- matrix(rnorm(prod(shape)), shape[1], shape[2])
    expect_identical(exact(x), c(stats::dist(x)))
  }
  x <- scale(as.matrix(datasets::iris[, 1:4]))
  expect_identical(exact(x), c(stats::dist(x)))
})

test_that("integer and double observation matrices give identical results", {
  set.seed(3)
  xi <- matrix(sample(-1000:1000, 9 * 4, replace = TRUE), 9, 4)
  xd <- xi
  storage.mode(xd) <- "double"
  for (f in seq_len(nrow(flags))) {
    expect_identical(reference(xi, flags$use_fma[f], flags$row_major[f]),
                     reference(xd, flags$use_fma[f], flags$row_major[f]))
  }
  expect_identical(reference(xi), exact(xd))
})

test_that("only the type and length of x count, not its dimensions", {
  x <- c(0, 3, 6, 0, 4, 8)
  expect_identical(exact(matrix(x, 2, 3), 3L, 2L), c(5, 10, 5))
  expect_identical(exact(x, 3L, 2L), c(5, 10, 5))
  expect_identical(exact(x, 3, 2.9), c(5, 10, 5))  # read by as.integer
  expect_identical(attributes(exact(matrix(x, 3, 2))), NULL)
  expect_identical(attributes(reference(matrix(x, 3, 2))), NULL)
})

test_that("the fused step rounds once where the plain step rounds twice", {
  # Observation 2 - observation 1 = (t0, t1).  With t1 = 1 + 5 * 2^-29 the
  # exact square of t1 is 1 + 5 * 2^-28 + 25 * 2^-58; its low part falls away
  # in the plain step's rounded square but tips the fused step's single
  # rounding once t0^2 = 17^2 * 2^-60 is added.
  t0 <- 17 * 2^-30
  t1 <- 1 + 5 * 2^-29
  x <- rbind(c(0, 0), c(t0, t1))
  plain <- sqrt(t0 * t0 + t1 * t1)
  fused <- sqrt((1 + 5 * 2^-28) + (25 * 2^-58 + t0 * t0))  # one rounding
  expect_false(plain == fused)
  expect_identical(exact(x), plain)
  expect_identical(reference(x), plain)
  expect_identical(reference(x, row_major = TRUE), plain)
  expect_identical(reference(x, use_fma = TRUE), fused)
  expect_identical(reference(x, use_fma = TRUE, row_major = TRUE), fused)
  # Inside a group of four as well as alone.
  x5 <- rbind(c(0, 0), c(t0, t1), c(t0, t1), c(t0, t1), c(t0, t1))
  expect_identical(reference(x5, use_fma = TRUE)[1:4], rep(fused, 4))
  expect_identical(exact(x5)[1:4], rep(plain, 4))
})

test_that("the R functions return stats dist objects", {
  x <- scale(as.matrix(datasets::USArrests))
  d <- dist_exact(x)
  s <- stats::dist(x)
  expect_s3_class(d, "dist")
  expect_identical(c(d), c(s))
  for (a in c("Size", "Labels", "Diag", "Upper", "method")) {
    expect_identical(attr(d, a), attr(s, a), info = a)
  }
  expect_identical(as.matrix(d), as.matrix(s))
  expect_identical(stats::hclust(d)$merge, stats::hclust(s)$merge)

  for (f in seq_len(nrow(flags))) {
    r <- dist_reference(x, flags$use_fma[f], flags$row_major[f])
    expect_s3_class(r, "dist")
    expect_identical(attr(r, "Labels"), rownames(x))
  }
  expect_identical(c(dist_reference(x)), c(s))
})

test_that("dist_exact() is stats::dist() in values and in every attribute but call", {
  # What stats::dist() takes, dist_exact() takes: the result is identical()
  # once the call attribute, which records each function's own call, is set
  # aside; the call is dist_exact()'s.
  set.seed(12)
  named <- matrix(rnorm(12), 4, 3, dimnames = list(c("a", "b", "c", "d"), NULL))
  inputs <- list(
    "numeric matrix" = matrix(rnorm(15), 5, 3),
    "matrix with row names" = named,
    "integer matrix" = matrix(1:12, 4, 3),
    "logical matrix" = matrix(c(TRUE, FALSE, TRUE, TRUE, FALSE, FALSE), 3),
    "data frame" = datasets::USArrests,
    "data frame, automatic row names" = datasets::iris[1:7, 1:4],
    "numeric vector" = c(1, 4, 9, 16),
    "named vector" = c(a = 1, b = 4, c = 9),
    "one-dimensional array" = array(c(1, 2, 4)),
    "named one-dimensional array" = array(c(1, 2, 4), dimnames = list(c("p", "q", "r"))),
    "one observation" = matrix(1:3, 1),
    "no observation" = matrix(numeric(0), 0, 3)
  )
  if (requireNamespace("Matrix", quietly = TRUE)) {
    inputs <- c(inputs, list(
      "dense Matrix" = Matrix::Matrix(named, sparse = FALSE),
      "sparse Matrix" = Matrix::sparseMatrix(i = c(1, 2, 4), j = c(1, 3, 2), x = c(2, -1, 5),
                                             dims = c(4, 3)),
      "pattern Matrix" = Matrix::sparseMatrix(i = c(1, 2, 4), j = c(1, 3, 2), dims = c(5, 3)),
      "diagonal Matrix" = Matrix::Diagonal(4, c(1, 2, 3, 4))
    ))
  }
  for (nm in names(inputs)) {
    x <- inputs[[nm]]
    want <- stats::dist(x)
    got <- list(exact = dist_exact(x), reference = dist_reference(x),
                "reference, fused" = dist_reference(x, use_fma = TRUE, row_major = TRUE))
    for (f in names(got)) {
      g <- got[[f]]
      info <- paste(nm, f)
      if (f == "reference, fused") {
        expect_equal(c(g), c(want), tolerance = 1e-15, info = info)
        g[] <- c(want)
      }
      expect_identical(`attr<-`(g, "call", NULL), `attr<-`(want, "call", NULL), info = info)
    }
    expect_identical(attr(got$exact, "call"), quote(dist_exact(x = x)), info = nm)
    expect_identical(attr(got$reference, "call"), quote(dist_reference(x = x)), info = nm)
  }
  # The call is the only attribute in which they differ.
  x <- inputs[["numeric matrix"]]
  expect_identical(setdiff(names(attributes(stats::dist(x))), names(attributes(dist_exact(x)))),
                   character(0))
  expect_false(identical(dist_exact(x), stats::dist(x)))
})

test_that("the dist object is the routine's result itself, with no copy", {
  # 4 n^2 bytes for n observations: the n(n-1)/2 doubles and nothing more.
  set.seed(3)
  n <- 2000
  x <- matrix(rnorm(n * 3), n, 3)
  expect_lt(heap_peak(function() dist_exact(x)), 4.1 * n^2)
  expect_lt(heap_peak(function() dist_reference(x)), 4.1 * n^2)
})

test_that("the R functions take data frames, integer matrices and vectors", {
  df <- datasets::iris[, 1:4]
  expect_identical(c(dist_exact(df)), c(stats::dist(df)))
  expect_error(dist_exact(datasets::iris), "non-numeric column\\(s\\): Species")
  xi <- matrix(1:12, 4, 3)
  expect_identical(c(dist_exact(xi)), c(stats::dist(xi)))
  expect_identical(c(dist_reference(xi)), c(stats::dist(xi)))
  expect_identical(c(dist_exact(c(a = 1, b = 4, c = 9))), c(3, 8, 5))
})

test_that("the R functions stand in front of the routines' messages, and keep the NULL", {
  # The R layer answers first (its messages are in test-checks.R); the
  # routines' checks stay behind it.
  expect_match(error_text(dist_exact(matrix(c(1, NA), 2, 1))), "^`x` must hold finite values")
  expect_error(exact(matrix(c(1, NA), 2, 1)), "^Distance fast path requires finite data$")
  expect_match(error_text(dist_exact(matrix("a", 2, 2))), "^`x` must be numeric")
  expect_s3_class(dist_exact(matrix(1, 1, 3)), "dist")
  expect_null(dist_reference(matrix(c(1, NaN), 2, 1)))
})

test_that("a long call stops at an interrupt poll and the next call works", {
  skip_on_cran()
  set.seed(7)
  small <- matrix(rnorm(40), 10, 4)
  # 6000 observations of s coordinates: the routines poll once per observation.
  make <- function(f) function(s) {
    x <- matrix(rnorm(6000 * s), 6000, s)
    if (f > nrow(flags)) function() exact(x)
    else function() reference(x, flags$use_fma[f], flags$row_major[f])
  }
  for (f in seq_len(nrow(flags) + 1L)) {
    res <- stopped_at_scale(make(f), c(25, 50, 100, 200, 400, 800, 1600))
    info <- sprintf("flags %d, %d coordinates, %.2f s unlimited", f, res$scale, res$full)
    expect_false(res$returned, info = info)
    expect_match(res$message, "time limit", info = info)
    expect_identical(exact(small), ref_dist(small))
  }
})
