# Where the vertices of a "kmst" graph go in plot() and lines(): positions
# from the observations, a layout, a "dist" object or an ordination.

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

# Vertex positions for drawing: from a dist object by classical scaling,
# from observations with more than two columns by their first two principal
# components, a two-column layout as it is, or an ordination's site scores.
# For a graph over distinct values, `y` holds one row per observation (each
# vertex is drawn at its first one), or one row per vertex when there are
# fewer vertices than observations.
# One-dimensional positions (one column, or a second coordinate that does not
# vary) are drawn on the value axis with the edges as arcs above it (`arcs`),
# so that edges along one line can be told apart.  `asp` is the aspect ratio
# the layout calls for: 1 where both axes are in the data's units (principal
# components or coordinates, an ordination, or two columns in which the
# edges have the graph's own lengths), none (NA) for a layout of other units
# and for arcs.
kmst_layout <- function(g, y, call) {
  n <- attr(g, "n")
  first <- first_observations(g)
  n_obs <- observation_count(g)
  rows_wanted <- if (is.null(first)) {
    sprintf("each of the %d vertices (one row per vertex)", n)
  } else {
    sprintf("each of the %d observations or of each of the %d vertices (one row each)", n_obs, n)
  }
  derived <- TRUE
  if (inherits(y, "dist")) {
    size <- check_dist(y, "y", fun = NULL, call = call)
    if (!is.null(first) && size == n_obs) {
      y <- dist_subset(y, first, size)
    } else if (size != n) {
      refuse(sprintf("`y` holds the distances of %d observations, but the graph has %d vertices%s",
                     size, n, if (n_obs != n) sprintf(" (for %d observations)", n_obs) else ""),
             call = call)
    }
    # Distances along one line leave one positive eigenvalue: one coordinate.
    xy <- suppressWarnings(stats::cmdscale(y, k = min(2L, n - 1L)))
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
    check_finite_rows(xy, "y", mend = "drop those vertices from the graph or give them positions",
                      call = call)
    if (ncol(xy) > 2L) {
      xy <- stats::prcomp(xy)$x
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
                ylab = "length of the edge (height of its arc)"))
  }
  xy <- xy[, 1:2, drop = FALSE]
  asp <- if (derived || edges_keep_lengths(g, xy)) 1 else NA_real_
  list(xy = xy, arcs = FALSE, asp = asp, xlab = labs[1], ylab = or_else(labs[2], ""))
}

# TRUE when the edges of `g` have their recorded lengths between the
# positions `xy`: the positions are then the data themselves.
edges_keep_lengths <- function(g, xy) {
  w <- attr(g, "weight")
  if (is.null(w) || !nrow(g)) return(FALSE)
  len <- sqrt(rowSums((xy[g[, 1], , drop = FALSE] - xy[g[, 2], , drop = FALSE])^2))
  isTRUE(all.equal(len, w, tolerance = 1e-6))
}
