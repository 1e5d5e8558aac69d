# The "kmst" graph of mst_edges(): the edge matrix it still is, its
# attributes, the layer of each edge, and its methods.

arrests <- scale(as.matrix(datasets::USArrests))   # 50 states, labelled
d_arrests <- dist_exact(arrests)

# The layer of each row of the sorted k-layer edge matrix, from a list of
# layers of an oracle (each a matrix of edges in any order and direction).
oracle_layer <- function(layers, n) {
  key <- function(e) (pmax(e[, 1], e[, 2]) - 1) * n + pmin(e[, 1], e[, 2])
  all <- do.call(rbind, layers)
  which_layer <- rep(seq_along(layers), vapply(layers, nrow, 0L))
  sorted <- sorted_edges(all)
  which_layer[match(key(sorted), key(all))]
}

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

test_that("the layer attribute is each edge's layer, as independent oracles give it", {
  # Distinct weights: Kruskal's method, layer by layer.
  set.seed(8)
  for (n in c(6, 17, 40)) {
    d <- as_dist(runif(n * (n - 1) / 2))
    for (k in 1:3) {
      g <- mst_edges(d, k, layers = TRUE, ties = "fixed")
      layer <- attr(g, "layer")
      expect_type(layer, "integer")
      expect_identical(layer, oracle_layer(kruskal_layers(d, n, k), n), info = paste(n, k))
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

test_that("print() and summary() tell n, k, edges, degrees, labels and layers", {
  g <- mst_edges(d_arrests, 2, layers = TRUE)
  out <- capture.output(print(g))
  deg <- tabulate(c(g), 50)
  expect_identical(out[1], "k-MST graph: 50 vertices, k = 2 layers, 98 edges")
  expect_identical(out[2], sprintf("degrees:     %d to %d, mean %.2f", min(deg), max(deg), mean(deg)))
  expect_identical(out[3], "labels:      \"Alabama\", \"Alaska\", \"Arizona\", ...")
  expect_identical(out[4], "layers:      recorded for every edge (attribute \"layer\")")
  expect_identical(capture.output(r <- print(g)), out)
  expect_identical(r, g)
  plain <- capture.output(print(mst_edges(structure(c(d_arrests), Size = 50L, class = "dist"), 2)))
  expect_identical(plain[3:4], c("labels:      none",
                                 "layers:      not recorded (mst_edges(d, k, layers = TRUE) records them)"))
  expect_identical(capture.output(print(mst_edges(d_arrests)))[4],
                   "layers:      one, the minimum spanning tree")

  s <- summary(g)
  expect_s3_class(s, "summary.kmst")
  expect_identical(c(s$n, s$k, s$edges), c(50L, 2L, 98L))
  expect_identical(as.vector(s$per_layer), c(49L, 49L))
  expect_identical(sum(s$degree_counts), 50L)
  expect_identical(as.integer(names(s$degree_counts))[s$degree_counts > 0], sort(unique(deg)))
  text <- capture.output(print(s))
  expect_identical(text[1], "k-MST graph of 50 vertices and k = 2 layers: 98 edges")
  expect_true("Edges by layer:" %in% text)
  expect_identical(tail(text, 1), "Vertex labels: yes")
  expect_true(any(grepl("Layers not recorded", capture.output(summary(mst_edges(d_arrests, 2))))))
})

test_that("as.igraph() and as_igraph() carry labels and layers; igraph and Matrix take the matrix", {
  skip_if_not_installed("igraph")
  g <- mst_edges(d_arrests, 3, layers = TRUE)
  for (ig in list(igraph::as.igraph(g), as_igraph(g))) {
    expect_equal(igraph::vcount(ig), 50)
    expect_identical(igraph::V(ig)$name, rownames(datasets::USArrests))
    expect_identical(igraph::E(ig)$layer, attr(g, "layer"))
    expect_equal(unname(igraph::as_edgelist(ig, names = FALSE)), unname(as.matrix(g) + 0))
  }
  one <- igraph::as.igraph(mst_edges(structure(c(d_arrests), Size = 50L, class = "dist")))
  expect_null(igraph::V(one)$name)
  expect_identical(igraph::E(one)$layer, rep(1L, 49))
  expect_null(igraph::E(igraph::as.igraph(mst_edges(structure(c(d_arrests), Size = 50L, class = "dist"), 2)))$layer)
  direct <- igraph::graph_from_edgelist(g, directed = FALSE)
  expect_identical(sum(igraph::count_triangles(direct)), graph_x5(g))

  skip_if_not_installed("Matrix")
  a <- Matrix::sparseMatrix(i = g[, 1], j = g[, 2], x = 1, dims = c(50, 50), symmetric = TRUE)
  expect_identical(unname(as.matrix(a)), unname(mst_adjacency(as.matrix(d_arrests), 3)))
})
