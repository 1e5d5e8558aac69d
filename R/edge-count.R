# edge_count_test(): the edge-count two-sample tests of gTests (Friedman and
# Rafsky's original count, Chen and Friedman's generalized statistic, the
# weighted and max-type statistics) on a zTal graph, with their asymptotic
# and permutation p-values; on a graph over distinct values the averaged and
# union statistics of the discrete-data tests (edge-count-discrete.R).
#
# Every statistic is a sum over the graph's edges and its vertices' degrees:
# the counts R1 and R2 of edges within the first and second sample, and the
# moments of R1 and R2 over the permutations of the samples, from the number
# of edges and the sum of deg (deg - 1) over the vertices.  Every quantity is
# a double, each formula the one of g.tests() with the same operations in
# the same order, so that the statistics are identical to it wherever its
# integer products do not overflow (N about 29,300 on a 5-MST), and the sizes
# past that are exact in doubles (counts below 2^53).  Linear in the edges.

edge_count_test <- function(g, groups, test.type = "all", maxtype.kappa = 1.14, perm = 0) {
  call <- user_call()
  type <- check_test_type(test.type, call)
  kappa <- check_kappa(maxtype.kappa, call)
  perm <- check_perm(perm, call)
  f <- sample_factor(groups, call)
  graph <- test_graph(g, length(f), call)
  discrete <- !is.null(graph$vertex)
  s <- two_samples(f, if (discrete) length(graph$vertex) else graph$n,
                   if (discrete) "observation" else "vertex", call)
  deg <- tabulate(c(graph$a, graph$b), graph$n)
  isolated_message(which(deg == 0L), graph$n, "edge_count_test", call)
  r <- if (discrete) {
    discrete_counts_tests(graph, s, type, kappa, perm)
  } else {
    edge_counts_tests(graph, deg, s, type, kappa, perm, call)
  }
  new_graph_test(r, "edge_count_test", s, graph$n, length(graph$a), perm,
                 list(kappa = kappa, observations = if (discrete) length(graph$vertex)))
}

# `test.type` as one of gTests' names; a unique abbreviation is taken (its
# "o", "g", "w" and "m" among them).
check_test_type <- function(test.type, call) {
  choices <- c("all", "original", "generalized", "weighted", "maxtype")
  got <- match_choice(test.type, choices)
  if (is.na(got)) {
    refuse(sprintf(paste0(
      "`test.type` must be one of \"all\", \"original\", \"generalized\", \"weighted\" and ",
      "\"maxtype\" (or \"o\", \"g\", \"w\", \"m\"), not %s"), describe(test.type)), call = call)
  }
  if (got == "all") choices[-1L] else got
}

check_kappa <- function(kappa, call) {
  if (!is.numeric(kappa) || length(kappa) != 1L || !is.finite(kappa) || kappa <= 0) {
    refuse(sprintf(paste0(
      "`maxtype.kappa` must be a single positive number (the weight of the weighted ",
      "statistic in the max-type one; 1.14 by default), not %s"), describe(kappa)), call = call)
  }
  as.double(kappa)
}

# The tests on a graph over the observations: the statistics of the types
# `type` (gTests' names) from the counts within each sample, and their
# permutation p-values over `perm` permutations.
edge_counts_tests <- function(graph, deg, s, type, kappa, perm, call) {
  a <- graph$a
  b <- graph$b
  n <- as.double(s$sizes[1L])
  m <- as.double(s$sizes[2L])
  deg <- as.double(deg)
  mo <- edge_count_moments(as.double(length(a)), sum(deg * (deg - 1)), n, m,
                           as.double(graph$n))
  Sinv <- if ("generalized" %in% type) {
    inverse_covariance(mo$S, paste0(
      "`g` gives the counts of edges within the two samples a singular covariance matrix ",
      "over the permutations (on a complete graph they do not vary, on a star they vary ",
      "together), so the generalized statistic is not defined on it; ask for the others ",
      "with test.type = \"original\", \"weighted\" or \"maxtype\""), call)
  }
  within <- edge_counts(matrix(which(s$first)), a, b, graph$n)
  obs <- edge_count_statistics(within[1L], within[2L], mo, kappa, Sinv)
  r <- lapply(stats::setNames(nm = type), function(t) {
    list(test.statistic = obs[[t]],
         pval.approx = edge_count_p(t, obs[[t]], kappa))
  })
  if (perm > 0L) {
    pool <- c(which(s$first), which(!s$first))
    N <- length(pool)
    size <- s$sizes[1L]
    within <- permuted_counts(edge_counts, a = a, b = b, n = graph$n, perm = perm,
                              size = size, draw = function() pool[sample.int(N, size)],
                              work = length(a))
    null <- edge_count_statistics(within[, 1L], within[, 2L], mo, kappa, Sinv)
    for (t in type) {
      beyond <- if (t == "original") null[[t]] <= obs[[t]] else null[[t]] >= obs[[t]]
      r[[t]]$pval.perm <- length(which(beyond)) / perm
    }
  }
  r
}

# The moments of the counts R1 and R2 of edges within the samples of n and
# m of the N vertices, over the permutations of the samples, for a graph of
# nE edges whose vertices' deg (deg - 1) sum to nEi: the means mu1 and mu2
# and variances V1, V2 and covariance V12 of R1 and R2, and mu0 and V0 of the
# count of edges between the samples, nE - R1 - R2.  All doubles.
edge_count_moments <- function(nE, nEi, n, m, N) {
  pairs <- nE * (nE - 1) - nEi
  mu0 <- nE * 2 * n * m / N / (N - 1)
  mu1 <- nE * n * (n - 1) / N / (N - 1)
  mu2 <- nE * m * (m - 1) / N / (N - 1)
  V0 <- nEi * n * m / N / (N - 1) +
    pairs * 4 * n * m * (n - 1) * (m - 1) / N / (N - 1) / (N - 2) / (N - 3) + mu0 - mu0^2
  V1 <- nEi * n * (n - 1) * (n - 2) / N / (N - 1) / (N - 2) +
    pairs * n * (n - 1) * (n - 2) * (n - 3) / N / (N - 1) / (N - 2) / (N - 3) + mu1 - mu1^2
  V2 <- nEi * m * (m - 1) * (m - 2) / N / (N - 1) / (N - 2) +
    pairs * m * (m - 1) * (m - 2) * (m - 3) / N / (N - 1) / (N - 2) / (N - 3) + mu2 - mu2^2
  V12 <- pairs * m * n * (m - 1) * (n - 1) / N / (N - 1) / (N - 2) / (N - 3) - mu1 * mu2
  list(nE = nE, n = n, m = m, mu0 = mu0, mu1 = mu1, mu2 = mu2, V0 = V0,
       S = matrix(c(V1, V12, V12, V2), nrow = 2))
}

# The statistics from the counts R1 and R2 of edges within the samples
# (vectors, one value per labelling of the samples): Zo (fewer edges between
# the samples than the permutations give make it small), the generalized
# quadratic form of (R1 - mu1, R2 - mu2) (NULL without Sinv), the weighted
# Zw and the max-type max(kappa Zw, |Zd|).
edge_count_statistics <- function(R1, R2, mo, kappa, Sinv) {
  S <- mo$S
  V1 <- S[1L, 1L]
  V2 <- S[2L, 2L]
  V12 <- S[1L, 2L]
  m <- mo$m
  n <- mo$n
  Zw <- ((m) * (R1 - mo$mu1) + (n) * (R2 - mo$mu2)) /
    sqrt((m)^2 * V1 + (n)^2 * V2 + 2 * (m) * (n) * V12)
  Zd <- (R1 - R2 - (mo$mu1 - mo$mu2)) / sqrt(V1 + V2 - 2 * V12)
  # The quadratic form as g.tests() takes it, one labelling at a time.
  Zg <- if (!is.null(Sinv)) {
    vapply(seq_along(R1), function(p) {
      Rmv <- c(R1[p] - mo$mu1, R2[p] - mo$mu2)
      (Rmv %*% Sinv %*% Rmv)[1L]
    }, 0)
  }
  list(original = (mo$nE - R1 - R2 - mo$mu0) / sqrt(mo$V0), generalized = Zg,
       weighted = Zw, maxtype = pmax(kappa * Zw, abs(Zd)))
}

# The asymptotic p-value of statistic `t` of gTests' type: small values of
# the original statistic, large ones of the others, the max-type one by
# the distribution of max(kappa Zw, |Zd|) for independent normal Zw and Zd.
edge_count_p <- function(t, z, kappa) {
  switch(t,
         original = stats::pnorm(z),
         generalized = stats::pchisq(z, df = 2, lower.tail = FALSE),
         weighted = stats::pnorm(-z),
         maxtype = 1 - stats::pnorm(z / kappa) * (2 * stats::pnorm(z) - 1))
}

# The counts R1 and R2 of edges within the first and the second sample, for
# each column of `first`, the vertices of the first sample of one labelling
# of the n vertices: a 2-row matrix.  An edge's ends hold 2, 1 or 0
# vertices of the first sample.
edge_counts <- function(first, a, b, n) {
  vapply(seq_len(ncol(first)), function(p) {
    in1 <- integer(n)
    in1[first[, p]] <- 1L
    ends <- tabulate(in1[a] + in1[b] + 1L, 3L)
    c(ends[3L], ends[1L])
  }, numeric(2))
}
