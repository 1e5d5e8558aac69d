#include <cstddef>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

// Library zTalNearest, the nearest-neighbour kernel of the package: its
// init routine and its routine table.  Only R_init_zTalNearest and the six
// routines are visible (the package compiles with hidden visibility; on
// Windows zTalNearest-win.def lists them).

extern "C" {
SEXP ztal_nearest_index(SEXP x, SEXP n, SEXP d, SEXP leaf);
SEXP ztal_nearest_knn(SEXP index, SEXP rows, SEXP q, SEXP group, SEXP group_min);
SEXP ztal_nearest_fallback(SEXP index, SEXP rows, SEXP comp, SEXP bound, SEXP used);
SEXP ztal_nearest_dist(SEXP dist, SEXP n, SEXP q, SEXP rows);
SEXP ztal_nearest_candidates(SEXP nb, SEXP dd, SEXP knn);
SEXP ztal_nearest_layers(SEXP index, SEXP a, SEXP b, SEXP w, SEXP r, SEXP rx, SEXP group, SEXP M,
                         SEXP k);
}

// Through void (*)(void), as in library zTal's table.
#define CALLDEF(name, n) {#name, (DL_FUNC)(void (*)(void))&name, n}

namespace {

const R_CallMethodDef CallEntries[] = {
    CALLDEF(ztal_nearest_index, 4),
    CALLDEF(ztal_nearest_knn, 5),
    CALLDEF(ztal_nearest_fallback, 5),
    CALLDEF(ztal_nearest_dist, 4),
    CALLDEF(ztal_nearest_candidates, 3),
    CALLDEF(ztal_nearest_layers, 9),
    {NULL, NULL, 0}};

}  // namespace

extern "C" attribute_visible void R_init_zTalNearest(DllInfo *dll) {
  R_registerRoutines(dll, NULL, CallEntries, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
}
