// ZTAL_UNROLL, placed before a loop with a short fixed count, unrolls it in
// full, so that values indexed by the loop (sums of a group, vectors of a
// chunk) stay in registers.  It changes no operation and no order; where the
// compiler knows no such pragma it does nothing.
#ifndef ZTAL_PLATFORM_UNROLL_H
#define ZTAL_PLATFORM_UNROLL_H

#if defined(__clang__)
#define ZTAL_UNROLL _Pragma("unroll")
#elif defined(__GNUC__)
#define ZTAL_UNROLL _Pragma("GCC unroll 32")
#else
#define ZTAL_UNROLL
#endif

#endif
