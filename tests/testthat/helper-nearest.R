# The nearest-neighbour kernel at each width of its distance blocks.  The
# installed build runs the widest the processor offers; the narrower widths
# are built here from the package's sources (src/nearest with
# -DZTAL_NEAREST_MAX_LANES=4, 2, 1) and loaded beside it, as helper-mst.R
# does for the layer pass.  Returns a list of the routines (called as the
# package calls its own), or a string saying why that width cannot run here
# (which the tests report as a skip).
nearest_width_paths <- local({
  built <- list()
  function(lanes) {
    key <- as.character(lanes)
    if (is.null(built[[key]])) built[[key]] <<- build_nearest_width(lanes)
    built[[key]]
  }
})

build_nearest_width <- function(lanes) {
  missing <- mst_pass_missing(lanes)
  if (nzchar(missing)) return(sub("pass", "kernel", missing))
  src <- normalizePath(file.path("..", "..", "src"), mustWork = FALSE)
  if (!file.exists(file.path(src, "nearest", "search.cpp")))
    return("the package sources are not beside the tests (an installed copy is being checked)")
  dir <- file.path(tempdir(), "ztal-nearest-widths")
  if (!dir.exists(dir)) {
    dir.create(dir)
    file.copy(src, dir, recursive = TRUE)
  }
  home <- file.path(dir, "src", "nearest")
  sources <- list.files(home, "\\.cpp$")
  unlink(file.path(home, sub("\\.cpp$", ".o", sources)))
  so <- sprintf("ztal_nearest_lanes%d%s", lanes, .Platform$dynlib.ext)
  owd <- setwd(home)
  on.exit(setwd(owd))
  out <- system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "-o", so, sources),
                 env = sprintf("PKG_CPPFLAGS='-DZTAL_NEAREST_MAX_LANES=%d'", lanes),
                 stdout = TRUE, stderr = TRUE)
  if (!file.exists(so)) stop("could not build the ", lanes, "-lane nearest kernel:\n",
                             paste(out, collapse = "\n"))
  dll <- dyn.load(file.path(home, so))
  sym <- function(name) getNativeSymbolInfo(name, dll)
  list(index = function(x, leaf) .Call(sym("ztal_nearest_index"), x, nrow(x), ncol(x), leaf),
       knn = function(ix, rows, q, group, gmin) .Call(sym("ztal_nearest_knn"), ix, rows, q, group, gmin),
       fallback = function(ix, rows, comp, bound, used) {
         .Call(sym("ztal_nearest_fallback"), ix, rows, comp, bound, used)
       })
}
