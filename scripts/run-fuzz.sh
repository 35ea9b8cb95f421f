#!/usr/bin/env bash
# Builds the libFuzzer targets of bench/fuzz/ with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs each for the given number of
# seconds, starting from its seed corpus (bench/fuzz/seeds), then runs
# kestrune and Tarnwick whole on mutated fixtures for as long each. Prints
# one line per target: executions, seconds, and whether anything crashed,
# hung or tripped a sanitizer. Findings are kept under the build folder.
set -euo pipefail
seconds="${1:?usage: scripts/run-fuzz.sh <seconds per target>}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/fuzz}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 4)}"

"$root/scripts/install-deps.sh" --fuzz
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=/usr/bin/clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOOLSET_FUZZ=ON -DTOOLSET_TESTS=OFF -DTOOLSET_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_targets

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=0
while read -r target pattern; do
  case "$target" in ''|'#'*) continue ;; esac
  program="$build/bench/fuzz/$target"
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  seeds="$build/seeds/$target"
  mkdir -p "$corpus" "$findings" "$seeds"
  for seed in $root/tests/data/$pattern; do cp "$seed" "$seeds/"; done
  log="$build/$target.log"
  status=0
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "$seeds" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  if [ "$status" -eq 0 ] && ! ls "$findings" | grep -q .; then
    echo "$target: ${runs:-0} executions in ${time:-$seconds} s, nothing crashed, hung or tripped a sanitizer"
  else
    echo "$target: FAILED after ${runs:-?} executions (status $status); see $log and $findings" >&2
    failed=1
  fi
done <"$root/bench/fuzz/seeds"

# kestrune's readers that need a whole run: this build's kestrune (with both
# sanitizers) on mutated copies of its fixtures, for as long as one target.
findings="$build/findings/kestrune_mutated_runs"
mkdir -p "$findings"
"$build/bench/fuzz/kestrune_mutated_runs" "$seconds" "$findings" || failed=1

# Tarnwick's settings, map, table, source, sample and genetic data readers:
# this build's Tarnwick on mutated copies of the square world.
findings="$build/findings/tarnwick_mutated_runs"
mkdir -p "$findings"
"$build/bench/fuzz/tarnwick_mutated_runs" "$build/landscape/Tarnwick" "$seconds" "$findings" || failed=1
exit "$failed"
