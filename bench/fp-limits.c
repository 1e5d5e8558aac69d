/* Arithmetic limits of this processor for the distance loops, measured with
 * operands in registers: the latency of one addition (and one fused
 * multiply-add) on a dependency chain, and the time per lane of the plain
 * step (subtract, multiply, add) and of the fused step (subtract, fused
 * multiply-add) when twelve independent chains keep every unit busy, on
 * scalars and on 2-, 4- and 8-lane double vectors.  Built by bench-dist.R with
 * R CMD SHLIB; x86-64 with GCC or Clang only (NA elsewhere). */
#include <R.h>
#include <Rinternals.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define X86 1
#include <immintrin.h>

/* Twelve chains s0..s11 of one step each per round; T is a scratch register
 * reused by every chain (renaming keeps the chains independent). */
#define CH12(STEP) STEP("%[s0]") STEP("%[s1]") STEP("%[s2]") STEP("%[s3]") \
  STEP("%[s4]") STEP("%[s5]") STEP("%[s6]") STEP("%[s7]") STEP("%[s8]")    \
  STEP("%[s9]") STEP("%[s10]") STEP("%[s11]")
#define OPS12(C) [s0] "+" C(s[0]), [s1] "+" C(s[1]), [s2] "+" C(s[2]),      \
  [s3] "+" C(s[3]), [s4] "+" C(s[4]), [s5] "+" C(s[5]), [s6] "+" C(s[6]),   \
  [s7] "+" C(s[7]), [s8] "+" C(s[8]), [s9] "+" C(s[9]), [s10] "+" C(s[10]), \
  [s11] "+" C(s[11]), [t] "=&" C(t)
#define XC(v) "x"(v)
#define VC(v) "v"(v)

#define SSE_PLAIN(W) "movapd %[a], %[t]\n\tsub" W " %[b], %[t]\n\tmul" W " %[t], %[t]\n\tadd" W " %[t], "
#define SSE1(S) SSE_PLAIN("sd") S "\n\t"
#define SSE2(S) SSE_PLAIN("pd") S "\n\t"
#define VEX_PLAIN(W) "vsub" W " %[b], %[a], %[t]\n\tvmul" W " %[t], %[t], %[t]\n\tvadd" W " %[t], "
#define VEX_FUSED(W) "vsub" W " %[b], %[a], %[t]\n\tvfmadd231" W " %[t], %[t], "
#define PLAIN_V(S) VEX_PLAIN("pd") S ", " S "\n\t"
#define FUSED_SD(S) VEX_FUSED("sd") S "\n\t"
#define FUSED_PD(S) VEX_FUSED("pd") S "\n\t"

typedef double v2 __attribute__((vector_size(16)));
typedef double v4 __attribute__((vector_size(32)));
typedef double v8 __attribute__((vector_size(64)));

static double add_latency(long N) {
  double s = 1.0, b = 1e-300;
  double t0 = now();
  for (long i = 0; i < N; ++i) __asm__ volatile("addsd %1, %0" : "+x"(s) : "x"(b));
  return (now() - t0) / (double)N;
}

__attribute__((target("fma"))) static double fma_latency(long N) {
  double s = 1.0, b = 1e-300;
  double t0 = now();
  for (long i = 0; i < N; ++i)
    __asm__ volatile("vfmadd231sd %1, %1, %0" : "+x"(s) : "x"(b));
  return (now() - t0) / (double)N;
}

/* ns per lane of one step, twelve chains */
static double plain1(long N) {
  double s[12] = {0}, t, a = 1.5, b = 0.5;
  double t0 = now();
  for (long i = 0; i < N; ++i)
    __asm__ volatile(CH12(SSE1) : OPS12(XC) : [a] "x"(a), [b] "x"(b));
  return (now() - t0) / (12.0 * (double)N);
}
static double plain2(long N) {
  v2 s[12] = {{0}}, t, a = {1.5, 1.5}, b = {0.5, 0.5};
  double t0 = now();
  for (long i = 0; i < N; ++i)
    __asm__ volatile(CH12(SSE2) : OPS12(XC) : [a] "x"(a), [b] "x"(b));
  return (now() - t0) / (24.0 * (double)N);
}
__attribute__((target("avx"))) static double plain4(long N) {
  v4 s[12] = {{0}}, t, a = {1.5, 1.5, 1.5, 1.5}, b = {0.5, 0.5, 0.5, 0.5};
  double t0 = now();
  for (long i = 0; i < N; ++i)
    __asm__ volatile(CH12(PLAIN_V) : OPS12(XC) : [a] "x"(a), [b] "x"(b));
  return (now() - t0) / (48.0 * (double)N);
}
__attribute__((target("avx512f"))) static double plain8(long N) {
  v8 s[12] = {{0}}, t, a, b;
  for (int l = 0; l < 8; ++l) { a[l] = 1.5; b[l] = 0.5; }
  double t0 = now();
  for (long i = 0; i < N; ++i)
    __asm__ volatile(CH12(PLAIN_V) : OPS12(VC) : [a] "v"(a), [b] "v"(b));
  return (now() - t0) / (96.0 * (double)N);
}
__attribute__((target("fma"))) static double fused1(long N) {
  double s[12] = {0}, t, a = 1.5, b = 0.5;
  double t0 = now();
  for (long i = 0; i < N; ++i)
    __asm__ volatile(CH12(FUSED_SD) : OPS12(XC) : [a] "x"(a), [b] "x"(b));
  return (now() - t0) / (12.0 * (double)N);
}
__attribute__((target("fma"))) static double fused2(long N) {
  v2 s[12] = {{0}}, t, a = {1.5, 1.5}, b = {0.5, 0.5};
  double t0 = now();
  for (long i = 0; i < N; ++i)
    __asm__ volatile(CH12(FUSED_PD) : OPS12(XC) : [a] "x"(a), [b] "x"(b));
  return (now() - t0) / (24.0 * (double)N);
}
#endif

static double best_of(double (*f)(long), long N) {
  double best = R_PosInf;
  /* Many short runs: on a shared machine the least disturbed one counts. */
  for (int r = 0; r < 40; ++r) {
    const double v = f(N);
    if (v < best) best = v;
  }
  return best * 1e9;
}

SEXP fp_limits(void) {
  const char *names[] = {"add_latency", "fma_latency", "plain1", "plain2",
                         "plain4", "plain8", "fused1", "fused2"};
  SEXP out = PROTECT(Rf_allocVector(REALSXP, 8));
  SEXP nm = PROTECT(Rf_allocVector(STRSXP, 8));
  for (int i = 0; i < 8; ++i) {
    REAL(out)[i] = NA_REAL;
    SET_STRING_ELT(nm, i, Rf_mkChar(names[i]));
  }
#ifdef X86
  const long N = 2000000;
  __builtin_cpu_init();
  REAL(out)[0] = best_of(add_latency, N);
  REAL(out)[2] = best_of(plain1, N / 4);
  REAL(out)[3] = best_of(plain2, N / 4);
  if (__builtin_cpu_supports("avx")) REAL(out)[4] = best_of(plain4, N / 4);
  if (__builtin_cpu_supports("avx512f")) REAL(out)[5] = best_of(plain8, N / 4);
  if (__builtin_cpu_supports("fma")) {
    REAL(out)[1] = best_of(fma_latency, N);
    REAL(out)[6] = best_of(fused1, N / 4);
    REAL(out)[7] = best_of(fused2, N / 4);
  }
#endif
  Rf_setAttrib(out, R_NamesSymbol, nm);
  UNPROTECT(2);
  return out;
}
