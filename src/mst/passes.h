// The relax-and-select passes of the layer builder (layers.cpp), one file
// per instruction set, as the distance kernels are, each over the working
// matrix of doubles and over that of codes (codes.h):
//   pass_positions.cpp  one candidate at a time, in position order
//   pass_2lane.cpp      2 doubles or 4 codes: the baseline SSE2 of x86-64, or
//                       NEON on arm64
//   pass_avx.cpp        4 doubles or 8 codes: AVX, chosen at run time on x86-64
//   pass_avx512.cpp     8 doubles or 16 codes: AVX-512F, chosen at run time on
//                       x86-64
// The vector passes share one block loop for each matrix (pass_blocks.h,
// pass_codes.h).  Every width makes the same decisions, bit for bit, over
// either matrix.
#ifndef ZTAL_MST_PASSES_H
#define ZTAL_MST_PASSES_H

#include "../platform/cpu_features.h"
#include "codes.h"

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
// ZTAL_MST_CODES and ZTAL_MST_DOUBLES, build switches for testing and timing
// only like ZTAL_MST_MAX_LANES, fix the working matrix (layers.h): codes for
// every input (mst_codes_suit() always yes, and no hand-over to doubles), or
// doubles for every input, so that the two builds can be held against each
// other on any input.
#if defined(ZTAL_MST_CODES) && defined(ZTAL_MST_DOUBLES)
#error "ZTAL_MST_CODES and ZTAL_MST_DOUBLES exclude each other"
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

// The same pass over a column of codes (codes.h), with the candidates'
// state by position: code[p] is the key of the vertex at position p as a
// code.  The codes decide what they can; a weight and a key with equal odd
// codes are compared exactly (the weight read from `src`, the key through
// `known`), and so are two keys with equal odd codes in the selection, so
// that the pass selects the position that mst_pass_positions selects on the
// doubles.  *best is the selected key's code.
void mst_code_pass_positions(const float *col, const int *cand, float *code, int *parent,
                             int l, int u, const mst_exact_source &src, mst_exact_keys *known,
                             float *best, int *at);

// Vertices in a block of a vector pass (pass_blocks.h): the second look
// reads about kBlock keys and the n / kBlock block minima, which balance
// near this size for the n where the vector passes run.  A pass over n
// vertices needs n / kBlock + 1 doubles of block minima.
const int kBlock = 256;
const int kCodeGroupMax = 16;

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

// A list of vertices whose weights may have to be read exactly.  Where `src`
// is given, each weight is asked for from memory as its vertex is listed,
// so that the reads overlap the rest of the pass: the weight of listed v is
// the one to `u`, or to parent[v] where `parent` is given.
struct mst_amb {
  int *v;     // the vertices listed
  int count;
  const mst_exact_source *src;
  int u;
  const int *parent;
};
struct mst_pick {
  float m;            // the smallest code of the pass (+Inf for none)
  float at;           // the highest position among the keys coded m, or -1
  int count;          // how many keys are coded m
  const int *known;   // the parents of the exact keys read, by vertex
  mst_amb stale;      // with m odd, the keys coded m not read for their parent
};

// The same pass over a column of codes (codes.h), on twice the lanes: 16
// with AVX-512F, 8 with AVX, 4 with SSE2 or NEON.  code[v] is v's key as a
// code (NaN for a tree vertex), pos[v] its position as a float (exact: n is
// below 2^24 wherever n^2 codes fit in memory).  The block minima blk (room
// for kCodeGroupMax floats a block) are kept from one pass to the next
// (pass_codes.h): +Inf at the start of a layer, when every key is +Inf, and
// `gone` the vertex that joined the tree in the step before (-1 for none).
// The codes decide every relaxation and selection but those between equal
// odd codes, which they leave to the caller (layers.cpp):
//   - a weight whose code is below the key's lowers the key: code[v] and
//     parent[v] = u are written;
//   - a weight whose code equals the key's and is odd may lower it or not:
//     v is listed in amb (amb->count of them), and nothing is written;
//   - the selection is the smallest code m and the highest position among
//     the keys coded m (pick->at, -1 when there is none), with their number
//     (pick->count).  When m is odd and more than one key has it, the exact
//     keys choose among them (mst_code_select_exact); for that the pass
//     lists in pick->stale the keys coded m whose exact value has not been
//     read while their parent stays (pick->known[v] != parent[v]:
//     mst_exact_keys), without asking for them: one key coded m, as is the
//     rule on continuous data, needs no read.
// amb and pick->stale have room for hi - lo vertices each.
//
// And the selection among the keys coded m, an odd code, of a code pass over
// from .. hi-1 with block minima blk, by their exact values exact[v] (read
// for every key coded m): the highest position among the smallest.  One
// function per width, as the passes.
#ifdef MST_PASS_VECTOR
void mst_code_pass4(const float *col, float *code, int *parent, const float *pos, float *blk,
                    int lo, int hi, int u, int gone, mst_amb *amb, mst_pick *pick);
float mst_code_select_exact4(const float *code, const double *exact, const float *pos,
                             const float *blk, int from, int hi, float m);
#endif
#ifdef MST_PASS_AVX
void mst_code_pass8(const float *col, float *code, int *parent, const float *pos, float *blk,
                    int lo, int hi, int u, int gone, mst_amb *amb, mst_pick *pick);
float mst_code_select_exact8(const float *code, const double *exact, const float *pos,
                             const float *blk, int from, int hi, float m);
#endif
#ifdef MST_PASS_AVX512
void mst_code_pass16(const float *col, float *code, int *parent, const float *pos, float *blk,
                     int lo, int hi, int u, int gone, mst_amb *amb, mst_pick *pick);
float mst_code_select_exact16(const float *code, const double *exact, const float *pos,
                              const float *blk, int from, int hi, float m);
#endif

#endif
