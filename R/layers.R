# Layers of a k-MST build: the largest k that builds after a layer failure,
# the layer of each edge, and parts of a graph by layer as graphs of their own.

# What the user needs after a layer failure of a build of k layers over n
# vertices (`what`), as an addition to the routine's message: the largest k
# that builds, where a few more builds find it.  Layers grow one after
# another, the same in every build, so a build of j layers fails exactly
# when j reaches the first layer that the free edges cannot complete: going
# down from k - 1, the first j that builds is the largest.  A single layer
# always builds, since every pair of vertices is joined by a finite weight.
layer_shortfall <- function(k, n, what, build, tries = 3L) {
  function(message) {
    if (!identical(message, routine_messages$mst_layers)) return(NULL)
    asked <- sprintf("k = %d was asked for with n = %d %s", k, n, what)
    builds <- function(j) {
      tryCatch({
        build(j)
        TRUE
      }, error = function(e) {
        if (!identical(conditionMessage(e), routine_messages$mst_layers)) stop(e)
        FALSE
      })
    }
    found <- function(j, failed) {
      sprintf("%s; the largest k that builds is %d%s.", asked, j,
              if (length(failed)) {
                sprintf(" (k = %s fail%s too)", and_list(failed),
                        if (length(failed) == 1L) "s" else "")
              } else "")
    }
    down <- if (k > 2L) seq.int(k - 1L, max(2L, k - tries)) else integer(0)
    failed <- integer(0)
    for (j in down) {
      if (builds(j)) return(found(j, failed))
      failed <- c(failed, j)
    }
    if (!length(down) || min(down) == 2L) return(found(1L, failed))
    sprintf(paste0("%s; k = %s fail too, so the largest k that builds is at most %d ",
                   "(k = 1, a single minimum spanning tree, always builds)."),
            asked, and_list(failed), min(failed) - 1L)
  }
}

# The layer of each row of `e`, the k-layer result.  Every build grows the
# same layers one after another, so layer j is what a build of j layers adds
# to one of j - 1 layers.  Going down from k - 1 leaves each row with the
# first build that holds it.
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
