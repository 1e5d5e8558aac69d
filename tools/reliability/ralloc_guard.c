/* Guarded R_alloc for the address-sanitizer and valgrind runs.
 *
 * R_alloc() hands out the data of a raw vector.  Small ones live inside R's
 * own pages, and every one is rounded up to whole 8-byte units plus a spare
 * byte, so a write one element past the end of a scratch array lands in
 * memory that the address sanitizer considers valid and is never reported.
 *
 * This interposer serves R_alloc() calls that come from zTal.so from a
 * larger raw vector (always large enough to get a malloc block of its own),
 * places the requested bytes at its end, 16-byte aligned, and poisons the
 * unused bytes before and after them (for the address sanitizer; built with
 * -DGUARD_VALGRIND it marks them no-access for valgrind's memcheck instead).
 * An access just outside a scratch array is then reported like any heap
 * overflow.  The memory still belongs
 * to R and is reclaimed by R at the end of the call, as always; the
 * allocator unpoisons a block when it reuses it.  Calls from anywhere else,
 * empty and huge requests go to R's R_alloc unchanged.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef GUARD_VALGRIND
#include <valgrind/memcheck.h>
#define POISON(p, n) VALGRIND_MAKE_MEM_NOACCESS((p), (n))
#else
void __asan_poison_memory_region(void const volatile *addr, size_t size);
#define POISON(p, n) __asan_poison_memory_region((p), (n))
#endif

typedef char *(*r_alloc_fn)(size_t, int);
static r_alloc_fn real_r_alloc;

static int from_ztal(const void *pc) {
  Dl_info info;
  if (!dladdr(pc, &info) || !info.dli_fname) return 0;
  const char *base = strrchr(info.dli_fname, '/');
  base = base ? base + 1 : info.dli_fname;
  return strcmp(base, "zTal.so") == 0;
}

char *R_alloc(size_t nelem, int eltsize) {
  if (!real_r_alloc) real_r_alloc = (r_alloc_fn)dlsym(RTLD_NEXT, "R_alloc");
  const double dsize = (double)nelem * (double)eltsize;
  if (dsize <= 0 || dsize > (double)(1 << 30) ||
      !from_ztal(__builtin_return_address(0)))
    return real_r_alloc(nelem, eltsize);

  const size_t size = nelem * (size_t)eltsize;
  const size_t req = size + 256;          /* > 128 bytes: a block of its own */
  char *p = real_r_alloc(req, 1);
  /* R stores req + 1 bytes rounded up to whole 8-byte units. */
  char *end = p + ((req + 1 + 7) & ~(size_t)7);
  char *ret = (char *)((uintptr_t)(end - size) & ~(uintptr_t)15);
  if (ret > p) POISON(p, (size_t)(ret - p));
  if (end > ret + size) POISON(ret + size, (size_t)(end - (ret + size)));
  return ret;
}
