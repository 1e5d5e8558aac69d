#!/usr/bin/env bash
# standin: the routines built with GCC -O2 outside R, on the stand-in for R's
# C API (rapi/), replay every call of the default build's drift run: every
# outcome identical to R's, protection balanced, no fused multiply-add in the
# plain step.  On success its outcome lines become the reference
# (standin-reference.out) of the arm64, ppc64le, portable and contraction
# gates.
. "$(dirname "$0")/../lib.sh"
gate_begin standin
rm -f "$SI_REF"
standin x86-64-gcc x86-64 g++ gcc -O2
grep -A 1 -E '^  (differs|protection|warned)' "$SI_OUT" | head -n 20
[ "$SI_STATUS" = 0 ] && [ "$SI_FUSED" = 0 ] && cp "$SI_OUT" "$SI_REF"
gate_end $? "x86-64 GCC -O2 build outside R: $SI_COUNTS, every outcome identical to R's; protection balanced; $SI_FUSED fused multiply-adds in the plain step" "$LOGS/standin-x86-64-gcc.log"
