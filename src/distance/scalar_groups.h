// The scalar pair loop shared by the row-major plain variant and the
// baseline fused variants: four scalar sums per group of four partners, then
// single pairs.  `obs` is the distance between two observations' first
// coordinates and `coord` the distance between two coordinates of one
// observation; Step::apply(t, s) is the accumulation step.  Include it after
// strict_fp.h, so that the loop is compiled with contraction switched off.
#ifndef ZTAL_DISTANCE_SCALAR_GROUPS_H
#define ZTAL_DISTANCE_SCALAR_GROUPS_H

#include <cmath>

#include <R_ext/Utils.h>  // R_CheckUserInterrupt
#include <Rinternals.h>   // R_xlen_t

template <class Step>
void scalar_groups_of_four(const double *x, int n_, int d, R_xlen_t obs,
                                  R_xlen_t coord, double *out) {
  const R_xlen_t n = n_;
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
        s0 = Step::apply(x0[o] - a, s0);
        s1 = Step::apply(x1[o] - a, s1);
        s2 = Step::apply(x2[o] - a, s2);
        s3 = Step::apply(x3[o] - a, s3);
      }
      out[0] = std::sqrt(s0);
      out[1] = std::sqrt(s1);
      out[2] = std::sqrt(s2);
      out[3] = std::sqrt(s3);
      out += 4;
    }
    for (; j < n; ++j) {
      const double *xj = x + j * obs;
      double s = 0.0;
      for (int k = 0; k < d; ++k) {
        const R_xlen_t o = (R_xlen_t)k * coord;
        s = Step::apply(xj[o] - xi[o], s);
      }
      *out++ = std::sqrt(s);
    }
  }
}

#endif
