#!/bin/sh
# Compiles the distance sources with flags that invite contraction
# (-O3 -march=native -ffp-contract=fast) under each C++ compiler given (by
# default g++ and clang++-14, those present) and checks with objdump that the
# plain-step files hold no fused multiply-add instruction.  The fused-step
# file must hold some where the compiling machine has FMA.
#   sh tools/check-dist-contraction.sh [CXX ...]
set -u
cd "$(dirname "$0")/../src/distance" || exit 1
inc=$(R CMD config --cppflags)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
[ $# -gt 0 ] || set -- g++ clang++-14
status=0
for cxx in "$@"; do
  command -v "$cxx" >/dev/null 2>&1 || { echo "$cxx: not found, skipped"; continue; }
  for f in kernels kernels_wide kernels_fused; do
    if ! $cxx -std=gnu++17 $inc -fpic -O3 -march=native -ffp-contract=fast \
         -c "$f.cpp" -o "$out/$f.o"; then
      echo "$cxx $f.cpp: does not compile"; status=1; continue
    fi
    fm=$(objdump -d "$out/$f.o" | grep -cE 'vf(n)?m(add|sub)')
    case $f in
      kernels_fused) echo "$cxx $f.o: $fm fused multiply-add instructions (fused step)";;
      *) if [ "$fm" -eq 0 ]; then echo "$cxx $f.o: no fused multiply-add (plain step): ok"
         else echo "$cxx $f.o: $fm fused multiply-add instructions in a plain-step file"; status=1; fi;;
    esac
  done
done
exit $status
