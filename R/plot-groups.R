# What the pictures show of the vertices and edges: groups and colours of the
# vertices, their labels, and which edges are in the first layer.

# Colours of groups: a palette that colour-blind readers can tell apart
# (black left out: it is the colour of the edges that join two groups), and
# beyond its seven colours as many distinct hues as there are groups.
group_palette <- function(G) {
  okabe_ito <- c("#D55E00", "#009E73", "#CC79A7", "#56B4E9", "#E69F00", "#0072B2", "#F0E442")
  if (G <= length(okabe_ito)) okabe_ito[seq_len(G)] else grDevices::hcl.colors(G, "Dark 3")
}
# The colours that no group takes: edges that join two groups, other edges
# (and the casing of edges whose pairs join two groups in part), and the fill
# of observations without a group.
joining_colour <- "#1A1A1A"
other_colour <- "#C8C8C8"
missing_fill <- "#FFFFFF"

# TRUE when every value is a colour name of colors(), "transparent" or a
# "#RRGGBB"/"#RRGGBBAA" code.
all_colours <- function(v) {
  is.character(v) && !anyNA(v) &&
    all(tolower(v) %in% c(grDevices::colors(), "transparent") | colour_codes(v))
}

# TRUE for each value that is a "#RRGGBB"/"#RRGGBBAA" code.
colour_codes <- function(v) grepl("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$", v)

# The groups that `col` gives, as a factor without unused levels, or NULL
# when `col` gives colours: one value per observation, read by
# group_factor(), unless it is a character vector of colour codes only
# ("#RRGGBB"): names, colour names among them ("Brown", "Blue" of eye
# colours), are groups.
as_groups <- function(col, n_obs, call, per = "vertex") {
  if (length(col) != n_obs || n_obs < 2L || is.null(col)) return(NULL)
  if (!is.factor(col) && !is.atomic(col)) return(NULL)
  if (is.character(col) && !anyNA(col) && all(colour_codes(col))) return(NULL)
  if (is.double(col) && !all(is.na(col) | col == trunc(col))) {
    refuse(sprintf(paste0(
      "`col` with one number per %s gives groups, which must be whole numbers, not %s; ",
      "cut() a measurement into groups, or give colours"), per, describe(col)), call = call)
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

# The observations of each group at each vertex: a K-by-(G + 1) matrix of
# counts, the last column for the observations without a group.
group_table <- function(f, g) {
  K <- attr(g, "n")
  vertex <- or_else(attr(g, "vertex"), seq_len(K))
  code <- as.integer(f)
  code[is.na(code)] <- nlevels(f) + 1L
  out <- matrix(tabulate((code - 1L) * K + vertex, K * (nlevels(f) + 1L)), K)
  dimnames(out) <- list(NULL, c(levels(f), NA))
  out
}

# The groups of a picture from the groups `f` of the observations: the
# factor, its levels and colours, and the table of the observations of each
# group at each vertex.
picture_groups <- function(f, g) {
  list(factor = f, levels = levels(f), col = group_palette(nlevels(f)), table = group_table(f, g))
}

# Colours of the vertices or their groups.  Groups (one value per
# observation, read by as_groups()) come back as `groups`: the factor, its
# levels and colours (group_palette()), and the table of the observations of
# each group at each vertex (group_table()).  Otherwise, or with `colours =
# TRUE`, `col` holds one colour per vertex: one colour, one per vertex, or,
# for a graph over distinct values, one per observation (a vertex takes its
# first observation's).
vertex_colours <- function(col, g, call, colours = FALSE) {
  n <- attr(g, "n")
  n_obs <- observation_count(g)
  if (!(isTRUE(colours) || isFALSE(colours))) {
    refuse(sprintf("`colours` must be TRUE (`col` gives colours) or FALSE, not %s",
                   describe(colours)), call = call)
  }
  per <- function(what) if (what == n_obs && n_obs != n) "observation" else "vertex"
  f <- if (!colours) as_groups(col, n_obs, call, per(n_obs))
  if (!is.null(f)) {
    return(list(col = NULL, groups = picture_groups(f, g)))
  }
  lengths_ok <- unique(c(1L, n, n_obs))
  shape_ok <- is.atomic(col) && !is.null(col) && !is.factor(col) && length(col) %in% lengths_ok
  if (shape_ok && is.character(col) && !all_colours(col[!is.na(col)])) {
    if (!colours && length(col) == n && n != n_obs) {
      refuse(sprintf(paste0(
        "`col` gives groups one value per observation (%d), not per vertex (%d): the ",
        "vertices of a graph over distinct values may hold observations of several groups; ",
        "give the group of each observation, or colours"), n_obs, n), call = call)
    }
    shape_ok <- FALSE
  }
  if (shape_ok && colours && !is.character(col) && !is.numeric(col)) shape_ok <- FALSE
  if (!shape_ok) {
    counts <- sprintf("one colour or one per vertex, %d%s", n,
                      if (n_obs != n) sprintf(", or one per observation, %d", n_obs) else "")
    if (colours) {
      refuse(sprintf(paste0(
        "`col` with colours = TRUE must give the colours of the vertices (%s: names of ",
        "colors(), \"#RRGGBB\" codes or numbers of the palette), not %s"), counts, describe(col)),
        call = call)
    }
    refuse(sprintf(paste0(
      "`col` gives the colours of the vertices (%s) or %s groups (one value per %s, %d), ",
      "not %s; the colours of the edges are `edge.col`"), counts,
      if (n_obs != n) "the observations'" else "their", per(n_obs), n_obs, describe(col)),
      call = call)
  }
  if (is_distinct_kmst(g) && length(col) == n_obs) col <- col[first_observations(g)]
  list(col = col, groups = NULL)
}

# Which edges belong to the first layer: 1 for the first layer, 2 for later
# ones, NA where that is not known.  Without a recorded layer, the graph's
# own distances `d` give the first layer: it is the minimum spanning tree.
edge_tiers <- function(g, d, call) {
  if (inherits(g, "knn_graph")) return(knn_tiers(g, d, call))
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
  size <- check_dist(d, "d", fun = NULL, call = call)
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

# Text at the vertices: FALSE for none, TRUE for the graph's labels (or the
# vertex numbers), or one string per vertex.  A graph over distinct values
# is labelled by the names of its vertices' observations (`rows`, or their
# numbers) where each vertex stands for one observation, otherwise by its
# values where they are short, else by the vertex numbers.
vertex_labels <- function(labels, g, rows, call) {
  n <- attr(g, "n")
  if (isFALSE(labels) || is.null(labels)) return(NULL)
  if (isTRUE(labels)) {
    own <- attr(g, "labels")
    if (!is_distinct_kmst(g)) return(or_else(own, as.character(seq_len(n))))
    if (observation_count(g) == n) {
      return(or_else(rows, as.character(first_observations(g))))
    }
    if (!is.null(own) && max(nchar(own)) <= 20L) return(own)
    return(as.character(seq_len(n)))
  }
  if (is.atomic(labels) && length(labels) == n) return(as.character(labels))
  refuse(sprintf(paste0(
    "`labels` must be TRUE (the graph's labels), FALSE or one label per vertex (%d), not %s"),
    n, describe(labels)), call = call)
}
