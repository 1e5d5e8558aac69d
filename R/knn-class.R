# The "knn_graph" of knn_graph(): the integer m-by-2 edge matrix itself,
# with the attributes n (vertices), k (neighbours asked for), form
# ("union", "mutual" or "directed"), ties ("ordered", "kept" or "random"),
# labels (vertex names or NULL), weight (the length of each row's edge),
# ranks (each row's rank among its vertex's nearest: a vector for the
# directed form, an m-by-2 matrix for the others, the rank that each end
# gives the edge, 0 where that end does not list it), mutual (whether both
# ends list each other, for each row), listed (the size of
# each vertex's list: k, or more where ties are kept), tied (the number of
# vertices whose k-th nearest ties with the next), method (the distance
# measure, when known) and, over distinct rows, counts and vertex as in a
# "kmst" graph.  Its class also names "matrix" and "array", so that matrix
# methods keep treating it as the matrix it is.  Its methods are here and
# in print.R's manner; graph.R, ranks.R and the pictures take it too.

# The graph around the grown edges, its attributes set one at a time on
# the build's own matrix (the copy rule, R/build.R).
new_knn_graph <- function(grown, n, k, form, ties, labels, method, listed, tied) {
  e <- grown$edges
  storage.mode(e) <- "integer"
  attr(e, "n") <- n
  attr(e, "k") <- k
  attr(e, "form") <- form
  attr(e, "ties") <- ties
  if (!is.null(labels)) attr(e, "labels") <- as.character(labels)
  attr(e, "weight") <- grown$weight
  attr(e, "ranks") <- grown$ranks
  attr(e, "mutual") <- grown$mutual
  attr(e, "listed") <- listed
  attr(e, "tied") <- as.integer(tied)
  if (is.character(method) && length(method) == 1L) attr(e, "method") <- method
  class(e) <- c("knn_graph", "matrix", "array")
  e
}

# The edges of a graph of either class as an m-by-2 matrix of the pairs it
# joins, each once: a directed graph's rows made pairs (smaller vertex
# first), a vertex listed by both ends once.
undirected_pairs <- function(g) {
  e <- as.matrix(g)
  if (!identical(attr(g, "form"), "directed")) return(e)
  a <- pmin(e[, 1], e[, 2])
  b <- pmax(e[, 1], e[, 2])
  keep <- !duplicated((as.double(a) - 1) * attr(g, "n") + b)
  matrix(c(a[keep], b[keep]), ncol = 2L)
}

# Checks that `g` is a "knn_graph" whose attributes are whole and agree
# with its edges, as validate_kmst() does for a "kmst" graph: the edge
# matrix, n, k, form and ties always; weight, ranks, labels and the
# attributes of distinct rows when present (`needs`: those whose absence is
# refused too).  Passes over the edges and the vertices.
validate_knn <- function(g, arg = "x", call, needs = character()) {
  damaged <- function(what) {
    refuse(sprintf(paste0(
      "`%s` is a \"knn_graph\" %s; build it again from the data with knn_graph(), ",
      "or use as.matrix(%s) for the bare edge matrix"), arg, what, arg), call,
      class = "zTal_damaged_graph")
  }
  bad <- function(a, text) damaged(sprintf("whose attribute \"%s\" %s", a, text))
  at <- attributes(g)
  if (length(dim(g)) != 2L || ncol(g) != 2L) {
    damaged(sprintf("that is not a matrix of two columns but %s", describe(unclass(g))))
  }
  if (!is.integer(g)) {
    damaged(sprintf("whose edges are stored as %s, not as integer vertex numbers", typeof(g)))
  }
  for (a in c("n", "k", "form", "ties", needs)) {
    if (is.null(at[[a]])) {
      damaged(sprintf("without its attribute \"%s\" (%s)", a, knn_attribute_role[[a]]))
    }
  }
  n <- at[["n"]]
  if (!(is_whole_number(n) && n >= 2)) {
    bad("n", sprintf("(the number of vertices) is %s, not a whole number of at least 2",
                     describe(n)))
  }
  k <- at[["k"]]
  if (!(is_whole_number(k) && k >= 1 && k <= n - 1)) {
    bad("k", sprintf("(the neighbours of each vertex) is %s, not a whole number from 1 to %d",
                     describe(k), as.integer(n - 1)))
  }
  form <- at[["form"]]
  if (!(is.character(form) && length(form) == 1L && form %in% knn_forms)) {
    bad("form", sprintf("is %s, not \"union\", \"mutual\" or \"directed\"", describe(form)))
  }
  ties <- at[["ties"]]
  if (!(is.character(ties) && length(ties) == 1L && ties %in% knn_ties)) {
    bad("ties", sprintf("is %s, not \"ordered\", \"kept\" or \"random\"", describe(ties)))
  }
  m <- nrow(g)
  if (m) {
    endpoint_damage(g, n, damaged)
    a <- g[seq_len(m)]
    b <- g[m + seq_len(m)]
    wrong <- if (form == "directed") a == b else !(a < b)
    if (any(wrong)) {
      r <- which(wrong)[1L]
      damaged(sprintf("whose row %d is (%d, %d), not an edge %s", r, a[r], b[r],
                      if (form == "directed") "between two vertices" else
                        "with the smaller vertex first"))
    }
  }
  w <- at[["weight"]]
  if (!is.null(w) && (!is.double(w) || length(w) != m || anyNA(w))) {
    bad("weight", sprintf("(the length of each edge) is %s, not %d doubles, one per row",
                          describe(w), m))
  }
  r <- at[["ranks"]]
  if (!is.null(r)) {
    shape <- if (form == "directed") is.null(dim(r)) && length(r) == m else
      identical(dim(r), c(m, 2L))
    if (!is.double(r) || !shape || anyNA(r) || (length(r) && min(r) < 0)) {
      bad("ranks", sprintf("(each end's rank of the edge) is %s, not %s", describe(r),
                           if (form == "directed") sprintf("%d doubles of at least 0", m) else
                             sprintf("a %d x 2 matrix of doubles of at least 0", m)))
    }
  }
  mutual <- at[["mutual"]]
  if (!is.null(mutual) && (!is.logical(mutual) || length(mutual) != m || anyNA(mutual))) {
    bad("mutual", sprintf("(whether both ends list each other) is %s, not %d TRUE or FALSE",
                          describe(mutual), m))
  }
  labels <- at[["labels"]]
  if (!is.null(labels) && (!is.character(labels) || length(labels) != n)) {
    bad("labels", sprintf("(the vertex names) is %s, not %d strings, one per vertex",
                          describe(labels), as.integer(n)))
  }
  counts <- at[["counts"]]
  vertex <- at[["vertex"]]
  if (is.null(counts) != is.null(vertex) ||
      (!is.null(counts) && !(is.integer(vertex) && !anyNA(vertex) &&
                             identical(tabulate(vertex, n), counts)))) {
    damaged("whose attributes \"counts\" and \"vertex\" (of a graph over distinct rows) disagree")
  }
  invisible(g)
}

knn_attribute_role <- list(
  n = "the number of vertices", k = "the neighbours of each vertex",
  form = "union, mutual or directed", ties = "how equal distances were settled",
  weight = "the length of each edge", ranks = "each end's rank of the edge",
  mutual = "whether both ends list each other")

# The bare edge matrix: dimensions only.  It refuses nothing.
as.matrix.knn_graph <- function(x, ...) {
  e <- as.vector(unclass(x))
  dim(e) <- dim(x)
  e
}

weights.knn_graph <- function(object, ...) {
  validate_knn(object, "object", user_call(), needs = "weight")
  attr(object, "weight")
}

as.data.frame.knn_graph <- function(x, row.names = NULL, optional = FALSE, ...) {
  validate_knn(x, "x", user_call(), needs = c("weight", "ranks"))
  e <- as.matrix(x)
  r <- attr(x, "ranks")
  out <- list(from = e[, 1], to = e[, 2], weight = attr(x, "weight"))
  if (is.matrix(r)) {
    out$rank_from <- r[, 1]
    out$rank_to <- r[, 2]
  } else {
    out$rank <- r
  }
  labels <- attr(x, "labels")
  if (!is.null(labels)) {
    out$from_label <- labels[e[, 1]]
    out$to_label <- labels[e[, 2]]
  }
  as.data.frame(out, row.names = row.names, stringsAsFactors = FALSE)
}

# A method for igraph's generic, registered when igraph is loaded.
as.igraph.knn_graph <- function(x, ...) {
  validate_knn(x, "x", user_call(), needs = "weight")
  knn_igraph(x)
}

# The igraph graph of a "knn_graph": directed for the directed form, with
# the lengths (edge attribute "weight") and, for the directed form, each
# edge's rank ("rank").
knn_igraph <- function(g) {
  directed <- attr(g, "form") == "directed"
  out <- igraph_of(as.matrix(g), attr(g, "n"), names = attr(g, "labels"),
                   weight = attr(g, "weight"), count = attr(g, "counts"), directed = directed)
  if (directed && !is.null(attr(g, "ranks"))) {
    out <- igraph::set_edge_attr(out, "rank", value = attr(g, "ranks"))
  }
  out
}

# The degree of each vertex: the number of pairs it is in.
knn_degrees <- function(g) tabulate(as.vector(undirected_pairs(g)), attr(g, "n"))

# What print() and summary() say of the form, and of the lists.
form_text <- c(union = "union (a pair where either end lists the other)",
               mutual = "mutual (a pair where both ends list each other)",
               directed = "directed (each vertex to its own nearest)")

knn_ties_text <- function(g) {
  ties <- attr(g, "ties")
  tied <- attr(g, "tied")
  k <- attr(g, "k")
  at_k <- if (tied) sprintf("for %d vertices the k-th nearest ties with the next", tied) else
    "no vertex's k-th nearest ties with the next"
  switch(ties,
         ordered = sprintf("%s%s", at_k, if (tied) {
           if (is.null(attr(g, "vertex"))) {
             "; the vertex numbers settled them (ties = \"kept\" keeps them all)"
           } else "; the order of the distinct rows, which their values fix, settled them"
         } else ""),
         kept = sprintf("%s; every vertex tied with the k-th is kept (ranks averaged)", at_k),
         random = sprintf("%s; equal distances settled at random (ties = \"random\")", at_k))
}

print.knn_graph <- function(x, ...) {
  validate_knn(x, "x", user_call())
  n <- attr(x, "n")
  k <- attr(x, "k")
  listed <- attr(x, "listed")
  deg <- knn_degrees(x)
  labels <- attr(x, "labels")
  cat(sprintf("k-NN graph: %s, k = %d, %s, %s\n", counted(n, "vertex", "vertices"), k,
              attr(x, "form"), counted(nrow(x), "edge")))
  counts <- attr(x, "counts")
  if (!is.null(counts)) {
    cat(sprintf("distinct:    %d distinct rows of %d observations, %s\n",
                n, length(attr(x, "vertex")), counts_text(counts)))
  }
  cat(strwrap(form_text[[attr(x, "form")]], exdent = 13, prefix = "", initial = "form:        "),
      sep = "\n")
  if (!is.null(listed)) {
    cat(sprintf("lists:       %s\n", if (min(listed) == max(listed)) {
      sprintf("%d nearest of every vertex", min(listed))
    } else sprintf("%d to %d nearest (ties kept), mean %.2f", min(listed), max(listed),
                   mean(listed))))
  }
  cat(sprintf("degrees:     %d to %d, mean %.2f\n", min(deg), max(deg), mean(deg)))
  mutual <- attr(x, "mutual")
  if (!is.null(mutual) && attr(x, "form") != "mutual") {
    cat(sprintf("mutual:      %d of the %d %s\n", sum(mutual), length(mutual),
                if (attr(x, "form") == "union") "pairs list each other" else
                  "edges have their reverse"))
  }
  cat("labels:      ", if (is.null(labels)) "none" else
        paste0(paste(encodeString(utils::head(labels, 3L), quote = "\""), collapse = ", "),
               if (n > 3L) ", ..." else "",
               if (!is.null(dup <- duplicated_labels(labels))) paste0("; ", dup)), "\n", sep = "")
  cat(sprintf("edges:       as.matrix(x) (from, to)%s\n", if (attr(x, "form") == "directed") {
    ", one row per vertex and neighbour, nearest first"
  } else ", each pair once, smaller vertex first"))
  w <- attr(x, "weight")
  if (length(w)) {
    cat(sprintf("lengths:     weights(x), %s to %s%s\n", format(min(w), digits = 4),
                format(max(w), digits = 4),
                if (!is.null(attr(x, "method"))) sprintf(" (%s)", attr(x, "method")) else ""))
  }
  cat("ranks:       graph_ranks(x) (by = \"rank\"), graph_ranks(x, by = \"length\")\n")
  cat(strwrap(knn_ties_text(x), exdent = 13, prefix = "", initial = "ties:        "), sep = "\n")
  invisible(x)
}

summary.knn_graph <- function(object, ...) {
  validate_knn(object, "object", user_call())
  deg <- knn_degrees(object)
  w <- attr(object, "weight")
  listed <- attr(object, "listed")
  structure(list(n = attr(object, "n"), k = attr(object, "k"), form = attr(object, "form"),
                 ties = attr(object, "ties"), edges = nrow(object), degree = summary(deg),
                 degree_counts = table(factor(deg, levels = seq(min(deg), max(deg)))),
                 listed = if (!is.null(listed)) table(listed, dnn = NULL),
                 length = if (length(w)) summary(w), tied = attr(object, "tied"),
                 ties_text = knn_ties_text(object), labels = attr(object, "labels"),
                 counts = attr(object, "counts"),
                 observations = length(attr(object, "vertex")),
                 method = attr(object, "method")),
            class = "summary.knn_graph")
}

print.summary.knn_graph <- function(x, ...) {
  cat(sprintf("k-NN graph of %s and k = %d, form %s: %s\n", counted(x$n, "vertex", "vertices"),
              x$k, x$form, counted(x$edges, "edge")))
  print_degrees(x, ...)
  if (!is.null(x$listed)) {
    cat("\nVertices by the size of their list:")
    print(x$listed, ...)
  }
  if (!is.null(x$length)) {
    cat(sprintf("\nEdge lengths%s:\n", if (!is.null(x$method)) sprintf(" (%s)", x$method) else ""))
    print(x$length, ...)
  }
  cat("\n", paste(strwrap(paste("Ties:", x$ties_text)), collapse = "\n"), "\n", sep = "")
  cat(sprintf("\nVertex labels: %s\n", if (is.null(x$labels)) "none" else {
    dup <- duplicated_labels(x$labels)
    if (is.null(dup)) "yes" else sprintf("yes (%s)", dup)
  }))
  invisible(x)
}
