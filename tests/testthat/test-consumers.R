# The graph-based tests of other packages, fed a zTal graph in the form each
# takes, against the same tests on the graph each builds itself: the same
# statistics and p-values, the permutation ones under one seed.  Each test
# runs where its package is installed (make test installs them all) and
# skips with the package's name where it is not.

two_samples <- function(m, n, d, shift = 0.25) {
  list(X = matrix(rnorm(m * d), m), Y = matrix(rnorm(n * d, mean = shift), n))
}

test_that("RISE's rank tests take graph_ranks() of one build, by layer and by length", {
  skip_if_not_installed("GraphRankTest")
  set.seed(61)
  for (case in list(list(m = 40, n = 55, d = 10, k = 5), list(m = 70, n = 60, d = 3, k = 9))) {
    s <- two_samples(case$m, case$n, case$d)
    N <- case$m + case$n
    g <- kmst(rbind(s$X, s$Y), case$k, layers = TRUE)
    for (type in list(c("RgMST", "layer"), c("RoMST", "length"))) {
      own <- seeded(7, function() {
        GraphRankTest::RISE(s$X, s$Y, k = case$k, rank.type = type[1], perm = 200)
      })
      ours <- seeded(7, function() {
        GraphRankTest::rTests.base(graph_ranks(g, type[2]), 1:case$m, (case$m + 1):N,
                                   perm = 200)
      })
      expect_identical(ours, own, info = paste(type[1], case$k))
    }
  }
})

test_that("rg.test() gives on a zTal graph what it gives on its own k-MST", {
  skip_if_not_installed("rgTest")
  set.seed(67)
  s <- two_samples(60, 80, 8)
  z <- rbind(s$X, s$Y)
  g <- kmst(z, 5)
  # rgTest builds the k-MST with ade4::mstree() on its own distances.
  expect_identical(sorted_edges(rgTest::kmst(y = z, k = 5)), sorted_edges(g))
  for (wei in list(rgTest::weiMax, rgTest::weiGeo)) {
    own <- seeded(3, function() {
      rgTest::rg.test(s$X, s$Y, n1 = 60, n2 = 80, k = 5, weigh.fun = wei, perm.num = 200)
    })
    ours <- seeded(3, function() {
      rgTest::rg.test(s$X, s$Y, E = g, n1 = 60, n2 = 80, weigh.fun = wei, perm.num = 200)
    })
    expect_identical(ours, own)
    expect_identical(seeded(3, function() {
      rgTest::rg.test(E = as.matrix(g), n1 = 60, n2 = 80, weigh.fun = wei, perm.num = 200)
    }), own)
  }
})

test_that("gtestsmulti() gives on a zTal graph what it gives on ade4's", {
  skip_if_not_installed("gTestsMulti")
  skip_if_not_installed("ade4")
  set.seed(71)
  samples <- list(matrix(rnorm(30 * 6), 30), matrix(rnorm(35 * 6, 0.3), 35),
                  matrix(rnorm(25 * 6, 0.6), 25))
  x <- do.call(rbind, samples)
  for (k in c(1, 3)) {
    own <- seeded(5, function() {
      gTestsMulti::gtestsmulti(ade4::mstree(stats::dist(x), k), samples, perm = 200)
    })
    g <- kmst(x, k)
    expect_identical(seeded(5, function() {
      gTestsMulti::gtestsmulti(as.matrix(g), samples, perm = 200)
    }), own, info = k)
    expect_identical(seeded(5, function() {
      gTestsMulti::gtestsmulti(g, samples, perm = 200)
    }), own, info = k)
  }
})

test_that("gseg1_data()'s graph is kmst(x, floor(sqrt(n))), and so is its scan", {
  skip_if_not_installed("gSeg")
  set.seed(73)
  n <- 120
  x <- rbind(matrix(rnorm(70 * 5), 70), matrix(rnorm(50 * 5, 0.5), 50))
  own <- seeded(9, function() {
    quietly(gSeg::gseg1_data(x, statistics = "all", pval.perm = TRUE, B = 100))
  })
  g <- kmst(x, floor(sqrt(n)))
  expect_identical(own$k, 10L)
  expect_identical(sorted_edges(own$graph), sorted_edges(g))
  ours <- seeded(9, function() {
    quietly(gSeg::gseg1(n, as.matrix(g), statistics = "all", pval.perm = TRUE, B = 100))
  })
  for (part in c("scanZ", "pval.appr", "pval.perm")) {
    expect_identical(ours[[part]], own[[part]], info = part)
  }
  # The README's one-liner passes as.numeric(n), which an integer n of
  # 92,682 or more needs; below that both give the same scan.
  expect_identical(quietly(gSeg::gseg1(nrow(x), as.matrix(g), statistics = "all")),
                   quietly(gSeg::gseg1(as.numeric(nrow(x)), as.matrix(g), statistics = "all")))
})

test_that("g.tests() gives on a zTal graph what it gives on ade4's", {
  skip_if_not_installed("gTests")
  skip_if_not_installed("ade4")
  set.seed(79)
  s <- two_samples(50, 45, 6)
  z <- rbind(s$X, s$Y)
  own <- seeded(11, function() {
    gTests::g.tests(ade4::mstree(stats::dist(z), 5), 1:50, 51:95, test.type = "all",
                    perm = 200)
  })
  expect_identical(seeded(11, function() {
    gTests::g.tests(as.matrix(kmst(z, 5)), 1:50, 51:95, test.type = "all", perm = 200)
  }), own)
})

test_that("kerTests' median bandwidth comes from dist_exact()", {
  skip_if_not_installed("kerTests")
  set.seed(83)
  s <- two_samples(40, 50, 7)
  sigma <- sqrt(stats::median(dist_exact(rbind(s$X, s$Y))^2))
  # 40 + 50 observations make an odd number of pairs, 50 + 50 an even one.
  expect_identical(sigma, kerTests::med_sigma(s$X, s$Y))
  s2 <- two_samples(50, 50, 7)
  expect_identical(sqrt(stats::median(dist_exact(rbind(s2$X, s2$Y))^2)),
                   kerTests::med_sigma(s2$X, s2$Y))
})
