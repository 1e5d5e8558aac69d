# The nearest-neighbour kernel at each width of its distance blocks.  The
# installed build runs the widest the processor offers; the narrower widths
# are built here from the package's sources (src/nearest with
# -DZTAL_NEAREST_MAX_LANES=4, 2, 1) and loaded beside it, as helper-mst.R
# does for the layer pass (build_source_variant()).  Returns a list of the routines (called as the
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
  dll <- build_source_variant("nearest", sprintf("ztal_nearest_lanes%d", lanes),
                              sprintf("-DZTAL_NEAREST_MAX_LANES=%d", lanes))
  if (is.character(dll)) return(dll)
  sym <- function(name) getNativeSymbolInfo(name, dll)
  list(index = function(x, leaf) .Call(sym("ztal_nearest_index"), x, nrow(x), ncol(x), leaf),
       knn = function(ix, rows, q, group, gmin) .Call(sym("ztal_nearest_knn"), ix, rows, q, group, gmin),
       fallback = function(ix, rows, comp, bound, used) {
         .Call(sym("ztal_nearest_fallback"), ix, rows, comp, bound, used)
       })
}
