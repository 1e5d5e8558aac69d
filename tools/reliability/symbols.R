# Visible symbols of one build: exactly R_init_zTal and the names of the
# routine table, nothing else (no C++ helper, template or inline function).
#
#   Rscript tools/reliability/symbols.R    (ZTAL_LIB names the build)
#
# The last line is "symbols: N passed, N failed".
lib <- Sys.getenv("ZTAL_LIB", ".lib")
.libPaths(c(normalizePath(lib), .libPaths()))
suppressPackageStartupMessages(library(zTal))
dll <- getLoadedDLLs()[["zTal"]]
regs <- getDLLRegisteredRoutines(dll)
so <- dll[["path"]]
want <- sort(c("R_init_zTal", names(regs$.Call)))
out <- system2(Sys.which("nm"), c("-D", "--defined-only", shQuote(so)), stdout = TRUE)
got <- sort(vapply(strsplit(trimws(out), "[[:space:]]+"), function(f) f[length(f)], ""))
other <- sum(lengths(regs[c(".C", ".Fortran", ".External")]))
cat(sprintf("%s: %d visible symbols: %s\n", so, length(got), paste(got, collapse = " ")))
problems <- character(0)
if (!identical(got, want)) {
  extra <- setdiff(got, want); missing <- setdiff(want, got)
  problems <- c(problems, sprintf("visible symbols differ: extra [%s], missing [%s]",
                                  paste(extra, collapse = " "), paste(missing, collapse = " ")))
}
if (other > 0) problems <- c(problems, sprintf("%d routines registered outside .Call", other))
if (!isFALSE(dll[["dynamicLookup"]])) problems <- c(problems, "dynamic symbol lookup is on")
for (p in problems) cat("FAIL", p, "\n")
cat(sprintf("symbols: %d passed, %d failed\n", as.integer(!length(problems)), as.integer(length(problems) > 0)))
quit(status = if (length(problems)) 1L else 0L, save = "no")
