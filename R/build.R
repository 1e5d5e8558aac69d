# The build of a "kmst" graph from its plan (plan.R): one door, the same
# steps in the same order for every plan.  The dense build (dense-build.R)
# and the nearest build (nearest-build.R) grow the layers; what the data
# hold is diagnosed in diagnoses.R, alike for both; the routines are called
# through routines.R and the graph made in kmst-class.R.
#
# The copy rule, which every function that hands a routine's input or result
# on keeps (the results are the large values: 4 n^2 bytes of distances, the
# n^2 doubles of ztal_mst_matrix).  R changes a value in place only while one
# reference to it exists, and three things make a copy of it whole:
# - `attributes(v) <- list(...)` or structure() on a value that something
#   else refers to gives an ALTREP wrapper around it, whose data the next
#   change, or any code that asks for them writable (REAL() rather than
#   REAL_RO()), copies whole.  Attributes of a large value are therefore
#   set one at a time with attr<- (dim<-, class<-), as
#   stats:::as.dist.default() does, where the value has no other reference
#   (a routine's fresh result).
# - A reference left behind: tryCatch() keeps references to the value of its
#   expression and to the frame of its caller, so that the caller's first
#   change to a result (dimnames<- on the n^2 doubles of ztal_mst_matrix,
#   attr<- on an edge matrix) would copy it.  refused_by() (routines.R)
#   therefore returns the routine's result through an environment whose
#   binding it removes on the way out.
# - An argument: a vector passed to a function is referred to by the
#   caller and by the argument's promise too, so a function that changes a
#   vector in place must make it itself.  grow_dense() closes edges in the
#   distances in place; it makes them itself, from the plan's rows.

# The "kmst" graph of the plan `plan`:
# 1. refuse a build that cannot have its memory;
# 2. grow the layers (plan$grow: a list of edges, layer, weight and, from
#    the nearest build, cost), in the build's vertex order;
# 3. number the edges back to the vertices' own order;
# 4. refuse edges of length 0 between vertices that differ;
# 5. make the graph, with what the plan adds (distinct rows, the cost);
# 6. say what the caller should know: fallback scans, tied lengths.
build_kmst <- function(plan) {
  check_memory(plan)
  grown <- plan$grow(plan)
  if (!is.null(plan$perm)) grown <- renumber_edges(grown, plan$perm)
  underflowed_distances(grown, plan)
  g <- new_kmst(grown, plan$N, plan$k, plan$labels, plan$ties, plan$method)
  if (!is.null(plan$distinct)) {
    attr(g, "counts") <- plan$distinct$counts
    attr(g, "vertex") <- plan$distinct$vertex
  }
  if (!is.null(grown$cost)) {
    attr(g, "neighbours") <- grown$cost
    fallback_message(grown$cost, plan)
  }
  if (plan$tie_message) tied_order_message(g, plan$fun, plan$call)
  g
}

# The value bound to `name` in the environment `held`, the binding removed,
# so that the caller's use of it is the last.
take <- function(held, name) {
  on.exit(rm(list = name, envir = held))
  get(name, envir = held, inherits = FALSE)
}

# The grown edges `grown` (a list of edges, layer and weight) with vertex v
# numbered map[v], in the routine's row order (smaller vertex first, rows by
# the larger then the smaller vertex), their layers and lengths alongside.
renumber_edges <- function(grown, map) {
  a <- map[grown$edges[, 1]]
  b <- map[grown$edges[, 2]]
  lo <- pmin(a, b)
  hi <- pmax(a, b)
  o <- order(hi, lo, method = "radix")
  grown$edges <- matrix(c(lo[o], hi[o]), ncol = 2L)
  if (!is.null(grown$layer)) grown$layer <- grown$layer[o]
  grown$weight <- grown$weight[o]
  grown
}

# The layer failure of the plan's build, whose largest k that builds is
# `largest`, from the user's call: the routine's message, then k, N and the
# largest k, and where a graph of one's own can go instead.  The condition
# holds k, n and largest_k, for code that chooses k.  Where different
# vertices may be at distance 0, `first()` gives the build's first layer
# (which always builds), and edges of length 0 between vertices that differ
# are refused first: a k that such a build names would not build either.
layer_failure <- function(plan, largest, first = NULL) {
  if (!is.null(plan$underflow) && !is.null(first)) {
    one <- first()
    if (!is.null(plan$perm)) one <- renumber_edges(one, plan$perm)
    underflowed_distances(one, plan)
  }
  refuse(paste0(
    routine_messages$mst_layers, "\n",
    sprintf("k = %d was asked for with n = %d %s; the largest k that builds is %d.",
            plan$k, plan$N, plan$naming$what, largest), "\n",
    "A graph of your own, as a two-column matrix e of vertex numbers (one edge per row), ",
    "goes to neighbours(e, n), graph_x5(e, n) and as_igraph(e, n)."),
    plan$call, class = "zTal_layer_failure", k = plan$k, n = plan$N, largest_k = largest)
}
