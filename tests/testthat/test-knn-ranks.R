# graph_ranks() of nearest-neighbour graphs: RISE's "RgNN" and "RoNN"
# matrices and RING's summed form, as their code builds them from the full
# matrix of distances (helper-knn.R), dense and sparse, on continuous and
# tied data.

rank_cases <- function() {
  set.seed(211)
  list(continuous = list(x = matrix(rnorm(70 * 4), 70), k = c(1, 6, 69)),
       rounded = list(x = round(matrix(rnorm(90 * 2), 90), 1), k = c(5, 12)),
       repeated = list(x = matrix(rnorm(25 * 3), 25)[sample(25, 60, TRUE), ], k = c(3, 8)),
       one_column = list(x = matrix(sample(1:9, 50, TRUE)), k = c(4, 10)),
       manhattan = list(x = stats::dist(round(matrix(rnorm(60 * 3), 60)), "manhattan"),
                        k = c(5)))
}

test_that("ties kept: ranks by rank are RISE's RgNN, by length its RoNN, summed RING's exact form", {
  skip_if_not_installed("Matrix")
  for (nm in names(cases <- rank_cases())) {
    x <- cases[[nm]]$x
    D <- if (inherits(x, "dist")) as.matrix(x) else as.matrix(dist_exact(x))
    for (k in cases[[nm]]$k) {
      info <- paste(nm, k)
      g <- knn_graph(x, k, ties = "kept")
      R <- graph_ranks(g)
      expect_identical(R, ref_rise_ranks(D, k, "RgNN"), info = info)
      expect_identical(graph_ranks(g, by = "rank", symmetrise = "mean"), R, info = info)
      L <- graph_ranks(g, by = "length")
      expect_identical(L, ref_rise_ranks(D, k, "RoNN"), info = info)
      Rs <- graph_ranks(g, symmetrise = "sum")
      expect_identical(Rs, ref_row_ranks(-D, k, "sum"), info = info)
      for (M in list(list(R, graph_ranks(g, sparse = TRUE)),
                     list(L, graph_ranks(g, "length", sparse = TRUE)),
                     list(Rs, graph_ranks(g, symmetrise = "sum", sparse = TRUE)))) {
        expect_s4_class(M[[2]], "dsCMatrix")
        expect_identical(as.matrix(M[[2]]), M[[1]], info = info)
        expect_true(all(M[[2]]@x > 0), info = info)
      }
    }
  }
})

test_that("RING's max(D) - D merges distances that the exact ranks keep apart", {
  # On continuous data the similarity max(D) - D orders the pairs as D does.
  x <- rank_cases()$continuous$x
  D <- as.matrix(dist_exact(x))
  expect_identical(graph_ranks(knn_graph(x, 6, ties = "kept"), symmetrise = "sum"),
                   ref_ring_ranks(D, 6))
  # On values rounded to 0.1, distances a few units in the last place apart
  # become equal after the subtraction, and their ranks are averaged.
  set.seed(223)
  z <- round(matrix(rnorm(150 * 2), 150), 1)
  D <- as.matrix(dist_exact(z))
  k <- round(150^0.65)
  ours <- graph_ranks(knn_graph(z, k, ties = "kept"), symmetrise = "sum")
  expect_identical(ours, ref_row_ranks(-D, k, "sum"))
  expect_gt(sum(ours != ref_ring_ranks(D, k)), 100)
})

test_that("ties ordered or random: each neighbour ranked by its place in the graph's order", {
  set.seed(227)
  x <- round(matrix(rnorm(60 * 2), 60), 1)
  D <- as.matrix(dist_exact(x))
  n <- 60
  k <- 5
  for (ties in c("ordered", "random")) for (form in c("union", "mutual", "directed")) {
    set.seed(9)
    key <- integer(n)
    key[sample.int(n)] <- seq_len(n)
    set.seed(9)
    g <- knn_graph(x, k, ties = ties, form = form)
    L <- ref_knn_lists(D, k, ties, key)
    Rd <- matrix(0, n, n)
    Rd[cbind(L$from, L$to)] <- L$rank
    listed <- Rd > 0
    info <- paste(ties, form)
    if (form == "directed") {
      expect_identical(graph_ranks(g), Rd, info = info)
      S <- graph_ranks(g, sparse = TRUE)
      expect_s4_class(S, "dgCMatrix")
      expect_identical(as.matrix(S), Rd, info = info)
      len <- matrix(0, n, n)
      len[cbind(L$from, L$to)] <- rank(-L$d)
      expect_identical(graph_ranks(g, by = "length"), len, info = info)
    } else {
      keep <- if (form == "union") listed | t(listed) else listed & t(listed)
      expect_identical(graph_ranks(g), (Rd + t(Rd)) / 2 * keep, info = info)
      expect_identical(graph_ranks(g, symmetrise = "sum"), (Rd + t(Rd)) * keep, info = info)
      len <- matrix(0, n, n)
      up <- keep & upper.tri(keep)
      len[up] <- rank(-D[up])
      expect_identical(graph_ranks(g, by = "length"), len + t(len), info = info)
    }
  }
})

test_that("a graph over distinct rows is ranked over its vertices, named by their values", {
  set.seed(229)
  x <- matrix(sample(1:5, 200 * 2, TRUE), ncol = 2)
  g <- knn_graph(x, 4, ties = "kept", distinct = TRUE)
  u <- unique(x[order(x[, 1], x[, 2]), ])
  R <- graph_ranks(g)
  expect_identical(unname(R), ref_rise_ranks(as.matrix(dist_exact(u)), 4))
  expect_identical(rownames(R), attr(g, "labels"))
})

test_that("graph_ranks() refuses for a k-NN graph what has no meaning there", {
  set.seed(233)
  x <- matrix(rnorm(40), 20)
  g <- knn_graph(x, 3)
  gd <- knn_graph(x, 3, form = "directed")
  expect_refusals(list(
    list(quote(graph_ranks(g, by = "layer")), paste0(
      "`g` is a nearest-neighbour graph, which has no layers: rank it by = \"rank\" ",
      "(the place of each neighbour, RISE's \"RgNN\") or by = \"length\" (\"RoNN\")")),
    list(quote(graph_ranks(g, symmetrise = "max")), paste0(
      "`symmetrise` must be \"mean\" (the mean of the ranks the two ends give an edge, ",
      "RISE's form) or \"sum\" (their sum, RING's and MATES' form), not \"max\"")),
    list(quote(graph_ranks(gd, symmetrise = "sum")), paste0(
      "`symmetrise` combines the ranks that the two ends of an edge give it, which ",
      "by = \"rank\" takes on a nearest-neighbour graph of form \"union\" or \"mutual\"; ",
      "`g` is directed, and its ranks stay each vertex's own (row i, column j: the rank ",
      "of j among i's nearest): leave `symmetrise` out")),
    list(quote(graph_ranks(g, by = "length", symmetrise = "sum")), paste0(
      "`symmetrise` combines the ranks that the two ends of an edge give it, which ",
      "by = \"rank\" takes on a nearest-neighbour graph of form \"union\" or \"mutual\"; ",
      "by = \"length\" ranks each edge once: leave `symmetrise` out"))
  ))
})
