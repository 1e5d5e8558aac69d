# Graph utilities over edge matrices and "kmst" graphs.

neighbours <- function(edges, n = NULL) {
  g <- check_graph(edges, n, least_n = 1L, fun = "neighbours")
  nb <- refused_by(function() .Call(ztal_adjacency, g$edges, g$n), "Invalid adjacency endpoint",
                   function() bad_endpoints(g$edges, g$n))
  # The lists of a labelled graph are named by the labels.
  if (inherits(edges, "kmst") && !is.null(attr(edges, "labels"))) names(nb) <- attr(edges, "labels")
  nb
}

graph_x5 <- function(edges, n = NULL) {
  g <- check_graph(edges, n, least_n = 2L, fun = "graph_x5")
  e <- as_integer_edges(g$edges)
  # A double matrix left as it is holds a value that is no vertex number.
  if (is.double(e)) {
    why <- bad_endpoints(e, g$n)
    if (!is.null(why)) argument_error(why)
  }
  refused_by(function() .Call(ztal_graph_x5, g$n, e), "Invalid graph endpoint",
             function() bad_endpoints(e, g$n, loops = FALSE))
}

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
  if (!requireNamespace("igraph", quietly = TRUE)) {
    stop("as_igraph() needs the igraph package: install.packages(\"igraph\")",
         call. = FALSE)
  }
  g <- check_graph(edges, n, least_n = 1L, fun = "as_igraph")
  # neighbours() checks the endpoints with the routine's own pass.
  invisible(neighbours(g$edges, g$n))
  igraph_of(g$edges, g$n,
            names = if (inherits(edges, "kmst")) attr(edges, "labels"),
            layer = if (inherits(edges, "kmst")) kmst_layer(edges),
            weight = if (inherits(edges, "kmst")) weights(edges))
}

igraph_of <- function(edges, n, names = NULL, layer = NULL, weight = NULL) {
  g <- igraph::make_empty_graph(n = n, directed = FALSE)
  if (length(edges)) g <- igraph::add_edges(g, as.vector(t(as.matrix(edges))))
  if (!is.null(names)) g <- igraph::set_vertex_attr(g, "name", value = names)
  if (!is.null(layer)) g <- igraph::set_edge_attr(g, "layer", value = layer)
  if (!is.null(weight)) g <- igraph::set_edge_attr(g, "weight", value = weight)
  g
}
