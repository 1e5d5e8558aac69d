# Ties among the edge lengths.  The routine settles equal distances by
# positions, so with ties the graph depends on the order of the observations.
# ties = "random" numbers the vertices in a random order (a permutation from
# R's generator), builds the layers on the distances in that order and
# numbers the edges back (build.R).  With distinct distances the layers are
# unique and both ways give the same edges.

# The number of edges whose length equals that of another edge.
tied_edges <- function(w) {
  if (!length(w)) return(0L)
  sum(duplicated(w) | duplicated(w, fromLast = TRUE))
}

# The message of kmst() and mst_edges() when `ties` was left at its default
# and the graph's edge lengths tie: the order of the rows may then have
# settled which of the equal edges were taken, which a test on the graph must
# not let happen.  A cheap sign, read from the graph's own lengths: equal
# lengths within one tree can leave it the only minimum spanning tree, and
# an edge outside the graph as long as one in it can make another tree as
# short without two edges of the graph tying.  Its class,
# "zTal_ties_message", lets a caller muffle it alone; ties = "fixed" given
# explicitly keeps the same graph without it.  The choices it names are
# those of the call: distinct = TRUE, unless the graph is over distinct rows
# already (from mst_edges(), one whose vertices its distances could not all
# tell apart), of rows by their values from kmst(), of observations at
# distance 0 from mst_edges(), which applies to any dissimilarity.
tied_order_message <- function(weight, fun, distinct, call) {
  tied <- tied_edges(weight)
  if (!tied) return(invisible(NULL))
  advice <- if (distinct) "" else if (fun == "kmst") {
    paste0("distinct = TRUE for data with repeated rows (a graph over the distinct rows, ",
           "whose order their values fix), ")
  } else {
    paste0("distinct = TRUE for data with repeated rows (a graph over the observations at ",
           "distance 0 counted once, whose order their distances fix), ")
  }
  inform(sprintf(paste0(
    "%s(): %d of the graph's %d edges share their length with another edge, so the order of ",
    "the rows may have settled which of the equal edges were taken. Choose: ties = \"random\" ",
    "for a test on the observations, %sor ties = \"fixed\" to keep the order's choice ",
    "without this message."), fun, tied, length(weight), advice), call, "zTal_ties_message")
}

# Whether the values `v` of one coordinate have a single minimum spanning
# tree: the path through them in sorted order.  It is when no value repeats
# and each distance over two steps of the path, s[i + 2] - s[i], is longer
# than both steps: a longer stretch is at least as long as the two steps
# around its longest step (the computed difference grows with the exact one,
# and so does its square and root), so every pair off the path is longer
# than every step between them, and no swap keeps the length.  The
# distances are computed as the routine computes them, sqrt((b - a)^2),
# with the same rounding.  O(n log n), for kmst(x) of one column and k = 1.
path_is_only_tree <- function(v) {
  if (anyDuplicated(v)) return(FALSE)
  n <- length(v)
  if (n < 3L) return(TRUE)
  s <- sort(v)
  step <- sqrt((s[-1L] - s[-n])^2)
  over_two <- sqrt((s[-(1:2)] - s[seq_len(n - 2L)])^2)
  all(over_two > pmax(step[-1L], step[-(n - 1L)]))
}
