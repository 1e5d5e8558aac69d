# rank_test(): the rank-based two-sample test RISE (Zhou and Chen) of
# GraphRankTest's rTests.base() on a symmetric rank matrix, dense or sparse
# (graph_ranks(g, sparse = TRUE)), with its asymptotic and permutation
# p-values.
#
# The statistic is a quadratic form of the rank sums within each sample,
# with their means and covariance over the permutations from the sum of the
# ranks, of their squares and of the squares of each vertex's rank sum: sums
# over the matrix's nonzero entries, taken here from one triangle.  The
# formulas are those of rTests.base() in doubles; its sums run over the
# whole N-by-N matrix and these over the nonzero entries, and they agree to
# the bit where the ranks are multiples of 1/2 (the ranks of graph_ranks()
# and of RISE, whose sums are exact), otherwise to the last bits.  Linear in
# the nonzero entries (a dense matrix is read once, in blocks of columns).

rank_test <- function(R, groups, perm = 0) {
  call <- user_call()
  perm <- check_perm(perm, call)
  f <- sample_factor(groups, call)
  ranks <- rank_entries(R, call)
  s <- two_samples(f, ranks$n, "vertex", call)
  ranked <- tabulate(c(ranks$i, ranks$j), ranks$n)
  isolated_message(which(ranked == 0L), ranks$n, "rank_test", call)
  new_graph_test(rise_test(ranks, s, perm, call), "rank_test", s, ranks$n,
                 sum(ranks$i != ranks$j), perm)
}

# The nonzero entries of a symmetric rank matrix R over n vertices as the
# rows i, columns j (i <= j) and values x of its upper triangle, and the
# rank sum of each vertex (Ris), after the checks of its kind, shape, values
# and symmetry.
rank_entries <- function(R, call) {
  if (inherits(R, "kmst")) {
    refuse(paste0(
      "`R` is a \"kmst\" graph, not a rank matrix: rank its edges with graph_ranks(R, ",
      "sparse = TRUE) (or by = \"length\"), or test its edges with edge_count_test()"),
      call = call)
  }
  matrix_like <- (is.matrix(R) && is.numeric(R)) || inherits(R, "Matrix")
  if (!matrix_like) {
    refuse(sprintf(paste0(
      "`R` must be a symmetric N-by-N matrix of ranks, a numeric matrix or one of the ",
      "Matrix package (graph_ranks(g, sparse = TRUE)), not %s"), describe(R)), call = call)
  }
  if (nrow(R) != ncol(R)) {
    refuse(sprintf(paste0(
      "`R` must be a square matrix, one row and column per vertex, not %s"), describe(R)),
      call = call)
  }
  e <- if (is.matrix(R)) dense_entries(R) else sparse_entries(R)
  bad <- which(!is.finite(e$x))
  if (length(bad)) {
    refuse(sprintf(paste0(
      "`R` must hold finite ranks, but R[%d, %d] is %s"), e$i[bad[1L]], e$j[bad[1L]],
      format(e$x[bad[1L]])), call, class = "zTal_bad_data")
  }
  if (!is.null(e$apart)) {
    refuse(sprintf(paste0(
      "`R` must be symmetric, but R[%d, %d] is %s and R[%d, %d] is %s: the test ",
      "takes one rank per pair of vertices"), e$apart[1L], e$apart[2L], format(e$apart[3L]),
      e$apart[2L], e$apart[1L], format(e$apart[4L])), call, class = "zTal_bad_data")
  }
  # Each vertex's rank sum over its row, as rTests.base() takes it.
  Ris <- if (is.matrix(R)) rowSums(R) else Matrix::rowSums(R)
  list(i = e$i, j = e$j, x = e$x, n = nrow(R), Ris = as.double(unname(Ris)))
}

# The upper triangle's nonzero entries of a base matrix, read in blocks of
# columns of about 16 MB; `apart` the first pair (i, j, R[i, j], R[j, i])
# that breaks the symmetry, NULL when none does.  The first non-finite entry
# comes back alone (the values are checked after).
dense_entries <- function(R) {
  n <- nrow(R)
  step <- max(1L, as.integer(2^21 %/% max(1, n)))
  I <- J <- X <- list()
  at <- function(k, cols) c((k - 1L) %% n + 1L, cols[(k - 1L) %/% n + 1L])
  for (from in seq.int(1L, n, by = step)) {
    cols <- from:min(n, from + step - 1L)
    A <- R[, cols, drop = FALSE]
    storage.mode(A) <- "double"
    odd <- which(!is.finite(A))
    if (length(odd)) {
      rc <- at(odd[1L], cols)
      return(list(i = rc[1L], j = rc[2L], x = A[odd[1L]]))
    }
    # Column c of the block against row c of R.
    B <- t(R[cols, , drop = FALSE])
    differ <- which(A != B)
    if (length(differ)) {
      return(list(i = integer(), j = integer(), x = numeric(),
                  apart = c(at(differ[1L], cols), A[differ[1L]], B[differ[1L]])))
    }
    k <- which(A != 0)
    rc <- at(k, cols)
    upper <- rc[seq_along(k)] <= rc[length(k) + seq_along(k)]
    I[[length(I) + 1L]] <- rc[seq_along(k)][upper]
    J[[length(J) + 1L]] <- rc[length(k) + seq_along(k)][upper]
    X[[length(X) + 1L]] <- A[k[upper]]
  }
  list(i = as.integer(unlist(I)), j = as.integer(unlist(J)), x = as.double(unlist(X)))
}

# The same from a matrix of the Matrix package: the stored triangle of a
# symmetric one; the entries of any other one, each checked against its
# mirror image (0 where none is stored).
sparse_entries <- function(R) {
  # A matrix of triplets may hold one cell more than once, the others not.
  t3 <- Matrix::mat2triplet(R, uniqT = inherits(R, "TsparseMatrix"))
  x <- if (is.null(t3$x)) rep(1, length(t3$i)) else as.double(t3$x)
  keep <- x != 0 | is.na(x)
  i <- t3$i[keep]
  j <- t3$j[keep]
  x <- x[keep]
  odd <- which(!is.finite(x))
  if (length(odd)) return(list(i = i[odd[1L]], j = j[odd[1L]], x = x[odd[1L]]))
  if (!inherits(R, "symmetricMatrix")) {
    n <- as.double(nrow(R))
    mirror <- match(j * n + i, i * n + j)
    mirrored <- ifelse(is.na(mirror), 0, x[mirror])
    apart <- which(mirrored != x)
    if (length(apart)) {
      k <- apart[1L]
      return(list(i = integer(), j = integer(), x = numeric(),
                  apart = c(i[k], j[k], x[k], mirrored[k])))
    }
    upper <- i <= j
    i <- i[upper]
    j <- j[upper]
    x <- x[upper]
  }
  list(i = as.integer(pmin(i, j)), j = as.integer(pmax(i, j)), x = x)
}

# RISE's statistic, its asymptotic p-value and, for perm > 0, its
# permutation p-value, from the upper triangle's entries `ranks` and the
# samples `s`, refusing from the user's call `call`.
rise_test <- function(ranks, s, perm, call) {
  i <- ranks$i
  j <- ranks$j
  x <- ranks$x
  N <- as.double(ranks$n)
  m <- as.double(s$sizes[1L])
  n <- as.double(s$sizes[2L])
  # Each entry counts for its two cells, the diagonal's for one.
  w <- x * (1 + (i != j))
  ourR <- rank_sums(matrix(which(s$first)), i, j, w, ranks$n)[, 1L]
  Cov <- rise_covariance(ranks$Ris, sum(w * x), N, m, n)
  r0 <- sum(w) / (N * (N - 1))
  mu <- c(m * (m - 1), n * (n - 1)) * r0
  Cinv <- inverse_covariance(Cov, paste0(
    "`R` gives the rank sums within the two samples a singular covariance matrix over the ",
    "permutations (as when every pair of vertices has one rank), so RISE's statistic is not ",
    "defined on it"), call)
  TR <- (t(ourR - mu) %*% Cinv %*% (ourR - mu))[1, 1]
  out <- list(test.statistic = TR, pval.approx = 1 - stats::pchisq(TR, 2))
  if (perm > 0L) {
    size <- s$sizes[1L]
    N_int <- ranks$n
    BR <- permuted_counts(rank_sums, i = i, j = j, w = w, n = ranks$n, perm = perm,
                          size = size, draw = function() sample.int(N_int, size),
                          work = length(x))
    BR0 <- scale(BR, center = mu, scale = FALSE)
    T2B.all <- rowSums((BR0 %*% Cinv) * BR0)
    out$pval.perm <- mean(out$test.statistic < T2B.all)
  }
  out
}

# The covariance of the rank sums within the samples of m and n of the N
# vertices, over the permutations, from the vertices' rank sums Ris and the
# sum of the squared ranks over all cells.
rise_covariance <- function(Ris, squares, N, m, n) {
  r0 <- sum(Ris) / (N * (N - 1))
  r1 <- sqrt(mean(Ris^2) / (N - 1)^2)
  rd <- sqrt(squares / (N * (N - 1)))
  Vd <- rd^2 - r0^2
  V1 <- r1^2 - r0^2
  Vx <- 2 * m * n * (m - 1) / ((N - 2) * (N - 3)) * ((n - 1) * Vd + 2 * (m - 2) * (N - 1) * V1)
  Vy <- 2 * m * n * (n - 1) / ((N - 2) * (N - 3)) * ((m - 1) * Vd + 2 * (n - 2) * (N - 1) * V1)
  Vxy <- 2 * m * (m - 1) * n * (n - 1) / ((N - 2) * (N - 3)) * (Vd - 2 * (N - 1) * V1)
  matrix(c(Vx, Vxy, Vxy, Vy), nrow = 2)
}

# The sums of the ranks within the first and the second sample (both cells
# of each entry, weights w), for each column of `first`, the vertices of the
# first sample of one labelling of the n vertices: a 2-row matrix.
rank_sums <- function(first, i, j, w, n) {
  vapply(seq_len(ncol(first)), function(p) {
    in1 <- integer(n)
    in1[first[, p]] <- 1L
    ends <- in1[i] + in1[j]
    c(sum(w[ends == 2L]), sum(w[ends == 0L]))
  }, numeric(2))
}
