# The argument checks of knn_graph() and of the ranks of its graphs.  As in
# checks.R, each names the argument, what was given and the mend, and
# refuses from the user's call.

# Nothing may come through `...`, which is kept for arguments to come: a
# misplaced or misspelt argument (method = "manhattan", tis = "kept") would
# otherwise pass unseen.
check_no_dots <- function(dots, fun, call) {
  if (!length(dots)) return(invisible())
  given <- names(dots)
  if (is.null(given)) given <- rep("", length(dots))
  shown <- ifelse(nzchar(given), sprintf("`%s`", given), "an unnamed value")
  refuse(sprintf(paste0(
    "%s() takes no argument %s: its arguments are %s; check the spelling"),
    fun, paste(unique(shown), collapse = ", "),
    paste0("`", names(formals(knn_graph)), "`", collapse = ", ")), call)
}

# The number of nearest neighbours: a single whole number from 1 to n - 1
# for n vertices; `what` says what the vertices are.
check_knn_k <- function(k, n, call, what = sprintf("n - 1 for n = %d observations", n)) {
  if (!is_whole_number(k) || k < 1 || k > n - 1) {
    refuse(sprintf(
      "`k` must be a single whole number from 1 to %d (%s), not %s", n - 1L, what,
      describe(k)), call)
  }
  as.integer(k)
}

# `ties` as "ordered", "kept" or "random", and `form` as "union", "mutual"
# or "directed"; a unique abbreviation is taken.
check_knn_ties <- function(ties, call) {
  check_choice(ties, "ties", c(
    ordered = "equal distances settled by the vertex numbers",
    kept = "every vertex tied with the k-th nearest is a neighbour",
    random = "settled at random"), call)
}

check_knn_form <- function(form, call) {
  check_choice(form, "form", c(union = "a pair where either lists the other",
                               mutual = "where both do",
                               directed = "each vertex to its own nearest"), call)
}

knn_ties <- c("ordered", "kept", "random")
knn_forms <- c("union", "mutual", "directed")

# Names the first pairs of the "dist" object `d` (n observations) whose
# values are not finite.
check_finite_dist <- function(d, n, call) {
  # Integers hold no Inf, and their sum could pass the integers' range.
  if (if (is.integer(d)) !anyNA(d) else is.finite(sum(d))) return(invisible())
  bad <- which(!is.finite(d))
  if (!length(bad)) return(invisible())
  refuse(sprintf(paste0(
    "`x` must hold finite distances, but %.0f of its %.0f values %s NA, NaN or Inf ",
    "(between observations %s%s); compute it from finite data or drop those observations"),
    length(bad), length(d), if (length(bad) == 1L) "is" else "are",
    paste(dist_pairs(bad[seq_len(min(3L, length(bad)))], n), collapse = "; "),
    if (length(bad) > 3L) "; ..." else ""), call, class = "zTal_bad_data")
}

# `by` of graph_ranks() for a graph of the kind `knn` says (a "knn_graph"
# or a "kmst" graph): left at its default, "rank" for the first and
# "layer" for the second; a choice that the kind has not, refused.
check_rank_by <- function(by, knn, call) {
  if (identical(by, c("layer", "length", "rank"))) return(if (knn) "rank" else "layer")
  got <- check_choice(by, "by", c(
    layer = "k + 1 - the layer of each edge of a k-MST graph",
    rank = "k + 1 - the place of each neighbour among a vertex's nearest",
    length = "the rank of each edge's length, the shortest highest"), call)
  if (knn && got == "layer") {
    refuse(paste0(
      "`g` is a nearest-neighbour graph, which has no layers: rank it by = \"rank\" ",
      "(the place of each neighbour, RISE's \"RgNN\") or by = \"length\" (\"RoNN\")"), call)
  }
  if (!knn && got == "rank") {
    refuse(paste0(
      "`by = \"rank\"` ranks each vertex's nearest neighbours, for a graph from ",
      "knn_graph(); `g` is a k-MST graph: rank it by = \"layer\" or by = \"length\""), call)
  }
  got
}

# `symmetrise` as "mean" or "sum" where it has a use (`use`, NULL): by =
# "rank" on a nearest-neighbour graph of form "union" or "mutual"; given
# anywhere else, refused, `use` saying why it has none there.
check_symmetrise <- function(symmetrise, given, use, call) {
  got <- check_choice(symmetrise, "symmetrise", c(
    mean = "the mean of the ranks the two ends give an edge, RISE's form",
    sum = "their sum, RING's and MATES' form"), call)
  if (given && !is.null(use)) {
    refuse(sprintf(paste0(
      "`symmetrise` combines the ranks that the two ends of an edge give it, which ",
      "by = \"rank\" takes on a nearest-neighbour graph of form \"union\" or \"mutual\"; %s: ",
      "leave `symmetrise` out"), use), call)
  }
  got
}
