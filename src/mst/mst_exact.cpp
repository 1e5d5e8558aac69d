#include <cstring>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Visibility.h>

#include "layers.h"
#include "scratch.h"

// ztal_mst_exact(dist, n, k): the k(n-1) edges of k edge-disjoint MST layers
// of a dist vector, as an m-by-2 integer matrix ordered by the larger, then
// the smaller endpoint.
extern "C" attribute_visible SEXP ztal_mst_exact(SEXP dist, SEXP n_, SEXP k_) {
  const int n = Rf_asInteger(n_);
  const int k = Rf_asInteger(k_);

  if (TYPEOF(dist) != REALSXP && TYPEOF(dist) != INTSXP)
    Rf_error("Invalid prototype MST input");
  if (n < 2 || k < 1 || k >= n) Rf_error("Invalid prototype MST input");
  if (XLENGTH(dist) != ((R_xlen_t)n * (R_xlen_t)(n - 1)) / 2)
    Rf_error("Invalid dist length");

  int nprot = 0;
  if (TYPEOF(dist) == INTSXP) {
    dist = PROTECT(Rf_coerceVector(dist, REALSXP));
    ++nprot;
  }

  const R_xlen_t N = n;
  double *w = (double *)mst_scratch(N * N, sizeof(double));
  unsigned char *mask = (unsigned char *)mst_scratch(N * N, 1);
  std::memset(mask, 0, (size_t)(N * N));

  // The lower triangle column by column, in the order of the dist vector,
  // so that the first non-finite value in that order stops the call.
  const double *pd = REAL(dist);
  R_xlen_t e = 0;
  for (R_xlen_t j = 0; j < N; ++j) {
    double *col = w + j * N;
    col[j] = R_PosInf;
    for (R_xlen_t i = j + 1; i < N; ++i) {
      const double v = pd[e++];
      if (!R_finite(v)) Rf_error("NA/NaN/Inf in foreign function call (arg 1)");
      col[i] = v;
    }
  }
  // Then the upper triangle as its mirror image, tile by tile, so that the
  // strided reads of one tile stay in cache: (j, i) = (i, j) for j < i.
  const R_xlen_t tile = 64;
  for (R_xlen_t ib = 1; ib < N; ib += tile) {
    const R_xlen_t ie = ib + tile < N ? ib + tile : N;
    for (R_xlen_t jb = 0; jb < ie - 1; jb += tile) {
      for (R_xlen_t i = ib; i < ie; ++i) {
        double *col = w + i * N;
        const R_xlen_t je = jb + tile < i ? jb + tile : i;
        for (R_xlen_t j = jb; j < je; ++j) col[j] = w[i + j * N];
      }
    }
  }

  mst_build_layers(n, k, w, mask);

  R_xlen_t m = 0;
  for (R_xlen_t j = 1; j < N; ++j)
    for (R_xlen_t i = 0; i < j; ++i) m += mask[i + j * N];
  if (m > 2147483647) Rf_error("Too many edges for an R matrix");

  SEXP out = PROTECT(Rf_allocMatrix(INTSXP, (int)m, 2));
  ++nprot;
  int *po = INTEGER(out);
  R_xlen_t t = 0;
  for (R_xlen_t j = 1; j < N; ++j) {
    for (R_xlen_t i = 0; i < j; ++i) {
      if (mask[i + j * N]) {
        po[t] = (int)i + 1;
        po[m + t] = (int)j + 1;
        ++t;
      }
    }
  }

  UNPROTECT(nprot);
  return out;
}
