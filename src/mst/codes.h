// The working matrix in four bytes per weight: each weight stands in it as
// a float "code" that is ordered as the weights are and says where it cannot
// tell two weights apart.  A layer reads n^2 of them, half the bytes of the
// doubles, and the chain holds 8 n^2 bytes (distances and codes) instead of
// 12.  Every decision of the builder stays a comparison between the exact
// doubles: where the codes cannot decide one, the builder reads the weights
// themselves from the routine's input (mst_exact_source below).
//
// The codes lie on the floats with 22 fraction bits, every other float.  A
// weight that this grid holds (integers below 2^23, halves, 0/1 data, ...)
// is coded by itself, an even float (last fraction bit 0); a weight between
// two neighbouring grid values g < g' is coded by the odd float between
// them, which stands for the whole open interval (g, g').  So, for weights
// a and b:
//   code(a) < code(b)            means a < b
//   code(a) == code(b), even     means a == b
//   code(a) == code(b), odd      says nothing: both lie in one interval
// Magnitudes beyond the grid go into its end intervals: 0 < |w| below the
// smallest grid value above 0, 2^-126 (1 + 2^-22), is coded 0x00800001 (odd;
// never a subnormal float, which a processor told to treat them as zero
// would misread), |w| above the largest, FLT_MAX less one unit, is coded
// FLT_MAX (odd).  0 and -0 are coded 0 and -0, which compare equal as the
// weights do; negative weights are coded as minus the code of their
// magnitude.  +Inf, on the diagonal and on closed edges, is coded +Inf (even:
// exact).  A finite weight never gives +Inf or NaN.
//
// A code is made from the bits of the double alone, so that neither the
// rounding mode nor any compiler option can change it.
#ifndef ZTAL_MST_CODES_H
#define ZTAL_MST_CODES_H

#include <cstdint>
#include <cstring>

#include <Rinternals.h>  // R_xlen_t

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

// The bits of the code of the double whose high and low 32-bit words are hw
// and lw.  Non-finite doubles (which the fill refuses) come out as FLT_MAX.
inline uint32_t mst_code_bits(uint32_t hw, uint32_t lw) {
  const uint32_t sign = hw & 0x80000000u, mag = hw & 0x7fffffffu;
  // The exponent rebiased from 1023 to 127 and the top 23 fraction bits,
  // the last of which is dropped for the grid's 22; any of the 30 bits
  // dropped (29 of them in lw, with the 23rd) makes the weight inexact.
  const uint32_t t = ((mag << 3) | (lw >> 29)) - (896u << 23);
  uint32_t c = (t & ~1u) | (uint32_t)((lw & 0x3fffffffu) != 0);
  if (mag < (897u << 20) || c == 0x00800000u) c = 0x00800001u;  // |w| < 2^-126 (1 + 2^-22)
  if ((mag | lw) == 0) c = 0;
  if (mag >= (1151u << 20)) c = 0x7f7fffffu;  // |w| >= 2^128, or not finite
  return c | sign;
}

inline float mst_code(double w) {
  uint64_t b;
  std::memcpy(&b, &w, sizeof b);
  const uint32_t c = mst_code_bits((uint32_t)(b >> 32), (uint32_t)b);
  float f;
  std::memcpy(&f, &c, sizeof f);
  return f;
}

// Whether two equal codes may stand for different weights.
inline bool mst_code_odd(float c) {
  uint32_t u;
  std::memcpy(&u, &c, sizeof u);
  return (u & 1u) != 0;
}

// True where the code matrix holds +Inf: on its diagonal and on the layers'
// edges after the build.  On the bits, as mst_closed() for doubles.
inline bool mst_closed_code(float c) {
  uint32_t u;
  std::memcpy(&u, &c, sizeof u);
  return u == 0x7f800000u;
}

// Whether any of the sixteen codes at c is +Inf.
inline bool mst_any_closed16(const float *c) {
#if defined(__SSE2__)
  const __m128i inf = _mm_set1_epi32(0x7f800000);
  const __m128i e = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)c), inf),
                   _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(c + 4)), inf)),
      _mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(c + 8)), inf),
                   _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(c + 12)), inf)));
  return _mm_movemask_epi8(e) != 0;
#else
  bool any = false;
  for (int i = 0; i < 16; ++i) any |= mst_closed_code(c[i]);
  return any;
#endif
}

// Codes `count` doubles of src into dst and tells whether every one of them
// is finite (exponent field not all ones, as mst_finite()); all are coded
// either way.  Four at a time on SSE2 and NEON.
inline bool mst_code_run(float *dst, const double *src, R_xlen_t count) {
  R_xlen_t i = 0;
  uint32_t bad = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(1);
  __m128i flags = zero;
  for (; i + 4 <= count; i += 4) {
    const __m128 a = _mm_castpd_ps(_mm_loadu_pd(src + i));
    const __m128 b = _mm_castpd_ps(_mm_loadu_pd(src + i + 2));
    const __m128i lw = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i hw = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i sign = _mm_and_si128(hw, _mm_set1_epi32((int)0x80000000u));
    const __m128i mag = _mm_and_si128(hw, _mm_set1_epi32(0x7fffffff));
    const __m128i t = _mm_sub_epi32(_mm_or_si128(_mm_slli_epi32(mag, 3), _mm_srli_epi32(lw, 29)),
                                    _mm_set1_epi32((int)(896u << 23)));
    const __m128i exact = _mm_cmpeq_epi32(_mm_and_si128(lw, _mm_set1_epi32(0x3fffffff)), zero);
    __m128i c = _mm_or_si128(_mm_andnot_si128(one, t), _mm_andnot_si128(exact, one));
    const __m128i tiny = _mm_or_si128(_mm_cmplt_epi32(mag, _mm_set1_epi32(897 << 20)),
                                      _mm_cmpeq_epi32(c, _mm_set1_epi32(0x00800000)));
    c = _mm_or_si128(_mm_andnot_si128(tiny, c), _mm_and_si128(tiny, _mm_set1_epi32(0x00800001)));
    c = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_or_si128(mag, lw), zero), c);
    const __m128i huge = _mm_cmpgt_epi32(mag, _mm_set1_epi32((1151 << 20) - 1));
    c = _mm_or_si128(_mm_andnot_si128(huge, c), _mm_and_si128(huge, _mm_set1_epi32(0x7f7fffff)));
    flags = _mm_or_si128(flags, _mm_cmpgt_epi32(mag, _mm_set1_epi32(0x7fefffff)));
    _mm_storeu_si128((__m128i *)(dst + i), _mm_or_si128(c, sign));
  }
  bad = (uint32_t)_mm_movemask_epi8(flags);
#elif defined(__aarch64__) && defined(__ARM_NEON)
  const uint32x4_t zero = vdupq_n_u32(0), one = vdupq_n_u32(1);
  uint32x4_t flags = zero;
  for (; i + 4 <= count; i += 4) {
    // The low and the high words of the four doubles, apart.
    const uint32x4x2_t words = vld2q_u32((const uint32_t *)(src + i));
    const uint32x4_t lw = words.val[0], hw = words.val[1];
    const uint32x4_t sign = vandq_u32(hw, vdupq_n_u32(0x80000000u));
    const uint32x4_t mag = vandq_u32(hw, vdupq_n_u32(0x7fffffffu));
    const uint32x4_t t = vsubq_u32(vorrq_u32(vshlq_n_u32(mag, 3), vshrq_n_u32(lw, 29)),
                                   vdupq_n_u32(896u << 23));
    const uint32x4_t inexact = vtstq_u32(lw, vdupq_n_u32(0x3fffffffu));
    uint32x4_t c = vorrq_u32(vbicq_u32(t, one), vandq_u32(inexact, one));
    const uint32x4_t tiny = vorrq_u32(vcltq_u32(mag, vdupq_n_u32(897u << 20)),
                                      vceqq_u32(c, vdupq_n_u32(0x00800000u)));
    c = vbslq_u32(tiny, vdupq_n_u32(0x00800001u), c);
    c = vbicq_u32(c, vceqq_u32(vorrq_u32(mag, lw), zero));
    c = vbslq_u32(vcgeq_u32(mag, vdupq_n_u32(1151u << 20)), vdupq_n_u32(0x7f7fffffu), c);
    flags = vorrq_u32(flags, vcgeq_u32(mag, vdupq_n_u32(0x7ff00000u)));
    vst1q_u32((uint32_t *)(dst + i), vorrq_u32(c, sign));
  }
  bad = vmaxvq_u32(flags);
#endif
  for (; i < count; ++i) {
    uint64_t b;
    std::memcpy(&b, src + i, sizeof b);
    const uint32_t hw = (uint32_t)(b >> 32);
    bad |= (uint32_t)((hw & 0x7ff00000u) == 0x7ff00000u);
    const uint32_t c = mst_code_bits(hw, (uint32_t)b);
    std::memcpy(dst + i, &c, sizeof c);
  }
  return bad == 0;
}

// Where the builder reads a weight exactly when the codes cannot decide:
// the routine's own input, as given.  The weight between tree vertex u and
// candidate v is
//   a dist vector (dist true):  the value of the pair {u, v}
//   a full matrix (dist false): x[u + v*n], row u, column v
// which is what the routines put at (v, u) of their working matrix.
struct mst_exact_source {
  const double *x;
  R_xlen_t n;
  bool dist;
};

// Where that weight stands in memory.
inline const double *mst_exact_at(const mst_exact_source &s, int v, int u) {
  if (!s.dist) return s.x + (R_xlen_t)u + (R_xlen_t)v * s.n;
  const R_xlen_t i = v > u ? v : u, j = v > u ? u : v;
  // Pair (i, j), i > j, of column j of the dist vector.
  return s.x + j * (2 * s.n - j - 1) / 2 + (i - j - 1);
}

// The exact keys that the builder has read, by vertex: key[v] is the
// weight between v and parent[v] (-1 before any read), so that a key whose
// code is odd is read once while its parent stays.  A weight never changes
// in the input, so what was read stays right across layers as well.
// `reads` counts the weights read from the input, these and the others.
struct mst_exact_keys {
  double *key;
  int *parent;
  R_xlen_t reads;
};

// The exact key of candidate v, whose key has an odd code and was given by
// tree vertex p: the weight between them.
inline double mst_exact_key(const mst_exact_source &s, mst_exact_keys *known, int v, int p) {
  if (known->parent[v] != p) {
    known->key[v] = *mst_exact_at(s, v, p);
    known->parent[v] = p;
    ++known->reads;
  }
  return known->key[v];
}

#endif
