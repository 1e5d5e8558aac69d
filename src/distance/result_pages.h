// First touch of a large block of fresh memory.
//
// A dist vector is written once, front to back, and its memory is fresh from
// the interpreter's allocator: every page of it takes a page fault (with
// 4 KiB pages one per 512 pairs), which on a virtual machine costs more than
// computing the pairs.  On Linux the routines ask the kernel to back the
// huge-page-aligned interior of a large result with transparent huge pages.
// This is advice only: it changes no value, allocates nothing, and is
// ignored where huge pages are off.  The k-MST scratch (mst/scratch.h) is
// prepared with the same pieces.
#ifndef ZTAL_DISTANCE_RESULT_PAGES_H
#define ZTAL_DISTANCE_RESULT_PAGES_H

#include <stddef.h>
#include <stdint.h>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

// The page size and the transparent huge page size of the running system.
// The page size is asked of the C library (4 KiB on x86-64; 4, 16 or 64 KiB
// on arm64, as the kernel was built).  A transparent huge page spans what one
// entry of the page table's middle level maps: a whole page of 8-byte
// entries, each mapping one page, so page * (page / 8): 2 MiB for 4 KiB
// pages, 32 MiB for 16 KiB, 512 MiB for 64 KiB.  Where the system's huge page
// is smaller (ppc64 with 64 KiB pages), this size is a multiple of it and an
// interior aligned to it is still made of whole huge pages.  Where the page
// size cannot be asked (Windows) or is not a power of two from 4 to 64 KiB,
// 4 KiB.
struct page_sizes {
  uintptr_t page, huge;
};

static inline page_sizes system_page_sizes() {
  uintptr_t page = 4096;
#if defined(__linux__) && defined(_SC_PAGESIZE)
  const long p = sysconf(_SC_PAGESIZE);
  if (p >= 4096 && p <= 65536 && (p & (p - 1)) == 0) page = (uintptr_t)p;
#endif
  const page_sizes s = {page, page * (page / 8)};
  return s;
}

// The whole units of `unit` bytes (a power of two) inside [begin, end):
// [*b, *e), false when there is none.
static inline bool whole_units(uintptr_t begin, uintptr_t end, uintptr_t unit,
                               uintptr_t *b, uintptr_t *e) {
  const uintptr_t up = begin + (unit - 1);
  if (up < begin) return false;  // the block ends within the last unit
  *b = up & ~(unit - 1);
  *e = end & ~(unit - 1);
  return *e > *b;
}

// Asks for transparent huge pages on [b, e), both aligned to huge pages.
static inline void advise_huge_range(uintptr_t b, uintptr_t e) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (e > b) (void)madvise((void *)b, (size_t)(e - b), MADV_HUGEPAGE);
#else
  (void)b;
  (void)e;
#endif
}

// Faults in the whole pages inside [begin, end) with one call instead of one
// fault per page: on a virtual machine every single fault costs microseconds.
static inline void populate_range(uintptr_t begin, uintptr_t end, uintptr_t page) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  uintptr_t b, e;
  if (whole_units(begin, end, page, &b, &e))
    (void)madvise((void *)b, (size_t)(e - b), MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)end;
  (void)page;
#endif
}

static inline void advise_huge_pages(void *p, size_t bytes) {
#if defined(__linux__)
  const page_sizes ps = system_page_sizes();
  const uintptr_t begin = (uintptr_t)p, end = begin + bytes;
  uintptr_t b, e;
  if (!whole_units(begin, end, ps.huge, &b, &e)) return;
  advise_huge_range(b, e);
  // A result of 32 MiB or more is always fresh memory from the kernel (the
  // C library maps blocks that large anew every time).  The small pages at
  // its two unaligned ends are faulted in at once; the huge pages between
  // them are faulted as the loop reaches them.
  if (bytes >= ((size_t)32 << 20)) {
    populate_range(begin, b, ps.page);
    populate_range(e, end, ps.page);
  }
#else
  (void)p;
  (void)bytes;
#endif
}

#endif
