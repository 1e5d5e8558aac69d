// A hint that asks for the cache line holding `p` ahead of its read.  It
// changes no value and no decision; where the compiler has no such hint it
// does nothing.
#ifndef ZTAL_PLATFORM_PREFETCH_H
#define ZTAL_PLATFORM_PREFETCH_H

inline void prefetch(const void *p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

#endif
