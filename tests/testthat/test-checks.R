# The R layer's argument checks: each misshaped input with its message, each
# good input with its result.  The messages are compared whole.

set.seed(2024)
x35 <- matrix(rnorm(35 * 3), 35, 3)
x6 <- matrix(rnorm(6 * 2), 6, 2)
d150 <- dist_exact(scale(as.matrix(datasets::iris[, 1:4])))
d5 <- stats::dist(matrix(c(0, 1, 3, 6, 10), 5, 1))
g150 <- mst_edges(d150, 2, ties = "fixed")
full5 <- as.matrix(d5)
bare_text <- function(given, n) {
  sprintf(paste0(
    "`d` is %s, not a \"dist\" object: mst_edges(dist_exact(d)) if d holds observations ",
    "(one coordinate each), mst_edges(structure(d, Size = %dL, class = \"dist\")) if it holds ",
    "the distances of %d observations in dist layout"), given, n, n)
}
square_text <- function(n) {
  sprintf(paste0(
    "`d` is a %d x %d matrix, but mst_edges() takes a \"dist\" object: use mst_edges(as.dist(d)) ",
    "for a symmetric matrix of distances, mst_adjacency(d) for a full matrix of weights, or ",
    "mst_edges(dist_exact(d)) (or kmst(d)) if its rows are observations"), n, n)
}
counts <- as.data.frame(matrix(rpois(60, 3), 12, 5))
# kmst() and mst_edges() also take k = "sqrt", mst_adjacency() does not.
k_text <- function(top, n, given, sqrt = TRUE) {
  sprintf("`k` must be a single whole number from 1 to %d (floor(n/2) for n = %d)%s, not %s",
          top, n, if (sqrt) sprintf(", or \"sqrt\" for floor(sqrt(n)) = %d", floor(sqrt(n))) else "",
          given)
}

refusals <- list(
  # mst_edges(): what d is
  list(quote(mst_edges(as.matrix(stats::dist(x35)))), square_text(35)),
  list(quote(mst_edges(as.matrix(stats::dist(x6)))), square_text(6)),
  # A square matrix of observations is not taken for distances either.
  list(quote(mst_edges(matrix(stats::rnorm(16), 4))), square_text(4)),
  list(quote(mst_edges(Matrix::Matrix(as.matrix(d5)))), paste0(
    "`d` is a 5 x 5 \"dsyMatrix\" matrix of the Matrix package, not a \"dist\" object: use ",
    "mst_edges(as.dist(as.matrix(d))) for a symmetric matrix of distances, or ",
    "mst_edges(dist_exact(d)) (or kmst(d)) if its rows are observations")),
  # A table of counts wants a dissimilarity for counts.
  list(quote(mst_edges(counts)), paste0(
    "`d` is a 12 x 5 data frame of counts, not distances: compute a dissimilarity first, e.g. ",
    "mst_edges(vegan::vegdist(d)) (Bray-Curtis), or mst_edges(dist_exact(d)) for Euclidean ",
    "distances")),
  list(quote(mst_edges(as.matrix(counts))), paste0(
    "`d` is a 12 x 5 matrix of counts, not distances: compute a dissimilarity first, e.g. ",
    "mst_edges(vegan::vegdist(d)) (Bray-Curtis), or mst_edges(dist_exact(d)) for Euclidean ",
    "distances")),
  list(quote(mst_edges(x35)),
       "`d` is a 35 x 3 matrix, not distances: compute them first, e.g. mst_edges(dist_exact(d))"),
  list(quote(mst_edges(datasets::iris)),
       "`d` is a 150 x 5 data frame, not distances: compute them first, e.g. mst_edges(dist_exact(d))"),
  # A bare vector is taken for neither observations nor distances, even
  # when its length is n(n-1)/2: both mends, with n where the length gives it.
  list(quote(mst_edges(stats::rnorm(45))), bare_text("a numeric vector of length 45", 10)),
  list(quote(mst_edges(c(d5))), bare_text("a numeric vector of length 10", 5)),
  list(quote(mst_edges(c(d5), 3)), bare_text("a numeric vector of length 10", 5)),
  list(quote(mst_edges(1L)), bare_text("1", 2)),
  list(quote(mst_edges(1:3)), bare_text("c(1, 2, 3)", 3)),
  list(quote(mst_edges(c(1, 2, 3, 4))), paste0(
    "`d` is c(1, 2, 3, 4), not a \"dist\" object: mst_edges(dist_exact(d)) if d holds observations ",
    "(one coordinate each); distances in dist layout, the n(n-1)/2 values of n observations ",
    "(3 for n = 3, 6 for n = 4, not 4), become one with structure(d, Size = n, class = \"dist\")")),
  list(quote(mst_edges(1:1226)), paste0(
    "`d` is a numeric vector of length 1226, not a \"dist\" object: mst_edges(dist_exact(d)) if d ",
    "holds observations (one coordinate each); distances in dist layout, the n(n-1)/2 values of ",
    "n observations (1225 for n = 50, 1275 for n = 51, not 1226), become one with ",
    "structure(d, Size = n, class = \"dist\")")),
  list(quote(mst_edges(numeric(0))), paste0(
    "`d` is a numeric vector of length 0, not a \"dist\" object: mst_edges(dist_exact(d)) if d ",
    "holds observations (one coordinate each); distances in dist layout, the n(n-1)/2 values of ",
    "n observations (1 for n = 2, 3 for n = 3, not 0), become one with ",
    "structure(d, Size = n, class = \"dist\")")),
  list(quote(mst_edges(array(c(1, 2, 4)))), paste0(
    "`d` is a one-dimensional numeric array of length 3, not a \"dist\" object: ",
    "mst_edges(dist_exact(d)) if d holds observations (one coordinate each), ",
    "mst_edges(structure(c(d), Size = 3L, class = \"dist\")) if it holds the distances of 3 ",
    "observations in dist layout")),
  list(quote(mst_edges(array(1:5))), paste0(
    "`d` is a one-dimensional numeric array of length 5, not a \"dist\" object: ",
    "mst_edges(dist_exact(d)) if d holds observations (one coordinate each); distances in dist ",
    "layout, the n(n-1)/2 values of n observations (3 for n = 3, 6 for n = 4, not 5), become one ",
    "with structure(c(d), Size = n, class = \"dist\")")),
  list(quote(mst_edges(array(1:8, c(2, 2, 2)))),
       "`d` must be a \"dist\" object, not a 2 x 2 x 2 numeric array"),
  list(quote(mst_edges(stats::dist(1))),
       "`d` must hold the distances of at least 2 observations, not 1"),
  list(quote(mst_edges(structure(c(1, 2), Size = 3L, class = "dist"))),
       "`d` is a \"dist\" object of Size 3 but holds 2 values instead of Size * (Size - 1) / 2"),
  list(quote(mst_edges(structure(c(d5), Size = 5L, Labels = letters[1:4], class = "dist"))), paste0(
    "`d` is a \"dist\" object of Size 5 but has 4 Labels; it needs one label per observation, ",
    "or none (attr(d, \"Labels\") <- NULL)")),
  list(quote(mst_edges(`attr<-`(d150, "Labels", as.character(1:151)))), paste0(
    "`d` is a \"dist\" object of Size 150 but has 151 Labels; it needs one label per observation, ",
    "or none (attr(d, \"Labels\") <- NULL)")),
  list(quote(mst_edges(structure(c("1", "2", "3"), Size = 3L, class = "dist"))),
       "`d` is a \"dist\" object, but not a plain vector of numbers: it is c(\"1\", \"2\", \"3\")"),
  list(quote(mst_edges(c("1", "2", "3"))),
       "`d` must be a \"dist\" object, not c(\"1\", \"2\", \"3\")"),
  list(quote(mst_edges(c(TRUE, FALSE, TRUE))),
       "`d` must be a \"dist\" object, not c(TRUE, FALSE, TRUE)"),
  list(quote(mst_edges(list(1, 2, 3))),
       "`d` must be a \"dist\" object, not a list of length 3"),
  list(quote(mst_edges(NULL)),
       "`d` must be a \"dist\" object, not NULL"),
  # mst_edges(): k and layers
  list(quote(mst_edges(d150, 2.5)), k_text(75, 150, "2.5")),
  list(quote(mst_edges(d150, "2")), k_text(75, 150, "\"2\"")),
  list(quote(mst_edges(d150, c(1, 2))), k_text(75, 150, "c(1, 2)")),
  list(quote(mst_edges(d150, TRUE)), k_text(75, 150, "TRUE")),
  list(quote(mst_edges(d150, 0)), k_text(75, 150, "0")),
  list(quote(mst_edges(d150, -1L)), k_text(75, 150, "-1")),
  list(quote(mst_edges(d150, 76)), k_text(75, 150, "76")),
  list(quote(mst_edges(d150, NA)), k_text(75, 150, "NA")),
  list(quote(mst_edges(d150, NULL)), k_text(75, 150, "NULL")),
  list(quote(mst_edges(d150, 1:10)), k_text(75, 150, "a numeric vector of length 10")),
  list(quote(mst_edges(d150, Inf)), k_text(75, 150, "Inf")),
  list(quote(mst_edges(d5, 3)), k_text(2, 5, "3")),
  list(quote(mst_edges(d5, 1, layers = NA)), "`layers` must be TRUE or FALSE, not NA"),
  list(quote(mst_edges(d5, 1, layers = "yes")), "`layers` must be TRUE or FALSE, not \"yes\""),
  # mst_edges(): non-finite distances, named by their observations
  list(quote(mst_edges(replace(d5, 1, NA))), paste0(
    "`d` must hold finite distances, but 1 of its 10 values is NA, NaN or Inf ",
    "(between observations 1 and 2); compute d from finite data or drop those observations")),
  list(quote(mst_edges(replace(d5, c(4, 7, 9, 10), c(Inf, NaN, -Inf, NA)))), paste0(
    "`d` must hold finite distances, but 4 of its 10 values are NA, NaN or Inf ",
    "(between observations 1 and 5; 2 and 5; 3 and 5; ...); compute d from finite data ",
    "or drop those observations")),
  # Finite data whose distances overflow to Inf: the mend is to rescale.
  list(quote(kmst(c(1e300, -1e300, 0, 1))), paste0(
    "`x` is finite, but 5 of its 6 distances overflow to Inf (between observations 1 and 2; ",
    "1 and 3; 1 and 4; ...): its values are too large; divide it by a constant first, e.g. ",
    "x / max(abs(x)), which scales every distance alike")),
  list(quote(kmst(cbind(c(0, 1, 2e154), 0), layers = TRUE)), paste0(
    "`x` is finite, but 2 of its 3 distances overflow to Inf (between observations 1 and 3; ",
    "2 and 3): its values are too large; divide it by a constant first, e.g. ",
    "x / max(abs(x)), which scales every distance alike")),
  list(quote(mst_edges(dist_exact(c(0, 1, 2e154)))), paste0(
    "`d` must hold finite distances, but 2 of its 3 values are Inf (between observations 1 and 3; ",
    "2 and 3); if d was computed from finite data, their distances overflowed: divide the data ",
    "by a constant (e.g. x / max(abs(x)), which scales every distance alike) and compute d ",
    "again; otherwise compute d from finite data or drop those observations")),
  # mst_adjacency()
  list(quote(mst_adjacency(full5[, -1])), "`w` must be a square matrix of weights, not 5 x 4"),
  list(quote(mst_adjacency(d5)), paste0(
    "`w` is a \"dist\" object: mst_edges() takes it directly, or use as.matrix(w) for the full matrix")),
  list(quote(mst_adjacency(as.data.frame(full5))), paste0(
    "`w` must be a square numeric matrix of weights, not a data frame of 5 rows and 5 columns; ",
    "as.matrix(w) turns it into one")),
  list(quote(mst_adjacency(full5 > 2)),
       "`w` must be a square numeric matrix of weights, not a 5 x 5 logical matrix"),
  list(quote(mst_adjacency(c(full5))), paste0(
    "`w` must be a square numeric matrix of weights, not a numeric vector of length 25; ",
    "matrix(w, 5) turns its 25 values into a 5 x 5 one")),
  list(quote(mst_adjacency(array(1:4))), paste0(
    "`w` must be a square numeric matrix of weights, not a one-dimensional numeric array of ",
    "length 4; matrix(w, 2) turns its 4 values into a 2 x 2 one")),
  list(quote(mst_adjacency(1:3)),
       "`w` must be a square numeric matrix of weights, not c(1, 2, 3)"),
  list(quote(mst_adjacency(Matrix::Matrix(full5))), paste0(
    "`w` must be a square numeric matrix of weights, not a 5 x 5 \"dsyMatrix\" matrix of the ",
    "Matrix package; as.matrix(w) turns it into one")),
  list(quote(mst_adjacency(matrix(0, 1, 1))), "`w` must be at least 2 x 2, not 1 x 1"),
  list(quote(mst_adjacency(full5, 3)), k_text(2, 5, "3", sqrt = FALSE)),
  list(quote(mst_adjacency(full5, 1.5)), k_text(2, 5, "1.5", sqrt = FALSE)),
  list(quote(mst_adjacency(`diag<-`(full5, NA))), paste0(
    "`w` must hold finite weights, but 5 entries are NA, NaN or Inf ([1, 1], [2, 2], [3, 3] and ",
    "2 more); set diag(w) <- 0: the diagonal is not used, but it must be finite")),
  list(quote(mst_adjacency(replace(full5, c(2, 12), Inf))), paste0(
    "`w` must hold finite weights, but 2 entries are NA, NaN or Inf ([2, 1], [2, 3]); ",
    "replace them by finite weights")),
  # dist_exact() and dist_reference()
  list(quote(dist_exact(stats::dist(x6))), paste0(
    "`x` is a \"dist\" object, which holds distances, not observations; pass it straight to ",
    "mst_edges(), or use as.matrix(x) if its rows really are observations")),
  list(quote(dist_reference(stats::dist(x6))), paste0(
    "`x` is a \"dist\" object, which holds distances, not observations; pass it straight to ",
    "mst_edges(), or use as.matrix(x) if its rows really are observations")),
  list(quote(dist_exact(datasets::iris)), paste0(
    "`x` has non-numeric column(s): Species; keep the numeric ones, ",
    "e.g. x[vapply(x, is.numeric, NA)], or code them as numbers first")),
  list(quote(dist_exact(matrix("a", 2, 2))), paste0(
    "`x` must be numeric (a numeric matrix, a data frame of numeric columns or a numeric vector), ",
    "not a 2 x 2 character matrix")),
  list(quote(dist_exact(factor(c("a", "b")))), paste0(
    "`x` must be numeric (a numeric matrix, a data frame of numeric columns or a numeric vector), ",
    "not a factor of length 2")),
  list(quote(dist_exact(c(1i, 2i))), paste0(
    "`x` must be numeric (a numeric matrix, a data frame of numeric columns or a numeric vector), ",
    "not c(0+1i, 0+2i)")),
  list(quote(dist_exact(list(1, 2))), paste0(
    "`x` must be numeric (a numeric matrix, a data frame of numeric columns or a numeric vector), ",
    "not a list of length 2")),
  list(quote(dist_exact(NULL)), paste0(
    "`x` must be numeric (a numeric matrix, a data frame of numeric columns or a numeric vector), ",
    "not NULL")),
  list(quote(dist_exact(array(1:8, c(2, 2, 2)))), paste0(
    "`x` must be numeric (a numeric matrix, a data frame of numeric columns or a numeric vector), ",
    "not a 2 x 2 x 2 numeric array")),
  list(quote(dist_exact(array(c("a", "b")))), paste0(
    "`x` must be numeric (a numeric matrix, a data frame of numeric columns or a numeric vector), ",
    "not a one-dimensional character array of length 2")),
  list(quote(dist_exact(matrix(1, 3, 0))),
       "`x` has 3 rows but no columns: each observation needs at least one coordinate"),
  list(quote(dist_exact(replace(x6, c(3, 8), c(NA, Inf)))), paste0(
    "`x` must hold finite values only, but row(s) 2, 3 hold NA, NaN or Inf; ",
    "drop or impute them first (dist_reference() returns NULL on such data)")),
  list(quote(dist_exact(replace(x35, c(1:7, 40), NaN))), paste0(
    "`x` must hold finite values only, but row(s) 1, 2, 3, 4, 5 and 2 more hold NA, NaN or Inf; ",
    "drop or impute them first (dist_reference() returns NULL on such data)")),
  list(quote(dist_reference(x6, use_fma = NA)), "`use_fma` must be TRUE or FALSE, not NA"),
  list(quote(dist_reference(x6, row_major = c(TRUE, FALSE))),
       "`row_major` must be TRUE or FALSE, not c(TRUE, FALSE)"),
  list(quote(dist_reference(x6, use_fma = 1L)), "`use_fma` must be TRUE or FALSE, not 1"),
  # neighbours(), graph_x5(), as_igraph(): the edge matrix and n
  list(quote(neighbours(rbind(c(1, 2)))), paste0(
    "`n`, the number of vertices, is needed with a bare edge matrix: neighbours(edges, n) ",
    "(a \"kmst\" graph from mst_edges() carries it)")),
  list(quote(graph_x5(rbind(c(1, 2)))), paste0(
    "`n`, the number of vertices, is needed with a bare edge matrix: graph_x5(edges, n) ",
    "(a \"kmst\" graph from mst_edges() carries it)")),
  list(quote(neighbours(g150, 149)),
       "`n` is 149 but `edges` is a k-MST graph on 150 vertices; leave `n` out"),
  list(quote(graph_x5(g150, 150.7)),
       "`n` is 150.7 but `edges` is a k-MST graph on 150 vertices; leave `n` out"),
  list(quote(neighbours(rbind(c(1, 2)), 150.7)),
       "`n` must be a single whole number of at least 1 (the number of vertices), not 150.7"),
  list(quote(neighbours(rbind(c(1, 2)), 0)),
       "`n` must be a single whole number of at least 1 (the number of vertices), not 0"),
  list(quote(neighbours(rbind(c(1, 2)), "3")),
       "`n` must be a single whole number of at least 1 (the number of vertices), not \"3\""),
  list(quote(graph_x5(matrix(integer(0), 0, 2), 1)),
       "`n` must be a single whole number of at least 2 (the number of vertices), not 1"),
  list(quote(neighbours(c(1, 2, 2, 3), 3)), paste0(
    "`edges` must be a two-column matrix of vertex numbers (one edge per row) or a \"kmst\" ",
    "graph, not c(1, 2, 2, 3); e.g. cbind(from, to)")),
  list(quote(graph_x5(1:7, 7)), paste0(
    "`edges` must be a two-column matrix of vertex numbers (one edge per row) or a \"kmst\" ",
    "graph, not a numeric vector of length 7; e.g. cbind(from, to)")),
  list(quote(neighbours(data.frame(a = 1, b = 2), 2)), paste0(
    "`edges` must be a two-column matrix of vertex numbers (one edge per row) or a \"kmst\" ",
    "graph, not a data frame of 1 rows and 2 columns; e.g. cbind(from, to)")),
  list(quote(neighbours(t(as.matrix(g150)), 150)),
       "`edges` must have two columns (one edge per row), not 298; t(edges) turns a two-row matrix around"),
  list(quote(graph_x5(cbind(1:3, 2:4, 3:5), 5)),
       "`edges` must have two columns (one edge per row), not 3"),
  list(quote(neighbours(matrix(c("1", "2"), 1), 2)), paste0(
    "`edges` must hold vertex numbers (integer or whole double values), not a 1 x 2 character matrix")),
  list(quote(graph_x5(rbind(c(TRUE, FALSE)), 2)), paste0(
    "`edges` must hold vertex numbers (integer or whole double values), not a 1 x 2 logical matrix")),
  list(quote(neighbours(rbind(c(1, 2), c(2, 5), c(0, 1)), 4)), paste0(
    "`edges` must hold whole vertex numbers from 1 to n = 4, but rows 2, 3 hold other values ",
    "(row 2 is (2, 5))")),
  list(quote(neighbours(rbind(c(1, 2.5)), 4)), paste0(
    "`edges` must hold whole vertex numbers from 1 to n = 4, but row 1 holds another value ",
    "(row 1 is (1, 2.5))")),
  list(quote(graph_x5(rbind(c(1, 2), c(NA, 3)), 4)), paste0(
    "`edges` must hold whole vertex numbers from 1 to n = 4, but row 2 holds another value ",
    "(row 2 is (NA, 3))")),
  list(quote(graph_x5(rbind(c(1L, 2L), c(3L, 9L)), 4)), paste0(
    "`edges` must hold whole vertex numbers from 1 to n = 4, but row 2 holds another value ",
    "(row 2 is (3, 9))")),
  list(quote(graph_x5(rbind(c(1, 2), c(2, 2), c(3, 3)), 4)), paste0(
    "`edges` must not join a vertex to itself in graph_x5(), but rows 2, 3 do (row 2 is (2, 2)); ",
    "drop such rows first, e.g. edges[edges[, 1] != edges[, 2], ]")),
  list(quote(as_igraph(rbind(c(1, 3)), 2)), paste0(
    "`edges` must hold whole vertex numbers from 1 to n = 2, but row 1 holds another value ",
    "(row 1 is (1, 3))")),
  list(quote(as_igraph(g150, 152)),
       "`n` is 152 but `edges` is a k-MST graph on 150 vertices; leave `n` out")
)

test_that("every misshaped input is refused with its message, before a wrong result", {
  skip_if_not_installed("igraph")  # the as_igraph() rows
  skip_if_not_installed("Matrix")  # the rows of Matrix-package matrices
  for (r in refusals) {
    expect_identical(error_text(eval(r[[1]])), r[[2]], info = deparse(r[[1]]))
  }
})

test_that("a refusal names the user's call", {
  e <- tryCatch(mst_edges(d150, 2.5), error = identity)
  expect_identical(e$call, quote(mst_edges(d150, 2.5)))
  e <- tryCatch(mst_edges(replace(d5, 1, NA)), error = identity)
  expect_identical(e$call[[1]], as.name("mst_edges"))
  e <- tryCatch(graph_x5(rbind(c(1, 1)), 2), error = identity)
  expect_identical(e$call[[1]], as.name("graph_x5"))
  # Refusals that pass through the routines, and those of functions called
  # by others: each comes from the call as the user wrote it.
  skip_if_not_installed("igraph")
  equal10 <- stats::dist(rep(1, 10))
  calls <- list(
    quote(mst_edges(equal10, 2)),
    quote(mst_edges(equal10, 3, layers = TRUE)),
    quote(mst_adjacency(matrix(1, 6, 6), 2)),
    quote(mst_adjacency(replace(full5, 2, NA))),
    quote(mst_edges(c(d5))),
    quote(neighbours(rbind(c(1, 5)), 4)),
    quote(as_igraph(rbind(c(1, 3)), 2)),
    quote(as_igraph(rbind(c(1, NA)), 2)),
    quote(as_igraph(matrix(1:3, 1), 3)),
    quote(graph_x5(rbind(c(1, 2), c(2, 9)), 4)),
    quote(dist_exact(replace(x6, 1, NA))),
    quote(dist_exact(array(1:8, c(2, 2, 2))))
  )
  for (cl in calls) {
    e <- tryCatch(eval(cl), error = identity)
    expect_s3_class(e, "error")
    expect_identical(e$call, cl, info = deparse(cl))
  }
})

own_graph_text <- paste0(
  "A graph of your own, as a two-column matrix e of vertex numbers (one edge per row), ",
  "goes to neighbours(e, n), graph_x5(e, n) and as_igraph(e, n).")

test_that("a layer failure says which k builds, as a plain-R build of the layers finds", {
  # The largest k that builds is the number of complete layers: every build
  # grows the same layers, so any k up to it builds and no k past it does.
  largest <- function(W, k) {
    for (j in rev(seq_len(k - 1L))) if (!is.null(ref_mst_layers(W, j))) return(j)
  }
  line <- stats::dist(c(0, 1, 3, 6, 10, 15))
  said <- function(k, n, what, j) {
    paste0(layer_failure_text, "\n", sprintf(
      "k = %d was asked for with n = %d %s; the largest k that builds is %d.", k, n, what, j),
      "\n", own_graph_text)
  }
  cases <- list(
    list(quote(mst_edges(line, 3)), said(3, 6, "observations", 2)),
    list(quote(mst_edges(line, 3, layers = TRUE)), said(3, 6, "observations", 2)),
    list(quote(kmst(c(0, 1, 3, 6, 10, 15), 3)), said(3, 6, "observations", 2)),
    list(quote(mst_adjacency(as.matrix(line), 3)), said(3, 6, "vertices", 2)),
    list(quote(mst_edges(stats::dist(rep(1, 10)), 5)), said(5, 10, "observations", 1)),
    list(quote(mst_adjacency(matrix(1, 8, 8), 3)), said(3, 8, "vertices", 1)),
    # three builds below k fail too: the exact k all the same
    list(quote(mst_edges(stats::dist(rep(1, 20)), 6)), said(6, 20, "observations", 1)),
    list(quote(kmst(scale(datasets::iris[, 1:4]), 75)), said(75, 150, "observations", 51)),
    list(quote(kmst(scale(datasets::iris[, 1:4]), 75, layers = TRUE)),
         said(75, 150, "observations", 51))
  )
  for (cs in cases) {
    expect_identical(error_text(eval(cs[[1]])), cs[[2]], info = deparse(cs[[1]]))
  }
  # Ties and distinct distances: the k named is the oracle's, whether the
  # build has layers = TRUE or not and whatever ties rule settles them.
  set.seed(1818)
  seen <- 0
  for (i in 1:60) {
    n <- sample(8:16, 1)
    v <- if (i %% 2) sample(1:3, n * (n - 1) / 2, replace = TRUE) else stats::runif(n * (n - 1) / 2)
    k <- n %/% 2
    W <- dist_to_matrix(v, n)
    if (!is.null(ref_mst_layers(W, k))) next
    seen <- seen + 1
    want <- largest(W, k)
    for (e in list(tryCatch(mst_edges(as_dist(v), k), error = identity),
                   tryCatch(mst_edges(as_dist(v), k, layers = TRUE), error = identity),
                   tryCatch(mst_adjacency(W, k), error = identity))) {
      got <- conditionMessage(e)
      expect_identical(strsplit(got, "\n")[[1]][1], layer_failure_text)
      expect_identical(as.integer(sub(".*the largest k that builds is ([0-9]+)\\..*", "\\1", got)),
                       want, info = got)
      # The condition holds it too, for code that chooses k.
      expect_s3_class(e, "zTal_layer_failure")
      expect_identical(e$largest_k, want, info = got)
    }
  }
  expect_gt(seen, 20)
})

test_that("non-finite distances are named by the right pair at every position", {
  n <- 7
  pairs <- which(lower.tri(diag(n)), arr.ind = TRUE)  # dist order: (row, col), col first
  for (p in seq_len(nrow(pairs))) {
    d <- as_dist(replace(seq_len(n * (n - 1) / 2) + 0, p, NA))
    want <- sprintf("between observations %d and %d)", pairs[p, "col"], pairs[p, "row"])
    expect_true(grepl(want, error_text(mst_edges(d)), fixed = TRUE), info = p)
  }
})

test_that("what only the routines can judge still gets their own messages", {
  # Equal weights cannot give a second edge-disjoint layer although k = 2 is
  # within floor(n/2): the routine's message, then what the user can build.
  expect_identical(error_text(mst_edges(as_dist(rep(1, 10)), 2)), paste0(
    layer_failure_text, "\n",
    "k = 2 was asked for with n = 5 observations; the largest k that builds is 1.\n",
    own_graph_text))
  expect_identical(error_text(mst_adjacency(matrix(1, 4, 4), 2)), paste0(
    layer_failure_text, "\n",
    "k = 2 was asked for with n = 4 vertices; the largest k that builds is 1.\n",
    own_graph_text))
})

test_that("good inputs give the right results", {
  e2 <- .Call(routine("ztal_mst_exact"), d150, 150L, 2L)
  for (k in list(2L, 2, 2.0)) {
    expect_identical(as.matrix(mst_edges(d150, k, ties = "fixed")), e2)
    # The mend that the refusal of a bare vector names.
    expect_identical(as.matrix(mst_edges(structure(c(d150), Size = 150L, class = "dist"), k, ties = "fixed")), e2)
  }
  # Integer distances in a dist object, the largest k.
  expect_identical(as.matrix(mst_edges(structure(as.integer(c(d5)), Size = 5L, class = "dist"), 2,
                                       ties = "fixed")),
                   .Call(routine("ztal_mst_exact"), c(d5), 5L, 2L))
  # Distances of 0 or 1 observations: an empty dist, as stats::dist() gives.
  for (x in list(matrix(numeric(0), 0, 3), matrix(1:3, 1), c(a = 1), numeric(0),
                 data.frame(u = 1, v = 2))) {
    for (got in list(dist_exact(x), dist_reference(x))) {
      want <- stats::dist(x)
      expect_s3_class(got, "dist")
      expect_identical(c(got), c(want))
      expect_identical(attr(got, "Size"), attr(want, "Size"))
      expect_identical(attr(got, "Labels"), attr(want, "Labels"))
    }
  }
  # Finite data whose distances overflow: Inf, as stats::dist() gives
  # (mst_edges() and kmst() then name the pairs).
  expect_identical(c(dist_exact(c(0, 1, 2e154))), c(stats::dist(c(0, 1, 2e154))))
  # Logical data count as 0 and 1, as in stats::dist().
  lg <- matrix(c(TRUE, FALSE, TRUE, TRUE, FALSE, FALSE), 3)
  expect_identical(c(dist_exact(lg)), c(stats::dist(lg)))
  df <- data.frame(a = c(1.5, 2, 7), b = c(TRUE, FALSE, TRUE), row.names = c("p", "q", "r"))
  expect_identical(c(dist_exact(df)), c(stats::dist(df)))
  expect_identical(attr(dist_reference(df), "Labels"), c("p", "q", "r"))
  # n from the graph, or given and agreeing.
  expect_identical(neighbours(g150), neighbours(as.matrix(g150), 150))
  expect_identical(neighbours(g150, 150), neighbours(g150))
  expect_identical(graph_x5(g150), graph_x5(as.matrix(g150), 150L))
  expect_identical(graph_x5(as.matrix(g150) + 0, 150), graph_x5(g150))
  a <- mst_adjacency(full5, 2)
  expect_identical(mst_adjacency(round(full5) + 0L, 2), mst_adjacency(round(full5), 2))
  expect_identical(dimnames(a), dimnames(full5))
})

test_that("dist_reference() answers NULL on non-finite data, as its routine does", {
  for (v in list(NA, NaN, Inf, -Inf)) {
    expect_null(dist_reference(replace(x6, 5, v)))
    expect_null(dist_reference(replace(x6, 5, v), use_fma = TRUE, row_major = TRUE))
  }
  expect_null(dist_reference(c(1, NA, 3)))
})

test_that("rows that differ at distance 0 are refused with the mend, as overflow is", {
  scale_up <- paste0(
    "its values are too small, and the squares of their differences round to 0; multiply it ",
    "by a constant first, e.g. x / max(abs(x)), which scales every distance alike")
  scale_down <- paste0(
    "its values are too large; divide it by a constant first, e.g. x / max(abs(x)), which ",
    "scales every distance alike")
  tiny <- cbind(c(0, 1, 2, 3) * 1e-300, 0)
  far <- rbind(c(0, 0), c(1e200, 0), c(2, 0), c(-1e200, 5))
  expect_refusals(list(
    list(quote(kmst(tiny)), paste0(
      "`x` holds observations that differ but whose distance underflows to 0 (between ",
      "observations 1 and 4; 2 and 4; 3 and 4): ", scale_up)),
    # The square of 2^-538 rounds to 0, that of 2^-537 does not.
    list(quote(kmst(c(0, 2^-538, 1))), paste0(
      "`x` holds observations that differ but whose distance underflows to 0 (between ",
      "observations 1 and 2): ", scale_up)),
    list(quote(kmst(rbind(0, 5e-324, 1), distinct = TRUE)), paste0(
      "`x` holds distinct rows that differ but whose distance underflows to 0 (between the ",
      "rows 0 and 4.94065645841247e-324 (first at observations 1 and 2)): ", scale_up)),
    # Overflow with distinct = TRUE: rows by their values and observations.
    list(quote(kmst(far[c(3, 1, 4, 2), ], distinct = TRUE)), paste0(
      "`x` is finite, but 5 of the 6 distances between its distinct rows overflow to Inf ",
      "(between the rows (-1e+200, 5) and (0, 0) (first at observations 3 and 2); the rows ",
      "(-1e+200, 5) and (2, 0) (first at observations 3 and 1); the rows (-1e+200, 5) and ",
      "(1e+200, 0) (first at observations 3 and 4); ...): ", scale_down)),
    list(quote(kmst(far[c(3, 1, 4, 2, 2), ], distinct = TRUE)), paste0(
      "`x` is finite, but 5 of the 6 distances between its distinct rows overflow to Inf ",
      "(between the rows (-1e+200, 5) and (0, 0) (first at observations 3 and 2); the rows ",
      "(-1e+200, 5) and (2, 0) (first at observations 3 and 1); the rows (-1e+200, 5) and ",
      "(1e+200, 0) (first at observations 3 and 4); ...): ", scale_down))
  ))
  e <- tryCatch(kmst(tiny, ties = "random"), error = identity)
  expect_match(conditionMessage(e), "^`x` holds observations that differ but whose distance underflows to 0 \\(between observations [1-4] and [1-4][;)]")
  expect_identical(conditionCall(e), quote(kmst(tiny, ties = "random")))
  # Equal rows at distance 0, tiny or not, and squares that stay above 0 are
  # no underflow.
  expect_identical(weights(kmst(c(0, 2^-537, 1), ties = "fixed")), c(2^-537, 1))
  expect_identical(weights(kmst(rbind(c(1e-300, 0), c(1e-300, 0), c(1, 0)), ties = "fixed")),
                   c(0, 1))
  expect_identical(attr(kmst(rbind(c(1e-300, 0), c(1e-300, 0), c(1, 0)), distinct = TRUE), "n"), 2L)
})

test_that("a build whose memory cannot be had is refused from the call, naming K, n and the bytes", {
  # The bytes named are no more than a build takes: the heap's peak over
  # kmst() and the others, from gc().
  peak <- function(f) {
    gc(reset = TRUE)
    before <- gc()[2, 2]
    f()
    (gc()[2, 6] - before) * 2^20
  }
  n <- 1500L
  x <- matrix(stats::runif(2 * n), n)
  d <- dist_exact(x)
  invisible(mst_edges(d))
  xd <- matrix(sample(0:1, 12 * 2 * n, TRUE), ncol = 12)
  K <- nrow(unique(xd))
  expect_gte(peak(function() kmst(x, 2)), zTal:::build_bytes(n))
  expect_gte(peak(function() kmst(xd, 2, distinct = TRUE)), zTal:::build_bytes(K))
  expect_gte(peak(function() mst_edges(d, 2)), zTal:::build_bytes(n, dist = FALSE))
  expect_gte(peak(function() mst_edges(d, 2, ties = "random")), zTal:::build_bytes(n))
  # Under R's limit on vector memory, set low: refused before any distance
  # is computed.
  limit <- get0("mem.maxVSize", baseenv(), mode = "function")
  skip_if(is.null(limit), "no mem.maxVSize() in this R")
  old <- limit()
  on.exit(limit(old))
  limit(ceiling(gc()[2, 2] + 300))
  big <- matrix(stats::runif(2 * 12000), ncol = 2)
  e <- tryCatch(kmst(big, 2), error = identity)
  expect_match(conditionMessage(e), "^`x` has n = 12000 observations: the dense build .* needs at least ")
  expect_identical(conditionCall(e), quote(kmst(big, 2)))
  expect_s3_class(e, "zTal_memory")
  coded <- matrix(sample(0:1, 12000 * 20, TRUE), ncol = 20)
  K <- nrow(unique(coded))
  e <- tryCatch(kmst(coded, distinct = TRUE), error = identity)
  expect_match(conditionMessage(e), sprintf(paste0(
    "^`x` has K = %d distinct rows among its n = 12000 observations: a graph over them needs ",
    "at least %s \\(12 K\\^2 bytes: their distances and the build's working memory, of ",
    "doubles where the distances tie as these do\\), more than ",
    "the [0-9.]+ MB left below R's limit.*; round the values or keep fewer columns, so that ",
    "fewer rows are distinct, or build = \"neighbours\" builds it from each row's nearest neighbours$"), K,
    sub(".", "\\.", zTal:::format_bytes(zTal:::build_bytes(K, doubles = TRUE)), fixed = TRUE)))
  expect_identical(conditionCall(e), quote(kmst(coded, distinct = TRUE)))
  expect_identical(class(e), c("zTal_memory", "zTal_error", "error", "condition"))
  # Binary rows: distances that are square roots of few integers, which the
  # routine's look sends to its working matrix of doubles, 4 K^2 bytes more.
  expect_identical(e$bytes, zTal:::build_bytes(K, doubles = TRUE))
  expect_lt(e$available, e$bytes)
  limit(old)
  # On Linux the machine's available memory and swap bound every build: the
  # example of 200,000 rows of 20 binary codes (K near 182,000) needs some
  # 400 GB, the distances between binary rows tying as they do.
  skip_if_not(file.exists("/proc/meminfo"))
  skip_if(zTal:::memory_ceiling()$bytes > 3.5e11, "a machine of more than 350 GB")
  set.seed(53)
  codes <- matrix(sample(0:1, 4e6, TRUE), ncol = 20)
  e <- tryCatch(kmst(codes, distinct = TRUE), error = identity)
  expect_match(conditionMessage(e), paste0(
    "^`x` has K = 18[0-9]{4} distinct rows among its n = 200000 observations: a graph over ",
    "them needs at least 3[0-9]{2}\\.[0-9] GB \\(12 K\\^2 bytes.*\\), more than the .* of memory ",
    "and swap available on this machine"))
  expect_identical(conditionCall(e), quote(kmst(codes, distinct = TRUE)))
})
