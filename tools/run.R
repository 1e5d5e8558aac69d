# The main job: the whole zTal chain on one data set.
#
#   Rscript tools/run.R [DATA.csv] [K] [OUT.png]
#
# Without a file it uses R's `quakes` data (1000 earthquakes near Fiji:
# latitude, longitude, depth, magnitude).  The observations are scaled, then
# taken through distances, k minimum spanning tree layers, neighbour lists
# and the triangle-based count; a report is printed and the k-MST graph is
# drawn over the first two principal components with the package's plot().
args <- commandArgs(trailingOnly = TRUE)
data_file <- if (length(args) >= 1 && nzchar(args[1])) args[1] else ""
k_arg <- if (length(args) >= 2 && nzchar(args[2])) args[2] else "2"
out_png <- if (length(args) >= 3 && nzchar(args[3])) args[3] else "kmst.png"

lib <- Sys.getenv("ZTAL_LIB", ".lib")
if (dir.exists(lib)) .libPaths(c(normalizePath(lib), .libPaths()))
suppressPackageStartupMessages(library(zTal))

fail <- function(...) {
  cat("zTal: ", ..., "\n", sep = "", file = stderr())
  quit(status = 1, save = "no")
}

k <- suppressWarnings(as.integer(k_arg))
if (is.na(k) || as.character(k) != trimws(k_arg)) fail("K must be a whole number, not '", k_arg, "'")

if (nzchar(data_file)) {
  if (!file.exists(data_file)) fail("no such file: ", data_file)
  raw <- tryCatch(utils::read.csv(data_file, check.names = FALSE),
                  error = function(e) fail("cannot read ", data_file, " as CSV: ", conditionMessage(e)))
  numeric_cols <- vapply(raw, is.numeric, logical(1))
  if (!any(numeric_cols)) fail(data_file, " has no numeric column")
  if (any(!numeric_cols)) {
    cat(sprintf("ignoring non-numeric column(s): %s\n",
                paste(names(raw)[!numeric_cols], collapse = ", ")))
  }
  raw <- raw[numeric_cols]
  incomplete <- !stats::complete.cases(raw)
  if (any(incomplete)) {
    cat(sprintf("dropping %d row(s) with missing values\n", sum(incomplete)))
    raw <- raw[!incomplete, , drop = FALSE]
  }
  if (nrow(raw) < 2) fail(data_file, " needs at least two complete rows")
  label <- basename(data_file)
} else {
  raw <- datasets::quakes[c("lat", "long", "depth", "mag")]
  label <- "quakes"
}

# Scale; a constant column has no spread to scale by and is left centred.
x <- as.matrix(raw)
sds <- apply(x, 2, stats::sd)
x <- scale(x, center = TRUE, scale = ifelse(sds > 0, sds, 1))
n <- nrow(x)

timed <- function(expr) {
  t0 <- proc.time()[["elapsed"]]
  value <- expr
  list(value = value, seconds = proc.time()[["elapsed"]] - t0)
}
step <- function(what, expr) {
  tryCatch(timed(expr), error = function(e) fail(what, ": ", conditionMessage(e)))
}

s_dist <- step("distances", dist_exact(x))
s_mst <- step("k-MST", mst_edges(s_dist$value, k = k, ties = "fixed"))
s_nb <- step("neighbour lists", neighbours(s_mst$value, n))
s_x5 <- step("graph count", graph_x5(s_mst$value, n))

edges <- s_mst$value
deg <- lengths(s_nb$value)
x5 <- s_x5$value

cat(sprintf("data          %s, scaled: n = %d observations, d = %d coordinates\n", label, n, ncol(x)))
cat(sprintf("k             %d edge-disjoint minimum spanning tree layers\n", k))
cat(sprintf("edges         %d (k * (n - 1) = %d)\n", nrow(edges), k * (n - 1)))
cat(sprintf("degree        min %d, median %g, mean %.2f, max %d\n",
            min(deg), stats::median(deg), mean(deg), max(deg)))
cat(sprintf("graph count   %s (three times %s triangles)\n",
            format(x5, big.mark = ","), format(x5 / 3, big.mark = ",")))
cat("time (s)      distances  k-MST  neighbours  count\n")
cat(sprintf("              %9.3f %6.3f %11.3f %6.3f\n",
            s_dist$seconds, s_mst$seconds, s_nb$seconds, s_x5$seconds))

# The picture, by the package's plot() method: the graph over the first two
# principal components of the scaled observations, the first layer (the
# minimum spanning tree, found again from the distances) set apart.
grDevices::png(out_png, width = 1400, height = 1050, res = 150)
op <- graphics::par(mar = c(4, 4, 3, 1))
plot(edges, x, d = s_dist$value,
     main = sprintf("%s: %d-MST graph, n = %d, %d edges", label, k, n, nrow(edges)))
graphics::par(op)
invisible(grDevices::dev.off())
cat(sprintf("picture       %s\n", out_png))
