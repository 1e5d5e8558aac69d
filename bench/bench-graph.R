# Neighbour lists and the triangle-based graph count against igraph and base R,
# starting from the same integer edge matrix (graph construction included).
#
#   Rscript bench/bench-graph.R            # 10^5 to 10^7 rows
#   ZTAL_BENCH_MAX_ROWS=1e6 Rscript bench/bench-graph.R
#
# Time: median of a few runs (bench::mark, garbage collection included); for
# graphs of more than 2e6 rows, one run in a fresh R process.
# Peak memory: each call once in a fresh R process that has read the edge
# matrix; the figure is the rise of the process's peak resident set size over
# its resident size just before the call (result included).
source("bench/common.R")
suppressPackageStartupMessages(library(igraph))
# Plain integer vectors from as_adj_list() instead of one vertex-sequence
# object per vertex: igraph's fastest form of the neighbour lists.
igraph_options(return.vs.es = FALSE)

max_rows <- as.numeric(Sys.getenv("ZTAL_BENCH_MAX_ROWS", "1e7"))
sizes <- c(1e5, 1e6, 1e7)
sizes <- sizes[sizes <= max_rows]

# --- graphs ------------------------------------------------------------------

# Vertex numbers shuffled and rows in random order, so that neither tool
# profits from an order that real edge lists seldom have.
shuffle <- function(e, n) {
  p <- sample.int(n)
  e <- matrix(p[e], ncol = 2L)
  e[sample.int(nrow(e)), , drop = FALSE]
}

# Uniform random simple graph with about m edges, mean degree 16.
random_graph <- function(m) {
  n <- as.integer(m / 8)
  a <- sample.int(n, 1.1 * m, TRUE)
  b <- sample.int(n, 1.1 * m, TRUE)
  keep <- a != b & !duplicated(pmin(a, b) * (n + 1) + pmax(a, b))
  keep <- which(keep)[seq_len(m)]
  list(e = cbind(a[keep], b[keep]), n = n)
}

# Random geometric graph in the unit square with about m edges, mean degree
# 20: many triangles (about a quarter of all closed paths of length 2).
geometric_graph <- function(m) {
  n <- as.integer(m / 10)
  r <- sqrt(20 / (pi * n))
  e <- as_edgelist(sample_grg(n, r), names = FALSE)
  storage.mode(e) <- "integer"
  list(e = shuffle(e, n), n = n)
}

# k-MST graph: 50 edge-disjoint MST layers over 2000 points, 99950 rows.
kmst_graph <- function() {
  n <- 2000L
  x <- matrix(runif(2 * n), n, 2)
  list(e = mst_edges(dist_exact(x), k = 50L), n = n)
}

# --- contenders ---------------------------------------------------------------

count_ztal <- function(e, n) graph_x5(e, n)
count_igraph <- function(e, n) {
  sum(count_triangles(graph_from_edgelist(e, directed = FALSE)))
}
adj_ztal <- function(e, n) neighbours(e, n)
adj_igraph <- function(e, n) as_adj_list(graph_from_edgelist(e, directed = FALSE))
# Base R, neighbours in row order: each row once in each direction.
adj_split <- function(e, n) {
  split(c(rbind(e[, 2], e[, 1])), factor(c(rbind(e[, 1], e[, 2])), levels = seq_len(n)))
}
contenders <- c("count_ztal", "count_igraph", "adj_ztal", "adj_igraph", "adj_split")

median_seconds <- function(f, e, n, runs) {
  t <- bench::mark(f(e, n), iterations = runs, check = FALSE, memory = FALSE,
                   filter_gc = FALSE, time_unit = "s")
  as.numeric(t$median)
}

# One call in a fresh R process that has read the graph from `file`: its
# elapsed seconds, the rise of the peak resident set size (MiB) over the
# resident size just before the call, and the result when it is a number.
fresh_call <- function(fun_name, file) {
  code <- sprintf('
    .libPaths(c(normalizePath(Sys.getenv("ZTAL_LIB", ".lib")), .libPaths()))
    suppressPackageStartupMessages({ library(zTal); library(igraph) })
    igraph_options(return.vs.es = FALSE)
    g <- readRDS("%s")
    f <- %s
    invisible(gc()); invisible(gc())
    kb <- function(key) {
      s <- grep(key, readLines("/proc/self/status"), value = TRUE)
      as.numeric(gsub("[^0-9]", "", s))
    }
    cat("5", file = "/proc/self/clear_refs")
    before <- kb("^VmRSS")
    t <- system.time(r <- f(g$e, g$n))[["elapsed"]]
    value <- if (is.numeric(r) && length(r) == 1L) r else NaN
    cat(t, (kb("^VmHWM") - before) / 1024, value, "\\n")',
    file, paste(deparse(get(fun_name)), collapse = "\n"))
  script <- tempfile(fileext = ".R")
  writeLines(code, script)
  on.exit(unlink(script))
  out <- system2("Rscript", script, stdout = TRUE)
  as.numeric(strsplit(trimws(out[length(out)]), " ")[[1]])
}
can_measure_peak <- file.exists("/proc/self/status") &&
  isTRUE(tryCatch({ cat("5", file = "/proc/self/clear_refs"); TRUE },
                  error = function(e) FALSE))

# --- runs ---------------------------------------------------------------------

set.seed(20261216)
cases <- c(unlist(lapply(sizes, function(m) {
  list(list(label = sprintf("random %.0e", m), make = function() random_graph(m)),
       list(label = sprintf("geometric %.0e", m), make = function() geometric_graph(m)))
}), recursive = FALSE),
list(list(label = "k-MST 1e+05", make = kmst_graph)))

rows <- list()
for (case in cases) {
  label <- case$label
  g <- case$make()
  e <- g$e
  n <- g$n
  secs <- peak <- value <- setNames(rep(NA_real_, length(contenders)), contenders)
  if (nrow(e) <= 2e6) {
    value[["count_ztal"]] <- count_ztal(e, n)
    value[["count_igraph"]] <- count_igraph(e, n)
    runs <- if (nrow(e) <= 2e5) 15L else 5L
    secs[] <- vapply(contenders, function(f) median_seconds(get(f), e, n, runs), 0)
  }
  if (can_measure_peak || is.na(secs[1])) {
    file <- tempfile(fileext = ".rds")
    saveRDS(g, file, compress = FALSE)
    for (f in contenders) {
      r <- fresh_call(f, file)
      # Large graphs: the one fresh run is the time too.
      if (is.na(secs[[f]])) secs[[f]] <- r[1]
      if (can_measure_peak) peak[[f]] <- r[2]
      if (is.na(value[[f]])) value[[f]] <- r[3]
    }
    unlink(file)
  }
  # Both counts agree on simple graphs (k-MST layers are edge-disjoint).
  stopifnot(value[["count_ztal"]] == value[["count_igraph"]])
  rows[[label]] <- data.frame(
    graph = label, rows = nrow(e), n = n, x3_triangles = value[["count_ztal"]],
    count_s = secs[["count_ztal"]], igraph_count_s = secs[["count_igraph"]],
    count_speedup = secs[["count_igraph"]] / secs[["count_ztal"]],
    adj_s = secs[["adj_ztal"]], igraph_adj_s = secs[["adj_igraph"]],
    split_s = secs[["adj_split"]],
    adj_speedup_igraph = secs[["adj_igraph"]] / secs[["adj_ztal"]],
    adj_speedup_split = secs[["adj_split"]] / secs[["adj_ztal"]],
    count_MiB = peak[1], igraph_count_MiB = peak[2],
    adj_MiB = peak[3], igraph_adj_MiB = peak[4], split_MiB = peak[5])
  rm(g, e)
  invisible(gc())
}
res <- do.call(rbind, rows)
rownames(res) <- NULL
fmt <- res
for (j in names(fmt)) {
  if (grepl("_s$", j)) fmt[[j]] <- sprintf("%.3f", fmt[[j]])
  if (grepl("speedup", j)) fmt[[j]] <- sprintf("%.1f", fmt[[j]])
  if (grepl("MiB$", j)) fmt[[j]] <- sprintf("%.0f", fmt[[j]])
}
cat("\n# Time (seconds, median) and speed-up of zTal (igraph or split time / zTal time)\n")
print(fmt[, c("graph", "rows", "n", "x3_triangles", "count_s", "igraph_count_s",
              "count_speedup", "adj_s", "igraph_adj_s", "split_s",
              "adj_speedup_igraph", "adj_speedup_split")], row.names = FALSE)
cat("\n# Peak memory of one call (MiB above the resident size before it)\n")
print(fmt[, c("graph", "count_MiB", "igraph_count_MiB", "adj_MiB", "igraph_adj_MiB",
              "split_MiB")], row.names = FALSE)
