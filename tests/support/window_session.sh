#!/usr/bin/env bash
# Runs a program on the display xvfb-run opened for it, as the window tests
# need it:
#   window_session.sh [--wm] [--idle <seconds>] <program> <args...>
# --wm starts openbox first and stops it at the end. --idle starts the
# program, leaves it alone for 3 s, then prints the processor time (user +
# system, in clock ticks) the program and the window manager used over the
# next <seconds> as "ticks <program> <manager> <ticks per second>", and
# stops the program. Without --idle the program's exit status is the
# script's.
set -u
wm=0
idle=""
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) wm=1; shift ;;
    --idle) idle="$2"; shift 2 ;;
    *) break ;;
  esac
done

ticks() {
  # Fields 14 and 15 of /proc/<pid>/stat; the name field holds no blank
  # for these programs.
  if [ -r "/proc/$1/stat" ]; then awk '{print $14 + $15}' "/proc/$1/stat"; else echo 0; fi
}

wmpid=""
if [ "$wm" -eq 1 ]; then
  openbox --sm-disable >/dev/null 2>&1 &
  wmpid=$!
  sleep 1
fi

status=0
if [ -z "$idle" ]; then
  "$@"
  status=$?
else
  "$@" &
  pid=$!
  sleep 3
  a=$(ticks "$pid")
  wa=0
  [ -n "$wmpid" ] && wa=$(ticks "$wmpid")
  sleep "$idle"
  b=$(ticks "$pid")
  wb=0
  [ -n "$wmpid" ] && wb=$(ticks "$wmpid")
  echo "ticks $((b - a)) $((wb - wa)) $(getconf CLK_TCK)"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
fi

if [ -n "$wmpid" ]; then
  kill "$wmpid" 2>/dev/null
  wait "$wmpid" 2>/dev/null
fi
exit "$status"
