# Ties settled at random, edge lengths, the graph from observations, the
# single-linkage dendrogram and parts of a graph by layer.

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

test_that("edge lengths are the distances at the edges, bit for bit", {
  set.seed(13)
  x <- matrix(rnorm(120), 40)
  rownames(x) <- paste0("v", 1:40)
  d <- dist_exact(x)
  full <- as.matrix(d)
  for (g in list(mst_edges(d, 3), mst_edges(d, 2, ties = "random"), kmst(x, 3),
                 kmst(x, 2, ties = "random"),
                 mst_edges(structure(c(d), Size = 40L, class = "dist"), 1))) {
    expect_identical(weights(g), unname(full[as.matrix(g)]))
  }
  # Integer distances give double lengths of the same values.
  di <- structure(as.integer(round(10 * d)), Size = 40L, class = "dist")
  expect_identical(weights(mst_edges(di, 2, ties = "fixed")), as.double(di)[match(
    paste(as.matrix(mst_edges(di, 2, ties = "fixed"))[, 1], as.matrix(mst_edges(di, 2, ties = "fixed"))[, 2]),
    paste(rep(1:39, 39:1), unlist(lapply(2:40, function(b) b:40))))])
})

test_that("kmst() is the two-step graph in one step, labels from the row names", {
  x <- scale(as.matrix(datasets::USArrests))
  for (k in 1:3) {
    expect_identical(kmst(x, k), mst_edges(dist_exact(x), k))
    expect_identical(kmst(x, k, layers = TRUE), mst_edges(dist_exact(x), k, layers = TRUE))
  }
  df <- as.data.frame(x)
  expect_identical(kmst(df, 2), mst_edges(dist_exact(df), 2))
  expect_null(attr(kmst(unname(x)), "labels"))
  bad <- x
  bad[7, 2] <- NA
  cases <- list(
    list(quote(kmst(bad)), paste0(
      "`x` must hold finite values only, but row(s) 7 hold NA, NaN or Inf; ",
      "drop or impute them first")),
    list(quote(kmst(x[1, , drop = FALSE])),
         "`x` must hold at least 2 observations (rows) to join, not 1"),
    list(quote(kmst(x, 26)), paste0(
      "`k` must be a single whole number from 1 to 25 (floor(n/2) for n = 50), not 26")),
    list(quote(kmst(x, ties = "rand0m")), paste0(
      "`ties` must be \"fixed\" (equal distances settled by the vertex order) or ",
      "\"random\" (settled at random), not \"rand0m\"")),
    list(quote(mst_edges(dist_exact(x), ties = NA)), paste0(
      "`ties` must be \"fixed\" (equal distances settled by the vertex order) or ",
      "\"random\" (settled at random), not NA")),
    list(quote(kmst(dist_exact(x))), paste0(
      "`x` is a \"dist\" object, which holds distances, not observations; pass it straight ",
      "to mst_edges(), or use as.matrix(x) if its rows really are observations"))
  )
  for (cs in cases) {
    err <- tryCatch(eval(cs[[1]]), error = function(e) e)
    expect_identical(conditionMessage(err), cs[[2]], info = deparse(cs[[1]]))
    expect_identical(conditionCall(err), cs[[1]], info = deparse(cs[[1]]))
  }
  # A unique abbreviation is taken, as match.arg() takes it.
  expect_identical(attr(kmst(x, ties = "r"), "ties"), "random")
  # Non-finite distances are named by the original pairs whatever the order.
  d <- dist_exact(x[1:6, ])
  d[4] <- NA
  expect_match(error_text(mst_edges(d, ties = "random")), "between observations 1 and 5")
})

test_that("as.hclust() is the single-linkage dendrogram of hclust()", {
  set.seed(14)
  for (n in c(2, 3, 12, 60)) {
    x <- matrix(rnorm(2 * n), n, dimnames = list(paste0("p", seq_len(n)), NULL))
    d <- dist_exact(x)
    ref <- stats::hclust(d, "single")
    for (g in list(mst_edges(d), mst_edges(d, min(3, n %/% 2)),
                   mst_edges(d, min(2, n %/% 2), layers = TRUE))) {
      h <- as.hclust(g)
      expect_s3_class(h, "hclust")
      expect_identical(h$height, ref$height, info = n)
      expect_identical(h$merge, ref$merge, info = n)
      expect_identical(h$order, ref$order, info = n)
      expect_identical(h$labels, ref$labels)
      for (j in seq_len(min(n, 6))) {
        expect_identical(stats::cutree(h, j), stats::cutree(ref, j), info = paste(n, j))
      }
    }
  }
  # Tied distances: the same heights, and the same partitions at every cut
  # between two heights.
  set.seed(15)
  for (i in 1:8) {
    n <- sample(10:40, 1)
    x <- matrix(sample(1:4, 2 * n, replace = TRUE), n)
    d <- dist_exact(x)
    ref <- stats::hclust(d, "single")
    h <- as.hclust(mst_edges(d, ties = "random"))
    expect_identical(h$height, ref$height)
    same_partition <- function(a, b) length(unique(paste(a, b))) == length(unique(a)) &&
      length(unique(a)) == length(unique(b))
    for (cut in c(unique(h$height) + 0.01, 0)) {
      expect_true(same_partition(stats::cutree(h, h = cut), stats::cutree(ref, h = cut)))
    }
    expect_identical(sort(h$order), seq_len(n))
  }
  expect_match(error_text(as.hclust(one_layer(mst_edges(d, 2, layers = TRUE, ties = "fixed"), 2))),
               "^`x` is layer 2 of a k-MST graph alone")
})

test_that("first_layers() and one_layer() are graphs of their own", {
  x <- scale(as.matrix(datasets::USArrests))
  d <- dist_exact(x)
  g <- mst_edges(d, 4, layers = TRUE)
  for (j in 1:4) expect_identical(first_layers(g, j), mst_edges(d, j, layers = TRUE))
  set.seed(16)
  gr <- mst_edges(d, 3, layers = TRUE, ties = "random")
  set.seed(16)
  expect_identical(first_layers(gr, 2), mst_edges(d, 2, layers = TRUE, ties = "random"))
  tree <- mst_edges(d)
  expect_identical(first_layers(mst_edges(d, 3), 3), mst_edges(d, 3))
  for (j in 1:4) {
    one <- one_layer(g, j)
    on <- attr(g, "layer") == j
    expect_identical(as.matrix(one), as.matrix(g)[on, ])
    expect_identical(weights(one), weights(g)[on])
    expect_identical(attr(one, "labels"), attr(g, "labels"))
    expect_identical(c(attr(one, "n"), attr(one, "k")), c(50L, 1L))
    expect_identical(as.data.frame(one)$layer, rep(j, 49L))
    expect_identical(c(summary(one)$per_layer), setNames(49L, j))
    expect_identical(summary(one)$length_per_layer, setNames(sum(weights(one)), j))
  }
  expect_identical(as.matrix(one_layer(g, 1)), as.matrix(tree))
  refusals <- list(
    list(quote(first_layers(mst_edges(d, 3), 2)), paste0(
      "`g` does not record the layer of each edge; build it with layers = TRUE, ",
      "e.g. mst_edges(d, k, layers = TRUE) or kmst(x, k, layers = TRUE), ",
      "or build the first j layers alone with mst_edges(d, j)")),
    list(quote(one_layer(g, 5)),
         "`j` must be a single whole number from 1 to 4 (the graph's k), not 5"),
    list(quote(first_layers(as.matrix(g), 1)),
         "`g` must be a \"kmst\" graph from mst_edges() or kmst(), not a 196 x 2 numeric matrix")
  )
  for (cs in refusals) {
    expect_identical(error_text(eval(cs[[1]])), cs[[2]], info = deparse(cs[[1]]))
  }
})

test_that("labels and lengths reach neighbours(), as.data.frame() and igraph", {
  x <- scale(as.matrix(datasets::USArrests))
  g <- kmst(x, 2, layers = TRUE)
  nb <- neighbours(g)
  expect_identical(names(nb), rownames(x))
  expect_null(names(neighbours(as.matrix(g), 50)))
  df <- as.data.frame(g)
  expect_identical(names(df), c("from", "to", "weight", "layer", "from_label", "to_label"))
  expect_identical(df$weight, weights(g))
  expect_identical(df$from_label, rownames(x)[g[, 1]])
  expect_identical(names(as.data.frame(kmst(unname(x), 2))), c("from", "to", "weight"))
  skip_if_not_installed("igraph")
  for (ig in list(igraph::as.igraph(g), as_igraph(g))) {
    expect_identical(igraph::E(ig)$weight, weights(g))
    expect_true(igraph::is_weighted(ig))
    # igraph's own minimum spanning tree of the weighted graph is as long as layer 1.
    expect_equal(sum(igraph::E(igraph::mst(ig))$weight), sum(weights(first_layers(g, 1))))
  }
})

test_that("print() and summary() give the lengths and say when they tie", {
  lik <- matrix(c(1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 2, 3, 1, 1, 3, 3, 2, 1), 6)
  g <- kmst(lik, 1, ties = "fixed")
  out <- capture.output(print(g))
  w <- weights(g)
  expect_identical(out[6], sprintf("lengths:     weights(x), %s to %s, total %s",
                                   format(min(w), digits = 4), format(max(w), digits = 4),
                                   format(sum(w), digits = 6)))
  tied <- sum(duplicated(w) | duplicated(w, fromLast = TRUE))
  expect_gt(tied, 0)
  expect_match(paste(out, collapse = " "), sprintf(
    "ties: +%d edges share their length with another edge: .*ties = \"random\"", tied))
  expect_false(any(grepl("^ties:", capture.output(print(kmst(datasets::USArrests))))))
  expect_true(any(grepl("settled at random",
                        capture.output(print(kmst(datasets::USArrests, ties = "random"))))))
  s <- summary(kmst(datasets::USArrests, 3, layers = TRUE, ties = "fixed"))
  g3 <- kmst(datasets::USArrests, 3, layers = TRUE, ties = "fixed")
  expect_identical(unname(s$length_per_layer),
                   vapply(1:3, function(j) sum(weights(g3)[attr(g3, "layer") == j]), 0))
  expect_identical(s$total_length, sum(weights(g3)))
  expect_true(any(grepl("^Ties:", capture.output(summary(g)))))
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
  expect_lt(fixed, 9.2 * n^2)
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
