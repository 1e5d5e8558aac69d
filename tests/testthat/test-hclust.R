# as.hclust(): the single-linkage dendrogram of a "kmst" graph.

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
