# edge_count_test() and rank_test() against the tests they stand for:
# gTests' g.tests() and g.tests_discrete() and GraphRankTest's
# rTests.base(), on a table of graphs, with the permutation p-values under
# one seed (the permutations are drawn as the consumers draw them); past the
# consumers' limits against plain-R oracles in doubles; the moments behind
# the statistics against all labellings of small graphs.
#
# Which results are identical and which agree to 1e-12:
# - g.tests(): identical, every statistic and p-value: the counts and the
#   sum of deg (deg - 1) are whole numbers, exact in any order, and every
#   formula runs the same operations in the same order in doubles.
# - g.tests_discrete(): the union statistics identical (whole numbers
#   again); the averaged ones within 1e-12, because g.tests_discrete() adds
#   two sums of fractions over the edges one edge after another and
#   edge_count_test() with sum(); the permutation p-values identical on the
#   graphs here (a permutation's statistic lands on the same side of the
#   observed one).
# - rTests.base(): identical on the ranks of graph_ranks() (multiples of
#   1/2, whose sums are exact in any order), dense or sparse.

# A result without its class and the attributes of its table: the list of
# the consumer.
as_consumer <- function(x) {
  x <- unclass(x)
  attributes(x) <- list(names = names(x))
  x
}

stacked <- function(m, n, d, shift = 0.3) {
  rbind(matrix(rnorm(m * d), m), matrix(rnorm(n * d, mean = shift), n))
}

likert <- function(n, q = 3, points = 3) matrix(sample(points, q * n, replace = TRUE), ncol = q)

# The averaged parts of a g.tests_discrete() result (within 1e-12) and the
# others (identical).
expect_discrete_equal <- function(ours, own, info) {
  ours <- as_consumer(ours)
  expect_identical(names(ours), names(own), info = info)
  for (t in names(own)) {
    expect_identical(names(ours[[t]]), names(own[[t]]), info = info)
    averaged <- names(own[[t]]) %in% c("test.statistic_a", "pval.approx_a")
    expect_identical(ours[[t]][!averaged], own[[t]][!averaged], info = paste(info, t))
    expect_equal(ours[[t]][averaged], own[[t]][averaged], tolerance = 1e-12,
                 info = paste(info, t))
  }
}

# The graphs of the comparisons with g.tests() and rTests.base(): k-MSTs of
# two samples of m and n observations in d coordinates.
graph_cases <- list(
  list(m = 50, n = 45, d = 6, k = 5),
  list(m = 20, n = 130, d = 3, k = 3),    # unbalanced
  list(m = 2, n = 40, d = 4, k = 1),      # a sample of two
  list(m = 3, n = 3, d = 2, k = 2),       # N = 6
  list(m = 60, n = 60, d = 10, k = 9))

test_that("edge_count_test() is g.tests(), permutations included, on a table of graphs", {
  skip_if_not_installed("gTests")
  registerS3method("as.matrix", "zTal_test_graph",
                   function(x, ...) structure(x$edges, n = x$n), envir = baseenv())
  set.seed(101)
  for (cs in graph_cases) {
    N <- cs$m + cs$n
    z <- stacked(cs$m, cs$n, cs$d)
    # The samples shuffled: the first is that of the first observation.
    groups <- sample(rep(c("x", "y"), c(cs$m, cs$n)))
    groups <- if (groups[1] == "x") groups else chartr("xy", "yx", groups)
    first <- which(groups == "x")
    g <- kmst(z, cs$k)
    E <- as.matrix(g)
    for (type in c("all", "original", "generalized", "weighted", "maxtype")) {
      info <- sprintf("m = %d, n = %d, k = %d, %s", cs$m, cs$n, cs$k, type)
      set.seed(7)
      own <- gTests::g.tests(E, first, setdiff(seq_len(N), first), test.type = type, perm = 60)
      set.seed(7)
      ours <- edge_count_test(g, groups, test.type = type, perm = 60)
      expect_identical(as_consumer(ours), own, info = info)
      expect_s3_class(ours, "edge_count_test")
    }
    # The bare edge matrix and a graph object with its n take the same path.
    own <- gTests::g.tests(E, first, setdiff(seq_len(N), first), maxtype.kappa = 1.5)
    expect_identical(as_consumer(edge_count_test(E, groups, maxtype.kappa = 1.5)), own)
    other <- structure(E, n = N, class = "other_graph")
    expect_identical(as_consumer(edge_count_test(other, factor(groups), maxtype.kappa = 1.5)),
                     own)
    # A graph object of another kind, whose edge matrix records its n.
    listed <- structure(list(edges = E, n = N), class = "zTal_test_graph")
    expect_identical(as_consumer(edge_count_test(listed, groups, maxtype.kappa = 1.5)), own)
  }
})

test_that("edge_count_test() over distinct values is g.tests_discrete()", {
  skip_if_not_installed("gTests")
  set.seed(103)
  cases <- list(
    list(n = 100, q = 3, points = 3, k = 3, p = 0.5),
    list(n = 240, q = 2, points = 5, k = 2, p = 0.2),   # unbalanced
    list(n = 40, q = 1, points = 6, k = 1, two = TRUE),  # a sample of two
    list(n = 600, q = 4, points = 4, k = 4, p = 0.4))
  for (cs in cases) {
    x <- likert(cs$n, cs$q, cs$points)
    g <- kmst(x, cs$k, distinct = TRUE)
    groups <- if (isTRUE(cs$two)) {
      replace(rep("b", cs$n), c(1, 17), "a")
    } else {
      replace(sample(c("a", "b"), cs$n, TRUE, prob = c(cs$p, 1 - cs$p)), 1, "a")
    }
    counts <- group_counts(g, groups)
    info <- sprintf("n = %d, K = %d, k = %d", cs$n, attr(g, "n"), cs$k)
    for (type in c("all", "generalized", "maxtype")) {
      set.seed(9)
      own <- gTests::g.tests_discrete(as.matrix(g), counts, test.type = type, perm = 80)
      set.seed(9)
      ours <- edge_count_test(g, groups, test.type = type, perm = 80)
      expect_discrete_equal(ours, own, paste(info, type))
    }
  }
})

test_that("rank_test() is rTests.base() on the dense matrix, from dense and sparse ranks", {
  skip_if_not_installed("GraphRankTest")
  skip_if_not_installed("Matrix")
  set.seed(107)
  for (cs in graph_cases) {
    N <- cs$m + cs$n
    g <- kmst(stacked(cs$m, cs$n, cs$d), cs$k, layers = TRUE)
    groups <- rep(c("x", "y"), c(cs$m, cs$n))
    for (by in c("layer", "length")) {
      info <- sprintf("m = %d, n = %d, k = %d, by %s", cs$m, cs$n, cs$k, by)
      dense <- graph_ranks(g, by)
      set.seed(13)
      own <- GraphRankTest::rTests.base(dense, 1:cs$m, (cs$m + 1):N, perm = 60)
      # Symmetric sparse (one triangle stored), and general sparse (both).
      cells <- which(dense != 0, arr.ind = TRUE)
      general <- Matrix::sparseMatrix(i = cells[, 1], j = cells[, 2], x = dense[cells],
                                      dims = dim(dense))
      for (R in list(dense, graph_ranks(g, by, sparse = TRUE), general)) {
        set.seed(13)
        ours <- rank_test(R, groups, perm = 60)
        expect_identical(as_consumer(ours), own, info = info)
      }
      expect_identical(as_consumer(rank_test(dense, groups)),
                       GraphRankTest::rTests.base(dense, 1:cs$m, (cs$m + 1):N), info = info)
    }
  }
})

test_that("the moments of the counts are those of all labellings of a small graph", {
  set.seed(109)
  # Two graphs of 9 vertices: a 2-MST and one with a vertex of high degree.
  graphs <- list(as.matrix(kmst(matrix(rnorm(18), 9), 2)),
                 rbind(cbind(1, 2:9), cbind(2:8, 3:9)))
  for (E in graphs) {
    deg <- tabulate(E, 9)
    for (n1 in c(2, 4)) {
      mo <- zTal:::edge_count_moments(nrow(E), sum(deg * (deg - 1)), n1, 9 - n1, 9)
      exact <- ref_labelling_moments(9, n1, function(first) {
        in1 <- seq_len(9) %in% first
        c(sum(in1[E[, 1]] & in1[E[, 2]]), sum(!in1[E[, 1]] & !in1[E[, 2]]))
      })
      expect_equal(exact$mean, c(mo$mu1, mo$mu2), tolerance = 1e-12)
      expect_equal(exact$cov, mo$S, tolerance = 1e-12)
      cross <- nrow(E) - exact$mean[1] - exact$mean[2]
      expect_equal(c(cross, sum(exact$cov)), c(mo$mu0, mo$V0), tolerance = 1e-12)
    }
  }
  # Over distinct values: 10 observations at 5 vertices, the averaged and
  # union counts of every labelling of the observations.
  E <- cbind(c(1, 2, 3, 4, 1), c(2, 3, 4, 5, 3))
  vertex <- c(1, 1, 2, 3, 3, 3, 4, 5, 5, 2)
  m <- tabulate(vertex, 5)
  for (n1 in c(3, 5)) {
    exact <- ref_labelling_moments(10, n1, function(first) {
      v1 <- tabulate(vertex[first], 5)
      unlist(zTal:::discrete_counts(cbind(v1, m - v1), E[, 1], E[, 2]))
    })
    v1 <- tabulate(vertex[seq_len(n1)], 5)
    mo <- zTal:::discrete_moments(E[, 1], E[, 2], cbind(v1, m - v1))
    for (form in c("a", "u")) {
      at <- if (form == "a") 1:2 else 3:4
      mu <- exact$mean[at]
      S <- exact$cov[at, at]
      o <- mo[[form]]
      # The sum and the difference of the two counts, and the weighted sum.
      expect_equal(c(sum(mu) / 2, sum(S) / 4), c(o$muo, o$varo), tolerance = 1e-12)
      expect_equal(c(mu[1] - mu[2], S[1, 1] + S[2, 2] - 2 * S[1, 2]), c(o$mud, o$vard),
                   tolerance = 1e-12)
      w <- c(mo$qw, 1 - mo$qw)
      expect_equal(c(sum(w * mu), c(w %*% S %*% w)), c(o$muw, o$varw), tolerance = 1e-12)
    }
  }
  # RISE: the rank sums within the samples over every labelling.
  i <- c(1, 1, 2, 3, 4, 5, 2, 6)
  j <- c(2, 3, 3, 4, 5, 6, 6, 7)
  x <- c(3, 2, 1.5, 1.5, 2, 1, 3, 2)
  R <- matrix(0, 7, 7)
  R[cbind(i, j)] <- x
  R <- R + t(R)
  for (n1 in c(2, 3)) {
    exact <- ref_labelling_moments(7, n1, function(first) {
      c(sum(R[first, first]), sum(R[-first, -first]))
    })
    Ris <- rowSums(R)
    expect_equal(exact$cov, zTal:::rise_covariance(Ris, sum(R^2), 7, n1, 7 - n1),
                 tolerance = 1e-12)
    expect_equal(exact$mean, c(n1 * (n1 - 1), (7 - n1) * (6 - n1)) * sum(R) / 42,
                 tolerance = 1e-12)
  }
})

test_that("permutation p-values are those of the statistic over the same permutations", {
  # A plain-R permutation test: each permutation drawn as the function draws
  # it, the statistic computed afresh on the permuted groups.
  set.seed(113)
  z <- stacked(30, 25, 4)
  g <- kmst(z, 3, layers = TRUE)
  groups <- rep(c("a", "b"), c(30, 25))
  perm <- 40
  relabel <- function(first) factor(replace(rep("b", 55), first, "a"), levels = c("a", "b"))
  set.seed(21)
  ours <- edge_count_test(g, groups, perm = perm)
  set.seed(21)
  pool <- c(1:30, 31:55)
  null <- replicate(perm, {
    r <- edge_count_test(g, relabel(pool[sample.int(55, 30)]))
    vapply(r, function(t) t$test.statistic, 0)
  })
  for (t in names(ours)) {
    beyond <- if (t == "original") null[t, ] <= ours[[t]]$test.statistic else
      null[t, ] >= ours[[t]]$test.statistic
    expect_identical(ours[[t]]$pval.perm, mean(beyond), info = t)
  }
  R <- graph_ranks(g, sparse = TRUE)
  set.seed(22)
  ours <- rank_test(R, groups, perm = perm)
  set.seed(22)
  null <- replicate(perm, rank_test(R, relabel(sample.int(55, 30)))$test.statistic)
  expect_identical(ours$pval.perm, mean(null > ours$test.statistic))
  # Over distinct values the observations are drawn in blocks, one block
  # of observations a vertex, in vertex order.
  x <- likert(60)
  gd <- kmst(x, 2, distinct = TRUE)
  vertex <- attr(gd, "vertex")
  in_blocks <- order(vertex)
  groups <- rep(c("a", "b"), c(25, 35))
  set.seed(23)
  ours <- edge_count_test(gd, groups, perm = perm)
  set.seed(23)
  null <- replicate(perm, {
    r <- edge_count_test(gd, factor(replace(rep("b", 60), in_blocks[sample.int(60, 25)], "a"),
                                    levels = c("a", "b")))
    unlist(lapply(r, function(t) c(t$test.statistic_a, t$test.statistic_u)))
  })
  for (t in names(ours)) {
    for (form in c("a", "u")) {
      o <- ours[[t]][[paste0("test.statistic_", form)]]
      x <- null[paste0(t, if (form == "a") 1 else 2), ]
      mid <- if (t == "original") (sum(x <= o) + sum(x < o)) / 2 else (sum(x >= o) + sum(x > o)) / 2
      expect_identical(ours[[t]][[paste0("pval.perm_", form)]], mid / perm, info = paste(t, form))
    }
  }
})

test_that("the permutations give the same p-values in any rounds and for any plan", {
  set.seed(127)
  g <- kmst(stacked(40, 50, 5), 4)
  gd <- kmst(likert(90), 3, distinct = TRUE)
  groups <- rep(c("a", "b"), c(40, 50))
  R <- graph_ranks(kmst(stacked(40, 50, 5), 4, layers = TRUE))
  run <- function() {
    set.seed(31)
    continuous <- edge_count_test(g, groups, perm = 70)
    discrete <- edge_count_test(gd, groups, perm = 70)
    list(continuous, discrete, rank_test(R, groups, perm = 70))
  }
  whole <- run()
  # Rounds of 8 tasks of 3 permutations each, every one through the runner.
  ns <- asNamespace("zTal")
  saved <- mget(c("perm_task_members", "perm_parallel_work"), envir = ns)
  on.exit(for (v in names(saved)) assignInNamespace(v, saved[[v]], "zTal"), add = TRUE)
  assignInNamespace("perm_task_members", 3 * 50, "zTal")
  assignInNamespace("perm_parallel_work", 0, "zTal")
  expect_identical(run(), whole)
  skip_on_cran()
  skip_if_not_installed("future")
  skip_if_not_installed("future.apply")
  old <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(old), add = TRUE)
  expect_identical(run(), whole)
})

test_that("past the consumers' limits the statistics are those of plain R in doubles", {
  skip_if_not_installed("Matrix")
  set.seed(131)
  # A graph of 40,000 vertices (g.tests() overflows from about 29,300 on a
  # 5-MST): each vertex joined to five earlier ones, and a ring.
  N <- 40000
  to <- rep(6:N, each = 5)
  from <- unlist(lapply(6:N, function(v) sample.int(v - 1, 5)))
  E <- unique(rbind(cbind(from, to), cbind(1:5, 2:6)))
  groups <- sample(rep(c("a", "b"), c(17000, 23000)))
  first <- which(groups == groups[1])
  expect_identical(as_consumer(edge_count_test(E, groups)), ref_edge_count(E, first, N))
  # RISE at 50,000 vertices, where rTests.base()'s dense matrix would take
  # 20 GB: ranks 1 to 5 on the same kind of graph.
  N <- 50000
  to <- rep(4:N, each = 3)
  from <- unlist(lapply(4:N, function(v) sample.int(v - 1, 3)))
  x <- sample(c(1, 2, 2.5, 4, 5), length(to), TRUE)
  R <- Matrix::sparseMatrix(i = from, j = to, x = x, dims = c(N, N), symmetric = TRUE)
  groups <- sample(rep(c("a", "b"), c(20000, 30000)))
  first <- which(groups == groups[1])
  expect_identical(as_consumer(rank_test(R, groups)),
                   ref_rise(c(from, to), c(to, from), c(x, x), N, first))
  # Over distinct values with 60,000 observations at each end of an edge,
  # where g.tests_discrete()'s integer products overflow; given the counts
  # as doubles it computes in doubles throughout.
  skip_if_not_installed("gTests")
  y <- rep(c(0, 1, 2), c(60000, 60000, 30000))
  gd <- kmst(y, 1, distinct = TRUE)
  groups <- sample(rep(c("a", "b"), c(70000, 80000)))
  groups <- factor(groups, levels = c(groups[1], setdiff(c("a", "b"), groups[1])))
  counts <- group_counts(gd, groups)
  expect_true(is.na(suppressWarnings(
    gTests::g.tests_discrete(as.matrix(gd), counts, test.type = "o")$original$test.statistic_u)))
  expect_discrete_equal(edge_count_test(gd, groups),
                        gTests::g.tests_discrete(as.matrix(gd), counts + 0), "N = 150000")
})

test_that("rank_test() holds the memory of the nonzero entries, not of N^2", {
  skip_if_not_installed("Matrix")
  set.seed(137)
  N <- 30000
  R <- Matrix::sparseMatrix(i = 1:(N - 1), j = 2:N, x = rep(c(1, 2), length.out = N - 1),
                            dims = c(N, N), symmetric = TRUE)
  groups <- rep(c("a", "b"), N / 2)
  # N^2 doubles would be 7.2 GB.
  expect_lt(heap_peak(function() rank_test(R, groups, perm = 3)), 50e6)
})

test_that("isolated vertices count in the samples, with a message that says so", {
  skip_if_not_installed("gTests")
  set.seed(139)
  g <- kmst(stacked(20, 18, 3), 2)
  E <- as.matrix(g)
  groups <- c(rep(c("a", "b"), c(20, 18)), "a", "b", "b")
  expect_message(ours <- edge_count_test(E, groups), class = "zTal_isolated_message")
  msg <- tryCatch(edge_count_test(E, groups), message = function(m) m)
  expect_identical(conditionCall(msg), quote(edge_count_test(E, groups)))
  expect_match(conditionMessage(msg), "3 of the 41 vertices (39, 40, 41) lie on no edge",
               fixed = TRUE)
  expect_identical(as_consumer(ours),
                   gTests::g.tests(E, which(groups == "a"), which(groups == "b")))
})

test_that("the result prints as a table and is the table of as.data.frame()", {
  set.seed(149)
  g <- kmst(stacked(20, 25, 3), 3)
  groups <- rep(c("first", "second"), c(20, 25))
  r <- edge_count_test(g, groups, perm = 20)
  d <- as.data.frame(r)
  expect_identical(d$test, c("original", "generalized", "weighted", "maxtype"))
  expect_identical(d$pval.perm, vapply(r, function(t) t$pval.perm, 0, USE.NAMES = FALSE))
  out <- capture.output(print(r))
  expect_identical(out[1:2], c(
    "Edge-count tests on a graph of 45 vertices and 132 edges",
    "samples: \"first\" (20, the first) and \"second\" (25)"))
  expect_match(out[3], "statistic +pval.approx +pval.perm \\(20\\)")
  expect_length(out, 8)
  gd <- kmst(likert(45), 2, distinct = TRUE)
  d <- as.data.frame(edge_count_test(gd, groups, test.type = "w"))
  expect_identical(d$form, c("averaged", "union"))
  out <- capture.output(print(rank_test(graph_ranks(g, "length"), groups)))
  expect_match(out[1], "^Rank test \\(RISE\\) on a rank matrix of 45 vertices and 132 ranked pairs$")
})

test_that("bad calls are refused from the user's call, each with its class", {
  set.seed(151)
  z <- stacked(10, 12, 3)
  g <- kmst(z, 2)
  E <- as.matrix(g)
  groups <- rep(c("a", "b"), c(10, 12))
  gd <- kmst(likert(30), 2, distinct = TRUE)
  R <- graph_ranks(kmst(z, 2, layers = TRUE))
  bad_ranks <- R
  bad_ranks[3, 5] <- 7
  star <- cbind(1, 2:22)
  complete <- matrix(1, 22, 22) - diag(22)
  damaged <- g
  attr(damaged, "n") <- 30L
  cases <- list(
    list(quote(edge_count_test(g, groups[-1])), "zTal_bad_argument"),
    list(quote(edge_count_test(g, rep("a", 22))), "zTal_bad_argument"),
    list(quote(edge_count_test(g, factor(rep("a", 22), levels = c("a", "b")))),
         "zTal_bad_argument"),
    list(quote(edge_count_test(g, rep(1:3, length.out = 22))), "zTal_bad_argument"),
    list(quote(edge_count_test(g, replace(groups, 4, NA))), "zTal_bad_data"),
    list(quote(edge_count_test(g, replace(rep(1, 22), c(2, 9), c(NaN, Inf)))), "zTal_bad_data"),
    list(quote(edge_count_test(g, rep(c(0.5, 1), 11))), "zTal_bad_argument"),
    list(quote(edge_count_test(g, as.list(groups))), "zTal_bad_argument"),
    list(quote(edge_count_test(g, replace(rep("a", 22), 5, "b"))), "zTal_bad_argument"),
    list(quote(edge_count_test(gd, groups)), "zTal_bad_argument"),
    list(quote(edge_count_test(E, groups[-(1:3)])), "zTal_bad_data"),
    list(quote(edge_count_test(rbind(E, c(4, 4)), groups)), "zTal_bad_data"),
    list(quote(edge_count_test(rbind(E, E[3, 2:1]), groups)), "zTal_bad_data"),
    list(quote(edge_count_test(replace(E, 7, NA), groups)), "zTal_bad_data"),
    list(quote(edge_count_test(E + 0.5, groups)), "zTal_bad_data"),
    list(quote(edge_count_test(cbind(E, 1), groups)), "zTal_bad_argument"),
    list(quote(edge_count_test(E[0, ], groups)), "zTal_bad_argument"),
    list(quote(edge_count_test(as.data.frame(E), groups)), "zTal_bad_argument"),
    list(quote(edge_count_test(damaged, groups)), "zTal_damaged_graph"),
    list(quote(edge_count_test(structure(E, n = "22"), groups)), "zTal_damaged_graph"),
    list(quote(edge_count_test(structure(E, n = 22, vertex = 1:22, counts = rep(2L, 22)),
                               groups)), "zTal_damaged_graph"),
    list(quote(edge_count_test(star, groups)), "zTal_bad_data"),
    list(quote(edge_count_test(g, groups, test.type = "mean")), "zTal_bad_argument"),
    list(quote(edge_count_test(g, groups, test.type = NA)), "zTal_bad_argument"),
    list(quote(edge_count_test(g, groups, maxtype.kappa = 0)), "zTal_bad_argument"),
    list(quote(edge_count_test(g, groups, maxtype.kappa = c(1, 2))), "zTal_bad_argument"),
    list(quote(edge_count_test(g, groups, perm = -1)), "zTal_bad_argument"),
    list(quote(edge_count_test(g, groups, perm = 2.5)), "zTal_bad_argument"),
    list(quote(rank_test(R[, -1], groups)), "zTal_bad_argument"),
    list(quote(rank_test(bad_ranks, groups)), "zTal_bad_data"),
    list(quote(rank_test(replace(R, 40, NaN), groups)), "zTal_bad_data"),
    list(quote(rank_test(g, groups)), "zTal_bad_argument"),
    list(quote(rank_test(dist(z), groups)), "zTal_bad_argument"),
    list(quote(rank_test(R, groups[1:20])), "zTal_bad_argument"),
    list(quote(rank_test(R, groups, perm = NA)), "zTal_bad_argument"),
    list(quote(rank_test(complete, groups)), "zTal_bad_data"))
  if (requireNamespace("Matrix", quietly = TRUE)) {
    sparse_bad <- Matrix::Matrix(bad_ranks, sparse = TRUE)
    cases <- c(cases, list(list(quote(rank_test(sparse_bad, groups)), "zTal_bad_data")))
  }
  for (cs in cases) {
    err <- tryCatch(eval(cs[[1]]), error = function(e) e)
    info <- deparse(cs[[1]])
    expect_s3_class(err, cs[[2]])
    expect_s3_class(err, "zTal_error")
    expect_identical(conditionCall(err), cs[[1]], info = info)
  }
})
