"""The single-beat APD maps (Auto baseline, 90 %, averaging radius 0 and 3,
maximal amplitude and maximal dV/dt rules) of a 256 x 256 x 2048 int16
measurement in numpy and in the suite (qv_bench), in the same run; prints
both times and the suite's speed relative to numpy.

    /usr/bin/python3 bench/analysis/apd_single_numpy.py [build folder]

The numpy version is tests/python/apd_oracle.py, the vectorised form of the
definition that the oracle tests check rmcalc's apd-single against; it runs
over blocks of 4096 pixel waves to stay within memory.
"""

import json
import os
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "python"))
import apd_oracle as oracle  # noqa: E402


def make_frames(n, h, w):
    """The frames the benchmark builds: the same integer formula."""
    k = np.arange(n, dtype=np.int64)[:, None, None]
    y = np.arange(h, dtype=np.int64)[None, :, None]
    x = np.arange(w, dtype=np.int64)[None, None, :]
    onset = 20 + (x * 3 + y) % (n // 8)
    fall = onset + 5 + n // 16 + (x + y) % 50
    v = np.where(k < onset, 0, np.where(k < onset + 5, 80 * (k - onset + 1),
                 np.where(k < fall, 400, np.maximum(0, 400 - 4 * (k - fall + 1)))))
    noise = ((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 21 - 10
    return (100 + v + noise).astype(np.int16)


def numpy_time(frames, side, r, dvdt):
    n = frames.shape[0]
    t0 = time.perf_counter()
    waves = oracle.pixel_waves(frames, (0, 0, side, side), r)
    mask = np.ones(side * side, int)
    out = []
    for i in range(0, side * side, 4096):
        v = waves[i:i + 4096]
        dv = oracle.dvdt_frames(v, 0, n - 1, True) if dvdt else None
        # The maps of this block: one row of `len(v)` pixels with no border.
        out.append(oracle.apd_maps(v, len(v), 1, mask[i:i + len(v)], 0, n - 1, True,
                                   1 if dvdt else 3, 90, 0, dvdt=dv)[2])
    return time.perf_counter() - t0


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QV_BUILD_DIR", "build")
    bench = os.path.join(build, "bench", "qv_bench")
    res = subprocess.run([bench, "--benchmark_filter=BM_ApdSingle", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True)
    suite = {}
    for b in json.loads(res.stdout)["benchmarks"]:
        parts = dict(p.split(":") for p in b["name"].split("/")[1:] if ":" in p)
        key = (int(parts["radius"]), int(parts["dvdt"]), int(parts["threads"]))
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        suite[key] = b["real_time"] * scale
    frames = make_frames(2048, 256, 256)
    print(f"{'radius':>6} {'dV/dt':>5} {'numpy s':>9} {'suite s':>9} {'1 thread s':>10} {'speed-up':>9}")
    for r, dvdt in ((0, 0), (0, 1), (3, 0), (3, 1)):
        t = numpy_time(frames, 256, r, dvdt)
        ours = suite[(r, dvdt, 0)]
        one = suite.get((r, dvdt, 1))
        one_s = f"{one:>10.3f}" if one else f"{'':>10}"
        print(f"{r:>6} {dvdt:>5} {t:>9.2f} {ours:>9.3f} {one_s} {t / ours:>8.1f}x")


if __name__ == "__main__":
    main()
