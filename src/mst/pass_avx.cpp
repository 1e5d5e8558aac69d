// The layer pass on 4-lane double vectors (AVX), chosen at run time.
#include "passes.h"

#ifdef MST_PASS_AVX
#include <immintrin.h>

#define MST_PASS_TARGET __attribute__((target("avx")))
#include "pass_blocks.h"

namespace {

struct Lanes4 : Rounds<Lanes4> {
  typedef __m256d vec;
  static const int kGroup = 4;

  MST_PASS_TARGET static vec splat(double x) { return _mm256_set1_pd(x); }
  MST_PASS_TARGET static void store(double *p, vec a) { _mm256_storeu_pd(p, a); }
  MST_PASS_TARGET static vec min(vec a, vec b) { return _mm256_min_pd(a, b); }

  // The group's keys as lowered go to k, stored whole where a lane is lowered.
  MST_PASS_TARGET static int look(const double *col, const double *key, int v, vec *k,
                                  vec *b) {
    const __m256d w = _mm256_loadu_pd(col + v);
    const __m256d k0 = _mm256_loadu_pd(key + v);
    *k = _mm256_min_pd(w, k0);
    *b = _mm256_min_pd(*k, *b);
    return _mm256_movemask_pd(_mm256_cmp_pd(w, k0, _CMP_LT_OQ));
  }

  MST_PASS_TARGET static void lower(double *key, int *parent, int v, int lowered, vec k,
                                    int u) {
    if (lowered) {
      _mm256_storeu_pd(key + v, k);
      for (unsigned bits = (unsigned)lowered; bits != 0; bits &= bits - 1)
        parent[v + __builtin_ctz(bits)] = u;
    }
  }

  MST_PASS_TARGET static vec raise(vec a, const double *key, vec m, const double *pos) {
    const __m256d e = _mm256_cmp_pd(_mm256_loadu_pd(key), m, _CMP_EQ_OQ);
    if (!_mm256_movemask_pd(e)) return a;
    return _mm256_max_pd(a, _mm256_blendv_pd(a, _mm256_loadu_pd(pos), e));
  }
};

}  // namespace

MST_PASS_TARGET void mst_pass4(const double *col, double *key, int *parent, const double *pos,
                               double *blk, int lo, int hi, int u, double *b_out,
                               double *bp_out) {
  block_pass<Lanes4>(col, key, parent, pos, blk, lo, hi, u, b_out, bp_out);
}

#endif
