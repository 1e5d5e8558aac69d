#include <climits>
#include <cstring>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Utils.h>  // R_CheckUserInterrupt
#include <R_ext/Visibility.h>

#include "messages.h"
#include "union_find.h"

// ztal_nearest_candidates(nb, dd, knn): the candidate edges of the
// nearest-neighbour build from lists of nearest neighbours, and the groups
// of rows that they join.
//
// nb and dd are lists of the same length; their elements are the lists of
// one search over all n rows (ztal_nearest_knn): nb[[i]] an integer n-by-q
// matrix of row numbers (1-based, 0 where a row has fewer neighbours), dd[[i]]
// the double n-by-q matrix of their distances, q >= knn.  The first knn
// columns of every list give the edges (v, u) of row v and its neighbour u.
//
// Result: list(a, b, w, group): every edge once, a < b its rows and w its
// length, sorted by the order of edges (length, then a, then b); and the
// group of each row, the connected components of the edges numbered 1, 2,
// ... in the order of their first rows.  An edge listed twice (from both of
// its rows, or by two lists) must have one length.
//
// The edges are put in order by counting sorts: by their smaller row into
// per-row lists, each list sorted by the larger row and cleared of repeats,
// then by length in four stable passes over 16 bits of the key of each
// length (the bits of a double that is not negative are in its order).
// Polls for an interrupt between the passes, every 2^20 entries of the
// lists and edges of the groups, and every 4096 rows of the per-row sorts.

namespace {

// Entries between two polls for an interrupt, less one (a mask).
constexpr R_xlen_t kPoll = (R_xlen_t(1) << 20) - 1;

// The sort key of a length that is not NA or NaN and not below 0: its bits
// (+0 for either zero).
inline unsigned long long length_key(double w) {
  if (w == 0.0) return 0ull;
  unsigned long long u;
  std::memcpy(&u, &w, sizeof u);
  return u;
}

// The entries s .. e-1 of (lb, lw) into increasing order of lb: an
// insertion sort for the short lists that most rows have, a heap sort for
// long ones (a row listed by many others).
void sort_by_row(int *lb, double *lw, int s, int e) {
  if (e - s <= 32) {
    for (int i = s + 1; i < e; ++i) {
      const int tb = lb[i];
      const double tw = lw[i];
      int j = i;
      while (j > s && lb[j - 1] > tb) {
        lb[j] = lb[j - 1];
        lw[j] = lw[j - 1];
        --j;
      }
      lb[j] = tb;
      lw[j] = tw;
    }
    return;
  }
  int *hb = lb + s;
  double *hw = lw + s;
  const int len = e - s;
  for (int end = len; end > 0; --end) {
    // Heapify on the first pass, then move the greatest to the end.
    if (end == len) {
      for (int i = len / 2 - 1; i >= 0; --i) {
        for (int r = i;;) {
          int c = 2 * r + 1;
          if (c >= len) break;
          if (c + 1 < len && hb[c] < hb[c + 1]) ++c;
          if (!(hb[r] < hb[c])) break;
          const int tb = hb[r]; hb[r] = hb[c]; hb[c] = tb;
          const double tw = hw[r]; hw[r] = hw[c]; hw[c] = tw;
          r = c;
        }
      }
    }
    const int last = end - 1;
    const int tb = hb[0]; hb[0] = hb[last]; hb[last] = tb;
    const double tw = hw[0]; hw[0] = hw[last]; hw[last] = tw;
    for (int r = 0;;) {
      int c = 2 * r + 1;
      if (c >= last) break;
      if (c + 1 < last && hb[c] < hb[c + 1]) ++c;
      if (!(hb[r] < hb[c])) break;
      const int sb = hb[r]; hb[r] = hb[c]; hb[c] = sb;
      const double sw = hw[r]; hw[r] = hw[c]; hw[c] = sw;
      r = c;
    }
  }
}

}  // namespace

extern "C" attribute_visible SEXP ztal_nearest_candidates(SEXP nb_, SEXP dd_, SEXP knn_) {
  const int knn = Rf_asInteger(knn_);
  if (TYPEOF(nb_) != VECSXP || TYPEOF(dd_) != VECSXP || XLENGTH(nb_) != XLENGTH(dd_) ||
      XLENGTH(nb_) < 1 || XLENGTH(nb_) > 1024 || knn < 1 || knn == NA_INTEGER)
    Rf_error(ZTAL_MSG_NEAREST_INPUT);
  const int lists = (int)XLENGTH(nb_);
  int n = -1;
  for (int i = 0; i < lists; ++i) {
    SEXP nb = VECTOR_ELT(nb_, i), dd = VECTOR_ELT(dd_, i);
    if (TYPEOF(nb) != INTSXP || TYPEOF(dd) != REALSXP || !Rf_isMatrix(nb) || !Rf_isMatrix(dd) ||
        Rf_nrows(nb) != Rf_nrows(dd) || Rf_ncols(nb) != Rf_ncols(dd) || Rf_ncols(nb) < knn ||
        (n >= 0 && Rf_nrows(nb) != n))
      Rf_error(ZTAL_MSG_NEAREST_INPUT);
    n = Rf_nrows(nb);
  }
  if (n < 1) Rf_error(ZTAL_MSG_NEAREST_INPUT);
  // The entries: rows in range and not the row itself, lengths not NA, NaN
  // or negative where a neighbour is listed; the count of edges per smaller
  // row.
  int *off = (int *)R_alloc((R_xlen_t)n + 1, sizeof(int));
  for (int v = 0; v <= n; ++v) off[v] = 0;
  R_xlen_t total = 0;
  for (int i = 0; i < lists; ++i) {
    const int *nb = INTEGER_RO(VECTOR_ELT(nb_, i));
    const double *dd = REAL_RO(VECTOR_ELT(dd_, i));
    for (R_xlen_t e = 0; e < (R_xlen_t)n * knn; ++e) {
      if ((e & kPoll) == kPoll) R_CheckUserInterrupt();
      const int u = nb[e];
      if (u == 0) continue;
      const int v = (int)(e % n) + 1;
      if (u < 1 || u > n || u == v || !(dd[e] >= 0.0)) Rf_error(ZTAL_MSG_NEAREST_INPUT);
      ++off[(u < v ? u : v)];
      ++total;
    }
  }
  if (total >= INT_MAX) Rf_error(ZTAL_MSG_NEAREST_INPUT);
  for (int v = 0; v < n; ++v) off[v + 1] += off[v];
  // The larger rows (0-based) and lengths of the edges of each smaller row.
  int *fill = (int *)R_alloc(n, sizeof(int));
  for (int v = 0; v < n; ++v) fill[v] = off[v];
  int *lb = (int *)R_alloc(total > 0 ? total : 1, sizeof(int));
  double *lw = (double *)R_alloc(total > 0 ? total : 1, sizeof(double));
  for (int i = 0; i < lists; ++i) {
    const int *nb = INTEGER_RO(VECTOR_ELT(nb_, i));
    const double *dd = REAL_RO(VECTOR_ELT(dd_, i));
    for (R_xlen_t e = 0; e < (R_xlen_t)n * knn; ++e) {
      if ((e & kPoll) == kPoll) R_CheckUserInterrupt();
      const int u = nb[e] - 1;
      if (u < 0) continue;
      const int v = (int)(e % n);
      const int a = u < v ? u : v, b = u < v ? v : u;
      lb[fill[a]] = b;
      lw[fill[a]++] = dd[e];
    }
  }
  R_CheckUserInterrupt();
  // Each row's list by larger row, repeats dropped, compacted in place; ea
  // the smaller row of each edge kept.
  int *ea = (int *)R_alloc(total > 0 ? total : 1, sizeof(int));
  int m = 0;
  for (int v = 0; v < n; ++v) {
    if ((v & 0xFFF) == 0xFFF) R_CheckUserInterrupt();
    const int s = off[v], e = off[v + 1];
    sort_by_row(lb, lw, s, e);
    for (int i = s; i < e; ++i) {
      if (i > s && lb[i] == lb[i - 1]) {
        if (!(lw[i] == lw[i - 1])) Rf_error(ZTAL_MSG_NEAREST_INPUT);
        continue;
      }
      ea[m] = v;
      lb[m] = lb[i];
      lw[m] = lw[i];
      ++m;
    }
  }
  // The order by length, stable over the order by rows: four counting
  // passes over 16 bits of the keys each, from the lowest.
  int *idx = (int *)R_alloc(m > 0 ? m : 1, sizeof(int));
  int *tmp = (int *)R_alloc(m > 0 ? m : 1, sizeof(int));
  int *count = (int *)R_alloc(65537, sizeof(int));
  for (int i = 0; i < m; ++i) idx[i] = i;
  for (int pass = 0; pass < 4; ++pass) {
    R_CheckUserInterrupt();
    const int shift = 16 * pass;
    for (int c = 0; c <= 65536; ++c) count[c] = 0;
    for (int i = 0; i < m; ++i) ++count[((length_key(lw[i]) >> shift) & 0xFFFF) + 1];
    bool one = false;  // every key has the same digit: the pass moves nothing
    for (int c = 1; c <= 65536; ++c) {
      if (count[c] == m) one = true;
      count[c] += count[c - 1];
    }
    if (one) continue;
    for (int i = 0; i < m; ++i) {
      const int j = idx[i];
      tmp[count[(length_key(lw[j]) >> shift) & 0xFFFF]++] = j;
    }
    int *t = idx;
    idx = tmp;
    tmp = t;
  }
  // The groups: the components of the edges, by their first rows.
  R_CheckUserInterrupt();
  int *parent = (int *)R_alloc(n, sizeof(int));
  for (int v = 0; v < n; ++v) parent[v] = v;
  for (int i = 0; i < m; ++i) {
    if ((i & kPoll) == kPoll) R_CheckUserInterrupt();
    const int ra = find_root(parent, ea[i]), rb = find_root(parent, lb[i]);
    if (ra != rb) parent[ra > rb ? ra : rb] = ra > rb ? rb : ra;
  }

  SEXP out = PROTECT(Rf_allocVector(VECSXP, 4));
  SEXP a = Rf_allocVector(INTSXP, m);
  SET_VECTOR_ELT(out, 0, a);
  SEXP b = Rf_allocVector(INTSXP, m);
  SET_VECTOR_ELT(out, 1, b);
  SEXP w = Rf_allocVector(REALSXP, m);
  SET_VECTOR_ELT(out, 2, w);
  SEXP g = Rf_allocVector(INTSXP, n);
  SET_VECTOR_ELT(out, 3, g);
  int *pa = INTEGER(a), *pb = INTEGER(b), *pg = INTEGER(g);
  double *pw = REAL(w);
  for (int i = 0; i < m; ++i) {
    const int j = idx[i];
    pa[i] = ea[j] + 1;
    pb[i] = lb[j] + 1;
    pw[i] = lw[j];
  }
  // A root is the least row of its component (joins keep the smaller
  // root), so it comes first: it numbers the group as it is met.
  int groups = 0;
  for (int v = 0; v < n; ++v) {
    const int r = find_root(parent, v);
    pg[v] = r == v ? ++groups : pg[r];
  }
  UNPROTECT(1);
  return out;
}
