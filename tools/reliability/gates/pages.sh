#!/usr/bin/env bash
# pages: the page advice under 4, 16 and 64 KiB pages: pages.cpp, with the
# advice's headers (SRC_PAGE_HEADERS) included and sysconf and madvise
# wrapped; ranges aligned to what sysconf answers.
. "$(dirname "$0")/../lib.sh"
gate_begin pages
log=$LOGS/pages.log
includes=()
for h in $SRC_PAGE_HEADERS; do includes+=(-include "$ROOT/src/$h"); done
if g++ -std=gnu++17 -O2 -Wall -Wextra -I"$RINC" "${includes[@]}" tools/reliability/pages.cpp -o "$WORK/pages" \
     -Wl,--wrap=sysconf,--wrap=madvise > "$log" 2>&1 && "$WORK/pages" >> "$log" 2>&1; then
  gate_end 0 "advised ranges aligned to 4, 16 and 64 KiB pages and 2, 32 and 512 MiB huge pages as sysconf answers, 4 KiB where it answers nonsense: $(tail -n 1 "$log" | sed 's/^pages: //') checks" "$log"
else
  gate_end 1 "$(tail -n 1 "$log")" "$log"
fi
