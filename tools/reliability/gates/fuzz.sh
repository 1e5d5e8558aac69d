#!/usr/bin/env bash
# fuzz: the seeded argument fuzzer (fuzz.R), every routine of the routine
# table, under the sanitizers.  With --gctorture (gates/gctorture.sh) the
# gctorture gate: fewer calls, each under gctorture.
. "$(dirname "$0")/../lib.sh"
if [ "${1:-}" = --gctorture ]; then
  gate_begin gctorture
  seed=$((SEED + 1)) args=(--calls "$TORTURE_CALLS" --gctorture)
else
  gate_begin fuzz
  seed=$SEED args=(--calls "$FUZZ_CALLS" --out "$WORK/fuzz.rds")
fi
log=$LOGS/$GATE.log
fresh_san
: > "$WORK/$GATE.progress"
ZTAL_LIB=$(lib_of asan) asan_env Rscript tools/reliability/fuzz.R --seed "$seed" \
  --progress "$WORK/$GATE.progress" "${args[@]}" > "$log" 2>&1
st=$?
n=$(reports "$log")
sed -n '/^routine /,/^fuzz:/p' "$log"
if [ "$n" -gt 0 ] || ! grep -q '^fuzz: ' "$log"; then
  say "last call made: $(cat "$WORK/$GATE.progress")" \
      "(replay: ZTAL_LIB=... Rscript tools/reliability/fuzz.R --seed $seed --replay ROUTINE:I)"
  show_reports "$log"
fi
grep '^FAIL' "$log" | head -n 10
line=$(grep '^fuzz: ' "$log" | tail -n 1)
[ "$st" = 0 ] && [ "$n" = 0 ]
gate_end $? "${line#fuzz: } calls; $n sanitizer reports; seed $seed" "$log"
