#include "strict_fp.h"

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Visibility.h>

#include "../platform/page_advice.h"
#include "kernels.h"
#include "../messages.h"

// ztal_dist_exact(x, n, d): Euclidean dist vector of an n-by-d double
// observation matrix, bit for bit by the plain per-pair rule.
extern "C" attribute_visible SEXP ztal_dist_exact(SEXP x, SEXP n_, SEXP d_) {
  const int n = Rf_asInteger(n_);
  const int d = Rf_asInteger(d_);

  if (TYPEOF(x) != REALSXP || n < 2 || d < 1 ||
      XLENGTH(x) != (R_xlen_t)n * (R_xlen_t)d)
    Rf_error(ZTAL_MSG_DIST_INPUT);

  const double *px = REAL_RO(x);
  const R_xlen_t len = XLENGTH(x);
  for (R_xlen_t e = 0; e < len; ++e)
    if (!R_finite(px[e])) Rf_error(ZTAL_MSG_DIST_FINITE);

  const R_xlen_t L = ((R_xlen_t)(n - 1) * (R_xlen_t)n) / 2;
  SEXP out = PROTECT(Rf_allocVector(REALSXP, L));
  advise_huge_pages(REAL(out), (size_t)L * sizeof(double));
  dist_colmajor_plain_wide(px, n, d, REAL(out));
  UNPROTECT(1);
  return out;
}
