#!/usr/bin/env bash
# steps/guards.sh: the R_alloc guard (ralloc_guard.c), preloaded in the
# sanitizer runs (guard-asan.so) and the valgrind runs (guard-vg.so).
. "$(dirname "$0")/../lib.sh"
rm -f "$GUARD_ASAN" "$GUARD_VG"
"$CC" -O1 -g -shared -fPIC -o "$GUARD_ASAN" tools/reliability/ralloc_guard.c -ldl &&
"$CC" -O1 -g -shared -fPIC -DGUARD_VALGRIND -o "$GUARD_VG" tools/reliability/ralloc_guard.c -ldl ||
  { say "the R_alloc guard did not build"; rm -f "$GUARD_ASAN" "$GUARD_VG"; exit 1; }
