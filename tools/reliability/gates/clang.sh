#!/usr/bin/env bash
# clang: the whole test suite against the clang build.
. "$(dirname "$0")/../lib.sh"
gate_begin clang
log=$LOGS/clang-tests.log
ZTAL_LIB=$(lib_of clang) NOT_CRAN=true Rscript tools/test.R > "$log" 2>&1
st=$?
line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
[ "$st" = 0 ] && [ -n "$line" ]
gate_end $? "tests: ${line:-no summary, exit $st} against the build with $(clang++ --version | head -n 1 | sed 's/ (.*//') ($FLAGS_CLANG)" "$log"
