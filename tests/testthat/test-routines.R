# The routines' fixed messages and the table by which the R layer recognises
# them (routine_messages, R/routines.R; the tests and the reliability tools
# read the same table).  The routines take every message from one header,
# src/messages.h.  A message reworded in the header or in the table alone
# would pass every refusal through unrecognised, so each message is raised
# here through its routine and compared with the table, and the table is
# compared with the header.  The tests of each routine's own behaviour keep
# their messages as literals.

# Messages that no test can raise: more than 2^31 - 1 edges needs
# k (n - 1) > 2^31 - 1 with k < n, so n > 46,341 and a working matrix of over
# 19 GB; a vertex of degree 2^31 needs 2^30 rows (8 GiB, the opt-in large
# test of test-graph.R).  The test of the header below covers their text.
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

test_that("the table is the routines' header of messages, name for name", {
  header <- file.path("..", "..", "src", "messages.h")
  skip_if_not(file.exists(header),
              "the package sources are not beside the tests (an installed copy is being checked)")
  # Each message is a #define ZTAL_MSG_NAME of one or more adjacent string
  # literals, continued over lines by backslashes; the table's name is NAME
  # in lower case.
  code <- gsub("\\\\\n", " ", paste(readLines(header), collapse = "\n"))
  literal <- '"(?:[^"\\\\]|\\\\.)*"'
  defs <- regmatches(code, gregexpr(sprintf("#define ZTAL_MSG_[A-Z0-9_]+(?:[ \t]+%s)+", literal),
                                    code, perl = TRUE))[[1]]
  names(defs) <- tolower(sub("^#define ZTAL_MSG_([A-Z0-9_]+).*$", "\\1", defs))
  header_msgs <- lapply(defs, function(def) {
    parts <- regmatches(def, gregexpr(literal, def, perl = TRUE))[[1]]
    paste(substr(parts, 2L, nchar(parts) - 1L), collapse = "")
  })
  # Every ZTAL_MSG_ name of the header was read as a message.
  expect_length(header_msgs, length(gregexpr("#define ZTAL_MSG_", code)[[1]]))
  msgs <- zTal:::routine_messages
  expect_setequal(names(header_msgs), names(msgs))
  expect_identical(header_msgs[names(msgs)], msgs)
})
