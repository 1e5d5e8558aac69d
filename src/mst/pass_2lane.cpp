// The layer pass on 2-lane double vectors: the baseline SSE2 of x86-64, or
// NEON on arm64.
#include "passes.h"

#ifdef MST_PASS_VECTOR
#if defined(MST_PASS_SSE2)
#include <emmintrin.h>
#else
#include <arm_neon.h>
#endif

#define MST_PASS_TARGET
#include "pass_blocks.h"

namespace {

#ifdef MST_PASS_SSE2
struct Lanes2 : Rounds<Lanes2> {
  typedef __m128d vec;
  static const int kGroup = 2;

  static vec splat(double x) { return _mm_set1_pd(x); }
  static void store(double *p, vec a) { _mm_storeu_pd(p, a); }
  static vec min(vec a, vec b) { return _mm_min_pd(a, b); }

  // The group's keys as lowered go to k, stored whole where a lane is lowered.
  static int look(const double *col, const double *key, int v, vec *k, vec *b) {
    const __m128d w = _mm_loadu_pd(col + v);
    const __m128d k0 = _mm_loadu_pd(key + v);
    *k = _mm_min_pd(w, k0);
    *b = _mm_min_pd(*k, *b);
    return _mm_movemask_pd(_mm_cmplt_pd(w, k0));
  }

  // SSE2 has no blend: the positions where the key equals m, a elsewhere.
  static vec raise(vec a, const double *key, vec m, const double *pos) {
    const __m128d e = _mm_cmpeq_pd(_mm_loadu_pd(key), m);
    if (!_mm_movemask_pd(e)) return a;
    return _mm_max_pd(a, _mm_or_pd(_mm_and_pd(e, _mm_loadu_pd(pos)), _mm_andnot_pd(e, a)));
  }

  static void lower(double *key, int *parent, int v, int lowered, vec k, int u);
};
#endif

#ifdef MST_PASS_NEON
struct Lanes2 : Rounds<Lanes2> {
  typedef float64x2_t vec;
  static const int kGroup = 2;

  static vec splat(double x) { return vdupq_n_f64(x); }
  static void store(double *p, vec a) { vst1q_f64(p, a); }
  // NEON's minimum propagates a NaN, so the minima are compare-and-select.
  static vec min(vec a, vec b) { return vbslq_f64(vcltq_f64(a, b), a, b); }

  static int look(const double *col, const double *key, int v, vec *k, vec *b) {
    const float64x2_t w = vld1q_f64(col + v);
    const float64x2_t k0 = vld1q_f64(key + v);
    const uint64x2_t lower = vcltq_f64(w, k0);
    *k = vbslq_f64(lower, w, k0);
    *b = min(*k, *b);
    return (int)((vgetq_lane_u64(lower, 0) & 1) | (vgetq_lane_u64(lower, 1) & 2));
  }

  static vec raise(vec a, const double *key, vec m, const double *pos) {
    const uint64x2_t e = vceqq_f64(vld1q_f64(key), m);
    if (!(vgetq_lane_u64(e, 0) | vgetq_lane_u64(e, 1))) return a;
    return vbslq_f64(e, vmaxq_f64(a, vld1q_f64(pos)), a);
  }

  static void lower(double *key, int *parent, int v, int lowered, vec k, int u);
};
#endif

inline void Lanes2::lower(double *key, int *parent, int v, int lowered, vec k, int u) {
  if (lowered) {
    store(key + v, k);
    if (lowered & 1) parent[v] = u;
    if (lowered & 2) parent[v + 1] = u;
  }
}

}  // namespace

void mst_pass2(const double *col, double *key, int *parent, const double *pos, double *blk,
               int lo, int hi, int u, double *b_out, double *bp_out) {
  block_pass<Lanes2>(col, key, parent, pos, blk, lo, hi, u, b_out, bp_out);
}

#endif
