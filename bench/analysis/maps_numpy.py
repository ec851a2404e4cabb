"""The dominant-frequency map (radius 0 and 5), the phase map and the
correlation map of a 256 x 256 x 2048 int16 measurement in numpy/scipy and in
the suite (qv_bench), in the same run: rfft along the frames with argmax and
sums; scipy.signal.hilbert along the frames with arctan2; a vectorised
Pearson coefficient against 3 references. Prints both times and the ratios,
and the phase map's transforms alone through the suite's analytic signal and
through FFTW_PATIENT plans for the same job.

    /usr/bin/python3 bench/analysis/maps_numpy.py [build folder]
"""

import json
import os
import subprocess
import sys
import time

import numpy as np
from scipy.signal import hilbert

N, H, W = 2048, 256, 256


def make_frames(n=N, h=H, w=W):
    k = np.arange(n, dtype=np.int64)[:, None, None]
    y = np.arange(h, dtype=np.int64)[None, :, None]
    x = np.arange(w, dtype=np.int64)[None, None, :]
    sine = np.round(500 * np.sin(2 * np.pi * ((1 + (x + y) % 7) * k).astype(float) / n))
    noise = ((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 201 - 100
    return (sine + noise).astype(np.int16)


def box_mean(frames, r):
    if r == 0:
        return frames.astype(float)
    c = np.cumsum(np.cumsum(np.pad(frames.astype(float), ((0, 0), (1, 0), (1, 0))), 1), 2)
    s = 2 * r + 1
    out = frames.astype(float).copy()
    inner = (c[:, s:, s:] - c[:, :-s, s:] - c[:, s:, :-s] + c[:, :-s, :-s]) / (s * s)
    out[:, r:-r, r:-r] = inner
    return out


def df_map(frames, r, rows=32):
    n = frames.shape[0]
    out = []
    for y0 in range(0, frames.shape[1], rows):
        v = box_mean(frames[:, max(0, y0 - r): y0 + rows + r], r)
        v = v[:, (y0 - max(0, y0 - r)):(y0 - max(0, y0 - r)) + rows]
        p = np.abs(np.fft.rfft(-v, axis=0)[1:n // 2 + 1]) ** 2
        out.append((np.argmax(p, axis=0) + 1, p.max(axis=0) / p.sum(axis=0)))
    return out


def phase_map(frames, rows=16):
    out = []
    for y0 in range(0, frames.shape[1], rows):
        a = hilbert(frames[:, y0:y0 + rows].astype(float), axis=0)
        out.append(np.arctan2(a.real, a.imag).astype(np.float32))
    return out


def correlation(frames, refs, rows=32):
    out = []
    r = np.stack(refs).astype(float)
    r = r - r.mean(axis=1, keepdims=True)
    rn = np.sqrt((r * r).sum(axis=1))
    for y0 in range(0, frames.shape[1], rows):
        v = frames[:, y0:y0 + rows].astype(float)
        v = v - v.mean(axis=0)
        num = np.einsum("rk,kyx->ryx", r, v)
        den = rn[:, None, None] * np.sqrt((v * v).sum(axis=0))[None]
        out.append(np.trunc(100 * num / den))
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
    refs = [frames[:, H // 2, W // 2], frames[:, 1, 1], frames[:, H - 2, W - 2]]
    numpy_times = {
        "BM_DfRiMap/0": best_of(lambda: df_map(frames, 0)),
        "BM_DfRiMap/5": best_of(lambda: df_map(frames, 5)),
        "BM_PhaseMap": best_of(lambda: phase_map(frames)),
        "BM_CorrelationMap": best_of(lambda: correlation(frames, refs)),
    }
    res = subprocess.run([bench, "--benchmark_filter=BM_DfRiMap|BM_PhaseMap|BM_CorrelationMap|"
                          "BM_PhaseTransforms",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True)
    print(f"{'256x256x2048':<22} {'numpy s':>9} {'suite s':>9} {'speed-up':>9}  serial check")
    transforms = {}
    for b in json.loads(res.stdout)["benchmarks"]:
        name = b["name"].split("/iterations")[0].replace("/real_time", "")
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        t = b["real_time"] * scale
        if name.startswith("BM_PhaseTransforms"):
            transforms[name] = t
            continue
        same = "identical" if b.get("same_as_serial", 0) == 1 else "DIFFERS"
        print(f"{name:<22} {numpy_times[name]:>9.3f} {t:>9.3f} {numpy_times[name] / t:>8.1f}x  {same}")
    ours, measured = transforms.get("BM_PhaseTransforms/0"), transforms.get("BM_PhaseTransforms/1")
    if ours and measured:
        print(f"phase map transforms (real forward and inverse per pixel): suite {ours:.3f} s, "
              f"FFTW_PATIENT plans {measured:.3f} s ({ours / measured:.2f}x)")


if __name__ == "__main__":
    main()
