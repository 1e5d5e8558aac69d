# Drawing the picture of a "kmst" graph (kmst_picture()) in base graphics:
# the frame, the edges, the discs of the places, their labels and the
# legend; and the title.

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
                     lwd = rim_width(length(unique(discs$place))))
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

# Draws the picture `pic`: the frame (in a plot region narrowed by `outside`
# for a legend that stands beside it or below it, restored before the next
# plot; limits given in `...` are the plot's own), the picture's edges, the
# discs and the labels.
draw_kmst <- function(pic, pch, main, xlab, ylab, asp, outside, ...) {
  restore <- if (!is.null(outside)) widen_margin(outside$side, outside$inches)
  # Set back at once if the frame fails (arguments in `...` it refuses).
  if (!is.null(restore)) on.exit(restore())
  graphics::plot(ink_points(pic), type = "n", asp = asp, xlab = xlab, ylab = ylab,
                 main = wrapped(main), ...)
  if (!is.null(restore)) {
    on.exit()
    setHook("before.plot.new", restore)
  }
  draw_kmst_edges(pic$edges)
  draw_kmst_discs(pic$discs, !is.null(pic$groups), pch)
  if (!is.null(pic$labels)) draw_labels(pic)
}

# The margin at the `side` ("right" or "bottom") of the plot about to be
# drawn widened by `inches`, for a legend there.  The margin stays while
# the plot is open, so that lines(), points() and text() still add to it
# where it is drawn; the value is the hook, for "before.plot.new" once the
# plot has started, that sets it back as it was when the next plot starts on
# this device (unless it was changed meanwhile) and removes itself.  A
# margin that an earlier plot widened is set back first.
widen_margin <- function(side, inches) {
  for (h in getHook("before.plot.new")) if (isTRUE(attr(h, "zTal_margin"))) h()
  old <- graphics::par("mai")
  wide <- old + inches * (c("bottom", "left", "top", "right") == side)
  graphics::par(mai = wide)
  device <- grDevices::dev.cur()
  restore <- function() {
    left <- Filter(function(h) !identical(h, restore), getHook("before.plot.new"))
    setHook("before.plot.new", if (length(left)) left, "replace")
    if (grDevices::dev.cur() == device && isTRUE(all.equal(graphics::par("mai"), wide))) {
      graphics::par(mai = old)
    }
  }
  attr(restore, "zTal_margin") <- TRUE
  restore
}

# The labels of a picture, one at each place's vertices: above its disc,
# clear of it, or below where the plot region ends above it, moved inwards
# where it would run past a side, on a white ground that the edges do not
# cross.
draw_labels <- function(pic) {
  usr <- graphics::par("usr")
  cex <- 0.7
  lab <- pic$labels
  x <- pic$xy[, 1]
  y <- pic$xy[, 2]
  # The radius of each vertex's disc (the outer one of its place) in user
  # units of y: a disc of size s (pch 21) is 0.22 s points of text across
  # in radius.
  outer <- pic$discs[!duplicated(pic$discs$place), , drop = FALSE]
  size <- outer$size[match(pic$places$place, outer$place)]
  inch_y <- diff(usr[3:4]) / graphics::par("pin")[2]
  radius <- 0.22 * size * graphics::par("cex") * graphics::par("ps") / 72 * inch_y
  w <- graphics::strwidth(lab, cex = cex)
  h <- graphics::strheight(lab, cex = cex)
  gap <- 0.35 * h
  bottom <- y + radius + gap
  below <- bottom + h > usr[4]
  bottom[below] <- (y - radius - gap - h)[below]
  left <- pmin(pmax(x - w / 2, usr[1]), usr[2] - w)
  pad <- 0.15 * h
  shown <- !is.na(lab) & nzchar(lab)
  graphics::rect((left - pad)[shown], (bottom - pad)[shown], (left + w + pad)[shown],
                 (bottom + h + pad)[shown], col = "#FFFFFFB3", border = NA)
  graphics::text(left[shown], bottom[shown], labels = lab[shown], adj = c(0, 0), cex = cex)
}

# Draws the legend `key` (legend_key()) over the picture `pic`: outside the
# plot region, at its right or below its axis, where legend_key() made room
# there; at its keyword; or, for "best", where it hides the least of the
# drawing.
draw_legend <- function(key, pic) {
  args <- c(key$entries, list(bg = "#FFFFFFD9", box.col = "grey60", cex = key$cex))
  out <- key$outside
  if (!is.null(out)) {
    if (!is.null(out$order)) args <- padded_legend(args, out$order)
    if (!is.null(out$cex)) args$cex <- out$cex
    usr <- graphics::par("usr")
    per_inch <- c(diff(usr[1:2]), diff(usr[3:4])) / graphics::par("pin")
    at <- if (out$side == "right") {
      list(usr[2] + 0.1 * per_inch[1], usr[4])
    } else {
      # Below the axis and its label: as far below the plot region as its
      # margin was before the legend widened it.
      list(mean(usr[1:2]), usr[3] - (graphics::par("mai")[1] - out$inches) * per_inch[2],
           xjust = 0.5)
    }
    if (columnwise_legend() && out$ncol > 1L) args$text.width <- column_widths(args, out$ncol)
    return(do.call(graphics::legend, c(at, args, list(ncol = out$ncol, xpd = NA))))
  }
  args$inset <- 0.01
  where <- if (identical(key$where, "best")) least_covering(ink_points(pic), args) else list(key$where)
  do.call(graphics::legend, c(where, args))
}

# The text widths of the columns of a legend of `ncol` columns, filled
# column by column (as legend() fills them), with room between columns.
column_widths <- function(args, ncol) {
  m <- length(args$legend)
  text <- graphics::strwidth(args$legend, cex = args$cex)
  column <- vapply(split(text, ceiling(seq_len(m) / ceiling(m / ncol))), max, 0)
  column + graphics::strwidth("mm", cex = args$cex)
}

# A title too wide for the figure on two lines, broken after its colon: it
# is centred on the plot region, which a legend beside it narrows.
wrapped <- function(main) {
  if (!is.character(main) || length(main) != 1L || !grepl(": ", main, fixed = TRUE)) return(main)
  wide <- graphics::strwidth(main, units = "inches", cex = graphics::par("cex.main"),
                             font = graphics::par("font.main"))
  mai <- graphics::par("mai")
  if (wide <= 0.95 * (graphics::par("pin")[1] + 2 * min(mai[2], mai[4]))) return(main)
  sub(": ", ":\n", main, fixed = TRUE)
}
