// First touch of large blocks of fresh memory.
//
// A large block from the interpreter's allocator comes from the kernel as
// untouched pages: every page takes a fault at its first write (with 4 KiB
// pages one per 512 doubles), which on a virtual machine can cost more than
// computing the values written.  On Linux the kernel can be asked to back
// the huge-page-aligned interior of a block with transparent huge pages, and
// to fault in a range of pages with one call.  This is advice only: it
// changes no value, allocates nothing, and is ignored where huge pages are
// off or the kernel does not know the advice.
#ifndef ZTAL_PLATFORM_PAGE_ADVICE_H
#define ZTAL_PLATFORM_PAGE_ADVICE_H

#include <cstddef>
#include <cstdint>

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

inline page_sizes system_page_sizes() {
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
inline bool whole_units(uintptr_t begin, uintptr_t end, uintptr_t unit, uintptr_t *b,
                        uintptr_t *e) {
  const uintptr_t up = begin + (unit - 1);
  if (up < begin) return false;  // the block ends within the last unit
  *b = up & ~(unit - 1);
  *e = end & ~(unit - 1);
  return *e > *b;
}

// Asks for transparent huge pages on [b, e), both aligned to huge pages.
inline void advise_huge_range(uintptr_t b, uintptr_t e) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (e > b) (void)madvise((void *)b, (size_t)(e - b), MADV_HUGEPAGE);
#else
  (void)b;
  (void)e;
#endif
}

// Faults in the whole pages inside [begin, end) with one call instead of one
// fault per page: on a virtual machine every single fault costs microseconds.
inline void populate_range(uintptr_t begin, uintptr_t end, uintptr_t page) {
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

// For a block that a loop then writes front to back (a result, a staging
// copy): huge pages for its aligned interior, faulted as the loop reaches
// them.
inline void advise_huge_pages(void *p, size_t bytes) {
#if defined(__linux__)
  const page_sizes ps = system_page_sizes();
  const uintptr_t begin = (uintptr_t)p, end = begin + bytes;
  uintptr_t b, e;
  if (!whole_units(begin, end, ps.huge, &b, &e)) return;
  advise_huge_range(b, e);
  // A block of 32 MiB or more is always fresh memory from the kernel (the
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

// For a block written in full in an order of its own (a matrix filled strip
// by strip): huge pages for its aligned interior, and the whole block, huge
// pages and the small pages at its two ends alike, faulted in at once.
inline void prepare_whole_block(void *p, size_t bytes) {
#if defined(__linux__)
  const page_sizes ps = system_page_sizes();
  const uintptr_t begin = (uintptr_t)p, end = begin + bytes;
  uintptr_t b, e;
  if (whole_units(begin, end, ps.huge, &b, &e)) advise_huge_range(b, e);
  populate_range(begin, end, ps.page);
#else
  (void)p;
  (void)bytes;
#endif
}

#endif
