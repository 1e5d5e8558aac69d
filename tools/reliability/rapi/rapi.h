/* The driver's side of the stand-in for R's C API (rapi.c): what a host
   needs to make arguments, call a registered routine the way .Call does,
   and release everything afterwards. */
#ifndef ZTAL_RAPI_H
#define ZTAL_RAPI_H

#include <stddef.h>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sets R's constants (NA, NaN, Inf, the nil object).  Call once first. */
void rapi_init(void);

/* Runs a library's init function (R_init_<name>) as R does on loading it. */
void rapi_load(void (*init)(DllInfo *));

/* The .Call table that the library registered through R_registerRoutines,
   or NULL before its init function ran. */
const R_CallMethodDef *rapi_call_table(void);

/* Calls `fun` with `nargs` arguments, as .Call does.  Returns 0 with the
   result in *out, or 1 after Rf_error with its message in msg.  *polls
   receives the number of R_CheckUserInterrupt calls made, *depth the
   protection depth left behind (0 when balanced) and *warned the number of
   Rf_warning calls (the first message goes to msg when the call returned). */
int rapi_call(DL_FUNC fun, int nargs, SEXP *args, SEXP *out, char *msg,
              size_t msgsize, long *polls, int *depth, int *warned);

/* Frees every object and R_alloc block made since the last release. */
void rapi_release(void);

#ifdef __cplusplus
}
#endif

#endif
