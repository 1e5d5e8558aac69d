#include <climits>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Memory.h>  // vmaxget, vmaxset
#include <R_ext/Utils.h>   // R_CheckUserInterrupt
#include <R_ext/Visibility.h>

#include "messages.h"
#include "nearest.h"
#include "sort.h"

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
// Arguments: the index; the candidates a < b (1-based rows) and their
// lengths w, sorted by (w, a, b), each once; r, rx (doubles, one per row),
// group (integer labels 1 .. G, one per row), M (NULL or an n-by-G double
// matrix) and k.  Result: a list of the edges' first and second rows and
// lengths (layer by layer, n - 1 a layer), the number of complete layers
// (fewer than k when the free edges leave a layer disconnected), the
// distances the fallback evaluated, and per layer the edges certified and
// the edges found by the fallback.  Polls for an interrupt before every
// round (and the fallback's searches poll as theirs do).

namespace {

// Rows of one search of the fallback (see the fallback below).
constexpr int kChunk = 512;

int find_root(int *parent, int v) {
  int r = v;
  while (parent[r] != r) r = parent[r];
  while (parent[v] != r) {
    const int next = parent[v];
    parent[v] = r;
    v = next;
  }
  return r;
}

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
    bound[v] = b;
    if (b < least[root[v]]) least[root[v]] = b;
  }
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
  Bounds bd = {n, G, r, rx, cgroup, M2, first, whole};

  const int total = k * (n - 1);
  int *ea = (int *)R_alloc(total, sizeof(int)), *eb = (int *)R_alloc(total, sizeof(int));
  double *ew = (double *)R_alloc(total, sizeof(double));
  int *certified = (int *)R_alloc(k, sizeof(int)), *scanned = (int *)R_alloc(k, sizeof(int));
  for (int L = 0; L < k; ++L) certified[L] = scanned[L] = 0;
  char *used = (char *)R_alloc(nc > 0 ? nc : 1, 1);
  for (int e = 0; e < nc; ++e) used[e] = 0;
  int *act = (int *)R_alloc(nc > 0 ? nc : 1, sizeof(int));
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
    int na = 0;
    for (int e = 0; e < nc; ++e)
      if (!used[e]) act[na++] = e;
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
    for (int i = 0; i < na && open > 0 && components > 1; ++i) {
      const int e = act[i];
      const int ra = find_root(parent, ca[e] - 1), rb = find_root(parent, cb[e] - 1);
      if (ra == rb) continue;
      if ((!blocked[ra] && cw[e] < least[ra]) || (!blocked[rb] && cw[e] < least[rb])) {
        const int lo = ra < rb ? ra : rb, hi = ra < rb ? rb : ra;
        open -= !blocked[lo] + !blocked[hi];
        parent[hi] = lo;
        if (least[hi] < least[lo]) least[lo] = least[hi];
        blocked[lo] = blocked[lo] | blocked[hi];
        open += !blocked[lo];
        ea[taken] = ca[e] - 1;
        eb[taken] = cb[e] - 1;
        ew[taken] = cw[e];
        ++taken;
        used[e] = 1;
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
      // The bounds, and their least per component.
      row_bounds(bd, root, shown, bound, least);
      int nr = 0, sure = 0;
      for (int v = 0; v < n; ++v) {
        if (root[v] != v) continue;
        roots[nr++] = v;
        const int e = emin[v];
        pc[v] = e;
        if (e >= 0) {
          pa[v] = ca[e] - 1;
          pb[v] = cb[e] - 1;
          pw[v] = cw[e];
          if (cw[e] < least[v]) ++sure;
        } else {
          pa[v] = pb[v] = -1;
          pw[v] = R_PosInf;
        }
      }
      bool fell_back = false;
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
        if (!fell_back && !(pc[rt] >= 0 && cw[pc[rt]] < least[rt])) continue;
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
        if (pc[rt] >= 0) used[pc[rt]] = 1;
        if (fell_back) ++scanned[L]; else ++certified[L];
        ++joined;
      }
      components -= joined;
    }
    if (!failed) ++done;
  }
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 7));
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
  UNPROTECT(1);
  return out;
}
