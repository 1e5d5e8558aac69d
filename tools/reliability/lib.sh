# The shared part of the reliability gates, sourced (bash) by every gate
# (gates/*.sh) and step (steps/*.sh):
#
#   ZTAL_RELIABILITY_WORK   the work directory (builds, logs, results); the
#                           Makefile passes RELIABILITY_WORK
#   ZTAL_RELIABILITY_MODE   ci (the lighter run) or full (the default)
#
# It sets the figures of the run, the package variants (variant()), the
# sanitizer and valgrind set-ups, the stand-in runs (standin()) and the
# result of a gate (gate_begin, gate_end): one line in
# $WORK/results/GATE.txt, "GATE: N passed, N failed; FIGURES (S s)", which
# tools/reliability.sh sums up.  Nothing here installs anything: the Debian
# packages come from `make reliability-deps`.
set -u

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$ROOT" || exit 2
export ZTAL_ROOT=$ROOT
# A gate runs as it would from a shell, also under make.
unset MAKEFLAGS MFLAGS MAKELEVEL MAKEOVERRIDES
. tools/reliability/paths.sh

WORK=${ZTAL_RELIABILITY_WORK:-${TMPDIR:-/tmp}/ztal-reliability}
MODE=${ZTAL_RELIABILITY_MODE:-full}
LOGS=$WORK/logs
RESULTS=$WORK/results
mkdir -p "$LOGS" "$RESULTS"
RAPI=tools/reliability/rapi

if [ "$MODE" = ci ]; then
  FUZZ_CALLS=${ZTAL_FUZZ_CALLS:-20000}
  TORTURE_CALLS=${ZTAL_TORTURE_CALLS:-100}
  VG_FUZZ_CALLS=${ZTAL_VG_FUZZ_CALLS:-100}
  VG_TESTS=0
else
  FUZZ_CALLS=${ZTAL_FUZZ_CALLS:-50000}
  TORTURE_CALLS=${ZTAL_TORTURE_CALLS:-500}
  VG_FUZZ_CALLS=${ZTAL_VG_FUZZ_CALLS:-250}
  VG_TESTS=1
fi
# The fuzzing seed follows the commit, so that every change explores new
# calls and any failure can be replayed with its seed.
if [ -n "${ZTAL_FUZZ_SEED:-}" ]; then
  SEED=$ZTAL_FUZZ_SEED
else
  h=$(git rev-parse --short=6 HEAD 2>/dev/null || echo 1)
  SEED=$(( 16#${h} % 1000000 + 1 )) 2>/dev/null || SEED=1
fi

CXX=$(R CMD config CXX17 | awk '{print $1}')
CC=$(R CMD config CC | awk '{print $1}')
LIBASAN=$("$CXX" -print-file-name=libasan.so)
RINC=$(R CMD config --cppflags | sed -n 's/^-I *//p' | tr -d '"')

say() { printf '%s\n' "$*"; }

# --- the result of a gate ----------------------------------------------------
gate_begin() {
  GATE=$1
  GATE_T0=$(date +%s)
  rm -f "$RESULTS/$GATE.txt"
  say ""
  say "== $GATE"
}
# gate_end STATUS DETAIL [LOG]: writes the result line, prints it (and the
# end of LOG on failure) and returns STATUS.
gate_end() {
  local status=$1 detail=$2 log=${3:-}
  local secs=$(( $(date +%s) - GATE_T0 ))
  if [ "$status" = 0 ]; then
    printf '%s: 1 passed, 0 failed; %s (%s s)\n' "$GATE" "$detail" "$secs" > "$RESULTS/$GATE.txt"
    say "PASS  $GATE: $detail (${secs} s)"
  else
    printf '%s: 0 passed, 1 failed; %s (%s s)\n' "$GATE" "$detail" "$secs" > "$RESULTS/$GATE.txt"
    say "FAIL  $GATE: $detail (${secs} s)"
    if [ -n "$log" ] && [ -f "$log" ]; then
      say "---- last lines of $log"
      tail -n 40 "$log"
      say "----"
    fi
  fi
  return "$status"
}
# Items of a detail list joined by "; " (or by $2).
joined() {
  local sep=${2:-; } out="" item
  local -n items=$1
  for item in "${items[@]}"; do out=${out:+$out$sep}$item; done
  printf '%s' "$out"
}

# --- the variants of the package ---------------------------------------------
# variant NAME sets V_FLAGS (every language's compiler flags), V_LDFLAGS and
# V_COMPILER (clang, or empty for R's own) of one build.
FLAGS_ASAN="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow"
LDFLAGS_ASAN="-fsanitize=address,undefined,float-cast-overflow"
FLAGS_CLANG="-g -O3 -march=native -ffp-contract=fast"
FLAGS_PORTABLE="-g -O3 -march=native -DZTAL_PORTABLE_KERNELS"
variant() {
  V_FLAGS="" V_LDFLAGS="" V_COMPILER=""
  case "$1" in
    default) ;;
    asan) V_FLAGS=$FLAGS_ASAN V_LDFLAGS=$LDFLAGS_ASAN ;;
    o3native) V_FLAGS="-g -O3 -march=native" ;;
    o0) V_FLAGS="-g -O0" ;;
    clang) V_FLAGS=$FLAGS_CLANG V_COMPILER=clang ;;
    portable) V_FLAGS=$FLAGS_PORTABLE ;;
    # the widths of the layer pass and of the nearest-neighbour kernel's
    # distance blocks capped at 4, 2 or 1 lanes
    lanes4) V_FLAGS="-g -O2 -DZTAL_MST_MAX_LANES=4 -DZTAL_NEAREST_MAX_LANES=4" ;;
    lanes2) V_FLAGS="-g -O2 -DZTAL_MST_MAX_LANES=2 -DZTAL_NEAREST_MAX_LANES=2" ;;
    lanes1) V_FLAGS="-g -O2 -DZTAL_MST_MAX_LANES=1 -DZTAL_NEAREST_MAX_LANES=1" ;;
    # the layer builder's working matrix fixed: codes, or doubles, whatever
    # the input
    codes) V_FLAGS="-g -O2 -DZTAL_MST_CODES" ;;
    doubles) V_FLAGS="-g -O2 -DZTAL_MST_DOUBLES" ;;
    *) say "no such variant: $1"; return 2 ;;
  esac
}
# The library of a built variant (steps/build.sh).
lib_of() { printf '%s/lib-%s' "$WORK" "$1"; }

# A user Makevars that sets the compiler flags of every language and standard
# and, for the clang build, the compilers.
makevars() {
  local flags=$1 ldflags=${2:-} compiler=${3:-} v
  if [ "$compiler" = clang ]; then
    printf 'CC = clang\n'
    for v in CXX CXX11 CXX14 CXX17 CXX20; do printf '%s = clang++\n' "$v"; done
  fi
  [ -z "$flags" ] && return 0
  for v in CFLAGS CXXFLAGS CXX11FLAGS CXX14FLAGS CXX17FLAGS CXX20FLAGS; do
    printf '%s = %s\n' "$v" "$flags"
  done
  [ -n "$ldflags" ] && printf 'LDFLAGS = %s\n' "$ldflags"
  return 0
}

# --- sanitizers and valgrind -------------------------------------------------
GUARD_ASAN=$WORK/guard-asan.so
GUARD_VG=$WORK/guard-vg.so
SAN=$WORK/san
asan_env() {
  env LD_PRELOAD="$LIBASAN $GUARD_ASAN" \
    ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:halt_on_error=1:log_path=$SAN/asan" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$SAN/ubsan" \
    "$@"
}
# Reports of a sanitized run: report files, and reports or R's own alarms
# (a crash, an unbalanced protection stack) in the run's output.
ALARMS='ERROR: AddressSanitizer|runtime error:|UndefinedBehaviorSanitizer|caught segfault|caught illegal|caught bus error|stack imbalance|unprotect\(\): only'
reports() {
  local files=0 lines=0
  files=$(find "$SAN" -type f 2>/dev/null | wc -l)
  lines=$(grep -c -E "$ALARMS" "$1" 2>/dev/null) || lines=0
  echo $((files + lines))
}
show_reports() {
  local f
  for f in $(find "$SAN" -type f 2>/dev/null | head -n 3); do
    say "---- $f"; head -n 30 "$f"
  done
  grep -E -A 12 "$ALARMS" "$1" 2>/dev/null | head -n 40
}
fresh_san() { rm -rf "$SAN"; mkdir -p "$SAN"; }

VG_OPTS="--leak-check=no --num-callers=30"
[ "$MODE" = full ] && VG_OPTS="$VG_OPTS --track-origins=yes"
VGDIR=$WORK/valgrind
vg_r() {  # vg_r TAG R-ARGS...: R under valgrind with the R_alloc guard
  local tag=$1; shift
  mkdir -p "$VGDIR"
  env LD_PRELOAD="$GUARD_VG" \
    R -d "valgrind $VG_OPTS --log-file=$VGDIR/$tag.%p.log" --vanilla --slave "$@"
}
vg_errors() {  # total errors in the valgrind logs of TAG
  # Children that R forks only to exec another program leave a log without
  # a summary; the R process itself must have one.
  local n=0 seen=0 e f
  for f in "$VGDIR"/"$1".*.log; do
    [ -f "$f" ] || continue
    e=$(sed -n 's/.*ERROR SUMMARY: \([0-9][0-9]*\) errors.*/\1/p' "$f" | tail -n 1)
    [ -n "$e" ] || continue
    seen=1
    n=$((n + e))
  done
  [ "$seen" = 1 ] || n=1
  echo "$n"
}

# --- the routines outside R, on the stand-in for R's C API -------------------
# The case file of the default build's drift run (steps/cases.sh), which the
# stand-in builds replay, and the x86-64 stand-in's outcome lines, which the
# standin gate writes when it passes and the other builds must match.
CASES=$WORK/cases.bin
SI_REF=$WORK/standin-reference.out
A64_GXX="aarch64-linux-gnu-g++" A64_GCC="aarch64-linux-gnu-gcc"
A64_CLANGXX="clang++ --target=aarch64-linux-gnu" A64_CLANG="clang --target=aarch64-linux-gnu"
P8_GXX=powerpc64le-linux-gnu-g++ P8_GCC=powerpc64le-linux-gnu-gcc
P8_CLANGXX="clang++ --target=powerpc64le-linux-gnu" P8_CLANG="clang --target=powerpc64le-linux-gnu"

# standin NAME ARCH CXX CC FLAGS...: builds the routines with the stand-in and
# the driver (rapi/build.sh), runs the driver over the case file (under
# qemu-user for arm64 and ppc64le) and sets SI_STATUS (the driver's exit
# status; 0: every outcome identical to R's, protection balanced, no
# warning), SI_COUNTS (calls and outcomes), SI_FUSED (fused multiply-add
# instructions in the plain-step objects), SI_FMA (those in the fused step's
# object, its explicit std::fma) and SI_OUT (the outcome lines).
# ZTAL_NO_GUARD=1 in the environment builds without the contraction guard,
# ZTAL_NO_GUARD=pin without its pin.
standin() {
  local name=$1 arch=$2 cxx=$3 cc=$4
  shift 4
  local dir=$WORK/standin-$name log=$LOGS/standin-$name.log
  local od=objdump pat='vf(n)?m(add|sub)' run=()
  if [ "$arch" = arm64 ]; then
    od=aarch64-linux-gnu-objdump
    pat='[[:space:]](fmadd|fmsub|fnmadd|fnmsub|fmla|fmls)[[:space:]]'
    run=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
  elif [ "$arch" = ppc64le ]; then
    od=powerpc64le-linux-gnu-objdump
    pat='[[:space:]](f(n)?m(add|sub)s?\.?|x[sv](n)?m(add|sub)[am][ds]p)[[:space:]]'
    run=(qemu-ppc64le -L /usr/powerpc64le-linux-gnu)
  fi
  SI_OUT=$WORK/standin-$name.out SI_STATUS=1 SI_COUNTS="" SI_FUSED="" SI_FMA=0
  : > "$SI_OUT"
  if ! sh "$RAPI/build.sh" "$dir" "$cxx" "$cc" "$@" > "$log" 2>&1; then
    SI_COUNTS="build failed"
    tail -n 20 "$log"
    return
  fi
  timeout 1200 "${run[@]}" "$dir/driver" "$CASES" > "$SI_OUT" 2>> "$log"
  SI_STATUS=$?
  SI_COUNTS=$(sed -n 's/^driver: \([0-9]* calls\): \(.*\); .*/\1 (\2)/p' "$SI_OUT" | tail -n 1)
  [ -n "$SI_COUNTS" ] || SI_COUNTS="no summary, exit $SI_STATUS"
  SI_FUSED=0
  local f n
  for f in $SRC_PLAIN_STEP; do
    n=$("$od" -d "$dir/src/$f.o" 2>> "$log" | grep -cE "$pat") || n=0
    SI_FUSED=$((SI_FUSED + n))
  done
  SI_FMA=$("$od" -d "$dir/src/$SRC_FUSED_STEP.o" 2>> "$log" | grep -cE "$pat") || SI_FMA=0
}
# The number of this stand-in run's outcomes that differ from R's.
si_differ() { sed -n 's/^driver: .*; \([0-9]*\) differ from R.*/\1/p' "$SI_OUT" | tail -n 1; }
# Lines of the reference run and of this run that differ (the outcome lines,
# polls included).
si_compare() { diff "$SI_REF" "$SI_OUT" > "$LOGS/diff-$(basename "$SI_OUT" .out).txt" 2>&1; }

# The objects of a Makevars file: of both libraries, or of the one whose
# variable is named (OBJECTS for zTal, NEAREST_OBJECTS for zTalNearest; see
# paths.sh).
objects_of() {
  local vars=${2:-$SRC_LIBRARY_OBJECTS} v list=""
  for v in $vars; do list="$list \$($v)"; done
  printf 'include %s\nztal-print-objects:\n\t@echo %s\n' "$1" "$list" | make -s -f - ztal-print-objects
}
