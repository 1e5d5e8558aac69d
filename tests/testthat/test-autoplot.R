# autoplot() and fortify() of a "kmst" graph: the picture that plot() draws,
# as ggplot2 layers of plain segments and points, checked by their data.

# The texts of the guide of the scale `aes` of a ggplot, each on one line.
guide_texts <- function(p, aes) gsub("\n", " ", p$scales$get_scales(aes)$labels, fixed = TRUE)

test_that("autoplot() draws the data plot() draws: every edge and vertex, groups, layers, counts", {
  skip_if_not_installed("ggplot2")
  g <- kmst(arrests, 3, layers = TRUE)
  set.seed(5)
  grp <- sample(c("a", "b", "c"), 50, replace = TRUE)
  p <- ggplot2::autoplot(g, arrests, col = grp)
  expect_s3_class(p, "ggplot")
  built <- ggplot2::ggplot_build(p)
  edges <- ggplot2::fortify(g, arrests, col = grp)
  vertices <- ggplot2::fortify(g, arrests, col = grp, part = "vertices")
  # The edges layer: every edge once, at plot()'s positions and colours.
  drawn <- built$data[[1]]
  expect_equal(drawn$x, edges$x)
  expect_equal(drawn$yend, edges$yend)
  expect_identical(drawn$colour, edges$colour)
  per <- picture_edges(edges)
  expect_setequal(per$edge, seq_len(nrow(g)))
  expect_identical(per$layer[order(per$edge)], attr(g, "layer"))
  rec <- recorded_plot(plot(g, arrests, col = grp, legend = FALSE))
  seg <- primitive_calls(rec$calls, "C_segments")[[1]][[2]]
  expect_equal(edges$x, seg[[2]])
  expect_identical(edges$colour, seg[[6]])
  # The vertices: one row each, with its group; the discs drawn are theirs,
  # one per vertex, in plot()'s order (the groups mixed).
  expect_identical(vertices$vertex, 1:50)
  expect_identical(vertices$group, grp)
  discs <- ggplot2::fortify(g, arrests, col = grp, part = "discs")
  expect_setequal(discs$place, 1:50)
  expect_equal(built$data[[2]]$x, vertices$x[discs$place])
  expect_equal(built$data[[2]]$x, drawn_points(rec)$x)
  # The joining edges and their count, as plot()'s legend has it.
  a <- grp[g[, 1]]
  b <- grp[g[, 2]]
  joins <- sum(a != b)
  label <- sprintf("%d of %d edges join two groups", joins, nrow(g))
  expect_identical(sum(per$kind == "joins two groups"), joins)
  expect_true(label %in% guide_texts(p, "colour"))
  expect_true(label %in% texts(plot(g, arrests, col = grp)))
  expect_identical(p$scales$get_scales("fill")$name, "grp")
  # Faceted by layer, each panel holds that layer's edges.
  faceted <- ggplot2::ggplot_build(p + ggplot2::facet_wrap(~layer))$data[[1]]
  expect_identical(as.vector(table(faceted$PANEL)), as.vector(table(edges$layer)))
  expect_identical(as.vector(table(per$layer)), rep(49L, 3))
})

test_that("autoplot() over distinct values draws the shares and the averaged count of plot()", {
  skip_if_not_installed("ggplot2")
  y <- as.numeric(datasets::discoveries)
  era <- ifelse(seq_along(y) <= 73, "1860-1932", "1933-1959")
  g <- kmst(y, 3, distinct = TRUE)
  p <- ggplot2::autoplot(g, y, col = era)
  discs <- ggplot2::fortify(g, y, col = era, part = "discs")
  tab <- group_counts(g, era)
  # A disc per group present at each vertex, its count that group's.
  expect_identical(nrow(discs), sum(tab > 0))
  expect_identical(as.integer(discs$count), as.integer(tab[cbind(discs$place,
                                                                 match(discs$group, colnames(tab)))]))
  expect_identical(as.vector(tapply(discs$count, discs$place, sum)), attr(g, "counts"))
  edges <- ggplot2::fortify(g, y, col = era)
  p_share <- tab / rowSums(tab)
  share <- 1 - rowSums(p_share[g[, 1], ] * p_share[g[, 2], ])
  first <- edges[edges$piece == 1L, ]
  expect_equal(first$share[order(first$edge)], share)
  labels <- guide_texts(p, "colour")
  legend_text <- texts(plot(g, y, col = era))
  joining <- grep("join two groups", legend_text, value = TRUE)
  expect_length(joining, 1L)
  expect_true(joining %in% labels)
  # Arcs: the pieces of every edge, above the value axis.
  expect_identical(nrow(ggplot2::ggplot_build(p)$data[[1]]), 16L * nrow(g))
})

test_that("fortify() and autoplot() refuse what plot() refuses, from the user's call", {
  skip_if_not_installed("ggplot2")
  g <- kmst(arrests, 2)
  cases <- list(
    list(quote(ggplot2::autoplot(g)), paste0(
      "autoplot() of a \"kmst\" graph needs the positions of its vertices: autoplot(g, y), ",
      "with y as in plot(g, y)")),
    list(quote(ggplot2::fortify(g, arrests, part = "nodes")),
         "`part` must be one of \"edges\", \"vertices\", \"discs\", not \"nodes\""),
    list(quote(ggplot2::autoplot(g, arrests[-1, ])), paste0(
      "`y` must give the position of each of the 50 vertices (one row per vertex), ",
      "not a 49 x 4 numeric matrix"))
  )
  expect_refusals(cases)
})
