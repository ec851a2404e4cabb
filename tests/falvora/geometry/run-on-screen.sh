#!/usr/bin/env bash
# Runs a command on a virtual X screen of its own of the given size, bare or
# with a window manager (openbox) that frames the windows as a user sees them:
#   run-on-screen.sh [--wm] 1366x768 command [args...]
# The X server picks a free display number itself (-displayfd), so runs in
# parallel never meet. With --wm the command starts once the window manager
# manages the screen, and learns it from QV_WINDOW_MANAGER=openbox.
set -u
unset QV_WINDOW_MANAGER
wm=0
if [[ ${1:-} == --wm ]]; then
  wm=1
  shift
fi
size=$1
shift
scratch=$(mktemp -d)
fifo="$scratch/display"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
read -r display <"$fifo"
wmpid=
stop() {
  [[ -n $wmpid ]] && kill "$wmpid" 2>/dev/null && wait "$wmpid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
if ((wm)); then
  if ! command -v openbox >/dev/null; then
    echo "run-on-screen.sh: openbox is not installed (tools/install-deps.sh --test)" >&2
    stop
    exit 1
  fi
  # Its cache and configuration in the scratch folder, not the user's. It
  # runs the start-up command once it manages the screen.
  XDG_CACHE_HOME="$scratch" XDG_CONFIG_HOME="$scratch" DISPLAY=":$display" \
    openbox --sm-disable --startup "touch $scratch/managing" >/dev/null 2>&1 &
  wmpid=$!
  for _ in $(seq 200); do
    [[ -e $scratch/managing ]] && break
    kill -0 "$wmpid" 2>/dev/null || break
    sleep 0.05
  done
  if [[ ! -e $scratch/managing ]]; then
    echo "run-on-screen.sh: openbox did not start on :$display" >&2
    stop
    exit 1
  fi
  export QV_WINDOW_MANAGER=openbox
fi
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
rc=$?
stop
exit $rc
