# Plain-R oracles of the graph utilities: neighbour lists and the
# triangle-based graph count.  Sourced by the tests (testthat reads
# helper-*.R) and by the reliability tools (tools/reliability/models.R
# sources this file by its path), so that both check the routines against
# the same rules.  `a` and `b` are the first and second endpoints of the
# rows of an edge matrix, vertex numbers from 1 to n.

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
