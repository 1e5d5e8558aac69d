// The layer builder alone, and its reading floor, for bench/bench-layers.R.
// Not part of the package: bench-layers.R writes a file that counts the
// weights each layer over codes reads (MST_LAYER_READS, defined there before
// the include), includes the package's src/mst/layers.cpp, the page advice of
// the checkout's src/platform/page_advice.h and then this one, and builds
// it, with the passes' own files beside it, with R CMD SHLIB once per width
// cap (-DZTAL_MST_MAX_LANES=8, 4, 2, 1), so that every pass the processor can
// run is timed in one R process.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>

// The vectors of the floor's reads (the builder itself includes none now).
#if defined(MST_PASS_AVX)
#include <immintrin.h>
#endif
#if defined(MST_PASS_SSE2)
#include <emmintrin.h>
#elif defined(MST_PASS_NEON)
#include <arm_neon.h>
#endif

namespace {

double probe_now() {
  struct timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// Huge pages for a large block before its first touch, as the package does
// for its scratch (sized from the system's page, src/platform/page_advice.h);
// without them every column read would miss the TLB.
void probe_advise(void *p, size_t bytes) {
  uintptr_t b, e;
  if (whole_units((uintptr_t)p, (uintptr_t)p + bytes, system_page_sizes().huge, &b, &e))
    advise_huge_range(b, e);
}

// One column read front to back on the vectors of the pass's width; the
// sums only keep the loads alive.
#if defined(MST_PASS_AVX512)
__attribute__((target("avx512f"))) double read_column(const double *c, int n) {
  __m512d s0 = _mm512_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    s0 = _mm512_add_pd(s0, _mm512_loadu_pd(c + i));
    s1 = _mm512_add_pd(s1, _mm512_loadu_pd(c + i + 8));
    s2 = _mm512_add_pd(s2, _mm512_loadu_pd(c + i + 16));
    s3 = _mm512_add_pd(s3, _mm512_loadu_pd(c + i + 24));
  }
  double t[8], s = 0;
  _mm512_storeu_pd(t, _mm512_add_pd(_mm512_add_pd(s0, s1), _mm512_add_pd(s2, s3)));
  for (int q = 0; q < 8; ++q) s += t[q];
  for (; i < n; ++i) s += c[i];
  return s;
}
#elif defined(MST_PASS_AVX)
__attribute__((target("avx"))) double read_column(const double *c, int n) {
  __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    s0 = _mm256_add_pd(s0, _mm256_loadu_pd(c + i));
    s1 = _mm256_add_pd(s1, _mm256_loadu_pd(c + i + 4));
    s2 = _mm256_add_pd(s2, _mm256_loadu_pd(c + i + 8));
    s3 = _mm256_add_pd(s3, _mm256_loadu_pd(c + i + 12));
  }
  double t[4], s = 0;
  _mm256_storeu_pd(t, _mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3)));
  for (int q = 0; q < 4; ++q) s += t[q];
  for (; i < n; ++i) s += c[i];
  return s;
}
#elif defined(MST_PASS_SSE2)
double read_column(const double *c, int n) {
  __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    s0 = _mm_add_pd(s0, _mm_loadu_pd(c + i));
    s1 = _mm_add_pd(s1, _mm_loadu_pd(c + i + 2));
    s2 = _mm_add_pd(s2, _mm_loadu_pd(c + i + 4));
    s3 = _mm_add_pd(s3, _mm_loadu_pd(c + i + 6));
  }
  double t[2], s = 0;
  _mm_storeu_pd(t, _mm_add_pd(_mm_add_pd(s0, s1), _mm_add_pd(s2, s3)));
  s = t[0] + t[1];
  for (; i < n; ++i) s += c[i];
  return s;
}
#elif defined(MST_PASS_NEON)
double read_column(const double *c, int n) {
  float64x2_t s0 = vdupq_n_f64(0), s1 = s0, s2 = s0, s3 = s0;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    s0 = vaddq_f64(s0, vld1q_f64(c + i));
    s1 = vaddq_f64(s1, vld1q_f64(c + i + 2));
    s2 = vaddq_f64(s2, vld1q_f64(c + i + 4));
    s3 = vaddq_f64(s3, vld1q_f64(c + i + 6));
  }
  float64x2_t t = vaddq_f64(vaddq_f64(s0, s1), vaddq_f64(s2, s3));
  double s = vgetq_lane_f64(t, 0) + vgetq_lane_f64(t, 1);
  for (; i < n; ++i) s += c[i];
  return s;
}
#else
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-vectorize")))
#endif
double read_column(const double *c, int n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += c[i];
    s1 += c[i + 1];
    s2 += c[i + 2];
    s3 += c[i + 3];
  }
  for (; i < n; ++i) s0 += c[i];
  return (s0 + s1) + (s2 + s3);
}
#endif

// One column of codes read front to back, on the vectors of the code pass of
// the same width (twice the lanes).
#if defined(MST_PASS_AVX512)
__attribute__((target("avx512f"))) double read_column_codes(const float *c, int n) {
  __m512 s0 = _mm512_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    s0 = _mm512_add_ps(s0, _mm512_loadu_ps(c + i));
    s1 = _mm512_add_ps(s1, _mm512_loadu_ps(c + i + 16));
    s2 = _mm512_add_ps(s2, _mm512_loadu_ps(c + i + 32));
    s3 = _mm512_add_ps(s3, _mm512_loadu_ps(c + i + 48));
  }
  float t[16];
  double s = 0;
  _mm512_storeu_ps(t, _mm512_add_ps(_mm512_add_ps(s0, s1), _mm512_add_ps(s2, s3)));
  for (int q = 0; q < 16; ++q) s += t[q];
  for (; i < n; ++i) s += c[i];
  return s;
}
#elif defined(MST_PASS_AVX)
__attribute__((target("avx"))) double read_column_codes(const float *c, int n) {
  __m256 s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    s0 = _mm256_add_ps(s0, _mm256_loadu_ps(c + i));
    s1 = _mm256_add_ps(s1, _mm256_loadu_ps(c + i + 8));
    s2 = _mm256_add_ps(s2, _mm256_loadu_ps(c + i + 16));
    s3 = _mm256_add_ps(s3, _mm256_loadu_ps(c + i + 24));
  }
  float t[8];
  double s = 0;
  _mm256_storeu_ps(t, _mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3)));
  for (int q = 0; q < 8; ++q) s += t[q];
  for (; i < n; ++i) s += c[i];
  return s;
}
#elif defined(MST_PASS_SSE2)
double read_column_codes(const float *c, int n) {
  __m128 s0 = _mm_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    s0 = _mm_add_ps(s0, _mm_loadu_ps(c + i));
    s1 = _mm_add_ps(s1, _mm_loadu_ps(c + i + 4));
    s2 = _mm_add_ps(s2, _mm_loadu_ps(c + i + 8));
    s3 = _mm_add_ps(s3, _mm_loadu_ps(c + i + 12));
  }
  float t[4];
  double s = 0;
  _mm_storeu_ps(t, _mm_add_ps(_mm_add_ps(s0, s1), _mm_add_ps(s2, s3)));
  for (int q = 0; q < 4; ++q) s += t[q];
  for (; i < n; ++i) s += c[i];
  return s;
}
#elif defined(MST_PASS_NEON)
double read_column_codes(const float *c, int n) {
  float32x4_t s0 = vdupq_n_f32(0), s1 = s0, s2 = s0, s3 = s0;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    s0 = vaddq_f32(s0, vld1q_f32(c + i));
    s1 = vaddq_f32(s1, vld1q_f32(c + i + 4));
    s2 = vaddq_f32(s2, vld1q_f32(c + i + 8));
    s3 = vaddq_f32(s3, vld1q_f32(c + i + 12));
  }
  double s = vaddvq_f32(vaddq_f32(vaddq_f32(s0, s1), vaddq_f32(s2, s3)));
  for (; i < n; ++i) s += c[i];
  return s;
}
#else
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-vectorize")))
#endif
double read_column_codes(const float *c, int n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += c[i];
    s1 += c[i + 1];
    s2 += c[i + 2];
    s3 += c[i + 3];
  }
  for (; i < n; ++i) s0 += c[i];
  return (s0 + s1) + (s2 + s3);
}
#endif

}  // namespace

extern "C" {

// The lanes of the pass that mst_build_layers runs at this n (0: a builder
// from before the width switch).
#if defined(MST_MAX_LANES)
SEXP probe_lanes(SEXP n) { return Rf_ScalarInteger(pass_lanes(Rf_asInteger(n))); }
#else
SEXP probe_lanes(SEXP n) { return Rf_ScalarInteger(0 * Rf_asInteger(n)); }
#endif

// A double or raw vector of `len` elements in huge pages, zero-filled.
SEXP probe_alloc(SEXP len, SEXP raw) {
  const R_xlen_t m = (R_xlen_t)Rf_asReal(len);
  SEXP v = PROTECT(Rf_allocVector(Rf_asLogical(raw) ? RAWSXP : REALSXP, m));
  void *p = Rf_asLogical(raw) ? (void *)RAW(v) : (void *)REAL(v);
  const size_t bytes = (size_t)m * (Rf_asLogical(raw) ? 1 : sizeof(double));
  probe_advise(p, bytes);
  std::memset(p, 0, bytes);
  UNPROTECT(1);
  return v;
}

// Fills the n-by-n working matrix `w` with the Euclidean distances of the
// n points (x[i], y[i]), +Inf on the diagonal.
SEXP probe_fill(SEXP w_, SEXP x_, SEXP y_) {
  const R_xlen_t n = XLENGTH(x_);
  const double *x = REAL(x_), *y = REAL(y_);
  double *w = REAL(w_);
  for (R_xlen_t j = 0; j < n; ++j) {
    double *c = w + j * n;
    for (R_xlen_t i = 0; i < n; ++i) {
      const double dx = x[i] - x[j], dy = y[i] - y[j];
      c[i] = i == j ? R_PosInf : std::sqrt(dx * dx + dy * dy);
    }
  }
  return R_NilValue;
}

}  // extern "C"

namespace {

// mst_build_layers with the edge mask of the builders that keep one, without
// it for those that read the layers' edges from the working matrix, and with
// `polled` for those that can take over from a build over codes.
// (The last argument ranks the forms: a builder that takes `polled` would
// take the mask as a flag too.)
template <class Build>
auto build_layers(Build build, int n, int k, double *w, unsigned char *mask, long)
    -> decltype(build(n, k, w, mask)) {
  return build(n, k, w, mask);
}
template <class Build>
auto build_layers(Build build, int n, int k, double *w, unsigned char *, long)
    -> decltype(build(n, k, w)) {
  return build(n, k, w);
}
template <class Build>
auto build_layers(Build build, int n, int k, double *w, unsigned char *, int)
    -> decltype(build(n, k, w, false)) {
  return build(n, k, w, false);
}

}  // namespace

extern "C" {

// Seconds that mst_build_layers takes for k layers over a fresh copy of the
// working matrix `w` (copied into `work`, mask cleared, neither timed).
SEXP probe_layers(SEXP w_, SEXP work_, SEXP mask_, SEXP k_) {
  const R_xlen_t len = XLENGTH(w_);
  int n = 0;
  while ((R_xlen_t)(n + 1) * (n + 1) <= len) ++n;
  std::memcpy(REAL(work_), REAL(w_), (size_t)len * sizeof(double));
  std::memset(RAW(mask_), 0, (size_t)len);
  const double t0 = probe_now();
  build_layers(mst_build_layers, n, Rf_asInteger(k_), REAL(work_), RAW(mask_), 0);
  return Rf_ScalarReal(probe_now() - t0);
}

// Seconds to read the n columns of `w` in the order `order` (0-based column
// numbers), each front to back, as a layer reads them.
SEXP probe_floor(SEXP w_, SEXP order_) {
  const int n = (int)XLENGTH(order_);
  const int *order = INTEGER(order_);
  const double *w = REAL(w_);
  double s = 0;
  const double t0 = probe_now();
  for (int j = 0; j < n; ++j) s += read_column(w + (R_xlen_t)order[j] * n, n);
  const double t = probe_now() - t0;
  return Rf_ScalarReal(s == 0.5 ? -t : t);  // s is used, never 0.5
}

// The same reading, but each column's address waits for the sum of the
// column before it, as a pass's column waits for the selection of the pass
// before: the processor cannot start a column before the last one is read.
SEXP probe_floor_chained(SEXP w_, SEXP order_) {
  const int n = (int)XLENGTH(order_);
  const int *order = INTEGER(order_);
  const double *w = REAL(w_);
  double s = 0;
  const double t0 = probe_now();
  for (int j = 0; j < n; ++j) {
    const int c = order[j] + (s == 0.5 ? 1 : 0);  // s is never 0.5
    s += read_column(w + (R_xlen_t)c * n, n);
  }
  const double t = probe_now() - t0;
  return Rf_ScalarReal(s == 0.5 ? -t : t);
}

// Reads the whole of `v` (to push the working matrix out of the caches
// between timings).
SEXP probe_flush(SEXP v) {
  const double s = read_column(REAL(v), (int)XLENGTH(v));
  return Rf_ScalarLogical(s == 0.5);
}

}  // extern "C"

// The builder over codes (src/mst/codes.h), where the sources have it.
#ifdef ZTAL_MST_CODES_H
extern "C" {

// Seconds that mst_build_layers_coded takes for k layers over the codes of
// the symmetric working matrix `w` (coded into `work`, a raw vector of 4 n^2
// bytes, not timed), reading the exact weights from `w` itself; -1 when it
// hands over to doubles.  The weights read per layer are in probe_reads().
SEXP probe_layers_codes(SEXP w_, SEXP work_, SEXP k_) {
  const R_xlen_t len = XLENGTH(w_);
  int n = 0;
  while ((R_xlen_t)(n + 1) * (n + 1) <= len) ++n;
  float *c = (float *)RAW(work_);
  mst_code_run(c, REAL(w_), len);
  for (R_xlen_t i = 0; i < n; ++i) c[i + i * n] = (float)R_PosInf;
  const mst_exact_source src = {REAL(w_), (R_xlen_t)n, false};
  probe_read_count = 0;
  const double t0 = probe_now();
  const bool done = mst_build_layers_coded(n, Rf_asInteger(k_), c, src);
  const double t = probe_now() - t0;
  return Rf_ScalarReal(done ? t : -1.0);
}

// The weights that each layer of the last build over codes read, cumulated.
SEXP probe_reads(void) {
  SEXP out = PROTECT(Rf_allocVector(REALSXP, probe_read_count));
  for (int i = 0; i < probe_read_count; ++i) REAL(out)[i] = probe_read_layers[i];
  UNPROTECT(1);
  return out;
}

// Seconds to read the n columns of n codes in the order `order`, as a layer
// over codes reads them: the floor of that layer.
SEXP probe_floor_codes(SEXP work_, SEXP order_) {
  const int n = (int)XLENGTH(order_);
  const int *order = INTEGER(order_);
  const float *c = (const float *)RAW(work_);
  double s = 0;
  const double t0 = probe_now();
  for (int j = 0; j < n; ++j) s += read_column_codes(c + (R_xlen_t)order[j] * n, n);
  const double t = probe_now() - t0;
  return Rf_ScalarReal(s == 0.5 ? -t : t);
}

// The same reading, each column's address waiting for the sum of the column
// before it, as a layer's next column waits for the selection of the pass
// before: the floor of a layer that cannot overlap one column with the next.
SEXP probe_floor_codes_chained(SEXP work_, SEXP order_) {
  const int n = (int)XLENGTH(order_);
  const int *order = INTEGER(order_);
  const float *c = (const float *)RAW(work_);
  double s = 0;
  const double t0 = probe_now();
  for (int j = 0; j < n; ++j) {
    const int col = order[j] + (s == 0.5 ? 1 : 0);  // s is never 0.5
    s += read_column_codes(c + (R_xlen_t)col * n, n);
  }
  const double t = probe_now() - t0;
  return Rf_ScalarReal(s == 0.5 ? -t : t);
}

}  // extern "C"
#endif
