#include <cstring>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Visibility.h>

#include "layers.h"
#include "scratch.h"

// ztal_mst_matrix(dmat, n, k): the union of k edge-disjoint MST layers of a
// full, possibly non-symmetric n-by-n weight matrix, as a 0/1 double matrix.
// A tree vertex u weighs a candidate v by dmat[u, v] (row u).
extern "C" attribute_visible SEXP ztal_mst_matrix(SEXP dmat, SEXP n_, SEXP k_) {
  const int n = Rf_asInteger(n_);
  const int k = Rf_asInteger(k_);

  if (TYPEOF(dmat) != REALSXP) Rf_error("Invalid prototype MST input");
  if (n < 2 || k < 1 || k >= n) Rf_error("Invalid prototype MST input");
  const R_xlen_t N = n;
  if (XLENGTH(dmat) != N * N) Rf_error("Invalid matrix distance length");

  double *w = (double *)mst_scratch(N * N, sizeof(double));
  unsigned char *mask = (unsigned char *)mst_scratch(N * N, 1);
  std::memset(mask, 0, (size_t)(N * N));

  // The working matrix is the transpose of dmat, so that row u of dmat is
  // the contiguous column the layer builder reads when u joins the tree.
  const double *pd = REAL(dmat);
  for (R_xlen_t i = 0; i < N; ++i) {
    for (R_xlen_t j = 0; j < N; ++j) {
      const double v = pd[i + j * N];
      if (!R_finite(v)) Rf_error("NA/NaN/Inf in foreign function call (arg 1)");
      w[j + i * N] = (i == j) ? R_PosInf : v;
    }
  }

  mst_build_layers(n, k, w, mask);

  SEXP out = PROTECT(Rf_allocMatrix(REALSXP, n, n));
  double *po = REAL(out);
  const R_xlen_t nn = N * N;
  for (R_xlen_t e = 0; e < nn; ++e) po[e] = mask[e] ? 1.0 : 0.0;
  UNPROTECT(1);
  return out;
}
