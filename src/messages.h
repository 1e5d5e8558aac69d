// The fixed messages of the six routines, word for word, each the whole
// message of one Rf_error() call.  The R layer recognises a routine's refusal
// by these texts (its table routine_messages, R/routines.R, is tested against
// this file), so a message is changed here and in that table together.
// String literals, so that Rf_error() takes them as its format.
#ifndef ZTAL_MESSAGES_H
#define ZTAL_MESSAGES_H

// ztal_dist_exact, ztal_dist_reference
#define ZTAL_MSG_DIST_INPUT "Invalid finite distance input"
#define ZTAL_MSG_DIST_FINITE "Distance fast path requires finite data"

// ztal_mst_exact, ztal_mst_matrix and their layer builder
#define ZTAL_MSG_MST_INPUT "Invalid prototype MST input"
#define ZTAL_MSG_MST_LEN "Invalid dist length"
#define ZTAL_MSG_MST_MLEN "Invalid matrix distance length"
#define ZTAL_MSG_MST_NONFIN "NA/NaN/Inf in foreign function call (arg 1)"
#define ZTAL_MSG_MST_LAYERS                                       \
  "The graph constructor could not produce `k` complete "         \
  "edge-disjoint MST layers; set a smaller `k` or supply your "   \
  "own graph explicitly."
#define ZTAL_MSG_MST_EDGES "Too many edges for an R matrix"

// ztal_adjacency
#define ZTAL_MSG_ADJ_INPUT "Invalid adjacency input"
#define ZTAL_MSG_ADJ_END "Invalid adjacency endpoint"
#define ZTAL_MSG_ADJ_DEGREE "Adjacency degree too large"

// ztal_graph_x5
#define ZTAL_MSG_GX_INPUT "Invalid graph-count input"
#define ZTAL_MSG_GX_END "Invalid graph endpoint"

#endif
