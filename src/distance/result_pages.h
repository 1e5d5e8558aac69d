// First touch of a large result.
//
// A dist vector is written once, front to back, and its memory is fresh from
// the interpreter's allocator: with 4 KiB pages every 512 pairs take a page
// fault, which on a virtual machine costs more than computing the pairs.  On
// Linux the routines ask the kernel to back the 2 MiB-aligned interior of a
// large result with transparent huge pages.  This is advice only: it changes
// no value, allocates nothing, and is ignored where huge pages are off.
#ifndef ZTAL_DISTANCE_RESULT_PAGES_H
#define ZTAL_DISTANCE_RESULT_PAGES_H

#include <stddef.h>
#include <stdint.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

static inline void advise_huge_pages(void *p, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const uintptr_t huge = (uintptr_t)1 << 21;
  const uintptr_t b = ((uintptr_t)p + huge - 1) & ~(huge - 1);
  const uintptr_t e = ((uintptr_t)p + bytes) & ~(huge - 1);
  if (e > b) (void)madvise((void *)b, (size_t)(e - b), MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
  // A result of 32 MiB or more is always fresh memory from the kernel (the
  // C library maps blocks that large anew every time).  The 4 KiB pages at
  // its two unaligned ends are faulted in with one call each: on a virtual
  // machine every single fault costs microseconds.  The huge pages between
  // them are faulted as the loop reaches them.
  const uintptr_t page = 4096;
  const uintptr_t pb = ((uintptr_t)p + page - 1) & ~(page - 1);
  const uintptr_t pe = ((uintptr_t)p + bytes) & ~(page - 1);
  if (e > b && bytes >= ((size_t)32 << 20)) {
    if (b > pb) (void)madvise((void *)pb, (size_t)(b - pb), MADV_POPULATE_WRITE);
    if (pe > e) (void)madvise((void *)e, (size_t)(pe - e), MADV_POPULATE_WRITE);
  }
#endif
#else
  (void)p;
  (void)bytes;
#endif
}

#endif
