#include "../platform/prefetch.h"
#include "passes.h"

// The pass that takes one candidate at a time, in position order, for
// processors (or builds) without a vector pass.  It gathers the weights
// through cand, but it visits only the live candidates.

namespace {

// How many candidate positions ahead the pass asks for the weight it will
// read.  Each pass reads a column that was last touched a whole layer ago and
// is therefore in main memory; its reads follow candidate positions, not
// addresses, so the hardware prefetcher alone leaves the pass waiting on
// memory.  About a hundred positions cover the memory latency at the pass's
// pace of a few nanoseconds per position.
const int kPrefetchAhead = 128;

// One position of the pass: relax its key against the weight `wt` to the
// newest tree vertex u (strictly: an equal weight keeps the earlier parent),
// then let it take the selection when its key is at most the smallest so far
// (so an equal key at a later position wins).
inline void relax_and_select(int p, double wt, int u, double *key, int *parent,
                             double *best, int *at) {
  double kp = key[p];
  if (kp > wt) {
    kp = wt;
    key[p] = wt;
    parent[p] = u;
  }
  if (kp <= *best) {
    *best = kp;
    *at = p;
  }
}

}  // namespace

void mst_pass_positions(const double *col, const int *cand, double *key, int *parent, int l,
                        int u, double *best, int *at) {
  int p = 0;
  const int ahead = l < kPrefetchAhead ? l : kPrefetchAhead;
  for (int q = 0; q < ahead; ++q) prefetch(col + cand[q]);
  for (const int lead_end = l - ahead; p < lead_end; ++p) {
    prefetch(col + cand[p + ahead]);
    relax_and_select(p, col[cand[p]], u, key, parent, best, at);
  }
  for (; p < l; ++p) relax_and_select(p, col[cand[p]], u, key, parent, best, at);
}

namespace {

// One position of the pass over codes, as relax_and_select on the doubles:
// the codes decide, but where a weight's code equals the key's and is odd
// (read both exactly), and where an odd code equals the smallest so far
// (read both keys exactly); an equal key at a later position wins.
inline void relax_and_select_code(int p, float f, int u, const int *cand, float *code,
                                  int *parent, const mst_exact_source &src,
                                  mst_exact_keys *known, float *best, int *at) {
  const int v = cand[p];
  float c = code[p];
  if (f <= c) {
    if (f < c) {
      c = f;
      code[p] = f;
      parent[p] = u;
    } else if (mst_code_odd(f)) {
      const double w = *mst_exact_at(src, v, u);
      ++known->reads;
      if (w < mst_exact_key(src, known, v, parent[p])) {
        parent[p] = u;
        known->key[v] = w;
        known->parent[v] = u;
      }
    }
  }
  if (c <= *best &&
      !(c == *best && mst_code_odd(c) &&
        mst_exact_key(src, known, v, parent[p]) > mst_exact_key(src, known, cand[*at], parent[*at]))) {
    *best = c;
    *at = p;
  }
}

}  // namespace

void mst_code_pass_positions(const float *col, const int *cand, float *code, int *parent,
                             int l, int u, const mst_exact_source &src, mst_exact_keys *known,
                             float *best, int *at) {
  float b = *best;
  int a = *at;
  int p = 0;
  const int ahead = l < kPrefetchAhead ? l : kPrefetchAhead;
  for (int q = 0; q < ahead; ++q) prefetch(col + cand[q]);
  for (const int lead_end = l - ahead; p < lead_end; ++p) {
    prefetch(col + cand[p + ahead]);
    relax_and_select_code(p, col[cand[p]], u, cand, code, parent, src, known, &b, &a);
  }
  for (; p < l; ++p) relax_and_select_code(p, col[cand[p]], u, cand, code, parent, src, known, &b, &a);
  *best = b;
  *at = a;
}
