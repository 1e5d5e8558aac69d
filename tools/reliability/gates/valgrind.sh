#!/usr/bin/env bash
# valgrind: R -d valgrind with the R_alloc guard on fuzzer calls of every
# routine and, in the full run, on the whole test suite; no invalid access,
# no use of uninitialised values.
. "$(dirname "$0")/../lib.sh"
gate_begin valgrind
rm -f "$VGDIR"/tests.*.log "$VGDIR"/fuzz.*.log
ok=0; detail=()
lib=$(lib_of default)
if [ "$VG_TESTS" = 1 ]; then
  ZTAL_LIB=$lib NOT_CRAN=true vg_r tests -f tools/test.R > "$LOGS/valgrind-tests.log" 2>&1
  st=$?
  e=$(( $(vg_errors tests) + $(grep -c -E "$ALARMS" "$LOGS/valgrind-tests.log") ))
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$LOGS/valgrind-tests.log" | tail -n 1)
  detail+=("test suite: ${line:-no summary, exit $st}, $e errors")
  { [ "$st" = 0 ] && [ "$e" = 0 ] && [ -n "$line" ]; } || ok=1
fi
ZTAL_LIB=$lib vg_r fuzz -f tools/reliability/fuzz.R --args \
  --calls "$VG_FUZZ_CALLS" --seed "$((SEED + 2))" > "$LOGS/valgrind-fuzz.log" 2>&1
st=$?
e=$(( $(vg_errors fuzz) + $(grep -c -E "$ALARMS" "$LOGS/valgrind-fuzz.log") ))
line=$(grep '^fuzz: ' "$LOGS/valgrind-fuzz.log" | tail -n 1)
detail+=("fuzz: ${line#fuzz: } calls, $e errors")
{ [ "$st" = 0 ] && [ "$e" = 0 ]; } || ok=1
if [ "$ok" != 0 ]; then
  for f in "$VGDIR"/tests.*.log "$VGDIR"/fuzz.*.log; do
    [ -f "$f" ] && grep -q -E 'ERROR SUMMARY: [1-9]' "$f" && { say "---- $f"; grep -A 20 -m 3 -E '^==[0-9]+== [A-Z]' "$f" | head -n 60; }
  done
fi
gate_end "$ok" "$(joined detail)" "$LOGS/valgrind-fuzz.log"
