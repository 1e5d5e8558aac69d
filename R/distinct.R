# Graphs over the distinct rows of the observations (kmst(x, k, distinct =
# TRUE)): one vertex per distinct row, numbered in the order the values
# alone fix, with the number of observations each vertex stands for.  Such a
# graph does not depend on the order of the rows, and it is what the
# discrete-data tests take: group_counts() gives their table of counts,
# attr(g, "vertex") the distinct value of each observation, and
# observation_graph() the graph over the observations when no row repeats.

# The distinct rows of the finite double matrix `x`, sorted by the first
# column, then the second, ..., as order() sorts them: a list of `rows` (K by
# d), `counts` (integer, K: how many observations each row stands for) and
# `vertex` (integer, n: the distinct row of each observation).  One sort
# over the columns, then a pass over each column in sorted order marks where
# a new row starts: O(n log n) time and a few vectors of n besides a copy of
# x.  -0 and 0 are one value: the radix sort keeps them together and `!=`
# finds them equal; the rows keep +0 (-0 + 0 is +0).
distinct_rows <- function(x) {
  n <- nrow(x)
  cols <- lapply(seq_len(ncol(x)), function(j) x[, j])
  o <- do.call(order, c(cols, list(method = "radix")))
  starts <- c(TRUE, logical(n - 1L))
  for (j in seq_along(cols)) {
    s <- cols[[j]][o]
    starts[-1L] <- starts[-1L] | s[-1L] != s[-n]
  }
  rm(cols, s)
  id <- cumsum(starts)
  vertex <- integer(n)
  vertex[o] <- id
  rows <- x[o[starts], , drop = FALSE] + 0
  dimnames(rows) <- NULL
  list(rows = rows, counts = tabulate(id, id[n]), vertex = vertex)
}

# The label of each distinct row: its values, as.character() of each (15
# significant digits), "(1, 0, 2)" for several columns and "1" for one.
distinct_labels <- function(rows) {
  v <- lapply(seq_len(ncol(rows)), function(j) as.character(rows[, j]))
  if (length(v) == 1L) return(v[[1L]])
  paste0("(", do.call(paste, c(v, sep = ", ")), ")")
}

# kmst(x, k, layers, ties, distinct = TRUE) after the checks of kmst(): `x`
# a finite double matrix of n >= 2 rows, k checked against n.
distinct_kmst <- function(x, k, layers, ties, call, build = "dense", knn = NULL) {
  n <- nrow(x)
  u <- distinct_rows(x)
  rm(x)
  K <- nrow(u$rows)
  if (K < 2L) {
    argument_error(sprintf(paste0(
      "`x` holds %d observations but they are all equal (K = 1 distinct row): ",
      "a graph over the distinct rows needs at least 2 of them"), n), call = call)
  }
  if (k > K %/% 2L) {
    argument_error(sprintf(paste0(
      "`k` must be a single whole number from 1 to %d (floor(K/2) for the K = %d ",
      "distinct rows of the n = %d observations) with distinct = TRUE, not %d"),
      K %/% 2L, K, n, k), call = call)
  }
  box <- new.env(parent = emptyenv())
  box$x <- u$rows
  g <- kmst_of_rows(box, k, layers, ties, distinct_labels(u$rows), call,
                    what = "distinct rows", build = build, knn = knn)
  attr(g, "counts") <- u$counts
  attr(g, "vertex") <- u$vertex
  g
}

# TRUE for a graph over distinct rows (one with counts and vertex).
is_distinct_kmst <- function(g) !is.null(attr(g, "vertex"))

# A graph argument that must be over distinct rows.
check_distinct_kmst <- function(g, arg, call) {
  check_kmst(g, arg, call = call)
  if (!is_distinct_kmst(g)) {
    argument_error(sprintf(paste0(
      "`%s` is a k-MST graph over the observations themselves; a graph over the ",
      "distinct rows comes from kmst(x, k, distinct = TRUE)"), arg), call = call)
  }
  validate_kmst(g, arg, call, needs = c("counts", "vertex"))
  invisible(g)
}

group_counts <- function(g, groups) {
  call <- sys.call()
  check_distinct_kmst(g, "g", call)
  vertex <- attr(g, "vertex")
  n <- length(vertex)
  if (!(is.factor(groups) || is.character(groups) || is.logical(groups) ||
        (is.numeric(groups) && all(is.na(groups) | groups == trunc(groups)))) ||
      !is.null(dim(groups))) {
    argument_error(sprintf(paste0(
      "`groups` must give the group of each observation as a factor, character, ",
      "logical or integer vector, not %s"), describe(groups)), call = call)
  }
  if (length(groups) != n) {
    argument_error(sprintf(paste0(
      "`groups` must give one group per observation (n = %d, the rows of the `x` ",
      "that built `g`), not %d"), n, length(groups)), call = call)
  }
  f <- if (is.factor(groups)) groups else factor(groups)
  missing_group <- which(is.na(f))
  if (length(missing_group)) {
    argument_error(sprintf(paste0(
      "`groups` must give every observation a group, but observation(s) %s have NA; ",
      "drop them from x and groups before building the graph, or count them as a ",
      "group of their own with addNA(groups)"), first_few(missing_group)), call = call)
  }
  K <- attr(g, "n")
  out <- vapply(split(vertex, f), tabulate, integer(K), nbins = K)
  # vapply() drops the matrix to a vector for K = 1, which a graph never has.
  dim(out) <- c(K, nlevels(f))
  dimnames(out) <- list(NULL, levels(f))
  out
}

observation_graph <- function(g) {
  call <- sys.call()
  check_distinct_kmst(g, "g", call)
  vertex <- attr(g, "vertex")
  n <- length(vertex)
  K <- attr(g, "n")
  if (K != n) {
    argument_error(sprintf(paste0(
      "`g` joins K = %d distinct rows of n = %d observations, so some observations share ",
      "a vertex and no graph over the observations follows from it; the discrete-data ",
      "tests take `g` itself, with group_counts(g, groups) or attr(g, \"vertex\")"), K, n),
      call = call)
  }
  # The observation of each vertex; edges renumbered, then put in the usual
  # row order.
  obs <- integer(K)
  obs[vertex] <- seq_len(n)
  labels <- attr(g, "labels")
  out <- new_kmst(renumber_edges(list(edges = as.matrix(g), layer = attr(g, "layer"),
                                      weight = weights(g)), obs),
                  n, attr(g, "k"), if (!is.null(labels)) labels[vertex],
                  or_else(attr(g, "ties"), "fixed"), attr(g, "method"))
  # Still a graph over distinct rows, each observation its own: the order
  # of their values settled the ties, and group_counts() takes it.
  attr(out, "counts") <- rep.int(1L, n)
  attr(out, "vertex") <- seq_len(n)
  out
}
