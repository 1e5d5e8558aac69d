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

// The working matrix, of the weights themselves (T double, `put`
// mst_copy_finite) or of their codes (T float, `put` mst_code_run), is the
// transpose of dmat, so that row u of dmat is the contiguous column the
// layer builder reads when u joins the tree; +Inf on its diagonal.  A strip
// of kStrip rows of dmat (tiles.h) makes kStrip columns of the working
// matrix: each tile of dmat is put run by run (a column's rows of the
// strip) into `tile`, then transposed into place.  Every value of dmat, its
// diagonal included, is tested; the non-finite error is raised at the first
// strip of rows that holds a value that is not finite.
template <class T, bool (*put)(T *, const double *, R_xlen_t),
          void (*transpose)(const T *const *, R_xlen_t, R_xlen_t, T *, R_xlen_t)>
void fill_transposed(const double *pd, R_xlen_t n, T *w) {
  T tile[kStrip * kStrip];
  for (R_xlen_t i0 = 0; i0 < n; i0 += kStrip) {
    const R_xlen_t rows = i0 + kStrip < n ? kStrip : n - i0;
    bool finite = true;
    for (R_xlen_t j0 = 0; j0 < n; j0 += kStrip) {
      const R_xlen_t cols = j0 + kStrip < n ? kStrip : n - j0;
      // run[j]: rows i0 .. i0+rows-1 of column j0+j of dmat, which go to
      // row j0+j of the working matrix's columns i0 .. i0+rows-1.
      const T *run[kStrip];
      for (R_xlen_t j = 0; j < cols; ++j) {
        finite &= put(tile + j * kStrip, pd + i0 + (j0 + j) * n, rows);
        run[j] = tile + j * kStrip;
      }
      transpose(run, cols, rows, w + j0 + i0 * n, n);
    }
    if (!finite) Rf_error(ZTAL_MSG_MST_NONFIN);
    for (R_xlen_t i = i0; i < i0 + rows; ++i) w[i + i * n] = (T)R_PosInf;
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
  const mst_layers built = mst_build_layers_of(
      n, k, src, fill_transposed<float, mst_code_run, mst_transpose_code_tile>,
      fill_transposed<double, mst_copy_finite, mst_transpose_tile>);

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
