# The legend of a picture: its entries (picture_legend(), shared with
# autoplot()) and, in base graphics, where it goes (where it hides the least
# of the drawing, with room made beside it when it would hide some wherever
# it stood).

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
# goes (`where`, "best" or a keyword of legend()), its text size and the
# limits that make room for it beside the drawing (`room`, legend_room();
# NULL when none is needed or the limits are given).  NULL for no legend.
legend_key <- function(g, pic, legend, asp, limits_given) {
  if (is.null(legend)) return(NULL)
  leg <- picture_legend(pic, g)
  if (is.null(leg$entries)) return(NULL)
  entries <- legend_args(leg)
  cex <- 0.85
  room <- if (identical(legend, "best") && !limits_given) {
    legend_room(ink_points(pic), entries, cex, asp)
  }
  list(entries = entries, where = legend, cex = cex, room = room)
}

# The legend of a picture, shared by plot() and autoplot(): its title (the
# name of the groups, NULL without groups) and its entries, one row each:
# the text, the line drawn (colour and width; NA for none) and the disc
# drawn (fill and size; NA for none), and its role ("edges", "group" or
# "size").  Without groups the kinds of edge by
# layer; with groups each group with observations (its discs and its
# within-group edges in its colour), those without a group, the kinds of
# joining edge with the count that the edge-count statistics take; the
# sizes of the smallest and largest place when sizes differ.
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
      add("part of the pairs join (core width: the share)", e$colour[part], e$lwd[part])
    }
    loose <- match(edge_kinds[4], e$kind)
    if (!is.na(loose)) add("edges at observations without a group", e$colour[loose], e$lwd[loose])
  }
  count <- pic$places$count
  if (max(count) > 1) {
    ends <- c(which.min(count), which.max(count))
    size <- pic$discs$size[!duplicated(pic$discs$place)][ends]
    for (i in 1:2) {
      add(sprintf("%s observation%s", format(count[ends[i]]), if (count[ends[i]] == 1) "" else "s"),
          fill = "#7F7F7F", size = size[i], role = "size")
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

# The points that the legend should not hide: the places, and three points
# along each piece of every edge.
ink_points <- function(pic) {
  e <- pic$edges
  along <- function(f) cbind(e$x + f * (e$xend - e$x), e$y + f * (e$yend - e$y))
  rbind(pic$places$xy, along(0.25), along(0.5), along(0.75))
}

# The number of vertices under a legend box whose top left corner is at
# (left, top).
vertices_under <- function(xy, left, top, w, h) {
  sum(xy[, 1] >= left & xy[, 1] <= left + w & xy[, 2] <= top & xy[, 2] >= top - h)
}

# The top left corner, on a grid over the plot region `usr`, of the w-by-h
# box that covers the fewest vertices, with that number.
grid_place <- function(xy, usr, w, h) {
  dx <- (usr[2] - usr[1] - w) / 100
  dy <- (usr[4] - usr[3] - h) / 100
  at <- expand.grid(left = seq(usr[1] + dx, usr[2] - w - dx, length.out = 21),
                    top = seq(usr[4] - dy, usr[3] + h + dy, length.out = 21))
  under <- mapply(vertices_under, at$left, at$top, MoreArgs = list(xy = xy, w = w, h = h))
  i <- which.min(under)
  list(left = at$left[i], top = at$top[i], under = under[i])
}

# Where the legend goes: the keyword, among the eight at the sides and
# corners, whose box covers the fewest vertices (the first in that order
# among equals), or, when each of them covers some, the place on a grid over
# the plot region whose box covers fewer.  The value is the first argument(s)
# of legend().
least_covering <- function(xy, args) {
  boxes <- lapply(legend_positions[1:8], function(pos) {
    do.call(graphics::legend, c(list(pos), args, plot = FALSE))$rect
  })
  covered <- vapply(boxes, function(r) vertices_under(xy, r$left, r$top, r$w, r$h), 0)
  best <- list(legend_positions[which.min(covered)])
  usr <- graphics::par("usr")
  w <- boxes[[1]]$w
  h <- boxes[[1]]$h
  if (min(covered) == 0 || graphics::par("xlog") || graphics::par("ylog") ||
      w >= usr[2] - usr[1] || h >= usr[4] - usr[3]) {
    return(best)
  }
  on_grid <- grid_place(xy, usr, w, h)
  if (on_grid$under < min(covered)) best <- list(on_grid$left, on_grid$top)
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

# Room for the legend outside the vertices: when the legend's box, sized
# before drawing from the text in inches, would cover vertices wherever it
# stands, the limits that add a band at the right or at the top as large as
# the box (whichever shrinks the drawing less).  NULL when no room is
# needed.  A guess made before the frame is drawn: the legend is then placed
# exactly by least_covering().
legend_room <- function(xy, entries, cex, asp) {
  pin <- graphics::par("pin")
  line <- cex * graphics::par("cin")[2]
  w_in <- 1.05 * (max(graphics::strwidth(entries$legend, units = "inches", cex = cex)) +
                    5 * cex * graphics::par("cin")[1])
  h_in <- 1.05 * (length(entries$legend) + 1 + !is.null(entries$title)) * line
  if (w_in >= pin[1] || h_in >= pin[2]) return(NULL)
  xlim <- range(xy[, 1])
  ylim <- range(xy[, 2])
  if (diff(xlim) == 0 || diff(ylim) == 0) return(NULL)
  asp <- if (is.null(asp)) NA_real_ else asp[1]
  fits <- function(xlim, ylim) {
    usr <- expected_usr(xlim, ylim, pin, asp)
    w <- w_in / pin[1] * diff(usr[1:2])
    h <- h_in / pin[2] * diff(usr[3:4])
    list(under = grid_place(xy, usr, w, h)$under, w = w, h = h, usr = usr)
  }
  now <- fits(xlim, ylim)
  if (now$under == 0) return(NULL)
  wider <- list(xlim = c(xlim[1], xlim[2] + now$w * 1.05), ylim = ylim)
  taller <- list(xlim = xlim, ylim = c(ylim[1], ylim[2] + now$h * 1.05))
  for (step in 1:3) {
    fw <- fits(wider$xlim, wider$ylim)
    ft <- fits(taller$xlim, taller$ylim)
    if (fw$under == 0 || ft$under == 0) break
    wider$xlim[2] <- wider$xlim[2] + fw$w * 0.5
    taller$ylim[2] <- taller$ylim[2] + ft$h * 0.5
  }
  # The share of the plot region that the vertices' range keeps: the larger,
  # the larger the drawing.
  share <- function(f) diff(xlim) / diff(f$usr[1:2]) * diff(ylim) / diff(f$usr[3:4])
  choices <- list(list(lim = wider, fit = fw), list(lim = taller, fit = ft))
  choices <- choices[vapply(choices, function(ch) ch$fit$under == 0, NA)]
  if (!length(choices)) return(NULL)
  choices[[which.max(vapply(choices, function(ch) share(ch$fit), 0))]]$lim
}
