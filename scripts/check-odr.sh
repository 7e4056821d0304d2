#!/usr/bin/env bash
# Fails when the object files given, all linked into one program, define one
# inline function, class member or template under one name in different
# places: the linker keeps one of them silently, so a test could run another
# file's helper. Two definitions of one function that is not inline already
# stop the link; this finds the rest from the objects' line information
# (without it, as in a build without -g, nothing is found).
# Usage: check-odr.sh OBJECT...
set -euo pipefail
for object in "$@"; do
  nm --defined-only --line-numbers "$object" | awk -v object="${object##*/}" -F'\t' '
    # Weak (W, V) and unique (u) definitions carry inline and template code.
    { n = split($1, f, " ") }
    n >= 3 && f[n - 1] ~ /^[WVu]$/ && $2 != "" {
      place = $2; sub(/.*\//, "", place)   # the header may be reached by several paths
      print f[n] "\t" place "\t" object
    }'
done | sort -u | awk -F'\t' '
  $1 == symbol && $2 != place { print $1 "\t" object ": " place "\t" $3 ": " $2; found = 1 }
  $1 != symbol { symbol = $1; place = $2; object = $3 }
  END { exit found }' | c++filt | awk -F'\t' '
  { print "check-odr: " $1 " is defined differently in " $2 " and " $3 > "/dev/stderr" }' || {
  echo "check-odr: give these definitions an anonymous namespace in their test file" >&2
  exit 1
}
