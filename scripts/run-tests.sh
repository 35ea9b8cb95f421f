#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors, runs every test, then
# checks that the optimised build, tests included, is warning-free as well and
# passes every test too.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/sanitize}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 4)}"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTOOLSET_SANITIZE=ON -DTOOLSET_WERROR=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# The optimised programs, tests and benchmarks must build warning-free too:
# the optimiser sees warnings the debug build does not.
cmake -S "$root" -B "$root/build/release-check" -DCMAKE_BUILD_TYPE=Release -DTOOLSET_TESTS=ON -DTOOLSET_WERROR=ON >/dev/null
cmake --build "$root/build/release-check" -j "$jobs"
# Every test again on the optimised build: some faults show only there, and
# the record pools are used only outside the sanitizer builds.
ctest --test-dir "$root/build/release-check" --output-on-failure -j "$jobs"

