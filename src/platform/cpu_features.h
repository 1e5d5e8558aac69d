// Which vector instructions the processor running this call can execute.
//
// Loops that use instructions beyond the compiler's baseline (AVX, AVX-512,
// FMA) are compiled with per-function target attributes and chosen at run
// time.  The library keeps no state, so the processor is asked on every
// call: CPUID for what the processor offers, XGETBV for the register state
// the operating system saves.  On a virtual machine CPUID traps to the
// hypervisor and costs microseconds, so a caller asks only when the call has
// enough work to repay it.
//
// Only GCC and Clang on x86-64 get the run-time choice (ZTAL_X86_DISPATCH);
// Windows is left out because its GCC does not realign the stack for 32- and
// 64-byte spills.  Everywhere else the baseline code runs.  Defining
// ZTAL_PORTABLE_KERNELS (a build switch for testing only, never set by the
// package's Makevars) turns the choice off too.
#ifndef ZTAL_PLATFORM_CPU_FEATURES_H
#define ZTAL_PLATFORM_CPU_FEATURES_H

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && \
    !defined(_WIN32) && !defined(ZTAL_PORTABLE_KERNELS)
#define ZTAL_X86_DISPATCH 1
#include <cpuid.h>

enum {
  CPU_AVX = 1,      // 4-lane double vectors (AVX), OS saves YMM state
  CPU_FMA = 2,      // fused multiply-add instructions (FMA3), with CPU_AVX
  CPU_AVX512F = 4,  // 8-lane double vectors (AVX-512F), OS saves ZMM state
};

// The CPU_* bits the processor and the operating system support.  Leaf 7
// (AVX-512) is asked only when `with_avx512` is true.
inline unsigned cpu_vector_features(bool with_avx512) {
  unsigned a, b, c, d;
  __cpuid(1, a, b, c, d);
  const bool osxsave = (c >> 27) & 1u, avx = (c >> 28) & 1u, fma = (c >> 12) & 1u;
  if (!osxsave || !avx) return 0;
  unsigned xcr0_lo, xcr0_hi;
  __asm__ __volatile__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0u));
  (void)xcr0_hi;
  if ((xcr0_lo & 0x6u) != 0x6u) return 0;  // XMM and YMM state
  unsigned f = CPU_AVX | (fma ? (unsigned)CPU_FMA : 0u);
  // A processor with AVX has CPUID leaves up to 0xD at least, so leaf 7 is
  // there.  AVX-512 needs opmask, upper ZMM halves and ZMM16-31 state too.
  if (with_avx512 && (xcr0_lo & 0xe6u) == 0xe6u) {
    __cpuid_count(7, 0, a, b, c, d);
    if ((b >> 16) & 1u) f |= CPU_AVX512F;
  }
  return f;
}
#endif

#endif
