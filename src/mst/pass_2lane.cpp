// The layer passes on the baseline SSE2 of x86-64, or NEON on arm64: 2
// doubles or 4 codes a vector.
#include "passes.h"

#ifdef MST_PASS_VECTOR
#if defined(MST_PASS_SSE2)
#include <emmintrin.h>
#else
#include <arm_neon.h>
#endif

#define MST_PASS_TARGET
#include "pass_blocks.h"
#include "pass_codes.h"

namespace {

#ifdef MST_PASS_SSE2
// The double-precision operations mst_pass2 hands to block_pass. The NEON struct of the same name
// offers the same functions with the same results per lane, so a change to one has to be made in
// the other as well.
struct Lanes2 : Rounds<Lanes2> {
  typedef __m128d vec;
  static const int kGroup = 2;

  static vec splat(double x) { return _mm_set1_pd(x); }
  static void store(double *p, vec a) { _mm_storeu_pd(p, a); }
  // Each lane is a < b ? a : b, so b comes back on a tie or where either operand is NaN; the order
  // of the operands matters in those cases.
  static vec min(vec a, vec b) { return _mm_min_pd(a, b); }

  // The group's keys as lowered go to k, stored whole where a lane is lowered.
  static int look(const double *col, const double *key, int v, vec *k, vec *b) {
    const __m128d w = _mm_loadu_pd(col + v);
    const __m128d k0 = _mm_loadu_pd(key + v);
    *k = _mm_min_pd(w, k0);
    *b = _mm_min_pd(*k, *b);
    // Bit 0 stands for v and bit 1 for v + 1. The test is strict, so a tie keeps the old parent.
    // With weights {3, 5} and keys {4, 5}, k is {3, 5} and the result is 1. Nothing is written to
    // key here; lower() takes the mask and k and does that.
    return _mm_movemask_pd(_mm_cmplt_pd(w, k0));
  }

  // SSE2 has no blend: the positions where the key equals m, a elsewhere.
  static vec raise(vec a, const double *key, vec m, const double *pos) {
    // Unlike look(), there is no index here: key and pos must already point at the group.
    const __m128d e = _mm_cmpeq_pd(_mm_loadu_pd(key), m);
    if (!_mm_movemask_pd(e)) return a;
    // Lanes that match take max(a, pos), the others max(a, a), which is a. With a = {2, 7}, keys
    // {1, 3}, m = 1 and pos = {5, 9}, the select gives {5, 7} and so does the maximum.
    return _mm_max_pd(a, _mm_or_pd(_mm_and_pd(e, _mm_loadu_pd(pos)), _mm_andnot_pd(e, a)));
  }

  // Defined once below for both instruction sets, since it needs only store() and plain integer
  // tests.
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
    // A comparison lane is all ones or all zeros, so masking with 1 and 2 yields the same two-bit
    // mask that the SSE2 movemask gives, which lower() relies on.
    return (int)((vgetq_lane_u64(lower, 0) & 1) | (vgetq_lane_u64(lower, 1) & 2));
  }

  static vec raise(vec a, const double *key, vec m, const double *pos) {
    const uint64x2_t e = vceqq_f64(vld1q_f64(key), m);
    if (!(vgetq_lane_u64(e, 0) | vgetq_lane_u64(e, 1))) return a;
    // The maximum is computed in both lanes, but the select keeps it only where the key equals m;
    // elsewhere a passes through unchanged.
    return vbslq_f64(e, vmaxq_f64(a, vld1q_f64(pos)), a);
  }

  static void lower(double *key, int *parent, int v, int lowered, vec k, int u);
};
#endif

// Storing both lanes is harmless when only one is lowered, because k holds the old key in the
// other. The parent has no such merged value, so it is written lane by lane: lowered = 2 stores
// both keys but sets only parent[v + 1].
inline void Lanes2::lower(double *key, int *parent, int v, int lowered, vec k, int u) {
  if (lowered) {
    store(key + v, k);
    if (lowered & 1) parent[v] = u;
    if (lowered & 2) parent[v + 1] = u;
  }
}

// Four codes a group.
#ifdef MST_PASS_SSE2
struct Codes4 {
  typedef __m128 vec;
  typedef unsigned mask;
  static const int kGroup = 4;

  static vec splat(float x) { return _mm_set1_ps(x); }
  static vec load(const float *p) { return _mm_loadu_ps(p); }
  static void store(float *p, vec a) { _mm_storeu_ps(p, a); }
  static bool any_equal(const float *p, float m) {
    return _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(p), _mm_set1_ps(m))) != 0;
  }
  // Reduces across the four lanes, whereas min() works lane by lane.
  static float least(vec a) {
    float t[4];
    _mm_storeu_ps(t, a);
    return smallest_code(t, 4);
  }
  static vec min(vec a, vec b) { return _mm_min_ps(a, b); }

  // The test is <=, not <, so that ties are reported too: settle() has to see them, since an equal
  // odd code goes on a list. The mask therefore means "needs settling", not "lowered", and must
  // not be passed to lower().
  static mask look(const float *col, const float *code, int v) {
    return (unsigned)_mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(col + v), _mm_loadu_ps(code + v)));
  }

  // An odd code differs from itself with its last bit cleared.
  static void settle(const float *col, float *code, int *parent, int v, int u, mst_amb *amb,
                     float *lanes) {
    const __m128 f = _mm_loadu_ps(col + v);
    // Loaded before lower() stores new codes, because the tie test further down must compare with
    // the old code. Reloading it afterwards would make each lowered lane look like a tie.
    const __m128 k0 = _mm_loadu_ps(code + v);
    lower(code, parent, v, (unsigned)_mm_movemask_ps(_mm_cmplt_ps(f, k0)), _mm_min_ps(f, k0), u,
          lanes);
    const __m128 even = _mm_and_ps(f, _mm_castsi128_ps(_mm_set1_epi32(~1)));
    // Only ties on an odd code are listed. A lane with +Inf on both sides passes look(), but is
    // neither lowered nor listed, as the last bit of +Inf is clear.
    list_lanes(amb, v,
               (unsigned)_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(f, k0), _mm_cmpneq_ps(f, even))));
  }

  // Adds the number of matches to count, which the caller must have initialised. With codes {3, 1,
  // 1, 4}, m = 1, pos = {9, 2, 6, 8} and a all zero, count grows by 2 and the result is {0, 2, 6,
  // 0}.
  static vec raise(vec a, const float *code, vec m, const float *pos, int *count) {
    const __m128 e = _mm_cmpeq_ps(_mm_loadu_ps(code), m);
    const int bits = _mm_movemask_ps(e);
    if (!bits) return a;
    *count += __builtin_popcount((unsigned)bits);
    return _mm_max_ps(a, _mm_or_ps(_mm_and_ps(e, _mm_loadu_ps(pos)), _mm_andnot_ps(e, a)));
  }

  // Does what raise() does, and also lists in stale the matching lanes whose known entry differs
  // from their parent. The arrays here are indexed by v, while raise() takes pointers to the
  // group.
  static vec raise_stale(vec a, const float *code, const int *parent, int v, vec m,
                         const float *pos, int *count, const int *known, mst_amb *stale) {
    const __m128 e = _mm_cmpeq_ps(_mm_loadu_ps(code + v), m);
    const int bits = _mm_movemask_ps(e);
    if (!bits) return a;
    *count += __builtin_popcount((unsigned)bits);
    const int same = _mm_movemask_ps(_mm_castsi128_ps(
        _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(known + v)),
                        _mm_loadu_si128((const __m128i *)(parent + v)))));
    // With bits = 0110 and same = 1011 in binary, only 0100 remains, which is vertex v + 2. The
    // and with bits also drops the high ones that ~same brings in.
    list_lanes(stale, v, (unsigned)(bits & ~same));
    return _mm_max_ps(a, _mm_or_ps(_mm_and_ps(e, _mm_loadu_ps(pos + v)), _mm_andnot_ps(e, a)));
  }

  // Two 32-bit lanes of a comparison widened to two 64-bit lanes, by moving
  // bits only; the exact keys and the positions (as doubles, exact) two at a
  // time.
  static __m128d lo2(__m128 e) { return _mm_castps_pd(_mm_unpacklo_ps(e, e)); }
  static __m128d hi2(__m128 e) { return _mm_castps_pd(_mm_unpackhi_ps(e, e)); }
  // Picks a where k is set and b elsewhere; k has to be all ones or all zeros in each lane, or the
  // bits of the two would mix.
  static __m128d choose(__m128d k, __m128d a, __m128d b) {
    return _mm_or_pd(_mm_and_pd(k, a), _mm_andnot_pd(k, b));
  }

  // The running best, kept per lane: x is the least exact key met so far and p the highest
  // position among those with that key. x0 and p0 serve the first two lanes of a group, x1 and p1
  // the last two, and tx and tp the tail that fills no group.
  struct exact_lanes {
    __m128d x0, x1, p0, p1;
    double tx, tp;
  };
  static exact_lanes no_exact() {
    exact_lanes b;
    b.x0 = b.x1 = _mm_set1_pd(R_PosInf);
    b.p0 = b.p1 = _mm_set1_pd(-1.0);
    b.tx = R_PosInf;
    b.tp = -1.0;
    return b;
  }
  // Both comparisons use the old *x, so they must come before it is overwritten. From x = 5, p =
  // 3, an exact key 5 at position 7 gives p = 7; a key 4 at position 2 then gives x = 4, p = 2, as
  // a smaller key replaces the position even by a lower one.
  static void look_half(__m128d e, const double *exact, __m128d pp, __m128d *x, __m128d *p) {
    const __m128d ex = _mm_loadu_pd(exact);
    const __m128d lt = _mm_and_pd(e, _mm_cmplt_pd(ex, *x));
    const __m128d eq = _mm_and_pd(e, _mm_cmpeq_pd(ex, *x));
    *x = choose(lt, ex, *x);
    *p = choose(eq, _mm_max_pd(*p, pp), choose(lt, pp, *p));
  }
  static void look_exact(const float *code, const double *exact, const float *pos, int v,
                         int hi, float m, exact_lanes *b) {
    const __m128 mm = _mm_set1_ps(m);
    // Stops before a load would pass hi: from v = 0 with hi = 10 the groups start at 0 and 4, and
    // look_exact_rest() gets 8 and 9. Exact keys are read only for groups holding a code equal to
    // m.
    for (; v + 4 <= hi; v += 4) {
      const __m128 e = _mm_cmpeq_ps(_mm_loadu_ps(code + v), mm);
      if (!_mm_movemask_ps(e)) continue;
      const __m128 p = _mm_loadu_ps(pos + v);
      look_half(lo2(e), exact + v, _mm_cvtps_pd(p), &b->x0, &b->p0);
      look_half(hi2(e), exact + v + 2, _mm_cvtps_pd(_mm_movehl_ps(p, p)), &b->x1, &b->p1);
    }
    look_exact_rest(code, exact, pos, v, hi, m, &b->tx, &b->tp);
  }
  // Merges the four lanes with the scalar tail. x and p must be stored in the same lane order,
  // since x[i] and p[i] form a pair.
  static float highest_least(const exact_lanes &b) {
    double x[4], p[4];
    _mm_storeu_pd(x, b.x0);
    _mm_storeu_pd(x + 2, b.x1);
    _mm_storeu_pd(p, b.p0);
    _mm_storeu_pd(p + 2, b.p1);
    return highest_of_least(x, p, 4, b.tx, b.tp);
  }

  static bool any4(const mask *m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }
  static void lower(float *code, int *parent, int v, mask lowered, vec k, int u, float *lanes);
};
#endif

#ifdef MST_PASS_NEON
struct Codes4 {
  typedef float32x4_t vec;
  typedef unsigned mask;
  static const int kGroup = 4;

  static vec splat(float x) { return vdupq_n_f32(x); }
  static vec load(const float *p) { return vld1q_f32(p); }
  static void store(float *p, vec a) { vst1q_f32(p, a); }
  static bool any_equal(const float *p, float m) {
    return vmaxvq_u32(vceqq_f32(vld1q_f32(p), vdupq_n_f32(m))) != 0;
  }
  static float least(vec a) {
    float t[4];
    vst1q_f32(t, a);
    return smallest_code(t, 4);
  }
  static vec min(vec a, vec b) { return vbslq_f32(vcltq_f32(a, b), a, b); }

  // The lanes of a comparison as four bits.
  static mask bits(uint32x4_t e) {
    // Each set lane contributes its own power of two, so the sum is the mask: lanes 1 and 3 set
    // give 2 + 8 = 10.
    const uint32x4_t lane = {1, 2, 4, 8};
    return vaddvq_u32(vandq_u32(e, lane));
  }

  static mask look(const float *col, const float *code, int v) {
    return bits(vcleq_f32(vld1q_f32(col + v), vld1q_f32(code + v)));
  }

  static void settle(const float *col, float *code, int *parent, int v, int u, mst_amb *amb,
                     float *lanes) {
    const float32x4_t f = vld1q_f32(col + v);
    const float32x4_t k0 = vld1q_f32(code + v);
    const uint32x4_t lt = vcltq_f32(f, k0);
    lower(code, parent, v, bits(lt), vbslq_f32(lt, f, k0), u, lanes);
    // The tie test uses k0, read before lower() stored anything; the last bit of the code is
    // tested directly on its integer form.
    list_lanes(amb, v, bits(vandq_u32(vceqq_f32(f, k0),
                                      vtstq_u32(vreinterpretq_u32_f32(f), vdupq_n_u32(1)))));
  }

  static vec raise(vec a, const float *code, vec m, const float *pos, int *count) {
    const uint32x4_t e = vceqq_f32(vld1q_f32(code), m);
    const mask b = bits(e);
    if (!b) return a;
    *count += __builtin_popcount(b);
    return vbslq_f32(e, vmaxq_f32(a, vld1q_f32(pos)), a);
  }

  static vec raise_stale(vec a, const float *code, const int *parent, int v, vec m,
                         const float *pos, int *count, const int *known, mst_amb *stale) {
    const uint32x4_t e = vceqq_f32(vld1q_f32(code + v), m);
    const mask b = bits(e);
    if (!b) return a;
    *count += __builtin_popcount(b);
    const mask same = bits(vceqq_s32(vld1q_s32(known + v), vld1q_s32(parent + v)));
    list_lanes(stale, v, b & ~same);
    return vbslq_f32(e, vmaxq_f32(a, vld1q_f32(pos + v)), a);
  }

  // Two 32-bit lanes of a comparison widened to two 64-bit lanes (sign
  // extension of all ones and zeros); the exact keys and the positions (as
  // doubles, exact) two at a time.
  static uint64x2_t lo2(uint32x4_t e) {
    return vreinterpretq_u64_s64(vmovl_s32(vget_low_s32(vreinterpretq_s32_u32(e))));
  }
  static uint64x2_t hi2(uint32x4_t e) {
    return vreinterpretq_u64_s64(vmovl_s32(vget_high_s32(vreinterpretq_s32_u32(e))));
  }

  struct exact_lanes {
    float64x2_t x0, x1, p0, p1;
    double tx, tp;
  };
  static exact_lanes no_exact() {
    exact_lanes b;
    b.x0 = b.x1 = vdupq_n_f64(R_PosInf);
    b.p0 = b.p1 = vdupq_n_f64(-1.0);
    b.tx = R_PosInf;
    b.tp = -1.0;
    return b;
  }
  // As in the SSE2 version, lt and eq are both taken against the old *x. The position's maximum is
  // a compare-and-select, applied on equal keys only; on a smaller key pp replaces *p outright.
  static void look_half(uint64x2_t e, const double *exact, float64x2_t pp, float64x2_t *x,
                        float64x2_t *p) {
    const float64x2_t ex = vld1q_f64(exact);
    const uint64x2_t lt = vandq_u64(e, vcltq_f64(ex, *x));
    const uint64x2_t eq = vandq_u64(e, vceqq_f64(ex, *x));
    *x = vbslq_f64(lt, ex, *x);
    *p = vbslq_f64(eq, vbslq_f64(vcgtq_f64(pp, *p), pp, *p), vbslq_f64(lt, pp, *p));
  }
  static void look_exact(const float *code, const double *exact, const float *pos, int v,
                         int hi, float m, exact_lanes *b) {
    const float32x4_t mm = vdupq_n_f32(m);
    for (; v + 4 <= hi; v += 4) {
      const uint32x4_t e = vceqq_f32(vld1q_f32(code + v), mm);
      if (!bits(e)) continue;
      const float32x4_t p = vld1q_f32(pos + v);
      look_half(lo2(e), exact + v, vcvt_f64_f32(vget_low_f32(p)), &b->x0, &b->p0);
      look_half(hi2(e), exact + v + 2, vcvt_f64_f32(vget_high_f32(p)), &b->x1, &b->p1);
    }
    look_exact_rest(code, exact, pos, v, hi, m, &b->tx, &b->tp);
  }
  static float highest_least(const exact_lanes &b) {
    double x[4], p[4];
    vst1q_f64(x, b.x0);
    vst1q_f64(x + 2, b.x1);
    vst1q_f64(p, b.p0);
    vst1q_f64(p + 2, b.p1);
    return highest_of_least(x, p, 4, b.tx, b.tp);
  }

  static bool any4(const mask *m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }
  static void lower(float *code, int *parent, int v, mask lowered, vec k, int u, float *lanes);
};
#endif

// The group's keys as lowered (k: the new key where lowered, the old one
// elsewhere), stored whole, and the block's minima with them.
inline void Codes4::lower(float *code, int *parent, int v, mask lowered, vec k, int u,
                          float *lanes) {
  if (lowered) {
    store(code + v, k);
    // Slot i of lanes gathers the minimum for lane i over the groups lowered so far, so it still
    // has to be reduced across lanes to give a single value.
    store(lanes, min(k, load(lanes)));
    // Clears the lowest set bit each round: lowered = 10 sets parent[v + 1], then parent[v + 3].
    // The b != 0 test also keeps __builtin_ctz from being called on zero, where its result is
    // undefined.
    for (unsigned b = lowered; b != 0; b &= b - 1) parent[v + __builtin_ctz(b)] = u;
  }
}

}  // namespace

// The lane structs are local to this file, so this function and the two after it are the
// externally visible names that bind them to the shared pass templates.
void mst_code_pass4(const float *col, float *code, int *parent, const float *pos, float *blk,
                    int lo, int hi, int u, int gone, mst_amb *amb, mst_pick *pick) {
  code_block_pass<Codes4>(col, code, parent, pos, blk, lo, hi, u, gone, amb, pick);
}

float mst_code_select_exact4(const float *code, const double *exact, const float *pos,
                             const float *blk, int from, int hi, float m) {
  return code_select_exact<Codes4>(code, exact, pos, blk, from, hi, m);
}

void mst_pass2(const double *col, double *key, int *parent, const double *pos, double *blk,
               int lo, int hi, int u, double *b_out, double *bp_out) {
  block_pass<Lanes2>(col, key, parent, pos, blk, lo, hi, u, b_out, bp_out);
}

#endif
