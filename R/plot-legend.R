# The legend of plot(): its entries and where it goes (where it hides the
# fewest vertices, with room made beside them when it would hide some
# wherever it stood).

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
# its entries (legend_entries()), where it goes (`where`, "best" or a
# keyword of legend()), its text size and the limits that make room for it
# beside the vertices (`room`, legend_room(); NULL when none is needed or
# the limits are given).  NULL for no legend.
legend_key <- function(g, pic, legend, pch, asp, limits_given) {
  if (is.null(legend)) return(NULL)
  entries <- legend_entries(edge_entries(g, pic$edges, pic$groups), pic$groups, pic$sizes, pch)
  if (!length(entries$legend)) return(NULL)
  cex <- 0.85
  room <- if (identical(legend, "best") && !limits_given) legend_room(pic$xy, entries, cex, asp)
  list(entries = entries, where = legend, cex = cex, room = room)
}

# The entries of the legend: kinds of edge (with their colours and widths),
# then groups and vertex sizes (with their symbols).
legend_entries <- function(edges, groups, sizes, pch) {
  pch <- rep_len(pch, 1L)
  pts <- list(text = character(0), col = character(0), pt.cex = numeric(0))
  if (!is.null(groups)) {
    shown <- sort(unique(groups$code))
    shown <- shown[shown > 0L]
    pts$text <- groups$levels[shown]
    pts$col <- groups$col[shown]
    if (any(groups$code == -1L)) {
      pts$text <- c(pts$text, "mixed")
      pts$col <- c(pts$col, mixed_colour)
    }
    if (any(groups$code == 0L)) {
      pts$text <- c(pts$text, "missing")
      pts$col <- c(pts$col, missing_colour)
    }
    pts$pt.cex <- rep(1, length(pts$text))
  }
  if (!is.null(sizes$counts)) {
    cnt <- sizes$counts
    pts$text <- c(pts$text, sprintf("%d observation%s", cnt, ifelse(cnt == 1, "", "s")))
    pts$col <- c(pts$col, "grey40", "grey40")
    pts$pt.cex <- c(pts$pt.cex, sizes$count_cex)
  }
  ne <- length(edges$text)
  np <- length(pts$text)
  list(legend = c(edges$text, pts$text), col = c(edges$col, pts$col),
       lwd = c(edges$lwd, rep(NA, np)), pch = c(rep(NA, ne), rep(pch, np)),
       pt.cex = c(rep(1, ne), pts$pt.cex))
}

# The kinds of edge for the legend, from the edges of a picture
# (edge_picture()): by layer, or, with groups, the edges that join two groups
# and the others, with their numbers.
edge_entries <- function(g, edges, groups) {
  if (is.null(groups)) return(layer_entries(g, edges$tier, edges$col, edges$lwd))
  joins <- sum(edges$tier == 1L)
  others <- nrow(g) - joins
  list(text = c(sprintf("%d edge%s join%s two groups", joins, if (joins == 1L) "" else "s",
                        if (joins == 1L) "s" else ""),
                sprintf("%d other edge%s", others, if (others == 1L) "" else "s")),
       col = edges$col, lwd = edges$lwd)
}

# The kinds of edge for the legend when edges are drawn by layer.
layer_entries <- function(g, tier, edge_col, edge_lwd) {
  k <- attr(g, "k")
  from_layer <- attr(g, "from_layer")
  if (!nrow(g)) return(list(text = character(0), col = character(0), lwd = numeric(0)))
  if (anyNA(tier)) return(list(text = "edges (layers not recorded)", col = edge_col[1],
                                lwd = edge_lwd[2]))
  if (!is.null(from_layer) && from_layer > 1L) {
    return(list(text = sprintf("layer %d", from_layer), col = edge_col[2], lwd = edge_lwd[2]))
  }
  text <- if (k == 1L) "minimum spanning tree" else {
    c("first layer (the minimum spanning tree)",
      if (k == 2L) "second layer" else sprintf("layers 2 to %d", k))
  }
  list(text = text, col = edge_col[seq_along(text)], lwd = edge_lwd[seq_along(text)])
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
  h_in <- 1.05 * (length(entries$legend) + 1) * line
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
