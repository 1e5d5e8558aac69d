# A "kmst" graph as other objects: the bare edge matrix, a data frame of
# edges, the edge lengths and an igraph graph.

# The bare edge matrix, as the routine returns it: dimensions only.
as.matrix.kmst <- function(x, ...) {
  # A fresh copy without attributes, then its dimensions in place (the copy
  # rule, R/routines.R).
  e <- as.vector(unclass(x))
  dim(e) <- dim(x)
  e
}

t.kmst <- function(x) t(as.matrix(x))

# The edges as a data frame: endpoints, length, layer where known, and the
# endpoints' labels where the vertices have them.
as.data.frame.kmst <- function(x, row.names = NULL, optional = FALSE, ...) {
  e <- as.matrix(x)
  out <- list(from = e[, 1], to = e[, 2], weight = weights(x))
  layer <- kmst_layer(x)
  if (!is.null(layer)) out$layer <- layer
  labels <- attr(x, "labels")
  if (!is.null(labels)) {
    out$from_label <- labels[e[, 1]]
    out$to_label <- labels[e[, 2]]
  }
  as.data.frame(out, row.names = row.names, stringsAsFactors = FALSE)
}

weights.kmst <- function(object, ...) attr(object, "weight")

# A method for igraph's generic, registered when igraph is loaded.
as.igraph.kmst <- function(x, ...) {
  igraph_of(as.matrix(x), attr(x, "n"), names = attr(x, "labels"), layer = kmst_layer(x),
            weight = weights(x))
}
