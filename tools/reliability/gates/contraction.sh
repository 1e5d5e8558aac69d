#!/usr/bin/env bash
# contraction: planted fault, the contraction guard removed
# (faults/strict_fp-noguard.h), on clang (x86-64) and on arm64 (GCC -O2,
# clang -O3 -ffp-contract=fast); the outcomes must change against the R
# outcomes and the plain step must fuse.
. "$(dirname "$0")/../lib.sh"
gate_begin contraction
ok=0; detail=()
noguard() {  # noguard LABEL NAME ARCH CXX CC FLAGS...
  local label=$1 name=$2 arch=$3 n
  shift 3
  ZTAL_NO_GUARD=1 standin "$name" "$arch" "$@"
  n=$(si_differ)
  if [ -n "$n" ] && [ "$n" -gt 0 ] && [ "$SI_FUSED" -gt 0 ]; then
    detail+=("$label: $n of ${SI_COUNTS%% calls*} outcomes changed, $SI_FUSED fused multiply-adds in the plain step")
  else
    ok=1; detail+=("$label: NOT CAUGHT (${n:-no} outcomes changed, ${SI_FUSED:-?} fused; $SI_COUNTS)")
  fi
}
noguard "clang x86-64 -O3 -march=native -ffp-contract=fast" ng-x86-64-clang x86-64 clang++ clang -O3 -march=native -ffp-contract=fast
noguard "arm64 GCC -O2" ng-a64-gcc-o2 arm64 "$A64_GXX" "$A64_GCC" -O2
noguard "arm64 clang -O3 -ffp-contract=fast" ng-a64-clang-o3 arm64 "$A64_CLANGXX" "$A64_CLANG" -O3 -ffp-contract=fast
gate_end "$ok" "guard removed, caught: $(joined detail)"
