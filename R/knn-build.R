# The build of a "knn_graph": from the nearest lists to each vertex's list
# under the tie rule, the rank of each neighbour in its vertex's list, and
# the graph's form.  knn_graph() (knn.R) calls it with its plan, whose
# `nearest(q, rows)` gives the q nearest of the rows `rows` (NULL for all),
# a list of NB and DD as nearest_lists() and dist_nearest() give them.
#
# The tie rules:
# - "ordered": the first k in the total order (distance, then vertex
#   number); each neighbour ranked k + 1 - its place;
# - "kept": every vertex no further than the k-th nearest, so that no
#   vertex tied with the k-th is left out; each neighbour ranked k + 1 - the
#   mean of the places of the vertices at its distance (the averaged ranks
#   of rank()), clipped at 0, as RISE, RING and MATES rank rows;
# - "random": the kept lists in the order (distance, then a random number
#   of each vertex), cut at k: the "ordered" graph of the vertices numbered
#   in a random order (one sample.int(n), as kmst(ties = "random") draws
#   it), numbered back; ranked as "ordered" in that order.

knn_build <- function(plan, ties, form) {
  N <- plan$N
  k <- plan$k
  # The random order of the vertices, drawn as kmst(ties = "random") draws
  # it.  The lists are numbered as the graph is (the plan's perm stays NULL
  # for the diagnoses): the order only settles ties.
  perm <- vertex_order(N, ties)
  lists <- knn_lists(plan$nearest, N, k, full = ties != "ordered")
  lists <- switch(ties, ordered = placed_lists(lists, N, k),
                  kept = averaged_lists(lists, N, k),
                  random = random_lists(lists, N, k, perm))
  grown <- knn_form(lists, N, form)
  underflowed_distances(grown, plan)
  g <- new_knn_graph(grown, N, k, form, ties, plan$labels, plan$method,
                     listed = tabulate(lists$from, N), tied = lists$tied)
  if (!is.null(plan$distinct)) {
    attr(g, "counts") <- plan$distinct$counts
    attr(g, "vertex") <- plan$distinct$vertex
  }
  g
}

# The lists of every vertex as vectors from, to and d, each vertex's in
# the total order, and `tied`, the number of vertices whose k-th nearest
# ties with the next.  With `full`, every vertex no further than the k-th
# nearest: the vertices whose (k + 1)-th nearest ties with the k-th are
# asked for more (twice as many each round) until their list ends further
# out, or holds every other vertex; without, the first k.
knn_lists <- function(nearest, n, k, full) {
  q <- min(k + 1L, n - 1L)
  L <- nearest(q, NULL)
  tied <- if (q > k) L$DD[, k] == L$DD[, q] else logical(n)
  if (!full) {
    at <- seq_len(k)
    return(list(from = rep(seq_len(n), each = k), to = as.vector(t(L$NB[, at, drop = FALSE])),
                d = as.vector(t(L$DD[, at, drop = FALSE])), tied = sum(tied)))
  }
  dk <- L$DD[, k]
  entries <- function(rows, NB, DD) {
    from <- rep(rows, each = ncol(NB))
    to <- as.vector(t(NB))
    d <- as.vector(t(DD))
    ok <- to > 0L & d <= dk[from]
    list(from = from[ok], to = to[ok], d = d[ok])
  }
  parts <- list(entries(which(!tied), L$NB[!tied, , drop = FALSE], L$DD[!tied, , drop = FALSE]))
  need <- which(tied)
  NB <- L$NB[need, , drop = FALSE]
  DD <- L$DD[need, , drop = FALSE]
  rm(L)
  while (length(need) && q < n - 1L) {
    q <- min(n - 1L, 2L * q)
    L <- nearest(q, need)
    more <- if (q < n - 1L) L$DD[, q] == dk[need] else logical(length(need))
    parts[[length(parts) + 1L]] <- entries(need[!more], L$NB[!more, , drop = FALSE],
                                           L$DD[!more, , drop = FALSE])
    need <- need[more]
    NB <- L$NB[more, , drop = FALSE]
    DD <- L$DD[more, , drop = FALSE]
  }
  if (length(need)) parts[[length(parts) + 1L]] <- entries(need, NB, DD)
  from <- unlist(lapply(parts, `[[`, "from"))
  to <- unlist(lapply(parts, `[[`, "to"))
  d <- unlist(lapply(parts, `[[`, "d"))
  o <- order(from, d, to, method = "radix")
  list(from = from[o], to = to[o], d = d[o], tied = sum(tied))
}

# The place of each entry in its vertex's list (lists in vertex order).
list_places <- function(from, n) sequence(tabulate(from, n))

# "ordered": k + 1 - the place.
placed_lists <- function(lists, n, k) {
  lists$rank <- k + 1 - list_places(lists$from, n)
  lists
}

# "kept": k + 1 - the mean place of the entries at the same distance in the
# same list, clipped at 0.
averaged_lists <- function(lists, n, k) {
  from <- lists$from
  d <- lists$d
  m <- length(from)
  place <- list_places(from, n)
  starts <- c(TRUE, from[-1L] != from[-m] | d[-1L] != d[-m])
  run <- cumsum(starts)
  first <- place[starts]
  mean_place <- first + (tabulate(run) - 1) / 2
  lists$rank <- pmax(0, k + 1 - mean_place[run])
  lists
}

# "random": the kept lists ordered by (distance, the place of the vertex in
# the random order `perm`), cut at k.
random_lists <- function(lists, n, k, perm) {
  key <- integer(n)
  key[perm] <- seq_len(n)
  o <- order(lists$from, lists$d, key[lists$to], method = "radix")
  place <- list_places(lists$from[o], n)
  o <- o[place <= k]
  list(from = lists$from[o], to = lists$to[o], d = lists$d[o], rank = k + 1 - place[place <= k],
       tied = lists$tied)
}

# The graph of the lists in the form `form`: a list of edges (integer
# matrix), weight, ranks and mutual (whether each end lists the other).  "directed": one row per list entry, vertex by
# vertex, nearest first, with its rank; "union" and "mutual": each pair
# once (where either end lists the other, or both), smaller vertex first,
# rows by the smaller then the larger, with an m-by-2 matrix of ranks: the
# rank that the smaller end gives the larger, and the larger the smaller (0
# where it does not list it).  Both ends' entries of a pair hold the same
# distance: every distance is the one value of its pair.
knn_form <- function(lists, n, form) {
  from <- lists$from
  to <- lists$to
  if (form == "directed") {
    key <- (as.double(from) - 1) * n + to
    back <- (as.double(to) - 1) * n + from
    return(list(edges = matrix(c(from, to), ncol = 2L), weight = lists$d, ranks = lists$rank,
                mutual = back %in% key))
  }
  a <- pmin(from, to)
  b <- pmax(from, to)
  o <- order(a, b, method = "radix")
  a <- a[o]
  b <- b[o]
  m <- length(a)
  first <- c(TRUE, a[-1L] != a[-m] | b[-1L] != b[-m])
  pair <- cumsum(first)
  P <- pair[m]
  if (!m) P <- 0L
  rank <- lists$rank[o]
  by_smaller <- from[o] == a
  ranks <- matrix(0, P, 2L)
  ranks[pair[by_smaller]] <- rank[by_smaller]
  ranks[pair[!by_smaller] + P] <- rank[!by_smaller]
  both <- tabulate(pair, P) == 2L
  keep <- if (form == "mutual") both else rep.int(TRUE, P)
  list(edges = matrix(c(a[first][keep], b[first][keep]), ncol = 2L),
       weight = lists$d[o][first][keep], ranks = ranks[keep, , drop = FALSE],
       mutual = both[keep])
}

# The message of knn_graph() when `ties` was left at its default and some
# vertex's k-th nearest ties with the next: the vertex numbers then settled
# which of the equal neighbours were taken, which a test on the graph must
# not let happen.  Class "zTal_ties_message", as kmst()'s.
knn_ties_message <- function(g, plan) {
  tied <- attr(g, "tied")
  if (!tied) return(invisible(NULL))
  inform(sprintf(paste0(
    "knn_graph(): for %d of the %d vertices the k-th nearest ties with the next, so the ",
    "vertex numbers settled which of the equal neighbours were taken. Choose: ",
    "ties = \"kept\" (every vertex tied with the k-th, as averaged ranks take them: RISE, ",
    "RING, MATES), ties = \"random\" for a test on the observations, %sor ",
    "ties = \"ordered\" to keep the order's choice without this message."),
    tied, attr(g, "n"),
    if (is.null(plan$d)) "distinct = TRUE for data with repeated rows, " else ""),
    plan$call, "zTal_ties_message")
}
