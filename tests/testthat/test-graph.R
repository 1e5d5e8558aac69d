# Neighbour lists, ztal_adjacency(edges, n), and the triangle-based graph
# count, ztal_graph_x5(n, edges): note the opposite argument orders.

adjacency <- function(edges, n) call_routine("ztal_adjacency", edges, n)
graph_count <- function(n, edges) call_routine("ztal_graph_x5", n, edges)

# Edge vector (column-major m-by-2) from rows given as c(a, b) pairs.
edge_rows <- function(...) {
  rows <- list(...)
  if (!length(rows)) return(integer(0))
  as.integer(c(vapply(rows, function(r) as.numeric(r[1]), 0),
               vapply(rows, function(r) as.numeric(r[2]), 0)))
}

# The plain-R oracles (ref_neighbours(), ref_x3_simple(), ref_x3_multi(),
# ref_x3_oriented()) are in helper-oracles.R, shared with the reliability tools.

# A random simple graph: each pair kept with probability p, written in a
# random direction, rows in random order.
random_simple_graph <- function(n, p) {
  pairs <- t(combn(n, 2))
  pairs <- pairs[runif(nrow(pairs)) < p, , drop = FALSE]
  pairs <- pairs[sample.int(nrow(pairs)), , drop = FALSE]
  flip <- runif(nrow(pairs)) < 0.5
  pairs[flip, ] <- pairs[flip, 2:1]
  list(a = pairs[, 1], b = pairs[, 2], n = n)
}

# ---- neighbour lists ---------------------------------------------------------

test_that("neighbour lists: the table of cases", {
  cases <- list(
    list(n = 3, e = edge_rows(c(1, 2), c(2, 3), c(1, 3)),
         want = list(c(2, 3), c(1, 3), c(2, 1))),
    list(n = 4, e = edge_rows(c(1, 2), c(2, 3), c(1, 3)),
         want = list(c(2, 3), c(1, 3), c(2, 1), numeric(0))),
    list(n = 2, e = edge_rows(c(1, 1), c(1, 2)),
         want = list(c(1, 1, 2), 1)),
    list(n = 3, e = edge_rows(c(1, 2), c(2, 1), c(1, 2)),
         want = list(c(2, 2, 2), c(1, 1, 1), numeric(0))),
    list(n = 3, e = edge_rows(c(3, 2), c(2, 2), c(1, 2)),
         want = list(2, c(3, 2, 2, 1), 2)),
    list(n = 3, e = integer(0), want = list(numeric(0), numeric(0), numeric(0))),
    list(n = 1, e = numeric(0), want = list(numeric(0)))
  )
  for (cs in cases) {
    for (storage in c("integer", "double")) {
      e <- cs$e
      storage.mode(e) <- storage
      for (em in list(e, matrix(e, ncol = 2))) {
        expect_identical(adjacency(em, cs$n), cs$want,
                         info = paste(storage, deparse(cs$e)))
      }
    }
  }
})

test_that("neighbour lists are bare lists of double vectors, whatever the input", {
  e <- matrix(c(1L, 2L, 2L, 3L), 2, 2, dimnames = list(c("x", "y"), c("from", "to")))
  for (x in list(e, c(e), as.double(e))) {
    res <- adjacency(x, 5L)
    expect_null(attributes(res))
    expect_true(all(vapply(res, typeof, "") == "double"))
    expect_true(all(vapply(res, function(v) is.null(attributes(v)), NA)))
    expect_length(res, 5L)
  }
  # n is read as an integer: a double 3.9 is 3, a string "3" is 3.
  ref <- adjacency(c(1L, 2L), 3L)
  expect_identical(adjacency(c(1L, 2L), 3.9), ref)
  expect_identical(adjacency(c(1L, 2L), "3"), ref)
})

test_that("neighbour lists match a plain-R construction in row order", {
  set.seed(41)
  for (trial in 1:30) {
    n <- sample(1:40, 1)
    m <- sample(0:120, 1)
    a <- sample.int(n, m, TRUE)
    b <- sample.int(n, m, TRUE)
    # Self-loops and repeated rows, in either direction, in every graph.
    if (m >= 4) {
      b[1] <- a[1]
      a[m] <- b[2]
      b[m] <- a[2]
    }
    want <- ref_neighbours(a, b, n)
    expect_identical(adjacency(c(a, b), n), want)
    expect_identical(adjacency(as.double(c(a, b)), n), want)
    expect_identical(neighbours(cbind(a, b), n), want)
    # Each list is as long as the vertex's number of edge ends.
    expect_identical(lengths(want), tabulate(c(a, b), n))
  }
})

test_that("neighbour lists of many rows match a construction by split()", {
  # More rows than one poll interval, vertices of every degree from 0 up,
  # self-loops and repeated rows: each list is written through its own fill
  # position, which must end exactly at the list's end.
  set.seed(42)
  n <- 5000L
  m <- 150000L
  a <- c(sample.int(n, m - 3L, TRUE), 7L, 7L, 9L)
  b <- c(sample.int(n, m - 3L, TRUE), 7L, 9L, 7L)
  a[a == 4999L] <- 1L
  b[b == 4999L] <- 2L
  want <- ref_neighbours(a, b, n)
  expect_identical(adjacency(c(a, b), n), want)
  expect_identical(adjacency(as.double(c(a, b)), n), want)
  expect_identical(lengths(want)[4999L], 0L)
})

test_that("neighbour lists: every failed input check gives the input message", {
  ok <- edge_rows(c(1, 2), c(2, 3))
  bad <- list(
    list(e = ok, n = 0L, why = "n = 0"),
    list(e = integer(0), n = 0L, why = "n = 0, no rows"),
    list(e = ok, n = -2L, why = "negative n"),
    list(e = ok, n = NA_integer_, why = "missing n"),
    list(e = integer(0), n = NA, why = "missing n, no rows"),
    list(e = ok, n = NULL, why = "n NULL"),
    list(e = as.logical(ok), n = 3L, why = "logical edges"),
    list(e = as.character(ok), n = 3L, why = "character edges"),
    list(e = as.complex(ok), n = 3L, why = "complex edges"),
    list(e = as.list(ok), n = 3L, why = "list edges"),
    list(e = NULL, n = 3L, why = "NULL edges"),
    list(e = 1:3, n = 3L, why = "length 3"),
    list(e = c(1, 2, 3), n = 3L, why = "length 3, double"),
    list(e = c(ok, NA), n = 3L, why = "odd length beats a missing endpoint"),
    list(e = c(0, 9, 9), n = 0L, why = "bad n beats bad endpoints and length"),
    list(e = "a", n = 0L, why = "bad n beats a bad type")
  )
  for (b in bad) {
    expect_error(adjacency(b$e, b$n), "^Invalid adjacency input$", info = b$why)
  }
})

test_that("neighbour lists: a bad endpoint in any row or column is refused", {
  n <- 4L
  good <- c(1, 2, 3, 2, 3, 4)  # rows (1,2), (2,3), (3,4)
  bad_values <- list(1.5, 0, -1, n + 1, 2^31, -2^31, 1e300, NaN, NA_real_, Inf,
                     -Inf, 1 + 2^-50, 4 - 2^-50)
  for (v in bad_values) {
    for (pos in c(1L, 3L, 4L, 6L)) {
      e <- good
      e[pos] <- v
      expect_error(adjacency(e, n), "^Invalid adjacency endpoint$",
                   info = paste(v, pos))
    }
  }
  for (v in list(NA_integer_, 0L, -1L, n + 1L, .Machine$integer.max)) {
    e <- as.integer(good)
    e[6] <- v
    expect_error(adjacency(e, n), "^Invalid adjacency endpoint$", info = v)
  }
  # A whole double is accepted and listed as that vertex.
  expect_identical(adjacency(c(2, 2), 2L), list(numeric(0), c(2, 2)))
})

test_that("neighbour lists: a bad last row leaves no result behind", {
  set.seed(5)
  a <- sample.int(50L, 1000L, TRUE)
  b <- sample.int(50L, 1000L, TRUE)
  b[1000] <- 51L
  res <- "untouched"
  expect_error(res <- adjacency(c(a, b), 50L), "^Invalid adjacency endpoint$")
  expect_identical(res, "untouched")
  expect_error(res <- neighbours(cbind(a, b), 50L),
               "^`edges` must hold whole vertex numbers from 1 to n = 50, but row 1000 ")
  expect_identical(res, "untouched")
})

test_that("neighbour lists: an interrupt in the fill pass stops the call, the next one works", {
  skip_on_cran()
  set.seed(11)
  # m rows on m / 12 vertices; the fill pass polls every 65536 rows.
  make <- function(m) {
    n <- as.integer(m %/% 12)
    e <- c(sample.int(n, m, TRUE), sample.int(n, m, TRUE))
    function() adjacency(e, n)
  }
  res <- stopped_at_scale(make, 1e6 * c(1, 2, 4, 8, 16))
  info <- sprintf("%g rows, %.2f s unlimited", res$scale, res$full)
  expect_false(res$returned, info = info)
  expect_match(res$message, "time limit", info = info)
  expect_identical(adjacency(edge_rows(c(1, 2), c(2, 3)), 3L), list(2, c(1, 3), 2))
})

# ---- graph count -------------------------------------------------------------

test_that("graph count: the table of cases", {
  cases <- list(
    list(n = 3, rows = list(c(1, 2), c(2, 3), c(1, 3)), want = 3),
    list(n = 3, rows = list(c(2, 3), c(3, 1), c(1, 2)), want = 3),
    list(n = 10, rows = list(c(1, 2), c(2, 3), c(1, 3)), want = 3),
    list(n = 4, rows = list(c(1, 2), c(1, 3), c(1, 4), c(2, 3), c(2, 4), c(3, 4)), want = 12),
    list(n = 4, rows = list(c(1, 2), c(2, 3), c(3, 4)), want = 0),
    list(n = 5, rows = list(c(1, 2), c(1, 3), c(2, 3), c(3, 4), c(4, 5), c(3, 5)), want = 6),
    # Repeated rows: mult(x,y) * mult(y,z) per triangle x, y, z in degree order.
    list(n = 3, rows = list(c(1, 2), c(1, 2), c(2, 3), c(1, 3)), want = 6),
    list(n = 3, rows = list(c(1, 2), c(2, 1), c(2, 3), c(1, 3)), want = 6),
    list(n = 4, rows = list(c(1, 2), c(1, 3), c(1, 3), c(2, 3), c(2, 4)), want = 3),
    list(n = 4, rows = list(c(1, 2), c(2, 1), c(2, 3), c(3, 2), c(1, 3)), want = 6),
    list(n = 3, rows = list(c(1, 2), c(1, 2), c(1, 2), c(2, 3), c(2, 3), c(1, 3)), want = 9),
    list(n = 2, rows = list(), want = 0),
    list(n = 2, rows = list(c(1, 2), c(2, 1)), want = 0)
  )
  for (cs in cases) {
    e <- do.call(edge_rows, cs$rows)
    got <- graph_count(cs$n, e)
    expect_identical(got, as.double(cs$want), info = deparse(cs$rows))
    expect_identical(graph_count(cs$n, matrix(e, ncol = 2)), got)
    # The same rule, worked out by triples of vertices.
    m <- length(e) / 2
    expect_identical(ref_x3_multi(e[seq_len(m)], e[m + seq_len(m)], cs$n), got,
                     info = deparse(cs$rows))
    # And by oriented paths, the count that the reliability tools' model uses.
    expect_identical(ref_x3_oriented(e[seq_len(m)], e[m + seq_len(m)]), got,
                     info = deparse(cs$rows))
  }
})

test_that("graph count: a bare double scalar, also when it is 0", {
  for (e in list(integer(0), edge_rows(c(1, 2)), edge_rows(c(1, 2), c(2, 3), c(3, 1)))) {
    res <- graph_count(3L, e)
    expect_type(res, "double")
    expect_length(res, 1L)
    expect_null(attributes(res))
  }
})

test_that("graph count: three times the triangles of random simple graphs", {
  set.seed(17)
  for (trial in 1:25) {
    g <- random_simple_graph(sample(3:45, 1), runif(1, 0.05, 0.9))
    got <- graph_count(g$n, c(g$a, g$b))
    expect_identical(got, ref_x3_simple(g$a, g$b, g$n))
    # Neither the row order nor the direction of a row matters.
    o <- sample.int(length(g$a))
    expect_identical(graph_count(g$n, c(g$b[o], g$a[o])), got)
  }
  # Complete graph: every triple is a triangle.
  k <- t(combn(60L, 2))
  expect_identical(graph_count(60L, c(k)), 3 * choose(60, 3))
})

test_that("graph count: repeated rows count by the rule on random multigraphs", {
  set.seed(23)
  for (trial in 1:40) {
    n <- sample(3:9, 1)
    m <- sample(3:30, 1)
    a <- sample.int(n, m, TRUE)
    b <- sample.int(n, m, TRUE)
    loop <- a == b
    b[loop] <- a[loop] %% n + 1L
    expect_identical(graph_count(n, c(a, b)), ref_x3_multi(a, b, n))
  }
})

test_that("graph count agrees with igraph on larger graphs", {
  skip_if_not_installed("igraph")
  set.seed(29)
  graphs <- list(random_simple_graph(300, 0.1), random_simple_graph(120, 0.6))
  # A k-MST graph: 6 edge-disjoint layers, so no repeated rows.
  x <- matrix(runif(2 * 400), 400, 2)
  e <- mst_edges(dist_exact(x), k = 6L)
  graphs[[3]] <- list(a = e[, 1], b = e[, 2], n = 400L)
  for (g in graphs) {
    ig <- igraph::make_graph(c(rbind(g$a, g$b)), n = g$n, directed = FALSE)
    want <- sum(igraph::count_triangles(ig))
    expect_identical(graph_count(g$n, c(g$a, g$b)), as.double(want))
    expect_identical(graph_x5(cbind(g$a, g$b), g$n), as.double(want))
    # The neighbour lists hold the same vertices as igraph's, row order aside.
    nb <- adjacency(c(g$a, g$b), g$n)
    ig_nb <- lapply(igraph::as_adj_list(ig), as.integer)
    expect_identical(lapply(nb, sort), lapply(ig_nb, function(v) as.double(sort(v))))
  }
})

test_that("graph count: every failed input check gives the input message, n first", {
  ok <- edge_rows(c(1, 2), c(2, 3))
  bad <- list(
    list(n = 1L, e = ok, why = "n = 1"),
    list(n = 1L, e = integer(0), why = "n = 1, no rows"),
    list(n = 0L, e = ok, why = "n = 0"),
    list(n = -5L, e = ok, why = "negative n"),
    list(n = NA_integer_, e = ok, why = "missing n"),
    list(n = NULL, e = ok, why = "n NULL"),
    list(n = 3L, e = as.double(ok), why = "whole-valued double edges"),
    list(n = 3L, e = numeric(0), why = "empty double edges"),
    list(n = 3L, e = as.logical(ok), why = "logical edges"),
    list(n = 3L, e = as.list(ok), why = "list edges"),
    list(n = 3L, e = NULL, why = "NULL edges"),
    list(n = 3L, e = 1:3, why = "odd length"),
    list(n = 3L, e = c(ok, NA), why = "odd length beats a missing endpoint"),
    list(n = 3L, e = c(2.5, 1), why = "double beats a bad endpoint"),
    list(n = 1L, e = "x", why = "n is checked before edges are looked at"),
    list(n = 1L, e = c(5L, 5L), why = "n beats a self-loop")
  )
  for (b in bad) {
    expect_error(graph_count(b$n, b$e), "^Invalid graph-count input$", info = b$why)
  }
})

test_that("graph count: bad endpoints and self-loops are refused in any row", {
  n <- 4L
  good <- edge_rows(c(1, 2), c(2, 3), c(3, 4))
  for (v in list(0L, -1L, n + 1L, NA_integer_, .Machine$integer.max, -.Machine$integer.max)) {
    for (pos in c(1L, 3L, 4L, 6L)) {
      e <- good
      e[pos] <- v
      expect_error(graph_count(n, e), "^Invalid graph endpoint$", info = paste(v, pos))
    }
  }
  for (loop in list(c(2L, 2L), c(1L, 1L), c(4L, 4L))) {
    e <- edge_rows(c(1, 2), loop, c(3, 4))
    expect_error(graph_count(n, e), "^Invalid graph endpoint$")
  }
  # The last row of many decides; nothing comes back.
  set.seed(3)
  g <- random_simple_graph(80, 0.3)
  res <- "untouched"
  expect_error(res <- graph_count(80L, c(g$a, 7L, g$b, 7L)), "^Invalid graph endpoint$")
  expect_identical(res, "untouched")
})

test_that("graph count: an interrupt in the counting pass stops the call, the next one works", {
  skip_on_cran()
  set.seed(13)
  # s million random rows on 200,000 vertices, their work spread evenly over
  # the counting pass, which polls every 256 vertices.
  make <- function(s) {
    a <- sample.int(200000L, 1e6 * s, TRUE)
    b <- sample.int(200000L, 1e6 * s, TRUE)
    keep <- a != b
    e <- c(a[keep], b[keep])
    function() graph_count(200000L, e)
  }
  res <- stopped_at_scale(make, c(1, 2, 4, 8, 16))
  info <- sprintf("%g million rows, %.2f s unlimited", res$scale, res$full)
  expect_false(res$returned, info = info)
  expect_match(res$message, "time limit", info = info)
  expect_identical(graph_count(3L, edge_rows(c(1, 2), c(2, 3), c(3, 1))), 3)
})

# ---- R interface -------------------------------------------------------------

test_that("neighbours() and graph_x5() take an edge matrix and n, and pass messages on", {
  x <- matrix(c(0, 1, 0, 1, 5, 0, 0, 1, 1, 5), 5, 2)
  e <- mst_edges(dist_exact(x), k = 2L, ties = "fixed")
  expect_identical(neighbours(e, 5L), adjacency(e, 5L))
  expect_identical(graph_x5(e, 5L), graph_count(5L, e))
  # A whole-valued double matrix counts like the integer one.
  d <- rbind(c(1, 2), c(2, 3), c(3, 1), c(3, 4))
  expect_identical(graph_x5(d, 4), 3)
  expect_identical(neighbours(d, 4), list(c(2, 3), c(1, 3), c(2, 1, 4), 3))
  # Bad endpoints are found by the routines' own pass and named in R (the
  # messages are in test-checks.R); nothing comes back.
  for (bad in list(quote(neighbours(rbind(c(1, 5)), 4)), quote(graph_x5(rbind(c(1, 1)), 4)),
                   quote(graph_x5(rbind(c(1, 5)), 4)), quote(graph_x5(rbind(c(1, 2.5)), 4)),
                   quote(graph_x5(rbind(c(1, 2), c(NaN, 3)), 4)),
                   quote(neighbours(rbind(c(1, 2), c(2, -1)), 4)))) {
    expect_match(error_text(eval(bad)), "^`edges` must ", info = deparse(bad))
  }
})

test_that("graph_x5() refuses where its routine answers NULL, naming the limit", {
  # The count limit needs more than 3e15 triangles found one by one, which
  # no test can wait for; the routine is stood in for by one that answers
  # NULL, as it does there.  (The other limit, 2^31 rows, no R matrix reaches.)
  ns <- asNamespace("zTal")
  real <- get("graph_x5_count", envir = ns)
  unlockBinding("graph_x5_count", ns)
  assign("graph_x5_count", function(n, edges) NULL, envir = ns)
  on.exit({
    assign("graph_x5_count", real, envir = ns)
    lockBinding("graph_x5_count", ns)
  })
  e <- rbind(c(1, 2), c(2, 3), c(1, 3))
  err <- tryCatch(graph_x5(e, 3) / 3, error = identity)
  expect_s3_class(err, "error")
  expect_identical(err$call, quote(graph_x5(e, 3)))
  expect_identical(conditionMessage(err), paste0(
    "graph_x5() cannot count this graph exactly: with its repeated rows `edges` has more ",
    "than 3002399751580330 triangles (the whole part of 2^53 / 3), and three times the ",
    "count is no longer exact in a double; drop repeated rows first, e.g. ",
    "unique(cbind(pmin(edges[, 1], edges[, 2]), pmax(edges[, 1], edges[, 2])))"))
  # The mend, applied to a multigraph, leaves the simple graph.
  multi <- rbind(e, e[3:1, 2:1], c(2, 1))
  simple <- unique(cbind(pmin(multi[, 1], multi[, 2]), pmax(multi[, 1], multi[, 2])))
  assign("graph_x5_count", real, envir = ns)
  expect_identical(graph_x5(simple, 3), 3)
  storage.mode(multi) <- "integer"
  expect_identical(graph_x5(multi, 3), graph_count(3L, multi))
  expect_gt(graph_x5(multi, 3), 3)
})

# ---- opt-in large tests (ZTAL_LARGE_TESTS=true) ------------------------------

large_tests <- function() {
  skip_on_cran()
  skip_if_not(identical(Sys.getenv("ZTAL_LARGE_TESTS"), "true"),
              "large tests: set ZTAL_LARGE_TESTS=true (17 GiB of memory, a few minutes)")
}

test_that("graph count: an edge vector of 2^32 elements gives NULL without a read", {
  large_tests()
  # 16 GiB of zeros: every endpoint would be refused if one were read.
  big <- integer(2^32)
  expect_null(graph_count(2L, big))
  expect_null(graph_count(1e6L, big))
  # graph_x5() takes matrices only, and an R matrix has fewer rows.
  expect_error(matrix(big, ncol = 2L))
  expect_match(error_text(graph_x5(big, 2L)), "^`edges` must be a two-column matrix")
  # n is checked before the length.
  expect_error(graph_count(1L, big), "^Invalid graph-count input$")
  expect_error(graph_count(NA_integer_, big), "^Invalid graph-count input$")
  rm(big)
  invisible(gc())
})

test_that("neighbour lists: the degree limit, after the endpoint tests of its row", {
  large_tests()
  # 2^30 self-loops at vertex 1 (8 GiB): the last one takes the degree from
  # 2^31 - 2 to 2^31 - 1 with its first end and past it with its second.
  # The same rows with a second end 2 in the last one, beyond n = 1: the
  # endpoint tests of that row come first.
  loops <- rep.int(1L, 2^31)
  loops[2^31] <- 2L
  expect_error(adjacency(loops, 1L), "^Invalid adjacency endpoint$")
  rm(loops)
  invisible(gc())
  loops <- rep.int(1L, 2^31)
  expect_error(adjacency(loops, 1L), "^Adjacency degree too large$")
  # The same through neighbours(): the routine's message, from the user's call.
  dim(loops) <- c(2^30, 2L)
  e <- tryCatch(neighbours(loops, 1L), error = identity)
  expect_identical(conditionMessage(e), "Adjacency degree too large")
  expect_identical(e$call, quote(neighbours(loops, 1L)))
  rm(loops)
  invisible(gc())
})
