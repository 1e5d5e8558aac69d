#!/usr/bin/env bash
# portable: builds with ZTAL_PORTABLE_KERNELS (no vector extension, no
# run-time kernel choice): the package in R (drift against the default
# build) and the stand-in on x86-64 and arm64 (against the x86-64 stand-in
# reference), all identical.
. "$(dirname "$0")/../lib.sh"
gate_begin portable
ok=0; detail=()
log=$LOGS/portable-drift.log
if ZTAL_LIB=$(lib_of portable) Rscript tools/reliability/drift.R compute "$WORK/drift-portable.rds" > "$log" 2>&1 &&
   Rscript tools/reliability/drift.R compare "$WORK/drift-default.rds" "$WORK/drift-portable.rds" >> "$log" 2>&1; then
  line=$(grep '^drift: [0-9]* passed' "$log" | tail -n 1)
  detail+=("the package in R ($FLAGS_PORTABLE): drift ${line#drift: } against the default build")
else
  ok=1; detail+=("the package in R: drift FAILED"); grep '^FAIL' "$log" | head -n 10
fi
portable_standin() {  # portable_standin LABEL NAME ARCH CXX CC FLAGS...
  local label=$1 name=$2 arch=$3
  shift 3
  standin "$name" "$arch" "$@" -DZTAL_PORTABLE_KERNELS
  if [ "$SI_STATUS" = 0 ] && si_compare; then
    detail+=("stand-in $label: $SI_COUNTS identical")
  else
    ok=1; detail+=("stand-in $label: $SI_COUNTS, $(si_differ) differ from R, DIFFERENT")
  fi
}
portable_standin "x86-64 GCC -O3 -march=native" p-x86-64 x86-64 g++ gcc -O3 -march=native
portable_standin "arm64 GCC -O3 -ffp-contract=fast" p-a64-gcc arm64 "$A64_GXX" "$A64_GCC" -O3 -ffp-contract=fast
gate_end "$ok" "ZTAL_PORTABLE_KERNELS builds: $(joined detail)" "$log"
