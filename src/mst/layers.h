#ifndef ZTAL_MST_LAYERS_H
#define ZTAL_MST_LAYERS_H

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Grows k edge-disjoint minimum spanning tree layers over the n-by-n
// column-major working matrix `w` (finite off the diagonal, +Inf on it; the
// weight between tree vertex u and candidate v is w[v + u*n]).  Each finished
// layer's edges are closed with +Inf in both orientations of `w`, which is
// then the only record of them: off the diagonal, w holds +Inf exactly on
// the edges of the k layers (mst_closed).  Returns only when all k layers are
// complete; otherwise raises the layer failure error.
void mst_build_layers(int n, int k, double *w);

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
