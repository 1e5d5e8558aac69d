#ifndef ZTAL_MST_SCRATCH_H
#define ZTAL_MST_SCRATCH_H

#include <stdint.h>

#include <R.h>
#include <Rinternals.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// The n-by-n working matrix and edge mask, from R_alloc like all scratch.
// On Linux, blocks of several megabytes are marked as candidates for
// transparent huge pages: the builder reads one column of the working matrix
// per step, a different one each time, so with 4 KiB pages nearly every
// column costs page faults on first touch and TLB misses on every layer.
// The advice covers only whole 2 MiB pages inside the block and changes no
// value; where it is refused or unknown, nothing happens.
inline void *mst_scratch(R_xlen_t count, int size) {
  void *block = R_alloc((size_t)count, size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const uintptr_t huge = (uintptr_t)2 << 20;
  const uintptr_t bytes = (uintptr_t)count * (uintptr_t)size;
  if (bytes >= 4 * huge) {
    const uintptr_t first = ((uintptr_t)block + huge - 1) & ~(huge - 1);
    const uintptr_t last = ((uintptr_t)block + bytes) & ~(huge - 1);
    if (last > first) madvise((void *)first, (size_t)(last - first), MADV_HUGEPAGE);
  }
#endif
  return block;
}

#endif
