# k edge-disjoint MST layers: ztal_mst_exact(dist, n, k) and
# ztal_mst_matrix(dmat, n, k), and their R interface mst_edges() and
# mst_adjacency().

mst_exact <- function(d, n, k) call_routine("ztal_mst_exact", d, n, k)
mst_matrix <- function(w, n, k) call_routine("ztal_mst_matrix", w, n, k)
rows <- function(...) matrix(as.integer(c(...)), ncol = 2L, byrow = TRUE)

# The worked examples: dist vector, n, k and the edge rows, or NULL where the
# layers cannot be completed.
line <- c(1, 3, 6, 10, 2, 5, 9, 3, 7, 4) # points 0, 1, 3, 6, 10
worked <- list(
  list(d = 5, n = 2, k = 1, rows = rows(1, 2)),
  list(d = -5, n = 2, k = 1, rows = rows(1, 2)),
  list(d = c(1, 2, 3), n = 3, k = 1, rows = rows(1, 2, 1, 3)),
  list(d = 1:3, n = 3, k = 1, rows = rows(1, 2, 1, 3)),
  list(d = c(1, 2, 3), n = 3, k = 2, rows = NULL),
  list(d = c(2, 2, 1, 1, 2, 2), n = 4, k = 1, rows = rows(2, 3, 1, 4, 2, 4)),
  list(d = line, n = 5, k = 1, rows = rows(1, 2, 2, 3, 3, 4, 4, 5)),
  list(d = line, n = 5, k = 2,
       rows = rows(1, 2, 1, 3, 2, 3, 1, 4, 2, 4, 3, 4, 3, 5, 4, 5)),
  list(d = line, n = 5, k = 3, rows = NULL),
  list(d = rep(7, 10), n = 5, k = 1, rows = rows(1, 5, 2, 5, 3, 5, 4, 5)),
  list(d = rep(7L, 10), n = 5, k = 2, rows = NULL),
  list(d = c(0, 0, -1, 0, 0, 0), n = 4, k = 1, rows = rows(1, 4, 2, 4, 3, 4))
)

test_that("the worked examples, through both routines", {
  for (i in seq_along(worked)) {
    w <- worked[[i]]
    info <- paste("worked example", i)
    diagonal <- c(-1e300, 0, 42)[i %% 3 + 1]
    full <- dist_to_matrix(as.double(w$d), w$n, diagonal)
    if (is.null(w$rows)) {
      expect_identical(error_text(mst_exact(w$d, w$n, w$k)), layer_failure_text, info = info)
      expect_identical(error_text(mst_matrix(full, w$n, w$k)), layer_failure_text, info = info)
    } else {
      expect_identical(mst_exact(w$d, w$n, w$k), w$rows, info = info)
      a <- mst_matrix(full, w$n, w$k)
      expect_identical(a, edges_to_adjacency(w$rows, w$n), info = info)
    }
    # The rule-by-rule oracle agrees, so it can stand in for the rules below.
    expect_identical(layer_edges(ref_mst_layers(full, w$k)), w$rows, info = info)
  }
  # Layer 2 of the line joins {3,5}, {1,3}, {1,4}, {2,4} in that order.
  expect_equal(ref_mst_layers(dist_to_matrix(line, 5), 2)[[2]],
               rows(3, 5, 1, 3, 4, 1, 2, 4))
})

test_that("a non-symmetric matrix is read row by row: u weighs v by dmat[u, v]", {
  expect_identical(mst_matrix(c(0, 3, 4, 0), 2, 1), matrix(c(0, 1, 1, 0), 2, 2))
  dmat <- c(0, 9, 1, 2, 0, 5, 7, 6, 0)
  expect_identical(mst_matrix(dmat, 3, 1), matrix(c(0, 1, 1, 1, 0, 0, 1, 0, 0), 3, 3))
  # Read by columns instead, the same weights give {2, 3}, {1, 2}.
  expect_identical(mst_matrix(c(t(matrix(dmat, 3))), 3, 1),
                   matrix(c(0, 1, 0, 1, 0, 1, 0, 1, 0), 3, 3))
})

# Small inputs full of ties, on which every bookkeeping rule decides edges.
tied_inputs <- local({
  set.seed(20240501)
  lapply(1:60, function(i) {
    n <- sample(4:9, 1)
    list(n = n, k = sample(seq_len(n %/% 2), 1),
         d = sample(1:3, n * (n - 1) / 2, replace = TRUE),
         dmat = matrix(sample(1:3, n * n, replace = TRUE), n, n))
  })
})

test_that("ties are settled exactly by the builder's rules, for both routines", {
  for (x in tied_inputs) {
    want <- layer_edges(ref_mst_layers(dist_to_matrix(x$d, x$n), x$k))
    got <- tryCatch(mst_exact(x$d, x$n, x$k), error = function(e) conditionMessage(e))
    if (is.null(want)) {
      expect_identical(got, layer_failure_text)
    } else {
      expect_identical(got, want)
    }
    want <- layer_edges(ref_mst_layers(x$dmat, x$k))
    got <- tryCatch(mst_matrix(x$dmat + 0, x$n, x$k), error = function(e) conditionMessage(e))
    if (is.null(want)) {
      expect_identical(got, layer_failure_text)
    } else {
      expect_identical(got, edges_to_adjacency(want, x$n))
    }
  }
})

test_that("the rules hold over long candidate lists too", {
  # Passes over a few hundred candidates: with weights 0..3 the smallest key
  # is tied nearly everywhere, with 0..30 the ties are fewer and can all lie
  # early in the list.
  set.seed(31)
  n <- 300
  for (top in c(3, 30)) {
    d <- round(runif(n * (n - 1) / 2, 0, top))
    expect_identical(mst_exact(d, n, 3), layer_edges(ref_mst_layers(dist_to_matrix(d, n), 3)))
    dmat <- matrix(round(runif(n * n, 0, top)), n)
    expect_identical(mst_matrix(dmat, n, 3),
                     edges_to_adjacency(layer_edges(ref_mst_layers(dmat, 3)), n))
  }
  d <- runif(n * (n - 1) / 2)
  expect_identical(mst_exact(d, n, 2), layer_edges(ref_kruskal_layers(d, n, 2)))
})

test_that("altering any one rule changes some result the routines give", {
  # Each alteration, and a worked example on which it alone already differs
  # (NA: only the tied inputs show it).
  alterations <- list(
    list(rule = list(start = 1), example = 6),
    list(rule = list(order = "decreasing"), example = NA),
    list(rule = list(relax = "loose"), example = 6),
    list(rule = list(select = "first"), example = 6),
    list(rule = list(select = "vertex"), example = 6),
    list(rule = list(remove = "shift"), example = 6),
    list(rule = list(retire = "one_way"), example = 8)
  )
  for (alt in alterations) {
    info <- paste(names(alt$rule), alt$rule[[1]])
    altered <- function(W, k) layer_edges(do.call(ref_mst_layers, c(list(W, k), alt$rule)))
    if (!is.na(alt$example)) {
      w <- worked[[alt$example]]
      expect_false(identical(altered(dist_to_matrix(w$d, w$n), w$k), w$rows), info = info)
    }
    differs <- vapply(tied_inputs, function(x) {
      got <- tryCatch(mst_exact(x$d, x$n, x$k), error = function(e) NULL)
      !identical(altered(dist_to_matrix(x$d, x$n), x$k), got)
    }, logical(1))
    expect_true(any(differs), info = info)
  }
  # The tie example by highest vertex number would give {1,4}, {3,4}, {2,3}.
  w <- worked[[6]]
  expect_identical(layer_edges(ref_mst_layers(dist_to_matrix(w$d, w$n), 1, select = "vertex")),
                   rows(2, 3, 1, 4, 3, 4))
})

test_that("with distinct weights each layer is the minimum spanning tree of the free edges", {
  set.seed(99)
  for (n in c(2, 3, 7, 16, 31)) {
    d <- runif(n * (n - 1) / 2, -1, 1)
    ks <- seq_len(n %/% 2)
    oracle <- ref_kruskal_layers(d, n, max(ks))
    for (k in ks) {
      got <- tryCatch(mst_exact(d, n, k), error = function(e) conditionMessage(e))
      if (length(oracle) < k) {
        # Kruskal cannot complete layer k either.
        expect_identical(got, layer_failure_text)
      } else {
        expect_identical(got, layer_edges(oracle[seq_len(k)]), info = paste(n, k))
      }
    }
  }
})

test_that("igraph's minimum spanning tree agrees, layer after layer", {
  skip_if_not_installed("igraph")
  set.seed(5)
  n <- 40
  d <- runif(n * (n - 1) / 2)
  hi <- unlist(lapply(seq_len(n - 1L), function(j) (j + 1L):n))
  lo <- rep(seq_len(n - 1L), (n - 1L):1L)
  free <- rep(TRUE, length(d))
  previous <- matrix(integer(0), 0, 2)
  for (k in 1:6) {
    g <- igraph::graph_from_edgelist(cbind(lo, hi)[free, , drop = FALSE], directed = FALSE)
    t <- igraph::mst(g, weights = d[free])
    layer <- igraph::as_edgelist(t, names = FALSE)
    got <- mst_exact(d, n, k)
    expect_identical(got, sorted_edges(rbind(previous, layer)))
    layer <- sorted_edges(layer)
    free <- free & !(paste(lo, hi) %in% paste(layer[, 1], layer[, 2]))
    previous <- got
  }
})

test_that("the full-matrix routine marks exactly the dist routine's edges", {
  set.seed(11)
  for (i in 1:12) {
    n <- sample(2:25, 1)
    k <- sample(seq_len(max(1, n %/% 2)), 1)
    d <- if (i %% 2) round(runif(n * (n - 1) / 2, 0, 4)) else rnorm(n * (n - 1) / 2)
    full <- dist_to_matrix(d, n, diagonal = rnorm(n, sd = 1e6))
    e <- tryCatch(mst_exact(d, n, k), error = function(e) conditionMessage(e))
    a <- tryCatch(mst_matrix(full, n, k), error = function(e) conditionMessage(e))
    if (is.character(e)) {
      expect_identical(e, layer_failure_text)
      expect_identical(a, e)
    } else {
      expect_identical(a, edges_to_adjacency(e, n))
    }
  }
})

test_that("results are k(n-1) distinct edges, no loops, rows strictly increasing", {
  set.seed(3)
  for (i in 1:8) {
    n <- sample(10:60, 1)
    k <- sample(1:4, 1)
    d <- round(runif(n * (n - 1) / 2, 0, 20)) # many ties
    e <- tryCatch(mst_exact(d, n, k), error = function(e) NULL)
    if (is.null(e)) next
    expect_identical(attributes(e), list(dim = c(k * (n - 1L), 2L)))
    expect_type(e, "integer")
    expect_true(all(e[, 1] < e[, 2]))
    expect_true(all(e >= 1L & e <= n))
    key <- e[, 2] * n + e[, 1]
    expect_true(all(diff(key) > 0))
    # Every vertex lies on each of the k spanning trees.
    expect_true(all(tabulate(c(e), n) >= k))
    a <- mst_matrix(dist_to_matrix(d, n), n, k)
    expect_identical(attributes(a), list(dim = c(n, n)))
    expect_true(isSymmetric(a))
    expect_true(all(diag(a) == 0))
    expect_equal(sum(a), 2 * k * (n - 1))
    expect_setequal(c(a), c(0, 1))
  }
})

test_that("k above n/2 always fails, whatever the weights", {
  set.seed(8)
  for (n in c(3, 4, 5, 8, 13)) {
    for (k in (n %/% 2 + 1):(n - 1)) {
      d <- runif(n * (n - 1) / 2)
      expect_identical(error_text(mst_exact(d, n, k)), layer_failure_text)
      expect_identical(error_text(mst_matrix(dist_to_matrix(d, n), n, k)), layer_failure_text)
      expect_identical(error_text(mst_matrix(matrix(runif(n * n), n), n, k)), layer_failure_text)
    }
  }
  # Equal weights fail from k = 2 on, long before n/2.
  expect_identical(error_text(mst_exact(rep(1, 45), 10, 2)), layer_failure_text)
})

test_that("argument checks of the dist routine, in their order", {
  d3 <- c(1, 2, 3)
  cases <- list(
    list(d = as.list(d3), n = 3, k = 1, msg = "Invalid prototype MST input"),
    list(d = c(TRUE, FALSE, TRUE), n = 3, k = 1, msg = "Invalid prototype MST input"),
    list(d = as.character(d3), n = 3, k = 1, msg = "Invalid prototype MST input"),
    list(d = NULL, n = 3, k = 1, msg = "Invalid prototype MST input"),
    list(d = d3, n = 3, k = 3, msg = "Invalid prototype MST input"),
    list(d = d3, n = 3, k = 0, msg = "Invalid prototype MST input"),
    list(d = d3, n = 3, k = NA, msg = "Invalid prototype MST input"),
    list(d = d3, n = NA, k = 1, msg = "Invalid prototype MST input"),
    list(d = numeric(0), n = 1, k = 1, msg = "Invalid prototype MST input"),
    list(d = d3, n = -3, k = 1, msg = "Invalid prototype MST input"),
    list(d = c(1, 2), n = 3, k = 1, msg = "Invalid dist length"),
    list(d = c(d3, 4), n = 3, k = 1, msg = "Invalid dist length"),
    list(d = 1:2, n = 3, k = 1, msg = "Invalid dist length"),
    list(d = c(1, 2), n = 3, k = 3, msg = "Invalid prototype MST input"),
    list(d = list(1, 2), n = 3, k = 1, msg = "Invalid prototype MST input"),
    list(d = c(NA, 2), n = 3, k = 1, msg = "Invalid dist length"),
    list(d = c(Inf, 2, 3), n = 3, k = 3, msg = "Invalid prototype MST input"),
    list(d = c(1, 1, 1), n = 3, k = 2, msg = layer_failure_text)
  )
  for (x in cases) {
    expect_identical(error_text(mst_exact(x$d, x$n, x$k)), x$msg,
                     info = paste(deparse(x$d), x$n, x$k))
  }
})

test_that("argument checks of the full-matrix routine, in their order", {
  m3 <- dist_to_matrix(c(1, 2, 3), 3)
  cases <- list(
    list(w = matrix(as.integer(m3), 3), n = 3, k = 1, msg = "Invalid prototype MST input"),
    list(w = matrix(c(0L, 1L, 1L, 0L), 2), n = 2, k = 1, msg = "Invalid prototype MST input"),
    list(w = m3 > 0, n = 3, k = 1, msg = "Invalid prototype MST input"),
    list(w = as.list(m3), n = 3, k = 1, msg = "Invalid prototype MST input"),
    list(w = m3, n = 3, k = 3, msg = "Invalid prototype MST input"),
    list(w = m3, n = 3, k = 0, msg = "Invalid prototype MST input"),
    list(w = m3, n = NA, k = 1, msg = "Invalid prototype MST input"),
    list(w = m3, n = 3, k = NA, msg = "Invalid prototype MST input"),
    list(w = 0, n = 1, k = 1, msg = "Invalid prototype MST input"),
    list(w = c(m3)[-1], n = 3, k = 1, msg = "Invalid matrix distance length"),
    list(w = c(m3, 0), n = 3, k = 1, msg = "Invalid matrix distance length"),
    list(w = c(m3)[-1], n = 3, k = 5, msg = "Invalid prototype MST input"),
    list(w = c(NA, m3)[-9], n = 4, k = 1, msg = "Invalid matrix distance length"),
    list(w = matrix(1, 3, 3), n = 3, k = 2, msg = layer_failure_text)
  )
  for (x in cases) {
    expect_identical(error_text(mst_matrix(x$w, x$n, x$k)), x$msg,
                     info = paste(deparse(x$w), x$n, x$k))
  }
})

test_that("integer data: converted by the dist routine, refused by the matrix routine", {
  d <- c(4L, 9L, 1L, 7L, 7L, 2L, 3L, 8L, 5L, 6L)
  expect_identical(mst_exact(d, 5, 2), mst_exact(as.double(d), 5, 2))
  expect_identical(error_text(mst_exact(c(1L, NA, 3L), 3, 1)),
                   "NA/NaN/Inf in foreign function call (arg 1)")
  full <- dist_to_matrix(d, 5)
  storage.mode(full) <- "integer"
  expect_identical(error_text(mst_matrix(full, 5, 1)), "Invalid prototype MST input")
  # The converted copy is unprotected along with the result: R reports a
  # protection stack imbalance after a .Call on its message stream.
  for (x in list(d, as.double(d))) {
    expect_identical(capture.output(invisible(mst_exact(x, 5, 2)), type = "message"), character(0))
  }
  expect_identical(capture.output(invisible(mst_matrix(full + 0, 5, 2)), type = "message"), character(0))
  # The R interface converts an integer matrix itself.
  expect_identical(mst_adjacency(full, 2), mst_matrix(full + 0, 5, 2))
})

test_that("a non-finite value anywhere is refused, after the argument checks", {
  nonfinite <- "NA/NaN/Inf in foreign function call (arg 1)"
  set.seed(4)
  n <- 6
  d <- runif(n * (n - 1) / 2)
  full <- matrix(runif(n * n), n)
  for (v in c(NA, NaN, Inf, -Inf)) {
    for (pos in c(1, 2, n - 1, n, length(d) - 1, length(d))) {
      dd <- d
      dd[pos] <- v
      expect_identical(error_text(mst_exact(dd, n, 1)), nonfinite, info = paste(v, pos))
      expect_identical(error_text(mst_exact(dd, n, n)), "Invalid prototype MST input")
      expect_identical(error_text(mst_exact(dd[-1], n, 1)), "Invalid dist length")
    }
    # Diagonal (first, middle, last), lower and upper triangle, first row
    # and last column.
    for (pos in list(c(1, 1), c(3, 3), c(n, n), c(n, 1), c(1, n), c(4, 2), c(2, 4))) {
      ff <- full
      ff[pos[1], pos[2]] <- v
      expect_identical(error_text(mst_matrix(ff, n, 1)), nonfinite,
                       info = paste(v, pos[1], pos[2]))
      expect_identical(error_text(mst_matrix(ff, n, 0)), "Invalid prototype MST input")
    }
  }
  # A non-finite value outranks a layer failure.
  expect_identical(error_text(mst_exact(c(1, 1, NA), 3, 2)), nonfinite)
  expect_identical(error_text(mst_matrix(c(rep(1, 8), Inf), 3, 2)), nonfinite)
})

test_that("the R interface takes dist objects and matrices, not bare vectors", {
  set.seed(21)
  x <- matrix(rnorm(60), 20, 3)
  d <- stats::dist(x)
  e <- mst_edges(d, 3)
  expect_identical(as.matrix(e), mst_exact(c(d), 20, 3))
  # A bare vector whose length is n(n-1)/2 is refused, not taken for the
  # distances of n observations; it may as well hold 190 observations.
  expect_match(error_text(mst_edges(c(d), k = 3)),
               "^`d` is a numeric vector of length 190, not a \"dist\" object")
  expect_match(error_text(mst_edges(rnorm(45))),
               "^`d` is a numeric vector of length 45, not a \"dist\" object")
  # Only the distance measure, which the bare object does not record, differs.
  expect_identical(mst_edges(structure(c(d), Size = 20L, class = "dist"), k = 3),
                   structure(e, method = NULL))
  expect_identical(as.matrix(mst_edges(dist_exact(x), 3)), mst_exact(dist_exact(x), 20, 3))
  expect_identical(as.matrix(mst_edges(as_dist(1:3))), rows(1, 2, 1, 3))
  # Attributes of the dist object are left alone.
  expect_identical(attributes(d)$Size, 20L)
  # A "dist" class with a dim() method (the proxy package gives dist objects
  # one) is still a dist object, not a matrix.
  registerS3method("dim", "ztal_test_dist", function(x) rep(attr(x, "Size"), 2L))
  d2 <- structure(d, class = c("ztal_test_dist", "dist"))
  expect_identical(dim(d2), c(20L, 20L))
  expect_identical(as.matrix(mst_edges(d2, 3)), as.matrix(e))

  full <- as.matrix(d)
  a <- mst_adjacency(full, 3)
  expect_identical(unname(a), edges_to_adjacency(e, 20))
  expect_identical(dimnames(a), dimnames(full))
  expect_identical(mst_adjacency(unname(full), 3), unname(a))

  # What the R layer cannot judge before the build still gets the routine's
  # own message; the rest is refused in R first (test-checks.R).
  expect_identical(strsplit(error_text(mst_edges(as_dist(rep(2, 190)), 2)), "\n")[[1]][1],
                   layer_failure_text)
  expect_match(error_text(mst_edges(c(d)[-1], 2)),
               "^`d` is a numeric vector of length 189, not a \"dist\" object")
  expect_match(error_text(mst_edges(structure(c(d)[-1], Size = 20L, class = "dist"), 2)),
               "^`d` is a \"dist\" object of Size 20 but holds 189 values")
  expect_match(error_text(mst_edges(d, 11)), "^`k` must be a single whole number from 1 to 10")
  expect_match(error_text(mst_adjacency(full[, -1], 2)), "^`w` must be a square matrix")
  full[2, 2] <- NA
  expect_match(error_text(mst_adjacency(full, 1)), "^`w` must hold finite weights")
})

test_that("mst_edges() of a dist object from either function copies no distances", {
  # The build needs 4 n^2 bytes beyond the distances (the working matrix of
  # their codes, which also records the layers' edges); a hidden copy of
  # the distances adds 4 n^2, and the whole chain from x then needs 12 n^2
  # instead of 8 n^2.
  set.seed(2000)
  n <- 2000
  x <- matrix(rnorm(n * 3), n, 3)
  for (make in list(dist_exact = dist_exact, dist_reference = dist_reference,
                    "stats::dist" = stats::dist)) {
    d <- make(x)
    expect_lt(heap_peak(function() mst_edges(d)), 4.6 * n^2)
    rm(d)
  }
  expect_lt(heap_peak(function() mst_edges(dist_exact(x))), 8.6 * n^2)
  expect_gt(heap_peak(function() mst_edges(dist_exact(x))), 8 * n^2)
  expect_lt(heap_peak(function() kmst(x)), 8.6 * n^2)
  # mst_adjacency(): the working matrix and the 8 n^2 result.
  w <- as.matrix(stats::dist(x))
  expect_lt(heap_peak(function() mst_adjacency(w)), 12.3 * n^2)
  # Every large vector each call makes, whatever the collector did: the
  # routines' own and nothing else (a copy of the distances would be a
  # 4 n^2 vector, one of the adjacency matrix a second 8 n^2 one).
  if (capabilities("profmem")) {
    near <- function(got, want) length(got) == length(want) && all(abs(got - want) < 1000)
    d <- dist_exact(x)
    expect_true(near(large_allocations(function() mst_edges(d, 2), n^2 / 2), 4 * n^2))
    expect_true(near(large_allocations(function() mst_edges(dist_exact(x)), n^2 / 2),
                     c(4 * n * (n - 1) / n^2, 4) * n^2))
    expect_true(near(large_allocations(function() mst_adjacency(w), n^2 / 2), c(4, 8) * n^2))
    rm(d)
  }
  rm(w)
  # Distances that the codes do not suit (few distinct values that floats do
  # not hold, as counts give) take a working matrix of doubles, 8 n^2 bytes,
  # from the start.
  xt <- matrix(rpois(n * 4, 3), n)
  d <- dist_exact(xt)
  expect_lt(heap_peak(function() mst_edges(d, ties = "fixed")), 8.6 * n^2)
  expect_gt(heap_peak(function() mst_edges(d, ties = "fixed")), 8 * n^2)
  if (capabilities("profmem")) {
    expect_true(near(large_allocations(function() mst_edges(d, 2, ties = "fixed"), n^2 / 2),
                     8 * n^2))
  }
  rm(d)
  # The graph it returns is read in place by the routines as well: no
  # vector the size of its edges is made.
  g <- mst_edges(dist_exact(x), 5)
  if (capabilities("profmem")) {
    # A first call loads the functions it runs from the package's lazy-load
    # database, some 50 KB for the graph's validator: that is once per
    # session, whatever the graph, so it happens before the count.
    small <- mst_edges(dist_exact(x[1:4, ]))
    invisible(list(neighbours(small), graph_x5(small)))
    expect_identical(large_allocations(function() neighbours(g), 4 * nrow(g)), numeric(0))
    expect_identical(large_allocations(function() graph_x5(g), 8 * nrow(g)), numeric(0))
  }
})

test_that("k up to n/2 can fail on small data with distinct distances", {
  # A layer is greedy: it may take edges that a later layer needs.  The
  # proportions of 2-d normal data sets on which k = 5 builds, as the help
  # page gives them: 0.35% at n = 10 (none of these 100), 58% at n = 12,
  # all but 1 in 1,000 at n = 16.
  set.seed(516)
  builds <- function(n) {
    mean(replicate(100, {
      d <- dist_exact(matrix(rnorm(2 * n), n))
      !inherits(tryCatch(mst_edges(d, 5), error = identity), "error")
    }))
  }
  expect_identical(builds(10), 0)
  expect_gt(builds(12), 0.3)
  expect_lt(builds(12), 0.8)
  expect_identical(builds(16), 1)
})

test_that("the help page's hand-over to Matrix gives the graph's adjacency", {
  skip_if_not_installed("Matrix")
  x <- scale(as.matrix(datasets::USArrests))
  g <- mst_edges(dist_exact(x), 3)
  n <- attr(g, "n")
  a <- Matrix::sparseMatrix(i = g[, 1], j = g[, 2], dims = c(n, n), symmetric = TRUE)
  want <- mst_adjacency(as.matrix(stats::dist(x)), 3)
  expect_identical(unname(as.matrix(a)) + 0, unname(want))
  # Without symmetric = TRUE only the upper triangle is set.
  upper <- as.matrix(Matrix::sparseMatrix(i = g[, 1], j = g[, 2], dims = c(n, n)))
  expect_false(isSymmetric(upper + 0))
  expect_identical(sum(upper), nrow(g))
})

test_that("a long build can be interrupted between layers, and the next call works", {
  skip_on_cran()
  set.seed(17)
  # The routines poll at the start of each layer: k layers make a longer call.
  n <- 2000
  d <- runif(n * (n - 1) / 2)
  res <- stopped_at_scale(function(k) function() mst_exact(d, n, k), 2^(3:8))
  expect_false(res$returned, info = paste("k =", res$scale))
  expect_match(res$message, "time limit")
  expect_identical(mst_exact(line, 5, 2), worked[[8]]$rows)
  rm(d)
  w <- matrix(runif(n * n), n)
  res <- stopped_at_scale(function(k) function() mst_matrix(w, n, k), 2^(3:8))
  expect_false(res$returned, info = paste("k =", res$scale))
  expect_match(res$message, "time limit")
  expect_identical(mst_matrix(c(0, 3, 4, 0), 2, 1), matrix(c(0, 1, 1, 0), 2, 2))
})

# The working matrix is filled in strips of 64 columns (64 rows of a full
# matrix), and a layer's wide passes (8 or 4 lanes) start at n = 64: sizes on
# both sides of these boundaries, with and without ties.
test_that("results match the rule-by-rule oracle across the fill's strips", {
  set.seed(64)
  for (n in c(63, 64, 65, 72, 129, 150)) {
    for (top in c(3, NA)) {
      d <- if (is.na(top)) runif(n * (n - 1) / 2) else round(runif(n * (n - 1) / 2, 0, top))
      full <- dist_to_matrix(d, n, diagonal = rnorm(n))
      want <- layer_edges(ref_mst_layers(full, 2))
      expect_identical(mst_exact(d, n, 2), want, info = paste(n, top))
      expect_identical(mst_matrix(full, n, 2), edges_to_adjacency(want, n), info = paste(n, top))
      w <- matrix(if (is.na(top)) runif(n * n) else round(runif(n * n, 0, top)), n)
      expect_identical(mst_matrix(w, n, 2),
                       edges_to_adjacency(layer_edges(ref_mst_layers(w, 2)), n),
                       info = paste("non-symmetric", n, top))
    }
  }
})

# A double from its 16 hexadecimal digits (sign and exponent first).
bits_double <- function(hex) {
  bytes <- as.raw(strtoi(substring(hex, seq(1, 15, 2), seq(2, 16, 2)), 16L))
  readBin(rev(bytes), "double", size = 8, endian = "little")
}

test_that("the finiteness test agrees with R's on every kind of double, in every strip", {
  nonfinite <- "NA/NaN/Inf in foreign function call (arg 1)"
  bad <- list(NA_real_, NaN, Inf, -Inf,
              bits_double("7ff0000000000001"),   # signalling NaN, smallest payload
              bits_double("7ff8000000000001"),   # quiet NaN with a payload
              bits_double("fff8000000000000"),   # negative NaN
              bits_double("7fffffffffffffff"))   # largest payload
  good <- c(.Machine$double.xmax, -.Machine$double.xmax, 5e-324, -5e-324, -0,
            bits_double("7fefffffffffffff"), bits_double("000fffffffffffff"))
  expect_true(all(!is.finite(unlist(bad))))
  expect_true(all(is.finite(good)))
  n <- 150
  set.seed(150)
  d <- runif(n * (n - 1) / 2)
  full <- matrix(runif(n * n), n)
  # Pair (i, j), i > j, of the dist vector (1-based).
  at <- function(i, j) (j - 1) * (2 * n - j) / 2 + (i - j)
  # First and last pair; first column below the strip's own rows, inside
  # them and at their edges; the same for the columns that open the second
  # and third strips (65 and 129), and the last column.
  pairs <- list(c(2, 1), c(64, 1), c(65, 1), c(150, 1), c(66, 65), c(128, 65),
                c(129, 65), c(150, 65), c(64, 63), c(130, 129), c(150, 129),
                c(150, 149), c(100, 80))
  cells <- list(c(1, 1), c(64, 64), c(65, 65), c(129, 129), c(150, 150), c(64, 1),
                c(65, 1), c(1, 65), c(128, 150), c(129, 2), c(150, 1), c(1, 150),
                c(100, 7))
  for (v in bad) {
    for (p in pairs) {
      dd <- d
      dd[at(p[1], p[2])] <- v
      expect_identical(error_text(mst_exact(dd, n, 1)), nonfinite, info = paste(p, collapse = ","))
    }
    for (p in cells) {
      ff <- full
      ff[p[1], p[2]] <- v
      expect_identical(error_text(mst_matrix(ff, n, 1)), nonfinite, info = paste(p, collapse = ","))
    }
  }
  # Two non-finite values, the first in a later strip than a finite extreme:
  # still the same message, and a non-finite value outranks a layer failure.
  dd <- d
  dd[at(150, 129)] <- NaN
  dd[at(2, 1)] <- .Machine$double.xmax
  dd[at(66, 65)] <- -Inf
  expect_identical(error_text(mst_exact(dd, n, 149)), nonfinite)
  ff <- full
  ff[150, 150] <- NA
  ff[1, 150] <- Inf
  expect_identical(error_text(mst_matrix(ff, n, 149)), nonfinite)
  # The finite extremes are ordinary weights, wherever they stand.
  for (i in seq_along(pairs)) {
    p <- pairs[[i]]
    d[at(p[1], p[2])] <- good[(i - 1) %% length(good) + 1]
    q <- cells[[i]]
    full[q[1], q[2]] <- good[(i - 1) %% length(good) + 1]
  }
  want <- layer_edges(ref_mst_layers(dist_to_matrix(d, n), 2))
  expect_identical(mst_exact(d, n, 2), want)
  expect_identical(mst_matrix(full, n, 2),
                   edges_to_adjacency(layer_edges(ref_mst_layers(full, 2)), n))
})

# Every width of the relax-and-select pass (8, 4, 2 lanes and the plain
# pass) must choose the same edges: the sizes put the live candidates
# around and past each width's groups (16 vertices a round for 8 lanes, 8
# for 4 and 2) and their remainders; n >= 64 is where the wide passes start.
pass_cases <- local({
  set.seed(2026)
  sizes <- c(2:12, 15:18, 23, 31:34, 64:67, 71:73, 79:81, 96, 97, 130)
  cases <- list()
  for (n in sizes) {
    m <- n * (n - 1) / 2
    k <- if (n >= 6) 2L else 1L
    cases[[length(cases) + 1L]] <- list(n = n, k = k, d = round(runif(m, 0, 3)))
    cases[[length(cases) + 1L]] <- list(n = n, k = k, d = runif(m))
    # Signed zeros are equal weights: -0 neither relaxes a key of +0 nor
    # loses a tie to it.
    cases[[length(cases) + 1L]] <- list(n = n, k = 1L, d = sample(c(-0, 0, 1), m, TRUE))
  }
  cases
})

# The full matrix of a pass case that is not symmetric: its values recycled
# column by column.
pass_asym <- function(x) matrix(x$d[seq_len(x$n^2) %% length(x$d) + 1L], x$n)

# The oracle's layers of each case, for both routines (NULL: the build fails).
pass_oracle <- function(cases) {
  lapply(cases, function(x) {
    list(exact = layer_edges(ref_mst_layers(dist_to_matrix(x$d, x$n), x$k)),
         asym = layer_edges(ref_mst_layers(pass_asym(x), x$k)))
  })
}

# Both routines of the pass `p` (`what`: its width and matrix) give the
# oracle's layers `want` on `cases`, or the layer failure where the oracle
# fails.
expect_pass_cases <- function(p, cases, want, what) {
  for (i in seq_along(cases)) {
    x <- cases[[i]]
    info <- sprintf("%s, n = %d, %s", what, x$n,
                    if (is.null(x$what)) paste("case", i) else x$what)
    got <- tryCatch(p$exact(x$d, x$n, x$k), error = function(e) conditionMessage(e))
    expect_identical(got, if (is.null(want[[i]]$exact)) layer_failure_text else want[[i]]$exact,
                     info = info)
    got <- tryCatch(p$matrix(pass_asym(x), x$n, x$k), error = function(e) conditionMessage(e))
    expect_identical(got, if (is.null(want[[i]]$asym)) layer_failure_text
                          else edges_to_adjacency(want[[i]]$asym, x$n), info = info)
  }
}

# Calls f(p, what, i) with the routines of every pass width this processor
# can run (the others are reported by the tests below), over the working
# matrix the package chooses and over codes and doubles for every input
# (`what` names the width and the matrix, `i` numbers the builds), and
# expects one at least.
on_every_pass <- function(f) {
  ran <- 0L
  for (lanes in c(8L, 4L, 2L, 1L)) {
    for (matrix in c("auto", "codes", "doubles")) {
      p <- mst_pass_paths(lanes, matrix)
      if (is.character(p)) next
      ran <- ran + 1L
      f(p, sprintf("%d lanes, %s", lanes, matrix), ran)
    }
  }
  expect_true(ran > 0)
}

test_that("every pass width gives the oracle's layers, ties and failures included", {
  skip_on_cran()
  # The sanitizer and valgrind runs preload their runtime into R; compilers
  # started from there would run under it too.
  skip_if(nzchar(Sys.getenv("LD_PRELOAD")), "a preloaded library: no compiler is started here")
  want <- pass_oracle(pass_cases)
  on_every_pass(function(p, what, i) {
    expect_pass_cases(p, pass_cases, want, what)
    # Distinct weights: each layer is the minimum spanning tree of the free
    # edges, by Kruskal's method.
    set.seed(i)
    for (n in c(17, 66, 97)) {
      d <- runif(n * (n - 1) / 2, -1, 1)
      expect_identical(p$exact(d, n, 3), layer_edges(ref_kruskal_layers(d, n, 3)),
                       info = paste0(what, ", Kruskal, n = ", n))
    }
  })
})

# Ties where many candidates share the smallest key, at sizes past the vector
# passes' blocks of 256 vertices and off the multiples of their groups (8)
# and rounds (32): the selection must take the highest position among all of
# them, whichever blocks they stand in, and a layer that cannot be completed
# (every key +Inf) must fail on every width.
tie_cases <- local({
  set.seed(257)
  cases <- list()
  for (n in c(257, 300, 519, 777)) {
    m <- n * (n - 1) / 2
    cases[[length(cases) + 1L]] <- list(n = n, k = 3L, d = as.double(sample(1:3, m, TRUE)),
                                        what = "values 1:3")
    # Each column of the dist layout holds one value: a joining vertex offers
    # every candidate after it the same weight.
    cases[[length(cases) + 1L]] <- list(n = n, k = 2L,
                                        d = rep(as.double(sample(1:3, n - 1, TRUE)), (n - 1):1),
                                        what = "equal columns")
    # A star, then a layer that fails at its first step.
    cases[[length(cases) + 1L]] <- list(n = n, k = 2L, d = rep(1, m), what = "all equal")
  }
  cases
})

test_that("every pass width takes the highest position among many tied keys", {
  skip_on_cran()
  skip_if(nzchar(Sys.getenv("LD_PRELOAD")), "a preloaded library: no compiler is started here")
  want <- pass_oracle(tie_cases)
  # The all-equal inputs fail in layer 2, the others complete.
  expect_identical(vapply(want, function(w) is.null(w$exact), TRUE),
                   vapply(tie_cases, function(x) x$what == "all equal", TRUE))
  on_every_pass(function(p, what, i) expect_pass_cases(p, tie_cases, want, what))
})

# Weights that the builder's four-byte codes cannot tell apart or hold: ties
# of values that floats do not hold (which it decides on the doubles read
# from the input), doubles that differ only in their last bits (the same
# code, different weights), the ends of the codes' range (beyond the floats'
# largest, below their smallest normal, subnormal doubles, signed zeros),
# halves and integers near 2^23 and 2^24, which the codes hold or not, and
# weights tied only in part.  Past the blocks of 256 vertices too.
code_cases <- local({
  set.seed(3101)
  ends <- c(3.4e38, 3.5e38, 1e300, 2^128, 2^128 * (1 + 2^-30), 2^-126, 2^-126 * (1 + 2^-23),
            2^-126 * (1 + 2^-22), 1e-310, 5e-324, 1e-45, 0, -0)
  kinds <- list(
    "last bits" = function(m) 1 + sample(0:7, m, TRUE) * 2^-40,
    "within a code" = function(m) 1 + runif(m) * 2^-25,
    "last bits and others" = function(m) sample(c(1 + 2^-40, 1 + 2^-41, 1, 2, 1 + 2^-23), m, TRUE),
    "range ends" = function(m) sample(ends, m, TRUE),
    "negative" = function(m) -sample(c(1 + 2^-40, 1, 0.5, 1 + 2^-41, 3), m, TRUE),
    "tiny, both signs" = function(m) sample(c(-1e-40, 1e-40, -2^-126, 2^-126, -0, 0), m, TRUE),
    "around 2^23" = function(m) sample(c(2^23 - 1, 2^23, 2^23 + 1, 2^24 + 1, 2^24 + 3), m, TRUE),
    "tenths" = function(m) sample(c(0.1, 0.2, 0.3, 0.7), m, TRUE),
    "a third tied" = function(m) { v <- runif(m); v[sample(m, m / 3)] <- v[sample(m, m / 3)]; v })
  cases <- list()
  for (n in c(9, 70, 130, 300)) {
    for (kind in names(kinds)) {
      cases[[length(cases) + 1L]] <- list(n = n, k = if (n > 9) 3L else 2L,
                                          d = kinds[[kind]](n * (n - 1) / 2), what = kind)
    }
  }
  cases
})

test_that("every pass width and matrix decides weights that the codes cannot", {
  skip_on_cran()
  skip_if(nzchar(Sys.getenv("LD_PRELOAD")), "a preloaded library: no compiler is started here")
  want <- pass_oracle(code_cases)
  on_every_pass(function(p, what, i) expect_pass_cases(p, code_cases, want, what))
})

test_that("a build over codes that reads too often hands over to doubles, the same graph", {
  # Weights that are distinct in the columns the routine looks at before it
  # builds (vertices 1, n/4, n/2 and 3n/4, numbered from 0) and all equal
  # elsewhere: the codes are taken, cannot tell the equal weights apart, and
  # the first layer hands over.  The codes' 4 n^2 bytes are given back
  # before the doubles' 8 n^2 are taken, so the peak is that of the doubles.
  set.seed(3102)
  n <- 600
  m <- n * (n - 1) / 2
  d <- rep(0.1, m)
  w <- matrix(0.1, n, n)
  for (p in unique(floor(n * (0:3) / 4))) {
    d[p * (2 * n - p - 1) / 2 + seq_len(n - p - 1)] <- runif(n - p - 1)
    w[, p + 1] <- runif(n)
  }
  expect_identical(mst_exact(d, n, 2), layer_edges(ref_mst_layers(dist_to_matrix(d, n), 2)))
  expect_identical(mst_matrix(w, n, 2),
                   edges_to_adjacency(layer_edges(ref_mst_layers(w, 2)), n))
  if (capabilities("profmem")) {
    near <- function(got, want) length(got) == length(want) && all(abs(got - want) < 1000)
    expect_true(near(large_allocations(function() mst_exact(d, n, 2), n^2 / 2), c(4, 8) * n^2))
    expect_true(near(large_allocations(function() mst_matrix(w, n, 2), n^2 / 2), c(4, 8, 8) * n^2))
  }
  expect_lt(heap_peak(function() mst_exact(d, n, 2)), 8.6 * n^2)
  expect_lt(heap_peak(function() mst_matrix(w, n, 2)), 16.6 * n^2)
})

# Each width on graphs larger than the oracle can take, against the installed
# build (which runs the widest width the processor offers): distinct and tied
# weights, symmetric and not.  A width that cannot run here is skipped with
# its reason, so that the test above passing is not read as coverage of it.
for (lanes in c(8L, 4L, 2L, 1L)) local({
  lanes <- lanes
  test_that(sprintf("the %d-lane pass gives the installed build's layers on larger graphs", lanes), {
    skip_on_cran()
    skip_if(nzchar(Sys.getenv("LD_PRELOAD")), "a preloaded library: no compiler is started here")
    skip_if(is.character(mst_pass_paths(lanes)), mst_pass_paths(lanes))
    outcome <- function(expr) tryCatch(expr, error = conditionMessage)
    for (matrix in c("auto", "codes", "doubles")) {
      p <- mst_pass_paths(lanes, matrix)
      set.seed(100 + lanes)
      for (n in c(300L, 517L)) {
        m <- n * (n - 1) / 2
        for (d in list(runif(m), round(runif(m, 0, 4)), sqrt(sample(1:40, m, TRUE)))) {
          w <- matrix(d[seq_len(n^2) %% m + 1L], n)
          for (k in c(1L, 7L)) {
            info <- sprintf("%d lanes, %s, n = %d, k = %d, %d weights", lanes, matrix, n, k,
                            length(unique(d)))
            expect_identical(outcome(p$exact(d, n, k)), outcome(mst_exact(d, n, k)), info = info)
            expect_identical(outcome(p$matrix(w, n, k)), outcome(mst_matrix(w, n, k)), info = info)
          }
        }
      }
    }
  })
})

test_that("integer distances cost a converted copy, as the help page states", {
  # as.dist() of an integer matrix keeps integer storage (2 n^2 bytes); the
  # routine converts it to doubles (4 n^2) before its 4 n^2 of scratch (the
  # codes hold whole numbers exactly, ties and all).
  set.seed(2415)
  n <- 1500
  m <- as.matrix(dist_exact(matrix(rpois(3 * n, 5), n)))
  storage.mode(m) <- "integer"
  di <- stats::as.dist(m)
  rm(m)
  expect_type(di, "integer")
  peak <- heap_peak(function() mst_edges(di, 2, ties = "fixed"))
  expect_gt(peak, 7.9 * n^2)
  expect_lt(peak, 8.5 * n^2)
  # The graph is that of the same distances in doubles.
  dd <- structure(as.double(di), Size = attr(di, "Size"), Labels = attr(di, "Labels"),
                  class = "dist")
  expect_identical(mst_edges(di, 2, layers = TRUE, ties = "fixed"),
                   mst_edges(dd, 2, layers = TRUE, ties = "fixed"))
})

test_that("non-symmetric weights: the order of the rows can change the edges, as documented", {
  # Every layer grows from the last vertex and a tree vertex u weighs v by
  # w[u, v], so the same sites listed in reverse can give other edges; the
  # 0/1 result keeps no direction.  A symmetric w gives the same edges in
  # any order where the weights are distinct.
  set.seed(2416)
  n <- 12
  w <- matrix(runif(n * n), n)
  rev_n <- rev(seq_len(n))
  a <- mst_adjacency(w, 1)
  b <- mst_adjacency(w[rev_n, rev_n], 1)[rev_n, rev_n]
  expect_true(isSymmetric(a))
  expect_false(identical(a, b))
  s <- pmin(w, t(w))
  expect_identical(mst_adjacency(s[rev_n, rev_n], 2)[rev_n, rev_n], mst_adjacency(s, 2))
})
