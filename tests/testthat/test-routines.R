# The routines' fixed messages and the table by which the R layer recognises
# them (routine_messages, R/routines.R; the tests and the reliability tools
# read the same table).  A message reworded in the routines or in the table
# alone would pass every refusal through unrecognised, so each message is
# raised here through its routine and compared with the table.  The tests of
# each routine's own behaviour keep their messages as literals.

# Messages that no test can raise: more than 2^31 - 1 edges needs
# k (n - 1) > 2^31 - 1 with k < n, so n > 46,341 and a working matrix of over
# 19 GB; a vertex of degree 2^31 needs 2^30 rows (8 GiB, the opt-in large
# test of test-graph.R).  The test of the sources below covers their text.
unreachable_messages <- c("mst_edges", "adj_degree")

test_that("every message of the table is the one its routine raises", {
  msgs <- zTal:::routine_messages
  d3 <- c(1, 2, 3)
  # Per message, calls of each routine that raises it, with bad input.
  raised <- list(
    dist_input  = list(list("ztal_dist_exact", "a", 2L, 1L),
                       list("ztal_dist_reference", "a", 2L, 1L, FALSE, FALSE)),
    dist_finite = list(list("ztal_dist_exact", c(1, NA), 2L, 1L)),
    mst_input   = list(list("ztal_mst_exact", d3, 3L, 3L),
                       list("ztal_mst_matrix", diag(3), 3L, 3L)),
    mst_len     = list(list("ztal_mst_exact", c(1, 2), 3L, 1L)),
    mst_mlen    = list(list("ztal_mst_matrix", c(1, 2), 3L, 1L)),
    mst_nonfin  = list(list("ztal_mst_exact", c(1, NA, 3), 3L, 1L),
                       list("ztal_mst_matrix", c(0, 1, Inf, 0), 2L, 1L)),
    mst_layers  = list(list("ztal_mst_exact", c(1, 1, 1), 3L, 2L),
                       list("ztal_mst_matrix", matrix(1, 3, 3), 3L, 2L)),
    adj_input   = list(list("ztal_adjacency", "a", 2L)),
    adj_end     = list(list("ztal_adjacency", c(1L, 3L), 2L)),
    gx_input    = list(list("ztal_graph_x5", 1L, c(1L, 2L))),
    gx_end      = list(list("ztal_graph_x5", 3L, c(1L, 4L)))
  )
  expect_setequal(c(names(raised), unreachable_messages), names(msgs))
  for (nm in names(raised)) {
    for (cl in raised[[nm]]) {
      got <- tryCatch({
        do.call(call_routine, cl)
        NA_character_
      }, error = conditionMessage)
      expect_identical(got, msgs[[nm]], info = paste(nm, "from", cl[[1]]))
    }
  }
})

test_that("the table holds every message of the routines' sources, and only those", {
  src <- file.path("..", "..", "src")
  skip_if_not(file.exists(file.path(src, "mst", "layers.cpp")),
              "the package sources are not beside the tests (an installed copy is being checked)")
  files <- list.files(src, "\\.(cpp|h)$", recursive = TRUE, full.names = TRUE)
  code <- paste(unlist(lapply(files, readLines)), collapse = "\n")
  # Each Rf_error() with a message of one or more adjacent string literals.
  literal <- '"(?:[^"\\\\]|\\\\.)*"'
  calls <- regmatches(code, gregexpr(sprintf("Rf_error\\(\\s*(?:%s\\s*)+\\)", literal),
                                     code, perl = TRUE))[[1]]
  found <- vapply(calls, function(cl) {
    parts <- regmatches(cl, gregexpr(literal, cl, perl = TRUE))[[1]]
    paste(substr(parts, 2L, nchar(parts) - 1L), collapse = "")
  }, "", USE.NAMES = FALSE)
  # No message is formed at run time: no Rf_error() with another first argument.
  expect_false(grepl('Rf_error\\(\\s*[^"[:space:])]', code))
  expect_setequal(unique(found), unlist(zTal:::routine_messages, use.names = FALSE))
})
