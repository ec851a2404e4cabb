#!/usr/bin/python3
"""The acquisition benchmarks and the numpy monitor frame in one run: frames
per second of the two recordings against the camera's rate (target 3x), the
engine's work on one raw 384 x 256 frame against a memcpy of it (target at
most 3x) and the dual monitor frame against numpy (target 10x, and at most
10 % of the 50 ms tick).

    /usr/bin/python3 bench/acquisition/same_run.py [build/bench/qv_bench]
"""

import json
import os
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import monitor_numpy  # noqa: E402


def main():
    qv_bench = sys.argv[1] if len(sys.argv) > 1 else "build/bench/qv_bench"
    out = subprocess.run([qv_bench, "--benchmark_filter=BM_Record|BM_MemcpyRawFrame|BM_PlaceRawFrame|BM_DualMonitor",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    b = {x["name"].split("/")[0]: x for x in json.loads(out)["benchmarks"]}
    rng = np.random.default_rng(1)
    a1 = rng.integers(0, 9000, (256, 384))
    a2 = rng.integers(0, 9000, (256, 384))
    monitor_numpy.frame(a1, a2)
    t = time.perf_counter()
    n = 20
    for _ in range(n):
        monitor_numpy.frame(a1, a2)
    numpy_ms = (time.perf_counter() - t) / n * 1000

    def ns(name):
        x = b[name]
        return x["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[x["time_unit"]]

    print(f"load average {os.getloadavg()[0]:.1f}")
    for rec in ("BM_Record384x256", "BM_Record96x24Fpn"):
        fps, cam = b[rec]["frames_per_s"], b[rec]["camera_frames_per_s"]
        print(f"{rec:28} {fps:9.0f} frames/s, camera {cam:6.0f}: {fps / cam:5.2f}x (target >= 3x)")
    place, copy = ns("BM_PlaceRawFrame384x256"), ns("BM_MemcpyRawFrame384x256")
    print(f"{'work per 384x256 frame':28} {place / 1e3:9.2f} us, memcpy {copy / 1e3:5.2f} us: "
          f"{place / copy:5.2f}x (target <= 3x)")
    mon = ns("BM_DualMonitorFrame384x256") / 1e6
    print(f"{'dual monitor frame':28} {mon:9.2f} ms, numpy {numpy_ms:6.2f} ms: {numpy_ms / mon:5.1f}x "
          f"(target >= 10x), {mon / 50 * 100:4.1f} % of the 50 ms tick (target <= 10 %)")


if __name__ == "__main__":
    main()
