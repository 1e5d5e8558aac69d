// Pair loops shared by the two distance routines.  Each fills the dist
// vector `out` (length n(n-1)/2) for the observation matrix `x` and polls
// for an interrupt once per earlier observation, before its run of pairs.
#ifndef ZTAL_DISTANCE_KERNELS_H
#define ZTAL_DISTANCE_KERNELS_H

// Column-major x (coordinate k of observation r at r + k*n), plain step.
void dist_colmajor_plain(const double *x, int n, int d, double *out);
// Column-major x, fused step (std::fma).
void dist_colmajor_fused(const double *x, int n, int d, double *out);
// Row-major x (coordinate k of observation r at r*d + k), plain step.
void dist_rowmajor_plain(const double *x, int n, int d, double *out);
// Row-major x, fused step.
void dist_rowmajor_fused(const double *x, int n, int d, double *out);

#endif
