"""The activation map computed in numpy from its definition: display level,
pixel extremes, steps in processing order, the zoom mapping with bilinear
values, directional smoothing, the picture bytes and contour lines.

Used by the oracle tests of the activation core and by the benchmark script
that times the same computation.
"""

import numpy as np

f32 = np.float32


def box_mean(roi, r):
    """Spatial filter of frames (..., H, W) int16: mean of the cut window,
    integer division truncating toward zero."""
    if r <= 0:
        return roi
    a = roi.astype(np.int64)
    H, W = a.shape[-2:]
    c = np.cumsum(np.pad(a, [(0, 0)] * (a.ndim - 2) + [(1, 0), (0, 0)]), axis=-2)
    y = np.arange(H)
    y0 = np.maximum(0, y - r)
    y1 = np.minimum(H - 1, y + r)
    cs = c[..., y1 + 1, :] - c[..., y0, :]
    c2 = np.cumsum(np.pad(cs, [(0, 0)] * (cs.ndim - 1) + [(1, 0)]), axis=-1)
    x = np.arange(W)
    x0 = np.maximum(0, x - r)
    x1 = np.minimum(W - 1, x + r)
    s = c2[..., x1 + 1] - c2[..., x0]
    cnt = (y1 - y0 + 1)[:, None] * (x1 - x0 + 1)[None, :]
    q = np.abs(s) // cnt
    return (np.sign(s) * q).astype(np.int16)


def smooth(work):
    """SmoothDirectional3x3 of every interior pixel of an int image."""
    a = work.astype(np.int64)
    out = a.copy()
    H, W = a.shape
    if H < 3 or W < 3:
        return out
    n = lambda dy, dx: a[1 + dy:H - 1 + dy, 1 + dx:W - 1 + dx]
    c = n(0, 0)
    sums = [n(-1, -1) + n(1, 1) + c, n(0, -1) + n(0, 1) + c, n(-1, 1) + n(1, -1) + c,
            n(-1, 0) + n(1, 0) + c, n(-1, 0) + n(0, -1) + c, n(1, 0) + n(0, -1) + c,
            n(-1, 0) + n(0, 1) + c, n(1, 0) + n(0, 1) + c]
    best = np.full(c.shape, 1000000, dtype=np.int64)
    chosen = sums[0].copy()
    for s in sums:
        d = (s - 3 * c) ** 2
        take = d < best
        best = np.where(take, d, best)
        chosen = np.where(take, s, chosen)
    q = np.abs(chosen) // 3
    out[1:H - 1, 1:W - 1] = np.sign(chosen) * q
    return out


def axis_map(disp, roi, Z):
    half = disp // 2
    x = np.arange(2 * half)
    f = (x - half) / Z
    i = np.where(f > 0, np.trunc(f), np.trunc(f - 1)).astype(np.int64)
    w = f - i
    inside = (-(roi // 2) <= i) & (i < roi // 2 - 1)
    cell = roi // 2 + i
    return x[inside], cell[inside], w[inside]


def bilinear(A, r, c, ax, ay):
    A = A.astype(np.float64)
    return ((A[r + 1][:, c + 1] * ax + A[r + 1][:, c] * (1 - ax)) * ay[:, None]
            + (A[r][:, c + 1] * ax + A[r][:, c] * (1 - ax)) * (1 - ay)[:, None])


def level_passes(v, offset, gain, divisor, threshold):
    q = ((offset + v.astype(np.int64)) * gain).astype(f32) / f32(divisor)
    return np.trunc(q) >= threshold


def level_color(j, color_steps, color_mode, palette):
    level = min(max(j * 255 // (max(color_steps, 2) - 1), 0), 255)
    if color_mode == 0:
        return np.array([level] * 3, dtype=np.uint8)
    return np.asarray(palette[255 - level], dtype=np.uint8)


def compute(frames, background, roi, g, s):
    """frames: (F, FH, FW) int16; background (FH, FW); roi (x, y, w, h);
    g: dict of the measurement's values (dt, averaging, value_scale,
    start, end, inverse, image_gain, image_offset, monitor_offset,
    monitor_gain, filter_mode, zoom); s: settings (filter, interval,
    threshold, mode, inverse, color_mode, area_mask or None, window_zoom,
    back, contour, palette (256 x BGR)).
    Returns activation frames (H, W), step counts, picture (dispH, dispW, 3)
    with display row 0 first, step mask and the step."""
    rx, ry, W, H = roi
    F = frames.shape[0]
    dt = f32(g["dt"])
    divisor = f32(f32(g["averaging"]) * f32(32)) * f32(g["value_scale"])
    sign = 1 if g["inverse"] else -1
    gain = g["image_gain"] if g["inverse"] else -g["image_gain"]
    interval = f32(s["interval"])
    if not interval >= dt:
        interval = dt
    n = max(1, int(np.trunc(float(f32(interval / dt)) + 0.5)))
    S = g["start"]
    E = min(g["end"], F - 1)
    N = 0 if S > E else (E - S) // n + 1
    L = S + (N - 1) * n
    cs = max(N, 2)
    Z = max(g.get("zoom", 1), 1) * s["window_zoom"]
    dispW, dispH = W * Z, H * Z
    r = {3: 1, 5: 2, 7: 3, 9: 4}.get(s["filter"], 0)

    def roi_frame(t):
        return box_mean(frames[t, ry:ry + H, rx:rx + W], r).astype(np.int64)

    mask = s.get("area_mask")
    mask = np.ones((H, W), bool) if mask is None else mask.astype(bool)
    act = np.full((H, W), -1, np.int64)
    pmax = np.zeros((H, W), np.int64)
    pmin = np.full((H, W), 32767, np.int64)
    peak = np.full((H, W), E, np.int64)
    if s["mode"] in (0, 1) and S <= E:
        mx = np.full((H, W), np.iinfo(np.int64).min, np.int64)
        mn = np.full((H, W), np.iinfo(np.int64).max, np.int64)
        first = np.zeros((H, W), np.int64)
        for c0 in range(S, E + 1, 256):
            c1 = min(E + 1, c0 + 256)
            block = sign * box_mean(frames[c0:c1, ry:ry + H, rx:rx + W], r).astype(np.int64)
            bmax = block.max(axis=0)
            better = bmax > mx
            first = np.where(better, block.argmax(axis=0) + c0, first)
            mx = np.maximum(mx, bmax)
            mn = np.minimum(mn, block.min(axis=0))
        pmax = np.maximum(mx, 0)
        pmin = np.minimum(mn, 32767)
        peak = np.where(mx > 0, first, E)

    pic = np.zeros((dispH, dispW, 3), np.uint8)
    xs, xc, xw = axis_map(dispW, W, Z)
    ys, yc, yw = axis_map(dispH, H, Z)
    if s["back"]:
        hw, hh = dispW // 2, dispH // 2
        pic[:2 * hh, :2 * hw] = 255
        if len(xs) and len(ys):
            b = bilinear(background[ry:ry + H, rx:rx + W], yc, xc, xw, yw)
            bi = np.trunc(b).astype(np.int64)
            num = (bi + g["monitor_offset"]) * g["monitor_gain"]
            den = g["value_scale"] * 64
            q = np.sign(num) * (np.abs(num) // abs(den)) * np.sign(den)
            q = np.sign(q) * (np.abs(q) // 10)
            pic[np.ix_(ys, xs)] = np.clip(q, 0, 255).astype(np.uint8)[:, :, None]
    stepmask = np.zeros((dispH, dispW), np.uint8)
    counts = []
    order = [S + k * n for k in range(N)] if s["inverse"] else [L - k * n for k in range(N)]
    for k, t in enumerate(order):
        exempt = k == 0
        v = roi_frame(t)
        ok = level_passes(v, g["image_offset"], gain, divisor, s["threshold"])
        if s["mode"] == 0:
            ok &= exempt | (peak <= t)
        elif s["mode"] == 1:
            q = pmax + pmin
            ok &= (np.sign(q) * (np.abs(q) // 2)) <= sign * v
        act[ok] = t
        counts.append(int((ok & mask).sum()))
        work = np.where(mask, v, 0)
        sm = smooth(work) if g["filter_mode"] != 1 else work
        stepmask[:] = 0
        colour = (L - t) // n
        if len(xs) and len(ys):
            u = np.trunc(bilinear(sm, yc, xc, xw, yw)).astype(np.int64)
            okd = level_passes(u, g["image_offset"], gain, divisor, s["threshold"])
            if s["mode"] == 0:
                pk = np.trunc(bilinear(peak, yc, xc, xw, yw)).astype(np.int64)
                okd &= exempt | (pk <= t)
            elif s["mode"] == 1:
                lo = np.trunc(bilinear(pmin, yc, xc, xw, yw)).astype(np.int64)
                hi = np.trunc(bilinear(pmax, yc, xc, xw, yw)).astype(np.int64)
                q = lo + hi
                okd &= (np.sign(q) * (np.abs(q) // 2)) <= sign * u
            sub = np.zeros((len(ys), len(xs)), bool) | okd
            stepmask[np.ix_(ys, xs)] = sub
            col = level_color(colour, cs, s["color_mode"], s["palette"])
            view = pic[np.ix_(ys, xs)]
            view[sub] = col
            pic[np.ix_(ys, xs)] = view
        if stepmask.any() and s["contour"]:
            m = stepmask.astype(np.int64)
            b = np.zeros_like(stepmask, bool)
            b[1:-1, 1:-1] = ((m[1:-1, 2:] != m[2:, 1:-1]) | (m[1:-1, 1:-1] != m[2:, 2:]))
            pic[b] = 10
    return act, counts, pic, stepmask, n


def contour_marks(a):
    """Boundary pixels of a level map: the interior rule, as a bool image."""
    b = np.zeros(a.shape, bool)
    b[1:-1, 1:-1] = (a[1:-1, 2:] != a[2:, 1:-1]) | (a[1:-1, 1:-1] != a[2:, 2:])
    return b


def dib_rows(pic):
    """The picture as 24-bit DIB bytes: bottom row first, rows padded to 4."""
    h, w, _ = pic.shape
    stride = (w * 3 + 3) & ~3
    out = np.zeros((h, stride), np.uint8)
    out[:, :w * 3] = pic[::-1].reshape(h, w * 3)
    return out.tobytes()
