/* A plain sequential read of a double vector, used by the benchmarks to
   measure the machine's memory read bandwidth.  Built at run time with
   R CMD SHLIB; not part of the package. */
#include <R.h>
#include <Rinternals.h>

SEXP stream_read(SEXP x) {
  const double *p = REAL(x);
  const R_xlen_t n = XLENGTH(x) & ~(R_xlen_t)7;
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
  for (R_xlen_t i = 0; i < n; i += 8) {
    s0 += p[i];     s1 += p[i + 1]; s2 += p[i + 2]; s3 += p[i + 3];
    s4 += p[i + 4]; s5 += p[i + 5]; s6 += p[i + 6]; s7 += p[i + 7];
  }
  return Rf_ScalarReal(((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)));
}
