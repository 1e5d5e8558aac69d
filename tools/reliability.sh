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
#                     and of -O0 builds and of a clang build (-O3
#                     -march=native -ffp-contract=fast): bit-identical to each
#                     other and to the plain-R per-pair rule; and every width
#                     of the layer builder's pass that this processor can run
#                     (builds with ZTAL_MST_MAX_LANES=4, 2, 1 beside the
#                     default's widest), all results identical
#   symbols           each of those builds exports exactly R_init_zTal and
#                     the routine names
#   clang             the whole test suite against the clang build
#   standin           the routines built with GCC outside R, on a stand-in
#                     for R's C API (tools/reliability/rapi), replay every
#                     call of the drift run: outcomes identical to R's
#   arm64             the same, cross-compiled for aarch64 with GCC and clang
#                     (-O2, -O3 -ffp-contract=fast) and run under qemu-user:
#                     outcomes identical to the x86-64 stand-in build's
#   ppc64le           the same for ppc64le (GCC -O2, clang -O3
#                     -ffp-contract=fast, also on the portable path), which
#                     takes the generic pin; planted faults: the pin removed,
#                     the guard removed; they must fuse and change outcomes
#   portable          builds with ZTAL_PORTABLE_KERNELS (no vector extension,
#                     no run-time kernel choice): the package in R (drift)
#                     and the stand-in on x86-64 and arm64, all identical
#   contraction       planted fault: the contraction guard removed, on clang
#                     (x86-64) and on arm64 (GCC -O2, clang -O3
#                     -ffp-contract=fast); the outcomes must change
#   windows           every source compiled by MinGW-w64, no warning under
#                     -Wall -Wextra; zTal.dll linked with src/zTal-win.def as
#                     R links it: exactly 7 exports (14 without the def file,
#                     a planted fault); no fused multiply-add in the plain
#                     step, and some once the guard is removed
#   warnings          every source by GCC and clang at -O2 -Wall -Wextra: no
#                     warning
#   pages             the page advice with 4, 16 and 64 KiB pages (sysconf
#                     and madvise wrapped): ranges aligned to what it answers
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
# clang, the aarch64 and ppc64le cross compilers, qemu-user and MinGW-w64
# (its win32 thread flavour only: the check needs no threads) are for the
# platform checks.
if ! tools/install-debian.sh r-base-dev r-cran-testthat r-cran-igraph valgrind binutils \
     clang g++-aarch64-linux-gnu g++-powerpc64le-linux-gnu qemu-user g++-mingw-w64-x86-64-win32; then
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
FLAGS_CLANG="-g -O3 -march=native -ffp-contract=fast"
FLAGS_PORTABLE="-g -O3 -march=native -DZTAL_PORTABLE_KERNELS"
FLAGS_LANES="-g -O2 -DZTAL_MST_MAX_LANES="  # + 4, 2 or 1: the layer pass's width cap

# A user Makevars that sets the compiler flags of every language and standard
# and, for the clang build, the compilers.
makevars() {
  local flags=$1 ldflags=${2:-} compiler=${3:-}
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

declare -A BUILT
build() {
  local name=$1 flags=$2 ldflags=${3:-} compiler=${4:-}
  local src=$WORK/src-$name lib=$WORK/lib-$name
  mkdir -p "$src" "$lib"
  for f in DESCRIPTION NAMESPACE LICENSE R src man inst data; do
    [ -e "$ROOT/$f" ] && cp -R "$ROOT/$f" "$src/"
  done
  find "$src/src" \( -name '*.o' -o -name '*.so' -o -name '*.dll' \) -delete
  makevars "$flags" "$ldflags" "$compiler" > "$WORK/$name.mk"
  local extra=()
  # The sanitized library cannot be loaded without its runtime preloaded.
  [ "$name" = asan ] && extra=(--no-test-load)
  if R_MAKEVARS_USER="$WORK/$name.mk" MAKEFLAGS="-j2" \
       R CMD INSTALL --preclean --no-multiarch "${extra[@]}" --library="$lib" "$src" \
       > "$LOGS/build-$name.log" 2>&1 &&
     { [ -z "$flags" ] || grep -q -F -e "$flags" "$LOGS/build-$name.log"; } &&
     { [ -z "$compiler" ] || grep -q -E "^$compiler\+\+ " "$LOGS/build-$name.log"; }; then
    BUILT[$name]=$lib
    say "built $name${compiler:+ with $compiler}${flags:+ ($flags)}"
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
build clang "$FLAGS_CLANG" "" clang
build portable "$FLAGS_PORTABLE"
for L in 4 2 1; do build "lanes$L" "$FLAGS_LANES$L"; done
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
# The default build's run also writes the case file that the stand-in
# builds replay outside R.
CASES=$WORK/cases.bin
if [ -n "${BUILT[default]:-}" ] && [ -n "${BUILT[o3native]:-}" ] && [ -n "${BUILT[o0]:-}" ] &&
   [ -n "${BUILT[clang]:-}" ]; then
  log=$LOGS/drift.log
  : > "$log"
  ok=0
  ZTAL_LIB=${BUILT[default]} Rscript tools/reliability/drift.R compute "$WORK/drift-default.rds" \
    "$CASES" >> "$log" 2>&1 || ok=1
  for b in o3native o0 clang; do
    ZTAL_LIB=${BUILT[$b]} Rscript tools/reliability/drift.R compute "$WORK/drift-$b.rds" >> "$log" 2>&1 || ok=1
  done
  # The layer pass at each width the processor can run: the default build
  # runs the widest, the capped builds the narrower ones.
  lane_files=()
  for L in 4 2 1; do
    if [ -n "${BUILT[lanes$L]:-}" ]; then
      ZTAL_LIB=${BUILT[lanes$L]} Rscript tools/reliability/drift.R compute "$WORK/drift-lanes$L.rds" >> "$log" 2>&1 || ok=1
      lane_files+=("$WORK/drift-lanes$L.rds")
    else
      ok=1; say "the lanes$L build is missing"
    fi
  done
  cpu=" $(grep -m 1 -E '^(flags|Features)' /proc/cpuinfo 2>/dev/null | sed 's/^[^:]*://') "
  arch=$(uname -m)
  passes=()
  case "$arch" in
    x86_64)
      if [[ "$cpu" == *" avx512f "* ]]; then passes+=("8 lanes (AVX-512F, default build)")
      else passes+=("8 lanes SKIPPED (no AVX-512F on this processor)"); fi
      if [[ "$cpu" == *" avx "* ]]; then passes+=("4 lanes (AVX)")
      else passes+=("4 lanes SKIPPED (no AVX on this processor)"); fi
      passes+=("2 lanes (SSE2)") ;;
    aarch64) passes+=("8 and 4 lanes SKIPPED (not x86-64)" "2 lanes (NEON)") ;;
    *) passes+=("8, 4 and 2 lanes SKIPPED (neither x86-64 nor arm64)") ;;
  esac
  passes+=("plain")
  say "layer passes compared: $(IFS=';'; echo "${passes[*]}" | sed 's/;/, /g')"
  Rscript tools/reliability/drift.R compare "$WORK/drift-default.rds" \
    "$WORK/drift-o3native.rds" "$WORK/drift-o0.rds" "$WORK/drift-clang.rds" \
    "${lane_files[@]}" >> "$log" 2>&1 || ok=1
  grep -E '^(FAIL|builds compared|drift: [0-9]+ calls written)' "$log" | head -n 20
  line=$(grep '^drift: [0-9]* passed' "$log" | tail -n 1)
  record drift "$ok" "${line#drift: } comparisons of default, -O3 -march=native, -O0 and clang -O3 -march=native -ffp-contract=fast builds and the plain-R rule; layer passes: $(IFS=';'; echo "${passes[*]}" | sed 's/;/, /g')" "$log"
else
  record drift 1 "a build failed"
fi

# --- symbols ---------------------------------------------------------------------------
begin "symbols"
ok=0; detail=()
for b in default o3native o0 clang portable; do
  if [ -n "${BUILT[$b]:-}" ] &&
     ZTAL_LIB=${BUILT[$b]} Rscript tools/reliability/symbols.R > "$LOGS/symbols-$b.log" 2>&1; then
    detail+=("$b")
  else
    ok=1; detail+=("$b WRONG"); cat "$LOGS/symbols-$b.log" 2>/dev/null
  fi
done
head -n 1 "$LOGS/symbols-default.log" 2>/dev/null | sed 's/^.*: \([0-9]* visible\)/\1/'
record symbols "$ok" "exactly R_init_zTal and the table's routines in builds $(IFS=,; echo "${detail[*]}" | sed 's/,/, /g')"

# --- clang: the test suite against the clang build ------------------------------
begin "clang"
if [ -n "${BUILT[clang]:-}" ]; then
  log=$LOGS/clang-tests.log
  ZTAL_LIB=${BUILT[clang]} NOT_CRAN=true Rscript tools/test.R > "$log" 2>&1
  st=$?
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
  [ "$st" = 0 ] && [ -n "$line" ]
  record clang $? "tests: ${line:-no summary, exit $st} against the build with $(clang++ --version | head -n 1 | sed 's/ (.*//') ($FLAGS_CLANG)" "$log"
else
  record clang 1 "the clang build failed"
fi

# --- the routines outside R, on the stand-in for R's C API ------------------------
# standin NAME ARCH CXX CC FLAGS...: builds the routines with the stand-in and
# the driver (tools/reliability/rapi/build.sh), runs the driver over the case
# file (under qemu-user for arm64 and ppc64le) and sets SI_STATUS (the driver's exit
# status; 0: every outcome identical to R's, protection balanced, no
# warning), SI_COUNTS (calls and outcomes), SI_FUSED (fused multiply-add
# instructions in the plain-step objects), SI_FMA (those in the fused step's
# object, its explicit std::fma) and SI_OUT (the outcome lines).
# ZTAL_NO_GUARD=1 in the environment builds without the contraction guard,
# ZTAL_NO_GUARD=pin without its pin.
RAPI=tools/reliability/rapi
A64_SYSROOT=/usr/aarch64-linux-gnu
standin() {
  local name=$1 arch=$2 cxx=$3 cc=$4
  shift 4
  local dir=$WORK/standin-$name log=$LOGS/standin-$name.log
  local od=objdump pat='vf(n)?m(add|sub)' run=()
  if [ "$arch" = arm64 ]; then
    od=aarch64-linux-gnu-objdump
    pat='[[:space:]](fmadd|fmsub|fnmadd|fnmsub|fmla|fmls)[[:space:]]'
    run=(qemu-aarch64 -L "$A64_SYSROOT")
  elif [ "$arch" = ppc64le ]; then
    od=powerpc64le-linux-gnu-objdump
    pat='[[:space:]](f(n)?m(add|sub)s?\.?|x[sv](n)?m(add|sub)[am][ds]p)[[:space:]]'
    run=(qemu-ppc64le -L /usr/powerpc64le-linux-gnu)
  fi
  SI_OUT=$WORK/standin-$name.out SI_STATUS=1 SI_COUNTS="" SI_FUSED=""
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
  for f in kernels kernels_wide; do
    n=$("$od" -d "$dir/src/distance/$f.o" 2>> "$log" | grep -cE "$pat") || n=0
    SI_FUSED=$((SI_FUSED + n))
  done
  SI_FMA=$("$od" -d "$dir/src/distance/kernels_fused.o" 2>> "$log" | grep -cE "$pat") || SI_FMA=0
}
si_differ() { sed -n 's/^driver: .*; \([0-9]*\) differ from R.*/\1/p' "$SI_OUT" | tail -n 1; }
# Lines of two runs that differ (the outcome lines, polls included).
si_compare() { diff "$1" "$2" > "$LOGS/diff-$(basename "$2" .out).txt" 2>&1; }

begin "standin"
SI_REF=""
if [ -s "$CASES" ]; then
  standin x86-64-gcc x86-64 g++ gcc -O2
  grep -A 1 -E '^  (differs|protection|warned)' "$SI_OUT" | head -n 20
  if [ "$SI_STATUS" = 0 ] && [ "$SI_FUSED" = 0 ]; then SI_REF=$SI_OUT; fi
  [ -n "$SI_REF" ]
  record standin $? "x86-64 GCC -O2 build outside R: $SI_COUNTS, every outcome identical to R's; protection balanced; $SI_FUSED fused multiply-adds in the plain step" "$LOGS/standin-x86-64-gcc.log"
else
  record standin 1 "no case file from the drift run"
fi

# Each arm64 build must give exactly the x86-64 build's lines.
arm64_build() {  # arm64_build LABEL NAME CXX CC FLAGS...
  local label=$1 name=$2
  shift 2
  local t0 secs
  t0=$(date +%s)
  standin "$name" arm64 "$@"
  secs=$(( $(date +%s) - t0 ))
  if [ "$SI_STATUS" = 0 ] && [ "$SI_FUSED" = 0 ] && si_compare "$SI_REF" "$SI_OUT"; then
    A64_DETAIL+=("$label: $SI_COUNTS identical (${secs} s)")
  else
    A64_OK=1
    A64_DETAIL+=("$label: $SI_COUNTS, exit $SI_STATUS, $(si_differ) differ from R, $SI_FUSED fused in the plain step, DIFFERENT")
    head -n 20 "$LOGS/diff-standin-$name.txt" 2>/dev/null
  fi
}
A64_GXX="aarch64-linux-gnu-g++" A64_GCC="aarch64-linux-gnu-gcc"
A64_CLANGXX="clang++ --target=aarch64-linux-gnu" A64_CLANG="clang --target=aarch64-linux-gnu"

begin "arm64"
if [ -n "$SI_REF" ]; then
  A64_OK=0; A64_DETAIL=()
  arm64_build "GCC -O2" a64-gcc-o2 "$A64_GXX" "$A64_GCC" -O2
  arm64_build "GCC -O3 -ffp-contract=fast" a64-gcc-o3 "$A64_GXX" "$A64_GCC" -O3 -ffp-contract=fast
  arm64_build "clang -O2" a64-clang-o2 "$A64_CLANGXX" "$A64_CLANG" -O2
  arm64_build "clang -O3 -ffp-contract=fast" a64-clang-o3 "$A64_CLANGXX" "$A64_CLANG" -O3 -ffp-contract=fast
  record arm64 "$A64_OK" "$(IFS=';'; echo "${A64_DETAIL[*]}" | sed 's/;/; /g') (aarch64, under qemu-user)"
else
  record arm64 1 "no x86-64 stand-in outcomes to compare with"
fi

# ppc64le has no pin of its own: the kernels take the generic one (through
# memory), and the portable path the volatile one.  Planted faults: the pin
# removed (clang -ffp-contract=fast fuses across statements) and the whole
# guard removed (GCC contracts by default where fused instructions exist).
P8_GXX=powerpc64le-linux-gnu-g++ P8_GCC=powerpc64le-linux-gnu-gcc
P8_CLANGXX="clang++ --target=powerpc64le-linux-gnu" P8_CLANG="clang --target=powerpc64le-linux-gnu"
begin "ppc64le"
if [ -n "$SI_REF" ]; then
  P8_OK=0; P8_DETAIL=()
  for b in "GCC -O2|p8-gcc-o2|$P8_GXX|$P8_GCC|-O2|0" \
           "clang -O3 -ffp-contract=fast|p8-clang-o3|$P8_CLANGXX|$P8_CLANG|-O3 -ffp-contract=fast|0" \
           "clang -O3 -ffp-contract=fast -DZTAL_PORTABLE_KERNELS|p8-clang-o3-p|$P8_CLANGXX|$P8_CLANG|-O3 -ffp-contract=fast -DZTAL_PORTABLE_KERNELS|0" \
           "clang -O3 -ffp-contract=fast, pin removed|ng-p8-clang-o3|$P8_CLANGXX|$P8_CLANG|-O3 -ffp-contract=fast|pin" \
           "GCC -O2, guard removed|ng-p8-gcc-o2|$P8_GXX|$P8_GCC|-O2|1"; do
    IFS='|' read -r label name cxx cc flags fault <<< "$b"
    # shellcheck disable=SC2086
    ZTAL_NO_GUARD=$fault standin "$name" ppc64le "$cxx" "$cc" $flags
    n=$(si_differ)
    if [ "$fault" = 0 ]; then
      if [ "$SI_STATUS" = 0 ] && [ "$SI_FUSED" = 0 ] && [ "$SI_FMA" -gt 0 ] && si_compare "$SI_REF" "$SI_OUT"; then
        P8_DETAIL+=("$label: $SI_COUNTS identical, $SI_FUSED fused multiply-adds in the plain step ($SI_FMA in the fused step)")
      else
        P8_OK=1; P8_DETAIL+=("$label: $SI_COUNTS, exit $SI_STATUS, ${n:-?} differ from R, $SI_FUSED fused in the plain step ($SI_FMA in the fused), DIFFERENT")
      fi
    elif [ -n "$n" ] && [ "$n" -gt 0 ] && [ "$SI_FUSED" -gt 0 ]; then
      P8_DETAIL+=("$label: caught, $n outcomes changed, $SI_FUSED fused multiply-adds in the plain step")
    else
      P8_OK=1; P8_DETAIL+=("$label: NOT CAUGHT (${n:-no} outcomes changed, ${SI_FUSED:-?} fused)")
    fi
  done
  record ppc64le "$P8_OK" "$(IFS=';'; echo "${P8_DETAIL[*]}" | sed 's/;/; /g') (under qemu-user)"
else
  record ppc64le 1 "no x86-64 stand-in outcomes to compare with"
fi

begin "portable"
if [ -n "$SI_REF" ] && [ -n "${BUILT[portable]:-}" ] && [ -s "$WORK/drift-default.rds" ]; then
  P_OK=0; P_DETAIL=()
  log=$LOGS/portable-drift.log
  if ZTAL_LIB=${BUILT[portable]} Rscript tools/reliability/drift.R compute "$WORK/drift-portable.rds" > "$log" 2>&1 &&
     Rscript tools/reliability/drift.R compare "$WORK/drift-default.rds" "$WORK/drift-portable.rds" >> "$log" 2>&1; then
    line=$(grep '^drift: [0-9]* passed' "$log" | tail -n 1)
    P_DETAIL+=("the package in R ($FLAGS_PORTABLE): drift ${line#drift: } against the default build")
  else
    P_OK=1; P_DETAIL+=("the package in R: drift FAILED"); grep '^FAIL' "$log" | head -n 10
  fi
  for b in "x86-64 GCC -O3 -march=native|p-x86-64|x86-64|g++|gcc|-O3 -march=native" \
           "arm64 GCC -O3 -ffp-contract=fast|p-a64-gcc|arm64|$A64_GXX|$A64_GCC|-O3 -ffp-contract=fast"; do
    IFS='|' read -r label name arch cxx cc flags <<< "$b"
    # shellcheck disable=SC2086
    standin "$name" "$arch" "$cxx" "$cc" $flags -DZTAL_PORTABLE_KERNELS
    if [ "$SI_STATUS" = 0 ] && si_compare "$SI_REF" "$SI_OUT"; then
      P_DETAIL+=("stand-in $label: $SI_COUNTS identical")
    else
      P_OK=1; P_DETAIL+=("stand-in $label: $SI_COUNTS, $(si_differ) differ from R, DIFFERENT")
    fi
  done
  record portable "$P_OK" "ZTAL_PORTABLE_KERNELS builds: $(IFS=';'; echo "${P_DETAIL[*]}" | sed 's/;/; /g')" "$log"
else
  record portable 1 "the portable build or the x86-64 stand-in outcomes are missing"
fi

# --- planted fault: the contraction guard removed -----------------------------------
begin "contraction"
if [ -n "$SI_REF" ]; then
  C_OK=0; C_DETAIL=()
  for b in "clang x86-64 -O3 -march=native -ffp-contract=fast|ng-x86-64-clang|x86-64|clang++|clang|-O3 -march=native -ffp-contract=fast" \
           "arm64 GCC -O2|ng-a64-gcc-o2|arm64|$A64_GXX|$A64_GCC|-O2" \
           "arm64 clang -O3 -ffp-contract=fast|ng-a64-clang-o3|arm64|$A64_CLANGXX|$A64_CLANG|-O3 -ffp-contract=fast"; do
    IFS='|' read -r label name arch cxx cc flags <<< "$b"
    # shellcheck disable=SC2086
    ZTAL_NO_GUARD=1 standin "$name" "$arch" "$cxx" "$cc" $flags
    n=$(si_differ)
    if [ -n "$n" ] && [ "$n" -gt 0 ] && [ "$SI_FUSED" -gt 0 ]; then
      C_DETAIL+=("$label: $n of ${SI_COUNTS%% calls*} outcomes changed, $SI_FUSED fused multiply-adds in the plain step")
    else
      C_OK=1; C_DETAIL+=("$label: NOT CAUGHT (${n:-no} outcomes changed, ${SI_FUSED:-?} fused; $SI_COUNTS)")
    fi
  done
  record contraction "$C_OK" "guard removed, caught: $(IFS=';'; echo "${C_DETAIL[*]}" | sed 's/;/; /g')"
else
  record contraction 1 "no x86-64 stand-in outcomes to compare with"
fi

# --- windows: MinGW-w64, compile and link only ----------------------------------------
# R's own headers, with the Windows Rconfig.h of tools/reliability/rapi/win64
# (the one header that configure writes per platform); R's Windows flags.
# The DLL links against the stand-in built as R.dll.
begin "windows"
W=$WORK/windows
W_CXX=x86_64-w64-mingw32-g++
command -v "$W_CXX" > /dev/null 2>&1 || W_CXX=x86_64-w64-mingw32-g++-win32
W_CC=${W_CXX%g++*}gcc${W_CXX#*g++}
W_FLAGS="-O2 -Wall -mfpmath=sse -msse2 -mstackrealign"
RINC=$(R CMD config --cppflags | sed -n 's/^-I *//p' | tr -d '"')
log=$LOGS/windows.log
rm -rf "$W"; mkdir -p "$W"; : > "$log"
w_ok=0; w_detail=()
if command -v "$W_CXX" > /dev/null 2>&1; then
  # R for Windows reads src/Makevars.win where there is one, else src/Makevars.
  mk=src/Makevars.win; [ -f "$ROOT/$mk" ] || mk=src/Makevars
  objs=$(printf 'include %s\nztal-print-objects:\n\t@echo $(OBJECTS)\n' "$ROOT/$mk" |
         make -s -f - ztal-print-objects)
  nsrc=0; nfail=0
  for o in $objs; do
    nsrc=$((nsrc + 1))
    "$W_CXX" -std=gnu++17 -I"$RAPI/win64" -I"$RINC" -DNDEBUG $W_FLAGS -Wextra -Werror \
      -c "$ROOT/src/${o%.o}.cpp" -o "$W/$(echo "$o" | tr / _)" >> "$log" 2>&1 || nfail=$((nfail + 1))
  done
  if [ "$nfail" = 0 ] && [ "$nsrc" -gt 0 ]; then
    w_detail+=("$nsrc sources (OBJECTS of $mk) compiled by $("$W_CXX" --version | head -n 1 | sed 's/ (GCC)//') with $W_FLAGS -Wextra -Werror")
  else
    w_ok=1; w_detail+=("$nfail of $nsrc sources FAILED to compile (or gave warnings)")
  fi
  # zTal.dll linked as R's Windows build links it (share/make/winshlib.mk):
  # with src/zTal-win.def; without one, R writes every global symbol of the
  # objects (nm, R's SYMPAT) into a tmp.def, the planted fault below.  Every
  # export is counted: the export address table and every exported name.
  want=$(printf '%s\n' R_init_zTal $(sed -n 's/^ *CALLDEF(\([A-Za-z0-9_]*\),.*/\1/p' "$ROOT/src/registration/init.cpp") | sort | paste -sd ' ')
  w_link() {  # w_link DEF: sets W_NEXP (exports) and W_NAMES (sorted names)
    local pe n
    W_NEXP=link-failed W_NAMES=""
    rm -f "$W/zTal.dll"
    (cd "$W" && "$W_CXX" -shared -static-libgcc -o zTal.dll "$1" ./*.o -L. -lR) >> "$log" 2>&1 || return 1
    pe=$(x86_64-w64-mingw32-objdump -p "$W/zTal.dll")
    n=$(sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-fA-F]*\)$/\1/p' <<< "$pe" | head -n 1)
    W_NEXP=$(( 16#${n:-0} ))
    W_NAMES=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' <<< "$pe" | sort | paste -sd ' ')
  }
  if "$W_CC" -std=gnu11 -DR_DLL_BUILD -I"$RAPI/win64" -I"$RINC" -O2 -c "$RAPI/rapi.c" -o "$W/rapi.obj" >> "$log" 2>&1 &&
     "$W_CC" -shared -o "$W/R.dll" "$W/rapi.obj" -Wl,--out-implib,"$W/libR.dll.a" >> "$log" 2>&1 &&
     cp "$ROOT/src/zTal-win.def" "$W/" >> "$log" 2>&1 && w_link zTal-win.def; then
    if [ "$W_NEXP" = 7 ] && [ "$W_NAMES" = "$want" ]; then
      w_detail+=("zTal.dll (src/zTal-win.def, against a stand-in R.dll) exports exactly 7: $W_NAMES")
    else
      w_ok=1; w_detail+=("zTal.dll exports $W_NEXP, NOT the 7 of the routine table: $W_NAMES")
    fi
    { echo EXPORTS; x86_64-w64-mingw32-nm "$W"/*.o | sed -n 's/^.* [BCDRT] / /p' |
        sed -e '/[.]refptr[.]/d' -e '/[.]weak[.]/d' | sed 's/[^ ][^ ]*/"&"/g'; } > "$W/tmp.def"
    if w_link tmp.def && [ "$W_NEXP" != 7 ]; then
      w_detail+=("planted fault, no def file: $W_NEXP exports, caught")
    else
      w_ok=1; w_detail+=("planted fault, no def file: $W_NEXP exports, NOT CAUGHT")
    fi
  else
    w_ok=1; w_detail+=("zTal.dll did NOT link (or there is no src/zTal-win.def)")
  fi
  # The contraction guard under MinGW's GCC: no fused multiply-add in the
  # plain step under contracting flags, and some without the guard.
  cp -R "$ROOT/src" "$W/src-noguard"
  printf '#ifndef ZTAL_DISTANCE_STRICT_FP_H\n#define ZTAL_DISTANCE_STRICT_FP_H\n#define ZTAL_ROUNDED(v) ((void)0)\n#endif\n' \
    > "$W/src-noguard/distance/strict_fp.h"
  fm_with=0; fm_without=0
  for f in kernels kernels_wide; do
    for g in with without; do
      src=$ROOT/src; [ "$g" = without ] && src=$W/src-noguard
      "$W_CXX" -std=gnu++17 -I"$RAPI/win64" -I"$RINC" -DNDEBUG -O3 -march=native -ffp-contract=fast \
        -c "$src/distance/$f.cpp" -o "$W/fma-$g-$f.o" >> "$log" 2>&1 || w_ok=1
      n=$(x86_64-w64-mingw32-objdump -d "$W/fma-$g-$f.o" 2>/dev/null | grep -cE 'vf(n)?m(add|sub)') || n=0
      if [ "$g" = with ]; then fm_with=$((fm_with + n)); else fm_without=$((fm_without + n)); fi
    done
  done
  { [ "$fm_with" = 0 ] && [ "$fm_without" -gt 0 ]; } || w_ok=1
  w_detail+=("plain step under -O3 -march=native -ffp-contract=fast: $fm_with fused multiply-adds ($fm_without with the guard removed)")
else
  w_ok=1; w_detail+=("no MinGW-w64 compiler")
fi
record windows "$w_ok" "$(IFS=';'; echo "${w_detail[*]}" | sed 's/;/; /g')" "$log"

# --- warnings: every source under -Wall -Wextra ----------------------------------
# GCC's own intrinsic headers are not ours: GCC 12 reports its
# _mm512_undefined_pd() (`__m512d __Y = __Y;`) as maybe uninitialised where a
# gather is inlined; warnings located in the compiler's headers are counted
# apart and do not fail the check.
begin "warnings"
log=$LOGS/warnings.log
: > "$log"
objs=$(printf 'include %s\nztal-print-objects:\n\t@echo $(OBJECTS)\n' "$ROOT/src/Makevars" | make -s -f - ztal-print-objects)
RINC=$(R CMD config --cppflags | sed -n 's/^-I *//p' | tr -d '"')
for o in $objs; do
  for c in g++ clang++; do
    printf '%s -std=gnu++17 -I"%s" -DNDEBUG -fpic -O2 -Wall -Wextra -c "%s" -o /dev/null\n' "$c" "$RINC" "src/${o%.o}.cpp"
  done
done | tr '\n' '\0' | xargs -0 -n 1 -P 2 sh -c 'eval "$1"' sh >> "$log" 2>&1
st=$?
own=$(grep -c -E "^$(dirname "$(g++ -print-libgcc-file-name)")/include/[^:]*:[0-9]+:[0-9]+: warning:" "$log") || own=0
n=$(( $(grep -c ' warning: ' "$log") - own ))
[ "$st" = 0 ] && [ "$n" = 0 ]
record warnings $? "$(echo $objs | wc -w) sources by GCC $(g++ -dumpversion) and clang $(clang++ -dumpversion) at -O2 -Wall -Wextra: $n warnings ($own in GCC's own headers)" "$log"

# --- pages: the page advice under 4, 16 and 64 KiB pages ------------------------
# tools/reliability/pages.cpp, linked with sysconf and madvise wrapped.
begin "pages"
log=$LOGS/pages.log
if g++ -std=gnu++17 -O2 -Wall -Wextra -I"$RINC" tools/reliability/pages.cpp -o "$WORK/pages" \
     -Wl,--wrap=sysconf,--wrap=madvise > "$log" 2>&1 && "$WORK/pages" >> "$log" 2>&1; then
  record pages 0 "advised ranges aligned to 4, 16 and 64 KiB pages and 2, 32 and 512 MiB huge pages as sysconf answers, 4 KiB where it answers nonsense: $(tail -n 1 "$log" | sed 's/^pages: //') checks" "$log"
else
  record pages 1 "$(tail -n 1 "$log")" "$log"
fi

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
