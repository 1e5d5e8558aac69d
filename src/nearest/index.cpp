#include "../distance/strict_fp.h"

#include <climits>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Utils.h>  // R_CheckUserInterrupt
#include <R_ext/Visibility.h>

#include "messages.h"
#include "nearest.h"

// The kd-tree index of the nearest-neighbour kernel (nearest.h): its build
// (ztal_nearest_index) and the validation of an index handed to a query.

namespace {

// Key of row r in the column `col`: (value, row number).  Distinct for
// distinct rows, so that the tree does not depend on how a selection
// orders equal values.
inline bool key_less(const double *col, int a, int b) {
  return col[a] < col[b] || (col[a] == col[b] && a < b);
}

// Reorders idx[lo .. hi-1] so that idx[nth] holds the row of rank nth - lo
// by key, every row before it a smaller key and every row after it a larger
// one: quickselect, pivot the median of the first, middle and last rows.
void select_nth(int *idx, int lo, int hi, int nth, const double *col) {
  while (hi - lo > 8) {
    const int mid = lo + (hi - lo) / 2;
    int t;
    if (key_less(col, idx[mid], idx[lo])) { t = idx[mid]; idx[mid] = idx[lo]; idx[lo] = t; }
    if (key_less(col, idx[hi - 1], idx[lo])) { t = idx[hi - 1]; idx[hi - 1] = idx[lo]; idx[lo] = t; }
    if (key_less(col, idx[hi - 1], idx[mid])) { t = idx[hi - 1]; idx[hi - 1] = idx[mid]; idx[mid] = t; }
    // The median to the end, then the rows below it to the front.
    t = idx[mid]; idx[mid] = idx[hi - 1]; idx[hi - 1] = t;
    const int pivot = idx[hi - 1];
    int store = lo;
    for (int i = lo; i < hi - 1; ++i) {
      if (key_less(col, idx[i], pivot)) {
        t = idx[i]; idx[i] = idx[store]; idx[store] = t;
        ++store;
      }
    }
    idx[hi - 1] = idx[store];
    idx[store] = pivot;
    if (nth == store) return;
    if (nth < store) hi = store; else lo = store + 1;
  }
  for (int i = lo + 1; i < hi; ++i) {
    const int v = idx[i];
    int j = i;
    while (j > lo && key_less(col, v, idx[j - 1])) {
      idx[j] = idx[j - 1];
      --j;
    }
    idx[j] = v;
  }
}

// Nodes of a tree over m rows: a node of more than `leaf` rows splits into
// floor(m/2) and the rest.
int count_nodes(int m, int leaf) {
  if (m <= leaf) return 1;
  return 1 + count_nodes(m / 2, leaf) + count_nodes(m - m / 2, leaf);
}

}  // namespace

// ztal_nearest_index(x, n, d, leaf): the index of the n rows of the n-by-d
// double observation matrix x, leaves of at most `leaf` rows (1 to 64).
// Polls for an interrupt before it splits a node of 65,536 rows or more.
extern "C" attribute_visible SEXP ztal_nearest_index(SEXP x, SEXP n_, SEXP d_, SEXP leaf_) {
  const int n = Rf_asInteger(n_);
  const int d = Rf_asInteger(d_);
  const int leaf = Rf_asInteger(leaf_);
  if (TYPEOF(x) != REALSXP || n < 1 || d < 1 || leaf < 1 || leaf > NEAREST_MAX_LEAF ||
      XLENGTH(x) != (R_xlen_t)n * (R_xlen_t)d)
    Rf_error(ZTAL_MSG_NEAREST_INPUT);
  const double *px = REAL_RO(x);
  const R_xlen_t len = XLENGTH(x);
  for (R_xlen_t e = 0; e < len; ++e)
    if (!R_finite(px[e])) Rf_error(ZTAL_MSG_NEAREST_FINITE);

  const int nodes = count_nodes(n, leaf);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 4));
  SEXP perm = Rf_allocVector(INTSXP, n);
  SET_VECTOR_ELT(out, 0, perm);
  SEXP xt = Rf_allocVector(REALSXP, len);
  SET_VECTOR_ELT(out, 1, xt);
  SEXP node = Rf_allocVector(INTSXP, 4 * (R_xlen_t)nodes);
  SET_VECTOR_ELT(out, 2, node);
  SEXP box = Rf_allocVector(REALSXP, 2 * (R_xlen_t)d * nodes);
  SET_VECTOR_ELT(out, 3, box);
  int *pn = INTEGER(node);
  double *pb = REAL(box);

  int *idx = (int *)R_alloc(n, sizeof(int));
  for (int i = 0; i < n; ++i) idx[i] = i;
  // The nodes still to build, depth first: (begin, end, parent), parent
  // -1 for the root and for a left child, whose number is its parent's
  // plus one.  Each level halves the rows, so 2 * 32 entries suffice.
  int stack[3 * 72];
  int top = 0, next = 0;
  stack[0] = 0; stack[1] = n; stack[2] = -1;
  top = 1;
  while (top > 0) {
    --top;
    const int b = stack[3 * top], e = stack[3 * top + 1], parent = stack[3 * top + 2];
    const int id = next++;
    if (parent >= 0) pn[4 * (R_xlen_t)parent + 2] = id;
    double *lo = pb + 2 * (R_xlen_t)d * id, *hi = lo + d;
    int widest = 0;
    double spread = -1.0;
    for (int k = 0; k < d; ++k) {
      const double *col = px + (R_xlen_t)k * n;
      double a = col[idx[b]], z = a;
      for (int p = b + 1; p < e; ++p) {
        const double v = col[idx[p]];
        if (v < a) a = v;
        if (v > z) z = v;
      }
      lo[k] = a;
      hi[k] = z;
      if (z - a > spread) {
        spread = z - a;
        widest = k;
      }
    }
    int least = idx[b];
    for (int p = b + 1; p < e; ++p)
      if (idx[p] < least) least = idx[p];
    pn[4 * (R_xlen_t)id] = b;
    pn[4 * (R_xlen_t)id + 1] = e;
    pn[4 * (R_xlen_t)id + 2] = -1;
    pn[4 * (R_xlen_t)id + 3] = least;
    if (e - b <= leaf) continue;
    if (e - b >= 65536) R_CheckUserInterrupt();
    const int m = b + (e - b) / 2;
    select_nth(idx, b, e, m, px + (R_xlen_t)widest * n);
    // Right child first on the stack, so that the left one is built next.
    stack[3 * top] = m; stack[3 * top + 1] = e; stack[3 * top + 2] = id;
    ++top;
    stack[3 * top] = b; stack[3 * top + 1] = m; stack[3 * top + 2] = -1;
    ++top;
  }

  int *pp = INTEGER(perm);
  double *pt = REAL(xt);
  for (int p = 0; p < n; ++p) pp[p] = idx[p] + 1;
  for (int k = 0; k < d; ++k) {
    const double *col = px + (R_xlen_t)k * n;
    double *dst = pt + (R_xlen_t)k * n;
    for (int p = 0; p < n; ++p) dst[p] = col[idx[p]];
  }
  UNPROTECT(1);
  return out;
}

void nearest_index_read(SEXP index, NearestIndex *ix) {
  if (TYPEOF(index) != VECSXP || XLENGTH(index) != 4) Rf_error(ZTAL_MSG_NEAREST_INDEX);
  SEXP perm = VECTOR_ELT(index, 0), xt = VECTOR_ELT(index, 1);
  SEXP node = VECTOR_ELT(index, 2), box = VECTOR_ELT(index, 3);
  if (TYPEOF(perm) != INTSXP || TYPEOF(xt) != REALSXP || TYPEOF(node) != INTSXP ||
      TYPEOF(box) != REALSXP)
    Rf_error(ZTAL_MSG_NEAREST_INDEX);
  const R_xlen_t n = XLENGTH(perm), lx = XLENGTH(xt), ln = XLENGTH(node);
  if (n < 1 || n > INT_MAX || lx % n != 0 || lx / n < 1 || lx / n > INT_MAX || ln % 4 != 0 ||
      ln / 4 < 1 || ln / 4 > 2 * n)
    Rf_error(ZTAL_MSG_NEAREST_INDEX);
  const int d = (int)(lx / n), nodes = (int)(ln / 4);
  if (XLENGTH(box) != 2 * (R_xlen_t)d * nodes) Rf_error(ZTAL_MSG_NEAREST_INDEX);
  ix->n = (int)n;
  ix->d = d;
  ix->nodes = nodes;
  ix->perm = INTEGER_RO(perm);
  ix->x = REAL_RO(xt);
  ix->node = INTEGER_RO(node);
  ix->box = REAL_RO(box);

  // Every row once.
  int *seen = (int *)R_alloc(nodes > n ? nodes : n, sizeof(int));
  for (R_xlen_t i = 0; i < n; ++i) seen[i] = 0;
  for (R_xlen_t p = 0; p < n; ++p) {
    const int r = ix->perm[p];
    if (r < 1 || r > n || seen[r - 1]) Rf_error(ZTAL_MSG_NEAREST_INDEX);
    seen[r - 1] = 1;
  }
  for (R_xlen_t e = 0; e < lx; ++e)
    if (!R_finite(ix->x[e])) Rf_error(ZTAL_MSG_NEAREST_INDEX);
  // The shape: the root holds every position; an inner node's left child
  // is the next node and its right child a later one, the two splitting its
  // positions; a leaf holds 1 to 64 positions; every node but the root is
  // the child of exactly one node (seen[] counts, reused).
  if (node_begin(*ix, 0) != 0 || node_end(*ix, 0) != n) Rf_error(ZTAL_MSG_NEAREST_INDEX);
  for (int v = 0; v < nodes; ++v) seen[v] = 0;
  for (int v = 0; v < nodes; ++v) {
    const int b = node_begin(*ix, v), e = node_end(*ix, v), r = node_right(*ix, v);
    if (b < 0 || e > n || b >= e) Rf_error(ZTAL_MSG_NEAREST_INDEX);
    if (r == -1) {
      if (e - b > NEAREST_MAX_LEAF) Rf_error(ZTAL_MSG_NEAREST_INDEX);
      continue;
    }
    if (r <= v + 1 || r >= nodes || node_begin(*ix, v + 1) != b ||
        node_end(*ix, v + 1) != node_begin(*ix, r) || node_end(*ix, r) != e)
      Rf_error(ZTAL_MSG_NEAREST_INDEX);
    if (seen[v + 1]++ || seen[r]++) Rf_error(ZTAL_MSG_NEAREST_INDEX);
  }
  for (int v = 1; v < nodes; ++v)
    if (!seen[v]) Rf_error(ZTAL_MSG_NEAREST_INDEX);
  // Boxes and least rows: every position of a leaf inside its box and not
  // below its least row; every child's box inside its parent's, its least
  // row not below the parent's.  So every row lies inside the box of every
  // node above it, which is what the searches' bounds need.
  for (int v = 0; v < nodes; ++v) {
    const double *lo = node_lo(*ix, v), *hi = node_hi(*ix, v);
    const int b = node_begin(*ix, v), e = node_end(*ix, v), r = node_right(*ix, v);
    const int least = node_least(*ix, v);
    if (r == -1) {
      for (int k = 0; k < d; ++k) {
        const double *col = ix->x + (R_xlen_t)k * n;
        for (int p = b; p < e; ++p)
          if (!(lo[k] <= col[p] && col[p] <= hi[k])) Rf_error(ZTAL_MSG_NEAREST_INDEX);
      }
      for (int p = b; p < e; ++p)
        if (ix->perm[p] - 1 < least) Rf_error(ZTAL_MSG_NEAREST_INDEX);
      continue;
    }
    const int kids[2] = {v + 1, r};
    for (int c = 0; c < 2; ++c) {
      const double *clo = node_lo(*ix, kids[c]), *chi = node_hi(*ix, kids[c]);
      for (int k = 0; k < d; ++k)
        if (!(lo[k] <= clo[k] && chi[k] <= hi[k])) Rf_error(ZTAL_MSG_NEAREST_INDEX);
      if (node_least(*ix, kids[c]) < least) Rf_error(ZTAL_MSG_NEAREST_INDEX);
    }
  }
}
