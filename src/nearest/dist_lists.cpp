#include <climits>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Utils.h>  // R_CheckUserInterrupt
#include <R_ext/Visibility.h>

#include "heap.h"
#include "messages.h"

// ztal_nearest_dist: the q nearest of query rows from a dist vector of any
// dissimilarity, read as it is.


// ztal_nearest_dist(dist, n, q, rows): for each query row (rows: NULL for
// all, in row order; else 1-based row numbers), its q nearest other rows by
// (value, row) in the dist vector `dist` of n rows (pairs column by column
// of the strict lower triangle).  A list of NB (integer m-by-q row numbers),
// DD (their values) and pairs (values read).  The queries go in blocks of 64
// in row order; each block reads, for every other row j, its values with the
// block's rows; a poll for an interrupt comes before each block.  An NA or
// NaN among the values read raises an error.
extern "C" attribute_visible SEXP ztal_nearest_dist(SEXP dist, SEXP n_, SEXP q_, SEXP rows) {
  const int n = Rf_asInteger(n_);
  const int q = Rf_asInteger(q_);
  if (TYPEOF(dist) != REALSXP || n < 2 || q < 1 || q > n - 1 ||
      XLENGTH(dist) != (R_xlen_t)n * (n - 1) / 2 ||
      (!Rf_isNull(rows) && (TYPEOF(rows) != INTSXP || XLENGTH(rows) >= INT_MAX)))
    Rf_error(ZTAL_MSG_NEAREST_INPUT);
  const int m = Rf_isNull(rows) ? n : (int)XLENGTH(rows);
  const int *pr = Rf_isNull(rows) ? NULL : INTEGER_RO(rows);
  if (pr)
    for (int a = 0; a < m; ++a)
      if (pr[a] < 1 || pr[a] > n) Rf_error(ZTAL_MSG_NEAREST_INPUT);
  const double *pd = REAL_RO(dist);

  // The queries in row order (a counting sort).
  int *start = (int *)R_alloc((R_xlen_t)n + 1, sizeof(int));
  int *order = (int *)R_alloc(m > 0 ? m : 1, sizeof(int));
  for (int r = 0; r <= n; ++r) start[r] = 0;
  for (int a = 0; a < m; ++a) ++start[(pr ? pr[a] - 1 : a) + 1];
  for (int r = 0; r < n; ++r) start[r + 1] += start[r];
  for (int a = 0; a < m; ++a) order[start[pr ? pr[a] - 1 : a]++] = a;

  const int B = 64;
  double *hd = (double *)R_alloc((R_xlen_t)B * q, sizeof(double));
  int *hr = (int *)R_alloc((R_xlen_t)B * q, sizeof(int));
  int hs[64], row[64];
  // base[a]: position of the pair (row a, row a + 1), the first of its run.
  R_xlen_t base[64];

  SEXP out = PROTECT(Rf_allocVector(VECSXP, 3));
  SEXP nb = Rf_allocMatrix(INTSXP, m, q);
  SET_VECTOR_ELT(out, 0, nb);
  SEXP dd = Rf_allocMatrix(REALSXP, m, q);
  SET_VECTOR_ELT(out, 1, dd);
  int *pnb = INTEGER(nb);
  double *pdd = REAL(dd);
  const R_xlen_t N = n;

  for (int at = 0; at < m; at += B) {
    R_CheckUserInterrupt();
    const int bm = m - at < B ? m - at : B;
    for (int a = 0; a < bm; ++a) {
      const int qi = order[at + a];
      row[a] = pr ? pr[qi] - 1 : qi;
      base[a] = (R_xlen_t)row[a] * (N - 1) - (R_xlen_t)row[a] * (row[a] - 1) / 2;
      hs[a] = 0;
    }
    for (int j = 0; j < n; ++j) {
      const R_xlen_t bj = (R_xlen_t)j * (N - 1) - (R_xlen_t)j * (j - 1) / 2;
      for (int a = 0; a < bm; ++a) {
        const int r = row[a];
        if (r == j) continue;
        const double v = j < r ? pd[bj + (r - j - 1)] : pd[base[a] + (j - r - 1)];
        // NA or NaN: the one double unequal to itself (no library call,
        // which an unoptimised build would export).
        if (v != v) Rf_error(ZTAL_MSG_NEAREST_DIST);
        double *ha = hd + (R_xlen_t)a * q;
        int *hra = hr + (R_xlen_t)a * q;
        if (hs[a] < q || key_below(v, j, ha[0], hra[0])) heap_take(ha, hra, &hs[a], q, v, j);
      }
    }
    for (int a = 0; a < bm; ++a) {
      const int qi = order[at + a];
      double *ha = hd + (R_xlen_t)a * q;
      int *hra = hr + (R_xlen_t)a * q;
      heap_write(ha, hra, hs[a], q, qi, m, pnb, pdd, R_PosInf);
    }
  }
  SET_VECTOR_ELT(out, 2, Rf_ScalarReal((double)m * (n - 1)));
  UNPROTECT(1);
  return out;
}
