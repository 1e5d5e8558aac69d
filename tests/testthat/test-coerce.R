# A "kmst" graph as other objects: lengths, data frames, igraph graphs.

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
