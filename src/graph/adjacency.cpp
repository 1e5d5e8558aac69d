#include <cstring>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Visibility.h>
#include "../messages.h"

namespace {

// A whole vertex number in [1, n].  The range tests come first, so only
// values that fit an int are ever truncated.
inline bool endpoint_ok(double v, int n) {
  return R_finite(v) && v >= 1.0 && v <= (double)n && v == (double)(int)v;
}

// Checks both endpoints of every row, in row order, and counts the edge ends
// of every vertex.  T is int or double; an int endpoint is read as a double,
// so the missing integer becomes -2147483648 and fails the range test.
template <typename T>
void count_degrees(const T *ea, const T *eb, R_xlen_t m, int n, int *degree) {
  for (R_xlen_t i = 0; i < m; ++i) {
    const double a = (double)ea[i];
    const double b = (double)eb[i];
    if (!endpoint_ok(a, n) || !endpoint_ok(b, n))
      Rf_error(ZTAL_MSG_ADJ_END);
    const int ia = (int)a - 1, ib = (int)b - 1;
    if (degree[ia] == 2147483647) Rf_error(ZTAL_MSG_ADJ_DEGREE);
    ++degree[ia];
    if (degree[ib] == 2147483647) Rf_error(ZTAL_MSG_ADJ_DEGREE);
    ++degree[ib];
  }
}

// Writes every row into both neighbour lists, in row order: next[v] points
// at the next free element of vertex v's list, so a row costs two stores
// and no lookup of the list in the result.  The endpoints were checked by
// count_degrees().
template <typename T>
void fill_lists(const T *ea, const T *eb, R_xlen_t m, double **next) {
  for (R_xlen_t i = 0; i < m; ++i) {
    if (i % 65536 == 0) R_CheckUserInterrupt();
    const int a = (int)ea[i];
    const int b = (int)eb[i];
    *next[a - 1]++ = (double)b;
    *next[b - 1]++ = (double)a;
  }
}

}  // namespace

// ztal_adjacency(edges, n): one double vector of neighbours per vertex of
// the graph given by the m-by-2 edge matrix `edges`, in row order.
extern "C" attribute_visible SEXP ztal_adjacency(SEXP edges, SEXP n_) {
  const int n = Rf_asInteger(n_);
  const int type = TYPEOF(edges);

  if (n <= 0 || (type != INTSXP && type != REALSXP) || XLENGTH(edges) % 2 != 0)
    Rf_error(ZTAL_MSG_ADJ_INPUT);

  const bool is_int = type == INTSXP;
  const R_xlen_t m = XLENGTH(edges) / 2;
  int *degree = (int *)R_alloc(n, sizeof(int));
  double **next = (double **)R_alloc(n, sizeof(double *));
  std::memset(degree, 0, (size_t)n * sizeof(int));

  if (m > 0) {
    if (is_int) count_degrees(INTEGER_RO(edges), INTEGER_RO(edges) + m, m, n, degree);
    else count_degrees(REAL_RO(edges), REAL_RO(edges) + m, m, n, degree);
  }

  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  for (int v = 0; v < n; ++v)
    SET_VECTOR_ELT(out, v, Rf_allocVector(REALSXP, degree[v]));
  // The lists are allocated and protected by now: their addresses stay put.
  for (int v = 0; v < n; ++v) next[v] = REAL(VECTOR_ELT(out, v));

  if (m > 0) {
    if (is_int) fill_lists(INTEGER_RO(edges), INTEGER_RO(edges) + m, m, next);
    else fill_lists(REAL_RO(edges), REAL_RO(edges) + m, m, next);
  }

  UNPROTECT(1);
  return out;
}
