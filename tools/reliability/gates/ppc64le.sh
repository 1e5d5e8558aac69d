#!/usr/bin/env bash
# ppc64le: the stand-in for ppc64le (GCC -O2, clang -O3 -ffp-contract=fast,
# also on the portable path) under qemu-user, outcomes identical to the
# x86-64 stand-in build's.  ppc64le has no pin of its own: the kernels take
# the generic one (through memory), and the portable path the volatile one.
# Planted faults: the pin removed (clang -ffp-contract=fast fuses across
# statements) and the whole guard removed (GCC contracts by default where
# fused instructions exist); they must fuse and change outcomes.
. "$(dirname "$0")/../lib.sh"
gate_begin ppc64le
ok=0; detail=()
# p8_build LABEL NAME CXX CC FLAGS...: must give the reference's lines, with
# no fused multiply-add in the plain step and some in the fused step.
p8_build() {
  local label=$1 name=$2 n
  shift 2
  ZTAL_NO_GUARD=0 standin "$name" ppc64le "$@"
  n=$(si_differ)
  if [ "$SI_STATUS" = 0 ] && [ "$SI_FUSED" = 0 ] && [ "$SI_FMA" -gt 0 ] && si_compare; then
    detail+=("$label: $SI_COUNTS identical, $SI_FUSED fused multiply-adds in the plain step ($SI_FMA in the fused step)")
  else
    ok=1; detail+=("$label: $SI_COUNTS, exit $SI_STATUS, ${n:-?} differ from R, $SI_FUSED fused in the plain step ($SI_FMA in the fused), DIFFERENT")
  fi
}
# p8_fault LABEL FAULT NAME CXX CC FLAGS...: a planted fault (ZTAL_NO_GUARD=FAULT)
# must change outcomes and fuse in the plain step.
p8_fault() {
  local label=$1 fault=$2 name=$3 n
  shift 3
  ZTAL_NO_GUARD=$fault standin "$name" ppc64le "$@"
  n=$(si_differ)
  if [ -n "$n" ] && [ "$n" -gt 0 ] && [ "$SI_FUSED" -gt 0 ]; then
    detail+=("$label: caught, $n outcomes changed, $SI_FUSED fused multiply-adds in the plain step")
  else
    ok=1; detail+=("$label: NOT CAUGHT (${n:-no} outcomes changed, ${SI_FUSED:-?} fused)")
  fi
}
p8_build "GCC -O2" p8-gcc-o2 "$P8_GXX" "$P8_GCC" -O2
p8_build "clang -O3 -ffp-contract=fast" p8-clang-o3 "$P8_CLANGXX" "$P8_CLANG" -O3 -ffp-contract=fast
p8_build "clang -O3 -ffp-contract=fast -DZTAL_PORTABLE_KERNELS" p8-clang-o3-p "$P8_CLANGXX" "$P8_CLANG" \
  -O3 -ffp-contract=fast -DZTAL_PORTABLE_KERNELS
p8_fault "clang -O3 -ffp-contract=fast, pin removed" pin ng-p8-clang-o3 "$P8_CLANGXX" "$P8_CLANG" -O3 -ffp-contract=fast
p8_fault "GCC -O2, guard removed" 1 ng-p8-gcc-o2 "$P8_GXX" "$P8_GCC" -O2
gate_end "$ok" "$(joined detail) (under qemu-user)"
