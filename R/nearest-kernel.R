# The nearest-neighbour kernel (the package's second library, zTalNearest)
# from R: the index of the rows of a matrix, the exact q nearest of query
# rows through it (with groups and group minima for the pass across groups
# of the nearest-neighbour build), the least free edge out of a component
# (the build's fallback), and the q nearest from a dist vector.
#
# Every distance is the double that dist_exact() holds for its pair, and the
# neighbours of a row are ordered by (distance, row number), so the results
# do not depend on how the queries are cut into pieces, on the plan of the
# future framework or on the number of its workers.  Queries run in pieces
# through future.apply when it is installed (the user's plan() decides where
# they run), in the order of the index, so that each piece covers a region
# of the data; progress goes through progressr when it is installed, and
# shows wherever the user has set its handlers (also under Rscript).

# The routines of library zTalNearest are called through the addresses of
# their registered symbols (ztal_nearest_knn$address), which .Call takes as
# it takes the symbol objects, checking the argument count alike: R CMD
# check's look at foreign function calls counts a symbol object of any
# library but the package's first as a call into another package.

# The routines' fixed messages, word for word (src/nearest/messages.h).
nearest_messages <- list(
  input = "Invalid nearest-neighbour input",
  finite = "Nearest-neighbour index requires finite data",
  index = "Invalid nearest-neighbour index",
  dist = "Nearest lists need dissimilarities that are not NA or NaN"
)

# Rows per leaf of the index: larger leaves repay their bounds from d = 3
# on (bench/bench-nearest.R).
nearest_leaf <- function(d) if (d <= 2L) 32L else 64L

# The index of the rows of x, a finite numeric matrix (observations in
# rows): a list of perm (the row at each position of the tree), the
# coordinates in tree order, the nodes and their boxes; leaves of `leaf`
# rows at most (NULL: nearest_leaf()).
nearest_index <- function(x, leaf = NULL) {
  if (!is.double(x)) storage.mode(x) <- "double"
  if (is.null(leaf)) leaf <- nearest_leaf(ncol(x))
  .Call(ztal_nearest_index$address, x, nrow(x), ncol(x), as.integer(leaf))
}

# The exact q nearest other rows of each row of `rows` (NULL: all rows) of
# the finite numeric matrix x, by (distance, row number): list(NB, DD,
# pairs) with NB the length(rows)-by-q integer matrix of row numbers (0
# where fewer than q exist), DD their distances (Inf there) and pairs the
# number of distances evaluated.  A row never lists itself or a row twice.
nearest_lists <- function(x, q, rows = NULL) {
  nearest_query(nearest_index(x), q, rows)
}

# nearest_lists() through an index.  With `group` (an integer label from 1
# per row), the pairs within one group are left out; with `group_min` the
# result also holds M, the length(rows)-by-max(group) matrix of the least
# distance from each row to each group (Inf to its own).
nearest_query <- function(index, q, rows = NULL, group = NULL, group_min = FALSE) {
  parts <- in_pieces(index, rows, nearest_knn_piece, q = as.integer(q), group = group,
                     group_min = group_min)
  out <- list(NB = stack_rows(parts, 1L), DD = stack_rows(parts, 2L),
              pairs = sum(vapply(parts$results, `[[`, 0, 3L)))
  if (group_min) out$M <- stack_rows(parts, 4L)
  out
}

# The fallback of the nearest-neighbour build: for each row of `rows`, the
# least edge by (distance, smaller row, larger row) to a row of another
# component (`comp`: an integer label from 1 per row), no longer than its
# bound (`bound`, one per query), that is not an edge of `used` (NULL or a
# two-column integer matrix of rows).  list(other, dist, pairs): the other
# end (0 where no edge qualifies), the edge's length (Inf there), and the
# number of distances evaluated.
nearest_free_edge <- function(index, rows, comp, bound, used = NULL) {
  rows <- as.integer(rows)
  if (!is.null(used)) storage.mode(used) <- "integer"
  parts <- in_pieces(index, rows, nearest_fallback_piece, comp = comp, used = used,
                     per = as.double(bound))
  list(other = stack_rows(parts, 1L), dist = stack_rows(parts, 2L),
       pairs = sum(vapply(parts$results, `[[`, 0, 3L)))
}

# The q nearest of the rows `rows` (NULL: all) from the dissimilarities `d`
# of n observations (a "dist" object or a bare vector in its layout, any
# dissimilarity, finite: the caller checks), by (value, row number); as
# nearest_lists().  In pieces, with progress, in this process: the pieces
# read the whole of d, which other processes would need a copy of.
dist_nearest <- function(d, q, rows = NULL) {
  n <- attr(d, "Size")
  if (is.null(n)) n <- round((1 + sqrt(1 + 8 * length(d))) / 2)
  if (!is.double(d)) d <- as.double(d)
  q <- as.integer(q)
  rows <- if (is.null(rows)) seq_len(n) else as.integer(rows)
  slots <- split_pieces(length(rows))
  progress <- piece_progress(length(slots))
  results <- lapply(slots, function(i) {
    out <- .Call(ztal_nearest_dist$address, d, n, q, rows[i])
    if (!is.null(progress)) progress()
    out
  })
  parts <- list(results = results, slots = slots, m = length(rows))
  list(NB = stack_rows(parts, 1L), DD = stack_rows(parts, 2L),
       pairs = sum(vapply(results, `[[`, 0, 3L)))
}

# One piece of nearest_query(), as a worker runs it: `piece` holds its rows.
nearest_knn_piece <- function(piece, index, q, group, group_min, progress = NULL) {
  out <- .Call(ztal_nearest_knn$address, index, piece$rows, q, group, group_min)
  if (!is.null(progress)) progress()
  out
}

# One piece of nearest_free_edge(): `piece` holds its rows and their bounds.
nearest_fallback_piece <- function(piece, index, comp, used, progress = NULL) {
  out <- .Call(ztal_nearest_fallback$address, index, piece$rows, comp, piece$per, used)
  if (!is.null(progress)) progress()
  out
}

# Runs `fun(piece, index, ...)` on pieces of the query rows `rows` (NULL:
# all rows of the index), cut in the order of the index, through
# future.apply when it is installed and the index is small enough to hand to
# workers.  A piece is a list of its rows and of their values of `per` (one
# per query, or NULL).  list(results, slots, m): the pieces' results in
# order, the positions of their rows in `rows` (each piece's in the order of
# its rows), and the number of queries.
in_pieces <- function(index, rows, fun, ..., per = NULL) {
  perm <- index[[1L]]
  if (is.null(rows)) {
    # All rows in the order of the index: row perm[i] goes to slot perm[i].
    ordered <- perm
    slot <- perm
  } else {
    where <- integer(length(perm))
    where[perm] <- seq_along(perm)
    slot <- order(where[rows], method = "radix")
    ordered <- rows[slot]
    if (!is.null(per)) per <- per[slot]
  }
  ranges <- split_pieces(length(ordered))
  pieces <- lapply(ranges, function(i) list(rows = ordered[i], per = if (!is.null(per)) per[i]))
  progress <- piece_progress(length(pieces))
  list(results = run_pieces(pieces, fun, index = index, ..., progress = progress),
       slots = lapply(ranges, function(i) slot[i]), m = length(ordered))
}

# The positions 1 .. m cut into contiguous pieces: one per 8192 rows, at
# least eight where there are enough rows (so that progress moves and a few
# workers share them out) and at most 64, no piece smaller than 2048 rows.
# The cut depends on m alone, not on the plan, so that what the pieces count
# (the distances evaluated) is the same for every plan and number of
# workers, as the lists are.
split_pieces <- function(m) {
  count <- max(1, min(ceiling(m / 2048), max(8, min(64, ceiling(m / 8192)))))
  ends <- floor(seq_len(count) * m / count)
  starts <- c(0, ends[-count]) + 1
  lapply(seq_len(count), function(p) if (ends[p] >= starts[p]) starts[p]:ends[p] else integer(0))
}

# `fun` on each piece, through future.apply when it is installed and the
# arguments fit under the framework's limit for what it hands to a worker
# (the option future.globals.maxSize, 500 MiB by default); in this process
# otherwise.  The results come back in the order of `pieces`, whatever the
# plan.
run_pieces <- function(pieces, fun, ...) {
  if (length(pieces) > 1L && requireNamespace("future.apply", quietly = TRUE) &&
      as.numeric(utils::object.size(list(...))) <=
        getOption("future.globals.maxSize", 500 * 1024^2)) {
    future.apply::future_lapply(pieces, fun, ...)
  } else {
    lapply(pieces, fun, ...)
  }
}

# A progress signaller of `steps` steps through progressr when it is
# installed (it shows where the user has set handlers, in any session), or
# NULL.  It belongs to the caller's frame and closes when that returns.
piece_progress <- function(steps) {
  if (steps < 2 || !requireNamespace("progressr", quietly = TRUE)) return(NULL)
  progressr::progressor(steps = steps, envir = parent.frame())
}

# The matrices (or vectors) `i` of the pieces' results (`parts` from
# in_pieces()) in one, each piece's rows put at their slots.
stack_rows <- function(parts, i) {
  first <- parts$results[[1L]][[i]]
  if (is.null(dim(first))) {
    out <- vector(typeof(first), parts$m)
    for (p in seq_along(parts$slots)) out[parts$slots[[p]]] <- parts$results[[p]][[i]]
    return(out)
  }
  out <- matrix(vector(typeof(first), 1L), parts$m, ncol(first))
  for (p in seq_along(parts$slots)) out[parts$slots[[p]], ] <- parts$results[[p]][[i]]
  out
}
