# kmst(x, k, build = "neighbours"): the k layers from each observation's
# nearest neighbours, in memory of the order of n * knn instead of the n^2
# distances.
#
# 1. The knn nearest neighbours of every vertex, exact, from the
#    nearest-neighbour kernel (R/nearest-kernel.R, library zTalNearest) over
#    an index of the rows; r[v], the length of v's (knn + 1)-th nearest,
#    bounds every edge at v that is not a candidate: such an edge is at
#    least r[v] long.
# 2. Each layer is the minimum spanning tree of the edges that earlier
#    layers left free, under one total order of the edges: by length, then
#    by the smaller vertex number, then by the larger.  It is grown by
#    Boruvka's rounds in the kernel's layer routine (src/nearest/layers.cpp):
#    every component takes the least free candidate edge that leaves it.  That edge is the least of all free
#    edges leaving the component (cut property, strictly) when it is shorter
#    than the component's least bound; otherwise the vertices whose bound is
#    not above it ask the kernel for their least free edge out of the
#    component no longer than it (the fallback), and the least edge found is
#    taken.
# 3. When the candidate edges leave the vertices in several groups (well
#    separated clusters), one more pass of the kernel finds each vertex's
#    knn nearest in the other groups, with their own bound rx[v]; a
#    component that holds whole groups is then bounded by rx alone on their
#    vertices.
# With distinct lengths every layer is the unique minimum spanning tree of
# its free edges, so the graph is the dense build's.

# The layers of the plan (plan.R) by the nearest build, over the plan's
# rows in the build's vertex order (plan$perm): a list of edges, layer (with
# plan$layers), weight and cost (what the passes and the fallback
# evaluated); edges of length 0 between rows that differ are refused, and a
# fallback that cost more than half the neighbour pass is said.  `leaf`
# (NULL: the kernel's own) is the rows of a leaf of the index.
grow_nearest <- function(plan, leaf = NULL) {
  x <- plan$rows$x
  rm("x", envir = plan$rows)
  if (!is.null(plan$perm)) x <- x[plan$perm, , drop = FALSE]
  find_overflow(x, plan)
  n <- nrow(x)
  k <- plan$k
  knn <- plan$knn
  # The (knn + 1)-th nearest bounds the other edges; with knn = n - 1 every
  # edge is a candidate.
  q <- min(knn + 1L, n - 1L)
  # The index holds the coordinates: x is not needed past it.
  index <- nearest_index(x, leaf)
  rm(x)
  pass <- nearest_query(index, q)
  evaluated <- pass$pairs
  r <- if (q > knn) pass$DD[, q] else rep.int(Inf, n)
  lists <- list(pass[c("NB", "DD")])
  rm(pass)
  cand <- candidate_edges(lists, knn)
  cc <- cand$group
  rx <- rep.int(Inf, n)
  cross_pairs <- 0
  groups <- max(cc)
  M <- NULL
  if (groups > 1L) {
    cross <- nearest_query(index, q, group = cc, group_min = groups <= max_groups)
    M <- cross$M
    rx <- if (q > knn) cross$DD[, q] else rep.int(Inf, n)
    cross_pairs <- cross$pairs
    lists <- c(lists, list(cross[c("NB", "DD")]))
    rm(cross)
    # Until the candidate edges join all vertices, passes across the groups
    # that they still leave apart (each at least halves them), so that every
    # component has a candidate edge leaving it; the bounds stay those of
    # the first pass across groups, which hold for every edge not a
    # candidate.
    repeat {
      cand <- candidate_edges(lists, knn)
      if (max(cand$group) == 1L) break
      extra <- nearest_query(index, q, group = cand$group)
      cross_pairs <- cross_pairs + extra$pairs
      lists <- c(lists, list(extra[c("NB", "DD")]))
      rm(extra)
    }
  }
  rm(lists)
  if (!is.null(M)) storage.mode(M) <- "double"
  grown <- nearest_layers(index, k, cand, r, rx, cc, M,
                          function(largest, first) layer_failure(plan, largest, first))
  e <- grown$edges
  o <- order(e[, 2], e[, 1], method = "radix")
  grown <- list(edges = e[o, , drop = FALSE], layer = if (plan$layers) grown$layer[o],
                weight = grown$weight[o],
                cost = list(knn = knn, candidates = length(cand$a), groups = groups,
                            pairs = n * (n - 1) / 2, cross = cross_pairs,
                            fallback = grown$fallback, certified = grown$certified,
                            scanned = grown$scanned, deepened = grown$deepened,
                            evaluated = evaluated))
  underflowed_distances(grown, plan)
  fallback_message(grown$cost, plan)
  grown
}

# Up to this many groups of neighbours, the pass across groups keeps each
# vertex's least distance to every group (n * groups doubles).
max_groups <- 64L

# The candidate edges of the knn nearest in `lists` (lists of NB and DD from
# passes over all rows), each once, by the kernel (library zTalNearest): a
# list of a (the smaller vertex), b (the larger) and w (the length), sorted
# by the order of edges (w, a, b), and group, the groups of vertices that
# they join, numbered in the order of their first vertices.
candidate_edges <- function(lists, knn) {
  out <- .Call(ztal_nearest_candidates$address, lapply(lists, `[[`, "NB"),
               lapply(lists, `[[`, "DD"), as.integer(knn))
  names(out) <- c("a", "b", "w", "group")
  out
}

# The k layers over the candidate edges `cand` (a, b, w, sorted by the total
# order) of the rows of the kernel's `index`, each the minimum spanning tree
# of the free edges, grown by the kernel's layer routine (Boruvka's rounds
# over the candidates, certified by the bounds of the edges that are not
# candidates, with the kernel's fallback where a candidate cannot be; see
# src/nearest/layers.cpp): r and rx bound the edges at each vertex within
# and across its group of candidates `cc`, M (or NULL) is the least
# distance from each vertex to each group.  A list of edges, layer, weight,
# and the distances that the fallback evaluated, the edges certified by the
# cut property and the edges found by the fallback, per layer.
# `layer_failed(largest, first)` raises the layer failure (grow_nearest()),
# `first()` giving the first layer.
nearest_layers <- function(index, k, cand, r, rx, cc, M, layer_failed) {
  n <- length(index[[1L]])
  out <- .Call(ztal_nearest_layers$address, index, cand$a, cand$b, cand$w, r, rx, cc, M,
               as.integer(k))
  done <- out[[4L]]
  if (done < k) {
    layer_failed(done, function() {
      list(edges = matrix(c(out[[1L]][seq_len(n - 1L)], out[[2L]][seq_len(n - 1L)]), ncol = 2L),
           weight = out[[3L]][seq_len(n - 1L)])
    })
  }
  list(edges = matrix(c(out[[1L]], out[[2L]]), ncol = 2L), layer = rep(seq_len(k), each = n - 1L),
       weight = out[[3L]], fallback = out[[5L]], certified = out[[6L]], scanned = out[[7L]],
       deepened = out[[8L]])
}

# The message of kmst() when the fallback of the nearest build evaluated
# more distances than half the pairs: the likely cause and the mend, in the
# words of the plan's vertices.  Where the dense build fits in the memory
# the process can have, it evaluates each pair once, and is the faster
# build (large k on few rows, clumps smaller than knn); elsewhere a knn
# above the size of the clumps lets the candidates reach across them.  Its
# class, "zTal_fallback_message", lets a caller muffle it alone.
fallback_message <- function(cost, plan) {
  share <- cost$fallback / cost$pairs
  if (!(share > 0.5)) return(invisible())
  rows <- plan$naming$what
  over_rows <- is.null(plan$distinct)
  # The vertices joined, from the pairs (N (N - 1) / 2).
  need <- build_bytes(round((1 + sqrt(1 + 8 * cost$pairs)) / 2))
  ceiling <- memory_ceiling()
  dense <- is.null(ceiling) || need <= ceiling$bytes
  mend <- if (dense) {
    sprintf(paste0(
      "The dense build (build = \"dense\") evaluates each of the pairs once, in about %s ",
      "here, and is the faster build for these data"), format_bytes(need))
  } else {
    sprintf(paste0(
      "A knn above the number of %s in a clump (e.g. knn = %d) lets the neighbours reach ",
      "across the clumps and shortens the scans"), rows, 4L * cost$knn)
  }
  inform(sprintf(paste0(
    "kmst(): the layers needed fallback scans of %s distances, %s%% of the %s pairs of ",
    "the %s: the knn = %d nearest neighbours of the %s did not ",
    "reach far enough, as with clumps of %s joined by long edges%s. %s%s."),
    big_number(cost$fallback), percent(share), big_number(cost$pairs), rows, cost$knn, rows,
    rows, if (over_rows) ", or many equal rows" else "", mend,
    if (over_rows) "; distinct = TRUE builds the graph over the distinct rows" else ""),
    plan$call, "zTal_fallback_message")
}
