#!/usr/bin/env bash
# Installs what is missing, builds Falvora and the programs it starts (not the
# tests, tools and benchmarks), and starts Falvora.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
QV_TARGETS="Falvora Tovrelle Glimsett Pexmora" tools/build.sh
exec "${BUILD_DIR:-build}/bin/Falvora" "$@"
