#!/usr/bin/env bash
# The reliability gates of the package, in one command:
#
#   tools/reliability.sh          everything (make reliability)
#   tools/reliability.sh --ci     the lighter run for CI (make reliability-ci)
#
# Options: --keep keeps the work directory (builds, logs) even on success.
# Environment: ZTAL_FUZZ_SEED, ZTAL_FUZZ_CALLS, ZTAL_TORTURE_CALLS and
# ZTAL_VG_FUZZ_CALLS override the seed and the numbers of calls.
#
# Every variant of the package is built in a copy of it under a temporary
# work directory, with its own library and its own user Makevars
# (R_MAKEVARS_USER); nothing is written into the source tree.  Checks:
#
#   canaries          planted faults are reported by ASan, UBSan, the R_alloc
#                     guard and valgrind (so that "no report" means something)
#   sanitizer-tests   the whole tests/testthat suite against a build with
#                     -fsanitize=address,undefined, under Debian's R with the
#                     ASan runtime preloaded: all tests pass, zero reports
#   fuzz              the seeded argument fuzzer (tools/reliability/fuzz.R),
#                     every routine of the routine table, under the sanitizers
#   gctorture         the fuzzer's calls, valid and invalid, under gctorture
#   valgrind          R -d valgrind: the test suite (full run) and fuzzer
#                     calls for every routine; no invalid access, no use of
#                     uninitialised values
#   drift             distances of the default build, of -O3 -march=native
#                     and of -O0 builds: bit-identical to each other and to
#                     the plain-R per-pair rule
#   symbols           each of those builds exports exactly R_init_zTal and
#                     the routine names
#   interrupts        every routine on a large input under setTimeLimit
#                     stops at a poll, R goes on working, the next call is right
#
# The last line is "reliability: N passed, N failed" (N counts checks); the
# exit status is non-zero when a check fails.
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT" || exit 2
export ZTAL_ROOT=$ROOT

MODE=full
KEEP=0
usage() { sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; }
for a in "$@"; do
  case "$a" in
    --ci) MODE=ci ;;
    --full) MODE=full ;;
    --keep) KEEP=1 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "unknown option: $a" >&2; usage >&2; exit 2 ;;
  esac
done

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

T_START=$(date +%s)
say() { printf '%s\n' "$*"; }

# --- what the checks need from Debian ----------------------------------------
if ! tools/install-debian.sh r-base-dev r-cran-testthat r-cran-igraph valgrind binutils; then
  say "reliability: cannot install the Debian packages it needs"
  say "reliability: 0 passed, 1 failed"
  exit 1
fi
CXX=$(R CMD config CXX17 | awk '{print $1}')
CC=$(R CMD config CC | awk '{print $1}')
find_runtime() { "$CXX" -print-file-name="$1"; }
LIBASAN=$(find_runtime libasan.so)
LIBUBSAN=$(find_runtime libubsan.so)
if [ ! -e "$LIBASAN" ] || [ ! -e "$LIBUBSAN" ]; then
  # They come with the compiler's libgcc-N-dev, which r-base-dev pulls in.
  tools/install-debian.sh "libgcc-$("$CXX" -dumpversion | cut -d. -f1)-dev" || true
  LIBASAN=$(find_runtime libasan.so)
  LIBUBSAN=$(find_runtime libubsan.so)
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/ztal-reliability.XXXXXX")
LOGS=$WORK/logs
mkdir -p "$LOGS"
FAILED_CHECKS=0
PASSED_CHECKS=0
SUMMARY=()
keep_work() { [ "$KEEP" = 1 ] || [ "$FAILED_CHECKS" -gt 0 ]; }
cleanup() { keep_work || rm -rf "$WORK"; }
trap cleanup EXIT
trap 'exit 130' INT TERM

# A check's result: name, 0/1, one line of detail, log to show on failure.
record() {
  local name=$1 status=$2 detail=$3 log=${4:-}
  local secs=$(( $(date +%s) - CHECK_T0 ))
  if [ "$status" = 0 ]; then
    PASSED_CHECKS=$((PASSED_CHECKS + 1))
    SUMMARY+=("PASS  $name: $detail (${secs} s)")
    say "PASS  $name: $detail (${secs} s)"
  else
    FAILED_CHECKS=$((FAILED_CHECKS + 1))
    SUMMARY+=("FAIL  $name: $detail (${secs} s)")
    say "FAIL  $name: $detail (${secs} s)"
    if [ -n "$log" ] && [ -f "$log" ]; then
      say "---- last lines of $log"
      tail -n 40 "$log"
      say "----"
    fi
  fi
}
begin() { CHECK_T0=$(date +%s); say ""; say "== $1"; }

# --- builds ------------------------------------------------------------------
FLAGS_DEFAULT=""
FLAGS_ASAN="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow"
FLAGS_O3="-g -O3 -march=native"
FLAGS_O0="-g -O0"

# A user Makevars that sets the compiler flags of every language and standard.
makevars() {
  local flags=$1 ldflags=${2:-}
  [ -z "$flags" ] && return 0
  for v in CFLAGS CXXFLAGS CXX11FLAGS CXX14FLAGS CXX17FLAGS CXX20FLAGS; do
    printf '%s = %s\n' "$v" "$flags"
  done
  [ -n "$ldflags" ] && printf 'LDFLAGS = %s\n' "$ldflags"
  return 0
}

declare -A BUILT
build() {
  local name=$1 flags=$2 ldflags=${3:-}
  local src=$WORK/src-$name lib=$WORK/lib-$name
  mkdir -p "$src" "$lib"
  for f in DESCRIPTION NAMESPACE LICENSE R src man inst data; do
    [ -e "$ROOT/$f" ] && cp -R "$ROOT/$f" "$src/"
  done
  find "$src/src" \( -name '*.o' -o -name '*.so' -o -name '*.dll' \) -delete
  makevars "$flags" "$ldflags" > "$WORK/$name.mk"
  local extra=()
  # The sanitized library cannot be loaded without its runtime preloaded.
  [ "$name" = asan ] && extra=(--no-test-load)
  if R_MAKEVARS_USER="$WORK/$name.mk" MAKEFLAGS="-j2" \
       R CMD INSTALL --preclean --no-multiarch "${extra[@]}" --library="$lib" "$src" \
       > "$LOGS/build-$name.log" 2>&1 &&
     { [ -z "$flags" ] || grep -q -F -e "$flags" "$LOGS/build-$name.log"; }; then
    BUILT[$name]=$lib
    say "built $name${flags:+ ($flags)}"
  else
    say "build $name failed; log: $LOGS/build-$name.log"
    tail -n 30 "$LOGS/build-$name.log"
  fi
}

SAN=$WORK/san
asan_env() {
  env LD_PRELOAD="$LIBASAN $WORK/guard-asan.so" \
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
  env LD_PRELOAD="$WORK/guard-vg.so" \
    R -d "valgrind $VG_OPTS --log-file=$VGDIR/$tag.%p.log" --vanilla --slave "$@"
}
vg_errors() {  # total errors in the valgrind logs of TAG
  # Children that R forks only to exec another program leave a log without
  # a summary; the R process itself must have one.
  local n=0 seen=0 e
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

say "zTal reliability ($MODE run), work directory $WORK"
say "fuzz seed $SEED: $FUZZ_CALLS calls per routine, $TORTURE_CALLS under gctorture, $VG_FUZZ_CALLS under valgrind"
if [ ! -e "$LIBASAN" ]; then
  say "no ASan runtime found for $CXX"
fi

begin "builds"
build default "$FLAGS_DEFAULT"
build asan "$FLAGS_ASAN" "-fsanitize=address,undefined,float-cast-overflow"
build o3native "$FLAGS_O3"
build o0 "$FLAGS_O0"
"$CC" -O1 -g -shared -fPIC -o "$WORK/guard-asan.so" tools/reliability/ralloc_guard.c -ldl &&
"$CC" -O1 -g -shared -fPIC -DGUARD_VALGRIND -o "$WORK/guard-vg.so" tools/reliability/ralloc_guard.c -ldl ||
  say "the R_alloc guard did not build"

# --- canaries ------------------------------------------------------------------
begin "canaries"
canary_build() {  # canary_build NAME FLAGS LDFLAGS
  local dir=$WORK/canary-$1
  mkdir -p "$dir" && cp tools/reliability/canary.c "$dir/zTal.c"
  makevars "$2" "$3" > "$dir/user.mk"
  (cd "$dir" && R_MAKEVARS_USER="$dir/user.mk" R CMD SHLIB -o zTal.so zTal.c) > "$LOGS/canary-$1.log" 2>&1
}
canary_ok=0; canary_detail=()
if [ -n "${BUILT[asan]:-}" ] && [ -e "$WORK/guard-asan.so" ] && [ -e "$WORK/guard-vg.so" ] &&
   canary_build asan "$FLAGS_ASAN" "-fsanitize=address,undefined,float-cast-overflow" &&
   canary_build plain "-g -O0" ""; then
  # function | arguments | words of the expected report
  # (a write just past an R_alloc array is reported as a heap-buffer-overflow
  # or a use-after-poison, depending on where in an 8-byte unit it falls)
  for c in "canary_heap_overflow||ERROR: AddressSanitizer: heap-buffer-overflow" \
           "canary_ralloc_overflow||ERROR: AddressSanitizer" \
           "canary_signed_overflow|, 1L|signed integer overflow"; do
    IFS='|' read -r fn cargs want <<< "$c"
    fresh_san
    asan_env Rscript -e "dyn.load('$WORK/canary-asan/zTal.so'); invisible(.Call('$fn'$cargs))" \
      > "$LOGS/canary-$fn.log" 2>&1
    if cat "$SAN"/* "$LOGS/canary-$fn.log" 2>/dev/null | grep -q -F -e "$want" &&
       cat "$SAN"/* "$LOGS/canary-$fn.log" 2>/dev/null | grep -q -F -e "in $fn "; then
      canary_detail+=("$fn seen")
    else
      canary_ok=1; canary_detail+=("$fn NOT SEEN")
    fi
  done
  mkdir -p "$VGDIR"
  for fn in canary_uninitialised canary_ralloc_overflow; do
    vg_r "canary-$fn" -e "dyn.load('$WORK/canary-plain/zTal.so'); invisible(.Call('$fn'))" \
      > "$LOGS/canary-vg-$fn.log" 2>&1
    if [ "$(vg_errors "canary-$fn")" -gt 0 ]; then
      canary_detail+=("$fn seen by valgrind")
    else
      canary_ok=1; canary_detail+=("$fn NOT SEEN by valgrind")
    fi
  done
else
  canary_ok=1; canary_detail+=("the sanitized build, the guard or a canary did not build")
fi
record canaries "$canary_ok" "$(IFS=,; echo "${canary_detail[*]}" | sed 's/,/, /g')"

# --- the test suite under the sanitizers --------------------------------------
begin "sanitizer-tests"
if [ -n "${BUILT[asan]:-}" ]; then
  fresh_san
  log=$LOGS/sanitizer-tests.log
  ZTAL_LIB=${BUILT[asan]} NOT_CRAN=true asan_env Rscript tools/test.R > "$log" 2>&1
  st=$?
  n=$(reports "$log")
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
  [ "$n" -gt 0 ] && show_reports "$log"
  [ "$st" = 0 ] && [ "$n" = 0 ] && [ -n "$line" ]
  record sanitizer-tests $? "tests: ${line:-no summary, exit $st}; $n sanitizer reports" "$log"
else
  record sanitizer-tests 1 "the sanitized build failed"
fi

# --- fuzzing under the sanitizers -----------------------------------------------
run_fuzz() {  # run_fuzz NAME SEED ARGS...
  local name=$1 seed=$2; shift 2
  local log=$LOGS/$name.log st n
  fresh_san
  : > "$WORK/$name.progress"
  ZTAL_LIB=${BUILT[asan]} asan_env Rscript tools/reliability/fuzz.R --seed "$seed" \
    --progress "$WORK/$name.progress" "$@" > "$log" 2>&1
  st=$?
  n=$(reports "$log")
  sed -n '/^routine /,/^fuzz:/p' "$log"
  if [ "$n" -gt 0 ] || ! grep -q '^fuzz: ' "$log"; then
    say "last call made: $(cat "$WORK/$name.progress")" \
        "(replay: ZTAL_LIB=... Rscript tools/reliability/fuzz.R --seed $seed --replay ROUTINE:I)"
    show_reports "$log"
  fi
  grep '^FAIL' "$log" | head -n 10
  local line
  line=$(grep '^fuzz: ' "$log" | tail -n 1)
  [ "$st" = 0 ] && [ "$n" = 0 ]
  record "$name" $? "${line#fuzz: } calls; $n sanitizer reports; seed $seed" "$log"
}
begin "fuzz"
if [ -n "${BUILT[asan]:-}" ]; then
  run_fuzz fuzz "$SEED" --calls "$FUZZ_CALLS" --out "$WORK/fuzz.rds"
else
  record fuzz 1 "the sanitized build failed"
fi

begin "gctorture"
if [ -n "${BUILT[asan]:-}" ]; then
  run_fuzz gctorture "$((SEED + 1))" --calls "$TORTURE_CALLS" --gctorture
else
  record gctorture 1 "the sanitized build failed"
fi

# --- valgrind -----------------------------------------------------------------------
begin "valgrind"
if [ -n "${BUILT[default]:-}" ] && [ -e "$WORK/guard-vg.so" ]; then
  mkdir -p "$VGDIR"
  vg_ok=0; vg_detail=()
  if [ "$VG_TESTS" = 1 ]; then
    ZTAL_LIB=${BUILT[default]} NOT_CRAN=true vg_r tests -f tools/test.R > "$LOGS/valgrind-tests.log" 2>&1
    st=$?
    e=$(( $(vg_errors tests) + $(grep -c -E "$ALARMS" "$LOGS/valgrind-tests.log") ))
    line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$LOGS/valgrind-tests.log" | tail -n 1)
    vg_detail+=("test suite: ${line:-no summary, exit $st}, $e errors")
    { [ "$st" = 0 ] && [ "$e" = 0 ] && [ -n "$line" ]; } || vg_ok=1
  fi
  ZTAL_LIB=${BUILT[default]} vg_r fuzz -f tools/reliability/fuzz.R --args \
    --calls "$VG_FUZZ_CALLS" --seed "$((SEED + 2))" > "$LOGS/valgrind-fuzz.log" 2>&1
  st=$?
  e=$(( $(vg_errors fuzz) + $(grep -c -E "$ALARMS" "$LOGS/valgrind-fuzz.log") ))
  line=$(grep '^fuzz: ' "$LOGS/valgrind-fuzz.log" | tail -n 1)
  vg_detail+=("fuzz: ${line#fuzz: } calls, $e errors")
  { [ "$st" = 0 ] && [ "$e" = 0 ]; } || vg_ok=1
  if [ "$vg_ok" != 0 ]; then
    for f in "$VGDIR"/tests.*.log "$VGDIR"/fuzz.*.log; do
      [ -f "$f" ] && grep -q -E 'ERROR SUMMARY: [1-9]' "$f" && { say "---- $f"; grep -A 20 -m 3 -E '^==[0-9]+== [A-Z]' "$f" | head -n 60; }
    done
  fi
  record valgrind "$vg_ok" "$(IFS=';'; echo "${vg_detail[*]}" | sed 's/;/; /g')" "$LOGS/valgrind-fuzz.log"
else
  record valgrind 1 "the default build or the guard failed"
fi

# --- drift ---------------------------------------------------------------------------
begin "drift"
if [ -n "${BUILT[default]:-}" ] && [ -n "${BUILT[o3native]:-}" ] && [ -n "${BUILT[o0]:-}" ]; then
  log=$LOGS/drift.log
  : > "$log"
  ok=0
  for b in default o3native o0; do
    ZTAL_LIB=${BUILT[$b]} Rscript tools/reliability/drift.R compute "$WORK/drift-$b.rds" >> "$log" 2>&1 || ok=1
  done
  Rscript tools/reliability/drift.R compare "$WORK/drift-default.rds" \
    "$WORK/drift-o3native.rds" "$WORK/drift-o0.rds" >> "$log" 2>&1 || ok=1
  grep -E '^(FAIL|builds compared)' "$log" | head -n 20
  line=$(grep '^drift: [0-9]* passed' "$log" | tail -n 1)
  record drift "$ok" "${line#drift: } comparisons of default, -O3 -march=native and -O0 builds and the plain-R rule" "$log"
else
  record drift 1 "a build failed"
fi

# --- symbols ---------------------------------------------------------------------------
begin "symbols"
ok=0; detail=()
for b in default o3native o0; do
  if [ -n "${BUILT[$b]:-}" ] &&
     ZTAL_LIB=${BUILT[$b]} Rscript tools/reliability/symbols.R > "$LOGS/symbols-$b.log" 2>&1; then
    detail+=("$b")
  else
    ok=1; detail+=("$b WRONG"); cat "$LOGS/symbols-$b.log" 2>/dev/null
  fi
done
head -n 1 "$LOGS/symbols-default.log" 2>/dev/null | sed 's/^.*: \([0-9]* visible\)/\1/'
record symbols "$ok" "exactly R_init_zTal and the table's routines in builds $(IFS=,; echo "${detail[*]}" | sed 's/,/, /g')"

# --- interrupts ------------------------------------------------------------------------
begin "interrupts"
if [ -n "${BUILT[default]:-}" ]; then
  log=$LOGS/interrupts.log
  ZTAL_LIB=${BUILT[default]} Rscript tools/reliability/interrupts.R > "$log" 2>&1
  st=$?
  sed -n '/^routine /,/^interrupts:/p' "$log"
  n=$(grep -c -E "$ALARMS" "$log") || n=0
  line=$(grep '^interrupts: ' "$log" | tail -n 1)
  [ "$st" = 0 ] && [ "$n" = 0 ]
  record interrupts $? "${line#interrupts: } calls stopped at a poll and followed by a right call" "$log"
else
  record interrupts 1 "the default build failed"
fi

# --- summary ----------------------------------------------------------------------------
say ""
say "== summary ($MODE run, $(( $(date +%s) - T_START )) s)"
for s in "${SUMMARY[@]}"; do say "$s"; done
keep_work && say "work directory kept: $WORK"
say "reliability: $PASSED_CHECKS passed, $FAILED_CHECKS failed"
[ "$FAILED_CHECKS" = 0 ]
