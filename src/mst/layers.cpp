#include <R.h>
#include <Rinternals.h>

#include <stdint.h>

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
// 512 doubles (64 cache lines, 4 KiB) in flight keep a memory latency of a
// few hundred nanoseconds covered at the pace of the 8-lane pass; 256 left
// it waiting (about 10% slower per layer at n = 4000 and 12000), 1024 gained
// nothing more.
const int kAhead = 512;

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
// else.  The three arrays start on a 64-byte boundary and a pass starts at
// a multiple of its lanes, so that no group of a pass straddles two cache
// lines of them.
//
// The selection is the smallest key, and among equal keys the highest
// position.  A vector pass takes it in two steps:
//  1. While it relaxes, each lane keeps only the smallest key it has met,
//     min(min(w, key), b): a chain that waits on one minimum per group and on
//     nothing else, so that the work of a group overlaps the reading of the
//     next ones.  A NaN key never enters (x86's minimum returns its second
//     operand when the comparison fails; NEON's is a compare and select).
//     The lanes' minima are folded into one at the end of every block of
//     kBlock vertices, blk[j] for the j-th block, and once more for the
//     vertices past the last whole block.
//  2. m, the smallest of these, is the smallest key of the pass; one more
//     look at the keys just written (in cache now) takes the highest position
//     among the keys equal to m, reading a position only where a key
//     matches.  A key equal to m lies only in a block whose minimum is m, so
//     the look reads those blocks alone: one block on untied weights, more
//     where many candidates tie.
// That is the candidate the one-at-a-time pass over positions selects.  When
// m is +Inf (every candidate cut off) the look finds the highest position
// among the infinite keys, as that pass does, and the layer fails either way;
// a span without candidates leaves m = +Inf and no position (-1).

// Vertices in a block: the second look reads about kBlock keys and the n /
// kBlock block minima, which balance near this size for the n where the
// vector passes run.
const int kBlock = 256;

// Vertices lo .. hi-1 one at a time, after a vector pass's last full group:
// strict relaxation (a weight equal to the key keeps the earlier parent; a
// NaN key fails the test), then the running minimum m, which a NaN key
// does not enter either.
inline double relax_rest(const double *col, double *key, int *parent, int lo, int hi,
                         int u, double m) {
  for (int v = lo; v < hi; ++v) {
    double kv = key[v];
    const double w = col[v];
    if (w < kv) {
      kv = w;
      key[v] = w;
      parent[v] = u;
    }
    if (kv < m) m = kv;
  }
  return m;
}

// The smallest of `count` minima and m.
inline double smallest(const double *lb, int count, double m) {
  for (int q = 0; q < count; ++q)
    if (lb[q] < m) m = lb[q];
  return m;
}

// The highest of `count` lane positions and `at`.
inline double highest(const double *lp, int count, double at) {
  for (int q = 0; q < count; ++q)
    if (lp[q] > at) at = lp[q];
  return at;
}

// The second look at vertices lo .. hi-1 one at a time, after the last full
// group: the highest position among the keys equal to m, or `at` if higher.
inline double highest_rest(const double *key, const double *pos, int lo, int hi, double m,
                           double at) {
  for (int v = lo; v < hi; ++v)
    if (key[v] == m && pos[v] > at) at = pos[v];
  return at;
}

// The look at one stretch of vertices lo .. hi-1, one function per width:
// the highest position among the keys equal to m, or `at` if higher.
typedef double (*select_fn)(const double *key, const double *pos, int lo, int hi, double m,
                            double at);

// The end of a vector pass: m, the smallest of the block minima blk[0 ..
// nb-1] (blocks from lo on) and of `rest`, the minimum of the vertices end ..
// hi-1 past the last whole block; then the second look, by `select`, at
// every block and at the rest whose minimum is m.
template <select_fn select>
inline void second_look(const double *key, const double *pos, const double *blk, int nb,
                        double rest, int lo, int end, int hi, double *b_out,
                        double *bp_out) {
  const double m = smallest(blk, nb, rest);
  double at = -1.0;
  for (int j = 0; j < nb; ++j)
    if (blk[j] == m) at = select(key, pos, lo + j * kBlock, lo + (j + 1) * kBlock, m, at);
  if (rest == m) at = select(key, pos, end, hi, m, at);
  *b_out = m;
  *bp_out = at;
}

// The vector passes below follow one pattern per group of lanes:
//   w = column, k0 = key;  lower = w < k0 (false for a NaN key)
//   b = min(min(w, k0), b), where min(w, k0) is w where lower, else k0
//   the lower lanes store w as their key and u as their parent
// with the stores branched around when no lane of a round's groups is
// lowered, as is the rule after the first passes of a layer.  A round is
// four groups side by side, each with its own running minima, so that the
// chains overlap.  Each pass has the form
//   for each whole block j:  b = +Inf;  its rounds;  blk[j] = min of b
//   the rest: b = +Inf;  its rounds, groups, and vertices one at a time;
//             rest = min of b
//   m = min(blk, rest);  the second look at every block (and the rest)
//       whose minimum is m
// with a select function (the look at one stretch of vertices) per width.

#ifdef MST_PASS_AVX512
// a where a < b, else b, lane by lane (so b where either is NaN): x86's
// minimum, written as a minimum over all eight lanes of a mask, since GCC
// 12's _mm512_min_pd starts from a vector that -Wall reports as
// uninitialised.  It is the same instruction.
__attribute__((target("avx512f"))) inline __m512d min8v(__m512d a, __m512d b) {
  return _mm512_mask_min_pd(b, (__mmask8)0xFF, a, b);
}

// One group of eight lanes: the weights to w, the running minima in b; the
// lanes whose key the weight lowers.
__attribute__((target("avx512f"))) inline __mmask8 look8(const double *col,
                                                         const double *key, int v,
                                                         __m512d *w, __m512d *b) {
  *w = _mm512_loadu_pd(col + v);
  const __m512d k0 = _mm512_loadu_pd(key + v);
  *b = min8v(min8v(*w, k0), *b);
  return _mm512_cmp_pd_mask(*w, k0, _CMP_LT_OQ);
}

// One round of the 8-lane pass, vertices v .. v+31: the relaxed keys go out
// by masked stores, and the parents of sixteen vertices by one masked store.
// The rounds are inlined whole, so that the running minima b stay in
// registers.
__attribute__((target("avx512f"), always_inline)) inline void round8(const double *col, double *key,
                                                      int *parent, int v, int last,
                                                      __m512i uu, __m512d *b) {
  prefetch(col + ahead_of(v, last));
  prefetch(col + ahead_of(v + 8, last));
  prefetch(col + ahead_of(v + 16, last));
  prefetch(col + ahead_of(v + 24, last));
  __m512d w0, w1, w2, w3;
  const __mmask8 m0 = look8(col, key, v, &w0, b);
  const __mmask8 m1 = look8(col, key, v + 8, &w1, b + 1);
  const __mmask8 m2 = look8(col, key, v + 16, &w2, b + 2);
  const __mmask8 m3 = look8(col, key, v + 24, &w3, b + 3);
  if (m0 | m1 | m2 | m3) {
    _mm512_mask_storeu_pd(key + v, m0, w0);
    _mm512_mask_storeu_pd(key + v + 8, m1, w1);
    _mm512_mask_storeu_pd(key + v + 16, m2, w2);
    _mm512_mask_storeu_pd(key + v + 24, m3, w3);
    _mm512_mask_storeu_epi32(parent + v, (__mmask16)(m0 | ((unsigned)m1 << 8)), uu);
    _mm512_mask_storeu_epi32(parent + v + 16, (__mmask16)(m2 | ((unsigned)m3 << 8)), uu);
  }
}

// The smallest of the four running minima b.
__attribute__((target("avx512f"))) inline double min8(const __m512d *b) {
  double t[8];
  _mm512_storeu_pd(t, min8v(min8v(b[0], b[1]), min8v(b[2], b[3])));
  return smallest(t, 8, R_PosInf);
}

// The second look at vertices v .. hi-1: the highest position among the
// keys equal to m, or `at` if higher.
__attribute__((target("avx512f"))) double select8(const double *key, const double *pos,
                                                  int v, int hi, double m, double at) {
  const __m512d mm = _mm512_set1_pd(m);
  __m512d a = _mm512_set1_pd(at);
  for (; v + 8 <= hi; v += 8) {
    const __mmask8 e = _mm512_cmp_pd_mask(_mm512_loadu_pd(key + v), mm, _CMP_EQ_OQ);
    if (e) a = _mm512_mask_max_pd(a, e, a, _mm512_loadu_pd(pos + v));
  }
  double lp[8];
  _mm512_storeu_pd(lp, a);
  return highest_rest(key, pos, v, hi, m, highest(lp, 8, at));
}

__attribute__((target("avx512f"))) void pass8(const double *col, double *key,
                                               int *parent, const double *pos, double *blk,
                                               int lo, int hi, int u, double *b_out,
                                               double *bp_out) {
  const __m512i uu = _mm512_set1_epi32(u);
  const int last = ask_ahead(col, lo, hi);
  __m512d b[4];
  int v = lo, nb = 0;
  for (; v + kBlock <= hi; v += kBlock) {
    b[0] = b[1] = b[2] = b[3] = _mm512_set1_pd(R_PosInf);
    for (int r = v; r < v + kBlock; r += 32) round8(col, key, parent, r, last, uu, b);
    blk[nb++] = min8(b);
  }
  const int end = v;
  b[0] = b[1] = b[2] = b[3] = _mm512_set1_pd(R_PosInf);
  for (; v + 32 <= hi; v += 32) round8(col, key, parent, v, last, uu, b);
  for (; v + 8 <= hi; v += 8) {
    __m512d w0;
    const __mmask8 m0 = look8(col, key, v, &w0, b);
    if (m0) {
      _mm512_mask_storeu_pd(key + v, m0, w0);
      for (unsigned bits = m0; bits != 0; bits &= bits - 1) parent[v + __builtin_ctz(bits)] = u;
    }
  }
  const double rest = relax_rest(col, key, parent, v, hi, u, min8(b));
  second_look<select8>(key, pos, blk, nb, rest, lo, end, hi, b_out, bp_out);
}
#endif

#ifdef MST_PASS_AVX
// One group of four lanes: the lowered keys to k, the running minima in b;
// the lanes whose key the weight lowers, as bits.
__attribute__((target("avx"))) inline int look4(const double *col, const double *key,
                                                int v, __m256d *k, __m256d *b) {
  const __m256d w = _mm256_loadu_pd(col + v);
  const __m256d k0 = _mm256_loadu_pd(key + v);
  *k = _mm256_min_pd(w, k0);
  *b = _mm256_min_pd(*k, *b);
  return _mm256_movemask_pd(_mm256_cmp_pd(w, k0, _CMP_LT_OQ));
}

// The keys of the group at v become k (unchanged where not lowered) and the
// lowered lanes' parents u.
__attribute__((target("avx"))) inline void lower4(double *key, int *parent, int v, int lower,
                                                  __m256d k, int u) {
  if (lower) {
    _mm256_storeu_pd(key + v, k);
    for (unsigned bits = (unsigned)lower; bits != 0; bits &= bits - 1)
      parent[v + __builtin_ctz(bits)] = u;
  }
}

// One round of the 4-lane pass, vertices v .. v+15.
__attribute__((target("avx"), always_inline)) inline void round4(const double *col, double *key,
                                                  int *parent, int v, int last, int u,
                                                  __m256d *b) {
  prefetch(col + ahead_of(v, last));
  prefetch(col + ahead_of(v + 8, last));
  __m256d k0, k1, k2, k3;
  const int m0 = look4(col, key, v, &k0, b);
  const int m1 = look4(col, key, v + 4, &k1, b + 1);
  const int m2 = look4(col, key, v + 8, &k2, b + 2);
  const int m3 = look4(col, key, v + 12, &k3, b + 3);
  if (m0 | m1 | m2 | m3) {
    lower4(key, parent, v, m0, k0, u);
    lower4(key, parent, v + 4, m1, k1, u);
    lower4(key, parent, v + 8, m2, k2, u);
    lower4(key, parent, v + 12, m3, k3, u);
  }
}

__attribute__((target("avx"))) inline double min4(const __m256d *b) {
  double t[4];
  _mm256_storeu_pd(t, _mm256_min_pd(_mm256_min_pd(b[0], b[1]), _mm256_min_pd(b[2], b[3])));
  return smallest(t, 4, R_PosInf);
}

__attribute__((target("avx"))) double select4(const double *key, const double *pos, int v,
                                              int hi, double m, double at) {
  const __m256d mm = _mm256_set1_pd(m);
  __m256d a = _mm256_set1_pd(at);
  for (; v + 4 <= hi; v += 4) {
    const __m256d e = _mm256_cmp_pd(_mm256_loadu_pd(key + v), mm, _CMP_EQ_OQ);
    if (_mm256_movemask_pd(e))
      a = _mm256_max_pd(a, _mm256_blendv_pd(a, _mm256_loadu_pd(pos + v), e));
  }
  double lp[4];
  _mm256_storeu_pd(lp, a);
  return highest_rest(key, pos, v, hi, m, highest(lp, 4, at));
}

__attribute__((target("avx"))) void pass4(const double *col, double *key, int *parent,
                                          const double *pos, double *blk, int lo, int hi,
                                          int u, double *b_out, double *bp_out) {
  const int last = ask_ahead(col, lo, hi);
  __m256d b[4];
  int v = lo, nb = 0;
  for (; v + kBlock <= hi; v += kBlock) {
    b[0] = b[1] = b[2] = b[3] = _mm256_set1_pd(R_PosInf);
    for (int r = v; r < v + kBlock; r += 16) round4(col, key, parent, r, last, u, b);
    blk[nb++] = min4(b);
  }
  const int end = v;
  b[0] = b[1] = b[2] = b[3] = _mm256_set1_pd(R_PosInf);
  for (; v + 16 <= hi; v += 16) round4(col, key, parent, v, last, u, b);
  for (; v + 4 <= hi; v += 4) {
    __m256d k0;
    const int m0 = look4(col, key, v, &k0, b);
    lower4(key, parent, v, m0, k0, u);
  }
  const double rest = relax_rest(col, key, parent, v, hi, u, min4(b));
  second_look<select4>(key, pos, blk, nb, rest, lo, end, hi, b_out, bp_out);
}
#endif

#ifdef MST_PASS_SSE2
typedef __m128d vec2;
inline vec2 vec2_set1(double x) { return _mm_set1_pd(x); }
inline vec2 vec2_load(const double *p) { return _mm_loadu_pd(p); }
inline void vec2_store(double *p, vec2 v) { _mm_storeu_pd(p, v); }
inline vec2 vec2_min(vec2 a, vec2 b) { return _mm_min_pd(a, b); }

// One group of two lanes: the lowered keys to k, the running minima in b;
// the lanes whose key the weight lowers, as bits.
inline int look2(const double *col, const double *key, int v, vec2 *k, vec2 *b) {
  const __m128d w = _mm_loadu_pd(col + v);
  const __m128d k0 = _mm_loadu_pd(key + v);
  *k = _mm_min_pd(w, k0);
  *b = _mm_min_pd(*k, *b);
  return _mm_movemask_pd(_mm_cmplt_pd(w, k0));
}

// The highest of at and p where the key k equals m, lane by lane (SSE2 has
// no blend): where it does not, at itself.
inline vec2 raise2(vec2 at, vec2 k, vec2 m, const double *p) {
  const __m128d e = _mm_cmpeq_pd(k, m);
  if (!_mm_movemask_pd(e)) return at;
  return _mm_max_pd(at, _mm_or_pd(_mm_and_pd(e, _mm_loadu_pd(p)), _mm_andnot_pd(e, at)));
}
#endif

#ifdef MST_PASS_NEON
typedef float64x2_t vec2;
inline vec2 vec2_set1(double x) { return vdupq_n_f64(x); }
inline vec2 vec2_load(const double *p) { return vld1q_f64(p); }
inline void vec2_store(double *p, vec2 v) { vst1q_f64(p, v); }
// NEON's minimum propagates a NaN, so the minima are compare-and-select.
inline vec2 vec2_min(vec2 a, vec2 b) { return vbslq_f64(vcltq_f64(a, b), a, b); }

inline int look2(const double *col, const double *key, int v, vec2 *k, vec2 *b) {
  const float64x2_t w = vld1q_f64(col + v);
  const float64x2_t k0 = vld1q_f64(key + v);
  const uint64x2_t lower = vcltq_f64(w, k0);
  *k = vbslq_f64(lower, w, k0);
  *b = vec2_min(*k, *b);
  return (int)((vgetq_lane_u64(lower, 0) & 1) | (vgetq_lane_u64(lower, 1) & 2));
}

inline vec2 raise2(vec2 at, vec2 k, vec2 m, const double *p) {
  const uint64x2_t e = vceqq_f64(k, m);
  if (!(vgetq_lane_u64(e, 0) | vgetq_lane_u64(e, 1))) return at;
  return vbslq_f64(e, vmaxq_f64(at, vld1q_f64(p)), at);
}
#endif

// The keys of the group at v become k (unchanged where not lowered) and the
// lowered lanes' parents u.
inline void lower2(double *key, int *parent, int v, int lower, vec2 k, int u) {
  if (lower) {
    vec2_store(key + v, k);
    if (lower & 1) parent[v] = u;
    if (lower & 2) parent[v + 1] = u;
  }
}

// One round of the 2-lane pass, vertices v .. v+7.
__attribute__((always_inline)) inline void round2(const double *col, double *key, int *parent, int v, int last, int u,
                   vec2 *b) {
  prefetch(col + ahead_of(v, last));
  vec2 k0, k1, k2, k3;
  const int m0 = look2(col, key, v, &k0, b);
  const int m1 = look2(col, key, v + 2, &k1, b + 1);
  const int m2 = look2(col, key, v + 4, &k2, b + 2);
  const int m3 = look2(col, key, v + 6, &k3, b + 3);
  if (m0 | m1 | m2 | m3) {
    lower2(key, parent, v, m0, k0, u);
    lower2(key, parent, v + 2, m1, k1, u);
    lower2(key, parent, v + 4, m2, k2, u);
    lower2(key, parent, v + 6, m3, k3, u);
  }
}

inline double min2(const vec2 *b) {
  double t[2];
  vec2_store(t, vec2_min(vec2_min(b[0], b[1]), vec2_min(b[2], b[3])));
  return smallest(t, 2, R_PosInf);
}

double select2(const double *key, const double *pos, int v, int hi, double m, double at) {
  const vec2 mm = vec2_set1(m);
  vec2 a = vec2_set1(at);
  for (; v + 2 <= hi; v += 2) a = raise2(a, vec2_load(key + v), mm, pos + v);
  double lp[2];
  vec2_store(lp, a);
  return highest_rest(key, pos, v, hi, m, highest(lp, 2, at));
}

// The 2-lane pass, on SSE2 or NEON (vec2, look2 and raise2 above).
void pass2(const double *col, double *key, int *parent, const double *pos, double *blk,
           int lo, int hi, int u, double *b_out, double *bp_out) {
  const int last = ask_ahead(col, lo, hi);
  vec2 b[4];
  int v = lo, nb = 0;
  for (; v + kBlock <= hi; v += kBlock) {
    b[0] = b[1] = b[2] = b[3] = vec2_set1(R_PosInf);
    for (int r = v; r < v + kBlock; r += 8) round2(col, key, parent, r, last, u, b);
    blk[nb++] = min2(b);
  }
  const int end = v;
  b[0] = b[1] = b[2] = b[3] = vec2_set1(R_PosInf);
  for (; v + 8 <= hi; v += 8) round2(col, key, parent, v, last, u, b);
  for (; v + 2 <= hi; v += 2) {
    vec2 k0;
    const int m0 = look2(col, key, v, &k0, b);
    lower2(key, parent, v, m0, k0, u);
  }
  const double rest = relax_rest(col, key, parent, v, hi, u, min2(b));
  second_look<select2>(key, pos, blk, nb, rest, lo, end, hi, b_out, bp_out);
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
// `count` elements of `size` bytes from R_alloc, starting on a 64-byte
// boundary: R_alloc's blocks start 16 bytes into a line or so, which would
// make every vector access to them straddle two cache lines.
void *alloc_on_line(R_xlen_t count, size_t size) {
  char *p = R_alloc(count * (R_xlen_t)size + 63, 1);
  return (void *)(((uintptr_t)p + 63) & ~(uintptr_t)63);
}

// The layers with the candidates' state in vertex order, on the vector pass
// of `lanes` lanes (2, 4 or 8).  Scratch: key, pos (doubles), parent, cand
// and the two step arrays (integers), n entries each, and the block minima
// of a pass, n / kBlock + 1 doubles, taken once; key, pos and parent start
// on a cache line.
void build_by_vertex(int n_, int k, double *w, unsigned char *mask, int lanes) {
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
          pass8(col, key, parent, pos, blk, from, hi, u, &best, &at);
          break;
#endif
#ifdef MST_PASS_AVX
        case 4:
          pass4(col, key, parent, pos, blk, from, hi, u, &best, &at);
          break;
#endif
        default:
          pass2(col, key, parent, pos, blk, from, hi, u, &best, &at);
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
