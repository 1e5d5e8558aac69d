// The layer passes on AVX-512F, chosen at run time: 8 doubles or 16 codes a
// vector.
#include "passes.h"

#ifdef MST_PASS_AVX512
#include <immintrin.h>

#define MST_PASS_TARGET __attribute__((target("avx512f")))
#include "pass_blocks.h"
#include "pass_codes.h"

namespace {

struct Lanes8 : Rounds<Lanes8> {
  typedef __m512d vec;
  static const int kGroup = 8;

  MST_PASS_TARGET static vec splat(double x) { return _mm512_set1_pd(x); }
  MST_PASS_TARGET static void store(double *p, vec a) { _mm512_storeu_pd(p, a); }
  // a where a < b, else b, lane by lane (so b where either is NaN): x86's
  // minimum, written as a minimum over all eight lanes of a mask, since GCC
  // 12's _mm512_min_pd starts from a vector that -Wall reports as
  // uninitialised.  It is the same instruction.
  MST_PASS_TARGET static vec min(vec a, vec b) {
    return _mm512_mask_min_pd(b, (__mmask8)0xFF, a, b);
  }

  // The weights go to w, which the lowered lanes store by a masked store.
  MST_PASS_TARGET static __mmask8 look(const double *col, const double *key, int v, vec *w,
                                       vec *b) {
    *w = _mm512_loadu_pd(col + v);
    const __m512d k0 = _mm512_loadu_pd(key + v);
    *b = min(min(*w, k0), *b);
    return _mm512_cmp_pd_mask(*w, k0, _CMP_LT_OQ);
  }

  MST_PASS_TARGET static void lower(double *key, int *parent, int v, __mmask8 lowered, vec w,
                                    int u) {
    if (lowered) {
      _mm512_mask_storeu_pd(key + v, lowered, w);
      for (unsigned bits = lowered; bits != 0; bits &= bits - 1)
        parent[v + __builtin_ctz(bits)] = u;
    }
  }

  // A round's parents go out sixteen at a time, by one masked store.
  MST_PASS_TARGET __attribute__((always_inline)) static void lower_round(
      double *key, int *parent, int v, const __mmask8 *lowered, const vec *w, int u) {
    const __m512i uu = _mm512_set1_epi32(u);
    ZTAL_UNROLL
    for (int j = 0; j < 4; ++j) _mm512_mask_storeu_pd(key + v + 8 * j, lowered[j], w[j]);
    _mm512_mask_storeu_epi32(parent + v, (__mmask16)(lowered[0] | ((unsigned)lowered[1] << 8)),
                             uu);
    _mm512_mask_storeu_epi32(parent + v + 16,
                             (__mmask16)(lowered[2] | ((unsigned)lowered[3] << 8)), uu);
  }

  MST_PASS_TARGET static vec raise(vec a, const double *key, vec m, const double *pos) {
    const __mmask8 e = _mm512_cmp_pd_mask(_mm512_loadu_pd(key), m, _CMP_EQ_OQ);
    return e ? _mm512_mask_max_pd(a, e, a, _mm512_loadu_pd(pos)) : a;
  }
};

// Sixteen codes a group.
struct Codes16 {
  typedef __m512 vec;
  typedef __mmask16 mask;
  static const int kGroup = 16;

  MST_PASS_TARGET static vec splat(float x) { return _mm512_set1_ps(x); }
  MST_PASS_TARGET static void store(float *p, vec a) { _mm512_storeu_ps(p, a); }
  MST_PASS_TARGET static vec load(const float *p) { return _mm512_loadu_ps(p); }
  MST_PASS_TARGET static float least(vec a) {
    float t[16];
    _mm512_storeu_ps(t, a);
    return smallest_code(t, 16);
  }
  MST_PASS_TARGET static bool any_equal(const float *p, float m) {
    return _mm512_cmp_ps_mask(_mm512_loadu_ps(p), _mm512_set1_ps(m), _CMP_EQ_OQ) != 0;
  }
  // x86's minimum as above, over the sixteen lanes of a mask.
  MST_PASS_TARGET static vec min(vec a, vec b) {
    return _mm512_mask_min_ps(b, (__mmask16)0xFFFF, a, b);
  }

  MST_PASS_TARGET static mask look(const float *col, const float *code, int v) {
    return _mm512_cmp_ps_mask(_mm512_loadu_ps(col + v), _mm512_loadu_ps(code + v), _CMP_LE_OQ);
  }

  MST_PASS_TARGET static bool any4(const mask *m) {
    return !_kortestz_mask16_u8(_kor_mask16(m[0], m[1]), _kor_mask16(m[2], m[3]));
  }

  // The lowered lanes' keys, parents and block minima by masked stores, the
  // undecided ones side by side by a compressing store.
  MST_PASS_TARGET static void settle(const float *col, float *code, int *parent, int v, int u,
                                     mst_amb *amb, float *lanes) {
    const __m512 f = _mm512_loadu_ps(col + v);
    const __m512 k0 = _mm512_loadu_ps(code + v);
    const __mmask16 lowered = _mm512_cmp_ps_mask(f, k0, _CMP_LT_OQ);
    _mm512_mask_storeu_ps(code + v, lowered, f);
    _mm512_mask_storeu_epi32(parent + v, lowered, _mm512_set1_epi32(u));
    const __m512 b = _mm512_loadu_ps(lanes);
    _mm512_storeu_ps(lanes, _mm512_mask_min_ps(b, lowered, f, b));
    list(amb, v, _mm512_mask_test_epi32_mask(_mm512_cmp_ps_mask(f, k0, _CMP_EQ_OQ),
                                             _mm512_castps_si512(f), _mm512_set1_epi32(1)));
  }

  MST_PASS_TARGET static void list(mst_amb *amb, int v, mask lanes) {
    list_lanes(amb, v, (unsigned)lanes);
  }

  MST_PASS_TARGET static vec raise(vec a, const float *code, vec m, const float *pos,
                                   int *count) {
    const __mmask16 e = _mm512_cmp_ps_mask(_mm512_loadu_ps(code), m, _CMP_EQ_OQ);
    if (!e) return a;
    *count += __builtin_popcount((unsigned)e);
    return _mm512_mask_max_ps(a, e, a, _mm512_loadu_ps(pos));
  }

  MST_PASS_TARGET static vec raise_stale(vec a, const float *code, const int *parent, int v,
                                         vec m, const float *pos, int *count, const int *known,
                                         mst_amb *stale) {
    const __mmask16 e = _mm512_cmp_ps_mask(_mm512_loadu_ps(code + v), m, _CMP_EQ_OQ);
    if (!e) return a;
    *count += __builtin_popcount((unsigned)e);
    list(stale, v,
         _mm512_mask_cmpneq_epi32_mask(e, _mm512_loadu_si512((const void *)(known + v)),
                                       _mm512_loadu_si512((const void *)(parent + v))));
    return _mm512_mask_max_ps(a, e, a, _mm512_loadu_ps(pos + v));
  }

  // The exact keys of a group and their positions (as doubles), in two
  // vectors of eight.
  struct exact_lanes {
    __m512d x0, x1, p0, p1;
    double tx, tp;
  };
  MST_PASS_TARGET static exact_lanes no_exact() {
    exact_lanes b;
    b.x0 = b.x1 = _mm512_set1_pd(R_PosInf);
    b.p0 = b.p1 = _mm512_set1_pd(-1.0);
    b.tx = R_PosInf;
    b.tp = -1.0;
    return b;
  }
  MST_PASS_TARGET static void look_half(__mmask8 e, const double *exact, const float *pos,
                                        __m512d *x, __m512d *p) {
    const __m512d ex = _mm512_loadu_pd(exact);
    // The conversion over all eight lanes of a mask, as min() above: GCC 12's
    // _mm512_cvtps_pd starts from a vector that -Wall reports as
    // uninitialised.
    const __m512d pp =
        _mm512_mask_cvtps_pd(_mm512_setzero_pd(), (__mmask8)0xFF, _mm256_loadu_ps(pos));
    const __mmask8 lt = _mm512_mask_cmp_pd_mask(e, ex, *x, _CMP_LT_OQ);
    const __mmask8 eq = _mm512_mask_cmp_pd_mask(e, ex, *x, _CMP_EQ_OQ);
    *x = _mm512_mask_mov_pd(*x, lt, ex);
    *p = _mm512_mask_max_pd(_mm512_mask_mov_pd(*p, lt, pp), eq, *p, pp);
  }
  MST_PASS_TARGET static void look_exact(const float *code, const double *exact,
                                         const float *pos, int v, int hi, float m,
                                         exact_lanes *b) {
    const __m512 mm = _mm512_set1_ps(m);
    for (; v + 16 <= hi; v += 16) {
      const __mmask16 e = _mm512_cmp_ps_mask(_mm512_loadu_ps(code + v), mm, _CMP_EQ_OQ);
      if (!e) continue;
      look_half((__mmask8)e, exact + v, pos + v, &b->x0, &b->p0);
      look_half((__mmask8)(e >> 8), exact + v + 8, pos + v + 8, &b->x1, &b->p1);
    }
    look_exact_rest(code, exact, pos, v, hi, m, &b->tx, &b->tp);
  }
  MST_PASS_TARGET static float highest_least(const exact_lanes &b) {
    double x[16], p[16];
    _mm512_storeu_pd(x, b.x0);
    _mm512_storeu_pd(x + 8, b.x1);
    _mm512_storeu_pd(p, b.p0);
    _mm512_storeu_pd(p + 8, b.p1);
    return highest_of_least(x, p, 16, b.tx, b.tp);
  }
};

}  // namespace

MST_PASS_TARGET void mst_code_pass16(const float *col, float *code, int *parent,
                                     const float *pos, float *blk, int lo, int hi, int u,
                                     int gone, mst_amb *amb, mst_pick *pick) {
  code_block_pass<Codes16>(col, code, parent, pos, blk, lo, hi, u, gone, amb, pick);
}

MST_PASS_TARGET float mst_code_select_exact16(const float *code, const double *exact,
                                              const float *pos, const float *blk, int from,
                                              int hi, float m) {
  return code_select_exact<Codes16>(code, exact, pos, blk, from, hi, m);
}

MST_PASS_TARGET void mst_pass8(const double *col, double *key, int *parent, const double *pos,
                               double *blk, int lo, int hi, int u, double *b_out,
                               double *bp_out) {
  block_pass<Lanes8>(col, key, parent, pos, blk, lo, hi, u, b_out, bp_out);
}

#endif
