# The two-sample tests on a graph at the scale of the graph: edge_count_test()
# and rank_test() against gTests' g.tests() and GraphRankTest's
# rTests.base() where those run, and against the plain-R computation in
# doubles (the tests' oracles, one edge at a time) everywhere.
#
#   make bench TOPIC=graph-tests
#   ZTAL_BENCH_SIZES=10000,100000 Rscript bench/bench-graph-tests.R
#
# Data: two samples of N/2 observations in d = 5 coordinates, the second
# shifted by 0.1, and their 5-MST, built once per N with
# kmst(x, 5, build = "neighbours") up to ZTAL_BENCH_BUILD_MAX observations
# (200,000 by default: about 3 minutes there on a busy machine; the dense
# build would need 8 N^2 bytes); above it a synthetic graph of the same
# size, five random spanning trees (each vertex of a random order joined to
# a random earlier one) with repeated edges dropped, as the statistics'
# cost depends only on the numbers of edges and vertices.  The rank matrix
# is graph_ranks(g, by = "length", sparse = TRUE) (by layer on the synthetic
# graph, whose edges have no lengths).  g.tests() runs below N = 29,300,
# where its integer products do not yet overflow, and rTests.base() below
# ZTAL_BENCH_DENSE_MAX = 10,000 (its dense matrix takes 8 N^2 bytes).
# Times are medians of 3 calls (1 for the plain-R and consumers' calls over
# 10 s) in seconds of elapsed time, one process, sequential future plan;
# memory is the peak of R's heap during one call, from gc().
source("bench/common.R")
source("tests/testthat/helper-oracles.R")
sizes <- as.numeric(strsplit(Sys.getenv("ZTAL_BENCH_SIZES", "1e4,2.5e4,1e5,2e5,1e6"), ",")[[1]])
build_max <- as.numeric(Sys.getenv("ZTAL_BENCH_BUILD_MAX", "2e5"))
dense_max <- as.numeric(Sys.getenv("ZTAL_BENCH_DENSE_MAX", "1e4"))
perm <- 100L
have <- function(p) requireNamespace(p, quietly = TRUE)

seconds <- function(f, times = 3L) {
  first <- system.time(value <- f())[["elapsed"]]
  if (first > 10 || times == 1L) return(list(time = first, value = value))
  rest <- vapply(seq_len(times - 1L), function(i) system.time(f())[["elapsed"]], 0)
  list(time = stats::median(c(first, rest)), value = value)
}
peak_mb <- function(f) {
  before <- gc(reset = TRUE)["Vcells", "used"]
  f()
  (gc()["Vcells", "max used"] - before) * 8 / 1e6
}
as_consumer <- function(x) {
  x <- unclass(x)
  attributes(x) <- list(names = names(x))
  x
}
synthetic_5mst <- function(N) {
  trees <- lapply(1:5, function(l) {
    o <- sample.int(N)
    parent <- o[1 + floor(stats::runif(N - 1) * seq_len(N - 1))]
    cbind(pmin(o[-1L], parent), pmax(o[-1L], parent))
  })
  e <- do.call(rbind, trees)
  e[!duplicated(e[, 1] * as.double(N) + e[, 2]), ]
}

rows <- list()
for (N in sizes) {
  set.seed(N)
  m <- N %/% 2
  groups <- rep(c("x", "y"), c(m, N - m))
  built <- N <= build_max
  t_build <- if (built) {
    x <- rbind(matrix(rnorm(m * 5), m), matrix(rnorm((N - m) * 5, mean = 0.1), N - m))
    system.time(g <- suppressMessages(kmst(x, 5, build = "neighbours")))[["elapsed"]]
  } else {
    g <- synthetic_5mst(N)
    NA_real_
  }
  E <- as.matrix(g)
  cat(sprintf("# N = %.0f: %s, %d edges%s\n", N, if (built) "5-MST" else "synthetic 5-MST-sized graph",
              nrow(E), if (built) sprintf(", built in %.0f s", t_build) else ""))

  ours <- seconds(function() edge_count_test(g, groups))
  mem <- peak_mb(function() edge_count_test(g, groups))
  set.seed(1)
  ours_perm <- seconds(function() edge_count_test(g, groups, perm = perm), 1L)
  plain <- seconds(function() ref_edge_count(E, seq_len(m), N), 1L)
  same_plain <- identical(as_consumer(ours$value), plain$value)
  peer <- NA_real_
  same_peer <- NA
  if (N < 29300 && have("gTests")) {
    own <- seconds(function() gTests::g.tests(E, seq_len(m), (m + 1):N), 1L)
    peer <- own$time
    same_peer <- identical(as_consumer(ours$value), own$value)
  }
  rows[[length(rows) + 1L]] <- data.frame(
    test = "edge_count_test", N = N, edges = nrow(E), ztal = ours$time,
    ztal_perm100 = ours_perm$time, peak_MB = mem, plain_R = plain$time,
    identical_plain = same_plain, consumer = peer, identical_consumer = same_peer)

  R <- if (inherits(g, "kmst")) graph_ranks(g, by = "length", sparse = TRUE) else
    Matrix::sparseMatrix(i = E[, 1], j = E[, 2], x = rep(c(5, 4, 3, 2, 1), length.out = nrow(E)),
                         dims = c(N, N), symmetric = TRUE)
  ours <- seconds(function() rank_test(R, groups))
  mem <- peak_mb(function() rank_test(R, groups))
  set.seed(1)
  ours_perm <- seconds(function() rank_test(R, groups, perm = perm), 1L)
  t3 <- Matrix::mat2triplet(R)
  plain <- seconds(function() {
    ref_rise(c(t3$i, t3$j), c(t3$j, t3$i), c(t3$x, t3$x), N, seq_len(m))
  }, 1L)
  same_plain <- identical(as_consumer(ours$value), plain$value)
  peer <- NA_real_
  same_peer <- NA
  if (N <= dense_max && have("GraphRankTest")) {
    dense <- as.matrix(R)
    own <- seconds(function() GraphRankTest::rTests.base(dense, seq_len(m), (m + 1):N), 1L)
    peer <- own$time
    same_peer <- identical(as_consumer(ours$value), own$value) &&
      identical(as_consumer(rank_test(dense, groups)), own$value)
    rm(dense)
  }
  rows[[length(rows) + 1L]] <- data.frame(
    test = "rank_test", N = N, edges = nrow(E), ztal = ours$time,
    ztal_perm100 = ours_perm$time, peak_MB = mem, plain_R = plain$time,
    identical_plain = same_plain, consumer = peer, identical_consumer = same_peer)
  rm(g, E, R)
  invisible(gc())
}
out <- do.call(rbind, rows)
out <- out[order(out$test, out$N), ]
print(format(out, digits = 3), row.names = FALSE)
