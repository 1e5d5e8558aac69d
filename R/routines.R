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
# call `call`, not from the function that made the .Call; an error that is
# not a refusal of the routine (no memory, say) only takes that call.
refused_by <- function(run, messages, diagnose, call, layer_failed = NULL) {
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
    e$call <- call
    stop(e)
  }
  if (kind == "mst_layers" && !is.null(layer_failed)) layer_failed()
  refuse(message, call, class = routine_refusal_class[[kind]])
}

# The diagnoses that refused_by() runs after a routine's refusal: each
# raises what is wrong with the values, named, from the user's call `call`,
# and returns NULL when it finds nothing wrong.
nonfinite_distances <- function(d, n, call) {
  bad <- which(!is.finite(d))
  if (!length(bad)) return(NULL)
  shown <- paste(dist_pairs(bad[seq_len(min(3L, length(bad)))], n), collapse = "; ")
  # Only +Inf can come from finite data, whose distances overflowed.
  inf <- all(d[bad] %in% Inf)
  refuse(sprintf(paste0(
    "`d` must hold finite distances, but %.0f of its %.0f values %s %s ",
    "(between observations %s%s); %s"),
    length(bad), length(d), if (length(bad) == 1L) "is" else "are",
    if (inf) "Inf" else "NA, NaN or Inf", shown, if (length(bad) > 3L) "; ..." else "",
    if (inf) {
      paste0("if d was computed from finite data, their distances overflowed: divide the data ",
             "by a constant (e.g. x / max(abs(x)), which scales every distance alike) and ",
             "compute d again; otherwise compute d from finite data or drop those observations")
    } else "compute d from finite data or drop those observations"),
    call, class = "zTal_bad_data")
}

# For kmst(): finite observations whose distances overflow to Inf (the sum
# of squared differences passes the largest double), named by their pairs;
# `perm` (or NULL) is the order in which `v` holds the rows, and `naming`
# names the rows (observation_rows() or distinct_row_names()).
overflowed_distances <- function(v, n, perm, call, naming = observation_rows()) {
  bad <- which(!is.finite(v))
  if (!length(bad)) return(NULL)
  shown <- dist_pair_numbers(bad[seq_len(min(3L, length(bad)))], n, perm)
  refuse(sprintf(paste0(
    "`x` is finite, but %.0f of %s overflow to Inf (between %s%s): ",
    "its values are too large; divide it by a constant first, e.g. ",
    "x / max(abs(x)), which scales every distance alike"),
    length(bad), sprintf(naming$distances, length(v)), naming$pairs(shown$a, shown$b),
    if (length(bad) > 3L) "; ..." else ""), call, class = "zTal_overflow")
}

nonfinite_weights <- function(w, call) {
  bad <- which(!is.finite(w), arr.ind = TRUE)
  if (!nrow(bad)) return(NULL)
  bad <- bad[order(bad[, 1], bad[, 2]), , drop = FALSE]
  shown <- sprintf("[%d, %d]", bad[, 1], bad[, 2])
  mend <- if (all(bad[, 1] == bad[, 2])) {
    "set diag(w) <- 0: the diagonal is not used, but it must be finite"
  } else {
    "replace them by finite weights"
  }
  refuse(sprintf("`w` must hold finite weights, but %d %s NA, NaN or Inf (%s); %s",
                 nrow(bad), if (nrow(bad) == 1L) "entry is" else "entries are",
                 first_few(shown, 3L), mend),
         call, class = "zTal_bad_data")
}

# The first rows of an edge matrix whose endpoints are no vertex numbers from
# 1 to n, or (loops = FALSE) that join a vertex to itself, raised.
bad_endpoints <- function(edges, n, call, loops = TRUE) {
  a <- edges[, 1]
  b <- edges[, 2]
  ok <- function(v) !is.na(v) & v >= 1 & v <= n & v == trunc(v)
  bad <- which(!(ok(a) & ok(b)))
  rows <- function(bad, one, many) {
    sprintf("%s %s %s (row %d is (%s, %s))",
            if (length(bad) == 1L) "row" else "rows", first_few(bad),
            if (length(bad) == 1L) one else many,
            bad[1], format(a[bad[1]]), format(b[bad[1]]))
  }
  if (!length(bad) && !loops) {
    bad <- which(a == b)
    if (!length(bad)) return(NULL)
    refuse(sprintf(paste0(
      "`edges` must not join a vertex to itself in graph_x5(), but %s; ",
      "drop such rows first, e.g. edges[edges[, 1] != edges[, 2], ]"),
      rows(bad, "does", "do")), call, class = "zTal_bad_data")
  }
  if (!length(bad)) return(NULL)
  refuse(sprintf("`edges` must hold whole vertex numbers from 1 to n = %d, but %s",
                 n, rows(bad, "holds another value", "hold other values")),
         call, class = "zTal_bad_data")
}
