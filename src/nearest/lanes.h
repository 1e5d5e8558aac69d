// Widths of the nearest-neighbour kernel's distance blocks (kernels.cpp,
// kernels_wide.cpp).
//
// The blocks run on the widest double vectors the processor offers: 8 lanes
// with AVX-512F, 4 with AVX (both chosen at run time on x86-64, see
// platform/cpu_features.h), 2 with the baseline SSE2 of x86-64 or the NEON
// of arm64, one pair at a time elsewhere.  Every lane performs exactly the
// scalar step, so every width gives the same bits.
//
// ZTAL_NEAREST_MAX_LANES (8, 4, 2 or 1), a build switch for testing and
// timing only (never set by the package's Makevars;
// PKG_CPPFLAGS=-DZTAL_NEAREST_MAX_LANES=2 at install), caps the width, so
// that a processor with AVX-512 runs the narrower blocks too.
// ZTAL_PORTABLE_KERNELS caps it at 1.
#ifndef ZTAL_NEAREST_LANES_H
#define ZTAL_NEAREST_LANES_H

#include "../platform/cpu_features.h"

#if defined(ZTAL_PORTABLE_KERNELS)
#define NEAREST_MAX_LANES 1
#elif defined(ZTAL_NEAREST_MAX_LANES)
#define NEAREST_MAX_LANES ZTAL_NEAREST_MAX_LANES
#else
#define NEAREST_MAX_LANES 8
#endif
#if NEAREST_MAX_LANES != 1 && NEAREST_MAX_LANES != 2 && NEAREST_MAX_LANES != 4 && \
    NEAREST_MAX_LANES != 8
#error "ZTAL_NEAREST_MAX_LANES must be 1, 2, 4 or 8"
#endif

#if defined(ZTAL_X86_DISPATCH) && NEAREST_MAX_LANES >= 4
#define NEAREST_AVX 1
#if NEAREST_MAX_LANES >= 8
#define NEAREST_AVX512 1
#endif
#endif
// Two-lane vectors through the GNU vector extension: SSE2 on x86-64, NEON
// on arm64.
#if NEAREST_MAX_LANES >= 2 && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__SSE2__) || (defined(__aarch64__) && defined(__ARM_NEON)))
#define NEAREST_V2D 1
#endif

// The wide blocks (kernels_wide.cpp): as nearest_block() (nearest.h) for
// the partners jb .. jb+w-1, w a multiple of the width; each sets the mask
// bits of those partners and leaves the others alone.
void nearest_block_avx512(const double *x, R_xlen_t n, int d, const double *qc, int qs,
                          const int *act, int nq, int jb, int w, const double *thr, double *out,
                          int stride, unsigned long long *mask);
void nearest_block_avx(const double *x, R_xlen_t n, int d, const double *qc, int qs,
                       const int *act, int nq, int jb, int w, const double *thr, double *out,
                       int stride, unsigned long long *mask);
void nearest_box_bounds_avx512(const double *qc, int qs, int nq, int d, const double *lo,
                               const double *hi, double *out);
void nearest_box_bounds_avx(const double *qc, int qs, int nq, int d, const double *lo,
                            const double *hi, double *out);

#endif
