# The plain-R layer builder: Prim's method with the package's tie rules, each
# rule switchable.  Sourced by the tests (testthat reads helper-*.R) and by
# the reliability tools (tools/reliability/models.R sources this file by its
# path), so that both check the routines against the same builder.

# k edge-disjoint MST layers grown by Prim's method the way the package grows
# them, over a full weight matrix W in which a tree vertex u weighs a
# candidate v by W[u, v].  Returns the list of layers, each an (n-1)-by-2
# matrix of (joining vertex, parent) rows in joining order, or NULL when the
# free edges cannot complete a layer.
#
# Each bookkeeping rule can be altered on its own, so that the tests can show
# that the package's result depends on it:
#   start  the start vertex of every layer (the package: n)
#   order  candidate list filled in "increasing" or "decreasing" vertex order
#   relax  "strict" (key > w) or "loose" (key >= w)
#   select among equal smallest keys: "last" position, "first" position, or
#          highest "vertex" number
#   remove "move" the last candidate into the hole, or "shift" the rest down
#   retire close a finished layer's edges in "both" orientations of W, or
#          "one_way" (only W[parent, joiner], the entry the layer read)
ref_mst_layers <- function(W, k, start = nrow(W), order = "increasing",
                           relax = "strict", select = "last",
                           remove = "move", retire = "both") {
  n <- nrow(W)
  closed <- matrix(FALSE, n, n)
  layers <- vector("list", k)
  for (layer in seq_len(k)) {
    cand <- setdiff(seq_len(n), start)
    if (order == "decreasing") cand <- rev(cand)
    weigh <- function(u) {
      w <- W[u, cand]
      w[closed[u, cand]] <- Inf
      w
    }
    key <- weigh(start)
    parent <- rep(start, length(cand))
    steps <- matrix(0L, n - 1L, 2L)
    u <- start
    for (s in seq_len(n - 1L)) {
      if (s > 1L) {
        w <- weigh(u)
        better <- if (relax == "strict") key > w else key >= w
        key[better] <- w[better]
        parent[better] <- u
      }
      best <- min(key)
      if (!is.finite(best)) return(NULL)
      tied <- which(key == best)
      a <- switch(select, last = max(tied), first = min(tied),
                  vertex = tied[which.max(cand[tied])])
      u <- cand[a]
      steps[s, ] <- c(u, parent[a])
      l <- length(cand)
      if (remove == "move") {
        cand[a] <- cand[l]
        key[a] <- key[l]
        parent[a] <- parent[l]
        a <- l
      }
      cand <- cand[-a]
      key <- key[-a]
      parent <- parent[-a]
    }
    closed[steps[, 2:1, drop = FALSE]] <- TRUE
    if (retire == "both") closed[steps] <- TRUE
    layers[[layer]] <- steps
  }
  layers
}
