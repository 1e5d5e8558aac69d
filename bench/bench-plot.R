# The pictures at large n: plot(g, x, col = groups), plot(g, x) and
# print(autoplot(g, x, col = groups)) onto a 7 x 5 inch PNG at 100 dpi, for
# two stacked samples in two dimensions (the second shifted by one) and the
# 3-MST at n = 1,500, 4,000 (dense build) and 50,000 (neighbours build).
# Each figure is timed in a fresh R process (the median of three calls), the
# processes of the two versions taking turns, three rounds, so that both
# see the same machine; the medians are shown.  ZTAL_BENCH_BASE=<git ref>
# (make bench TOPIC=plot BASE=<ref>) adds the package as built from that
# commit, installed into a temporary library.
source("bench/common.R")
sizes <- c(1500, 4000, 50000)
rounds <- 3L

# The graphs and data, built once.
data_file <- tempfile(fileext = ".rds")
set.seed(1)
cases <- lapply(sizes, function(n) {
  x <- cbind(stats::rnorm(n) + rep(0:1, each = n / 2), stats::rnorm(n))
  build <- if (n > 10000) "neighbours" else "dense"
  list(n = n, x = x, groups = rep(c("first", "second"), each = n / 2),
       g = kmst(x, 3, build = build))
})
saveRDS(cases, data_file)

# The package of a git commit, installed into a temporary library.
install_at <- function(ref) {
  dir <- tempfile("base")
  dir.create(dir)
  tar <- file.path(dir, "pkg.tar")
  if (system2("git", c("archive", "-o", shQuote(tar), shQuote(ref))) != 0)
    stop("git archive of ", ref, " failed")
  utils::untar(tar, exdir = file.path(dir, "src"))
  lib <- file.path(dir, "lib")
  dir.create(lib)
  if (system2("R", c("CMD", "INSTALL", "--no-multiarch", paste0("--library=", lib),
                     shQuote(file.path(dir, "src"))), stdout = FALSE, stderr = FALSE) != 0)
    stop("the package of ", ref, " did not install")
  lib
}

# One timing process: the three pictures of case i with the package in
# `lib`, each the median of three calls, in seconds.
child <- tempfile(fileext = ".R")
writeLines(c(
  "args <- commandArgs(TRUE)",
  ".libPaths(c(args[1], .libPaths()))",
  "suppressPackageStartupMessages(library(zTal))",
  "cs <- readRDS(args[2])[[as.integer(args[3])]]",
  "file <- tempfile(fileext = '.png')",
  "time <- function(draw) median(vapply(1:3, function(i) {",
  "  grDevices::png(file, 7, 5, units = 'in', res = 100)",
  "  on.exit(grDevices::dev.off())",
  "  suppressMessages(system.time(draw())[['elapsed']])",
  "}, 0))",
  "out <- c(groups = time(function() plot(cs$g, cs$x, col = cs$groups)),",
  "         plain = time(function() plot(cs$g, cs$x)),",
  "         autoplot = if (requireNamespace('ggplot2', quietly = TRUE))",
  "           time(function() print(ggplot2::autoplot(cs$g, cs$x, col = cs$groups))) else NA)",
  "cat(out, '\\n')"), child)

libs <- c(now = normalizePath(lib))
base <- Sys.getenv("ZTAL_BENCH_BASE")
if (nzchar(base)) libs <- c(before = install_at(base), libs)
runs <- list()
for (round in seq_len(rounds)) for (i in seq_along(cases)) for (v in names(libs)) {
  out <- system2("Rscript", c(child, shQuote(libs[[v]]), shQuote(data_file), i), stdout = TRUE)
  runs[[length(runs) + 1L]] <- data.frame(version = v, n = sizes[i], rbind(scan(text = out, quiet = TRUE)))
}
runs <- do.call(rbind, runs)
names(runs)[3:5] <- c("groups", "plain", "autoplot")
table <- aggregate(cbind(groups, plain, autoplot) ~ version + n, runs, median)
table <- table[order(table$n, table$version != "before"), ]
cat(sprintf("%-7s %7s %12s %12s %12s\n", "version", "n", "plot(col=)", "plot()", "autoplot()"))
for (r in seq_len(nrow(table))) {
  cat(sprintf("%-7s %7d %11.3fs %11.3fs %11.3fs\n", table$version[r], table$n[r],
              table$groups[r], table$plain[r], table$autoplot[r]))
}
