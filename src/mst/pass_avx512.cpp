// The layer pass on 8-lane double vectors (AVX-512F), chosen at run time.
#include "passes.h"

#ifdef MST_PASS_AVX512
#include <immintrin.h>

#define MST_PASS_TARGET __attribute__((target("avx512f")))
#include "pass_blocks.h"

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

}  // namespace

MST_PASS_TARGET void mst_pass8(const double *col, double *key, int *parent, const double *pos,
                               double *blk, int lo, int hi, int u, double *b_out,
                               double *bp_out) {
  block_pass<Lanes8>(col, key, parent, pos, blk, lo, hi, u, b_out, bp_out);
}

#endif
