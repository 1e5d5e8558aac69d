# Layers of a k-MST build: the largest k that builds after a layer failure,
# the layer of each edge, and parts of a graph by layer as graphs of their own.

# What the user needs after a layer failure of a build of k layers over n
# vertices (`what`), as an addition to the routine's message: the largest k
# that builds, and where a graph of one's own can go instead.  Layers grow
# one after another, the same in every build, so a build of j layers fails
# exactly when j reaches the first layer that the free edges cannot
# complete: the builds that succeed are those of 1 (a single layer always
# builds, every pair of vertices being joined by a finite weight) up to some
# largest j, which bisection between 1 and k finds with `build` in at most
# ceiling(log2(k - 1)) builds, none of more than k - 1 layers.
layer_shortfall <- function(k, n, what, build) {
  function(message) {
    if (!identical(message, routine_messages$mst_layers)) return(NULL)
    builds <- function(j) {
      tryCatch({
        build(j)
        TRUE
      }, error = function(e) {
        if (!identical(conditionMessage(e), routine_messages$mst_layers)) stop(e)
        FALSE
      })
    }
    good <- 1L
    bad <- k
    while (bad - good > 1L) {
      j <- (good + bad) %/% 2L
      if (builds(j)) good <- j else bad <- j
    }
    layer_advice(k, n, what, good)
  }
}

# The lines that follow the routine's layer failure message: k, n and the
# largest k that builds, then the functions that take a graph of one's own.
layer_advice <- function(k, n, what, largest) {
  paste0(sprintf("k = %d was asked for with n = %d %s; the largest k that builds is %d.",
                 k, n, what, largest), "\n",
         "A graph of your own, as a two-column matrix e of vertex numbers (one edge per row), ",
         "goes to neighbours(e, n), graph_x5(e, n) and as_igraph(e, n).")
}

# The layer failure of a build of k layers, as the routine raises it with
# what layer_shortfall() adds, from the user's call.
layer_failure <- function(k, n, what, largest, call) {
  stop(simpleError(paste0(routine_messages$mst_layers, "\n",
                          layer_advice(k, n, what, largest)), call))
}

# The weight that closes an edge in a build of one layer: above every real
# distance, so that a layer takes such an edge only where no free edge
# reaches the vertices left, which is where a build of more layers finds
# only used edges (+Inf) and fails.
closed_weight <- .Machine$double.xmax

# The layer of each row of `e`, the k-layer result, from builds of 1 to
# k - 1 layers: layer j is what a build of j layers adds to one of j - 1
# layers.  Going down from k - 1 leaves each row with the first build that
# holds it.  About k^2/2 layer builds in all; grow_kmst() uses it only where
# some distance is as large as closed_weight.
edge_layers <- function(e, n, k, build) {
  layer <- rep.int(k, nrow(e))
  if (k > 1L) {
    all_keys <- edge_keys(e, n)
    for (j in rev(seq_len(k - 1L))) layer[match(edge_keys(build(j), n), all_keys)] <- j
  }
  layer
}

# One number per edge of an edge matrix with the smaller vertex first, the
# same for the same edge in any graph on n vertices.
edge_keys <- function(e, n) (as.double(e[, 2]) - 1) * n + e[, 1]

# The layer of each edge, or a refusal that says how to record it.
known_layers <- function(g, call) {
  layer <- kmst_layer(g)
  if (is.null(layer)) {
    argument_error(paste0(
      "`g` does not record the layer of each edge; build it with layers = TRUE, ",
      "e.g. mst_edges(d, k, layers = TRUE) or kmst(x, k, layers = TRUE), ",
      "or build the first j layers alone with mst_edges(d, j)"), call = call)
  }
  layer
}

# The rows `keep` of a graph, with their lengths, layers, labels and distance
# measure (and the counts and vertex of a graph over distinct rows).
kmst_rows <- function(g, keep, k, layer, from_layer = NULL) {
  out <- new_kmst(list(edges = as.matrix(g)[keep, , drop = FALSE], layer = layer,
                       weight = attr(g, "weight")[keep], from_layer = from_layer),
                  attr(g, "n"), k, attr(g, "labels"), or_else(attr(g, "ties"), "fixed"),
                  attr(g, "method"))
  if (!is.null(attr(g, "counts"))) {
    attr(out, "counts") <- attr(g, "counts")
    attr(out, "vertex") <- attr(g, "vertex")
  }
  out
}

first_layers <- function(g, j) {
  call <- sys.call()
  check_kmst(g, call = call, needs = "weight")
  k <- attr(g, "k")
  j <- check_layer_number(j, k, call)
  if (j == k) return(g)
  layer <- known_layers(g, call)
  keep <- layer <= j
  kmst_rows(g, keep, j, if (!is.null(attr(g, "layer"))) layer[keep])
}

one_layer <- function(g, j) {
  call <- sys.call()
  check_kmst(g, call = call, needs = "weight")
  k <- attr(g, "k")
  j <- check_layer_number(j, k, call)
  if (k == 1L) return(g)
  layer <- known_layers(g, call)
  if (j == 1L) return(first_layers(g, 1L))
  kmst_rows(g, layer == j, 1L, NULL, from_layer = j)
}
