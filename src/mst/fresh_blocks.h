// The k-MST routines' blocks of n-by-n entries: the working matrix
// (scratch) and the matrix routine's result.  Each is several
// megabytes of fresh memory, written in full before it is read.
#ifndef ZTAL_MST_FRESH_BLOCKS_H
#define ZTAL_MST_FRESH_BLOCKS_H

#include <cstddef>

#include <R.h>
#include <Rinternals.h>

#include "../platform/page_advice.h"

// Prepares a block for being written in full (platform/page_advice.h): its
// aligned interior in transparent huge pages, which the layer builder also
// needs (it reads one column per step, a different one each time, and would
// miss the TLB on nearly every column with small pages), and the whole block
// faulted in with one call instead of one fault per page.  Advice only: no
// value changes (the pages read as zeros either way, and every byte is
// written after).  Blocks under 8 MiB are left alone.
inline void mst_prepare_fresh(void *block, size_t bytes) {
  if (bytes < ((size_t)8 << 20)) return;
  prepare_whole_block(block, bytes);
}

// The working matrix, from R_alloc like all scratch.
inline void *mst_scratch(R_xlen_t count, int size) {
  void *block = R_alloc((size_t)count, size);
  mst_prepare_fresh(block, (size_t)count * (size_t)size);
  return block;
}

#endif
