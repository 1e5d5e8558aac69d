// Pair loops shared by the two distance routines.  Each whole-matrix loop
// fills the dist vector `out` (length n(n-1)/2) for the observation matrix
// `x` and polls for an interrupt once per earlier observation, before that
// observation's run of pairs is computed.  Every loop computes each pair by
// the same rule (s = 0; for k in order: t = x(j,k) - x(i,k); s = s + t*t, the
// fused loops s = fma(t, t, s); value sqrt(s)), so all loops of one step give
// identical bits; they differ only in how many pairs run side by side.
#ifndef ZTAL_DISTANCE_KERNELS_H
#define ZTAL_DISTANCE_KERNELS_H

#include <Rinternals.h>  // R_xlen_t

// True when a call that computes `pairs` distances over d coordinates has
// enough work (2^19 pair-coordinates, a tenth of a millisecond or more with
// the baseline loops) that asking the processor for its vector instructions
// (platform/cpu_features.h) is lost in it.
inline bool cpu_check_pays_off(R_xlen_t pairs, int d) {
  return (double)pairs * (double)d >= 524288.0;
}

// --- kernels.cpp: the plain step on every processor ------------------------

// Column-major x (coordinate k of observation r at r + k*n), plain step:
// groups of four partners on two-lane vectors.
void dist_colmajor_plain(const double *x, int n, int d, double *out);
// Row-major x (coordinate k of observation r at r*d + k), plain step: groups
// of four partners with four scalar sums.
void dist_rowmajor_plain(const double *x, int n, int d, double *out);

// One earlier observation i of column-major x against the partners
// j = jb .. je-1 (i < jb), stored at out[0 .. je-jb-1]: groups of four on
// two-lane vectors, then single pairs.  Polls nothing.
void row_colmajor_plain(const double *x, R_xlen_t n, int d, R_xlen_t i,
                        R_xlen_t jb, R_xlen_t je, double *out);

// --- kernels_wide.cpp: the plain step, widest vectors the processor has ----

// Column-major x, plain step.  Where the processor has 8- or 4-lane double
// vectors, blocks of six earlier observations share every load of their
// common partners; elsewhere, and for small inputs, dist_colmajor_plain.
void dist_colmajor_plain_wide(const double *x, int n, int d, double *out);

// --- kernels_fused.cpp: the fused step --------------------------------------

// Column-major x, fused step.  With a fused multiply-add instruction: groups
// of eight partners on two-lane vectors; otherwise groups of four with
// std::fma.
void dist_colmajor_fused(const double *x, int n, int d, double *out);
// Row-major x, fused step.  With a fused multiply-add instruction: groups of
// eight partners with eight scalar sums; otherwise groups of four.
void dist_rowmajor_fused(const double *x, int n, int d, double *out);

#endif
