#include "../distance/strict_fp.h"

#include <cmath>
#include <cstring>

#include <Rinternals.h>  // R_xlen_t

#include "lanes.h"
#include "nearest.h"

// Distance blocks: a few queries against a run of adjacent tree positions
// (a leaf of the index), on the widest vectors available, with the mask of
// the partners within each query's threshold.  The plain step only: this
// file must never contain a fused multiply-add.  Each lane of each sum is
// one pair and receives exactly the per-pair rule's operations in the order
// of the coordinates (t = partner - query: the square of the negated
// difference is the same double), so every value is bit for bit the
// distance routine's.

namespace {

#ifdef NEAREST_V2D
typedef double v2d __attribute__((vector_size(16)));

inline v2d v2d_load(const double *p) {
  v2d v;
  std::memcpy(&v, p, sizeof v);  // unaligned load
  return v;
}

// R queries (R <= 4; coordinate k of query a at qa[a][k*qs]) against 2*NV
// partners (NV = 1 or 2) from xj (coordinate k at xj[k*n]): values at
// o[a*stride ..], mask bits from `bit` on.
template <int R, int NV>
inline void chunk_v2d(const double *const *qa, int qs, const double *xj, R_xlen_t n, int d,
                      const double *sthr, double *o, int stride, unsigned long long *mask,
                      int bit) {
  v2d s[R][NV];
  for (int a = 0; a < R; ++a)
    for (int v = 0; v < NV; ++v) s[a][v] = (v2d){0.0, 0.0};
  for (int k0 = 0; k0 < d; k0 += 8) {
    const int k1 = k0 + 8 < d ? k0 + 8 : d;
    for (int k = k0; k < k1; ++k) {
      const R_xlen_t off = (R_xlen_t)k * n;
      v2d p[NV];
      for (int v = 0; v < NV; ++v) p[v] = v2d_load(xj + off + 2 * v);
      for (int a = 0; a < R; ++a) {
        const double c = qa[a][(R_xlen_t)k * qs];
        const v2d b = {c, c};
        for (int v = 0; v < NV; ++v) {
          const v2d t = p[v] - b;
          v2d sq = t * t;
          ZTAL_ROUNDED(sq);
          s[a][v] = s[a][v] + sq;
        }
      }
    }
    // Partial sums only grow: stop when each is above its threshold.
    if (k1 < d) {
      bool live = false;
      for (int a = 0; a < R; ++a)
        for (int v = 0; v < NV; ++v) live = live || s[a][v][0] <= sthr[a] || s[a][v][1] <= sthr[a];
      if (!live) return;
    }
  }
  for (int a = 0; a < R; ++a) {
    unsigned long long m = 0;
    for (int v = 0; v < NV; ++v)
      for (int l = 0; l < 2; ++l) {
        o[(R_xlen_t)a * stride + 2 * v + l] = std::sqrt(s[a][v][l]);
        if (s[a][v][l] <= sthr[a]) m |= 1ull << (2 * v + l);
      }
    mask[a] |= m << bit;
  }
}

// The R queries qc + act[a] against the partners jb .. jb+w-1, w even:
// chunks of four partners, then one of two.
template <int R>
void rows_v2d(const double *x, R_xlen_t n, int d, const double *qc, int qs, const int *act,
              int jb, int w, const double *sthr, double *out, int stride,
              unsigned long long *mask) {
  const double *qa[4];
  for (int a = 0; a < R; ++a) qa[a] = qc + act[a];
  int j = 0;
  for (; j + 4 <= w; j += 4)
    chunk_v2d<R, 2>(qa, qs, x + jb + j, n, d, sthr, out + j, stride, mask, j);
  if (j < w) chunk_v2d<R, 1>(qa, qs, x + jb + j, n, d, sthr, out + j, stride, mask, j);
}
#endif

// One query against the partners jb .. jb+w-1, one pair at a time: the
// sums of the run side by side, each partner's coordinate k read next to
// the others'; mask bits from `bit` on.
void row_scalar(const double *x, R_xlen_t n, int d, const double *qc, int qs, int jb, int w,
                double sthr, double *o, unsigned long long *mask, int bit) {
  for (int j = 0; j < w; ++j) o[j] = 0.0;
  for (int k = 0; k < d; ++k) {
    const double *col = x + (R_xlen_t)k * n;
    const double c = qc[(R_xlen_t)k * qs];
    for (int j = 0; j < w; ++j) {
      const double t = col[jb + j] - c;
      double sq = t * t;
      ZTAL_ROUNDED(sq);
      o[j] = o[j] + sq;
    }
  }
  unsigned long long m = 0;
  for (int j = 0; j < w; ++j) {
    if (o[j] <= sthr) m |= 1ull << j;
    o[j] = std::sqrt(o[j]);
  }
  *mask |= m << bit;
}

// The bound of one query: the gap of coordinate k is lo - c below the box,
// c - hi above it (the one of the two that is positive), else 0.
double box_bound_scalar(const double *qc, int qs, int d, const double *lo, const double *hi) {
  double s = 0.0;
  for (int k = 0; k < d; ++k) {
    const double c = qc[(R_xlen_t)k * qs];
    double g = 0.0;
    if (c < lo[k]) g = lo[k] - c;
    else if (c > hi[k]) g = c - hi[k];
    double sq = g * g;
    ZTAL_ROUNDED(sq);
    s = s + sq;
  }
  return std::sqrt(s);
}

}  // namespace

void nearest_box_bounds(const double *qc, int qs, int nq, int d, const double *lo,
                        const double *hi, double *out, int lanes) {
#ifdef NEAREST_AVX512
  if (lanes == 8) {
    nearest_box_bounds_avx512(qc, qs, nq, d, lo, hi, out);
    return;
  }
#endif
#ifdef NEAREST_AVX
  if (lanes == 4) {
    nearest_box_bounds_avx(qc, qs, nq, d, lo, hi, out);
    return;
  }
#endif
  int a = 0;
#ifdef NEAREST_V2D
  // Two queries a vector: the lane's gap is the greater of lo - c, c - hi
  // and 0, the same double as the scalar choice (the difference of two
  // doubles is positive exactly when the first is greater).
  if (lanes == 2) {
    const v2d zero = {0.0, 0.0};
    for (; a + 2 <= nq; a += 2) {
      v2d s = zero;
      for (int k = 0; k < d; ++k) {
        const v2d c = v2d_load(qc + a + (R_xlen_t)k * qs);
        const v2d l = {lo[k], lo[k]}, h = {hi[k], hi[k]};
        const v2d g1 = l - c, g2 = c - h;
        v2d g = g1 > g2 ? g1 : g2;
        g = g > zero ? g : zero;
        v2d sq = g * g;
        ZTAL_ROUNDED(sq);
        s = s + sq;
      }
      out[a] = std::sqrt(s[0]);
      out[a + 1] = std::sqrt(s[1]);
    }
  }
#endif
  for (; a < nq; ++a) out[a] = box_bound_scalar(qc + a, qs, d, lo, hi);
}

int nearest_lanes() {
#ifdef NEAREST_AVX
  const unsigned f = cpu_vector_features(NEAREST_MAX_LANES >= 8);
#ifdef NEAREST_AVX512
  if (f & CPU_AVX512F) return 8;
#endif
  if (f & CPU_AVX) return 4;
#endif
#ifdef NEAREST_V2D
  return 2;
#else
  return 1;
#endif
}

void nearest_block(const double *x, R_xlen_t n, int d, const double *qc, int qs, const int *act,
                   int nq, int jb, int w, const double *sthr, double *out, int stride,
                   unsigned long long *mask, int lanes) {
  for (int a = 0; a < nq; ++a) mask[a] = 0;
  // The vectors run over whole widths; past w they read the positions that
  // follow (the next coordinate's column at the end of one), harmless while
  // they lie inside x: only the last leaf may end too close to n.
  int full = 0;
  if (lanes > 1) {
    const int up = (w + lanes - 1) / lanes * lanes;
    full = (jb + (R_xlen_t)up <= n) ? up : w / lanes * lanes;
  }
  if (full > 0) {
#ifdef NEAREST_AVX512
    if (lanes == 8)
      nearest_block_avx512(x, n, d, qc, qs, act, nq, jb, full, sthr, out, stride, mask);
#endif
#ifdef NEAREST_AVX
    if (lanes == 4) nearest_block_avx(x, n, d, qc, qs, act, nq, jb, full, sthr, out, stride, mask);
#endif
#ifdef NEAREST_V2D
    if (lanes == 2) {
      int a = 0;
      for (; a + 4 <= nq; a += 4)
        rows_v2d<4>(x, n, d, qc, qs, act + a, jb, full, sthr + a, out + (R_xlen_t)a * stride,
                    stride, mask + a);
      for (; a < nq; ++a)
        rows_v2d<1>(x, n, d, qc, qs, act + a, jb, full, sthr + a, out + (R_xlen_t)a * stride,
                    stride, mask + a);
    }
#endif
  }
  if (full < w) {
    for (int a = 0; a < nq; ++a)
      row_scalar(x, n, d, qc + act[a], qs, jb + full, w - full, sthr[a],
                 out + (R_xlen_t)a * stride + full, mask + a, full);
  }
  if (w < 64) {
    const unsigned long long keep = (1ull << w) - 1;
    for (int a = 0; a < nq; ++a) mask[a] &= keep;
  }
}
