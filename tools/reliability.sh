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
# Each gate is its own script (tools/reliability/gates/GATE.sh) and make
# target (make reliability-GATE, tools/reliability/gates.mk) and can be run
# alone; this driver makes them all (make -k) in a new temporary work
# directory and sums the one-line results that they write there.  The Debian
# packages they need come from `make reliability-deps`.  Every variant of
# the package is built in a copy of it under the work directory, with its own
# library and its own user Makevars (R_MAKEVARS_USER); nothing is written
# into the source tree.  Gates:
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

T_START=$(date +%s)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/ztal-reliability.XXXXXX")
failed=0
cleanup() { [ "$KEEP" = 1 ] || [ "$failed" -gt 0 ] || rm -rf "$WORK"; }
trap cleanup EXIT
trap 'failed=1; exit 130' INT TERM

# The run's figures, as the gates will see them.
export ZTAL_RELIABILITY_WORK=$WORK ZTAL_RELIABILITY_MODE=$MODE
. tools/reliability/lib.sh
say "zTal reliability ($MODE run), work directory $WORK"
say "fuzz seed $SEED: $FUZZ_CALLS calls per routine, $TORTURE_CALLS under gctorture, $VG_FUZZ_CALLS under valgrind"
[ -e "$LIBASAN" ] || say "no ASan runtime found for $CXX"

gates=$(printf 'include tools/reliability/gates.mk\nztal-print-gates:\n\t@echo $(R_GATES)\n' |
        make -s --no-print-directory -f - ztal-print-gates)
make -k --no-print-directory reliability-gates RELIABILITY_WORK="$WORK" RELIABILITY_MODE="$MODE"

# --- summary: the result line of every gate ----------------------------------
say ""
say "== summary ($MODE run, $(( $(date +%s) - T_START )) s)"
passed=0
for g in $gates; do
  line=$(head -n 1 "$RESULTS/$g.txt" 2>/dev/null)
  p=$(sed -n "s/^$g: \([0-9]*\) passed, [0-9]* failed; .*/\1/p" <<< "$line")
  f=$(sed -n "s/^$g: [0-9]* passed, \([0-9]*\) failed; .*/\1/p" <<< "$line")
  if [ -z "$p" ] || [ -z "$f" ]; then
    failed=$((failed + 1))
    say "FAIL  $g: not run, a step it needs failed (see above)"
  else
    passed=$((passed + p)); failed=$((failed + f))
    detail=${line#"$g: $p passed, $f failed; "}
    if [ "$f" = 0 ]; then say "PASS  $g: $detail"; else say "FAIL  $g: $detail"; fi
  fi
done
{ [ "$KEEP" = 1 ] || [ "$failed" -gt 0 ]; } && say "work directory kept: $WORK"
say "reliability: $passed passed, $failed failed"
[ "$failed" = 0 ]
