# graph_ranks(): the rank matrix of a graph, against plain-R oracles.

# The rank by layer as counting builds: the graphs of 1 to k layers, each
# built on its own, and for each pair the number of them that join it.
builds_joining <- function(x, k) {
  n <- nrow(x)
  out <- matrix(0, n, n)
  for (j in seq_len(k)) {
    e <- as.matrix(kmst(x, j, ties = "fixed"))
    out[e] <- out[e] + 1
    out[e[, 2:1]] <- out[e[, 2:1]] + 1
  }
  out
}

# The rank by length from the distances of stats::dist(): an edge's rank is
# the number of longer edges plus the mean position among the equal ones.
length_oracle <- function(x, e) {
  n <- nrow(x)
  len <- as.matrix(stats::dist(x))[e]
  rank <- vapply(len, function(l) sum(len > l) + (sum(len == l) + 1) / 2, 0)
  out <- matrix(0, n, n)
  out[e] <- rank
  out[e[, 2:1]] <- rank
  out
}

test_that("ranks by layer count the builds of 1 to k layers that join each pair", {
  set.seed(41)
  cases <- list(normal = matrix(rnorm(90 * 4), ncol = 4),
                tied = matrix(sample(1:3, 80 * 3, TRUE), ncol = 3),
                tree = matrix(rnorm(30 * 2), ncol = 2))
  ks <- c(normal = 6, tied = 4, tree = 1)
  for (nm in names(cases)) {
    x <- cases[[nm]]
    k <- ks[[nm]]
    g <- kmst(x, k, layers = TRUE, ties = "fixed")
    R <- graph_ranks(g)
    expect_identical(R, builds_joining(x, k), info = nm)
    # A graph of one layer needs no recorded layers.
    if (k == 1) expect_identical(graph_ranks(kmst(x, ties = "fixed")), R)
    # The first j layers ranked on their own: j + 1 - layer.
    if (k > 2) {
      R2 <- graph_ranks(first_layers(g, 2))
      expect_identical(R2, builds_joining(x, 2), info = nm)
    }
  }
})

test_that("ranks by length rank the edge lengths, the shortest highest, ties averaged", {
  set.seed(43)
  cases <- list(normal = matrix(rnorm(90 * 4), ncol = 4),
                tied = matrix(sample(1:3, 80 * 3, TRUE), ncol = 3))
  for (nm in names(cases)) {
    x <- cases[[nm]]
    g <- kmst(x, 4, ties = "fixed")
    R <- graph_ranks(g, "length")
    expect_identical(R, length_oracle(x, as.matrix(g)), info = nm)
    m <- nrow(g)
    expect_identical(sum(R) / 2, m * (m + 1) / 2, info = nm)
  }
  # Equal lengths share a rank: on tied data they do.
  expect_lt(length(unique(weights(g))), nrow(g))
  expect_true(any(R != trunc(R)))
})

test_that("sparse = TRUE gives the same ranks as a symmetric Matrix", {
  skip_if_not_installed("Matrix")
  set.seed(45)
  x <- matrix(sample(1:4, 70 * 3, TRUE), ncol = 3)
  rownames(x) <- sprintf("r%02d", seq_len(nrow(x)))
  g <- kmst(x, 3, layers = TRUE, ties = "fixed")
  for (by in c("layer", "length")) {
    S <- graph_ranks(g, by, sparse = TRUE)
    expect_s4_class(S, "dsCMatrix")
    expect_identical(S, Matrix::forceSymmetric(Matrix::Matrix(graph_ranks(g, by),
                                                              sparse = TRUE)), info = by)
    expect_identical(length(S@x), nrow(g), info = by)
  }
})

test_that("a graph over distinct values is ranked over its vertices", {
  set.seed(47)
  x <- round(matrix(rnorm(120), ncol = 2), 1)
  x <- x[!duplicated(x), ]
  gd <- kmst(x, 3, layers = TRUE, distinct = TRUE)
  v <- attr(gd, "vertex")
  og <- observation_graph(gd)
  for (by in c("layer", "length")) {
    R <- graph_ranks(gd, by)
    expect_identical(dim(R), rep(attr(gd, "n"), 2L))
    expect_identical(unname(R[v, v]), unname(graph_ranks(og, by)), info = by)
    expect_identical(rownames(R), attr(gd, "labels"))
  }
  # With repeated rows: K vertices, one rank per edge.
  y <- matrix(sample(1:3, 300, TRUE), ncol = 3)
  gy <- kmst(y, 2, layers = TRUE, distinct = TRUE)
  Ry <- graph_ranks(gy)
  expect_identical(dim(Ry), rep(attr(gy, "n"), 2L))
  expect_identical(sort(Ry[upper.tri(Ry)][Ry[upper.tri(Ry)] > 0]),
                   sort(3 - attr(gy, "layer")))
})

test_that("graph_ranks() refuses what it cannot rank and names the mend", {
  set.seed(53)
  x <- matrix(rnorm(40), ncol = 2)
  g <- kmst(x, 3, layers = TRUE)
  plain <- kmst(x, 3)
  later <- one_layer(g, 2)
  no_weight <- g
  attr(no_weight, "weight") <- NULL
  e <- as.matrix(g)
  expect_refusals(list(
    list(quote(graph_ranks(plain)), paste0(
      "`g` does not record the layer of each edge, which by = \"layer\" ranks; build it ",
      "with layers = TRUE, e.g. kmst(x, k, layers = TRUE) or mst_edges(d, k, layers = TRUE), ",
      "or rank the edges by length with by = \"length\"")),
    list(quote(graph_ranks(later)), paste0(
      "`g` holds layer 2 alone (from one_layer()), and its rank by layer depends on the ",
      "layers around it: rank the graph it was taken from, or this layer's edges by ",
      "length with by = \"length\"")),
    list(quote(graph_ranks(g, by = "size")), paste0(
      "`by` must be \"layer\" (k + 1 - the layer of each edge of a k-MST graph), \"rank\" ",
      "(k + 1 - the place of each neighbour among a vertex's nearest) or \"length\" (the ",
      "rank of each edge's length, the shortest highest), not \"size\"")),
    list(quote(graph_ranks(g, by = c("length", "layer"))), paste0(
      "`by` must be \"layer\" (k + 1 - the layer of each edge of a k-MST graph), \"rank\" ",
      "(k + 1 - the place of each neighbour among a vertex's nearest) or \"length\" (the ",
      "rank of each edge's length, the shortest highest), not c(\"length\", \"layer\")")),
    list(quote(graph_ranks(g, by = "rank")), paste0(
      "`by = \"rank\"` ranks each vertex's nearest neighbours, for a graph from ",
      "knn_graph(); `g` is a k-MST graph: rank it by = \"layer\" or by = \"length\"")),
    list(quote(graph_ranks(g, symmetrise = "sum")), paste0(
      "`symmetrise` combines the ranks that the two ends of an edge give it, which ",
      "by = \"rank\" takes on a nearest-neighbour graph of form \"union\" or \"mutual\"; ",
      "`g` is a k-MST graph, whose edges have one rank each: leave `symmetrise` out")),
    list(quote(graph_ranks(g, sparse = NA)), "`sparse` must be TRUE or FALSE, not NA"),
    list(quote(graph_ranks(e)), paste0(
      "`g` must be a \"kmst\" graph from mst_edges() or kmst(), or a \"knn_graph\" from ",
      "knn_graph(), not a 57 x 2 numeric matrix")),
    list(quote(graph_ranks(no_weight, "length")), paste0(
      "`g` is a \"kmst\" graph without its attribute \"weight\" (the length of each edge); ",
      "build it again from the data, e.g. mst_edges(d, k, layers = TRUE) or ",
      "kmst(x, k, layers = TRUE), or use as.matrix(g) for the bare edge matrix"))
  ))
  # What needs no length or layer still ranks.
  expect_identical(graph_ranks(no_weight), graph_ranks(g))
  expect_identical(graph_ranks(plain, "length"), graph_ranks(g, "length"))
  expect_identical(graph_ranks(later, "length"),
                   graph_ranks(first_layers(later, 1), "length"))
})
