#!/usr/bin/env bash
# symbols: in each build (default, -O3 -march=native, -O0, clang, portable)
# each library (zTal, zTalNearest) exports exactly its init routine and its
# routine names (symbols.R).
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
sed -n 's/^.*\/\([A-Za-z]*\)\.so: \([0-9]* visible\)/\1: \2/p' "$LOGS/symbols-default.log" 2>/dev/null
gate_end "$ok" "exactly R_init_zTal and zTal's table, R_init_zTalNearest and zTalNearest's table, in builds $(joined detail ', ')"
