# plot() and lines() of a "kmst" graph: the edges over the positions of the
# vertices, the first layer set apart, vertices coloured by group.

# Vertex positions for drawing: from a dist object by classical scaling,
# from observations with more than two columns by their first two principal
# components, or a two-column layout as it is.
kmst_layout <- function(g, y, call) {
  n <- attr(g, "n")
  if (inherits(y, "dist")) {
    size <- dist_size(y, "y", fun = NULL, call = call)
    if (size != n) {
      argument_error(sprintf("`y` holds the distances of %d observations, but the graph has %d vertices",
                             size, n), call = call)
    }
    xy <- stats::cmdscale(y, k = min(2L, n - 1L))
    labs <- c("first principal coordinate", "second principal coordinate")
  } else {
    xy <- as_observations(y, "y", call = call)
    if (nrow(xy) != n) {
      argument_error(sprintf(
        "`y` must give the position of each of the %d vertices (one row per vertex), not %s",
        n, describe(y)), call = call)
    }
    check_finite_rows(xy, "y", mend = "drop those vertices from the graph or give them positions",
                      call = call)
    if (ncol(xy) > 2L) {
      xy <- stats::prcomp(xy)$x
      labs <- c("first principal component", "second principal component")
    } else {
      labs <- or_else(colnames(xy), c("", ""))
    }
  }
  xy <- unname(as.matrix(xy))
  if (ncol(xy) < 2L) xy <- cbind(xy, matrix(0, nrow(xy), 2L - ncol(xy)))
  list(xy = xy[, 1:2, drop = FALSE], xlab = labs[1], ylab = or_else(labs[2], ""))
}

# Which edges belong to the first layer: 1 for the first layer, 2 for later
# ones, NA where that is not known.  Without a recorded layer, the graph's
# own distances `d` give the first layer: it is the minimum spanning tree.
edge_tiers <- function(g, d, call) {
  m <- nrow(g)
  layer <- kmst_layer(g)
  if (!is.null(layer)) return(ifelse(layer == 1L, 1L, 2L))
  if (is.null(d)) return(rep(NA_integer_, m))
  if (identical(attr(g, "ties"), "random")) {
    argument_error(paste0(
      "`d` cannot give the first layer of a graph built with ties = \"random\": ",
      "build the graph with layers = TRUE, or leave `d` out"), call = call)
  }
  n <- attr(g, "n")
  size <- dist_size(d, "d", fun = NULL, call = call)
  if (size != n) {
    argument_error(sprintf("`d` holds the distances of %d observations, but the graph has %d vertices",
                           size, n), call = call)
  }
  tree <- tryCatch(mst_edges(d, 1L, ties = "fixed"), error = function(e) {
    e$call <- call
    stop(e)
  })
  in_tree <- edge_keys(g, n) %in% edge_keys(tree, n)
  if (sum(in_tree) != n - 1L) {
    argument_error(paste0("`d` cannot be the distances the graph was built from: ",
                          "its minimum spanning tree is not part of the graph"), call = call)
  }
  ifelse(in_tree, 1L, 2L)
}

draw_kmst_edges <- function(g, xy, which, col, lwd, ...) {
  col <- rep_len(col, 2L)
  lwd <- rep_len(lwd, 2L)
  a <- g[, 1]
  b <- g[, 2]
  # Later layers first, so that the first layer lies on top; unknown layers
  # in the first colour at the thinner width.
  for (s in list(list(which %in% 2L, col[2], lwd[2]), list(is.na(which), col[1], lwd[2]),
                 list(which %in% 1L, col[1], lwd[1]))) {
    on <- s[[1]]
    if (any(on)) {
      graphics::segments(xy[a[on], 1], xy[a[on], 2], xy[b[on], 1], xy[b[on], 2],
                         col = s[[2]], lwd = s[[3]], ...)
    }
  }
}

legend_positions <- c("bottomright", "bottom", "bottomleft", "left", "topleft", "top",
                      "topright", "right", "center")

# Colours of the vertices: one colour, one per vertex, or a factor of groups
# (coloured from a palette that colour-blind readers can tell apart, and
# named in the legend).
vertex_colours <- function(col, n, call) {
  if (is.factor(col) && length(col) == n) {
    palette <- c("#D55E00", "#009E73", "#CC79A7", "#56B4E9", "#E69F00", "#0072B2",
                 "#F0E442", "#000000")
    group_col <- rep_len(palette, nlevels(col))
    return(list(col = group_col[as.integer(col)], groups = levels(col), group_col = group_col))
  }
  if (!(is.atomic(col) && !is.factor(col) && length(col) %in% c(1L, n))) {
    argument_error(sprintf(paste0(
      "`col` gives the colours of the vertices: one colour, one per vertex (%d) or a factor ",
      "of groups, not %s; the colours of the edges are `edge.col`"), n, describe(col)),
      call = call)
  }
  list(col = col, groups = NULL)
}

# Text at the vertices: FALSE for none, TRUE for the graph's labels (or the
# vertex numbers), or one string per vertex.
vertex_labels <- function(labels, g, call) {
  n <- attr(g, "n")
  if (isFALSE(labels) || is.null(labels)) return(NULL)
  if (isTRUE(labels)) return(or_else(attr(g, "labels"), as.character(seq_len(n))))
  if (is.atomic(labels) && length(labels) == n) return(as.character(labels))
  argument_error(sprintf(paste0(
    "`labels` must be TRUE (the graph's labels), FALSE or one label per vertex (%d), not %s"),
    n, describe(labels)), call = call)
}

check_legend <- function(legend, call) {
  if (isFALSE(legend) || is.null(legend)) return(NULL)
  if (isTRUE(legend)) return("bottomleft")
  if (is.character(legend) && length(legend) == 1L && legend %in% legend_positions) return(legend)
  argument_error(sprintf("`legend` must be FALSE or one of %s, not %s",
                         paste0("\"", legend_positions, "\"", collapse = ", "), describe(legend)),
                 call = call)
}

plot.kmst <- function(x, y, d = NULL, col = "grey25", edge.col = c("#0072B2", "#E69F00"),
                      lwd = c(1.6, 0.8), pch = 19, cex = 0.4, labels = FALSE,
                      legend = "bottomleft", main, xlab = NULL, ylab = NULL, asp = 1,
                      vertex.col = NULL, ...) {
  call <- sys.call()
  if (missing(y)) {
    argument_error(paste0(
      "plot() of a \"kmst\" graph needs the positions of its vertices: plot(g, y) with y ",
      "the observations (one row per vertex), a two-column layout or the \"dist\" object"),
      call = call)
  }
  n <- attr(x, "n")
  lay <- kmst_layout(x, y, call)
  vc <- vertex_colours(if (!is.null(vertex.col)) vertex.col else col, n, call)
  text_at <- vertex_labels(labels, x, call)
  legend <- check_legend(legend, call)
  which <- edge_tiers(x, d, call)
  k <- attr(x, "k")
  # An explicit main = NULL draws no title, as in base graphics.
  if (missing(main)) main <- sprintf("%d-MST graph: %d vertices, %d edges", k, n, nrow(x))
  graphics::plot(lay$xy, type = "n", asp = asp, xlab = or_else(xlab, lay$xlab),
                 ylab = or_else(ylab, lay$ylab), main = main, ...)
  draw_kmst_edges(x, lay$xy, which, edge.col, lwd)
  graphics::points(lay$xy, pch = pch, cex = cex, col = vc$col)
  if (!is.null(text_at)) graphics::text(lay$xy, labels = text_at, pos = 3, offset = 0.3, cex = 0.7)
  if (!is.null(legend)) {
    edge_col <- rep_len(edge.col, 2L)
    edge_lwd <- rep_len(lwd, 2L)
    known <- !anyNA(which)
    from_layer <- attr(x, "from_layer")
    if (!nrow(x)) {
      text <- character(0)
    } else if (!known) {
      text <- "edges (layers not recorded)"
      edge_col <- edge_col[1]
      edge_lwd <- edge_lwd[2]
    } else if (!is.null(from_layer) && from_layer > 1L) {
      text <- sprintf("layer %d", from_layer)
      edge_col <- edge_col[2]
      edge_lwd <- edge_lwd[2]
    } else {
      text <- if (k == 1L) "minimum spanning tree" else {
        c("first layer (the minimum spanning tree)",
          if (k == 2L) "second layer" else sprintf("layers 2 to %d", k))
      }
      edge_col <- edge_col[seq_along(text)]
      edge_lwd <- edge_lwd[seq_along(text)]
    }
    groups <- vc$groups
    if (length(text) || length(groups)) {
      graphics::legend(legend, legend = c(text, groups), bty = "n",
                       col = c(edge_col[seq_along(text)], vc$group_col),
                       lwd = c(edge_lwd[seq_along(text)], rep(NA, length(groups))),
                       pch = c(rep(NA, length(text)), rep_len(pch, 1L)[rep(1L, length(groups))]))
    }
  }
  invisible(lay$xy)
}

lines.kmst <- function(x, y, d = NULL, col = c("#0072B2", "#E69F00"), lwd = c(1.6, 0.8), ...) {
  call <- sys.call()
  if (missing(y)) {
    argument_error(paste0(
      "lines() of a \"kmst\" graph needs the positions of its vertices: lines(g, y), ",
      "with y as in plot(g, y)"), call = call)
  }
  lay <- kmst_layout(x, y, call)
  draw_kmst_edges(x, lay$xy, edge_tiers(x, d, call), col, lwd, ...)
  invisible(lay$xy)
}
