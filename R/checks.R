# Argument checks of the R functions.  Every refusal names the argument, what
# was given and how to mend it.  Checks that cost no more than looking at a
# value's type and shape run before the routine is called.  What only a full
# pass over the data can judge (finite values, endpoints in range) is left to
# the routine's own pass; when the routine refuses, the R layer looks for the
# offending entries and names them (see refused_by()).  Every check takes
# the user's call `call` from its entry point and refuses with refuse().

check_flag <- function(x, arg, call) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    refuse(sprintf("`%s` must be TRUE or FALSE, not %s", arg, describe(x)),
           call = call)
  }
  x
}

# An observation matrix of doubles from what stats::dist() takes: a numeric
# or logical matrix (a matrix of the Matrix package too, dense or sparse,
# which stats::dist() turns into a base matrix with as.matrix()), a data
# frame of numeric or logical columns, or a numeric or logical vector or
# one-dimensional array (one coordinate per observation).  Logical values
# count as 0 and 1, as in stats::dist().
as_observations <- function(x, arg = "x", call) {
  given <- x
  if (inherits(x, "Matrix")) x <- as.matrix(x)
  if (inherits(x, "dist")) {
    refuse(sprintf(paste0(
      "`%s` is a \"dist\" object, which holds distances, not observations; ",
      "pass it straight to mst_edges(), or use as.matrix(%s) if its rows really are observations"),
      arg, arg), call = call)
  }
  if (is.data.frame(x)) {
    bad <- !vapply(x, function(col) is.numeric(col) || is.logical(col), NA)
    if (any(bad)) {
      refuse(sprintf(paste0(
        "`%s` has non-numeric column(s): %s; keep the numeric ones, ",
        "e.g. %s[vapply(%s, is.numeric, NA)], or code them as numbers first"),
        arg, paste(names(x)[bad], collapse = ", "), arg, arg), call = call)
    }
    x <- as.matrix(x)
    if (!ncol(x)) storage.mode(x) <- "double"
  } else if (is.atomic(x) && !is.null(x) && !is.factor(x) && length(dim(x)) <= 1L) {
    # names() of a one-dimensional array are its dimnames.
    x <- matrix(x, ncol = 1L, dimnames = list(names(x), NULL))
  }
  if (!is.matrix(x) || !(is.numeric(x) || is.logical(x)) || is.factor(x)) {
    refuse(sprintf(paste0(
      "`%s` must be numeric (a numeric matrix, a data frame of numeric columns ",
      "or a numeric vector), not %s"), arg, describe(given)), call = call)
  }
  if (nrow(x) >= 2L && ncol(x) == 0L) {
    refuse(sprintf(
      "`%s` has %d rows but no columns: each observation needs at least one coordinate",
      arg, nrow(x)), call = call)
  }
  if (!is.double(x)) storage.mode(x) <- "double"
  x
}

# Names the rows of an observation matrix that hold a non-finite value.  The
# sum is a cheap first look: it is finite whenever every value is (R sums in
# extended precision where it can; otherwise a finite overflow only costs the
# full look).
check_finite_rows <- function(x, arg = "x",
                              mend = "drop or impute them first (dist_reference() returns NULL on such data)",
                              call) {
  if (is.finite(sum(x))) return(invisible(x))
  rows <- which(rowSums(!is.finite(x)) > 0)
  if (length(rows)) {
    refuse(sprintf(
      "`%s` must hold finite values only, but row(s) %s hold NA, NaN or Inf; %s",
      arg, first_few(rows), mend), call, class = "zTal_bad_data")
  }
  invisible(x)
}

# The number of observations of a "dist" object, after the checks of its
# kind, length and labels.  A bare vector is refused even when its length
# fits: it may as well hold observations, and taking it for distances would
# give a graph of the wrong size without a word.  `fun` names the function
# that takes the distances, for the mends in the messages (NULL for none).
check_dist <- function(d, arg = "d", fun = "mst_edges", call) {
  mend <- function(expr) if (is.null(fun)) expr else sprintf("%s(%s)", fun, expr)
  from_observations <- function() {
    sprintf("%s%s", mend(sprintf("dist_exact(%s)", arg)),
            if (identical(fun, "mst_edges")) sprintf(" (or kmst(%s))", arg) else "")
  }
  if (inherits(d, "Matrix")) {
    refuse(sprintf(paste0(
      "`%s` is %s, not a \"dist\" object: use %s for a symmetric matrix of distances, ",
      "or %s if its rows are observations"),
      arg, describe(d), mend(sprintf("as.dist(as.matrix(%s))", arg)), from_observations()),
      call = call)
  }
  if (is.matrix(d) || is.data.frame(d)) {
    shape <- sprintf("a %d x %d %s", nrow(d), ncol(d),
                     if (is.data.frame(d)) "data frame" else "matrix")
    if (is.matrix(d) && nrow(d) == ncol(d) && is.numeric(d)) {
      refuse(sprintf(paste0(
        "`%s` is %s, but %s takes a \"dist\" object: use %s ",
        "for a symmetric matrix of distances%s, or %s if its rows are observations"),
        arg, shape, if (is.null(fun)) "it" else paste0(fun, "()"),
        mend(sprintf("as.dist(%s)", arg)),
        if (identical(fun, "mst_edges")) {
          sprintf(", mst_adjacency(%s) for a full matrix of weights", arg)
        } else "", from_observations()), call = call)
    }
    if (is_count_table(d)) {
      refuse(sprintf(paste0(
        "`%s` is %s of counts, not distances: compute a dissimilarity first, e.g. ",
        "%s (Bray-Curtis), or %s for Euclidean distances"),
        arg, shape, mend(sprintf("vegan::vegdist(%s)", arg)),
        mend(sprintf("dist_exact(%s)", arg))), call = call)
    }
    refuse(sprintf(
      "`%s` is %s, not distances: compute them first, e.g. %s",
      arg, shape, mend(sprintf("dist_exact(%s)", arg))), call = call)
  }
  if (!inherits(d, "dist")) {
    # attr(), not dim(): an array of more dimensions is refused; one of one
    # dimension is a vector, whose values go to structure() through c().
    one_d <- length(attr(d, "dim")) == 1L
    if (!is.numeric(d) || is.factor(d) || !(is.null(attr(d, "dim")) || one_d)) {
      refuse(sprintf("`%s` must be a \"dist\" object, not %s", arg, describe(d)),
             call = call)
    }
    values <- if (one_d) sprintf("c(%s)", arg) else arg
    len <- length(d)
    n <- round((1 + sqrt(1 + 8 * len)) / 2)
    observations <- sprintf("%s if %s holds observations (one coordinate each)",
                            mend(sprintf("dist_exact(%s)", arg)), arg)
    if (n >= 2 && n * (n - 1) / 2 == len) {
      refuse(sprintf(paste0(
        "`%s` is %s, not a \"dist\" object: %s, ",
        "%s if it holds the distances of %.0f observations in dist layout"),
        arg, describe(d), observations,
        mend(sprintf("structure(%s, Size = %.0fL, class = \"dist\")", values, n)), n),
        call = call)
    }
    below <- max(2, floor((1 + sqrt(1 + 8 * len)) / 2))
    refuse(sprintf(paste0(
      "`%s` is %s, not a \"dist\" object: %s; distances in dist layout, the n(n-1)/2 ",
      "values of n observations (%.0f for n = %.0f, %.0f for n = %.0f, not %.0f), ",
      "become one with structure(%s, Size = n, class = \"dist\")"),
      arg, describe(d), observations, below * (below - 1) / 2, below,
      below * (below + 1) / 2, below + 1, len, values), call = call)
  }
  # attr(), not dim(): packages such as proxy give "dist" objects a dim()
  # method, which must not make them look like matrices.
  if (!is.numeric(d) || !is.null(attr(d, "dim"))) {
    refuse(sprintf(
      "`%s` is a \"dist\" object, but not a plain vector of numbers: it is %s",
      arg, describe(unclass(d))), call = call)
  }
  len <- length(d)
  n <- attr(d, "Size")
  if (!is_whole_number(n) || n < 0 || n * (n - 1) / 2 != len) {
    refuse(sprintf(
      "`%s` is a \"dist\" object of Size %s but holds %.0f values instead of Size * (Size - 1) / 2",
      arg, describe(n), len), call = call)
  }
  labels <- attr(d, "Labels")
  if (!is.null(labels) && length(labels) != n) {
    refuse(sprintf(paste0(
      "`%s` is a \"dist\" object of Size %.0f but has %d Labels; it needs one label ",
      "per observation, or none (attr(%s, \"Labels\") <- NULL)"),
      arg, n, length(labels), arg), call = call)
  }
  if (n < 2) {
    refuse(sprintf(
      "`%s` must hold the distances of at least 2 observations, not %.0f", arg, n),
      call = call)
  }
  as.integer(n)
}

# Whether a matrix or data frame looks like a table of counts (species by
# site, words by document): whole non-negative numbers throughout.
is_count_table <- function(x) {
  if (is.data.frame(x)) {
    if (!length(x) || !all(vapply(x, is.numeric, NA))) return(FALSE)
    x <- as.matrix(x)
  }
  is.numeric(x) && length(x) > 0L && !anyNA(x) && all(x >= 0) && all(x == trunc(x))
}

# The edge matrix and the number of vertices of a graph argument: a "kmst"
# graph (n from the graph; a given n must agree) or an m-by-2 matrix of
# vertex numbers (n must be given).
check_graph <- function(edges, n, least_n = 1L, fun = "neighbours",
                        call) {
  if (inherits(edges, c("kmst", "knn_graph"))) {
    graph_n <- attr(edges, "n")
    if (!is.null(n) && !(is_whole_number(n) && n == graph_n)) {
      refuse(sprintf(
        "`n` is %s but `edges` is a %s graph on %d vertices; leave `n` out",
        describe(n), if (inherits(edges, "kmst")) "k-MST" else "k-NN", graph_n), call = call)
    }
    n <- graph_n
  }
  if (!is.matrix(edges)) {
    refuse(sprintf(paste0(
      "`edges` must be a two-column matrix of vertex numbers (one edge per row) ",
      "or a \"kmst\" graph, not %s; e.g. cbind(from, to)"), describe(edges)), call = call)
  }
  if (ncol(edges) != 2L) {
    refuse(sprintf(
      "`edges` must have two columns (one edge per row), not %d%s", ncol(edges),
      if (nrow(edges) == 2L) "; t(edges) turns a two-row matrix around" else ""),
      call = call)
  }
  if (!is.numeric(edges)) {
    refuse(sprintf(
      "`edges` must hold vertex numbers (integer or whole double values), not %s",
      describe(edges)), call = call)
  }
  if (is.null(n)) {
    refuse(sprintf(paste0(
      "`n`, the number of vertices, is needed with a bare edge matrix: %s(edges, n) ",
      "(a \"kmst\" graph from mst_edges() carries it)"), fun), call = call)
  }
  if (!is_whole_number(n) || n < least_n) {
    refuse(sprintf(
      "`n` must be a single whole number of at least %d (the number of vertices), not %s",
      least_n, describe(n)), call = call)
  }
  list(edges = edges, n = as.integer(n))
}

# `x` as one of `choices`: the first when `x` is left at its default (all of
# them), a unique abbreviation as match.arg() takes it, NA when it matches
# none.
match_choice <- function(x, choices) {
  if (identical(x, choices)) return(choices[1L])
  hit <- if (is.character(x) && length(x) == 1L && !is.na(x) && nzchar(x)) {
    pmatch(x, choices)
  } else NA_integer_
  choices[hit]
}

# `x`, the argument `arg`, as one of `choices`, a named vector of what each
# choice means (names the choices); the first when `x` is left at its
# default, a unique abbreviation as match.arg() takes it.  A refusal lists
# the choices with their meanings.
check_choice <- function(x, arg, choices, call) {
  got <- match_choice(x, names(choices))
  if (is.na(got)) {
    said <- sprintf("\"%s\" (%s)", names(choices), choices)
    refuse(sprintf("`%s` must be %s or %s, not %s", arg,
                   paste(said[-length(said)], collapse = ", "), said[length(said)],
                   describe(x)), call)
  }
  got
}

check_ties <- function(ties, call) {
  check_choice(ties, "ties", c(fixed = "equal distances settled by the vertex order",
                               random = "settled at random"), call)
}

check_build <- function(build, call) {
  check_choice(build, "build", c(
    dense = "from all n(n-1)/2 distances",
    neighbours = "from each observation's nearest neighbours, in O(n knn) memory"), call)
}

# `knn` (NULL for the default) after `build` is checked: given only with
# build = "neighbours".  What it must be depends on k, which the build plan
# resolves: plan_knn() checks it there.
check_knn <- function(knn, build, call) {
  if (!is.null(knn) && build != "neighbours") {
    refuse(sprintf(paste0(
      "`knn` (%s) is the number of nearest neighbours of build = \"neighbours\"; ",
      "add build = \"neighbours\", or leave `knn` out"), describe(knn)), call)
  }
  knn
}

# The rows of a full matrix of weights `w`, after the checks of its kind and
# shape: a square numeric matrix of at least 2 rows.
check_weights <- function(w, call) {
  if (inherits(w, "dist")) {
    refuse(paste0("`w` is a \"dist\" object: mst_edges() takes it directly, ",
                  "or use as.matrix(w) for the full matrix"), call)
  }
  if (!is.matrix(w) || !is.numeric(w)) {
    side <- sqrt(length(w))
    hint <- if (is.data.frame(w) || inherits(w, "Matrix")) {
      "; as.matrix(w) turns it into one"
    } else if (is.numeric(w) && !is.factor(w) && length(dim(w)) <= 1L && side >= 2 &&
               side == round(side)) {
      sprintf("; matrix(w, %.0f) turns its %.0f values into a %.0f x %.0f one", side,
              length(w), side, side)
    } else ""
    refuse(sprintf("`w` must be a square numeric matrix of weights, not %s%s",
                   describe(w), hint), call)
  }
  if (nrow(w) != ncol(w)) {
    refuse(sprintf("`w` must be a square matrix of weights, not %d x %d", nrow(w), ncol(w)),
           call)
  }
  if (nrow(w) < 2L) refuse(sprintf("`w` must be at least 2 x 2, not %d x %d", nrow(w), nrow(w)), call)
  nrow(w)
}

# A "kmst" graph argument, whole as far as the caller `needs` it (see
# validate_kmst()).
check_kmst <- function(g, arg = "g", call, needs = character()) {
  if (!inherits(g, "kmst")) {
    refuse(sprintf(
      "`%s` must be a \"kmst\" graph from mst_edges() or kmst(), not %s", arg, describe(g)),
      call = call)
  }
  validate_kmst(g, arg, call, needs)
}

# A graph argument that must be over distinct rows, validated once: with
# its counts and vertex where it has either.  With `knn`, a "knn_graph"
# over distinct rows is taken too.
check_distinct_kmst <- function(g, arg, call, knn = FALSE) {
  if (knn && inherits(g, "knn_graph")) {
    validate_knn(g, arg, call)
    if (!is_distinct_kmst(g)) {
      refuse(sprintf(paste0(
        "`%s` is a k-NN graph over the observations themselves; a graph over the ",
        "distinct rows comes from knn_graph(x, k, distinct = TRUE)"), arg), call = call)
    }
    return(invisible(g))
  }
  over_rows <- !is.null(attr(g, "counts")) || !is.null(attr(g, "vertex"))
  check_kmst(g, arg, call = call, needs = if (over_rows) c("counts", "vertex") else character())
  if (!is_distinct_kmst(g)) {
    refuse(sprintf("`%s` is a k-MST graph over the observations themselves; %s",
                   arg, distinct_graph_advice(g)), call = call)
  }
  invisible(g)
}

# The one reading of a vector of groups, one value per observation, for
# group_counts() and plot(): a factor as it is; a character, logical or
# whole-number vector (NA allowed) as factor() takes it; NULL for anything
# else (numbers with fractions, a list, a matrix, ...).
group_factor <- function(groups) {
  if (!is.null(dim(groups))) return(NULL)
  if (is.factor(groups)) return(groups)
  if (is.character(groups) || is.logical(groups) ||
      (is.numeric(groups) && all(is.na(groups) | groups == trunc(groups)))) {
    return(factor(groups))
  }
  NULL
}

# A layer number from 1 to k.
check_layer_number <- function(j, k, call) {
  if (!is_whole_number(j) || j < 1 || j > k) {
    refuse(sprintf(
      "`j` must be a single whole number from 1 to %d (the graph's k), not %s", k,
      describe(j)), call = call)
  }
  as.integer(j)
}
