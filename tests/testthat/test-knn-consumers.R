# The tests that take nearest-neighbour graphs and ranks, fed by
# knn_graph() and graph_ranks() in the form each takes, against the same
# tests on the graph or ranks they build themselves: the same statistics
# and p-values, the permutation ones under one seed, on continuous and tied
# data.  Each runs where its package is installed (make test installs them)
# and skips with the package's name where it is not.

# Two samples: continuous, rounded to 0.1 (distances that tie, and some that
# differ only in the last place) and whole numbers with repeated rows
# (distances that tie exactly).
knn_samples <- function(kind, m = 45, n = 55, d = 3) {
  X <- matrix(rnorm(m * d), m)
  Y <- matrix(rnorm(n * d, mean = 0.3), n)
  switch(kind, continuous = list(X = X, Y = Y),
         rounded = list(X = round(X, 1), Y = round(Y, 1)),
         whole = list(X = round(X * 1.5), Y = round(Y * 1.5)))
}

test_that("RISE's RgNN and RoNN come from graph_ranks() of a graph with ties kept", {
  skip_if_not_installed("GraphRankTest")
  set.seed(301)
  for (kind in c("continuous", "rounded", "whole")) for (k in c(5, 10)) {
    s <- knn_samples(kind)
    m <- nrow(s$X)
    N <- m + nrow(s$Y)
    g <- knn_graph(rbind(s$X, s$Y), k, ties = "kept")
    for (type in list(c("RgNN", "rank"), c("RoNN", "length"))) {
      own <- seeded(13, function() {
        GraphRankTest::RISE(s$X, s$Y, k = k, rank.type = type[1], perm = 100)
      })
      ours <- seeded(13, function() {
        GraphRankTest::rTests.base(graph_ranks(g, type[2]), 1:m, (m + 1):N, perm = 100)
      })
      expect_identical(ours, own, info = paste(kind, k, type[1]))
    }
  }
})

test_that("ringSeg's RING scan takes the summed ranks of a graph with ties kept", {
  skip_if_not_installed("ringSeg")
  set.seed(307)
  for (kind in c("continuous", "whole")) {
    s <- knn_samples(kind, 50, 40)
    x <- rbind(s$X, s$Y)
    n <- nrow(x)
    k <- round(n^0.65)
    D <- as.matrix(stats::dist(x))
    R <- graph_ranks(knn_graph(x, k, ties = "kept"), symmetrise = "sum")
    expect_identical(R, unname(ringSeg::ring_graph(D, k)), info = kind)
    own <- seeded(17, function() quietly(ringSeg::ring_cpd(x, k = k, B = 50)))
    ours <- seeded(17, function() quietly(ringSeg::rcpd(R, B = 50)))
    expect_identical(ours, own, info = kind)
  }
  # On values rounded to 0.1 ring_graph() ranks max(D) - D, whose rounding
  # merges some distances; zTal ranks the distances, as the exact form does.
  s <- knn_samples("rounded", 50, 40)
  x <- rbind(s$X, s$Y)
  D <- as.matrix(dist_exact(x))
  R <- graph_ranks(knn_graph(x, 19, ties = "kept"), symmetrise = "sum")
  expect_identical(R, ref_row_ranks(-D, 19, "sum"))
  expect_identical(seeded(19, function() quietly(ringSeg::rcpd(R, B = 50))),
                   seeded(19, function() quietly(ringSeg::rcpd(ref_row_ranks(-D, 19, "sum"),
                                                               B = 50))))
})

test_that("MATES' nearest-neighbour views come from knn_graph() of Manhattan distances", {
  skip_if_not_installed("MATES")
  set.seed(311)
  for (kind in c("continuous", "whole")) {
    s <- knn_samples(kind, 40, 35)
    m <- nrow(s$X)
    n <- nrow(s$Y)
    N <- m + n
    Z <- rbind(s$X, s$Y)
    KK <- min(N - 1, round(N^0.8))
    views <- 3
    ranks <- lapply(seq_len(views), function(i) {
      g <- knn_graph(stats::dist(Z^i, "manhattan"), KK, ties = "kept")
      graph_ranks(g, symmetrise = "sum")
    })
    for (wt in c("rank", "plain")) {
      R_list <- if (wt == "rank") ranks else lapply(ranks, function(R) (R > 0) * 1)
      UxUy <- unlist(lapply(R_list, function(R) c(sum(R[1:m, 1:m]), sum(R[(m + 1):N, (m + 1):N]))))
      for (perm in list(NULL, 60)) {
        own <- seeded(23, function() MATES::MATES(s$X, s$Y, S = views, wt = wt, perm = perm))
        ours <- seeded(23, function() MATES::MATES_test(UxUy, R_list, m, n, perm = perm))
        expect_identical(ours, own, info = paste(kind, wt, is.null(perm)))
      }
    }
  }
})

test_that("g.tests() gives on a knn_graph() what it gives on a plain-R k-NN graph", {
  skip_if_not_installed("gTests")
  set.seed(313)
  for (kind in c("continuous", "whole")) {
    s <- knn_samples(kind, 50, 45, 4)
    z <- rbind(s$X, s$Y)
    for (k in c(3, 8)) {
      e <- ref_knn_edges(as.matrix(stats::dist(z)), k)
      g <- knn_graph(z, k, ties = "ordered")
      expect_identical(as.matrix(g), e, info = paste(kind, k))
      own <- seeded(29, function() gTests::g.tests(e, 1:50, 51:95, test.type = "all", perm = 100))
      ours <- seeded(29, function() {
        gTests::g.tests(as.matrix(g), 1:50, 51:95, test.type = "all", perm = 100)
      })
      expect_identical(ours, own, info = paste(kind, k))
    }
  }
})
