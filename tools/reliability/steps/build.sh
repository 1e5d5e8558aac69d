#!/usr/bin/env bash
# steps/build.sh NAME: builds the variant NAME of the package (lib.sh,
# variant()) in a copy of it under the work directory, with its own library
# (lib-NAME) and its own user Makevars (R_MAKEVARS_USER); nothing is written
# into the checkout.  Touches built/NAME when the build used the variant's
# flags and compiler.
. "$(dirname "$0")/../lib.sh"
name=$1
variant "$name" || exit 2
src=$WORK/src-$name lib=$(lib_of "$name") log=$LOGS/build-$name.log
rm -rf "$src" "$lib" "$WORK/built/$name"
mkdir -p "$src" "$lib" "$WORK/built"
for f in DESCRIPTION NAMESPACE LICENSE R src man inst data; do
  [ -e "$ROOT/$f" ] && cp -R "$ROOT/$f" "$src/"
done
find "$src/src" \( -name '*.o' -o -name '*.so' -o -name '*.dll' \) -delete
makevars "$V_FLAGS" "$V_LDFLAGS" "$V_COMPILER" > "$WORK/$name.mk"
extra=()
# The sanitized library cannot be loaded without its runtime preloaded.
[ "$name" = asan ] && extra=(--no-test-load)
if R_MAKEVARS_USER="$WORK/$name.mk" MAKEFLAGS="-j2" \
     R CMD INSTALL --preclean --no-multiarch "${extra[@]}" --library="$lib" "$src" \
     > "$log" 2>&1 &&
   { [ -z "$V_FLAGS" ] || grep -q -F -e "$V_FLAGS" "$log"; } &&
   { [ -z "$V_COMPILER" ] || grep -q -E "^$V_COMPILER\+\+ " "$log"; }; then
  touch "$WORK/built/$name"
  say "built $name${V_COMPILER:+ with $V_COMPILER}${V_FLAGS:+ ($V_FLAGS)}"
else
  say "build $name failed; log: $log"
  tail -n 30 "$log"
  exit 1
fi
