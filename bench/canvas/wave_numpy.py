"""CRmWave::Compute at every pixel of a 128 x 128 x 2048 measurement (square
averaging at radius 0, 3 and 10) in numpy and in the suite (qv_bench), in the
same run; prints both times and the suite's speed relative to numpy.

    /usr/bin/python3 bench/canvas/wave_numpy.py [build folder]

The numpy version is the vectorised form of the same computation: each
value truncated as the display code does, box sums from cumulative sums, the
point pulled in by the radius, border pixels unfiltered, the low-pass
recurrence over the frames.
"""

import json
import os
import subprocess
import sys
import time

import numpy as np

f32 = np.float32
N, H, W = 2048, 128, 128


def make_frames(n=N, h=H, w=W):
    """The frames the benchmark builds: the same integer formula."""
    k = np.arange(n, dtype=np.int64)[:, None, None]
    y = np.arange(h, dtype=np.int64)[None, :, None]
    x = np.arange(w, dtype=np.int64)[None, None, :]
    v = ((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 4001 - 2000
    return v.astype(np.int16)


def waves(frames, r, offset=0, value_scale=1, averaging=1.0, low_pass=1):
    """Wave values of every ROI pixel, shape (frames, height, width)."""
    n, h, w = frames.shape
    c = f32(value_scale) * f32(averaging)
    off_c = f32(offset) * c
    off_ct = int(np.trunc(np.float64(off_c)))
    alpha = f32(low_pass - 1) / f32(10)
    r = max(0, min(r, 25, (w - 1) // 2, (h - 1) // 2))

    out = (off_ct + frames.astype(np.float64)) / np.float64(c)  # the raw path
    if r == 0:
        inner = np.trunc(off_c + frames.astype(f32)).astype(np.float64) / np.float64(c)
        centre_y = np.arange(h)
        centre_x = np.arange(w)
    else:
        t = np.trunc(frames.astype(f32) + off_c).astype(np.int32)
        s = np.zeros((n, h + 1, w + 1), np.int64)
        np.cumsum(t, axis=1, out=s[:, 1:, 1:])
        np.cumsum(s[:, 1:, 1:], axis=2, out=s[:, 1:, 1:])
        d = 2 * r + 1
        box = s[:, d:, d:] - s[:, :-d, d:] - s[:, d:, :-d] + s[:, :-d, :-d]
        cells = d * d
        inner = box / np.float64(f32(cells * value_scale) * f32(averaging))
        # Pixel x averages around x pulled into r .. w - 1 - r.
        centre_y = np.clip(np.arange(h), r, h - 1 - r) - r
        centre_x = np.clip(np.arange(w), r, w - 1 - r) - r
    ys, xs = slice(1, h - 1), slice(1, w - 1)
    out[:, ys, xs] = inner[:, centre_y[ys]][:, :, centre_x[xs]]
    keep, a = np.float64(f32(1) - alpha), np.float64(alpha)
    for k in range(1, n):
        out[k, ys, xs] = keep * out[k, ys, xs] + a * out[k - 1, ys, xs]
    return out


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QV_BUILD_DIR", "build")
    bench = os.path.join(build, "bench", "qv_bench")
    frames = make_frames()
    numpy_times = {}
    for r in (0, 3, 10):
        best = None
        for _ in range(3):
            t0 = time.perf_counter()
            waves(frames, r)
            dt = time.perf_counter() - t0
            best = dt if best is None else min(best, dt)
        numpy_times[r] = best
    res = subprocess.run([bench, "--benchmark_filter=BM_WaveComputeAllPixels",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True)
    suite = {}
    for b in json.loads(res.stdout)["benchmarks"]:
        r = int(b["name"].split("/")[1])
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        suite[r] = b["real_time"] * scale
    print(f"{'radius':>6} {'numpy s':>10} {'suite s':>10} {'speed-up':>9}")
    for r in (0, 3, 10):
        print(f"{r:>6} {numpy_times[r]:>10.3f} {suite[r]:>10.4f} {numpy_times[r] / suite[r]:>8.1f}x")


if __name__ == "__main__":
    main()
