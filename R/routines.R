# The calls of the compiled routines.  The routines refuse bad input with
# fixed messages; the R layer recognises them by this table, and refused_by()
# turns a refusal into one that names the offending values and comes from the
# user's call.

# The fixed messages of the six routines, word for word: the R layer
# recognises a routine's refusal by them, and the tests and the reliability
# tools read them from here (zTal:::routine_messages).
routine_messages <- list(
  dist_input  = "Invalid finite distance input",
  dist_finite = "Distance fast path requires finite data",
  mst_input   = "Invalid prototype MST input",
  mst_len     = "Invalid dist length",
  mst_mlen    = "Invalid matrix distance length",
  mst_nonfin  = "NA/NaN/Inf in foreign function call (arg 1)",
  mst_layers  = paste("The graph constructor could not produce `k` complete",
                      "edge-disjoint MST layers; set a smaller `k` or supply",
                      "your own graph explicitly."),
  mst_edges   = "Too many edges for an R matrix",
  adj_input   = "Invalid adjacency input",
  adj_end     = "Invalid adjacency endpoint",
  adj_degree  = "Adjacency degree too large",
  gx_input    = "Invalid graph-count input",
  gx_end      = "Invalid graph endpoint"
)

# The kind of each routine refusal (the class refuse() gives it, beside
# "zTal_error"; see R/conditions.R), by the names of routine_messages.
routine_refusal_class <- c(
  dist_input = "zTal_bad_argument", dist_finite = "zTal_bad_data",
  mst_input = "zTal_bad_argument", mst_len = "zTal_bad_argument",
  mst_mlen = "zTal_bad_argument", mst_nonfin = "zTal_bad_data",
  mst_layers = "zTal_layer_failure", mst_edges = "zTal_overflow",
  adj_input = "zTal_bad_argument", adj_end = "zTal_bad_data",
  adj_degree = "zTal_overflow", gx_input = "zTal_bad_argument", gx_end = "zTal_bad_data"
)

# Calls a routine through `run` and returns its result.  When the routine
# refuses with one of `messages`, `diagnose()` looks for the cause and,
# when it finds one, raises it in the routine's place; when the routine
# cannot build its layers, `layer_failed()` (if given) raises the layer
# failure.  Otherwise the routine's own message stands, with its class
# (routine_refusal_class).  Either way the refusal comes from the user's
# call `call`, not from the function that made the .Call.  An error that is
# not a refusal of the routine goes to `memory(e)` (if given), which raises
# R's refusal to allocate as a refusal of the build's memory; otherwise it
# only takes that call.
refused_by <- function(run, messages, diagnose, call, layer_failed = NULL, memory = NULL) {
  # The result comes back through the environment `result`, whose binding is
  # removed on the way out, not as the value of tryCatch(), which would keep
  # a reference to it (the copy rule, R/build.R).
  result <- new.env(parent = emptyenv())
  e <- tryCatch({
    result$value <- run()
    NULL
  }, error = identity)
  if (is.null(e)) {
    on.exit(rm("value", envir = result))
    return(result$value)
  }
  message <- conditionMessage(e)
  if (message %in% messages) diagnose()
  kind <- names(routine_messages)[match(message, routine_messages)]
  if (is.na(kind)) {
    if (!is.null(memory)) memory(e)
    e$call <- call
    stop(e)
  }
  if (kind == "mst_layers" && !is.null(layer_failed)) layer_failed()
  refuse(message, call, class = routine_refusal_class[[kind]])
}
