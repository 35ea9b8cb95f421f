#!/usr/bin/env bash
# Fails when two programs' libraries define a symbol of our own under the same
# name: each program's code lives in its own namespace (kestrune, ombrecalc,
# tarnwick), so a target that links two of them never meets one name twice.
# Symbols of the C++ library and of the compiler may be shared.
# Usage: check-own-symbols.sh <library.a> <library.a> ...
set -euo pipefail
[ $# -ge 2 ] || exit 0

# The global symbols a library defines, without those of the C++ library
# (std::, __gnu_cxx::, also as vtables, type information, guards and the
# local classes of its functions; operator new and delete) and of the
# compiler.
own_symbols() {
  nm --defined-only "$1" | awk 'NF == 3 && $2 ~ /[A-Zu]/ { print $3 }' |
    sed -E 's/^_Z(T[VISTHW]|GV)/_Z/; s/^_ZZ/_Z/' |
    grep -Ev '^_Z(N[rVKRO]*)?(S[tabsiod]|9__gnu_cxx|6__pstl|10__cxxabiv1)|^_Z(nw|na|dl|da)|^DW\.ref\.|^__gxx_personality' |
    sort -u || true
}

status=0
libraries=("$@")
for ((i = 0; i < ${#libraries[@]}; ++i)); do
  for ((j = i + 1; j < ${#libraries[@]}; ++j)); do
    shared=$(comm -12 <(own_symbols "${libraries[i]}") <(own_symbols "${libraries[j]}") | c++filt)
    if [ -n "$shared" ]; then
      echo "$(basename "${libraries[i]}") and $(basename "${libraries[j]}") both define:"
      echo "$shared" | sed 's/^/  /'
      status=1
    fi
  done
done
if [ $status -ne 0 ]; then
  echo "Put each program's code inside its own namespace (kestrune, ombrecalc, tarnwick), in headers and sources alike." >&2
fi
exit $status
