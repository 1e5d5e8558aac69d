# knn_graph(): the exact k nearest neighbours under each tie rule and in
# each form, against the plain-R oracles of helper-knn.R; its methods and
# refusals.

knn_cases <- function() {
  set.seed(101)
  counts <- matrix(rpois(45 * 6, 3), 45)
  counts[counts[, 1] == 0, 1] <- 1
  bray <- stats::dist(counts, "manhattan") /
    stats::as.dist(outer(rowSums(counts), rowSums(counts), "+"))
  list(
    continuous = list(x = matrix(rnorm(60 * 3), 60), k = c(1, 4, 59)),
    rounded = list(x = round(matrix(rnorm(80 * 2), 80), 1), k = c(3, 7)),
    duplicates = list(x = matrix(rnorm(30 * 2), 30)[sample(30, 70, TRUE), ], k = c(2, 5)),
    one_column = list(x = matrix(sample(1:12, 50, TRUE)), k = c(1, 6)),
    clusters = list(x = rbind(matrix(rnorm(25 * 2), 25), matrix(rnorm(25 * 2, 50), 25),
                              matrix(rnorm(10 * 2, -40), 10)), k = c(3, 12)),
    manhattan = list(x = stats::dist(round(matrix(rnorm(50 * 3), 50)), "manhattan"), k = c(2, 9)),
    bray_curtis = list(x = bray, k = c(4))
  )
}

test_that("knn_graph() is the plain-R k-NN under every tie rule, form and data set", {
  for (nm in names(cases <- knn_cases())) {
    x <- cases[[nm]]$x
    D <- if (inherits(x, "dist")) as.matrix(x) else as.matrix(dist_exact(x))
    n <- nrow(D)
    for (k in cases[[nm]]$k) for (ties in c("ordered", "kept", "random")) {
      for (form in c("union", "mutual", "directed")) {
        set.seed(7)
        key <- integer(n)
        key[sample.int(n)] <- seq_len(n)
        set.seed(7)
        g <- knn_graph(x, k, ties = ties, form = form)
        ref <- ref_knn_graph(D, k, ties, form, key)
        info <- paste(nm, k, ties, form)
        expect_s3_class(g, "knn_graph")
        expect_identical(as.matrix(g), ref$edges, info = info)
        expect_identical(weights(g), ref$weight, info = info)
        expect_identical(attr(g, "ranks"), ref$ranks, info = info)
        expect_identical(attr(g, "listed"),
                         tabulate(ref_knn_lists(D, k, ties, key)$from, n), info = info)
      }
    }
  }
})

test_that("the tie rules differ where the k-th nearest ties, and say so", {
  x <- knn_cases()$rounded$x
  expect_message(g <- knn_graph(x, 3), class = "zTal_ties_message")
  expect_gt(attr(g, "tied"), 0L)
  expect_message(knn_graph(x, 3), "ties with the next")
  expect_silent(knn_graph(x, 3, ties = "ordered"))
  expect_silent(knn_graph(matrix(rnorm(90), 30), 3))
  kept <- knn_graph(x, 3, ties = "kept")
  expect_gt(nrow(kept), nrow(g))
  expect_gt(max(attr(kept, "listed")), 3L)
  # A dist object has no rows to make distinct.
  d <- dist_exact(x)
  expect_message(knn_graph(d, 3), "or ties = \"ordered\"")
  msg <- tryCatch(knn_graph(d, 3), message = conditionMessage)
  expect_false(grepl("distinct", msg))
  # Random ties: the draw of kmst(ties = "random"), the ordered graph of the
  # vertices in a random order, numbered back.
  set.seed(5)
  gr <- knn_graph(x, 3, ties = "random", form = "directed")
  set.seed(5)
  p <- sample.int(nrow(x))
  gp <- knn_graph(x[p, ], 3, ties = "ordered", form = "directed")
  back <- cbind(p[as.matrix(gp)[, 1]], p[as.matrix(gp)[, 2]])
  o <- order(back[, 1], seq_len(nrow(back)))
  expect_identical(as.matrix(gr), back[o, ])
  expect_identical(weights(gr), weights(gp)[o])
})

test_that("the nearest lists: all rows, some rows and a dist object agree with order()", {
  set.seed(103)
  # Rounded values in two coordinates tie often; a tile of the neighbours
  # build's old pass once took an entry in its row pass that its column pass
  # had taken, so that a vertex was listed twice among another's nearest.
  x <- round(matrix(rnorm(1500 * 2), 1500), 1)
  D <- as.matrix(dist_exact(x))
  diag(D) <- Inf
  all <- zTal:::nearest_lists(x, 12L)
  expect_false(any(apply(all$NB, 1, anyDuplicated) > 0))
  want <- ref_nearest(D, 12L)
  expect_identical(all$NB, want$NB)
  expect_identical(all$DD, want$DD)
  rows <- zTal:::nearest_lists(x, 12L, rows = seq_len(1500))
  expect_identical(rows$NB, all$NB)
  expect_identical(rows$DD, all$DD)
  some <- c(1, 77, 1500)
  for (i in some) {
    o <- order(D[i, ], seq_len(1500))[1:12]
    expect_identical(all$NB[i, ], o, info = i)
    expect_identical(all$DD[i, ], unname(D[i, o]), info = i)
  }
  sub <- zTal:::dist_nearest(dist_exact(x), 12L, rows = some)
  expect_identical(sub$NB, all$NB[some, ])
  expect_identical(sub$DD, all$DD[some, ])
})

test_that("distinct = TRUE builds the graph over the distinct rows, as kmst() does", {
  set.seed(107)
  x <- matrix(sample(1:4, 120 * 2, TRUE), ncol = 2)
  rownames(x) <- paste0("r", seq_len(nrow(x)))
  for (ties in c("ordered", "kept")) {
    g <- knn_graph(x, 3, ties = ties, distinct = TRUE)
    u <- unique(x[do.call(order, as.data.frame(x)), ])
    ref <- ref_knn_graph(as.matrix(dist_exact(u)), 3, ties, "union")
    expect_identical(as.matrix(g), ref$edges, info = ties)
    expect_identical(attr(g, "n"), nrow(u))
    kg <- kmst(x, 2, distinct = TRUE)
    expect_identical(attr(g, "counts"), attr(kg, "counts"))
    expect_identical(attr(g, "vertex"), attr(kg, "vertex"))
    expect_identical(attr(g, "labels"), attr(kg, "labels"))
  }
  # Over distinct rows the values fix the order: no message.
  expect_silent(knn_graph(x, 3, distinct = TRUE))
})

test_that("the graph's methods: print, summary, neighbours, graph_x5, igraph, data frame", {
  set.seed(109)
  x <- round(matrix(rnorm(40 * 2), 40), 1)
  rownames(x) <- sprintf("s%02d", 1:40)
  for (form in c("union", "mutual", "directed")) {
    g <- knn_graph(x, 4, ties = "kept", form = form)
    e <- as.matrix(g)
    out <- capture.output(print(g))
    expect_match(out[1], sprintf("^k-NN graph: 40 vertices, k = 4, %s, %d edges$", form, nrow(e)))
    expect_match(paste(out, collapse = " "), "ties: .*ranks averaged")
    expect_true(any(grepl("^labels: +\"s01\", \"s02\", \"s03\", ...$", out)))
    s <- summary(g)
    expect_s3_class(s, "summary.knn_graph")
    expect_identical(sum(s$listed), 40L)
    expect_output(print(s), "Vertices by the size of their list")
    nb <- neighbours(g)
    expect_identical(names(nb), rownames(x))
    if (form == "directed") {
      expect_identical(unname(nb), unname(split(as.double(e[, 2]), factor(e[, 1], levels = 1:40))))
      pairs <- unique(cbind(pmin(e[, 1], e[, 2]), pmax(e[, 1], e[, 2])))
    } else {
      expect_identical(unname(nb), ref_neighbours(e[, 1], e[, 2], 40))
      pairs <- e
    }
    expect_identical(graph_x5(g), ref_x3_simple(pairs[, 1], pairs[, 2], 40))
    df <- as.data.frame(g)
    expect_identical(df$weight, weights(g))
    expect_identical(df$from_label, rownames(x)[e[, 1]])
    if (requireNamespace("igraph", quietly = TRUE)) {
      ig <- as_igraph(g)
      expect_identical(igraph::is_directed(ig), form == "directed")
      expect_identical(igraph::as_edgelist(ig, names = FALSE), unname(e) + 0)
      expect_identical(igraph::E(ig)$weight, weights(g))
      expect_identical(igraph::as_edgelist(igraph::as.igraph(g), names = FALSE), unname(e) + 0)
    }
  }
  # An edit leaves the bare matrix.
  g[1, 1] <- 2L
  expect_false(inherits(g, "knn_graph"))
})

test_that("knn_graph(d, k, distinct = TRUE) joins the groups of observations at distance 0", {
  set.seed(71)
  x <- matrix(sample(0:3, 60, TRUE), 30)
  d <- dist(x, "manhattan")
  g <- suppressMessages(knn_graph(d, 3, distinct = TRUE, ties = "kept"))
  ref <- suppressMessages(mst_edges(d, 1, distinct = TRUE))
  # The vertices are those of mst_edges(d, k, distinct = TRUE), in its order.
  expect_identical(attr(g, "vertex"), attr(ref, "vertex"))
  expect_identical(attr(g, "counts"), attr(ref, "counts"))
  first <- match(seq_len(attr(g, "n")), attr(g, "vertex"))
  D <- as.matrix(d)[first, first]
  want <- ref_knn_graph(D, 3, "kept", "union")
  expect_identical(unclass(as.matrix(g)), want$edges)
  expect_identical(weights(g), want$weight)
})

test_that("knn_graph() refuses what it cannot build, and names the mend", {
  set.seed(113)
  x <- matrix(rnorm(20), 10)
  d <- dist_exact(x)
  bad_d <- d
  bad_d[3] <- NA
  same <- matrix(1, 5, 2)
  g <- knn_graph(x, 2)
  damaged <- g
  attr(damaged, "form") <- "both"
  # Distances stored as integers, summing past the integers' range.
  big <- structure(rep(c(2e9L, 1e9L), 5L), Size = 5L, class = "dist")
  expect_silent(gi <- knn_graph(big, 1, ties = "ordered"))
  expect_identical(weights(gi), rep(1e9, nrow(gi)))
  expect_refusals(list(
    list(quote(knn_graph(x)), paste0(
      "`k`, the number of nearest neighbours of each vertex, is missing: e.g. ",
      "knn_graph(x, 10), or k = round(n^0.65) as RING takes it")),
    list(quote(knn_graph(x, 10)),
         "`k` must be a single whole number from 1 to 9 (n - 1 for n = 10 observations), not 10"),
    list(quote(knn_graph(x, 1.5)),
         "`k` must be a single whole number from 1 to 9 (n - 1 for n = 10 observations), not 1.5"),
    list(quote(knn_graph(x, 2, ties = "fixed")), paste0(
      "`ties` must be \"ordered\" (equal distances settled by the vertex numbers), \"kept\" ",
      "(every vertex tied with the k-th nearest is a neighbour) or \"random\" (settled at ",
      "random), not \"fixed\"")),
    list(quote(knn_graph(x, 2, form = "both")), paste0(
      "`form` must be \"union\" (a pair where either lists the other), \"mutual\" (where both ",
      "do) or \"directed\" (each vertex to its own nearest), not \"both\"")),
    list(quote(knn_graph(x, 2, method = "manhattan")), paste0(
      "knn_graph() takes no argument `method`: its arguments are `x`, `k`, `ties`, `form`, ",
      "`distinct`, `...`; check the spelling")),
    list(quote(knn_graph(x, 2, distinct = NA)), "`distinct` must be TRUE or FALSE, not NA"),
    list(quote(knn_graph(x[1, , drop = FALSE], 1)),
         "`x` must hold at least 2 observations (rows) to join, not 1"),
    list(quote(knn_graph(letters, 2)), paste0(
      "`x` must be numeric (a numeric matrix, a data frame of numeric columns or a numeric ",
      "vector), not a character vector of length 26")),
    list(quote(knn_graph(rbind(x, NA), 2)), paste0(
      "`x` must hold finite values only, but row(s) 11 hold NA, NaN or Inf; drop or impute ",
      "them first")),
    list(quote(knn_graph(bad_d, 2)), paste0(
      "`x` must hold finite distances, but 1 of its 45 values is NA, NaN or Inf (between ",
      "observations 1 and 4); compute it from finite data or drop those observations")),
    list(quote(knn_graph(dist(matrix(0, 4, 2)), 1, distinct = TRUE)), paste0(
      "`d` holds 4 observations but they are all at distance 0 (K = 1 distinct observation): ",
      "a graph over the distinct observations needs at least 2 of them")),
    list(quote(knn_graph(same, 1, distinct = TRUE)), paste0(
      "`x` holds 5 observations but they are all equal (K = 1 distinct row): a graph over ",
      "the distinct rows needs at least 2 of them")),
    list(quote(knn_graph(rbind(same, 2), 2, distinct = TRUE)), paste0(
      "`k` must be a single whole number from 1 to 1 (K - 1 for the K = 2 distinct rows of ",
      "the n = 6 observations, with distinct = TRUE), not 2")),
    list(quote(knn_graph(x * 1e200, 2)), paste0(
      "`x` is finite, but 45 of its 45 distances overflow to Inf (between observations ",
      "1 and 2; 1 and 3; 1 and 4; ...): its values are too large; divide it by a constant ",
      "first, e.g. x / max(abs(x)), which scales every distance alike")),
    list(quote(knn_graph(rbind(c(0, 0), c(1e-300, 0), c(1, 1)), 1)), paste0(
      "`x` holds observations that differ but whose distance underflows to 0 (between ",
      "observations 1 and 2): its values are too small, and the squares of their ",
      "differences round to 0; multiply it by a constant first, e.g. x / max(abs(x)), ",
      "which scales every distance alike")),
    list(quote(print(damaged)), paste0(
      "`x` is a \"knn_graph\" whose attribute \"form\" is \"both\", not \"union\", \"mutual\" ",
      "or \"directed\"; build it again from the data with knn_graph(), or use as.matrix(x) ",
      "for the bare edge matrix")),
    list(quote(neighbours(g, 11)),
         "`n` is 11 but `edges` is a k-NN graph on 10 vertices; leave `n` out")
  ))
  err <- tryCatch(knn_graph(bad_d, 2), error = identity)
  expect_s3_class(err, "zTal_bad_data")
  err <- tryCatch(knn_graph(x * 1e200, 2), error = identity)
  expect_s3_class(err, "zTal_overflow")
  err <- tryCatch(print(damaged), error = identity)
  expect_s3_class(err, "zTal_damaged_graph")
})

test_that("the pictures of a k-NN graph set the mutual pairs apart, and count joining edges", {
  set.seed(127)
  x <- matrix(rnorm(60 * 2), 60)
  g <- knn_graph(x, 3)
  mutual <- attr(g, "mutual")
  e <- picture_edges(picture_pieces(g, x))
  expect_identical(e$kind[order(e$edge)],
                   ifelse(mutual, "first layer", "later layers"))
  drawn <- texts(plot(g, x))
  expect_identical(zTal:::kmst_title(g), sprintf("3-NN graph (union): 60 vertices, %d edges",
                                                  nrow(g)))
  expect_true("mutual: each end among the other's 3 nearest" %in% drawn)
  expect_true("one end among the other's 3 nearest" %in% drawn)
  groups <- rep(c("a", "b"), each = 30)
  pic <- zTal:::kmst_picture(g, x, col = groups, call = quote(plot(g, x)))
  a <- as.matrix(g)
  expect_identical(pic$joining$count, sum(groups[a[, 1]] != groups[a[, 2]]) + 0)
  expect_refusals(list(
    list(quote(plot(g, x, d = dist(x))), paste0(
      "`d` gives the first layer of a k-MST graph; a k-NN graph's edges are drawn by whether ",
      "both ends list each other: leave `d` out"))))
  skip_if_not_installed("ggplot2")
  expect_s3_class(ggplot2::autoplot(g, x, col = groups), "ggplot")
  expect_identical(nrow(ggplot2::fortify(g, x, part = "vertices")), 60L)
})

test_that("group_counts() takes a k-NN graph over distinct rows, for the discrete-data tests", {
  set.seed(131)
  x <- matrix(sample(1:4, 150 * 2, TRUE), ncol = 2)
  groups <- rep(c("a", "b"), c(70, 80))
  g <- knn_graph(x, 3, ties = "kept", distinct = TRUE)
  counts <- group_counts(g, groups)
  expect_identical(counts, group_counts(kmst(x, 2, distinct = TRUE), groups))
  expect_identical(colSums(counts), c(a = 70, b = 80))
  expect_refusals(list(
    list(quote(group_counts(knn_graph(x, 3, ties = "kept"), groups)), paste0(
      "`g` is a k-NN graph over the observations themselves; a graph over the distinct ",
      "rows comes from knn_graph(x, k, distinct = TRUE)"))))
  skip_if_not_installed("gTests")
  res <- quietly(gTests::g.tests_discrete(as.matrix(g), counts, test.type = "all"))
  expect_true(is.list(res))
})
