# print() and summary() of a "kmst" graph.

# What print() says of the layers.
layers_text <- function(x) {
  from_layer <- attr(x, "from_layer")
  if (!is.null(from_layer) && from_layer > 1L) {
    sprintf("layer %d of a k-MST graph alone (a spanning tree, not the minimum one)", from_layer)
  } else if (!is.null(attr(x, "layer"))) {
    "recorded for every edge (attribute \"layer\")"
  } else if (attr(x, "k") == 1L) {
    "one, the minimum spanning tree"
  } else {
    "not recorded (mst_edges(d, k, layers = TRUE) records them)"
  }
}

print.kmst <- function(x, ...) {
  n <- attr(x, "n")
  k <- attr(x, "k")
  deg <- kmst_degrees(x)
  labels <- attr(x, "labels")
  cat(sprintf("k-MST graph: %d vertices, k = %d layer%s, %d edges\n",
              n, k, if (k == 1L) "" else "s", nrow(x)))
  counts <- attr(x, "counts")
  if (!is.null(counts)) {
    cat(sprintf("distinct:    %d distinct rows of %d observations, %s\n",
                n, length(attr(x, "vertex")), counts_text(counts)))
  }
  cat(sprintf("degrees:     %d to %d, mean %.2f\n", min(deg), max(deg), mean(deg)))
  cat("labels:      ", if (is.null(labels)) "none" else
        paste0(paste(encodeString(utils::head(labels, 3L), quote = "\""), collapse = ", "),
               if (n > 3L) ", ..." else ""), "\n", sep = "")
  cat("layers:      ", layers_text(x), "\n", sep = "")
  cat("edges:       as.matrix(x) or x[i, ] (smaller vertex first)\n")
  w <- weights(x)
  if (length(w)) {
    cat(sprintf("lengths:     weights(x), %s to %s, total %s\n", format(min(w), digits = 4),
                format(max(w), digits = 4), format(sum(w), digits = 6)))
  }
  note <- ties_note(attr(x, "ties"), tied_edges(w), !is.null(counts))
  if (!is.null(note)) cat(strwrap(note, indent = 0, exdent = 13, prefix = "",
                                  initial = "ties:        "), sep = "\n")
  invisible(x)
}

summary.kmst <- function(object, ...) {
  deg <- kmst_degrees(object)
  layer <- kmst_layer(object)
  w <- weights(object)
  # Layers 1 to k, or the one layer a graph of one later layer was taken from.
  levels <- if (!is.null(layer)) sort(unique(c(seq_len(attr(object, "k")), layer)))
  if (!is.null(attr(object, "from_layer"))) levels <- attr(object, "from_layer")
  structure(list(n = attr(object, "n"), k = attr(object, "k"), edges = nrow(object),
                 degree = summary(deg),
                 degree_counts = table(factor(deg, levels = seq(min(deg), max(deg)))),
                 per_layer = if (!is.null(layer)) {
                   table(factor(layer, levels = levels))
                 },
                 length = summary(w),
                 total_length = sum(w),
                 length_per_layer = if (!is.null(layer)) {
                   vapply(split(w, factor(layer, levels = levels)), sum, 0)
                 },
                 tied_edges = tied_edges(w),
                 ties = or_else(attr(object, "ties"), "fixed"),
                 labels = attr(object, "labels"),
                 counts = attr(object, "counts"),
                 observations = length(attr(object, "vertex"))),
            class = "summary.kmst")
}

print.summary.kmst <- function(x, ...) {
  cat(sprintf("k-MST graph of %d vertices and k = %d layer%s: %d edges\n",
              x$n, x$k, if (x$k == 1L) "" else "s", x$edges))
  if (!is.null(x$counts)) {
    cat(sprintf("over the %d distinct values of %d observations, %s\n", x$n,
                x$observations, counts_text(x$counts)))
  }
  cat("\nDegrees:\n")
  print(x$degree, ...)
  cat("\nVertices by degree:")
  print(x$degree_counts, ...)
  if (!is.null(x$per_layer)) {
    cat("\nEdges by layer:")
    print(x$per_layer, ...)
  } else {
    cat("\nLayers not recorded (mst_edges(d, k, layers = TRUE) records them)\n")
  }
  cat("\nEdge lengths:\n")
  print(x$length, ...)
  cat(sprintf("Total length: %s\n", format(x$total_length, digits = 7)))
  if (!is.null(x$length_per_layer) && length(x$length_per_layer) > 1L) {
    cat("\nTotal length by layer:\n")
    print(x$length_per_layer, ...)
  }
  note <- ties_note(x$ties, x$tied_edges, !is.null(x$counts))
  if (!is.null(note)) cat("\n", paste(strwrap(paste("Ties:", note)), collapse = "\n"), "\n", sep = "")
  cat(sprintf("\nVertex labels: %s\n", if (is.null(x$labels)) "none" else "yes"))
  invisible(x)
}

# The number of edges whose length equals that of another edge.
tied_edges <- function(w) {
  if (!length(w)) return(0L)
  sum(duplicated(w) | duplicated(w, fromLast = TRUE))
}

# How many observations the vertices of a graph over distinct rows stand for.
counts_text <- function(counts) {
  sprintf("%d to %d each (attr(x, \"counts\"))", min(counts), max(counts))
}

# One line on ties for print() and summary(), or NULL when there is nothing
# to say; `distinct` for a graph over distinct rows, whose order the values fix.
ties_note <- function(ties, tied, distinct = FALSE) {
  if (identical(ties, "random")) {
    return("equal distances settled at random (ties = \"random\")")
  }
  if (!tied) return(NULL)
  if (distinct) {
    return(sprintf(paste0(
      "%d edges share their length with another edge, settled by the order of the ",
      "distinct rows, which their values fix"), tied))
  }
  sprintf(paste0(
    "%d edges share their length with another edge: with tied distances the order ",
    "of the observations can decide edges; ties = \"random\" settles them at random"), tied)
}
