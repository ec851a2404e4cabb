"""The numpy equivalent of one dual monitor frame (384 x 256, alignment by
bilinear sampling, edges, levels, colour overlay), timed for comparison with
BM_DualMonitorFrame384x256."""
import time

import numpy as np
from scipy import ndimage


def frame(live1, live2, gain=40):
    h, w = live1.shape
    out = []
    for live in (live1, live2):
        d = np.zeros_like(live, dtype=np.int64)
        d[1:-1] = live[1:-1]
        s = ndimage.correlate(d, np.ones((3, 3), dtype=np.int64), mode="constant")
        e = np.abs(np.fix(np.fix((9 * d - s) / 64) * gain / 10))
        lvl = np.where(e >= 256, 254, np.where(e == 0, 10, e))
        d[2:-2, 2:-2] = np.fix(lvl * 64 / (gain // 10))[2:-2, 2:-2]
        out.append(d)
    rows, cols = np.mgrid[0:h, 0:w]
    a = np.deg2rad(3.0)
    X, Y = cols - (w - 8) / 2 - 5 - 1.5, rows - (h - 4) / 2 - 2 + 2.25
    xr = (X * np.cos(a) - Y * np.sin(a)) / 1.1
    yr = (X * np.sin(a) + Y * np.cos(a)) / 0.9
    v2 = ndimage.map_coordinates(out[1].astype(np.float64), [yr + (h - 4) / 2 + 2, xr + (w - 8) / 2 + 5], order=1)
    l1 = np.clip(out[0] * gain // 10 // 64, 0, 255)
    l2 = np.clip(v2.astype(np.int64) * gain // 10 // 64, 0, 255)
    return np.stack([l2 // 2 + l1 // 2, l1, l2], axis=-1).astype(np.uint8)


if __name__ == "__main__":
    rng = np.random.default_rng(1)
    a = rng.integers(0, 9000, (256, 384))
    b = rng.integers(0, 9000, (256, 384))
    frame(a, b)
    t = time.perf_counter()
    n = 20
    for _ in range(n):
        frame(a, b)
    print(f"numpy dual monitor frame 384x256: {(time.perf_counter() - t) / n * 1000:.2f} ms")
