#ifndef ZTAL_MST_LAYERS_H
#define ZTAL_MST_LAYERS_H

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <Rinternals.h>  // R_xlen_t

#include "codes.h"

// The fills of a routine's working matrix from its input x of n vertices:
// of the weights' codes (codes.h), and of the weights themselves, each n by
// n, column-major, with +Inf on the diagonal and the weight between tree
// vertex u and candidate v at (v, u); each raises the routine's non-finite
// error where the input holds a value that is not finite.
typedef void (*mst_fill_codes)(const double *x, R_xlen_t n, float *c);
typedef void (*mst_fill_doubles)(const double *x, R_xlen_t n, double *w);

// Where the layers' edges are closed with +Inf after mst_build_layers_of():
// the matrix of codes or that of doubles, the other NULL.  Off the diagonal
// it holds +Inf exactly on the edges of the k layers (mst_closed_code,
// mst_closed).
struct mst_layers {
  const float *codes;
  const double *w;
};

// Grows k edge-disjoint minimum spanning tree layers over the n vertices of
// the routine's input `src` (layers.cpp), over the working matrix of the
// weights' codes where the codes suit the input, otherwise over one of the
// weights themselves: the same trees.  The matrix is the call's scratch
// (R_alloc), filled by `fill_codes` or `fill_doubles`; where a build over
// codes hands over to doubles, the codes' memory is given back to R first.
// Returns only when all k layers are complete; otherwise raises the layer
// failure error.  Polls for an interrupt once at the start of each layer.
mst_layers mst_build_layers_of(int n, int k, const mst_exact_source &src,
                               mst_fill_codes fill_codes, mst_fill_doubles fill_doubles);

// True where the working matrix holds +Inf: on its diagonal and on the
// layers' edges after the build.  Tested on the bits, so that no compiler
// option (finite-math assumptions included) can change the outcome.
inline bool mst_closed(double w) {
  uint64_t u;
  std::memcpy(&u, &w, sizeof u);
  return u == UINT64_C(0x7ff0000000000000);
}

// Whether any of the eight values at w is +Inf.
inline bool mst_any_closed8(const double *w) {
#if defined(__SSE2__)
  const __m128d inf = _mm_set1_pd(HUGE_VAL);
  const __m128d e = _mm_or_pd(
      _mm_or_pd(_mm_cmpeq_pd(_mm_loadu_pd(w), inf), _mm_cmpeq_pd(_mm_loadu_pd(w + 2), inf)),
      _mm_or_pd(_mm_cmpeq_pd(_mm_loadu_pd(w + 4), inf), _mm_cmpeq_pd(_mm_loadu_pd(w + 6), inf)));
  return _mm_movemask_pd(e) != 0;
#else
  bool any = false;
  for (int i = 0; i < 8; ++i) any |= mst_closed(w[i]);
  return any;
#endif
}

#endif
