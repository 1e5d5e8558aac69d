#!/bin/sh
# The site stage: builds the site from the checkout with no network
# (tools/site.R: a pkgdown warning fails it), checks every figure of the
# reference and the articles against a direct rendering of its code
# (tools/site-figures.R), then opens every page in headless Chromium and
# checks its links, local assets, contents list and the sizes its figures
# are shown at (tools/site-check.py).  Ends with one line "site: N passed,
# N failed", one count per figure and per page (a failed build counts as
# one failure).
set -u
cd "$(dirname "$0")/.." || exit 1
if ! Rscript tools/site.R; then
  echo "site: 0 passed, 1 failed"
  exit 1
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
Rscript tools/site-figures.R | tee "$log"
python3 tools/site-check.py site | tee -a "$log"
# The sums of the two summary lines ("site-figures: ..." and "site: ...").
passed=0; failed=0
for line in $(grep -E '^site(-figures)?: [0-9]+ passed, [0-9]+ failed' "$log" | \
              sed -E 's/^[a-z-]+: ([0-9]+) passed, ([0-9]+) failed.*/\1,\2/'); do
  passed=$((passed + ${line%,*})); failed=$((failed + ${line#*,}))
done
[ "$(grep -cE '^site(-figures)?: [0-9]+ passed' "$log")" -eq 2 ] || failed=$((failed + 1))
echo "site: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
