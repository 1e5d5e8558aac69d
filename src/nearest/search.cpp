#include "../distance/strict_fp.h"

#include <climits>
#include <cmath>
#include <cstring>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Utils.h>  // R_CheckUserInterrupt

#include "heap.h"
#include "nearest.h"

// The search of the nearest-neighbour kernel (nearest.h): queries in blocks
// (the queries of one leaf), each block walking the tree depth first, the
// nearer child first, and skipping every node that cannot hold a candidate
// for any query of the block; at a leaf, each query that the leaf can serve
// gets the exact distances to all its rows (kernels.cpp) and keeps the
// least by (distance, row).
//
// Why the skipping is exact.  A candidate (dist, row) is kept by a query
// when it is below the query's threshold (tD, tI) in that order.  For a node
// with the box [lo, hi] and the least row `least`, the bound lb below is a
// double with lb <= dist for every row of the node (see below) and every
// row is >= least, so the node holds a candidate for the query only if
// (lb, least) < (tD, tI); every test below skips a node only when that
// fails (or when the query could use no row of the node, its own label
// being theirs).  The bound is computed by the per-pair rule itself, on
// gaps in place of differences: per coordinate the gap g is 0 where the
// query's coordinate c (or the block's box) lies inside [lo, hi], else lo - c
// or c - hi (lo of the node minus hi of the block's box, and so on).  For
// every row p of the node the difference t = p - c satisfies |t| >= g as
// real numbers, so the rounded difference is at least the rounded gap in
// magnitude (rounding is monotone); then the rounded square, each rounded
// partial sum in the same order of coordinates (a zero term leaves a sum
// unchanged), and the square root are monotone too, so lb <= dist exactly,
// with no margin, however the values round.  Equal doubles then tie by row,
// which (lb, least) accounts for.

namespace {

// The bound between the box of node u (a block's leaf) and that of node v.
inline double box_box(const NearestIndex &ix, int u, int v) {
  const double *ulo = node_lo(ix, u), *uhi = node_hi(ix, u);
  const double *lo = node_lo(ix, v), *hi = node_hi(ix, v);
  double s = 0.0;
  for (int k = 0; k < ix.d; ++k) {
    // The positive one of the two differences, else 0 (the difference of
    // two doubles is positive exactly when the first is greater).
    const double g1 = lo[k] - uhi[k], g2 = ulo[k] - hi[k];
    double g = g1 > g2 ? g1 : g2;
    g = g > 0.0 ? g : 0.0;
    double sq = g * g;
    ZTAL_ROUNDED(sq);
    s = s + sq;
  }
  return std::sqrt(s);
}

// The lowest set bit of a non-zero mask.
inline int lowest_bit(unsigned long long m) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_ctzll(m);
#else
  int j = 0;
  for (; !(m & 1ull); m >>= 1) ++j;
  return j;
#endif
}

// The greatest threshold (tD[a], tI[a]) of the block's bm queries.
void block_threshold(const double *tD, const int *tI, int bm, double *maxD, int *maxI) {
  *maxD = R_NegInf;
  *maxI = INT_MIN;
  for (int a = 0; a < bm; ++a) {
    if (tD[a] > *maxD || (tD[a] == *maxD && tI[a] > *maxI)) {
      *maxD = tD[a];
      *maxI = tI[a];
    }
  }
}

// The greatest group minimum of the block's bm queries per label g
// (gmax[g]), and over all labels (the value).
double block_minima(const double *mins, int bm, int G, double *gmax) {
  double all = R_NegInf;
  for (int g = 1; g <= G; ++g) {
    double v = R_NegInf;
    for (int a = 0; a < bm; ++a) {
      const double w = mins[(R_xlen_t)a * (G + 1) + g];
      if (w > v) v = w;
    }
    gmax[g] = v;
    if (v > all) all = v;
  }
  return all;
}

// Whether the edge (row, other) is left out: a binary search of row's
// sorted list.
bool excluded(const NearestSearch &s, int row, int other) {
  if (!s.ex_off) return false;
  int lo = s.ex_off[row], hi = s.ex_off[row + 1];
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (s.ex_row[mid] < other) lo = mid + 1;
    else hi = mid;
  }
  return lo < s.ex_off[row + 1] && s.ex_row[lo] == other;
}

}  // namespace

namespace {

// The neighbouring doubles of a positive finite s, by its bits (the order of
// positive doubles is that of their bit patterns).
inline double next_up(double s) {
  unsigned long long u;
  std::memcpy(&u, &s, sizeof u);
  ++u;
  std::memcpy(&s, &u, sizeof u);
  return s;
}
inline double next_down(double s) {
  unsigned long long u;
  std::memcpy(&u, &s, sizeof u);
  --u;
  std::memcpy(&s, &u, sizeof u);
  return s;
}

}  // namespace

double nearest_sum_threshold(double t) {
  if (t < 0.0) return -1.0;
  if (!(t < R_PosInf)) return R_PosInf;
  if (t == 0.0) return 0.0;  // only a sum of 0 has the root 0
  // sqrt is monotone: from t*t (at least the least positive double), up
  // while the next double's root is still at most t, then down while the
  // root is above t.
  double s = t * t;
  if (s == 0.0) s = next_up(0.0);
  while (s < R_PosInf && std::sqrt(next_up(s)) <= t) s = next_up(s);
  while (std::sqrt(s) > t) s = next_down(s);
  return s;
}

void nearest_search(const NearestIndex &ix, const int *qpos, int m, const NearestSearch &s,
                    NearestResult *res) {
  const int n = ix.n, q = s.q, G = s.labels, nodes = ix.nodes;
  const bool gm = s.group_min && s.label;
  res->pairs = 0.0;
  if (m == 0) return;
  // Counted in integers: a product of doubles would be a multiply-add that
  // some compilers fuse, in a file that must hold none.
  long long pairs = 0;

  // The leaf of every position, and each node's label when all its rows
  // share one (else 0): children come after their parent, so a pass from
  // the last node up sees the children first.
  int *leafof = (int *)R_alloc(n, sizeof(int));
  int *nlab = s.label ? (int *)R_alloc(nodes, sizeof(int)) : NULL;
  for (int v = nodes - 1; v >= 0; --v) {
    const int r = node_right(ix, v);
    if (r == -1) {
      const int b = node_begin(ix, v), e = node_end(ix, v);
      for (int p = b; p < e; ++p) leafof[p] = v;
      if (nlab) {
        int g = s.label[b];
        for (int p = b + 1; p < e; ++p)
          if (s.label[p] != g) g = 0;
        nlab[v] = g;
      }
    } else if (nlab) {
      nlab[v] = nlab[v + 1] == nlab[r] ? nlab[r] : 0;
    }
  }
  // The queries in tree order (a counting sort by position).
  int *start = (int *)R_alloc((R_xlen_t)n + 1, sizeof(int));
  int *order = (int *)R_alloc(m, sizeof(int));
  for (int p = 0; p <= n; ++p) start[p] = 0;
  for (int a = 0; a < m; ++a) ++start[qpos[a] + 1];
  for (int p = 0; p < n; ++p) start[p + 1] += start[p];
  for (int a = 0; a < m; ++a) order[start[qpos[a]]++] = a;

  const int B = NEAREST_MAX_LEAF, stride = NEAREST_MAX_LEAF;
  const int lanes = nearest_lanes();
  double *dist = (double *)R_alloc((R_xlen_t)B * stride, sizeof(double));
  double *hd = (double *)R_alloc((R_xlen_t)B * q, sizeof(double));
  int *hr = (int *)R_alloc((R_xlen_t)B * q, sizeof(int));
  int *hs = (int *)R_alloc(B, sizeof(int));
  double *tD = (double *)R_alloc(B, sizeof(double));
  // tD as a sum of squares, worked out when a leaf needs it (stale[a]).
  double *tS = (double *)R_alloc(B, sizeof(double));
  char *stale = (char *)R_alloc(B, 1);
  int *tI = (int *)R_alloc(B, sizeof(int));
  int *qp = (int *)R_alloc(B, sizeof(int)), *qrow = (int *)R_alloc(B, sizeof(int));
  int *ql = (int *)R_alloc(B, sizeof(int));
  int *act = (int *)R_alloc(B, sizeof(int));
  // The block's query coordinates (k of query a at qc[a + k*B]); the
  // queries that a leaf serves (act), their thresholds and masks.
  double *qc = (double *)R_alloc((R_xlen_t)B * ix.d, sizeof(double));
  for (R_xlen_t e = 0; e < (R_xlen_t)B * ix.d; ++e) qc[e] = 0.0;
  double *lbq = (double *)R_alloc(B, sizeof(double));
  double *thr = (double *)R_alloc(B, sizeof(double));
  unsigned long long *mask = (unsigned long long *)R_alloc(B, sizeof(unsigned long long));
  // Group minima: mins[a*(G+1) + g] for g = 1 .. G (-Inf at a's own label,
  // so that it never asks for a node), their greatest per query (qmax) and
  // per label over the block (gmax).
  double *mins = gm ? (double *)R_alloc((R_xlen_t)B * (G + 1), sizeof(double)) : NULL;
  double *qmax = gm ? (double *)R_alloc(B, sizeof(double)) : NULL;
  double *gmax = gm ? (double *)R_alloc((R_xlen_t)G + 1, sizeof(double)) : NULL;
  // Labels that no row has ask for nothing: their minima start at -Inf.
  int *present = gm ? (int *)R_alloc((R_xlen_t)G + 1, sizeof(int)) : NULL;
  if (gm) {
    for (int g = 0; g <= G; ++g) present[g] = 0;
    for (int p = 0; p < n; ++p) present[s.label[p]] = 1;
  }
  int *stk = (int *)R_alloc((R_xlen_t)nodes + 1, sizeof(int));
  double *stkb = (double *)R_alloc((R_xlen_t)nodes + 1, sizeof(double));
  const double inf = R_PosInf, ninf = R_NegInf;

  int at = 0;
  while (at < m) {
    R_CheckUserInterrupt();
    // The block: the next queries in one leaf, at most B.
    const int leaf = leafof[qpos[order[at]]];
    int bm = 0;
    while (at + bm < m && bm < B && leafof[qpos[order[at + bm]]] == leaf) ++bm;
    int blab = -1;
    for (int a = 0; a < bm; ++a) {
      const int qi = order[at + a];
      qp[a] = qpos[qi];
      qrow[a] = ix.perm[qp[a]] - 1;
      ql[a] = s.label ? s.label[qp[a]] : 0;
      if (blab == -1) blab = ql[a];
      else if (blab != ql[a]) blab = 0;
      for (int k = 0; k < ix.d; ++k) qc[a + (R_xlen_t)k * B] = ix.x[qp[a] + (R_xlen_t)k * n];
      hs[a] = 0;
      tD[a] = s.bound ? s.bound[qi] : inf;
      tI[a] = INT_MAX;
      stale[a] = 1;
      if (gm) {
        double *mi = mins + (R_xlen_t)a * (G + 1);
        qmax[a] = ninf;
        for (int g = 1; g <= G; ++g) {
          mi[g] = present[g] && g != ql[a] ? inf : ninf;
          if (mi[g] > qmax[a]) qmax[a] = mi[g];
        }
      }
    }
    if (!s.label) blab = 0;
    // The block's greatest threshold and group minima.
    double maxD;
    int maxI;
    block_threshold(tD, tI, bm, &maxD, &maxI);
    double gall = gm ? block_minima(mins, bm, G, gmax) : ninf;

    int top = 0;
    stk[0] = 0;
    stkb[0] = box_box(ix, leaf, 0);
    top = 1;
    while (top > 0) {
      --top;
      const int v = stk[top];
      const double lb = stkb[top];
      // Skip v when no query of the block can use it (see the top).
      if (blab && nlab[v] == blab) continue;
      bool need = key_below(lb, node_least(ix, v), maxD, maxI);
      if (!need && gm) need = nlab[v] ? lb < gmax[nlab[v]] : lb < gall;
      if (!need) continue;
      const int r = node_right(ix, v);
      if (r != -1) {
        const double l1 = box_box(ix, leaf, v + 1), l2 = box_box(ix, leaf, r);
        // The farther child goes on the stack first; the left one is the
        // nearer on equal bounds.
        if (l2 < l1) {
          stk[top] = v + 1; stkb[top] = l1; ++top;
          stk[top] = r; stkb[top] = l2; ++top;
        } else {
          stk[top] = r; stkb[top] = l2; ++top;
          stk[top] = v + 1; stkb[top] = l1; ++top;
        }
        continue;
      }
      // A leaf: the queries that it can serve, by their own bounds.
      const int b = node_begin(ix, v), w = node_end(ix, v) - b, least = node_least(ix, v);
      int na = 0;
      nearest_box_bounds(qc, B, bm, ix.d, node_lo(ix, v), node_hi(ix, v), lbq, lanes);
      // Branch-free: every query is written, the count moves for the ones
      // taken.
      if (!nlab) {
        for (int a = 0; a < bm; ++a) {
          const double lq = lbq[a];
          act[na] = a;
          na += (lq < tD[a]) | ((lq == tD[a]) & (least < tI[a]));
        }
      } else {
        const int g = nlab[v];
        for (int a = 0; a < bm; ++a) {
          const double lq = lbq[a];
          bool use = (lq < tD[a]) | ((lq == tD[a]) & (least < tI[a]));
          if (gm) use = use || (g ? lq < mins[(R_xlen_t)a * (G + 1) + g] : lq < qmax[a]);
          use = use && !(ql[a] && g == ql[a]);
          act[na] = a;
          na += use;
        }
      }
      if (!na) continue;
      // Their thresholds as sums; with group minima every distance counts.
      for (int i = 0; i < na; ++i) {
        const int a = act[i];
        if (stale[a]) {
          tS[a] = nearest_sum_threshold(tD[a]);
          stale[a] = 0;
        }
        thr[i] = gm ? inf : tS[a];
      }
      nearest_block(ix.x, n, ix.d, qc, B, act, na, b, w, thr, dist, stride, mask, lanes);
      pairs += (long long)na * w;
      bool moved = false;
      for (int i = 0; i < na; ++i) {
        const int a = act[i];
        const double *o = dist + (R_xlen_t)i * stride;
        double *ha = hd + (R_xlen_t)a * q;
        int *hra = hr + (R_xlen_t)a * q;
        double *mi = gm ? mins + (R_xlen_t)a * (G + 1) : NULL;
        // The partners within the threshold at the start of the leaf.
        for (unsigned long long mk = mask[i]; mk; mk &= mk - 1) {
          const int j = lowest_bit(mk);
          const int p = b + j;
          if (p == qp[a]) continue;
          const double dv = o[j];
          if (s.label) {
            const int g = s.label[p];
            if (g == ql[a]) continue;
            if (mi && dv < mi[g]) mi[g] = dv;
          }
          if (dv > tD[a]) continue;
          const int row = ix.perm[p] - 1;
          if (dv == tD[a] && row >= tI[a]) continue;
          if (excluded(s, qrow[a], row)) continue;
          heap_take(ha, hra, &hs[a], q, dv, row);
          if (hs[a] == q) {
            tD[a] = ha[0];
            tI[a] = hra[0];
            stale[a] = 1;
            moved = true;
          }
        }
        if (mi) {
          double v2 = ninf;
          for (int g = 1; g <= G; ++g)
            if (mi[g] > v2) v2 = mi[g];
          qmax[a] = v2;
        }
      }
      if (moved) block_threshold(tD, tI, bm, &maxD, &maxI);
      if (gm) gall = block_minima(mins, bm, G, gmax);
    }

    // The block's lists, each in increasing order (a heap sort), then the
    // entries that were not found.
    for (int a = 0; a < bm; ++a) {
      const int qi = order[at + a];
      double *ha = hd + (R_xlen_t)a * q;
      int *hra = hr + (R_xlen_t)a * q;
      heap_write(ha, hra, hs[a], q, qi, m, res->nb, res->dd, inf);
      if (gm) {
        const double *mi = mins + (R_xlen_t)a * (G + 1);
        for (int g = 1; g <= G; ++g)
          res->mins[qi + (R_xlen_t)m * (g - 1)] = mi[g] == ninf ? inf : mi[g];
      }
    }
    at += bm;
  }
  res->pairs = (double)pairs;
}
