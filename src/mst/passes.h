// The relax-and-select passes of the layer builder (layers.cpp), one file
// per instruction set, as the distance kernels are:
//   pass_positions.cpp  one candidate at a time, in position order
//   pass_2lane.cpp      2 lanes: the baseline SSE2 of x86-64, or NEON on arm64
//   pass_avx.cpp        4 lanes: AVX, chosen at run time on x86-64
//   pass_avx512.cpp     8 lanes: AVX-512F, chosen at run time on x86-64
// The vector passes share one block loop (pass_blocks.h).  Every width makes
// the same decisions, bit for bit.
#ifndef ZTAL_MST_PASSES_H
#define ZTAL_MST_PASSES_H

#include "../platform/cpu_features.h"

// A vertex that has joined the current layer's tree keeps a NaN key in the
// vector passes, which every ordered comparison rejects.  A compiler told to
// assume that no NaN occurs could reorder those comparisons and let tree
// vertices be relaxed or selected again.
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "zTal must not be compiled with -ffinite-math-only: its layer builder relies on NaN comparisons"
#endif

// Width of the pass.  The pass runs on the widest vectors the processor
// offers: 8 lanes with AVX-512F, 4 with AVX (both chosen at run time on
// x86-64, see platform/cpu_features.h), 2 with the baseline SSE2 of x86-64 or
// the NEON of arm64, and one vertex at a time elsewhere.
//
// ZTAL_MST_MAX_LANES (8, 4, 2 or 1), a build switch for testing and timing
// only (never set by the package's Makevars; PKG_CPPFLAGS=-DZTAL_MST_MAX_LANES=4
// at install), caps the width, so that a processor with AVX-512 can run the
// narrower passes too.  ZTAL_PORTABLE_KERNELS caps it at 1.
#if defined(ZTAL_PORTABLE_KERNELS)
#define MST_MAX_LANES 1
#elif defined(ZTAL_MST_MAX_LANES)
#define MST_MAX_LANES ZTAL_MST_MAX_LANES
#else
#define MST_MAX_LANES 8
#endif
#if MST_MAX_LANES != 1 && MST_MAX_LANES != 2 && MST_MAX_LANES != 4 && MST_MAX_LANES != 8
#error "ZTAL_MST_MAX_LANES must be 1, 2, 4 or 8"
#endif

#if defined(ZTAL_X86_DISPATCH) && MST_MAX_LANES >= 4
#define MST_PASS_AVX 1
#if MST_MAX_LANES >= 8
#define MST_PASS_AVX512 1
#endif
#endif
#if MST_MAX_LANES >= 2 && (defined(__GNUC__) || defined(__clang__)) && defined(__SSE2__)
#define MST_PASS_SSE2 1
#elif MST_MAX_LANES >= 2 && (defined(__GNUC__) || defined(__clang__)) && \
    defined(__aarch64__) && defined(__ARM_NEON)
#define MST_PASS_NEON 1
#endif
#if defined(MST_PASS_SSE2) || defined(MST_PASS_NEON)
#define MST_PASS_VECTOR 1
#endif

// One pass over the candidates in position order (pass_positions.cpp):
// cand[p] is the vertex at position p, key[p] and parent[p] its key and the
// tree vertex that gave it, for the live positions 0 .. l-1.  Each key is
// relaxed strictly against the weight col[cand[p]] to the newest tree vertex
// u, and the smallest key, the highest position among equal ones, is
// selected into *best and *at, which the caller starts at +Inf and -1.
void mst_pass_positions(const double *col, const int *cand, double *key, int *parent, int l,
                        int u, double *best, int *at);

// Vertices in a block of a vector pass (pass_blocks.h): the second look
// reads about kBlock keys and the n / kBlock block minima, which balance
// near this size for the n where the vector passes run.  A pass over n
// vertices needs n / kBlock + 1 doubles of block minima.
const int kBlock = 256;

// One vector pass over the vertices lo .. hi-1 (lo a multiple of the lanes)
// with the candidates' state in vertex order (see build_by_vertex in
// layers.cpp): key[v] NaN for a tree vertex, parent[v], pos[v] v's position
// as a double (-1 for a tree vertex); col the newest vertex u's column and
// blk the scratch of the block minima.  Relaxes strictly, then returns the
// smallest key in *b_out and the highest position holding it in *bp_out
// (-1 when there is none): the candidate that mst_pass_positions selects.
#ifdef MST_PASS_VECTOR
void mst_pass2(const double *col, double *key, int *parent, const double *pos, double *blk,
               int lo, int hi, int u, double *b_out, double *bp_out);
#endif
#ifdef MST_PASS_AVX
void mst_pass4(const double *col, double *key, int *parent, const double *pos, double *blk,
               int lo, int hi, int u, double *b_out, double *bp_out);
#endif
#ifdef MST_PASS_AVX512
void mst_pass8(const double *col, double *key, int *parent, const double *pos, double *blk,
               int lo, int hi, int u, double *b_out, double *bp_out);
#endif

#endif
