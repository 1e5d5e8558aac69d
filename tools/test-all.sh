#!/bin/sh
# The whole test command: the unit tests, then the package check, then the
# site (built offline, every page opened in a headless browser), then the
# reliability gates in their CI form (sanitizer test run, fuzzing, light
# valgrind and drift builds).  Every stage runs even after a failure; the last
# line sums the stages' counts and the exit status is non-zero on any failure.
set -u
cd "$(dirname "$0")/.." || exit 1
passed=0; failed=0; skipped=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

stage() {
  name=$1; shift
  echo "== $name"
  "$@" 2>&1 | tee "$log"
  line=$(grep -E '^([A-Za-z-]+: )?[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    echo "$name: no summary line"
    failed=$((failed + 1))
    return
  fi
  p=$(echo "$line" | sed -E 's/^([A-Za-z-]+: )?([0-9]+) passed.*/\2/')
  f=$(echo "$line" | sed -E 's/.* ([0-9]+) failed.*/\1/')
  s=$(echo "$line" | sed -n -E 's/.* ([0-9]+) skipped.*/\1/p')
  passed=$((passed + p)); failed=$((failed + f)); skipped=$((skipped + ${s:-0}))
}

stage "unit tests" Rscript tools/test.R
stage "R CMD check --as-cran" tools/check.sh
stage "site and browser check" tools/site.sh
stage "reliability gates (CI form)" tools/reliability.sh --ci
echo
echo "total: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
