#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (GUI and OpenGL tests
# under a virtual X server). Prints the build and test times at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --test
build=${BUILD_DIR:-build}

t0=$(date +%s)
tools/build.sh
t1=$(date +%s)

# Tests never touch the real data root or profile.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QUORIVANTEL_ROOT="$scratch/root" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$QUORIVANTEL_ROOT" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The tests run side by side, each with its own OpenMP team: idle threads
# sleep instead of spinning for work on cores another test is using.
export OMP_WAIT_POLICY=passive

rc=0
(cd "$build" && xvfb-run -a -s "-screen 0 1920x1200x24" \
   ctest --output-on-failure --parallel "$(nproc)" --timeout 600) || rc=$?
t2=$(date +%s)
echo "Build time: $((t1 - t0)) s"
echo "Test time: $((t2 - t1)) s"
exit $rc
