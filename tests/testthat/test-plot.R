# plot() and lines() of a "kmst" graph: what is drawn where, the layers and
# the groups set apart, the legend, the title, and the refusals.

# The edges that plot() and lines() drew, in drawing order: one entry per
# call of segments() on the display list, with its colour and width.
drawn_segments <- function(expr) {
  rec <- recorded_plot(expr)
  list(value = rec$value,
       segments = lapply(primitive_calls(rec$calls, "C_segments"), function(cl) {
         a <- cl[[2]]
         list(x0 = a[[2]], y0 = a[[3]], x1 = a[[4]], y1 = a[[5]], col = a[[6]], lwd = a[[8]])
       }))
}

test_that("plot() draws the later layers, then the first layer on top, at the vertex positions", {
  g <- mst_edges(d_arrests, 3, layers = TRUE)
  layer <- attr(g, "layer")
  res <- drawn_segments(plot(g, arrests, legend = FALSE))
  pc <- unname(stats::prcomp(arrests)$x[, 1:2])
  expect_equal(res$value, pc)
  s <- res$segments
  expect_length(s, 2L)
  first <- layer == 1L
  expect_equal(s[[1]]$x0, pc[g[!first, 1], 1])
  expect_equal(s[[1]]$y1, pc[g[!first, 2], 2])
  expect_identical(s[[1]]$col, "#E69F00")
  expect_equal(s[[2]]$x0, pc[g[first, 1], 1])
  expect_equal(s[[2]]$y1, pc[g[first, 2], 2])
  expect_identical(s[[2]]$col, "#0072B2")
  expect_identical(s[[2]]$lwd, 1.6)

  # Without the recorded layer, the distances give the first layer; without
  # either, every edge is drawn alike.
  bare <- mst_edges(d_arrests, 3)
  via_d <- drawn_segments(plot(bare, arrests, d = d_arrests, legend = FALSE))$segments
  expect_identical(via_d, s)
  alike <- drawn_segments(plot(bare, arrests, legend = FALSE))$segments
  expect_length(alike, 1L)
  expect_length(alike[[1]]$x0, nrow(bare))
  expect_identical(alike[[1]]$lwd, 0.8)

  # The legend tells the two kinds of edge apart.
  texts <- function(expr) primitive_args(recorded_plot(expr)$calls, "C_text", 3)
  expect_true(all(c("first layer (the minimum spanning tree)", "layers 2 to 3") %in%
                    texts(plot(g, arrests))))
  expect_true("edges (layers not recorded)" %in% texts(plot(bare, arrests)))
  # A two-column layout is used as it is; a dist object by classical scaling.
  lay <- cbind(seq_len(50), (seq_len(50) %% 7))
  expect_equal(drawn_segments(plot(g, lay))$value, unname(lay) + 0)
  expect_equal(drawn_segments(plot(g, d_arrests))$value,
               unname(stats::cmdscale(d_arrests, k = 2)))
  # lines() adds the same edges to an open plot.
  added <- drawn_segments({
    plot(lay, type = "n")
    lines(g, lay)
  })$segments
  expect_equal(added[[2]]$x0, lay[g[first, 1], 1])
  expect_equal(added[[1]]$x1, lay[g[!first, 2], 1])
})

# The vertices that plot() drew: the points() call after the empty frame
# (those of the legend come later).
drawn_points <- function(rec) {
  a <- primitive_calls(rec$calls, "C_plotXY")[[2]][[2]]
  list(x = a[[2]]$x, y = a[[2]]$y, pch = a[[4]], col = a[[6]], cex = a[[8]])
}
texts <- function(expr) primitive_args(recorded_plot(expr)$calls, "C_text", 3)
title_of <- function(expr) primitive_args(recorded_plot(expr)$calls, "C_title", 2)

test_that("plot() writes labels and titles the graph truthfully, main = NULL drawing none", {
  g <- kmst(arrests, 3, layers = TRUE)
  expect_true(all(rownames(arrests) %in% texts(plot(g, arrests, labels = TRUE, legend = FALSE))))
  expect_true(all(c("a1", "a50") %in% texts(plot(g, arrests, labels = paste0("a", 1:50)))))
  expect_null(title_of(plot(g, arrests, main = NULL)))
  expect_identical(title_of(plot(g, arrests, main = "mine")), "mine")
  cases <- list(
    list(g, "3-MST graph: 50 vertices, 147 edges"),
    list(first_layers(g, 1), "1-MST graph: 50 vertices, 49 edges"),
    list(first_layers(g, 2), "2-MST graph: 50 vertices, 98 edges"),
    # A later layer alone is not a minimum spanning tree.
    list(one_layer(g, 2), "layer 2 of a k-MST graph: 50 vertices, 49 edges"),
    list(one_layer(g, 3), "layer 3 of a k-MST graph: 50 vertices, 49 edges")
  )
  for (cs in cases) expect_identical(title_of(plot(cs[[1]], arrests)), cs[[2]])
})

test_that("plot() takes groups in every form that factor() takes, and colours as colours", {
  g <- kmst(arrests, 2)
  half <- rep(c("before", "after"), each = 25)
  grey <- "#9A9A9A"
  # Each form of `col`: the groups it stands for (NULL: colours as given).
  cases <- list(
    list(col = "red", groups = NULL),
    list(col = rep(c("red", "#00FF00", "grey40", "transparent", "#0000FF80"), 10), groups = NULL),
    list(col = factor(half, c("before", "after", "never")), groups = factor(half, c("before", "after"))),
    list(col = half, groups = factor(half)),
    list(col = rep(c(TRUE, FALSE), 25), groups = factor(rep(c(TRUE, FALSE), 25))),
    list(col = stats::cutree(stats::hclust(d_arrests), 4), groups = factor(stats::cutree(stats::hclust(d_arrests), 4))),
    list(col = rep(c(2, 7, 7, 3, 2), 10), groups = factor(rep(c(2, 7, 7, 3, 2), 10))),
    list(col = replace(half, c(3, 30), NA), groups = factor(replace(half, c(3, 30), NA))),
    list(col = factor(replace(half, 3, NA)), groups = factor(replace(half, 3, NA))),
    # Colour names mixed with other values are group names.
    list(col = rep(c("red", "blue", "control"), length.out = 50),
         groups = factor(rep(c("red", "blue", "control"), length.out = 50)))
  )
  for (cs in cases) {
    rec <- expect_silent(recorded_plot(plot(g, arrests, col = cs$col)))
    drawn <- drawn_points(rec)$col
    legend_text <- primitive_args(rec$calls, "C_text", 3)
    info <- deparse(cs$col)[1]
    if (is.null(cs$groups)) {
      expect_identical(drawn, cs$col, info = info)
      next
    }
    f <- cs$groups
    known <- !is.na(f)
    # One colour per group, distinct across groups; missing ones in grey.
    expect_identical(drawn[!known], rep(grey, sum(!known)), info = info)
    per_group <- tapply(drawn[known], f[known], unique)
    expect_true(all(lengths(per_group) == 1L), info = info)
    expect_false(anyDuplicated(c(unlist(per_group), grey)) > 0, info = info)
    expect_true(all(levels(f) %in% legend_text), info = info)
    expect_identical("missing" %in% legend_text, any(!known), info = info)
    expect_false("never" %in% legend_text, info = info)
  }
  # Twelve groups get twelve colours: none shared, so group 1 and group 9 differ.
  twelve <- drawn_points(recorded_plot(plot(g, arrests, col = factor(rep(1:12, length.out = 50)))))$col
  expect_length(unique(twelve), 12L)
  expect_false(twelve[1] == twelve[9])
  # The earlier name of `col` still sets the vertex colours.
  expect_identical(drawn_points(recorded_plot(plot(g, arrests, vertex.col = "red", col = half)))$col,
                   "red")
})

test_that("plot() sets apart the edges that join two groups and counts them in the legend", {
  g <- kmst(arrests, 3, layers = TRUE)
  set.seed(5)
  grp <- sample(c("a", "b", "c", NA), 50, replace = TRUE, prob = c(3, 3, 3, 1))
  a <- grp[g[, 1]]
  b <- grp[g[, 2]]
  joins <- !is.na(a) & !is.na(b) & a != b
  rec <- recorded_plot(plot(g, arrests, col = grp))
  s <- lapply(primitive_calls(rec$calls, "C_segments"), function(cl) cl[[2]])
  # Two kinds of edge, the joining ones on top, wider and in their own colour
  # (the legend's samples come after them).
  edge_calls <- s[1:2]
  expect_identical(sum(lengths(lapply(edge_calls, `[[`, 2))), nrow(g))
  top <- edge_calls[[2]]
  pc <- unname(stats::prcomp(arrests)$x[, 1:2])
  expect_equal(top[[2]], pc[g[joins, 1], 1])
  expect_equal(top[[5]], pc[g[joins, 2], 2])
  expect_equal(edge_calls[[1]][[2]], pc[g[!joins, 1], 1])
  expect_gt(top[[8]], edge_calls[[1]][[8]])
  expect_false(identical(top[[6]], edge_calls[[1]][[6]]))
  legend_text <- primitive_args(rec$calls, "C_text", 3)
  expect_true(sprintf("%d edges join two groups", sum(joins)) %in% legend_text)
  expect_true(sprintf("%d other edges", sum(!joins)) %in% legend_text)
})

test_that("lines() draws the edges as plot() draws them, groups set apart as plot() sets them", {
  g <- kmst(arrests, 3, layers = TRUE)
  set.seed(5)
  grp <- sample(c("a", "b", "c", NA), 50, replace = TRUE, prob = c(3, 3, 3, 1))
  pc <- unname(stats::prcomp(arrests)$x[, 1:2])
  edges_of <- function(res) res$segments[1:2]
  by_plot <- edges_of(drawn_segments(plot(g, arrests, col = grp)))
  over <- drawn_segments({
    plot(pc, type = "n")
    lines(g, pc, groups = grp)
  })
  expect_identical(edges_of(over), by_plot)
  # Over distinct values: groups per observation, a mixed vertex joining.
  set.seed(11)
  x <- matrix(rpois(240, 1.5), 120)
  h <- kmst(x, 2, distinct = TRUE)
  by_obs <- ifelse(x[, 1] > 1, "high", "low")
  xy <- drawn_segments(plot(h, x, col = by_obs))
  expect_identical(drawn_segments({
    plot(xy$value, type = "n")
    lines(h, x, groups = by_obs)
  })$segments, xy$segments[1:2])
})

test_that("the legend has a background and stands where it hides the fewest vertices", {
  g <- kmst(arrests, 2)
  # Vertices everywhere but in the top right corner.
  grid <- as.matrix(expand.grid(1:8, 1:8))
  lay <- grid[!(grid[, 1] >= 5 & grid[, 2] >= 6), ][1:50, ] + 0
  covered <- function(rec, lay) {
    r <- primitive_calls(rec$calls, "C_rect")[[1]][[2]]
    x <- range(r[[2]], r[[4]])
    y <- range(r[[3]], r[[5]])
    list(n = sum(lay[, 1] >= x[1] & lay[, 1] <= x[2] & lay[, 2] >= y[1] & lay[, 2] <= y[2]),
         bg = r$col)
  }
  best <- covered(recorded_plot(plot(g, lay, col = rep(c("a", "b"), 25))), lay)
  expect_identical(best$n, 0L)
  expect_false(is.na(best$bg))
  expect_gt(covered(recorded_plot(plot(g, lay, legend = "bottomleft")), lay)$n, 0L)
  # Where every side and corner covers vertices: no more than the best of them.
  set.seed(2)
  many <- matrix(runif(600), 300)
  g300 <- kmst(many, 2)
  groups <- rep(LETTERS[1:12], 25)
  auto <- covered(recorded_plot(plot(g300, many, col = groups)), many)$n
  at_keywords <- vapply(c("topright", "topleft", "bottomright", "bottomleft", "top", "bottom",
                          "right", "left"), function(pos) {
    covered(recorded_plot(plot(g300, many, col = groups, legend = pos)), many)$n
  }, 0L)
  expect_gt(min(at_keywords), 0L)
  # There the plot makes room for the legend beside the vertices, unless the
  # limits are given: then it covers fewer than at any side or corner.
  expect_identical(auto, 0L)
  limits <- c(-0.05, 1.05)
  rec <- recorded_plot(plot(g300, many, col = groups, xlim = limits, ylim = limits, asp = NA))
  window <- primitive_calls(rec$calls, "C_plot_window")[[1]][[2]]
  expect_identical(c(window[[2]], window[[3]]), c(limits, limits))
  expect_lt(covered(rec, many)$n, min(at_keywords))
})

test_that("vertices are drawn larger at small n, never below a size one can see", {
  size <- function(n) {
    set.seed(n)
    x <- matrix(rnorm(2 * n), n)
    drawn_points(recorded_plot(plot(kmst(x, 1), x)))$cex
  }
  small <- size(30)
  large <- size(3000)
  expect_gt(small, large)
  expect_gte(large, 0.45)
  expect_identical(drawn_points(recorded_plot(plot(kmst(arrests), arrests, cex = 2)))$cex, 2)
})

# A graph over distinct values as kmst() marks it: the graph over the
# distinct rows, the count of each, and the vertex of each observation.
distinct_graph <- function(x, k) {
  key <- apply(x, 1, paste, collapse = " ")
  u <- x[!duplicated(key), , drop = FALSE]
  vertex <- match(key, key[!duplicated(key)])
  g <- kmst(u, k, ties = "fixed")
  attr(g, "counts") <- tabulate(vertex, nrow(u))
  attr(g, "vertex") <- vertex
  list(g = g, u = u, vertex = vertex)
}

test_that("a graph over distinct values is drawn over them, sized by count, groups per observation", {
  set.seed(11)
  x <- matrix(rpois(240, 1.5), 120)
  dg <- distinct_graph(x, 2)
  g <- dg$g
  K <- nrow(dg$u)
  counts <- attr(g, "counts")
  rec <- recorded_plot(plot(g, x))
  expect_equal(rec$value, unname(dg$u) + 0)
  pts <- drawn_points(rec)
  # Larger counts, larger vertices.
  expect_true(all(diff(pts$cex[order(counts)]) >= 0))
  expect_gt(max(pts$cex), min(pts$cex))
  legend_text <- primitive_args(rec$calls, "C_text", 3)
  expect_true(all(c("1 observation", sprintf("%d observations", max(counts))) %in% legend_text))
  expect_identical(title_of(plot(g, x)),
                   sprintf("2-MST graph: %d distinct values of 120 observations, %d edges", K, nrow(g)))
  # One row per vertex, or the distances of the observations, work too.
  expect_equal(recorded_plot(plot(g, dg$u))$value, rec$value)
  first <- match(seq_len(K), dg$vertex)
  expect_equal(recorded_plot(plot(g, stats::dist(x)))$value,
               unname(stats::cmdscale(stats::dist(x[first, ]), k = 2)))
  expect_equal(recorded_plot({
    plot(dg$u, type = "n")
    lines(g, x)
  })$value, rec$value)

  # Without repeated values the vertices are the observations in another
  # order: rows and colours given per observation follow them there.
  set.seed(4)
  z <- matrix(rnorm(40), 20)
  by_value <- order(z[, 1])
  h <- kmst(z[by_value, ], 1)
  attr(h, "counts") <- rep(1L, 20)
  attr(h, "vertex") <- match(seq_len(20), by_value)
  shades <- grDevices::gray.colors(20)
  rec_z <- recorded_plot(plot(h, z, col = shades))
  expect_equal(rec_z$value, unname(z[by_value, ]))
  expect_identical(drawn_points(rec_z)$col, shades[by_value])

  # Groups per observation: a vertex is in a group when all its observations
  # are, "mixed" otherwise; an edge joins two groups when its ends' groups
  # differ or an end is mixed.
  grp <- ifelse(x[, 1] + x[, 2] > 3, "high", "low")
  grp[x[, 1] == 0 & x[, 2] == 0] <- rep(c("high", "low"), length.out = sum(x[, 1] == 0 & x[, 2] == 0))
  sets <- tapply(grp, factor(dg$vertex, levels = seq_len(K)), function(v) paste(sort(unique(v)), collapse = "+"))
  mixed <- grepl("+", sets, fixed = TRUE)
  joins <- sets[g[, 1]] != sets[g[, 2]] | mixed[g[, 1]] | mixed[g[, 2]]
  rec <- recorded_plot(plot(g, x, col = grp))
  legend_text <- primitive_args(rec$calls, "C_text", 3)
  expect_true(all(c("high", "low", "mixed") %in% legend_text))
  expect_true(sprintf("%d edges join two groups", sum(joins)) %in% legend_text)
  cols <- drawn_points(rec)$col
  expect_length(unique(cols[mixed]), 1L)
  expect_false(any(cols[mixed][1] == cols[!mixed]))
})

test_that("plot() and lines() draw over the site scores of vegan's ordinations", {
  skip_if_not_installed("vegan")
  dune <- get(utils::data("dune", package = "vegan", envir = environment()))
  g <- mst_edges(vegan::vegdist(dune), 2, layers = TRUE, ties = "fixed")
  nmds <- suppressMessages(vegan::metaMDS(dune, trace = 0))
  pca <- vegan::rda(dune)
  for (ord in list(nmds, pca)) {
    sites <- vegan::scores(ord, display = "sites")[, 1:2]
    rec <- recorded_plot(plot(g, ord))
    expect_equal(rec$value, unname(sites))
    expect_identical(primitive_args(rec$calls, "C_title", 4), colnames(sites)[1])
    expect_identical(primitive_args(rec$calls, "C_title", 5), colnames(sites)[2])
  }
  added <- drawn_segments({
    shown <- vegan::ordiplot(pca, display = "sites")
    lines(g, shown)
  })
  expect_equal(added$value, unname(vegan::scores(pca, display = "sites")[, 1:2]))
  expect_length(added$segments, 2L)
})

test_that("plot() and lines() refuse, from the user's call, what they cannot draw", {
  g <- mst_edges(d_arrests, 2)
  half <- rep(c("before", "after"), each = 25)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  cases <- list(
    list(quote(plot(g)), paste0(
      "plot() of a \"kmst\" graph needs the positions of its vertices: plot(g, y) with y the ",
      "observations (one row per vertex), a two-column layout or the \"dist\" object")),
    list(quote(lines(g)), paste0(
      "lines() of a \"kmst\" graph needs the positions of its vertices: lines(g, y), ",
      "with y as in plot(g, y)")),
    list(quote(plot(g, arrests[-1, ])), paste0(
      "`y` must give the position of each of the 50 vertices (one row per vertex), ",
      "not a 49 x 4 numeric matrix")),
    list(quote(lines(g, arrests[-1, ])), paste0(
      "`y` must give the position of each of the 50 vertices (one row per vertex), ",
      "not a 49 x 4 numeric matrix")),
    list(quote(plot(g, replace(arrests, 7, NA))), paste0(
      "`y` must hold finite values only, but row(s) 7 hold NA, NaN or Inf; ",
      "drop those vertices from the graph or give them positions")),
    list(quote(plot(g, stats::dist(arrests[1:10, ]))),
         "`y` holds the distances of 10 observations, but the graph has 50 vertices"),
    list(quote(plot(g, arrests, d = stats::dist(arrests[1:10, ]))),
         "`d` holds the distances of 10 observations, but the graph has 50 vertices"),
    list(quote(plot(g, arrests, d = stats::dist(arrests[, 1:2]))), paste0(
      "`d` cannot be the distances the graph was built from: ",
      "its minimum spanning tree is not part of the graph")),
    list(quote(plot(kmst(arrests, 2, ties = "random"), arrests, d = d_arrests)), paste0(
      "`d` cannot give the first layer of a graph built with ties = \"random\": ",
      "build the graph with layers = TRUE, or leave `d` out")),
    list(quote(plot(g, list(1, 2))), paste0(
      "`y` must be numeric (a numeric matrix, a data frame of numeric columns or a numeric ",
      "vector), not a list of length 2")),
    list(quote(plot(g, arrests, col = c("red", "blue"))), paste0(
      "`col` gives the colours of the vertices (one colour or one per vertex, 50) or their ",
      "groups (one value per vertex, 50), not c(\"red\", \"blue\"); the colours of the edges ",
      "are `edge.col`")),
    list(quote(plot(g, arrests, col = arrests[, 1])), paste0(
      "`col` with one number per vertex gives groups, which must be whole numbers, not a ",
      "numeric vector of length 50; cut() a measurement into groups, or give colours")),
    list(quote(plot(g, arrests, col = half, legend = "middle")), paste0(
      "`legend` must be TRUE (placed where it hides the fewest vertices), FALSE or one of ",
      "\"topright\", \"topleft\", \"bottomright\", \"bottomleft\", \"top\", \"bottom\", ",
      "\"right\", \"left\", \"center\", not \"middle\"")),
    list(quote(lines(g, arrests, groups = arrests[, 1])), paste0(
      "`groups` must give the group of each vertex (50) as a factor, character, logical or ",
      "whole-number vector, not a numeric vector of length 50")),
    list(quote(plot(g, arrests, labels = 1:3)), paste0(
      "`labels` must be TRUE (the graph's labels), FALSE or one label per vertex (50), ",
      "not c(1, 2, 3)"))
  )
  expect_refusals(cases)
  # An object that is not an ordination, or an ordination without vegan.
  skip_if_not_installed("vegan")
  odd <- structure(list(1), class = "odd")
  expect_identical(error_text(plot(g, odd)), paste0(
    "`y` must be numeric (the observations, a two-column layout), a \"dist\" object or an ",
    "ordination with site scores (vegan::scores(y, display = \"sites\")), not an object of ",
    "class \"odd\""))
  nmds <- structure(list(points = arrests[, 1:2]), class = "metaMDS")
  expect_identical(error_text(zTal:::ordination_scores(nmds, quote(plot(g, nmds)), have_vegan = FALSE)),
                   paste0("`y` is an object of class \"metaMDS\", whose site scores vegan::scores() ",
                          "reads, but the vegan package is not installed: install.packages(\"vegan\"), ",
                          "or give the positions as a two-column matrix"))
})
