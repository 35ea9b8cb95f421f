#!/bin/sh
# Stand-in simulation program: its simulated data are a copy of its input file.
echo "sim $*" >> calls.log
echo "sim says hi"
echo "sim warns" >&2
mkdir -p out
cp "$2" "out/$(basename "$2" .par).arp"
