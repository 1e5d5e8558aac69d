# A "kmst" graph as other objects: the bare edge matrix, a data frame of
# edges, the edge lengths and an igraph graph; and what an edit of its edges
# leaves.

# The bare edge matrix, as the routine returns it: dimensions only.  It
# refuses nothing: it is the way out of a graph whose attributes went wrong.
as.matrix.kmst <- function(x, ...) {
  # A fresh copy without attributes, then its dimensions in place (the copy
  # rule, R/build.R).
  e <- as.vector(unclass(x))
  dim(e) <- dim(x)
  e
}

t.kmst <- function(x) {
  validate_kmst(x, "x", user_call())
  t(as.matrix(x))
}

# An edit of the edges (g[i, j] <- v, g[[i]] <- v) of a "kmst" or
# "knn_graph" graph gives the bare edge matrix with the edit: the lengths,
# layers, ranks and the other attributes described the edges as they were
# built, so they go with the class.
`[<-.kmst` <- function(x, ..., value) {
  x <- edited_matrix(x, user_call())
  x[...] <- value
  x
}

`[[<-.kmst` <- function(x, ..., value) {
  x <- edited_matrix(x, user_call())
  x[[...]] <- value
  x
}

`[<-.knn_graph` <- `[<-.kmst`
`[[<-.knn_graph` <- `[[<-.kmst`

# The bare edge matrix of the graph `x` that an edit is about to change,
# after the check of its class.
edited_matrix <- function(x, call) {
  if (inherits(x, "knn_graph")) validate_knn(x, "x", call) else validate_kmst(x, "x", call)
  as.matrix(x)
}

# The edges as a data frame: endpoints, length, layer where known, and the
# endpoints' labels where the vertices have them.
as.data.frame.kmst <- function(x, row.names = NULL, optional = FALSE, ...) {
  validate_kmst(x, "x", user_call(), needs = "weight")
  e <- as.matrix(x)
  out <- list(from = e[, 1], to = e[, 2], weight = attr(x, "weight"))
  layer <- kmst_layer(x)
  if (!is.null(layer)) out$layer <- layer
  labels <- attr(x, "labels")
  if (!is.null(labels)) {
    out$from_label <- labels[e[, 1]]
    out$to_label <- labels[e[, 2]]
  }
  counts <- attr(x, "counts")
  if (!is.null(counts)) {
    out$from_count <- counts[e[, 1]]
    out$to_count <- counts[e[, 2]]
  }
  as.data.frame(out, row.names = row.names, stringsAsFactors = FALSE)
}

weights.kmst <- function(object, ...) {
  validate_kmst(object, "object", user_call(), needs = "weight")
  attr(object, "weight")
}

# A method for igraph's generic, registered when igraph is loaded.
as.igraph.kmst <- function(x, ...) {
  validate_kmst(x, "x", user_call(), needs = "weight")
  igraph_of(as.matrix(x), attr(x, "n"), names = attr(x, "labels"), layer = kmst_layer(x),
            weight = attr(x, "weight"), count = attr(x, "counts"))
}
