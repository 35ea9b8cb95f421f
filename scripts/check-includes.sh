#!/usr/bin/env bash
# Fails when a file of abc/, engine/ or landscape/ includes a header of a
# folder above its own (scripts/include-directions.txt says which may
# include which).
# Usage: check-includes.sh [source root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
table="$root/scripts/include-directions.txt"

declare -A layer allowed
n=0
while read -r word rest; do
  case "$word" in
    layer) n=$((n + 1)); for unit in $rest; do layer[$unit]=$n; done ;;
    allow) set -- $rest; from=$1; shift; for to in "$@"; do allowed["$from $to"]=1; done ;;
  esac
done < <(sed 's/#.*//' "$table")

# The entry of the table that a file belongs to: its class when listed,
# otherwise its folder (or, directly in a program's folder, its name).
unit_of() {
  local path=${1%.*} program=${1%%/*} rest=${1#*/}
  if [ -n "${layer[$path]:-}" ]; then echo "$path"; else echo "$program/${rest%%/*}"; fi
  return 0
}

status=0
cd "$root"
for program in abc engine landscape; do
  [ -d "$program" ] || continue
  while read -r file; do
    from=$(unit_of "$file")
    if [ -z "${layer[$from]:-}" ]; then
      echo "$file: its folder $from has no layer; add it to scripts/include-directions.txt where it belongs."
      status=1
      continue
    fi
    while read -r header; do
      [ -f "$program/$header" ] || continue  # not one of the program's own headers
      to=$(unit_of "$program/$header")
      [ "$to" = "$from" ] && continue
      if [ -z "${layer[$to]:-}" ] || { [ "${layer[$to]}" -gt "${layer[$from]}" ] && [ -z "${allowed["$from $to"]:-}" ]; }; then
        echo "$file includes \"$header\" of $to, which stands above $from: includes run downward" \
          "(README, For developers). Move what both need down, or hand it in from above; where the design makes" \
          "the two folders call each other, add \"allow $from $to\" to scripts/include-directions.txt."
        status=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done < <(find "$program" -name '*.h' -o -name '*.cpp' | sort)
done
exit $status
