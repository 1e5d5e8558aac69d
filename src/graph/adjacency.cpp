#include <cstring>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Visibility.h>

// Endpoint e of an integer or double edge vector, as a double.
static inline double endpoint(SEXP edges, bool is_int, R_xlen_t e) {
  if (is_int) return (double)INTEGER(edges)[e];  // NA becomes -2147483648
  return REAL(edges)[e];
}

static inline bool endpoint_ok(double v, int n) {
  return R_finite(v) && v >= 1.0 && v <= (double)n && v == (double)(int)v;
}

// ztal_adjacency(edges, n): one double vector of neighbours per vertex of
// the graph given by the m-by-2 edge matrix `edges`, in row order.
extern "C" attribute_visible SEXP ztal_adjacency(SEXP edges, SEXP n_) {
  const int n = Rf_asInteger(n_);
  const int type = TYPEOF(edges);

  if (n <= 0 || (type != INTSXP && type != REALSXP) || XLENGTH(edges) % 2 != 0)
    Rf_error("Invalid adjacency input");

  const bool is_int = type == INTSXP;
  const R_xlen_t m = XLENGTH(edges) / 2;
  int *degree = (int *)R_alloc(n, sizeof(int));
  int *cursor = (int *)R_alloc(n, sizeof(int));
  std::memset(degree, 0, (size_t)n * sizeof(int));
  std::memset(cursor, 0, (size_t)n * sizeof(int));

  for (R_xlen_t i = 0; i < m; ++i) {
    const double a = endpoint(edges, is_int, i);
    const double b = endpoint(edges, is_int, m + i);
    if (!endpoint_ok(a, n) || !endpoint_ok(b, n))
      Rf_error("Invalid adjacency endpoint");
    const int ia = (int)a - 1, ib = (int)b - 1;
    if (degree[ia] == 2147483647) Rf_error("Adjacency degree too large");
    ++degree[ia];
    if (degree[ib] == 2147483647) Rf_error("Adjacency degree too large");
    ++degree[ib];
  }

  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  for (int v = 0; v < n; ++v)
    SET_VECTOR_ELT(out, v, Rf_allocVector(REALSXP, degree[v]));

  for (R_xlen_t i = 0; i < m; ++i) {
    if (i % 65536 == 0) R_CheckUserInterrupt();
    const int a = (int)endpoint(edges, is_int, i);
    const int b = (int)endpoint(edges, is_int, m + i);
    REAL(VECTOR_ELT(out, a - 1))[cursor[a - 1]++] = (double)b;
    REAL(VECTOR_ELT(out, b - 1))[cursor[b - 1]++] = (double)a;
  }

  UNPROTECT(1);
  return out;
}
