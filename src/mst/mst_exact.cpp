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

// Position in the dist vector of the first pair (j+1, j) of column j; pair
// (i, j), i > j, is then at dist_column(j) + (i - j - 1).
inline R_xlen_t dist_column(R_xlen_t j, R_xlen_t n) {
  return j * (2 * n - j - 1) / 2;
}

// Fills the symmetric working matrix, of the weights themselves (T double,
// `put` mst_copy_finite) or of their codes (T float, `put` mst_code_run),
// from the dist vector, strip by strip of columns (tiles.h): each column's
// values below the diagonal put from the dist vector once, in its order, and
// tested; the strip's rows above the diagonal transposed, in square tiles,
// from the earlier columns of the matrix, which hold them.  Raises the
// non-finite error at the first column of the dist vector, in its order,
// that holds a value that is not finite.
template <class T, bool (*put)(T *, const double *, R_xlen_t),
          void (*transpose)(const T *const *, R_xlen_t, R_xlen_t, T *, R_xlen_t)>
void fill_from_dist(const double *pd, R_xlen_t n, T *w) {
  for (R_xlen_t c0 = 0; c0 < n; c0 += kStrip) {
    const R_xlen_t c1 = c0 + kStrip < n ? c0 + kStrip : n;
    // Rows above the strip: w(r, j) = w(j, r) for r < c0, a run of c1 - c0
    // values of column r, rows c0 .. c1-1.  In square tiles, so that the
    // runs read and the column pieces written both stay in the first-level
    // cache.
    for (R_xlen_t r0 = 0; r0 < c0; r0 += kStrip) {
      const R_xlen_t r1 = r0 + kStrip < c0 ? r0 + kStrip : c0;
      const T *run[kStrip];
      for (R_xlen_t r = r0; r < r1; ++r) run[r - r0] = w + c0 + r * n;
      transpose(run, r1 - r0, c1 - c0, w + r0 + c0 * n, n);
    }
    // The strip's own columns: the diagonal, the tested values of the dist
    // column below it, and that column's first values mirrored into the
    // later columns of the strip.
    for (R_xlen_t j = c0; j < c1; ++j) {
      T *col = w + j * n;
      col[j] = (T)R_PosInf;
      if (!put(col + j + 1, pd + dist_column(j, n), n - j - 1)) Rf_error(ZTAL_MSG_MST_NONFIN);
      for (R_xlen_t r = j + 1; r < c1; ++r) w[j + r * n] = col[r];
    }
  }
}

// The edge matrix of the k layers from the working matrix `w` (codes or
// doubles) where they are closed: column j of the strict upper triangle,
// rows 0 .. j-1, in order, a group at a time; a group without +Inf (no
// edge) is passed over at once.  The layers are edge-disjoint spanning
// trees: k(n-1) edges, each closed once in the strict upper triangle, where
// every other value is finite; m of them are written to po.
inline bool closed(float c) { return mst_closed_code(c); }
inline bool closed(double w) { return mst_closed(w); }
inline bool any_closed(const float *c) { return mst_any_closed16(c); }
inline bool any_closed(const double *w) { return mst_any_closed8(w); }

template <class T>
void edges_of_layers(const T *w, R_xlen_t N, R_xlen_t m, int *po) {
  const R_xlen_t group = 64 / sizeof(T);
  R_xlen_t t = 0;
  for (R_xlen_t j = 1; j < N; ++j) {
    const T *col = w + j * N;
    R_xlen_t i = 0;
    for (; i + group <= j; i += group) {
      if (!any_closed(col + i)) continue;
      for (R_xlen_t b = i; b < i + group; ++b) {
        if (closed(col[b]) && t < m) {
          po[t] = (int)b + 1;
          po[m + t] = (int)j + 1;
          ++t;
        }
      }
    }
    for (; i < j; ++i) {
      if (closed(col[i]) && t < m) {
        po[t] = (int)i + 1;
        po[m + t] = (int)j + 1;
        ++t;
      }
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
  const mst_exact_source src = {REAL_RO(dist), N, true};

  // The layers, over the weights' codes (4 n^2 bytes) where they suit the
  // input, otherwise over the weights (8 n^2 bytes).
  const mst_layers built = mst_build_layers_of(
      n, k, src, fill_from_dist<float, mst_code_run, mst_transpose_code_tile>,
      fill_from_dist<double, mst_copy_finite, mst_transpose_tile>);

  const R_xlen_t m = (R_xlen_t)k * (N - 1);
  if (m > 2147483647) Rf_error(ZTAL_MSG_MST_EDGES);

  SEXP out = PROTECT(Rf_allocMatrix(INTSXP, (int)m, 2));
  ++nprot;
  if (built.codes != NULL)
    edges_of_layers(built.codes, N, m, INTEGER(out));
  else
    edges_of_layers(built.w, N, m, INTEGER(out));

  UNPROTECT(nprot);
  return out;
}
