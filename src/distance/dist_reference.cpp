#include "strict_fp.h"

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Visibility.h>

#include "../platform/page_advice.h"
#include "kernels.h"
#include "../messages.h"

// ztal_dist_reference(x, n, d, use_fma, row_major): the dist vector of a
// double or integer observation matrix, with a selectable accumulation step
// (plain or fused multiply-add) and a selectable row-major staging copy.
// Returns NULL, without a message, when x holds a non-finite value.
extern "C" attribute_visible SEXP ztal_dist_reference(SEXP x, SEXP n_, SEXP d_,
                                                      SEXP use_fma_,
                                                      SEXP row_major_) {
  const int n = Rf_asInteger(n_);
  const int d = Rf_asInteger(d_);
  const int use_fma = Rf_asLogical(use_fma_);
  const int row_major = Rf_asLogical(row_major_);

  if ((TYPEOF(x) != REALSXP && TYPEOF(x) != INTSXP) || n < 2 || d < 1 ||
      XLENGTH(x) != (R_xlen_t)n * (R_xlen_t)d || row_major == NA_LOGICAL ||
      use_fma == NA_LOGICAL)
    Rf_error(ZTAL_MSG_DIST_INPUT);

  int nprot = 0;
  if (TYPEOF(x) == INTSXP) {
    x = PROTECT(Rf_coerceVector(x, REALSXP));
    ++nprot;
  }

  const double *px = REAL_RO(x);
  const R_xlen_t len = XLENGTH(x);
  for (R_xlen_t e = 0; e < len; ++e) {
    if (!R_finite(px[e])) {
      UNPROTECT(nprot);
      return R_NilValue;
    }
  }

  const R_xlen_t L = ((R_xlen_t)(n - 1) * (R_xlen_t)n) / 2;
  const double *src = px;
  if (row_major) {
    double *rm = (double *)R_alloc(len, sizeof(double));
    advise_huge_pages(rm, (size_t)len * sizeof(double));
    for (int r = 0; r < n; ++r) {
      if ((r & 1023) == 0) R_CheckUserInterrupt();
      double *dst = rm + (R_xlen_t)r * d;
      for (int k = 0; k < d; ++k) dst[k] = px[r + (R_xlen_t)k * n];
    }
    src = rm;
  }

  SEXP out = PROTECT(Rf_allocVector(REALSXP, L));
  ++nprot;
  double *po = REAL(out);
  advise_huge_pages(po, (size_t)L * sizeof(double));
  if (row_major)
    (use_fma ? dist_rowmajor_fused : dist_rowmajor_plain)(src, n, d, po);
  else
    (use_fma ? dist_colmajor_fused : dist_colmajor_plain)(src, n, d, po);

  UNPROTECT(nprot);
  return out;
}
