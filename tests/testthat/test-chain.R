# The R interface as a whole: the chain from observations to graph counts,
# and the main job script of the source tree.

test_that("the chain runs end to end and its pieces agree", {
  x <- scale(as.matrix(datasets::iris[, 1:4]))
  n <- nrow(x)
  d <- dist_exact(x)
  e <- mst_edges(d, k = 3, ties = "fixed")
  expect_identical(dim(e), c(3L * (n - 1L), 2L))
  expect_identical(mst_edges(stats::dist(x), k = 3, ties = "fixed"), e)
  nb <- neighbours(e, n)
  expect_length(nb, n)
  expect_identical(sum(lengths(nb)), 2L * nrow(e))
  expect_identical(tabulate(c(e), n), lengths(nb))
  x5 <- graph_x5(e, n)
  expect_type(x5, "double")
  expect_identical(x5 %% 3, 0)
})

test_that("as_igraph() keeps every vertex and row, and igraph takes the edge matrix directly", {
  skip_if_not_installed("igraph")
  e <- mst_edges(dist_exact(scale(as.matrix(datasets::USArrests))), k = 2)
  g <- as_igraph(as.matrix(e), 52)
  expect_equal(igraph::vcount(g), 52)
  expect_equal(igraph::ecount(g), nrow(e))
  expect_equal(as.vector(igraph::degree(g)), c(unname(lengths(neighbours(e, 50))), 0, 0))
  g2 <- igraph::graph_from_edgelist(e, directed = FALSE)
  expect_identical(sum(igraph::count_triangles(g2)), graph_x5(e, 50))
  multi <- as_igraph(rbind(c(1, 2), c(2, 1)), 2)
  expect_equal(igraph::ecount(multi), 2)
  expect_match(error_text(as_igraph(rbind(c(1, 3)), 2)), "^`edges` must hold whole vertex numbers")
})

run_script <- function(...) {
  script <- file.path("..", "..", "tools", "run.R")
  skip_if_not(file.exists(script), "the main job script is not in this tree")
  lib <- dirname(find.package("zTal"))
  out <- suppressWarnings(system2(file.path(R.home("bin"), "Rscript"),
                                  c(shQuote(script), vapply(list(...), shQuote, "")),
                                  stdout = TRUE, stderr = TRUE,
                                  env = paste0("ZTAL_LIB=", shQuote(lib))))
  list(out = out, status = attr(out, "status") %||% 0L)
}
`%||%` <- function(a, b) if (is.null(a)) b else a

test_that("the main job reads a CSV file, takes its numeric columns and draws a PNG", {
  skip_on_cran()
  csv <- tempfile(fileext = ".csv")
  png <- tempfile(fileext = ".png")
  on.exit(unlink(c(csv, png)))
  utils::write.csv(datasets::iris, csv, row.names = FALSE)
  r <- run_script(csv, "3", png)
  expect_identical(r$status, 0L)
  expect_true(any(grepl("ignoring non-numeric column\\(s\\): Species", r$out)))
  expect_true(any(grepl("n = 150 observations, d = 4 coordinates", r$out)))
  expect_true(any(grepl("edges +447 ", r$out)))
  expect_true(file.exists(png))
  expect_identical(readBin(png, "raw", 8), as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)))
})

test_that("the main job reports bad input and a too large k in one clear line", {
  skip_on_cran()
  csv <- tempfile(fileext = ".csv")
  same <- tempfile(fileext = ".csv")
  on.exit(unlink(c(csv, same)))
  writeLines(c("name,colour", "a,red", "b,blue"), csv)
  # Six equal rows: all distances tie, so no second edge-disjoint layer.
  writeLines(c("u,v", rep("1,2", 6)), same)
  cases <- list(
    list(args = c(csv, "2"), msg = "has no numeric column"),
    list(args = c(file.path(tempdir(), "no-such.csv"), "2"), msg = "no such file"),
    list(args = c("", "two"), msg = "K must be a whole number"),
    list(args = c("", "600"), msg = "`k` must be a single whole number from 1 to 500 (floor(n/2) for n = 1000), or \"sqrt\" for floor(sqrt(n)) = 31, not 600"),
    list(args = c(same, "2"), msg = layer_failure_text)
  )
  for (cs in cases) {
    r <- do.call(run_script, as.list(c(cs$args, tempfile(fileext = ".png"))))
    expect_identical(r$status, 1L)
    expect_true(any(grepl(cs$msg, r$out, fixed = TRUE)), info = cs$msg)
    expect_false(any(grepl("Traceback|Calls:", r$out)))
  }
})
