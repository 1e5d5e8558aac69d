# Where the vertices of a "kmst" graph go in plot(), lines() and autoplot():
# their positions, from the observations, a layout, a "dist" object or an
# ordination (kmst_layout()); the places where they are drawn, the vertices
# of repeated rows sharing one (picture_places()); and, where a projection of
# whole-number data puts distinct places on top of one another, those places
# moved apart (spread_places()).  picture_positions() does the three steps.

# The refusal of fun(g) without the positions of the vertices, for the
# pictures that take them as plot(g, y) does.
refuse_no_positions <- function(fun, call) {
  refuse(sprintf(paste0(
    "%s() of a \"kmst\" graph needs the positions of its vertices: %s(g, y), ",
    "with y as in plot(g, y)"), fun, fun), call = call)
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
    refuse(sprintf(paste0(
      "`y` is %s, whose site scores vegan::scores() reads, but the vegan package is not ",
      "installed: install.packages(\"vegan\"), or give the positions as a two-column matrix"),
      kind), call, class = "zTal_missing_package")
  }
  sc <- tryCatch(vegan::scores(y, display = "sites"), error = function(e) NULL)
  if (is.data.frame(sc)) sc <- as.matrix(sc)
  if (!is.matrix(sc) || !is.numeric(sc) || !ncol(sc)) {
    refuse(sprintf(paste0(
      "`y` must be numeric (the observations, a two-column layout), a \"dist\" object or an ",
      "ordination with site scores (vegan::scores(y, display = \"sites\")), not %s"), kind),
      call = call)
  }
  sc[, seq_len(min(2L, ncol(sc))), drop = FALSE]
}

# The positions of the vertices of `g` from `y` (kmst_layout()), their
# places (picture_places()) and, where the layout projects whole-number
# data, the places moved apart that would hide one another (spread_places()):
# `lay` with `xy` the drawn position of each vertex (that of its place),
# `places`, and `spread` (NULL, or what was moved: spread_places()).
picture_positions <- function(g, y, call) {
  lay <- kmst_layout(g, y, call)
  places <- picture_places(g, lay$xy)
  spread <- NULL
  if (lay$whole && nrow(places$xy) > 1L) {
    spread <- spread_places(places$xy)
    if (!is.null(spread)) places$xy <- spread$xy
  }
  lay$xy <- places$xy[places$place, , drop = FALSE]
  list(lay = lay, places = places, spread = spread)
}

# Vertex positions for drawing: from a dist object by classical scaling,
# from observations with more than two columns by their first two principal
# components, a two-column layout as it is, or an ordination's site scores.
# For a graph over distinct values, `y` holds one row per observation (each
# vertex is drawn at its first one), or one row per vertex when there are
# fewer vertices than observations; the scaling and the components are then
# those of the observations: of the distinct rows weighted by their counts.
# One-dimensional positions (one column, or a second coordinate that does not
# vary) are drawn on the value axis with the edges as arcs above it (`arcs`),
# so that edges along one line can be told apart.  `asp` is the aspect ratio
# the layout calls for: 1 where both axes are in the data's units (principal
# components or coordinates, an ordination, or two columns in which the
# edges have the graph's own lengths), none (NA) for a layout of other units
# and for arcs.  `whole` is TRUE for principal components of whole numbers
# (answers on a scale, counts), whose grid the projection can fold onto
# itself; `rows`, the names of the vertices' observations (NULL for none).
kmst_layout <- function(g, y, call) {
  n <- attr(g, "n")
  first <- first_observations(g)
  n_obs <- observation_count(g)
  weight <- or_else(attr(g, "counts"), rep.int(1L, n))
  rows_wanted <- if (is.null(first)) {
    sprintf("each of the %d vertices (one row per vertex)", n)
  } else {
    sprintf("each of the %d observations or of each of the %d vertices (one row each)", n_obs, n)
  }
  derived <- TRUE
  whole <- FALSE
  if (inherits(y, "dist")) {
    size <- check_dist(y, "y", fun = NULL, call = call)
    rows <- attr(y, "Labels")
    if (!is.null(first) && size == n_obs) {
      y <- dist_subset(y, first, size)
      rows <- rows[first]
    } else if (size != n) {
      refuse(sprintf("`y` holds the distances of %d observations, but the graph has %d vertices%s",
                     size, n, if (n_obs != n) sprintf(" (for %d observations)", n_obs) else ""),
             call = call)
    }
    xy <- classical_scaling(y, weight)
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
      refuse(sprintf("`y` must give the position of %s, not %s", rows_wanted, given),
             call = call)
    }
    rows <- rownames(xy)
    check_finite_rows(xy, "y", mend = "drop those vertices from the graph or give them positions",
                      call = call)
    if (ncol(xy) > 2L) {
      whole <- is.null(scores) && all(xy == round(xy))
      xy <- principal_components(xy, weight)
      labs <- c("first principal component", "second principal component")
    } else {
      labs <- or_else(colnames(xy), c("", ""))
      derived <- !is.null(scores)
    }
  }
  xy <- unname(as.matrix(xy))
  spread <- apply(xy, 2, function(v) diff(range(v)))
  # A second coordinate that is rounding noise beside the first is no spread.
  arcs <- ncol(xy) < 2L || spread[2] <= (if (derived) 1e-9 * spread[1] else 0)
  if (arcs) {
    xy <- cbind(xy[, 1], 0)
    return(list(xy = xy, arcs = TRUE, asp = NA_real_,
                xlab = if (nzchar(labs[1])) labs[1] else "value",
                ylab = "length of the edge (height of its arc)", whole = FALSE, rows = rows))
  }
  xy <- xy[, 1:2, drop = FALSE]
  asp <- if (derived || edges_keep_lengths(g, xy)) 1 else NA_real_
  list(xy = xy, arcs = FALSE, asp = asp, xlab = labs[1], ylab = or_else(labs[2], ""),
       whole = whole, rows = rows)
}

# The first two principal components of the rows of `x` weighted by `w` (the
# observations each row stands for): stats::prcomp() where the weights are
# equal, otherwise the components of the observations, whose mean and
# covariance are the weighted ones of the rows.
principal_components <- function(x, w) {
  if (all(w == w[1L])) return(stats::prcomp(x)$x[, seq_len(min(2L, ncol(x))), drop = FALSE])
  centred <- sweep(x, 2L, colSums(x * w) / sum(w))
  axes <- svd(centred * sqrt(w), nu = 0L, nv = 2L)$v
  centred %*% axes
}

# Classical scaling of the distances `d` of rows that stand for `w`
# observations each, in (at most) two coordinates: stats::cmdscale() where
# the weights are equal, otherwise the scaling of the observations (the rows
# of one distinct value at one point), from the weighted centring of the
# squared distances.
classical_scaling <- function(d, w) {
  K <- attr(d, "Size")
  if (all(w == w[1L])) return(suppressWarnings(stats::cmdscale(d, k = min(2L, K - 1L))))
  d2 <- as.matrix(d)^2
  p <- w / sum(w)
  r <- as.vector(d2 %*% p)
  centred <- -0.5 * (d2 - outer(r, rep.int(1, K)) - outer(rep.int(1, K), r) + sum(p * r))
  e <- eigen(centred * outer(sqrt(p), sqrt(p)), symmetric = TRUE)
  # Distances along one line leave one positive eigenvalue: one coordinate.
  keep <- which(e$values[1:2] > 1e-9 * max(abs(e$values)))
  e$vectors[, keep, drop = FALSE] %*% diag(sqrt(e$values[keep]), length(keep)) / sqrt(p)
}

# TRUE when the edges of `g` have their recorded lengths between the
# positions `xy`: the positions are then the data themselves.
edges_keep_lengths <- function(g, xy) {
  w <- attr(g, "weight")
  if (is.null(w) || !nrow(g)) return(FALSE)
  len <- sqrt(rowSums((xy[g[, 1], , drop = FALSE] - xy[g[, 2], , drop = FALSE])^2))
  isTRUE(all.equal(len, w, tolerance = 1e-6))
}

# The places where the vertices are drawn: `place`, the place of each vertex;
# `xy`, the position of each place (that of its first vertex); `count`, the
# number of observations there (a vertex of a graph over distinct values
# stands for its count).  Vertices share a place where the graph joins them
# by edges of length 0 (repeated rows, at distance 0 whatever positions a
# layout gives them), never by their positions alone.
picture_places <- function(g, xy) {
  place <- zero_length_places(g)
  first <- !duplicated(place)
  counts <- or_else(attr(g, "counts"), rep.int(1L, nrow(xy)))
  list(place = place, xy = xy[first, , drop = FALSE],
       count = as.vector(rowsum(as.numeric(counts), place, reorder = FALSE)))
}

# The place of each vertex of `g`: the vertices that edges of length 0 join
# (each group of repeated rows: a minimum spanning tree joins them by such
# edges) share one, numbered in the order of their first vertex.  Every
# vertex of a graph over distinct values is a place of its own.
zero_length_places <- function(g) {
  n <- attr(g, "n")
  w <- attr(g, "weight")
  zero <- if (!is_distinct_kmst(g) && length(w) == nrow(g)) which(w == 0) else integer()
  if (!length(zero)) return(seq_len(n))
  ends <- c(g[zero, 1], g[zero, 2])
  label <- seq_len(n)
  repeat {
    # Each vertex takes the least label among its own and those of the
    # vertices it is joined to; then the label of its label.
    lo <- rep(pmin(label[g[zero, 1]], label[g[zero, 2]]), 2L)
    o <- order(lo, decreasing = TRUE)
    next_label <- label
    next_label[ends[o]] <- pmin(label[ends[o]], lo[o])
    next_label <- next_label[next_label]
    if (identical(next_label, label)) break
    label <- next_label
  }
  match(label, unique(label))
}

# How near two places may come, as a share of the larger of the layout's
# two ranges: nearer than this their discs hide one another.
spread_share <- 0.005

# Distinct places nearer than `spread_share` of the layout's size moved
# apart, a few rounds of pushing each such pair to 2.4 times that distance,
# about the width of a disc (places on one spot along a fixed direction of
# their own).  NULL when no
# two places are that near; otherwise `xy`, the moved positions, `moved`,
# how many places moved, and `most`, the largest move as a share of the
# layout's size.
spread_places <- function(xy, rounds = 10L) {
  size <- max(apply(xy, 2, function(v) diff(range(v))))
  tol <- spread_share * size
  if (!(tol > 0)) return(NULL)
  at <- xy
  for (round in seq_len(rounds)) {
    pairs <- close_pairs(at, tol)
    if (!nrow(pairs)) break
    i <- pairs[, 1]
    j <- pairs[, 2]
    dx <- at[j, 1] - at[i, 1]
    dy <- at[j, 2] - at[i, 2]
    d <- sqrt(dx^2 + dy^2)
    same <- d < 1e-6 * tol
    angle <- (i * 2.399963229728653 + j) %% (2 * pi)
    dx[same] <- cos(angle[same])
    dy[same] <- sin(angle[same])
    d[same] <- 1
    push <- (2.4 * tol - ifelse(same, 0, d)) / 2 / d
    shift <- rowsum(rbind(cbind(-dx * push, -dy * push), cbind(dx * push, dy * push)), c(i, j))
    times <- tabulate(c(i, j), nrow(at))
    who <- as.integer(rownames(shift))
    at[who, ] <- at[who, ] + shift / times[who]
  }
  moved <- sqrt(rowSums((at - xy)^2))
  if (!any(moved > 0)) return(NULL)
  list(xy = at, moved = sum(moved > 0), most = max(moved) / size)
}

# The pairs of rows of `xy` (i < j) nearer than `tol`, found through a grid
# of cells `tol` wide: each point against those in its cell and in four of
# the cells around it.
close_pairs <- function(xy, tol) {
  cx <- floor(xy[, 1] / tol)
  cy <- floor(xy[, 2] / tol)
  cx <- cx - min(cx)
  cy <- cy - min(cy) + 1
  stride <- max(cy) + 2
  key <- cx * stride + cy
  o <- order(key)
  sorted <- key[o]
  found <- list()
  for (off in list(c(0, 0), c(1, -1), c(1, 0), c(1, 1), c(0, 1))) {
    target <- key + off[1] * stride + off[2]
    from <- match(target, sorted)
    has <- which(!is.na(from))
    if (!length(has)) next
    len <- findInterval(target[has], sorted) - from[has] + 1L
    p <- rep(has, len)
    q <- o[rep(from[has], len) + sequence(len) - 1L]
    keep <- if (all(off == 0)) p < q else p != q
    p <- p[keep]
    q <- q[keep]
    near <- (xy[p, 1] - xy[q, 1])^2 + (xy[p, 2] - xy[q, 2])^2 < tol^2
    found[[length(found) + 1L]] <- cbind(pmin(p, q)[near], pmax(p, q)[near])
  }
  out <- do.call(rbind, c(found, list(matrix(integer(), 0L, 2L))))
  out[!duplicated(out), , drop = FALSE]
}
