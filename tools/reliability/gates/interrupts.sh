#!/usr/bin/env bash
# interrupts: every routine on a large input under setTimeLimit stops at a
# poll, R goes on working, the next call is right (interrupts.R).
. "$(dirname "$0")/../lib.sh"
gate_begin interrupts
log=$LOGS/interrupts.log
ZTAL_LIB=$(lib_of default) Rscript tools/reliability/interrupts.R > "$log" 2>&1
st=$?
sed -n '/^routine /,/^interrupts:/p' "$log"
n=$(grep -c -E "$ALARMS" "$log") || n=0
line=$(grep '^interrupts: ' "$log" | tail -n 1)
[ "$st" = 0 ] && [ "$n" = 0 ]
gate_end $? "${line#interrupts: } calls stopped at a poll and followed by a right call" "$log"
