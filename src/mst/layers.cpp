#include <R.h>
#include <Rinternals.h>

#include "../platform/cpu_features.h"
#include "../platform/prefetch.h"
#include "layers.h"

// A vertex that has joined the current layer's tree keeps a NaN key (below),
// which every ordered comparison rejects.  A compiler told to assume that no
// NaN occurs could reorder those comparisons and let tree vertices be
// relaxed or selected again.
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "zTal must not be compiled with -ffinite-math-only: its layer builder relies on NaN comparisons"
#endif

// Width of the relax-and-select pass.  The pass runs on the widest vectors
// the processor offers: 8 lanes with AVX-512F, 4 with AVX (both chosen at
// run time on x86-64, see platform/cpu_features.h), 2 with the baseline SSE2
// of x86-64 or the NEON of arm64, and one vertex at a time elsewhere.  Every
// width makes the same decisions, bit for bit.
//
// ZTAL_MST_MAX_LANES (8, 4, 2 or 1), a build switch for testing and timing
// only (never set by the package's Makevars; PKG_CPPFLAGS=-DZTAL_MST_MAX_LANES=4
// at install), caps the width, so that a processor with AVX-512 can run the
// narrower passes too.  ZTAL_PORTABLE_KERNELS caps it at 1.
#if defined(ZTAL_PORTABLE_KERNELS)
#define MST_MAX_LANES 1
#elif defined(ZTAL_MST_MAX_LANES)
#define MST_MAX_LANES ZTAL_MST_MAX_LANES
#else
#define MST_MAX_LANES 8
#endif
#if MST_MAX_LANES != 1 && MST_MAX_LANES != 2 && MST_MAX_LANES != 4 && MST_MAX_LANES != 8
#error "ZTAL_MST_MAX_LANES must be 1, 2, 4 or 8"
#endif

#if defined(ZTAL_X86_DISPATCH) && MST_MAX_LANES >= 4
#define MST_PASS_AVX 1
#include <immintrin.h>
#if MST_MAX_LANES >= 8
#define MST_PASS_AVX512 1
#endif
#endif
#if MST_MAX_LANES >= 2 && (defined(__GNUC__) || defined(__clang__)) && defined(__SSE2__)
#define MST_PASS_SSE2 1
#include <emmintrin.h>
#elif MST_MAX_LANES >= 2 && (defined(__GNUC__) || defined(__clang__)) && \
    defined(__aarch64__) && defined(__ARM_NEON)
#define MST_PASS_NEON 1
#include <arm_neon.h>
#endif
#if defined(MST_PASS_SSE2) || defined(MST_PASS_NEON)
#define MST_PASS_VECTOR 1
#endif

namespace {

// The state of the candidates in position order, for the pass that takes
// one candidate at a time: cand[p] is the vertex at position p, key[p] and
// parent[p] its key and the tree vertex that gave it; a joining candidate's
// position is filled by moving the last candidate in, with its key and
// parent, so the live candidates are always positions 0 .. l-1.  The pass
// gathers the weights through cand, but it visits only the live candidates
// (see mst_build_layers).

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

// One pass over positions 0 .. l-1, with the weights requested ahead.
inline void pass_by_position(const double *col, const int *cand, double *key,
                             int *parent, int l, int u, double *best, int *at) {
  int p = 0;
  const int ahead = l < kPrefetchAhead ? l : kPrefetchAhead;
  for (int q = 0; q < ahead; ++q) prefetch(col + cand[q]);
  for (const int lead_end = l - ahead; p < lead_end; ++p) {
    prefetch(col + cand[p + ahead]);
    relax_and_select(p, col[cand[p]], u, key, parent, best, at);
  }
  for (; p < l; ++p) relax_and_select(p, col[cand[p]], u, key, parent, best, at);
}

#ifdef MST_PASS_VECTOR
// How far ahead of the pass, in doubles, the column is asked for.  A pass
// reads a column that was last touched about a layer ago and is in main
// memory; the hardware's own prefetch does not run far enough ahead of a
// loop with this much work per cache line, nor across 4 KiB boundaries.
const int kAhead = 256;

// Asks for the first kAhead doubles of the pass's column at once, so that
// the whole of that stretch is on its way before the first group waits for
// it, and returns the last index worth asking for later: the requests made
// ahead of the pass stop at the column's end instead of fetching the start
// of the next column in memory, which the pass does not read.
inline int ask_ahead(const double *col, int lo, int hi) {
  const int end = lo + kAhead < hi ? lo + kAhead : hi;
  for (int q = lo; q < end; q += 8) prefetch(col + q);
  return hi - 1;
}

// The index to ask for while the group at v is done.
inline int ahead_of(int v, int last) { return v + kAhead < last ? v + kAhead : last; }

// The state of the candidates, in vertex order: the pass reads the newest
// vertex's column front to back and the arrays alongside it, with no gather.
//   key[v]     the smallest weight between v and a tree vertex so far; NaN
//              once v is in the tree (so it is never relaxed nor selected)
//   parent[v]  the tree vertex that gave key[v]
//   pos[v]     v's position in the candidate list, as a double (exact below
//              2^53), or -1 once v is in the tree
// The candidate list itself (cand[p], the vertex at position p) is kept only
// for its bookkeeping: a joining vertex's position is filled by moving the
// last candidate into it, which changes that candidate's pos and nothing
// else.
//
// The selection is the smallest key, and among equal keys the highest
// position: the order (key ascending, position descending), a total order
// over the candidates since positions are distinct.  A pass may therefore
// keep any number of running minima over any split of the vertices and merge
// them at the end; the result is the candidate the one-at-a-time pass over
// positions selects.  Each running minimum (b, bp) is the smallest key met and the
// highest position met with that key; tree vertices (NaN keys) never enter.

// Folds one running minimum (lb, lbp) into (b, bp).
inline void merge_min(double lb, double lbp, double *b, double *bp) {
  if (lb < *b || (lb == *b && lbp > *bp)) {
    *b = lb;
    *bp = lbp;
  }
}

// Vertices lo .. hi-1 one at a time, after a vector pass's last full group:
// strict relaxation (a weight equal to the key keeps the earlier parent; a
// NaN key fails the test), then the selection.  Each vertex passes through
// two tests that are rarely true (a NaN key fails both), so that tree
// vertices, spread at random among the candidates, cost no mispredicted
// branch.
inline void pass_rest(const double *col, double *key, int *parent, const double *pos,
                      int lo, int hi, int u, double *b, double *bp) {
  double best = *b, at = *bp;
  for (int v = lo; v < hi; ++v) {
    double kv = key[v];
    const double w = col[v];
    if (w < kv) {
      kv = w;
      key[v] = w;
      parent[v] = u;
    }
    if (kv <= best) {
      if (kv < best || pos[v] > at) {
        best = kv;
        at = pos[v];
      }
    }
  }
  *b = best;
  *bp = at;
}

// The end of a vector pass: merges its running minima, stored lane by lane
// at lb and lp (count of them), then takes the vertices v .. hi-1 past its
// last full group one at a time, and returns the selection.
inline void finish_pass(const double *lb, const double *lp, int count, const double *col,
                        double *key, int *parent, const double *pos, int v, int hi, int u,
                        double *b_out, double *bp_out) {
  double b = R_PosInf, bp = -1.0;
  for (int q = 0; q < count; ++q) merge_min(lb[q], lp[q], &b, &bp);
  pass_rest(col, key, parent, pos, v, hi, u, &b, &bp);
  *b_out = b;
  *bp_out = bp;
}

// The vector passes below follow one pattern per group of lanes:
//   w = column, k0 = key;  lower = w < k0 (false for a NaN key)
//   k = w where lower, else k0 (x86's min(w, k0) does exactly this: it
//       returns its second operand when the comparison fails, so a NaN key
//       stays); the lower lanes store k and set their parents to u
//   le = k <= b (false for NaN);  lt = k < b
//   b = k where lt;  bp = p where lt;  bp = max(bp, p) where le
// so a lane's minimum moves to a smaller key, and on an equal key to the
// higher position.  The 8-lane pass stores through masks; the narrower ones
// branch around the stores and around the position update, whose
// conditions are rarely true after the first groups of a pass.  Groups run
// side by side (two or four running minima a lane) so that the chains of
// minima overlap.

#ifdef MST_PASS_AVX512
// Eight lanes without a branch: the relaxed keys go out by a masked store,
// and the parents of sixteen vertices (two groups) by one masked store.
__attribute__((target("avx512f"))) inline __mmask8 group8(const double *col, double *key,
                                                          const double *pos, int v,
                                                          __m512d *b, __m512d *bp) {
  const __m512d w = _mm512_loadu_pd(col + v);
  const __m512d k0 = _mm512_loadu_pd(key + v);
  const __mmask8 lower = _mm512_cmp_pd_mask(w, k0, _CMP_LT_OQ);
  _mm512_mask_storeu_pd(key + v, lower, w);
  const __m512d k = _mm512_mask_mov_pd(k0, lower, w);
  const __m512d p = _mm512_loadu_pd(pos + v);
  const __mmask8 lt = _mm512_cmp_pd_mask(k, *b, _CMP_LT_OQ);
  const __mmask8 le = _mm512_cmp_pd_mask(k, *b, _CMP_LE_OQ);
  *b = _mm512_mask_mov_pd(*b, lt, k);
  const __m512d t = _mm512_mask_mov_pd(*bp, lt, p);
  *bp = _mm512_mask_max_pd(t, le, t, p);
  return lower;
}

__attribute__((target("avx512f"))) void pass8(const double *col, double *key,
                                               int *parent, const double *pos, int lo,
                                               int hi, int u, double *b_out,
                                               double *bp_out) {
  __m512d b0 = _mm512_set1_pd(R_PosInf), b1 = b0, b2 = b0, b3 = b0;
  __m512d p0 = _mm512_set1_pd(-1.0), p1 = p0, p2 = p0, p3 = p0;
  const __m512i uu = _mm512_set1_epi32(u);
  int v = lo;
  const int last = ask_ahead(col, lo, hi);
  for (; v + 32 <= hi; v += 32) {
    prefetch(col + ahead_of(v, last));
    prefetch(col + ahead_of(v + 8, last));
    prefetch(col + ahead_of(v + 16, last));
    prefetch(col + ahead_of(v + 24, last));
    const __mmask8 m0 = group8(col, key, pos, v, &b0, &p0);
    const __mmask8 m1 = group8(col, key, pos, v + 8, &b1, &p1);
    const __mmask8 m2 = group8(col, key, pos, v + 16, &b2, &p2);
    const __mmask8 m3 = group8(col, key, pos, v + 24, &b3, &p3);
    _mm512_mask_storeu_epi32(parent + v, (__mmask16)(m0 | ((unsigned)m1 << 8)), uu);
    _mm512_mask_storeu_epi32(parent + v + 16, (__mmask16)(m2 | ((unsigned)m3 << 8)), uu);
  }
  for (; v + 16 <= hi; v += 16) {
    const __mmask8 m0 = group8(col, key, pos, v, &b0, &p0);
    const __mmask8 m1 = group8(col, key, pos, v + 8, &b1, &p1);
    _mm512_mask_storeu_epi32(parent + v, (__mmask16)(m0 | ((unsigned)m1 << 8)), uu);
  }
  double lb[32], lp[32];
  _mm512_storeu_pd(lb, b0);
  _mm512_storeu_pd(lb + 8, b1);
  _mm512_storeu_pd(lb + 16, b2);
  _mm512_storeu_pd(lb + 24, b3);
  _mm512_storeu_pd(lp, p0);
  _mm512_storeu_pd(lp + 8, p1);
  _mm512_storeu_pd(lp + 16, p2);
  _mm512_storeu_pd(lp + 24, p3);
  finish_pass(lb, lp, 32, col, key, parent, pos, v, hi, u, b_out, bp_out);
}
#endif

#ifdef MST_PASS_AVX
__attribute__((target("avx"))) inline void group4(const double *col, double *key,
                                                  int *parent, const double *pos, int v,
                                                  int u, __m256d *b, __m256d *bp) {
  const __m256d w = _mm256_loadu_pd(col + v);
  const __m256d k0 = _mm256_loadu_pd(key + v);
  const int lower = _mm256_movemask_pd(_mm256_cmp_pd(w, k0, _CMP_LT_OQ));
  const __m256d k = _mm256_min_pd(w, k0);
  if (lower) {
    _mm256_storeu_pd(key + v, k);
    for (unsigned bits = (unsigned)lower; bits != 0; bits &= bits - 1)
      parent[v + __builtin_ctz(bits)] = u;
  }
  const __m256d le = _mm256_cmp_pd(k, *b, _CMP_LE_OQ);
  if (_mm256_movemask_pd(le)) {
    const __m256d p = _mm256_loadu_pd(pos + v);
    const __m256d lt = _mm256_cmp_pd(k, *b, _CMP_LT_OQ);
    *b = _mm256_min_pd(k, *b);
    *bp = _mm256_max_pd(_mm256_andnot_pd(lt, *bp), _mm256_and_pd(le, p));
  }
}

__attribute__((target("avx"))) void pass4(const double *col, double *key, int *parent,
                                          const double *pos, int lo, int hi, int u,
                                          double *b_out, double *bp_out) {
  __m256d b0 = _mm256_set1_pd(R_PosInf), b1 = b0;
  __m256d p0 = _mm256_set1_pd(-1.0), p1 = p0;
  int v = lo;
  const int last = ask_ahead(col, lo, hi);
  for (; v + 8 <= hi; v += 8) {
    prefetch(col + ahead_of(v, last));
    group4(col, key, parent, pos, v, u, &b0, &p0);
    group4(col, key, parent, pos, v + 4, u, &b1, &p1);
  }
  if (v + 4 <= hi) {
    group4(col, key, parent, pos, v, u, &b0, &p0);
    v += 4;
  }
  double lb[8], lp[8];
  _mm256_storeu_pd(lb, b0);
  _mm256_storeu_pd(lb + 4, b1);
  _mm256_storeu_pd(lp, p0);
  _mm256_storeu_pd(lp + 4, p1);
  finish_pass(lb, lp, 8, col, key, parent, pos, v, hi, u, b_out, bp_out);
}
#endif

#ifdef MST_PASS_SSE2
typedef __m128d vec2;
inline vec2 vec2_set1(double x) { return _mm_set1_pd(x); }
inline void vec2_store(double *p, vec2 v) { _mm_storeu_pd(p, v); }

// SSE2 has no blend: the position update is max(bp and not lt, p and le).
// Where lt, the lane's old position is cleared to +0 and p (>= 0) wins the
// max; where le only (an equal key), max(bp, p); elsewhere max(bp, +0),
// which keeps bp unless the lane has met no key yet (bp = -1 becomes 0;
// such a lane still holds b = +Inf and decides nothing but a failure).  The
// 4-lane pass uses the same form.
inline void group2(const double *col, double *key, int *parent, const double *pos,
                   int v, int u, vec2 *b, vec2 *bp) {
  const __m128d w = _mm_loadu_pd(col + v);
  const __m128d k0 = _mm_loadu_pd(key + v);
  const int lower = _mm_movemask_pd(_mm_cmplt_pd(w, k0));
  const __m128d k = _mm_min_pd(w, k0);
  if (lower) {
    _mm_storeu_pd(key + v, k);
    if (lower & 1) parent[v] = u;
    if (lower & 2) parent[v + 1] = u;
  }
  const __m128d le = _mm_cmple_pd(k, *b);
  if (_mm_movemask_pd(le)) {
    const __m128d p = _mm_loadu_pd(pos + v);
    const __m128d lt = _mm_cmplt_pd(k, *b);
    *b = _mm_min_pd(k, *b);
    *bp = _mm_max_pd(_mm_andnot_pd(lt, *bp), _mm_and_pd(le, p));
  }
}
#endif

#ifdef MST_PASS_NEON
typedef float64x2_t vec2;
inline vec2 vec2_set1(double x) { return vdupq_n_f64(x); }
inline void vec2_store(double *p, vec2 v) { vst1q_f64(p, v); }

// NEON's minimum propagates a NaN, so the minima are compare-and-select.
inline void group2(const double *col, double *key, int *parent, const double *pos,
                   int v, int u, vec2 *b, vec2 *bp) {
  const float64x2_t w = vld1q_f64(col + v);
  const float64x2_t k0 = vld1q_f64(key + v);
  const uint64x2_t lower = vcltq_f64(w, k0);
  const float64x2_t k = vbslq_f64(lower, w, k0);
  if (vgetq_lane_u64(lower, 0) | vgetq_lane_u64(lower, 1)) {
    vst1q_f64(key + v, k);
    if (vgetq_lane_u64(lower, 0)) parent[v] = u;
    if (vgetq_lane_u64(lower, 1)) parent[v + 1] = u;
  }
  const uint64x2_t le = vcleq_f64(k, *b);
  if (vgetq_lane_u64(le, 0) | vgetq_lane_u64(le, 1)) {
    const float64x2_t p = vld1q_f64(pos + v);
    const uint64x2_t lt = vcltq_f64(k, *b);
    *b = vbslq_f64(lt, k, *b);
    const float64x2_t t = vbslq_f64(lt, p, *bp);
    *bp = vbslq_f64(le, vmaxq_f64(t, p), t);
  }
}
#endif

// The 2-lane pass, on SSE2 or NEON (vec2 and group2 above): four groups
// side by side, then one group at a time.
void pass2(const double *col, double *key, int *parent, const double *pos, int lo,
           int hi, int u, double *b_out, double *bp_out) {
  vec2 b0 = vec2_set1(R_PosInf), b1 = b0, b2 = b0, b3 = b0;
  vec2 p0 = vec2_set1(-1.0), p1 = p0, p2 = p0, p3 = p0;
  int v = lo;
  const int last = ask_ahead(col, lo, hi);
  for (; v + 8 <= hi; v += 8) {
    prefetch(col + ahead_of(v, last));
    group2(col, key, parent, pos, v, u, &b0, &p0);
    group2(col, key, parent, pos, v + 2, u, &b1, &p1);
    group2(col, key, parent, pos, v + 4, u, &b2, &p2);
    group2(col, key, parent, pos, v + 6, u, &b3, &p3);
  }
  for (; v + 2 <= hi; v += 2) group2(col, key, parent, pos, v, u, &b0, &p0);
  double lb[8], lp[8];
  vec2_store(lb, b0);
  vec2_store(lb + 2, b1);
  vec2_store(lb + 4, b2);
  vec2_store(lb + 6, b3);
  vec2_store(lp, p0);
  vec2_store(lp + 2, p1);
  vec2_store(lp + 4, p2);
  vec2_store(lp + 6, p3);
  finish_pass(lb, lp, 8, col, key, parent, pos, v, hi, u, b_out, bp_out);
}
#endif  // MST_PASS_VECTOR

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

// The layer failure: no candidate is left with a finite key, so the free
// edges cannot complete the layer.
[[noreturn]] void fail_layer() {
  Rf_error("The graph constructor could not produce `k` complete "
           "edge-disjoint MST layers; set a smaller `k` or supply your "
           "own graph explicitly.");
}

// Closes the finished layer's edges: marks them in the mask and sets their
// weights to +Inf, both orientations.
void retire_layer(int n_, const int *step_vertex, const int *step_parent, double *w,
                  unsigned char *mask) {
  const R_xlen_t n = n_;
  for (int s = 0; s < n_ - 1; ++s) {
    const R_xlen_t a = step_vertex[s], b = step_parent[s];
    mask[b + a * n] = 1;
    mask[a + b * n] = 1;
    w[b + a * n] = R_PosInf;
    w[a + b * n] = R_PosInf;
  }
}

// The layers with the candidates' state in position order, one position at
// a time.  Scratch: key (doubles), cand, parent and the two step arrays
// (integers), n entries each, taken once.
void build_by_position(int n_, int k, double *w, unsigned char *mask) {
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
      pass_by_position(col, cand, key, parent, l, u, &best, &at);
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

    retire_layer(n_, step_vertex, step_parent, w, mask);
  }
}

#ifdef MST_PASS_VECTOR
// The layers with the candidates' state in vertex order, on the vector pass
// of `lanes` lanes (2, 4 or 8).  Scratch: key, pos (doubles), parent, cand
// and the two step arrays (integers), n entries each, taken once.
void build_by_vertex(int n_, int k, double *w, unsigned char *mask, int lanes) {
  const R_xlen_t n = n_;
  double *key = (double *)R_alloc(n, sizeof(double));
  double *pos = (double *)R_alloc(n, sizeof(double));
  int *cand = (int *)R_alloc(n, sizeof(int));
  int *parent = (int *)R_alloc(n, sizeof(int));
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
      double best = R_PosInf, at = -1.0;
      switch (lanes) {
#ifdef MST_PASS_AVX512
        case 8:
          pass8(col, key, parent, pos, lo, hi, u, &best, &at);
          break;
#endif
#ifdef MST_PASS_AVX
        case 4:
          pass4(col, key, parent, pos, lo, hi, u, &best, &at);
          break;
#endif
        default:
          pass2(col, key, parent, pos, lo, hi, u, &best, &at);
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

    retire_layer(n_, step_vertex, step_parent, w, mask);
  }
}
#endif

}  // namespace

// Prim's method over a dense matrix, one layer after another, all from start
// vertex n-1.  Ties are settled by fixed rules so that one input always gives
// the same trees:
//  - relaxation is strict: an equal weight keeps the earlier parent;
//  - selection takes the highest candidate *position* among equal keys;
//  - a joining candidate's position is filled by moving the last one in, so
//    positions stop following vertex numbers after the first such move.
// Edges of a layer are closed only when the layer is complete.
//
// The method has two forms above: the candidates' state in position order,
// for the pass that takes one candidate at a time, and in vertex order, for
// the vector passes.  Both take the same steps, so their trees are the same.
// The one-at-a-time pass visits only the live candidates, l of them at a
// step and about n^2/2 over a layer; a pass in vertex order runs over the
// span of vertices that still holds candidates, nearly all n at every step,
// which vectors of two or more lanes repay and a single lane does not.
void mst_build_layers(int n_, int k, double *w, unsigned char *mask) {
  const int lanes = pass_lanes(n_);
  if (lanes == 1) {
    build_by_position(n_, k, w, mask);
    return;
  }
#ifdef MST_PASS_VECTOR
  build_by_vertex(n_, k, w, mask, lanes);
#endif
}
