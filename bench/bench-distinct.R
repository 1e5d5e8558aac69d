# Size of the graph-based two-sample tests on tied data, for each way of
# building the graph: null data sets of two samples of 50 answers to 3
# questions on a 3-point scale, drawn from one population and stacked in row
# order (the first sample, then the second), and the share of data sets in
# which each test rejects at the 5% level.
#
#   make bench TOPIC=distinct
#   ZTAL_SIM_SETS=200 Rscript bench/bench-distinct.R     # fewer data sets
#
# The tests are gTests' edge-count tests with their approximate p-values, on
# the k-MST (k = 3):
#   fixed     g.tests() on the graph over the observations, ties settled by
#             the row order (kmst(x, 3, ties = "fixed"));
#   random    the same with ties = "random";
#   distinct  g.tests_discrete() on the graph over the distinct rows
#             (kmst(x, 3, distinct = TRUE)) with group_counts(), averaged
#             ("a") and union ("u") statistics.
# Original: the edge-count statistic; generalized: the generalized one.  A
# size within 2 points of 5% is what a test that keeps its level shows in
# 1000 data sets (the binomial standard error is 0.7 points).
lib <- Sys.getenv("ZTAL_LIB", ".lib")
.libPaths(c(normalizePath(lib), .libPaths()))
suppressPackageStartupMessages(library(zTal))
if (!requireNamespace("gTests", quietly = TRUE)) {
  stop("needs gTests: Rscript tools/install-cran.R gTests")
}
sets <- as.integer(Sys.getenv("ZTAL_SIM_SETS", "1000"))
k <- 3L
cat(sprintf("# %d null data sets: 2 x 50 stacked rows, 3 items on a 3-point scale; k = %d\n",
            sets, k))

set.seed(20261217)
group <- rep(1:2, each = 50)
one_set <- function() {
  x <- matrix(sample(1:3, 300, replace = TRUE), ncol = 3)
  on_observations <- function(ties) {
    g <- kmst(x, k, ties = ties)
    r <- gTests::g.tests(as.matrix(g), 1:50, 51:100, test.type = "all")
    c(original = r$original$pval.approx, generalized = r$generalized$pval.approx)
  }
  g <- kmst(x, k, distinct = TRUE)
  r <- gTests::g.tests_discrete(as.matrix(g), group_counts(g, group), test.type = "all")
  c(fixed = on_observations("fixed"), random = on_observations("random"),
    distinct_a = c(original = r$original$pval.approx_a,
                   generalized = r$generalized$pval.approx_a),
    distinct_u = c(original = r$original$pval.approx_u,
                   generalized = r$generalized$pval.approx_u),
    K = attr(g, "n"))
}
t0 <- proc.time()[["elapsed"]]
p <- t(replicate(sets, one_set()))
K <- p[, "K"]
p <- p[, colnames(p) != "K"]
size <- colMeans(p <= 0.05)
se <- sqrt(size * (1 - size) / sets)
out <- data.frame(graph = sub("\\..*", "", names(size)), statistic = sub(".*\\.", "", names(size)),
                  rejections = sprintf("%.1f%%", 100 * size),
                  std_error = sprintf("%.1f", 100 * se), row.names = NULL)
print(out, right = FALSE)
cat(sprintf("# distinct rows per data set: %d to %d (median %g); %.0f s\n",
            min(K), max(K), stats::median(K), proc.time()[["elapsed"]] - t0))

# Time and memory follow K, not n: kmst(x, 3, distinct = TRUE) on many rows
# of 5 items on a 5-point scale (K at most 3125), and the heap's growth over
# the call (gc(reset = TRUE) first).
cat("\n# kmst(x, 3, distinct = TRUE) on n rows of 5 items on a 5-point scale\n")
for (n in c(1e4, 1e5, 1e6)) {
  x <- matrix(sample(1:5, 5 * n, replace = TRUE), ncol = 5)
  gc(reset = TRUE)
  before <- gc()[2, 2]
  s <- system.time(g <- kmst(x, 3, distinct = TRUE))[["elapsed"]]
  peak <- (gc()[2, 6] - before) * 2^20
  cat(sprintf("n = %7.0f: K = %4d, %6.2f s, heap growth %6.1f MB (x itself: %.1f MB)\n",
              n, attr(g, "n"), s, peak / 1e6, 8 * length(x) / 1e6))
}
