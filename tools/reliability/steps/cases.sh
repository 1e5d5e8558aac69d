#!/usr/bin/env bash
# steps/cases.sh: the default build's drift run (drift.R compute), which
# writes its outcomes (drift-default.rds, the reference of the drift and
# portable gates) and every call it makes (cases.bin, which the stand-in
# builds replay outside R).
. "$(dirname "$0")/../lib.sh"
log=$LOGS/drift-default.log
rm -f "$WORK/drift-default.rds" "$CASES"
if ZTAL_LIB=$(lib_of default) Rscript tools/reliability/drift.R compute "$WORK/drift-default.rds" \
     "$CASES" > "$log" 2>&1 && [ -s "$CASES" ]; then
  grep -E '^drift: [0-9]+ calls written' "$log"
else
  say "the default build's drift run failed; log: $log"
  tail -n 30 "$log"
  rm -f "$CASES"
  exit 1
fi
