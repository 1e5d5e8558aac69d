# The graph-based tests of other packages fed a zTal graph, against the same
# tests building their graph themselves: the graph step alone and the whole
# call, at two sizes, and whether the results are identical.
#
#   make bench TOPIC=consumers
#   ZTAL_BENCH_SIZES=300,1000 Rscript bench/bench-consumers.R
#
# Data: two samples of n/2 observations in d = 20 coordinates (the second
# shifted by 0.2), pooled; for the discrete tests, n answers to 5 questions
# on a 5-point scale.  Each package's own graph step is what it runs or shows
# in its examples:
#   gTests        ade4::mstree(dist(z), 5) (its examples), the 5-MST
#   gTests disc.  gTests::getGraph(counts, distances of the distinct values, 5)
#   gSeg          gseg1_data()'s gseg_kmst(): ade4::mstree(dist(x), floor(sqrt(n)))
#   rgTest        rgTest::kmst(y = z, k = 5), its default graph
#   gTestsMulti   ade4::mstree(dist(z), 5) (its examples use ade4's mstree)
#   RISE          RISE(..., k = 10, rank.type = "RgMST" / "RoMST"): its graph
#                 step is the call's time less rTests.base() on its matrix
#   kerTests      med_sigma(X, Y), the median bandwidth
# against kmst() (with layers = TRUE and graph_ranks() for RISE,
# distinct = TRUE and group_counts() for the discrete test,
# sqrt(median(dist_exact(z)^2)) for the bandwidth).  Times are CPU seconds
# (user + system) of this process, medians of 3 calls (1 for calls over
# 10 s; calls under 0.2 s in batches of about 0.2 s), so that other work on
# a shared machine does not count.
source("bench/common.R")
need <- c("ade4", "gTests", "gSeg", "rgTest", "gTestsMulti", "GraphRankTest", "kerTests")
missing <- need[!vapply(need, requireNamespace, NA, quietly = TRUE)]
if (length(missing)) {
  stop("needs ", paste(missing, collapse = ", "), ": make bench-deps")
}
sizes <- as.integer(strsplit(Sys.getenv("ZTAL_BENCH_SIZES", "600,2000"), ",")[[1]])

quietly <- function(expr) {
  utils::capture.output(value <- expr)
  value
}
key <- function(e) sort((as.double(pmax(e[, 1], e[, 2])) - 1) * 1e6 + pmin(e[, 1], e[, 2]))

rows <- list()
add <- function(test, n, own_graph, our_graph, own_call, our_call, same) {
  rows[[length(rows) + 1L]] <<- data.frame(
    test = test, n = n, own_graph = own_graph, ztal_graph = our_graph,
    graph_x = own_graph / our_graph, own_call = own_call, ztal_call = our_call,
    call_x = own_call / our_call, identical = same)
}

for (n in sizes) {
  set.seed(n)
  m <- n %/% 2
  X <- matrix(rnorm(m * 20), m)
  Y <- matrix(rnorm((n - m) * 20, mean = 0.2), n - m)
  z <- rbind(X, Y)
  s1 <- seq_len(m)
  s2 <- (m + 1):n

  # gTests, two samples.
  own <- timed(function() ade4::mstree(stats::dist(z), 5))
  ours <- timed(function() kmst(z, 5))
  a <- timed(function() gTests::g.tests(ade4::mstree(stats::dist(z), 5), s1, s2, "all"))
  b <- timed(function() gTests::g.tests(as.matrix(kmst(z, 5)), s1, s2, "all"))
  add("gTests g.tests", n, own$time, ours$time, a$time, b$time,
      identical(key(own$value), key(ours$value)) && identical(a$value, b$value))

  # gTests, discrete: 5 answers on 5 points, repeated rows.
  q <- matrix(sample(1:5, n * 5, TRUE), ncol = 5)
  group <- rep(1:2, c(m, n - m))
  own <- timed(function() {
    key_q <- do.call(paste, as.data.frame(q))
    u <- !duplicated(key_q)
    # The distinct values in the order of their values, as kmst() numbers
    # them: on tied distances the order settles which equal edges are taken.
    rows_q <- q[u, , drop = FALSE]
    o <- do.call(order, as.data.frame(rows_q))
    rows_q <- rows_q[o, , drop = FALSE]
    counts <- unclass(table(factor(key_q, levels = key_q[u][o]), group))
    dimnames(counts) <- NULL
    list(E = gTests::getGraph(counts, as.matrix(stats::dist(rows_q)), 5), counts = counts)
  })
  ours <- timed(function() {
    g <- kmst(q, 5, distinct = TRUE, ties = "fixed")
    list(E = as.matrix(g), counts = group_counts(g, group))
  })
  a <- timed(function() gTests::g.tests_discrete(own$value$E, own$value$counts))
  b <- timed(function() gTests::g.tests_discrete(ours$value$E, ours$value$counts))
  add("gTests g.tests_discrete", n, own$time, ours$time, own$time + a$time,
      ours$time + b$time, identical(key(own$value$E), key(ours$value$E)) &&
        identical(a$value, b$value))

  # gSeg scan: gseg1_data() builds the floor(sqrt(n))-MST.
  kk <- floor(sqrt(n))
  own <- timed(function() gSeg::gseg_kmst(x = z))
  ours <- timed(function() kmst(z, kk))
  a <- timed(function() quietly(gSeg::gseg1_data(z, statistics = "all")))
  b <- timed(function() quietly(gSeg::gseg1(n, as.matrix(kmst(z, kk)), statistics = "all")))
  add("gSeg gseg1_data", n, own$time, ours$time, a$time, b$time,
      identical(key(own$value), key(ours$value)) &&
        identical(a$value$scanZ, b$value$scanZ) && identical(a$value$pval.appr, b$value$pval.appr))

  # rgTest.
  own <- timed(function() rgTest::kmst(y = z, k = 5))
  ours <- timed(function() kmst(z, 5))
  a <- timed(function() rgTest::rg.test(X, Y, n1 = m, n2 = n - m, k = 5, weigh.fun = rgTest::weiMax))
  b <- timed(function() rgTest::rg.test(E = as.matrix(kmst(z, 5)), n1 = m, n2 = n - m,
                                        weigh.fun = rgTest::weiMax))
  add("rgTest rg.test", n, own$time, ours$time, a$time, b$time,
      identical(key(own$value), key(ours$value)) && identical(a$value, b$value))

  # gTestsMulti, three samples.
  third <- cut(seq_len(n), 3, labels = FALSE)
  samples <- lapply(1:3, function(i) z[third == i, , drop = FALSE])
  own <- timed(function() ade4::mstree(stats::dist(z), 5))
  ours <- timed(function() kmst(z, 5))
  a <- timed(function() gTestsMulti::gtestsmulti(ade4::mstree(stats::dist(z), 5), samples))
  b <- timed(function() gTestsMulti::gtestsmulti(as.matrix(kmst(z, 5)), samples))
  add("gTestsMulti gtestsmulti", n, own$time, ours$time, a$time, b$time,
      identical(a$value, b$value))

  # RISE, by layer and by length, k = 10.
  for (type in list(c("RgMST", "layer"), c("RoMST", "length"))) {
    a <- timed(function() GraphRankTest::RISE(X, Y, k = 10, rank.type = type[1]))
    ours <- timed(function() graph_ranks(kmst(z, 10, layers = TRUE), type[2]))
    base <- timed(function() GraphRankTest::rTests.base(ours$value, s1, s2))
    add(paste("GraphRankTest RISE", type[1]), n, a$time - base$time, ours$time, a$time,
        ours$time + base$time, identical(a$value, base$value))
  }

  # kerTests: the bandwidth.
  own <- timed(function() kerTests::med_sigma(X, Y))
  ours <- timed(function() sqrt(stats::median(dist_exact(z)^2)))
  add("kerTests med_sigma", n, own$time, ours$time, NA, NA, identical(own$value, ours$value))
}

options(width = 200)
out <- do.call(rbind, rows)
num <- vapply(out, is.numeric, NA) & names(out) != "n"
out[num] <- lapply(out[num], function(v) signif(v, 3))
print(out, row.names = FALSE)
