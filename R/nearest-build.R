# kmst(x, k, build = "neighbours"): the k layers from each observation's
# nearest neighbours, in memory of the order of n * knn instead of the n^2
# distances.
#
# 1. The knn nearest neighbours of every vertex, exact, from tiles of rows
#    (R/nearest-tiles.R); r[v], the length of v's (knn + 1)-th nearest,
#    bounds every edge at v that is not a candidate: such an edge is at
#    least r[v] long.
# 2. Each layer is the minimum spanning tree of the edges that earlier
#    layers left free, under one total order of the edges: by length, then
#    by the smaller vertex number, then by the larger.  It is grown by
#    Boruvka's rounds, vectorised: every component takes the least free
#    candidate edge that leaves it.  That edge is the least of all free
#    edges leaving the component (cut property, strictly) when it is shorter
#    than the component's least bound; otherwise the vertices whose bound is
#    not above it are scanned against all vertices outside the component
#    (a fallback scan), and the least edge found is taken.
# 3. When the candidate edges leave the vertices in several groups (well
#    separated clusters), one more pass finds each vertex's knn nearest in
#    the other groups, with their own bound rx[v]; a component that holds
#    whole groups is then bounded by rx alone on their vertices.
# With distinct lengths every layer is the unique minimum spanning tree of
# its free edges, so the graph is the dense build's.

# The layers of the plan (plan.R) by the nearest build, over the plan's
# rows in the build's vertex order (plan$perm): a list of edges, layer (with
# plan$layers), weight and cost (what the passes and scans evaluated); edges
# of length 0 between rows that differ are refused, and scans that cost
# more than half the neighbour pass are said.
# `tile` is the rows of a block of the passes.
grow_nearest <- function(plan, tile = nb_tile) {
  x <- plan$rows$x
  rm("x", envir = plan$rows)
  if (!is.null(plan$perm)) x <- x[plan$perm, , drop = FALSE]
  find_overflow(x, plan)
  n <- nrow(x)
  k <- plan$k
  knn <- plan$knn
  q <- knn + 1L
  pass <- nearest_pass(x, q, order(x[, 1], method = "radix"), tile)
  r <- pass$DD[, q]
  cand <- candidate_edges(pass$NB, pass$DD, knn)
  rm(pass)
  cc <- merge_labels(seq_len(n), cand$a, cand$b)
  cc <- match(cc, unique(cc))
  rx <- rep.int(Inf, n)
  cross_pairs <- 0
  groups <- max(cc)
  M <- NULL
  if (groups > 1L) {
    cross <- nearest_pass(x, q, order(cc, x[, 1], method = "radix"), tile, group = cc,
                          group_min = groups <= max_groups)
    M <- cross$M
    rx <- cross$DD[, q]
    more <- candidate_edges(cross$NB, cross$DD, knn)
    cross_pairs <- cross$pairs
    rm(cross)
    cand <- list(a = c(cand$a, more$a), b = c(cand$b, more$b), w = c(cand$w, more$w))
    # Until the candidate edges join all vertices, passes across the groups
    # that they still leave apart (each at least halves them), so that every
    # component has a candidate edge leaving it; the bounds stay those of
    # the first pass across groups, which hold for every edge not a
    # candidate.
    repeat {
      top <- merge_labels(seq_len(n), cand$a, cand$b)
      top <- match(top, unique(top))
      if (max(top) == 1L) break
      extra <- nearest_pass(x, q, order(top, x[, 1], method = "radix"), tile, group = top)
      more <- candidate_edges(extra$NB, extra$DD, knn)
      cross_pairs <- cross_pairs + extra$pairs
      rm(extra)
      cand <- list(a = c(cand$a, more$a), b = c(cand$b, more$b), w = c(cand$w, more$w))
    }
    keep <- !duplicated((as.double(cand$a) - 1) * n + cand$b)
    cand <- list(a = cand$a[keep], b = cand$b[keep], w = cand$w[keep])
  }
  o <- order(cand$w, cand$a, cand$b, method = "radix")
  cand <- list(a = cand$a[o], b = cand$b[o], w = cand$w[o])
  grown <- nearest_layers(x, k, cand, make_bound(r, rx, cc, M), tile,
                          function(largest, first) layer_failure(plan, largest, first))
  e <- grown$edges
  o <- order(e[, 2], e[, 1], method = "radix")
  grown <- list(edges = e[o, , drop = FALSE], layer = if (plan$layers) grown$layer[o],
                weight = grown$weight[o],
                cost = list(knn = knn, candidates = length(cand$a), groups = groups,
                            pairs = n * (n - 1) / 2, cross = cross_pairs,
                            fallback = grown$fallback, certified = grown$certified,
                            scanned = grown$scanned))
  underflowed_distances(grown, plan)
  fallback_message(grown$cost, plan)
  grown
}

# The q nearest of every vertex of x, exactly, by (length, vertex number):
# the n-by-q matrices NB (vertex numbers, 0 where fewer than q exist) and DD
# (lengths, Inf there), and the number of pairs evaluated.  The rows are cut
# into blocks in the order `ord`; a tile is a block with itself or a pair of
# blocks.  With `group`, pairs within one group are left out, and so are the
# tiles whose two blocks lie in one group.  The tiles run in waves: the
# blocks with themselves, then the pairs of blocks 1 apart in `ord`, then 2
# to 3, 4 to 7, ...: each wave about doubles the tiles that every vertex has
# met, and the bounds for the next wave are the q-th nearest found so far,
# so that a tile hands back few entries once the first waves have run.
# With `group_min`, the result also holds M, the n-by-G matrix of the least
# distance from each vertex to each other group (Inf to its own), and no
# tile with pairs across groups is left out.
# Every pair lies in one tile, and the q nearest are merged from all of them
# by their total order, so the result does not depend on the waves, on how
# their tiles are spread over workers, or on the bounds.
nearest_pass <- function(x, q, ord, tile, group = NULL, group_min = FALSE) {
  n <- nrow(x)
  blocks <- row_blocks(ord, tile)
  nb <- length(blocks)
  one <- if (!is.null(group)) {
    vapply(blocks, function(B) if (all(group[B] == group[B[1L]])) group[B[1L]] else NA_integer_,
           0L)
  }
  apart <- function(i, j) {
    is.null(group) || is.na(one[i]) || is.na(one[j]) || one[i] != one[j]
  }
  waves <- list(lapply(Filter(function(i) apart(i, i), seq_len(nb)), function(i) c(i, 0L)))
  lo <- 1L
  while (lo < nb) {
    hi <- min(2L * lo - 1L, nb - 1L)
    i <- unlist(lapply(lo:hi, function(s) seq_len(nb - s)))
    j <- i + unlist(lapply(lo:hi, function(s) rep.int(s, nb - s)))
    keep <- vapply(seq_along(i), function(t) apart(i[t], j[t]), NA)
    waves[[length(waves) + 1L]] <- Map(c, i[keep], j[keep])
    lo <- 2L * lo
  }
  # Waves of at most 16384 tiles, so that what they hand back stays small.
  waves <- unlist(lapply(waves, function(w) {
    if (length(w) <= 16384L) list(w) else unname(split(w, ceiling(seq_along(w) / 16384L)))
  }), recursive = FALSE)
  # The first coordinate bounds every distance from below: a tile whose
  # blocks lie further apart in it than every bound of their vertices
  # holds no entry that can be kept, and is not evaluated.
  low <- vapply(blocks, function(B) min(x[B, 1L]), 0)
  high <- vapply(blocks, function(B) max(x[B, 1L]), 0)
  st <- new.env(parent = emptyenv())
  st$NB <- matrix(0L, n, q)
  st$DD <- matrix(Inf, n, q)
  if (group_min) st$M <- matrix(Inf, n, max(group))
  pairs <- 0
  progress <- tile_progress(sum(lengths(waves)))
  for (w in waves) {
    if (!length(w)) next
    thr <- st$DD[, q]
    # The largest bound in each block.
    top <- vapply(blocks, function(B) max(thr[B]), 0)
    i <- vapply(w, `[`, 0L, 1L)
    j <- vapply(w, `[`, 0L, 2L)
    far <- j > 0L & !group_min
    far[far] <- pmax(low[j[far]] - high[i[far]], low[i[far]] - high[j[far]]) >
      pmax(top[i[far]], top[j[far]]) * (1 + 1e-12)
    w <- w[!far]
    if (!is.null(progress) && any(far)) progress(amount = sum(far))
    size <- lengths(blocks)
    pairs <- pairs + sum(vapply(w, function(t) {
      a <- size[t[1L]]
      if (t[2L] == 0L) a * (a - 1) / 2 else a * size[t[2L]]
    }, 0))
    res <- run_tiles(w, nearest_tile, x = x, blocks = blocks, thr = thr, q = q,
                     group = group, group_min = group_min, progress = progress)
    merge_nearest(st, res, q)
    if (group_min) merge_group_mins(st, res)
    rm(res)
  }
  list(NB = st$NB, DD = st$DD, M = st$M, pairs = pairs)
}

# The least distances to groups in the tile results `res`, merged into st$M
# in place (the least of each vertex and group).
merge_group_mins <- function(st, res) {
  v <- unlist(lapply(res, function(r) r$mins$v))
  if (!length(v)) return(invisible())
  at <- cbind(v, unlist(lapply(res, function(r) r$mins$h)))
  d <- pmin(st$M[at], unlist(lapply(res, function(r) r$mins$d)))
  # Assigned in decreasing order, the least value of each entry comes last.
  o <- order(d, decreasing = TRUE)
  st$M[at[o, , drop = FALSE]] <- d[o]
  invisible()
}

# Up to this many groups of neighbours, the pass across groups keeps each
# vertex's least distance to every group (n * groups doubles).
max_groups <- 64L

# Merges the entries `res` (a list of tile results) into the q nearest held
# in st$NB and st$DD, in place: for each vertex met, its entries old and new
# in the order (length, vertex number), the first q kept.
merge_nearest <- function(st, res, q) {
  owner <- unlist(lapply(res, `[[`, "owner"))
  if (!length(owner)) return(invisible())
  other <- unlist(lapply(res, `[[`, "other"))
  d <- unlist(lapply(res, `[[`, "d"))
  R <- which(tabulate(owner, nrow(st$NB)) > 0L)
  oldD <- st$DD[R, , drop = FALSE]
  ok <- oldD < Inf
  own <- c(rep.int(R, q)[ok], owner)
  oth <- c(st$NB[R, , drop = FALSE][ok], other)
  d <- c(oldD[ok], d)
  o <- order(own, d, oth, method = "radix")
  own <- own[o]
  rank <- sequence(rle(own)$lengths)
  keep <- rank <= q
  at <- cbind(own[keep], rank[keep])
  st$NB[R, ] <- 0L
  st$DD[R, ] <- Inf
  st$NB[at] <- oth[o][keep]
  st$DD[at] <- d[o][keep]
  invisible()
}

# The candidate edges of the knn nearest in NB and DD, each once: a list of a
# (the smaller vertex), b (the larger) and w (the length).
candidate_edges <- function(NB, DD, knn) {
  n <- nrow(NB)
  own <- rep.int(seq_len(n), knn)
  oth <- as.vector(NB[, seq_len(knn), drop = FALSE])
  w <- as.vector(DD[, seq_len(knn), drop = FALSE])
  ok <- oth > 0L
  a <- pmin(own[ok], oth[ok])
  b <- pmax(own[ok], oth[ok])
  w <- w[ok]
  keep <- !duplicated((as.double(a) - 1) * n + b)
  list(a = a[keep], b = b[keep], w = w[keep])
}


# The bound of the edges that are not candidates, at each vertex, for the
# components `comp` of a layer: every such edge from v to a vertex outside
# v's component is at least bound(comp)[v] long.  Edges within v's group are
# at least r[v] long, edges to other groups at least rx[v]; while the whole
# group of v lies in v's component, only the latter can leave it.
# The bound of each vertex whatever the components, min(r, rx), is the
# function's attribute "reach".  With M, the least distance from each vertex
# to each group, an edge from v to group h is also at least M[v, h] long,
# and only the groups that do not lie whole in v's component count: once two
# groups are joined, the nearer no longer bounds the edges that leave.
make_bound <- function(r, rx, cc, M = NULL) {
  groups <- max(cc)
  n <- length(r)
  bound <- if (groups == 1L) function(comp) r else {
    first <- match(seq_len(groups), cc)
    if (!is.null(M)) {
      M <- pmax(M, rx)
      M[cbind(seq_len(n), cc)] <- Inf
    }
    function(comp) {
      whole <- rep.int(TRUE, groups)
      whole[cc[comp != comp[first][cc]]] <- FALSE
      if (is.null(M)) return(pmin(ifelse(whole[cc], Inf, r), rx))
      out <- ifelse(whole[cc], Inf, r)
      for (h in seq_len(groups)) {
        mh <- M[, h]
        if (whole[h]) mh[comp == comp[first[h]]] <- Inf
        out <- pmin(out, mh)
      }
      out
    }
  }
  attr(bound, "reach") <- pmin(r, rx)
  bound
}

# The k layers over the candidate edges `cand` (a, b, w, sorted by the total
# order), each the minimum spanning tree of the free edges, and the bound
# of the edges that are not candidates (make_bound()): a list of edges,
# layer, weight, and the distances evaluated by fallback scans, the edges
# certified by the cut property and the edges found by a scan, per layer.
# `layer_failed(largest, first)` raises the layer failure (grow_nearest()),
# `first()` giving the first layer.
nearest_layers <- function(x, k, cand, bound, tile, layer_failed) {
  n <- nrow(x)
  ca <- cand$a
  cb <- cand$b
  cw <- cand$w
  used <- logical(length(ca))
  ua <- ub <- integer(0)
  uw <- numeric(0)
  certified <- scanned <- integer(k)
  fallback <- 0
  # Every edge at v that is not a candidate is at least reach[v] long,
  # whatever the components.
  reach <- attr(bound, "reach")
  for (L in seq_len(k)) {
    comp <- seq_len(n)
    act <- which(!used)
    ta <- tb <- integer(0)
    tw <- numeric(0)
    while (length(roots <- which(comp == seq_len(n))) > 1L) {
      act <- act[comp[ca[act]] != comp[cb[act]]]
      # Candidates in the total order, both ends: the first time a
      # component appears is its least free candidate edge.
      ends <- as.vector(rbind(comp[ca[act]], comp[cb[act]]))
      first <- which(!duplicated(ends))
      emin <- integer(n)
      emin[ends[first]] <- act[(first + 1L) %/% 2L]
      wmin <- rep.int(Inf, n)
      wmin[ends[first]] <- cw[emin[ends[first]]]
      bv <- bound(comp)
      least <- rep.int(Inf, n)
      o <- order(bv, decreasing = TRUE)
      least[comp[o]] <- bv[o]
      sure <- wmin[roots] < least[roots]
      pc <- emin[roots]
      pc[pc == 0L] <- NA_integer_
      pa <- ca[pc]
      pb <- cb[pc]
      pw <- wmin[roots]
      pc[is.na(pc)] <- 0L
      if (any(sure)) {
        # The certain edges alone: a component that is not certain of its
        # least edge may still be joined by the certain edges of others, and
        # scans are only made in a round that has no certain edge.
        roots <- roots[sure]
        pa <- pa[sure]
        pb <- pb[sure]
        pw <- pw[sure]
        pc <- pc[sure]
        sure <- sure[sure]
      } else {
        unsure <- roots
        open <- logical(n)
        open[unsure] <- TRUE
        S <- which(open[comp] & bv <= wmin[comp] & bv < Inf)
        found <- scan_components(x, S, wmin[comp[S]], comp, ua, ub, tile, reach)
        fallback <- fallback + found$evaluated
        i <- match(found$root, roots)
        better <- found$d < pw[i] |
          (found$d == pw[i] & (found$a < pa[i] | (found$a == pa[i] & found$b < pb[i])))
        better[is.na(better)] <- TRUE
        i <- i[better]
        pa[i] <- found$a[better]
        pb[i] <- found$b[better]
        pw[i] <- found$d[better]
        # A scan finds the least candidate edge again, or a shorter edge
        # that is not a candidate.
        pc[i] <- 0L
        if (anyNA(pa)) {
          layer_failed(L - 1L, function() {
            list(edges = matrix(c(ua[seq_len(n - 1L)], ub[seq_len(n - 1L)]), ncol = 2L),
                 weight = uw[seq_len(n - 1L)])
          })
        }
      }
      key <- (as.double(pa) - 1) * n + pb
      o <- order(key, !sure)
      o <- o[!duplicated(key[o])]
      certified[L] <- certified[L] + sum(sure[o])
      scanned[L] <- scanned[L] + sum(!sure[o])
      used[pc[o][pc[o] > 0L]] <- TRUE
      ta <- c(ta, pa[o])
      tb <- c(tb, pb[o])
      tw <- c(tw, pw[o])
      comp <- merge_labels(comp, pa[o], pb[o])
    }
    ua <- c(ua, ta)
    ub <- c(ub, tb)
    uw <- c(uw, tw)
  }
  list(edges = matrix(c(ua, ub), ncol = 2L), layer = rep(seq_len(k), each = n - 1L),
       weight = uw, fallback = fallback, certified = certified, scanned = scanned)
}

# The fallback scan: for the vertices S, each with the bound thr (the length
# of its component's least candidate edge), the least free edge from S to a
# vertex outside its component (`comp`) no longer than thr, by the total
# order, without the edges of earlier layers (ua, ub).  An edge that is not
# a candidate is at least as long as the bound `reach` at both its ends, so
# only the vertices whose reach is finite and within the largest thr of a
# chunk of S are its targets.  A list of root (the component), d, a and b,
# one per component for which such an edge exists, and the number of
# distances evaluated.
scan_components <- function(x, S, thr, comp, ua, ub, tile, reach) {
  n <- nrow(x)
  none <- list(root = integer(0), d = numeric(0), a = integer(0), b = integer(0),
               evaluated = 0)
  if (!length(S)) return(none)
  bound <- rep.int(Inf, n)
  bound[S] <- thr
  # Targets in the order of the first coordinate, which bounds every
  # distance from below: each vertex of S needs only the targets within its
  # bound of it there (a window; widened by the rounding of the subtraction,
  # so that it holds every target that the routine's first term does not
  # exclude).  S goes in chunks of neighbouring vertices whose windows
  # overlap, each against the union of their windows outside its component.
  targets <- which(reach <= max(thr) & reach < Inf)
  if (!length(targets)) return(none)
  targets <- targets[order(x[targets, 1L], method = "radix")]
  tx <- x[targets, 1L]
  S <- S[order(comp[S], x[S, 1L], method = "radix")]
  x1 <- x[S, 1L]
  slack <- bound[S] * (1 + 1e-12) + 4 * .Machine$double.eps * (abs(x1) + max(abs(tx)))
  from <- findInterval(x1 - slack, tx, left.open = TRUE) + 1L
  upto <- findInterval(x1 + slack, tx)
  wanted <- from <= upto
  S <- S[wanted]
  from <- from[wanted]
  upto <- upto[wanted]
  if (!length(S)) return(none)
  # A new chunk at a new component, where the windows stop overlapping, or
  # after 256 vertices.
  cs <- comp[S]
  new <- c(TRUE, from[-1L] > cummax(upto)[-length(upto)] | cs[-1L] != cs[-length(cs)])
  chunk <- cumsum(new)
  chunk <- chunk * 1e6 + (sequence(tabulate(chunk)) - 1L) %/% min(tile, 256L)
  tasks <- list()
  evaluated <- 0
  for (i in split(seq_along(S), chunk)) {
    C <- S[i]
    span <- targets[min(from[i]):max(upto[i])]
    span <- span[comp[span] != comp[C[1L]]]
    if (!length(span)) next
    # Targets in pieces of about the chunk's size: the routine's call on the
    # chunk and a piece evaluates (|C| + piece)^2 / 2 pairs for |C| piece.
    to <- row_blocks(span, min(tile, max(128L, length(C))))
    mine <- logical(n)
    mine[C] <- TRUE
    at <- mine[ua] | mine[ub]
    used <- list(a = ua[at], b = ub[at])
    tasks <- c(tasks, lapply(to, function(t) list(S = C, to = t, used = used)))
    evaluated <- evaluated + as.double(length(C)) * length(span)
  }
  res <- run_tiles(tasks, scan_task, x = x, thr = bound, comp = comp)
  v <- unlist(lapply(res, `[[`, "owner"))
  none$evaluated <- evaluated
  if (!length(v)) return(none)
  u <- unlist(lapply(res, `[[`, "other"))
  d <- unlist(lapply(res, `[[`, "d"))
  a <- pmin(v, u)
  b <- pmax(v, u)
  root <- comp[v]
  o <- order(root, d, a, b, method = "radix")
  o <- o[!duplicated(root[o])]
  list(root = root[o], d = d[o], a = a[o], b = b[o], evaluated = evaluated)
}

# A task of the fallback scan, as a worker runs it.
scan_task <- function(task, x, thr, comp) {
  scan_tile(task, x, thr, comp, task$used)
}

# The message of kmst() when the fallback scans of the nearest build
# evaluated more distances than half the neighbour pass: the likely cause
# and the mend, in the words of the plan's vertices.  Its class,
# "zTal_fallback_message", lets a caller muffle it alone.
fallback_message <- function(cost, plan) {
  share <- cost$fallback / cost$pairs
  if (!(share > 0.5)) return(invisible())
  rows <- plan$naming$what
  over_rows <- is.null(plan$distinct)
  inform(sprintf(paste0(
    "kmst(): the layers needed fallback scans of %s distances, %s%% of the %s pairs of ",
    "the neighbour pass: the knn = %d nearest neighbours of the %s did not ",
    "reach far enough, as with clumps of %s joined by long edges%s. A larger knn ",
    "(e.g. knn = %d) lengthens the neighbour pass and shortens the scans%s."),
    big_number(cost$fallback), percent(share), big_number(cost$pairs), cost$knn, rows, rows,
    if (over_rows) ", or many equal rows" else "", 4L * cost$knn,
    if (over_rows) "; distinct = TRUE builds the graph over the distinct rows" else ""),
    plan$call, "zTal_fallback_message")
}
