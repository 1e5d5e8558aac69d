#include "strict_fp.h"

#include <cmath>
#include <cstring>

#include <R_ext/Utils.h>  // R_CheckUserInterrupt
#include <Rinternals.h>   // R_xlen_t

#include "kernels.h"

// Two-lane double vectors.  The GNU vector extension lowers to SSE2 on
// x86-64 and to NEON on arm64; on targets without two-lane doubles the
// compiler splits each operation into scalar ones.  Every lane performs
// exactly the scalar step, so the result is the same either way.
#if defined(__GNUC__) || defined(__clang__)
#define ZTAL_HAVE_V2D 1
typedef double v2d __attribute__((vector_size(16)));

static inline v2d v2d_load(const double *p) {
  v2d v;
  std::memcpy(&v, p, sizeof v);  // unaligned load
  return v;
}
#endif

// Plain step of one pair, computed alone: s += t*t with two roundings.
static inline double pair_colmajor_plain(const double *x, R_xlen_t n, int d,
                                         R_xlen_t i, R_xlen_t j) {
  double s = 0.0;
  for (int k = 0; k < d; ++k) {
    const R_xlen_t off = (R_xlen_t)k * n;
    const double t = x[j + off] - x[i + off];
    double sq = t * t;
    ZTAL_ROUNDED(sq);
    s = s + sq;
  }
  return std::sqrt(s);
}

void dist_colmajor_plain(const double *x, int n_, int d, double *out) {
  const R_xlen_t n = n_;
  R_xlen_t pos = 0;
  for (R_xlen_t i = 0; i < n - 1; ++i) {
    R_CheckUserInterrupt();
    R_xlen_t j = i + 1;
    // Groups of four later observations: x[j..j+3 + k*n] are adjacent.
    for (; j + 4 <= n; j += 4) {
#ifdef ZTAL_HAVE_V2D
      v2d s01 = {0.0, 0.0}, s23 = {0.0, 0.0};
      for (int k = 0; k < d; ++k) {
        const double *col = x + (R_xlen_t)k * n;
        const double xi = col[i];
        const v2d vi = {xi, xi};
        const v2d t01 = v2d_load(col + j) - vi;
        const v2d t23 = v2d_load(col + j + 2) - vi;
        v2d q01 = t01 * t01;
        v2d q23 = t23 * t23;
        ZTAL_ROUNDED(q01);
        ZTAL_ROUNDED(q23);
        s01 = s01 + q01;
        s23 = s23 + q23;
      }
      out[pos] = std::sqrt(s01[0]);
      out[pos + 1] = std::sqrt(s01[1]);
      out[pos + 2] = std::sqrt(s23[0]);
      out[pos + 3] = std::sqrt(s23[1]);
#else
      double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
      for (int k = 0; k < d; ++k) {
        const double *col = x + (R_xlen_t)k * n;
        const double xi = col[i];
        const double t0 = col[j] - xi, t1 = col[j + 1] - xi;
        const double t2 = col[j + 2] - xi, t3 = col[j + 3] - xi;
        double q0 = t0 * t0, q1 = t1 * t1, q2 = t2 * t2, q3 = t3 * t3;
        ZTAL_ROUNDED(q0); ZTAL_ROUNDED(q1); ZTAL_ROUNDED(q2); ZTAL_ROUNDED(q3);
        s0 = s0 + q0; s1 = s1 + q1; s2 = s2 + q2; s3 = s3 + q3;
      }
      out[pos] = std::sqrt(s0);
      out[pos + 1] = std::sqrt(s1);
      out[pos + 2] = std::sqrt(s2);
      out[pos + 3] = std::sqrt(s3);
#endif
      pos += 4;
    }
    for (; j < n; ++j) out[pos++] = pair_colmajor_plain(x, n, d, i, j);
  }
}

static inline double step_plain(double t, double s) {
  double sq = t * t;
  ZTAL_ROUNDED(sq);
  return s + sq;
}

static inline double step_fused(double t, double s) { return std::fma(t, t, s); }

// The three other variants keep four scalar accumulators per group.
// `obs` is the distance between two observations' first coordinates and
// `coord` the distance between two coordinates of one observation.
template <bool Fused>
static void pair_loop_scalar(const double *x, int n_, int d, R_xlen_t obs,
                             R_xlen_t coord, double *out) {
  const R_xlen_t n = n_;
  R_xlen_t pos = 0;
  for (R_xlen_t i = 0; i < n - 1; ++i) {
    R_CheckUserInterrupt();
    const double *xi = x + i * obs;
    R_xlen_t j = i + 1;
    for (; j + 4 <= n; j += 4) {
      const double *x0 = x + j * obs;
      const double *x1 = x0 + obs;
      const double *x2 = x1 + obs;
      const double *x3 = x2 + obs;
      double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
      for (int k = 0; k < d; ++k) {
        const R_xlen_t o = (R_xlen_t)k * coord;
        const double a = xi[o];
        const double t0 = x0[o] - a, t1 = x1[o] - a;
        const double t2 = x2[o] - a, t3 = x3[o] - a;
        if (Fused) {
          s0 = step_fused(t0, s0); s1 = step_fused(t1, s1);
          s2 = step_fused(t2, s2); s3 = step_fused(t3, s3);
        } else {
          s0 = step_plain(t0, s0); s1 = step_plain(t1, s1);
          s2 = step_plain(t2, s2); s3 = step_plain(t3, s3);
        }
      }
      out[pos] = std::sqrt(s0);
      out[pos + 1] = std::sqrt(s1);
      out[pos + 2] = std::sqrt(s2);
      out[pos + 3] = std::sqrt(s3);
      pos += 4;
    }
    for (; j < n; ++j) {
      const double *xj = x + j * obs;
      double s = 0.0;
      for (int k = 0; k < d; ++k) {
        const R_xlen_t o = (R_xlen_t)k * coord;
        const double t = xj[o] - xi[o];
        s = Fused ? step_fused(t, s) : step_plain(t, s);
      }
      out[pos++] = std::sqrt(s);
    }
  }
}

void dist_colmajor_fused(const double *x, int n, int d, double *out) {
  pair_loop_scalar<true>(x, n, d, 1, n, out);
}

void dist_rowmajor_plain(const double *x, int n, int d, double *out) {
  pair_loop_scalar<false>(x, n, d, d, 1, out);
}

void dist_rowmajor_fused(const double *x, int n, int d, double *out) {
  pair_loop_scalar<true>(x, n, d, d, 1, out);
}
