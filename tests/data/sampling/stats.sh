#!/bin/sh
# Stand-in summary-statistics program: every "name value" line of the
# simulated data becomes the statistic s_name.
echo "stats $*" >> calls.log
awk '{ h = h "s_" $1 "\t"; v = v $2 "\t" } END { print h; print v }' "$1" > "$2"
