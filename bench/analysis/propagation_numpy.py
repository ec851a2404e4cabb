"""The conduction velocity peak search and the decay time-constant tables
(radius 0 and 2) of a 256 x 256 x 2048 int16 measurement in vectorised numpy
and in the suite (qv_bench), in the same run, and the suite's timing-map
"Re-Calc." of a 256 x 256 region with N = 30 against its 200 ms target, and
a plain parallel read of the frames (the floor of a pass over them).
Prints both times and the ratios.

    /usr/bin/python3 bench/analysis/propagation_numpy.py [build folder]
"""

import json
import os
import subprocess
import sys
import time

import numpy as np

N, H, W = 2048, 256, 256


def make_frames(n=N, side=W):
    """The benchmark's frames: int16((i * 2654435761) >> 20) of the flat index."""
    i = np.arange(n * side * side, dtype=np.uint64)
    return ((i * np.uint64(2654435761)) >> np.uint64(20)).astype(np.uint16).view(
        np.int16).reshape(n, side, side)


def box_mean(frames, r):
    if r == 0:
        return frames.astype(float)
    c = np.cumsum(np.cumsum(np.pad(frames.astype(float), ((0, 0), (1, 0), (1, 0))), 1), 2)
    s = 2 * r + 1
    out = frames.astype(float).copy()
    out[:, r:-r, r:-r] = (c[:, s:, s:] - c[:, :-s, s:] - c[:, s:, :-s] + c[:, :-s, :-s]) / (s * s)
    return out


def peak_search(frames, rows=32, gain=50, threshold=20, limit=100):
    """Peak and half-amplitude frames, the activation test and the vectors."""
    peak = np.empty(frames.shape[1:], np.int64)
    half = np.empty_like(peak)
    for y0 in range(0, frames.shape[1], rows):
        v = frames[:, y0:y0 + rows].astype(np.int32)
        peak[y0:y0 + rows] = np.argmax(v, axis=0)
        level = v.min(axis=0) + (v.max(axis=0) - v.min(axis=0)) // 2
        above = v > level
        half[y0:y0 + rows] = np.where(above.any(axis=0), np.argmax(above, axis=0), 0)
    a = np.take_along_axis(frames, peak[None], axis=0)[0].astype(np.int64)
    act = np.where(np.trunc(a * gain / 32.0) >= threshold - 1, peak, -1)

    def diff(p, q):
        d = p - q
        return np.where((p < 0) | (q < 0) | (np.abs(d) > limit), 0, d)

    def comp(dist, d):
        with np.errstate(divide="ignore", invalid="ignore"):
            return np.where(d == 0, 0.0, np.trunc(dist / np.where(d == 0, 1, d)))

    r2 = np.sqrt(2.0)
    vx = comp(2.0, diff(act[1:-1, 2:], act[1:-1, :-2]))
    vy = comp(2.0, diff(act[:-2, 1:-1], act[2:, 1:-1]))
    vr = comp(2 * r2, diff(act[:-2, 2:], act[2:, :-2]))
    vf = comp(2 * r2, diff(act[2:, 2:], act[:-2, :-2]))
    X = vx + vr / r2 + vf / r2
    Y = vy + vr / r2 - vf / r2
    speed = np.hypot(X, Y)
    with np.errstate(divide="ignore", invalid="ignore"):
        angle = np.where(speed != 0, np.degrees(np.arcsin(Y / speed)), 999.0)
    angle = np.where((speed != 0) & (X < 0), np.where(Y >= 0, 180 - angle, -180 - angle), angle)
    return speed.max(), angle


def time_constants(frames, r, rows=16, G=50, tq=20, dt=0.5):
    n = frames.shape[0]
    out = []
    for y0 in range(0, frames.shape[1], rows):
        lo = max(0, y0 - r)
        V = box_mean(frames[:, lo:y0 + rows + r], r)[:, y0 - lo:y0 - lo + rows]
        seg = V[:n - 1]
        m = np.maximum(seg.max(axis=0), 0)
        p = n - 2 - np.argmax(seg[::-1], axis=0)
        ok = tq < G * m / 32.0
        taus = []
        for k in (1, 2, 3):
            q = np.minimum(p + k, n - 1)
            with np.errstate(divide="ignore", invalid="ignore"):
                ratio = np.take_along_axis(V, q[None], axis=0)[0] / m
                t = -k * dt / np.log(ratio)
            taus.append(np.where(ok & (p + k < n) & (ratio > 0) & (t <= (n - 1) * dt), t, -1))
        out.append(taus)
    return out


def best_of(fn, times=2):
    best = None
    for _ in range(times):
        t0 = time.perf_counter()
        fn()
        dt = time.perf_counter() - t0
        best = dt if best is None else min(best, dt)
    return best


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QV_BUILD_DIR", "build")
    bench = os.path.join(build, "bench", "qv_bench")
    frames = make_frames()
    numpy_times = {
        "BM_PeakSearch": best_of(lambda: peak_search(frames)),
        "BM_TimeConstants/0": best_of(lambda: time_constants(frames, 0)),
        "BM_TimeConstants/2": best_of(lambda: time_constants(frames, 2)),
    }
    res = subprocess.run([bench, "--benchmark_filter=BM_PeakSearch|BM_TimeConstants|"
                          "BM_TimingRecalc|BM_FrameStoreRead", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True)
    print(f"{'256x256x2048':<20} {'numpy s':>9} {'suite s':>9} {'speed-up':>9}")
    for b in json.loads(res.stdout)["benchmarks"]:
        name = b["name"].split("/iterations")[0].replace("/real_time", "")
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        t = b["real_time"] * scale
        if name in numpy_times:
            print(f"{name:<20} {numpy_times[name]:>9.3f} {t:>9.3f} "
                  f"{numpy_times[name] / t:>8.1f}x")
        elif name == "BM_FrameStoreRead":
            print(f"{name:<20} {'':>9} {t:>9.3f}  (floor: one plain read of the frames)")
        else:
            print(f"{name:<20} {'':>9} {t:>9.3f}  (target below 0.200 s)")


if __name__ == "__main__":
    main()
