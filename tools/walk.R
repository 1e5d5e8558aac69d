# The walk of one call through the package's R files: every function of the
# namespace that the call enters, in order, by the file that defines it
# (R/*.R of the checkout), and the stays (runs of entries in one file).
#
#   Rscript tools/walk.R 'kmst(matrix(rnorm(3000), 1000), 5, build = "neighbours")'
#
# Prints one line per stay (file, the functions entered there) and ends
# with "walk: S stays in F files".  A file entered again after another is a
# second stay: a walk that reads one way visits each file once.  Uses the
# package installed in ./.lib (ZTAL_LIB) and the checkout's R/ for the
# files; the expression is evaluated with set.seed(1) in the global
# environment, its value and output dropped.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 1L) stop("usage: Rscript tools/walk.R 'EXPRESSION'")
lib <- Sys.getenv("ZTAL_LIB", ".lib")
if (dir.exists(lib)) .libPaths(c(normalizePath(lib), .libPaths()))
suppressPackageStartupMessages(library(zTal))
ns <- asNamespace("zTal")
# Pictures go to a device that writes nothing.
grDevices::pdf(NULL)

# The file of each top-level function definition of R/.
files <- list.files("R", pattern = "[.]R$", full.names = TRUE)
where <- character(0)
for (f in files) {
  for (e in as.list(parse(f, keep.source = FALSE))) {
    if (is.call(e) && (identical(e[[1]], as.name("<-")) || identical(e[[1]], as.name("="))) &&
        is.call(e[[3]]) && identical(e[[3]][[1]], as.name("function"))) {
      where[[as.character(e[[2]])]] <- basename(f)
    }
  }
}

entered <- character(0)
log_entry <- function(name) entered[[length(entered) + 1L]] <<- name
traced <- intersect(names(where), ls(ns, all.names = TRUE))
traced <- traced[vapply(traced, function(f) is.function(get(f, ns)), NA)]
# trace() takes the name of its first argument as given: do.call() hands it
# the value.
for (f in traced) {
  suppressMessages(do.call(trace, list(f, tracer = bquote(log_entry(.(f))), where = ns,
                                       print = FALSE), quote = TRUE))
}
set.seed(1)
failed <- NULL
invisible(utils::capture.output(suppressMessages(
  tryCatch(for (e in parse(text = args[1])) eval(e, globalenv()), error = function(e) failed <<- e))))
if (!is.null(failed)) cat("the expression raised:", conditionMessage(failed), "\n")
for (f in traced) suppressMessages(do.call(untrace, list(f, where = ns)))

file_of <- where[entered]
stay <- cumsum(c(TRUE, file_of[-1L] != file_of[-length(file_of)]))
for (s in unique(stay)) {
  at <- which(stay == s)
  cat(sprintf("%-18s %s\n", file_of[at[1L]], paste(unique(entered[at]), collapse = ", ")))
}
cat(sprintf("walk: %d stays in %d files\n", max(stay), length(unique(file_of))))
