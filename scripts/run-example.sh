#!/usr/bin/env bash
# Installs what is missing, builds the release programs and runs the example
# analysis of examples/ in a scratch copy: the sampling, then the estimation
# when the example has one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build-release.sh"
bin="$root/build/release/abc/kestrune"

work="${EXAMPLE_DIR:-$root/build/example-run}"
rm -rf "$work"
mkdir -p "$work"
cp -r "$root/examples/." "$work/"
cd "$work"

status=0
for step in sampling estimation; do
  [ -f "$step.input" ] || continue
  echo "=== kestrune $step.input"
  "$bin" "$step.input" || status=$?
  [ $status -eq 0 ] || break
done
echo
echo "Example outputs are in: $work"
shopt -s nullglob
characteristics=("$work"/*PosteriorCharacteristics*.txt)
if [ ${#characteristics[@]} -gt 0 ]; then
  echo "Posterior characteristics (mode, mean, median, quantiles, HPD intervals):"
  printf '  %s\n' "${characteristics[@]}"
fi
exit $status
