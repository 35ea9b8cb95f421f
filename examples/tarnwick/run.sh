#!/usr/bin/env bash
# The worked ABC example with Tarnwick, from one command:
#   examples/tarnwick/run.sh
# 1. Tarnwick simulates the "observed" data at growth 0.4, migration 0.15 and
#    ombrecalc computes its statistics (tarnwick.obs);
# 2. kestrune samples the priors of tarnwick.est: for each draw it rewrites
#    tarnwick.txt, runs Tarnwick --script tarnwick.script and ombrecalc;
# 3. kestrune estimates the two parameters from the table.
# The programs are those of build/release (built when missing) unless
# KESTRUNE, TARNWICK and OMBRECALC name others; SIMS and RETAINED change the
# number of simulations and of retained ones; the run happens in EXAMPLE_DIR
# (default build/tarnwick-example).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
release="$root/build/release"
kestrune="${KESTRUNE:-$release/abc/kestrune}"
tarnwick="${TARNWICK:-$release/landscape/Tarnwick}"
ombrecalc="${OMBRECALC:-$release/engine/ombrecalc}"
if [ -z "${KESTRUNE:-}${TARNWICK:-}${OMBRECALC:-}" ] && { [ ! -x "$kestrune" ] || [ ! -x "$tarnwick" ] || [ ! -x "$ombrecalc" ]; }; then
  "$root/scripts/build-release.sh"
fi
sims="${SIMS:-200}"
retained="${RETAINED:-50}"

work="${EXAMPLE_DIR:-$root/build/tarnwick-example}"
rm -rf "$work"
mkdir -p "$work"
cp -r "$here/." "$work/"
rm -f "$work/run.sh"
cd "$work"

echo "=== observed data: Tarnwick at growth 0.4, migration 0.15"
sed -e 's/^GrowthRate = growth$/GrowthRate = 0.4/' -e 's/^MigrationRate = migration$/MigrationRate = 0.15/' \
  tarnwick.txt > observed.txt
sed -e 's/tarnwick-temp\.txt/observed.txt/' tarnwick.script > observed.script
"$tarnwick" --script observed.script
"$ombrecalc" GeneticsOutput/observed_samples_1.omp tarnwick.obs 0 1 run_silent
cat tarnwick.obs

echo "=== kestrune tarnwick.input ($sims simulations)"
"$kestrune" tarnwick.input "simulationProgram=$tarnwick" "sumStatProgram=$ombrecalc" "nbSims=$sims"
echo "=== kestrune estimation.input ($retained retained)"
"$kestrune" estimation.input "numRetained=$retained"

echo
echo "Example outputs are in: $work"
echo "  simulations:  $work/tarnwick_sampling1.txt"
for f in "$work"/tarnwick_estimation_*PosteriorCharacteristics*.txt; do
  [ -e "$f" ] && echo "  posterior:    $f"
done
