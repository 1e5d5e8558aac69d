# Graphs over the distinct rows of the observations (kmst(x, k, distinct =
# TRUE)): one vertex per distinct row, numbered in the order the values
# alone fix, with the number of observations each vertex stands for.  Such a
# graph does not depend on the order of the rows, and it is what the
# discrete-data tests take: group_counts() gives their table of counts,
# attr(g, "vertex") the distinct value of each observation, and
# observation_graph() the graph over the observations when no row repeats.

group_counts <- function(g, groups) {
  call <- user_call()
  check_distinct_kmst(g, "g", call, knn = TRUE)
  vertex <- attr(g, "vertex")
  n <- length(vertex)
  f <- group_factor(groups)
  if (is.null(f)) {
    refuse(sprintf(paste0(
      "`groups` must give the group of each observation as a factor, character, ",
      "logical or integer vector, not %s"), describe(groups)), call = call)
  }
  if (length(f) != n) {
    refuse(sprintf(paste0(
      "`groups` must give one group per observation (n = %d, the rows of the `x` ",
      "that built `g`), not %d"), n, length(f)), call = call)
  }
  if (is.double(groups) && !all(is.finite(groups) | is.na(groups) & !is.nan(groups))) {
    refuse(sprintf(paste0(
      "`groups` must give every observation a group, but observation(s) %s have NaN or ",
      "Inf, which name no group; give them a group, or drop them from x and groups ",
      "before building the graph"), first_few(which(is.nan(groups) | is.infinite(groups)))),
      call, class = "zTal_bad_data")
  }
  # Only the groups present: a column per group that some observation is in.
  f <- droplevels(f)
  missing_group <- which(is.na(f))
  if (length(missing_group)) {
    refuse(sprintf(paste0(
      "`groups` must give every observation a group, but observation(s) %s have NA; ",
      "drop them from x and groups before building the graph, or count them as a ",
      "group of their own with addNA(groups)"), first_few(missing_group)), call,
      class = "zTal_bad_data")
  }
  K <- attr(g, "n")
  out <- vapply(split(vertex, f), tabulate, integer(K), nbins = K)
  # vapply() drops the matrix to a vector for K = 1, which a graph never has.
  dim(out) <- c(K, nlevels(f))
  dimnames(out) <- list(NULL, levels(f))
  out
}

observation_graph <- function(g) {
  call <- user_call()
  check_distinct_kmst(g, "g", call)
  vertex <- attr(g, "vertex")
  n <- length(vertex)
  K <- attr(g, "n")
  if (K != n) {
    refuse(sprintf(paste0(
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
  # What else the graph records (the number of the one layer it holds, ...)
  # does not depend on how its vertices are numbered.
  kept <- setdiff(names(attributes(g)), c(names(attributes(out)), "dimnames"))
  for (a in kept) attr(out, a) <- attr(g, a)
  out
}
