# Nearest-neighbour graphs: the tests that take k-NN graphs and ranks, fed
# by knn_graph() and graph_ranks(), against the same tests building their
# own (the graph step alone and the whole call, with the memory peak of
# each); knn_graph() at large n against quitefastmst and RANN in the same
# process; and the memory of sparse ranks at large n.
#
#   make bench TOPIC=knn
#   ZTAL_BENCH_SIZES=600,2000 ZTAL_BENCH_PARTS=consumers Rscript bench/bench-knn.R
#
# Parts (ZTAL_BENCH_PARTS, default all):
#   consumers  two samples of n/2 observations in d = 10 coordinates (the
#              second shifted by 0.2) at n = ZTAL_BENCH_SIZES (default 600,
#              2000, 10000):
#                RISE "RgNN" and "RoNN", k = 10: its graph step is RISE()'s
#                  time less rTests.base() on the same matrix, against
#                  graph_ranks(knn_graph(z, 10, ties = "kept"), by);
#                RING, k = round(n^0.65): ringSeg::ring_graph(as.matrix(dist(x)),
#                  k) and ring_cpd(), against graph_ranks(..., symmetrise =
#                  "sum") and rcpd();
#                MATES, 4 Manhattan views, K = round(n^0.8), weights "rank":
#                  MATES() (its graph step: the call less MATES_test()),
#                  against knn_graph(dist(z^i, "manhattan"), K, ties = "kept");
#                gTests on the union 10-NN graph: a plain-R graph from
#                  as.matrix(dist(z)) (order() on each row), against
#                  knn_graph(z, 10).
#              A step (graph or call, own or zTal's) that would need more
#              memory than ZTAL_BENCH_MEMORY_GB (default 8) at that n, by
#              its peak per n^2 at the size before, is not run ("-"; a
#              call's peak so extrapolated in parentheses).
#   large      n = 10^5, d = 10, k = 15 (ZTAL_BENCH_LARGE_N): knn_graph(x, 15),
#              quitefastmst::knn_euclid(x, 15) on one thread
#              (omp_set_num_threads(1)) and
#              RANN::nn2(x, k = 16), interleaved, and how many of the n lists
#              agree with knn_graph()'s.
#   memory     graph_ranks(knn_graph(x, 15), sparse = TRUE) at n = 10^5: the
#              peak of R's memory (gc(reset = TRUE)) of the whole step.
# Times are CPU seconds (user + system) of this process, medians of 3
# calls (1 for calls over 10 s; calls under 0.2 s in batches of about
# 0.2 s), so that other work on a shared machine does not count; memory
# peaks are gc()'s "max used" after gc(reset = TRUE).
source("bench/common.R")
peer_lib <- Sys.getenv("ZTAL_PEER_LIB", ".lib-bench")
if (dir.exists(peer_lib)) .libPaths(c(.libPaths()[1L], normalizePath(peer_lib), .libPaths()[-1L]))
parts <- strsplit(Sys.getenv("ZTAL_BENCH_PARTS", "consumers,large,memory"), ",")[[1]]
sizes <- as.integer(strsplit(Sys.getenv("ZTAL_BENCH_SIZES", "600,2000,10000"), ",")[[1]])
budget <- as.double(Sys.getenv("ZTAL_BENCH_MEMORY_GB", "8")) * 1e9
large_n <- as.integer(Sys.getenv("ZTAL_BENCH_LARGE_N", "100000"))
standin <- exists("rows_nearest", envir = asNamespace("zTal"), inherits = FALSE)
cat(sprintf("# nearest lists: %s\n", if (standin) {
  "the simple exact pass (R/nearest-simple.R), not the native kernel"
} else "the native kernel"))

# The memory peak of f() in bytes, above what was in use before it.
peak <- function(f) {
  before <- sum(gc(reset = TRUE)[, 2])
  value <- f()
  after <- sum(gc()[, 6])
  rm(value)
  (after - before) * 2^20
}
quietly <- function(expr) {
  utils::capture.output(value <- suppressMessages(expr))
  value
}
fmt <- function(v, digits = 3) {
  ifelse(is.na(v), "-", formatC(v, digits = digits, format = "fg", flag = "#"))
}
mb <- function(b) ifelse(is.na(b), "-", sprintf("%.0f", b / 1e6))

if ("consumers" %in% parts) {
  need <- c("GraphRankTest", "ringSeg", "MATES", "gTests")
  missing <- need[!vapply(need, requireNamespace, NA, quietly = TRUE)]
  if (length(missing)) stop("needs ", paste(missing, collapse = ", "), ": make bench-deps")
  rows <- list()
  per_n2 <- list()
  # Runs `own` and `ours` (each a list of graph and call functions) at n
  # unless the own call's memory, extrapolated, passes the budget.
  # Times the own graph step and call and zTal's at n, each with its memory
  # peak, each unless its memory, extrapolated from its peak per n^2 at the
  # last size run, passes the budget (then NA, the peak so extrapolated).
  measure <- function(key, n, f) {
    per <- per_n2[[key]]
    if (!is.null(per) && per * n^2 > budget) {
      return(list(time = NA, peak = per * n^2, value = NULL))
    }
    t <- timed(f)
    p <- peak(f)
    per_n2[[key]] <<- p / n^2
    list(time = t$time, peak = p, value = t$value)
  }
  compare <- function(test, n, own_graph, our_graph, own_call, our_call, same) {
    steps <- list(og = own_graph, zg = our_graph, oc = own_call, zc = our_call)
    r <- lapply(names(steps), function(role) measure(paste(test, role), n, steps[[role]]))
    names(r) <- names(steps)
    rows[[length(rows) + 1L]] <<- data.frame(
      test = test, n = n, own_graph = r$og$time, ztal_graph = r$zg$time, own_call = r$oc$time,
      ztal_call = r$zc$time, own_mb = r$oc$peak, ztal_mb = r$zc$peak,
      own_run = !is.na(r$oc$time), ztal_run = !is.na(r$zc$time),
      identical = if (any(is.na(c(r$og$time, r$zg$time, r$oc$time, r$zc$time)))) NA else {
        same(r$og$value, r$zg$value, r$oc$value, r$zc$value)
      })
    invisible()
  }
  for (n in sizes) {
    set.seed(n)
    m <- n %/% 2
    X <- matrix(rnorm(m * 10), m)
    Y <- matrix(rnorm((n - m) * 10, mean = 0.2), n - m)
    z <- rbind(X, Y)
    s1 <- seq_len(m)
    s2 <- (m + 1):n
    cat(sprintf("# n = %d\n", n))
    both_same <- function(a, b, ca, cb) identical(unname(a), unname(b)) && identical(ca, cb)
    for (type in list(c("RgNN", "rank"), c("RoNN", "length"))) {
      test <- sprintf("RISE \"%s\", k = 10", type[1])
      rise_ranks <- function() {
        S <- -as.matrix(stats::dist(z))
        N <- nrow(S)
        diag(S) <- min(S) - 100
        R <- t(apply(S, 1, rank)) - 1
        R <- R - N + 1 + 10
        R[R < 0] <- 0
        R <- (R + t(R)) / 2
        if (type[1] == "RoNN") {
          R[(R > 0) & upper.tri(R)] <- rank(S[(R > 0) & upper.tri(R)])
          R[lower.tri(R)] <- 0
          R <- R + t(R)
        }
        R
      }
      compare(test, n, rise_ranks,
              function() graph_ranks(knn_graph(z, 10, ties = "kept"), type[2]),
              function() GraphRankTest::RISE(X, Y, k = 10, rank.type = type[1]),
              function() GraphRankTest::rTests.base(graph_ranks(knn_graph(z, 10, ties = "kept"),
                                                                type[2]), s1, s2),
              both_same)
    }
    k <- round(n^0.65)
    compare(sprintf("RING, k = round(n^0.65)"), n,
            function() ringSeg::ring_graph(as.matrix(stats::dist(z)), k),
            function() graph_ranks(knn_graph(z, k, ties = "kept"), symmetrise = "sum"),
            function() quietly(ringSeg::ring_cpd(z, k = k)),
            function() quietly(ringSeg::rcpd(graph_ranks(knn_graph(z, k, ties = "kept"),
                                                         symmetrise = "sum"))),
            both_same)
    K <- min(n - 1, round(n^0.8))
    mates_ranks <- function() {
      lapply(1:4, function(i) {
        graph_ranks(knn_graph(stats::dist(z^i, "manhattan"), K, ties = "kept"),
                    symmetrise = "sum")
      })
    }
    mates_ours <- function() {
      R_list <- mates_ranks()
      UxUy <- unlist(lapply(R_list, function(R) c(sum(R[s1, s1]), sum(R[s2, s2]))))
      MATES::MATES_test(UxUy, R_list, m, n - m)
    }
    mates_own_graph <- function() {
      # MATES()'s own views, as it builds them (weights "rank").
      lapply(1:4, function(i) {
        D <- MATES:::manhattan_dist(z^i)
        MATES:::rank_mats(max(D) - D, stats::as.dist(D), "NNG", K)
      })
    }
    compare("MATES, 4 views, K = round(n^0.8)", n, mates_own_graph, mates_ranks,
            function() MATES::MATES(X, Y, wt = "rank"), mates_ours,
            function(a, b, ca, cb) {
              isTRUE(all(mapply(function(p, q) identical(unname(p), q), a, b))) &&
                identical(ca, cb)
            })
    plain_knn <- function() {
      D <- as.matrix(stats::dist(z))
      diag(D) <- Inf
      nb <- t(apply(D, 1, function(d) order(d, seq_along(d))[1:10]))
      a <- rep(seq_len(n), 10)
      b <- as.vector(nb)
      e <- unique(cbind(pmin(a, b), pmax(a, b)))
      e[order(e[, 1], e[, 2]), ]
    }
    compare("gTests g.tests(), 10-NN", n, plain_knn, function() as.matrix(knn_graph(z, 10)),
            function() gTests::g.tests(plain_knn(), s1, s2, "all"),
            function() gTests::g.tests(as.matrix(knn_graph(z, 10)), s1, s2, "all"),
            function(a, b, ca, cb) identical(a, b) && identical(ca, cb))
  }
  out <- do.call(rbind, rows)
  cat("\n| test | n | own graph | zTal | graph faster by | own call | zTal call | ",
      "call faster by | own peak MB | zTal peak MB | identical |\n", sep = "")
  cat("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n")
  for (i in seq_len(nrow(out))) {
    r <- out[i, ]
    cat(sprintf("| %s | %d | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r$test, r$n,
                fmt(r$own_graph), fmt(r$ztal_graph), fmt(r$own_graph / r$ztal_graph, 2),
                fmt(r$own_call), fmt(r$ztal_call), fmt(r$own_call / r$ztal_call, 2),
                if (r$own_run) mb(r$own_mb) else sprintf("(%s)", mb(r$own_mb)),
                if (r$ztal_run) mb(r$ztal_mb) else sprintf("(%s)", mb(r$ztal_mb)),
                if (is.na(r$identical)) "-" else r$identical))
  }
  cat("\nWhere each call stops for memory on 24 GB, by its peak per n^2 at the largest n ",
      "run (own call; the test fed by zTal, which may still take a dense matrix):\n", sep = "")
  stop_at <- function(b) format(round(sqrt(24e9 / b), -2), big.mark = ",")
  for (test in unique(out$test)) {
    own <- per_n2[[paste(test, "oc")]]
    ours <- per_n2[[paste(test, "zc")]]
    cat(sprintf("  %s: %.1f bytes per n^2, about n = %s; fed by zTal %.1f, about n = %s\n",
                test, own, stop_at(own), ours, stop_at(ours)))
  }
}

if ("large" %in% parts) {
  need <- c("quitefastmst", "RANN")
  missing <- need[!vapply(need, requireNamespace, NA, quietly = TRUE)]
  if (length(missing)) stop("needs ", paste(missing, collapse = ", "), ": make bench-deps")
  set.seed(1)
  n <- large_n
  x <- matrix(rnorm(n * 10), n)
  threads <- quitefastmst::omp_set_num_threads(1L)
  runs <- list(
    knn_graph = function() knn_graph(x, 15, form = "directed"),
    quitefastmst = function() quitefastmst::knn_euclid(x, 15L),
    RANN = function() RANN::nn2(x, k = 16L))
  times <- list()
  values <- list()
  # Interleaved: one call of each in turn, three rounds.
  for (round in 1:3) for (nm in names(runs)) {
    r <- cpu(runs[[nm]])
    times[[nm]] <- c(times[[nm]], r$time)
    values[[nm]] <- r$value
  }
  ours <- matrix(as.matrix(values$knn_graph)[, 2], ncol = 15, byrow = TRUE)
  agree <- function(nb) sum(rowSums(ours == nb) == 15)
  cat(sprintf("\n| n = %d, d = 10, k = 15 | CPU s (median of 3) | lists equal to knn_graph()'s |\n", n))
  cat("|---|---:|---:|\n")
  cat(sprintf("| knn_graph(x, 15)%s | %s | |\n", if (standin) " (simple exact pass)" else "",
              fmt(stats::median(times$knn_graph))))
  cat(sprintf("| quitefastmst::knn_euclid(x, 15), one thread | %s | %d |\n",
              fmt(stats::median(times$quitefastmst)), agree(values$quitefastmst$nn.index)))
  cat(sprintf("| RANN::nn2(x, k = 16) | %s | %d |\n", fmt(stats::median(times$RANN)),
              agree(values$RANN$nn.idx[, -1])))
  cat(sprintf("knn_graph() / knn_euclid(): %.2f\n",
              stats::median(times$knn_graph) / stats::median(times$quitefastmst)))
}

if ("memory" %in% parts) {
  set.seed(2)
  n <- large_n
  x <- matrix(rnorm(n * 10), n)
  p <- peak(function() graph_ranks(knn_graph(x, 15), sparse = TRUE))
  cat(sprintf("\ngraph_ranks(knn_graph(x, 15), sparse = TRUE), n = %d, d = 10: peak %s MB\n",
              n, mb(p)))
}
