# The conditions of the R layer's refusals: every refusal is of class
# "zTal_error" and of the class of its kind, from the call the user typed;
# a layer failure carries the largest k that builds.

test_that("every refusal has class zTal_error, the class of its kind and the user's call", {
  g <- mst_edges(d_arrests, 2)
  g3 <- mst_edges(d_arrests, 3, layers = TRUE)
  damaged <- g
  attr(damaged, "n") <- 3L
  set.seed(7)
  likert <- matrix(sample(1:3, 60, replace = TRUE), 30)
  h <- kmst(likert, 1, distinct = TRUE)
  answers <- rep(c("yes", "no"), 15)
  w <- as.matrix(d_arrests)
  # Layers 1 and 2 in the wrong order; counts without vertex.
  swapped <- g3
  attr(swapped, "layer") <- c(2L, 1L, 3L)[attr(g3, "layer")]
  counted <- h
  attr(counted, "vertex") <- NULL
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  cases <- list(
    list(quote(kmst(arrests, 0)), "zTal_bad_argument"),
    list(quote(kmst(arrests, layers = NA)), "zTal_bad_argument"),
    list(quote(kmst(arrests, ties = "none")), "zTal_bad_argument"),
    list(quote(kmst(letters)), "zTal_bad_argument"),
    list(quote(kmst(replace(arrests, 3, NA))), "zTal_bad_data"),
    list(quote(kmst(rep(1, 6), 1, distinct = TRUE)), "zTal_bad_data"),
    list(quote(kmst(likert, 15, distinct = TRUE)), "zTal_bad_argument"),
    list(quote(kmst(c(-1e300, 0, 1e300, 2e300))), "zTal_overflow"),
    list(quote(kmst(c(0, 1, 3, 6, 10, 15), 3)), "zTal_layer_failure"),
    list(quote(kmst(c(0, 1, 3, 6, 10, 15), 3, layers = TRUE)), "zTal_layer_failure"),
    list(quote(mst_edges(arrests)), "zTal_bad_argument"),
    list(quote(mst_edges(d_arrests, 26)), "zTal_bad_argument"),
    list(quote(mst_edges(replace(d_arrests, 4, NaN))), "zTal_bad_data"),
    list(quote(mst_edges(stats::dist(rep(1, 10)), 5)), "zTal_layer_failure"),
    list(quote(mst_adjacency(d_arrests)), "zTal_bad_argument"),
    list(quote(mst_adjacency(w[, -1])), "zTal_bad_argument"),
    list(quote(mst_adjacency(w, 30)), "zTal_bad_argument"),
    list(quote(mst_adjacency(replace(w, 2, NA))), "zTal_bad_data"),
    list(quote(mst_adjacency(matrix(1, 8, 8), 3)), "zTal_layer_failure"),
    list(quote(dist_exact(letters)), "zTal_bad_argument"),
    list(quote(dist_exact(replace(arrests, 5, Inf))), "zTal_bad_data"),
    list(quote(dist_reference(arrests, use_fma = "yes")), "zTal_bad_argument"),
    list(quote(neighbours(rbind(c(1, 5)), 4)), "zTal_bad_data"),
    list(quote(neighbours(rbind(c(1, 2)))), "zTal_bad_argument"),
    list(quote(neighbours(g, labels = NA)), "zTal_bad_argument"),
    list(quote(neighbours(damaged)), "zTal_damaged_graph"),
    list(quote(graph_x5(rbind(c(1, 1)), 2)), "zTal_bad_data"),
    list(quote(graph_x5(rbind(c(1, 2.5)), 3)), "zTal_bad_data"),
    list(quote(graph_x5(rbind(c(1, 2)), 1)), "zTal_bad_argument"),
    list(quote(graph_x5(g, n = 7)), "zTal_bad_argument"),
    list(quote(graph_x5(damaged)), "zTal_damaged_graph"),
    list(quote(first_layers(g, 3)), "zTal_bad_argument"),
    list(quote(one_layer(g, 2)), "zTal_bad_argument"),
    list(quote(one_layer(damaged, 1)), "zTal_damaged_graph"),
    list(quote(group_counts(g, answers)), "zTal_bad_argument"),
    list(quote(group_counts(h, answers[-1])), "zTal_bad_argument"),
    list(quote(group_counts(h, list(answers))), "zTal_bad_argument"),
    list(quote(group_counts(h, replace(answers, 2, NA))), "zTal_bad_data"),
    list(quote(observation_graph(h)), "zTal_bad_argument"),
    list(quote(plot(g)), "zTal_bad_argument"),
    list(quote(plot(g, arrests[-1, ])), "zTal_bad_argument"),
    list(quote(plot(g, replace(arrests, 7, NA))), "zTal_bad_data"),
    list(quote(plot(g, arrests, legend = "middle")), "zTal_bad_argument"),
    list(quote(plot(damaged, arrests)), "zTal_damaged_graph"),
    list(quote(lines(g, arrests, groups = arrests[, 1])), "zTal_bad_argument"),
    list(quote(print(damaged)), "zTal_damaged_graph"),
    list(quote(summary(damaged)), "zTal_damaged_graph"),
    list(quote(weights(damaged)), "zTal_damaged_graph"),
    list(quote(as.data.frame(damaged)), "zTal_damaged_graph"),
    list(quote(t(damaged)), "zTal_damaged_graph"),
    list(quote(stats::as.hclust(damaged)), "zTal_damaged_graph"),
    list(quote(stats::as.hclust(one_layer(g3, 2))), "zTal_bad_argument"),
    list(quote(kmst(arrests, "SQRT")), "zTal_bad_argument"),
    list(quote(kmst(arrests * 1e-300)), "zTal_overflow"),
    list(quote(kmst(rbind(0, 5e-324, 1), distinct = TRUE)), "zTal_overflow"),
    list(quote(kmst(c(-1e300, 0, 1e300, 2e300, 0), distinct = TRUE)), "zTal_overflow"),
    list(quote(group_counts(h, replace(rep(1, 30), 2, NaN))), "zTal_bad_data"),
    list(quote(print(swapped)), "zTal_damaged_graph"),
    list(quote(summary(counted)), "zTal_damaged_graph")
  )
  if (requireNamespace("igraph", quietly = TRUE)) {
    cases <- c(cases, list(
      list(quote(as_igraph(rbind(c(1, 3)), 2)), "zTal_bad_data"),
      list(quote(as_igraph(rbind(c(1, NA)), 2)), "zTal_bad_data"),
      list(quote(as_igraph(matrix(1:3, 1), 3)), "zTal_bad_argument"),
      list(quote(igraph::as.igraph(damaged)), "zTal_damaged_graph")
    ))
  }
  kinds <- c("zTal_bad_argument", "zTal_bad_data", "zTal_damaged_graph", "zTal_layer_failure",
             "zTal_overflow", "zTal_missing_package", "zTal_memory")
  for (cs in cases) {
    info <- deparse(cs[[1]])
    e <- tryCatch(eval(cs[[1]]), zTal_error = identity)
    expect_s3_class(e, "zTal_error")
    expect_s3_class(e, cs[[2]])
    expect_identical(class(e), c(cs[[2]], "zTal_error", "error", "condition"), info = info)
    expect_identical(conditionCall(e), cs[[1]], info = info)
    # One kind each.
    expect_identical(sum(inherits(e, kinds, which = TRUE) > 0), 1L, info = info)
  }
})

test_that("a layer failure carries the largest k that builds, as the builds themselves show", {
  set.seed(99)
  x <- matrix(rnorm(400), 200)
  largest <- tryCatch(kmst(x, 99), zTal_layer_failure = function(e) e$largest_k)
  expect_true(is.numeric(largest) && largest >= 1 && largest < 99)
  # That many layers build; one more fails, with the same largest k.
  expect_s3_class(kmst(x, largest), "kmst")
  again <- tryCatch(kmst(x, largest + 1L), zTal_layer_failure = identity)
  expect_identical(again$largest_k, largest)
  expect_identical(c(again$k, again$n), c(largest + 1L, 200L))
  # The plain-R builder of the layers agrees with the field as with the
  # text (test-checks.R).
})

test_that("a missing suggested package is a refusal of its own kind", {
  g <- mst_edges(d_arrests, 2)
  nmds <- structure(list(points = arrests[, 1:2]), class = "metaMDS")
  e <- tryCatch(zTal:::ordination_scores(nmds, quote(plot(g, nmds)), have_vegan = FALSE),
                error = identity)
  expect_s3_class(e, "zTal_missing_package")
  expect_s3_class(e, "zTal_error")
  expect_identical(conditionCall(e), quote(plot(g, nmds)))
})
