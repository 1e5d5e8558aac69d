// Finiteness tests of the k-MST routines' input, made on the bits while the
// values are copied into the working matrix or read for it.
#ifndef ZTAL_MST_FINITE_H
#define ZTAL_MST_FINITE_H

#include <cstdint>
#include <cstring>

#include <Rinternals.h>  // R_xlen_t

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// True for every double that R_finite() calls finite, false for NA, every
// other NaN payload and both infinities: exactly the values whose exponent
// field is not all ones.  Tested on the bits, so that no compiler option
// (finite-math assumptions included) can change the outcome, and inline, so
// that a copy loop pays a mask and a compare per value instead of a call.
inline bool mst_finite(double v) {
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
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

#endif
