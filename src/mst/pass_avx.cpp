// The layer passes on AVX, chosen at run time: 4 doubles or 8 codes a
// vector.
#include "passes.h"

#ifdef MST_PASS_AVX
#include <immintrin.h>

// The macro comes before the two headers because their templates expand it. Its attribute applies
// to single functions, so nothing outside the marked functions is compiled for AVX by it.
#define MST_PASS_TARGET __attribute__((target("avx")))
#include "pass_blocks.h"
#include "pass_codes.h"

namespace {

// The base class takes Lanes4 as its own parameter so that its lower_round can call Lanes4::lower
// for the four groups of a round, 16 vertices in all.
struct Lanes4 : Rounds<Lanes4> {
  typedef __m256d vec;
  static const int kGroup = 4;

  MST_PASS_TARGET static vec splat(double x) { return _mm256_set1_pd(x); }
  MST_PASS_TARGET static void store(double *p, vec a) { _mm256_storeu_pd(p, a); }
  // Operand order matters: where either value is NaN the result is b, so the value that must
  // survive goes second.
  MST_PASS_TARGET static vec min(vec a, vec b) { return _mm256_min_pd(a, b); }

  // The group's keys as lowered go to k, stored whole where a lane is lowered.
  MST_PASS_TARGET static int look(const double *col, const double *key, int v, vec *k,
                                  vec *b) {
    // The loads are unaligned because v counts up from an arbitrary lo.
    const __m256d w = _mm256_loadu_pd(col + v);
    const __m256d k0 = _mm256_loadu_pd(key + v);
    *k = _mm256_min_pd(w, k0);
    *b = _mm256_min_pd(*k, *b);
    // Bit i stands for vertex v + i. With w = 3, k0 = 5 and b = 4 the lane gets k = 3, b = 3 and
    // its bit set. With a NaN key, k stays NaN, b is kept and the bit is clear.
    return _mm256_movemask_pd(_mm256_cmp_pd(w, k0, _CMP_LT_OQ));
  }

  MST_PASS_TARGET static void lower(double *key, int *parent, int v, int lowered, vec k,
                                    int u) {
    if (lowered) {
      // Storing all four lanes is harmless to the others, since k holds their old keys. Parents
      // have no such merged vector and are written bit by bit: lowered = 0101 in binary writes
      // parent[v], then parent[v + 2].
      _mm256_storeu_pd(key + v, k);
      for (unsigned bits = (unsigned)lowered; bits != 0; bits &= bits - 1)
        parent[v + __builtin_ctz(bits)] = u;
    }
  }

  MST_PASS_TARGET static vec raise(vec a, const double *key, vec m, const double *pos) {
    const __m256d e = _mm256_cmp_pd(_mm256_loadu_pd(key), m, _CMP_EQ_OQ);
    if (!_mm256_movemask_pd(e)) return a;
    // The blend puts a itself in the lanes that do not match, so the maximum leaves them alone. A
    // matching lane with a = 7 and position 5 stays 7; with position 9 it becomes 9.
    return _mm256_max_pd(a, _mm256_blendv_pd(a, _mm256_loadu_pd(pos), e));
  }
};

// Eight codes a group.  An odd code differs from itself with its last bit
// cleared, a normal float again (codes are never subnormal), so that the
// test needs no integer vectors, which AVX lacks.
struct Codes8 {
  typedef __m256 vec;
  typedef unsigned mask;
  static const int kGroup = 8;

  MST_PASS_TARGET static vec splat(float x) { return _mm256_set1_ps(x); }
  MST_PASS_TARGET static void store(float *p, vec a) { _mm256_storeu_ps(p, a); }
  MST_PASS_TARGET static vec load(const float *p) { return _mm256_loadu_ps(p); }
  MST_PASS_TARGET static float least(vec a) {
    float t[8];
    _mm256_storeu_ps(t, a);
    return smallest_code(t, 8);
  }
  MST_PASS_TARGET static bool any_equal(const float *p, float m) {
    return _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(p), _mm256_set1_ps(m), _CMP_EQ_OQ)) != 0;
  }
  MST_PASS_TARGET static vec min(vec a, vec b) { return _mm256_min_ps(a, b); }

  // Less-or-equal, unlike the exact pass: a tie must be flagged too, because settle may have to
  // list it. A NaN on either side leaves the bit clear.
  MST_PASS_TARGET static mask look(const float *col, const float *code, int v) {
    return (unsigned)_mm256_movemask_ps(
        _mm256_cmp_ps(_mm256_loadu_ps(col + v), _mm256_loadu_ps(code + v), _CMP_LE_OQ));
  }

  MST_PASS_TARGET static bool any4(const mask *m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }

  // The group's keys as lowered, stored whole (min(f, k0) is k0 where f does
  // not lower it, NaN included), and the block's minima with them (a lane's
  // minimum is at most the keys that stay).
  MST_PASS_TARGET static void settle(const float *col, float *code, int *parent, int v, int u,
                                     mst_amb *amb, float *lanes) {
    const __m256 f = _mm256_loadu_ps(col + v);
    // k0 must stay the codes from before the store below. The tie test at the end compares with
    // it, and codes read again after the store would make every lowered lane look tied.
    const __m256 k0 = _mm256_loadu_ps(code + v);
    const unsigned lowered = (unsigned)_mm256_movemask_ps(_mm256_cmp_ps(f, k0, _CMP_LT_OQ));
    if (lowered) {
      const __m256 k = _mm256_min_ps(f, k0);
      _mm256_storeu_ps(code + v, k);
      _mm256_storeu_ps(lanes, _mm256_min_ps(k, _mm256_loadu_ps(lanes)));
      for (unsigned bits = lowered; bits != 0; bits &= bits - 1)
        parent[v + __builtin_ctz(bits)] = u;
    }
    // For example, 1.0f has the bits 0x3F800000 and equals its masked self, while the next float,
    // 0x3F800001, masks to 1.0f and so tests as odd.
    const __m256 even = _mm256_and_ps(f, _mm256_castsi256_ps(_mm256_set1_epi32(~1)));
    // Only lanes that tie on an odd code are listed. A tie on an even code changes nothing, so the
    // earlier parent stays.
    list_lanes(amb, v, (unsigned)_mm256_movemask_ps(_mm256_and_ps(
                           _mm256_cmp_ps(f, k0, _CMP_EQ_OQ), _mm256_cmp_ps(f, even, _CMP_NEQ_OQ))));
  }

  MST_PASS_TARGET static vec raise(vec a, const float *code, vec m, const float *pos,
                                   int *count) {
    const __m256 e = _mm256_cmp_ps(_mm256_loadu_ps(code), m, _CMP_EQ_OQ);
    const int bits = _mm256_movemask_ps(e);
    // Without a match both a and *count stay as they are; the count adds up over calls, so its
    // start value is the caller's to set.
    if (!bits) return a;
    *count += __builtin_popcount((unsigned)bits);
    return _mm256_max_ps(a, _mm256_blendv_ps(a, _mm256_loadu_ps(pos), e));
  }

  // The parents are compared four at a time, on SSE2's integer vectors.
  MST_PASS_TARGET static vec raise_stale(vec a, const float *code, const int *parent, int v,
                                         vec m, const float *pos, int *count, const int *known,
                                         mst_amb *stale) {
    // Unlike raise, this takes the arrays' bases and v, since the listing needs the vertex index.
    const __m256 e = _mm256_cmp_ps(_mm256_loadu_ps(code + v), m, _CMP_EQ_OQ);
    const int bits = _mm256_movemask_ps(e);
    if (!bits) return a;
    *count += __builtin_popcount((unsigned)bits);
    // The second comparison is shifted by 4 so that bit i means vertex v + i, as in bits.
    const int same =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(
            _mm_loadu_si128((const __m128i *)(known + v)),
            _mm_loadu_si128((const __m128i *)(parent + v))))) |
        (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(
             _mm_loadu_si128((const __m128i *)(known + v + 4)),
             _mm_loadu_si128((const __m128i *)(parent + v + 4)))))
         << 4);
    // With bits = 00110001 and same = 11101111, only bit 4 is left, and vertex v + 4 is listed.
    // Listed lanes still count and still raise the position below.
    list_lanes(stale, v, (unsigned)(bits & ~same));
    return _mm256_max_ps(a, _mm256_blendv_ps(a, _mm256_loadu_ps(pos + v), e));
  }

  // Four 32-bit lanes of a comparison widened to the four 64-bit lanes of
  // the exact keys, by moving bits only.
  MST_PASS_TARGET static __m256d widen(__m128 e) {
    // Pairing each lane with itself gives 64-bit lanes that are all ones or all zeros, as the
    // bitwise ands in look_half need: lanes 0 and 1 fill the lower half, 2 and 3 the upper.
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_castps_pd(_mm_unpacklo_ps(e, e))),
                                _mm_castps_pd(_mm_unpackhi_ps(e, e)), 1);
  }

  struct exact_lanes {
    // x0 and p0 serve lanes 0 to 3 of a group, x1 and p1 lanes 4 to 7. Each p lane holds the
    // highest position met with the exact key in its x lane.
    __m256d x0, x1, p0, p1;
    double tx, tp;
  };
  MST_PASS_TARGET static exact_lanes no_exact() {
    exact_lanes b;
    // An exact key of +Inf ties with this start value instead of lowering it, and its position
    // then still beats -1.
    b.x0 = b.x1 = _mm256_set1_pd(R_PosInf);
    b.p0 = b.p1 = _mm256_set1_pd(-1.0);
    b.tx = R_PosInf;
    b.tp = -1.0;
    return b;
  }
  // Four lanes of the keys coded m (e, widened) into x and p.
  MST_PASS_TARGET static void look_half(__m256d e, const double *exact, const float *pos,
                                        __m256d *x, __m256d *p) {
    const __m256d ex = _mm256_loadu_pd(exact);
    const __m256d pp = _mm256_cvtps_pd(_mm_loadu_ps(pos));
    // Both comparisons must use the old *x, before it is replaced below. From x = 2.5 and p = 3, a
    // key of 2.5 at position 9 gives p = 9, while a key of 2.0 at position 1 gives x = 2.0 and p =
    // 1: a smaller key takes its position even when that is lower.
    const __m256d lt = _mm256_and_pd(e, _mm256_cmp_pd(ex, *x, _CMP_LT_OQ));
    const __m256d eq = _mm256_and_pd(e, _mm256_cmp_pd(ex, *x, _CMP_EQ_OQ));
    *x = _mm256_blendv_pd(*x, ex, lt);
    *p = _mm256_blendv_pd(_mm256_blendv_pd(*p, pp, lt), _mm256_max_pd(*p, pp), eq);
  }
  MST_PASS_TARGET static void look_exact(const float *code, const double *exact,
                                         const float *pos, int v, int hi, float m,
                                         exact_lanes *b) {
    const __m256 mm = _mm256_set1_ps(m);
    for (; v + 8 <= hi; v += 8) {
      const __m256 e = _mm256_cmp_ps(_mm256_loadu_ps(code + v), mm, _CMP_EQ_OQ);
      // Exact keys and positions are read only for groups with a matching code.
      if (!_mm256_movemask_ps(e)) continue;
      look_half(widen(_mm256_castps256_ps128(e)), exact + v, pos + v, &b->x0, &b->p0);
      look_half(widen(_mm256_extractf128_ps(e, 1)), exact + v + 4, pos + v + 4, &b->x1, &b->p1);
    }
    // v has advanced past the whole groups, so at most seven vertices are left here, with their
    // own result in tx and tp.
    look_exact_rest(code, exact, pos, v, hi, m, &b->tx, &b->tp);
  }
  MST_PASS_TARGET static float highest_least(const exact_lanes &b) {
    // Until here no lane has been compared with another. The stores keep x[i] and p[i] paired, and
    // a lane that never matched still holds +Inf and -1.
    double x[8], p[8];
    _mm256_storeu_pd(x, b.x0);
    _mm256_storeu_pd(x + 4, b.x1);
    _mm256_storeu_pd(p, b.p0);
    _mm256_storeu_pd(p + 4, b.p1);
    return highest_of_least(x, p, 8, b.tx, b.tp);
  }
};

}  // namespace

MST_PASS_TARGET void mst_code_pass8(const float *col, float *code, int *parent,
                                    const float *pos, float *blk, int lo, int hi, int u,
                                    int gone, mst_amb *amb, mst_pick *pick) {
  code_block_pass<Codes8>(col, code, parent, pos, blk, lo, hi, u, gone, amb, pick);
}

MST_PASS_TARGET float mst_code_select_exact8(const float *code, const double *exact,
                                             const float *pos, const float *blk, int from,
                                             int hi, float m) {
  return code_select_exact<Codes8>(code, exact, pos, blk, from, hi, m);
}

// blk needs room for one minimum per whole block of lo .. hi-1. A remainder of 23 vertices is done
// as one round of 16, one group of 4 and 3 single vertices. An empty span gives +Inf in *b_out and
// -1 in *bp_out.
MST_PASS_TARGET void mst_pass4(const double *col, double *key, int *parent, const double *pos,
                               double *blk, int lo, int hi, int u, double *b_out,
                               double *bp_out) {
  block_pass<Lanes4>(col, key, parent, pos, blk, lo, hi, u, b_out, bp_out);
}

#endif
