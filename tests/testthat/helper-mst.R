# Shapes and measures for the k-MST tests (the oracles are in
# helper-oracles.R).

# Edges as ztal_mst_exact returns them: smaller endpoint first, rows ordered
# by the larger then the smaller endpoint, an integer matrix with no
# attribute but its dimensions.  Duplicates are kept, so that a set of layers
# that is not edge-disjoint cannot pass for one that is.
sorted_edges <- function(e) {
  e <- cbind(pmin(e[, 1], e[, 2]), pmax(e[, 1], e[, 2]))
  e <- e[order(e[, 2], e[, 1]), , drop = FALSE]
  storage.mode(e) <- "integer"
  dimnames(e) <- NULL
  e
}

layer_edges <- function(layers) {
  if (is.null(layers)) return(NULL)
  sorted_edges(do.call(rbind, layers))
}

# The 0/1 adjacency matrix that ztal_mst_matrix returns for an edge matrix.
edges_to_adjacency <- function(e, n) {
  a <- matrix(0, n, n)
  a[e] <- 1
  a[e[, 2:1, drop = FALSE]] <- 1
  a
}

# The full symmetric matrix of a dist vector, with `diagonal` on the diagonal.
dist_to_matrix <- function(d, n, diagonal = 0) {
  m <- matrix(0, n, n)
  m[lower.tri(m)] <- d
  m <- m + t(m)
  diag(m) <- diagonal
  m
}

# The message of the error that `expr` raises, or NA when it raises none.
error_text <- function(expr) {
  tryCatch({
    force(expr)
    NA_character_
  }, error = function(e) conditionMessage(e))
}

# The layer failure's message, from the table by which the R layer recognises
# the routines' messages (test-routines.R holds the table to the routines).
layer_failure_text <- zTal:::routine_messages$mst_layers

# A "dist" object around values in dist layout, the way the R functions take
# distances: the mend that their refusal of a bare vector names.
as_dist <- function(v) {
  n <- round((1 + sqrt(1 + 8 * length(v))) / 2)
  stopifnot(n * (n - 1) / 2 == length(v))
  structure(v, Size = as.integer(n), class = "dist")
}

# The peak of R's vector heap, in bytes, while `f()` runs, over what was in
# use before: gc() counts every vector the call allocates, R_alloc scratch
# of the routines included, and the count does not depend on timing.
heap_peak <- function(f) {
  before <- gc(reset = TRUE)["Vcells", "used"]
  f()
  (gc()["Vcells", "max used"] - before) * 8
}

# The sizes in bytes of the vectors of at least `at_least` bytes that `f()`
# allocates, in order, as R's memory profiler records them: a copy shows
# whether or not a collection happened to free other memory first.
large_allocations <- function(f, at_least) {
  out <- tempfile()
  on.exit(unlink(out))
  utils::Rprofmem(out, threshold = at_least)
  tryCatch(f(), finally = utils::Rprofmem(NULL))
  rec <- grep("^[0-9]+ :", readLines(out), value = TRUE)
  as.numeric(sub(" :.*", "", rec))
}

# The layer builder at each width of its relax-and-select pass, and over
# each working matrix.  The installed build runs the widest pass the
# processor offers, over the codes where they suit the input; the narrower
# widths are built here from the package's sources (ztal_mst_exact and
# ztal_mst_matrix with -DZTAL_MST_MAX_LANES=8, 4, 2, 1) and loaded beside it,
# with the matrix as the package chooses it (`matrix` "auto"), or fixed to
# codes (-DZTAL_MST_CODES) or doubles (-DZTAL_MST_DOUBLES) for every input.
# Returns a list of routines, or a string saying why that width cannot run
# here (which the tests report as a skip).
mst_pass_paths <- local({
  built <- list()
  function(lanes, matrix = "auto") {
    key <- paste(lanes, matrix)
    if (!is.null(built[[key]])) return(built[[key]])
    built[[key]] <<- build_mst_pass(lanes, matrix)
    built[[key]]
  }
})

# Why a pass of `lanes` lanes cannot run on this processor, or "".
mst_pass_missing <- function(lanes) {
  arch <- R.version$arch
  x86 <- arch %in% c("x86_64", "amd64")
  info <- tryCatch(readLines("/proc/cpuinfo", warn = FALSE), error = function(e) character(0))
  line <- grep("^(flags|Features)", info, value = TRUE)
  flags <- if (length(line)) strsplit(sub("^[^:]*:", "", line[1]), "[[:space:]]+")[[1]] else character(0)
  if (lanes == 8 && !(x86 && "avx512f" %in% flags))
    return("the 8-lane pass needs AVX-512F on x86-64, which this processor does not report")
  if (lanes == 4 && !(x86 && "avx" %in% flags))
    return("the 4-lane pass needs AVX on x86-64, which this processor does not report")
  if (lanes == 2 && !(x86 || arch %in% c("aarch64", "arm64")))
    return("the 2-lane pass needs SSE2 (x86-64) or NEON (arm64)")
  if (.Platform$OS.type == "windows" && lanes > 2)
    return("on Windows the builder runs the 2-lane pass at most")
  ""
}

build_mst_pass <- function(lanes, matrix = "auto") {
  missing <- mst_pass_missing(lanes)
  if (nzchar(missing)) return(missing)
  fixed <- switch(matrix, auto = "", codes = " -DZTAL_MST_CODES", doubles = " -DZTAL_MST_DOUBLES")
  dll <- build_source_variant("mst", sprintf("ztal_mst_lanes%d%s", lanes, matrix),
                              sprintf("-DZTAL_MST_MAX_LANES=%d%s", lanes, fixed))
  if (is.character(dll)) return(dll)
  sym <- function(name) getNativeSymbolInfo(name, dll)
  list(exact = function(d, n, k) .Call(sym("ztal_mst_exact"), d, n, k),
       matrix = function(w, n, k) .Call(sym("ztal_mst_matrix"), w, n, k))
}

# The sources of src/SUBDIR built into the library NAME with the
# preprocessor flags `cppflags`, in a copy of the package's src/ (so that
# their includes of other folders resolve), and loaded beside the installed
# package: its DLLInfo, or a string saying why it cannot be built here.
build_source_variant <- function(subdir, name, cppflags) {
  src <- normalizePath(file.path("..", "..", "src"), mustWork = FALSE)
  if (!dir.exists(file.path(src, subdir)))
    return("the package sources are not beside the tests (an installed copy is being checked)")
  dir <- file.path(tempdir(), "ztal-source-variants")
  if (!dir.exists(dir)) {
    dir.create(dir)
    file.copy(src, dir, recursive = TRUE)
  }
  home <- file.path(dir, "src", subdir)
  sources <- list.files(home, "\\.cpp$")
  unlink(file.path(home, sub("\\.cpp$", ".o", sources)))
  so <- paste0(name, .Platform$dynlib.ext)
  owd <- setwd(home)
  on.exit(setwd(owd))
  out <- system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "-o", so, sources),
                 env = sprintf("PKG_CPPFLAGS='%s'", cppflags), stdout = TRUE, stderr = TRUE)
  if (!file.exists(so)) stop("could not build ", name, " (", cppflags, "):\n",
                             paste(out, collapse = "\n"))
  dyn.load(file.path(home, so))
}
