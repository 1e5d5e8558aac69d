/* A test-only stand-in for the part of R's C API that the package's native
 * routines use, so that the routines can be built with any compiler, for any
 * architecture (run under qemu-user), and called outside R by driver.c.
 *
 * R's own headers declare the API, so the routines compile exactly as they
 * do for R; this file only defines it, with R's behaviour for what the
 * routines and the drift inputs exercise: vectors of NULL, logical, integer,
 * double and list type with a dim attribute, R's readers of sizes and flags
 * (Rf_asInteger, Rf_asLogical, Rf_asReal), coercion from integer or logical
 * to double, the protection stack (its depth is reported after each call,
 * as R's "stack imbalance" check does), R_alloc scratch (released after each
 * call), interrupt polls (counted), and Rf_error, which returns control to
 * the caller with its message as R's .Call does.
 *
 * Anything beyond that subset stops the process with a message naming it, so
 * that a routine that starts using more of the API makes the harness fail
 * loudly instead of giving a wrong outcome.  New memory is filled with 0xff
 * bytes (NaN doubles, -1 integers), so that a result element left unwritten
 * shows up in the comparison with R's outcome.
 *
 * Not part of the package: the package is built and tested under R itself. */
#include <limits.h>
#include <math.h>
#include <setjmp.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>

#include "rapi.h"

/* One R object, with its header and its elements in two separate mallocs. Whatever Rf_allocVector
   makes is linked through next into the objects chain, which alone owns it: list slots and dim
   fields merely point at other chained objects, so two objects may share one dim vector. */
struct SEXPREC {
  int type;
  R_xlen_t length;
  SEXP dim;              /* R_NilValue or an integer vector */
  /* Holds int for both logical and integer vectors, double for double vectors and SEXP for lists.
     It is NULL only in the two static objects below. */
  void *data;
  struct SEXPREC *next;  /* every object made since the last release */
};

struct _DllInfo {
  const R_CallMethodDef *call;
};

/* Just the link; the caller's bytes start 16 bytes after it in the same malloc, so freeing the
   block frees the scratch too. */
struct block {  /* one R_alloc block */
  struct block *next;
};

/* Both static objects stay off the objects chain, so rapi_release never frees them. Their dim is a
   C NULL rather than R_NilValue, which is why code that reads dim first makes sure that it has a
   vector. */
static struct SEXPREC nil_object = {NILSXP, 0, NULL, NULL, NULL};
static struct SEXPREC dim_symbol = {SYMSXP, 0, NULL, NULL, NULL};

SEXP R_NilValue = &nil_object;
SEXP R_DimSymbol = &dim_symbol;
/* Zero until rapi_init fills them in. R's headers define NA_INTEGER and NA_LOGICAL as R_NaInt and
   NA_REAL as R_NaReal, so before that an ordinary 0 would read as NA. */
double R_NaN, R_PosInf, R_NegInf, R_NaReal;
int R_NaInt;

/* Heads of two newest-first chains, on which rapi_release finds everything it has to free,
   including what a call abandoned when it failed. */
static SEXP objects;
static struct block *blocks;
static const R_CallMethodDef *call_table;

/* The state of the call in progress. */
static int in_call;
/* The one place Rf_error jumps to, set by rapi_call and valid only while in_call is 1. With a
   single buffer, one call can be in progress at a time. */
static jmp_buf on_error;
static char error_message[8192];
static char warning_message[8192];
static int protect_depth;
static long poll_count;
static int warning_count;

#define PROTECT_LIMIT 50000  /* R's default --max-ppsize */

/* Ends the process for requests outside the subset, unlike Rf_error, which only ends the current
   call. It does not return, so the return statements placed after it are never reached. */
static void stop_harness(const char *fmt, ...) {
  va_list ap;
  fputs("rapi: ", stderr);
  va_start(ap, fmt);
  vfprintf(stderr, fmt, ap);
  va_end(ap);
  fputs(" (not part of the stand-in for R's C API; extend tools/reliability/rapi/rapi.c)\n",
        stderr);
  /* abort need not flush stdio buffers, so results already printed to stdout could be lost without
     this. */
  fflush(stdout);
  abort();
}

static const char *type_name(int type) {
  switch (type) {
    case NILSXP: return "NULL";
    case SYMSXP: return "symbol";
    case LGLSXP: return "logical";
    case INTSXP: return "integer";
    case REALSXP: return "double";
    case VECSXP: return "list";
    default: return "unknown type";
  }
}

static size_t element_size(int type) {
  switch (type) {
    case LGLSXP:
    case INTSXP: return sizeof(int);
    case REALSXP: return sizeof(double);
    case VECSXP: return sizeof(SEXP);
    default: stop_harness("vectors of type %d", type); return 0;
  }
}

static int is_vector(SEXP x) {
  return x->type == LGLSXP || x->type == INTSXP || x->type == REALSXP ||
         x->type == VECSXP;
}

/* ---- errors and warnings ------------------------------------------------ */

void Rf_error(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  /* The text goes to static storage because the stack frames of the failing routine are gone after
     the jump. vsnprintf cuts a message longer than 8191 characters. */
  vsnprintf(error_message, sizeof error_message, fmt, ap);
  va_end(ap);
  /* Outside a call on_error is unset or refers to a rapi_call that has returned, and jumping there
     would be undefined. */
  if (!in_call) stop_harness("Rf_error outside a call: %s", error_message);
  longjmp(on_error, 1);
}

void Rf_warning(const char *fmt, ...) {
  va_list ap;
  /* Only the first message is kept, but each call counts: three warnings give warning_count 3 and
     the text of the first. */
  if (warning_count++ > 0) return;
  va_start(ap, fmt);
  vsnprintf(warning_message, sizeof warning_message, fmt, ap);
  va_end(ap);
}

/* ---- arithmetic ----------------------------------------------------------- */

static int low_word(double x) {
  /* Working on the 64-bit value rather than on an int array gives the same low half on either byte
     order. */
  uint64_t u;
  memcpy(&u, &x, sizeof u);
  return (int)(u & 0xffffffffu);
}

/* NA and NaN are both NaNs to the hardware and differ only in the low word. The upper bits are not
   compared, so an NA whose quiet bit was set by arithmetic still counts as NA. */
int R_IsNA(double x) { return isnan(x) && low_word(x) == 1954; }
int R_IsNaN(double x) { return isnan(x) && low_word(x) != 1954; }
int R_finite(double x) { return isfinite(x); }

/* ---- vectors -------------------------------------------------------------- */

SEXP Rf_allocVector(SEXPTYPE type, R_xlen_t length) {
  /* NULL has no elements or header of its own, so this must come before element_size, which stops
     on NILSXP. */
  if (type == NILSXP) return R_NilValue;
  if (length < 0) Rf_error("negative length vectors are not allowed");
  const size_t size = element_size((int)type);
  /* Dividing the limit instead of multiplying the length keeps the test itself from overflowing.
     With a 64-bit size_t and 8-byte doubles the largest accepted length is 2^60 - 1. */
  if ((uint64_t)length > (uint64_t)(SIZE_MAX / 2) / size)
    stop_harness("a vector of %lld elements", (long long)length);
  SEXP x = (SEXP)malloc(sizeof *x);
  /* malloc(0) may return NULL, which the next test would take for a failure, so an empty vector
     gets one byte. */
  void *data = malloc(length > 0 ? (size_t)length * size : 1);
  if (x == NULL || data == NULL) {
    free(x);
    free(data);
    stop_harness("memory for a vector of %lld elements", (long long)length);
  }
  x->type = (int)type;
  x->length = length;
  x->dim = R_NilValue;
  x->data = data;
  if (type == VECSXP) {
    /* List slots need a real object from the start: the 0xff fill would leave wild pointers for
       Rf_duplicate or VECTOR_ELT to hand on. */
    for (R_xlen_t i = 0; i < length; ++i) ((SEXP *)data)[i] = R_NilValue;
  } else {
    memset(data, 0xff, (size_t)length * size);
  }
  x->next = objects;
  objects = x;
  return x;
}

SEXP Rf_allocMatrix(SEXPTYPE type, int nrow, int ncol) {
  if (nrow < 0 || ncol < 0) Rf_error("negative extents to matrix");
  /* The cast makes the product an R_xlen_t. Where that has 64 bits, 50000 by 50000 gives
     2500000000 elements, which would overflow int. */
  SEXP x = Rf_allocVector(type, (R_xlen_t)nrow * ncol);
  SEXP dim = Rf_allocVector(INTSXP, 2);
  ((int *)dim->data)[0] = nrow;
  ((int *)dim->data)[1] = ncol;
  x->dim = dim;
  return x;
}

SEXP Rf_ScalarReal(double v) {
  SEXP x = Rf_allocVector(REALSXP, 1);
  ((double *)x->data)[0] = v;
  return x;
}

SEXP Rf_ScalarInteger(int v) {
  SEXP x = Rf_allocVector(INTSXP, 1);
  ((int *)x->data)[0] = v;
  return x;
}

SEXP Rf_ScalarLogical(int v) {
  SEXP x = Rf_allocVector(LGLSXP, 1);
  ((int *)x->data)[0] = (v == NA_LOGICAL) ? NA_LOGICAL : (v != 0);
  return x;
}

int TYPEOF(SEXP x) { return x->type; }

R_xlen_t XLENGTH(SEXP x) {
  if (!is_vector(x))
    Rf_error("LENGTH or similar applied to %s object", type_name(x->type));
  return x->length;
}

int LENGTH(SEXP x) {
  /* NULL is answered here because XLENGTH raises an error for anything that is not a vector. */
  if (x == R_NilValue) return 0;
  R_xlen_t n = XLENGTH(x);
  if (n > INT_MAX) Rf_error("long vectors not supported yet");
  return (int)n;
}

R_xlen_t Rf_xlength(SEXP x) { return is_vector(x) ? x->length : 0; }

/* Never raises an error: NULL has length 0, any other non-vector 1, and a vector longer than
   INT_MAX is reported as INT_MAX, where LENGTH would fail. */
R_len_t Rf_length(SEXP x) {
  if (!is_vector(x)) return x == R_NilValue ? 0 : 1;
  return x->length > INT_MAX ? INT_MAX : (R_len_t)x->length;
}

/* The type check shared by the accessors. It accepts either of two types; callers with one
   acceptable type pass it twice. A mismatch goes through Rf_error, so it ends the routine's call
   and not the harness. */
static void *typed_data(SEXP x, const char *accessor, const char *want, int ok1, int ok2) {
  if (x->type != ok1 && x->type != ok2)
    Rf_error("%s() can only be applied to a '%s', not a '%s'", accessor, want,
             type_name(x->type));
  return x->data;
}

double *REAL(SEXP x) { return (double *)typed_data(x, "REAL", "numeric", REALSXP, REALSXP); }
/* Logical vectors are accepted as well, since they store int elements too. */
int *INTEGER(SEXP x) { return (int *)typed_data(x, "INTEGER", "integer", INTSXP, LGLSXP); }
int *LOGICAL(SEXP x) { return (int *)typed_data(x, "LOGICAL", "logical", LGLSXP, LGLSXP); }
const double *REAL_RO(SEXP x) { return REAL(x); }
const int *INTEGER_RO(SEXP x) { return INTEGER(x); }
const int *LOGICAL_RO(SEXP x) { return LOGICAL(x); }

void *DATAPTR(SEXP x) {
  if (!is_vector(x)) stop_harness("DATAPTR of a %s", type_name(x->type));
  return x->data;
}
const void *DATAPTR_RO(SEXP x) { return DATAPTR(x); }

/* Returns the index unchanged so that the check can sit inside the subscript. An index out of
   range stops the harness instead of reading or writing past the data. */
static R_xlen_t checked_index(SEXP x, R_xlen_t i, const char *accessor) {
  if (i < 0 || i >= x->length) stop_harness("%s index %lld out of range", accessor, (long long)i);
  return i;
}
double REAL_ELT(SEXP x, R_xlen_t i) { return REAL(x)[checked_index(x, i, "REAL_ELT")]; }
int INTEGER_ELT(SEXP x, R_xlen_t i) { return INTEGER(x)[checked_index(x, i, "INTEGER_ELT")]; }
int LOGICAL_ELT(SEXP x, R_xlen_t i) { return LOGICAL(x)[checked_index(x, i, "LOGICAL_ELT")]; }
void SET_REAL_ELT(SEXP x, R_xlen_t i, double v) { REAL(x)[checked_index(x, i, "SET_REAL_ELT")] = v; }
void SET_INTEGER_ELT(SEXP x, R_xlen_t i, int v) {
  INTEGER(x)[checked_index(x, i, "SET_INTEGER_ELT")] = v;
}
void SET_LOGICAL_ELT(SEXP x, R_xlen_t i, int v) {
  LOGICAL(x)[checked_index(x, i, "SET_LOGICAL_ELT")] = v;
}

SEXP VECTOR_ELT(SEXP x, R_xlen_t i) {
  typed_data(x, "VECTOR_ELT", "list", VECSXP, VECSXP);
  if (i < 0 || i >= x->length) stop_harness("VECTOR_ELT index %lld out of range", (long long)i);
  return ((SEXP *)x->data)[i];
}

/* Stores the pointer without copying v, so a later change to v shows through the list. */
SEXP SET_VECTOR_ELT(SEXP x, R_xlen_t i, SEXP v) {
  typed_data(x, "SET_VECTOR_ELT", "list", VECSXP, VECSXP);
  if (i < 0 || i >= x->length) stop_harness("SET_VECTOR_ELT index %lld out of range", (long long)i);
  ((SEXP *)x->data)[i] = v;
  return v;
}

Rboolean Rf_isNull(SEXP x) { return x->type == NILSXP ? TRUE : FALSE; }
Rboolean Rf_isReal(SEXP x) { return x->type == REALSXP ? TRUE : FALSE; }
Rboolean Rf_isInteger(SEXP x) { return x->type == INTSXP ? TRUE : FALSE; }
Rboolean Rf_isLogical(SEXP x) { return x->type == LGLSXP ? TRUE : FALSE; }
Rboolean Rf_isVector(SEXP x) { return is_vector(x) ? TRUE : FALSE; }
Rboolean Rf_isVectorAtomic(SEXP x) {
  return (x->type == LGLSXP || x->type == INTSXP || x->type == REALSXP) ? TRUE : FALSE;
}
Rboolean Rf_isMatrix(SEXP x) {
  return (is_vector(x) && x->dim != R_NilValue && x->dim->length == 2) ? TRUE : FALSE;
}

/* A vector without dim counts as a single column: length 5 gives 5 rows here and 1 column from
   Rf_ncols. */
int Rf_nrows(SEXP x) {
  if (!is_vector(x)) stop_harness("nrows of a %s", type_name(x->type));
  if (x->dim == R_NilValue) return Rf_length(x);
  return ((int *)x->dim->data)[0];
}

int Rf_ncols(SEXP x) {
  if (!is_vector(x)) stop_harness("ncols of a %s", type_name(x->type));
  if (x->dim == R_NilValue) return 1;
  return x->dim->length >= 2 ? ((int *)x->dim->data)[1] : 1;
}

SEXP Rf_getAttrib(SEXP x, SEXP name) {
  if (name != R_DimSymbol) stop_harness("Rf_getAttrib of an attribute other than dim");
  return is_vector(x) ? x->dim : R_NilValue;
}

SEXP Rf_setAttrib(SEXP x, SEXP name, SEXP v) {
  if (name != R_DimSymbol) stop_harness("Rf_setAttrib of an attribute other than dim");
  if (!is_vector(x) || v->type != INTSXP) stop_harness("this form of Rf_setAttrib(dim)");
  /* The product starts at 1 and must equal the length: dim c(3, 4) fits 12 elements, while c(3, 5)
     gives 15 and an error that leaves the old dim in place. */
  R_xlen_t prod = 1;
  for (R_xlen_t i = 0; i < v->length; ++i) prod *= ((int *)v->data)[i];
  if (prod != x->length)
    Rf_error("dims [product %lld] do not match the length of object [%lld]",
             (long long)prod, (long long)x->length);
  x->dim = v;
  return v;
}

/* A deep copy: list elements and dim are duplicated recursively, so changing the copy leaves x
   alone. The recursion ends at atomic vectors and at NULL, which is returned as itself. */
SEXP Rf_duplicate(SEXP x) {
  if (x == R_NilValue) return x;
  if (!is_vector(x)) stop_harness("Rf_duplicate of a %s", type_name(x->type));
  SEXP y = Rf_allocVector((SEXPTYPE)x->type, x->length);
  if (x->type == VECSXP) {
    for (R_xlen_t i = 0; i < x->length; ++i)
      ((SEXP *)y->data)[i] = Rf_duplicate(((SEXP *)x->data)[i]);
  } else {
    memcpy(y->data, x->data, (size_t)x->length * element_size(x->type));
  }
  if (x->dim != R_NilValue) y->dim = Rf_duplicate(x->dim);
  return y;
}

/* ---- R's readers of scalars and its coercion ------------------------------ */

int Rf_asInteger(SEXP x) {
  if (Rf_isVectorAtomic(x) && x->length >= 1) {
    switch (x->type) {
      case LGLSXP:
      case INTSXP: return ((int *)x->data)[0];
      case REALSXP: {
        const double v = ((double *)x->data)[0];
        if (isnan(v)) return NA_INTEGER;
        /* The cast below is defined only inside the int range, and INT_MIN itself is refused
           because it means NA. So 2147483647.5 passes and truncates to 2147483647, while
           2147483648 and -2147483648 stop the harness. */
        if (v >= INT_MAX + 1. || v <= INT_MIN)
          stop_harness("Rf_asInteger of a double out of int range (R warns there)");
        return (int)v;
      }
    }
  } else if (is_vector(x) && x->type != VECSXP) {
    return NA_INTEGER;  /* a zero-length atomic vector */
  } else if (x->type != NILSXP && x->type != VECSXP) {
    stop_harness("Rf_asInteger of a %s", type_name(x->type));
  }
  return NA_INTEGER;
}

int Rf_asLogical(SEXP x) {
  if (Rf_isVectorAtomic(x)) {
    if (x->length < 1) return NA_LOGICAL;
    switch (x->type) {
      case LGLSXP: return ((int *)x->data)[0];
      case INTSXP: {
        const int v = ((int *)x->data)[0];
        /* NA has to be tested first, as INT_MIN is nonzero and would otherwise turn into TRUE. */
        return v == NA_INTEGER ? NA_LOGICAL : (v != 0);
      }
      case REALSXP: {
        const double v = ((double *)x->data)[0];
        return isnan(v) ? NA_LOGICAL : (v != 0.0);
      }
    }
  } else if (x->type != NILSXP && x->type != VECSXP) {
    stop_harness("Rf_asLogical of a %s", type_name(x->type));
  }
  return NA_LOGICAL;
}

double Rf_asReal(SEXP x) {
  if (Rf_isVectorAtomic(x) && x->length >= 1) {
    switch (x->type) {
      case LGLSXP:
      case INTSXP: {
        const int v = ((int *)x->data)[0];
        return v == NA_INTEGER ? NA_REAL : (double)v;
      }
      case REALSXP: return ((double *)x->data)[0];
    }
  } else if (x->type != NILSXP && x->type != VECSXP && !is_vector(x)) {
    stop_harness("Rf_asReal of a %s", type_name(x->type));
  }
  return NA_REAL;
}

SEXP Rf_coerceVector(SEXP x, SEXPTYPE type) {
  /* The same object comes back, not a copy, so writing to the result then changes x as well. */
  if (x->type == (int)type) return x;
  if (type == REALSXP && (x->type == INTSXP || x->type == LGLSXP)) {
    SEXP y = Rf_allocVector(REALSXP, x->length);
    const int *p = (const int *)x->data;
    double *q = (double *)y->data;
    for (R_xlen_t i = 0; i < x->length; ++i)
      q[i] = p[i] == NA_INTEGER ? NA_REAL : (double)p[i];
    /* The dim vector is shared, not copied; it is freed once, through its own place on the objects
       chain. */
    y->dim = x->dim;
    return y;
  }
  if (type == INTSXP && x->type == LGLSXP) {
    SEXP y = Rf_allocVector(INTSXP, x->length);
    /* Logical and integer use the same int for NA, so the elements can be copied as they are. */
    memcpy(y->data, x->data, (size_t)x->length * sizeof(int));
    y->dim = x->dim;
    return y;
  }
  stop_harness("Rf_coerceVector from %s to %s", type_name(x->type), type_name((int)type));
  return R_NilValue;
}

/* ---- memory, protection, polls -------------------------------------------- */

SEXP Rf_protect(SEXP x) {
  /* Only the depth is tracked. Nothing is collected before rapi_release, so the objects need no
     real protection, and R_PreserveObject and R_ReleaseObject have nothing to do. */
  if (protect_depth >= PROTECT_LIMIT) Rf_error("protect(): protection stack overflow");
  ++protect_depth;
  return x;
}

void Rf_unprotect(int n) {
  if (n > protect_depth) Rf_error("unprotect(): only %d protected items", protect_depth);
  protect_depth -= n;
}

void R_PreserveObject(SEXP x) { (void)x; }
void R_ReleaseObject(SEXP x) { (void)x; }

char *R_alloc(size_t nelem, int eltsize) {
  /* The size is computed as a double first because the size_t product could wrap round to a small
     number and pass the limit. Once the limit test is passed, the integer product below fits. */
  const double dsize = (double)nelem * eltsize;
  if (!(dsize > 0)) return NULL;  /* as R: nothing asked, nothing given */
  if (dsize > (double)(SIZE_MAX / 4)) stop_harness("an R_alloc block of %.0f bytes", dsize);
  const size_t size = nelem * (size_t)eltsize;
  /* The block is preceded by its link; 16 bytes keep the data aligned as
     malloc's. */
  char *p = (char *)malloc(size + 16);
  if (p == NULL) stop_harness("memory for an R_alloc block of %zu bytes", size);
  struct block *b = (struct block *)p;
  b->next = blocks;
  blocks = b;
  memset(p + 16, 0xff, size);
  return p + 16;
}

/* S_alloc: R_alloc, zeroed. */
char *S_alloc(long nelem, int eltsize) {
  /* Must precede the cast, which would turn -1 into the largest size_t. */
  if (nelem < 0) stop_harness("S_alloc of %ld elements", nelem);
  char *p = R_alloc((size_t)nelem, eltsize);
  if (p != NULL) memset(p, 0, (size_t)nelem * (size_t)eltsize);
  return p;
}

/* vmaxget/vmaxset: the R_alloc blocks made after a vmaxget are released by
   the vmaxset that gets its value back. */
void *vmaxget(void) { return blocks; }

void vmaxset(const void *mark) {
  /* The newest block is at the head, so this frees in reverse order of allocation. If the mark was
     B and C and D came later, D and C go and B stays. A NULL mark, taken when there were no
     blocks, frees them all. */
  while (blocks != NULL && (const void *)blocks != mark) {
    struct block *next = blocks->next;
    free(blocks);
    blocks = next;
  }
  if ((const void *)blocks != mark) stop_harness("vmaxset to a mark that vmaxget did not give");
}

/* R_gc: a collection; the stand-in's memory is freed when it is released,
   so there is nothing to collect. */
void R_gc(void) {}

void R_CheckUserInterrupt(void) { ++poll_count; }
void R_CheckStack(void) {}
void R_CheckStack2(size_t extra) { (void)extra; }

/* ---- registration --------------------------------------------------------- */

int R_registerRoutines(DllInfo *info, const R_CMethodDef *const c,
                       const R_CallMethodDef *const call,
                       const R_FortranMethodDef *const f,
                       const R_ExternalMethodDef *const ext) {
  if (c != NULL || f != NULL || ext != NULL) stop_harness("routines other than .Call ones");
  info->call = call;
  /* Only the pointer is kept, so the library's table has to stay in place for as long as
     rapi_call_table is used. */
  call_table = call;
  return 1;
}

Rboolean R_useDynamicSymbols(DllInfo *info, Rboolean value) {
  (void)info;
  (void)value;
  return TRUE;
}

Rboolean R_forceSymbols(DllInfo *info, Rboolean value) {
  (void)info;
  (void)value;
  return TRUE;
}

/* ---- the host's side ------------------------------------------------------ */

void rapi_init(void) {
  uint64_t na = 0x7ff00000000007a2ull;  /* R's NA_real_: a NaN with low word 1954 */
  /* Copying the bits keeps the low word: 0x7a2 is 7 * 256 + 10 * 16 + 2 = 1954, the value R_IsNA
     looks for. */
  memcpy(&R_NaReal, &na, sizeof na);
  R_NaN = NAN;
  R_PosInf = INFINITY;
  R_NegInf = -INFINITY;
  R_NaInt = INT_MIN;
}

void rapi_load(void (*init)(DllInfo *)) {
  /* Static, so the DllInfo is still there if the library keeps the pointer after init returns. */
  static DllInfo dll;
  init(&dll);
}

const R_CallMethodDef *rapi_call_table(void) { return call_table; }

typedef SEXP (*call1)(SEXP);
typedef SEXP (*call2)(SEXP, SEXP);
typedef SEXP (*call3)(SEXP, SEXP, SEXP);
typedef SEXP (*call4)(SEXP, SEXP, SEXP, SEXP);
typedef SEXP (*call5)(SEXP, SEXP, SEXP, SEXP, SEXP);
typedef SEXP (*call6)(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
typedef SEXP (*call7)(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
typedef SEXP (*call8)(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
typedef SEXP (*call9)(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);

int rapi_call(DL_FUNC fun, int nargs, SEXP *a, SEXP *out, char *msg,
              size_t msgsize, long *polls, int *depth, int *warned) {
  SEXP r = R_NilValue;
  protect_depth = 0;
  poll_count = 0;
  warning_count = 0;
  msg[0] = '\0';
  in_call = 1;
  if (setjmp(on_error) != 0) {
    in_call = 0;
    snprintf(msg, msgsize, "%s", error_message);
    *out = R_NilValue;
    *polls = poll_count;
    *depth = 0;  /* R unwinds the protection stack on an error */
    *warned = warning_count;
    return 1;
  }
  switch (nargs) {
    case 1: r = ((call1)fun)(a[0]); break;
    case 2: r = ((call2)fun)(a[0], a[1]); break;
    case 3: r = ((call3)fun)(a[0], a[1], a[2]); break;
    case 4: r = ((call4)fun)(a[0], a[1], a[2], a[3]); break;
    case 5: r = ((call5)fun)(a[0], a[1], a[2], a[3], a[4]); break;
    case 6: r = ((call6)fun)(a[0], a[1], a[2], a[3], a[4], a[5]); break;
    case 7: r = ((call7)fun)(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); break;
    case 8: r = ((call8)fun)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]); break;
    case 9: r = ((call9)fun)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]); break;
    default: stop_harness("a call with %d arguments", nargs);
  }
  in_call = 0;
  *out = r;
  *polls = poll_count;
  *depth = protect_depth;
  *warned = warning_count;
  if (warning_count > 0) snprintf(msg, msgsize, "%s", warning_message);
  return 0;
}

/* Frees arguments, results and dim vectors alike, so results must be read or copied before this
   and no SEXP from Rf_allocVector may be used after it. Lists are not followed, because their
   elements are on the chain themselves and would be freed twice. */
void rapi_release(void) {
  while (objects != NULL) {
    SEXP next = objects->next;
    free(objects->data);
    free(objects);
    objects = next;
  }
  while (blocks != NULL) {
    struct block *next = blocks->next;
    free(blocks);
    blocks = next;
  }
}
