#include <R.h>
#include <Rinternals.h>

#include <stdint.h>

#include "../messages.h"
#include "layers.h"
#include "passes.h"

// Prim's method over a dense matrix, one layer after another, all from start
// vertex n-1.  For each layer:
//  1. poll for an interrupt;
//  2. every other vertex is a candidate, keyed by its weight to the start
//     vertex, with the start vertex as parent;
//  3. one pass over the candidates: relax each key against the weight to
//     the newest tree vertex, strictly (an equal weight keeps the earlier
//     parent), and select the smallest key, the highest candidate
//     *position* among equal keys;
//  4. fail when no candidate is selected or its key is +Inf: the free edges
//     cannot complete the layer;
//  5. the selected candidate joins over the edge to its parent, which the
//     step records; the last candidate moves into its position, so that
//     positions stop following vertex numbers after the first such move;
//  6. until every vertex has joined, go on with 3;
//  7. retire the layer's edges: close them with +Inf in the working matrix,
//     both orientations; the routines read the layers' edges from there at
//     the end, so no other record of them is kept.
// These rules settle every tie, so one input always gives the same trees.
//
// The method has two forms below: the candidates' state in position order,
// for the pass that takes one candidate at a time, and in vertex order, for
// the vector passes.  Both take the same steps, so their trees are the same.
// The one-at-a-time pass visits only the live candidates, l of them at a
// step and about n^2/2 over a layer; a pass in vertex order runs over the
// span of vertices that still holds candidates, nearly all n at every step,
// which vectors of two or more lanes repay and a single lane does not.  The
// passes themselves, one file per instruction set, are declared in passes.h.

namespace {

// Step 4: no candidate is left with a finite key.
[[noreturn]] void fail_layer() { Rf_error(ZTAL_MSG_MST_LAYERS); }

// Step 7: closes the finished layer's edges: sets their weights to +Inf,
// both orientations.
void retire_layer(int n_, const int *step_vertex, const int *step_parent, double *w) {
  const R_xlen_t n = n_;
  for (int s = 0; s < n_ - 1; ++s) {
    const R_xlen_t a = step_vertex[s], b = step_parent[s];
    w[b + a * n] = R_PosInf;
    w[a + b * n] = R_PosInf;
  }
}

// The layers with the candidates' state in position order: cand[p] is the
// vertex at position p, key[p] and parent[p] its key and the tree vertex that
// gave it; the live candidates are always positions 0 .. l-1.  Scratch: key
// (doubles), cand, parent and the two step arrays (integers), n entries each,
// taken once.
void build_by_position(int n_, int k, double *w) {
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
      const double *col = w + (R_xlen_t)u * n;
      double best = R_PosInf;
      int at = -1;
      mst_pass_positions(col, cand, key, parent, l, u, &best, &at);
      if (at < 0 || !R_finite(best)) fail_layer();

      u = cand[at];
      step_vertex[s] = u;
      step_parent[s] = parent[at];

      // The last candidate moves into the hole, with its key and parent.
      --l;
      cand[at] = cand[l];
      key[at] = key[l];
      parent[at] = parent[l];
      if (l == 0) break;
    }

    retire_layer(n_, step_vertex, step_parent, w);
  }
}

#ifdef MST_PASS_VECTOR
// `count` elements of `size` bytes from R_alloc, starting on a 64-byte
// boundary: R_alloc's blocks start 16 bytes into a line or so, which would
// make every vector access to them straddle two cache lines.
void *alloc_on_line(R_xlen_t count, size_t size) {
  char *p = R_alloc(count * (R_xlen_t)size + 63, 1);
  return (void *)(((uintptr_t)p + 63) & ~(uintptr_t)63);
}

// The layers with the candidates' state in vertex order, on the vector pass
// of `lanes` lanes (2, 4 or 8).  The pass reads the newest vertex's column
// front to back and the arrays alongside it, with no gather:
//   key[v]     the smallest weight between v and a tree vertex so far; NaN
//              once v is in the tree (so it is never relaxed nor selected)
//   parent[v]  the tree vertex that gave key[v]
//   pos[v]     v's position in the candidate list, as a double (exact below
//              2^53), or -1 once v is in the tree
// The candidate list itself (cand[p], the vertex at position p) is kept only
// for its bookkeeping: a joining vertex's position is filled by moving the
// last candidate into it, which changes that candidate's pos and nothing
// else.  Scratch: key, pos (doubles), parent, cand and the two step arrays
// (integers), n entries each, and the block minima of a pass, n / kBlock + 1
// doubles, taken once.  key, pos and parent start on a 64-byte boundary and
// a pass starts at a multiple of its lanes, so that no group of a pass
// straddles two cache lines of them.
void build_by_vertex(int n_, int k, double *w, int lanes) {
  const R_xlen_t n = n_;
  double *key = (double *)alloc_on_line(n, sizeof(double));
  double *pos = (double *)alloc_on_line(n, sizeof(double));
  int *cand = (int *)R_alloc(n, sizeof(int));
  int *parent = (int *)alloc_on_line(n, sizeof(int));
  double *blk = (double *)R_alloc(n / kBlock + 1, sizeof(double));
  int *step_vertex = (int *)R_alloc(n, sizeof(int));
  int *step_parent = (int *)R_alloc(n, sizeof(int));

  const double tree_key = R_NaN;

  const int start = n_ - 1;
  for (int layer = 0; layer < k; ++layer) {
    R_CheckUserInterrupt();

    // Every other vertex is a candidate, at the position of its number,
    // with parent `start` and an infinite key: the first pass relaxes the
    // keys strictly against the start vertex's column, which leaves each key
    // equal to that column's weight (+Inf stays +Inf), as if the keys had
    // been copied from it.
    for (int v = 0; v < start; ++v) {
      cand[v] = v;
      key[v] = R_PosInf;
      parent[v] = start;
      pos[v] = (double)v;
    }
    key[start] = tree_key;
    pos[start] = -1.0;

    int l = start;  // live candidates at positions 0 .. l-1
    int lo = 0, hi = start;  // every candidate vertex lies in lo .. hi-1
    int u = start;  // newest tree vertex
    for (int s = 0;; ++s) {
      const double *col = w + (R_xlen_t)u * n;
      // The pass starts at a multiple of its lanes, on the boundary of its
      // groups in the arrays: the vertices below lo that this adds are tree
      // vertices, whose NaN keys change nothing.
      const int from = lo & ~(lanes - 1);
      double best = R_PosInf, at = -1.0;
      switch (lanes) {
#ifdef MST_PASS_AVX512
        case 8:
          mst_pass8(col, key, parent, pos, blk, from, hi, u, &best, &at);
          break;
#endif
#ifdef MST_PASS_AVX
        case 4:
          mst_pass4(col, key, parent, pos, blk, from, hi, u, &best, &at);
          break;
#endif
        default:
          mst_pass2(col, key, parent, pos, blk, from, hi, u, &best, &at);
      }
      if (at < 0 || !R_finite(best)) fail_layer();

      const int a = (int)at;
      u = cand[a];
      step_vertex[s] = u;
      step_parent[s] = parent[u];

      // The last candidate moves into the hole (when a is l-1 that is u
      // itself, which leaves the list as it is); then u leaves it.
      --l;
      cand[a] = cand[l];
      pos[cand[a]] = (double)a;
      pos[u] = -1.0;
      key[u] = tree_key;
      if (l == 0) break;
      while (pos[lo] < 0) ++lo;
      while (pos[hi - 1] < 0) --hi;
    }

    retire_layer(n_, step_vertex, step_parent, w);
  }
}
#endif

#ifdef MST_PASS_AVX
// Builds of this size or more ask the processor for wide vectors; below it
// the CPUID call would cost more than it can save.
const int kWideMin = 64;
#endif

// The widest pass this build and this processor can run.
int pass_lanes(int n) {
  int lanes = 1;
#ifdef MST_PASS_VECTOR
  lanes = 2;
#endif
#ifdef MST_PASS_AVX
  if (n >= kWideMin) {
    const unsigned f = cpu_vector_features(MST_MAX_LANES >= 8);
#ifdef MST_PASS_AVX512
    if (f & CPU_AVX512F) return 8;
#endif
    if (f & CPU_AVX) return 4;
  }
#else
  (void)n;
#endif
  return lanes;
}

}  // namespace

void mst_build_layers(int n_, int k, double *w) {
  const int lanes = pass_lanes(n_);
  if (lanes == 1) {
    build_by_position(n_, k, w);
    return;
  }
#ifdef MST_PASS_VECTOR
  build_by_vertex(n_, k, w, lanes);
#endif
}
