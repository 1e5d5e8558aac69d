# print() and summary() of a "kmst" graph.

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

test_that("the hint on layers not recorded names the call that records them", {
  x <- arrests[1:20, ]
  hints <- list(
    list(kmst(x, 2), "kmst(x, k, layers = TRUE) or mst_edges(d, k, layers = TRUE)"),
    list(mst_edges(stats::dist(x, "manhattan"), 2), "mst_edges(d, k, layers = TRUE)"),
    list(kmst(round(x), 2, distinct = TRUE), "kmst(x, k, layers = TRUE, distinct = TRUE)"))
  for (h in hints) {
    out <- suppressMessages(capture.output(print(h[[1]])))
    expect_true(sprintf("layers:      not recorded (%s records them)", h[[2]]) %in% out,
                info = h[[2]])
    expect_true(sprintf("Layers not recorded (%s records them)", h[[2]]) %in%
                  capture.output(print(summary(h[[1]]))), info = h[[2]])
  }
})
