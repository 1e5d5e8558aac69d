# What plot() shows of the vertices and edges: groups and colours of the
# vertices, their sizes and labels, and which edges are set apart (the first
# layer, or the edges that join two groups).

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
# when `col` gives colours.  Groups: one value per observation, read by
# group_factor() (a character vector of colours only excepted).
as_groups <- function(col, n_obs, call) {
  if (length(col) != n_obs || n_obs < 2L || is.null(col)) return(NULL)
  if (!is.factor(col) && (!is.atomic(col) || all_colours(col))) return(NULL)
  if (is.double(col) && !all(is.na(col) | col == trunc(col))) {
    refuse(sprintf(paste0(
      "`col` with one number per vertex gives groups, which must be whole numbers, not %s; ",
      "cut() a measurement into groups, or give colours"), describe(col)), call = call)
  }
  f <- group_factor(col)
  if (is.null(f)) NULL else droplevels(f)
}

# The groups of lines(): NULL, or one value per observation, read by
# group_factor(), as a factor without unused levels.
line_groups <- function(groups, g, call) {
  if (is.null(groups)) return(NULL)
  n_obs <- observation_count(g)
  f <- group_factor(groups)
  if (is.null(f) || length(f) != n_obs) {
    refuse(sprintf(paste0(
      "`groups` must give the group of each %s (%d) as a factor, character, logical or ",
      "whole-number vector, not %s"),
      if (n_obs == attr(g, "n")) "vertex" else "observation", n_obs, describe(groups)),
      call = call)
  }
  droplevels(f)
}

# The group of each vertex from the groups `f` of the observations: 1 to
# nlevels(f), 0 missing, -1 mixed (a vertex of a graph over distinct values
# whose observations fall in more than one group).
group_codes <- function(f, g) {
  code <- as.integer(f)
  code[is.na(code)] <- 0L
  vertex <- attr(g, "vertex")
  if (!is.null(vertex)) {
    per_vertex <- factor(vertex, levels = seq_len(attr(g, "n")))
    lo <- as.vector(tapply(code, per_vertex, min))
    hi <- as.vector(tapply(code, per_vertex, max))
    code <- ifelse(lo == hi, lo, -1L)
  }
  code
}

# Colours of the vertices: one colour, one per vertex, or groups (coloured
# from group_palette() and named in the legend; missing groups in grey).
# For a graph over distinct values, groups (and colours, unless there is
# one per vertex) are given per observation; a vertex whose observations
# fall in more than one group is "mixed".  With groups, `groups` holds them
# (`factor`), the group of each vertex (`code`, see group_codes()), their
# names (`levels`) and colours (`col`).
vertex_colours <- function(col, g, call) {
  n <- attr(g, "n")
  n_obs <- observation_count(g)
  f <- as_groups(col, n_obs, call)
  if (!is.null(f)) {
    code <- group_codes(f, g)
    group_col <- group_palette(nlevels(f))
    vcol <- c(mixed_colour, missing_colour, group_col)[code + 2L]
    return(list(col = vcol, groups = list(factor = f, code = code, levels = levels(f),
                                          col = group_col)))
  }
  lengths_ok <- unique(c(1L, n, n_obs))
  if (!(is.atomic(col) && !is.null(col) && !is.factor(col) && length(col) %in% lengths_ok)) {
    refuse(sprintf(paste0(
      "`col` gives the colours of the vertices (one colour or one per vertex, %d) or their ",
      "groups (one value per %s, %d), not %s; the colours of the edges are `edge.col`"),
      n, if (n_obs == n) "vertex" else "observation", n_obs, describe(col)), call = call)
  }
  if (is_distinct_kmst(g) && length(col) == n_obs) col <- col[first_observations(g)]
  list(col = col, groups = NULL)
}

# The edges that join two groups: both ends in known groups, and the groups
# differ or an end is mixed.
joining_edges <- function(g, code) {
  a <- code[g[, 1]]
  b <- code[g[, 2]]
  a != 0L & b != 0L & (a != b | a < 0L)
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
    refuse(paste0(
      "`d` cannot give the first layer of a graph built with ties = \"random\": ",
      "build the graph with layers = TRUE, or leave `d` out"), call = call)
  }
  n <- attr(g, "n")
  size <- dist_size(d, "d", fun = NULL, call = call)
  if (size != n) {
    refuse(sprintf("`d` holds the distances of %d observations, but the graph has %d vertices",
                   size, n), call = call)
  }
  tree <- tryCatch(mst_edges(d, 1L, ties = "fixed"), error = function(e) {
    e$call <- call
    stop(e)
  })
  in_tree <- edge_keys(g, n) %in% edge_keys(tree, n)
  if (sum(in_tree) != n - 1L) {
    refuse(paste0("`d` cannot be the distances the graph was built from: ",
                  "its minimum spanning tree is not part of the graph"), call = call)
  }
  ifelse(in_tree, 1L, 2L)
}

# The edges of a picture: the tier of each edge (1 drawn on top, 2 below,
# NA where the layers are not known) and the colour and width of each tier.
# Without groups the first layer is set apart (edge_tiers()); with groups
# (as vertex_colours() gives them) the edges that join two groups.
edge_picture <- function(g, d, groups, col, lwd, call) {
  if (is.null(groups)) {
    tier <- edge_tiers(g, d, call)
    col <- rep_len(or_else(col, c("#0072B2", "#E69F00")), 2L)
    lwd <- rep_len(or_else(lwd, c(1.6, 0.8)), 2L)
  } else {
    tier <- ifelse(joining_edges(g, groups$code), 1L, 2L)
    col <- rep_len(or_else(col, c("#1A1A1A", "#C8C8C8")), 2L)
    # Thinner at large n, where many edges join two groups.
    lwd <- rep_len(or_else(lwd, c(max(1, min(1.8, 1.8 * (300 / attr(g, "n"))^0.25)), 0.8)), 2L)
  }
  list(tier = tier, col = col, lwd = lwd)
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
  refuse(sprintf(paste0(
    "`labels` must be TRUE (the graph's labels), FALSE or one label per vertex (%d), not %s"),
    n, describe(labels)), call = call)
}
