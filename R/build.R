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
#    the nearest build, cost), in the build's vertex order; each build
#    diagnoses what it meets and says what its caller should know of it;
# 3. number the edges back to the vertices' own order;
# 4. say where tied lengths may have let the order of the rows settle edges;
# 5. make the graph, with what the plan adds (distinct rows, the cost).
build_kmst <- function(plan) {
  check_memory(plan)
  grown <- plan$grow(plan)
  if (!is.null(plan$perm)) grown <- renumber_edges(grown, plan$perm)
  if (plan$tie_message) {
    tied_order_message(grown$weight, plan$fun, !is.null(plan$distinct), plan$call)
  }
  g <- new_kmst(grown, plan$N, plan$k, plan$labels, plan$ties, plan$method)
  if (!is.null(plan$distinct)) {
    attr(g, "counts") <- plan$distinct$counts
    attr(g, "vertex") <- plan$distinct$vertex
  }
  if (!is.null(grown$cost)) attr(g, "neighbours") <- grown$cost
  g
}
