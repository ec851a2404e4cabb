#!/usr/bin/env bash
# Runs a command on a virtual X screen of its own of the given size:
#   run-on-screen.sh 1366x768 command [args...]
# The X server picks a free display number itself (-displayfd), so runs in
# parallel never meet.
set -u
size=$1
shift
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
read -r display <"$fifo"
rm -f "$fifo"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
rc=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $rc
