#!/usr/bin/env bash
# drift: distances of the default build (its run: steps/cases.sh), of
# -O3 -march=native and -O0 builds and of a clang build (-O3 -march=native
# -ffp-contract=fast), bit-identical to each other and to the plain-R
# per-pair rule; every width of the layer builder's pass that this
# processor can run (builds with ZTAL_MST_MAX_LANES=4, 2, 1 beside the
# default's widest), and the builder over codes and over doubles for every
# input (ZTAL_MST_CODES, ZTAL_MST_DOUBLES), all results identical.
. "$(dirname "$0")/../lib.sh"
gate_begin drift
log=$LOGS/drift.log
: > "$log"
ok=0
for b in o3native o0 clang; do
  ZTAL_LIB=$(lib_of "$b") Rscript tools/reliability/drift.R compute "$WORK/drift-$b.rds" >> "$log" 2>&1 || ok=1
done
# The layer pass at each width the processor can run: the default build
# runs the widest, the capped builds the narrower ones.
lane_files=()
for L in 4 2 1; do
  ZTAL_LIB=$(lib_of "lanes$L") Rscript tools/reliability/drift.R compute "$WORK/drift-lanes$L.rds" >> "$log" 2>&1 || ok=1
  lane_files+=("$WORK/drift-lanes$L.rds")
done
# The working matrix of codes, and of doubles, whatever the input.
for m in codes doubles; do
  ZTAL_LIB=$(lib_of "$m") Rscript tools/reliability/drift.R compute "$WORK/drift-$m.rds" >> "$log" 2>&1 || ok=1
  lane_files+=("$WORK/drift-$m.rds")
done
cpu=" $(grep -m 1 -E '^(flags|Features)' /proc/cpuinfo 2>/dev/null | sed 's/^[^:]*://') "
passes=()
case "$(uname -m)" in
  x86_64)
    if [[ "$cpu" == *" avx512f "* ]]; then passes+=("8 lanes (AVX-512F, default build)")
    else passes+=("8 lanes SKIPPED (no AVX-512F on this processor)"); fi
    if [[ "$cpu" == *" avx "* ]]; then passes+=("4 lanes (AVX)")
    else passes+=("4 lanes SKIPPED (no AVX on this processor)"); fi
    passes+=("2 lanes (SSE2)") ;;
  aarch64) passes+=("8 and 4 lanes SKIPPED (not x86-64)" "2 lanes (NEON)") ;;
  *) passes+=("8, 4 and 2 lanes SKIPPED (neither x86-64 nor arm64)") ;;
esac
passes+=("plain" "codes and doubles for every input")
say "layer passes compared: $(joined passes ', ')"
Rscript tools/reliability/drift.R compare "$WORK/drift-default.rds" \
  "$WORK/drift-o3native.rds" "$WORK/drift-o0.rds" "$WORK/drift-clang.rds" \
  "${lane_files[@]}" >> "$log" 2>&1 || ok=1
grep -E '^(FAIL|builds compared)' "$log" | head -n 20
line=$(grep '^drift: [0-9]* passed' "$log" | tail -n 1)
gate_end "$ok" "${line#drift: } comparisons of default, -O3 -march=native, -O0 and clang -O3 -march=native -ffp-contract=fast builds and the plain-R rule; layer passes: $(joined passes ', ')" "$log"
