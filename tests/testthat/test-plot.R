# plot() and lines() of a "kmst" graph: what is drawn where, the layers and
# the groups set apart, the legend, the title, and the refusals.

# The pieces of the edges that plot() drew: the first call of segments()
# (the edges, in drawing order; the legend's samples come later).
drawn_edges <- function(rec) {
  a <- primitive_calls(rec$calls, "C_segments")[[1]][[2]]
  data.frame(x0 = a[[2]], y0 = a[[3]], x1 = a[[4]], y1 = a[[5]],
             col = rep_len(a[[6]], length(a[[2]])), lwd = rep_len(a[[8]], length(a[[2]])),
             stringsAsFactors = FALSE)
}
# The disc that plot() drew at each vertex (the outermost at its place), in
# the order of the vertices: the discs of groups are drawn in a mixed order.
vertex_discs <- function(rec) {
  pts <- drawn_points(rec)
  at <- match(paste(rec$value[, 1], rec$value[, 2]), paste(pts$x, pts$y))
  lapply(pts, function(v) if (length(v) == length(pts$x)) v[at] else v)
}
title_of <- function(expr) primitive_args(recorded_plot(expr)$calls, "C_title", 2)
window_of <- function(rec) primitive_calls(rec$calls, "C_plot_window")[[1]][[2]]
# An edge as drawn, by its two ends (in either order).
edge_key <- function(x0, y0, x1, y1) {
  a <- paste(signif(x0, 12), signif(y0, 12))
  b <- paste(signif(x1, 12), signif(y1, 12))
  ifelse(a < b, paste(a, b), paste(b, a))
}

test_that("plot() draws the later layers, then the first layer on top, at the vertex positions", {
  g <- mst_edges(d_arrests, 3, layers = TRUE)
  layer <- attr(g, "layer")
  rec <- recorded_plot(plot(g, arrests, legend = FALSE))
  pc <- unname(stats::prcomp(arrests)$x[, 1:2])
  expect_equal(rec$value, pc)
  s <- drawn_edges(rec)
  pieces <- picture_pieces(g, arrests)
  # What is drawn is the picture's pieces, one or more per edge.
  expect_equal(s$x0, pieces$x)
  expect_equal(s$y1, pieces$yend)
  expect_identical(s$col, pieces$colour)
  e <- picture_edges(pieces)
  first <- layer == 1L
  later <- which(!first)
  expect_identical(e$edge, c(later, which(first)))
  expect_equal(e$x0, pc[g[e$edge, 1], 1])
  expect_equal(e$y1, pc[g[e$edge, 2], 2])
  expect_identical(e$col, rep(c("#E69F00", "#0072B2"), c(length(later), sum(first))))
  expect_identical(e$lwd, rep(c(0.8, 1.6), c(length(later), sum(first))))

  # Without the recorded layer, the distances give the first layer; without
  # either, every edge is drawn alike.
  bare <- mst_edges(d_arrests, 3)
  via_d <- drawn_edges(recorded_plot(plot(bare, arrests, d = d_arrests, legend = FALSE)))
  expect_equal(via_d$x0, picture_pieces(bare, arrests, d = d_arrests)$x)
  e_d <- picture_edges(picture_pieces(bare, arrests, d = d_arrests))
  expect_identical(sort(edge_key(e_d$x0, e_d$y0, e_d$x1, e_d$y1)[e_d$lwd == 1.6]),
                   sort(edge_key(pc[g[first, 1], 1], pc[g[first, 1], 2], pc[g[first, 2], 1],
                                 pc[g[first, 2], 2])))
  alike <- drawn_edges(recorded_plot(plot(bare, arrests, legend = FALSE)))
  expect_identical(unique(alike$lwd), 0.8)
  expect_identical(nrow(picture_edges(picture_pieces(bare, arrests))), nrow(bare))

  # The legend tells the two kinds of edge apart.
  expect_true(all(c("first layer (the minimum spanning tree)", "layers 2 to 3") %in%
                    texts(plot(g, arrests))))
  expect_true("edges (layers not recorded)" %in% texts(plot(bare, arrests)))
  # A two-column layout is used as it is; a dist object by classical scaling.
  lay <- cbind(seq_len(50), (seq_len(50) %% 7))
  expect_equal(recorded_plot(plot(g, lay))$value, unname(lay) + 0)
  expect_equal(recorded_plot(plot(g, d_arrests))$value,
               unname(stats::cmdscale(d_arrests, k = 2)))
  # lines() adds the same edges to an open plot.
  added <- recorded_plot({
    plot(lay, type = "n")
    lines(g, lay)
  })
  expect_identical(drawn_edges(added), drawn_edges(recorded_plot(plot(g, lay, legend = FALSE))))
})

test_that("plot() writes labels and titles the graph truthfully, trees as trees", {
  g <- kmst(arrests, 3, layers = TRUE)
  expect_true(all(rownames(arrests) %in% texts(plot(g, arrests, labels = TRUE, legend = FALSE))))
  expect_true(all(c("a1", "a50") %in% texts(plot(g, arrests, labels = paste0("a", 1:50)))))
  expect_null(title_of(plot(g, arrests, main = NULL)))
  expect_identical(title_of(plot(g, arrests, main = "mine")), "mine")
  cases <- list(
    list(g, "3-MST graph: 50 vertices, 147 edges"),
    list(first_layers(g, 1), "minimum spanning tree: 50 vertices, 49 edges"),
    list(kmst(arrests), "minimum spanning tree: 50 vertices, 49 edges"),
    list(first_layers(g, 2), "2-MST graph: 50 vertices, 98 edges"),
    # A later layer alone is a spanning tree, not the minimum one.
    list(one_layer(g, 2), "spanning tree, layer 2 of a k-MST graph: 50 vertices, 49 edges"),
    list(one_layer(g, 3), "spanning tree, layer 3 of a k-MST graph: 50 vertices, 49 edges")
  )
  for (cs in cases) expect_identical(title_of(plot(cs[[1]], arrests)), cs[[2]])
})

test_that("plot() takes groups in every form that factor() takes, and colours as colours", {
  g <- kmst(arrests, 2)
  half <- rep(c("before", "after"), each = 25)
  hollow <- "#FFFFFF"
  # Each form of `col`: the groups it stands for (NULL: colours as given).
  cases <- list(
    list(col = "red", groups = NULL),
    list(col = rep(c("#FF0000", "#00FF00", "#0000FF80"), length.out = 50), groups = NULL),
    list(col = rep(c("red", "#00FF00", "grey40", "transparent", "#0000FF80"), 10), groups = NULL,
         colours = TRUE),
    # Groups whose names are colour names are groups: eye colours, wines.
    list(col = rep(c("Brown", "Blue"), 25), groups = factor(rep(c("Brown", "Blue"), 25))),
    list(col = rep(c("red", "white"), each = 25), groups = factor(rep(c("red", "white"), each = 25))),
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
    rec <- expect_silent(recorded_plot(plot(g, arrests, col = cs$col,
                                            colours = isTRUE(cs$colours))))
    pts <- vertex_discs(rec)
    legend_text <- primitive_args(rec$calls, "C_text", 3)
    info <- deparse(cs$col)[1]
    if (is.null(cs$groups)) {
      expect_identical(rep_len(pts$col, 50), rep_len(cs$col, 50), info = info)
      next
    }
    f <- cs$groups
    known <- !is.na(f)
    # One disc per vertex, filled with its group's colour, distinct across
    # groups and from the edges' colours; missing ones hollow.
    fill <- pts$bg
    expect_length(fill, 50L)
    expect_identical(fill[!known], rep(hollow, sum(!known)), info = info)
    per_group <- tapply(fill[known], f[known], unique)
    expect_true(all(lengths(per_group) == 1L), info = info)
    expect_false(anyDuplicated(c(unlist(per_group), hollow, "#1A1A1A", "#C8C8C8")) > 0, info = info)
    expect_true(all(levels(f) %in% legend_text), info = info)
    expect_identical("no group (NA)" %in% legend_text, any(!known), info = info)
    expect_false("never" %in% legend_text, info = info)
  }
  # Twelve groups get twelve colours: none shared, so group 1 and group 9 differ.
  twelve <- vertex_discs(recorded_plot(plot(g, arrests, col = factor(rep(1:12, length.out = 50)))))$bg
  expect_length(unique(twelve), 12L)
  expect_false(twelve[1] == twelve[9])
  # The earlier name of `col` still sets the vertex colours.
  expect_identical(unique(drawn_points(recorded_plot(plot(g, arrests, vertex.col = "red", col = half)))$col),
                   "red")
  # The legend of a partition has a title: the name of the groups.
  legend_title <- function(rec) {
    primitive_args(rec$calls, "C_text", 3)[1]
  }
  era <- half
  expect_identical(legend_title(recorded_plot(plot(g, arrests, col = era))), "era")
  frame <- data.frame(era = half)
  expect_identical(legend_title(recorded_plot(plot(g, arrests, col = frame$era))), "era")
  expect_identical(legend_title(recorded_plot(plot(g, arrests,
                                                   col = stats::cutree(stats::hclust(d_arrests), 3)))),
                   "groups")
})

test_that("plot() draws within-group edges in their group's colour and the joining ones on top, counted", {
  g <- kmst(arrests, 3, layers = TRUE)
  set.seed(5)
  grp <- sample(c("a", "b", "c", NA), 50, replace = TRUE, prob = c(3, 3, 3, 1))
  a <- grp[g[, 1]]
  b <- grp[g[, 2]]
  joins <- !is.na(a) & !is.na(b) & a != b
  within <- !is.na(a) & !is.na(b) & a == b
  rec <- recorded_plot(plot(g, arrests, col = grp))
  s <- drawn_edges(rec)
  pieces <- picture_pieces(g, arrests, col = grp)
  expect_equal(s$x0, pieces$x)
  expect_identical(s$col, pieces$colour)
  expect_identical(s$lwd, pieces$lwd)
  e <- picture_edges(pieces)
  pc <- unname(stats::prcomp(arrests)$x[, 1:2])
  expect_identical(nrow(e), nrow(g))
  key <- edge_key(e$x0, e$y0, e$x1, e$y1)
  want <- edge_key(pc[g[, 1], 1], pc[g[, 1], 2], pc[g[, 2], 1], pc[g[, 2], 2])
  at <- match(want, key)
  palette <- vertex_discs(rec)$bg
  # Within a group: the group's colour (that of its vertices); joining: one
  # colour no group has, wider, drawn after every other edge.
  expect_identical(e$col[at[within]], palette[g[within, 1]])
  expect_identical(unique(e$col[at[joins]]), "#1A1A1A")
  expect_false("#1A1A1A" %in% palette)
  expect_gt(min(e$lwd[at[joins]]), max(e$lwd[at[!joins]]))
  expect_gt(min(at[joins]), max(at[!joins]))
  # An end without a group: neither.
  expect_identical(unique(e$col[at[!joins & !within]]), "#C8C8C8")
  legend_text <- primitive_args(rec$calls, "C_text", 3)
  expect_true(sprintf("%d of %d edges join two groups", sum(joins), nrow(g)) %in% legend_text)
})

test_that("lines() draws the edges as plot() draws them, groups as plot() takes them", {
  g <- kmst(arrests, 3, layers = TRUE)
  set.seed(5)
  grp <- sample(c("a", "b", "c", NA), 50, replace = TRUE, prob = c(3, 3, 3, 1))
  pc <- unname(stats::prcomp(arrests)$x[, 1:2])
  segs <- function(rec) primitive_calls(rec$calls, "C_segments")
  by_plot <- recorded_plot(plot(g, arrests, col = grp, legend = FALSE))
  over <- recorded_plot({
    plot(pc, type = "n")
    lines(g, pc, groups = grp)
  })
  expect_identical(segs(over), segs(by_plot))
  # Over distinct values: groups per observation, cores where some pairs join.
  set.seed(11)
  x <- matrix(rpois(240, 1.5), 120)
  h <- kmst(x, 2, distinct = TRUE)
  by_obs <- rep(c("odd", "even"), 60)
  xy <- recorded_plot(plot(h, x, col = by_obs, legend = FALSE))
  expect_length(segs(xy), 2L)
  expect_identical(segs(recorded_plot({
    plot(xy$value, type = "n")
    lines(h, x, groups = by_obs)
  })), segs(xy))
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
  best_rec <- recorded_plot(plot(g, lay, col = rep(c("a", "b"), 25)))
  best <- covered(best_rec, lay)
  expect_identical(best$n, 0L)
  expect_false(is.na(best$bg))
  # Nor does it stand on edges: no point along an edge is under it.
  s <- drawn_edges(best_rec)
  along <- do.call(rbind, lapply(seq(0.1, 0.9, by = 0.1), function(f) {
    cbind(s$x0 + f * (s$x1 - s$x0), s$y0 + f * (s$y1 - s$y0))
  }))
  expect_identical(covered(best_rec, along)$n, 0L)
  # A graph whose edges cross the one corner free of vertices: the legend
  # goes where neither vertices nor edges are.
  corner <- rbind(lay[-50, ], c(8, 8))
  crossing <- recorded_plot(plot(kmst(corner, 1, ties = "fixed"), corner,
                                 col = rep(c("a", "b"), 25)))
  s <- drawn_edges(crossing)
  along <- do.call(rbind, lapply(seq(0.1, 0.9, by = 0.1), function(f) {
    cbind(s$x0 + f * (s$x1 - s$x0), s$y0 + f * (s$y1 - s$y0))
  }))
  expect_identical(covered(crossing, rbind(corner, along))$n, 0L)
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
    unique(drawn_points(recorded_plot(plot(kmst(x, 1), x)))$cex)
  }
  small <- size(30)
  large <- size(3000)
  expect_gt(small, large)
  expect_gte(large, 0.6)
  expect_identical(unique(drawn_points(recorded_plot(plot(kmst(arrests), arrests, cex = 2)))$cex), 2)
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

# The averaged number of edges that join two groups, as the discrete-data
# statistics average the graph over all ways of joining repeated values: an
# edge between vertices i and j joins a random observation of each, the m
# observations of a vertex are joined by m - 1 edges between random pairs.
averaged_joins <- function(edges, counts) {
  m <- rowSums(counts)
  p <- counts / m
  between <- sum(1 - rowSums(p[edges[, 1], , drop = FALSE] * p[edges[, 2], , drop = FALSE]))
  inside <- sum(ifelse(m > 1, m - rowSums(counts^2) / m, 0))
  c(count = between + inside, total = sum(m) - nrow(counts) + nrow(edges))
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
  # Larger counts, larger vertices; none a speck.
  expect_true(all(diff(pts$cex[order(counts)]) >= 0))
  expect_gt(max(pts$cex), min(pts$cex))
  expect_gte(min(pts$cex), 0.8)
  legend_text <- primitive_args(rec$calls, "C_text", 3)
  expect_true(all(c("1 observation", sprintf("%d observations", max(counts))) %in% legend_text))
  expect_identical(title_of(plot(g, x)),
                   sprintf("2-MST graph: %d distinct values of 120 observations, %d edges", K, nrow(g)))
  # One row per vertex, or the distances of the observations, work too.
  expect_equal(recorded_plot(plot(g, dg$u))$value, rec$value)
  first <- match(seq_len(K), dg$vertex)
  # The distances of the observations: their classical scaling, each vertex
  # where its observations are (up to the signs of the coordinates).
  scaled <- recorded_plot(plot(g, stats::dist(x)))$value
  expect_equal(stats::dist(scaled), stats::dist(stats::cmdscale(stats::dist(x), k = 2)[first, ]),
               ignore_attr = TRUE)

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
})

test_that("groups over distinct values: rings by share, edges by the share of pairs, the averaged count", {
  set.seed(11)
  x <- matrix(rpois(240, 1.5), 120)
  g <- kmst(x, 2, distinct = TRUE)
  K <- attr(g, "n")
  for (G in 2:3) {
    grp <- if (G == 2) ifelse(x[, 1] + x[, 2] > 3, "high", "low") else
      c("p", "q", "r")[(seq_len(120) %% 3) + 1]
    tab <- group_counts(g, grp)
    rec <- recorded_plot(plot(g, x, col = grp))
    legend_text <- primitive_args(rec$calls, "C_text", 3)
    # Every group with observations is in the legend, none "mixed".
    expect_true(all(colnames(tab) %in% legend_text))
    expect_false("mixed" %in% legend_text)
    # The count the averaged statistics take, from the counts and the edges.
    want <- averaged_joins(as.matrix(g), tab)
    expect_true(sprintf("%.1f of %d edges join two groups (averaged)", want[["count"]],
                        as.integer(want[["total"]])) %in% legend_text, info = G)
    # Each vertex: nested discs, one per group it has, whose rings' areas
    # are its group counts.
    pts <- drawn_points(rec)
    at <- paste(pts$x, pts$y)
    xy <- unname(rec$value)
    for (v in c(1, K %/% 2, K)) {
      here <- at == paste(xy[v, 1], xy[v, 2])
      have <- tab[v, tab[v, ] > 0]
      expect_identical(sum(here), length(have))
      area <- pts$cex[here]^2
      expect_equal(-diff(c(area, 0)) / area[1], unname(have) / sum(have))
    }
    # Each edge: a share of its pairs joins two groups; where that share is
    # strictly between 0 and 1, a core whose width is in proportion to it.
    segs <- primitive_calls(rec$calls, "C_segments")
    p <- tab / rowSums(tab)
    share <- 1 - rowSums(p[g[, 1], , drop = FALSE] * p[g[, 2], , drop = FALSE])
    part <- share > 0 & share < 1
    if (any(part)) {
      core <- segs[[2]][[2]]
      expect_length(core[[2]], sum(part))
      joining <- drawn_edges(rec)
      full <- unique(joining$lwd[joining$col == "#1A1A1A"])
      key <- edge_key(core[[2]], core[[3]], core[[4]], core[[5]])
      want_key <- edge_key(xy[g[part, 1], 1], xy[g[part, 1], 2], xy[g[part, 2], 1], xy[g[part, 2], 2])
      expect_equal(core[[8]][match(want_key, key)], pmax(0.3, share[part] * full))
    }
  }
})

test_that("the averaged count in the legend is gTests' own, from its averaged statistics", {
  skip_if_not_installed("gTests")
  y <- as.numeric(datasets::discoveries)
  era <- ifelse(seq_along(y) <= 73, "1860-1932", "1933-1959")
  g <- kmst(y, 3, distinct = TRUE)
  tab <- group_counts(g, era)
  r <- gTests:::getR1R2_discrete(as.matrix(g), tab)
  total <- length(y) - attr(g, "n") + nrow(g)
  legend_text <- texts(plot(g, y, col = era))
  expect_true(sprintf("%.1f of %d edges join two groups (averaged)", total - r$R1_a - r$R2_a,
                      total) %in% legend_text)
  expect_true(all(c("1860-1932", "1933-1959") %in% legend_text))
})

test_that("one-dimensional data are drawn as arcs whose heights are the edges' lengths", {
  y <- as.numeric(datasets::discoveries)
  spread <- y + seq_along(y) / 1000
  for (case in list(list(kmst(y, 3, distinct = TRUE), y), list(kmst(spread, 3, layers = TRUE, ties = "fixed"), spread))) {
    g <- case[[1]]
    rec <- recorded_plot(plot(g, case[[2]], legend = FALSE))
    s <- drawn_edges(rec)
    pieces <- 16L
    expect_identical(nrow(s), pieces * nrow(g))
    # Each edge one arc: the pieces join up, from one end to the other, and
    # the highest point is the edge's length above the value axis.
    arc <- split(s, rep(seq_len(nrow(g)), each = pieces))
    xy <- unname(rec$value)
    ends <- t(vapply(arc, function(a) c(a$x0[1], a$x1[pieces], max(a$y0, a$y1)), numeric(3)))
    expect_true(all(vapply(arc, function(a) all(a$x1[-pieces] == a$x0[-1]), NA)))
    expect_equal(abs(ends[, 2] - ends[, 1]), ends[, 3])
    expect_true(all(xy[, 2] == 0))
    # No two edges are drawn over each other.
    expect_false(anyDuplicated(paste(ends[, 1], ends[, 2])) > 0)
    expect_true(is.na(window_of(rec)[[5]]))
  }
})

test_that("a layout keeps its own aspect; the data's own units are drawn at aspect 1", {
  g <- kmst(arrests, 2, layers = TRUE)
  years <- cbind(year = 1901:1950, count = (1:50) %% 7)
  expect_true(is.na(window_of(recorded_plot(plot(g, years)))[[5]]))
  expect_identical(window_of(recorded_plot(plot(g, arrests)))[[5]], 1)
  expect_identical(window_of(recorded_plot(plot(g, d_arrests)))[[5]], 1)
  two <- arrests[, 1:2]
  expect_identical(window_of(recorded_plot(plot(kmst(two, 2, ties = "fixed"), two)))[[5]], 1)
  expect_identical(window_of(recorded_plot(plot(g, years, asp = 1)))[[5]], 1)
})

test_that("coinciding vertices of a graph over observations are drawn once, sized, and said once", {
  x <- cbind(c(1, 1, 1, 2, 3, 3, 4, 5), c(0, 0, 0, 1, 1, 1, 0, 2))
  g <- kmst(x, 2, ties = "fixed")
  msgs <- character()
  rec <- withCallingHandlers(recorded_plot(plot(g, x)),
                             zTal_coinciding_message = function(m) {
                               msgs <<- c(msgs, conditionMessage(m))
                               invokeRestart("muffleMessage")
                             })
  expect_length(msgs, 1L)
  expect_match(msgs, "5 of the 8 vertices coincide with another at 2 places", fixed = TRUE)
  expect_match(msgs, "kmst(x, k, distinct = TRUE)", fixed = TRUE)
  pts <- drawn_points(rec)
  expect_length(pts$x, 5L)
  count <- c(3, 1, 2, 1, 1)
  expect_equal(pts$cex^2 / min(pts$cex^2), count)
  expect_true(all(c("1 observation", "3 observations") %in% primitive_args(rec$calls, "C_text", 3)))
  expect_silent(recorded_plot(plot(kmst(arrests, 2), arrests)))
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
  added <- recorded_plot({
    shown <- vegan::ordiplot(pca, display = "sites")
    lines(g, shown)
  })
  expect_equal(added$value, unname(vegan::scores(pca, display = "sites")[, 1:2]))
  expect_equal(drawn_edges(added)$x0, picture_pieces(g, pca)$x)
  expect_identical(nrow(picture_edges(picture_pieces(g, pca))), nrow(g))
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
      "not c(1, 2, 3)")),
    list(quote(plot(g, arrests, col = half, colours = "yes")),
         "`colours` must be TRUE (`col` gives colours) or FALSE, not \"yes\""),
    list(quote(plot(g, arrests, col = half, colours = TRUE)), paste0(
      "`col` with colours = TRUE must give the colours of the vertices (one colour or one per ",
      "vertex, 50: names of colors(), \"#RRGGBB\" codes or numbers of the palette), not a ",
      "character vector of length 50"))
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

test_that("plot arguments given per vertex where they are per observation are refused by name", {
  set.seed(3)
  x <- matrix(sample(0:2, 400, replace = TRUE), 200)
  gd <- kmst(x, 2, distinct = TRUE)
  K <- attr(gd, "n")
  three <- kmst(rep(1:3, c(50, 80, 70)), 1, distinct = TRUE)
  y3 <- rep(1:3, c(50, 80, 70))
  g <- kmst(arrests, 2)
  loose <- g
  attr(loose, "dim") <- NULL
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  cases <- list(
    list(quote(plot(three, y3, col = c("lo", "mid", "hi"))), paste0(
      "`col` gives groups one value per observation (200), not per vertex (3): the vertices ",
      "of a graph over distinct values may hold observations of several groups; give the ",
      "group of each observation, or colours")),
    list(quote(plot(gd, x, col = stats::runif(200))), paste0(
      "`col` with one number per observation gives groups, which must be whole numbers, not ",
      "a numeric vector of length 200; cut() a measurement into groups, or give colours")),
    list(quote(plot(gd, x, col = c("red", "blue"))), sprintf(paste0(
      "`col` gives the colours of the vertices (one colour or one per vertex, %d, or one per ",
      "observation, 200) or the observations' groups (one value per observation, 200), not ",
      "c(\"red\", \"blue\"); the colours of the edges are `edge.col`"), K)),
    list(quote(plot(g, arrests, col = "lo")), paste0(
      "`col` gives the colours of the vertices (one colour or one per vertex, 50) or their ",
      "groups (one value per vertex, 50), not \"lo\"; the colours of the edges are `edge.col`")),
    list(quote(lines(gd, x, groups = rep(1:2, length.out = K))), sprintf(paste0(
      "`groups` must give the group of each observation (200) as a factor, character, logical ",
      "or whole-number vector, not a numeric vector of length %d"), K)),
    list(quote(loose[1, 1] <- 2L), paste0(
      "`x` is a \"kmst\" graph that is not a matrix of two columns but a numeric vector of ",
      "length 196; build it again from the data, e.g. mst_edges(d, k, layers = TRUE) or ",
      "kmst(x, k, layers = TRUE), or use as.matrix(x) for the bare edge matrix"))
  )
  for (cs in cases) {
    err <- tryCatch(eval(cs[[1]]), error = function(e) e)
    expect_identical(conditionMessage(err), cs[[2]], info = deparse(cs[[1]]))
    expect_s3_class(err, "zTal_error")
    # From the user's call, not from a function inside.
    expect_false(is.null(conditionCall(err)), info = deparse(cs[[1]]))
    expect_true(deparse(conditionCall(err)[[1]]) %in% c("plot", "lines", "[<-", "`[<-`"),
                info = deparse(cs[[1]]))
  }
  grDevices::dev.off()
  on.exit()
  # lines() with no plot open.
  if (grDevices::dev.cur() == 1L) {
    err <- tryCatch(lines(g, arrests), error = function(e) e)
    expect_identical(conditionMessage(err), paste0(
      "lines() adds the edges of `x` to an open plot, but no plot is open: draw one first, ",
      "with plot(x, y) or plot(y)"))
    expect_identical(conditionCall(err), quote(lines(g, arrests)))
    expect_s3_class(err, "zTal_bad_argument")
  }
})

test_that("no edge is drawn over a vertex other than its ends, on values on a grid", {
  set.seed(7)
  x <- matrix(rpois(400, 3), 200)
  g <- kmst(x, 3, distinct = TRUE)
  rec <- recorded_plot(plot(g, x, legend = FALSE))
  s <- drawn_edges(rec)
  xy <- unname(rec$value)
  # The picture's pieces of each edge are what plot() drew.
  pieces <- zTal:::kmst_picture(g, x, call = quote(plot(g, x)))$edges
  expect_equal(pieces$x, s$x0)
  expect_equal(pieces$yend, s$y1)
  over <- 0L
  for (rows in split(seq_len(nrow(pieces)), pieces$edge)) {
    e <- pieces$edge[rows[1]]
    ends <- seq_len(nrow(xy)) %in% g[e, ]
    for (r in rows) {
      dx <- s$x1[r] - s$x0[r]
      dy <- s$y1[r] - s$y0[r]
      t <- ((xy[, 1] - s$x0[r]) * dx + (xy[, 2] - s$y0[r]) * dy) / (dx^2 + dy^2)
      off <- abs((xy[, 1] - s$x0[r]) * dy - (xy[, 2] - s$y0[r]) * dx) / sqrt(dx^2 + dy^2)
      over <- over + sum(!ends & t > 0 & t < 1 & off < 1e-6)
    }
  }
  expect_identical(over, 0L)
  # Drawn straight, some would: the grid is what bends them.
  expect_gt(sum(pieces$piece > 1L), 0L)
})

# The messages of a picture: the texts of its zTal_coinciding_message, and
# the value of `expr`.
picture_messages <- function(expr) {
  msgs <- character()
  value <- withCallingHandlers(expr, zTal_coinciding_message = function(m) {
    msgs <<- c(msgs, sub("\n$", "", conditionMessage(m)))
    invokeRestart("muffleMessage")
  })
  list(value = value, messages = msgs)
}
# `a` equal to `b` up to the sign of each column (principal components and
# coordinates have no sign of their own).
expect_equal_up_to_sign <- function(a, b, ...) {
  a <- unname(as.matrix(a))
  b <- unname(as.matrix(b))
  expect_equal(sweep(a, 2, sign(colSums(a * b)), "*"), b, ...)
}
# The least distance between two of the positions `xy`, as a share of their
# larger range.
least_gap <- function(xy) {
  d <- as.matrix(stats::dist(xy))
  diag(d) <- Inf
  min(d) / max(apply(xy, 2, function(v) diff(range(v))))
}

test_that("a graph over distinct rows is laid out by the observations' components, no vertex on another", {
  set.seed(21)
  x <- matrix(sample(1:5, 3 * 2000, replace = TRUE), ncol = 3)
  g <- kmst(x, 3, distinct = TRUE)
  K <- attr(g, "n")
  counts <- attr(g, "counts")
  first <- match(seq_len(K), attr(g, "vertex"))
  shown <- picture_messages(recorded_plot(plot(g, x)))
  rec <- shown$value
  # The principal components of the 2,000 observations, each vertex at its
  # own observations, one row per vertex weighted by its count alike.
  expect_equal_up_to_sign(rec$value, stats::prcomp(x)$x[first, 1:2])
  expect_equal(recorded_plot(plot(g, x[first, ]))$value, rec$value)
  # Every vertex a place of its own, drawn apart, with its own count.
  pts <- drawn_points(rec)
  expect_length(pts$x, K)
  expect_gt(least_gap(cbind(pts$x, pts$y)), 0.005)
  legend_text <- primitive_args(rec$calls, "C_text", 3)
  expect_true(all(sprintf("%d observations", range(counts)) %in% legend_text))
  expect_length(shown$messages, 0L)
})

test_that("distinct rows that the components still stack are moved apart, and said so", {
  set.seed(5)
  # The third column varies little: rows that differ only there project
  # onto one spot.
  x <- cbind(sample(1:5, 400, TRUE), sample(1:5, 400, TRUE), stats::rbinom(400, 1, 0.05))
  g <- kmst(x, 2, distinct = TRUE)
  K <- attr(g, "n")
  first <- match(seq_len(K), attr(g, "vertex"))
  pc <- stats::prcomp(x)$x[first, 1:2]
  expect_lt(least_gap(pc), 0.005)
  shown <- picture_messages(recorded_plot(plot(g, x, col = x[, 3] == 1)))
  drawn <- shown$value$value
  expect_gt(least_gap(drawn), 0.005)
  moved <- rowSums(abs(drawn - sweep(pc, 2, sign(colSums(pc * drawn)), "*"))) > 1e-9
  expect_length(shown$messages, 1L)
  expect_match(shown$messages, sprintf(paste0(
    "^%d of the %d places lie within 0.5%% of the picture's width of another in the principal ",
    "components of these whole-number data, where their discs would hide one another: they are ",
    "drawn moved apart, by at most [0-9.]+%% of the width\\.$"), sum(moved), K))
  # The discs and lines() are where plot() says the vertices are.
  pts <- drawn_points(shown$value)
  expect_setequal(paste(pts$x, pts$y), paste(drawn[, 1], drawn[, 2]))
  added <- recorded_plot({
    plot(drawn, type = "n")
    lines(g, x)
  })
  expect_equal(added$value, drawn)
  # Positions the user gives are never moved.
  expect_equal(recorded_plot(plot(g, pc))$value, unname(pc))
})

test_that("repeated rows are the graph's zero-length edges, wherever a layout puts them", {
  set.seed(8)
  m <- matrix(stats::rpois(60, 3), 20)
  x <- rbind(m, m[1:5, ])
  d <- stats::dist(x, "manhattan")
  # Classical scaling puts the repeats about 1e-15 apart, not on one spot.
  expect_false(any(stats::cmdscale(d, k = 2)[1:5, ] == stats::cmdscale(d, k = 2)[21:25, ]))
  g <- mst_edges(d, 2, ties = "fixed")
  shown <- picture_messages(recorded_plot(plot(g, d)))
  expect_length(shown$messages, 1L)
  expect_match(shown$messages, "^10 of the 25 vertices coincide with another at 5 places")
  pts <- drawn_points(shown$value)
  expect_length(pts$x, 20L)
  expect_true(all(c("1 observation", "2 observations") %in%
                    primitive_args(shown$value$calls, "C_text", 3)))
  # A repeat drawn where the first of its rows is.
  expect_equal(shown$value$value[21:25, ], shown$value$value[1:5, ])
  skip_if_not_installed("vegan")
  dune <- get(utils::data("dune", package = "vegan", envir = environment()))
  more <- rbind(dune, dune[1:5, ])
  bray <- mst_edges(vegan::vegdist(more), 2, ties = "fixed")
  nmds <- suppressMessages(vegan::metaMDS(more, trace = 0))
  for (y in list(vegan::vegdist(more), nmds)) {
    said <- picture_messages(recorded_plot(plot(bray, y)))$messages
    expect_match(said, "^10 of the 25 vertices coincide with another at 5 places")
  }
})

test_that("what the picture and group_counts() advise fits the graph's distance", {
  x <- cbind(c(1, 1, 1, 2, 3, 3, 4, 5), c(0, 0, 0, 1, 1, 1, 0, 2))
  euclidean <- kmst(x, 2, ties = "fixed")
  manhattan <- mst_edges(stats::dist(x, "manhattan"), 2, ties = "fixed")
  unknown <- mst_edges(stats::as.dist(as.matrix(stats::dist(x))), 2, ties = "fixed")
  by_rows <- "kmst(x, k, distinct = TRUE) builds the graph over the distinct rows of the observations"
  by_d <- "mst_edges(d, k, distinct = TRUE) builds the graph over the distinct rows from their dissimilarity d"
  cases <- list(list(euclidean, by_rows, by_d), list(manhattan, by_d, "kmst("),
                list(unknown, by_d, "kmst("))
  for (cs in cases) {
    said <- picture_messages(recorded_plot(plot(cs[[1]], x)))$messages
    expect_match(said, paste0(cs[[2]], ", which the discrete-data tests take."), fixed = TRUE)
    expect_false(grepl(cs[[3]], said, fixed = TRUE))
    expect_identical(error_text(group_counts(cs[[1]], rep(1:2, 4))), paste0(
      "`g` is a k-MST graph over the observations themselves; ", cs[[2]]))
  }
  skip_if_not_installed("vegan")
  sites <- as.data.frame(x + 1)
  bray <- mst_edges(vegan::vegdist(sites), 2, ties = "fixed")
  said <- picture_messages(recorded_plot(plot(bray, x)))$messages
  expect_match(said, by_d, fixed = TRUE)
  expect_false(grepl("kmst(", said, fixed = TRUE))
  expect_false(grepl("kmst(", error_text(group_counts(bray, rep(1:2, 4))), fixed = TRUE))
})

test_that("edges stacked between two places are said to hide those within a group", {
  x <- c(0, 0, 0, 1, 1, 1, 5, 6)
  g <- kmst(x, 2, ties = "fixed")
  grp <- c("a", "a", "b", "a", "a", "b", "b", "b")
  from <- x[g[, 1]]
  to <- x[g[, 2]]
  between <- from != to & paste(from, to) == "0 1"
  # Between the two places: edges that join two groups and edges that do not.
  joins <- grp[g[, 1]] != grp[g[, 2]]
  expect_true(any(between & joins) && any(between & !joins))
  apart <- from != to
  over <- sum(duplicated(paste(from, to)[apart]))
  said <- picture_messages(recorded_plot(plot(g, cbind(x, 0), col = grp)))$messages
  expect_match(said, sprintf(paste0(
    "and %d edges between two places lie over another between the same two places (the edges ",
    "that join two groups on top, hiding edges within a group there)"), over),
    fixed = TRUE)
})

test_that("the size key names the sizes drawn, in plot() and autoplot() alike", {
  set.seed(3)
  counts <- c(3, 28, sample(3:28, 34, replace = TRUE))
  y <- rep(seq_along(counts) * 1.5 + stats::rnorm(36, 0, 0.2), counts)
  g <- kmst(y, 2, distinct = TRUE)
  rec <- recorded_plot(plot(g, y))
  pts <- drawn_points(rec)
  # A size of its own for each count, larger for larger counts.
  by_count <- tapply(pts$cex, attr(g, "counts"), unique)
  expect_true(all(lengths(by_count) == 1L))
  expect_true(all(diff(unlist(by_count)) > 0))
  # Each entry of the key is drawn at the size of the vertices it names.
  key <- primitive_calls(rec$calls, "C_plotXY")[[3]][[2]]
  legend_text <- primitive_args(rec$calls, "C_text", 3)
  named <- grep("^[0-9]+ observations$", legend_text, value = TRUE)
  shown <- as.integer(sub(" observations", "", named))
  expect_equal(range(shown), range(counts))
  expect_equal(key[[8]], as.vector(unlist(by_count)[as.character(shown)]))
  skip_if_not_installed("ggplot2")
  p <- ggplot2::autoplot(g, y)
  size <- p$scales$get_scales("size")
  drawn <- ggplot2::ggplot_build(p)$data[[2]]
  discs <- ggplot2::fortify(g, y, part = "discs")
  expect_identical(size$labels, as.character(shown))
  expect_equal(size$breaks, drawn$size[match(shown, discs$count)])
  expect_false(identical(size$guide, "none"))
})

test_that("a tall legend stands beside the drawing without widening its axes", {
  set.seed(2)
  many <- matrix(stats::runif(600), 300)
  g <- kmst(many, 2)
  groups <- rep(LETTERS[1:12], 25)
  grDevices::pdf(NULL, width = 7, height = 5)
  on.exit(grDevices::dev.off())
  before <- graphics::par("mai")
  grDevices::dev.control("enable")
  plot(g, many, col = groups)
  rec <- grDevices::recordPlot()[[1]]
  usr <- graphics::par("usr")
  window <- primitive_calls(rec, "C_plot_window")[[1]][[2]]
  expect_identical(window[[5]], 1)
  # The frame spans the drawing alone: the vertices and the edges.
  expect_equal(c(window[[2]], window[[3]]), c(range(many[, 1]), range(many[, 2])), tolerance = 1e-6)
  # The legend's box: outside the plot region, within the device.
  r <- primitive_calls(rec, "C_rect")[[1]][[2]]
  box <- c(range(r[[2]], r[[4]]), range(r[[3]], r[[5]]))
  expect_true(box[1] > usr[2] || box[4] < usr[3])
  expect_true(all(graphics::grconvertX(box[1:2], "user", "ndc") <= 1))
  expect_true(all(graphics::grconvertY(box[3:4], "user", "ndc") >= 0))
  # lines() adds to the plot as drawn; the next plot has the margins as they were.
  lines(g, many)
  expect_identical(graphics::par("usr"), usr)
  plot(1:3)
  expect_equal(graphics::par("mai"), before)
  skip_if_not_installed("ggplot2")
  # In autoplot() the guides stand beside the panel, lower than a 5-inch
  # figure, and the title over the whole plot.
  p <- ggplot2::autoplot(kmst(rbind(many, many[1:40, ]), 2, distinct = TRUE),
                         rbind(many, many[1:40, ]), col = c(groups, groups[1:40]))
  built <- ggplot2::ggplotGrob(p)
  guides <- built$grobs[[which(built$layout$name == "guide-box")]]
  expect_lt(grid::convertHeight(sum(guides$heights), "in", valueOnly = TRUE), 4)
})

test_that("labels stand clear of their discs, inside the plot region, short for distinct rows", {
  g <- kmst(arrests, 2)
  grDevices::pdf(NULL, width = 6, height = 6)
  on.exit(grDevices::dev.off())
  grDevices::dev.control("enable")
  xy <- plot(g, arrests, labels = TRUE, legend = FALSE, cex = 2)
  rec <- grDevices::recordPlot()[[1]]
  usr <- graphics::par("usr")
  texts_drawn <- primitive_calls(rec, "C_text")
  at <- texts_drawn[[length(texts_drawn)]][[2]]
  expect_identical(at[[3]], rownames(arrests))
  lab <- at[[3]]
  w <- graphics::strwidth(lab, cex = 0.7)
  h <- graphics::strheight(lab, cex = 0.7)
  left <- at[[2]]$x
  bottom <- at[[2]]$y
  # Inside the plot region ("California" at its edge included).
  expect_true(all(left >= usr[1] & left + w <= usr[2] & bottom >= usr[3] & bottom + h <= usr[4]))
  # Clear of the disc: above it or below it by more than its radius.
  radius <- 0.22 * 2 * graphics::par("ps") / 72 * diff(usr[3:4]) / graphics::par("pin")[2]
  expect_true(all(bottom > xy[, 2] + radius | bottom + h < xy[, 2] - radius))
  # On a white ground, drawn before them.
  grounds <- primitive_calls(rec, "C_rect")
  expect_length(grounds[[length(grounds)]][[2]][[2]], 50L)
  # A graph over distinct rows where no row repeats: the observations' names.
  one_each <- kmst(arrests, 2, distinct = TRUE)
  expect_true(all(rownames(arrests) %in%
                    texts(plot(one_each, arrests, labels = TRUE, legend = FALSE))))
  skip_if_not_installed("ggplot2")
  # In autoplot() faceted by layer, the top row of labels stays in its panel.
  p <- ggplot2::autoplot(kmst(arrests, 2, layers = TRUE), arrests, labels = TRUE) +
    ggplot2::facet_wrap(~layer)
  grDevices::pdf(NULL, width = 7, height = 3.8)
  print(p)
  grid::grid.force()
  panels <- grid::grid.ls(viewports = TRUE, grobs = FALSE, print = FALSE)$name
  grid::seekViewport(grep("^panel-1-1", panels, value = TRUE)[1])
  panel_in <- grid::convertHeight(grid::unit(1, "npc"), "in", valueOnly = TRUE)
  grDevices::dev.off()
  built <- ggplot2::ggplot_build(p)
  range_y <- built$layout$panel_params[[1]]$y.range
  labels <- built$data[[length(built$data)]]
  labels <- labels[labels$PANEL == 1, ]
  # A label of vjust v runs (1 - v) heights of its text (2.5 mm) above its
  # vertex.
  top <- labels$y + (1 - labels$vjust) * 2.5 / 25.4 / panel_in * diff(range_y)
  expect_true(all(top <= range_y[2]))
})

test_that("the discs of groups are drawn mixed, not sample by sample", {
  set.seed(9)
  x <- matrix(stats::rnorm(4000), 2000)
  grp <- rep(c("first", "second"), each = 1000)
  g <- kmst(x, 1)
  pts <- drawn_points(recorded_plot(plot(g, x, col = grp, legend = FALSE)))
  fill <- pts$bg
  for (part in list(1:200, 1801:2000)) {
    share <- mean(fill[part] == fill[1])
    expect_gt(share, 0.3)
    expect_lt(share, 0.7)
  }
})
