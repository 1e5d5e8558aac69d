# plot() and lines() of a "kmst" graph: the edges over the positions of the
# vertices, the first layer set apart, or, with groups of vertices, the edges
# that join two groups set apart (what edge-count statistics count).

# A graph over the distinct values of the observations records the vertex of
# each observation ("vertex") and how many each vertex stands for ("counts").
# The observation that stands for each vertex in drawings: its first one.
first_observations <- function(g) {
  vertex <- attr(g, "vertex")
  if (is.null(vertex)) return(NULL)
  match(seq_len(attr(g, "n")), vertex)
}

# The distances among the observations `rows` of a "dist" object over `size`
# observations, as a "dist" object, read in place (.subset() neither copies
# `d` nor dispatches).
dist_subset <- function(d, rows, size) {
  m <- length(rows)
  pair <- which(lower.tri(matrix(FALSE, m, m)), arr.ind = TRUE)
  a <- pmin(rows[pair[, 1]], rows[pair[, 2]])
  b <- pmax(rows[pair[, 1]], rows[pair[, 2]])
  structure(.subset(d, dist_index(a, b, size)), Size = m, class = "dist")
}

# The site scores of an ordination (an object with a scores() method of the
# vegan package: metaMDS(), rda(), cca(), ordiplot(), ...), or NULL when `y`
# is not such an object.
ordination_scores <- function(y, call, have_vegan = requireNamespace("vegan", quietly = TRUE)) {
  if (!is.object(y) || is.data.frame(y) || !(is.list(y) || isS4(y)) ||
      inherits(y, c("dist", "kmst", "Matrix"))) {
    return(NULL)
  }
  kind <- sprintf("an object of class \"%s\"", class(y)[1L])
  if (!have_vegan) {
    argument_error(sprintf(paste0(
      "`y` is %s, whose site scores vegan::scores() reads, but the vegan package is not ",
      "installed: install.packages(\"vegan\"), or give the positions as a two-column matrix"),
      kind), call = call)
  }
  sc <- tryCatch(vegan::scores(y, display = "sites"), error = function(e) NULL)
  if (is.data.frame(sc)) sc <- as.matrix(sc)
  if (!is.matrix(sc) || !is.numeric(sc) || !ncol(sc)) {
    argument_error(sprintf(paste0(
      "`y` must be numeric (the observations, a two-column layout), a \"dist\" object or an ",
      "ordination with site scores (vegan::scores(y, display = \"sites\")), not %s"), kind),
      call = call)
  }
  sc[, seq_len(min(2L, ncol(sc))), drop = FALSE]
}

# Vertex positions for drawing: from a dist object by classical scaling,
# from observations with more than two columns by their first two principal
# components, a two-column layout as it is, or an ordination's site scores.
# For a graph over distinct values, `y` holds one row per observation (each
# vertex is drawn at its first one), or one row per vertex when there are
# fewer vertices than observations.
kmst_layout <- function(g, y, call) {
  n <- attr(g, "n")
  first <- first_observations(g)
  n_obs <- if (is.null(first)) n else length(attr(g, "vertex"))
  rows_wanted <- if (is.null(first)) {
    sprintf("each of the %d vertices (one row per vertex)", n)
  } else {
    sprintf("each of the %d observations or of each of the %d vertices (one row each)", n_obs, n)
  }
  if (inherits(y, "dist")) {
    size <- dist_size(y, "y", fun = NULL, call = call)
    if (!is.null(first) && size == n_obs) {
      y <- dist_subset(y, first, size)
    } else if (size != n) {
      argument_error(sprintf("`y` holds the distances of %d observations, but the graph has %d vertices%s",
                             size, n, if (n_obs != n) sprintf(" (for %d observations)", n_obs) else ""),
                     call = call)
    }
    xy <- stats::cmdscale(y, k = min(2L, n - 1L))
    labs <- c("first principal coordinate", "second principal coordinate")
  } else {
    scores <- ordination_scores(y, call)
    xy <- as_observations(if (is.null(scores)) y else scores, "y", call = call)
    if (!is.null(first) && nrow(xy) == n_obs) {
      xy <- xy[first, , drop = FALSE]
    } else if (nrow(xy) != n) {
      given <- if (is.null(scores)) describe(y) else {
        sprintf("an object of class \"%s\" with %d sites", class(y)[1L], nrow(xy))
      }
      argument_error(sprintf("`y` must give the position of %s, not %s", rows_wanted, given),
                     call = call)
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


# Colours of groups: a palette that colour-blind readers can tell apart
# (black left out: it is the colour of the edges that join two groups), and
# beyond its seven colours as many distinct hues as there are groups.
group_palette <- function(G) {
  okabe_ito <- c("#D55E00", "#009E73", "#CC79A7", "#56B4E9", "#E69F00", "#0072B2", "#F0E442")
  if (G <= length(okabe_ito)) okabe_ito[seq_len(G)] else grDevices::hcl.colors(G, "Dark 3")
}
missing_colour <- "#9A9A9A"
mixed_colour <- "#4D4D4D"

# TRUE when every value is a colour name of colors(), "transparent" or a
# "#RRGGBB"/"#RRGGBBAA" code: such a vector gives colours, not groups.
all_colours <- function(v) {
  is.character(v) && !anyNA(v) &&
    all(tolower(v) %in% c(grDevices::colors(), "transparent") |
          grepl("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$", v))
}

# The groups that `col` gives, as a factor without unused levels, or NULL
# when `col` gives colours.  Groups: a factor, or a logical, character or
# whole-number vector with one value per observation (a character vector of
# colours only excepted).
as_groups <- function(col, n_obs, call) {
  if (length(col) != n_obs || n_obs < 2L || is.null(col)) return(NULL)
  if (is.factor(col)) return(droplevels(col))
  if (!is.atomic(col) || all_colours(col)) return(NULL)
  if (is.double(col) && !all(is.na(col) | col == trunc(col))) {
    argument_error(sprintf(paste0(
      "`col` with one number per vertex gives groups, which must be whole numbers, not %s; ",
      "cut() a measurement into groups, or give colours"), describe(col)), call = call)
  }
  if (!(is.character(col) || is.logical(col) || is.numeric(col))) return(NULL)
  factor(col)
}

# Colours of the vertices: one colour, one per vertex, or groups (coloured
# from group_palette() and named in the legend; missing groups in grey).
# For a graph over distinct values, groups (and colours, unless there is
# one per vertex) are given per observation; a vertex whose observations
# fall in more than one group is "mixed".
# `code` is the group of each vertex: 1 to G, 0 missing, -1 mixed.
vertex_colours <- function(col, g, call) {
  n <- attr(g, "n")
  vertex <- attr(g, "vertex")
  n_obs <- if (is.null(vertex)) n else length(vertex)
  f <- as_groups(col, n_obs, call)
  if (!is.null(f)) {
    code <- as.integer(f)
    code[is.na(code)] <- 0L
    if (!is.null(vertex)) {
      per_vertex <- factor(vertex, levels = seq_len(n))
      lo <- as.vector(tapply(code, per_vertex, min))
      hi <- as.vector(tapply(code, per_vertex, max))
      code <- ifelse(lo == hi, lo, -1L)
    }
    group_col <- group_palette(nlevels(f))
    vcol <- c(mixed_colour, missing_colour, group_col)[code + 2L]
    return(list(col = vcol, groups = list(code = code, levels = levels(f), col = group_col)))
  }
  lengths_ok <- unique(c(1L, n, n_obs))
  if (!(is.atomic(col) && !is.null(col) && !is.factor(col) && length(col) %in% lengths_ok)) {
    argument_error(sprintf(paste0(
      "`col` gives the colours of the vertices (one colour or one per vertex, %d) or their ",
      "groups (one value per %s, %d), not %s; the colours of the edges are `edge.col`"),
      n, if (n_obs == n) "vertex" else "observation", n_obs, describe(col)), call = call)
  }
  if (!is.null(vertex) && length(col) == n_obs) col <- col[first_observations(g)]
  list(col = col, groups = NULL)
}

# The edges that join two groups: both ends in known groups, and the groups
# differ or an end is mixed.
joining_edges <- function(g, code) {
  a <- code[g[, 1]]
  b <- code[g[, 2]]
  a != 0L & b != 0L & (a != b | a < 0L)
}

# Vertex sizes: one size for every vertex that shrinks as n grows, down to a
# floor at which a coloured point is still seen; for a graph over distinct
# values the area grows with the count, the largest vertex at most cex 3.
vertex_sizes <- function(cex, g) {
  n <- attr(g, "n")
  if (is.null(cex)) cex <- min(1.2, max(0.45, 3.6 / n^(1 / 3)))
  counts <- attr(g, "counts")
  if (is.null(counts) || max(counts) <= 1) return(list(cex = cex, counts = NULL))
  shrink <- min(1, 3 / (max(cex) * sqrt(max(counts))))
  list(cex = pmax(0.3, cex * sqrt(counts) * shrink), counts = range(counts),
       count_cex = pmax(0.3, max(cex) * sqrt(range(counts)) * shrink))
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

legend_positions <- c("topright", "topleft", "bottomright", "bottomleft", "top", "bottom",
                      "right", "left", "center")

check_legend <- function(legend, call) {
  if (isFALSE(legend) || is.null(legend)) return(NULL)
  if (isTRUE(legend)) return("best")
  if (is.character(legend) && length(legend) == 1L && legend %in% legend_positions) return(legend)
  argument_error(sprintf("`legend` must be TRUE (placed where it hides the fewest vertices), FALSE or one of %s, not %s",
                         paste0("\"", legend_positions, "\"", collapse = ", "), describe(legend)),
                 call = call)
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

# The kinds of edge for the legend when edges are drawn by layer.
layer_entries <- function(g, which, edge_col, edge_lwd) {
  k <- attr(g, "k")
  from_layer <- attr(g, "from_layer")
  if (!nrow(g)) return(list(text = character(0), col = character(0), lwd = numeric(0)))
  if (anyNA(which)) return(list(text = "edges (layers not recorded)", col = edge_col[1],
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

# The default title: what the graph is and its size.  A later layer taken
# alone is not a minimum spanning tree, and says which layer it is.
kmst_title <- function(g) {
  n <- attr(g, "n")
  vertex <- attr(g, "vertex")
  from_layer <- attr(g, "from_layer")
  what <- if (!is.null(from_layer) && from_layer > 1L) {
    sprintf("layer %d of a k-MST graph", from_layer)
  } else {
    sprintf("%d-MST graph", attr(g, "k"))
  }
  size <- if (is.null(vertex)) sprintf("%d vertices", n) else {
    sprintf("%d distinct values of %d observations", n, length(vertex))
  }
  sprintf("%s: %s, %d edge%s", what, size, nrow(g), if (nrow(g) == 1L) "" else "s")
}

plot.kmst <- function(x, y, d = NULL, col = "grey25", edge.col = NULL, lwd = NULL, pch = 19,
                      cex = NULL, labels = FALSE, legend = TRUE, main, xlab = NULL, ylab = NULL,
                      asp = 1, vertex.col = NULL, ...) {
  call <- method_call()
  validate_kmst(x, "x", call, needs = "k")
  if (missing(y)) {
    argument_error(paste0(
      "plot() of a \"kmst\" graph needs the positions of its vertices: plot(g, y) with y ",
      "the observations (one row per vertex), a two-column layout or the \"dist\" object"),
      call = call)
  }
  lay <- kmst_layout(x, y, call)
  vc <- vertex_colours(if (!is.null(vertex.col)) vertex.col else col, x, call)
  sizes <- vertex_sizes(cex, x)
  text_at <- vertex_labels(labels, x, call)
  legend <- check_legend(legend, call)
  groups <- vc$groups
  if (is.null(groups)) {
    which <- edge_tiers(x, d, call)
    edge_col <- rep_len(or_else(edge.col, c("#0072B2", "#E69F00")), 2L)
    edge_lwd <- rep_len(or_else(lwd, c(1.6, 0.8)), 2L)
  } else {
    # Edges that join two groups in tier 1 (on top), the others in tier 2.
    which <- ifelse(joining_edges(x, groups$code), 1L, 2L)
    edge_col <- rep_len(or_else(edge.col, c("#1A1A1A", "#C8C8C8")), 2L)
    # Thinner at large n, where many edges join two groups.
    edge_lwd <- rep_len(or_else(lwd, c(max(1, min(1.8, 1.8 * (300 / attr(x, "n"))^0.25)), 0.8)), 2L)
  }
  entries <- NULL
  if (!is.null(legend)) {
    edges <- if (is.null(groups)) layer_entries(x, which, edge_col, edge_lwd) else {
      joins <- sum(which == 1L)
      others <- nrow(x) - joins
      list(text = c(sprintf("%d edge%s join%s two groups", joins, if (joins == 1L) "" else "s",
                            if (joins == 1L) "s" else ""),
                    sprintf("%d other edge%s", others, if (others == 1L) "" else "s")),
           col = edge_col, lwd = edge_lwd)
    }
    entries <- legend_entries(edges, groups, sizes, pch)
    if (!length(entries$legend)) entries <- NULL
  }
  legend_cex <- 0.85
  # Room for the legend beside the vertices, unless the limits are given.
  room <- NULL
  if (!is.null(entries) && identical(legend, "best") &&
      !any(c("xlim", "ylim") %in% names(match.call(expand.dots = FALSE)$...))) {
    room <- legend_room(lay$xy, entries, legend_cex, asp)
  }
  # An explicit main = NULL draws no title, as in base graphics.
  if (missing(main)) main <- kmst_title(x)
  frame <- function(...) {
    graphics::plot(lay$xy, type = "n", asp = asp, xlab = or_else(xlab, lay$xlab),
                   ylab = or_else(ylab, lay$ylab), main = main, ...)
  }
  if (is.null(room)) frame(...) else frame(xlim = room$xlim, ylim = room$ylim, ...)
  draw_kmst_edges(x, lay$xy, which, edge_col, edge_lwd)
  graphics::points(lay$xy, pch = pch, cex = sizes$cex, col = vc$col)
  if (!is.null(text_at)) graphics::text(lay$xy, labels = text_at, pos = 3, offset = 0.3, cex = 0.7)
  if (!is.null(entries)) {
    args <- c(entries, list(bg = "#FFFFFFD9", box.col = "grey60", inset = 0.01, cex = legend_cex))
    where <- if (identical(legend, "best")) least_covering(lay$xy, args) else list(legend)
    do.call(graphics::legend, c(where, args))
  }
  invisible(lay$xy)
}

lines.kmst <- function(x, y, d = NULL, col = c("#0072B2", "#E69F00"), lwd = c(1.6, 0.8), ...) {
  call <- method_call()
  validate_kmst(x, "x", call, needs = "k")
  if (missing(y)) {
    argument_error(paste0(
      "lines() of a \"kmst\" graph needs the positions of its vertices: lines(g, y), ",
      "with y as in plot(g, y)"), call = call)
  }
  lay <- kmst_layout(x, y, call)
  draw_kmst_edges(x, lay$xy, edge_tiers(x, d, call), col, lwd, ...)
  invisible(lay$xy)
}
