# Where the vertices of a "kmst" graph go in plot() and lines(): positions
# from the observations, a layout, a "dist" object or an ordination.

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
kmst_layout <- function(g, y, call) {
  n <- attr(g, "n")
  first <- first_observations(g)
  n_obs <- observation_count(g)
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
      refuse(sprintf("`y` holds the distances of %d observations, but the graph has %d vertices%s",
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
    }
  }
  xy <- unname(as.matrix(xy))
  if (ncol(xy) < 2L) xy <- cbind(xy, matrix(0, nrow(xy), 2L - ncol(xy)))
  list(xy = xy[, 1:2, drop = FALSE], xlab = labs[1], ylab = or_else(labs[2], ""))
}
