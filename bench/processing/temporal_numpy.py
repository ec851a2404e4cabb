"""dF/Fmax, high pass, low pass and DERIV (half-width 3) on a 256 x 256 x 2048
int16 measurement in numpy (vectorised over the pixels, a loop over the frames
where the filter is recursive) and in the suite (qv_bench), in the same run;
prints both times and the suite's speed relative to numpy, and the undo copy
beside one memcpy of the frames.

    /usr/bin/python3 bench/processing/temporal_numpy.py [build folder]
"""

import json
import os
import subprocess
import sys
import time

import numpy as np

N, H, W = 2048, 256, 256


def make_frames():
    k = np.arange(N, dtype=np.int64)[:, None, None]
    y = np.arange(H, dtype=np.int64)[None, :, None]
    x = np.arange(W, dtype=np.int64)[None, None, :]
    return (((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 4001 - 2000).astype(np.int16)


def make_background():
    y = np.arange(H, dtype=np.int64)[:, None]
    x = np.arange(W, dtype=np.int64)[None, :]
    return (1000 + (x * 7 + y * 13) % 3000).astype(np.int16)


def tdiv(a, b):
    q = np.abs(a) // b
    return np.where(a < 0, -q, q)


def df_fmax(fr, bg):
    ratio = bg.astype(np.float32) / np.float32(bg.max())
    ratio[0.25 > ratio] = 0
    with np.errstate(divide="ignore", invalid="ignore"):
        q = np.where(ratio == 0, np.float32(0), fr.astype(np.float32) / ratio)
    return np.trunc(q).astype(np.int64).astype(np.int16)


def high_pass(fr, f=500):
    out = np.empty_like(fr)
    out[0] = fr[0]
    y = 256 * fr[0].astype(np.int64)
    for k in range(1, len(fr)):
        x = fr[k].astype(np.int64)
        y = tdiv(256 * x * f + (1000 - f) * y, 1000)
        out[k] = (x - tdiv(y, 256)).astype(np.int16)
    return out


def low_pass(fr, o=50):
    out = fr.astype(np.int32)
    for k in range(1, len(out)):
        out[k] = tdiv(o * out[k] + (100 - o) * out[k - 1], 100)
    return out.astype(np.int16)


def deriv3(fr):
    x = fr.astype(np.float64)
    out = np.empty_like(x)
    out[0] = (4 * x[1] - 2 * x[2] - 3 * x[0]) / 2
    out[1:-1] = (x[2:] - x[:-2]) / 2
    out[3:-3] = (3 * (x[6:] - x[:-6]) + 2 * (x[5:-1] - x[1:-5]) + (x[4:-2] - x[2:-4])) / 28
    out[-1] = (3 * x[-1] - 4 * x[-2] + 2 * x[-3]) / 2
    return np.where(out >= 0, np.trunc(out + 0.5), np.trunc(out - 0.5)).astype(np.int16)


def best(fn, runs=2):
    t = None
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        dt = time.perf_counter() - t0
        t = dt if t is None else min(t, dt)
    return t


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QV_BUILD_DIR", "build")
    bench = os.path.join(build, "bench", "qv_bench")
    fr, bg = make_frames(), make_background()
    numpy_times = {
        "DfOverFmax": best(lambda: df_fmax(fr, bg)),
        "HighPass": best(lambda: high_pass(fr)),
        "LowPass": best(lambda: low_pass(fr)),
        "Deriv3": best(lambda: deriv3(fr)),
    }
    res = subprocess.run([bench, "--benchmark_filter=BM_Proc", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True)
    suite = {}
    for b in json.loads(res.stdout)["benchmarks"]:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        suite[b["name"].split("/")[0].replace("BM_Proc", "")] = b["real_time"] * scale
    print(f"{'step':>12} {'numpy s':>10} {'suite s':>10} {'speed-up':>9}")
    for name, t in numpy_times.items():
        print(f"{name:>12} {t:>10.3f} {suite[name]:>10.4f} {t / suite[name]:>8.1f}x")
    print(f"undo copy {suite['SaveUndoCopy']:.4f} s, memcpy of the frames "
          f"{suite['MemcpyFrameBytes']:.4f} s")


if __name__ == "__main__":
    main()
