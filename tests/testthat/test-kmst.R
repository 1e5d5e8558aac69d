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

# The edges that plot() and lines() drew, in drawing order: one entry per
# call of segments() on the display list, with its colour and width.
drawn_segments <- function(expr) {
  rec <- recorded_plot(expr)
  list(value = rec$value,
       segments = lapply(primitive_calls(rec$calls, "C_segments"), function(cl) {
         a <- cl[[2]]
         list(x0 = a[[2]], y0 = a[[3]], x1 = a[[4]], y1 = a[[5]], col = a[[6]], lwd = a[[8]])
       }))
}

test_that("plot() draws the later layers, then the first layer on top, at the vertex positions", {
  g <- mst_edges(d_arrests, 3, layers = TRUE)
  layer <- attr(g, "layer")
  res <- drawn_segments(plot(g, arrests, legend = FALSE))
  pc <- unname(stats::prcomp(arrests)$x[, 1:2])
  expect_equal(res$value, pc)
  s <- res$segments
  expect_length(s, 2L)
  first <- layer == 1L
  expect_equal(s[[1]]$x0, pc[g[!first, 1], 1])
  expect_equal(s[[1]]$y1, pc[g[!first, 2], 2])
  expect_identical(s[[1]]$col, "#E69F00")
  expect_equal(s[[2]]$x0, pc[g[first, 1], 1])
  expect_equal(s[[2]]$y1, pc[g[first, 2], 2])
  expect_identical(s[[2]]$col, "#0072B2")
  expect_identical(s[[2]]$lwd, 1.6)

  # Without the recorded layer, the distances give the first layer; without
  # either, every edge is drawn alike.
  bare <- mst_edges(d_arrests, 3)
  via_d <- drawn_segments(plot(bare, arrests, d = d_arrests, legend = FALSE))$segments
  expect_identical(via_d, s)
  alike <- drawn_segments(plot(bare, arrests, legend = FALSE))$segments
  expect_length(alike, 1L)
  expect_length(alike[[1]]$x0, nrow(bare))
  expect_identical(alike[[1]]$lwd, 0.8)

  # The legend tells the two kinds of edge apart.
  texts <- function(expr) primitive_args(recorded_plot(expr)$calls, "C_text", 3)
  expect_true(all(c("first layer (the minimum spanning tree)", "layers 2 to 3") %in%
                    texts(plot(g, arrests))))
  expect_true("edges (layers not recorded)" %in% texts(plot(bare, arrests)))
  # A two-column layout is used as it is; a dist object by classical scaling.
  lay <- cbind(seq_len(50), (seq_len(50) %% 7))
  expect_equal(drawn_segments(plot(g, lay))$value, unname(lay) + 0)
  expect_equal(drawn_segments(plot(g, d_arrests))$value,
               unname(stats::cmdscale(d_arrests, k = 2)))
  # lines() adds the same edges to an open plot.
  added <- drawn_segments({
    plot(lay, type = "n")
    lines(g, lay)
  })$segments
  expect_equal(added[[2]]$x0, lay[g[first, 1], 1])
  expect_equal(added[[1]]$x1, lay[g[!first, 2], 1])
})

test_that("plot() and lines() refuse missing or mismatched positions and distances", {
  g <- mst_edges(d_arrests, 2)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  cases <- list(
    list(quote(plot(g)), paste0(
      "plot() of a \"kmst\" graph needs the positions of its vertices: plot(g, y) with y the ",
      "observations (one row per vertex), a two-column layout or the \"dist\" object")),
    list(quote(lines(g)), paste0(
      "lines() of a \"kmst\" graph needs the positions of its vertices: lines(g, y), ",
      "with y as in plot(g, y)")),
    list(quote(plot(g, arrests[-1, ])), paste0(
      "`y` must give the position of each of the 50 vertices (one row per vertex), ",
      "not a 49 x 4 numeric matrix")),
    list(quote(plot(g, replace(arrests, 7, NA))), paste0(
      "`y` must hold finite values only, but row(s) 7 hold NA, NaN or Inf; ",
      "drop those vertices from the graph or give them positions")),
    list(quote(plot(g, stats::dist(arrests[1:10, ]))),
         "`y` holds the distances of 10 observations, but the graph has 50 vertices"),
    list(quote(plot(g, arrests, d = stats::dist(arrests[1:10, ]))),
         "`d` holds the distances of 10 observations, but the graph has 50 vertices"),
    list(quote(plot(g, arrests, d = stats::dist(arrests[, 1:2]))), paste0(
      "`d` cannot be the distances the graph was built from: ",
      "its minimum spanning tree is not part of the graph"))
  )
  for (cs in cases) {
    expect_identical(error_text(eval(cs[[1]])), cs[[2]], info = deparse(cs[[1]]))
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
