# Size of gSeg's change-point scans for discrete data, gseg1_discrete(), on
# the graph over the distinct values (kmst(x, k, distinct = TRUE), k =
# floor(sqrt(K)) for its K vertices), with the default approximate p-values
# and with permutation p-values.  Null sequences of n = 200 observations in
# time order, drawn from one distribution, of two kinds:
#   likert   3 questions answered on a 3-point scale (K at most 27);
#   poisson  one Poisson(3) count.
# The share of sequences in which each scan rejects at the 5% level: original
# (ori), weighted, max-type and generalized statistics, averaged (_a) and
# union (_u) forms.  A test that keeps its level rejects in 5%; with m
# sequences the binomial standard error is sqrt(0.05 * 0.95 / m).
#
#   make bench TOPIC=gseg-size
#   ZTAL_SIM_SETS=400 ZTAL_SIM_MINUTES=60 ZTAL_SIM_KINDS=likert Rscript bench/bench-gseg-size.R
#
# Each sequence takes about 4 s on one core (the permutation p-values, B =
# 200, are most of it).  The run stops after ZTAL_SIM_SETS sequences per kind
# or ZTAL_SIM_MINUTES minutes, whichever comes first, and reports how many it
# ran; ZTAL_SIM_OUT names a file (.rds) to keep the p-values of every
# sequence in, so that runs of several processes (one per kind) can be
# pooled: ZTAL_SIM_FROM names such files (comma-separated) to report on
# instead of running.  Sequence i of a kind draws its data from seed
# 20261218 + i, so runs are reproducible and pooled runs of one kind must
# start at other sequences (ZTAL_SIM_FIRST).
lib <- Sys.getenv("ZTAL_LIB", ".lib")
.libPaths(c(normalizePath(lib), .libPaths()))
suppressPackageStartupMessages(library(zTal))
if (!requireNamespace("gSeg", quietly = TRUE)) {
  stop("needs gSeg: Rscript tools/install-cran.R gSeg")
}
sets <- as.integer(Sys.getenv("ZTAL_SIM_SETS", "1000"))
minutes <- as.numeric(Sys.getenv("ZTAL_SIM_MINUTES", "60"))
kinds <- strsplit(Sys.getenv("ZTAL_SIM_KINDS", "likert,poisson"), ",")[[1]]
first <- as.integer(Sys.getenv("ZTAL_SIM_FIRST", "1"))
out_file <- Sys.getenv("ZTAL_SIM_OUT", "")
n <- 200L
B <- 200L

draw <- list(
  likert = function() matrix(sample(1:3, 3 * n, replace = TRUE), ncol = 3),
  poisson = function() rpois(n, 3))

# The p-values of one null sequence, approximate and by permutation.
one_sequence <- function(kind, i) {
  set.seed(20261218 + i)
  x <- draw[[kind]]()
  K <- nrow(unique(as.matrix(x)))
  g <- kmst(x, floor(sqrt(K)), distinct = TRUE)
  scan <- function(...) {
    invisible(utils::capture.output(
      r <- gSeg::gseg1_discrete(n, as.matrix(g), attr(g, "vertex"), statistics = "all", ...)))
    r
  }
  appr <- unlist(scan()$pval.appr)
  perm <- vapply(scan(pval.appr = FALSE, pval.perm = TRUE, B = B)$pval.perm,
                 function(s) s$pval, 0)
  c(K = K, k = attr(g, "k"), approximate = appr, permutation = perm)
}

t0 <- proc.time()[["elapsed"]]
from <- Sys.getenv("ZTAL_SIM_FROM", "")
p <- list()
if (nzchar(from)) {
  for (f in strsplit(from, ",")[[1]]) {
    got <- readRDS(f)
    for (kind in names(got)) p[[kind]] <- rbind(p[[kind]], got[[kind]])
  }
} else {
  done <- setNames(rep(0L, length(kinds)), kinds)
  i <- first - 1L
  while (any(done < sets) && proc.time()[["elapsed"]] - t0 < 60 * minutes) {
    i <- i + 1L
    for (kind in kinds[done < sets]) {
      p[[kind]] <- rbind(p[[kind]], one_sequence(kind, i))
      done[kind] <- done[kind] + 1L
    }
    if (nzchar(out_file)) saveRDS(p, out_file)
  }
}
elapsed <- proc.time()[["elapsed"]] - t0

size_table <- function(p) {
  rows <- lapply(names(p), function(kind) {
    r <- p[[kind]]
    pv <- r[, !(colnames(r) %in% c("K", "k")), drop = FALSE]
    size <- colMeans(pv <= 0.05)
    data.frame(data = kind, sequences = nrow(r),
               p_values = sub("\\..*", "", names(size)),
               statistic = sub("^[^.]*\\.", "", names(size)),
               rejections = sprintf("%.1f%%", 100 * size),
               std_error = sprintf("%.1f", 100 * sqrt(size * (1 - size) / nrow(r))),
               row.names = NULL)
  })
  do.call(rbind, rows)
}
cat(sprintf("# gseg1_discrete(), n = %d, B = %d permutations; %s; %.0f s\n", n, B,
            paste(sprintf("%s: %d sequences, K %d to %d, k %d to %d", names(p),
                          vapply(p, nrow, 0L),
                          vapply(p, function(r) as.integer(min(r[, "K"])), 0L),
                          vapply(p, function(r) as.integer(max(r[, "K"])), 0L),
                          vapply(p, function(r) as.integer(min(r[, "k"])), 0L),
                          vapply(p, function(r) as.integer(max(r[, "k"])), 0L)),
                  collapse = "; "), elapsed))
print(size_table(p), right = FALSE)

# The same as a Markdown table: a row per statistic, a column per kind of
# data and of p-value.
wide <- size_table(p)
stats <- unique(wide$statistic)
columns <- unique(paste(wide$data, wide$p_values))
cat("\n| statistic |", paste(columns, collapse = " | "), "|\n")
cat("|---|", paste(rep("---:", length(columns)), collapse = "|"), "|\n", sep = "")
for (s in stats) {
  at <- wide[wide$statistic == s, ]
  cat("|", s, "|", paste(at$rejections[match(columns, paste(at$data, at$p_values))],
                          collapse = " | "), "|\n")
}
