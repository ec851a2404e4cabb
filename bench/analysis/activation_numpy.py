"""The activation map (Peak mode, 100 steps, picture zoom 2, spatial filter
1 and 5) of 256 x 256 x 2048 and 128 x 128 x 1000 measurements, in numpy and
in the suite (qv_bench), in the same run; prints both times and the suite's
speed relative to numpy.

    /usr/bin/python3 bench/analysis/activation_numpy.py [build folder]

The numpy version is tests/python/activation_oracle.py, the vectorised form
of the definition that the oracle tests check the suite against.
"""

import json
import os
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "python"))
import activation_oracle as oracle  # noqa: E402


def make_frames(n, h, w):
    """The frames the benchmark builds: the same integer formula."""
    k = np.arange(n, dtype=np.int64)[:, None, None]
    y = np.arange(h, dtype=np.int64)[None, :, None]
    x = np.arange(w, dtype=np.int64)[None, None, :]
    onset = 10 + (x * 3 + y) % (n // 2)
    rise = np.where(k < onset, 0, np.where(k - onset < 40, (k - onset) * 5, 200))
    noise = ((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 21 - 10
    return (rise + noise).astype(np.int16)


def numpy_time(n, side, filt):
    frames = make_frames(n, side, side)
    back = np.full((side, side), 1280, np.int16)
    step = max(1, (n - 1) // 99)
    g = dict(dt=1.0, averaging=1.0, value_scale=1, start=0, end=min(n - 1, 99 * step),
             inverse=1, image_gain=32, image_offset=0, monitor_offset=0, monitor_gain=10,
             filter_mode=0, zoom=1)
    pal = np.zeros((256, 3), np.uint8)
    s = dict(filter=filt, interval=float(step), threshold=100, mode=0, inverse=False,
             color_mode=1, area_mask=None, window_zoom=2, back=True, contour=True, palette=pal)
    t0 = time.perf_counter()
    oracle.compute(frames, back, (0, 0, side, side), g, s)
    return time.perf_counter() - t0


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QV_BUILD_DIR", "build")
    bench = os.path.join(build, "bench", "qv_bench")
    res = subprocess.run([bench, "--benchmark_filter=BM_ActivationMap", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True)
    suite = {}
    for b in json.loads(res.stdout)["benchmarks"]:
        parts = dict(p.split(":") for p in b["name"].split("/")[1:] if ":" in p)
        key = (int(parts["frames"]), int(parts["side"]), int(parts["filter"]), int(parts["threads"]))
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        suite[key] = b["real_time"] * scale
    print(f"{'frames':>6} {'side':>5} {'filter':>6} {'numpy s':>9} {'suite s':>9} "
          f"{'1 thread s':>10} {'speed-up':>9}")
    for n, side, filt in ((2048, 256, 1), (2048, 256, 5), (1000, 128, 1), (1000, 128, 5)):
        t = numpy_time(n, side, filt)
        ours = suite[(n, side, filt, 0)]
        one = suite.get((n, side, filt, 1))
        one_s = f"{one:>10.3f}" if one else f"{'':>10}"
        print(f"{n:>6} {side:>5} {filt:>6} {t:>9.2f} {ours:>9.3f} {one_s} {t / ours:>8.1f}x")


if __name__ == "__main__":
    main()
