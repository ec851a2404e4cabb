#!/usr/bin/python3
"""numpy timings beside bench/derive/DeriveBench.cpp, on the same sizes:
the step sum, reversal, rotation, 2 x 2 binning and a plain copy of a
256 x 256 x 2048 int16 measurement, bilinear resampling of 128 x 128 x 512 to
256 x 256 (gather and weights), and the two time changes.

    /usr/bin/python3 bench/derive/derive_numpy.py ["add/sub identity" ...]
"""

import sys
import time

import numpy as np


def timed(fn, repeats=2):
    fn()
    t0 = time.perf_counter()
    for _ in range(repeats):
        fn()
    return (time.perf_counter() - t0) / repeats * 1000.0


def main(wanted=()):
    """Times every computation, or only those named in `wanted`."""

    def show(name, fn):
        if not wanted or name in wanted:
            print(f"{name:18}{timed(fn):9.1f} ms", flush=True)

    n, side = 2048, 256
    a = ((np.arange(n * side * side, dtype=np.int64) * 7) % 900 - 450).astype(np.int16)
    a = a.reshape(n, side, side)
    show("copy", lambda: a.copy())
    show("together step 4", lambda: a.reshape(n // 4, 4, side, side).sum(1, dtype=np.int16))
    show("reverse 180", lambda: np.ascontiguousarray(a[:, ::-1, ::-1]))
    show("rotate right", lambda: np.ascontiguousarray(np.rot90(a, -1, (1, 2))))
    show("binning 2x2", lambda: np.repeat(np.repeat(a.reshape(n, side // 2, 2, side // 2, 2).sum((2, 4), dtype=np.int16), 2, 1), 2, 2))

    s = a[:512, :128, :128].astype(np.float32)
    y = np.clip((np.arange(256) - 128) / 2.0 + 64, 0, 126)
    y0 = y.astype(int)
    fy = (y - y0).astype(np.float32)[None, :, None]
    x0 = y0
    fx = fy.transpose(0, 2, 1)

    def resample():
        r0 = s[:, y0][:, :, x0]
        r1 = s[:, y0 + 1][:, :, x0]
        r2 = s[:, y0][:, :, x0 + 1]
        r3 = s[:, y0 + 1][:, :, x0 + 1]
        return ((r0 * (1 - fx) + r2 * fx) * (1 - fy) + (r1 * (1 - fx) + r3 * fx) * fy).astype(np.int16)

    show("resample 128->256", resample)
    f = a.astype(np.float32)

    def double_frames():
        out = np.empty((2 * n, side, side), np.int16)
        out[0::2] = a
        out[1:-1:2] = (f[:-1] * 0.5 + f[1:] * 0.5).astype(np.int16)
        return out

    show("frames x 2", double_frames)
    show("sampling x 2.5", lambda: (f[:2040].reshape(-1, 5, side, side).sum(1) ).astype(np.int16))

    # Two-data creators and the extraction creators on the same measurement.
    b = a[::-1].copy()
    bg = (3000 + np.arange(side * side) % 100).astype(np.int16).reshape(side, side)
    fb = b.astype(np.float32)
    show("add/sub identity", lambda: np.trunc(f + np.float32(0.5) * fb).astype(np.int16))

    def division():
        r0 = np.trunc(1000.0 * np.maximum(bg, 100) / bg + 0.5)
        out = np.trunc(1000.0 * np.maximum(bg + a[1:].astype(np.float64), 100) /
                       (fb[1:] + bg) - r0 + 0.5).astype(np.int16)
        return out

    show("division identity", division)

    def division_percent():
        p1 = f * np.float32(100) / bg
        p2 = fb * np.float32(100) / bg
        with np.errstate(divide="ignore", invalid="ignore"):
            q = np.where(p2 == 0, 0, p1 / p2)
        return np.trunc(np.clip(100 * q + 0.5, -32000, 32000)).astype(np.int16)

    show("division (%)", division_percent)

    def each_sd():
        base = a[10:21].astype(np.float64)
        m, sd = base.mean(0), base.std(0)
        return np.where((m - 2 * sd < a) & (a < m + 2 * sd), 0, a)

    show("threshold by SD", each_sd)
    bu = bg.astype(np.int64) & 0xFFFF
    show("extract intensity", lambda: np.where(bu + a < 3000, (-bu).astype(np.int16), a))
    yy, xx = np.mgrid[0:side, 0:side]
    mask = (xx - side // 2) ** 2 + (yy - side // 2) ** 2 < (side // 3) ** 2
    show("extract region", lambda: np.where(mask, a, 0))


if __name__ == "__main__":
    main(sys.argv[1:])
