# The plain-R oracles of the package's rules, in one place, each named
# ref_*: the per-pair rule of the distances, the layer builder (Prim's
# method with the package's tie rules, each rule switchable), Kruskal's
# layers over distinct weights and the lengths of a graph's minimum
# spanning tree, neighbour lists and the graph count, the nearest-neighbour
# graphs under each tie rule and the rank matrices of RISE, RING and MATES.  Sourced by the tests
# (testthat reads helper-*.R) and by the reliability tools
# (tools/reliability/models.R and drift.R source this file alone by its
# path; fuzz.R and interrupts.R take it through models.R), so that both
# check the routines against the same rules.  Base R only: no test
# framework, no package.

# Plain-R per-pair rule: for each pair (i, j), i < j, in dist order,
# s = sum over k of (x[j, k] - x[i, k])^2 accumulated left to right with
# separate rounding of the square and of the sum.  R evaluates every `*` and
# `+` as its own rounded double operation, so this is an independent oracle.
ref_dist <- function(x) {
  n <- nrow(x)
  if (n < 2) return(numeric(0))
  i <- rep.int(seq_len(n - 1), (n - 1):1)
  j <- unlist(lapply(seq_len(n - 1), function(a) (a + 1):n))
  s <- numeric(length(i))
  for (k in seq_len(ncol(x))) {
    t <- x[j, k] - x[i, k]
    s <- s + t * t
  }
  sqrt(s)
}

# k edge-disjoint MST layers grown by Prim's method the way the package grows
# them, over a full weight matrix W in which a tree vertex u weighs a
# candidate v by W[u, v].  Returns the list of layers, each an (n-1)-by-2
# matrix of (joining vertex, parent) rows in joining order, or NULL when the
# free edges cannot complete a layer.
#
# Each bookkeeping rule can be altered on its own, so that the tests can show
# that the package's result depends on it:
#   start  the start vertex of every layer (the package: n)
#   order  candidate list filled in "increasing" or "decreasing" vertex order
#   relax  "strict" (key > w) or "loose" (key >= w)
#   select among equal smallest keys: "last" position, "first" position, or
#          highest "vertex" number
#   remove "move" the last candidate into the hole, or "shift" the rest down
#   retire close a finished layer's edges in "both" orientations of W, or
#          "one_way" (only W[parent, joiner], the entry the layer read)
ref_mst_layers <- function(W, k, start = nrow(W), order = "increasing",
                           relax = "strict", select = "last",
                           remove = "move", retire = "both") {
  n <- nrow(W)
  closed <- matrix(FALSE, n, n)
  layers <- vector("list", k)
  for (layer in seq_len(k)) {
    cand <- setdiff(seq_len(n), start)
    if (order == "decreasing") cand <- rev(cand)
    weigh <- function(u) {
      w <- W[u, cand]
      w[closed[u, cand]] <- Inf
      w
    }
    key <- weigh(start)
    parent <- rep(start, length(cand))
    steps <- matrix(0L, n - 1L, 2L)
    u <- start
    for (s in seq_len(n - 1L)) {
      if (s > 1L) {
        w <- weigh(u)
        better <- if (relax == "strict") key > w else key >= w
        key[better] <- w[better]
        parent[better] <- u
      }
      best <- min(key)
      if (!is.finite(best)) return(NULL)
      tied <- which(key == best)
      a <- switch(select, last = max(tied), first = min(tied),
                  vertex = tied[which.max(cand[tied])])
      u <- cand[a]
      steps[s, ] <- c(u, parent[a])
      l <- length(cand)
      if (remove == "move") {
        cand[a] <- cand[l]
        key[a] <- key[l]
        parent[a] <- parent[l]
        a <- l
      }
      cand <- cand[-a]
      key <- key[-a]
      parent <- parent[-a]
    }
    closed[steps[, 2:1, drop = FALSE]] <- TRUE
    if (retire == "both") closed[steps] <- TRUE
    layers[[layer]] <- steps
  }
  layers
}

# Independent oracle for distinct weights, where every layer is the unique
# minimum spanning tree of the edges still free: Kruskal's method, layer by
# layer, over the dist vector.  Returns the layers that could be completed:
# fewer than k when the free edges leave the graph disconnected.
ref_kruskal_layers <- function(d, n, k) {
  hi <- unlist(lapply(seq_len(n - 1L), function(j) (j + 1L):n))
  lo <- rep(seq_len(n - 1L), (n - 1L):1L)
  free <- rep(TRUE, length(d))
  by_weight <- order(d)
  layers <- vector("list", k)
  for (layer in seq_len(k)) {
    comp <- seq_len(n)
    root <- function(v) {
      while (comp[v] != v) v <- comp[v]
      v
    }
    taken <- integer(0)
    for (e in by_weight[free[by_weight]]) {
      a <- root(hi[e])
      b <- root(lo[e])
      if (a != b) {
        comp[a] <- b
        taken <- c(taken, e)
        if (length(taken) == n - 1L) break
      }
    }
    if (length(taken) < n - 1L) return(layers[seq_len(layer - 1L)])
    free[taken] <- FALSE
    layers[[layer]] <- cbind(hi[taken], lo[taken])
  }
  layers
}

# The sorted lengths of the minimum spanning tree that Kruskal's method takes
# from all the edges of the "kmst" graph `g` (attributes n and weight).
ref_tree_lengths <- function(g) {
  parent <- seq_len(attr(g, "n"))
  find <- function(v) {
    while (parent[v] != v) v <- parent[v]
    v
  }
  taken <- numeric(0)
  for (r in order(attr(g, "weight"))) {
    a <- find(g[r, 1])
    b <- find(g[r, 2])
    if (a == b) next
    parent[max(a, b)] <- min(a, b)
    taken <- c(taken, attr(g, "weight")[r])
  }
  sort(taken)
}

# The edges of graph_x5() and ztal_adjacency: `a` and `b` are the first and
# second endpoints of the rows of an edge matrix, vertex numbers from 1 to n.

# Neighbour lists: row i puts b[i] into a[i]'s list and a[i] into b[i]'s
# list, rows in order, so that a self-loop lists its vertex twice side by
# side.  split() keeps the order of its input within each list.  A bare list
# of n double vectors.
ref_neighbours <- function(a, b, n) {
  ends <- c(rbind(a, b))
  others <- as.double(c(rbind(b, a)))
  unname(split(others, factor(ends, levels = seq_len(n))))
}

# Graph count of a simple graph: trace(A^3) counts every triangle six times,
# so three times the count is half the trace.
ref_x3_simple <- function(a, b, n) {
  A <- matrix(0, n, n)
  A[cbind(a, b)] <- 1
  A[cbind(b, a)] <- 1
  sum(diag(A %*% A %*% A)) / 2
}

# Graph count of a multigraph, by triples of vertices: a triangle whose
# corners come x, y, z in the order by (degree, vertex number) counts
# mult(x, y) * mult(y, z) times.
ref_x3_multi <- function(a, b, n) {
  if (n < 3) return(0)
  deg <- tabulate(c(a, b), n)
  mult <- matrix(0, n, n)
  for (i in seq_along(a)) {
    mult[a[i], b[i]] <- mult[a[i], b[i]] + 1
    if (a[i] != b[i]) mult[b[i], a[i]] <- mult[b[i], a[i]] + 1
  }
  pos <- order(order(deg, seq_len(n)))
  total <- 0
  tri <- combn(n, 3)
  for (j in seq_len(ncol(tri))) {
    v <- tri[, j]
    if (mult[v[1], v[2]] && mult[v[2], v[3]] && mult[v[1], v[3]]) {
      v <- v[order(pos[v])]
      total <- total + mult[v[1], v[2]] * mult[v[2], v[3]]
    }
  }
  3 * total
}

# The same count by oriented paths, in time of the order of the rows times
# the degrees and with no n-by-n matrix, for graphs of any n (the reliability
# tools' fuzzer draws huge ones): orient every row from its endpoint of lower
# (degree, vertex number) to the other and, for every oriented u -> v and
# v -> w with w an out-neighbour of u, count one.  For a graph without
# repeated rows that is its number of triangles; a repeated row counts as
# many times as the oriented paths through it.  Three times the count.
ref_x3_oriented <- function(a, b) {
  if (!length(a)) return(0)
  # Only the vertices on some row matter; numbering them by rank keeps the
  # order of vertex numbers and does not depend on n.
  ids <- sort(unique(c(a, b)))
  a <- match(a, ids); b <- match(b, ids)
  deg <- tabulate(c(a, b), length(ids))
  first <- deg[a] < deg[b] | (deg[a] == deg[b] & a < b)
  s <- ifelse(first, a, b); t <- ifelse(first, b, a)
  out <- split(t, factor(s, levels = seq_along(ids)))
  count <- 0
  for (u in which(lengths(out) > 0L)) {
    mu <- unique(out[[u]])
    for (v in out[[u]]) count <- count + sum(out[[v]] %in% mu)
  }
  3 * count
}

# Nearest-neighbour graphs and their ranks, from a full n-by-n matrix of
# distances D (its diagonal unused), one vertex at a time with order() and
# rank().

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

# The two-sample tests on a graph: gTests' g.tests() and GraphRankTest's
# rTests.base() written again in doubles, one edge (or entry) at a time, so
# that they run past the sizes where the consumers' integer products
# overflow or their dense matrix does not fit; and the exact moments of any
# statistic over all labellings of a small graph.  `E` is an edge matrix,
# `first` the vertices of the first sample.

# The four statistics of g.tests() and their asymptotic p-values, the counts
# and degrees taken edge by edge, every size a double.
ref_edge_count <- function(E, first, N, kappa = 1.14) {
  N <- as.double(N)
  in1 <- logical(N)
  in1[first] <- TRUE
  n <- as.double(sum(in1))
  m <- N - n
  R1 <- R2 <- 0
  deg <- numeric(N)
  for (e in seq_len(nrow(E))) {
    u <- E[e, 1]
    v <- E[e, 2]
    deg[u] <- deg[u] + 1
    deg[v] <- deg[v] + 1
    if (in1[u] && in1[v]) R1 <- R1 + 1
    if (!in1[u] && !in1[v]) R2 <- R2 + 1
  }
  nE <- as.double(nrow(E))
  nEi <- sum(deg * (deg - 1))
  mu0 <- nE * 2 * n * m / N / (N - 1)
  mu1 <- nE * n * (n - 1) / N / (N - 1)
  mu2 <- nE * m * (m - 1) / N / (N - 1)
  V0 <- nEi * n * m / N / (N - 1) + (nE * (nE - 1) - nEi) * 4 * n * m * (n - 1) * (m - 1) /
    N / (N - 1) / (N - 2) / (N - 3) + mu0 - mu0^2
  V1 <- nEi * n * (n - 1) * (n - 2) / N / (N - 1) / (N - 2) + (nE * (nE - 1) - nEi) * n *
    (n - 1) * (n - 2) * (n - 3) / N / (N - 1) / (N - 2) / (N - 3) + mu1 - mu1^2
  V2 <- nEi * m * (m - 1) * (m - 2) / N / (N - 1) / (N - 2) + (nE * (nE - 1) - nEi) * m *
    (m - 1) * (m - 2) * (m - 3) / N / (N - 1) / (N - 2) / (N - 3) + mu2 - mu2^2
  V12 <- (nE * (nE - 1) - nEi) * m * n * (m - 1) * (n - 1) / N / (N - 1) / (N - 2) / (N - 3) -
    mu1 * mu2
  S <- matrix(c(V1, V12, V12, V2), nrow = 2)
  Zw <- ((m) * (R1 - mu1) + (n) * (R2 - mu2)) / sqrt((m)^2 * V1 + (n)^2 * V2 + 2 * (m) * (n) * V12)
  Zd <- (R1 - R2 - (mu1 - mu2)) / sqrt(V1 + V2 - 2 * V12)
  Zo <- (nE - R1 - R2 - mu0) / sqrt(V0)
  Rmv <- c(R1 - mu1, R2 - mu2)
  Zg <- (Rmv %*% solve(S) %*% Rmv)[1]
  M <- max(kappa * Zw, abs(Zd))
  list(original = list(test.statistic = Zo, pval.approx = pnorm(Zo)),
       generalized = list(test.statistic = Zg, pval.approx = pchisq(Zg, df = 2, lower.tail = FALSE)),
       weighted = list(test.statistic = Zw, pval.approx = pnorm(-Zw)),
       maxtype = list(test.statistic = M,
                      pval.approx = 1 - pnorm(M / kappa) * (2 * pnorm(M) - 1)))
}

# RISE's statistic and asymptotic p-value (rTests.base()) from the nonzero
# cells (i, j, x) of a symmetric rank matrix over N vertices (both triangles
# and the diagonal, each cell once), taken one cell at a time: exact sums of
# ranks that are multiples of 1/2.
ref_rise <- function(i, j, x, N, first) {
  N <- as.double(N)
  in1 <- logical(N)
  in1[first] <- TRUE
  m <- as.double(sum(in1))
  n <- N - m
  U <- c(0, 0)
  Ris <- numeric(N)
  total <- 0
  # The squares summed as rTests.base() sums them, with sum(): one edge
  # after another in doubles would round them once past 2^53.
  squares <- sum(x^2)
  for (e in seq_along(x)) {
    Ris[i[e]] <- Ris[i[e]] + x[e]
    total <- total + x[e]
    if (in1[i[e]] && in1[j[e]]) U[1] <- U[1] + x[e]
    if (!in1[i[e]] && !in1[j[e]]) U[2] <- U[2] + x[e]
  }
  r0 <- total / (N * (N - 1))
  r1 <- sqrt(mean(Ris^2) / (N - 1)^2)
  rd <- sqrt(squares / (N * (N - 1)))
  Vd <- rd^2 - r0^2
  V1 <- r1^2 - r0^2
  # RISE's covariance, the products and quotients in its order.
  D <- (N - 2) * (N - 3)
  Cov <- matrix(c(2 * m * n * (m - 1) / D * ((n - 1) * Vd + 2 * (m - 2) * (N - 1) * V1),
                  rep(2 * m * (m - 1) * n * (n - 1) / D * (Vd - 2 * (N - 1) * V1), 2),
                  2 * m * n * (n - 1) / D * ((m - 1) * Vd + 2 * (n - 2) * (N - 1) * V1)),
                nrow = 2)
  mu <- c(m * (m - 1), n * (n - 1)) * r0
  TR <- (t(U - mu) %*% solve(Cov) %*% (U - mu))[1, 1]
  list(test.statistic = TR, pval.approx = 1 - pchisq(TR, 2))
}

# The mean and covariance, over all choose(N, n1) labellings of N units with
# n1 in the first sample, of the vector statistic `stat(first)` (first: the
# units of the first sample): exact, for small N.
ref_labelling_moments <- function(N, n1, stat) {
  values <- combn(N, n1, FUN = stat)
  values <- matrix(values, ncol = choose(N, n1))
  mu <- rowMeans(values)
  centred <- values - mu
  list(mean = mu, cov = centred %*% t(centred) / ncol(values))
}

# Nearest lists.  `D` is a full symmetric matrix of distances (or any
# dissimilarity) between n rows; a row never lists itself.

# The distances of all pairs of rows of x by the per-pair rule, in plain R:
# for each column in order, the squared difference added to the running sum
# (each `*` and `+` its own rounded double operation), then the square root.
# The difference is taken both ways round, which the square makes equal.
ref_dist_matrix <- function(x) {
  s <- matrix(0, nrow(x), nrow(x))
  for (k in seq_len(ncol(x))) {
    t <- outer(x[, k], x[, k], "-")
    s <- s + t * t
  }
  sqrt(s)
}

# The q nearest other rows of each row of `rows`, by (distance, row
# number), without the rows of its own group when `group` is given: list(NB,
# DD), 0 and Inf where fewer than q rows qualify.
ref_nearest <- function(D, q, rows = seq_len(nrow(D)), group = NULL) {
  n <- nrow(D)
  NB <- matrix(0L, length(rows), q)
  DD <- matrix(Inf, length(rows), q)
  for (a in seq_along(rows)) {
    v <- rows[a]
    ok <- seq_len(n) != v
    if (!is.null(group)) ok <- ok & group != group[v]
    cand <- which(ok)
    o <- cand[order(D[v, cand], cand)][seq_len(min(q, length(cand)))]
    NB[a, seq_along(o)] <- o
    DD[a, seq_along(o)] <- D[v, o]
  }
  list(NB = NB, DD = DD)
}

# The least distance from each row of `rows` to each group 1 .. max(group)
# (Inf to its own group and to groups without rows).
ref_group_min <- function(D, rows, group) {
  M <- matrix(Inf, length(rows), max(group))
  for (a in seq_along(rows)) {
    for (h in unique(group[group != group[rows[a]]])) M[a, h] <- min(D[rows[a], group == h])
  }
  M
}

# The fallback's least free edge: for each row v of `rows`, the edge (v, u)
# to a row u of another component (`comp`) with D[v, u] <= bound[i], not
# among the edges `used` (a two-column matrix, either orientation, or NULL),
# least by (length, smaller row, larger row): list(other, dist), 0 and Inf
# where none qualifies.
ref_free_edge <- function(D, rows, comp, bound, used = NULL) {
  n <- nrow(D)
  other <- integer(length(rows))
  dist <- rep(Inf, length(rows))
  for (a in seq_along(rows)) {
    v <- rows[a]
    u <- which(comp != comp[v] & D[v, ] <= bound[a])
    if (!is.null(used)) {
      taken <- c(used[used[, 1] == v, 2], used[used[, 2] == v, 1])
      u <- setdiff(u, taken)
    }
    if (!length(u)) next
    lo <- pmin(u, v)
    hi <- pmax(u, v)
    best <- u[order(D[v, u], lo, hi)[1]]
    other[a] <- best
    dist[a] <- D[v, best]
  }
  list(other = other, dist = dist)
}

# The candidate edges of the nearest build from lists of nearest neighbours
# (each a list of NB and DD over all n rows, 0 and Inf for none): the edges
# of the first knn columns, each once, sorted by (length, smaller row,
# larger row), as list(a, b, w), and the connected components of the edges
# numbered by their first rows (group).
ref_candidates <- function(lists, knn) {
  n <- nrow(lists[[1]]$NB)
  a <- b <- integer(0)
  w <- numeric(0)
  for (l in lists) {
    own <- rep(seq_len(n), knn)
    oth <- as.vector(l$NB[, seq_len(knn)])
    ok <- oth > 0
    a <- c(a, pmin(own, oth)[ok])
    b <- c(b, pmax(own, oth)[ok])
    w <- c(w, as.vector(l$DD[, seq_len(knn)])[ok])
  }
  keep <- !duplicated(cbind(a, b))
  a <- a[keep]
  b <- b[keep]
  w <- w[keep]
  o <- order(w, a, b)
  group <- seq_len(n)
  repeat {
    low <- pmin(group[a], group[b])
    before <- group
    for (e in seq_along(a)) group[c(a[e], b[e])] <- min(group[a[e]], group[b[e]], low[e])
    group <- group[group]
    if (identical(group, before)) break
  }
  list(a = a[o], b = b[o], w = w[o], group = match(group, unique(group)))
}
