# Exact distances in tiles of rows for the neighbours build of kmst(): the
# distances between two blocks of rows, the entries of a tile that can be
# among a vertex's nearest, and the runner that hands independent tiles to
# the future framework when it is installed.
#
# Every distance comes from the package's own distance routine on the rows
# of one or two blocks, so it is the double that dist_exact(x) holds for the
# pair: the routine applies the same per-pair rule to every pair, whatever
# the other rows of its input are (the difference of the two rows is taken
# the other way round when their order in the block differs, which the
# square makes exact).

# Rows per block: two blocks make a call of 512 rows, whose 130,816
# distances (1 MB) are the largest object of a tile; small tiles keep the
# passes over a tile within the processor's caches.
nb_tile <- 256L

# The block order of the rows cut into blocks of at most `tile` rows.
row_blocks <- function(ord, tile) {
  unname(split(ord, ceiling(seq_along(ord) / tile)))
}

# The distances between the rows I and J of x (two disjoint sets of row
# numbers) as a length(J)-by-length(I) matrix: column c holds the distances
# from row I[c] to the rows J.  The routine's vector of the a + b rows
# holds, for each row c of I, the pairs (c, a + 1), ..., (c, a + b) as the
# last b values of column c of its triangle, which one gather collects.
block_distances <- function(x, I, J) {
  a <- length(I)
  b <- length(J)
  v <- .Call(ztal_dist_exact, x[c(I, J), , drop = FALSE], a + b, ncol(x))
  cc <- seq_len(a)
  from <- (cc - 1L) * (a + b) - ((cc - 1L) * cc) %/% 2L + (a - cc) + 1L
  matrix(v[sequence(rep.int(b, a), from)], b, a)
}

# The distances among the rows I of x as a full symmetric matrix with Inf on
# the diagonal (a pair is never a row with itself).
block_self <- function(x, I) {
  a <- length(I)
  D <- matrix(Inf, a, a)
  if (a < 2L) return(D)
  D[lower.tri(D)] <- .Call(ztal_dist_exact, x[I, , drop = FALSE], a, ncol(x))
  pmin(D, t(D))
}

# The entries of D whose column's vertex may have them among its q nearest:
# column c holds the distances from vertex owner[c] to the vertices `other`
# (one per row of D).  An entry is kept when it is finite and at most
# thr[c], the column's bound from earlier tiles; a column that keeps more
# than 2q entries is cut down to its own q smallest (and their ties) by a
# partial sort.  A list of owner, other and d (the distance).
column_hits <- function(D, owner, other, thr, q) {
  nr <- nrow(D)
  h <- which(D <= rep(thr, each = nr))
  col <- (h - 1L) %/% nr + 1L
  many <- which(tabulate(col, ncol(D)) > 2L * q)
  if (length(many) && nr > q) {
    low <- vapply(many, function(j) sort.int(D[, j], partial = q)[q], 0)
    thr[many] <- pmin(thr[many], low)
    keep <- D[h] <= thr[col]
    h <- h[keep]
    col <- col[keep]
  }
  d <- D[h]
  fin <- d < Inf
  list(owner = owner[col[fin]], other = other[(h[fin] - 1L) %% nr + 1L], d = d[fin])
}

# The entries of the tile D between the blocks I (columns) and J (rows)
# that may be among the q nearest of their vertex on either side, given the
# bounds tI and tJ: as column_hits() on both sides, in one pass over the
# tile for the vertices whose bound is at most the tile's 90th percentile
# of bounds, and in passes over their own columns or rows for the others.
tile_hits <- function(D, I, J, tI, tJ, q) {
  b <- nrow(D)
  bounds <- c(tI, tJ)
  at <- ceiling(0.9 * length(bounds))
  cut <- sort.int(bounds, partial = at)[at]
  h <- which(D <= cut)
  row <- (h - 1L) %% b + 1L
  col <- (h - 1L) %/% b + 1L
  wide <- which(tI > cut)
  if (length(wide)) {
    sub <- D[, wide, drop = FALSE]
    hs <- which(sub > cut & sub <= rep(tI[wide], each = b))
    row <- c(row, (hs - 1L) %% b + 1L)
    col <- c(col, wide[(hs - 1L) %/% b + 1L])
  }
  a_row <- row
  a_col <- col
  wide <- which(tJ > cut)
  if (length(wide)) {
    sub <- D[wide, , drop = FALSE]
    # Not the entries that the columns' own pass took already: side B
    # would have them twice.
    took <- rep(tI > cut, each = length(wide)) & sub <= rep(tI, each = length(wide))
    hs <- which(sub > cut & sub <= tJ[wide] & !took)
    row <- c(row, wide[(hs - 1L) %% length(wide) + 1L])
    col <- c(col, (hs - 1L) %/% length(wide) + 1L)
  }
  d <- D[(col - 1L) * b + row]
  # Side A: the vertex of the column, with its bound; side B: of the row.
  a_keep <- d[seq_along(a_row)] <= tI[a_col]
  b_keep <- d <= tJ[row]
  out_a <- owner_hits(a_col[a_keep], a_row[a_keep], d[seq_along(a_row)][a_keep], tI, q,
                      function(c) D[, c])
  out_b <- owner_hits(row[b_keep], col[b_keep], d[b_keep], tJ, q, function(i) D[i, ])
  list(owner = c(I[out_a$owner], J[out_b$owner]), other = c(J[out_a$other], I[out_b$other]),
       d = c(out_a$d, out_b$d))
}

# Entries (owner, other, d) of one side of a tile, the owners numbered from
# 1: an owner with more than 2q entries keeps those within its own q-th
# smallest distance in the tile (`line(owner)` gives all its distances);
# infinite entries are dropped.
owner_hits <- function(owner, other, d, thr, q, line) {
  many <- which(tabulate(owner, length(thr)) > 2L * q)
  if (length(many)) {
    low <- vapply(many, function(v) {
      all <- line(v)
      if (length(all) > q) sort.int(all, partial = q)[q] else Inf
    }, 0)
    thr[many] <- pmin(thr[many], low)
    keep <- d <= thr[owner]
    owner <- owner[keep]
    other <- other[keep]
    d <- d[keep]
  }
  fin <- d < Inf
  list(owner = owner[fin], other = other[fin], d = d[fin])
}

# One tile of the nearest-neighbour passes, as a worker runs it: the pairs
# of the block blocks[[task[1]]] with itself (task[2] == 0) or with the
# block blocks[[task[2]]], without the pairs of two vertices of one group
# when `group` is given.  Returns the entries that may be among the q
# nearest of their vertex, for both blocks, given the bounds `thr` (one per
# vertex) of the earlier tiles.  With `group_min`, also the least distance
# from each vertex of the tile to each group met in the other block (list
# `mins` of v, h and d).
nearest_tile <- function(task, x, blocks, thr, q, group = NULL, group_min = FALSE,
                         progress = NULL) {
  I <- blocks[[task[1L]]]
  if (task[2L] == 0L) {
    J <- I
    D <- block_self(x, I)
    if (!is.null(group)) D[group[I] == rep(group[I], each = length(I))] <- Inf
    out <- column_hits(D, I, I, thr[I], q)
  } else {
    J <- blocks[[task[2L]]]
    D <- block_distances(x, I, J)
    if (!is.null(group)) D[group[J] == rep(group[I], each = length(J))] <- Inf
    out <- tile_hits(D, I, J, thr[I], thr[J], q)
  }
  if (group_min) {
    # Rows of D are the vertices J, columns the vertices I.
    mins <- list(group_mins(t(D), I, group[J]))
    if (task[2L] != 0L) mins[[2L]] <- group_mins(D, J, group[I])
    out$mins <- list(v = unlist(lapply(mins, `[[`, "v")), h = unlist(lapply(mins, `[[`, "h")),
                     d = unlist(lapply(mins, `[[`, "d")))
  }
  if (!is.null(progress)) progress()
  out
}

# For the matrix D whose row i holds the distances from vertex v[i] to
# vertices of the groups g (one per column): the least distance from each
# v[i] to each group, where finite (max.col() with ties "first" compares
# exactly).
group_mins <- function(D, v, g) {
  out <- lapply(unique(g), function(h) {
    sub <- D[, g == h, drop = FALSE]
    m <- if (ncol(sub) == 1L) sub[, 1L] else sub[cbind(seq_len(nrow(sub)), max.col(-sub, "first"))]
    fin <- m < Inf
    list(v = v[fin], h = rep.int(h, sum(fin)), d = m[fin])
  })
  list(v = unlist(lapply(out, `[[`, "v")), h = unlist(lapply(out, `[[`, "h")),
       d = unlist(lapply(out, `[[`, "d")))
}

# One tile of a fallback scan: the free edges from the vertices task$S to
# the vertices task$to outside their own component (`comp`), no longer than
# thr (one bound per vertex), without the edges of earlier layers (`used`:
# a list of a and b, the edges at the vertices S).  Returns the shortest
# such edges of each vertex of S (several where the tile cannot tell).
scan_tile <- function(task, x, thr, comp, used, progress = NULL) {
  S <- task$S
  to <- task$to
  D <- block_distances(x, S, to)
  D[comp[to] == rep(comp[S], each = length(to))] <- Inf
  if (length(used$a)) {
    # An edge of an earlier layer stands in the tile as (a in S, b in to)
    # or (b in S, a in to).
    for (side in list(list(used$a, used$b), list(used$b, used$a))) {
      cs <- match(side[[1]], S)
      rt <- match(side[[2]], to)
      at <- !is.na(cs) & !is.na(rt)
      if (any(at)) D[cbind(rt[at], cs[at])] <- Inf
    }
  }
  out <- column_hits(D, S, to, thr[S], 1L)
  if (!is.null(progress)) progress()
  out
}

# The tiles `tasks` run by `fun` (a function of the package, so that a
# worker finds it in the package's namespace), through future.apply when it
# is installed: the user's plan() decides where they run.  The results come
# back in the order of `tasks`, whatever the plan.
run_tiles <- function(tasks, fun, ...) {
  if (!length(tasks)) return(list())
  if (requireNamespace("future.apply", quietly = TRUE)) {
    future.apply::future_lapply(tasks, fun, ...)
  } else {
    lapply(tasks, fun, ...)
  }
}

# A progress signaller for `steps` tiles, through progressr when it is
# installed and the session is interactive; NULL (no progress) otherwise.
tile_progress <- function(steps) {
  if (steps < 1 || !interactive() || !requireNamespace("progressr", quietly = TRUE)) {
    return(NULL)
  }
  progressr::progressor(steps = steps)
}
