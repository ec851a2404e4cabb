"""Independent numpy model of the wave computation: pixel and region averages
with the display filters, the merged values, the pixel count over the
threshold and the threshold region, with the same single-precision terms and
truncations toward zero as the display code."""

import collections

import numpy as np

f32 = np.float32

# Half-widths of the disc rows |dy| = 0 .. r for r = 1 .. 25.
DISC_HALF_WIDTHS = [
    [1, 0],
    [2, 1, 0],
    [3, 2, 2, 0],
    [4, 3, 3, 2, 0],
    [5, 4, 4, 4, 2, 0],
    [6, 6, 5, 5, 4, 3, 1],
    [7, 7, 6, 6, 5, 5, 3, 1],
    [8, 8, 7, 7, 7, 6, 5, 4, 1],
    [9, 9, 8, 8, 8, 7, 6, 5, 4, 1],
    [10, 10, 9, 9, 9, 8, 8, 7, 6, 4, 1],
    [11, 11, 10, 10, 10, 9, 9, 8, 7, 6, 4, 1],
    [12, 12, 11, 11, 11, 11, 10, 9, 9, 8, 6, 5, 1],
    [13, 13, 12, 12, 12, 12, 11, 10, 10, 9, 8, 6, 5, 1],
    [14, 14, 13, 13, 13, 13, 12, 12, 11, 10, 10, 8, 7, 5, 1],
    [15, 15, 14, 14, 14, 14, 14, 13, 12, 11, 11, 10, 8, 7, 6, 1],
    [16, 16, 15, 15, 15, 15, 15, 14, 13, 13, 12, 11, 10, 9, 7, 6, 1],
    [17, 17, 16, 16, 16, 16, 16, 15, 14, 14, 13, 12, 12, 10, 9, 8, 6, 1],
    [18, 18, 17, 17, 17, 17, 17, 16, 16, 15, 14, 14, 13, 12, 11, 9, 8, 6, 1],
    [19, 19, 18, 18, 18, 18, 18, 17, 17, 16, 16, 15, 14, 14, 13, 11, 10, 8, 6, 1],
    [20, 20, 19, 19, 19, 19, 19, 18, 18, 17, 17, 16, 15, 15, 14, 13, 11, 10, 8, 6, 1],
    [21, 21, 20, 20, 20, 20, 20, 19, 19, 19, 18, 17, 17, 16, 15, 15, 13, 12, 10, 9, 6, 1],
    [22, 22, 21, 21, 21, 21, 21, 20, 20, 20, 19, 18, 18, 17, 16, 16, 15, 13, 12, 10, 9, 6, 1],
    [23, 23, 22, 22, 22, 22, 22, 21, 21, 21, 20, 20, 19, 18, 18, 17, 16, 15, 14, 12, 11, 9, 6,
     1],
    [24, 24, 24, 23, 23, 23, 23, 23, 22, 22, 21, 21, 20, 19, 19, 18, 17, 17, 15, 14, 12, 11, 9,
     7, 2],
    [25, 25, 25, 24, 24, 24, 24, 24, 23, 23, 23, 22, 21, 21, 20, 19, 19, 18, 17, 16, 14, 13, 11,
     10, 7, 2],
]


def disc_cells(r):
    """(dy, dx) cells of the disc of radius r; rows |dy| = 3 of r = 4 and
    |dy| = 4 of r = 5 run from -3 to +2."""
    if r == 0:
        return [(0, 0)]
    cells = []
    for dy in range(-r, r + 1):
        w = DISC_HALF_WIDTHS[r - 1][abs(dy)]
        lo, hi = -w, w
        if (r, abs(dy)) in ((4, 3), (5, 4)):
            lo, hi = -3, 2
        cells += [(dy, dx) for dx in range(lo, hi + 1)]
    return cells


def square_cells(r):
    return [(dy, dx) for dy in range(-r, r + 1) for dx in range(-r, r + 1)]


def trunc_int(a):
    """Truncation toward zero of float values, as int64."""
    return np.trunc(np.asarray(a, np.float64)).astype(np.int64)


class Terms:
    def __init__(self, blk, geo):
        self.s = int(geo.get("valueScale", 1))
        self.a = f32(geo.get("averaging", 1.0))
        self.c = f32(self.s) * self.a
        self.offC = f32(blk.get("imageOffset", 0)) * self.c
        self.offCTrunc = int(np.trunc(np.float64(self.offC)))
        n = blk.get("waveFilterTime", 1)
        self.alpha = f32(n - 1) / f32(10)

    def cells_c(self, cells):
        return f32(cells * self.s) * self.a


def low_pass(v, alpha):
    keep = np.float64(f32(1) - alpha)
    a = np.float64(alpha)
    v = v.copy()
    for k in range(1, len(v)):
        v[k] = keep * v[k] + a * v[k - 1]
    return v


class Measurement:
    """Frames (N, H, W) int16 and background (H, W) with the geometry."""

    def __init__(self, frames, background, geo):
        self.frames = np.asarray(frames, np.int16)
        self.bg = np.asarray(background, np.int16)
        self.geo = geo
        self.rx, self.ry = geo.get("roiX", 0), geo.get("roiY", 0)
        self.rw, self.rh = geo["roiWidth"], geo["roiHeight"]

    def p(self, x, y):
        """Time course of ROI pixel (x, y) as int64."""
        return self.frames[:, self.ry + y, self.rx + x].astype(np.int64)

    def b(self, x, y):
        return int(self.bg[self.ry + y, self.rx + x])

    def interior(self, x, y):
        return 0 < x < self.rw - 1 and 0 < y < self.rh - 1

    def averaging_centre(self, blk, x, y):
        """Averaging radius of the block for this ROI and the point (x, y)
        moved so that the whole square of that radius lies inside the ROI."""
        r = max(0, min(blk.get("spatialRadius", 0), 25, (self.rw - 1) // 2, (self.rh - 1) // 2))
        if x + r > self.rw - 1:
            x = self.rw - r - 1
        if y + r > self.rh - 1:
            y = self.rh - r - 1
        return r, max(x, r), max(y, r)


def wave(m, blk, point=None, region=None):
    """Values, averaged pixels, background value and the final point of a
    point wave (point) or region wave (list of ROI pixels)."""
    t = Terms(blk, m.geo)
    real = blk.get("real", 0) != 0
    c = np.float64(t.c)
    if region:
        P = len(region)
        s = sum(m.p(x, y).astype(np.float64) for x, y in region)
        v = (s / P + np.float64(t.offC)) / c
        bgv = sum(m.b(x, y) for x, y in region) / P
        return low_pass(v, t.alpha), P, bgv, point
    x, y = point
    ubg = lambda xx, yy: np.float64(m.b(xx, yy) & 0xFFFF)
    if blk.get("softCubic", 0) and m.interior(x, y):
        S = m.p(x, y - 1) + m.p(x, y + 1) + m.p(x - 1, y) + m.p(x + 1, y) + 4 * m.p(x, y)
        v = np.trunc(S / 8.0)
        p = m.p(x, y).astype(np.float64)
        n = len(v)
        for k in range(1, n - 2):
            v[k] = (p[k - 1] + 2 * v[k] + p[k + 1]) * 0.25
        vals = (np.float64(t.offCTrunc) + v) / c + (ubg(x, y) if real else 0.0)
        bgv = (m.b(x, y - 1) + m.b(x, y + 1) + m.b(x - 1, y) + m.b(x + 1, y) + 4 * m.b(x, y)) * 0.125
        return vals, 7, bgv, (x, y)
    if not blk.get("softCubic", 0) and m.interior(x, y):
        r, x, y = m.averaging_centre(blk, x, y)
        if r == 0:
            v = trunc_int(t.offC + m.p(x, y).astype(f32)).astype(np.float64) / c
            cells, bgv = 1, float(ubg(x, y))
        else:
            cl = disc_cells(r) if blk.get("circle", 0) else square_cells(r)
            acc = np.zeros(m.frames.shape[0], np.int64)
            for dy, dx in cl:
                acc += trunc_int(m.p(x + dx, y + dy).astype(f32) + t.offC)
            v = acc.astype(np.float64) / np.float64(t.cells_c(len(cl)))
            cells = len(cl)
            bgv = sum(m.b(x + dx, y + dy) for dy, dx in cl) / cells
        if real:
            v = v + ubg(x, y)
        return low_pass(v, t.alpha), cells, bgv, (x, y)
    vals = (np.float64(t.offCTrunc) + m.p(x, y)) / c + (ubg(x, y) if real else 0.0)
    return vals, 1, float(ubg(x, y)), (x, y)


def merged_identity(m, q, blk, point=None, region=None):
    """Merged values at the identity alignment (no shift, rotation 1:1 zoom):
    the partner's value at a ROI pixel is the pixel itself, and 0 on the
    partner's ROI border."""
    t = Terms(blk, q.geo)
    G = blk.get("mergeParams", {}).get("gain", 1.0)
    N, N2 = m.frames.shape[0], q.frames.shape[0]
    last = min(N - 1, N2 - 1)
    out = np.zeros(N)

    def Q(x, y):
        if q.interior(x, y):
            return q.p(x, y)[: last + 1]
        return np.zeros(last + 1, np.int64)

    c = np.float64(t.c)
    if region:
        s = sum(Q(x, y) + t.offCTrunc for x, y in region)
        out[: last + 1] = G * s.astype(np.float64) / np.float64(t.cells_c(len(region)))
        return out
    x, y = point
    if not q.interior(x, y):
        return out
    if not blk.get("softCubic", 0):
        r, x, y = q.averaging_centre(blk, x, y)
        if r == 0:
            v = G * (Q(x, y) + t.offCTrunc).astype(np.float64) / c
        else:
            cl = disc_cells(r) if blk.get("circle", 0) else square_cells(r)
            s = sum(Q(x + dx, y + dy) + t.offCTrunc for dy, dx in cl)
            v = G * s.astype(np.float64) / np.float64(t.cells_c(len(cl)))
        out[: last + 1] = low_pass(v, t.alpha)
        return out
    S = Q(x + 1, y) + Q(x - 1, y) + 4 * Q(x, y) + Q(x, y - 1) + Q(x, y + 1)
    v = np.trunc(S / 8.0)
    p = Q(x, y).astype(np.float64)
    for k in range(1, last - 1):
        v[k] = (p[k - 1] + p[k + 1] + 2 * v[k]) * 0.25
    out[: last + 1] = G * (t.offCTrunc + v) / c
    return out


def levels(m, blk, c):
    """Display levels of every ROI pixel of every frame for the pixel count."""
    off = int(np.trunc(np.float64(f32(blk.get("imageOffset", 0)) * c)))
    g = blk.get("imageGain", 50) * (1 if blk.get("inverse", 0) else -1)
    roi = m.frames[:, m.ry:m.ry + m.rh, m.rx:m.rx + m.rw].astype(np.int64)
    prod = ((roi + off) * g).astype(np.int32).astype(f32)
    return trunc_int(prod / (c * f32(32)) + f32(blk.get("displayBase", 128)))


def count_over(m, blk):
    if blk.get("real", 0):
        return np.zeros(m.frames.shape[0])
    L = levels(m, blk, Terms(blk, m.geo).c)
    base, thr = blk.get("displayBase", 128), blk.get("threshold", 20)
    over = L >= base + thr
    if not blk.get("eliminateNeg", 0):
        over |= L <= base - thr
    return over.reshape(over.shape[0], -1).sum(axis=1).astype(np.float64)


def threshold_mask(m, blk, frame):
    t = Terms(blk, m.geo)
    off = blk.get("imageOffset", 0)
    g = blk.get("imageGain", 50) * (1 if blk.get("inverse", 0) else -1)
    roi = m.frames[frame, m.ry:m.ry + m.rh, m.rx:m.rx + m.rw].astype(np.int64)
    prod = ((roi + off) * g).astype(np.int32).astype(f32)
    L = trunc_int(prod / (t.c * f32(32))) + blk.get("displayBase", 128)
    return L >= blk.get("displayBase", 128) + blk.get("threshold", 20)


def grow_bfs(over, seed):
    """Cells reachable from the seed through 8-neighbours that are over the
    threshold; only cells off the ROI border spread. Row-major list."""
    h, w = over.shape
    if not over.any():
        return None
    x0, y0 = seed
    region = {(x0, y0)}
    queue = collections.deque([(x0, y0)])
    if h <= 2:
        queue.clear()
    while queue:
        x, y = queue.popleft()
        if not (0 < x < w - 1 and 0 < y < h - 1):
            continue
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                n = (x + dx, y + dy)
                if n not in region and over[n[1], n[0]]:
                    region.add(n)
                    queue.append(n)
    return sorted(region, key=lambda p: (p[1], p[0]))
