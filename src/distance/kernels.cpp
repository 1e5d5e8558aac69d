#include "strict_fp.h"

#include <cmath>
#include <cstring>

#include <R_ext/Utils.h>  // R_CheckUserInterrupt
#include <Rinternals.h>   // R_xlen_t

#include "kernels.h"
#include "scalar_groups.h"

// The plain step only: this file must never contain a fused multiply-add.

// Two-lane double vectors.  The GNU vector extension lowers to SSE2 on
// x86-64 and to NEON on arm64; on targets without two-lane doubles the
// compiler splits each operation into scalar ones.  Every lane performs
// exactly the scalar step, so the result is the same either way.
//
// ZTAL_PORTABLE_KERNELS, a build switch for testing only (never set by the
// package's Makevars), makes every compiler take the portable path that
// compilers without the extension take: scalar groups here, no run-time
// choice of wider kernels (platform/cpu_features.h), and the pin through a
// volatile copy (strict_fp.h).  The reliability gates build with it to show
// that the path gives the same bits.
#if (defined(__GNUC__) || defined(__clang__)) && !defined(ZTAL_PORTABLE_KERNELS)
#define ZTAL_HAVE_V2D 1
#endif

namespace {

#ifdef ZTAL_HAVE_V2D
typedef double v2d __attribute__((vector_size(16)));

inline v2d v2d_load(const double *p) {
  v2d v;
  std::memcpy(&v, p, sizeof v);  // unaligned load
  return v;
}
#endif

// Plain step of one pair, computed alone: s += t*t with two roundings.
inline double pair_colmajor_plain(const double *x, R_xlen_t n, int d, R_xlen_t i,
                                  R_xlen_t j) {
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

}  // namespace

void row_colmajor_plain(const double *x, R_xlen_t n, int d, R_xlen_t i,
                        R_xlen_t jb, R_xlen_t je, double *out) {
  R_xlen_t j = jb;
  // Groups of four later observations: x[j..j+3 + k*n] are adjacent.
  for (; j + 4 <= je; j += 4) {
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
    out[0] = std::sqrt(s01[0]);
    out[1] = std::sqrt(s01[1]);
    out[2] = std::sqrt(s23[0]);
    out[3] = std::sqrt(s23[1]);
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
    out[0] = std::sqrt(s0);
    out[1] = std::sqrt(s1);
    out[2] = std::sqrt(s2);
    out[3] = std::sqrt(s3);
#endif
    out += 4;
  }
  for (; j < je; ++j) *out++ = pair_colmajor_plain(x, n, d, i, j);
}

void dist_colmajor_plain(const double *x, int n_, int d, double *out) {
  const R_xlen_t n = n_;
  for (R_xlen_t i = 0; i < n - 1; ++i) {
    R_CheckUserInterrupt();
    row_colmajor_plain(x, n, d, i, i + 1, n, out);
    out += n - 1 - i;
  }
}

namespace {

inline double step_plain(double t, double s) {
  double sq = t * t;
  ZTAL_ROUNDED(sq);
  return s + sq;
}

// Row-major x: four scalar sums per group, since the four partners'
// coordinates lie d apart.
struct PlainStep {
  static double apply(double t, double s) { return step_plain(t, s); }
};
}  // namespace

void dist_rowmajor_plain(const double *x, int n, int d, double *out) {
  scalar_groups_of_four<PlainStep>(x, n, d, d, 1, out);
}
