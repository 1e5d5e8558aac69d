# The dist layout: the n(n-1)/2 distances of n observations, column by
# column of the lower triangle, as stats::dist() stores them.  Positions,
# permuted copies, pair names, subsets and edge keys.

# Position (from 1, a double) of the pair a < b in the dist vector of n
# observations.  Doubles, so that positions past 2^31 in long vectors are
# exact.
dist_index <- function(a, b, n) {
  a <- as.double(a)
  n * (a - 1) - a * (a - 1) / 2 + (as.double(b) - a)
}

# Observation pairs (r, c), r > c, at positions `pos` (from 1) of a dist
# vector of n observations, as "c and r"; with `perm`, of a dist vector that
# holds observation perm[i] as its i-th, named by the observations (smaller
# first).
dist_pairs <- function(pos, n, perm = NULL) {
  p <- dist_pair_numbers(pos, n, perm)
  sprintf("%.0f and %.0f", p$a, p$b)
}

# The pairs of dist_pairs() as numbers: a list of a (the smaller) and b.
dist_pair_numbers <- function(pos, n, perm = NULL) {
  pos <- pos - 1
  # Column c (from 0) starts at c * n - c * (c + 1) / 2.
  c0 <- floor(((2 * n - 1) - sqrt((2 * n - 1)^2 - 8 * pos)) / 2)
  start <- function(c) c * n - c * (c + 1) / 2
  c0 <- c0 - (start(c0) > pos) + (start(c0 + 1) <= pos)
  r0 <- pos - start(c0) + c0 + 1
  a <- c0 + 1
  b <- r0 + 1
  if (!is.null(perm)) {
    a <- perm[a]
    b <- perm[b]
  }
  list(a = pmin(a, b), b = pmax(a, b))
}

# The dist vector of the observations in the order `p` (vertex i of the
# result is observation p[i]), built column by column: each column is one
# gather from `d`, so the extra memory is the result and a few vectors of n.
permuted_dist <- function(d, n, p) {
  out <- vector(if (is.integer(d)) "integer" else "double", n * (n - 1) / 2)
  v <- as.double(seq_len(n))
  # The pair a < b stands at start[a] + b.
  start <- n * (v - 1) - v * (v - 1) / 2 - v
  at <- 0
  every <- collect_every(n)
  since <- 0
  for (j in seq_len(n - 1L)) {
    since <- since + (n - j)
    if (since >= every) {
      gc(full = FALSE)
      since <- 0
    }
    # Column j pairs observation p[j] with p[j + 1], ..., p[n].
    r <- p[(j + 1L):n]
    pj <- p[j]
    at_d <- start[pj] + r
    below <- r < pj
    at_d[below] <- start[r[below]] + pj
    out[at + seq_len(n - j)] <- d[at_d]
    at <- at + (n - j)
  }
  out
}

# How many values permuted_dist() gathers between two collections.  Each
# column leaves some 44 bytes of temporaries per value.  R collects them only
# when its heap limit, raised by the result, is reached; a young-generation
# collection every n^2/128 values (at least 2^16) keeps them below n^2/3
# bytes.  In doubles: n^2 passes 2^31 from n = 46,341 on.
collect_every <- function(n) max(2^16, as.double(n)^2 / 128)

# The distances among the observations `rows` of a "dist" object over `size`
# observations, as a "dist" object, read in place (.subset() neither copies
# `d` nor dispatches).
dist_subset <- function(d, rows, size) {
  m <- length(rows)
  pair <- which(lower.tri(matrix(FALSE, m, m)), arr.ind = TRUE)
  a <- pmin(rows[pair[, 1]], rows[pair[, 2]])
  b <- pmax(rows[pair[, 1]], rows[pair[, 2]])
  structure(.subset(d, dist_index(a, b, size)), Size = m, class = "dist")
}

# One number per edge of an edge matrix with the smaller vertex first, the
# same for the same edge in any graph on n vertices.
edge_keys <- function(e, n) (as.double(e[, 2]) - 1) * n + e[, 1]
