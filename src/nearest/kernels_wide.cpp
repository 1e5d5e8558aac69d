#include "../distance/strict_fp.h"

#include <Rinternals.h>  // R_xlen_t

#include "../platform/unroll.h"
#include "lanes.h"

// The distance blocks on 8-lane (AVX-512F) and 4-lane (AVX) double vectors,
// compiled with per-function target attributes and chosen at run time
// (kernels.cpp, nearest_lanes()).  The plain step only: this file must never
// contain a fused multiply-add.  Up to four queries run against a chunk of
// partners: for each coordinate the chunk's values are loaded once and used
// by every query, whose coordinate is broadcast, and the independent sums
// hide the addition's latency.  Each lane is one pair and receives exactly
// the per-pair rule's operations in coordinate order.

#ifdef NEAREST_AVX
#include <immintrin.h>

namespace {

#ifdef NEAREST_AVX512
// R queries (coordinate k of query a at qa[a][k*qs]) against 8*NV partners
// from xj (coordinate k at xj[k*n]): values at o[a*stride ..], mask bits
// from `bit` on for the sums at most sthr[a].  The partial sums only grow,
// so after every 8 coordinates the chunk stops when each of them is above
// its query's threshold: its mask bits stay 0 and its values unwritten.
template <int R, int NV>
__attribute__((target("avx512f"))) void chunk_avx512(const double *const *qa, int qs,
                                                     const double *xj, R_xlen_t n, int d,
                                                     const double *sthr, double *o, int stride,
                                                     unsigned long long *mask, int bit) {
  __m512d s[R * NV], t[R];
  ZTAL_UNROLL
  for (int a = 0; a < R * NV; ++a) s[a] = _mm512_setzero_pd();
  ZTAL_UNROLL
  for (int a = 0; a < R; ++a) t[a] = _mm512_set1_pd(sthr[a]);
  for (int k0 = 0; k0 < d; k0 += 8) {
    const int k1 = k0 + 8 < d ? k0 + 8 : d;
    for (int k = k0; k < k1; ++k) {
      const R_xlen_t off = (R_xlen_t)k * n;
      const R_xlen_t ko = (R_xlen_t)k * qs;
      __m512d v[NV];
      ZTAL_UNROLL
      for (int c = 0; c < NV; ++c) v[c] = _mm512_loadu_pd(xj + off + 8 * c);
      ZTAL_UNROLL
      for (int a = 0; a < R; ++a) {
        const __m512d b = _mm512_set1_pd(qa[a][ko]);
        ZTAL_UNROLL
        for (int c = 0; c < NV; ++c) {
          const __m512d df = _mm512_sub_pd(v[c], b);
          __m512d sq = _mm512_mul_pd(df, df);
          ZTAL_ROUNDED(sq);
          s[a * NV + c] = _mm512_add_pd(s[a * NV + c], sq);
        }
      }
    }
    if (k1 < d) {
      __mmask8 live = 0;
      ZTAL_UNROLL
      for (int a = 0; a < R; ++a) {
        ZTAL_UNROLL
        for (int c = 0; c < NV; ++c) live |= _mm512_cmp_pd_mask(s[a * NV + c], t[a], _CMP_LE_OQ);
      }
      if (!live) return;
    }
  }
  ZTAL_UNROLL
  for (int a = 0; a < R; ++a) {
    unsigned long long m = 0;
    ZTAL_UNROLL
    for (int c = 0; c < NV; ++c) {
      m |= (unsigned long long)_mm512_cmp_pd_mask(s[a * NV + c], t[a], _CMP_LE_OQ) << (8 * c);
      _mm512_storeu_pd(o + (R_xlen_t)a * stride + 8 * c,
                       _mm512_maskz_sqrt_pd((__mmask8)0xff, s[a * NV + c]));
    }
    mask[a] |= m << bit;
  }
}

// R queries against w partners (a multiple of 8): chunks of 32, then one
// of the rest.
template <int R>
__attribute__((target("avx512f"))) void rows_avx512(const double *x, R_xlen_t n, int d,
                                                    const double *qc, int qs, const int *act,
                                                    int jb, int w, const double *sthr,
                                                    double *out, int stride,
                                                    unsigned long long *mask) {
  const double *qa[4];
  for (int a = 0; a < R; ++a) qa[a] = qc + act[a];
  int j = 0;
  for (; j + 32 <= w; j += 32)
    chunk_avx512<R, 4>(qa, qs, x + jb + j, n, d, sthr, out + j, stride, mask, j);
  switch ((w - j) / 8) {
    case 3: chunk_avx512<R, 3>(qa, qs, x + jb + j, n, d, sthr, out + j, stride, mask, j); break;
    case 2: chunk_avx512<R, 2>(qa, qs, x + jb + j, n, d, sthr, out + j, stride, mask, j); break;
    case 1: chunk_avx512<R, 1>(qa, qs, x + jb + j, n, d, sthr, out + j, stride, mask, j); break;
    default: break;
  }
}
#endif

// The same on 4-lane vectors: R queries against 4*NV partners.
template <int R, int NV>
__attribute__((target("avx"))) void chunk_avx(const double *const *qa, int qs, const double *xj,
                                              R_xlen_t n, int d, const double *sthr, double *o,
                                              int stride, unsigned long long *mask, int bit) {
  __m256d s[R * NV], t[R];
  ZTAL_UNROLL
  for (int a = 0; a < R * NV; ++a) s[a] = _mm256_setzero_pd();
  ZTAL_UNROLL
  for (int a = 0; a < R; ++a) t[a] = _mm256_broadcast_sd(sthr + a);
  for (int k0 = 0; k0 < d; k0 += 8) {
    const int k1 = k0 + 8 < d ? k0 + 8 : d;
    for (int k = k0; k < k1; ++k) {
      const R_xlen_t off = (R_xlen_t)k * n;
      const R_xlen_t ko = (R_xlen_t)k * qs;
      __m256d v[NV];
      ZTAL_UNROLL
      for (int c = 0; c < NV; ++c) v[c] = _mm256_loadu_pd(xj + off + 4 * c);
      ZTAL_UNROLL
      for (int a = 0; a < R; ++a) {
        const __m256d b = _mm256_broadcast_sd(qa[a] + ko);
        ZTAL_UNROLL
        for (int c = 0; c < NV; ++c) {
          const __m256d df = _mm256_sub_pd(v[c], b);
          __m256d sq = _mm256_mul_pd(df, df);
          ZTAL_ROUNDED(sq);
          s[a * NV + c] = _mm256_add_pd(s[a * NV + c], sq);
        }
      }
    }
    if (k1 < d) {
      int live = 0;
      ZTAL_UNROLL
      for (int a = 0; a < R; ++a) {
        ZTAL_UNROLL
        for (int c = 0; c < NV; ++c)
          live |= _mm256_movemask_pd(_mm256_cmp_pd(s[a * NV + c], t[a], _CMP_LE_OQ));
      }
      if (!live) return;
    }
  }
  ZTAL_UNROLL
  for (int a = 0; a < R; ++a) {
    unsigned long long m = 0;
    ZTAL_UNROLL
    for (int c = 0; c < NV; ++c) {
      m |= (unsigned long long)_mm256_movemask_pd(_mm256_cmp_pd(s[a * NV + c], t[a], _CMP_LE_OQ))
           << (4 * c);
      _mm256_storeu_pd(o + (R_xlen_t)a * stride + 4 * c, _mm256_sqrt_pd(s[a * NV + c]));
    }
    mask[a] |= m << bit;
  }
}

// R queries against w partners (a multiple of 4): chunks of 8, then one of
// 4.
template <int R>
__attribute__((target("avx"))) void rows_avx(const double *x, R_xlen_t n, int d,
                                             const double *qc, int qs, const int *act,
                                             int jb, int w, const double *sthr, double *out,
                                             int stride, unsigned long long *mask) {
  const double *qa[4];
  for (int a = 0; a < R; ++a) qa[a] = qc + act[a];
  int j = 0;
  for (; j + 8 <= w; j += 8)
    chunk_avx<R, 2>(qa, qs, x + jb + j, n, d, sthr, out + j, stride, mask, j);
  if (j < w) chunk_avx<R, 1>(qa, qs, x + jb + j, n, d, sthr, out + j, stride, mask, j);
}

struct RowsAvx {
  template <int R>
  static void run(const double *x, R_xlen_t n, int d, const double *qc, int qs, const int *act,
                  int jb, int w, const double *sthr, double *out, int stride,
                  unsigned long long *mask) {
    rows_avx<R>(x, n, d, qc, qs, act, jb, w, sthr, out, stride, mask);
  }
};

#ifdef NEAREST_AVX512
struct RowsAvx512 {
  template <int R>
  static void run(const double *x, R_xlen_t n, int d, const double *qc, int qs, const int *act,
                  int jb, int w, const double *sthr, double *out, int stride,
                  unsigned long long *mask) {
    rows_avx512<R>(x, n, d, qc, qs, act, jb, w, sthr, out, stride, mask);
  }
};
#endif

// The queries four at a time, then the last one to three together.
template <class Rows>
void all_rows(const double *x, R_xlen_t n, int d, const double *qc, int qs, const int *act,
              int nq, int jb, int w, const double *sthr, double *out, int stride,
              unsigned long long *mask) {
  int a = 0;
  for (; a + 4 <= nq; a += 4)
    Rows::template run<4>(x, n, d, qc, qs, act + a, jb, w, sthr + a,
                          out + (R_xlen_t)a * stride, stride, mask + a);
  out += (R_xlen_t)a * stride;
  act += a;
  sthr += a;
  mask += a;
  switch (nq - a) {
    case 3: Rows::template run<3>(x, n, d, qc, qs, act, jb, w, sthr, out, stride, mask); break;
    case 2: Rows::template run<2>(x, n, d, qc, qs, act, jb, w, sthr, out, stride, mask); break;
    case 1: Rows::template run<1>(x, n, d, qc, qs, act, jb, w, sthr, out, stride, mask); break;
    default: break;
  }
}

// The bounds of queries to a box, 8 (AVX-512F) or 4 (AVX) queries a
// vector: the lane's gap is the greatest of lo - c, c - hi and 0, the same
// double as the scalar choice (kernels.cpp).  The last vector may run past
// nq, inside qc (which holds nq rounded up to 8).
#ifdef NEAREST_AVX512
__attribute__((target("avx512f"))) void bounds_avx512(const double *qc, int qs, int nq, int d,
                                                      const double *lo, const double *hi,
                                                      double *out) {
  const __m512d zero = _mm512_setzero_pd();
  for (int a = 0; a < nq; a += 8) {
    __m512d s = zero;
    for (int k = 0; k < d; ++k) {
      const __m512d c = _mm512_loadu_pd(qc + a + (R_xlen_t)k * qs);
      const __m512d g1 = _mm512_sub_pd(_mm512_set1_pd(lo[k]), c);
      const __m512d g2 = _mm512_sub_pd(c, _mm512_set1_pd(hi[k]));
      // The zero-masked forms, as for the square root below: GCC's plain
      // ones start from an undefined vector that -Wall reports.
      const __m512d g =
          _mm512_maskz_max_pd((__mmask8)0xff, _mm512_maskz_max_pd((__mmask8)0xff, g1, g2), zero);
      __m512d sq = _mm512_mul_pd(g, g);
      ZTAL_ROUNDED(sq);
      s = _mm512_add_pd(s, sq);
    }
    _mm512_storeu_pd(out + a, _mm512_maskz_sqrt_pd((__mmask8)0xff, s));
  }
}
#endif

__attribute__((target("avx"))) void bounds_avx(const double *qc, int qs, int nq, int d,
                                               const double *lo, const double *hi,
                                               double *out) {
  const __m256d zero = _mm256_setzero_pd();
  for (int a = 0; a < nq; a += 4) {
    __m256d s = zero;
    for (int k = 0; k < d; ++k) {
      const __m256d c = _mm256_loadu_pd(qc + a + (R_xlen_t)k * qs);
      const __m256d g1 = _mm256_sub_pd(_mm256_broadcast_sd(lo + k), c);
      const __m256d g2 = _mm256_sub_pd(c, _mm256_broadcast_sd(hi + k));
      const __m256d g = _mm256_max_pd(_mm256_max_pd(g1, g2), zero);
      __m256d sq = _mm256_mul_pd(g, g);
      ZTAL_ROUNDED(sq);
      s = _mm256_add_pd(s, sq);
    }
    _mm256_storeu_pd(out + a, _mm256_sqrt_pd(s));
  }
}

}  // namespace

#ifdef NEAREST_AVX512
void nearest_box_bounds_avx512(const double *qc, int qs, int nq, int d, const double *lo,
                               const double *hi, double *out) {
  bounds_avx512(qc, qs, nq, d, lo, hi, out);
}
#endif

void nearest_box_bounds_avx(const double *qc, int qs, int nq, int d, const double *lo,
                            const double *hi, double *out) {
  bounds_avx(qc, qs, nq, d, lo, hi, out);
}

#ifdef NEAREST_AVX512
void nearest_block_avx512(const double *x, R_xlen_t n, int d, const double *qc, int qs,
                          const int *act, int nq, int jb, int w, const double *sthr, double *out,
                          int stride, unsigned long long *mask) {
  all_rows<RowsAvx512>(x, n, d, qc, qs, act, nq, jb, w, sthr, out, stride, mask);
}
#endif

void nearest_block_avx(const double *x, R_xlen_t n, int d, const double *qc, int qs,
                       const int *act, int nq, int jb, int w, const double *sthr, double *out,
                       int stride, unsigned long long *mask) {
  all_rows<RowsAvx>(x, n, d, qc, qs, act, nq, jb, w, sthr, out, stride, mask);
}

#endif
