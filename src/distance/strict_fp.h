// Floating-point discipline for the distance kernels.
//
// Every distance is defined bit for bit by a fixed sequence of IEEE double
// operations, each rounded to nearest: diff, square, add.  A compiler that
// contracts `s + t * t` into one fused multiply-add (GCC does so by default
// whenever the target has FMA, e.g. under -march=native) would round once
// instead of twice and change the last bits.  This header must be included
// first in every translation unit that does distance arithmetic; it switches
// contraction off for the rest of the file, whatever flags the user builds
// with.  The fused step of the reference routine calls std::fma explicitly.
#ifndef ZTAL_DISTANCE_STRICT_FP_H
#define ZTAL_DISTANCE_STRICT_FP_H

#if defined(__FAST_MATH__)
#error "zTal must not be compiled with -ffast-math: its distances are bit-exact by contract"
#endif

#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#else
#pragma STDC FP_CONTRACT OFF
#endif

// ZTAL_ROUNDED(v) pins v as the rounded double (or vector of doubles) it
// is, so that not even a compiler told to contract across statements
// (clang's -ffp-contract=fast ignores the pragma above) can fuse the product
// it holds into the following addition: after the pin, v is a value the
// compiler cannot see into.  On x86-64 and aarch64 an empty asm pins v in
// the register it is in and emits no code.  On any other processor GCC and
// clang pin it through memory: v is stored, the empty asm may have changed
// it, v is loaded again; that works for every type (doubles and the vector
// types of the kernels alike) and costs a store and a load.  Other
// compilers, and the portable path (ZTAL_PORTABLE_KERNELS, see kernels.cpp),
// take v through a volatile copy, which the compiler must write and read
// back.
#if (defined(__GNUC__) || defined(__clang__)) && !defined(ZTAL_PORTABLE_KERNELS)
#if defined(__x86_64__)
#define ZTAL_ROUNDED(v) __asm__("" : "+v"(v))
#elif defined(__aarch64__)
#define ZTAL_ROUNDED(v) __asm__("" : "+w"(v))
#else
#define ZTAL_ROUNDED(v) __asm__("" : "+m"(v))
#endif
#else
template <typename T>
inline void ztal_rounded(T &v) {
  volatile T pinned = v;
  v = pinned;
}
#define ZTAL_ROUNDED(v) ztal_rounded(v)
#endif

#endif
