#!/usr/bin/env bash
# windows: MinGW-w64, compile and link only.  Every source compiled with no
# warning under -Wall -Wextra; zTal.dll and zTalNearest.dll linked with their
# module definition files as R links them: exactly 7 and 5 exports (zTal.dll
# without its def file exports more, a planted fault); no fused multiply-add in the plain step, and some once the guard
# is removed.  R's own headers, with the Windows Rconfig.h of rapi/win64 (the
# one header that configure writes per platform); R's Windows flags.  The DLL
# links against the stand-in built as R.dll.
. "$(dirname "$0")/../lib.sh"
gate_begin windows
W=$WORK/windows
W_CXX=x86_64-w64-mingw32-g++
command -v "$W_CXX" > /dev/null 2>&1 || W_CXX=x86_64-w64-mingw32-g++-win32
W_CC=${W_CXX%g++*}gcc${W_CXX#*g++}
W_FLAGS="-O2 -Wall -mfpmath=sse -msse2 -mstackrealign"
log=$LOGS/windows.log
rm -rf "$W"; mkdir -p "$W"; : > "$log"
ok=0; detail=()

# w_link NAME DEF OBJECTS...: links NAME.dll with the def file DEF; sets
# W_NEXP (exports) and W_NAMES (sorted names).  Every export is counted: the
# export address table and every exported name.
w_link() {
  local name=$1 def=$2 pe n
  shift 2
  W_NEXP=link-failed W_NAMES=""
  rm -f "$W/$name.dll"
  (cd "$W" && "$W_CXX" -shared -static-libgcc -o "$name.dll" "$def" "$@" -L. -lR) >> "$log" 2>&1 || return 1
  pe=$(x86_64-w64-mingw32-objdump -p "$W/$name.dll")
  n=$(sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-fA-F]*\)$/\1/p' <<< "$pe" | head -n 1)
  W_NEXP=$(( 16#${n:-0} ))
  W_NAMES=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' <<< "$pe" | sort | paste -sd ' ')
}
# The compiled objects of the Makevars variable VAR, as named in $W.
w_objects() { for o in $(objects_of "$ROOT/$mk" "$1"); do echo "$o" | tr / _; done; }

if command -v "$W_CXX" > /dev/null 2>&1; then
  # R for Windows reads src/Makevars.win where there is one, else src/Makevars.
  mk=src/Makevars.win; [ -f "$ROOT/$mk" ] || mk=src/Makevars
  objs=$(objects_of "$ROOT/$mk")
  nsrc=0; nfail=0
  for o in $objs; do
    nsrc=$((nsrc + 1))
    "$W_CXX" -std=gnu++17 -I"$RAPI/win64" -I"$RINC" -DNDEBUG $W_FLAGS -Wextra -Werror \
      -c "$ROOT/src/${o%.o}.cpp" -o "$W/$(echo "$o" | tr / _)" >> "$log" 2>&1 || nfail=$((nfail + 1))
  done
  if [ "$nfail" = 0 ] && [ "$nsrc" -gt 0 ]; then
    detail+=("$nsrc sources (OBJECTS and NEAREST_OBJECTS of $mk) compiled by $("$W_CXX" --version | head -n 1 | sed 's/ (GCC)//') with $W_FLAGS -Wextra -Werror")
  else
    ok=1; detail+=("$nfail of $nsrc sources FAILED to compile (or gave warnings)")
  fi
  # Each library's DLL linked as R's Windows build links a package's
  # (share/make/winshlib.mk, and the rule of src/Makevars for zTalNearest):
  # with its def file.  Without one, R writes every global symbol of the
  # objects (nm, R's SYMPAT) into a tmp.def: the planted fault below, on
  # zTal.dll.
  if "$W_CC" -std=gnu11 -DR_DLL_BUILD -I"$RAPI/win64" -I"$RINC" -O2 -c "$RAPI/rapi.c" -o "$W/rapi.obj" >> "$log" 2>&1 &&
     "$W_CC" -shared -o "$W/R.dll" "$W/rapi.obj" -Wl,--out-implib,"$W/libR.dll.a" >> "$log" 2>&1; then
    while IFS=: read -r lib var table def; do
      want=$(printf '%s\n' "R_init_$lib" $(sed -n 's/^ *CALLDEF(\([A-Za-z0-9_]*\),.*/\1/p' "$ROOT/src/$table") | sort | paste -sd ' ')
      count=$(wc -w <<< "$want")
      # shellcheck disable=SC2046
      if cp "$ROOT/src/$def" "$W/" >> "$log" 2>&1 && w_link "$lib" "$def" $(w_objects "$var"); then
        if [ "$W_NEXP" = "$count" ] && [ "$W_NAMES" = "$want" ]; then
          detail+=("$lib.dll (src/$def, against a stand-in R.dll) exports exactly $count: $W_NAMES")
        else
          ok=1; detail+=("$lib.dll exports $W_NEXP, NOT the $count of its routine table: $W_NAMES")
        fi
      else
        ok=1; detail+=("$lib.dll did NOT link (or there is no src/$def)")
      fi
    done <<< "$SRC_LIBRARIES"
    objs_ztal=$(w_objects OBJECTS)
    # shellcheck disable=SC2086
    { echo EXPORTS; (cd "$W" && x86_64-w64-mingw32-nm $objs_ztal) | sed -n 's/^.* [BCDRT] / /p' |
        sed -e '/[.]refptr[.]/d' -e '/[.]weak[.]/d' | sed 's/[^ ][^ ]*/"&"/g'; } > "$W/tmp.def"
    # shellcheck disable=SC2086
    if w_link zTal tmp.def $objs_ztal && [ "$W_NEXP" != 7 ]; then
      detail+=("planted fault, zTal.dll without a def file: $W_NEXP exports, caught")
    else
      ok=1; detail+=("planted fault, zTal.dll without a def file: $W_NEXP exports, NOT CAUGHT")
    fi
  else
    ok=1; detail+=("the stand-in R.dll did NOT build")
  fi
  # The contraction guard under MinGW's GCC: no fused multiply-add in the
  # plain step under contracting flags, and some without the guard.
  cp -R "$ROOT/src" "$W/src-noguard"
  cp tools/reliability/faults/strict_fp-noguard.h "$W/src-noguard/$SRC_STRICT_FP"
  fm_with=0; fm_without=0
  for f in $SRC_PLAIN_STEP; do
    for g in with without; do
      src=$ROOT/src; [ "$g" = without ] && src=$W/src-noguard
      "$W_CXX" -std=gnu++17 -I"$RAPI/win64" -I"$RINC" -DNDEBUG -O3 -march=native -ffp-contract=fast \
        -c "$src/$f.cpp" -o "$W/fma-$g-$(basename "$f").o" >> "$log" 2>&1 || ok=1
      n=$(x86_64-w64-mingw32-objdump -d "$W/fma-$g-$(basename "$f").o" 2>/dev/null | grep -cE 'vf(n)?m(add|sub)') || n=0
      if [ "$g" = with ]; then fm_with=$((fm_with + n)); else fm_without=$((fm_without + n)); fi
    done
  done
  { [ "$fm_with" = 0 ] && [ "$fm_without" -gt 0 ]; } || ok=1
  detail+=("plain step under -O3 -march=native -ffp-contract=fast: $fm_with fused multiply-adds ($fm_without with the guard removed)")
else
  ok=1; detail+=("no MinGW-w64 compiler")
fi
gate_end "$ok" "$(joined detail)" "$log"
