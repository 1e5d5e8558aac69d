# Builds the benchmark peers that Debian does not package (Rfast,
# parallelDist, and the k-nearest-neighbour engines quitefastmst and nabor,
# with their CRAN-only dependencies) from CRAN into a library
# inside the checkout, .lib-bench by default; their other dependencies come
# from Debian (the Makefile's BENCH_DEPS).  Does nothing when they are there.
# Never part of `make test`.
lib <- Sys.getenv("ZTAL_PEER_LIB", ".lib-bench")
dir.create(lib, showWarnings = FALSE)
.libPaths(c(normalizePath(lib), .libPaths()))
want <- c("Rfast", "parallelDist", "quitefastmst", "nabor")
missing <- want[!vapply(want, requireNamespace, logical(1), quietly = TRUE)]
if (length(missing)) {
  cat("building from CRAN into", lib, ":", paste(missing, collapse = ", "),
      "(several minutes, once)\n")
  repos <- getOption("repos")
  if (is.null(repos) || identical(unname(repos["CRAN"]), "@CRAN@"))
    repos <- c(CRAN = "https://cloud.r-project.org")
  utils::install.packages(missing, lib = lib, repos = repos, quiet = TRUE,
                          Ncpus = max(1L, parallel::detectCores() %/% 2L))
  still <- want[!vapply(want, requireNamespace, logical(1), quietly = TRUE)]
  if (length(still)) stop("could not build: ", paste(still, collapse = ", "))
}
