// The page advice of the routines (src/platform/page_advice.h,
// src/mst/fresh_blocks.h) under page sizes other than this machine's.
//
// Linked with -Wl,--wrap=sysconf,--wrap=madvise: sysconf(_SC_PAGESIZE)
// answers the page size under test and madvise only records its calls, so
// the addresses are never touched.  For 4, 16 and 64 KiB pages (and for
// answers that must fall back to 4 KiB) every advised range must be aligned
// to its unit (huge page: page * page / 8; page), be the largest such range
// inside the block, and lie inside it.  Prints one line per case and
// "pages: N passed, N failed".
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include "../../src/platform/page_advice.h"
#include "../../src/mst/fresh_blocks.h"

static long answer;  // what sysconf(_SC_PAGESIZE) answers
struct Call {
  uintptr_t a;
  size_t len;
  int advice;
};
static Call calls[16];
static int ncalls;

extern "C" long __real_sysconf(int name);
extern "C" long __wrap_sysconf(int name) {
  return name == _SC_PAGESIZE ? answer : __real_sysconf(name);
}
extern "C" int __wrap_madvise(void *a, size_t len, int advice) {
  if (ncalls < 16) calls[ncalls++] = Call{(uintptr_t)a, len, advice};
  return 0;
}

static int failed, passed;
static void expect(bool ok, const char *what, long page_answer, const char *routine) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    printf("FAIL  %s: %s (sysconf answers %ld)\n", routine, what, page_answer);
  }
}

static uintptr_t up(uintptr_t a, uintptr_t u) { return (a + u - 1) / u * u; }
static uintptr_t down(uintptr_t a, uintptr_t u) { return a / u * u; }

// The calls must be exactly `want` (address, length, advice), in order.
static void check(const Call *want, int nwant, long ans, const char *routine) {
  expect(ncalls == nwant, "number of madvise calls", ans, routine);
  for (int i = 0; i < nwant && i < ncalls; ++i) {
    expect(calls[i].a == want[i].a && calls[i].len == want[i].len &&
               calls[i].advice == want[i].advice,
           "range or advice of a call", ans, routine);
    if (calls[i].a != want[i].a || calls[i].len != want[i].len)
      printf("      call %d: [%#lx, +%#lx) advice %d; expected [%#lx, +%#lx) advice %d\n", i,
             (unsigned long)calls[i].a, (unsigned long)calls[i].len, calls[i].advice,
             (unsigned long)want[i].a, (unsigned long)want[i].len, want[i].advice);
  }
}

int main() {
  const long answers[] = {4096, 16384, 65536, -1, 0, 3000, 1 << 21};
  for (long ans : answers) {
    answer = ans;
    const bool valid = ans == 4096 || ans == 16384 || ans == 65536;
    const uintptr_t page = valid ? (uintptr_t)ans : 4096, huge = page * page / 8;
    // A block starting 5 pages and 16 bytes into a huge page, three huge
    // pages and a bit long (and at least 40 MiB).
    const uintptr_t begin = 7 * huge + 5 * page + 16;
    size_t bytes = 3 * huge + 7 * page + 100;
    if (bytes < ((size_t)40 << 20)) bytes = ((size_t)40 << 20) + 100;
    const uintptr_t end = begin + bytes;
    const uintptr_t hb = up(begin, huge), he = down(end, huge);
    Call want[4];
    int n = 0;
#ifdef MADV_HUGEPAGE
    want[n++] = Call{hb, (size_t)(he - hb), MADV_HUGEPAGE};
#endif
#ifdef MADV_POPULATE_WRITE
    want[n++] = Call{up(begin, page), (size_t)(hb - up(begin, page)), MADV_POPULATE_WRITE};
    want[n++] = Call{he, (size_t)(down(end, page) - he), MADV_POPULATE_WRITE};
#endif
    ncalls = 0;
    advise_huge_pages((void *)begin, bytes);
    check(want, n, ans, "advise_huge_pages");

    n = 0;
#ifdef MADV_HUGEPAGE
    want[n++] = Call{hb, (size_t)(he - hb), MADV_HUGEPAGE};
#endif
#ifdef MADV_POPULATE_WRITE
    want[n++] = Call{up(begin, page), (size_t)(down(end, page) - up(begin, page)), MADV_POPULATE_WRITE};
#endif
    ncalls = 0;
    mst_prepare_fresh((void *)begin, bytes);
    check(want, n, ans, "mst_prepare_fresh");

    // A block inside one huge page: no huge page advice.
    ncalls = 0;
    advise_huge_pages((void *)(hb + page), (size_t)(huge - 2 * page));
    expect(ncalls == 0, "advice on a block without a whole huge page", ans, "advise_huge_pages");
    printf("page size %ld: %s%lu KiB pages, %lu MiB huge pages\n", ans, valid ? "" : "falls back to ",
           (unsigned long)(page >> 10), (unsigned long)(huge >> 20));
  }
  printf("pages: %d passed, %d failed\n", passed, failed);
  return failed != 0;
}
