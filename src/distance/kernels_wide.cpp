#include "strict_fp.h"

#include <R_ext/Utils.h>  // R_CheckUserInterrupt
#include <Rinternals.h>   // R_xlen_t

#include "../platform/cpu_features.h"
#include "../platform/unroll.h"
#include "kernels.h"

// The plain step on 8-lane (AVX-512F) and 4-lane (AVX) double vectors, for
// column-major x.  The plain step only: this file must never contain a fused
// multiply-add.
//
// The baseline loop (kernels.cpp) runs one earlier observation against four
// partners at a time and is bound by the latency of its two addition chains.
// Here a block of six earlier observations i .. i+5 runs against a chunk of
// 32 (8-lane) or 8 (4-lane) common partners j at a time: for each coordinate
// k the chunk's coordinates x[j + k*n ..] are loaded once and used by all six
// observations, and 24 (or 12) independent vector sums hide the latency.
// Each lane of each sum is one pair and receives exactly the plain step in
// the order of k, so every value is bit for bit the pair rule's, and each is
// stored at its own pair's position in the dist vector.
//
// Blocks go in groups of up to eight (48 earlier observations), so that a
// chunk's coordinates, once read from memory, serve every block of the group
// from cache.  Polls: before a group starts, one poll for each of its
// observations, in order; each observation's pairs are all computed after its
// poll, and no poll falls inside the group's work, so no run of pairs is ever
// split by a poll.  The last rows, which make no full block, poll one at a
// time as in the baseline loop: n-1 polls in all, as there.

#ifdef ZTAL_X86_DISPATCH
#include <immintrin.h>

namespace {

constexpr int kRows = 6;       // earlier observations per block
constexpr int kWide512 = 32;   // partners per 8-lane chunk (4 vectors)
constexpr int kWide256 = 8;    // partners per 4-lane chunk (2 vectors)
constexpr int kGroup = 8;      // blocks per group of rows

// Observations xi[0..5] against the partners xj[0 .. 8*NV-1] (pointers to
// coordinate 0; coordinate k lies k*n further on).  o[a] receives the values
// of observation a with the partners, in partner order.
template <int NV>
__attribute__((target("avx512f"))) void chunk_avx512(const double *xi,
                                                     const double *xj,
                                                     R_xlen_t n, int d,
                                                     double *const *o) {
  __m512d s[kRows * NV];
  ZTAL_UNROLL
  for (int a = 0; a < kRows * NV; ++a) s[a] = _mm512_setzero_pd();
  for (int k = 0; k < d; ++k, xi += n, xj += n) {
    __m512d v[NV];
    ZTAL_UNROLL
    for (int q = 0; q < NV; ++q) v[q] = _mm512_loadu_pd(xj + 8 * q);
    ZTAL_UNROLL
    for (int a = 0; a < kRows; ++a) {
      const __m512d b = _mm512_set1_pd(xi[a]);
      ZTAL_UNROLL
      for (int q = 0; q < NV; ++q) {
        const __m512d t = _mm512_sub_pd(v[q], b);
        __m512d sq = _mm512_mul_pd(t, t);
        ZTAL_ROUNDED(sq);
        s[a * NV + q] = _mm512_add_pd(s[a * NV + q], sq);
      }
    }
  }
  ZTAL_UNROLL
  for (int a = 0; a < kRows; ++a) {
    ZTAL_UNROLL
    for (int q = 0; q < NV; ++q)
      _mm512_storeu_pd(o[a] + 8 * q,
                       _mm512_maskz_sqrt_pd((__mmask8)0xff, s[a * NV + q]));
  }
}

// The same on 4-lane vectors, partners xj[0 .. 4*NV-1].
template <int NV>
__attribute__((target("avx"))) void chunk_avx(const double *xi,
                                              const double *xj, R_xlen_t n,
                                              int d, double *const *o) {
  __m256d s[kRows * NV];
  ZTAL_UNROLL
  for (int a = 0; a < kRows * NV; ++a) s[a] = _mm256_setzero_pd();
  for (int k = 0; k < d; ++k, xi += n, xj += n) {
    __m256d v[NV];
    ZTAL_UNROLL
    for (int q = 0; q < NV; ++q) v[q] = _mm256_loadu_pd(xj + 4 * q);
    ZTAL_UNROLL
    for (int a = 0; a < kRows; ++a) {
      const __m256d b = _mm256_broadcast_sd(xi + a);
      ZTAL_UNROLL
      for (int q = 0; q < NV; ++q) {
        const __m256d t = _mm256_sub_pd(v[q], b);
        __m256d sq = _mm256_mul_pd(t, t);
        ZTAL_ROUNDED(sq);
        s[a * NV + q] = _mm256_add_pd(s[a * NV + q], sq);
      }
    }
  }
  ZTAL_UNROLL
  for (int a = 0; a < kRows; ++a) {
    ZTAL_UNROLL
    for (int q = 0; q < NV; ++q)
      _mm256_storeu_pd(o[a] + 4 * q, _mm256_sqrt_pd(s[a * NV + q]));
  }
}

// Observations i .. i+5 against the partners jb .. je-1, each observation's
// values stored from o[a] on; o[a] is advanced past them.  8-lane chunks
// (with avx512), then 4-lane chunks, then the last fewer than eight partners
// through the baseline row loop.
void block_span(const double *x, R_xlen_t n, int d, R_xlen_t i, R_xlen_t jb,
                R_xlen_t je, double **o, bool avx512) {
  R_xlen_t j = jb;
  if (avx512) {
    for (; j + kWide512 <= je; j += kWide512) {
      chunk_avx512<kWide512 / 8>(x + i, x + j, n, d, o);
      for (int a = 0; a < kRows; ++a) o[a] += kWide512;
    }
  }
  for (; j + kWide256 <= je; j += kWide256) {
    chunk_avx<kWide256 / 4>(x + i, x + j, n, d, o);
    for (int a = 0; a < kRows; ++a) o[a] += kWide256;
  }
  for (int a = 0; a < kRows; ++a) {
    row_colmajor_plain(x, n, d, i + a, j, je, o[a]);
    o[a] += je - j;
  }
}

// The whole dist vector.  Rows go in groups of up to eight blocks (48
// earlier observations).  Each block first takes its pairs within the group:
// those among its own six observations through the baseline row loop, those
// with the group's later blocks through block_span.  Then the partners after
// the group are common to all its blocks; they run chunk by chunk, each chunk
// for all blocks in turn, so that a chunk's coordinates are read from memory
// once per group and from cache by the other blocks.
void dist_blocks(const double *x, R_xlen_t n, int d, double *out, bool avx512) {
  R_xlen_t i = 0;
  double *row = out;  // position of the pair (i, i+1)
  while (n - 1 - i >= kRows) {
    R_xlen_t nb = (n - 1 - i) / kRows;
    if (nb > kGroup) nb = kGroup;
    const R_xlen_t e = i + nb * kRows;  // the group's rows are i .. e-1
    for (R_xlen_t r = i; r < e; ++r) R_CheckUserInterrupt();
    double *o[kGroup][kRows];  // o[b][a]: next position of row i + b*kRows + a
    for (R_xlen_t b = 0; b < nb; ++b) {
      const R_xlen_t bend = i + (b + 1) * kRows;
      for (int a = 0; a < kRows; ++a) {
        const R_xlen_t r = i + b * kRows + a;
        row_colmajor_plain(x, n, d, r, r + 1, bend, row);
        o[b][a] = row + (bend - r - 1);
        row += n - 1 - r;
      }
    }
    for (R_xlen_t b = 0; b + 1 < nb; ++b)
      block_span(x, n, d, i + b * kRows, i + (b + 1) * kRows, e, o[b], avx512);
    R_xlen_t j = e;
    if (avx512) {
      for (; j + kWide512 <= n; j += kWide512) {
        for (R_xlen_t b = 0; b < nb; ++b) {
          chunk_avx512<kWide512 / 8>(x + i + b * kRows, x + j, n, d, o[b]);
          for (int a = 0; a < kRows; ++a) o[b][a] += kWide512;
        }
      }
    }
    for (; j + kWide256 <= n; j += kWide256) {
      for (R_xlen_t b = 0; b < nb; ++b) {
        chunk_avx<kWide256 / 4>(x + i + b * kRows, x + j, n, d, o[b]);
        for (int a = 0; a < kRows; ++a) o[b][a] += kWide256;
      }
    }
    for (R_xlen_t b = 0; b < nb; ++b)
      block_span(x, n, d, i + b * kRows, j, n, o[b], avx512);
    i = e;
  }
  for (; i < n - 1; ++i) {
    R_CheckUserInterrupt();
    row_colmajor_plain(x, n, d, i, i + 1, n, row);
    row += n - 1 - i;
  }
}

}  // namespace
#endif

void dist_colmajor_plain_wide(const double *x, int n_, int d, double *out) {
#ifdef ZTAL_X86_DISPATCH
  const R_xlen_t n = n_;
  if (n - kRows >= kWide256 && cpu_check_pays_off((n - 1) * n / 2, d)) {
    const unsigned f = cpu_vector_features(true);
    if (f & CPU_AVX) {
      dist_blocks(x, n, d, out, (f & CPU_AVX512F) != 0);
      return;
    }
  }
#endif
  dist_colmajor_plain(x, n_, d, out);
}
