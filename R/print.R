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
    sprintf("not recorded (%s records them)", layers_call(x))
  }
}

# The call that records the layers of a graph like `g`, as far as the graph
# tells how it was built: over distinct rows by kmst(); with Euclidean
# distances by kmst(), or mst_edges() on them (the same graph); otherwise by
# mst_edges().
layers_call <- function(g) {
  if (is_distinct_kmst(g)) {
    return(if (identical(attr(g, "method"), "euclidean")) "kmst(x, k, layers = TRUE, distinct = TRUE)"
           else "mst_edges(d, k, layers = TRUE, distinct = TRUE)")
  }
  if (identical(attr(g, "method"), "euclidean")) {
    return("kmst(x, k, layers = TRUE) or mst_edges(d, k, layers = TRUE)")
  }
  "mst_edges(d, k, layers = TRUE)"
}

# "1 edge", "2 edges".
counted <- function(x, one, many = paste0(one, "s")) paste(x, if (x == 1) one else many)

# How many vertices share their label with another vertex, with an example,
# or NULL when the labels are distinct.
duplicated_labels <- function(labels) {
  again <- duplicated(labels)
  if (!any(again)) return(NULL)
  sprintf("%d duplicated, e.g. %s", sum(again | duplicated(labels, fromLast = TRUE)),
          encodeString(labels[which(again)[1L]], quote = "\""))
}

no_weight <- "unknown (the graph has no attribute \"weight\")"

print.kmst <- function(x, ...) {
  validate_kmst(x, "x", user_call(), needs = "tree")
  n <- attr(x, "n")
  k <- attr(x, "k")
  deg <- kmst_degrees(x)
  labels <- attr(x, "labels")
  cat(sprintf("k-MST graph: %s, k = %s, %s\n", counted(n, "vertex", "vertices"),
              counted(k, "layer"), counted(nrow(x), "edge")))
  counts <- attr(x, "counts")
  if (!is.null(counts)) {
    cat(sprintf("distinct:    %d distinct rows of %d observations, %s\n",
                n, length(attr(x, "vertex")), counts_text(counts)))
  }
  cat(sprintf("degrees:     %d to %d, mean %.2f\n", min(deg), max(deg), mean(deg)))
  cat("labels:      ", if (is.null(labels)) "none" else
        paste0(paste(encodeString(utils::head(labels, 3L), quote = "\""), collapse = ", "),
               if (n > 3L) ", ..." else "",
               if (!is.null(dup <- duplicated_labels(labels))) paste0("; ", dup)), "\n", sep = "")
  cat("layers:      ", layers_text(x), "\n", sep = "")
  cost <- attr(x, "neighbours")
  if (is.list(cost)) cat(strwrap(build_cost_text(cost), exdent = 13, prefix = "",
                                 initial = "build:       "), sep = "\n")
  cat("edges:       as.matrix(x) or x[i, ] (smaller vertex first)\n")
  w <- attr(x, "weight")
  if (is.null(w)) {
    cat("lengths:     ", no_weight, "\n", sep = "")
  } else if (length(w)) {
    cat(sprintf("lengths:     weights(x), %s to %s, total %s\n", format(min(w), digits = 4),
                format(max(w), digits = 4), format(sum(w), digits = 6)))
  }
  note <- ties_note(attr(x, "ties"), tied_edges(w), !is.null(counts))
  if (!is.null(note)) cat(strwrap(note, indent = 0, exdent = 13, prefix = "",
                                  initial = "ties:        "), sep = "\n")
  invisible(x)
}

summary.kmst <- function(object, ...) {
  validate_kmst(object, "object", user_call(), needs = "layers")
  deg <- kmst_degrees(object)
  layer <- kmst_layer(object)
  w <- attr(object, "weight")
  # Layers 1 to k, or the one layer a graph of one later layer was taken from.
  levels <- if (!is.null(layer)) sort(unique(c(seq_len(attr(object, "k")), layer)))
  if (!is.null(attr(object, "from_layer"))) levels <- attr(object, "from_layer")
  structure(list(n = attr(object, "n"), k = attr(object, "k"), edges = nrow(object),
                 degree = summary(deg),
                 degree_counts = table(factor(deg, levels = seq(min(deg), max(deg)))),
                 per_layer = if (!is.null(layer)) {
                   table(factor(layer, levels = levels))
                 },
                 length = if (!is.null(w)) summary(w),
                 total_length = if (!is.null(w)) sum(w),
                 length_per_layer = if (!is.null(layer) && !is.null(w)) {
                   vapply(split(w, factor(layer, levels = levels)), sum, 0)
                 },
                 tied_edges = tied_edges(w),
                 layers_call = layers_call(object),
                 ties = or_else(attr(object, "ties"), "fixed"),
                 labels = attr(object, "labels"),
                 counts = attr(object, "counts"),
                 observations = length(attr(object, "vertex"))),
            class = "summary.kmst")
}

print.summary.kmst <- function(x, ...) {
  cat(sprintf("k-MST graph of %s and k = %s: %s\n", counted(x$n, "vertex", "vertices"),
              counted(x$k, "layer"), counted(x$edges, "edge")))
  print_degrees(x, ...)
  if (!is.null(x$per_layer)) {
    cat("\nEdges by layer:")
    print(x$per_layer, ...)
  } else {
    cat(sprintf("\nLayers not recorded (%s records them)\n",
                or_else(x$layers_call, "mst_edges(d, k, layers = TRUE)")))
  }
  if (is.null(x$length)) {
    cat("\nEdge lengths: ", no_weight, "\n", sep = "")
  } else {
    cat("\nEdge lengths:\n")
    print(x$length, ...)
    cat(sprintf("Total length: %s\n", format(x$total_length, digits = 7)))
  }
  if (!is.null(x$length_per_layer) && length(x$length_per_layer) > 1L) {
    cat("\nTotal length by layer:\n")
    print(x$length_per_layer, ...)
  }
  note <- ties_note(x$ties, x$tied_edges, !is.null(x$counts))
  if (!is.null(note)) cat("\n", paste(strwrap(paste("Ties:", note)), collapse = "\n"), "\n", sep = "")
  cat(sprintf("\nVertex labels: %s\n", if (is.null(x$labels)) "none" else {
    dup <- duplicated_labels(x$labels)
    if (is.null(dup)) "yes" else sprintf("yes (%s)", dup)
  }))
  invisible(x)
}

# The part of a graph's printed summary `x` on its distinct values and its
# degrees.
print_degrees <- function(x, ...) {
  if (!is.null(x$counts)) {
    cat(sprintf("over the %d distinct values of %d observations, %s\n", x$n,
                x$observations, counts_text(x$counts)))
  }
  cat("\nDegrees:\n")
  print(x$degree, ...)
  cat("\nVertices by degree:")
  print(x$degree_counts, ...)
}

# How many observations the vertices of a graph over distinct rows stand for.
counts_text <- function(counts) {
  sprintf("%d to %d each (attr(x, \"counts\"))", min(counts), max(counts))
}

# One line on ties for print() and summary(), or NULL when there is nothing
# to say; `distinct` for a graph over distinct rows, whose order the data fix
# (their values, or their distances to the others for a graph that
# mst_edges() made over the observations at distance 0).
ties_note <- function(ties, tied, distinct = FALSE) {
  if (identical(ties, "random")) {
    return("equal distances settled at random (ties = \"random\")")
  }
  if (!tied) return(NULL)
  if (identical(ties, "ordered")) {
    return(sprintf(paste0(
      "%d edges share their length with another edge, settled by the vertex numbers ",
      "(length, then the smaller vertex, then the larger)%s"), tied,
      if (distinct) ", which the data of the distinct rows fix" else
        "; ties = \"random\" settles them at random"))
  }
  if (distinct) {
    return(sprintf(paste0(
      "%d edges share their length with another edge, settled by the order of the ",
      "distinct rows, which the data fix, not the order of the observations"), tied))
  }
  sprintf(paste0(
    "%d edges share their length with another edge: with tied distances the order ",
    "of the observations can decide edges; ties = \"random\" settles them at random"), tied)
}

# What print() says of a graph of the nearest build: its knn and what its
# passes and fallback scans evaluated (attribute "neighbours").
build_cost_text <- function(cost) {
  sprintf(paste0(
    "neighbours, knn = %d; fallback scans %s distances (%s%% of the %s pairs of the ",
    "neighbour pass)%s"),
    as.integer(cost$knn), big_number(cost$fallback),
    percent(cost$fallback / max(1, cost$pairs)), big_number(cost$pairs),
    if (isTRUE(cost$groups > 1)) {
      sprintf("; %s groups of neighbours, joined by a pass over %s pairs",
              big_number(cost$groups), big_number(cost$cross))
    } else "")
}
