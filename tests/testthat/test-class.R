# The "kmst" class as a whole: which graphs its methods take, where their
# refusals come from, edits, labels and the distance measure.

g2 <- kmst(arrests, 2, layers = TRUE)

# The error that evaluating `expr` in `env` raises, or NULL.
error_of <- function(expr, env = parent.frame()) {
  tryCatch({
    eval(expr, env)
    NULL
  }, error = identity)
}

# A graph with attribute `a` set to `value` (NULL removes it), built on the
# bare matrix so that no method of the class takes part.
with_attr <- function(g, a, value) {
  at <- attributes(g)
  at[[a]] <- value
  e <- as.matrix(g)
  attributes(e) <- at
  e
}

# The graphs the package builds, each of which every method takes.
built_graphs <- function() {
  set.seed(24)
  d <- dist_exact(arrests)
  list(g2, mst_edges(d), mst_edges(d, 3), mst_edges(d, 3, layers = TRUE, ties = "random"),
       first_layers(g2, 1), one_layer(mst_edges(d, 3, layers = TRUE), 3),
       kmst(c(0, 1)), mst_edges(stats::dist(arrests, "manhattan"), 2),
       kmst(arrests[1:9, ], 2, layers = TRUE))
}

test_that("every method takes every graph the package builds", {
  for (g in built_graphs()) {
    expect_silent(capture.output(print(g), print(summary(g))))
    expect_identical(weights(g), attr(g, "weight"))
    expect_identical(nrow(as.data.frame(g)), nrow(g))
    expect_identical(t(g), t(as.matrix(g)))
    expect_length(neighbours(g), attr(g, "n"))
    if (is.null(attr(g, "from_layer"))) expect_s3_class(as.hclust(g), "hclust")
    if (!is.null(attr(g, "layer")) || attr(g, "k") == 1L) {
      expect_identical(nrow(first_layers(g, 1)), attr(g, "n") - 1L)
    }
  }
})

test_that("a graph that lost or garbled an attribute is refused by name, not deep inside", {
  g <- g2
  bare <- as.matrix(g)
  one <- one_layer(g, 2)
  # The graph, the attribute its refusals must name, and the methods that
  # take it all the same (those that do not read what is missing).
  broken <- list(
    no_weight = list(with_attr(g, "weight", NULL), "weight",
                     c("print", "summary", "t", "neighbours", "graph_x5")),
    no_n = list(with_attr(g, "n", NULL), "n", character()),
    no_k = list(with_attr(g, "k", NULL), "k", character()),
    only_class = list(structure(bare, class = class(g)), "n", character()),
    n_short = list(with_attr(g, "n", 49L), "n", character()),
    n_text = list(with_attr(g, "n", "50"), "n", character()),
    k_wrong = list(with_attr(g, "k", 3L), "k", character()),
    layer_short = list(with_attr(g, "layer", attr(g, "layer")[-1]), "layer", character()),
    layer_double = list(with_attr(g, "layer", as.double(attr(g, "layer"))), "layer",
                        character()),
    layer_range = list(with_attr(g, "layer", replace(attr(g, "layer"), 1, 3L)), "layer",
                       character()),
    layer_uneven = list(with_attr(g, "layer", replace(attr(g, "layer"), which(attr(g, "layer") == 2L)[1], 1L)),
                        "layer", character()),
    weight_short = list(with_attr(g, "weight", weights(g)[-1]), "weight", character()),
    weight_int = list(with_attr(g, "weight", seq_len(98)), "weight", character()),
    labels_short = list(with_attr(g, "labels", attr(g, "labels")[-1]), "labels", character()),
    labels_number = list(with_attr(g, "labels", seq_len(50)), "labels", character()),
    ties_other = list(with_attr(g, "ties", "maybe"), "ties", character()),
    method_list = list(with_attr(g, "method", list("euclidean")), "method", character()),
    from_layer_k2 = list(with_attr(g, "from_layer", 2L), "from_layer", character()),
    counts_zero = list(with_attr(g, "counts", rep(0L, 50)), "counts", character()),
    vertex_range = list(with_attr(g, "vertex", 1:51), "vertex", character()),
    vertex_counts = list(with_attr(with_attr(g, "counts", rep(1L, 50)), "vertex", rep(1L, 50)),
                         "vertex", character()),
    one_layer_k2 = list(with_attr(one, "k", 2L), "k", character())
  )
  calls <- list(print = quote(print(x)), summary = quote(summary(x)),
                as.data.frame = quote(as.data.frame(x)), weights = quote(weights(x)),
                as.hclust = quote(as.hclust(x)), t = quote(t(x)),
                first_layers = quote(first_layers(x, 1)), one_layer = quote(one_layer(x, 1)),
                neighbours = quote(neighbours(x)), graph_x5 = quote(graph_x5(x)))
  if (requireNamespace("igraph", quietly = TRUE)) {
    calls$as.igraph <- quote(igraph::as.igraph(x))
    calls$as_igraph <- quote(as_igraph(x))
  }
  for (case in names(broken)) {
    x <- broken[[case]][[1]]
    for (method in names(calls)) {
      info <- paste(case, method)
      e <- error_of(call("capture.output", calls[[method]]))
      if (method %in% broken[[case]][[3]]) {
        expect_null(e, info = info)
        next
      }
      expect_s3_class(e, "error")
      expect_match(conditionMessage(e), sprintf(
        "^`(x|object|g|edges)` is a \"kmst\" graph .*\"%s\".*; build it again from the data, e\\.g\\. mst_edges\\(d, k, layers = TRUE\\) or kmst\\(x, k, layers = TRUE\\)",
        broken[[case]][[2]]), info = info)
      expect_identical(conditionCall(e), calls[[method]], info = info)
    }
  }
  # Edges that are no vertex numbers, or the larger first.
  swapped <- c(bare[, 2], bare[, 1])
  attributes(swapped) <- attributes(g)
  expect_match(error_text(print(swapped)), "whose row 1 is \\([0-9]+, [0-9]+\\), not an edge with the smaller vertex first")
  far <- bare
  far[1, 2] <- 60L
  attributes(far) <- attributes(g)
  expect_match(error_text(summary(far)), "whose edges hold 60, not only vertex numbers from 1 to n = 50")
  missing <- bare
  missing[2, 1] <- NA
  attributes(missing) <- attributes(g)
  expect_match(error_text(neighbours(missing)), "whose edges hold NA, not only vertex numbers")
  real <- bare + 0
  attributes(real) <- attributes(g)
  expect_match(error_text(weights(real)), "whose edges are stored as double, not as integer vertex numbers")
})

test_that("print() and summary() of a graph without lengths say so", {
  x <- with_attr(g2, "weight", NULL)
  expect_identical(capture.output(print(x))[6],
                   "lengths:     unknown (the graph has no attribute \"weight\")")
  expect_true("Edge lengths: unknown (the graph has no attribute \"weight\")" %in%
                capture.output(print(summary(x))))
  expect_identical(neighbours(x), neighbours(g2))
})

test_that("the refusals of the methods come from the user's call", {
  g <- mst_edges(dist_exact(arrests), 2, layers = TRUE)
  cases <- c("as.hclust(one_layer(g, 2))", "first_layers(g, 3)", "one_layer(mst_edges(dist_exact(arrests), 2), 2)",
             "neighbours(g, labels = NA)", "neighbours(unclass(g), 50, labels = TRUE)",
             "print(with_attr(g, \"n\", NULL))", "summary(with_attr(g, \"k\", 0L))",
             "weights(with_attr(g, \"weight\", 1))", "t(with_attr(g, \"n\", 2L))",
             "as.data.frame(with_attr(g, \"layer\", 1L))", "graph_x5(with_attr(g, \"n\", 0L))",
             "as_igraph(with_attr(g, \"weight\", NULL))")
  for (text in cases) {
    e <- error_of(str2lang(text))
    expect_s3_class(e, "error")
    expect_identical(paste(deparse(conditionCall(e)), collapse = ""), text)
  }
})

test_that("an edit of the edges gives the bare matrix, without the attributes it invalidates", {
  g <- g2
  edits <- list(function(m) { m[1, 2] <- 20L; m }, function(m) { m[, 1] <- 1L; m },
                function(m) { m[[3]] <- 7L; m }, function(m) { m[2, ] <- c(1, 2); m })
  for (edit in edits) {
    got <- edit(g)
    expect_identical(got, edit(as.matrix(g)))
    expect_identical(names(attributes(got)), "dim")
  }
  # The graph itself is unchanged.
  expect_identical(g, g2)
})

test_that("neighbours(labels = TRUE) lists the neighbours' labels", {
  air <- na.omit(datasets::airquality)
  g <- kmst(air, 2, ties = "fixed")
  e <- as.matrix(g)
  lab <- rownames(air)
  want <- lapply(seq_along(lab), function(v) {
    rows <- which(e[, 1] == v | e[, 2] == v)
    lab[ifelse(e[rows, 1] == v, e[rows, 2], e[rows, 1])]
  })
  names(want) <- lab
  expect_identical(neighbours(g, labels = TRUE), want)
  # The default keeps vertex numbers, named by the labels.
  expect_identical(unname(lapply(neighbours(g), function(v) lab[v])), unname(want))
  expect_identical(neighbours(g, labels = FALSE), neighbours(g))
  expect_match(error_text(neighbours(mst_edges(dist_exact(unname(arrests))), labels = TRUE)),
               "^`labels = TRUE` lists the neighbours by their labels, but `edges` is a \"kmst\" graph without vertex labels")
})

test_that("duplicated labels are reported and kept apart where igraph looks names up", {
  cars <- as.matrix(datasets::mtcars)
  lab <- sub(" .*", "", rownames(cars))
  rownames(cars) <- lab
  g <- kmst(cars)
  shared <- sum(lab %in% lab[duplicated(lab)])
  note <- sprintf("%d duplicated, e.g. \"%s\"", shared, lab[duplicated(lab)][1])
  expect_match(capture.output(print(g))[3], note, fixed = TRUE)
  expect_identical(tail(capture.output(print(summary(g))), 1),
                   sprintf("Vertex labels: yes (%s)", note))
  expect_false(any(grepl("duplicated", capture.output(print(g2), print(summary(g2))))))
  skip_if_not_installed("igraph")
  for (ig in list(igraph::as.igraph(g), as_igraph(g))) {
    expect_identical(igraph::V(ig)$label, lab)
    expect_identical(igraph::V(ig)$name, make.unique(lab))
    merc <- which(lab == "Merc")
    expect_equal(as.vector(igraph::V(ig)[paste0("Merc", c("", paste0(".", 1:6)))]), merc)
  }
})

test_that("as.hclust() keeps the distance measure the graph was built from", {
  x <- arrests[1:20, ]
  for (method in c("euclidean", "manhattan", "maximum")) {
    d <- stats::dist(x, method)
    g <- mst_edges(d, 2, layers = TRUE, ties = "fixed")
    expect_identical(attr(g, "method"), method)
    expect_identical(as.hclust(g)$dist.method, stats::hclust(d, "single")$dist.method)
    expect_identical(as.hclust(first_layers(g, 1))$dist.method, method)
  }
  expect_identical(as.hclust(kmst(x))$dist.method, "euclidean")
  expect_identical(as.hclust(mst_edges(dist_exact(x)))$dist.method, "euclidean")
  expect_null(as.hclust(mst_edges(as_dist(c(dist_exact(x)))))$dist.method)
})

test_that("print() and summary() count in the singular where there is one", {
  g <- kmst(c(0, 1))
  expect_identical(capture.output(print(g))[1], "k-MST graph: 2 vertices, k = 1 layer, 1 edge")
  expect_identical(capture.output(print(summary(g)))[1],
                   "k-MST graph of 2 vertices and k = 1 layer: 1 edge")
  lone <- zTal:::new_kmst(list(edges = matrix(integer(0), 0, 2), weight = numeric(0)),
                          1L, 1L, NULL, "fixed")
  expect_identical(capture.output(print(lone))[1], "k-MST graph: 1 vertex, k = 1 layer, 0 edges")
  expect_identical(capture.output(print(g2))[1], "k-MST graph: 50 vertices, k = 2 layers, 98 edges")
})

test_that("a kmst graph is the routine's edge matrix with n, k, labels and class", {
  g <- mst_edges(d_arrests, 3)
  bare <- .Call(routine("ztal_mst_exact"), d_arrests, 50L, 3L)
  expect_s3_class(g, "kmst")
  expect_true(is.matrix(g))
  expect_type(g, "integer")
  expect_identical(dim(g), c(147L, 2L))
  expect_identical(as.matrix(g), bare)
  expect_identical(attributes(as.matrix(g)), list(dim = c(147L, 2L)))
  expect_identical(attr(g, "n"), 50L)
  expect_identical(attr(g, "k"), 3L)
  expect_identical(attr(g, "labels"), rownames(datasets::USArrests))
  expect_null(attr(g, "layer"))
  # unclass() keeps the extra attributes, as R does; the values are the same.
  u <- unclass(g)
  expect_identical(c(u), c(bare))
  expect_identical(attr(u, "n"), 50L)
  # Matrix methods keep working on it.
  expect_identical(head(g, 3), bare[1:3, ])
  expect_identical(g[, 1], bare[, 1])
  expect_identical(t(g), t(bare))
  # as.data.frame() names the columns and adds each edge's length and labels.
  expect_identical(as.data.frame(g),
                   data.frame(from = bare[, 1], to = bare[, 2], weight = weights(g),
                              from_label = rownames(datasets::USArrests)[bare[, 1]],
                              to_label = rownames(datasets::USArrests)[bare[, 2]]))
  # No labels without them in the dist object.
  expect_null(attr(mst_edges(structure(c(d_arrests), Size = 50L, class = "dist")), "labels"))
})

# A plain-R oracle of a graph's recorded layers: each layer joins all n
# vertices (a union-find over its edges), and, layer j being a minimum
# spanning tree of the edges of layers j to k, its i-th shortest edge is no
# longer than that of layer j + 1; the first layer is as short as the tree
# Kruskal's method takes from all the edges, edge for edge.
layers_whole <- function(g, first_least = TRUE) {
  n <- attr(g, "n")
  layer <- attr(g, "layer")
  k <- attr(g, "k")
  for (j in seq_len(k)) {
    parent <- seq_len(n)
    find <- function(v) {
      while (parent[v] != v) v <- parent[v]
      v
    }
    for (r in which(layer == j)) {
      a <- find(g[r, 1])
      b <- find(g[r, 2])
      parent[max(a, b)] <- min(a, b)
    }
    if (length(unique(vapply(seq_len(n), find, 0L))) > 1L) return(FALSE)
  }
  w <- vapply(seq_len(k), function(j) sort(attr(g, "weight")[layer == j]), numeric(n - 1L))
  all(w[, -k] <= w[, -1L]) && (!first_least || identical(w[, 1L], ref_tree_lengths(g)))
}

test_that("a layer attribute that no longer gives the layers is refused, every swap of it", {
  x <- c(3.1, 0.4, 2.2, 5.0, 1.7, 4.4, 0.9, 3.8, 2.9, 6.5)
  g <- kmst(x, 3, layers = TRUE)
  layer <- attr(g, "layer")
  refused <- 0
  for (i in seq_along(layer)) {
    for (j in seq_along(layer)) {
      if (i >= j || layer[i] == layer[j]) next
      swapped <- g
      attr(swapped, "layer") <- replace(layer, c(i, j), layer[c(j, i)])
      # The ranks by layer take every layer as it is recorded; the
      # dendrogram takes the first.
      e <- error_of(quote(graph_ranks(swapped)))
      tree <- error_of(quote(as.hclust(swapped)))
      if (layers_whole(swapped)) {
        expect_null(e, info = paste(i, j))
        expect_null(tree, info = paste(i, j))
      } else {
        expect_match(conditionMessage(e), "^`g` is a \"kmst\" graph whose attribute \"layer\" gives layer [0-9] edges",
                     info = paste(i, j))
        expect_identical(conditionCall(e), quote(graph_ranks(swapped)))
        refused <- refused + 1
      }
      if (!is.null(tree)) expect_identical(conditionCall(tree), quote(as.hclust(swapped)))
    }
  }
  expect_gt(refused, 100)
  # The first two layers each whole, but in the wrong order.
  one <- c(2L, 1L, 3L)[layer]
  expect_identical(error_text(summary(with_attr(g, "layer", one))), paste0(
    "`object` is a \"kmst\" graph whose attribute \"layer\" gives layer 1 edges that are no ",
    "minimum spanning tree of the edges of layers 1 to 3: the i-th shortest edge of each layer ",
    "is no longer than that of the next layer, but not so for layer 1; build it again from the ",
    "data, e.g. mst_edges(d, k, layers = TRUE) or kmst(x, k, layers = TRUE), or use ",
    "as.matrix(object) for the bare edge matrix"))
  # Layers whose edges join all vertices at any n, from the validator's
  # rounds: long paths in a random order of the vertices.
  n <- 3000L
  p <- sample.int(n)
  e <- cbind(pmin(p[-1], p[-n]), pmax(p[-1], p[-n]))
  expect_identical(zTal:::unspanned_layer(rbind(e, e), rep(1:2, each = n - 1L), n), NA_integer_)
  cut <- e
  cut[n %/% 2, ] <- e[1, ]
  expect_identical(zTal:::unspanned_layer(rbind(e, cut), rep(1:2, each = n - 1L), n), 2L)
})

test_that("swaps between two spanning layers that leave the first no minimum tree are refused", {
  set.seed(35)
  g <- kmst(matrix(rnorm(24), 12), 2, layers = TRUE)
  layer <- attr(g, "layer")
  one <- which(layer == 1L)
  two <- which(layer == 2L)
  missed <- 0
  for (i in one) {
    for (j in two) {
      swapped <- with_attr(g, "layer", replace(layer, c(i, j), layer[c(j, i)]))
      e <- error_of(quote(as.hclust(swapped)))
      if (layers_whole(swapped)) {
        expect_null(e, info = paste(i, j))
        next
      }
      expect_s3_class(e, "zTal_damaged_graph")
      # Both layers spanning trees, ordered edge for edge: only the first
      # layer's length tells.
      if (layers_whole(swapped, first_least = FALSE)) {
        missed <- missed + 1
        expect_match(conditionMessage(e), "gives layer 1 edges that are no minimum spanning tree of the graph's 22 edges",
                     info = paste(i, j))
      }
    }
  }
  expect_gt(missed, 0)
})

test_that("a repeated edge, or a graph of one layer that spans nothing, is refused", {
  set.seed(36)
  g <- kmst(matrix(rnorm(20), 10), 1)
  b <- unclass(g)
  b[2, ] <- b[1, ]
  class(b) <- class(g)
  calls <- list(quote(as.hclust(b)), quote(print(b)), quote(graph_ranks(b)),
                quote(neighbours(b)), quote(weights(b)), quote(graph_x5(b)),
                quote(summary(b)), quote(as.data.frame(b)), quote(first_layers(b, 1)))
  for (cl in calls) {
    e <- error_of(cl)
    expect_s3_class(e, "zTal_damaged_graph")
    expect_identical(conditionCall(e), cl)
    expect_match(conditionMessage(e), "whose rows 1 and 2 are both the edge", info = deparse(cl))
  }
  # The same graph with its layer recorded, and a repeated edge in a graph of
  # three layers without them.
  attr(b, "layer") <- rep(1L, 9)
  expect_s3_class(error_of(quote(print(b))), "zTal_damaged_graph")
  g3 <- kmst(matrix(rnorm(40), 20), 3)
  b3 <- unclass(g3)
  b3[5, ] <- b3[9, ]
  class(b3) <- class(g3)
  expect_match(error_text(neighbours(b3)), "whose rows 5 and 9 are both the edge")
  # Each edge once but no tree: two edges of a cycle and one apart.
  cyc <- structure(matrix(c(1L, 1L, 2L, 2L, 3L, 3L), 3), n = 4L, k = 1L, weight = c(1, 1, 1),
                   ties = "fixed", class = class(g))
  for (cl in list(quote(print(cyc)), quote(as.hclust(cyc)), quote(graph_ranks(cyc)))) {
    expect_match(error_text(eval(cl)), "of one layer whose 3 edges leave some of the 4 vertices unjoined")
  }
  # Methods that do not rely on the tree take it.
  expect_length(neighbours(cyc), 4L)
})

test_that("a damaged record of the neighbours build is refused by name", {
  set.seed(37)
  g <- kmst(matrix(rnorm(60), 30), 2, build = "neighbours")
  for (cost in list(list(), "a", list(knn = "5", pairs = 1, fallback = 0, groups = 1, cross = 0))) {
    b <- with_attr(g, "neighbours", cost)
    expect_match(error_text(print(b)), "whose attribute \"neighbours\" \\(what the neighbours build evaluated\\)")
  }
})

test_that("counts and vertex come together or not at all", {
  gd <- kmst(c(1, 1, 2, 3, 5, 8, 8, 8), distinct = TRUE)
  for (a in c("counts", "vertex")) {
    other <- setdiff(c("counts", "vertex"), a)
    lone <- with_attr(gd, other, NULL)
    expect_identical(error_text(print(lone)), sprintf(paste0(
      "`x` is a \"kmst\" graph with the attribute \"%s\" but without \"%s\" (%s), which a ",
      "graph over distinct rows has beside it; build it again from the data, e.g. ",
      "mst_edges(d, k, layers = TRUE) or kmst(x, k, layers = TRUE), or use as.matrix(x) for ",
      "the bare edge matrix"), a, other,
      c(counts = "the observations at each vertex", vertex = "the vertex of each observation")[[other]]))
  }
})
