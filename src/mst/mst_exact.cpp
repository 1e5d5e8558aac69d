#include <R.h>
#include <Rinternals.h>
#include <R_ext/Visibility.h>

#include "finite.h"
#include "fresh_blocks.h"
#include "layers.h"
#include "tiles.h"
#include "../messages.h"

namespace {

// Position in the dist vector of the first pair (j+1, j) of column j; pair
// (i, j), i > j, is then at dist_column(j) + (i - j - 1).
inline R_xlen_t dist_column(R_xlen_t j, R_xlen_t n) {
  return j * (2 * n - j - 1) / 2;
}

// Fills the symmetric working matrix from the dist vector, strip by strip of
// columns (tiles.h): each strip is written once, in order, and its rows
// above the diagonal are gathered as tiles (runs of kStrip values) from the
// earlier columns of the dist vector.  Raises the non-finite error at the
// first column of the dist vector, in its order, that holds a value that is
// not finite.  Every value is tested once, in the strip of its column; the
// gathers above the diagonal read only columns that have passed.
void fill_from_dist(const double *pd, R_xlen_t n, double *w) {
  for (R_xlen_t c0 = 0; c0 < n; c0 += kStrip) {
    const R_xlen_t c1 = c0 + kStrip < n ? c0 + kStrip : n;
    // Rows above the strip: w(r, c) = pair (c, r) for r < c0, a run of
    // c1 - c0 consecutive values of column r of the dist vector.  Done in
    // square tiles, so that the runs read and the column pieces written
    // both stay in the first-level cache.
    for (R_xlen_t r0 = 0; r0 < c0; r0 += kStrip) {
      const R_xlen_t r1 = r0 + kStrip < c0 ? r0 + kStrip : c0;
      // run[r - r0][c - c0] is pair (c, r).
      const double *run[kStrip];
      run[0] = pd + dist_column(r0, n) + (c0 - r0 - 1);
      for (R_xlen_t r = r0 + 1; r < r1; ++r)
        run[r - r0] = run[r - r0 - 1] + (n - r - 1);
      mst_transpose_tile(run, r1 - r0, c1 - c0, w + r0 + c0 * n, n);
    }
    // The strip's own columns: the diagonal, the tested copy of the dist
    // column below it, and that column's first values mirrored into the
    // later columns of the strip.
    for (R_xlen_t c = c0; c < c1; ++c) {
      double *col = w + c * n;
      const double *src = pd + dist_column(c, n);  // src[r - c - 1]: pair (r, c)
      col[c] = R_PosInf;
      if (!mst_copy_finite(col + c + 1, src, n - c - 1))
        Rf_error(ZTAL_MSG_MST_NONFIN);
      for (R_xlen_t r = c + 1; r < c1; ++r) w[c + r * n] = src[r - c - 1];
    }
  }
}

}  // namespace

// ztal_mst_exact(dist, n, k): the k(n-1) edges of k edge-disjoint MST layers
// of a dist vector, as an m-by-2 integer matrix ordered by the larger, then
// the smaller endpoint.
extern "C" attribute_visible SEXP ztal_mst_exact(SEXP dist, SEXP n_, SEXP k_) {
  const int n = Rf_asInteger(n_);
  const int k = Rf_asInteger(k_);

  if (TYPEOF(dist) != REALSXP && TYPEOF(dist) != INTSXP)
    Rf_error(ZTAL_MSG_MST_INPUT);
  if (n < 2 || k < 1 || k >= n) Rf_error(ZTAL_MSG_MST_INPUT);
  if (XLENGTH(dist) != ((R_xlen_t)n * (R_xlen_t)(n - 1)) / 2)
    Rf_error(ZTAL_MSG_MST_LEN);

  int nprot = 0;
  if (TYPEOF(dist) == INTSXP) {
    dist = PROTECT(Rf_coerceVector(dist, REALSXP));
    ++nprot;
  }

  const R_xlen_t N = n;
  double *w = (double *)mst_scratch(N * N, sizeof(double));

  fill_from_dist(REAL_RO(dist), N, w);

  mst_build_layers(n, k, w);

  // The layers are edge-disjoint spanning trees: k(n-1) edges, each closed
  // with +Inf once in the working matrix's strict upper triangle, where
  // every other value is finite.
  const R_xlen_t m = (R_xlen_t)k * (N - 1);
  if (m > 2147483647) Rf_error(ZTAL_MSG_MST_EDGES);

  SEXP out = PROTECT(Rf_allocMatrix(INTSXP, (int)m, 2));
  ++nprot;
  int *po = INTEGER(out);
  // Column j of the upper triangle, rows 0 .. j-1, in order, eight values
  // at a time: a group without +Inf (no edge) is passed over at once.
  R_xlen_t t = 0;
  for (R_xlen_t j = 1; j < N; ++j) {
    const double *col = w + j * N;
    R_xlen_t i = 0;
    for (; i + 8 <= j; i += 8) {
      if (!mst_any_closed8(col + i)) continue;
      for (R_xlen_t b = i; b < i + 8; ++b) {
        if (mst_closed(col[b]) && t < m) {
          po[t] = (int)b + 1;
          po[m + t] = (int)j + 1;
          ++t;
        }
      }
    }
    for (; i < j; ++i) {
      if (mst_closed(col[i]) && t < m) {
        po[t] = (int)i + 1;
        po[m + t] = (int)j + 1;
        ++t;
      }
    }
  }

  UNPROTECT(nprot);
  return out;
}
