# The build plan: everything a build of k layers needs, resolved once from
# the checked arguments of kmst() or mst_edges() (kmst.R) and handed to the
# build (build_kmst(), build.R) and to every diagnosis (diagnoses.R).  A
# plan is a list of
# - fun and call: the entry point ("kmst" or "mst_edges") and the user's
#   call, which every refusal and message comes from;
# - rows or d: what the build joins.  `rows` is an environment whose only
#   binding `x` holds the rows (a finite double matrix, the observations or
#   their distinct rows), which the build takes out, removing the binding,
#   so that no reference keeps them to the end of the build; `d` is a "dist" object,
#   read in place;
# - n, the observations, and N, the vertices joined: n, or the K distinct
#   rows, whose counts and the vertex of each observation are `distinct`;
# - k, layers, knn (of the nearest build) and grow, the build itself:
#   grow_dense() (dense-build.R) or grow_nearest() (nearest-build.R);
# - perm: the order in which the build holds the vertices (NULL for their
#   own, a random one for ties = "random"), and ties, as the graph records
#   how equal lengths were settled;
# - labels and method, the graph's vertex names and distance measure;
# - naming: how messages name the vertices (observation_naming(),
#   distinct_naming());
# - underflow: NULL where no two different vertices can be at distance 0,
#   else a list of the rows to compare (NULL when the vertices all differ),
#   for the look after the build;
# - tie_message: whether the build says that tied lengths may have let the
#   order of the rows settle edges.

# The plan of kmst() over the observation matrix `x` (finite doubles, n >= 2
# rows), its arguments checked for their form (k a whole number or "sqrt",
# knn a whole number or NULL); `ties_given` when ties was given explicitly.
observation_plan <- function(x, k, layers, ties, ties_given, distinct, build, knn, call) {
  n <- nrow(x)
  # `d` stands in the list as NULL: `$` would take plan$d for plan$distinct.
  plan <- list(fun = "kmst", call = call, d = NULL, n = n, layers = layers,
               method = "euclidean")
  if (distinct) {
    u <- distinct_rows(x, call)
    rm(x)
    N <- nrow(u$rows)
    plan$distinct <- list(counts = u$counts, vertex = u$vertex)
    plan$labels <- distinct_labels(u$rows)
    plan$naming <- distinct_naming(plan$labels, u$vertex)
    # Distinct rows all differ: only their squared differences can
    # underflow, and the look needs no rows to compare.
    plan$underflow <- if (may_underflow(u$rows)) list(rows = NULL)
    plan$k <- check_k(k, N, call, allow_sqrt = TRUE, over = c(K = N, n = n))
    # Over the distinct rows the vertex order is fixed by the values.
    plan$tie_message <- FALSE
    x <- u$rows
    rm(u)
  } else {
    N <- n
    plan$labels <- rownames(x)
    plan$naming <- observation_naming()
    # The rows are kept for the look at the edges of length 0 only where two
    # different rows can be at distance 0.
    plan$underflow <- if (may_underflow(x)) list(rows = x)
    plan$k <- check_k(k, N, call, allow_sqrt = TRUE)
    # One coordinate and one tree: equal steps between the sorted values
    # can leave the tree the only one, which is cheap to know, and then no
    # order of the rows settled anything.
    plan$tie_message <- !ties_given &&
      !(plan$k == 1L && ncol(x) == 1L && path_is_only_tree(x[, 1L]))
  }
  plan$N <- N
  plan$perm <- vertex_order(N, ties)
  if (build == "neighbours") {
    plan$grow <- grow_nearest
    plan$knn <- plan_knn(knn, plan$k, N, plan$naming$one, call)
    plan$ties <- if (is.null(plan$perm)) "ordered" else "random"
  } else {
    plan$grow <- grow_dense
    plan$ties <- ties
  }
  # The rows go to the build as the only binding of an environment, which
  # the build empties: a field of the plan would keep them (a converted copy
  # of the user's data, n * d doubles) to the end of the build.
  plan$rows <- new.env(parent = emptyenv())
  plan$rows$x <- x
  plan
}

# The plan of mst_edges() over the "dist" object `d` of n observations (n
# from check_dist()); with `distinct`, over the groups of observations at
# distance 0 (distinct_observations()).
dist_plan <- function(d, n, k, layers, ties, ties_given, distinct, call) {
  plan <- list(fun = "mst_edges", call = call, d = d, distinct = NULL, n = n, N = n,
               layers = layers, grow = grow_dense, ties = ties, labels = attr(d, "Labels"),
               method = attr(d, "method"), naming = observation_naming(),
               tie_message = !ties_given)
  if (distinct) {
    plan <- over_distinct_observations(plan, call)
    # The vertices are numbered by their distances to the others, which fix
    # the order unless two of them cannot be told apart that way.
    plan$tie_message <- plan$tie_message && plan$order_ties
    plan$k <- check_k(k, plan$N, call, allow_sqrt = TRUE, over = c(K = plan$N, n = n),
                      rows = "groups of observations at distance 0")
  } else {
    plan$k <- check_k(k, n, call, allow_sqrt = TRUE)
  }
  plan$perm <- vertex_order(plan$N, ties)
  plan
}

# The plan `plan` of a "dist" object (its d, n and labels) turned to the
# groups of its observations at distance 0 (distinct_observations()): its
# vertices, distances, counts and vertex, labels (the first observation's)
# and naming, and `order_ties`, whether two vertices had to be numbered by
# their first observations.
over_distinct_observations <- function(plan, call) {
  u <- distinct_observations(plan$d, plan$n, call)
  plan$N <- length(u$first)
  plan$d <- u$d
  plan$distinct <- list(counts = u$counts, vertex = u$vertex)
  if (!is.null(plan$labels)) plan$labels <- plan$labels[u$first]
  plan$naming <- distinct_naming(NULL, u$vertex)
  plan$order_ties <- u$order_ties
  plan
}

# The groups of the n observations of the "dist" object `d` at distance 0
# from one another, as distinct observations: a list of `d` (the "dist"
# object of their K first observations, in the order of the vertices),
# `first` (the first observation of each vertex), `counts`, `vertex` (the
# vertex of each observation) and `order_ties` (whether two vertices had to
# be numbered by their first observations).  Distance 0 groups
# observations only where those at distance 0 lie at the same distance from
# every other (true of a metric and of most dissimilarities, where distance
# 0 means equal rows); otherwise the refusal names three of them.  The
# vertices are numbered in an order that their distances alone fix, where
# they can: by the sum of their distances to the other vertices, then the
# sum of the squares, then the first observation.
distinct_observations <- function(d, n, call) {
  if (!all(is.finite(d))) nonfinite_distances(d, n, call)
  zero <- which(d == 0)
  group <- seq_len(n)
  if (length(zero)) {
    p <- dist_pair_numbers(zero, n)
    group <- merge_labels(group, p$a, p$b)
  }
  first <- which(group == seq_len(n))
  others <- which(group != seq_len(n))
  for (m in others) {
    f <- group[m]
    rest <- seq_len(n)[-c(f, m)]
    at_m <- d[dist_index(pmin(m, rest), pmax(m, rest), n)]
    at_f <- d[dist_index(pmin(f, rest), pmax(f, rest), n)]
    if (!identical(at_m, at_f)) {
      o <- rest[which(at_m != at_f)[1L]]
      refuse(sprintf(paste0(
        "`d` holds observations at distance 0 whose distances to the others differ ",
        "(observations %d and %d are at 0, but observation %d is at %s from %d and %s ",
        "from %d), so distance 0 does not group them; distinct = TRUE takes a ",
        "dissimilarity in which observations at distance 0 are alike"),
        f, m, o, format(d[dist_index(min(f, o), max(f, o), n)], digits = 15), f,
        format(d[dist_index(min(m, o), max(m, o), n)], digits = 15), m), call,
        class = "zTal_bad_data")
    }
  }
  K <- length(first)
  if (K < 2L) {
    refuse(sprintf(paste0(
      "`d` holds %d observations but they are all at distance 0 (K = 1 distinct ",
      "observation): a graph over the distinct observations needs at least 2 of them"), n),
      call, class = "zTal_bad_data")
  }
  sub <- dist_subset(d, first, n)
  sums <- distance_sums(sub, K)
  o <- order(sums$s1, sums$s2, method = "radix")
  order_ties <- anyDuplicated(cbind(sums$s1, sums$s2)) > 0
  number <- integer(n)
  number[first[o]] <- seq_len(K)
  vertex <- number[group]
  list(d = dist_subset(d, first[o], n), first = first[o], counts = tabulate(vertex, K),
       vertex = vertex, order_ties = order_ties)
}

# The sum of the distances of each of the K vertices of the dist vector
# `v` to the others (s1), and of their squares (s2): column by column of its
# lower triangle, each column adding to its own vertex and to those below.
distance_sums <- function(v, K) {
  s1 <- s2 <- numeric(K)
  at <- 0
  for (j in seq_len(K - 1L)) {
    col <- as.double(v[at + seq_len(K - j)])
    below <- (j + 1L):K
    s1[j] <- s1[j] + sum(col)
    s2[j] <- s2[j] + sum(col * col)
    s1[below] <- s1[below] + col
    s2[below] <- s2[below] + col * col
    at <- at + (K - j)
  }
  list(s1 = s1, s2 = s2)
}

# The number of layers: a single whole number from 1 to floor(N/2) for a
# graph on N vertices.  A larger k can never be built: after floor(N/2)
# layers fewer than N - 1 free edges remain.  With `allow_sqrt`, also
# "sqrt", for floor(sqrt(N)) (at most floor(N/2) for N >= 2).  `over`,
# c(K = , n = ) for a graph over K distinct `rows` of n observations.
check_k <- function(k, N, call, allow_sqrt = FALSE, over = NULL, rows = "distinct rows") {
  if (allow_sqrt && identical(k, "sqrt")) return(sqrt_k(N))
  top <- N %/% 2
  if (!is_whole_number(k) || k < 1 || k > top) {
    of <- if (is.null(over)) sprintf("floor(n/2) for n = %d", N) else {
      sprintf("floor(K/2) for the K = %d %s of the n = %d observations", N, rows,
              as.integer(over[["n"]]))
    }
    refuse(sprintf(
      "`k` must be a single whole number from 1 to %d (%s)%s%s, not %s",
      top, of, if (allow_sqrt) {
        sprintf(", or \"sqrt\" for floor(sqrt(%s)) = %d", if (is.null(over)) "n" else "K",
                sqrt_k(N))
      } else "", if (is.null(over)) "" else " with distinct = TRUE", describe(k)), call = call)
  }
  as.integer(k)
}

# The number of layers of k = "sqrt" for n vertices, floor(sqrt(n)): exact,
# sqrt() being correctly rounded and n below 2^31.
sqrt_k <- function(n) as.integer(floor(sqrt(n)))

# The nearest neighbours of each of the N vertices that the nearest build
# draws on for k layers: `knn` (NULL for the default, default_knn()), a whole
# number of at least 2k; more than the N - 1 other vertices asks for them
# all.
plan_knn <- function(knn, k, N, one, call) {
  if (is.null(knn)) knn <- default_knn(k)
  if (!(is.numeric(knn) && length(knn) == 1L && !is.na(knn) && is.finite(knn) &&
        knn == trunc(knn) && knn >= 2 * k)) {
    refuse(sprintf(paste0(
      "`knn` must be a single whole number of at least 2k = %d (the nearest neighbours ",
      "of each %s that the k = %d layers draw on; by default max(3k, min(15, 2k + 6)) = %d), not %s"),
      2L * k, one, k, default_knn(k), describe(knn)), call)
  }
  as.integer(min(knn, N - 1))
}

# The number of nearest neighbours of build = "neighbours" by default:
# 3k from k = 5 on, fewer below (8 for k = 1), where the few rows whose
# candidates run out get more of their nearest in the layers instead
# (src/nearest/layers.cpp); n = 100,000, d = 5, k = 1: 0.43 s with 8, 0.70 s
# with 15 (bench/README.md).
default_knn <- function(k) max(3L * k, min(15L, 2L * k + 6L))

# The order in which the build holds the N vertices: NULL (their own) for
# ties = "fixed", a random permutation for ties = "random".
vertex_order <- function(N, ties) if (ties == "random") sample.int(N) else NULL

# How messages name the vertices of a build: what they are (`what`), their
# distances (`distances`, a format for their number) and a few pairs of them
# (`pairs(a, b)`, vertices a[i] and b[i], numbered as the graph numbers
# them).  The vertices of a build over observations are the observations.
observation_naming <- function() {
  list(what = "observations", one = "observation", distances = "its %.0f distances",
       pairs = function(a, b) {
    sprintf("observations %s", paste(sprintf("%.0f and %.0f", a, b), collapse = "; "))
  })
}

# The distinct rows of the observations, labelled `labels` (their values),
# or (`labels` NULL) the distinct observations of a "dist" object, of which
# observation i is vertex[i]: named by their values, if any, and the first
# observation of each.
distinct_naming <- function(labels, vertex) {
  force(labels)
  force(vertex)
  rows <- if (is.null(labels)) "observations" else "rows"
  list(what = paste("distinct", rows), one = paste("distinct", sub("s$", "", rows)),
       distances = sprintf("the %%.0f distances between its distinct %s", rows),
       pairs = function(a, b) {
    first <- match(c(a, b), vertex)
    m <- length(a)
    one <- first[seq_len(m)]
    two <- first[m + seq_len(m)]
    paste(if (is.null(labels)) sprintf("observations %d and %d", one, two) else {
      sprintf("the rows %s and %s (first at observations %d and %d)", labels[a], labels[b],
              one, two)
    }, collapse = "; ")
  })
}

# Whether any two different rows of the double matrix `x` may be at distance
# 0: the square of a difference below 2^-537.5 rounds to 0, and only values
# below 2^-484 in size can differ by so little (two different doubles of at
# least 2^e in size differ by at least 2^(e - 52); a value and 0 or one of
# the other sign, by at least the value's size).  One pass over x.
may_underflow <- function(x) any(x != 0 & abs(x) < 2^-484)

# The distinct rows of the finite double matrix `x`, sorted by the first
# column, then the second, ..., as order() sorts them: a list of `rows` (K by
# d), `counts` (integer, K: how many observations each row stands for) and
# `vertex` (integer, n: the distinct row of each observation); with `call`,
# fewer than 2 of them are refused from that call.  One sort
# over the columns, then a pass over each column in sorted order marks where
# a new row starts: O(n log n) time and a few vectors of n besides a copy of
# x.  -0 and 0 are one value: the radix sort keeps them together and `!=`
# finds them equal; the rows keep +0 (-0 + 0 is +0).
distinct_rows <- function(x, call = NULL) {
  n <- nrow(x)
  cols <- lapply(seq_len(ncol(x)), function(j) x[, j])
  o <- do.call(order, c(cols, list(method = "radix")))
  starts <- c(TRUE, logical(n - 1L))
  for (j in seq_along(cols)) {
    s <- cols[[j]][o]
    starts[-1L] <- starts[-1L] | s[-1L] != s[-n]
  }
  rm(cols, s)
  id <- cumsum(starts)
  vertex <- integer(n)
  vertex[o] <- id
  if (!is.null(call) && id[n] < 2L) {
    refuse(sprintf(paste0(
      "`x` holds %d observations but they are all equal (K = 1 distinct row): ",
      "a graph over the distinct rows needs at least 2 of them"), n), call,
      class = "zTal_bad_data")
  }
  rows <- x[o[starts], , drop = FALSE] + 0
  dimnames(rows) <- NULL
  list(rows = rows, counts = tabulate(id, id[n]), vertex = vertex)
}

# The label of each distinct row: its values, as.character() of each (15
# significant digits), "(1, 0, 2)" for several columns and "1" for one.
distinct_labels <- function(rows) {
  v <- lapply(seq_len(ncol(rows)), function(j) as.character(rows[, j]))
  if (length(v) == 1L) return(v[[1L]])
  paste0("(", do.call(paste, c(v, sep = ", ")), ")")
}
