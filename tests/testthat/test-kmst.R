# kmst(): the graph in one step from observations.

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
      "`k` must be a single whole number from 1 to 25 (floor(n/2) for n = 50), or \"sqrt\" ",
      "for floor(sqrt(n)) = 7, not 26")),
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
  expect_refusals(cases)
  # A unique abbreviation is taken, as match.arg() takes it.
  expect_identical(attr(kmst(x, ties = "r"), "ties"), "random")
  # Non-finite distances are named by the original pairs whatever the order.
  d <- dist_exact(x[1:6, ])
  d[4] <- NA
  expect_match(error_text(mst_edges(d, ties = "random")), "between observations 1 and 5")
})
