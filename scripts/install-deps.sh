#!/usr/bin/env bash
# Installs the Debian packages the toolset builds and tests with, when missing
# (openbox: the window tests run Tarnwick under a window manager as well).
# With --bench also what the benchmarks' yardstick scripts need; with --fuzz
# the clang and libFuzzer of the fuzzing targets.
set -euo pipefail

packages=(cmake g++ make libnewmat10-dev libgtest-dev libgmock-dev libbenchmark-dev libfltk1.3-dev xvfb xauth openbox)
case "${1:-}" in
  --bench) packages+=(python3-pandas) ;;
  --fuzz) packages+=(clang libclang-rt-dev) ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "These packages are missing and installing them needs root. Run:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
