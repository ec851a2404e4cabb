"""numpy equivalent of StripeBench.cpp: every frame of a 256 x 256 x 2048
int16 measurement sampled along the same 61-point stripe (walk, truncating
bilinear, level formula), vectorised over frames and samples; then the
suite's serial and parallel sampling (qv_bench) in the same run, with the
ratios, and one read of the cache lines the sampling touches (its floor).

    /usr/bin/python3 bench/analysis/stripe_numpy.py [build folder]
"""
import json
import math
import os
import subprocess
import sys
import time

import numpy as np

side, n = 256, 2048
frames = (np.arange(side * side * n, dtype=np.uint64) * 2654435761 >> 20).astype(np.int16)
frames = frames.reshape(n, side, side)
pts = [(int(side * (0.04 + 0.92 * t)), int(side * (0.04 + 0.92 * t + 0.08 * math.sin(t * 6.283))))
       for t in (i / 60.0 for i in range(61))]
lens, us = [], []
for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
    d = math.sqrt((x1 - x0) ** 2 + (y1 - y0) ** 2)
    lens.append(int(d + 0.5))
    us.append(((x1 - x0) / d, (y1 - y0) / d) if d > 0 else (0.0, 0.0))
L = sum(lens)
pos = []
for i in range(len(pts) - 1):
    pos.append(pts[i])
    pos += [(pts[i][0] + j * us[i][0], pts[i][1] + j * us[i][1]) for j in range(1, lens[i])]
pos = np.array(pos[:L], dtype=np.float64)


def sample():
    x = np.clip(pos[:, 0], 0, side - 1)
    y = np.clip(pos[:, 1], 0, side - 1)
    ix, iy = x.astype(np.int64), y.astype(np.int64)
    ix1, iy1 = np.minimum(ix + 1, side - 1), np.minimum(iy + 1, side - 1)
    fx, fy = x - ix, y - iy
    g00, g10 = frames[:, iy, ix], frames[:, iy, ix1]
    g01, g11 = frames[:, iy1, ix], frames[:, iy1, ix1]
    s = (g10 * fx + g00 * (1 - fx)) * (1 - fy) + (g11 * fx + g01 * (1 - fx)) * fy
    r = np.trunc(s).astype(np.int64)
    return (128 + np.trunc((r * -50).astype(np.float32) / np.float32(32))).astype(np.int16)


best = None
for _ in range(3):
    t = time.perf_counter()
    sample()
    dt = time.perf_counter() - t
    best = dt if best is None else min(best, dt)
print("numpy stripe sampling, L = %d, %d frames: %.1f ms" % (L, n, best * 1e3))

build = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QV_BUILD_DIR", "build")
bench = os.path.join(build, "bench", "qv_bench")
if os.path.exists(bench):
    res = subprocess.run([bench, "--benchmark_filter=BM_SampleStripeMap|BM_StripeLinesRead",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True)
    for b in json.loads(res.stdout)["benchmarks"]:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        t = b["real_time"] * scale
        note = "  (floor: the lines the taps touch)" if "Lines" in b["name"] else ""
        print(f"{b['name']:<28} {t * 1e3:8.1f} ms  {best / t:6.1f}x numpy{note}")
