"""The 9 x 9 box filter (scipy correlation sums, integer division), the 3 x 3
median (numpy) and the division by a second measurement under a rotated,
zoomed placement (numpy bilinear sampling) on a 256 x 256 x 2048 int16
measurement, beside the suite's steps (qv_bench) in the same run; prints both
times and the suite's speed relative to numpy, and the wave size fix's time
on 128 x 128 x 1000 with a spatial radius of 25.

    /usr/bin/python3 bench/processing/filters_numpy.py [build folder]
"""

import json
import math
import os
import subprocess
import sys
import time

import numpy as np
from scipy import ndimage

N, H, W = 2048, 256, 256


def make_frames(n=N, h=H, w=W):
    k = np.arange(n, dtype=np.int64)[:, None, None]
    y = np.arange(h, dtype=np.int64)[None, :, None]
    x = np.arange(w, dtype=np.int64)[None, None, :]
    return (((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 4001 - 2000).astype(np.int16)


def make_background(h=H, w=W):
    y = np.arange(h, dtype=np.int64)[:, None]
    x = np.arange(w, dtype=np.int64)[None, :]
    return (1000 + (x * 7 + y * 13) % 3000).astype(np.int16)


def box9(fr):
    ones = np.ones((1, 9, 9), np.int32)
    sums = ndimage.correlate(fr.astype(np.int32), ones, mode="constant", cval=0)
    counts = ndimage.correlate(np.ones(fr.shape[1:], np.int32), ones[0], mode="constant", cval=0)
    q = np.abs(sums) // counts
    return np.where(sums < 0, -q, q).astype(np.int16)


def median3(fr):
    p = np.pad(fr, ((0, 0), (1, 1), (1, 1)), mode="edge")
    h, w = fr.shape[1:]
    out = np.array(fr, copy=True)
    for k0 in range(0, len(fr) - 1, 64):
        k1 = min(k0 + 64, len(fr) - 1)
        nb = np.stack([p[k0:k1, 1 + dy:1 + dy + h, 1 + dx:1 + dx + w]
                       for dy in (-1, 0, 1) for dx in (-1, 0, 1) if (dy, dx) != (0, 0)])
        out[k0:k1] = np.partition(nb, 4, axis=0)[4]
    return out


def division_rotated(fr, bg, fr2, bg2, dx=2.5, dy=-1.25, angle=7.0, zx=1.1, zy=0.9):
    h, w = fr.shape[1:]
    ix, iy = math.floor(dx), math.floor(dy)
    fx, fy = dx - ix, dy - iy
    c = np.arange(w)[None, :] + ix
    r = np.arange(h)[:, None] + iy
    th = angle * 3.141592 / 180
    u = (c - w // 2 - fx).astype(np.float32)
    v = (r - h // 2 - fy).astype(np.float32)
    R = (u * np.float32(math.sin(th)) + v * np.float32(math.cos(th))) / zy
    C = (u * np.float32(math.cos(th)) - v * np.float32(math.sin(th))) / zx
    iR = np.where(R > 0, np.trunc(R), np.trunc(R - 1)).astype(np.int64)
    iC = np.where(C > 0, np.trunc(C), np.trunc(C - 1)).astype(np.int64)
    a, b = C - iC, R - iR
    rr, cc = h // 2 + iR, w // 2 + iC
    ok = (rr >= 0) & (rr + 1 < h) & (cc >= 0) & (cc + 1 < w) & (c >= 1) & (c < w - 1) & (r >= 1) & (r < h - 1)
    rr, cc = np.clip(rr, 0, h - 2), np.clip(cc, 0, w - 2)

    def sample(img):
        img = img.astype(np.float64)
        top = img[..., rr, cc + 1] * a + img[..., rr, cc] * (1 - a)
        bot = img[..., rr + 1, cc + 1] * a + img[..., rr + 1, cc] * (1 - a)
        return np.trunc(top * (1 - b) + bot * b)

    b2 = np.where(ok, sample(bg2), 0)
    d0 = b2
    with np.errstate(divide="ignore", invalid="ignore"):
        r0 = np.where(d0 == 0, 0, np.trunc(np.maximum(100.0, bg) / d0 * 1000 + 0.5))
        out = np.zeros_like(fr)
        for k0 in range(1, len(fr), 64):
            k1 = min(k0 + 64, len(fr))
            f2 = sample(fr2[k0:k1])
            num = np.maximum(100.0, bg.astype(np.float64) + fr[k0:k1])
            den = b2 + f2
            q = np.where(ok & (den != 0), np.trunc(num / den * 1000 - r0 + 0.5), 0)
            out[k0:k1] = q.astype(np.int64).astype(np.int16)
    return out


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
        "Box9": best(lambda: box9(fr), 1),
        "Median3": best(lambda: median3(fr), 1),
        "DivisionRotated": best(lambda: division_rotated(fr, bg, fr, bg), 1),
    }
    res = subprocess.run([bench, "--benchmark_filter=BM_Filt", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True)
    suite = {}
    for b in json.loads(res.stdout)["benchmarks"]:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        suite[b["name"].split("/")[0].replace("BM_Filt", "")] = b["real_time"] * scale
    print(f"{'step':>16} {'numpy s':>10} {'suite s':>10} {'speed-up':>9}")
    for name, t in numpy_times.items():
        print(f"{name:>16} {t:>10.3f} {suite[name]:>10.4f} {t / suite[name]:>8.1f}x")
    print(f"wave size fix, 128 x 128 x 1000, radius 25: {suite['WaveSizeFix']:.3f} s")


if __name__ == "__main__":
    main()
