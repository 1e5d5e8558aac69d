#include <R.h>
#include <Rinternals.h>
#include <R_ext/Visibility.h>

#include "codes.h"
#include "finite.h"
#include "fresh_blocks.h"
#include "layers.h"
#include "tiles.h"
#include "../messages.h"

namespace {

// The working matrix is the transpose of dmat, so that row u of dmat is the
// contiguous column the layer builder reads when u joins the tree; +Inf on
// its diagonal.  A strip of kStrip rows of dmat (tiles.h) makes kStrip
// columns of the working matrix, from tiles of dmat transposed two-by-two in
// registers.  Every value of dmat, its diagonal included, is tested; the
// non-finite error is raised at the first strip of rows that holds a value
// that is not finite.
void fill_transposed(const double *pd, R_xlen_t n, double *w) {
  for (R_xlen_t i0 = 0; i0 < n; i0 += kStrip) {
    const R_xlen_t rows = i0 + kStrip < n ? kStrip : n - i0;
    bool finite = true;
    for (R_xlen_t j0 = 0; j0 < n; j0 += kStrip) {
      const R_xlen_t cols = j0 + kStrip < n ? kStrip : n - j0;
      // run[j]: rows i0 .. i0+rows-1 of column j0+j of dmat, which go to
      // rows j0+j of the working matrix's columns i0 .. i0+rows-1.
      const double *run[kStrip];
      for (R_xlen_t j = 0; j < cols; ++j) {
        run[j] = pd + i0 + (j0 + j) * n;
        finite &= mst_all_finite(run[j], rows);
      }
      mst_transpose_tile(run, cols, rows, w + j0 + i0 * n, n);
    }
    if (!finite) Rf_error(ZTAL_MSG_MST_NONFIN);
    for (R_xlen_t i = i0; i < i0 + rows; ++i) w[i + i * n] = R_PosInf;
  }
}

// The code matrix (codes.h) as the transpose of dmat's codes, strip by
// strip of kStrip rows of dmat as fill_transposed: each tile of dmat coded
// run by run (a column's rows of the strip) into `tile`, then transposed into
// place.  Every value is tested; the non-finite error is raised at the first
// strip of rows that holds a value that is not finite.
void fill_codes_transposed(const double *pd, R_xlen_t n, float *c) {
  float tile[kStrip * kStrip];
  for (R_xlen_t i0 = 0; i0 < n; i0 += kStrip) {
    const R_xlen_t rows = i0 + kStrip < n ? kStrip : n - i0;
    bool finite = true;
    for (R_xlen_t j0 = 0; j0 < n; j0 += kStrip) {
      const R_xlen_t cols = j0 + kStrip < n ? kStrip : n - j0;
      const float *run[kStrip];
      for (R_xlen_t j = 0; j < cols; ++j) {
        finite &= mst_code_run(tile + j * kStrip, pd + i0 + (j0 + j) * n, rows);
        run[j] = tile + j * kStrip;
      }
      mst_transpose_code_tile(run, cols, rows, c + j0 + i0 * n, n);
    }
    if (!finite) Rf_error(ZTAL_MSG_MST_NONFIN);
    for (R_xlen_t i = i0; i < i0 + rows; ++i) c[i + i * n] = (float)R_PosInf;
  }
}

}  // namespace

// ztal_mst_matrix(dmat, n, k): the union of k edge-disjoint MST layers of a
// full, possibly non-symmetric n-by-n weight matrix, as a 0/1 double matrix.
// A tree vertex u weighs a candidate v by dmat[u, v] (row u).
extern "C" attribute_visible SEXP ztal_mst_matrix(SEXP dmat, SEXP n_, SEXP k_) {
  const int n = Rf_asInteger(n_);
  const int k = Rf_asInteger(k_);

  if (TYPEOF(dmat) != REALSXP) Rf_error(ZTAL_MSG_MST_INPUT);
  if (n < 2 || k < 1 || k >= n) Rf_error(ZTAL_MSG_MST_INPUT);
  const R_xlen_t N = n;
  if (XLENGTH(dmat) != N * N) Rf_error(ZTAL_MSG_MST_MLEN);

  const mst_exact_source src = {REAL_RO(dmat), N, false};

  // The layers, over the weights' codes (4 n^2 bytes) where they suit the
  // input, otherwise over the weights (8 n^2 bytes).
  const mst_layers built = mst_build_layers_of(n, k, src, fill_codes_transposed, fill_transposed);

  // Off the diagonal the working matrix holds +Inf exactly on the layers'
  // edges, in both orientations, so its pattern of +Inf is the result.
  SEXP out = PROTECT(Rf_allocMatrix(REALSXP, n, n));
  double *po = REAL(out);
  const R_xlen_t nn = N * N;
  // The result is as large as the working matrix and just as fresh.
  mst_prepare_fresh(po, (size_t)nn * sizeof(double));
  if (built.codes != NULL)
    for (R_xlen_t e = 0; e < nn; ++e) po[e] = mst_closed_code(built.codes[e]) ? 1.0 : 0.0;
  else
    for (R_xlen_t e = 0; e < nn; ++e) po[e] = mst_closed(built.w[e]) ? 1.0 : 0.0;
  for (R_xlen_t i = 0; i < N; ++i) po[i + i * N] = 0.0;
  UNPROTECT(1);
  return out;
}
