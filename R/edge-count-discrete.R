# The edge-count tests of edge_count_test() on a graph over distinct values
# (kmst(x, k, distinct = TRUE)): the averaged and union statistics of
# gTests' g.tests_discrete() (Chen and Zhang, 2013), which average (or take
# the union) over all the ways of joining the repeated observations, from
# the counts of each sample at each vertex and the graph's edges.
#
# The formulas are those of g.tests_discrete(), operation for operation, in
# doubles.  Its sums of whole numbers (the union statistics' counts and
# moments) are exact in any order and come out identical; two sums of
# fractions over the edges, which it adds one edge after another and which
# are summed here by sum(), can differ from it in the last bits, and with
# them the averaged statistics (within 1e-12 of each other).  Linear in the
# edges and the vertices.

# The tests of the types `type` on the graph over distinct values `graph`
# (its edges a and b over n vertices and the vertex of each observation)
# with the samples `s` of its observations, and the permutation p-values
# over `perm` permutations of the observations.
discrete_counts_tests <- function(graph, s, type, kappa, perm) {
  K <- graph$n
  a <- graph$a
  b <- graph$b
  vmat <- cbind(tabulate(graph$vertex[s$first], K), tabulate(graph$vertex[!s$first], K))
  mo <- discrete_moments(a, b, vmat)
  obs <- discrete_statistics(discrete_counts(vmat, a, b), mo, kappa)
  parts <- c("test.statistic_a", "pval.approx_a", "test.statistic_u", "pval.approx_u")
  r <- lapply(stats::setNames(nm = type), function(t) {
    stats::setNames(list(obs[[t]]$a, edge_count_p(t, obs[[t]]$a, kappa),
                         obs[[t]]$u, edge_count_p(t, obs[[t]]$u, kappa)), parts)
  })
  if (perm > 0L) {
    m <- vmat[, 1L] + vmat[, 2L]
    # The observations in blocks, one per vertex in vertex order; a
    # permutation draws the first sample's places among them.
    block <- rep.int(seq_len(K), m)
    N <- length(block)
    size <- s$sizes[1L]
    counts <- permuted_counts(discrete_permuted, block = block, m = m, a = a, b = b,
                              perm = perm, size = size, draw = function() sample.int(N, size),
                              work = 4 * length(a))
    null <- discrete_statistics(list(R1_a = counts[, 1L], R2_a = counts[, 2L],
                                     R1_u = counts[, 3L], R2_u = counts[, 4L]), mo, kappa)
    # Mid-p: a tie with the observed statistic counts one half.
    mid <- function(beyond, at) (length(which(beyond)) + length(which(at))) / 2 / perm
    for (t in type) {
      for (u in c("a", "u")) {
        x <- null[[t]][[u]]
        o <- obs[[t]][[u]]
        r[[t]][[paste0("pval.perm_", u)]] <- if (t == "original") {
          mid(x <= o, x < o)
        } else {
          mid(x >= o, x > o)
        }
      }
    }
  }
  r
}

# The means, variances and covariance of the averaged (_a) and union (_u)
# counts within each sample, over the permutations of the observations, for
# the counts `vmat` of the two samples at each of the K vertices (a K-by-2
# matrix, every row sum at least 1) and the graph's edges a, b.
discrete_moments <- function(a, b, vmat) {
  K <- as.double(nrow(vmat))
  na <- as.double(sum(vmat[, 1L]))
  nb <- as.double(sum(vmat[, 2L]))
  m <- as.double(vmat[, 1L] + vmat[, 2L])
  N <- na + nb
  p1 <- na * (na - 1) / N / (N - 1)
  p2 <- p1 * (na - 2) / (N - 2)
  p3 <- p2 * (na - 3) / (N - 3)
  q1 <- nb * (nb - 1) / N / (N - 1)
  q2 <- q1 * (nb - 2) / (N - 2)
  q3 <- q2 * (nb - 3) / (N - 3)
  f1 <- p1 * nb * (nb - 1) / (N - 2) / (N - 3)
  sumE <- as.double(length(a))
  nodedeg_a <- as.double(tabulate(c(a, b), nrow(vmat)))
  # The observations at the neighbours of each vertex, summed by vertex.
  nodedeg_u <- vertex_sums(c(a, b), c(m[b], m[a]), nrow(vmat))
  quan <- sum(1 / m[a] / m[b])
  quan_u <- sum(m[a] * m[b])
  temp1 <- N - K + 2 * sumE + sum(nodedeg_a^2 / 4 / m) - sum(nodedeg_a / m)
  temp2 <- K - sum(1 / m)
  temp3 <- quan
  temp4 <- (N - K + sumE)^2
  Gedge <- sum(m * (m - 1)) / 2 + quan_u
  nodedeg_u <- nodedeg_u + m - 1
  around <- sum(m * nodedeg_u * (nodedeg_u - 1))
  var1_a <- 4 * (p2 - p3) * temp1 + 2 * (p1 - 4 * p2 + 3 * p3) * temp2 +
    (p1 - 2 * p2 + p3) * temp3 + (p3 - p1^2) * temp4
  var2_a <- 4 * (q2 - q3) * temp1 + 2 * (q1 - 4 * q2 + 3 * q3) * temp2 +
    (q1 - 2 * q2 + q3) * temp3 + (q3 - q1^2) * temp4
  var12_a <- f1 * (-4 * temp1 + 6 * temp2 + temp3) + (f1 - p1 * q1) * temp4
  var1_u <- (p1 - p3) * Gedge + (p2 - p3) * around + (p3 - p1^2) * Gedge^2
  var2_u <- (q1 - q3) * Gedge + (q2 - q3) * around + (q3 - q1^2) * Gedge^2
  var12_u <- f1 * (Gedge^2 - Gedge - around) - p1 * q1 * Gedge^2
  # The weights of the weighted statistic, by the sizes of the samples.
  qw <- (nb - 1) / (N - 2)
  list(a = discrete_combined(N - K + sumE, p1, q1, var1_a, var2_a, var12_a, qw),
       u = discrete_combined(Gedge, p1, q1, var1_u, var2_u, var12_u, qw), qw = qw)
}

# The means and variances of the combinations of the two counts that the
# statistics take, from the edges' total `total` (so that the means are
# total p1 and total q1) and the moments of the two counts.
discrete_combined <- function(total, p1, q1, var1, var2, var12, qw) {
  p0 <- q0 <- 0.5
  pw <- 1 - qw
  mu1 <- total * p1
  mu2 <- total * q1
  list(muo = q0 * mu1 + p0 * mu2, varo = q0^2 * var1 + p0^2 * var2 + 2 * q0 * p0 * var12,
       muw = qw * mu1 + pw * mu2, varw = qw^2 * var1 + pw^2 * var2 + 2 * qw * pw * var12,
       mud = mu1 - mu2, vard = var1 + var2 - 2 * var12)
}

# The sums of the whole numbers `x` over the vertices `v` of 1 to n (0 for a
# vertex that no value is at): the differences of the running sum of the
# values in vertex order at the ends of the vertices, exact while the sums
# of whole numbers are (below 2^53).
vertex_sums <- function(v, x, n) {
  running <- c(0, cumsum(x[order(v, method = "radix")]))
  diff(c(0, running[cumsum(tabulate(v, n)) + 1]))
}

# The averaged and union counts of edges within each sample, for the counts
# `vmat` of the two samples at each vertex: within each vertex and over the
# edges, the pairs of observations of one sample, averaged over the ways of
# joining the observations or all of them.
discrete_counts <- function(vmat, a, b) {
  catenum <- vmat[, 1L] + vmat[, 2L]
  whole <- matrix(rep(catenum, 2), nrow = nrow(vmat))
  SA_a <- colSums(vmat * (vmat - 1) / whole)
  SA_u <- colSums(vmat * (vmat - 1) / 2)
  prob <- vmat / whole
  SB_a <- c(sum(prob[a, 1L] * prob[b, 1L]), sum(prob[a, 2L] * prob[b, 2L]))
  v1 <- as.double(vmat[, 1L])
  v2 <- as.double(vmat[, 2L])
  SB_u <- c(sum(v1[a] * v1[b]), sum(v2[a] * v2[b]))
  list(R1_a = SA_a[[1L]] + SB_a[1L], R2_a = SA_a[[2L]] + SB_a[2L],
       R1_u = SA_u[[1L]] + SB_u[1L], R2_u = SA_u[[2L]] + SB_u[2L])
}

# discrete_counts() for each column of `first`, the places of the first
# sample's observations among the observations in blocks `block` (one block
# of m[v] a vertex): a 4-row matrix of R1_a, R2_a, R1_u and R2_u.
discrete_permuted <- function(first, block, m, a, b) {
  K <- length(m)
  vapply(seq_len(ncol(first)), function(p) {
    v1 <- as.double(tabulate(block[first[, p]], K))
    unlist(discrete_counts(cbind(v1, m - v1, deparse.level = 0), a, b))
  }, numeric(4))
}

# The statistics of each type from the averaged and union counts `R` (R1_a,
# R2_a, R1_u, R2_u; vectors, one value per labelling) and their moments.
discrete_statistics <- function(R, mo, kappa) {
  one <- function(R1, R2, mo1) {
    p0 <- q0 <- 0.5
    Zw <- (mo$qw * R1 + (1 - mo$qw) * R2 - mo1$muw) / sqrt(mo1$varw)
    Zd <- (R1 - R2 - mo1$mud) / sqrt(mo1$vard)
    list(original = -(q0 * R1 + p0 * R2 - mo1$muo) / sqrt(mo1$varo),
         generalized = Zw^2 + Zd^2, weighted = Zw, maxtype = pmax(kappa * Zw, abs(Zd)))
  }
  a <- one(R$R1_a, R$R2_a, mo$a)
  u <- one(R$R1_u, R$R2_u, mo$u)
  lapply(stats::setNames(nm = names(a)), function(t) list(a = a[[t]], u = u[[t]]))
}
