"""Times the numpy and Python equivalents of bench/view/PanelBench.cpp:
the background recompute after a marker release on 256 x 256 (histogram by
np.bincount, levels with np.fix, the interpolated preview at zoom 1) and a
folder of 20,000 entries listed by os.scandir, fnmatch and a sort by mtime."""
import fnmatch
import os
import tempfile
import time

import numpy as np


def ipart(c):
    t = np.trunc(c).astype(np.int64)
    return np.where(c > 0, t, t - 1)


def levels(v, offset, gain):
    return np.clip(np.fix(np.fix((v + offset) * gain / 64) / 10), 0, 255).astype(np.uint8)


def background(bg, gain=51, offset=-640, z=np.float32(1)):
    """Histogram, and the interpolated preview by the centred sampling rules."""
    h = np.bincount(np.clip(np.fix(bg / 64), 0, 255).astype(np.int64).ravel(), minlength=256)
    H, W = bg.shape
    zh, zw = int(z * H), int(z * W)
    py = (np.arange(2 * (zh // 2), dtype=np.float32) - zh // 2) / z
    px = (np.arange(2 * (zw // 2), dtype=np.float32) - zw // 2) / z
    ny, nx = ipart(py), ipart(px)
    fy, fx = (py - ny).astype(np.float64)[:, None], (px - nx).astype(np.float64)[None, :]
    nb, sx = (H // 2 + ny)[:, None], (W // 2 + nx)[None, :]
    src = bg[::-1].astype(np.float64)  # rows from the bottom
    inside = (nb >= 0) & (nb < H - 1) & (sx >= 0) & (sx < W - 1)
    r0, c0 = np.clip(nb, 0, H - 2), np.clip(sx, 0, W - 2)
    mix = (src[r0, c0] * (1 - fx) + src[r0, c0 + 1] * fx) * (1 - fy) + \
          (src[r0 + 1, c0] * (1 - fx) + src[r0 + 1, c0 + 1] * fx) * fy
    edge = np.clip(nb, 0, H - 1), np.clip(sx, 0, W - 1)
    v = np.where(inside, np.trunc(mix), src[edge])
    out = np.zeros((zh, zw), np.uint8)
    out[zh - 2 * (zh // 2):, :2 * (zw // 2)] = levels(v, offset, gain)[::-1]
    return h, out


def listing(folder):
    patterns = ["*.dml", "*.dmh", "*.rsh", "*.gsd", "*.dmm", "*.FRM", "*.AFM", "*.tif", "*.lsm",
                "*.avi"]
    out = []
    with os.scandir(folder) as it:
        for e in it:
            if e.is_file() and any(fnmatch.fnmatch(e.name.lower(), p.lower()) for p in patterns):
                out.append((e.stat().st_mtime, e.name))
    out.sort(key=lambda t: (-t[0], t[1]))
    return out


def best(f, *a, n=20):
    t = []
    for _ in range(n):
        s = time.perf_counter()
        f(*a)
        t.append(time.perf_counter() - s)
    return min(t)


if __name__ == "__main__":
    bg = np.random.default_rng(5).integers(0, 16000, size=(256, 256)).astype(np.int16)
    print(f"background recompute (numpy): {best(background, bg) * 1e6:.0f} us")
    with tempfile.TemporaryDirectory() as d:
        ext = [".rsh", ".gsd", ".tif", ".avi", ".txt", ".dat", ".log", ".csv"]
        for i in range(20000):
            open(os.path.join(d, f"f{i}{ext[i % 8]}"), "w").close()
        print(f"folder listing by date (python): {best(listing, d, n=5) * 1e3:.1f} ms")
