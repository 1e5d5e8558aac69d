#!/bin/sh
# Builds the package's routines with the stand-in for R's C API into one
# program, tools/reliability/rapi/driver.c, that runs them outside R.
#
#   build.sh OUT CXX CC [FLAGS...]
#
# OUT is a new directory (sources copied to OUT/src, objects beside them,
# the program OUT/driver, both of the package's libraries linked in); CXX
# and CC are compiler commands, possibly with options (e.g. "clang++
# --target=aarch64-linux-gnu"); FLAGS are the flags of the build, used for
# the package's sources as R would use CXX17FLAGS.  The sources are those of
# OBJECTS and NEAREST_OBJECTS in src/Makevars, compiled with R's own headers
# (R CMD config --cppflags).  The stand-in and the driver are built at -O2.
#
# ZTAL_NO_GUARD=1 builds a planted fault: the guard's header (SRC_STRICT_FP
# of ../paths.sh) replaced by ../faults/strict_fp-noguard.h, which keeps its
# macro but switches nothing off, so that the compiler may contract the plain
# step into fused multiply-adds.
# ZTAL_NO_GUARD=pin removes the pin only (ZTAL_ROUNDED does nothing; the
# pragmas stay), which a compiler that contracts across statements
# (clang -ffp-contract=fast) fuses.
# ZTAL_RINC overrides the directory of R's headers.
set -eu
[ $# -ge 3 ] || { sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
out=$1 cxx=$2 cc=$3
shift 3
flags="$*"
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
rinc=${ZTAL_RINC:-$(R CMD config --cppflags | sed -n 's/^-I *//p' | tr -d '"')}
[ -f "$rinc/Rinternals.h" ] || { echo "build.sh: R's headers not found ($rinc)" >&2; exit 2; }

rm -rf "$out"
mkdir -p "$out"
cp -R "$root/src" "$out/src"
find "$out/src" \( -name '*.o' -o -name '*.so' -o -name '*.dll' \) -delete
. "$here/../paths.sh"
if [ "${ZTAL_NO_GUARD:-0}" = 1 ]; then
  cp "$here/../faults/strict_fp-noguard.h" "$out/src/$SRC_STRICT_FP"
elif [ "${ZTAL_NO_GUARD:-0}" = pin ]; then
  sed 's/^#define ZTAL_ROUNDED(v) .*/#define ZTAL_ROUNDED(v) ((void)0)/' \
    "$root/src/$SRC_STRICT_FP" > "$out/src/$SRC_STRICT_FP"
fi

# The objects of both libraries (OBJECTS, NEAREST_OBJECTS), linked into the
# one program.
objects=$(printf 'include %s\nztal-print-objects:\n\t@echo $(OBJECTS) $(NEAREST_OBJECTS)\n' \
  "$out/src/Makevars" | make -s -f - ztal-print-objects)
[ -n "$objects" ] || { echo "build.sh: no OBJECTS in src/Makevars" >&2; exit 2; }

# One line per compilation, run two at a time.
jobs=$out/jobs
: > "$jobs"
for o in $objects; do
  s=${o%.o}.cpp
  [ -f "$out/src/$s" ] || { echo "build.sh: $s (from OBJECTS) not found" >&2; exit 2; }
  printf '%s -std=gnu++17 -I"%s" -DNDEBUG -fpic %s -c "%s" -o "%s"\n' \
    "$cxx" "$rinc" "$flags" "$out/src/$s" "$out/src/$o" >> "$jobs"
done
for c in rapi driver; do
  printf '%s -std=gnu11 -I"%s" -O2 -c "%s" -o "%s"\n' \
    "$cc" "$rinc" "$here/$c.c" "$out/$c.o" >> "$jobs"
done
tr '\n' '\0' < "$jobs" | xargs -0 -n 1 -P "${ZTAL_JOBS:-2}" sh -c 'eval "$1"' sh ||
  { echo "build.sh: compilation failed" >&2; exit 1; }

objs=""
for o in $objects; do objs="$objs $out/src/$o"; done
# shellcheck disable=SC2086
$cxx $flags -o "$out/driver" "$out/driver.o" "$out/rapi.o" $objs -lm
