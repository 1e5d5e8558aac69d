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
