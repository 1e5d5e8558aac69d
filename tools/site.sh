#!/bin/sh
# The site stage: builds the site from the checkout with no network
# (tools/site.R: a pkgdown warning fails it), then opens every page in
# headless Chromium and checks its links and local assets
# (tools/site-check.py).  Ends with one line "site: N passed, N failed", one
# count per page (a failed build counts as one failure).
set -u
cd "$(dirname "$0")/.." || exit 1
if ! Rscript tools/site.R; then
  echo "site: 0 passed, 1 failed"
  exit 1
fi
python3 tools/site-check.py site
