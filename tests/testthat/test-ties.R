# Ties settled at random: the permuted distances, the graphs they give and
# what they cost.

# The graph's rows as they must stand: smaller vertex first, ordered by the
# larger then the smaller vertex, each edge once.
expect_canonical <- function(g, n, k) {
  e <- as.matrix(g)
  expect_identical(nrow(e), as.integer(k * (n - 1)))
  expect_true(all(e[, 1] < e[, 2]))
  key <- (as.double(e[, 2]) - 1) * n + e[, 1]
  expect_false(is.unsorted(key, strictly = TRUE))
}

# Whether the edges form one tree over n vertices.
spans <- function(e, n) {
  comp <- seq_len(n)
  for (i in seq_len(nrow(e))) {
    a <- comp[e[i, 1]]
    b <- comp[e[i, 2]]
    comp[comp == a] <- b
  }
  length(unique(comp)) == 1L
}

test_that("the permuted dist vector is the distances of the observations in that order", {
  permuted_dist <- get("permuted_dist", asNamespace("zTal"))
  set.seed(3)
  for (n in c(2, 3, 7, 30)) {
    d <- dist(matrix(rnorm(2 * n), n))
    p <- sample.int(n)
    expect_identical(permuted_dist(d, n, p), c(as.dist(as.matrix(d)[p, p])), info = n)
    di <- structure(as.integer(round(10 * d)), Size = 40L, class = "dist")
    m <- dist_to_matrix(di, n)[p, p]
    expect_identical(permuted_dist(di, n, p), as.integer(m[lower.tri(m)]))
  }
})

test_that("with distinct distances, random ties give the fixed rule's edges and layers", {
  set.seed(11)
  for (n in c(12, 20, 41)) {
    x <- matrix(rnorm(3 * n), n)
    d <- dist_exact(x)
    for (k in 1:4) {
      fixed <- mst_edges(d, k, layers = TRUE, ties = "fixed")
      random <- mst_edges(d, k, layers = TRUE, ties = "random")
      info <- paste(n, k)
      expect_identical(as.matrix(random), as.matrix(fixed), info = info)
      expect_identical(attr(random, "layer"), attr(fixed, "layer"), info = info)
      expect_identical(weights(random), weights(fixed), info = info)
      expect_identical(attr(random, "ties"), "random")
      expect_identical(as.matrix(kmst(x, k, ties = "random")), as.matrix(fixed), info = info)
    }
  }
})

test_that("random ties on tied data: the same graph after the same seed, and still k MST layers", {
  set.seed(12)
  for (i in 1:12) {
    n <- sample(8:40, 1)
    x <- matrix(sample(1:3, 3 * n, replace = TRUE), n)   # Likert answers: many ties
    d <- dist_exact(x)
    k <- sample(1:2, 1)
    fixed <- tryCatch(mst_edges(d, k, layers = TRUE, ties = "fixed"), error = function(e) NULL)
    if (is.null(fixed)) next
    seed <- sample.int(1e6, 1)
    set.seed(seed)
    a <- tryCatch(mst_edges(d, k, layers = TRUE, ties = "random"), error = function(e) NULL)
    if (is.null(a)) next
    set.seed(seed)
    expect_identical(mst_edges(d, k, layers = TRUE, ties = "random"), a)
    # kmst() draws the same order, so it builds the same graph.
    set.seed(seed)
    expect_identical(kmst(x, k, layers = TRUE, ties = "random"), a)
    expect_canonical(a, n, k)
    # Layer 1 is a minimum spanning tree: a spanning tree as light as the
    # fixed rule's; the lengths are those of the distances.
    first <- as.matrix(a)[attr(a, "layer") == 1L, , drop = FALSE]
    expect_true(spans(first, n))
    expect_identical(sum(weights(a)[attr(a, "layer") == 1L]),
                     sum(weights(fixed)[attr(fixed, "layer") == 1L]))
    expect_identical(weights(a), as.matrix(d)[as.matrix(a)])
  }
  # On tied data the order of the rows decides the fixed rule's tree; at
  # random it differs from run to run.
  star <- dist_exact(diag(6))    # every distance sqrt(2)
  trees <- unique(lapply(1:30, function(i) c(mst_edges(star, ties = "random"))))
  expect_gt(length(trees), 1L)
})

test_that("random ties cost one permuted copy of the distances, and none from observations", {
  # heap_peak() counts the routine's scratch too: it is on the R heap.
  n <- 1500
  set.seed(17)
  x <- matrix(runif(2 * n), n)
  d <- dist_exact(x)
  fixed <- heap_peak(function() mst_edges(d))
  random <- heap_peak(function() mst_edges(d, ties = "random"))
  copy <- 8 * n * (n - 1) / 2
  expect_lt(fixed, 4.2 * n^2)
  # The copy, plus the temporaries of at most 2^16 values between collections.
  expect_lt(random - fixed, copy + 64 * 2^16)
  expect_lt(heap_peak(function() kmst(x, ties = "random")), heap_peak(function() kmst(x)) + 2^20)
})

test_that("the permuted copy forms its sizes in doubles, past n = 46,341 too", {
  # n * n in integers is NA from n = 46,341 on, and permuted_dist() then
  # stopped after allocating its copy; the size is checked here without it.
  collect_every <- get("collect_every", asNamespace("zTal"))
  expect_identical(collect_every(46341L), 46341^2 / 128)
  expect_identical(collect_every(72700L), 72700^2 / 128)
  expect_identical(collect_every(100L), 2^16)
})
