#include <R.h>
#include <Rinternals.h>

#include "../distance/cpu_features.h"
#include "layers.h"

#ifdef ZTAL_X86_DISPATCH
#include <immintrin.h>
#endif

// Prefetch hint for the column read of the relax-and-select pass.  It only
// asks for a cache line early; it changes no value and no decision.
#if defined(__GNUC__) || defined(__clang__)
#define MST_PREFETCH(addr) __builtin_prefetch(addr)
#else
#define MST_PREFETCH(addr) ((void)(addr))
#endif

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

// One plain pass over positions p .. l-1, continuing the selection (*best,
// *at) of the positions before p, with the weights requested ahead.
inline void plain_pass(const double *col, const int *cand, double *key,
                       int *parent, int p, int l, int u, double *best, int *at) {
  const int ahead = l - p < kPrefetchAhead ? l - p : kPrefetchAhead;
  for (int q = p; q < p + ahead; ++q) MST_PREFETCH(col + cand[q]);
  for (const int lead_end = l - ahead; p < lead_end; ++p) {
    MST_PREFETCH(col + cand[p + ahead]);
    relax_and_select(p, col[cand[p]], u, key, parent, best, at);
  }
  for (; p < l; ++p) relax_and_select(p, col[cand[p]], u, key, parent, best, at);
}

#ifdef ZTAL_X86_DISPATCH
// Builds of this size or more ask the processor for 8-lane vectors; below
// it the CPUID call would cost more than it can save.
const int kWideMin = 64;

// The pass on 8-lane vectors (AVX-512F): lane q of the running selection
// takes the positions p with p mod 8 = q, the weights come in by one gather
// of eight candidates' rows of the column, and a lane relaxes exactly as the
// plain pass does (strictly: only where the key is greater than the weight).
// Each lane keeps its smallest key and, on an equal key, moves on to the
// later position; the lanes are then merged so that a smaller key wins and
// an equal key wins only with a higher position, and the positions past the
// last full group of eight continue that selection one by one.  So the
// selected position is the plain pass's: the highest position among those
// that hold the smallest key.
__attribute__((target("avx512f"))) void wide_pass(const double *col,
                                                  const int *cand, double *key,
                                                  int *parent, int l, int u,
                                                  double *best_out, int *at_out) {
  __m512d best = _mm512_set1_pd(R_PosInf);
  __m512i at = _mm512_set1_epi64(-1);
  __m512i pos = _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i eight = _mm512_set1_epi64(8);
  // The weights of the positions kPrefetchAhead further on are requested
  // while a group is done, as in the plain pass.
  const int ahead = l < kPrefetchAhead ? l : kPrefetchAhead;
  for (int q = 0; q < ahead; ++q) MST_PREFETCH(col + cand[q]);
  int p = 0;
  for (; p + 8 <= l; p += 8) {
    if (p + ahead + 8 <= l) {
      const int *c = cand + p + ahead;
      MST_PREFETCH(col + c[0]);
      MST_PREFETCH(col + c[1]);
      MST_PREFETCH(col + c[2]);
      MST_PREFETCH(col + c[3]);
      MST_PREFETCH(col + c[4]);
      MST_PREFETCH(col + c[5]);
      MST_PREFETCH(col + c[6]);
      MST_PREFETCH(col + c[7]);
    }
    const __m256i cv = _mm256_loadu_si256((const __m256i *)(cand + p));
    const __m512d wt = _mm512_i32gather_pd(cv, col, 8);
    __m512d kp = _mm512_loadu_pd(key + p);
    const __mmask8 lower = _mm512_cmp_pd_mask(kp, wt, _CMP_GT_OQ);
    if (lower) {
      kp = _mm512_mask_mov_pd(kp, lower, wt);
      _mm512_mask_storeu_pd(key + p, lower, wt);
      for (unsigned bits = lower; bits != 0; bits &= bits - 1)
        parent[p + __builtin_ctz(bits)] = u;
    }
    const __mmask8 take = _mm512_cmp_pd_mask(kp, best, _CMP_LE_OQ);
    best = _mm512_mask_mov_pd(best, take, kp);
    at = _mm512_mask_mov_epi64(at, take, pos);
    pos = _mm512_add_epi64(pos, eight);
  }
  double lane_best[8];
  long long lane_at[8];
  _mm512_storeu_pd(lane_best, best);
  _mm512_storeu_si512((void *)lane_at, at);
  double b = R_PosInf;
  int a = -1;
  for (int q = 0; q < 8; ++q) {
    if (lane_at[q] < 0) continue;  // a lane that met no position
    if (lane_best[q] < b || (lane_best[q] == b && lane_at[q] > a)) {
      b = lane_best[q];
      a = (int)lane_at[q];
    }
  }
  for (; p < l; ++p) relax_and_select(p, col[cand[p]], u, key, parent, &b, &a);
  *best_out = b;
  *at_out = a;
}
#endif

}  // namespace

// Prim's method over a dense matrix, one layer after another, all from start
// vertex n-1.  Ties are settled by fixed rules so that one input always gives
// the same trees:
//  - relaxation is strict: an equal weight keeps the earlier parent;
//  - selection takes the highest candidate *position* among equal keys;
//  - a joining candidate's position is filled by moving the last one in, so
//    positions stop following vertex numbers after the first such move.
// Edges of a layer are closed only when the layer is complete.
void mst_build_layers(int n_, int k, double *w, unsigned char *mask) {
  const R_xlen_t n = n_;
  double *key = (double *)R_alloc(n, sizeof(double));
  int *cand = (int *)R_alloc(n, sizeof(int));
  int *parent = (int *)R_alloc(n, sizeof(int));
  int *step_vertex = (int *)R_alloc(n, sizeof(int));
  int *step_parent = (int *)R_alloc(n, sizeof(int));

#ifdef ZTAL_X86_DISPATCH
  const bool wide = n_ >= kWideMin && (cpu_vector_features(true) & CPU_AVX512F) != 0;
#endif

  const int start = n_ - 1;
  for (int layer = 0; layer < k; ++layer) {
    R_CheckUserInterrupt();

    const double *start_col = w + (R_xlen_t)start * n;
    for (int p = 0; p < start; ++p) {
      cand[p] = p;
      key[p] = start_col[p];
      parent[p] = start;
    }

    int l = start;  // live candidates at positions 0 .. l-1
    int u = start;  // newest tree vertex
    for (int s = 0;; ++s) {
      // One fused pass over positions 0 .. l-1: relax each candidate
      // against u's column, then keep the running minimum, an equal key at
      // a later position taking over.
      const double *col = w + (R_xlen_t)u * n;
      double best = R_PosInf;
      int at = -1;
#ifdef ZTAL_X86_DISPATCH
      if (wide && l >= 16)
        wide_pass(col, cand, key, parent, l, u, &best, &at);
      else
#endif
        plain_pass(col, cand, key, parent, 0, l, u, &best, &at);
      if (at < 0 || !R_finite(best))
        Rf_error("The graph constructor could not produce `k` complete "
                 "edge-disjoint MST layers; set a smaller `k` or supply your "
                 "own graph explicitly.");

      u = cand[at];
      step_vertex[s] = u;
      step_parent[s] = parent[at];

      --l;
      cand[at] = cand[l];
      key[at] = key[l];
      parent[at] = parent[l];
      if (l == 0) break;
    }

    // Retire the finished layer's edges.
    for (int s = 0; s < start; ++s) {
      const R_xlen_t a = step_vertex[s], b = step_parent[s];
      mask[b + a * n] = 1;
      mask[a + b * n] = 1;
      w[b + a * n] = R_PosInf;
      w[a + b * n] = R_PosInf;
    }
  }
}
