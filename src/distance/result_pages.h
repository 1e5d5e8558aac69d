// First touch of a large block of fresh memory.
//
// A dist vector is written once, front to back, and its memory is fresh from
// the interpreter's allocator: with 4 KiB pages every 512 pairs take a page
// fault, which on a virtual machine costs more than computing the pairs.  On
// Linux the routines ask the kernel to back the 2 MiB-aligned interior of a
// large result with transparent huge pages.  This is advice only: it changes
// no value, allocates nothing, and is ignored where huge pages are off.  The
// k-MST scratch (mst/scratch.h) is prepared with the same pieces.
#ifndef ZTAL_DISTANCE_RESULT_PAGES_H
#define ZTAL_DISTANCE_RESULT_PAGES_H

#include <stddef.h>
#include <stdint.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#define ZTAL_HUGE_PAGE ((uintptr_t)2 << 20)

// The first and the one-past-last byte of the whole huge pages of a range.
static inline uintptr_t huge_page_up(uintptr_t a) {
  return (a + ZTAL_HUGE_PAGE - 1) & ~(ZTAL_HUGE_PAGE - 1);
}
static inline uintptr_t huge_page_down(uintptr_t a) { return a & ~(ZTAL_HUGE_PAGE - 1); }

// Asks for transparent huge pages on [b, e), both 2 MiB-aligned.
static inline void advise_huge_range(uintptr_t b, uintptr_t e) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (e > b) (void)madvise((void *)b, (size_t)(e - b), MADV_HUGEPAGE);
#else
  (void)b;
  (void)e;
#endif
}

// Faults in the whole 4 KiB pages inside [begin, end) with one call instead
// of one fault per page: on a virtual machine every single fault costs
// microseconds.
static inline void populate_range(uintptr_t begin, uintptr_t end) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  const uintptr_t page = 4096;
  const uintptr_t b = (begin + page - 1) & ~(page - 1), e = end & ~(page - 1);
  if (e > b) (void)madvise((void *)b, (size_t)(e - b), MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)end;
#endif
}

static inline void advise_huge_pages(void *p, size_t bytes) {
  const uintptr_t begin = (uintptr_t)p, end = begin + bytes;
  const uintptr_t b = huge_page_up(begin), e = huge_page_down(end);
  if (e <= b) return;
  advise_huge_range(b, e);
  // A result of 32 MiB or more is always fresh memory from the kernel (the
  // C library maps blocks that large anew every time).  The 4 KiB pages at
  // its two unaligned ends are faulted in at once; the huge pages between
  // them are faulted as the loop reaches them.
  if (bytes >= ((size_t)32 << 20)) {
    populate_range(begin, b);
    populate_range(e, end);
  }
}

#endif
