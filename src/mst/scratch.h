#ifndef ZTAL_MST_SCRATCH_H
#define ZTAL_MST_SCRATCH_H

#include <stdint.h>
#include <string.h>

#include <R.h>
#include <Rinternals.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "../distance/result_pages.h"

// Prepares a block of several megabytes of fresh memory for being written
// in full.  Large blocks come from the kernel as untouched pages, and on a
// virtual machine every first touch of a page is a fault that costs
// microseconds.  On Linux the kernel is asked (1) to back the interior of
// the block that is aligned to huge pages (result_pages.h) with transparent
// huge pages, which the layer builder also needs: it reads one column per
// step, a different one each time, and would miss the TLB on nearly every
// column with small pages; and (2) to fault in the whole block at once, huge
// pages and the small pages at its two ends alike, in one call instead of
// one fault per page.  Advice only: no value changes (the pages read as
// zeros either way, and every byte is written after), and where the kernel
// refuses or does not know the advice, nothing happens.  Blocks under 8 MiB
// are left alone.
inline void mst_prepare_fresh(void *block, size_t bytes) {
#if defined(__linux__)
  if (bytes < ((size_t)8 << 20)) return;
  const page_sizes ps = system_page_sizes();
  const uintptr_t begin = (uintptr_t)block, end = begin + bytes;
  uintptr_t b, e;
  if (whole_units(begin, end, ps.huge, &b, &e)) advise_huge_range(b, e);
  populate_range(begin, end, ps.page);
#else
  (void)block;
  (void)bytes;
#endif
}

// The n-by-n working matrix and edge mask, from R_alloc like all scratch.
inline void *mst_scratch(R_xlen_t count, int size) {
  void *block = R_alloc((size_t)count, size);
  mst_prepare_fresh(block, (size_t)count * (size_t)size);
  return block;
}

// True for every double that R_finite() calls finite, false for NA, every
// other NaN payload and both infinities: exactly the values whose exponent
// field is not all ones.  Tested on the bits, so that no compiler option
// (finite-math assumptions included) can change the outcome, and inline, so
// that a copy loop pays a mask and a compare per value instead of a call.
inline bool mst_finite(double v) {
  uint64_t u;
  memcpy(&u, &v, sizeof u);
  return (u & UINT64_C(0x7ff0000000000000)) != UINT64_C(0x7ff0000000000000);
}

#if defined(__SSE2__)
// The same test on two values at a time: the high 32-bit lane of a value in
// the returned flags is set (and stays set) when the value is not finite,
// that is, when the high half of its bits, masked to the exponent field,
// equals that field.  The low lanes of the field are zero and always compare
// equal, so mst_flagged() looks at the high lanes only.
inline __m128i mst_flag_nonfinite(__m128i flags, __m128d v) {
  const __m128i exp = _mm_set1_epi64x((long long)UINT64_C(0x7ff0000000000000));
  return _mm_or_si128(flags, _mm_cmpeq_epi32(_mm_and_si128(_mm_castpd_si128(v), exp), exp));
}
inline uint64_t mst_flagged(__m128i flags) {
  return (uint64_t)(_mm_movemask_ps(_mm_castsi128_ps(flags)) & 0xA);
}
#endif

// Copies count values from src to dst and tells whether every one of them is
// finite by mst_finite(); all values are copied either way.
inline bool mst_copy_finite(double *dst, const double *src, R_xlen_t count) {
  R_xlen_t i = 0;
  uint64_t bad = 0;
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 4 <= count; i += 4) {
    const __m128d a = _mm_loadu_pd(src + i);
    const __m128d b = _mm_loadu_pd(src + i + 2);
    _mm_storeu_pd(dst + i, a);
    _mm_storeu_pd(dst + i + 2, b);
    acc = mst_flag_nonfinite(mst_flag_nonfinite(acc, a), b);
  }
  bad = mst_flagged(acc);
#endif
  for (; i < count; ++i) {
    bad |= (uint64_t)!mst_finite(src[i]);
    dst[i] = src[i];
  }
  return bad == 0;
}

// Tells whether all count values at src are finite by mst_finite().
inline bool mst_all_finite(const double *src, R_xlen_t count) {
  R_xlen_t i = 0;
  uint64_t bad = 0;
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 2 <= count; i += 2) acc = mst_flag_nonfinite(acc, _mm_loadu_pd(src + i));
  bad = mst_flagged(acc);
#endif
  for (; i < count; ++i) bad |= (uint64_t)!mst_finite(src[i]);
  return bad == 0;
}

// A tile of at most 64 rows and 64 columns of the working matrix, dst
// pointing at its first element: dst[r + c*n] = run[r][c] for r < rows,
// c < cols, where run[r] is a run of cols consecutive source values.  On
// x86-64 two rows and two columns at a time, a two-by-two transpose of two
// loads into two stores.
inline void mst_transpose_tile(const double *const *run, R_xlen_t rows,
                           R_xlen_t cols, double *dst, R_xlen_t n) {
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

#endif
