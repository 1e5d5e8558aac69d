/* Memory limits of this machine for the floor model of bench/bench-floor.R,
 * each the best of several runs (the least disturbed one on a shared
 * machine):
 *
 *   read      GB/s of a plain sequential read (eight sums) of a block that
 *             is already mapped;
 *   write     GB/s of a sequential store loop into a block that is already
 *             mapped (the stores of a copy or a fill);
 *   zero_huge ns per byte that the first touch of fresh memory costs beyond
 *             the write itself, for a block advised as transparent huge
 *             pages (as the package advises its large scratch and results):
 *             the page faults and the kernel's zeroing of every page;
 *   zero_4k   the same without the advice (4 KiB pages), as R's own large
 *             vectors get them.
 *
 * mem_random() gives the ns per independent random read and per random
 * store of 4-byte integers in a block of a given size (a graph routine's
 * per-vertex arrays, its scattered lists), and alloc_lists() the seconds R
 * takes to allocate a list of double vectors of given lengths, as the
 * neighbour-list routine does.
 *
 * Fresh memory comes from malloc, as R_alloc and R's large vectors get it:
 * blocks of this size are mapped anew by every malloc and unmapped by free.
 * Built at run time with R CMD SHLIB, with the package's src/platform on the
 * include path (page_advice.h); not part of the package. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <R.h>
#include <Rinternals.h>

#include "page_advice.h"

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

/* Transparent huge pages for the aligned interior of a block, of the size
 * that the package derives from the system's page size. */
static void advise_huge(void *p, size_t bytes) {
  uintptr_t b, e;
  if (whole_units((uintptr_t)p, (uintptr_t)p + bytes, system_page_sizes().huge, &b, &e))
    advise_huge_range(b, e);
}

static double read_pass(const double *p, size_t n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
  for (size_t i = 0; i + 8 <= n; i += 8) {
    s0 += p[i];     s1 += p[i + 1]; s2 += p[i + 2]; s3 += p[i + 3];
    s4 += p[i + 4]; s5 += p[i + 5]; s6 += p[i + 6]; s7 += p[i + 7];
  }
  return ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7));
}

/* volatile keeps the compiler from turning the loop into memset, whose
 * non-temporal stores the package's loops do not use. */
static void write_pass(double *p, size_t n, double v) {
  volatile double *q = p;
  for (size_t i = 0; i < n; ++i) q[i] = v;
}

extern "C" SEXP mem_floors(SEXP megabytes, SEXP runs_) {
  const size_t bytes = (size_t)(Rf_asReal(megabytes) * 1048576.0);
  const size_t n = bytes / sizeof(double);
  const int runs = Rf_asInteger(runs_);
  double best_read = R_PosInf, best_write = R_PosInf;
  double best_huge = R_PosInf, best_4k = R_PosInf;
  volatile double sink = 0;

  /* Warm block: read and write bandwidth. */
  double *p = (double *)malloc(bytes);
  if (!p) Rf_error("cannot allocate the probe block");
  advise_huge(p, bytes);
  write_pass(p, n, 1.0);
  for (int r = 0; r < runs; ++r) {
    double t0 = now();
    sink += read_pass(p, n);
    double t1 = now();
    write_pass(p, n, (double)r);
    double t2 = now();
    if (t1 - t0 < best_read) best_read = t1 - t0;
    if (t2 - t1 < best_write) best_write = t2 - t1;
  }
  free(p);

  /* Fresh blocks: first touch with and without the huge-page advice. */
  for (int r = 0; r < runs; ++r) {
    for (int huge = 0; huge < 2; ++huge) {
      double *q = (double *)malloc(bytes);
      if (!q) Rf_error("cannot allocate the probe block");
      if (huge) advise_huge(q, bytes);
      double t0 = now();
      write_pass(q, n, 2.0);
      double t = now() - t0;
      sink += q[n / 2];
      free(q);
      if (huge && t < best_huge) best_huge = t;
      if (!huge && t < best_4k) best_4k = t;
    }
  }
  (void)sink;

  const char *names[] = {"read", "write", "zero_huge", "zero_4k"};
  SEXP out = PROTECT(Rf_allocVector(REALSXP, 4));
  SEXP nm = PROTECT(Rf_allocVector(STRSXP, 4));
  REAL(out)[0] = (double)bytes / best_read / 1e9;
  REAL(out)[1] = (double)bytes / best_write / 1e9;
  /* First touch minus the plain write of the same bytes, per byte. */
  REAL(out)[2] = (best_huge - best_write) / (double)bytes * 1e9;
  REAL(out)[3] = (best_4k - best_write) / (double)bytes * 1e9;
  for (int i = 0; i < 4; ++i) SET_STRING_ELT(nm, i, Rf_mkChar(names[i]));
  Rf_setAttrib(out, R_NamesSymbol, nm);
  UNPROTECT(2);
  return out;
}

/* A fixed-seed linear congruential sequence of positions below `count`. */
static uint32_t next_pos(uint64_t *state, uint32_t count) {
  *state = *state * UINT64_C(6364136223846793005) + UINT64_C(1442695040888963407);
  return (uint32_t)((*state >> 33) % count);
}

extern "C" SEXP mem_random(SEXP megabytes, SEXP accesses_, SEXP runs_) {
  const size_t bytes = (size_t)(Rf_asReal(megabytes) * 1048576.0);
  const uint32_t count = (uint32_t)(bytes / sizeof(int));
  const size_t accesses = (size_t)Rf_asReal(accesses_);
  const int runs = Rf_asInteger(runs_);
  int *a = (int *)malloc(count * sizeof(int));
  uint32_t *idx = (uint32_t *)malloc(accesses * sizeof(uint32_t));
  if (!a || !idx) {
    free(a);
    free(idx);
    Rf_error("cannot allocate the probe blocks");
  }
  advise_huge(a, count * sizeof(int));
  advise_huge(idx, accesses * sizeof(uint32_t));
  uint64_t state = 12345;
  for (uint32_t i = 0; i < count; ++i) a[i] = (int)i;
  for (size_t i = 0; i < accesses; ++i) idx[i] = next_pos(&state, count);
  double best_read = R_PosInf, best_write = R_PosInf;
  long sum = 0;
  for (int r = 0; r < runs; ++r) {
    double t0 = now();
    for (size_t i = 0; i < accesses; ++i) sum += a[idx[i]];
    double t1 = now();
    for (size_t i = 0; i < accesses; ++i) a[idx[i]] = (int)i;
    double t2 = now();
    if (t1 - t0 < best_read) best_read = t1 - t0;
    if (t2 - t1 < best_write) best_write = t2 - t1;
  }
  free(a);
  free(idx);
  SEXP out = PROTECT(Rf_allocVector(REALSXP, 3));
  REAL(out)[0] = best_read / (double)accesses * 1e9;
  REAL(out)[1] = best_write / (double)accesses * 1e9;
  REAL(out)[2] = (double)(sum & 1);
  UNPROTECT(1);
  return out;
}

extern "C" SEXP alloc_lists(SEXP lengths, SEXP runs_) {
  const int n = (int)XLENGTH(lengths);
  const int *len = INTEGER(lengths);
  const int runs = Rf_asInteger(runs_);
  double best = R_PosInf;
  for (int r = 0; r < runs; ++r) {
    R_gc();
    double t0 = now();
    SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
    for (int v = 0; v < n; ++v) SET_VECTOR_ELT(out, v, Rf_allocVector(REALSXP, len[v]));
    double t = now() - t0;
    UNPROTECT(1);
    if (t < best) best = t;
  }
  return Rf_ScalarReal(best);
}
