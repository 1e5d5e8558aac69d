# The main job: distances of a data set that ships with R.
lib <- Sys.getenv("ZTAL_LIB", ".lib")
.libPaths(c(normalizePath(lib), .libPaths()))
suppressPackageStartupMessages(library(zTal))
x <- scale(as.matrix(datasets::quakes[, c("lat", "long", "depth", "mag")]))
t0 <- proc.time()[["elapsed"]]
d <- dist_exact(x)
el <- proc.time()[["elapsed"]] - t0
cat(sprintf("quakes, scaled: n = %d observations, d = %d coordinates\n", nrow(x), ncol(x)))
cat(sprintf("%d distances in %.3f s; identical to stats::dist: %s\n",
            length(d), el, identical(c(d), c(stats::dist(x)))))
print(summary(c(d)))
