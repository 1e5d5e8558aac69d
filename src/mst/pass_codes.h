// The block loop of the vector passes over codes (codes.h), which
// pass_2lane.cpp, pass_avx.cpp and pass_avx512.cpp instantiate for their
// widths, as pass_blocks.h does for the passes over doubles, with the same
// selection in two steps (block minima, then a second look at the blocks
// that hold the smallest: see there), but with the block minima kept from
// one pass to the next instead of made anew by every pass:
//  - blocks are fixed, kBlock vertices each from vertex 0, and a block's
//    minima stay in their lanes, blk[j*G + i] for block j and lane i
//    (W::kGroup = G floats a block, the room that passes.h gives blk): the
//    smallest key among the block's vertices v with v % G == i;
//  - a key changes only where a pass lowers it, rarely after a layer's
//    first passes: the pass then lowers the lane's minimum too (W::settle);
//    and where a vertex joins the tree, its key leaves its block, whose
//    minima the next pass folds anew from the keys (refold(); `gone`);
//  - so the pass itself only compares each weight's code with its key's
//    (W::look), one comparison a group, and reads nothing else: half the
//    bytes of the doubles' pass, and none of its chains of minima.
// With two things more than the passes over doubles:
//  - a lane whose weight's code equals its key's and is odd is listed for
//    the caller, who decides it on the exact weights (mst_amb);
//  - the second look counts the keys coded m besides taking the highest
//    position among them (mst_pick), since the exact keys choose when more
//    than one key has an odd m.
//
// A file includes this header after defining MST_PASS_TARGET.
#ifndef ZTAL_MST_PASS_CODES_H
#define ZTAL_MST_PASS_CODES_H

#ifndef MST_PASS_TARGET
#error "define MST_PASS_TARGET before including pass_codes.h"
#endif

#include <R.h>  // R_PosInf

#include "../platform/prefetch.h"
#include "../platform/unroll.h"
#include "codes.h"
#include "passes.h"

namespace {

// How far ahead of the pass, in codes, the column is asked for: 6 KiB, where
// the passes over doubles ask for 4 KiB (pass_blocks.h).  A pass over codes
// does less work on a cache line, so the same wait on memory spans more of
// them; 4 KiB left it waiting about 5% longer at n = 4000 and 12000, 8 KiB
// gained no more.
const int kAheadCodes = 1536;

// Asks for the first kAheadCodes codes of the pass's column at once.
inline void ask_ahead_codes(const float *col, int lo, int hi) {
  const int end = lo + kAheadCodes < hi ? lo + kAheadCodes : hi;
  for (int q = lo; q < end; q += 16) prefetch(col + q);
}

// Lists vertex v and, where the list has a source, asks for the weight it
// needs.
inline void list_vertex(mst_amb *amb, int v) {
  amb->v[amb->count++] = v;
  if (amb->src) prefetch(mst_exact_at(*amb->src, v, amb->parent ? amb->parent[v] : amb->u));
}

// Lists the vertices v + i for the bits i of `lanes`.
inline void list_lanes(mst_amb *amb, int v, unsigned lanes) {
  for (; lanes != 0; lanes &= lanes - 1) list_vertex(amb, v + __builtin_ctz(lanes));
}

// Vertices lo .. hi-1 one at a time, after the last full group: strict
// relaxation by the codes (a NaN key fails every test), the block minima of
// G lanes lowered with the keys, equal odd codes listed.
template <int G>
inline void relax_rest_codes(const float *col, float *code, int *parent, float *blk, int lo,
                             int hi, int u, mst_amb *amb) {
  for (int v = lo; v < hi; ++v) {
    const float f = col[v];
    if (f < code[v]) {
      code[v] = f;
      parent[v] = u;
      float *lane = blk + (v / kBlock) * G + v % G;
      if (f < *lane) *lane = f;
    } else if (f == code[v] && mst_code_odd(f)) {
      list_vertex(amb, v);
    }
  }
}

// The smallest of the `count` codes at lb (+Inf for none below it).
inline float smallest_code(const float *lb, int count) {
  float m = R_PosInf;
  for (int q = 0; q < count; ++q)
    if (lb[q] < m) m = lb[q];
  return m;
}

// The second look at vertices lo .. hi-1 one at a time: the highest position
// among the keys coded m, and their number, added to *pick; with m odd
// (`odd`), the keys whose exact value is not read listed in pick->stale.
inline void pick_rest(const float *code, const int *parent, const float *pos, int lo, int hi,
                      float m, bool odd, mst_pick *pick) {
  for (int v = lo; v < hi; ++v) {
    if (code[v] == m) {
      ++pick->count;
      if (pos[v] > pick->at) pick->at = pos[v];
      if (odd && pick->known[v] != parent[v]) list_vertex(&pick->stale, v);
    }
  }
}

// A width's W, for a group of W::kGroup codes:
//   W::vec, W::mask     a vector of codes, and the lanes' bits
//   W::splat(x), W::load(p), W::store(p, a), W::min(a, b)
//   W::least(a)         the smallest lane of a
//   W::any_equal(p, m)  whether a lane of the group at p holds m
//   W::look(col, code, v)
//                       the group at v: f = column, k0 = key; the lanes
//                       where f <= k0 (false for a NaN key): those the
//                       weight may lower, rare after the first passes of a
//                       layer
//   W::settle(col, code, parent, v, u, amb, lanes)
//                       those lanes of the group at v: where f < k0, the key
//                       takes f, the parent u, and the block's minimum
//                       lanes[i] lowers to f; where f == k0 is odd, the
//                       vertex is listed in amb
//   W::any4(m)          whether any lane of the four masks m is set
//   W::raise(a, code + v, m, pos + v, &count)
//                       a raised lane by lane to the position where the key
//                       equals m; count increased by their number
//   W::raise_stale(a, code, parent, v, m, pos, &count, known, stale)
//                       the same for the group at v, the keys coded m with
//                       known[v] != parent[v] listed in stale
//   W::exact_lanes, W::no_exact()
//                       lane by lane, the smallest exact key met and the
//                       highest position holding it (doubles, exact), and a
//                       tail's; none yet: +Inf and -1
//   W::look_exact(code, exact, pos, lo, hi, m, &b)
//                       the keys coded m of lo .. hi-1 into b
//   W::highest_least(b) the highest position holding the smallest key of b

// The block minima of the group at v.
template <int G>
inline float *lanes_of(float *blk, int v) { return blk + (v / kBlock) * G; }

// A round of four groups at v; with `ahead`, the lines kAheadCodes codes
// further on asked for (the caller keeps them inside the column).
template <class W, bool ahead>
MST_PASS_TARGET __attribute__((always_inline)) inline void code_round(
    const float *col, float *code, int *parent, float *blk, int v, int u, mst_amb *amb) {
  const int g = W::kGroup;
  if (ahead) {
    ZTAL_UNROLL
    for (int q = 0; q < 4 * g; q += 16) prefetch(col + v + q + kAheadCodes);
  }
  const typename W::mask m[4] = {W::look(col, code, v), W::look(col, code, v + g),
                                 W::look(col, code, v + 2 * g), W::look(col, code, v + 3 * g)};
  if (W::any4(m)) {
    ZTAL_UNROLL
    for (int j = 0; j < 4; ++j)
      if (m[j]) W::settle(col, code, parent, v + j * g, u, amb, lanes_of<g>(blk, v + j * g));
  }
}

// Folds block j's minima anew from the keys of its vertices below hi (the
// others are tree vertices), a NaN key left out.
template <class W>
MST_PASS_TARGET void refold(const float *code, float *blk, int j, int hi) {
  const int v0 = j * kBlock, v1 = v0 + kBlock < hi ? v0 + kBlock : hi;
  typename W::vec b = W::splat(R_PosInf);
  int v = v0;
  for (; v + W::kGroup <= v1; v += W::kGroup) b = W::min(W::load(code + v), b);
  float *lanes = blk + j * W::kGroup;
  W::store(lanes, b);
  for (; v < v1; ++v)
    if (code[v] < lanes[v % W::kGroup]) lanes[v % W::kGroup] = code[v];
}

// The second look at vertices v .. hi-1, into *pick; the keys coded m
// whose exact value is not read listed too when m is odd.
template <class W>
MST_PASS_TARGET void code_select(const float *code, const int *parent, const float *pos, int v,
                                 int hi, float m, mst_pick *pick) {
  const bool odd = mst_code_odd(m);
  const typename W::vec mm = W::splat(m);
  typename W::vec a = W::splat(pick->at);
  int count = 0;
  if (odd) {
    for (; v + W::kGroup <= hi; v += W::kGroup)
      a = W::raise_stale(a, code, parent, v, mm, pos, &count, pick->known, &pick->stale);
  } else {
    for (; v + W::kGroup <= hi; v += W::kGroup) a = W::raise(a, code + v, mm, pos + v, &count);
  }
  float lp[W::kGroup];
  W::store(lp, a);
  for (int q = 0; q < W::kGroup; ++q)
    if (lp[q] > pick->at) pick->at = lp[q];
  pick->count += count;
  pick_rest(code, parent, pos, v, hi, m, odd, pick);
}

// The selection by exact keys among the keys coded m (mst_code_select_exact),
// over the blocks whose minimum is m and the vertices past the last whole
// block, in one look: each lane keeps the smallest exact key it has met and
// the highest position holding it; of the lanes, those with the smallest key
// give the highest position.
template <class W>
MST_PASS_TARGET float code_select_exact(const float *code, const double *exact,
                                        const float *pos, const float *blk, int from, int hi,
                                        float m) {
  typename W::exact_lanes b = W::no_exact();
  for (int j = from / kBlock; j * kBlock < hi; ++j) {
    if (!W::any_equal(blk + j * W::kGroup, m)) continue;
    const int v0 = j * kBlock > from ? j * kBlock : from;
    const int v1 = (j + 1) * kBlock < hi ? (j + 1) * kBlock : hi;
    W::look_exact(code, exact, pos, v0, v1, m, &b);
  }
  return W::highest_least(b);
}

// The tail of W::look_exact, one vertex at a time, into the smallest key *x
// and the highest position *p holding it.
inline void look_exact_rest(const float *code, const double *exact, const float *pos, int v,
                            int hi, float m, double *x, double *p) {
  for (; v < hi; ++v) {
    if (code[v] != m) continue;
    if (exact[v] < *x) {
      *x = exact[v];
      *p = pos[v];
    } else if (exact[v] == *x && pos[v] > *p) {
      *p = pos[v];
    }
  }
}

// Of `lanes` smallest keys x[q] and their highest positions p[q], and the
// tail's (*x, *p): the highest position holding the smallest key.
inline float highest_of_least(const double *x, const double *p, int lanes, double tx,
                              double tp) {
  for (int q = 0; q < lanes; ++q) {
    if (x[q] < tx) {
      tx = x[q];
      tp = p[q];
    } else if (x[q] == tx && p[q] > tp) {
      tp = p[q];
    }
  }
  return (float)tp;
}

template <class W>
MST_PASS_TARGET __attribute__((always_inline)) inline void code_block_pass(
    const float *col, float *code, int *parent, const float *pos, float *blk, int lo, int hi,
    int u, int gone, mst_amb *amb, mst_pick *pick) {
  const int g = W::kGroup, round = 4 * g;
  ask_ahead_codes(col, lo, hi);
  if (gone >= 0) refold<W>(code, blk, gone / kBlock, hi);
  // Rounds up to `ahead` ask for the lines kAheadCodes further on, which lie
  // inside the column; the later rounds' lines have been asked for.
  const int ahead = hi - kAheadCodes - round;
  amb->count = 0;
  int v = lo;
  for (; v + round <= hi; v += round) {
    if (v <= ahead)
      code_round<W, true>(col, code, parent, blk, v, u, amb);
    else
      code_round<W, false>(col, code, parent, blk, v, u, amb);
  }
  for (; v + g <= hi; v += g)
    if (W::look(col, code, v)) W::settle(col, code, parent, v, u, amb, lanes_of<g>(blk, v));
  relax_rest_codes<g>(col, code, parent, blk, v, hi, u, amb);
  // m, the smallest of the minima of the blocks the pass spans; the second
  // look at every one of them that holds it.
  const int j0 = lo / kBlock, j1 = (hi - 1) / kBlock;
  typename W::vec m0 = W::splat(R_PosInf), m1 = m0, m2 = m0, m3 = m0;
  int j = j0;
  for (; j + 3 <= j1; j += 4) {
    m0 = W::min(W::load(blk + j * g), m0);
    m1 = W::min(W::load(blk + (j + 1) * g), m1);
    m2 = W::min(W::load(blk + (j + 2) * g), m2);
    m3 = W::min(W::load(blk + (j + 3) * g), m3);
  }
  for (; j <= j1; ++j) m0 = W::min(W::load(blk + j * g), m0);
  const float m = W::least(W::min(W::min(m0, m1), W::min(m2, m3)));
  pick->m = m;
  pick->at = -1.0f;
  pick->count = 0;
  pick->stale.count = 0;
  for (j = j0; j <= j1; ++j) {
    if (!W::any_equal(blk + j * g, m)) continue;
    const int v0 = j * kBlock > lo ? j * kBlock : lo;
    const int v1 = (j + 1) * kBlock < hi ? (j + 1) * kBlock : hi;
    code_select<W>(code, parent, pos, v0, v1, m, pick);
  }
}

}  // namespace

#endif
