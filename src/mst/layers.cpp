#include <R.h>
#include <Rinternals.h>

#include "layers.h"

// Prefetch hint for the column read of the relax-and-select pass.  It only
// asks for a cache line early; it changes no value and no decision.
#if defined(__GNUC__) || defined(__clang__)
#define MST_PREFETCH(addr) __builtin_prefetch(addr)
#else
#define MST_PREFETCH(addr) ((void)(addr))
#endif

namespace {

// How many candidate positions ahead the pass asks for the weight it will
// read.  Each pass reads a column that was last touched a whole layer ago and
// is therefore in main memory; its reads follow candidate positions, not
// addresses, so the hardware prefetcher alone leaves the pass waiting on
// memory.  About a hundred positions cover the memory latency at the pass's
// pace of a few nanoseconds per position.
const int kPrefetchAhead = 128;

// One position of the pass: relax its key against the weight `wt` to the
// newest tree vertex u (strictly: an equal weight keeps the earlier parent),
// then let it take the selection when its key is at most the smallest so far
// (so an equal key at a later position wins).
inline void relax_and_select(int p, double wt, int u, double *key, int *parent,
                             double *best, int *at) {
  double kp = key[p];
  if (kp > wt) {
    kp = wt;
    key[p] = wt;
    parent[p] = u;
  }
  if (kp <= *best) {
    *best = kp;
    *at = p;
  }
}

}  // namespace

// Prim's method over a dense matrix, one layer after another, all from start
// vertex n-1.  Ties are settled by fixed rules so that one input always gives
// the same trees:
//  - relaxation is strict: an equal weight keeps the earlier parent;
//  - selection takes the highest candidate *position* among equal keys;
//  - a joining candidate's position is filled by moving the last one in, so
//    positions stop following vertex numbers after the first such move.
// Edges of a layer are closed only when the layer is complete.
void mst_build_layers(int n_, int k, double *w, unsigned char *mask) {
  const R_xlen_t n = n_;
  double *key = (double *)R_alloc(n, sizeof(double));
  int *cand = (int *)R_alloc(n, sizeof(int));
  int *parent = (int *)R_alloc(n, sizeof(int));
  int *step_vertex = (int *)R_alloc(n, sizeof(int));
  int *step_parent = (int *)R_alloc(n, sizeof(int));

  const int start = n_ - 1;
  for (int layer = 0; layer < k; ++layer) {
    R_CheckUserInterrupt();

    const double *start_col = w + (R_xlen_t)start * n;
    for (int p = 0; p < start; ++p) {
      cand[p] = p;
      key[p] = start_col[p];
      parent[p] = start;
    }

    int l = start;  // live candidates at positions 0 .. l-1
    int u = start;  // newest tree vertex
    for (int s = 0;; ++s) {
      // One fused pass over positions 0 .. l-1: relax each candidate
      // against u's column, then keep the running minimum, an equal key at
      // a later position taking over.  The weight for position p + ahead is
      // requested while position p is done; the requests for the first
      // positions go out before the pass.
      const double *col = w + (R_xlen_t)u * n;
      const int ahead = l < kPrefetchAhead ? l : kPrefetchAhead;
      for (int p = 0; p < ahead; ++p) MST_PREFETCH(col + cand[p]);

      double best = R_PosInf;
      int at = -1;
      int p = 0;
      for (const int lead_end = l - ahead; p < lead_end; ++p) {
        MST_PREFETCH(col + cand[p + ahead]);
        relax_and_select(p, col[cand[p]], u, key, parent, &best, &at);
      }
      for (; p < l; ++p) relax_and_select(p, col[cand[p]], u, key, parent, &best, &at);
      if (at < 0 || !R_finite(best))
        Rf_error("The graph constructor could not produce `k` complete "
                 "edge-disjoint MST layers; set a smaller `k` or supply your "
                 "own graph explicitly.");

      u = cand[at];
      step_vertex[s] = u;
      step_parent[s] = parent[at];

      --l;
      cand[at] = cand[l];
      key[at] = key[l];
      parent[at] = parent[l];
      if (l == 0) break;
    }

    // Retire the finished layer's edges.
    for (int s = 0; s < start; ++s) {
      const R_xlen_t a = step_vertex[s], b = step_parent[s];
      mask[b + a * n] = 1;
      mask[a + b * n] = 1;
      w[b + a * n] = R_PosInf;
      w[a + b * n] = R_PosInf;
    }
  }
}
