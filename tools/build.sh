#!/usr/bin/env bash
# Configures and builds into build/ (BUILD_DIR overrides; extra args go to cmake).
#   tools/build.sh                      everything (programs, tools, tests, benchmarks)
#   QV_TARGETS="Falvora ..." tools/build.sh   only those targets and what they need
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
jobs=${QV_JOBS:-$(nproc)}
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S . -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
targets=()
for t in ${QV_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$jobs" "${targets[@]}"
