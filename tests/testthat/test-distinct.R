# Graphs over distinct rows (kmst(x, k, distinct = TRUE)), group_counts(),
# observation_graph() and the message of the default on tied data.

# Plain-R oracle of the distinct rows: unique() rows sorted by order() over
# the columns, each observation's row by matching its values as text (exact
# for the values used here).
distinct_oracle <- function(x) {
  x <- as.matrix(x) + 0
  u <- unique(x)
  u <- u[do.call(order, unname(as.data.frame(u))), , drop = FALSE]
  key <- function(m) do.call(paste, c(unname(as.data.frame(m)), sep = ", "))
  vertex <- match(key(x), key(u))
  list(rows = unname(u), vertex = vertex, counts = tabulate(vertex, nrow(u)),
       labels = if (ncol(u) == 1L) key(u) else paste0("(", key(u), ")"))
}

edge_set <- function(e) {
  e <- as.matrix(e)
  sort(paste(pmin(e[, 1], e[, 2]), pmax(e[, 1], e[, 2])))
}

likert <- function(n, d = 3, levels = 3) matrix(sample(seq_len(levels), n * d, TRUE), ncol = d)

distinct_cases <- function() {
  set.seed(23)
  zero <- cbind(c(0, -0, 1, -0, 2, 0, 1), c(1, 1, -0, 0, 0, 1, 0))
  list(
    likert = likert(100),
    wide_scale = likert(60, 4, 5),
    one_column = matrix(sample(0:9, 80, TRUE), ncol = 1),
    signed_zero = zero,
    rounded = round(matrix(rnorm(90), ncol = 3), 1),
    poisson = matrix(rpois(150, 0.5), ncol = 3),
    halves = matrix(sample(c(-1.5, 0.25, 1e6), 120, TRUE), ncol = 2)
  )
}

test_that("the distinct rows, their counts and each observation's vertex are those of unique(), order() and tabulate()", {
  for (name in names(cases <- distinct_cases())) {
    x <- cases[[name]]
    o <- distinct_oracle(x)
    K <- nrow(o$rows)
    k <- min(2L, K %/% 2L)
    g <- kmst(x, k, distinct = TRUE)
    expect_identical(attr(g, "n"), K, info = name)
    expect_identical(attr(g, "counts"), o$counts, info = name)
    expect_identical(attr(g, "vertex"), o$vertex, info = name)
    expect_identical(attr(g, "labels"), o$labels, info = name)
    expect_identical(attr(g, "ties"), "fixed", info = name)
    # The k-MST of the distinct rows in that order, as mst_edges() builds it,
    # lengths included.
    ref <- mst_edges(dist_exact(o$rows), k, ties = "fixed")
    expect_identical(as.matrix(g), as.matrix(ref), info = name)
    expect_identical(weights(g), weights(ref), info = name)
  }
})

test_that("-0 and 0 are one value, also when the sort meets them in either order", {
  x <- cbind(c(-0, 0, -0, 0), c(0, -0, 1, 1))
  g <- kmst(x, 1, distinct = TRUE)
  expect_identical(attr(g, "n"), 2L)
  expect_identical(attr(g, "vertex"), c(1L, 1L, 2L, 2L))
  expect_identical(attr(g, "labels"), c("(0, 0)", "(0, 1)"))
  expect_identical(kmst(x[4:1, ], 1, distinct = TRUE)[, ], g[, ])
})

test_that("over the distinct rows in their order the graph is ade4's k-MST", {
  skip_if_not_installed("ade4")
  set.seed(5)
  for (r in 1:30) {
    x <- likert(sample(40:120, 1), sample(2:4, 1))
    o <- distinct_oracle(x)
    k <- sample(1:3, 1)
    ok <- tryCatch(ade4::mstree(stats::dist(o$rows), k), error = function(e) NULL)
    if (is.null(ok)) next
    expect_identical(edge_set(kmst(x, k, distinct = TRUE)), edge_set(ok))
  }
})

test_that("any order of the rows gives the same edges and counts, and the vertices permuted", {
  set.seed(7)
  for (name in names(cases <- distinct_cases())) {
    x <- cases[[name]]
    K <- nrow(unique(x + 0))
    k <- min(3L, K %/% 2L)
    g <- kmst(x, k, layers = TRUE, distinct = TRUE)
    for (r in 1:5) {
      p <- sample.int(nrow(x))
      gp <- kmst(x[p, , drop = FALSE], k, layers = TRUE, distinct = TRUE)
      expect_identical(as.matrix(gp), as.matrix(g), info = name)
      expect_identical(attr(gp, "layer"), attr(g, "layer"), info = name)
      expect_identical(attr(gp, "counts"), attr(g, "counts"), info = name)
      expect_identical(attr(gp, "vertex"), attr(g, "vertex")[p], info = name)
    }
  }
})

test_that("random ties over distinct rows keep the vertices and give a k-MST", {
  set.seed(11)
  x <- likert(200)
  fixed <- kmst(x, 2, distinct = TRUE)
  random <- kmst(x, 2, ties = "random", distinct = TRUE)
  expect_identical(attr(random, "ties"), "random")
  expect_identical(attr(random, "vertex"), attr(fixed, "vertex"))
  expect_identical(attr(random, "counts"), attr(fixed, "counts"))
  # Equal total length of the first layer: both are minimum spanning trees.
  expect_equal(sum(weights(first_layers(kmst(x, 2, layers = TRUE, ties = "random",
                                              distinct = TRUE), 1))),
               sum(weights(first_layers(kmst(x, 2, layers = TRUE, distinct = TRUE), 1))))
})

test_that("finding the distinct rows takes no memory of order n^2", {
  set.seed(3)
  x <- likert(20000, 3, 4)
  peak <- heap_peak(function() kmst(x, 2, distinct = TRUE))
  # x is 480 kB; n^2 bytes would be 400 MB.
  expect_lt(peak, 20 * 8 * length(x))
})

test_that("refusals name the argument, K and n", {
  x <- likert(40)
  K <- nrow(unique(x))
  cases <- list(
    list(quote(kmst(x, K, distinct = TRUE)),
         sprintf("from 1 to %d (floor(K/2) for the K = %d distinct rows of the n = 40 observations)",
                 K %/% 2L, K)),
    list(quote(kmst(matrix(1, 5, 2), distinct = TRUE)),
         "5 observations but they are all equal (K = 1 distinct row)"),
    list(quote(kmst(x, distinct = NA)), "`distinct` must be TRUE or FALSE, not NA"),
    # k is checked once, against the rows the graph joins.
    list(quote(kmst(x, 21, distinct = TRUE)),
         sprintf("from 1 to %d (floor(K/2) for the K = %d distinct rows of the n = 40 observations)",
                 K %/% 2L, K)),
    list(quote(group_counts(kmst(x, ties = "fixed"), 1:40)),
         "is a k-MST graph over the observations themselves"),
    list(quote(group_counts(x, 1:40)), "`g` must be a \"kmst\" graph"),
    list(quote(group_counts(kmst(x, distinct = TRUE), 1:39)),
         "one group per observation (n = 40, the rows of the `x` that built `g`), not 39"),
    list(quote(group_counts(kmst(x, distinct = TRUE), c(NA, 1:39))),
         "observation(s) 1 have NA; drop them from x and groups"),
    list(quote(group_counts(kmst(x, distinct = TRUE), seq(0.5, 20, by = 0.5))),
         "`groups` must give the group of each observation as a factor, character"),
    list(quote(group_counts(kmst(x, distinct = TRUE), as.list(1:40))),
         "not a list of length 40"),
    list(quote(observation_graph(kmst(x, distinct = TRUE))),
         sprintf("joins K = %d distinct rows of n = 40 observations", K))
  )
  for (case in cases) {
    err <- tryCatch(eval(case[[1]]), error = function(e) e)
    expect_s3_class(err, "error")
    expect_match(conditionMessage(err), case[[2]], fixed = TRUE, info = deparse(case[[1]]))
    # From the user's call.
    expect_identical(conditionCall(err)[[1]], case[[1]][[1]], info = deparse(case[[1]]))
  }
})

test_that("a layer failure names the distinct rows", {
  x <- likert(100)
  expect_match(error_text(kmst(x, 10, distinct = TRUE)),
               "k = 10 was asked for with n = 26 distinct rows")
})

test_that("group_counts() is table() of the vertices by the groups present", {
  set.seed(13)
  x <- likert(90)
  g <- kmst(x, 2, distinct = TRUE)
  v <- attr(g, "vertex")
  K <- attr(g, "n")
  groups <- list(
    character = sample(c("b", "a", "c"), 90, TRUE),
    factor = factor(sample(c("x", "y"), 90, TRUE), levels = c("y", "x", "unused")),
    logical = sample(c(TRUE, FALSE), 90, TRUE),
    integer = sample(3:5, 90, TRUE),
    whole_double = as.double(sample(1:2, 90, TRUE)),
    with_na_level = addNA(factor(sample(c("p", NA), 90, TRUE)))
  )
  for (name in names(groups)) {
    f <- groups[[name]]
    # A level no observation has gives no column.
    ff <- droplevels(if (is.factor(f)) f else factor(f))
    want <- unclass(table(factor(v, levels = seq_len(K)), ff))
    dimnames(want) <- list(NULL, levels(ff))
    storage.mode(want) <- "integer"
    got <- group_counts(g, f)
    expect_identical(got, want, info = name)
    expect_identical(rowSums(got), as.double(attr(g, "counts")), info = name)
  }
})

test_that("methods see a graph over K distinct values of n observations", {
  set.seed(17)
  x <- likert(80)
  g <- kmst(x, 2, layers = TRUE, distinct = TRUE)
  K <- attr(g, "n")
  counts <- attr(g, "counts")
  out <- capture.output(print(g))
  expect_identical(grep("^distinct: ", out, value = TRUE),
                   sprintf("distinct:    %d distinct rows of 80 observations, %d to %d each (attr(x, \"counts\"))",
                           K, min(counts), max(counts)))
  expect_match(gsub("\\s+", " ", paste(out, collapse = " ")),
               "settled by the order of the distinct rows", fixed = TRUE)
  s <- summary(g)
  expect_identical(s$observations, 80L)
  expect_match(capture.output(print(s))[2],
               sprintf("over the %d distinct values of 80 observations, %d to %d each", K,
                       min(counts), max(counts)), fixed = TRUE)
  df <- as.data.frame(g)
  expect_identical(df$from_count, counts[df$from])
  expect_identical(df$to_count, counts[df$to])
  expect_identical(weights(g), as.double(dist(unique(x)[order(unique(x)[, 1], unique(x)[, 2],
                                                             unique(x)[, 3]), ]))[
    (df$from - 1) * K - df$from * (df$from - 1) / 2 + df$to - df$from])
  h <- as.hclust(g)
  expect_identical(h$labels, attr(g, "labels"))
  expect_equal(h$height, hclust(dist(distinct_oracle(x)$rows), "single")$height)
  nb <- neighbours(g)
  expect_identical(names(nb), attr(g, "labels"))
  expect_identical(sum(lengths(nb)), 2L * nrow(g))
  for (part in list(first_layers(g, 1), one_layer(g, 2))) {
    expect_identical(attr(part, "counts"), counts)
    expect_identical(attr(part, "vertex"), attr(g, "vertex"))
  }
  skip_if_not_installed("igraph")
  for (ig in list(igraph::as.igraph(g), as_igraph(g))) {
    expect_identical(igraph::V(ig)$count, counts)
    expect_identical(igraph::vcount(ig), K)
  }
})

test_that("observation_graph() numbers the graph by the observations, whatever their order", {
  set.seed(19)
  x <- round(matrix(rnorm(120), ncol = 2), 1)
  x <- x[!duplicated(x), ]
  n <- nrow(x)
  g <- kmst(x, 3, layers = TRUE, distinct = TRUE)
  og <- observation_graph(g)
  expect_identical(attr(og, "n"), n)
  expect_identical(attr(og, "counts"), rep.int(1L, n))
  expect_identical(attr(og, "vertex"), seq_len(n))
  expect_identical(as.hclust(og)$dist.method, "euclidean")
  # Each edge joins the observations of the vertices it joined, at the same
  # length.
  v <- attr(g, "vertex")
  expect_identical(edge_set(og), edge_set(cbind(match(g[, 1], v), match(g[, 2], v))))
  expect_identical(sum(weights(og)), sum(weights(g)))
  expect_identical(og[, ], sorted_edges(og))
  expect_identical(attr(og, "labels"), attr(g, "labels")[v])
  # A spanning tree of the observations of least length.
  expect_equal(sum(weights(first_layers(og, 1))), sum(weights(kmst(x, ties = "fixed"))))
  for (r in 1:5) {
    p <- sample.int(n)
    ogp <- observation_graph(kmst(x[p, ], 3, layers = TRUE, distinct = TRUE))
    expect_identical(edge_set(cbind(p[ogp[, 1]], p[ogp[, 2]])), edge_set(og))
  }
})

test_that("the discrete tests give on the graph what they give on the graph they build", {
  skip_if_not_installed("gTests")
  skip_if_not_installed("gSeg")
  set.seed(29)
  for (r in 1:4) {
    n <- 100
    x <- likert(n)
    group <- rep(c("a", "b"), each = n / 2)
    o <- distinct_oracle(x)
    counts <- unclass(table(o$vertex, group))
    rownames(counts) <- NULL
    k <- 3
    E <- gTests::getGraph(counts, as.matrix(dist(o$rows)), k)
    g <- kmst(x, k, distinct = TRUE)
    expect_identical(edge_set(g), edge_set(E))
    expect_equal(gTests::g.tests_discrete(as.matrix(g), group_counts(g, group)),
                 gTests::g.tests_discrete(E, counts))
    quiet <- function(expr) {
      utils::capture.output(value <- expr)
      value
    }
    expect_equal(quiet(gSeg::gseg1_discrete(n, as.matrix(g), attr(g, "vertex"),
                                            statistics = "all"))$scanZ,
                 quiet(gSeg::gseg1_discrete(n, E, o$vertex, statistics = "all"))$scanZ)
  }
  # Without repeated rows, the graph over the observations goes to the
  # tests on observations as it stands.
  y <- round(matrix(rnorm(80), ncol = 2), 1)
  y <- y[!duplicated(y), ]
  og <- observation_graph(kmst(y, 2, distinct = TRUE))
  m <- nrow(y)
  expect_type(quiet(gSeg::gseg1(m, as.matrix(og)))$scanZ, "list")
  expect_type(gTests::g.tests(as.matrix(og), 1:(m %/% 2), (m %/% 2 + 1):m), "list")
})

# The message rule: it comes once, from kmst() and mst_edges() alone, when
# ties is left out and the graph's edge lengths tie.
test_that("the default on tied data says so, once; ties given or distinct values are quiet", {
  set.seed(31)
  tied <- likert(60)
  distinct_d <- matrix(rnorm(60), ncol = 3)
  builds <- list(
    kmst = function(x, ...) kmst(x, 2, layers = TRUE, ...),
    mst_edges = function(x, ...) mst_edges(dist_exact(x), 2, layers = TRUE, ...),
    distinct = function(x, ...) kmst(x, 2, layers = TRUE, distinct = TRUE, ...)
  )
  rule <- expand.grid(build = names(builds), ties = c("missing", "fixed", "random"),
                      data = c("tied", "distinct"), stringsAsFactors = FALSE)
  rule$messages <- ifelse(rule$ties == "missing" & rule$data == "tied" &
                            rule$build != "distinct", 1L, 0L)
  for (i in seq_len(nrow(rule))) {
    case <- rule[i, ]
    x <- if (case$data == "tied") tied else distinct_d
    got <- list()
    withCallingHandlers(
      if (case$ties == "missing") builds[[case$build]](x) else builds[[case$build]](x, ties = case$ties),
      message = function(m) {
        got[[length(got) + 1L]] <<- m
        invokeRestart("muffleMessage")
      })
    what <- paste(case, collapse = " ")
    expect_identical(length(got), case$messages, info = what)
    if (length(got)) {
      m <- got[[1]]
      expect_s3_class(m, "zTal_ties_message")
      fun <- if (case$build == "kmst") "kmst" else "mst_edges"
      expect_match(conditionMessage(m), sprintf("^%s\\(\\): [0-9]+ of the graph's 118 edges share", fun),
                   info = what)
      expect_match(conditionMessage(m), "the order of the rows may have settled", fixed = TRUE,
                   info = what)
      expect_match(conditionMessage(m), "ties = \"random\" for a test on the observations",
                   fixed = TRUE, info = what)
      expect_match(conditionMessage(m), if (fun == "kmst") "distinct = TRUE for data" else
        "distinct = TRUE for data with repeated rows (a graph over the observations at distance 0",
        fixed = TRUE, info = what)
      expect_match(conditionMessage(m), "ties = \"fixed\" to keep the order's choice",
                   fixed = TRUE, info = what)
      expect_identical(conditionCall(m)[[1]], as.name(fun))
    }
  }
  # The class alone muffles it, and the graph is the explicit "fixed" one.
  g <- withCallingHandlers(kmst(tied, 2),
                           zTal_ties_message = function(m) invokeRestart("muffleMessage"))
  expect_identical(g, kmst(tied, 2, ties = "fixed"))
  expect_silent(suppressMessages(mst_edges(dist_exact(tied))))
  # The picture's first layer, found from the distances, says nothing of
  # ties (the picture says how many of the repeated rows coincide).
  expect_silent(withCallingHandlers(
    recorded_plot(plot(kmst(tied, 2, ties = "fixed"), tied, d = dist_exact(tied))),
    zTal_coinciding_message = function(m) invokeRestart("muffleMessage")))
})

test_that("the ties message offers only the choices of the call", {
  set.seed(37)
  x <- likert(60)
  message_of <- function(expr) {
    got <- NULL
    withCallingHandlers(expr, zTal_ties_message = function(m) {
      got <<- conditionMessage(m)
      invokeRestart("muffleMessage")
    })
    got
  }
  # What each call can do: distinct = TRUE, over the distinct rows from
  # kmst() and over the observations at distance 0 from mst_edges(), of any
  # dissimilarity; nothing of the kind where the graph is over them already.
  by_distances <- "distinct = TRUE for data with repeated rows (a graph over the observations at distance 0"
  cases <- list(
    list(quote(kmst(x, 2)), "distinct = TRUE for data with repeated rows (a graph over the distinct rows"),
    list(quote(mst_edges(dist_exact(x), 2)), by_distances),
    list(quote(mst_edges(stats::dist(x, "manhattan"), 2)), by_distances),
    list(quote(mst_edges(structure(c(dist_exact(x)), Size = 60L, class = "dist"), 2)), by_distances),
    # Four points at the corners of a square, each twice: the distances
    # cannot tell the corners apart, and the order of the observations
    # numbers them.
    list(quote(mst_edges(dist(rbind(diag(2), -diag(2))[c(1:4, 1:4), ]), 1, distinct = TRUE)), NULL)
  )
  for (cs in cases) {
    text <- message_of(eval(cs[[1]]))
    info <- deparse(cs[[1]])
    expect_match(text, "may have settled which of the equal edges were taken", fixed = TRUE,
                 info = info)
    expect_match(text, "Choose: ties = \"random\" for a test on the observations, ",
                 fixed = TRUE, info = info)
    expect_match(text, "ties = \"fixed\" to keep the order's choice without this message.",
                 fixed = TRUE, info = info)
    if (is.null(cs[[2]])) {
      expect_false(grepl("distinct", text), info = info)
    } else {
      expect_match(text, cs[[2]], fixed = TRUE, info = info)
    }
  }
})

# For one coordinate and k = 1 the message is given exactly when the graph's
# lengths tie and another tree is as short: the plain-R oracle looks for a
# pair off the tree as long as the longest edge of the tree between them.
test_that("one coordinate: no ties message where the tree is the only minimum one", {
  only_tree_oracle <- function(v, g) {
    n <- length(v)
    d <- as.matrix(stats::dist(v))
    e <- as.matrix(g)
    longest <- matrix(-Inf, n, n)
    for (s in seq_len(n)) {
      # The longest edge on the tree path from s to every vertex.
      seen <- s
      longest[s, s] <- 0
      while (length(seen) < n) {
        for (r in seq_len(nrow(e))) {
          a <- e[r, 1]
          b <- e[r, 2]
          if ((a %in% seen) != (b %in% seen)) {
            from <- if (a %in% seen) a else b
            to <- a + b - from
            longest[s, to] <- max(longest[s, from], d[a, b])
            seen <- c(seen, to)
          }
        }
      }
    }
    off <- d == longest & row(d) != col(d)
    off[e] <- FALSE
    off[e[, 2:1]] <- FALSE
    !any(off)
  }
  set.seed(41)
  given <- 0
  fixed <- list(c(0, 1, 2), c(0, 1, 1, 2), c(0, 1, 2, 3, 3.5), c(0, 1e-20, 1, 2))
  for (r in 1:150) {
    v <- if (r <= length(fixed)) fixed[[r]] else {
      round(stats::rnorm(sample(3:9, 1)) * sample(c(1, 3), 1)) / sample(c(1, 2, 4), 1)
    }
    got <- FALSE
    g <- withCallingHandlers(kmst(v), zTal_ties_message = function(m) {
      got <<- TRUE
      invokeRestart("muffleMessage")
    })
    tied <- anyDuplicated(weights(g)) > 0
    expect_identical(got, tied && !only_tree_oracle(v, g), info = deparse(v))
    given <- given + got
  }
  # Both kinds were met.
  expect_gt(given, 10)
  expect_lt(given, 140)
  # The same graph for every order of the values when the message is not given.
  for (v in list(c(0, 1, 2), c(0, 1, 2, 3, 3.5), c(5, 1, 3, 7, 9, 11))) {
    expect_silent(g <- kmst(v))
    for (r in 1:5) {
      p <- sample.int(length(v))
      gp <- kmst(v[p], ties = "fixed")
      expect_identical(edge_set(cbind(p[gp[, 1]], p[gp[, 2]])), edge_set(g))
    }
  }
  # Two coordinates or two layers: the cheap sign stands.
  expect_message(kmst(cbind(c(0, 1, 2), 0)), class = "zTal_ties_message")
  expect_message(kmst(c(0, 1, 2, 3, 4, 5), 2), class = "zTal_ties_message")
})

test_that("k = \"sqrt\" takes floor(sqrt(N)) over the vertices the graph has", {
  set.seed(43)
  x <- likert(150)
  K <- nrow(unique(x))
  sqrt_builds <- list(
    list(quote(kmst(x, "sqrt", ties = "fixed")), quote(kmst(x, 12L, ties = "fixed")), 12L),
    list(quote(mst_edges(dist_exact(x), "sqrt", ties = "fixed")),
         quote(mst_edges(dist_exact(x), 12L, ties = "fixed")), 12L),
    list(quote(kmst(x, "sqrt", layers = TRUE, distinct = TRUE)),
         quote(kmst(x, floor(sqrt(K)), layers = TRUE, distinct = TRUE)), as.integer(floor(sqrt(K)))),
    list(quote(kmst(c(1, 2, 4, 8, 16), "sqrt")), quote(kmst(c(1, 2, 4, 8, 16), 2)), 2L)
  )
  for (cs in sqrt_builds) {
    g <- eval(cs[[1]])
    expect_identical(g, eval(cs[[2]]), info = deparse(cs[[1]]))
    expect_identical(attr(g, "k"), cs[[3]], info = deparse(cs[[1]]))
    expect_identical(capture.output(print(g))[1],
                     sprintf("k-MST graph: %d vertices, k = %d layers, %d edges", attr(g, "n"),
                             cs[[3]], nrow(g)), info = deparse(cs[[1]]))
  }
  expect_refusals(list(
    list(quote(kmst(x, "SQRT")), paste0(
      "`k` must be a single whole number from 1 to 75 (floor(n/2) for n = 150), or \"sqrt\" ",
      "for floor(sqrt(n)) = 12, not \"SQRT\"")),
    list(quote(mst_edges(dist_exact(x), c("sqrt", "sqrt"))), paste0(
      "`k` must be a single whole number from 1 to 75 (floor(n/2) for n = 150), or \"sqrt\" ",
      "for floor(sqrt(n)) = 12, not c(\"sqrt\", \"sqrt\")"))))
})

test_that("group_counts() drops groups no observation is in and refuses NaN and Inf as NA", {
  set.seed(47)
  x <- likert(40)
  g <- kmst(x, 2, distinct = TRUE)
  s <- factor(rep(c("a", "b"), 20), levels = c("a", "b", "none"))
  counts <- group_counts(g, s)
  expect_identical(colnames(counts), c("a", "b"))
  expect_identical(colSums(counts), c(a = 20, b = 20))
  skip_if_not_installed("gTests")
  expect_type(gTests::g.tests_discrete(as.matrix(g), counts), "list")
  nan <- rep(1, 40)
  nan[c(3, 9)] <- c(NaN, Inf)
  expect_refusals(list(
    list(quote(group_counts(g, nan)), paste0(
      "`groups` must give every observation a group, but observation(s) 3, 9 have NaN or Inf, ",
      "which name no group; give them a group, or drop them from x and groups before ",
      "building the graph")),
    list(quote(group_counts(g, replace(nan, 9, -Inf))), paste0(
      "`groups` must give every observation a group, but observation(s) 3, 9 have NaN or Inf, ",
      "which name no group; give them a group, or drop them from x and groups before ",
      "building the graph"))))
})

test_that("observation_graph() keeps what the graph records, such as the one layer it holds", {
  y <- c(3.1, 0.4, 2.2, 5.0, 1.7, 4.4, 0.9, 3.8, 2.9, 6.5)
  gd <- kmst(y, 3, layers = TRUE, distinct = TRUE)
  for (part in list(gd, first_layers(gd, 2), one_layer(gd, 1), one_layer(gd, 2),
                    one_layer(gd, 3), kmst(y, 2, distinct = TRUE, ties = "random"))) {
    og <- observation_graph(part)
    expect_setequal(names(attributes(og)), names(attributes(part)))
    for (a in c("n", "k", "ties", "method", "from_layer")) {
      expect_identical(attr(og, a), attr(part, a), info = a)
    }
  }
  # A later layer alone stays one: no single-linkage dendrogram from it,
  # whose heights would not be those of hclust().
  og2 <- observation_graph(one_layer(gd, 2))
  expect_identical(capture.output(print(og2))[5],
                   "layers:      layer 2 of a k-MST graph alone (a spanning tree, not the minimum one)")
  expect_refusals(list(list(quote(as.hclust(og2)), paste0(
    "`x` is layer 2 of a k-MST graph alone, a spanning tree but not the minimum one, so it ",
    "gives no single-linkage dendrogram; use the first layer, first_layers(g, 1)"))))
  expect_equal(as.hclust(observation_graph(one_layer(gd, 1)))$height,
               stats::hclust(stats::dist(y), "single")$height)
})

test_that("mst_edges(d, k, distinct = TRUE) joins the groups of observations at distance 0", {
  skip_if_not_installed("vegan")
  # Bray-Curtis between the sites of varespec (no two of its distances tie)
  # and of dune (the first layer's do not), some sites repeated.
  data("varespec", "dune", package = "vegan", envir = environment())
  key <- function(e) paste(pmin(e[, 1], e[, 2]), pmax(e[, 1], e[, 2]))
  for (case in list(list(sites = varespec, k = 2L), list(sites = dune, k = 1L))) {
    sites <- case$sites
    m <- nrow(sites)
    dd <- rbind(sites, sites[c(1:5, 3), ])
    g <- suppressMessages(mst_edges(vegan::vegdist(dd), case$k, distinct = TRUE))
    expect_identical(attr(g, "n"), m)
    expect_identical(sum(attr(g, "counts")), m + 6L)
    # The vertex of each observation: the repeated sites share their site's.
    v <- attr(g, "vertex")
    expect_identical(v[m + 1:6], v[c(1:5, 3)])
    expect_identical(length(unique(v[seq_len(m)])), m)
    first <- match(seq_len(m), v)
    expect_identical(attr(g, "labels"), rownames(dd)[first])
    # The graph of the sites alone, numbered by the vertices: the same edges
    # with the same lengths (the first observation of each vertex is a site).
    alone <- mst_edges(vegan::vegdist(sites), case$k)
    expect_setequal(key(cbind(first[g[, 1]], first[g[, 2]])), key(as.matrix(alone)))
    expect_identical(sort(weights(g)), sort(weights(alone)))
    # Independent of the order of the observations.
    p <- sample.int(m + 6L)
    gp <- suppressMessages(mst_edges(vegan::vegdist(dd[p, ]), case$k, distinct = TRUE))
    expect_identical(as.matrix(gp), as.matrix(g))
    expect_identical(weights(gp), weights(g))
    expect_identical(attr(gp, "vertex"), v[p])
    # gTests takes it: the graph over the de-duplicated sites is gTests' own
    # graph, and its discrete statistics are those of gTests' own.
    skip_if_not_installed("gTests")
    groups <- rep(1:2, length.out = m + 6L)
    counts <- group_counts(g, groups)
    site_counts <- counts[v[seq_len(m)], , drop = FALSE]
    E <- gTests::getGraph(site_counts, as.matrix(vegan::vegdist(sites)), case$k)
    expect_setequal(key(cbind(first[g[, 1]], first[g[, 2]])), key(E))
    theirs <- suppressWarnings(gTests::g.tests_discrete(E, site_counts))
    ours <- suppressWarnings(gTests::g.tests_discrete(as.matrix(g), counts))
    expect_equal(ours, theirs, tolerance = 1e-12)
  }
})

test_that("mst_edges(distinct = TRUE) refuses what distance 0 does not group, by name", {
  d <- dist(rbind(c(0, 0), c(0, 0), c(3, 4), c(6, 8)))
  cases <- list(
    list(quote(mst_edges(dist(matrix(0, 4, 2)), distinct = TRUE)),
         "`d` holds 4 observations but they are all at distance 0 (K = 1 distinct observation)",
         "zTal_bad_data"),
    list(quote(mst_edges(semi, distinct = TRUE)),
         "`d` holds observations at distance 0 whose distances to the others differ (observations 1 and 2 are at 0, but observation 3 is at 1 from 1 and 2 from 2)",
         "zTal_bad_data"),
    list(quote(mst_edges(d, 2, distinct = TRUE)),
         "`k` must be a single whole number from 1 to 1 (floor(K/2) for the K = 3 groups of observations at distance 0 of the n = 4 observations)",
         "zTal_bad_argument"),
    list(quote(mst_edges(d, distinct = NA)), "`distinct` must be TRUE or FALSE, not NA",
         "zTal_bad_argument"),
    list(quote(mst_edges(bad, distinct = TRUE)), "`d` must hold finite distances, but 1 of its 6 values is NA",
         "zTal_bad_data"))
  semi <- structure(c(0, 1, 5, 2, 5, 5), Size = 4L, class = "dist")
  bad <- structure(c(0, NA, 5, 2, 5, 5), Size = 4L, class = "dist")
  for (cs in cases) {
    e <- tryCatch(eval(cs[[1]]), error = identity)
    expect_s3_class(e, cs[[3]])
    expect_match(conditionMessage(e), cs[[2]], fixed = TRUE, info = deparse(cs[[1]]))
    expect_identical(conditionCall(e), cs[[1]])
  }
})
