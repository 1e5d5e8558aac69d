# The picture of a "kmst" graph as data, computed once and drawn by two
# renderers: plot() and lines() in base graphics (plot-draw.R) and autoplot()
# in ggplot2 (autoplot.R).  A picture holds
# - the places where vertices are drawn (plot-layout.R): vertices that the
#   graph joins by edges of length 0 (repeated rows of a graph over
#   observations) share one place, drawn once with its size by the number of
#   observations there;
# - the groups of the observations at each vertex, as a table of counts, and
#   the discs that show them: at each place nested discs, one per group,
#   whose rings have areas in proportion to the group's observations;
# - for each edge the share of its observation pairs that join two groups:
#   an edge between vertices i and j stands for a pair of one observation of
#   i and one of j, taken at random (as the averaged discrete statistics
#   take it), so the share is 1 - sum over groups of p_ig p_jg for the
#   group shares p at the two ends; on a graph over observations it is 0 or
#   1;
# - the averaged number of edges that join two groups, what the edge-count
#   statistics count: the shares summed over the edges, plus, inside each
#   vertex of m observations, its m - 1 edges between random pairs of them.

# The picture of `g` from the arguments of plot(): see the head of this file.
# `col` gives colours or groups (vertex_colours(); `colours = TRUE` takes it
# as colours), `edge_col` and `lwd` the edges' colours and widths,
# `group_title` the legend's title for groups.
kmst_picture <- function(g, y, d = NULL, col = NULL, edge_col = NULL, lwd = NULL, cex = NULL,
                         labels = FALSE, call, group_title = NULL, colours = FALSE) {
  pos <- picture_positions(g, y, call)
  lay <- pos$lay
  places <- pos$places
  vc <- vertex_colours(or_else(col, "grey25"), g, call, colours)
  groups <- vc$groups
  if (!is.null(groups)) groups$title <- or_else(group_title, "groups")
  edges <- edge_frame(g, lay, d, groups, edge_col, lwd, nrow(places$xy), call)
  size_of <- size_scale(places$count, cex, nrow(places$xy))
  discs <- disc_frame(g, places, groups, vc$col, size_of)
  list(xy = lay$xy, arcs = lay$arcs, xlab = lay$xlab, ylab = lay$ylab, asp = lay$asp,
       groups = groups, places = places, spread = pos$spread, edges = edges, discs = discs,
       size_of = size_of, labels = vertex_labels(labels, g, lay$rows, call),
       joining = if (!is.null(groups)) joining_count(g, groups$table, edges))
}

# The share of the observation pairs of each edge that join two groups (both
# observations with a group, the groups different).
joining_shares <- function(g, tab) {
  G <- ncol(tab) - 1L
  p <- tab / rowSums(tab)
  a <- p[g[, 1], seq_len(G), drop = FALSE]
  b <- p[g[, 2], seq_len(G), drop = FALSE]
  # Clamped at 0: rounding can leave -1e-17 where the two ends agree.
  pmax(0, rowSums(a) * rowSums(b) - rowSums(a * b))
}

# The averaged number of edges that join two groups: `drawn`, over the
# graph's edges; `inside`, over the m - 1 edges that join the m observations
# of each vertex (each a random pair of them); `total`, the number of edges
# of the graph over the observations that they average (n - K plus the
# graph's edges).  Whole numbers on a graph over observations.
joining_count <- function(g, tab, edges) {
  G <- ncol(tab) - 1L
  known <- tab[, seq_len(G), drop = FALSE]
  m <- rowSums(tab)
  pairs_apart <- (rowSums(known)^2 - rowSums(known^2)) / 2
  inside <- ifelse(m > 1, (m - 1) * pairs_apart / (m * (m - 1) / 2), 0)
  share <- edges$share[edges$piece == 1L]
  list(drawn = sum(share), inside = sum(inside), total = sum(m) - nrow(tab) + length(share),
       count = sum(share) + sum(inside), averaged = any(m > 1))
}

# The kinds of edge in a picture with groups, and without (by layer).
edge_kinds <- c("within a group", "joins two groups", "joins two groups for a share of pairs",
                "at an observation without a group")
layer_kinds <- c("first layer", "later layers", "layers not recorded")

# The edges of a picture, one row per piece drawn (one per edge, or the
# pieces of its arc over a one-dimensional layout): the edge, its ends and
# layer, the piece's ends, the share of its pairs that join two groups (NA
# without groups), its kind, colour and width, and the width of its core in
# the joining colour (0 for none).  `n_places` sets the default widths.
edge_frame <- function(g, lay, d, groups, edge_col, lwd, n_places, call) {
  m <- nrow(g)
  from <- g[, 1]
  to <- g[, 2]
  layer <- or_else(kmst_layer(g), rep(NA_integer_, m))
  core <- numeric(m)
  core_colour <- rep(NA_character_, m)
  if (is.null(groups)) {
    tier <- edge_tiers(g, d, call)
    layer <- ifelse(is.na(layer) & tier %in% 1L, 1L, layer)
    kind <- factor(layer_kinds[ifelse(is.na(tier), 3L, tier)], layer_kinds)
    col <- rep_len(or_else(edge_col, c("#0072B2", "#E69F00")), 2L)
    width <- rep_len(or_else(lwd, c(1.6, 0.8)), 2L)
    colour <- ifelse(is.na(tier), col[1], col[tier])
    lwd_e <- ifelse(is.na(tier), width[2], width[tier])
    share <- rep(NA_real_, m)
    order_key <- ifelse(is.na(tier), 2L, 3L - tier)
  } else {
    tab <- groups$table
    share <- joining_shares(g, tab)
    G <- ncol(tab) - 1L
    pure <- pure_groups(tab)
    within <- share == 0 & pure[from] > 0L & pure[from] == pure[to]
    k <- ifelse(within, 1L, ifelse(share >= 1, 2L, ifelse(share > 0, 3L, 4L)))
    kind <- factor(edge_kinds[k], edge_kinds)
    col <- rep_len(or_else(edge_col, c(joining_colour, other_colour)), 2L)
    width <- rep_len(or_else(lwd, c(joining_width(n_places), 0.9)), 2L)
    colour <- ifelse(within, groups$col[pmax(1L, pure[from])], ifelse(k == 2L, col[1], col[2]))
    # A share of the pairs: a core in the joining colour, its width that
    # share of a joining edge's, inside a wider casing that a joining edge
    # has not.
    lwd_e <- c(width[2], width[1], width[1] + 2.2, width[2])[k]
    core <- ifelse(k == 3L, pmax(0.3, share * width[1]), 0)
    core_colour[k == 3L] <- col[1]
    # Within-group edges below, those with an end without a group next, then
    # the partly joining ones, the joining ones on top; within each kind in
    # a mixed order, so that no group's edges lie on top of another's.
    order_key <- c(1L, 4L, 3L, 2L)[k]
  }
  within_kind <- if (is.null(groups)) seq_len(m) else mixed_rank(m)
  out <- data.frame(edge = seq_len(m), from = from, to = to, layer = layer,
                    share = share, kind = kind, colour = colour, lwd = lwd_e, core = core,
                    core_colour = core_colour,
                    stringsAsFactors = FALSE)
  if (!is.null(attr(g, "weight"))) out$length <- attr(g, "weight")
  out <- out[order(order_key, within_kind), , drop = FALSE]
  a <- lay$xy[out$from, , drop = FALSE]
  b <- lay$xy[out$to, , drop = FALSE]
  bent <- if (lay$arcs) rep(TRUE, nrow(out)) else passes_over(a, b, lay$xy, n_places)
  pieces <- edge_pieces(a, b, lay$arcs, bent)
  out <- out[pieces$edge, , drop = FALSE]
  out$piece <- pieces$piece
  out$x <- pieces$x
  out$y <- pieces$y
  out$xend <- pieces$xend
  out$yend <- pieces$yend
  rownames(out) <- NULL
  out
}

# The pieces of the edges from `a` to `b` (rows of positions): `edge`, the
# row of each piece's edge, `piece`, its number along the edge, and its
# ends.  An edge is one straight piece, or, where `bent`, a curve of
# `per_edge` pieces: over a one-dimensional layout an arc above the value
# axis whose height is the edge's length along it; otherwise a gentle bow to
# the left of its direction, as deep as a tenth of its length, so that an
# edge that passes over other vertices (as on a grid of counts) does not
# hide the edges between them.
edge_pieces <- function(a, b, arcs, bent, per_edge = 16L) {
  m <- nrow(a)
  if (!any(bent)) {
    return(list(edge = seq_len(m), piece = rep(1L, m), x = a[, 1], y = a[, 2], xend = b[, 1],
                yend = b[, 2]))
  }
  t <- seq(0, 1, length.out = per_edge + 1L)
  if (arcs) {
    # From a (angle pi) to b (angle 0).
    angle <- pi * (1 - t)
    mid <- (a[, 1] + b[, 1]) / 2
    px <- outer((b[, 1] - a[, 1]) / 2, cos(angle)) + mid
    py <- outer(abs(b[, 1] - a[, 1]), sin(angle))
  } else {
    # A quadratic curve whose control point lies off the middle, at right
    # angles in the units of the picture's two ranges.
    span <- pmax(apply(rbind(a, b), 2, function(v) diff(range(v))), .Machine$double.eps)
    dx <- (b[, 1] - a[, 1]) / span[1]
    dy <- (b[, 2] - a[, 2]) / span[2]
    cx <- (a[, 1] + b[, 1]) / 2 - 0.2 * dy * span[1]
    cy <- (a[, 2] + b[, 2]) / 2 + 0.2 * dx * span[2]
    w0 <- (1 - t)^2
    w1 <- 2 * (1 - t) * t
    w2 <- t^2
    px <- outer(a[, 1], w0) + outer(cx, w1) + outer(b[, 1], w2)
    py <- outer(a[, 2], w0) + outer(cy, w1) + outer(b[, 2], w2)
  }
  n_pieces <- ifelse(bent, per_edge, 1L)
  edge <- rep(seq_len(m), n_pieces)
  piece <- sequence(n_pieces)
  # A straight edge's one piece runs from its first point to its last.
  last <- ifelse(bent[edge], piece + 1L, per_edge + 1L)
  list(edge = edge, piece = piece, x = px[cbind(edge, piece)], y = py[cbind(edge, piece)],
       xend = px[cbind(edge, last)], yend = py[cbind(edge, last)])
}

# TRUE for each edge from `a` to `b` (rows of positions) whose segment passes
# over one of the P places (the distinct positions `xy`) other than its ends (within 0.4% of the picture's
# size, less than a disc's radius): drawn straight, it would lie over the
# edges between them, or seem to end at that place.  Looked for where the edges times the places
# are at most 3e6 (graphs over up to about a thousand distinct values, where
# values on a grid make such edges common), in blocks of edges.
passes_over <- function(a, b, xy, P) {
  m <- nrow(a)
  out <- logical(m)
  if (!m || P < 3L || as.double(m) * P > 3e6) return(out)
  places <- unique(xy)
  size <- max(apply(places, 2, function(v) diff(range(v))), .Machine$double.xmin)
  block <- max(1L, floor(5e5 / P))
  for (from in seq.int(1L, m, by = block)) {
    i <- from:min(m, from + block - 1L)
    dx <- b[i, 1] - a[i, 1]
    dy <- b[i, 2] - a[i, 2]
    len <- sqrt(dx^2 + dy^2)
    px <- outer(-a[i, 1], places[, 1], "+")
    py <- outer(-a[i, 2], places[, 2], "+")
    along <- (px * dx + py * dy) / len^2
    off <- abs(px * dy - py * dx) / len
    on <- along > 0.01 & along < 0.99 & off <= 0.004 * size
    out[i] <- rowSums(on, na.rm = TRUE) > 0
  }
  out
}

# The group of each vertex when all its observations are in one group (its
# number), 0 otherwise (observations in several groups, or without one).
pure_groups <- function(tab) {
  G <- ncol(tab) - 1L
  m <- rowSums(tab)
  if (!G) return(integer(length(m)))
  top <- max.col(tab[, seq_len(G), drop = FALSE], ties.method = "first")
  ifelse(tab[cbind(seq_along(m), top)] == m, top, 0L)
}

# The discs of a picture, one row per disc, drawn in row order: at each place
# without groups one disc in its vertex's colour, in the order of the
# places; with groups nested discs, the first group's outermost, each disc's
# area in proportion to the observations of its group and of the groups
# after it, so that the ring of each group shows its share (observations
# without a group innermost, hollow), the places in a mixed order
# (mixed_rank()) so that no group's discs lie on top of another's, as they
# would in the order of rows that come sample by sample.  `size` is the size
# of the disc (cex; `size_of` gives it from the count of its place), `count`
# the observations of its ring.
disc_frame <- function(g, places, groups, vertex_col, size_of) {
  P <- nrow(places$xy)
  size <- size_of(places$count)
  first_vertex <- match(seq_len(P), places$place)
  if (is.null(groups)) {
    fill <- rep_len(vertex_col, attr(g, "n"))[first_vertex]
    return(data.frame(place = seq_len(P), x = places$xy[, 1], y = places$xy[, 2],
                      group = NA_character_, count = places$count, size = size,
                      fill = fill, stringsAsFactors = FALSE))
  }
  tab <- rowsum(groups$table, places$place, reorder = FALSE)
  G <- ncol(tab) - 1L
  # Observations of each ring and of the rings inside it.
  inner <- tab
  for (j in rev(seq_len(G))) inner[, j] <- inner[, j] + inner[, j + 1L]
  keep <- tab > 0
  at <- which(keep, arr.ind = TRUE)
  at <- at[order(mixed_rank(P)[at[, 1]], at[, 2]), , drop = FALSE]
  p <- at[, 1]
  j <- at[, 2]
  total <- places$count[p]
  data.frame(place = p, x = places$xy[p, 1], y = places$xy[p, 2],
             group = c(groups$levels, NA)[j], count = tab[at], size = size[p] * sqrt(inner[at] / total),
             fill = c(groups$col, missing_fill)[j], stringsAsFactors = FALSE)
}

# A fixed order of 1 to m in which neighbours in 1 to m come far apart (the
# fractional parts of i times the golden ratio): rows that come group by
# group are drawn mixed, the same way every time and without drawing on the
# random number stream.
mixed_rank <- function(m) order((seq_len(m) * 0.6180339887498949) %% 1)

# The size (cex) of the disc of a place of one observation among P places:
# 1.4 for a few places, smaller as they grow to 0.75 at a few hundred, then
# slowly down to 0.4 at tens of thousands, where larger discs would make
# one blot.
place_size <- function(P) {
  if (P <= 3000) return(min(1.4, max(0.75, 5 / P^(1 / 3))))
  max(0.4, 0.75 * (3000 / P)^0.25)
}

# The width of the rims of the discs: thinner where the places are many.
rim_width <- function(P) 0.6 * min(1, sqrt(3000 / P))

# The disc size (cex) of a place of `count` observations, as a function of
# the count, for places with counts `counts`: at one observation each, one
# size that shrinks as the number of places grows, down to a floor at which
# a coloured disc is still seen; with counts, the area in proportion to the
# count while the largest is at most 3.2, otherwise the largest 3.2 and the
# smallest at least 0.8 (or `cex` or the size of one, if smaller), the area growing in proportion to the
# count between them, so that every count has its own size, which the size
# key shows.
size_scale <- function(counts, cex, P) {
  one <- or_else(cex, place_size(P))
  lo <- min(counts)
  hi <- max(counts)
  if (one * sqrt(hi) <= 3.2) return(function(count) one * sqrt(count))
  small <- min(one, 0.8)
  if (3.2 * sqrt(lo / hi) >= small) return(function(count) 3.2 * sqrt(count / hi))
  function(count) sqrt(small^2 + (3.2^2 - small^2) * (count - lo) / (hi - lo))
}

# The width of the edges that join two groups: thinner at large n, where
# many edges join two groups.
joining_width <- function(n) max(1.1, min(1.8, 1.8 * (300 / n)^0.25))

# The notes of a picture that plot() and autoplot() say once, as one
# message: where vertices coincide (coinciding_note()) and where places were
# moved apart (spread_note()).
# The one message is of class "zTal_coinciding_message", from the user's
# call.
picture_notes <- function(g, pic, call) {
  notes <- c(coinciding_note(g, pic), spread_note(pic))
  if (length(notes)) inform(paste(notes, collapse = " "), call, "zTal_coinciding_message")
  invisible(NULL)
}

# How many observations coincide with another in the picture of a graph over
# observations (vertices that edges of length 0 join, drawn at one place):
# their edges cannot be seen, nor can edges between two places drawn over
# one another; the graph over the distinct rows shows them, built as the
# graph's distance allows (distinct_graph_advice()).  NULL where no two
# vertices share a place.
coinciding_note <- function(g, pic) {
  n <- attr(g, "n")
  count <- pic$places$count
  if (length(count) == n || is_distinct_kmst(g)) return(NULL)
  place <- pic$places$place
  from <- place[g[, 1]]
  to <- place[g[, 2]]
  inside <- sum(from == to)
  apart <- from != to
  pair <- paste(pmin(from, to), pmax(from, to))[apart]
  over <- sum(duplicated(pair))
  at <- sum(count > 1)
  text <- sprintf(paste0(
    "%d of the %d vertices coincide with another at %d place%s (their rows repeat: the graph ",
    "joins them by edges of length 0), each drawn once with its size by the number of ",
    "vertices there; the %d edge%s inside those places cannot be seen"),
    sum(count[count > 1]), n, at, if (at == 1L) "" else "s", inside, if (inside == 1L) "" else "s")
  if (over) {
    text <- sprintf(paste0(
      "%s, and %d edge%s between two places lie%s over another between the same two places ",
      "(%s)"), text, over, if (over == 1L) "" else "s", if (over == 1L) "s" else "",
      if (is.null(pic$groups)) "the first layer on top" else
        "the edges that join two groups on top, hiding edges within a group there")
  }
  sprintf("%s. %s, which the discrete-data tests take.", text, distinct_graph_advice(g))
}

# Where spread_places() moved places apart, what it did.  NULL otherwise.
spread_note <- function(pic) {
  s <- pic$spread
  if (is.null(s)) return(NULL)
  sprintf(paste0(
    "%d of the %d places lie within %s of the picture's width of another in the principal ",
    "components of these whole-number data, where their discs would hide one another: they ",
    "are drawn moved apart, by at most %.1f%% of the width."),
    s$moved, nrow(pic$places$xy), sprintf("%g%%", 100 * spread_share), 100 * s$most)
}
