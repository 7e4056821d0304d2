#!/usr/bin/env bash
# Fails when a source under src/ includes a header of a higher floor, or when
# code outside a ui/ folder (and main.cpp) includes a Qt header.
#
# Floors, lowest first: common, link, controller, adapters, editions, app, then
# the subsystems that stand side by side on app. Among those, one may include
# another only when that other stands lower: suite < service < bases < scripts
# < scheme (the scheme editor opens the route editor of the scripts, the base
# settings of the bases and the suite's stored parameters; the radio explorer
# of the service tools shows the suite's progress window).
# A ui/ folder may include its own floor, the floors below and their ui/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-src}

declare -A rank=(
  [common]=0 [link]=1 [controller]=2 [adapters]=3 [editions]=4 [app]=5
  [suite]=6 [service]=7 [bases]=8 [scripts]=9 [scheme]=10
)

fail=0
while IFS= read -r file; do
  rel=${file#"$root"/}
  folder=${rel%%/*}
  [ "$folder" = "$rel" ] && continue            # main.cpp and the like stand above all
  from=${rank[$folder]:-}
  if [ -z "$from" ]; then
    echo "check-layers: $file: folder '$folder' has no floor; add it to scripts/check-layers.sh" >&2
    fail=1; continue
  fi
  from_ui=0
  case "$rel" in */ui/*) from_ui=1 ;; esac
  lineno=0
  while IFS= read -r line; do
    lineno=$((lineno + 1))
    case "$line" in
      *'#include'*) ;;
      *) continue ;;
    esac
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*)[/\>] ]]; then
      if [ $from_ui -eq 0 ]; then
        echo "check-layers: $file:$lineno: Qt header outside a ui/ folder: $line" >&2
        fail=1
      fi
      continue
    fi
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    target=${BASH_REMATCH[1]}
    tfolder=${target%%/*}
    [ "$tfolder" = "$target" ] && continue      # a header of the same folder
    to=${rank[$tfolder]:-}
    [ -z "$to" ] && continue                    # not one of ours
    to_ui=0
    case "$target" in */ui/*) to_ui=1 ;; esac
    if (( to > from )) || { [ $to_ui -eq 1 ] && [ $from_ui -eq 0 ]; }; then
      echo "check-layers: $file:$lineno: includes a higher floor: $target" >&2
      fail=1
    fi
  done < "$file"
done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

exit $fail
