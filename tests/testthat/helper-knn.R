# Plain-R oracles of the nearest-neighbour graphs and their ranks, from a
# full n-by-n matrix of distances D (its diagonal unused), one vertex at a
# time with order() and rank().

# Each vertex's list under the tie rule: "ordered", the first k by
# (distance, vertex number); "kept", every vertex no further than the k-th;
# "random", the first k by (distance, key), key[v] the place of vertex v in
# the random order.  A data frame of from, to, d and rank: k + 1 - the place
# ("kept": the mean place of the vertices at the same distance, as rank()
# averages it, clipped at 0).
ref_knn_lists <- function(D, k, ties, key = NULL) {
  n <- nrow(D)
  out <- lapply(seq_len(n), function(i) {
    j <- seq_len(n)[-i]
    d <- D[i, j]
    o <- if (ties == "random") order(d, key[j]) else order(d, j)
    if (ties == "kept") {
      o <- o[d[o] <= d[o][k]]
      rank <- pmax(0, k + 1 - rank(d, ties.method = "average")[o])
    } else {
      o <- o[seq_len(k)]
      rank <- k + 1 - seq_len(k)
    }
    data.frame(from = rep(i, length(o)), to = j[o], d = d[o], rank = rank)
  })
  do.call(rbind, out)
}

# The graph of those lists in `form`: the edge matrix (directed: the lists
# in order; union and mutual: each pair once, smaller vertex first, rows by
# the smaller then the larger), the lengths, and the ranks (directed: each
# row's; otherwise the rank that the smaller end gives the pair, then the
# larger's, 0 where it does not list it).
ref_knn_graph <- function(D, k, ties, form, key = NULL) {
  L <- ref_knn_lists(D, k, ties, key)
  if (form == "directed") {
    return(list(edges = unname(cbind(L$from, L$to)), weight = L$d, ranks = L$rank))
  }
  n <- nrow(D)
  R <- matrix(0, n, n)
  A <- matrix(FALSE, n, n)
  R[cbind(L$from, L$to)] <- L$rank
  A[cbind(L$from, L$to)] <- TRUE
  keep <- if (form == "union") A | t(A) else A & t(A)
  e <- which(keep & upper.tri(keep), arr.ind = TRUE)
  e <- unname(e[order(e[, 1], e[, 2]), , drop = FALSE])
  storage.mode(e) <- "integer"
  list(edges = e, weight = D[e], ranks = cbind(R[e], R[e[, 2:1, drop = FALSE]]))
}

# The rank matrices of the consumers, built as their own code builds them
# from the similarity S = -D (RISE) or S = max(D) - D (RING, MATES): row
# ranks with rank() (ties averaged, the diagonal below every value), k + 1
# for the nearest down to 0, clipped at 0, symmetrised by the mean (RISE's
# "RgNN") or the sum (RING's ring_graph(), MATES' "NNG" view); RISE's
# "RoNN" then ranks the similarity of the pairs kept.  ref_row_ranks() is
# the same from the distances themselves, the exact form.
ref_row_ranks <- function(S, k, symmetrise = "mean") {
  N <- nrow(S)
  diag(S) <- min(S) - 100
  R <- t(apply(S, 1, rank)) - 1
  R <- R - N + 1 + k
  R[R < 0] <- 0
  R <- if (symmetrise == "mean") (R + t(R)) / 2 else R + t(R)
  diag(R) <- 0
  unname(R)
}

ref_rise_ranks <- function(D, k, type = "RgNN") {
  S <- -D
  R <- ref_row_ranks(S, k, "mean")
  if (type == "RoNN") {
    R[(R > 0) & upper.tri(R)] <- rank(S[(R > 0) & upper.tri(R)])
    R[lower.tri(R)] <- 0
    R <- R + t(R)
  }
  R
}

ref_ring_ranks <- function(D, k) ref_row_ranks(max(D) - D, k, "sum")

# The union k-NN graph as a two-column edge matrix, by order() on the rows
# of D (ties by vertex number), the way a user builds one for gTests.
ref_knn_edges <- function(D, k) {
  n <- nrow(D)
  diag(D) <- Inf
  nb <- t(apply(D, 1, function(d) order(d, seq_along(d))[seq_len(k)]))
  a <- rep(seq_len(n), k)
  b <- as.vector(nb)
  e <- unique(cbind(pmin(a, b), pmax(a, b)))
  e[order(e[, 1], e[, 2]), , drop = FALSE]
}
