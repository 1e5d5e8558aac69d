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

// ZTAL_ROUNDED(v) pins v in a register as the rounded double (or vector of
// doubles) it is, so that not even a compiler told to contract across
// statements (clang's -ffp-contract=fast ignores the pragma above) can fuse
// the product it holds into the following addition.  It emits no code.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define ZTAL_ROUNDED(v) __asm__("" : "+v"(v))
#elif (defined(__GNUC__) || defined(__clang__)) && defined(__aarch64__)
#define ZTAL_ROUNDED(v) __asm__("" : "+w"(v))
#else
#define ZTAL_ROUNDED(v) ((void)0)
#endif

#endif
