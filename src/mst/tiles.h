// The working matrix (of doubles, or of their codes) is filled in strips of
// kStrip columns, from tiles of at most kStrip by kStrip values transposed on
// the way.
#ifndef ZTAL_MST_TILES_H
#define ZTAL_MST_TILES_H

#include <Rinternals.h>  // R_xlen_t

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Columns of the working matrix filled together: 64 columns are 2 MiB at
// n = 4096, written side by side while they are in cache; a tile of 64 by
// 64 values (32 KiB) and the column pieces it fills stay in the first-level
// cache.
constexpr R_xlen_t kStrip = 64;

// A tile of at most kStrip rows and kStrip columns of the working matrix, dst
// pointing at its first element: dst[r + c*n] = run[r][c] for r < rows,
// c < cols, where run[r] is a run of cols consecutive source values.  On
// x86-64 two rows and two columns at a time, a two-by-two transpose of two
// loads into two stores.
inline void mst_transpose_tile(const double *const *run, R_xlen_t rows, R_xlen_t cols,
                               double *dst, R_xlen_t n) {
  R_xlen_t c = 0;
#if defined(__SSE2__)
  for (; c + 2 <= cols; c += 2) {
    double *d0 = dst + c * n, *d1 = d0 + n;
    R_xlen_t r = 0;
    for (; r + 2 <= rows; r += 2) {
      const __m128d a = _mm_loadu_pd(run[r] + c);      // (r, c), (r, c+1)
      const __m128d b = _mm_loadu_pd(run[r + 1] + c);  // (r+1, c), (r+1, c+1)
      _mm_storeu_pd(d0 + r, _mm_unpacklo_pd(a, b));
      _mm_storeu_pd(d1 + r, _mm_unpackhi_pd(a, b));
    }
    for (; r < rows; ++r) {
      d0[r] = run[r][c];
      d1[r] = run[r][c + 1];
    }
  }
#endif
  for (; c < cols; ++c) {
    double *d0 = dst + c * n;
    for (R_xlen_t r = 0; r < rows; ++r) d0[r] = run[r][c];
  }
}

// The same for a tile of codes (codes.h), four rows and four columns at a
// time on x86-64, a four-by-four transpose of four loads into four stores.
inline void mst_transpose_code_tile(const float *const *run, R_xlen_t rows, R_xlen_t cols,
                                    float *dst, R_xlen_t n) {
  R_xlen_t c = 0;
#if defined(__SSE2__)
  for (; c + 4 <= cols; c += 4) {
    float *d0 = dst + c * n, *d1 = d0 + n, *d2 = d1 + n, *d3 = d2 + n;
    R_xlen_t r = 0;
    for (; r + 4 <= rows; r += 4) {
      __m128 a = _mm_loadu_ps(run[r] + c), b = _mm_loadu_ps(run[r + 1] + c);
      __m128 e = _mm_loadu_ps(run[r + 2] + c), f = _mm_loadu_ps(run[r + 3] + c);
      _MM_TRANSPOSE4_PS(a, b, e, f);
      _mm_storeu_ps(d0 + r, a);
      _mm_storeu_ps(d1 + r, b);
      _mm_storeu_ps(d2 + r, e);
      _mm_storeu_ps(d3 + r, f);
    }
    for (; r < rows; ++r) {
      d0[r] = run[r][c];
      d1[r] = run[r][c + 1];
      d2[r] = run[r][c + 2];
      d3[r] = run[r][c + 3];
    }
  }
#endif
  for (; c < cols; ++c) {
    float *d0 = dst + c * n;
    for (R_xlen_t r = 0; r < rows; ++r) d0[r] = run[r][c];
  }
}

#endif
