/* Runs the package's registered routines outside R, over a case file written
 * by tools/reliability/drift.R, and prints every outcome.
 *
 *   driver CASES [--values] [--case I]
 *
 * The libraries' init functions (R_init_zTal, R_init_zTalNearest) register
 * their .Call tables with the stand-in (rapi.c); each case names a routine
 * of one of those tables, gives its arguments and the outcome the routine
 * had under R.  Per case one line:
 *
 *   I ROUTINE: OUTCOME, N polls
 *
 * where OUTCOME is "TYPE[LENGTH or DIMS] fnv1a HASH" for a value (the hash
 * covers the type, length, dims and every bit of the data), "NULL", or
 * "error: MESSAGE".  The lines depend on nothing but the outcomes and the
 * number of interrupt polls, so the output of two builds (compilers, flags,
 * architectures) can be compared as text.  A case whose outcome differs from
 * R's gets a line "  differs from R: ..." with the first differing value;
 * a call that leaves the protection stack unbalanced or warns gets a line
 * too.  The last line is
 *
 *   driver: N calls: V values, U NULL, E errors; D differ from R, B unbalanced, W warned
 *
 * and the exit status is 1 when D, B or W is not zero.  --values prints every
 * value of every outcome (doubles as the hex of their bits); --case I runs
 * case I alone. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rapi.h"

extern void R_init_zTal(DllInfo *dll);
extern void R_init_zTalNearest(DllInfo *dll);

/* ---- the case file ---------------------------------------------------------- */

static const unsigned char *buf;
static size_t buf_len, pos;

static void bad_file(const char *what) {
  fprintf(stderr, "driver: malformed case file (%s at byte %zu)\n", what, pos);
  exit(2);
}

static const unsigned char *take(size_t n) {
  if (n > buf_len - pos) bad_file("truncated");
  const unsigned char *p = buf + pos;
  pos += n;
  return p;
}

static uint32_t rd_u32(void) {
  uint32_t v;
  memcpy(&v, take(4), 4);
  return v;
}

static uint64_t rd_u64(void) {
  uint64_t v;
  memcpy(&v, take(8), 8);
  return v;
}

/* An argument: type, then for a vector its length, dims and data. */
static SEXP rd_object(void) {
  const uint32_t type = rd_u32();
  if (type == NILSXP) return R_NilValue;
  if (type != LGLSXP && type != INTSXP && type != REALSXP && type != VECSXP)
    bad_file("unknown type");
  const uint64_t len = rd_u64();
  const uint32_t ndim = rd_u32();
  if (ndim > 8) bad_file("too many dims");
  int dims[8];
  for (uint32_t i = 0; i < ndim; ++i) dims[i] = (int)rd_u32();
  SEXP x = Rf_allocVector((SEXPTYPE)type, (R_xlen_t)len);
  if (type == VECSXP) {
    for (uint64_t i = 0; i < len; ++i) SET_VECTOR_ELT(x, (R_xlen_t)i, rd_object());
  } else if (len > 0) {
    const size_t size = type == REALSXP ? 8 : 4;
    if (len > (buf_len - pos) / size) bad_file("truncated data");
    memcpy(type == REALSXP ? (void *)REAL(x) : (void *)INTEGER(x), take(len * size),
           len * size);
  }
  if (ndim > 0) {
    SEXP d = Rf_allocVector(INTSXP, ndim);
    for (uint32_t i = 0; i < ndim; ++i) INTEGER(d)[i] = dims[i];
    Rf_setAttrib(x, R_DimSymbol, d);
  }
  return x;
}

/* ---- outcomes in the case file's form --------------------------------------- */

typedef struct {
  unsigned char *p;
  size_t len, cap;
} bytes;

static void put(bytes *b, const void *src, size_t n) {
  if (b->len + n > b->cap) {
    size_t cap = b->cap ? b->cap : 4096;
    while (cap < b->len + n) cap *= 2;
    b->p = (unsigned char *)realloc(b->p, cap);
    if (b->p == NULL) {
      fprintf(stderr, "driver: out of memory\n");
      exit(2);
    }
    b->cap = cap;
  }
  memcpy(b->p + b->len, src, n);
  b->len += n;
}

static void put_u32(bytes *b, uint32_t v) { put(b, &v, 4); }
static void put_u64(bytes *b, uint64_t v) { put(b, &v, 8); }

static void put_object(bytes *b, SEXP x) {
  const int type = TYPEOF(x);
  put_u32(b, (uint32_t)type);
  if (type == NILSXP) return;
  if (type != LGLSXP && type != INTSXP && type != REALSXP && type != VECSXP) {
    fprintf(stderr, "driver: a result of type %d\n", type);
    exit(2);
  }
  const R_xlen_t n = XLENGTH(x);
  put_u64(b, (uint64_t)n);
  SEXP d = Rf_getAttrib(x, R_DimSymbol);
  const uint32_t nd = d == R_NilValue ? 0 : (uint32_t)XLENGTH(d);
  put_u32(b, nd);
  for (uint32_t i = 0; i < nd; ++i) put_u32(b, (uint32_t)INTEGER(d)[i]);
  if (type == VECSXP) {
    for (R_xlen_t i = 0; i < n; ++i) put_object(b, VECTOR_ELT(x, i));
  } else if (type == REALSXP) {
    put(b, REAL(x), (size_t)n * 8);
  } else {
    put(b, INTEGER(x), (size_t)n * 4);
  }
}

/* Outcome: 'V' and the value, 'N' (NULL), or 'E' and the message. */
static void put_outcome(bytes *b, int failed, SEXP value, const char *msg) {
  if (failed) {
    put(b, "E", 1);
    put_u32(b, (uint32_t)strlen(msg));
    put(b, msg, strlen(msg));
  } else if (value == R_NilValue) {
    put(b, "N", 1);
  } else {
    put(b, "V", 1);
    put_object(b, value);
  }
}

static uint64_t fnv1a(const unsigned char *p, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

/* A short description of an outcome in the case file's form. */
typedef struct {
  char kind;
  uint32_t type;
  uint64_t len;
  uint32_t ndim;
  int dims[8];
  const unsigned char *data;  /* first element (atomic values) */
  const char *msg;
  uint32_t msg_len;
} outline;

static outline parse_outcome(const unsigned char *p, size_t n) {
  outline o;
  memset(&o, 0, sizeof o);
  if (n < 1) return o;
  o.kind = (char)p[0];
  if (o.kind == 'E' && n >= 5) {
    memcpy(&o.msg_len, p + 1, 4);
    o.msg = (const char *)(p + 5);
  } else if (o.kind == 'V' && n >= 5) {
    memcpy(&o.type, p + 1, 4);
    if (o.type != NILSXP && n >= 17) {
      memcpy(&o.len, p + 5, 8);
      memcpy(&o.ndim, p + 13, 4);
      if (o.ndim > 8) o.ndim = 8;
      for (uint32_t i = 0; i < o.ndim; ++i) memcpy(&o.dims[i], p + 17 + 4 * i, 4);
      o.data = p + 17 + 4 * o.ndim;
    }
  }
  return o;
}

static const char *type_label(uint32_t t) {
  switch (t) {
    case LGLSXP: return "logical";
    case INTSXP: return "integer";
    case REALSXP: return "double";
    case VECSXP: return "list";
    default: return "?";
  }
}

static void describe(FILE *f, const unsigned char *p, size_t n) {
  const outline o = parse_outcome(p, n);
  if (o.kind == 'N') {
    fputs("NULL", f);
  } else if (o.kind == 'E') {
    fprintf(f, "error: %.*s", (int)o.msg_len, o.msg);
  } else {
    fprintf(f, "%s[", type_label(o.type));
    if (o.ndim == 0) fprintf(f, "%llu", (unsigned long long)o.len);
    for (uint32_t i = 0; i < o.ndim; ++i) fprintf(f, "%s%d", i ? "x" : "", o.dims[i]);
    fprintf(f, "] fnv1a %016llx", (unsigned long long)fnv1a(p, n));
  }
}

/* Where two value outcomes of the same shape differ first, for doubles. */
static void first_difference(const unsigned char *a, size_t na, const unsigned char *b,
                             size_t nb) {
  const outline x = parse_outcome(a, na), y = parse_outcome(b, nb);
  if (x.kind != 'V' || y.kind != 'V' || x.type != REALSXP || y.type != REALSXP ||
      x.len != y.len)
    return;
  uint64_t count = 0, first = 0, u = 0, v = 0;
  for (uint64_t i = 0; i < x.len; ++i) {
    uint64_t s, t;
    memcpy(&s, x.data + 8 * i, 8);
    memcpy(&t, y.data + 8 * i, 8);
    if (s != t) {
      if (count++ == 0) {
        first = i;
        u = s;
        v = t;
      }
    }
  }
  printf("; %llu of %llu values differ, the first at [%llu]: %016llx here, %016llx in R",
         (unsigned long long)count, (unsigned long long)x.len,
         (unsigned long long)first + 1, (unsigned long long)u, (unsigned long long)v);
}

static void print_values(SEXP x, const char *indent) {
  const int type = TYPEOF(x);
  if (type == NILSXP) return;
  const R_xlen_t n = XLENGTH(x);
  for (R_xlen_t i = 0; i < n; ++i) {
    if (type == VECSXP) {
      printf("%s[[%lld]]\n", indent, (long long)i + 1);
      print_values(VECTOR_ELT(x, i), "    ");
    } else if (type == REALSXP) {
      uint64_t u;
      memcpy(&u, &REAL(x)[i], 8);
      printf("%s%016llx\n", indent, (unsigned long long)u);
    } else {
      printf("%s%d\n", indent, INTEGER(x)[i]);
    }
  }
}

/* ---- main ------------------------------------------------------------------- */

int main(int argc, char **argv) {
  const char *file = NULL;
  int values = 0;
  long only = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--values") == 0) values = 1;
    else if (strcmp(argv[i], "--case") == 0 && i + 1 < argc) only = atol(argv[++i]);
    else if (file == NULL) file = argv[i];
    else file = NULL, i = argc;
  }
  if (file == NULL) {
    fprintf(stderr, "usage: driver CASES [--values] [--case I]\n");
    return 2;
  }
  const uint32_t one = 1;
  if (*(const unsigned char *)&one != 1) {
    fprintf(stderr, "driver: the case file is little-endian; this host is not\n");
    return 2;
  }

  FILE *f = fopen(file, "rb");
  if (f == NULL) {
    perror(file);
    return 2;
  }
  fseek(f, 0, SEEK_END);
  buf_len = (size_t)ftell(f);
  fseek(f, 0, SEEK_SET);
  unsigned char *all = (unsigned char *)malloc(buf_len ? buf_len : 1);
  if (all == NULL || fread(all, 1, buf_len, f) != buf_len) {
    fprintf(stderr, "driver: cannot read %s\n", file);
    return 2;
  }
  fclose(f);
  buf = all;

  if (memcmp(take(8), "ZTALCASE", 8) != 0) bad_file("magic");
  if (rd_u32() != 1) bad_file("version");
  const uint32_t ncases = rd_u32();

  rapi_init();
  /* The package's two libraries, each with its own table. */
  rapi_load(R_init_zTal);
  const R_CallMethodDef *tables[2];
  tables[0] = rapi_call_table();
  rapi_load(R_init_zTalNearest);
  tables[1] = rapi_call_table();
  if (tables[0] == NULL || tables[1] == NULL || tables[0] == tables[1]) {
    fprintf(stderr, "driver: R_init_zTal or R_init_zTalNearest registered no .Call routines\n");
    return 2;
  }

  long n_values = 0, n_null = 0, n_errors = 0, n_differ = 0, n_unbalanced = 0, n_warned = 0;
  bytes mine = {NULL, 0, 0};
  char msg[8192];
  for (uint32_t c = 1; c <= ncases; ++c) {
    const uint32_t name_len = rd_u32();
    char name[256];
    if (name_len >= sizeof name) bad_file("name");
    memcpy(name, take(name_len), name_len);
    name[name_len] = '\0';
    const uint32_t nargs = rd_u32();
    if (nargs > 9) bad_file("argument count");
    SEXP args[9];
    for (uint32_t i = 0; i < nargs; ++i) args[i] = rd_object();
    const uint64_t want_len = rd_u64();
    const unsigned char *want = take((size_t)want_len);
    if (only != 0 && (long)c != only) {
      rapi_release();
      continue;
    }

    const R_CallMethodDef *r = NULL;
    for (int t = 0; t < 2 && (r == NULL || r->name == NULL); ++t) {
      r = tables[t];
      while (r->name != NULL && strcmp(r->name, name) != 0) ++r;
    }
    if (r->name == NULL) {
      fprintf(stderr, "driver: case %u: %s is not in the routine tables\n", c, name);
      return 2;
    }
    if (r->numArgs != (int)nargs) {
      fprintf(stderr, "driver: case %u: %s takes %d arguments, the case gives %u\n", c,
              name, r->numArgs, nargs);
      return 2;
    }

    SEXP out;
    long polls;
    int depth, warned;
    const int failed = rapi_call(r->fun, (int)nargs, args, &out, msg, sizeof msg, &polls,
                                 &depth, &warned);
    mine.len = 0;
    put_outcome(&mine, failed, out, msg);
    if (failed) ++n_errors;
    else if (out == R_NilValue) ++n_null;
    else ++n_values;

    printf("%u %s: ", c, name);
    describe(stdout, mine.p, mine.len);
    printf(", %ld polls\n", polls);
    if (mine.len != want_len || memcmp(mine.p, want, mine.len) != 0) {
      ++n_differ;
      printf("  differs from R: R gave ");
      describe(stdout, want, (size_t)want_len);
      first_difference(mine.p, mine.len, want, (size_t)want_len);
      printf("\n");
    }
    if (depth != 0) {
      ++n_unbalanced;
      printf("  protection stack unbalanced: %d left protected\n", depth);
    }
    if (warned > 0) {
      ++n_warned;
      printf("  warned: %s\n", failed ? "(before the error)" : msg);
    }
    if (values && !failed) print_values(out, "  ");
    rapi_release();
  }
  if (pos != buf_len) bad_file("trailing bytes");

  printf("driver: %ld calls: %ld values, %ld NULL, %ld errors; %ld differ from R, "
         "%ld unbalanced, %ld warned\n",
         n_values + n_null + n_errors, n_values, n_null, n_errors, n_differ, n_unbalanced,
         n_warned);
  free(mine.p);
  free(all);
  return (n_differ + n_unbalanced + n_warned) > 0 ? 1 : 0;
}
