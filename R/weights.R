# Edge lengths of a "kmst" graph: the distance of each edge, read from the
# distances the graph was built on when it was built (attribute "weight").

weights.kmst <- function(object, ...) attr(object, "weight")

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

# The number of edges whose length equals that of another edge.
tied_edges <- function(w) {
  if (!length(w)) return(0L)
  sum(duplicated(w) | duplicated(w, fromLast = TRUE))
}

# One line on ties for print() and summary(), or NULL when there is nothing
# to say.
ties_note <- function(ties, tied) {
  if (identical(ties, "random")) {
    return("equal distances settled at random (ties = \"random\")")
  }
  if (!tied) return(NULL)
  sprintf(paste0(
    "%d edges share their length with another edge: with tied distances the order ",
    "of the observations can decide edges; ties = \"random\" settles them at random"), tied)
}
