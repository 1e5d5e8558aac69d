#!/usr/bin/env bash
# arm64: the stand-in cross-compiled for aarch64 with GCC and clang (-O2,
# -O3 -ffp-contract=fast) and run under qemu-user: outcomes identical to the
# x86-64 stand-in build's (standin-reference.out).
. "$(dirname "$0")/../lib.sh"
gate_begin arm64
ok=0; detail=()
arm64_build() {  # arm64_build LABEL NAME CXX CC FLAGS...
  local label=$1 name=$2
  shift 2
  local t0 secs
  t0=$(date +%s)
  standin "$name" arm64 "$@"
  secs=$(( $(date +%s) - t0 ))
  if [ "$SI_STATUS" = 0 ] && [ "$SI_FUSED" = 0 ] && si_compare; then
    detail+=("$label: $SI_COUNTS identical (${secs} s)")
  else
    ok=1
    detail+=("$label: $SI_COUNTS, exit $SI_STATUS, $(si_differ) differ from R, $SI_FUSED fused in the plain step, DIFFERENT")
    head -n 20 "$LOGS/diff-standin-$name.txt" 2>/dev/null
  fi
}
arm64_build "GCC -O2" a64-gcc-o2 "$A64_GXX" "$A64_GCC" -O2
arm64_build "GCC -O3 -ffp-contract=fast" a64-gcc-o3 "$A64_GXX" "$A64_GCC" -O3 -ffp-contract=fast
arm64_build "clang -O2" a64-clang-o2 "$A64_CLANGXX" "$A64_CLANG" -O2
arm64_build "clang -O3 -ffp-contract=fast" a64-clang-o3 "$A64_CLANGXX" "$A64_CLANG" -O3 -ffp-contract=fast
gate_end "$ok" "$(joined detail) (aarch64, under qemu-user)"
