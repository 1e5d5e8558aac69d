#include <cstddef>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

extern "C" {
SEXP ztal_mst_exact(SEXP dist, SEXP n, SEXP k);
SEXP ztal_graph_x5(SEXP n, SEXP edges);
SEXP ztal_dist_exact(SEXP x, SEXP n, SEXP d);
SEXP ztal_adjacency(SEXP edges, SEXP n);
SEXP ztal_dist_reference(SEXP x, SEXP n, SEXP d, SEXP use_fma, SEXP row_major);
SEXP ztal_mst_matrix(SEXP dmat, SEXP n, SEXP k);
}

// Through void (*)(void), the type that converts to and from every function
// pointer type without a -Wcast-function-type warning; .Call calls each
// entry with its registered number of SEXP arguments.
#define CALLDEF(name, n) {#name, (DL_FUNC)(void (*)(void))&name, n}

namespace {

const R_CallMethodDef CallEntries[] = {
    CALLDEF(ztal_mst_exact, 3),
    CALLDEF(ztal_graph_x5, 2),
    CALLDEF(ztal_dist_exact, 3),
    CALLDEF(ztal_adjacency, 2),
    CALLDEF(ztal_dist_reference, 5),
    CALLDEF(ztal_mst_matrix, 3),
    {NULL, NULL, 0}};

}  // namespace

extern "C" attribute_visible void R_init_zTal(DllInfo *dll) {
  R_registerRoutines(dll, NULL, CallEntries, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
}
