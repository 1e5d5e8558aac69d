# Layers: the layer of each edge (layers = TRUE, one build of one layer per
# layer over the distances with the earlier layers' edges closed), and parts
# of a graph by layer.

# The layer of each row of the sorted k-layer edge matrix, from a list of
# layers (each a matrix of edges in any order and direction).
layer_of_rows <- function(layers, n) {
  key <- function(e) (pmax(e[, 1], e[, 2]) - 1) * n + pmin(e[, 1], e[, 2])
  all <- do.call(rbind, layers)
  which_layer <- rep(seq_along(layers), vapply(layers, nrow, 0L))
  which_layer[match(key(sorted_edges(all)), key(all))]
}

# The number of complete layers of the plain-R builder, up to `top`.
complete_layers <- function(W, top) {
  j <- 0L
  while (j < top && !is.null(ref_mst_layers(W, j + 1L))) j <- j + 1L
  j
}

test_that("layers = TRUE gives the plain-R builder's edges, layers and failures", {
  mst_exact <- function(v, n, k) {
    tryCatch(.Call(routine("ztal_mst_exact"), v, n, k), error = function(e) NULL)
  }
  set.seed(2411)
  kinds <- c("distinct", "tied", "integer", "equal", "x distinct", "x tied")
  failed <- 0
  for (i in 1:72) {
    kind <- kinds[(i - 1) %% 6 + 1]
    n <- sample(6:30, 1)
    m <- n * (n - 1) / 2
    x <- NULL
    v <- switch(kind,
      distinct = runif(m),
      tied = sample(c(0.5, 1, 2), m, replace = TRUE),
      integer = sample(1:4, m, replace = TRUE),
      equal = rep(3, m),
      "x distinct" = {
        x <- matrix(rnorm(2 * n), n)
        c(dist_exact(x))
      },
      "x tied" = {
        x <- matrix(sample(1:3, 3 * n, replace = TRUE), n)
        c(dist_exact(x))
      })
    k <- sample(2:(n %/% 2), 1)
    ties <- if (i %% 4 < 2) "fixed" else "random"
    seed <- sample.int(1e6, 1)
    # The order in which the build visits the observations.
    perm <- if (ties == "random") {
      set.seed(seed)
      sample.int(n)
    } else seq_len(n)
    W <- dist_to_matrix(as.double(v), n)[perm, perm]
    want <- ref_mst_layers(W, k)
    set.seed(seed)
    got <- tryCatch(
      if (is.null(x)) mst_edges(as_dist(v), k, layers = TRUE, ties = ties)
      else kmst(x, k, layers = TRUE, ties = ties),
      error = identity)
    info <- paste(kind, n, k, ties)
    # The routine's own build of k layers, in the same order.
    whole <- mst_exact(W[lower.tri(W)], n, k)
    if (is.null(want)) {
      failed <- failed + 1
      expect_s3_class(got, "error")
      expect_null(whole)
      largest <- complete_layers(W, k)
      expect_identical(conditionMessage(got), paste0(
        layer_failure_text, "\n", sprintf(
          "k = %d was asked for with n = %d observations; the largest k that builds is %d.",
          k, n, largest), "\n",
        "A graph of your own, as a two-column matrix e of vertex numbers (one edge per row), ",
        "goes to neighbours(e, n), graph_x5(e, n) and as_igraph(e, n)."), info = info)
      expect_false(is.null(mst_exact(W[lower.tri(W)], n, largest)))
      expect_null(mst_exact(W[lower.tri(W)], n, largest + 1L))
    } else {
      back <- lapply(want, function(l) matrix(perm[l], ncol = 2))
      expect_identical(as.matrix(got), layer_edges(back), info = info)
      expect_identical(attr(got, "layer"), layer_of_rows(back, n), info = info)
      expect_identical(as.matrix(got), sorted_edges(matrix(perm[whole], ncol = 2)), info = info)
      expect_identical(weights(got), dist_to_matrix(as.double(v), n)[as.matrix(got)], info = info)
    }
  }
  expect_gt(failed, 10)
  expect_lt(failed, 62)
})

test_that("a distance as large as the closing weight still gives the builder's layers", {
  top <- .Machine$double.xmax
  set.seed(2412)
  for (n in c(6, 9, 14)) {
    v <- sample(c(1, 2, top), n * (n - 1) / 2, replace = TRUE, prob = c(3, 3, 1))
    W <- dist_to_matrix(v, n)
    for (k in 2:(n %/% 2)) {
      want <- ref_mst_layers(W, k)
      got <- tryCatch(mst_edges(as_dist(v), k, layers = TRUE, ties = "fixed"), error = identity)
      if (is.null(want)) {
        expect_s3_class(got, "error")
        expect_match(conditionMessage(got), sprintf("the largest k that builds is %d\\.",
                                                    complete_layers(W, k)))
      } else {
        expect_identical(as.matrix(got), layer_edges(want))
        expect_identical(attr(got, "layer"), layer_of_rows(want, n))
      }
    }
  }
})

test_that("layers = TRUE grows k layers in all, one build of one layer each", {
  # Every build goes through refused_by(); the k of each is counted.
  grown <- new.env()
  grown$layers <- 0L
  suppressMessages(trace(
    "refused_by", where = asNamespace("zTal"), print = FALSE,
    tracer = bquote(assign("layers", get("layers", .(grown)) + environment(run)$k,
                           envir = .(grown)))))
  on.exit(suppressMessages(untrace("refused_by", where = asNamespace("zTal"))))
  set.seed(2413)
  x <- matrix(rnorm(200), 100)
  for (k in c(2L, 7L, 20L)) {
    grown$layers <- 0L
    g <- mst_edges(dist_exact(x), k, layers = TRUE)
    expect_identical(grown$layers, k)
    expect_identical(tabulate(attr(g, "layer")), rep(99L, k))
    grown$layers <- 0L
    g <- kmst(x, k, layers = TRUE, ties = "random")
    expect_identical(grown$layers, k)
  }
})

test_that("layers = TRUE costs one build's memory, and mst_edges() one copy of d", {
  # kmst() closes edges in its own distances: 4 n^2 bytes of distances and
  # the 4 n^2 of one build's codes at a time.  mst_edges(d) closes them in a
  # copy of d, 4 n^2 bytes more than the build without layers.  (With ties =
  # "random" the copy is the permuted one, whose gathering leaves some
  # temporaries.)
  set.seed(2414)
  n <- 1500
  x <- matrix(rnorm(2 * n), n)
  d <- dist_exact(x)
  expect_lt(heap_peak(function() kmst(x, 6, layers = TRUE)), 8.6 * n^2)
  expect_lt(heap_peak(function() kmst(x, 6, layers = TRUE, ties = "random")), 9 * n^2)
  expect_lt(heap_peak(function() mst_edges(d, 6, layers = TRUE)), 8.6 * n^2)
  expect_lt(heap_peak(function() mst_edges(d, 6, layers = TRUE, ties = "random")), 9 * n^2)
  # One copy of the distances, and one build's scratch after another.
  if (capabilities("profmem")) {
    near <- function(got, want) length(got) == length(want) && all(abs(got - want) < 1000)
    expect_true(near(large_allocations(function() kmst(x, 3, layers = TRUE), n^2 / 2),
                     c(4 * n * (n - 1) / n^2, 4, 4, 4) * n^2))
    expect_true(near(large_allocations(function() mst_edges(d, 3, layers = TRUE), n^2 / 2),
                     c(4 * n * (n - 1) / n^2, 4, 4, 4) * n^2))
  }
})

# The layer of each row of the sorted k-layer edge matrix, from a list of
# layers of an oracle (each a matrix of edges in any order and direction).
oracle_layer <- function(layers, n) {
  key <- function(e) (pmax(e[, 1], e[, 2]) - 1) * n + pmin(e[, 1], e[, 2])
  all <- do.call(rbind, layers)
  which_layer <- rep(seq_along(layers), vapply(layers, nrow, 0L))
  sorted <- sorted_edges(all)
  which_layer[match(key(sorted), key(all))]
}

test_that("the layer attribute is each edge's layer, as independent oracles give it", {
  # Distinct weights: Kruskal's method, layer by layer.
  set.seed(8)
  for (n in c(6, 17, 40)) {
    d <- as_dist(runif(n * (n - 1) / 2))
    for (k in 1:3) {
      g <- mst_edges(d, k, layers = TRUE, ties = "fixed")
      layer <- attr(g, "layer")
      expect_type(layer, "integer")
      expect_identical(layer, oracle_layer(ref_kruskal_layers(d, n, k), n), info = paste(n, k))
      expect_identical(tabulate(layer, k), rep(as.integer(n - 1), k))
      # Only the attribute is new.
      expect_identical(as.matrix(g), as.matrix(mst_edges(d, k)))
    }
  }
  # Many ties: the rule-by-rule Prim oracle.
  set.seed(9)
  for (i in 1:15) {
    n <- sample(6:14, 1)
    d <- sample(1:3, n * (n - 1) / 2, replace = TRUE)
    k <- sample(seq_len(n %/% 2), 1)
    want <- ref_mst_layers(dist_to_matrix(d, n), k)
    got <- tryCatch(mst_edges(as_dist(d), k, layers = TRUE, ties = "fixed"), error = function(e) conditionMessage(e))
    if (is.null(want)) {
      # The routine's message, then the largest k that builds (test-checks.R).
      expect_identical(strsplit(got, "\n")[[1]][1], layer_failure_text)
    } else {
      expect_identical(attr(got, "layer"), oracle_layer(want, n), info = i)
    }
  }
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
