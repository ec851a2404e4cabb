"""The filtered copy of a 256 x 256 x 2048 int16 measurement (Hann window,
low-pass to 100 Hz at 1 ms: rfft, mask, irfft and trunc along the frames) in
numpy and in the suite (qv_bench), in the same run; also FftRadix2 against a
measured FFTW plan. Prints both times and the ratios.

    /usr/bin/python3 bench/analysis/fft_numpy.py [build folder]
"""

import json
import os
import subprocess
import sys
import time

import numpy as np

N, H, W = 2048, 256, 256
P = 6.2831852


def make_frames(n=N, h=H, w=W):
    """The frames the benchmark builds: the same integer formula."""
    k = np.arange(n, dtype=np.int64)[:, None, None]
    y = np.arange(h, dtype=np.int64)[None, :, None]
    x = np.arange(w, dtype=np.int64)[None, None, :]
    v = ((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 4001 - 2000
    return v.astype(np.int16)


def filtered(frames, rows=16):
    n = frames.shape[0]
    win = (1 - np.cos(np.arange(n) * P / (n - 1))) * 0.5
    f = np.arange(n // 2 + 1) * 1000.0 / 1.0 / n
    mask = ((f >= 0) & (f <= 100)).astype(float)
    out = np.empty_like(frames)
    for y0 in range(0, frames.shape[1], rows):
        x = frames[:, y0:y0 + rows].astype(float) * win[:, None, None]
        y = np.fft.irfft(np.fft.rfft(x, axis=0) * mask[:, None, None], n=n, axis=0)
        out[:, y0:y0 + rows] = np.clip(np.trunc(y), -32768, 32767)
    return out


def run_bench(bench, pattern):
    res = subprocess.run([bench, f"--benchmark_filter={pattern}", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True)
    out = {}
    for b in json.loads(res.stdout)["benchmarks"]:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        out[b["name"]] = (b["real_time"] * scale, b)
    return out


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QV_BUILD_DIR", "build")
    bench = os.path.join(build, "bench", "qv_bench")
    frames = make_frames()
    best = None
    for _ in range(2):
        t0 = time.perf_counter()
        filtered(frames)
        dt = time.perf_counter() - t0
        best = dt if best is None else min(best, dt)
    suite = run_bench(bench, "BM_FftFilteredFrames")
    print(f"{'filtered copy 256x256x2048':<34} {'seconds':>9} {'vs numpy':>9}")
    print(f"{'numpy (rfft, mask, irfft, trunc)':<34} {best:>9.3f}")
    for name, (t, b) in suite.items():
        label = f"suite, {int(b.get('threads', 0))} thread(s)"
        same = "identical to serial" if b.get("same_as_serial", 0) == 1 else "DIFFERS from serial"
        print(f"{label:<34} {t:>9.3f} {best / t:>8.1f}x  {same}")
    ffts = run_bench(bench, "BM_FftRadix2|BM_FftwMeasuredPlan")
    print(f"\n{'N':>6} {'FftRadix2 us':>13} {'FFTW_MEASURE us':>16} {'ratio':>6}")
    for log2n in range(8, 14):
        a = ffts[f"BM_FftRadix2/{log2n}"][0] * 1e6
        m = ffts[f"BM_FftwMeasuredPlan/{log2n}"][0] * 1e6
        print(f"{1 << log2n:>6} {a:>13.2f} {m:>16.2f} {a / m:>6.2f}")


if __name__ == "__main__":
    main()
