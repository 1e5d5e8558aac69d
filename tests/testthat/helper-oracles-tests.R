# Plain-R oracles of the two-sample tests on a graph: gTests' g.tests() and
# g.tests_discrete() and GraphRankTest's rTests.base() written again in
# doubles, one edge (or entry) at a time, so that they run past the sizes
# where the consumers' integer products overflow or their dense matrix does
# not fit; and the exact moments of any statistic over all labellings of a
# small graph.  `E` is an edge matrix, `first` the vertices (or, over
# distinct values, the observations) of the first sample.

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

# The averaged and union statistics of g.tests_discrete() for the counts
# `vmat` of the two samples at each vertex (a K-by-2 matrix), sums over the
# edges taken one edge at a time as it takes them, every value a double.
ref_edge_count_discrete <- function(E, vmat, kappa = 1.14) {
  vmat <- matrix(as.double(vmat), ncol = 2)
  K <- nrow(vmat)
  na <- sum(vmat[, 1])
  nb <- sum(vmat[, 2])
  m <- vmat[, 1] + vmat[, 2]
  N <- na + nb
  p1 <- na * (na - 1) / N / (N - 1)
  p2 <- p1 * (na - 2) / (N - 2)
  p3 <- p2 * (na - 3) / (N - 3)
  q1 <- nb * (nb - 1) / N / (N - 1)
  q2 <- q1 * (nb - 2) / (N - 2)
  q3 <- q2 * (nb - 3) / (N - 3)
  f1 <- p1 * nb * (nb - 1) / (N - 2) / (N - 3)
  deg_a <- deg_u <- numeric(K)
  sumE <- nrow(E)
  quan <- quan_u <- 0
  SB_a <- SB_u <- c(0, 0)
  prob <- vmat / m
  for (e in seq_len(sumE)) {
    u <- E[e, 1]
    v <- E[e, 2]
    deg_a[u] <- deg_a[u] + 1
    deg_a[v] <- deg_a[v] + 1
    deg_u[u] <- deg_u[u] + m[v]
    deg_u[v] <- deg_u[v] + m[u]
    quan <- quan + 1 / m[u] / m[v]
    quan_u <- quan_u + m[u] * m[v]
    SB_a <- SB_a + prob[u, ] * prob[v, ]
    SB_u <- SB_u + vmat[u, ] * vmat[v, ]
  }
  temp1 <- N - K + 2 * sumE + sum(deg_a^2 / 4 / m) - sum(deg_a / m)
  temp2 <- K - sum(1 / m)
  temp4 <- (N - K + sumE)^2
  Gedge <- sum(m * (m - 1)) / 2 + quan_u
  deg_u <- deg_u + m - 1
  around <- sum(m * deg_u * (deg_u - 1))
  mom <- list(
    a = list(mu1 = (N - K + sumE) * p1, mu2 = (N - K + sumE) * q1,
             v1 = 4 * (p2 - p3) * temp1 + 2 * (p1 - 4 * p2 + 3 * p3) * temp2 +
               (p1 - 2 * p2 + p3) * quan + (p3 - p1^2) * temp4,
             v2 = 4 * (q2 - q3) * temp1 + 2 * (q1 - 4 * q2 + 3 * q3) * temp2 +
               (q1 - 2 * q2 + q3) * quan + (q3 - q1^2) * temp4,
             v12 = f1 * (-4 * temp1 + 6 * temp2 + quan) + (f1 - p1 * q1) * temp4,
             R = colSums(vmat * (vmat - 1) / m) + SB_a),
    u = list(mu1 = Gedge * p1, mu2 = Gedge * q1,
             v1 = (p1 - p3) * Gedge + (p2 - p3) * around + (p3 - p1^2) * Gedge^2,
             v2 = (q1 - q3) * Gedge + (q2 - q3) * around + (q3 - q1^2) * Gedge^2,
             v12 = f1 * (Gedge^2 - Gedge - around) - p1 * q1 * Gedge^2,
             R = colSums(vmat * (vmat - 1) / 2) + SB_u))
  qw <- (nb - 1) / (N - 2)
  pw <- 1 - qw
  z <- lapply(mom, function(o) {
    Zw <- (qw * o$R[1] + pw * o$R[2] - (qw * o$mu1 + pw * o$mu2)) /
      sqrt(qw^2 * o$v1 + pw^2 * o$v2 + 2 * qw * pw * o$v12)
    Zd <- (o$R[1] - o$R[2] - (o$mu1 - o$mu2)) / sqrt(o$v1 + o$v2 - 2 * o$v12)
    Zo <- -(0.5 * o$R[1] + 0.5 * o$R[2] - (0.5 * o$mu1 + 0.5 * o$mu2)) /
      sqrt(0.25 * o$v1 + 0.25 * o$v2 + 2 * 0.25 * o$v12)
    M <- max(kappa * Zw, abs(Zd))
    list(original = c(Zo, pnorm(Zo)),
         generalized = c(Zw^2 + Zd^2, pchisq(Zw^2 + Zd^2, df = 2, lower.tail = FALSE)),
         weighted = c(Zw, pnorm(-Zw)),
         maxtype = c(M, 1 - pnorm(M / kappa) * (2 * pnorm(M) - 1)))
  })
  lapply(stats::setNames(nm = names(z$a)), function(t) {
    list(test.statistic_a = z$a[[t]][[1]], pval.approx_a = z$a[[t]][[2]],
         test.statistic_u = z$u[[t]][[1]], pval.approx_u = z$u[[t]][[2]])
  })
}

# RISE's statistic and asymptotic p-value (rTests.base()) from the nonzero
# cells (i, j, x) of a symmetric rank matrix over N vertices (both triangles
# and the diagonal, each cell once), taken one cell at a time.
ref_rise <- function(i, j, x, N, first) {
  N <- as.double(N)
  in1 <- logical(N)
  in1[first] <- TRUE
  m <- as.double(sum(in1))
  n <- N - m
  U <- c(0, 0)
  Ris <- numeric(N)
  total <- squares <- 0
  for (e in seq_along(x)) {
    Ris[i[e]] <- Ris[i[e]] + x[e]
    total <- total + x[e]
    squares <- squares + x[e]^2
    if (in1[i[e]] && in1[j[e]]) U[1] <- U[1] + x[e]
    if (!in1[i[e]] && !in1[j[e]]) U[2] <- U[2] + x[e]
  }
  r0 <- total / (N * (N - 1))
  r1 <- sqrt(mean(Ris^2) / (N - 1)^2)
  rd <- sqrt(squares / (N * (N - 1)))
  Vd <- rd^2 - r0^2
  V1 <- r1^2 - r0^2
  Vx <- 2 * m * n * (m - 1) / ((N - 2) * (N - 3)) * ((n - 1) * Vd + 2 * (m - 2) * (N - 1) * V1)
  Vy <- 2 * m * n * (n - 1) / ((N - 2) * (N - 3)) * ((m - 1) * Vd + 2 * (n - 2) * (N - 1) * V1)
  Vxy <- 2 * m * (m - 1) * n * (n - 1) / ((N - 2) * (N - 3)) * (Vd - 2 * (N - 1) * V1)
  Cov <- matrix(c(Vx, Vxy, Vxy, Vy), nrow = 2)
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
