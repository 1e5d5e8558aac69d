# The "kmst" graph of mst_edges() and kmst(): the integer m-by-2 edge matrix
# itself, with the attributes n (vertices), k (layers), labels (vertex names
# or NULL), weight (the length of each row's edge), ties (how equal distances
# were settled), method (the distance measure of the distances, when known),
# layer (the layer of each row) when recorded and, for one later layer taken
# alone, from_layer (its number); a graph over the distinct rows of its data
# also has counts (observations per vertex) and vertex (the vertex of each
# observation).  Its class also names "matrix" and "array",
# so that matrix methods (head(), as.data.frame(), ...) keep treating it as
# the matrix it is.

# The "kmst" graph around a grown edge matrix, its attributes set one at a
# time on the routine's own matrix (the copy rule, R/build.R).
new_kmst <- function(grown, n, k, labels, ties, method = NULL) {
  e <- grown$edges
  attr(e, "n") <- n
  attr(e, "k") <- k
  if (!is.null(labels)) attr(e, "labels") <- as.character(labels)
  if (!is.null(grown$layer)) attr(e, "layer") <- grown$layer
  attr(e, "weight") <- grown$weight
  attr(e, "ties") <- ties
  if (is.character(method) && length(method) == 1L) attr(e, "method") <- method
  if (!is.null(grown$from_layer)) attr(e, "from_layer") <- grown$from_layer
  class(e) <- c("kmst", "matrix", "array")
  e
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

# The layer of each edge where it is known: recorded by mst_edges(layers =
# TRUE), or one layer throughout for a single layer; NULL otherwise.
kmst_layer <- function(g) {
  if (inherits(g, "knn_graph")) return(NULL)
  layer <- attr(g, "layer")
  if (is.null(layer) && attr(g, "k") == 1L) {
    layer <- rep.int(or_else(attr(g, "from_layer"), 1L), nrow(g))
  }
  layer
}

# A graph over the distinct values of the observations records the vertex of
# each observation ("vertex") and how many each vertex stands for ("counts").
# The observation that stands for each vertex in drawings: its first one.
first_observations <- function(g) {
  vertex <- attr(g, "vertex")
  if (is.null(vertex)) return(NULL)
  match(seq_len(attr(g, "n")), vertex)
}

# The number of observations the graph's vertices stand for: n, or more for
# a graph over distinct values.
observation_count <- function(g) {
  vertex <- attr(g, "vertex")
  if (is.null(vertex)) attr(g, "n") else length(vertex)
}

# TRUE for a graph over distinct rows (one with counts and vertex).
is_distinct_kmst <- function(g) !is.null(attr(g, "vertex"))

# The call that builds the graph over the distinct rows of the data `g` was
# built from, as the graph's distance allows: from the observations for
# Euclidean distances, otherwise from the dissimilarity itself.
distinct_graph_advice <- function(g) {
  if (identical(attr(g, "method"), "euclidean")) {
    "kmst(x, k, distinct = TRUE) builds the graph over the distinct rows of the observations"
  } else {
    "mst_edges(d, k, distinct = TRUE) builds the graph over the distinct rows from their dissimilarity d"
  }
}

kmst_degrees <- function(g) tabulate(as.vector(as.matrix(g)), attr(g, "n"))

# Checks that `g` is a "kmst" graph whose attributes are whole and agree with
# its edges.  The edge matrix, n and k make the graph's shape and are always
# checked, each edge standing in one row; every other attribute is checked
# when present, and its absence is refused only when it is named in `needs`
# (the attributes the caller reads beyond n and k).  Each of these checks is
# a pass over at most the edges or the vertices.  With "tree" in `needs`
# (the methods that rely on the graph's minimum spanning tree: its picture,
# dendrogram, print() and summary(), which name it), also that a graph of
# one layer is a spanning tree, and that a recorded first layer is one and a
# minimum spanning tree of all the edges; with "layers" (the methods that
# take the layers apart: first_layers(), one_layer(), ranks by layer), that
# every recorded layer is a spanning tree, each no shorter than the next
# edge for edge, besides.  These are a few rounds of passes over the edges
# not yet joined (unspanned_layer(), tree_lengths()).  A refusal names the argument `arg` and the attribute,
# says what is wrong and how to build the graph again, from the user's call
# `call`.
validate_kmst <- function(g, arg = "x", call, needs = character()) {
  damaged <- function(what) {
    refuse(sprintf(paste0(
      "`%s` is a \"kmst\" graph %s; build it again from the data, e.g. ",
      "mst_edges(d, k, layers = TRUE) or kmst(x, k, layers = TRUE), ",
      "or use as.matrix(%s) for the bare edge matrix"), arg, what, arg), call,
      class = "zTal_damaged_graph")
  }
  bad <- function(a, text) damaged(sprintf("whose attribute \"%s\" %s", a, text))
  whole <- function(v, least) is_whole_number(v) && v >= least
  # A vector by its storage type, which the checks below are about.
  kind <- function(v) {
    if (is.atomic(v) && length(v) > 4L && is.null(dim(v))) {
      sprintf("a %s vector of length %d", typeof(v), length(v))
    } else describe(v)
  }
  if (length(dim(g)) != 2L || ncol(g) != 2L) {
    damaged(sprintf("that is not a matrix of two columns but %s", describe(unclass(g))))
  }
  if (!is.integer(g)) {
    damaged(sprintf("whose edges are stored as %s, not as integer vertex numbers", typeof(g)))
  }
  at <- attributes(g)
  every_layer <- "layers" %in% needs
  tree <- every_layer || "tree" %in% needs
  needs <- setdiff(needs, c("tree", "layers"))
  for (a in c("n", "k", needs)) {
    if (is.null(at[[a]])) {
      damaged(sprintf("without its attribute \"%s\" (%s)", a, attribute_role[[a]]))
    }
  }
  n <- at[["n"]]
  if (!whole(n, 1)) {
    bad("n", sprintf("(the number of vertices) is %s, not a whole number of at least 1",
                     describe(n)))
  }
  k <- at[["k"]]
  if (!whole(k, 1)) {
    bad("k", sprintf("(the number of layers) is %s, not a whole number of at least 1",
                     describe(k)))
  }
  m <- nrow(g)
  if (m != k * (n - 1)) {
    damaged(sprintf(paste0(
      "whose attributes \"k\" = %d and \"n\" = %d make k * (n - 1) = %.0f edges, ",
      "but it has %d rows"), as.integer(k), as.integer(n), k * (n - 1), m))
  }
  if (m) {
    endpoint_damage(g, n, damaged)
    # Rows in blocks, so that no vector the size of the edges is made: the
    # routines read the graph in place.  The builds put the rows in order
    # (larger vertex, then smaller), which shows each edge in one row; rows
    # in another order are looked at for a repeated edge apart.
    ordered <- TRUE
    last <- c(0L, 0L)
    for (from in seq.int(1, m, by = 4096)) {
      i <- from:min(m, from + 4095)
      a <- g[i]
      b <- g[i + as.double(m)]
      if (!all(a < b)) {
        r <- which(!(a < b))[1L]
        damaged(sprintf("whose row %d is (%d, %d), not an edge with the smaller vertex first",
                       i[r], a[r], b[r]))
      }
      if (ordered) {
        pb <- c(last[2L], b[-length(b)])
        pa <- c(last[1L], a[-length(a)])
        ordered <- all(b > pb | (b == pb & a > pa))
        last <- c(a[length(a)], b[length(b)])
      }
    }
    if (!ordered) {
      key <- edge_keys(g, n)
      again <- anyDuplicated(key)
      if (again) {
        first <- match(key[again], key)
        damaged(sprintf(paste0(
          "whose rows %d and %d are both the edge (%d, %d): each edge of its layers ",
          "stands in one row"), first, again, g[again, 1], g[again, 2]))
      }
    }
  }
  if (!is.null(w <- at[["weight"]]) && (!is.double(w) || length(w) != m || anyNA(w))) {
    bad("weight", sprintf("(the length of each edge) is %s, not %d doubles, one per row",
                          kind(w), m))
  }
  from <- at[["from_layer"]]
  if (!is.null(from) && !(whole(from, 1) && k == 1)) {
    bad("from_layer", sprintf(
      "is %s with k = %d, not the number of the one layer a graph of k = 1 holds",
      describe(from), as.integer(k)))
  }
  layer <- at[["layer"]]
  if (!is.null(layer)) {
    top <- if (is.null(from)) k else from
    if (!is.integer(layer) || length(layer) != m || anyNA(layer) ||
        (m && (min(layer) < 1L || max(layer) > top))) {
      bad("layer", sprintf("(the layer of each edge) is %s, not %d integers from 1 to %d",
                           kind(layer), m, as.integer(top)))
    }
    per <- tabulate(layer, top)
    full <- if (is.null(from)) per else per[from]
    if (any(full != n - 1)) {
      j <- if (is.null(from)) which(per != n - 1)[1L] else from
      bad("layer", sprintf(
        "gives layer %d %d edges, but every layer of a graph on %d vertices has %d",
        j, per[j], as.integer(n), as.integer(n - 1)))
    }
  }
  labels <- at[["labels"]]
  if (!is.null(labels) && (!is.character(labels) || length(labels) != n)) {
    bad("labels", sprintf("(the vertex names) is %s, not %d strings, one per vertex",
                          kind(labels), as.integer(n)))
  }
  ties <- at[["ties"]]
  if (!is.null(ties) && !(is.character(ties) && length(ties) == 1L &&
                          ties %in% c("fixed", "random", "ordered"))) {
    bad("ties", sprintf("is %s, not \"fixed\", \"random\" or \"ordered\"", describe(ties)))
  }
  method <- at[["method"]]
  if (!is.null(method) && !(is.character(method) && length(method) == 1L)) {
    bad("method", sprintf("(the distance measure) is %s, not one string", describe(method)))
  }
  cost <- at[["neighbours"]]
  if (!is.null(cost)) {
    number <- function(f, least) {
      v <- cost[[f]]
      is.numeric(v) && length(v) == 1L && !is.na(v) && is.finite(v) && v >= least
    }
    if (!is.list(cost) || !number("knn", 1) || !number("pairs", 0) || !number("fallback", 0) ||
        !number("groups", 1) || !number("cross", 0)) {
      bad("neighbours", sprintf(paste0(
        "(what the neighbours build evaluated) is %s, not the list of its knn, pairs, ",
        "fallback scans, groups and pass across groups"), kind(cost)))
    }
  }
  counts <- at[["counts"]]
  if (!is.null(counts) && (!is.integer(counts) || length(counts) != n || anyNA(counts) ||
                           (n && min(counts) < 1L))) {
    bad("counts", sprintf(
      "(the observations at each vertex) is %s, not %d integers of at least 1, one per vertex",
      kind(counts), as.integer(n)))
  }
  vertex <- at[["vertex"]]
  if (is.null(counts) != is.null(vertex)) {
    has <- if (is.null(counts)) "vertex" else "counts"
    lacks <- setdiff(c("counts", "vertex"), has)
    damaged(sprintf(paste0(
      "with the attribute \"%s\" but without \"%s\" (%s), which a graph over ",
      "distinct rows has beside it"), has, lacks, attribute_role[[lacks]]))
  }
  if (!is.null(vertex)) {
    if (!is.integer(vertex) || anyNA(vertex) ||
        (length(vertex) && (min(vertex) < 1L || max(vertex) > n))) {
      bad("vertex", sprintf(
        "(the vertex of each observation) is %s, not integer vertex numbers from 1 to n = %d",
        kind(vertex), as.integer(n)))
    }
    if (!is.null(counts) && !identical(tabulate(vertex, n), counts)) {
      bad("vertex", "does not agree with \"counts\" (tabulate(vertex, n) must equal counts)")
    }
  }
  if (tree && m) check_trees(g, at, n, k, every_layer, damaged, bad)
  invisible(g)
}

# The trees of the graph `g` (attributes `at`, n vertices, k layers) for
# validate_kmst(): a graph of one layer is a spanning tree; a recorded first
# layer is one and a minimum spanning tree of all the edges, which
# as.hclust() and the pictures take it for; with `every_layer`, every
# recorded layer is a spanning tree, each no shorter than the next edge for
# edge.  `damaged` and `bad` raise the refusals.
check_trees <- function(g, at, n, k, every_layer, damaged, bad) {
  m <- nrow(g)
  from <- at[["from_layer"]]
  layer <- at[["layer"]]
  w <- at[["weight"]]
  if (is.null(layer)) {
    if (k == 1 && !is.na(unspanned_layer(g, rep.int(1L, m), n))) {
      damaged(sprintf(paste0(
        "of one layer whose %d edges leave some of the %d vertices unjoined, not a ",
        "spanning tree as every layer is"), m, as.integer(n)))
    }
    return(invisible())
  }
  # A graph of one later layer records that layer for each of its edges.
  tree <- if (is.null(from)) layer else rep.int(1L, m)
  j <- if (every_layer) unspanned_layer(g, tree, n) else {
    first <- tree == 1L
    unspanned_layer(g[first, , drop = FALSE], rep.int(1L, sum(first)), n)
  }
  if (!is.na(j)) {
    if (!is.null(from)) j <- from
    bad("layer", sprintf(paste0(
      "gives layer %d edges that leave some of the %d vertices unjoined, ",
      "not a spanning tree as every layer is"), j, as.integer(n)))
  }
  if (!is.null(from) || k == 1 || is.null(w)) return(invisible())
  if (every_layer && !is.na(j <- unordered_layer(layer, w, n))) {
    bad("layer", sprintf(paste0(
      "gives layer %d edges that are no minimum spanning tree of the edges of layers %d ",
      "to %d: the i-th shortest edge of each layer is no longer than that of the next ",
      "layer, but not so for layer %d"), j, j, as.integer(k), j))
  }
  if (!identical(sort(w[layer == 1L]), sort(tree_lengths(g[, 1], g[, 2], w, n)))) {
    bad("layer", sprintf(paste0(
      "gives layer 1 edges that are no minimum spanning tree of the graph's %d edges: ",
      "a spanning tree of them is shorter"), m))
  }
  invisible()
}

# The lengths of a minimum spanning tree of the edges (a, b) of lengths w
# over n vertices, joined: Boruvka's rounds, vectorised, each component
# taking its least edge by length, then row order (a total order, so that
# no round closes a cycle), until no edge joins two components.  The
# lengths of every minimum spanning tree are the same, sorted.
tree_lengths <- function(a, b, w, n) {
  o <- order(w, method = "radix")
  a <- a[o]
  b <- b[o]
  w <- w[o]
  comp <- seq_len(n)
  taken <- vector("list", 0L)
  repeat {
    ca <- comp[a]
    cb <- comp[b]
    live <- ca != cb
    if (!any(live)) break
    a <- a[live]
    b <- b[live]
    w <- w[live]
    ends <- as.vector(rbind(ca[live], cb[live]))
    e <- unique((which(!duplicated(ends)) + 1L) %/% 2L)
    taken[[length(taken) + 1L]] <- w[e]
    comp <- merge_labels(comp, a[e], b[e])
  }
  unlist(taken)
}

# Component labels after joining the edges (a, b): `P` labels every vertex
# by the least vertex of its component (P[P] == P); so does the result.
# Roots are hooked under the least root they are joined to, then every
# vertex is pointed at its root, until no edge joins two roots.
merge_labels <- function(P, a, b) {
  x <- P[a]
  y <- P[b]
  repeat {
    repeat {
      up <- P[P]
      if (identical(up, P)) break
      P <- up
    }
    x <- P[x]
    y <- P[y]
    keep <- x != y
    if (!any(keep)) break
    x <- x[keep]
    y <- y[keep]
    hi <- pmax(x, y)
    lo <- pmin(x, y)
    o <- order(lo, decreasing = TRUE)
    # Assigned in decreasing order, the least lo of each hi comes last.
    P[hi[o]] <- lo[o]
  }
  P
}

# Raises `damaged(what)` when the graph `g` holds NA or a number outside 1
# to n.  min() and max(), not anyNA() or range(): they read the classed
# matrix in place.  An NA makes both NA.
endpoint_damage <- function(g, n, damaged) {
  low <- min(g)
  if (is.na(low)) damaged("whose edges hold NA, not only vertex numbers")
  high <- max(g)
  if (low < 1L || high > n) {
    damaged(sprintf("whose edges hold %d, not only vertex numbers from 1 to n = %d",
                    if (low < 1L) low else high, as.integer(n)))
  }
}

# The first layer whose edges do not join all n vertices, or NA when each
# layer does; `layer` gives each of its k (n - 1) edges one of k layers with
# n - 1 edges each (checked before), so a layer that joins every vertex is a
# spanning tree.  The layers' vertices are numbered apart (vertex v of layer
# j is (j - 1) n + v) and joined all at once: each round hooks every root
# that an edge joins to a smaller root onto the smallest such root, then
# points every vertex at its root, and drops the edges now within one
# component.  Some 10 to 15 rounds at n = 10^6, on the edges left.
unspanned_layer <- function(g, layer, n) {
  m <- length(layer)
  if (!m) return(NA_integer_)
  n <- as.double(n)
  offset <- (layer - 1) * n
  a <- g[seq_len(m)] + offset
  b <- g[m + seq_len(m)] + offset
  root <- seq_len(max(layer) * n)
  repeat {
    ra <- root[a]
    rb <- root[b]
    apart <- ra != rb
    if (!any(apart)) break
    # An edge within one component stays so: only the others go on.
    a <- a[apart]
    b <- b[apart]
    hi <- pmax(ra, rb)[apart]
    lo <- pmin(ra, rb)[apart]
    o <- order(hi, lo, method = "radix")
    first <- o[!duplicated(hi[o])]
    root[hi[first]] <- lo[first]
    repeat {
      up <- root[root]
      if (identical(up, root)) break
      root <- up
    }
  }
  # Each layer joined is one component, rooted at its first vertex.
  lone <- which(root != rep(seq.int(1, by = n, length.out = max(layer)), each = n))
  if (!length(lone)) NA_integer_ else as.integer((lone[1L] - 1) %/% n + 1)
}

# The first layer j whose i-th shortest edge is longer than the i-th
# shortest of layer j + 1, for some i, or NA.  Layer j is a minimum spanning
# tree of the edges of layers j to k, and layer j + 1 one spanning tree among
# them; a minimum spanning tree has, for every i, an i-th shortest edge no
# longer than that of any other spanning tree.  Exact comparisons of the
# recorded lengths: no sum, no rounding.
unordered_layer <- function(layer, w, n) {
  o <- order(layer, w, method = "radix")
  s <- matrix(w[o], nrow = n - 1)
  worse <- which(s[, -ncol(s), drop = FALSE] > s[, -1L, drop = FALSE], arr.ind = TRUE)
  if (!nrow(worse)) NA_integer_ else as.integer(min(worse[, 2]))
}

# What each attribute holds, for the refusal of a graph without it.
attribute_role <- list(
  n = "the number of vertices", k = "the number of layers",
  weight = "the length of each edge", layer = "the layer of each edge",
  labels = "the vertex names", ties = "how equal distances were settled",
  method = "the distance measure", counts = "the observations at each vertex",
  vertex = "the vertex of each observation")
