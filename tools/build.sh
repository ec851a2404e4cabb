#!/usr/bin/env bash
# Configures and builds into build/ (BUILD_DIR overrides; extra args go to cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
jobs=${QV_JOBS:-$(nproc)}
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S . -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
extra=()
# Ninja holds back new jobs while the machine is already busy.
[[ -f "$build/build.ninja" ]] && extra=(-- -l "$jobs")
cmake --build "$build" --parallel "$jobs" "${extra[@]}"
