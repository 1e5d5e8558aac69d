# The nearest-neighbour kernel (library zTalNearest) against plain-R
# oracles (helper-oracles.R): exact lists by (distance, row number), the
# pass across groups with group minima, the fallback's least free edge, and
# lists from dist vectors; at every width of its distance blocks, and in
# pieces on any plan.

# Data sets whose lists are hard to get right: ties (rounded values and a
# lattice), repeated rows, one coordinate, separated clusters, values whose
# distances overflow to Inf, values whose squares underflow, signed zeros,
# and a high dimension, where the bounds of the tree skip nothing.
kernel_sets <- local({
  sets <- NULL
  function() {
    if (is.null(sets)) {
      set.seed(36)
      sets <<- list(
        gauss = matrix(rnorm(300 * 5), 300),
        ties = round(matrix(rnorm(200 * 2), 200), 1),
        lattice = as.matrix(expand.grid(1:9, 1:9, 1:3)) + 0,
        repeats = matrix(rnorm(40 * 3), 40)[sample.int(40, 250, TRUE), ],
        line = matrix(round(rexp(180), 2), 180),
        clusters = matrix(rnorm(240 * 4), 240) + 30 * matrix(rnorm(16), 4)[rep_len(1:4, 240), ],
        huge = matrix(sample(c(-1, 1), 300, TRUE) * runif(300, 0.5, 1) * 1e154, 150),
        tiny = matrix(rnorm(150 * 3) * 1e-160, 150),
        zeros = matrix(sample(c(0, -0, 1, -1, 0.5), 160 * 3, TRUE), 160),
        wide = matrix(rnorm(130 * 40), 130))
    }
    sets
  }
})

# The kernel's lists through an index with leaves of `leaf` rows (deep
# trees for small leaves), or through the package's default.
kernel_lists <- function(x, q, rows = NULL, group = NULL, group_min = FALSE, leaf = NULL) {
  if (is.null(leaf)) return(zTal:::nearest_query(zTal:::nearest_index(x), q, rows, group, group_min))
  ix <- call_routine("ztal_nearest_index", x, nrow(x), ncol(x), as.integer(leaf))
  out <- call_routine("ztal_nearest_knn", ix, if (!is.null(rows)) as.integer(rows), as.integer(q),
                      group, group_min)
  list(NB = out[[1]], DD = out[[2]], M = out[[4]])
}

# The index with its element i replaced by f() of it.
within_index <- function(ix, i, f) {
  ix[[i]] <- f(ix[[i]])
  ix
}

expect_lists <- function(got, want, what) {
  expect_identical(got$NB, want$NB, info = what)
  expect_identical(got$DD, want$DD, info = what)
}

test_that("the lists are the exact nearest by (distance, row), with no repeated neighbour", {
  sets <- kernel_sets()
  expect_true(any(is.infinite(ref_dist_matrix(sets$huge))))
  expect_true(any(duplicated(ref_dist_matrix(sets$tiny)[lower.tri(diag(150))])))
  for (name in names(sets)) {
    x <- sets[[name]]
    n <- nrow(x)
    D <- ref_dist_matrix(x)
    expect_identical(D[lower.tri(D)], as.vector(dist_exact(x)), info = name)
    for (q in c(1L, 7L, n - 1L)) {
      want <- ref_nearest(D, q)
      got <- zTal:::nearest_lists(x, q)
      expect_lists(got, want, sprintf("%s, q = %d", name, q))
      expect_false(any(got$NB == seq_len(n)), info = name)
      expect_false(any(apply(got$NB, 1, anyDuplicated) > 0), info = name)
      expect_lists(kernel_lists(x, q, leaf = 1), want, sprintf("%s, q = %d, leaf 1", name, q))
    }
    rows <- c(sample.int(n, 25), 3L, 3L)
    expect_lists(kernel_lists(x, 5L, rows, leaf = 4), ref_nearest(D, 5L, rows),
                 sprintf("%s, some rows", name))
    expect_lists(zTal:::nearest_lists(x, 5L, rows), ref_nearest(D, 5L, rows),
                 sprintf("%s, some rows", name))
  }
})

test_that("groups leave out the pairs within a group, and their minima are exact", {
  sets <- kernel_sets()
  for (name in c("clusters", "ties", "repeats", "huge", "wide")) {
    x <- sets[[name]]
    n <- nrow(x)
    D <- ref_dist_matrix(x)
    # Labels that follow the clusters where there are clusters, a label
    # without rows (3), and a group of one row.
    group <- if (name == "clusters") rep_len(c(1L, 2L, 4L, 5L), n) else sample(c(1L, 2L, 4L), n, TRUE)
    group[n] <- 6L
    for (leaf in list(NULL, 2)) {
      got <- kernel_lists(x, 6L, NULL, group, TRUE, leaf)
      what <- sprintf("%s, leaf %s", name, format(leaf))
      expect_lists(got, ref_nearest(D, 6L, group = group), what)
      expect_identical(got$M, ref_group_min(D, seq_len(n), group), info = what)
    }
    # Fewer rows outside a group than q (rows 4 to 10 have three): the rest
    # is 0 and Inf.
    two <- rep(1L, n)
    two[1:3] <- 2L
    got <- kernel_lists(x, 5L, 1:10, two)
    expect_lists(got, ref_nearest(D, 5L, 1:10, two), name)
    expect_identical(got$NB[4, 4:5], c(0L, 0L))
  }
})

test_that("the fallback finds the least free edge to another component within the bound", {
  sets <- kernel_sets()
  for (name in c("gauss", "ties", "repeats", "huge", "zeros", "wide")) {
    x <- sets[[name]]
    n <- nrow(x)
    D <- ref_dist_matrix(x)
    index <- zTal:::nearest_index(x)
    comp <- sample(c(1L, 2L, 3L, 7L), n, TRUE)
    rows <- sample.int(n, 60)
    # Bounds: none, a median distance, some negative, some at a distance
    # exactly (where the edge still qualifies).
    bound <- c(rep(Inf, 15), rep(stats::median(D), 15), rep(-1, 5), D[cbind(rows[36:60], 1L)])
    used <- cbind(sample.int(n, 300, TRUE), sample.int(n, 300, TRUE))
    used <- used[used[, 1] != used[, 2], ]
    # The nearest free edge of some queries used up.
    near <- ref_free_edge(D, rows, comp, bound)
    used <- rbind(used, cbind(rows[near$other > 0], near$other[near$other > 0])[1:20, ])
    for (u in list(NULL, used)) {
      want <- ref_free_edge(D, rows, comp, bound, u)
      got <- zTal:::nearest_free_edge(index, rows, comp, bound, u)
      expect_identical(got[c("other", "dist")], want, info = name)
    }
  }
})

test_that("the candidate edges are the lists' edges once each, in the order of edges, with their groups", {
  sets <- kernel_sets()
  for (name in c("gauss", "ties", "repeats", "lattice", "clusters", "zeros", "huge")) {
    x <- sets[[name]]
    n <- nrow(x)
    index <- zTal:::nearest_index(x)
    for (knn in c(1L, 3L, 9L)) {
      lists <- list(zTal:::nearest_query(index, knn + 1L))
      got <- zTal:::candidate_edges(lists, knn)
      expect_identical(got, ref_candidates(lists, knn), info = paste(name, knn))
      # A second list, across the groups, as the build adds it; rows
      # without neighbours there (0) give no edge.
      group <- if (max(got$group) > 1L) got$group else rep_len(1:3, n)
      lists[[2]] <- zTal:::nearest_query(index, knn, group = group)[c("NB", "DD")]
      lists[[2]]$NB[1:5, ] <- 0L
      lists[[2]]$DD[1:5, ] <- Inf
      expect_identical(zTal:::candidate_edges(lists, knn), ref_candidates(lists, knn),
                       info = paste(name, knn, "two lists"))
    }
  }
  # A row listed by every other (a hub) and a row listed by none.
  NB <- cbind(c(2L, rep(1L, 99)), c(3L, rep(0L, 99)))
  DD <- cbind(c(1, 1:99), c(2, rep(Inf, 99)))
  lists <- list(list(NB = NB, DD = DD))
  expect_identical(zTal:::candidate_edges(lists, 2L), ref_candidates(lists, 2L))
  # Misshaped lists are refused with the routine's message.
  bad <- function(NB, DD = matrix(1, nrow(NB), ncol(NB)), knn = 1L) {
    expect_error(call_routine("ztal_nearest_candidates", list(NB), list(DD), knn),
                 zTal:::nearest_messages$input, fixed = TRUE)
  }
  bad(matrix(c(2L, 3L, 4L), 3))                       # a row out of range
  bad(matrix(c(2L, 2L, 1L), 3))                       # a row listing itself
  bad(matrix(c(2L, 1L, 1L), 3), matrix(c(1, NaN, 1), 3))
  bad(matrix(c(2L, 1L, 1L), 3), matrix(c(1, -1, 1), 3))
  bad(matrix(c(2L, 1L, 1L), 3), matrix(c(1, 2, 1), 3)) # one edge, two lengths
  bad(matrix(c(2L, 1L, 1L), 3), knn = 2L)             # fewer columns than knn
  bad(matrix(c(2, 1, 1), 3))                          # rows not integer
  expect_error(call_routine("ztal_nearest_candidates", list(matrix(2L, 1)), list(), 1L),
               zTal:::nearest_messages$input, fixed = TRUE)
})

test_that("the layers stay exact where distances overflow and rows get more of their nearest", {
  # The routine alone (kmst() refuses data whose distances overflow): rows
  # at both ends of the doubles, whose distances to each other and to the
  # rest are Inf, and whole numbers with many repeats; two nearest each,
  # so that the late layers use the candidates up and rows get more of
  # their nearest, the next of them at infinite length.
  x <- matrix(c(rep(-1.5e308, 6), rep(1.5e308, 7), c(2, -1, 0, 0, 1, 0, 2, 0, 0, 1, 0, -1, 2, -2, 1)),
              ncol = 1)
  n <- nrow(x)
  D <- ref_dist_matrix(x)
  index <- zTal:::nearest_index(x, 4L)
  pass <- zTal:::nearest_query(index, 3L)
  cand <- zTal:::candidate_edges(list(pass[c("NB", "DD")]), 2L)
  k <- 10L
  # The 3rd nearest bounds the other edges at a row; where it is Inf the
  # largest double does (+Inf would say that every edge at the row is a
  # candidate).
  r <- pmin(pass$DD[, 3L], .Machine$double.xmax)
  out <- .Call(zTal:::ztal_nearest_layers$address, index, cand$a, cand$b, cand$w, r,
               rep(Inf, n), rep(1L, n), NULL, k)
  oracle <- ref_kruskal_layers(D[lower.tri(D)], n, k)
  expect_gt(out[[8L]], 0L)
  expect_identical(out[[4L]], length(oracle))
  for (j in seq_len(min(out[[4L]], length(oracle)))) {
    e <- cbind(out[[1L]], out[[2L]])[(j - 1L) * (n - 1L) + seq_len(n - 1L), ]
    expect_identical(sorted_edges(e), sorted_edges(oracle[[j]]), info = j)
  }
})

test_that("lists from a dist vector sort each row of the dissimilarity by (value, row)", {
  set.seed(37)
  x <- matrix(rpois(120 * 6, 2), 120)
  # Bray-Curtis-like dissimilarities, with ties and zeros (equal rows).
  bc <- as.matrix(stats::dist(x, "manhattan")) / outer(rowSums(x), rowSums(x), "+")
  bc[is.nan(bc)] <- 0
  for (d in list(stats::as.dist(bc), dist_exact(round(x / 3)), as.vector(stats::dist(x)))) {
    D <- as.matrix(if (inherits(d, "dist")) d else as_dist(d))
    for (q in c(1L, 6L, 119L)) {
      expect_lists(zTal:::dist_nearest(d, q), ref_nearest(D, q), sprintf("q = %d", q))
    }
    rows <- c(120L, 1L, sample.int(120, 30))
    expect_lists(zTal:::dist_nearest(d, 4L, rows), ref_nearest(D, 4L, rows), "rows")
  }
  expect_error(call_routine("ztal_nearest_dist", c(1, NaN, 2), 3L, 1L, NULL),
               zTal:::nearest_messages$dist, fixed = TRUE)
})

for (lanes in c(8L, 4L, 2L, 1L)) {
  test_that(sprintf("the %d-lane distance blocks give the same lists, bit for bit", lanes), {
    paths <- nearest_width_paths(lanes)
    if (is.character(paths)) skip(paths)
    sets <- kernel_sets()
    for (name in names(sets)) {
      x <- sets[[name]]
      n <- nrow(x)
      group <- rep_len(1:3, n)
      comp <- rep_len(1:5, n)
      for (leaf in c(1L, 64L)) {
        mine <- call_routine("ztal_nearest_index", x, n, ncol(x), leaf)
        theirs <- paths$index(x, leaf)
        expect_identical(theirs, mine, info = name)
        for (q in c(3L, n - 1L)) {
          expect_identical(paths$knn(mine, NULL, q, NULL, FALSE),
                           call_routine("ztal_nearest_knn", mine, NULL, q, NULL, FALSE),
                           info = sprintf("%s, leaf %d, q = %d", name, leaf, q))
        }
        expect_identical(paths$knn(mine, NULL, 4L, group, TRUE),
                         call_routine("ztal_nearest_knn", mine, NULL, 4L, group, TRUE), info = name)
        bound <- rep(c(Inf, 1, 0), length.out = n)
        expect_identical(paths$fallback(mine, seq_len(n), comp, bound, NULL),
                         call_routine("ztal_nearest_fallback", mine, seq_len(n), comp, bound, NULL),
                         info = name)
      }
    }
  })
}

test_that("pieces, plans and workers give identical lists", {
  set.seed(38)
  x <- matrix(rnorm(6000 * 3), 6000)
  x[1:500, ] <- x[501:1000, ]
  whole <- kernel_lists(x, 9L, leaf = 64)
  expect_gt(length(zTal:::split_pieces(6000)), 1L)
  got <- zTal:::nearest_lists(x, 9L)
  expect_lists(got, whole, "sequential pieces")
  rows <- sample.int(6000, 5000)
  part <- zTal:::nearest_lists(x, 9L, rows)
  expect_identical(part$NB, whole$NB[rows, ])
  expect_identical(part$DD, whole$DD[rows, ])
  skip_if_not_installed("future")
  skip_if_not_installed("future.apply")
  old <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(old), add = TRUE)
  expect_lists(zTal:::nearest_lists(x, 9L), whole, "two workers")
  index <- zTal:::nearest_index(x)
  comp <- rep_len(1:4, 6000)
  edge <- zTal:::nearest_free_edge(index, rows, comp, rep(Inf, 5000))
  future::plan(future::sequential)
  expect_identical(edge, zTal:::nearest_free_edge(index, rows, comp, rep(Inf, 5000))[names(edge)])
})

test_that("progress moves during the pass wherever progressr is enabled", {
  skip_if_not_installed("progressr")
  old <- options(progressr.enable = TRUE)
  on.exit(options(old))
  x <- matrix(rnorm(20000 * 2), 20000)
  steps <- 0
  withCallingHandlers(zTal:::nearest_lists(x, 3L), progression = function(cond) {
    if (identical(cond$type, "update")) steps <<- steps + 1
  })
  expect_gte(steps, length(zTal:::split_pieces(20000)))
})

test_that("an index that is not one the kernel builds is refused", {
  x <- matrix(rnorm(400 * 2), 400)
  ix <- call_routine("ztal_nearest_index", x, 400L, 2L, 8L)
  knn <- function(i) call_routine("ztal_nearest_knn", i, NULL, 3L, NULL, FALSE)
  expect_identical(knn(ix)[1:2], unname(ref_nearest(ref_dist_matrix(x), 3L)))
  bad <- list(
    perm = within_index(ix, 1, function(p) replace(p, 2, p[1])),
    coordinate = within_index(ix, 2, function(v) replace(v, 7, 1e3)),
    nonfinite = within_index(ix, 2, function(v) replace(v, 1, NaN)),
    box = within_index(ix, 4, function(b) replace(b, 1, b[1] + 1e-9)),
    child = within_index(ix, 3, function(v) replace(v, 3, 1L)),
    least = within_index(ix, 3, function(v) replace(v, 4, 5L)),
    leaf = within_index(ix, 3, function(v) replace(v, 3, -1L)),
    shape = ix[1:3],
    type = within_index(ix, 1, as.double))
  for (nm in names(bad)) {
    expect_error(knn(bad[[nm]]), zTal:::nearest_messages$index, fixed = TRUE, info = nm)
  }
  expect_error(call_routine("ztal_nearest_index", c(x[-1], NA), 400L, 2L, 8L),
               zTal:::nearest_messages$finite, fixed = TRUE)
  expect_error(call_routine("ztal_nearest_knn", ix, NULL, 400L, NULL, FALSE),
               zTal:::nearest_messages$input, fixed = TRUE)
  expect_error(call_routine("ztal_nearest_knn", ix, 401L, 3L, NULL, FALSE),
               zTal:::nearest_messages$input, fixed = TRUE)
})

test_that("library zTalNearest is reached through its registered symbols only", {
  counts <- c(ztal_nearest_index = 4L, ztal_nearest_knn = 5L, ztal_nearest_fallback = 5L,
              ztal_nearest_dist = 4L, ztal_nearest_layers = 9L,
              ztal_nearest_candidates = 3L)
  regs <- getDLLRegisteredRoutines("zTalNearest")$.Call
  expect_setequal(names(regs), names(counts))
  for (nm in names(counts)) expect_equal(routine(nm)$numParameters, counts[[nm]], info = nm)
  expect_error(.Call("ztal_nearest_dist", c(1, 2, 3), 3L, 1L, NULL, PACKAGE = "zTalNearest"),
               "not available")
  expect_false(getLoadedDLLs()[["zTalNearest"]][["dynamicLookup"]])
  skip_on_os(c("mac", "windows", "solaris"))
  nm <- Sys.which("nm")
  skip_if(!nzchar(nm), "nm is not available")
  so <- getLoadedDLLs()[["zTalNearest"]][["path"]]
  out <- system2(nm, c("-D", "--defined-only", shQuote(so)), stdout = TRUE)
  syms <- sort(vapply(strsplit(trimws(out), "[[:space:]]+"), function(f) f[length(f)], ""))
  expect_equal(syms, sort(c("R_init_zTalNearest", names(counts))))
})
