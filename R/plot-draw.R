# Drawing the picture of a "kmst" graph (kmst_picture()) in base graphics:
# the frame, the edges by lines(), the discs of the places, their labels and
# the legend; and the title.

# The edges of a picture (edge_frame()), in its row order: one segment per
# piece in its colour and width, then the cores of the edges whose pairs
# join two groups in part.
draw_kmst_edges <- function(edges, ...) {
  if (!nrow(edges)) return(invisible(NULL))
  graphics::segments(edges$x, edges$y, edges$xend, edges$yend, col = edges$colour,
                     lwd = edges$lwd, ...)
  cored <- edges$core > 0
  if (any(cored)) {
    e <- edges[cored, , drop = FALSE]
    graphics::segments(e$x, e$y, e$xend, e$yend, col = e$core_colour, lwd = e$core, ...)
  }
  invisible(NULL)
}

# The discs of a picture (disc_frame()) in row order: with groups filled
# circles with a white rim (hollow ones, rimmed in grey, for observations
# without a group); without groups the symbol `pch` in the vertex colour.
draw_kmst_discs <- function(discs, grouped, pch) {
  if (grouped) {
    rim <- ifelse(discs$fill == missing_fill, "#4D4D4D", "#FFFFFF")
    graphics::points(discs$x, discs$y, pch = 21, bg = discs$fill, col = rim, cex = discs$size,
                     lwd = 0.6)
  } else {
    graphics::points(discs$x, discs$y, pch = pch, col = discs$fill, bg = discs$fill,
                     cex = discs$size)
  }
}

# The default title: what the graph is and its size.  A graph of one layer
# is a minimum spanning tree; a later layer taken alone is a spanning tree
# and says which layer it is.
kmst_title <- function(g) {
  if (inherits(g, "knn_graph")) return(knn_title(g))
  n <- attr(g, "n")
  vertex <- attr(g, "vertex")
  from_layer <- attr(g, "from_layer")
  what <- if (!is.null(from_layer) && from_layer > 1L) {
    sprintf("spanning tree, layer %d of a k-MST graph", from_layer)
  } else if (attr(g, "k") == 1L) {
    "minimum spanning tree"
  } else {
    sprintf("%d-MST graph", attr(g, "k"))
  }
  size <- if (is.null(vertex)) sprintf("%d vertices", n) else {
    sprintf("%d distinct values of %d observations", n, length(vertex))
  }
  sprintf("%s: %s, %d edge%s", what, size, nrow(g), if (nrow(g) == 1L) "" else "s")
}

# Draws the picture `pic` of the graph `g`: the frame (within the limits
# `room` when the legend's key makes room beside the drawing; NULL keeps the
# plot's own, or those given in `...`), the edges handed to lines() with the
# picture's groups (and `d`, as plot() was given it), the discs and the
# labels.
draw_kmst <- function(g, pic, d, edge_col, lwd, pch, main, xlab, ylab, asp, room, ...) {
  ink <- ink_points(pic)
  frame <- function(...) {
    graphics::plot(ink, type = "n", asp = asp, xlab = xlab, ylab = ylab, main = wrapped(main), ...)
  }
  if (is.null(room)) frame(...) else frame(xlim = room$xlim, ylim = room$ylim, ...)
  graphics::lines(g, pic$xy, d = d, col = edge_col, lwd = lwd, groups = pic$groups$factor)
  draw_kmst_discs(pic$discs, !is.null(pic$groups), pch)
  if (!is.null(pic$labels)) {
    graphics::text(pic$xy, labels = pic$labels, pos = 3, offset = 0.3, cex = 0.7)
  }
}

# Draws the legend `key` (legend_key()) over the picture `pic`: at its
# keyword, or, for "best", where it hides the least of the drawing.
draw_legend <- function(key, pic) {
  args <- c(key$entries, list(bg = "#FFFFFFD9", box.col = "grey60", inset = 0.01, cex = key$cex))
  where <- if (identical(key$where, "best")) least_covering(ink_points(pic), args) else list(key$where)
  do.call(graphics::legend, c(where, args))
}

# A title too wide for the device on two lines, broken after its colon.
wrapped <- function(main) {
  if (!is.character(main) || length(main) != 1L || !grepl(": ", main, fixed = TRUE)) return(main)
  wide <- graphics::strwidth(main, units = "inches", cex = graphics::par("cex.main"),
                             font = graphics::par("font.main"))
  if (wide <= graphics::par("din")[1] * 0.95) return(main)
  sub(": ", ":\n", main, fixed = TRUE)
}
