// What the vector passes (pass_2lane.cpp, pass_avx.cpp, pass_avx512.cpp)
// share: asking for the column ahead, the vertices past the last whole
// group, the second look of the selection, and the block loop itself.
//
// A file includes this header after defining MST_PASS_TARGET, the target
// attribute of its instruction set (empty for the baseline), which the block
// loop takes on, so that its width's operations are inlined into it.
#ifndef ZTAL_MST_PASS_BLOCKS_H
#define ZTAL_MST_PASS_BLOCKS_H

#ifndef MST_PASS_TARGET
#error "define MST_PASS_TARGET before including pass_blocks.h"
#endif

#include <R.h>  // R_PosInf

#include "../platform/prefetch.h"
#include "../platform/unroll.h"
#include "passes.h"

// The selection is the smallest key, and among equal keys the highest
// position.  A vector pass takes it in two steps:
//  1. While it relaxes, each lane keeps only the smallest key it has met,
//     min(min(w, key), b): a chain that waits on one minimum per group and on
//     nothing else, so that the work of a group overlaps the reading of the
//     next ones.  A NaN key never enters (x86's minimum returns its second
//     operand when the comparison fails; NEON's is a compare and select).
//     The lanes' minima are folded into one at the end of every block of
//     kBlock vertices, blk[j] for the j-th block, and once more for the
//     vertices past the last whole block.
//  2. m, the smallest of these, is the smallest key of the pass; one more
//     look at the keys just written (in cache now) takes the highest position
//     among the keys equal to m, reading a position only where a key
//     matches.  A key equal to m lies only in a block whose minimum is m, so
//     the look reads those blocks alone: one block on untied weights, more
//     where many candidates tie.
// That is the candidate the one-at-a-time pass over positions selects.  When
// m is +Inf (every candidate cut off) the look finds the highest position
// among the infinite keys, as that pass does, and the layer fails either way;
// a span without candidates leaves m = +Inf and no position (-1).

namespace {

// How far ahead of the pass, in doubles, the column is asked for.  A pass
// reads a column that was last touched about a layer ago and is in main
// memory; the hardware's own prefetch does not run far enough ahead of a
// loop with this much work per cache line, nor across 4 KiB boundaries.
// 512 doubles (64 cache lines, 4 KiB) in flight keep a memory latency of a
// few hundred nanoseconds covered at the pace of the 8-lane pass; 256 left
// it waiting (about 10% slower per layer at n = 4000 and 12000), 1024 gained
// nothing more.
const int kAhead = 512;

// Asks for the first kAhead doubles of the pass's column at once, so that
// the whole of that stretch is on its way before the first group waits for
// it, and returns the last index worth asking for later: the requests made
// ahead of the pass stop at the column's end instead of fetching the start
// of the next column in memory, which the pass does not read.
inline int ask_ahead(const double *col, int lo, int hi) {
  const int end = lo + kAhead < hi ? lo + kAhead : hi;
  for (int q = lo; q < end; q += 8) prefetch(col + q);
  return hi - 1;
}

// The index to ask for while the group at v is done.
inline int ahead_of(int v, int last) { return v + kAhead < last ? v + kAhead : last; }

// Vertices lo .. hi-1 one at a time, after a vector pass's last full group:
// strict relaxation (a weight equal to the key keeps the earlier parent; a
// NaN key fails the test), then the running minimum m, which a NaN key
// does not enter either.
inline double relax_rest(const double *col, double *key, int *parent, int lo, int hi,
                         int u, double m) {
  for (int v = lo; v < hi; ++v) {
    double kv = key[v];
    const double w = col[v];
    if (w < kv) {
      kv = w;
      key[v] = w;
      parent[v] = u;
    }
    if (kv < m) m = kv;
  }
  return m;
}

// The smallest of `count` minima and m.
inline double smallest(const double *lb, int count, double m) {
  for (int q = 0; q < count; ++q)
    if (lb[q] < m) m = lb[q];
  return m;
}

// The highest of `count` lane positions and `at`.
inline double highest(const double *lp, int count, double at) {
  for (int q = 0; q < count; ++q)
    if (lp[q] > at) at = lp[q];
  return at;
}

// The second look at vertices lo .. hi-1 one at a time, after the last full
// group: the highest position among the keys equal to m, or `at` if higher.
inline double highest_rest(const double *key, const double *pos, int lo, int hi, double m,
                           double at) {
  for (int v = lo; v < hi; ++v)
    if (key[v] == m && pos[v] > at) at = pos[v];
  return at;
}

// The look at one stretch of vertices lo .. hi-1, one function per width:
// the highest position among the keys equal to m, or `at` if higher.
typedef double (*select_fn)(const double *key, const double *pos, int lo, int hi, double m,
                            double at);

// The end of a vector pass: m, the smallest of the block minima blk[0 ..
// nb-1] (blocks from lo on) and of `rest`, the minimum of the vertices end ..
// hi-1 past the last whole block; then the second look, by `select`, at
// every block and at the rest whose minimum is m.
template <select_fn select>
inline void second_look(const double *key, const double *pos, const double *blk, int nb,
                        double rest, int lo, int end, int hi, double *b_out,
                        double *bp_out) {
  const double m = smallest(blk, nb, rest);
  double at = -1.0;
  for (int j = 0; j < nb; ++j)
    if (blk[j] == m) at = select(key, pos, lo + j * kBlock, lo + (j + 1) * kBlock, m, at);
  if (rest == m) at = select(key, pos, end, hi, m, at);
  *b_out = m;
  *bp_out = at;
}

// The vector pass of one width is the block loop below over W, which gives
// the width's group of lanes:
//   W::vec, W::kGroup   a vector, and the vertices in a group (its lanes)
//   W::splat(x), W::store(p, a), W::min(a, b)
//                       x in every lane; a stored at p; the lanes' minima
//   W::look(col, key, v, &k, b)
//                       the group at v: w = column, k0 = key; b = min(min(w,
//                       k0), b); returns the lanes whose key w lowers (w <
//                       k0, false for a NaN key) and leaves in k what
//                       W::lower stores
//   W::lower(key, parent, v, lowered, k, u)
//                       the lowered lanes take w as their key and u as
//                       their parent
//   W::lower_round(key, parent, v, lowered, k, u)
//                       W::lower for the four groups of a round (from
//                       Rounds<W>, unless the width stores them together)
//   W::raise(a, key + v, m, pos + v)
//                       a, raised lane by lane to the position of the group
//                       at v where its key equals m
// A round is four groups side by side, each with its own running minima
// b[0 .. 3], so that the chains overlap, with the column asked for ahead of
// them; the stores are branched around when no lane of the round is
// lowered, as is the rule after the first passes of a layer.  The pass:
//   for each whole block j:  b = +Inf;  its rounds;  blk[j] = least(b)
//   the rest: b = +Inf;  its rounds, its groups, and vertices one at a time;
//             rest = least(b)
//   m = min(blk, rest);  the second look at every block (and the rest)
//       whose minimum is m

// What a width's W takes from here: the four groups of a round lowered one
// after the other.
template <class W>
struct Rounds {
  template <class Lowered, class Vec>
  MST_PASS_TARGET __attribute__((always_inline)) static void lower_round(
      double *key, int *parent, int v, const Lowered *lowered, const Vec *k, int u) {
    ZTAL_UNROLL
    for (int j = 0; j < 4; ++j) W::lower(key, parent, v + j * W::kGroup, lowered[j], k[j], u);
  }
};

template <class W>
MST_PASS_TARGET __attribute__((always_inline)) inline void pass_round(
    const double *col, double *key, int *parent, int v, int last, int u, typename W::vec *b) {
  const int g = W::kGroup;
  ZTAL_UNROLL
  for (int q = 0; q < 4 * g; q += 8) prefetch(col + ahead_of(v + q, last));
  typename W::vec k[4];
  const decltype(W::look(col, key, v, k, b)) m[4] = {
      W::look(col, key, v, &k[0], b), W::look(col, key, v + g, &k[1], b + 1),
      W::look(col, key, v + 2 * g, &k[2], b + 2), W::look(col, key, v + 3 * g, &k[3], b + 3)};
  if (m[0] | m[1] | m[2] | m[3]) W::lower_round(key, parent, v, m, k, u);
}

// The smallest of the four running minima b.
template <class W>
MST_PASS_TARGET inline double pass_least(const typename W::vec *b) {
  double t[W::kGroup];
  W::store(t, W::min(W::min(b[0], b[1]), W::min(b[2], b[3])));
  return smallest(t, W::kGroup, R_PosInf);
}

// The second look at vertices v .. hi-1: the highest position among the
// keys equal to m, or `at` if higher.
template <class W>
MST_PASS_TARGET double pass_select(const double *key, const double *pos, int v, int hi,
                                   double m, double at) {
  const typename W::vec mm = W::splat(m);
  typename W::vec a = W::splat(at);
  for (; v + W::kGroup <= hi; v += W::kGroup) a = W::raise(a, key + v, mm, pos + v);
  double lp[W::kGroup];
  W::store(lp, a);
  return highest_rest(key, pos, v, hi, m, highest(lp, W::kGroup, at));
}

template <class W>
MST_PASS_TARGET __attribute__((always_inline)) inline void block_pass(
    const double *col, double *key, int *parent, const double *pos, double *blk, int lo,
    int hi, int u, double *b_out, double *bp_out) {
  const int round = 4 * W::kGroup;
  const int last = ask_ahead(col, lo, hi);
  typename W::vec b[4];
  int v = lo, nb = 0;
  for (; v + kBlock <= hi; v += kBlock) {
    b[0] = b[1] = b[2] = b[3] = W::splat(R_PosInf);
    for (int r = v; r < v + kBlock; r += round) pass_round<W>(col, key, parent, r, last, u, b);
    blk[nb++] = pass_least<W>(b);
  }
  const int end = v;
  b[0] = b[1] = b[2] = b[3] = W::splat(R_PosInf);
  for (; v + round <= hi; v += round) pass_round<W>(col, key, parent, v, last, u, b);
  for (; v + W::kGroup <= hi; v += W::kGroup) {
    typename W::vec k0;
    const auto m0 = W::look(col, key, v, &k0, b);
    W::lower(key, parent, v, m0, k0, u);
  }
  const double rest = relax_rest(col, key, parent, v, hi, u, pass_least<W>(b));
  second_look<pass_select<W>>(key, pos, blk, nb, rest, lo, end, hi, b_out, bp_out);
}

}  // namespace

#endif
