/* Planted faults that the reliability checks must see, so that "zero
 * reports" from the sanitizers and valgrind is known to mean something.
 * Built (as a library named zTal.so, so that the R_alloc guard treats it as
 * the package) with the same flags as the build under test and called from a
 * separate R process, one fault per process.  Not part of the package.
 */
#include <limits.h>
#include <stdlib.h>

#include <R.h>
#include <Rinternals.h>

/* A write one int past a malloc'd block.  The pointer goes through a
 * volatile, so that the compiler cannot see the block's size and the
 * undefined-behaviour checks leave the access to the address sanitizer. */
SEXP canary_heap_overflow(void) {
  int *volatile p = (int *)malloc(16 * sizeof(int));
  volatile int i = 16;
  p[i] = 1;
  int v = p[0];
  free(p);
  return ScalarInteger(v);
}

/* A write one int past an R_alloc'd scratch array. */
SEXP canary_ralloc_overflow(void) {
  int *volatile p = (int *)R_alloc(3, sizeof(int));
  volatile int i = 3;
  p[i] = 1;
  return ScalarInteger(p[0]);
}

/* Signed integer overflow (undefined behaviour). */
SEXP canary_signed_overflow(SEXP x) {
  volatile int v = asInteger(x);
  return ScalarInteger(v + INT_MAX);
}

/* A branch on an uninitialised value (valgrind's memcheck). */
SEXP canary_uninitialised(void) {
  int *p = (int *)malloc(4 * sizeof(int));
  volatile int *q = p;
  int r = q[1] > 0 ? 1 : 2;
  free(p);
  return ScalarInteger(r);
}
