#include <R.h>
#include <Rinternals.h>

#include <stdint.h>

#include "../messages.h"
#include "../platform/prefetch.h"
#include "codes.h"
#include "finite.h"
#include "fresh_blocks.h"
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
// The working matrix holds the weights' codes (codes.h): four bytes a
// weight, so that a layer reads half the bytes that doubles take, and the
// routines' chain holds 8 n^2 bytes instead of 12.  Every comparison of step
// 3 is still one between the exact doubles: the codes decide it, except where
// two are equal and odd, and there the builder reads the weights from the
// routine's input (almost never on continuous data).  Where they would
// leave so much undecided that the reads cost more than the bytes save
// (weights that the codes' grid cannot tell apart: many equal weights that
// floats do not hold, or weights within a float's precision of each other),
// the routine builds over doubles instead (mst_build_layers), the same
// trees: a look at the input says so before the build (mst_codes_suit), and
// a first layer that reads too often hands over (too_many_reads).
//
// Both forms of the matrix take two forms of the method below: the
// candidates' state in position order, for the pass that takes one
// candidate at a time, and in vertex order, for the vector passes.  All take
// the same steps, so their trees are the same.  The one-at-a-time pass
// visits only the live candidates, l of them at a step and about n^2/2 over
// a layer; a pass in vertex order runs over the span of vertices that still
// holds candidates, nearly all n at every step, which vectors of two or more
// lanes repay and a single lane does not.  The passes themselves, one file
// per instruction set, are declared in passes.h.

namespace {

// Step 4: no candidate is left with a finite key.
[[noreturn]] void fail_layer() { Rf_error(ZTAL_MSG_MST_LAYERS); }

// Step 7: closes the finished layer's edges: sets their weights (doubles or
// codes) to +Inf, both orientations.
template <class T>
void retire_layer(int n_, const int *step_vertex, const int *step_parent, T *w) {
  const R_xlen_t n = n_;
  const T inf = (T)R_PosInf;
  for (int s = 0; s < n_ - 1; ++s) {
    const R_xlen_t a = step_vertex[s], b = step_parent[s];
    w[b + a * n] = inf;
    w[a + b * n] = inf;
  }
}

// `count` elements of `size` bytes from R_alloc, starting on a 64-byte
// boundary: R_alloc's blocks start 16 bytes into a line or so, which would
// make every vector access to them straddle two cache lines.
void *alloc_on_line(R_xlen_t count, size_t size) {
  char *p = R_alloc(count * (R_xlen_t)size + 63, 1);
  return (void *)(((uintptr_t)p + 63) & ~(uintptr_t)63);
}

// The layers with the candidates' state in position order: cand[p] is the
// vertex at position p, key[p] and parent[p] its key and the tree vertex that
// gave it; the live candidates are always positions 0 .. l-1.  Scratch: key
// (doubles), cand, parent and the two step arrays (integers), n entries each,
// taken once.  `polled`: the first layer's poll has been made (by a build
// over codes that handed over to this one).
void build_by_position(int n_, int k, double *w, bool polled) {
  const R_xlen_t n = n_;
  double *key = (double *)R_alloc(n, sizeof(double));
  int *cand = (int *)R_alloc(n, sizeof(int));
  int *parent = (int *)R_alloc(n, sizeof(int));
  int *step_vertex = (int *)R_alloc(n, sizeof(int));
  int *step_parent = (int *)R_alloc(n, sizeof(int));

  const int start = n_ - 1;
  for (int layer = 0; layer < k; ++layer) {
    if (layer > 0 || !polled) R_CheckUserInterrupt();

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
void build_by_vertex(int n_, int k, double *w, int lanes, bool polled) {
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
    if (layer > 0 || !polled) R_CheckUserInterrupt();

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

// --- over codes ------------------------------------------------------------

// A probe built around this file (bench/layers-probe.cpp) may count the
// weights that each layer over codes reads from the input; the package
// does not.
#ifndef MST_LAYER_READS
#define MST_LAYER_READS(layer, reads) ((void)0)
#endif

// Whether a build over codes hands over to the doubles' build: its first
// layer has read more weights from the input than a kReadsShare-th of the
// codes that a layer passes over (n^2/2).  Inputs that the codes suit seldom
// read (mst_codes_suit() looks first); this is the guard for those that the
// look misses, where the codes cannot tell most weights apart.  A read costs
// about what a pass spends on some tens of codes (a wait on memory, partly
// overlapped with the others of its step), so past this share the layer
// costs several times the doubles' layer.  The reads of a layer come mostly
// in its first steps (the start vertex and its nearest give most keys), so
// the share is of the whole layer, and the hand-over comes as soon as it is
// passed.  Counted, not timed: the same input always takes the same way.
const R_xlen_t kReadsShare = 64;

bool too_many_reads(int n, int layer, R_xlen_t reads) {
#ifdef ZTAL_MST_CODES
  return false;
#else
  return layer == 0 && reads * kReadsShare > (R_xlen_t)n * (n - 1) / 2;
#endif
}

// The exact keys' scratch: none read yet.  The vector passes read key and
// parent a group at a time, of which only some lanes matter: there, both
// start on a cache line and every key is set.
mst_exact_keys no_exact_keys(int n, bool vectors) {
  mst_exact_keys known;
  known.key = (double *)(vectors ? alloc_on_line(n, sizeof(double)) : R_alloc(n, sizeof(double)));
  known.parent = (int *)(vectors ? alloc_on_line(n, sizeof(int)) : R_alloc(n, sizeof(int)));
  for (int v = 0; v < n; ++v) {
    known.key[v] = 0.0;
    known.parent[v] = -1;
  }
  known.reads = 0;
  return known;
}

// The layers over codes with the candidates' state in position order, as
// build_by_position: code[p] (floats) in place of key[p].  Scratch: code,
// cand, parent and the two step arrays, n entries each, and the exact keys
// (mst_exact_keys), taken once.  Returns false, before the first layer is
// complete, when the codes cannot decide often enough (too_many_reads).
bool build_codes_by_position(int n_, int k, float *c, const mst_exact_source &src) {
  const R_xlen_t n = n_;
  float *code = (float *)R_alloc(n, sizeof(float));
  int *cand = (int *)R_alloc(n, sizeof(int));
  int *parent = (int *)R_alloc(n, sizeof(int));
  int *step_vertex = (int *)R_alloc(n, sizeof(int));
  int *step_parent = (int *)R_alloc(n, sizeof(int));
  mst_exact_keys known = no_exact_keys(n_, false);

  const int start = n_ - 1;
  for (int layer = 0; layer < k; ++layer) {
    R_CheckUserInterrupt();

    // The keys start infinite, so that the first pass relaxes them against
    // the start vertex's column: each takes that column's weight (+Inf
    // stays +Inf) as the doubles' build copies it, and by a lower code,
    // with nothing to read.
    for (int p = 0; p < start; ++p) {
      cand[p] = p;
      code[p] = (float)R_PosInf;
      parent[p] = start;
    }

    int l = start;
    int u = start;
    for (int s = 0;; ++s) {
      const float *col = c + (R_xlen_t)u * n;
      float best = (float)R_PosInf;
      int at = -1;
      mst_code_pass_positions(col, cand, code, parent, l, u, src, &known, &best, &at);
      if (at < 0 || mst_closed_code(best)) fail_layer();

      u = cand[at];
      step_vertex[s] = u;
      step_parent[s] = parent[at];

      --l;
      cand[at] = cand[l];
      code[at] = code[l];
      parent[at] = parent[l];
      if (l == 0) break;
      if (too_many_reads(n_, layer, known.reads)) return false;
    }

    MST_LAYER_READS(layer, known.reads);
    retire_layer(n_, step_vertex, step_parent, c);
  }
  return true;
}

#ifdef MST_PASS_VECTOR
// The relaxations that the pass left to the exact weights: each vertex v of
// `amb` has a weight to u whose code equals its key's and is odd.  The
// weights of a step are asked for all at once, so that their waits on
// memory overlap, and then compared with the keys.
void relax_exactly(const mst_amb &amb, int u, int *parent, const mst_exact_source &src,
                   mst_exact_keys *known) {
  for (int i = 0; i < amb.count; ++i) {
    const int v = amb.v[i];
    if (known->parent[v] != parent[v]) prefetch(mst_exact_at(src, v, parent[v]));
  }
  for (int i = 0; i < amb.count; ++i) {
    const int v = amb.v[i];
    const double w = *mst_exact_at(src, v, u);
    ++known->reads;
    if (w < mst_exact_key(src, known, v, parent[v])) {
      parent[v] = u;
      known->key[v] = w;
      known->parent[v] = u;
    }
  }
}

// Reads the exact keys that the pass listed as not read for their parent
// (mst_pick), all asked for at once, so that their waits on memory overlap.
void read_exact_keys(const mst_amb &stale, const int *parent, const mst_exact_source &src,
                     mst_exact_keys *known) {
  for (int i = 0; i < stale.count; ++i) prefetch(mst_exact_at(src, stale.v[i], parent[stale.v[i]]));
  for (int i = 0; i < stale.count; ++i) mst_exact_key(src, known, stale.v[i], parent[stale.v[i]]);
}

// The layers over codes with the candidates' state in vertex order, as
// build_by_vertex, on the code pass of twice `lanes` lanes: code[v] in
// place of key[v] (NaN once v is in the tree), pos[v] as a float.  Each
// step is the pass, then the relaxations and the selection that the codes
// left undecided, on the exact weights.  Scratch: code, pos, parent, cand,
// the step arrays, the two lists of vertices to read (n entries each), the
// block minima (n / kBlock + 1 groups of codes) and the exact keys, taken
// once.
// Returns false, before the first layer is complete, when the codes cannot
// decide often enough (too_many_reads).
bool build_codes_by_vertex(int n_, int k, float *c, const mst_exact_source &src, int lanes) {
  const R_xlen_t n = n_;
  const int group = 2 * lanes;
  float *code = (float *)alloc_on_line(n, sizeof(float));
  float *pos = (float *)alloc_on_line(n, sizeof(float));
  int *parent = (int *)alloc_on_line(n, sizeof(int));
  int *cand = (int *)R_alloc(n, sizeof(int));
  int *step_vertex = (int *)R_alloc(n, sizeof(int));
  int *step_parent = (int *)R_alloc(n, sizeof(int));
  mst_amb amb;
  amb.v = (int *)R_alloc(n, sizeof(int));
  amb.src = &src;
  amb.parent = NULL;
  mst_pick pick;
  pick.stale.v = (int *)R_alloc(n, sizeof(int));
  pick.stale.src = NULL;
  float *blk = (float *)R_alloc((n / kBlock + 1) * kCodeGroupMax, sizeof(float));
  mst_exact_keys known = no_exact_keys(n_, true);
  pick.known = known.parent;

  const float tree_code = (float)R_NaN;

  const int start = n_ - 1;
  for (int layer = 0; layer < k; ++layer) {
    R_CheckUserInterrupt();

    // Infinite keys, relaxed against the start vertex's column by the
    // first pass (see build_by_vertex), by lower codes.
    for (int v = 0; v < start; ++v) {
      cand[v] = v;
      code[v] = (float)R_PosInf;
      parent[v] = start;
      pos[v] = (float)v;
    }
    code[start] = tree_code;
    pos[start] = -1.0f;
    for (R_xlen_t i = 0; i < (n / kBlock + 1) * kCodeGroupMax; ++i) blk[i] = (float)R_PosInf;

    int l = start;
    int lo = 0, hi = start;
    int u = start, gone = -1;
    for (int s = 0;; ++s) {
      const float *col = c + (R_xlen_t)u * n;
      const int from = lo & ~(group - 1);
      amb.u = u;
      switch (lanes) {
#ifdef MST_PASS_AVX512
        case 8:
          mst_code_pass16(col, code, parent, pos, blk, from, hi, u, gone, &amb, &pick);
          break;
#endif
#ifdef MST_PASS_AVX
        case 4:
          mst_code_pass8(col, code, parent, pos, blk, from, hi, u, gone, &amb, &pick);
          break;
#endif
        default:
          mst_code_pass4(col, code, parent, pos, blk, from, hi, u, gone, &amb, &pick);
      }
      if (amb.count > 0) relax_exactly(amb, u, parent, src, &known);
      float at = pick.at;
      if (pick.count > 1 && mst_code_odd(pick.m)) {
        read_exact_keys(pick.stale, parent, src, &known);
        switch (lanes) {
#ifdef MST_PASS_AVX512
          case 8:
            at = mst_code_select_exact16(code, known.key, pos, blk, from, hi, pick.m);
            break;
#endif
#ifdef MST_PASS_AVX
          case 4:
            at = mst_code_select_exact8(code, known.key, pos, blk, from, hi, pick.m);
            break;
#endif
          default:
            at = mst_code_select_exact4(code, known.key, pos, blk, from, hi, pick.m);
        }
      }
      if (at < 0 || mst_closed_code(pick.m)) fail_layer();

      const int a = (int)at;
      u = gone = cand[a];
      step_vertex[s] = u;
      step_parent[s] = parent[u];

      --l;
      cand[a] = cand[l];
      pos[cand[a]] = (float)a;
      pos[u] = -1.0f;
      code[u] = tree_code;
      if (l == 0) break;
      while (pos[lo] < 0) ++lo;
      while (pos[hi - 1] < 0) --hi;
      if (too_many_reads(n_, layer, known.reads)) return false;
    }

    MST_LAYER_READS(layer, known.reads);
    retire_layer(n_, step_vertex, step_parent, c);
  }
  return true;
}
#endif

// --- which matrix --------------------------------------------------------------

// How many of a vertex's nearest weights the look of mst_codes_suit() takes
// (kept in order by insertion as the weights are read), at how many
// vertices, and the share of them with a tied odd code past which the
// doubles are taken.
const int kLookNearest = 64;
const int kLookVertices = 4;
const int kLookTiedShare = 4;  // a quarter

// The code of a weight for the look, NaN and +Inf taken as +Inf, so that its
// selection sees a total order (weights that are not finite end the call at
// the fill, after the look).
float look_code(double w) { return mst_finite(w) ? mst_code(w) : (float)R_PosInf; }

// Whether the codes suit the input `src` of n vertices: a look at the
// nearest weights of a few vertices, where the layers' keys will lie, for
// odd codes that tie.  Many weights that floats do not hold and that are
// equal (counts, scales, rounded values, distances that are square roots of
// few integers), or that lie within a float's precision of each other,
// would have the builder read them from the input so often that the doubles
// are faster.
bool mst_codes_suit(int n_, const mst_exact_source &src) {
#if defined(ZTAL_MST_DOUBLES)
  return false;
#elif defined(ZTAL_MST_CODES)
  return true;
#endif
  const R_xlen_t n = n_;
  R_xlen_t looked = 0, tied = 0;
  for (int q = 0; q < kLookVertices; ++q) {
    const int p = (int)(n * q / kLookVertices);
    if (q > 0 && p == (int)(n * (q - 1) / kLookVertices)) continue;
    // The weights that stand side by side in the input: the dist vector's
    // column p (pairs (v, p), v > p), or column p of the full matrix; their
    // smallest codes, in order, in near[0 .. m-1].
    if (src.dist && p + 1 >= n_) continue;
    const double *col = src.dist ? mst_exact_at(src, p + 1, p) : src.x + (R_xlen_t)p * n;
    const R_xlen_t from = src.dist ? p + 1 : 0;
    float near[kLookNearest];
    int m = 0;
    for (R_xlen_t v = from; v < n; ++v) {
      if (v == p) continue;
      const float c = look_code(col[v - from]);
      if (m == kLookNearest && !(c < near[m - 1])) continue;
      int i = m < kLookNearest ? m++ : m - 1;
      for (; i > 0 && c < near[i - 1]; --i) near[i] = near[i - 1];
      near[i] = c;
    }
    for (int i = 0; i < m; ++i) {
      const bool same = (i > 0 && near[i - 1] == near[i]) || (i + 1 < m && near[i + 1] == near[i]);
      tied += same && mst_code_odd(near[i]) && !mst_closed_code(near[i]);
    }
    looked += m;
  }
  return tied * kLookTiedShare <= looked;
}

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

// The layers over the working matrix `w` of the weights themselves.
// `polled`: the first layer's poll was made by a build over codes that
// handed over, and is not made again.
void mst_build_layers(int n_, int k, double *w, bool polled) {
  const int lanes = pass_lanes(n_);
  if (lanes == 1) {
    build_by_position(n_, k, w, polled);
    return;
  }
#ifdef MST_PASS_VECTOR
  build_by_vertex(n_, k, w, lanes, polled);
#endif
}

// The layers over the working matrix `c` of the weights' codes, the weights
// read exactly from `src` where the codes cannot decide.  Returns false,
// within the first layer and after its poll, when they cannot decide often
// enough for the build to repay them.
bool mst_build_layers_coded(int n_, int k, float *c, const mst_exact_source &src) {
  // Positions are floats in the vector passes, exact below 2^24; n^2 codes
  // of a larger n would not fit in any memory, but the doubles' build takes
  // such an n all the same.
  if (n_ > (1 << 24)) return false;
  const int lanes = pass_lanes(n_);
  if (lanes == 1) return build_codes_by_position(n_, k, c, src);
#ifdef MST_PASS_VECTOR
  return build_codes_by_vertex(n_, k, c, src, lanes);
#else
  return false;
#endif
}

}  // namespace

mst_layers mst_build_layers_of(int n_, int k, const mst_exact_source &src,
                               mst_fill_codes fill_codes, mst_fill_doubles fill_doubles) {
  const R_xlen_t n = n_;
  const void *mark = vmaxget();
  mst_layers built = {NULL, NULL};
  bool polled = false;
  if (mst_codes_suit(n_, src)) {
    float *c = (float *)mst_scratch(n * n, sizeof(float));
    fill_codes(src.x, n, c);
    if (mst_build_layers_coded(n_, k, c, src)) {
      built.codes = c;
      return built;
    }
    vmaxset(mark);
    R_gc();
    polled = true;
  }
  double *w = (double *)mst_scratch(n * n, sizeof(double));
  fill_doubles(src.x, n, w);
  mst_build_layers(n_, k, w, polled);
  built.w = w;
  return built;
}
