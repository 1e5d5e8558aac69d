#!/bin/sh
# R CMD build, then R CMD check --as-cran on the tarball, in a scratch
# directory.  Passes when the check reports no ERROR, no WARNING and no NOTE
# other than those no package can avoid offline (the current time cannot be
# verified without a network; a first version is a new submission).
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/ztal-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# Build from the committed tree plus the working changes, without build products.
git -C "$top" ls-files -co --exclude-standard -z | (cd "$top" && xargs -0 tar cf -) | (mkdir -p zTal && tar xf - -C zTal)
R CMD build --no-resave-data zTal > build.log 2>&1 || { cat build.log; echo "check: 0 passed, 1 failed"; exit 1; }
tarball=$(ls zTal_*.tar.gz)
# The manual is set in the fonts a basic TeX installation has.
R_RD4PDF="times,hyper" _R_CHECK_CRAN_INCOMING_REMOTE_=false \
  R CMD check --as-cran "$tarball" > check.log 2>&1
status=$?
sed -n '/^\* checking/!p' check.log | grep -v '^$' | tail -n 5
problems=$(grep -E '\.\.\. (ERROR|WARNING|NOTE)' check.log | grep -v -E 'checking for future file timestamps|checking CRAN incoming feasibility')
# A finding whose text runs onto the next line stands there alone (" WARNING"),
# so the Status line is the count to trust: every NOTE in it must be an
# allowed one, and it must name no ERROR or WARNING.
summary=$(grep '^Status:' check.log)
allowed=$(grep -E '\.\.\. NOTE' check.log | grep -c -E 'checking for future file timestamps|checking CRAN incoming feasibility')
notes=$(echo "$summary" | sed -n -E 's/.* ([0-9]+) NOTEs?.*/\1/p')
if echo "$summary" | grep -q -E 'ERROR|WARNING' || [ "${notes:-0}" -gt "$allowed" ]; then
  problems="$problems
$summary"
fi
if [ "$status" -ne 0 ] || [ -n "$problems" ]; then
  echo "R CMD check --as-cran found problems:"
  echo "$problems"
  cat check.log | tail -n 60
  echo "check: 0 passed, 1 failed"
  exit 1
fi
grep -E '\.\.\. (NOTE)' check.log | sed 's/^/  allowed: /'
echo "check: 1 passed, 0 failed"
