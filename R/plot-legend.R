# The legend of a picture: its entries (picture_legend(), shared with
# autoplot()) and, in base graphics, where it goes: where it hides none of
# the drawing, or, when it would hide some wherever it stood inside, or is
# tall, outside the plot region at its right, in a margin made for it, in
# columns where it is taller than the plot region.  The drawn points are
# counted once into cells (ink_bins()), so that each place tried for the
# legend costs a few look-ups.

legend_positions <- c("topright", "topleft", "bottomright", "bottomleft", "top", "bottom",
                      "right", "left", "center")

check_legend <- function(legend, call) {
  if (isFALSE(legend) || is.null(legend)) return(NULL)
  if (isTRUE(legend)) return("best")
  if (is.character(legend) && length(legend) == 1L && legend %in% legend_positions) return(legend)
  refuse(sprintf("`legend` must be TRUE (placed where it hides the fewest vertices), FALSE or one of %s, not %s",
                 paste0("\"", legend_positions, "\"", collapse = ", "), describe(legend)),
         call = call)
}

# The legend of the picture `pic` of `g`, planned before the frame is drawn:
# its entries (the arguments of legend(), from picture_legend()), where it
# goes (`where`, "best" or a keyword of legend()), its text size, and
# `outside` (legend_outside(): the margin made for it at the right of the
# plot region and its columns; NULL when it stands inside, and always when
# the limits are given).  NULL for no legend.
legend_key <- function(g, pic, legend, asp, limits_given) {
  if (is.null(legend)) return(NULL)
  leg <- picture_legend(pic, g)
  if (is.null(leg$entries)) return(NULL)
  entries <- legend_args(leg)
  cex <- 0.85
  outside <- if (identical(legend, "best") && !limits_given) {
    legend_outside(ink_points(pic), entries, leg$entries$role, cex, asp)
  }
  list(entries = entries, where = legend, cex = cex, outside = outside)
}

# The legend of a picture, shared by plot() and autoplot(): its title (the
# name of the groups, NULL without groups) and its entries, one row each:
# the text, the line drawn (colour and width; NA for none) and the disc
# drawn (fill and size; NA for none), and its role ("edges", "group" or
# "size").  Without groups the kinds of edge by
# layer; with groups each group with observations (its discs and its
# within-group edges in its colour), those without a group, the kinds of
# joining edge with the count that the edge-count statistics take; where
# places hold several observations, the sizes drawn for the smallest and
# largest count and one between (size_key_counts()).
picture_legend <- function(pic, g) {
  e <- pic$edges[pic$edges$piece == 1L, , drop = FALSE]
  rows <- list()
  add <- function(text, line = NA_character_, lwd = NA_real_, fill = NA_character_, size = NA_real_,
                  role = "edges") {
    rows[[length(rows) + 1L]] <<- data.frame(text = text, line = line, lwd = lwd, fill = fill,
                                             size = size, role = role, stringsAsFactors = FALSE)
  }
  groups <- pic$groups
  if (is.null(groups)) {
    for (kind in intersect(layer_kinds, as.character(e$kind))) {
      at <- match(kind, e$kind)
      add(layer_text(g, kind), e$colour[at], e$lwd[at])
    }
  } else {
    has <- colSums(groups$table) > 0
    G <- length(groups$levels)
    within <- e[e$kind == edge_kinds[1], , drop = FALSE]
    for (j in which(has[seq_len(G)])) {
      add(groups$levels[j], groups$col[j], if (nrow(within)) within$lwd[1] else 0.9,
          groups$col[j], 1.2, "group")
    }
    if (has[G + 1L]) add("no group (NA)", fill = missing_fill, size = 1.2, role = "group")
    jc <- pic$joining
    count <- if (jc$averaged) sprintf("%.1f", jc$count) else sprintf("%d", as.integer(round(jc$count)))
    joins <- match(edge_kinds[2], e$kind)
    add(sprintf("%s of %d edges join two groups%s", count, as.integer(jc$total),
                if (jc$averaged) " (averaged)" else ""),
        if (is.na(joins)) joining_colour else e$colour[joins],
        if (is.na(joins)) joining_width(nrow(pic$places$xy)) else e$lwd[joins])
    part <- match(edge_kinds[3], e$kind)
    if (!is.na(part)) {
      add("pairs join in part (core width: their share)", e$colour[part], e$lwd[part])
    }
    loose <- match(edge_kinds[4], e$kind)
    if (!is.na(loose)) add("edges at observations without a group", e$colour[loose], e$lwd[loose])
  }
  count <- pic$places$count
  if (max(count) > 1) {
    for (shown in size_key_counts(count)) {
      add(sprintf("%s observation%s", formatC(shown, format = "d", big.mark = ","),
                  if (shown == 1) "" else "s"),
          fill = "#7F7F7F", size = pic$size_of(shown), role = "size")
    }
  }
  list(title = if (!is.null(groups)) groups$title,
       entries = if (length(rows)) do.call(rbind, rows) else NULL)
}

# The arguments of legend() for the legend of a picture (picture_legend()).
legend_args <- function(leg) {
  e <- leg$entries
  has_disc <- !is.na(e$fill)
  rim <- ifelse(!has_disc, NA, ifelse(is.na(e$line), ifelse(e$fill == missing_fill, "#4D4D4D", "#FFFFFF"), e$line))
  out <- list(legend = e$text, col = ifelse(is.na(e$line), rim, e$line), lwd = e$lwd,
              lty = ifelse(is.na(e$line), 0, 1), pch = ifelse(has_disc, 21, NA),
              pt.bg = e$fill, pt.cex = ifelse(has_disc, e$size, 1))
  if (!is.null(leg$title)) out$title <- leg$title
  out
}

# The legend's text for the edges of a kind by layer.
layer_text <- function(g, kind) {
  if (inherits(g, "knn_graph")) return(knn_tier_text(g, kind))
  k <- attr(g, "k")
  from_layer <- attr(g, "from_layer")
  if (kind == layer_kinds[3]) return("edges (layers not recorded)")
  if (!is.null(from_layer) && from_layer > 1L) return(sprintf("layer %d", from_layer))
  if (kind == layer_kinds[1]) {
    return(if (k == 1L) "minimum spanning tree" else "first layer (the minimum spanning tree)")
  }
  if (k == 2L) "second layer" else sprintf("layers 2 to %d", k)
}

# The counts that the size key shows: the smallest and the largest count of
# the places, and, where they are far apart, a round count between them.
size_key_counts <- function(count) {
  lo <- min(count)
  hi <- max(count)
  between <- pretty(c(lo, hi), 4)
  between <- between[between > lo & between < hi & between == round(between)]
  if (hi - lo < 4 || !length(between)) return(c(lo, hi))
  c(lo, between[which.min(abs(between - (lo + hi) / 2))], hi)
}

# The points that the legend should not hide: the places, and three points
# along each piece of every edge.
ink_points <- function(pic) {
  e <- pic$edges
  along <- function(f) cbind(e$x + f * (e$xend - e$x), e$y + f * (e$yend - e$y))
  rbind(pic$places$xy, along(0.25), along(0.5), along(0.75))
}

# The number of points of `xy` under a legend box whose top left corner is
# at (left, top).
vertices_under <- function(xy, left, top, w, h) {
  sum(xy[, 1] >= left & xy[, 1] <= left + w & xy[, 2] <= top & xy[, 2] >= top - h)
}

# The points `xy` counted into `cells` by `cells` cells over the plot region
# `usr`, as the sums of the counts below and left of each cell corner, so
# that box_ink() reads the count of any block of cells at once.
ink_bins <- function(xy, usr, cells = 64L) {
  fx <- (xy[, 1] - usr[1]) / (usr[2] - usr[1])
  fy <- (xy[, 2] - usr[3]) / (usr[4] - usr[3])
  inside <- fx >= 0 & fx <= 1 & fy >= 0 & fy <= 1
  ix <- pmin(floor(fx[inside] * cells), cells - 1L) + 1L
  iy <- pmin(floor(fy[inside] * cells), cells - 1L) + 1L
  counts <- matrix(tabulate((iy - 1L) * cells + ix, cells * cells), cells)
  sums <- matrix(0, cells + 1L, cells + 1L)
  sums[-1, -1] <- t(apply(apply(counts, 2, cumsum), 1, cumsum))
  list(sums = sums, usr = usr, cells = cells)
}

# The points under each w-by-h box whose top left corner is at (left, top),
# from ink_bins(): every point of a cell that a box touches counts, so a box
# that counts none covers none.
box_ink <- function(bins, left, top, w, h) {
  usr <- bins$usr
  cells <- bins$cells
  cell <- function(v, lo, hi) pmin(pmax(floor((v - lo) / (hi - lo) * cells), 0), cells - 1) + 1
  x0 <- cell(left, usr[1], usr[2])
  x1 <- cell(left + w, usr[1], usr[2])
  y0 <- cell(top - h, usr[3], usr[4])
  y1 <- cell(top, usr[3], usr[4])
  s <- bins$sums
  s[cbind(x1 + 1, y1 + 1)] - s[cbind(x0, y1 + 1)] - s[cbind(x1 + 1, y0)] + s[cbind(x0, y0)]
}

# The top left corners of w-by-h boxes on a 21-by-21 grid over the plot
# region `usr`.
grid_corners <- function(usr, w, h) {
  dx <- (usr[2] - usr[1] - w) / 100
  dy <- (usr[4] - usr[3] - h) / 100
  expand.grid(left = seq(usr[1] + dx, usr[2] - w - dx, length.out = 21),
              top = seq(usr[4] - dy, usr[3] + h + dy, length.out = 21))
}

# Where the legend goes inside the plot: the keyword, among the eight at the
# sides and corners, whose box covers the fewest of the points `xy` (the
# first in that order among equals), or, when each of them covers some, the
# place on a grid over the plot region whose box covers fewer.  The points
# are binned once; the counts that decide are exact.  The value is the first
# argument(s) of legend().
least_covering <- function(xy, args) {
  boxes <- lapply(legend_positions[1:8], function(pos) {
    do.call(graphics::legend, c(list(pos), args, plot = FALSE))$rect
  })
  usr <- graphics::par("usr")
  w <- boxes[[1]]$w
  h <- boxes[[1]]$h
  left <- vapply(boxes, function(r) r$left, 0)
  top <- vapply(boxes, function(r) r$top, 0)
  bins <- ink_bins(xy, usr)
  binned <- box_ink(bins, left, top, w, h)
  if (any(binned == 0)) return(list(legend_positions[which(binned == 0)[1]]))
  covered <- vapply(seq_along(boxes), function(i) vertices_under(xy, left[i], top[i], w, h), 0)
  best <- list(legend_positions[which.min(covered)])
  if (min(covered) == 0 || graphics::par("xlog") || graphics::par("ylog") ||
      w >= usr[2] - usr[1] || h >= usr[4] - usr[3]) {
    return(best)
  }
  at <- grid_corners(usr, w, h)
  tried <- utils::head(order(box_ink(bins, at$left, at$top, w, h)), 12L)
  under <- vapply(tried, function(i) vertices_under(xy, at$left[i], at$top[i], w, h), 0)
  if (min(under) < min(covered)) {
    i <- tried[which.min(under)]
    best <- list(at$left[i], at$top[i])
  }
  best
}

# The plot region that plot.window() will set for the limits `xlim`, `ylim`
# in a region of `pin` inches, with aspect ratio `asp` (NA for none).
expected_usr <- function(xlim, ylim, pin, asp) {
  xr <- xlim + c(-1, 1) * 0.04 * diff(xlim)
  yr <- ylim + c(-1, 1) * 0.04 * diff(ylim)
  if (!is.na(asp) && asp > 0) {
    per_inch <- max(diff(xr) / pin[1], diff(yr) * asp / pin[2])
    xr <- mean(xr) + c(-1, 1) * per_inch * pin[1] / 2
    yr <- mean(yr) + c(-1, 1) * per_inch * pin[2] / asp / 2
  }
  c(xr, yr)
}

# TRUE where legend() sizes each column by its own text (text.width = NA,
# R 4.1.0 and later); before, every column is as wide as the widest text.
columnwise_legend <- function() getRversion() >= "4.1.0"

# The entries of a legend in the order `order` (NA for a blank entry).
padded_legend <- function(args, order) {
  blank <- list(legend = "", col = NA, lwd = NA, lty = 0, pch = NA, pt.bg = NA, pt.cex = 1)
  for (a in names(blank)) {
    v <- args[[a]][order]
    v[is.na(order)] <- blank[[a]]
    args[[a]] <- v
  }
  args
}

# The order of the entries of roles `roles` for a legend across: a column or
# more for each role (the groups, the kinds of edge, the sizes), each padded
# with blanks to the rows of the longest (at most four rows of groups), so
# that no column mixes roles.  `order` (NA for a blank) and `ncol`.
role_columns <- function(roles) {
  blocks <- split(seq_along(roles), factor(roles, unique(roles)))
  counts <- lengths(blocks)
  rows <- max(c(counts[names(counts) != "group"], min(4L, counts[names(counts) == "group"])))
  order <- unlist(lapply(blocks, function(b) c(b, rep(NA, ceiling(length(b) / rows) * rows - length(b)))),
                  use.names = FALSE)
  list(order = order, ncol = length(order) %/% rows)
}

# The layouts of a legend below the plot, for entries of roles `roles`: a
# column or more per role (role_columns()); the kinds of edge in a column of
# their own beside the other entries; and, filled column by column, one to
# as many columns as entries.  Each with its `order` (NULL for the entries'
# own) and `ncol`.
bottom_layouts <- function(roles) {
  m <- length(roles)
  edges <- which(roles == "edges")
  others <- which(roles != "edges")
  rows <- max(length(edges), length(others))
  pad <- function(v) c(v, rep(NA_integer_, rows - length(v)))
  beside <- if (length(edges) && length(others)) {
    list(list(order = c(pad(others), pad(edges)), ncol = 2L))
  }
  c(list(role_columns(roles)), beside, lapply(seq_len(m), function(k) list(order = NULL, ncol = k)))
}

# The size in inches of the legend box of `entries` at text size `cex` in
# `ncol` columns (filled column by column, as legend() fills them), sized
# before drawing from the text as legend() sizes it, with a little to spare.
legend_inches <- function(entries, cex, ncol = 1L) {
  char <- graphics::par("cin")
  m <- length(entries$legend)
  rows <- ceiling(m / ncol)
  text <- graphics::strwidth(entries$legend, units = "inches", cex = cex)
  if (!columnwise_legend()) text[] <- max(text)
  column <- vapply(split(text, ceiling(seq_len(m) / rows)), max, 0) + 4 * cex * char[1] +
    if (ncol > 1L) graphics::strwidth("mm", units = "inches", cex = cex) else 0
  title <- if (is.null(entries$title)) 0 else {
    graphics::strwidth(entries$title, units = "inches", cex = cex)
  }
  list(w = 1.05 * max(sum(column) + cex * char[1], title + 2 * cex * char[1]),
       h = 1.05 * (rows + 1 + !is.null(entries$title)) * cex * char[2])
}

# Whether the legend goes outside the plot region: when it is tall (more
# than half the plot region high, or 70% of it wide), or when, sized before drawing,
# its box would cover some of the points `xy` wherever it stood inside.
# Then where: `side`, "right" (beside the plot region, in columns where it
# is taller than the region) or "bottom" (below the axis, in the lowest of
# bottom_layouts() that fits across), whichever leaves the larger drawing; `inches`, the margin that it takes
# there; `ncol`, its columns; `order`, the order of its entries with blanks
# (padded_legend(); NULL for their own order); `cex`, its text size where
# smaller than `cex`.  NULL when it stands inside, or
# when neither margin can take it (more than half the device).
legend_outside <- function(xy, entries, roles, cex, asp) {
  pin <- graphics::par("pin")
  din <- graphics::par("din")
  asp <- if (is.null(asp)) NA_real_ else asp[1]
  xlim <- range(xy[, 1])
  ylim <- range(xy[, 2])
  box <- legend_inches(entries, cex)
  if (box$h <= 0.5 * pin[2] && box$w <= 0.7 * pin[1]) {
    if (diff(xlim) == 0 || diff(ylim) == 0) return(NULL)
    usr <- expected_usr(xlim, ylim, pin, asp)
    w <- box$w / pin[1] * diff(usr[1:2])
    h <- box$h / pin[2] * diff(usr[3:4])
    at <- rbind(grid_corners(usr, w, h),
                data.frame(left = c(usr[1], usr[2] - w), top = c(usr[4], usr[3] + h)))
    if (any(box_ink(ink_bins(xy, usr), at$left, at$top, w, h) == 0)) return(NULL)
  }
  m <- length(entries$legend)
  right_cols <- max(1L, ceiling(box$h / (0.95 * pin[2])))
  right <- list(side = "right", ncol = right_cols,
                inches = legend_inches(entries, cex, right_cols)$w + 0.1)
  # Below: the layout across that fits the device's width and is the
  # lowest, in text a tenth smaller if need be.
  bottom <- NULL
  for (size in c(cex, 0.9 * cex)) for (layout in bottom_layouts(roles)) {
    laid <- if (is.null(layout$order)) entries else padded_legend(entries, layout$order)
    fit <- legend_inches(laid, size, layout$ncol)
    if (fit$w <= 0.98 * din[1] && (is.null(bottom) || fit$h + 0.05 < bottom$inches)) {
      bottom <- list(side = "bottom", ncol = layout$ncol, order = layout$order, cex = size,
                     inches = fit$h + 0.05)
    }
  }
  # The size of the drawing each leaves: the vertices' ranges at aspect
  # `asp` in the plot region that remains, or that region's area.
  drawing <- function(choice) {
    if (is.null(choice) || choice$inches > 0.5 * din[if (choice$side == "right") 1 else 2]) {
      return(-Inf)
    }
    left <- pin - if (choice$side == "right") c(choice$inches, 0) else c(0, choice$inches)
    if (any(left <= 0)) return(-Inf)
    if (is.na(asp) || diff(xlim) == 0 || diff(ylim) == 0) return(prod(left))
    scale <- min(left[1] / diff(xlim), left[2] / (diff(ylim) * asp))
    scale^2 * diff(xlim) * diff(ylim) * asp
  }
  size <- c(drawing(right), drawing(bottom))
  if (all(size == -Inf)) return(NULL)
  list(right, bottom)[[which.max(size)]]
}
