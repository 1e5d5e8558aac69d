# How the routines read their data arguments.

test_that("the routines read their data in place, also behind an ALTREP wrapper", {
  # An attribute set on a vector that is still referenced gives a wrapper
  # around the same data.  A routine that asked R for a writable pointer
  # would make R duplicate the whole vector first; one that reads through
  # the read-only accessors does not.  Each call's memory peak (gc) is the
  # same, within a small fraction of the input, with the input bare and
  # wrapped, and so is its result.
  set.seed(18)
  x <- runif(200 * 5000)               # 200 observations, 5000 coordinates
  dv <- runif(1000 * 999 / 2)          # a dist vector, n = 1000
  dm <- matrix(runif(600 * 600), 600)  # a full weight matrix, n = 600
  nv <- 100000L                        # a graph of a million rows
  a <- sample.int(nv - 1L, 1e6, replace = TRUE)
  ei <- cbind(a, a + 1L + seq_along(a) %% (nv - a))
  ed <- ei + 0
  # routine, arguments before the data, the data, arguments after it
  cases <- list(
    list("ztal_dist_exact", list(), x, list(200L, 5000L)),
    list("ztal_dist_reference", list(), x, list(200L, 5000L, FALSE, FALSE)),
    list("ztal_mst_exact", list(), dv, list(1000L, 1L)),
    list("ztal_mst_matrix", list(), dm, list(600L, 1L)),
    list("ztal_adjacency", list(), ei, list(nv)),
    list("ztal_adjacency", list(), ed, list(nv)),
    list("ztal_graph_x5", list(nv), ei, list())
  )
  peak <- function(f) {
    base <- gc(reset = TRUE)[2, 1]
    f()
    (gc()[2, 5] - base) * 8
  }
  for (cs in cases) {
    input <- cs[[3]]
    wrapped <- structure(input, ztal_tag = TRUE)  # `input` is still referenced
    run <- function(v) do.call(call_routine, c(cs[1], cs[[2]], list(v), cs[[4]]))
    label <- paste(cs[[1]], typeof(input))
    want <- run(input)
    bare <- peak(function() run(input))
    behind <- peak(function() run(wrapped))
    expect_identical(run(wrapped), want, info = label)
    expect_lt(behind - bare, 0.25 * as.numeric(object.size(input)),
              label = paste(label, "extra peak behind a wrapper"))
  }
})
