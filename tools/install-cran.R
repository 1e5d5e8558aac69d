# Installs the CRAN packages named on the command line that are missing
# (packages that Debian does not package), from source through CRAN.  Used
# by the Makefile; their own dependencies must already be there (from
# Debian).  Into R's first library when it is writable (root), else into
# the user's library, which R puts on its path when it exists.
want <- commandArgs(trailingOnly = TRUE)
have <- function(p) requireNamespace(p, quietly = TRUE)
missing <- want[!vapply(want, have, NA)]
if (!length(missing)) quit(save = "no")
lib <- .libPaths()[1L]
if (file.access(lib, 2L) != 0L) {
  lib <- path.expand(Sys.getenv("R_LIBS_USER"))
  dir.create(lib, recursive = TRUE, showWarnings = FALSE)
  .libPaths(c(lib, .libPaths()))
}
repos <- getOption("repos")
if (is.null(repos) || identical(unname(repos["CRAN"]), "@CRAN@")) {
  repos <- c(CRAN = "https://cloud.r-project.org")
}
cat("installing from CRAN into", lib, ":", paste(missing, collapse = ", "), "\n")
utils::install.packages(missing, lib = lib, repos = repos, quiet = TRUE)
still <- missing[!vapply(missing, have, NA)]
if (length(still)) stop("could not install from CRAN: ", paste(still, collapse = ", "))
