#!/usr/bin/env bash
# The sanitizer smoke: the Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer (the "asan" preset, build-asan/) of only the
# programs it runs, then one canvas read that renders its measurement's image
# (values up to the ends of the 16-bit range, wide enough for the vectorised
# smoothing) and replays its stored history, and the recordings', histories',
# canvases', the viewers' (Glimsett's list and preview, Pexmora's
# thumbnails), the tile link's, the settings and sequence files' and the
# receivers' streams' seed and regression inputs; the first report stops it.
#   QV_JOBS=N tools/sanitizer-smoke.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-asan
jobs=${QV_JOBS:-$(nproc)}
fuzzers=(recordings history canvas viewers cmsg setup_files receivers)
targets=(rmdump "${fuzzers[@]/#/fuzz_}")

t0=$(date +%s)
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake --preset asan >/dev/null
fi
args=()
for t in "${targets[@]}"; do args+=(--target "$t"); done
cmake --build "$build" --parallel "$jobs" "${args[@]}"
t1=$(date +%s)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QUORIVANTEL_ROOT="$scratch/root" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$QUORIVANTEL_ROOT" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen OMP_WAIT_POLICY=passive
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
# The system's Python, which has numpy (as the tests' does).
py=$(command -v /usr/bin/python3 || command -v python3)

# A 40 x 24 recording with values across the whole 16-bit range and a
# canvas that shows it, with a low pass and an inversion in its history.
PYTHONPATH=tests/python "$py" - "$scratch" <<'PY'
import pathlib, sys
import numpy as np
import canvas_rmg as rmg
import data_gsd as gsd
out = pathlib.Path(sys.argv[1])
w, h, f = 40, 24, 8
rng = np.random.default_rng(66)
frames = rng.integers(-32768, 32768, size=(f, h, w)).astype(np.int16)
frames[:, ::3, :] = 24576 + rng.integers(0, 8192, size=(f, (h + 2) // 3, w)).astype(np.int16)
info = gsd.default_info(endFrame=f - 1, filterMode=2)
gsd.write_gsd(out / "smoke.gsd", gsd.make_geometry(w, h, f), {}, info,
              rng.integers(0, 4000, size=(h, w)).astype(np.int16), frames)
block = {"path": str(out / "smoke.gsd"), "geometry": gsd.make_geometry(w, h, f), "info": info,
         "position": (40, 40), "history": [(12, 0.5, 0.0, ""), (29, 0.0, 0.0, "")],
         "images": [(40, 40)], "colorbar": (10, 40)}
(out / "smoke.rmg").write_bytes(rmg.pack_header(data=1) + rmg.pack_block(block))
PY
"$build/bin/rmdump" --read-canvas "$scratch/smoke.rmg" > "$scratch/canvas.json"
"$py" - "$scratch/canvas.json" <<'PY'
import json, sys
out = json.load(open(sys.argv[1]))
assert out["readOk"], out
assert len(out["blocks"]) == 1 and out["blocks"][0]["images"], out["blocks"]
assert out["messages"] == [], out["messages"]
PY
for t in "${fuzzers[@]}"; do
  "$build/tests/fuzz_$t" tests/fuzz/corpus/$t $( [[ -d tests/fuzz/regressions/$t ]] && echo tests/fuzz/regressions/$t) \
    2> "$scratch/fuzz_$t.log" || { cat "$scratch/fuzz_$t.log"; exit 1; }
done
t2=$(date +%s)
echo "Sanitizer smoke: build $((t1 - t0)) s, run $((t2 - t1)) s"
