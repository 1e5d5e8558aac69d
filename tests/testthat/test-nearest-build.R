# kmst(x, k, build = "neighbours"): the layers from each observation's
# nearest neighbours.

# The nearest build of kmst(x, k, layers = TRUE, build = "neighbours") with
# leaves of `leaf` rows in the kernel's index (small ones make deep trees),
# before the graph is made.
nb_build <- function(x, k, leaf = 4L, knn = NULL) {
  plan <- zTal:::observation_plan(x, k, TRUE, "fixed", TRUE, FALSE, "neighbours", knn,
                                  quote(kmst(x)))
  zTal:::grow_nearest(plan, leaf = leaf)
}

# Data sets of n rows: Gaussian in low and high dimension, five separated
# clusters (a candidate graph in several groups), quakes-like clumps along
# an arc joined by long gaps, and one coordinate.
nb_data <- function(kind, n) {
  switch(kind,
    gauss2 = matrix(rnorm(2 * n), n),
    gauss20 = matrix(rnorm(20 * n), n),
    clusters = matrix(rnorm(3 * n), n) + 40 * matrix(rnorm(15), 5)[rep_len(1:5, n), ],
    quakes = {
      arc <- runif(8, 0, pi)
      cbind(100 * cos(arc), 100 * sin(arc))[rep_len(1:8, n), ] + matrix(rnorm(2 * n), n)
    },
    line = matrix(rexp(n), n))
}

test_that("tiles give the distances of dist_exact() bit for bit", {
  set.seed(41)
  for (d in c(1, 3, 17)) {
    x <- matrix(rnorm(90 * d) * 10^sample(-3:3, 90 * d, replace = TRUE), 90)
    full <- as.matrix(dist_exact(x))
    I <- sample.int(90, 37)
    J <- sample(setdiff(seq_len(90), I), 41)
    expect_identical(zTal:::block_distances(x, I, J), unname(full[J, I]), info = d)
    self <- zTal:::block_self(x, I)
    diag(self) <- 0
    expect_identical(self, unname(full[I, I]), info = d)
    # The same per-pair rule as one-to-many sums in R over the columns.
    v <- I[1]
    s <- 0
    for (j in seq_len(d)) s <- s + (x[, j] - x[v, j])^2
    expect_identical(sqrt(s)[-v], unname(full[v, -v]), info = d)
  }
})

test_that("the neighbour passes find the exact nearest, by length then vertex number", {
  set.seed(50)
  # Rounded values: equal lengths, which the vertex numbers settle.
  x <- round(nb_data("clusters", 150), 1)
  full <- as.matrix(dist_exact(x))
  diag(full) <- Inf
  n <- nrow(x)
  group <- rep_len(1:3, n)
  for (case in list(list(q = 9L, group = NULL), list(q = 9L, group = group),
                    list(q = 200L, group = NULL))) {
    q <- min(case$q, n - 1L)
    pass <- zTal:::nearest_query(zTal:::nearest_index(x, 16L), q, group = case$group)
    NB <- matrix(0L, n, q)
    DD <- matrix(Inf, n, q)
    for (v in seq_len(n)) {
      d <- full[v, ]
      if (!is.null(case$group)) d[case$group == case$group[v]] <- Inf
      o <- order(d, seq_len(n))
      o <- o[is.finite(d[o])][seq_len(min(q, sum(is.finite(d))))]
      NB[v, seq_along(o)] <- o
      DD[v, seq_along(o)] <- d[o]
    }
    expect_identical(pass$NB, NB)
    expect_identical(pass$DD, DD)
  }
})

test_that("on distinct lengths the neighbours build is the dense build's graph", {
  set.seed(42)
  n <- 110
  for (kind in c("gauss2", "gauss20", "clusters", "quakes", "line")) {
    x <- nb_data(kind, n)
    expect_false(anyDuplicated(dist_exact(x)) > 0, info = kind)
    for (k in seq_len(floor(sqrt(n)))) {
      what <- sprintf("%s, k = %d", kind, k)
      dense <- tryCatch(kmst(x, k, layers = TRUE, ties = "fixed"), error = identity)
      got <- tryCatch(suppressMessages(nb_build(x, k)), error = identity)
      if (inherits(dense, "error")) {
        expect_identical(conditionMessage(got), conditionMessage(dense), info = what)
        next
      }
      expect_identical(got$edges, unclass(as.matrix(dense)), info = what)
      expect_identical(got$layer, attr(dense, "layer"), info = what)
      expect_identical(got$weight, attr(dense, "weight"), info = what)
    }
    # Through kmst() itself, with the kernel's own leaves.
    g <- suppressMessages(kmst(x, 3, layers = TRUE, ties = "fixed", build = "neighbours"))
    d3 <- kmst(x, 3, layers = TRUE, ties = "fixed")
    expect_identical(as.matrix(g), as.matrix(d3), info = kind)
    expect_identical(attr(g, "weight"), attr(d3, "weight"), info = kind)
    expect_identical(attr(g, "ties"), "ordered")
  }
})

test_that("with ties every layer is the minimum spanning tree by length, then vertex numbers", {
  set.seed(43)
  # Rounded data: many equal lengths, equal rows too.
  x <- round(nb_data("clusters", 90))
  d <- dist_exact(x)
  oracle <- ref_kruskal_layers(as.vector(d), 90L, 4L)
  expect_length(oracle, 4L)
  g <- suppressMessages(kmst(x, 4, layers = TRUE, build = "neighbours"))
  for (j in 1:4) {
    expect_identical(unclass(as.matrix(g))[attr(g, "layer") == j, ],
                     sorted_edges(oracle[[j]]), info = j)
  }
  expect_identical(attr(g, "weight"), as.vector(d)[zTal:::dist_index(g[, 1], g[, 2], 90)])
})

test_that("rows whose candidates run out get more of their nearest, and the layers stay exact", {
  set.seed(49)
  # knn at its least, 2k: the late layers use up the candidates near many
  # rows, which then get more of their nearest (counted in `deepened`).
  deepened <- 0L
  for (kind in c("gauss2", "gauss20", "clusters", "quakes", "line")) {
    x <- nb_data(kind, 150)
    for (k in c(2L, 5L, 12L)) {
      what <- sprintf("%s, k = %d", kind, k)
      dense <- kmst(x, k, layers = TRUE, ties = "fixed")
      got <- suppressMessages(nb_build(x, k, knn = 2L * k))
      expect_identical(got$edges, unclass(as.matrix(dense)), info = what)
      expect_identical(got$layer, attr(dense, "layer"), info = what)
      expect_identical(got$weight, attr(dense, "weight"), info = what)
      deepened <- deepened + got$cost$deepened
    }
  }
  expect_gt(deepened, 0L)
  # Ties (rounded data, equal rows among them): every layer is still the
  # minimum spanning tree by length, then vertex numbers.
  x <- round(nb_data("quakes", 160) / 3)
  oracle <- ref_kruskal_layers(as.vector(dist_exact(x)), 160L, 10L)
  g <- suppressMessages(kmst(x, 10, layers = TRUE, build = "neighbours", knn = 20))
  expect_gt(attr(g, "neighbours")$deepened, 0L)
  for (j in 1:10) {
    expect_identical(unclass(as.matrix(g))[attr(g, "layer") == j, ],
                     sorted_edges(oracle[[j]]), info = j)
  }
})

test_that("layers are spanning trees, edge-disjoint, each edge certified or scanned", {
  set.seed(44)
  for (kind in c("quakes", "clusters", "line")) {
    x <- nb_data(kind, 300)
    k <- 6L
    got <- nb_build(x, k, leaf = 64L, knn = 12L)
    n <- nrow(x)
    key <- (got$edges[, 1] - 1) * n + got$edges[, 2]
    expect_false(anyDuplicated(key) > 0, info = kind)
    for (j in seq_len(k)) {
      e <- got$edges[got$layer == j, , drop = FALSE]
      expect_identical(nrow(e), n - 1L)
      comp <- zTal:::merge_labels(seq_len(n), e[, 1], e[, 2])
      expect_true(all(comp == 1L), info = kind)
    }
    expect_identical(got$cost$certified + got$cost$scanned, rep(n - 1L, k))
  }
})

test_that("distinct rows and random ties go through the neighbours build", {
  set.seed(45)
  x <- matrix(sample(1:4, 600, replace = TRUE), ncol = 3)
  dense <- kmst(x, 2, layers = TRUE, distinct = TRUE)
  got <- suppressMessages(kmst(x, 2, layers = TRUE, distinct = TRUE, build = "neighbours"))
  expect_identical(attr(got, "counts"), attr(dense, "counts"))
  expect_identical(attr(got, "vertex"), attr(dense, "vertex"))
  expect_identical(attr(got, "labels"), attr(dense, "labels"))
  K <- attr(dense, "n")
  rows <- zTal:::distinct_rows(x * 1)$rows
  oracle <- ref_kruskal_layers(as.vector(dist_exact(rows)), K, 2L)
  expect_identical(unclass(as.matrix(got)), sorted_edges(do.call(rbind, oracle)))
  y <- nb_data("gauss2", 80)
  set.seed(1)
  r <- kmst(y, 3, layers = TRUE, ties = "random", build = "neighbours")
  expect_identical(attr(r, "ties"), "random")
  expect_identical(as.matrix(r), as.matrix(kmst(y, 3, ties = "fixed")))
})

test_that("refusals of build and knn name the argument and come from the call", {
  x <- matrix(rnorm(40), 20)
  expect_refusals(list(
    list(quote(kmst(x, 2, build = "sparse")), paste0(
      "`build` must be \"dense\" (from all n(n-1)/2 distances) or \"neighbours\" (from ",
      "each observation's nearest neighbours, in O(n knn) memory), not \"sparse\"")),
    list(quote(kmst(x, 2, knn = 20)), paste0(
      "`knn` (20) is the number of nearest neighbours of build = \"neighbours\"; add ",
      "build = \"neighbours\", or leave `knn` out")),
    list(quote(kmst(x, 3, build = "neighbours", knn = 5)), paste0(
      "`knn` must be a single whole number of at least 2k = 6 (the nearest neighbours of ",
      "each observation that the k = 3 layers draw on; by default max(3k, min(15, 2k + 6)) = 12), not 5")),
    list(quote(kmst(x, 1, build = "neighbours", knn = "a")), paste0(
      "`knn` must be a single whole number of at least 2k = 2 (the nearest neighbours of ",
      "each observation that the k = 1 layers draw on; by default max(3k, min(15, 2k + 6)) = 8), not \"a\""))
  ))
  # Layers that the free edges cannot complete: the dense build's refusal.
  set.seed(49)
  small <- matrix(rnorm(20), 10)
  expect_identical(error_text(kmst(small, 5, build = "neighbours")),
                   error_text(kmst(small, 5)))
  expect_match(error_text(kmst(small, 5)), layer_failure_text, fixed = TRUE)
  # Distances that overflow: the dense build's refusal, word for word.
  big <- cbind(c(1e200, -1e200, 0, 1), 1:4)
  expect_identical(error_text(kmst(big, 1, build = "neighbours")), error_text(kmst(big, 1)))
})

test_that("the dense build refuses what it cannot allocate, naming the neighbours build", {
  n <- 1e6
  ceiling <- zTal:::memory_ceiling()
  skip_if(is.null(ceiling) || ceiling$bytes > zTal:::build_bytes(n),
          "this machine has the memory of the dense build, or does not say")
  x <- seq_len(n) / n
  err <- tryCatch(kmst(x, 1), error = identity)
  expect_identical(conditionCall(err), quote(kmst(x, 1)))
  expect_s3_class(err, "zTal_memory")
  expect_match(conditionMessage(err), paste0(
    "^`x` has n = 1000000 observations: the dense build \\(build = \"dense\"\\) needs at least ",
    "8.0 TB .*build = \"neighbours\" builds the graph"))
})

test_that("fallback scans are counted, printed, and a large share says so once", {
  set.seed(46)
  x <- nb_data("gauss2", 200)
  g <- kmst(x, 2, build = "neighbours")
  cost <- attr(g, "neighbours")
  expect_identical(cost$knn, 10L)
  expect_identical(cost$pairs, 200 * 199 / 2)
  expect_output(print(g), "build: +neighbours, knn = 10; fallback scans [0-9,]+ distances")
  # Many equal rows: the nearest neighbours are all at length 0, and the
  # layers must scan.
  tied <- round(nb_data("clusters", 300) / 10)
  got <- list()
  withCallingHandlers(kmst(tied, 2, ties = "fixed", build = "neighbours"),
                      message = function(m) {
                        got[[length(got) + 1L]] <<- m
                        invokeRestart("muffleMessage")
                      })
  expect_length(got, 1L)
  expect_s3_class(got[[1]], "zTal_fallback_message")
  expect_identical(conditionCall(got[[1]]), quote(kmst(tied, 2, ties = "fixed", build = "neighbours")))
  # Dense fits at n = 300: the message points to it.
  expect_match(conditionMessage(got[[1]]), "fallback scans .*The dense build \\(build = \"dense\"\\)")
})

test_that("the result is the same for any plan of the future framework", {
  skip_on_cran()
  skip_if_not_installed("future")
  skip_if_not_installed("future.apply")
  set.seed(47)
  x <- rbind(nb_data("quakes", 400), 5 * nb_data("gauss2", 400) + 300)
  seq_g <- suppressMessages(kmst(x, 3, layers = TRUE, build = "neighbours"))
  old <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(old), add = TRUE)
  par_g <- suppressMessages(kmst(x, 3, layers = TRUE, build = "neighbours"))
  expect_identical(par_g, seq_g)
  # The graph's record of what the build evaluated too, for any number of
  # workers.
  future::plan(future::multisession, workers = 3)
  expect_identical(suppressMessages(kmst(x, 3, layers = TRUE, build = "neighbours")), seq_g)
  expect_gt(attr(seq_g, "neighbours")$groups, 1)
})

test_that("memory grows with n knn, not with n^2", {
  skip_on_cran()
  # In a fresh R process: gc()'s peak counts the garbage that R lets gather
  # between collections, and how much it lets gather depends on what the
  # session held before.
  n <- 6000
  code <- sprintf(paste0(
    "library(zTal, lib.loc = %s); set.seed(48); x <- matrix(rnorm(3 * %d), %d); ",
    "before <- gc(reset = TRUE)['Vcells', 'used']; g <- kmst(x, 2, build = 'neighbours'); ",
    "cat((gc()['Vcells', 'max used'] - before) * 8)"),
    deparse(dirname(find.package("zTal"))), n, n)
  peak <- as.numeric(system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(code)),
                             stdout = TRUE))
  # The dense build takes 12 n^2 bytes (432 MB here).  The neighbours build
  # holds some 12 n knn bytes of neighbours and candidates and the kernel's
  # index (about 2.5 times the data); the peak is mostly the garbage R lets
  # gather between its collections.
  expect_lt(peak, 13 * n^2 / 5)
})
