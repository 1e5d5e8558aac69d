#include <climits>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Visibility.h>

#include "messages.h"
#include "nearest.h"
#include "sort.h"

// The two searches through an index: the q nearest of query rows
// (ztal_nearest_knn) and the least free edge out of a component
// (ztal_nearest_fallback).  Both validate every argument, then the index
// (index.cpp), before they allocate their result.

namespace {

// The tree positions of the query rows `rows` (1-based row numbers; NULL
// means every row, in row order); *m receives their number.
int *query_positions(const NearestIndex &ix, SEXP rows, int *m) {
  const int n = ix.n;
  int *where = (int *)R_alloc(n, sizeof(int));
  for (int p = 0; p < n; ++p) where[ix.perm[p] - 1] = p;
  if (Rf_isNull(rows)) {
    *m = n;
    return where;
  }
  const R_xlen_t len = XLENGTH(rows);
  const int *pr = INTEGER_RO(rows);
  int *qpos = (int *)R_alloc(len > 0 ? len : 1, sizeof(int));
  for (R_xlen_t a = 0; a < len; ++a) {
    if (pr[a] < 1 || pr[a] > n) Rf_error(ZTAL_MSG_NEAREST_INPUT);
    qpos[a] = where[pr[a] - 1];
  }
  *m = (int)len;
  return qpos;
}

// Labels by tree position from labels by row; *labels receives the
// greatest.
int *labels_by_position(const NearestIndex &ix, SEXP label, int *labels) {
  const int *pl = INTEGER_RO(label);
  int *out = (int *)R_alloc(ix.n, sizeof(int));
  int top = 1;
  for (int p = 0; p < ix.n; ++p) {
    out[p] = pl[ix.perm[p] - 1];
    if (out[p] > top) top = out[p];
  }
  *labels = top;
  return out;
}

// A labels argument: an integer vector of n values of at least 1.
bool labels_ok(SEXP label, R_xlen_t n) {
  if (TYPEOF(label) != INTSXP || XLENGTH(label) != n) return false;
  const int *pl = INTEGER_RO(label);
  for (R_xlen_t i = 0; i < n; ++i)
    if (pl[i] < 1) return false;  // NA is the most negative integer
  return true;
}

// A rows argument: NULL (with `null_ok`) or an integer vector of fewer than
// 2^31 entries; their range is checked against the index.
bool rows_ok(SEXP rows, bool null_ok) {
  if (Rf_isNull(rows)) return null_ok;
  return TYPEOF(rows) == INTSXP && XLENGTH(rows) < INT_MAX;
}

}  // namespace

// ztal_nearest_knn(index, rows, q, group, group_min): for each query row
// (rows: NULL for all, in row order), its q nearest other rows of the index
// by (distance, row), without the rows of its own group (group: NULL or an
// integer label >= 1 per row).  A list of NB (integer m-by-q row numbers, 0
// where fewer exist), DD (their distances, Inf there), pairs (distances
// evaluated) and, with group_min, M (the m-by-G least distance from each
// query to each group, Inf to its own and to groups with no row), else NULL.
extern "C" attribute_visible SEXP ztal_nearest_knn(SEXP index, SEXP rows, SEXP q_, SEXP group,
                                                   SEXP group_min_) {
  const int q = Rf_asInteger(q_);
  const int gmin = Rf_asLogical(group_min_);
  if (!rows_ok(rows, true) || q < 1 || q == NA_INTEGER || gmin == NA_LOGICAL ||
      (!Rf_isNull(group) && TYPEOF(group) != INTSXP) || (gmin && Rf_isNull(group)))
    Rf_error(ZTAL_MSG_NEAREST_INPUT);
  NearestIndex ix;
  nearest_index_read(index, &ix);
  if (q > (ix.n > 1 ? ix.n - 1 : 1)) Rf_error(ZTAL_MSG_NEAREST_INPUT);
  if (!Rf_isNull(group) && !labels_ok(group, ix.n)) Rf_error(ZTAL_MSG_NEAREST_INPUT);
  int m = 0;
  const int *qpos = query_positions(ix, rows, &m);

  NearestSearch s;
  s.q = q;
  s.labels = 0;
  s.label = Rf_isNull(group) ? NULL : labels_by_position(ix, group, &s.labels);
  s.group_min = gmin != 0;
  s.bound = NULL;
  s.ex_off = s.ex_row = NULL;

  SEXP out = PROTECT(Rf_allocVector(VECSXP, 4));
  SEXP nb = Rf_allocMatrix(INTSXP, m, q);
  SET_VECTOR_ELT(out, 0, nb);
  SEXP dd = Rf_allocMatrix(REALSXP, m, q);
  SET_VECTOR_ELT(out, 1, dd);
  SEXP mins = R_NilValue;
  if (s.group_min) {
    mins = Rf_allocMatrix(REALSXP, m, s.labels);
    SET_VECTOR_ELT(out, 3, mins);
  }
  NearestResult res;
  res.nb = INTEGER(nb);
  res.dd = REAL(dd);
  res.mins = s.group_min ? REAL(mins) : NULL;
  nearest_search(ix, qpos, m, s, &res);
  SET_VECTOR_ELT(out, 2, Rf_ScalarReal(res.pairs));
  UNPROTECT(1);
  return out;
}

// ztal_nearest_fallback(index, rows, comp, bound, used): for each query row
// (rows, 1-based), the least edge by (distance, smaller row, larger row) to
// a row of another component (comp: an integer label >= 1 per row), no
// longer than the query's bound (a double, not NA or NaN), that is not one
// of the edges `used` (NULL or an integer matrix of two columns of row
// numbers).  For one query row v every such edge (v, u) has the smaller
// row min(v, u), so the order of its edges is that of (distance, u).  A list
// of other (u, 0 where no edge qualifies), dist (its length, Inf there) and
// pairs (distances evaluated).
extern "C" attribute_visible SEXP ztal_nearest_fallback(SEXP index, SEXP rows, SEXP comp,
                                                        SEXP bound, SEXP used) {
  if (!rows_ok(rows, false) || TYPEOF(comp) != INTSXP || TYPEOF(bound) != REALSXP ||
      XLENGTH(bound) != XLENGTH(rows) ||
      (!Rf_isNull(used) && (TYPEOF(used) != INTSXP || XLENGTH(used) % 2 != 0)))
    Rf_error(ZTAL_MSG_NEAREST_INPUT);
  const double *pb = REAL_RO(bound);
  for (R_xlen_t a = 0; a < XLENGTH(bound); ++a)
    if (pb[a] != pb[a]) Rf_error(ZTAL_MSG_NEAREST_INPUT);  // NA or NaN
  NearestIndex ix;
  nearest_index_read(index, &ix);
  const int n = ix.n;
  if (!labels_ok(comp, n)) Rf_error(ZTAL_MSG_NEAREST_INPUT);
  const R_xlen_t ne = Rf_isNull(used) ? 0 : XLENGTH(used) / 2;
  const int *pu = Rf_isNull(used) ? NULL : INTEGER_RO(used);
  for (R_xlen_t e = 0; e < 2 * ne; ++e)
    if (pu[e] < 1 || pu[e] > n) Rf_error(ZTAL_MSG_NEAREST_INPUT);
  int m = 0;
  const int *qpos = query_positions(ix, rows, &m);

  NearestSearch s;
  s.q = 1;
  s.label = labels_by_position(ix, comp, &s.labels);
  s.group_min = false;
  s.bound = pb;
  s.ex_off = s.ex_row = NULL;
  if (ne > 0) {
    // The used edges at the query rows, listed per row (0-based): counts,
    // then offsets, then the other ends.
    const int *pr = INTEGER_RO(rows);
    char *query = (char *)R_alloc(n, 1);
    for (int r = 0; r < n; ++r) query[r] = 0;
    for (int a = 0; a < m; ++a) query[pr[a] - 1] = 1;
    int *off = (int *)R_alloc((R_xlen_t)n + 1, sizeof(int));
    for (int r = 0; r <= n; ++r) off[r] = 0;
    R_xlen_t total = 0;
    for (R_xlen_t e = 0; e < ne; ++e) {
      const int a = pu[e] - 1, b = pu[e + ne] - 1;
      if (query[a]) { ++off[a + 1]; ++total; }
      if (query[b]) { ++off[b + 1]; ++total; }
    }
    if (total > INT_MAX) Rf_error(ZTAL_MSG_NEAREST_INPUT);
    for (int r = 0; r < n; ++r) off[r + 1] += off[r];
    int *fill = (int *)R_alloc(n, sizeof(int));
    for (int r = 0; r < n; ++r) fill[r] = off[r];
    int *other = (int *)R_alloc(total > 0 ? total : 1, sizeof(int));
    for (R_xlen_t e = 0; e < ne; ++e) {
      const int a = pu[e] - 1, b = pu[e + ne] - 1;
      if (query[a]) other[fill[a]++] = b;
      if (query[b]) other[fill[b]++] = a;
    }
    for (int r = 0; r < n; ++r) heap_sort_ints(other + off[r], off[r + 1] - off[r], IntBelow());
    s.ex_off = off;
    s.ex_row = other;
  }

  SEXP out = PROTECT(Rf_allocVector(VECSXP, 3));
  SEXP nb = Rf_allocVector(INTSXP, m);
  SET_VECTOR_ELT(out, 0, nb);
  SEXP dd = Rf_allocVector(REALSXP, m);
  SET_VECTOR_ELT(out, 1, dd);
  NearestResult res;
  res.nb = INTEGER(nb);
  res.dd = REAL(dd);
  res.mins = NULL;
  nearest_search(ix, qpos, m, s, &res);
  SET_VECTOR_ELT(out, 2, Rf_ScalarReal(res.pairs));
  UNPROTECT(1);
  return out;
}
