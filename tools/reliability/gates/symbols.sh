#!/usr/bin/env bash
# symbols: each build (default, -O3 -march=native, -O0, clang, portable)
# exports exactly R_init_zTal and the routine names (symbols.R).
. "$(dirname "$0")/../lib.sh"
gate_begin symbols
ok=0; detail=()
for b in default o3native o0 clang portable; do
  if ZTAL_LIB=$(lib_of "$b") Rscript tools/reliability/symbols.R > "$LOGS/symbols-$b.log" 2>&1; then
    detail+=("$b")
  else
    ok=1; detail+=("$b WRONG"); cat "$LOGS/symbols-$b.log" 2>/dev/null
  fi
done
head -n 1 "$LOGS/symbols-default.log" 2>/dev/null | sed 's/^.*: \([0-9]* visible\)/\1/'
gate_end "$ok" "exactly R_init_zTal and the table's routines in builds $(joined detail ', ')"
