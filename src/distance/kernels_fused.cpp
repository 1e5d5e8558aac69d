#include "strict_fp.h"

#include <cmath>

#include <R_ext/Utils.h>  // R_CheckUserInterrupt
#include <Rinternals.h>   // R_xlen_t

#include "../platform/cpu_features.h"
#include "../platform/unroll.h"
#include "kernels.h"
#include "scalar_groups.h"

#ifdef ZTAL_X86_DISPATCH
#include <immintrin.h>
#endif

// The fused step, s = fma(t, t, s): one rounding per coordinate.
//
// Where the compiler's baseline has no fused multiply-add instruction (the
// default x86-64 build), std::fma is a call into the math library, several
// times slower than the plain step.  On x86-64 processors that have FMA the
// loops below are compiled for it and chosen at run time: the fma is then one
// instruction, exactly rounded like std::fma.  Its latency is twice that of
// an addition, so these loops keep twice as many sums in flight as the plain
// ones: groups of eight partners instead of four.  Groups never change a
// value; each sum is one pair.

namespace {

// Baseline loops: four scalar sums per group, with std::fma.
struct FusedStep {
  static double apply(double t, double s) { return std::fma(t, t, s); }
};

void fused_groups_of_four(const double *x, int n, int d, R_xlen_t obs, R_xlen_t coord,
                          double *out) {
  scalar_groups_of_four<FusedStep>(x, n, d, obs, coord, out);
}

#ifdef ZTAL_X86_DISPATCH
// Column-major x: groups of eight partners as four two-lane sums, then one
// group of four as two, then single pairs.
__attribute__((target("fma"))) void colmajor_fused_fma(const double *x, R_xlen_t n, int d,
                                                      double *out) {
  for (R_xlen_t i = 0; i < n - 1; ++i) {
    R_CheckUserInterrupt();
    R_xlen_t j = i + 1;
    for (; j + 8 <= n; j += 8) {
      __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
      const double *col = x;
      for (int k = 0; k < d; ++k, col += n) {
        const __m128d b = _mm_set1_pd(col[i]);
        const __m128d t0 = _mm_sub_pd(_mm_loadu_pd(col + j), b);
        const __m128d t1 = _mm_sub_pd(_mm_loadu_pd(col + j + 2), b);
        const __m128d t2 = _mm_sub_pd(_mm_loadu_pd(col + j + 4), b);
        const __m128d t3 = _mm_sub_pd(_mm_loadu_pd(col + j + 6), b);
        s0 = _mm_fmadd_pd(t0, t0, s0);
        s1 = _mm_fmadd_pd(t1, t1, s1);
        s2 = _mm_fmadd_pd(t2, t2, s2);
        s3 = _mm_fmadd_pd(t3, t3, s3);
      }
      _mm_storeu_pd(out, _mm_sqrt_pd(s0));
      _mm_storeu_pd(out + 2, _mm_sqrt_pd(s1));
      _mm_storeu_pd(out + 4, _mm_sqrt_pd(s2));
      _mm_storeu_pd(out + 6, _mm_sqrt_pd(s3));
      out += 8;
    }
    if (j + 4 <= n) {
      __m128d s0 = _mm_setzero_pd(), s1 = s0;
      const double *col = x;
      for (int k = 0; k < d; ++k, col += n) {
        const __m128d b = _mm_set1_pd(col[i]);
        const __m128d t0 = _mm_sub_pd(_mm_loadu_pd(col + j), b);
        const __m128d t1 = _mm_sub_pd(_mm_loadu_pd(col + j + 2), b);
        s0 = _mm_fmadd_pd(t0, t0, s0);
        s1 = _mm_fmadd_pd(t1, t1, s1);
      }
      _mm_storeu_pd(out, _mm_sqrt_pd(s0));
      _mm_storeu_pd(out + 2, _mm_sqrt_pd(s1));
      out += 4;
      j += 4;
    }
    for (; j < n; ++j) {
      __m128d s = _mm_setzero_pd();
      const double *col = x;
      for (int k = 0; k < d; ++k, col += n) {
        const __m128d t = _mm_sub_sd(_mm_load_sd(col + j), _mm_load_sd(col + i));
        s = _mm_fmadd_sd(t, t, s);
      }
      _mm_store_sd(out++, _mm_sqrt_sd(s, s));
    }
  }
}

// Row-major x: groups of eight partners with eight scalar sums, then single
// pairs.
__attribute__((target("fma"))) void rowmajor_fused_fma(const double *x, R_xlen_t n, int d,
                                                      double *out) {
  for (R_xlen_t i = 0; i < n - 1; ++i) {
    R_CheckUserInterrupt();
    const double *xi = x + i * d;
    R_xlen_t j = i + 1;
    for (; j + 8 <= n; j += 8) {
      const double *xj = x + j * d;
      __m128d s[8];
      ZTAL_UNROLL
      for (int q = 0; q < 8; ++q) s[q] = _mm_setzero_pd();
      for (int k = 0; k < d; ++k) {
        const __m128d a = _mm_load_sd(xi + k);
        ZTAL_UNROLL
        for (int q = 0; q < 8; ++q) {
          const __m128d t = _mm_sub_sd(_mm_load_sd(xj + (R_xlen_t)q * d + k), a);
          s[q] = _mm_fmadd_sd(t, t, s[q]);
        }
      }
      ZTAL_UNROLL
      for (int q = 0; q < 8; ++q) _mm_store_sd(out + q, _mm_sqrt_sd(s[q], s[q]));
      out += 8;
    }
    for (; j < n; ++j) {
      const double *xj = x + j * d;
      __m128d s = _mm_setzero_pd();
      for (int k = 0; k < d; ++k) {
        const __m128d t = _mm_sub_sd(_mm_load_sd(xj + k), _mm_load_sd(xi + k));
        s = _mm_fmadd_sd(t, t, s);
      }
      _mm_store_sd(out++, _mm_sqrt_sd(s, s));
    }
  }
}

bool have_fma_for(int n, int d) {
  const R_xlen_t nn = n;
  return cpu_check_pays_off((nn - 1) * nn / 2, d) &&
         (cpu_vector_features(false) & CPU_FMA) != 0;
}
#endif

}  // namespace

void dist_colmajor_fused(const double *x, int n, int d, double *out) {
#ifdef ZTAL_X86_DISPATCH
  if (have_fma_for(n, d)) {
    colmajor_fused_fma(x, n, d, out);
    return;
  }
#endif
  fused_groups_of_four(x, n, d, 1, n, out);
}

void dist_rowmajor_fused(const double *x, int n, int d, double *out) {
#ifdef ZTAL_X86_DISPATCH
  if (have_fma_for(n, d)) {
    rowmajor_fused_fma(x, n, d, out);
    return;
  }
#endif
  fused_groups_of_four(x, n, d, d, 1, out);
}
