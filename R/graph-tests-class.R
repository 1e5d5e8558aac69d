# The results of edge_count_test() and rank_test(): the lists of gTests'
# g.tests() or g.tests_discrete() and of GraphRankTest's rTests.base(),
# element for element and name for name, so that code written for them
# keeps working, with a class for print() and as.data.frame() and what the
# table needs in attributes: the samples' names and sizes ("samples"), the
# graph's vertices and edges ("graph"), the number of permutations ("perm")
# and for the edge-count tests kappa and, over distinct values, the number
# of observations ("observations").

new_graph_test <- function(r, class, s, n, edges, perm, more = list()) {
  attr(r, "samples") <- stats::setNames(s$sizes, s$levels)
  attr(r, "graph") <- c(vertices = n, edges = edges)
  attr(r, "perm") <- perm
  for (a in names(more)) attr(r, a) <- more[[a]]
  class(r) <- class
  r
}

# The tests as a table: one row per statistic (and, over distinct values,
# per averaged and union form), its value and p-values.
as.data.frame.edge_count_test <- function(x, row.names = NULL, optional = FALSE, ...) {
  forms <- if (is.null(x[[1L]]$test.statistic)) c(averaged = "_a", union = "_u") else c(" " = "")
  rows <- expand.grid(form = names(forms), test = names(x), stringsAsFactors = FALSE)
  take <- function(part) {
    mapply(function(t, f) or_else(x[[t]][[paste0(part, forms[[f]])]], NA_real_),
           rows$test, rows$form, USE.NAMES = FALSE)
  }
  out <- data.frame(test = rows$test, statistic = take("test.statistic"),
                    pval.approx = take("pval.approx"), stringsAsFactors = FALSE)
  if (length(forms) > 1L) out <- cbind(out[1L], form = rows$form, out[-1L])
  if (attr(x, "perm") > 0L) out$pval.perm <- take("pval.perm")
  if (!is.null(row.names)) row.names(out) <- row.names
  out
}

as.data.frame.rank_test <- function(x, row.names = NULL, optional = FALSE, ...) {
  out <- data.frame(test = "RISE", statistic = x$test.statistic,
                    pval.approx = x$pval.approx, stringsAsFactors = FALSE)
  if (attr(x, "perm") > 0L) out$pval.perm <- x$pval.perm
  if (!is.null(row.names)) row.names(out) <- row.names
  out
}

print.edge_count_test <- function(x, digits = 4, ...) {
  graph <- attr(x, "graph")
  observations <- attr(x, "observations")
  cat(sprintf("Edge-count tests%s on a graph of %s and %s\n",
              if (is.null(observations)) "" else " for discrete data",
              if (is.null(observations)) counted(graph[["vertices"]], "vertex", "vertices") else
                sprintf("%d distinct values of %d observations", graph[["vertices"]],
                        observations),
              counted(graph[["edges"]], "edge")))
  samples_line(x)
  table_lines(as.data.frame(x), digits, attr(x, "perm"))
  if ("maxtype" %in% names(x)) cat(sprintf("maxtype: kappa = %s\n", format(attr(x, "kappa"))))
  invisible(x)
}

print.rank_test <- function(x, digits = 4, ...) {
  graph <- attr(x, "graph")
  cat(sprintf("Rank test (RISE) on a rank matrix of %s and %s\n",
              counted(graph[["vertices"]], "vertex", "vertices"),
              counted(graph[["edges"]], "ranked pair")))
  samples_line(x)
  table_lines(as.data.frame(x), digits, attr(x, "perm"))
  invisible(x)
}

samples_line <- function(x) {
  s <- attr(x, "samples")
  cat(sprintf("samples: %s (%d, the first) and %s (%d)\n",
              encodeString(names(s)[1L], quote = "\""), s[[1L]],
              encodeString(names(s)[2L], quote = "\""), s[[2L]]))
}

# The table of statistics and p-values, numbers to `digits` significant
# digits, the permutation p-values with their number of permutations.
table_lines <- function(d, digits, perm) {
  num <- vapply(d, is.numeric, NA)
  d[num] <- lapply(d[num], function(v) format(v, digits = digits))
  if (perm > 0L) names(d)[names(d) == "pval.perm"] <- sprintf("pval.perm (%d)", perm)
  names(d)[names(d) %in% c("test", "form")] <- ""
  print(d, row.names = FALSE, right = TRUE)
}
