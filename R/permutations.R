# Permutations of the two samples for the permutation p-values of the tests
# on a graph.  Every permutation is drawn in the user's process from R's
# generator, one after another with the draws the consumers make (so that
# set.seed() gives what gTests and GraphRankTest give under the same seed),
# in rounds of bounded memory; what each permutation counts is worked out
# through the future framework when the work pays for it (run_pieces()), so
# the result is the same for any plan.

# Drawn members per task (8 MB of them) and tasks per round.
perm_task_members <- 2^21
perm_round_tasks <- 8L
# Below this much work (members drawn and edges counted over all the
# permutations) the counts are made in this process.
perm_parallel_work <- 2^24

# The counts of `perm` permutations: a matrix with one row per permutation,
# row p being count(S, ...)'s column for permutation p, where S holds in its
# columns the sets `draw()` returns (one integer vector of `size` members a
# call) and `count` is a function of the package that gives one column per
# column of S.  `work` is the cost of counting one permutation, in edges.
# The arguments after `...` are matched by their full names only.
permuted_counts <- function(count, ..., perm, size, draw, work) {
  per_task <- max(1L, as.integer(perm_task_members %/% size))
  per_round <- per_task * perm_round_tasks
  rounds <- ceiling(perm / per_round)
  progress <- piece_progress(if (rounds > 1) rounds else 0)
  spread <- perm * (size + work) >= perm_parallel_work
  out <- vector("list", rounds)
  done <- 0
  for (r in seq_len(rounds)) {
    B <- min(per_round, perm - done)
    sets <- vapply(seq_len(B), function(i) draw(), integer(size))
    dim(sets) <- c(size, B)
    tasks <- lapply(split(seq_len(B), ceiling(seq_len(B) / per_task)),
                    function(cols) sets[, cols, drop = FALSE])
    counts <- if (spread) run_pieces(unname(tasks), count, ...) else lapply(tasks, count, ...)
    out[[r]] <- t(do.call(cbind, counts))
    done <- done + B
    if (!is.null(progress)) progress()
  }
  do.call(rbind, out)
}
