#!/bin/sh
# Joins the tables of several jobs into one table for one estimation: the
# header line of the first table, then the rows of every table without its
# header. The estimation does not read the Sim column, so the repeated
# simulation numbers need no renumbering.
#
#   join-tables.sh <joined table> <table> [table ...]
set -eu
[ $# -ge 2 ] || { echo "usage: join-tables.sh <joined table> <table> [table ...]" >&2; exit 2; }
out=$1
shift
header=$(head -n 1 "$1")
for table in "$@"; do
    if [ "$(head -n 1 "$table")" != "$header" ]; then
        echo "join-tables.sh: '$table' has other columns than '$1'" >&2
        exit 1
    fi
done
{
    printf '%s\n' "$header"
    for table in "$@"; do tail -n +2 "$table"; done
} > "$out"
