#!/usr/bin/env bash
# canaries: planted faults (canary.c) are reported by ASan, UBSan, the R_alloc
# guard and valgrind, so that "no report" in the other gates means something.
. "$(dirname "$0")/../lib.sh"
gate_begin canaries
rm -f "$VGDIR"/canary-*.log
canary_build() {  # canary_build NAME FLAGS LDFLAGS
  local dir=$WORK/canary-$1
  mkdir -p "$dir" && cp tools/reliability/canary.c "$dir/zTal.c"
  makevars "$2" "$3" > "$dir/user.mk"
  (cd "$dir" && R_MAKEVARS_USER="$dir/user.mk" R CMD SHLIB -o zTal.so zTal.c) > "$LOGS/canary-$1.log" 2>&1
}
# A sanitizer canary: the function, the arguments of its call and words of
# the expected report.  (A write just past an R_alloc array is reported as a
# heap-buffer-overflow or a use-after-poison, depending on where in an 8-byte
# unit it falls.)
asan_canary() {
  local fn=$1 cargs=$2 want=$3
  fresh_san
  asan_env Rscript -e "dyn.load('$WORK/canary-asan/zTal.so'); invisible(.Call('$fn'$cargs))" \
    > "$LOGS/canary-$fn.log" 2>&1
  if cat "$SAN"/* "$LOGS/canary-$fn.log" 2>/dev/null | grep -q -F -e "$want" &&
     cat "$SAN"/* "$LOGS/canary-$fn.log" 2>/dev/null | grep -q -F -e "in $fn "; then
    detail+=("$fn seen")
  else
    ok=1; detail+=("$fn NOT SEEN")
  fi
}
vg_canary() {
  local fn=$1
  vg_r "canary-$fn" -e "dyn.load('$WORK/canary-plain/zTal.so'); invisible(.Call('$fn'))" \
    > "$LOGS/canary-vg-$fn.log" 2>&1
  if [ "$(vg_errors "canary-$fn")" -gt 0 ]; then
    detail+=("$fn seen by valgrind")
  else
    ok=1; detail+=("$fn NOT SEEN by valgrind")
  fi
}
ok=0; detail=()
if [ -e "$GUARD_ASAN" ] && [ -e "$GUARD_VG" ] &&
   canary_build asan "$FLAGS_ASAN" "$LDFLAGS_ASAN" && canary_build plain "-g -O0" ""; then
  asan_canary canary_heap_overflow "" "ERROR: AddressSanitizer: heap-buffer-overflow"
  asan_canary canary_ralloc_overflow "" "ERROR: AddressSanitizer"
  asan_canary canary_signed_overflow ", 1L" "signed integer overflow"
  vg_canary canary_uninitialised
  vg_canary canary_ralloc_overflow
else
  ok=1; detail+=("the guard or a canary did not build")
fi
gate_end "$ok" "$(joined detail ', ')"
