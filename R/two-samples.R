# The arguments of the two-sample tests on a graph (edge_count_test(),
# rank_test()): the two samples from a vector of groups, the graph's edges
# or the rank matrix's entries, the number of permutations.  Each check takes
# the user's call from its entry point and refuses with refuse().

# The groups of a two-sample test read as a factor (`groups`: one value per
# observation): a factor as it is; a character, logical or whole-number
# vector with its values as levels in the order they first appear, so that
# the first sample is that of the first observation, as the first block of
# rows of stacked samples is sample1ID in g.tests(E, 1:m, (m + 1):N).  NA,
# NaN and Inf name no sample and are refused.
sample_factor <- function(groups, call) {
  f <- group_factor(groups)
  if (is.null(f)) {
    refuse(sprintf(paste0(
      "`groups` must give the sample of each observation as a factor, character, logical or ",
      "whole-number vector of two values, not %s"), describe(groups)), call = call)
  }
  if (!is.factor(groups)) f <- factor(groups, levels = unique(groups[!is.na(groups)]))
  missing_group <- which(is.na(f))
  if (is.double(groups)) missing_group <- which(is.na(groups) | is.infinite(groups))
  if (length(missing_group)) {
    refuse(sprintf(paste0(
      "`groups` must give every observation a sample, but observation(s) %s have NA, NaN ",
      "or Inf; drop them from the data and `groups` before building the graph"),
      first_few(missing_group)), call, class = "zTal_bad_data")
  }
  f
}

# The two samples of the factor `f` (from sample_factor()), one value per
# vertex of the graph or rank matrix (`n_obs` of them; `per` names what the
# values are for in the messages), a factor's levels in their order, those
# that no observation has left out.  A list of `first`, a logical vector
# (TRUE for the first sample), and `levels` and `sizes`, the two samples'
# names and sizes.
two_samples <- function(f, n_obs, per, call) {
  if (length(f) != n_obs) {
    refuse(sprintf("`groups` must give one sample per %s (%d), not %d", per, n_obs,
                   length(f)), call = call)
  }
  f <- droplevels(f)
  if (nlevels(f) != 2L) {
    refuse(sprintf(paste0(
      "`groups` must hold two samples, but it holds %s%s; %s"),
      if (nlevels(f) == 1L) "one, " else sprintf("%d: ", nlevels(f)),
      first_few(encodeString(levels(f), quote = "\""), 3L),
      if (nlevels(f) == 1L) {
        "the other sample is empty"
      } else {
        "test two of them on the graph of their observations, or all at once with gTestsMulti"
      }), call = call)
  }
  sizes <- tabulate(f, 2L)
  if (any(sizes < 2L)) {
    one <- levels(f)[sizes < 2L][1L]
    refuse(sprintf(paste0(
      "`groups` must give each sample at least 2 observations, but %s has 1: a sample of ",
      "one has no edge within it, whatever the graph, and the variances of the statistics ",
      "vanish"), encodeString(one, quote = "\"")), call = call)
  }
  list(first = as.integer(f) == 1L, levels = levels(f), sizes = sizes)
}

# The number of permutations: a single whole number of at least 0.
check_perm <- function(perm, call) {
  if (!is_whole_number(perm) || perm < 0) {
    refuse(sprintf(paste0(
      "`perm` must be a single whole number of at least 0 (the number of permutations; ",
      "0 for the asymptotic p-values alone), not %s"), describe(perm)), call = call)
  }
  as.integer(perm)
}

# The graph of an edge-count test as a list of its endpoints a and b
# (integer vectors, one value per edge), its number of vertices n, and for a
# graph over distinct values the vertex of each observation (`vertex`);
# NULL otherwise.  `g` is a "kmst" graph, another graph object whose
# as.matrix() is its edge matrix, with its number of vertices in the
# attribute "n" of the object or of that matrix (a graph over distinct
# values also has the attributes "counts" and "vertex"), or a bare edge
# matrix, whose vertices are the `n_groups` observations of `groups`.
test_graph <- function(g, n_groups, call) {
  e <- g
  n <- attr(g, "n", exact = TRUE)
  if (inherits(g, "kmst")) {
    check_kmst(g, "g", call = call)
    e <- as.matrix(g)
  } else if (is.object(g) && !is.data.frame(g)) {
    e <- tryCatch(as.matrix(g), error = function(err) NULL)
    n <- or_else(n, attr(e, "n", exact = TRUE))
  }
  bare <- is.null(n)
  if (bare) {
    n <- n_groups
  } else if (!is_whole_number(n) || n < 1) {
    refuse(sprintf(paste0(
      "`g` is a graph whose attribute \"n\" (the number of vertices) is %s, not a whole ",
      "number of at least 1"), describe(n)), call, class = "zTal_damaged_graph")
  }
  if (!is.matrix(e) || ncol(e) != 2L || !is.numeric(e)) {
    refuse(sprintf(paste0(
      "`g` must be a graph: a \"kmst\" graph, a graph object whose as.matrix() is its edge ",
      "matrix, or a two-column matrix of vertex numbers (one edge per row), not %s%s"),
      describe(g), if (is.matrix(e) && nrow(e) == 2L && ncol(e) != 2L) {
        "; t(g) turns a two-row matrix around"
      } else ""), call = call)
  }
  if (!nrow(e)) {
    refuse(paste0(
      "`g` has no edges, and the tests count edges: give a graph of at least one edge"),
      call = call)
  }
  graph_edges(e, n, bare, inherits(g, "kmst"), call)
  vertex <- attr(g, "vertex", exact = TRUE)
  if (!is.null(vertex) || !is.null(attr(g, "counts", exact = TRUE))) {
    vertex <- check_vertex(vertex, attr(g, "counts", exact = TRUE), n, call)
  }
  list(a = as.integer(e[, 1]), b = as.integer(e[, 2]), n = as.integer(n), vertex = vertex)
}

# Refuses an edge matrix `e` of a graph on n vertices that holds no vertex
# number, joins a vertex to itself or holds an edge twice (in either order):
# the moments of the statistics are those of a graph with each edge once.
# `bare`: n is the number of observations in `groups`; `checked`: the
# graph is a "kmst" graph validated with its class, whose endpoints are
# vertex numbers, the smaller first, each edge in one row.  A few passes
# over the edges; the rows at fault are looked for only when there are some.
graph_edges <- function(e, n, bare, checked, call) {
  a <- e[, 1]
  b <- e[, 2]
  shown <- function(r) sprintf("row %d is (%s, %s)", r, format(a[r]), format(b[r]))
  numbers <- checked || if (is.integer(e)) {
    !anyNA(e) && min(e) >= 1L && max(e) <= n
  } else {
    all(is.finite(e)) && min(e) >= 1 && max(e) <= n && all(e == trunc(e))
  }
  if (!numbers) {
    ok <- function(v) !is.na(v) & v >= 1 & v <= n & v == trunc(v)
    bad <- which(!(ok(a) & ok(b)))
    refuse(sprintf(paste0(
      "`g` must hold whole vertex numbers from 1 to %d (%s), but %s %s %s (%s)"),
      n, if (bare) "the observations in `groups`" else "the graph's vertices",
      if (length(bad) == 1L) "row" else "rows", first_few(bad),
      if (length(bad) == 1L) "holds another value" else "hold other values", shown(bad[1L])),
      call, class = "zTal_bad_data")
  }
  if (checked) return(invisible(NULL))
  if (any(a == b)) {
    loop <- which(a == b)
    refuse(sprintf(paste0(
      "`g` must not join a vertex to itself, but %s (%s); drop such rows, ",
      "e.g. g[g[, 1] != g[, 2], ]"), if (length(loop) == 1L) "row" else
        paste("rows", first_few(loop)), shown(loop[1L])), call, class = "zTal_bad_data")
  }
  if (checked) return(invisible(NULL))
  key <- pmin(a, b) * as.double(n) + pmax(a, b)
  again <- anyDuplicated(key)
  if (again) {
    first <- match(key[again], key)
    refuse(sprintf(paste0(
      "`g` must hold each edge once, but row %d repeats row %d, (%s, %s) (in either ",
      "order), and the statistics' variances hold for a graph without repeated edges; ",
      "keep each once, e.g. unique(cbind(pmin(e[, 1], e[, 2]), pmax(e[, 1], e[, 2]))) ",
      "for e <- as.matrix(g)"), again, first, format(a[first]), format(b[first])),
      call, class = "zTal_bad_data")
  }
  invisible(NULL)
}

# The vertex of each observation of a graph over distinct values, which its
# counts must agree with (a "kmst" graph is checked with its class).
check_vertex <- function(vertex, counts, n, call) {
  whole <- is.numeric(vertex) && !anyNA(vertex) && length(vertex) &&
    all(vertex >= 1 & vertex <= n & vertex == trunc(vertex))
  if (!whole || !identical(as.double(tabulate(vertex, n)), as.double(counts))) {
    refuse(paste0(
      "`g` is a graph over distinct values whose attributes \"vertex\" (the vertex of each ",
      "observation) and \"counts\" (the observations at each vertex) disagree: ",
      "tabulate(vertex, n) must equal counts"), call, class = "zTal_damaged_graph")
  }
  as.integer(vertex)
}

# The inverse of the covariance matrix S of the two counts (or rank sums)
# within the samples, which the quadratic forms need; refused with `text`
# where S is singular.
inverse_covariance <- function(S, text, call) {
  tryCatch(solve(S), error = function(e) refuse(text, call, class = "zTal_bad_data"))
}

# The message of a test on a graph with isolated vertices (`isolated`, the
# vertices that join no edge, of the graph's `n`): they count in the two
# samples and in the permutations but lie on no edge, so the statistics rest
# on the others.  Its class, "zTal_isolated_message", lets a caller muffle
# it alone.
isolated_message <- function(isolated, n, fun, call) {
  if (!length(isolated)) return(invisible(NULL))
  inform(sprintf(paste0(
    "%s(): %d of the %d vertices (%s) lie on no edge. They count in the two samples and ",
    "in the permutations but add nothing to the counts, so the statistics rest on the ",
    "other vertices: the test keeps its level and loses power. A graph over fewer ",
    "vertices than `groups` has observations looks the same: check that `groups` gives ",
    "the sample of each vertex."), fun, length(isolated), n, first_few(isolated)),
    call, "zTal_isolated_message")
}
