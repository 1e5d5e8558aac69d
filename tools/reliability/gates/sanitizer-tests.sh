#!/usr/bin/env bash
# sanitizer-tests: the whole tests/testthat suite against the build with
# -fsanitize=address,undefined, under Debian's R with the ASan runtime and
# the R_alloc guard preloaded: all tests pass, zero reports.
. "$(dirname "$0")/../lib.sh"
gate_begin sanitizer-tests
fresh_san
log=$LOGS/sanitizer-tests.log
ZTAL_LIB=$(lib_of asan) NOT_CRAN=true asan_env Rscript tools/test.R > "$log" 2>&1
st=$?
n=$(reports "$log")
line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
[ "$n" -gt 0 ] && show_reports "$log"
[ "$st" = 0 ] && [ "$n" = 0 ] && [ -n "$line" ]
gate_end $? "tests: ${line:-no summary, exit $st}; $n sanitizer reports" "$log"
