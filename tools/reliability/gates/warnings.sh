#!/usr/bin/env bash
# warnings: every source by GCC and clang at -O2 -Wall -Wextra: no warning.
# GCC's own intrinsic headers are not ours: GCC 12 reports its
# _mm512_undefined_pd() (`__m512d __Y = __Y;`) as maybe uninitialised where a
# gather is inlined; warnings located in the compiler's headers are counted
# apart and do not fail the check.
. "$(dirname "$0")/../lib.sh"
gate_begin warnings
log=$LOGS/warnings.log
: > "$log"
objs=$(objects_of "$ROOT/src/Makevars")
for o in $objs; do
  for c in g++ clang++; do
    printf '%s -std=gnu++17 -I"%s" -DNDEBUG -fpic -O2 -Wall -Wextra -c "%s" -o /dev/null\n' "$c" "$RINC" "src/${o%.o}.cpp"
  done
done | tr '\n' '\0' | xargs -0 -n 1 -P 2 sh -c 'eval "$1"' sh >> "$log" 2>&1
st=$?
own=$(grep -c -E "^$(dirname "$(g++ -print-libgcc-file-name)")/include/[^:]*:[0-9]+:[0-9]+: warning:" "$log") || own=0
n=$(( $(grep -c ' warning: ' "$log") - own ))
[ "$st" = 0 ] && [ "$n" = 0 ]
gate_end $? "$(echo $objs | wc -w) sources by GCC $(g++ -dumpversion) and clang $(clang++ -dumpversion) at -O2 -Wall -Wextra: $n warnings ($own in GCC's own headers)" "$log"
