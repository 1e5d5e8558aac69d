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

# The copy rule, which every function that hands a routine's input or result
# on keeps (the results are the large values: 4 n^2 bytes of distances, the
# n^2 doubles of ztal_mst_matrix).  R changes a value in place only while one
# reference to it exists, and two things make a copy of it whole:
# - `attributes(v) <- list(...)` or structure() on a value that something
#   else refers to gives an ALTREP wrapper around it, whose data the next
#   change, or any code that asks for them writable (REAL() rather than
#   REAL_RO()), copies whole.  Attributes of a large value are therefore
#   set one at a time with attr<- (dim<-, class<-), as
#   stats:::as.dist.default() does, where the value has no other reference
#   (a routine's fresh result).
# - A reference left behind: tryCatch() keeps references to the value of its
#   expression and to the frame of its caller, so that the caller's first
#   change to a result (dimnames<- on the n^2 doubles of ztal_mst_matrix,
#   attr<- on an edge matrix) would copy it.  refused_by() below returns the
#   routine's result through an environment whose binding it removes on the
#   way out, which leaves the caller's variable the only reference.
# The tests hold the memory peaks (heap_peak(), test-inputs.R).

# Calls a routine through `run` and, when it refuses with one of `messages`,
# looks for the cause with `diagnose`; a cause found replaces the routine's
# message.  Otherwise the routine's own message stands, followed by what
# `explain` (if given) adds to it.  Either way the error comes from the
# user's call `call`, not from the function that made the .Call.  The result
# comes back through the environment `box`, not as the value of tryCatch()
# (the copy rule above).
refused_by <- function(run, messages, diagnose, call = sys.call(-1), explain = NULL) {
  force(call)
  box <- new.env(parent = emptyenv())
  e <- tryCatch({
    box$value <- run()
    NULL
  }, error = identity)
  if (is.null(e)) {
    on.exit(rm("value", envir = box))
    return(box$value)
  }
  message <- conditionMessage(e)
  if (message %in% messages) {
    why <- diagnose()
    if (!is.null(why)) argument_error(why, call = call)
  }
  more <- if (!is.null(explain)) explain(message)
  if (!is.null(more)) e$message <- paste0(message, "\n", more)
  e$call <- call
  stop(e)
}
