#include <climits>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Memory.h>  // vmaxget, vmaxset
#include <R_ext/Utils.h>   // R_CheckUserInterrupt
#include <R_ext/Visibility.h>

#include "messages.h"
#include "nearest.h"
#include "sort.h"
#include "union_find.h"

// ztal_nearest_layers: the k layers of the nearest-neighbour build, each
// the minimum spanning tree of the edges that earlier layers left free,
// under the total order of edges (length, smaller row, larger row), grown
// by a pass in the manner of Kruskal's method and then Boruvka's rounds over
// the candidate edges (the rows' nearest neighbours), with the kernel's
// fallback where a candidate cannot be certified.
//
// Why a layer is exact.  Every edge that is not a candidate is at least as
// long as the bound of each of its ends (below), so a component whose least
// free candidate edge is shorter than the least bound of its rows holds the
// least free edge leaving it: that candidate (the cut property; with equal
// lengths the order by rows decides, and a candidate shorter than every
// other edge's length is below it in the order too).  A round takes those
// certain edges alone.  A round without one asks the kernel, for the rows
// of each component whose bound is not above the component's least
// candidate, for their least free edge out of the component no longer than
// it (nearest_search(): labels the components, bounds the candidate's
// length, leaves out the edges of earlier layers); the least of those and
// the candidate is the least free edge leaving the component.  So every
// edge taken is the least free edge leaving its component, and with
// distinct lengths the layer is the unique minimum spanning tree of the
// free edges.
//
// The bounds.  r[v] bounds the edges at v within v's group of candidates,
// rx[v] those to other groups (the pass across groups), +Inf where every
// such edge is a candidate (the lengths are finite: the build refuses data
// whose distances overflow); while the whole of
// v's group lies in v's component, only edges to other groups can leave it.
// With M (the least distance from each row to each group), an edge from v
// to group h is also at least M[v, h] long, except to a group that lies
// whole in v's own component (no edge to it leaves).  So the bound of v is
// min(r part, min over h of M part), each part +Inf where it cannot leave.
//
// Deepening.  Where a round has no certain edge, the rows that would ask
// the fallback first get more of their nearest as candidates (deepen():
// their candidate edges and kDeeper more, at most twice a row, while the
// added candidates stay fewer than n plus the caller's), and the round
// starts again.  The (depth + 1)-th nearest of a deepened row bounds every
// edge at it that is still not a candidate (beyond[v]), so the bounds stay
// valid and rise where the candidates ran out: the depth grows per row,
// where certificates fail (late layers at large k, clumps), instead of one
// knn for all.  An added edge of an earlier layer, or of this one so far,
// is marked used.  In a round that falls back, the component with the most
// rows to ask sits the round out: every other component still takes the
// least free edge leaving it (so the round joins two components at least),
// and the one left out gets its edge from another side or a later round.
//
// Arguments: the index; the candidates a < b (1-based rows) and their
// lengths w, sorted by (w, a, b), each once; r, rx (doubles, one per row),
// group (integer labels 1 .. G, one per row), M (NULL or an n-by-G double
// matrix) and k.  Result: a list of the edges' first and second rows and
// lengths (layer by layer, n - 1 a layer), the number of complete layers
// (fewer than k when the free edges leave a layer disconnected), the
// distances the fallback and deepening evaluated, per layer the edges
// certified and the edges found by the fallback, and the rows deepened.  Polls for an interrupt before every
// round (and the fallback's searches poll as theirs do).

namespace {

// Rows of one search of the fallback (see the fallback below).
constexpr int kChunk = 512;
// How many more nearest than its candidate edges a row's deepening asks.
constexpr int kDeeper = 16;

// (d1, a1, b1) < (d2, a2, b2) in the order of edges.
inline bool edge_below(double d1, int a1, int b1, double d2, int a2, int b2) {
  return d1 < d2 || (d1 == d2 && (a1 < a2 || (a1 == a2 && b1 < b2)));
}

// What the bounds of the rows are made of (see the top).
struct Bounds {
  int n, G;
  const double *r, *rx;
  const int *group;
  const double *M2;  // max(M, rx), +Inf to the own group; NULL without M
  const int *first;  // first row of each group
  char *whole;       // scratch: whether a group lies whole in a component
  // What deepening showed: every edge at the row that is not a candidate
  // is at least this long.
  const double *beyond;
};

// The bound of every row for the components `root` (each row's root), at
// least what the fallback showed of it, and the least bound of each
// component (at its root; +Inf elsewhere).
void row_bounds(const Bounds &bd, const int *root, const double *shown, double *bound,
                double *least) {
  const int n = bd.n, G = bd.G;
  if (G > 1) {
    for (int h = 1; h <= G; ++h) bd.whole[h] = bd.first[h] >= 0;
    for (int v = 0; v < n; ++v)
      if (root[v] != root[bd.first[bd.group[v]]]) bd.whole[bd.group[v]] = 0;
  }
  for (int v = 0; v < n; ++v) least[v] = R_PosInf;
  for (int v = 0; v < n; ++v) {
    double b = bd.r[v];
    if (G > 1) {
      if (bd.whole[bd.group[v]]) b = R_PosInf;
      if (!bd.M2) {
        if (bd.rx[v] < b) b = bd.rx[v];
      } else {
        for (int h = 1; h <= G; ++h) {
          if (bd.whole[h] && root[v] == root[bd.first[h]]) continue;
          const double m = bd.M2[v + (R_xlen_t)n * (h - 1)];
          if (m < b) b = m;
        }
      }
    }
    if (shown[v] > b) b = shown[v];
    if (bd.beyond[v] > b) b = bd.beyond[v];
    bound[v] = b;
    if (b < least[root[v]]) least[root[v]] = b;
  }
}

// The candidate edges: the caller's nc (rows 1-based), then those that
// deepening added (numbered from nc on, in the order of edges among
// themselves), each with its mark of an edge of an earlier layer.
struct Cands {
  int nc;
  const int *a, *b;
  const double *w;
  char *used;
  int nx;
  int *xa, *xb;
  double *xw;
  int *xused;  // marks of the added ones (int: a vector R holds)
  int A(int e) const { return e < nc ? a[e] : xa[e - nc]; }
  int B(int e) const { return e < nc ? b[e] : xb[e - nc]; }
  double W(int e) const { return e < nc ? w[e] : xw[e - nc]; }
  void use(int e) {
    if (e < nc) used[e] = 1;
    else xused[e - nc] = 1;
  }
};

inline bool cand_below(const Cands &C, int e, int f) {
  return edge_below(C.W(e), C.A(e), C.B(e), C.W(f), C.A(f), C.B(f));
}

// Whether `u` is in the sorted list list[off[v] .. off[v+1]-1].
inline bool listed(const int *off, const int *list, int v, int u) {
  int lo = off[v], hi = off[v + 1];
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (list[mid] < u) lo = mid + 1;
    else hi = mid;
  }
  return lo < off[v + 1] && list[lo] == u;
}

// New edges (1-based rows, a < b) in the order of edges.
struct NewBelow {
  const int *a, *b;
  const double *w;
  bool operator()(int x, int y) const { return edge_below(w[x], a[x], b[x], w[y], a[y], b[y]); }
};

// Rows in increasing order of their depth to be, then of row.
struct DepthBelow {
  const int *depth;
  bool operator()(int x, int y) const {
    return depth[x] < depth[y] || (depth[x] == depth[y] && x < y);
  }
};

// What deepening works with (see the routine's head): the index, the
// candidates and their lists per row, each row's candidate count, and per
// deepened row its depth, the last of its nearest taken as candidates
// (distance, row) and the bound of the edges beyond them.
struct Deep {
  const NearestIndex *ix;
  Cands *C;
  SEXP hold;          // the added candidates' vectors: a, b, w, used
  const int *coff, *clist;  // the caller's candidates per row (other ends, sorted)
  int *deg;           // candidate edges at each row
  int *times;         // deepenings of each row
  double *lastd;      // per deepened row: its last candidate (distance, row)
  int *lastr;
  double *beyond;     // per row: every edge at it that is not a candidate is at least this
  int *where;         // tree position of each row
};

// Adds as candidates the nearest of the rows grow[0 .. mg-1] (0-based),
// each to the depth of its candidate edges and `extra` more (at most n -
// 1), and raises their bounds to the length of the next nearest.  An edge
// already a candidate is not added again: it is one of the caller's, or
// lies within the depth of a row deepened before.  An added edge that an
// earlier layer took, or this layer (the edges ea/eb from `from` to
// `taken`), is marked as used (`off`/`other`: the earlier layers' edges per
// row).  Returns the distances evaluated.
double deepen(Deep &D, int *grow, int mg, int extra, const int *off, const int *other,
              const int *ea, const int *eb, int from, int taken) {
  const NearestIndex &ix = *D.ix;
  const int n = ix.n;
  Cands &C = *D.C;
  const void *vmax = vmaxget();
  int *depth = (int *)R_alloc(n, sizeof(int));
  for (int i = 0; i < mg; ++i) {
    const int v = grow[i];
    const long long t = (long long)D.deg[v] + extra;
    depth[v] = (int)(t < n - 1 ? t : n - 1);
  }
  heap_sort_ints(grow, mg, DepthBelow{depth});
  // This layer's edges so far per row, sorted, to mark the added ones used.
  int *loff = (int *)R_alloc((R_xlen_t)n + 1, sizeof(int));
  for (int v = 0; v <= n; ++v) loff[v] = 0;
  for (int e = from; e < taken; ++e) {
    ++loff[ea[e] + 1];
    ++loff[eb[e] + 1];
  }
  for (int v = 0; v < n; ++v) loff[v + 1] += loff[v];
  int *lfill = (int *)R_alloc(n, sizeof(int));
  for (int v = 0; v < n; ++v) lfill[v] = loff[v];
  int *llist = (int *)R_alloc(2 * (R_xlen_t)(taken - from) + 1, sizeof(int));
  for (int e = from; e < taken; ++e) {
    llist[lfill[ea[e]]++] = eb[e];
    llist[lfill[eb[e]]++] = ea[e];
  }
  for (int v = 0; v < n; ++v) heap_sort_ints(llist + loff[v], loff[v + 1] - loff[v], IntBelow());

  // The new edges, at most the depths' sum.
  R_xlen_t room = 0;
  for (int i = 0; i < mg; ++i) room += depth[grow[i]];
  if (room + C.nx >= INT_MAX - (R_xlen_t)C.nc) Rf_error(ZTAL_MSG_NEAREST_INPUT);
  int *ta = (int *)R_alloc(room + 1, sizeof(int)), *tb = (int *)R_alloc(room + 1, sizeof(int));
  double *tw = (double *)R_alloc(room + 1, sizeof(double));
  char *tu = (char *)R_alloc(room + 1, 1);
  int nt = 0;
  double pairs = 0.0;
  int *qpos = (int *)R_alloc(mg > 0 ? mg : 1, sizeof(int));
  for (int g0 = 0; g0 < mg;) {
    // Rows of one depth, as many as keep the lists under 2^22 entries.
    const int dv = depth[grow[g0]];
    const int q = dv + 1 < n - 1 ? dv + 1 : n - 1;
    int g1 = g0;
    while (g1 < mg && depth[grow[g1]] == dv && (R_xlen_t)(g1 - g0 + 1) * q <= (1 << 22)) ++g1;
    if (g1 == g0) ++g1;
    const int m = g1 - g0;
    for (int i = 0; i < m; ++i) qpos[i] = D.where[grow[g0 + i]];
    const void *vs = vmaxget();
    int *nb = (int *)R_alloc((R_xlen_t)m * q, sizeof(int));
    double *dd = (double *)R_alloc((R_xlen_t)m * q, sizeof(double));
    NearestSearch s;
    s.q = q;
    s.label = NULL;
    s.labels = 0;
    s.group_min = false;
    s.bound = NULL;
    s.ex_off = s.ex_row = NULL;
    NearestResult res;
    res.nb = nb;
    res.dd = dd;
    res.mins = NULL;
    nearest_search(ix, qpos, m, s, &res);
    pairs += res.pairs;
    for (int i = 0; i < m; ++i) {
      const int v = grow[g0 + i];
      int last = -1;
      for (int c = 0; c < dv && c < q; ++c) {
        const int u1 = nb[i + (R_xlen_t)m * c];
        if (u1 == 0) break;
        const int u = u1 - 1;
        const double d = dd[i + (R_xlen_t)m * c];
        last = c;
        // Already a candidate: the caller's, or within a deepened row's
        // depth (v's before now, or u's).
        if (listed(D.coff, D.clist, v, u)) continue;
        if (D.times[v] && (d < D.lastd[v] || (d == D.lastd[v] && u <= D.lastr[v]))) continue;
        if (D.times[u] && (d < D.lastd[u] || (d == D.lastd[u] && v <= D.lastr[u]))) continue;
        ta[nt] = (v < u ? v : u) + 1;
        tb[nt] = (v < u ? u : v) + 1;
        tw[nt] = d;
        tu[nt] = listed(off, other, v, u) || listed(loff, llist, v, u);
        ++D.deg[v];
        ++D.deg[u];
        ++nt;
      }
      if (last >= 0) {
        D.lastd[v] = dd[i + (R_xlen_t)m * last];
        D.lastr[v] = nb[i + (R_xlen_t)m * last] - 1;
      }
      // The next nearest bounds every edge at v that is not a candidate;
      // with all rows taken, none is left (+Inf).  A next nearest of
      // infinite length (distances that overflow) does not raise the
      // bound: +Inf would say that no edge is left at v, where edges of
      // infinite length are.
      const double next = dv < q ? dd[i + (R_xlen_t)m * dv] : R_PosInf;
      if (next > D.beyond[v] && (dv >= q || next < R_PosInf)) D.beyond[v] = next;
      ++D.times[v];
    }
    vmaxset(vs);
    g0 = g1;
  }
  // The added candidates, in the order of edges, merged with those before.
  int *ord = (int *)R_alloc(nt > 0 ? nt : 1, sizeof(int));
  for (int i = 0; i < nt; ++i) ord[i] = i;
  heap_sort_ints(ord, nt, NewBelow{ta, tb, tw});
  const int nx = C.nx + nt;
  SEXP xa = PROTECT(Rf_allocVector(INTSXP, nx));
  SEXP xb = PROTECT(Rf_allocVector(INTSXP, nx));
  SEXP xw = PROTECT(Rf_allocVector(REALSXP, nx));
  SEXP xu = PROTECT(Rf_allocVector(INTSXP, nx));
  int *pa = INTEGER(xa), *pb = INTEGER(xb);
  double *pw = REAL(xw);
  int *pu = INTEGER(xu);
  int i = 0, j = 0;
  for (int o = 0; o < nx; ++o) {
    const bool old = j >= nt ||
                     (i < C.nx && edge_below(C.xw[i], C.xa[i], C.xb[i], tw[ord[j]], ta[ord[j]],
                                             tb[ord[j]]));
    if (old) {
      pa[o] = C.xa[i]; pb[o] = C.xb[i]; pw[o] = C.xw[i]; pu[o] = C.xused[i];
      ++i;
    } else {
      const int t = ord[j++];
      pa[o] = ta[t]; pb[o] = tb[t]; pw[o] = tw[t]; pu[o] = tu[t];
    }
  }
  SET_VECTOR_ELT(D.hold, 0, xa);
  SET_VECTOR_ELT(D.hold, 1, xb);
  SET_VECTOR_ELT(D.hold, 2, xw);
  SET_VECTOR_ELT(D.hold, 3, xu);
  UNPROTECT(4);
  C.nx = nx;
  C.xa = pa;
  C.xb = pb;
  C.xw = pw;
  C.xused = pu;
  vmaxset(vmax);
  return pairs;
}

}  // namespace

extern "C" attribute_visible SEXP ztal_nearest_layers(SEXP index, SEXP ca_, SEXP cb_, SEXP cw_,
                                                      SEXP r_, SEXP rx_, SEXP group_, SEXP M_,
                                                      SEXP k_) {
  const int k = Rf_asInteger(k_);
  if (TYPEOF(ca_) != INTSXP || TYPEOF(cb_) != INTSXP || TYPEOF(cw_) != REALSXP ||
      XLENGTH(cb_) != XLENGTH(ca_) || XLENGTH(cw_) != XLENGTH(ca_) || XLENGTH(ca_) >= INT_MAX ||
      TYPEOF(r_) != REALSXP || TYPEOF(rx_) != REALSXP || TYPEOF(group_) != INTSXP ||
      (!Rf_isNull(M_) && TYPEOF(M_) != REALSXP) || k < 1 || k == NA_INTEGER)
    Rf_error(ZTAL_MSG_NEAREST_INPUT);
  NearestIndex ix;
  nearest_index_read(index, &ix);
  const int n = ix.n;
  const int nc = (int)XLENGTH(ca_);
  const int *ca = INTEGER_RO(ca_), *cb = INTEGER_RO(cb_), *cgroup = INTEGER_RO(group_);
  const double *cw = REAL_RO(cw_), *r = REAL_RO(r_), *rx = REAL_RO(rx_);
  if (XLENGTH(r_) != n || XLENGTH(rx_) != n || XLENGTH(group_) != n || n < 2 ||
      (R_xlen_t)k * (n - 1) >= INT_MAX)
    Rf_error(ZTAL_MSG_NEAREST_INPUT);
  int G = 1;
  for (int v = 0; v < n; ++v) {
    if (cgroup[v] < 1) Rf_error(ZTAL_MSG_NEAREST_INPUT);  // NA too
    if (cgroup[v] > G) G = cgroup[v];
  }
  if (!Rf_isNull(M_) && XLENGTH(M_) != (R_xlen_t)n * G) Rf_error(ZTAL_MSG_NEAREST_INPUT);
  for (int e = 0; e < nc; ++e) {
    // Candidates: rows a < b, lengths not NA or NaN, in the order of edges.
    if (ca[e] < 1 || cb[e] > n || ca[e] >= cb[e] || cw[e] != cw[e] ||
        (e > 0 && !edge_below(cw[e - 1], ca[e - 1], cb[e - 1], cw[e], ca[e], cb[e])))
      Rf_error(ZTAL_MSG_NEAREST_INPUT);
  }
  for (int v = 0; v < n; ++v)
    if (r[v] != r[v] || rx[v] != rx[v]) Rf_error(ZTAL_MSG_NEAREST_INPUT);

  // M as the bound it gives: max(M[v, h], rx[v]), +Inf to v's own group.
  double *M2 = NULL;
  if (!Rf_isNull(M_)) {
    const double *M = REAL_RO(M_);
    M2 = (double *)R_alloc((R_xlen_t)n * G, sizeof(double));
    for (int h = 0; h < G; ++h)
      for (int v = 0; v < n; ++v) {
        const double m = M[v + (R_xlen_t)n * h];
        if (m != m) Rf_error(ZTAL_MSG_NEAREST_INPUT);
        M2[v + (R_xlen_t)n * h] = (h + 1 == cgroup[v]) ? R_PosInf : (m > rx[v] ? m : rx[v]);
      }
  }
  int *first = (int *)R_alloc(G + 1, sizeof(int));  // first row of each group
  for (int h = 0; h <= G; ++h) first[h] = -1;
  for (int v = n - 1; v >= 0; --v) first[cgroup[v]] = v;
  char *whole = (char *)R_alloc(G + 1, 1);
  char *blocked = (char *)R_alloc(n, 1);
  double *beyond = (double *)R_alloc(n, sizeof(double));
  for (int v = 0; v < n; ++v) beyond[v] = R_NegInf;
  Bounds bd = {n, G, r, rx, cgroup, M2, first, whole, beyond};

  const int total = k * (n - 1);
  int *ea = (int *)R_alloc(total, sizeof(int)), *eb = (int *)R_alloc(total, sizeof(int));
  double *ew = (double *)R_alloc(total, sizeof(double));
  int *certified = (int *)R_alloc(k, sizeof(int)), *scanned = (int *)R_alloc(k, sizeof(int));
  for (int L = 0; L < k; ++L) certified[L] = scanned[L] = 0;
  char *used = (char *)R_alloc(nc > 0 ? nc : 1, 1);
  for (int e = 0; e < nc; ++e) used[e] = 0;
  int *act = (int *)R_alloc(nc > 0 ? nc : 1, sizeof(int));
  // The candidates that deepening adds, their active ones in order (xact),
  // and what deepening keeps per row.
  SEXP hold = PROTECT(Rf_allocVector(VECSXP, 5));
  Cands C = {nc, ca, cb, cw, used, 0, NULL, NULL, NULL, NULL};
  int *xact = NULL, nxa = 0;
  int *emin2 = (int *)R_alloc(n, sizeof(int));
  int *deg = (int *)R_alloc(n, sizeof(int)), *times = (int *)R_alloc(n, sizeof(int));
  int *lastr = (int *)R_alloc(n, sizeof(int)), *grow = (int *)R_alloc(n, sizeof(int));
  double *lastd = (double *)R_alloc(n, sizeof(double));
  for (int v = 0; v < n; ++v) deg[v] = times[v] = 0;
  for (int e = 0; e < nc; ++e) {
    ++deg[ca[e] - 1];
    ++deg[cb[e] - 1];
  }
  Deep deep = {&ix, &C, hold, NULL, NULL, deg, times, lastd, lastr, beyond, NULL};
  int deepened = 0;
  int *parent = (int *)R_alloc(n, sizeof(int)), *emin = (int *)R_alloc(n, sizeof(int));
  double *bound = (double *)R_alloc(n, sizeof(double)), *least = (double *)R_alloc(n, sizeof(double));
  // What the fallback showed of each row in this layer: no free edge from
  // it out of its component is shorter (see the fallback below).
  double *shown = (double *)R_alloc(n, sizeof(double));
  int *root = (int *)R_alloc(n, sizeof(int));
  // The picks of a round, per root: the edge (pa, pb, pw) and its candidate
  // (pc, -1 for an edge of the fallback).
  int *pa = (int *)R_alloc(n, sizeof(int)), *pb = (int *)R_alloc(n, sizeof(int));
  int *pc = (int *)R_alloc(n, sizeof(int));
  double *pw = (double *)R_alloc(n, sizeof(double));
  int *roots = (int *)R_alloc(n, sizeof(int));
  // The fallback's queries, their bounds and labels by tree position.
  int *qrow = (int *)R_alloc(n, sizeof(int)), *qpos = (int *)R_alloc(n, sizeof(int));
  int *qsel = (int *)R_alloc(n, sizeof(int));
  double *qthr = (double *)R_alloc(n, sizeof(double));
  int *label = (int *)R_alloc(n, sizeof(int)), *where = (int *)R_alloc(n, sizeof(int));
  int *fnb = (int *)R_alloc(n, sizeof(int));
  double *fdd = (double *)R_alloc(n, sizeof(double));
  for (int p = 0; p < n; ++p) where[ix.perm[p] - 1] = p;
  deep.where = where;
  // Edges of earlier layers per row (both ends), each row's other ends in
  // increasing order: offsets and other ends, and the same for the next
  // layer, made by merging in the edges of the layer just grown.
  int *off = (int *)R_alloc((R_xlen_t)n + 1, sizeof(int));
  int *other = (int *)R_alloc(total > 0 ? 2 * (R_xlen_t)total : 1, sizeof(int));
  int *off2 = (int *)R_alloc((R_xlen_t)n + 1, sizeof(int));
  int *other2 = (int *)R_alloc(total > 0 ? 2 * (R_xlen_t)total : 1, sizeof(int));
  int *noff = (int *)R_alloc((R_xlen_t)n + 1, sizeof(int));
  int *nother = (int *)R_alloc(2 * (R_xlen_t)(n - 1), sizeof(int));
  int *fill = (int *)R_alloc(n, sizeof(int));
  for (int v = 0; v <= n; ++v) off[v] = 0;
  double fallback = 0.0;

  int done = 0;  // complete layers
  int taken = 0;  // edges taken
  bool failed = false;  // a component that no free edge leaves
  for (int L = 0; L < k && !failed; ++L) {
    // The earlier layers' edges, listed per row, for the fallback: those of
    // the layer before (a few per row, sorted by insertion) merged into the
    // lists of the layers before it.
    if (L > 0) {
      const int from = taken - (n - 1);
      for (int v = 0; v <= n; ++v) noff[v] = 0;
      for (int e = from; e < taken; ++e) {
        ++noff[ea[e] + 1];
        ++noff[eb[e] + 1];
      }
      for (int v = 0; v < n; ++v) noff[v + 1] += noff[v];
      for (int v = 0; v < n; ++v) fill[v] = noff[v];
      for (int e = from; e < taken; ++e) {
        nother[fill[ea[e]]++] = eb[e];
        nother[fill[eb[e]]++] = ea[e];
      }
      off2[0] = 0;
      for (int v = 0; v < n; ++v) {
        int *nl = nother + noff[v];
        const int nn = noff[v + 1] - noff[v];
        for (int i = 1; i < nn; ++i) {
          const int t = nl[i];
          int j = i;
          while (j > 0 && nl[j - 1] > t) {
            nl[j] = nl[j - 1];
            --j;
          }
          nl[j] = t;
        }
        int i = off[v], j = 0, o = off2[v];
        while (i < off[v + 1] || j < nn) {
          if (j >= nn || (i < off[v + 1] && other[i] < nl[j])) other2[o++] = other[i++];
          else other2[o++] = nl[j++];
        }
        off2[v + 1] = o;
      }
      int *t = off; off = off2; off2 = t;
      t = other; other = other2; other2 = t;
    }
    for (int v = 0; v < n; ++v) {
      parent[v] = v;
      shown[v] = R_NegInf;
    }
    const int layer_from = taken;
    int na = 0;
    for (int e = 0; e < nc; ++e)
      if (!used[e]) act[na++] = e;
    nxa = 0;
    for (int e = 0; e < C.nx; ++e)
      if (!C.xused[e]) xact[nxa++] = nc + e;
    int components = n;
    // A first pass in the manner of Kruskal's method: the free candidates in
    // order, each taken when it is the least free edge leaving one of its
    // two components.  It is when that component is not `blocked` (every
    // smaller candidate leaving it was taken, and so lies within it now) and
    // the candidate is shorter than the component's least bound: the bounds
    // of the rows as single components, which the bounds of larger
    // components never go below (a group that lies whole in a component, or
    // a fallback, only takes terms away).  A candidate that is not taken
    // blocks its two components, and what is left is grown by the rounds.
    for (int v = 0; v < n; ++v) root[v] = v;
    row_bounds(bd, root, shown, bound, least);
    // The pass ends where no component is left unblocked, or the layer is
    // whole.
    for (int v = 0; v < n; ++v) blocked[v] = 0;
    int open = n;
    // (The caller's candidates and the added ones, merged in order: the
    // next added one at hand.)
    int j = 0;
    double jw = nxa > 0 ? C.W(xact[0]) : R_PosInf;
    int ja = nxa > 0 ? C.A(xact[0]) : INT_MAX, jb = nxa > 0 ? C.B(xact[0]) : INT_MAX;
    for (int i = 0; (i < na || j < nxa) && open > 0 && components > 1;) {
      int e, a1, b1;
      double w1;
      if (j >= nxa || (i < na && edge_below(cw[act[i]], ca[act[i]], cb[act[i]], jw, ja, jb))) {
        e = act[i++];
        a1 = ca[e];
        b1 = cb[e];
        w1 = cw[e];
      } else {
        e = xact[j++];
        a1 = ja;
        b1 = jb;
        w1 = jw;
        if (j < nxa) {
          jw = C.W(xact[j]);
          ja = C.A(xact[j]);
          jb = C.B(xact[j]);
        }
      }
      const int ra = find_root(parent, a1 - 1), rb = find_root(parent, b1 - 1);
      if (ra == rb) continue;
      if ((!blocked[ra] && w1 < least[ra]) || (!blocked[rb] && w1 < least[rb])) {
        const int lo = ra < rb ? ra : rb, hi = ra < rb ? rb : ra;
        open -= !blocked[lo] + !blocked[hi];
        parent[hi] = lo;
        if (least[hi] < least[lo]) least[lo] = least[hi];
        blocked[lo] = blocked[lo] | blocked[hi];
        open += !blocked[lo];
        ea[taken] = a1 - 1;
        eb[taken] = b1 - 1;
        ew[taken] = w1;
        ++taken;
        C.use(e);
        ++certified[L];
        --components;
      } else {
        open -= !blocked[ra] + !blocked[rb];
        blocked[ra] = blocked[rb] = 1;
      }
    }
    while (components > 1 && !failed) {
      R_CheckUserInterrupt();
      for (int v = 0; v < n; ++v) {
        root[v] = find_root(parent, v);
        emin[v] = -1;
      }
      // Each component's least free candidate: the first active candidate
      // that has it at one end; candidates within a component drop out.
      int keep = 0;
      for (int i = 0; i < na; ++i) {
        const int e = act[i];
        const int ra = root[ca[e] - 1], rb = root[cb[e] - 1];
        if (ra == rb) continue;
        act[keep++] = e;
        if (emin[ra] < 0) emin[ra] = e;
        if (emin[rb] < 0) emin[rb] = e;
      }
      na = keep;
      if (C.nx > 0) {
        // The least added candidate of each component, where it is below.
        for (int v = 0; v < n; ++v) emin2[v] = -1;
        keep = 0;
        for (int i = 0; i < nxa; ++i) {
          const int e = xact[i];
          const int ra = root[C.A(e) - 1], rb = root[C.B(e) - 1];
          if (ra == rb) continue;
          xact[keep++] = e;
          if (emin2[ra] < 0) emin2[ra] = e;
          if (emin2[rb] < 0) emin2[rb] = e;
        }
        nxa = keep;
        for (int v = 0; v < n; ++v)
          if (emin2[v] >= 0 && (emin[v] < 0 || cand_below(C, emin2[v], emin[v]))) emin[v] = emin2[v];
      }
      // The bounds, and their least per component.
      row_bounds(bd, root, shown, bound, least);
      int nr = 0, sure = 0;
      for (int v = 0; v < n; ++v) {
        if (root[v] != v) continue;
        roots[nr++] = v;
        const int e = emin[v];
        pc[v] = e;
        if (e >= 0) {
          pa[v] = C.A(e) - 1;
          pb[v] = C.B(e) - 1;
          pw[v] = C.W(e);
          if (C.W(e) < least[v]) ++sure;
        } else {
          pa[v] = pb[v] = -1;
          pw[v] = R_PosInf;
        }
      }
      bool fell_back = false;
      int skip = -1;  // the component left out of a round of the fallback
      if (!sure) {
        // The fallback: the rows whose bound is not above their component's
        // least candidate, bounded by it, in increasing order of bound and
        // in chunks, each chunk bounded by the least edge that the chunks
        // before found for the component: a row whose bound is above that
        // edge has no other edge below it (its edges are at least its
        // bound long) and is not asked.
        int m = 0;
        for (int v = 0; v < n; ++v) {
          if (bound[v] <= pw[root[v]] && bound[v] < R_PosInf) qrow[m++] = v;
        }
        // The component with the most rows to ask sits the round out: every
        // other component still takes the least free edge leaving it, so
        // the round joins at least two components, and the least edge
        // leaving the one left out is found from the other side or in a
        // later round.  (Often most of the rows, whose searches would each
        // walk the whole of their neighbourhood.)
        for (int i = 0; i < nr; ++i) emin[roots[i]] = 0;
        for (int i = 0; i < m; ++i) ++emin[root[qrow[i]]];
        int most = 0;
        for (int i = 0; i < nr; ++i) {
          if (emin[roots[i]] > most) {
            most = emin[roots[i]];
            skip = roots[i];
          }
        }
        int kept = 0;
        for (int i = 0; i < m; ++i)
          if (root[qrow[i]] != skip) qrow[kept++] = qrow[i];
        m = kept;
        // Deepening: rows whose candidates cannot certify get more of their
        // nearest as candidates (kDeeper more than their candidate edges, at
        // most twice a row, while the added candidates stay fewer than the
        // caller's and n), and the round starts again with them.
        if ((R_xlen_t)C.nx < (R_xlen_t)nc + n) {
          int mg = 0;
          R_xlen_t budget = (R_xlen_t)nc + n - C.nx;
          for (int i = 0; i < m && budget > 0; ++i) {
            const int v = qrow[i];
            if (times[v] >= 2 || deg[v] >= n - 1) continue;
            grow[mg++] = v;
            budget -= (R_xlen_t)deg[v] + kDeeper;
          }
          if (mg > 0) {
            if (!deep.coff) {
              // The caller's candidates per row, other ends sorted.
              int *coff = (int *)R_alloc((R_xlen_t)n + 1, sizeof(int));
              int *clist = (int *)R_alloc(2 * (R_xlen_t)nc + 1, sizeof(int));
              for (int v = 0; v <= n; ++v) coff[v] = 0;
              for (int e = 0; e < nc; ++e) {
                ++coff[ca[e]];
                ++coff[cb[e]];
              }
              for (int v = 0; v < n; ++v) coff[v + 1] += coff[v];
              for (int v = 0; v < n; ++v) fill[v] = coff[v];
              for (int e = 0; e < nc; ++e) {
                clist[fill[ca[e] - 1]++] = cb[e] - 1;
                clist[fill[cb[e] - 1]++] = ca[e] - 1;
              }
              for (int v = 0; v < n; ++v)
                heap_sort_ints(clist + coff[v], coff[v + 1] - coff[v], IntBelow());
              deep.coff = coff;
              deep.clist = clist;
            }
            for (int i = 0; i < mg; ++i) deepened += times[grow[i]] == 0;
            fallback += deepen(deep, grow, mg, kDeeper, off, other, ea, eb, layer_from, taken);
            SEXP xs = Rf_allocVector(INTSXP, C.nx);
            SET_VECTOR_ELT(hold, 4, xs);
            xact = INTEGER(xs);
            nxa = 0;
            for (int e = 0; e < C.nx; ++e)
              if (!C.xused[e]) xact[nxa++] = nc + e;
            continue;
          }
        }
        heap_sort_ints(qrow, m, KeyBelow{bound});
        for (int p = 0; p < n; ++p) label[p] = root[ix.perm[p] - 1] + 1;
        NearestSearch s;
        s.q = 1;
        s.label = label;
        s.labels = n;
        s.group_min = false;
        s.bound = qthr;
        s.ex_off = off;
        s.ex_row = other;
        NearestResult res;
        res.nb = fnb;
        res.dd = fdd;
        res.mins = NULL;
        for (int c0 = 0; c0 < m; c0 += kChunk) {
          const int c1 = c0 + kChunk < m ? c0 + kChunk : m;
          int mc = 0;
          for (int i = c0; i < c1; ++i) {
            const int v = qrow[i];
            const double t = pw[root[v]];
            if (!(bound[v] <= t)) continue;
            qpos[mc] = where[v];
            qthr[mc] = t;
            qsel[mc] = v;
            ++mc;
          }
          if (!mc) continue;
          const void *vmax = vmaxget();
          nearest_search(ix, qpos, mc, s, &res);
          vmaxset(vmax);
          fallback += res.pairs;
          for (int i = 0; i < mc; ++i) {
            // Every free edge from v out of its component is at least the
            // one found, or longer than the bound asked: so it stays while
            // the component only grows (fewer rows outside, fewer free
            // edges), to the end of the layer.
            // (+Inf is kept out: a bound of +Inf says that no edge is left
            // to find, which an edge of infinite length would belie.)
            const int v0 = qsel[i];
            const double seen = fnb[i] ? fdd[i] : qthr[i];
            if (seen > shown[v0] && seen < R_PosInf) shown[v0] = seen;
            if (fnb[i] == 0) continue;
            const int v = qsel[i], u = fnb[i] - 1, rt = root[v];
            const int a = v < u ? v : u, b = v < u ? u : v;
            if (pa[rt] < 0 || edge_below(fdd[i], a, b, pw[rt], pa[rt], pb[rt])) {
              pa[rt] = a;
              pb[rt] = b;
              pw[rt] = fdd[i];
              pc[rt] = -1;
            }
          }
        }
        fell_back = true;
      }
      // Take the edges: in a round with certain edges those alone, else
      // every component's; an edge that two components chose is taken once.
      int joined = 0;
      for (int i = 0; i < nr; ++i) {
        const int rt = roots[i];
        if (!fell_back && !(pc[rt] >= 0 && C.W(pc[rt]) < least[rt])) continue;
        if (fell_back && rt == skip) continue;
        if (pa[rt] < 0) {
          // No free edge leaves this component: the layer cannot be made.
          failed = true;
          break;
        }
        const int ra = find_root(parent, pa[rt]), rb = find_root(parent, pb[rt]);
        if (ra == rb) continue;  // taken already from the other side
        parent[ra > rb ? ra : rb] = ra > rb ? rb : ra;
        ea[taken] = pa[rt];
        eb[taken] = pb[rt];
        ew[taken] = pw[rt];
        ++taken;
        if (pc[rt] >= 0) C.use(pc[rt]);
        if (fell_back) ++scanned[L]; else ++certified[L];
        ++joined;
      }
      components -= joined;
    }
    if (!failed) ++done;
  }
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 8));
  const int kept = done * (n - 1);
  SEXP a = Rf_allocVector(INTSXP, kept);
  SET_VECTOR_ELT(out, 0, a);
  SEXP b = Rf_allocVector(INTSXP, kept);
  SET_VECTOR_ELT(out, 1, b);
  SEXP w = Rf_allocVector(REALSXP, kept);
  SET_VECTOR_ELT(out, 2, w);
  for (int e = 0; e < kept; ++e) {
    INTEGER(a)[e] = ea[e] + 1;
    INTEGER(b)[e] = eb[e] + 1;
    REAL(w)[e] = ew[e];
  }
  SET_VECTOR_ELT(out, 3, Rf_ScalarInteger(done));
  SET_VECTOR_ELT(out, 4, Rf_ScalarReal(fallback));
  SEXP cert = Rf_allocVector(INTSXP, k);
  SET_VECTOR_ELT(out, 5, cert);
  SEXP scan = Rf_allocVector(INTSXP, k);
  SET_VECTOR_ELT(out, 6, scan);
  for (int L = 0; L < k; ++L) {
    INTEGER(cert)[L] = certified[L];
    INTEGER(scan)[L] = scanned[L];
  }
  SET_VECTOR_ELT(out, 7, Rf_ScalarInteger(deepened));
  UNPROTECT(2);
  return out;
}
