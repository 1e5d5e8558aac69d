# Visible symbols of one build: in each of the package's libraries (zTal and
# the nearest-neighbour kernel zTalNearest) exactly its init routine
# (R_init_ and the library's name) and the names of its routine table,
# nothing else (no C++ helper, template or inline function); nothing
# registered outside .Call; dynamic lookup off.
#
#   Rscript tools/reliability/symbols.R    (ZTAL_LIB names the build)
#
# The last line is "symbols: N passed, N failed" (N counts libraries).
lib <- Sys.getenv("ZTAL_LIB", ".lib")
.libPaths(c(normalizePath(lib), .libPaths()))
suppressPackageStartupMessages(library(zTal))
passed <- 0L
failed <- 0L
for (name in c("zTal", "zTalNearest")) {
  dll <- getLoadedDLLs()[[name]]
  regs <- getDLLRegisteredRoutines(dll)
  so <- dll[["path"]]
  want <- sort(c(paste0("R_init_", name), names(regs$.Call)))
  out <- system2(Sys.which("nm"), c("-D", "--defined-only", shQuote(so)), stdout = TRUE)
  got <- sort(vapply(strsplit(trimws(out), "[[:space:]]+"), function(f) f[length(f)], ""))
  other <- sum(lengths(regs[c(".C", ".Fortran", ".External")]))
  cat(sprintf("%s: %d visible symbols: %s\n", so, length(got), paste(got, collapse = " ")))
  problems <- character(0)
  if (!length(regs$.Call)) problems <- c(problems, "no .Call routines registered")
  if (!identical(got, want)) {
    extra <- setdiff(got, want); missing <- setdiff(want, got)
    problems <- c(problems, sprintf("visible symbols differ: extra [%s], missing [%s]",
                                    paste(extra, collapse = " "), paste(missing, collapse = " ")))
  }
  if (other > 0) problems <- c(problems, sprintf("%d routines registered outside .Call", other))
  if (!isFALSE(dll[["dynamicLookup"]])) problems <- c(problems, "dynamic symbol lookup is on")
  for (p in problems) cat("FAIL", name, p, "\n")
  if (length(problems)) failed <- failed + 1L else passed <- passed + 1L
}
cat(sprintf("symbols: %d passed, %d failed\n", passed, failed))
quit(status = if (failed) 1L else 0L, save = "no")
