# The walk of one call through the package's R files: every function of the
# namespace that the call enters, in order, by the file that defines it
# (R/*.R of the checkout), the stays (runs of entries in one file), and the
# calls between files.
#
#   Rscript tools/walk.R 'kmst(matrix(rnorm(3000), 1000), 5, build = "neighbours")'
#
# Prints one line per stay (file, the functions entered there), then each
# pair of files one calls the other (caller -> callee, with how many
# calls), and ends with "walk: S stays in F files; C calls between files, B
# of them back along a cycle".  A file entered again after another is a
# second stay; a call is back along a cycle when its callee's file also
# calls, through other files or straight, the caller's: a walk that reads
# one way has none.  Uses the package installed in ./.lib (ZTAL_LIB) and the
# checkout's R/ for the files; the expression is evaluated with
# set.seed(1) in the global environment, its value and output dropped.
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
callers <- character(0)
# The function entered and the package function that called it: the frame
# of each function entered is kept with its name, and the caller is the
# nearest entered frame among the frame's parents (sys.parents(): the frame
# a call was made from, also where a promise that starts the call is made,
# not where it is forced).  `env` is the entered function's environment.
frames <- list()
log_entry <- function(name, env) {
  n <- sys.nframe()
  here <- 0L
  # The first frame of that environment is the function's own (the tracer is
  # evaluated in it again further up).
  for (i in seq_len(n - 1L)) if (identical(sys.frame(i), env)) {
    here <- i
    break
  }
  parents <- sys.parents()
  up <- if (here > 0L) parents[here] else 0L
  caller <- ""
  while (up > 0L) {
    got <- frames[[as.character(up)]]
    if (!is.null(got) && identical(got$env, sys.frame(up))) {
      caller <- got$name
      break
    }
    up <- parents[up]
  }
  entered[[length(entered) + 1L]] <<- name
  callers[[length(callers) + 1L]] <<- caller
  frames[[as.character(here)]] <<- list(name = name, env = env)
}
traced <- intersect(names(where), ls(ns, all.names = TRUE))
traced <- traced[vapply(traced, function(f) is.function(get(f, ns)), NA)]
# trace() takes the name of its first argument as given: do.call() hands it
# the value.
for (f in traced) {
  suppressMessages(do.call(trace, list(f, tracer = bquote(log_entry(.(f), environment())), where = ns,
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
from <- unname(where[callers])
to <- unname(file_of)
across <- !is.na(from) & from != to
pairs <- table(paste(from[across], "->", to[across]))
# Files that reach one another, through other files or straight.
files_seen <- unique(c(from[across], to[across]))
reach <- matrix(FALSE, length(files_seen), length(files_seen),
                dimnames = list(files_seen, files_seen))
reach[cbind(from[across], to[across])] <- TRUE
for (f in files_seen) reach <- reach | (reach[, f] %o% reach[f, ] > 0)
back <- 0
for (pr in names(pairs)) {
  ends <- strsplit(pr, " -> ", fixed = TRUE)[[1L]]
  cyc <- reach[ends[2L], ends[1L]]
  if (cyc) back <- back + 1
  cat(sprintf("  %s (%d)%s\n", pr, pairs[[pr]], if (cyc) "  <- on a cycle" else ""))
}
cat(sprintf("walk: %d stays in %d files; %d calls between files, %d of them on a cycle\n",
            max(stay), length(unique(file_of)), length(pairs), back))
