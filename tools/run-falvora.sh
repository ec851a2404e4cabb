#!/usr/bin/env bash
# Installs what is missing, builds, and starts Falvora.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
exec "${BUILD_DIR:-build}/bin/Falvora" "$@"
