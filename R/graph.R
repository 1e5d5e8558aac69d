# Graph utilities over edge matrices and "kmst" graphs.

neighbours <- function(edges, n = NULL, labels = FALSE) {
  call <- user_call()
  if (inherits(edges, "kmst")) validate_kmst(edges, "edges", call)
  if (inherits(edges, "knn_graph")) validate_knn(edges, "edges", call)
  check_flag(labels, "labels", call)
  g <- check_graph(edges, n, least_n = 1L, fun = "neighbours", call)
  lab <- if (inherits(edges, c("kmst", "knn_graph"))) attr(edges, "labels")
  if (labels && is.null(lab)) {
    refuse(sprintf(paste0(
      "`labels = TRUE` lists the neighbours by their labels, but `edges` is %s without ",
      "vertex labels; leave it out for vertex numbers (your own labels then come from ",
      "lapply(nb, function(v) my_labels[v]))"), describe(edges)), call)
  }
  nb <- if (identical(attr(edges, "form"), "directed")) {
    # Each vertex's own nearest, nearest first.
    unname(split(as.double(edges[, 2]), factor(edges[, 1], levels = seq_len(g$n))))
  } else {
    refused_by(function() .Call(ztal_adjacency, g$edges, g$n), routine_messages$adj_end,
               function() bad_endpoints(g$edges, g$n, call), call)
  }
  if (is.null(lab)) return(nb)
  # The lists of a labelled graph are named by the labels and, with `labels`,
  # hold the neighbours' labels instead of their numbers.
  if (labels) {
    owner <- rep.int(seq_along(nb), lengths(nb))
    nb <- split(lab[unlist(nb, use.names = FALSE)], factor(owner, levels = seq_along(nb)))
  }
  names(nb) <- lab
  nb
}

graph_x5 <- function(edges, n = NULL) {
  call <- user_call()
  if (inherits(edges, "kmst")) validate_kmst(edges, "edges", call)
  if (inherits(edges, "knn_graph")) validate_knn(edges, "edges", call)
  g <- check_graph(edges, n, least_n = 2L, fun = "graph_x5", call)
  # A directed graph's triangles are those of the pairs it joins.
  if (inherits(edges, "knn_graph")) g$edges <- undirected_pairs(edges)
  e <- as_integer_edges(g$edges)
  # A double matrix left as it is holds a value that is no vertex number.
  if (is.double(e)) bad_endpoints(e, g$n, call)
  x5 <- refused_by(function() graph_x5_count(g$n, e), routine_messages$gx_end,
                   function() bad_endpoints(e, g$n, call, loops = FALSE), call)
  # The routine answers NULL at its two limits.  An R matrix has at most
  # 2^31 - 1 rows, so here it is the count's: the first triangle found past
  # the whole part of 2^53 / 3, where three times the count would no longer
  # be exact in a double.  Only repeated rows get there; a graph without
  # them and with fewer than 2^31 edges has far fewer triangles.
  if (is.null(x5)) {
    refuse(paste0(
      "graph_x5() cannot count this graph exactly: with its repeated rows `edges` has more ",
      "than 3002399751580330 triangles (the whole part of 2^53 / 3), and three times the ",
      "count is no longer exact in a double; drop repeated rows first, e.g. ",
      "unique(cbind(pmin(edges[, 1], edges[, 2]), pmax(edges[, 1], edges[, 2])))"),
      call, class = "zTal_overflow")
  }
  x5
}

# The routine of graph_x5(): three times the triangle count, or NULL.
graph_x5_count <- function(n, edges) .Call(ztal_graph_x5, n, edges)

# Double edge matrices of whole numbers in the integer range become integer
# ones; others are returned unchanged.
as_integer_edges <- function(edges) {
  if (is.double(edges)) {
    whole <- is.finite(edges) & abs(edges) <= .Machine$integer.max &
      edges == trunc(edges)
    if (all(whole)) storage.mode(edges) <- "integer"
  }
  edges
}

as_igraph <- function(edges, n = NULL) {
  call <- user_call()
  if (!requireNamespace("igraph", quietly = TRUE)) {
    refuse("as_igraph() needs the igraph package: install.packages(\"igraph\")", call,
           class = "zTal_missing_package")
  }
  if (inherits(edges, "knn_graph")) {
    validate_knn(edges, "edges", call, needs = "weight")
    return(knn_igraph(edges))
  }
  kmst <- inherits(edges, "kmst")
  if (kmst) validate_kmst(edges, "edges", call, needs = "weight")
  g <- check_graph(edges, n, least_n = 1L, fun = "as_igraph", call)
  # The endpoints of a "kmst" graph are checked with the graph; those of a
  # bare edge matrix here, in one pass over the edges.
  if (!kmst) bad_endpoints(g$edges, g$n, call)
  igraph_of(g$edges, g$n,
            names = if (kmst) attr(edges, "labels"),
            layer = if (kmst) kmst_layer(edges),
            weight = if (kmst) attr(edges, "weight"),
            count = if (kmst) attr(edges, "counts"))
}

# The igraph graph of an edge matrix.  igraph finds vertices by the attribute
# "name", so the names are the labels made unique (make.unique(): "Merc",
# "Merc.1", ...), and the labels as they are stay in the attribute "label".
# A graph over distinct rows gives each vertex its count (attribute "count").
igraph_of <- function(edges, n, names = NULL, layer = NULL, weight = NULL, count = NULL,
                      directed = FALSE) {
  g <- igraph::make_empty_graph(n = n, directed = directed)
  if (length(edges)) g <- igraph::add_edges(g, as.vector(t(as.matrix(edges))))
  if (!is.null(names)) {
    g <- igraph::set_vertex_attr(g, "name", value = make.unique(names))
    g <- igraph::set_vertex_attr(g, "label", value = names)
  }
  if (!is.null(count)) g <- igraph::set_vertex_attr(g, "count", value = count)
  if (!is.null(layer)) g <- igraph::set_edge_attr(g, "layer", value = layer)
  if (!is.null(weight)) g <- igraph::set_edge_attr(g, "weight", value = weight)
  g
}
