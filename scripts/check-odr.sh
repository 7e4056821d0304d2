#!/usr/bin/env bash
# Fails when the object files given, all linked into one program, define one
# inline function, class member or template under one name in different
# places: the linker keeps one of them silently, so a test could run another
# file's helper. Two definitions of one function that is not inline already
# stop the link; this finds the rest from the objects' debug information
# (without it, as in a build without -g, nothing is found).
# The place of a definition is the file and line its debug information
# declares for it: a member defined in its class, or made by the compiler (the
# implicit destructor of a struct, say), is placed at its class, so two
# different structs of one name are told apart by their members. Reading the
# debugging entries once per object is quick; asking for the line of each
# symbol (nm --line-numbers) took ten seconds for a large object.
# Usage: check-odr.sh OBJECT...
set -euo pipefail
dwarfdump=$(command -v llvm-dwarfdump || command -v llvm-dwarfdump-14 || true)
if [ -z "$dwarfdump" ]; then
  echo "check-odr: llvm-dwarfdump is missing (package llvm)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tab=$(printf '\t')
wanted="^0x[0-9a-f]+: +DW_TAG_|^ +DW_AT_(linkage_name|decl_file|decl_line|[s]pec[a-z]+|abstract_origin|low_pc|ranges|location)$tab"
for object in "$@"; do
  # Weak (W, V) and unique (u) definitions carry inline and template code.
  nm --defined-only "$object" | awk '$2 ~ /^[WVu]$/ { print $3 }' >"$work/weak"
  # Only the lines the program below reads pass: an entry's first line and
  # the attributes it looks at. grep drops the rest (most of the dump: types,
  # parameters, locals) in a fraction of the time awk took to skip it.
  "$dwarfdump" --debug-info "$object" | { LC_ALL=C grep -E "$wanted" || [ $? = 1 ]; } |
    awk -v object="${object##*/}" -v weak="$work/weak" '
    BEGIN { while ((getline symbol < weak) > 0) isweak[symbol] = 1 }
    function value(s) { sub(/^[^(]*\(/, "", s); sub(/\)[ \t]*$/, "", s); return s }
    function quoted(s) { s = value(s); sub(/^"/, "", s); sub(/"$/, "", s); return s }
    function ref(s) { s = value(s); sub(/ .*/, "", s); return s }
    # An entry begins: 0x0000abcd:   DW_TAG_subprogram
    /^0x[0-9a-f]+: +DW_TAG_/ {
      die = ""
      if ($2 == "DW_TAG_subprogram" || $2 == "DW_TAG_variable" || $2 == "DW_TAG_member") {
        die = $1; sub(/:$/, "", die); tag[die] = $2; dies[++count] = die
      }
      next
    }
    die == "" { next }
    /^ +DW_AT_linkage_name\t/ { linkage[die] = quoted($0); next }
    /^ +DW_AT_decl_file\t/ { file[die] = quoted($0); next }
    /^ +DW_AT_decl_line\t/ { line[die] = value($0); next }
    # The definition of a member links to the declaration of that member in
    # its class, and the copy of an inlined function to its abstract entry
    # (DW_AT_spec... and DW_AT_abstract_origin); what the definition lacks is
    # found there. (No apostrophes here: this program is in single quotes.)
    /^ +DW_AT_(spec[a-z]+|abstract_origin)\t/ { origin[die] = ref($0); next }
    /^ +DW_AT_(low_pc|ranges)\t/ { code[die] = 1; next }
    /^ +DW_AT_location\t.*DW_OP_addr/ { code[die] = 1; next }
    END {
      for (i = 1; i <= count; i++) {
        d = dies[i]
        if (!code[d] || (tag[d] != "DW_TAG_subprogram" && tag[d] != "DW_TAG_variable")) continue
        name = ""; f = ""; l = ""
        hops = 0
        for (e = d; e != "" && hops < 8; e = origin[e]) {
          if (name == "") name = linkage[e]
          if (f == "") f = file[e]
          if (l == "") l = line[e]
          ++hops
        }
        if (name == "" || f == "" || !(name in isweak)) continue
        sub(/.*\//, "", f)   # the header may be reached by several paths
        print name "\t" f ":" l "\t" object
      }
    }' >>"$work/places"
done
touch "$work/places"
sort -u "$work/places" | awk -F'\t' '
  $1 == symbol && $2 != place { print $1 "\t" object ": " place "\t" $3 ": " $2; found = 1 }
  $1 != symbol { symbol = $1; place = $2; object = $3 }
  END { exit found }' | c++filt | awk -F'\t' '
  { print "check-odr: " $1 " is defined differently in " $2 " and " $3 > "/dev/stderr" }' || {
  echo "check-odr: give these definitions an anonymous namespace in their test file" >&2
  exit 1
}
