# The exact nearest lists of knn_graph(): each query row's q nearest other
# rows in the total order (distance, then vertex number), where the
# distance is the double that dist_exact(x) holds for the pair (or the
# value of a "dist" object as it stands).  A simple pass in blocks of rows:
#
# - nearest_lists(x, q, rows): for all rows, the tiled pass of the
#   neighbours build (nearest_pass(), R/neighbours-build.R); for some rows,
#   blocks of query rows against blocks of all rows through the distance
#   routine (block_distances()), the q nearest merged block by block, so
#   that memory stays of the order of the block times q;
# - dist_nearest(d, q, rows): blocks of query rows whose distances to all
#   rows are gathered from the dist vector (a block holds at most about 2^21
#   of them), and the q nearest of each picked by a partial sort.
#
# Both return list(NB, DD, pairs): NB the integer length(rows)-by-q matrix
# of neighbours (0 where fewer than q other rows exist), DD their distances
# (Inf there), pairs the number of distances evaluated.  The blocks go
# through run_tiles() (future.apply where it is installed), so the result
# does not depend on the plan.

nearest_lists <- function(x, q, rows = NULL) {
  n <- nrow(x)
  if (is.null(rows)) {
    p <- nearest_pass(x, q, order(x[, 1L], method = "radix"), nb_tile)
    return(list(NB = p$NB, DD = p$DD, pairs = p$pairs))
  }
  blocks <- row_blocks(rows, nb_tile)
  targets <- row_blocks(seq_len(n), nb_tile)
  progress <- tile_progress(length(blocks))
  res <- run_tiles(blocks, rows_nearest, x = x, targets = targets, q = q, progress = progress)
  list(NB = do.call(rbind, lapply(res, `[[`, "NB")), DD = do.call(rbind, lapply(res, `[[`, "DD")),
       pairs = as.double(length(rows)) * (n - 1))
}

# The q nearest of the query rows I of x, against the target blocks in
# turn: each block's entries no further than the q-th nearest so far are
# merged with those kept, by (distance, vertex number).
rows_nearest <- function(I, x, targets, q, progress = NULL) {
  a <- length(I)
  NB <- matrix(0L, q, a)
  DD <- matrix(Inf, q, a)
  for (J in targets) {
    D <- block_distances(x, I, J)
    D[J == rep(I, each = length(J))] <- Inf
    merged <- merge_columns(NB, DD, D, J, q)
    NB <- merged$NB
    DD <- merged$DD
  }
  if (!is.null(progress)) progress()
  list(NB = t(NB), DD = t(DD))
}

# The q-by-a lists NB and DD (one column per query, in order) merged with
# the candidates D (one column per query, its rows the vertices J): the q
# first of each column by (distance, vertex number).
merge_columns <- function(NB, DD, D, J, q) {
  a <- ncol(D)
  h <- which(D <= rep(DD[q, ], each = nrow(D)) & D < Inf)
  if (!length(h)) return(list(NB = NB, DD = DD))
  col <- c(rep(seq_len(a), each = q), (h - 1L) %/% nrow(D) + 1L)
  v <- c(as.vector(NB), J[(h - 1L) %% nrow(D) + 1L])
  d <- c(as.vector(DD), D[h])
  o <- order(col, d, v, method = "radix")
  rank <- sequence(tabulate(col, a))
  keep <- o[rank <= q]
  list(NB = matrix(v[keep], q, a), DD = matrix(d[keep], q, a))
}

dist_nearest <- function(d, q, rows = NULL) {
  n <- as.integer(round((1 + sqrt(1 + 8 * length(d))) / 2))
  if (is.null(rows)) rows <- seq_len(n)
  per <- max(1L, min(length(rows), 2^21 %/% n))
  blocks <- row_blocks(rows, per)
  progress <- tile_progress(length(blocks))
  res <- run_tiles(blocks, dist_rows_nearest, d = d, n = n, q = q, progress = progress)
  list(NB = do.call(rbind, lapply(res, `[[`, "NB")), DD = do.call(rbind, lapply(res, `[[`, "DD")),
       pairs = as.double(length(rows)) * (n - 1))
}

# The q nearest of the rows I from the dist vector d of n observations.
dist_rows_nearest <- function(I, d, n, q, progress = NULL) {
  a <- length(I)
  j <- rep(seq_len(n), a)
  i <- rep(I, each = n)
  lo <- pmin(i, j)
  hi <- pmax(i, j)
  D <- rep(Inf, length(j))
  off <- i != j
  D[off] <- as.double(d[dist_index(lo[off], hi[off], n)])
  dim(D) <- c(n, a)
  thr <- vapply(seq_len(a), function(c) sort.int(D[, c], partial = q)[q], 0)
  h <- which(D <= rep(thr, each = n))
  col <- (h - 1L) %/% n + 1L
  v <- (h - 1L) %% n + 1L
  o <- order(col, D[h], v, method = "radix")
  keep <- o[sequence(tabulate(col, a)) <= q]
  NB <- matrix(v[keep], q, a)
  DD <- matrix(D[h][keep], q, a)
  NB[DD == Inf] <- 0L
  if (!is.null(progress)) progress()
  list(NB = t(NB), DD = t(DD))
}
