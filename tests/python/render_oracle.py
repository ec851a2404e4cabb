"""Independent numpy model of the image rendering rules.

Written from the rules of the display level, the colouring, the directional
3 x 3 smoothing, the rotated bilinear samplers and the interpolated zoom, as
whole-array numpy operations; the oracle tests compare its bytes with the
C++ renderer (tools/rendertool).

Arithmetic follows the rules' precision: single precision where the rules
say so (numpy float32 rounds every operation like the C++ float), double
elsewhere, 32-bit integer products that wrap, C division truncating toward
zero, and float-to-int conversion truncating (INT_MIN for values an int
cannot hold).
"""

import math

import numpy as np

F32 = np.float32
F64 = np.float64
INT_MIN = -(2 ** 31)


# ---------------------------------------------------------------- arithmetic

def f2i(x):
    """Truncating float -> int32 value; out of range or NaN gives INT_MIN."""
    x = np.asarray(x)
    if x.dtype == np.float32:
        lo, hi = F32(-2147483904.0), F32(2147483648.0)
    else:
        x = x.astype(F64)
        lo, hi = -2147483649.0, 2147483648.0
    ok = (x > lo) & (x < hi)
    out = np.full(x.shape, INT_MIN, np.int64)
    out[ok] = np.trunc(x[ok]).astype(np.int64)
    return out


def wrap32(a):
    a = np.asarray(a, np.int64)
    return ((a + 2 ** 31) % 2 ** 32) - 2 ** 31


def cdiv(a, b):
    """C integer division (truncating toward zero)."""
    a = np.asarray(a, np.int64)
    b = np.asarray(b, np.int64)
    q = np.abs(a) // np.abs(b)
    return np.where((a < 0) != (b < 0), -q, q)


def clamp255(v):
    return np.clip(v, 0, 255)


# ---------------------------------------------------------------- smoothing

def smooth_directional(plane):
    """Directional 3 x 3 smoothing of every inner pixel of a 2-D array
    (neighbours from the unsmoothed array; the border is kept)."""
    p = np.asarray(plane, np.int64)
    out = p.copy()
    if p.shape[0] < 3 or p.shape[1] < 3:
        return out
    n00, n01, n02 = p[:-2, :-2], p[:-2, 1:-1], p[:-2, 2:]
    n10, a, n12 = p[1:-1, :-2], p[1:-1, 1:-1], p[1:-1, 2:]
    n20, n21, n22 = p[2:, :-2], p[2:, 1:-1], p[2:, 2:]
    out[1:-1, 1:-1] = smooth_nine(n00, n01, n02, n10, a, n12, n20, n21, n22)
    return out


def smooth_nine(n00, n01, n02, n10, a, n12, n20, n21, n22):
    """The smoothed centre a of neighbourhoods given as arrays."""
    sums = np.stack([n00 + n22 + a, n10 + n12 + a, n02 + n20 + a, n01 + n21 + a,
                     n01 + n10 + a, n21 + n10 + a, n01 + n12 + a, n21 + n12 + a]).astype(np.int64)
    d2 = (sums - 3 * np.asarray(a, np.int64)) ** 2
    idx = np.argmin(d2, axis=0)  # the first of equal minima
    idx = np.where(np.min(d2, axis=0) >= 1000000, 0, idx)
    chosen = np.take_along_axis(sums, idx[None], axis=0)[0]
    return cdiv(chosen, 3)


# ---------------------------------------------------------------- samplers

def sample_rotated(frame, geo, dx, dy, angle, x, y, scale=None):
    """Rotated (and scaled) bilinear sample of a full frame at output ROI
    pixels (x, y) (int arrays). Returns (values, valid)."""
    frame = np.asarray(frame)
    x = np.asarray(x, np.int64)
    y = np.asarray(y, np.int64)
    roiW, roiH = geo["roiWidth"], geo["roiHeight"]
    hw, hh = roiW // 2, roiH // 2
    rad = angle * 3.141592 / 180.0
    c, s = F32(math.cos(rad)), F32(math.sin(rad))
    X = ((x - hw).astype(F64) - dx).astype(F32)
    Y = ((y - hh).astype(F64) - dy).astype(F32)
    u = X * c - Y * s
    v = X * s + Y * c
    if scale is not None:
        u = (u.astype(F64) / scale[0]).astype(F32)
        v = (v.astype(F64) / scale[1]).astype(F32)
    ix = f2i(np.where(u > 0, u, u - F32(1)))
    iy = f2i(np.where(v > 0, v, v - F32(1)))
    fx = u - ix.astype(F32)
    fy = v - iy.astype(F32)
    valid = (hw + ix >= 0) & (hw + ix + 1 < roiW) & (hh + iy >= 0) & (hh + iy + 1 < roiH)
    c0 = np.where(valid, geo["roiX"] + hw + ix, 0)
    r0 = np.where(valid, geo["roiY"] + hh + iy, 0)
    a00 = frame[r0, c0].astype(np.int64)
    a01 = frame[r0, c0 + valid].astype(np.int64)
    a10 = frame[r0 + valid, c0].astype(np.int64)
    a11 = frame[r0 + valid, c0 + valid].astype(np.int64)
    one_fx = 1.0 - fx.astype(F64)
    top = (a01.astype(F32) * fx).astype(F64) + a00.astype(F64) * one_fx
    bot = (a11.astype(F32) * fx).astype(F64) + a10.astype(F64) * one_fx
    val = f2i(top * (1.0 - fy.astype(F64)) + bot * fy.astype(F64))
    return np.where(valid, val, 0), valid


# ---------------------------------------------------------------- terms

class Terms:
    def __init__(self, blk, geo):
        self.g = blk["imageGain"] if blk["inverse"] else -blk["imageGain"]
        self.base = blk["displayBase"]
        self.thr = blk["threshold"]
        self.moff = blk["monitorOffset"]
        self.mg = blk["monitorGain"]
        self.off = blk["imageOffset"]
        self.av = F32(geo["averaging"])
        self.sc = geo["valueScale"]
        self.scf = F32(self.sc)
        self.off_term = int(f2i(F32(self.off) * self.av * self.scf))
        self.denom = self.av * F32(32) * self.scf
        self.grey_div = 64 * (self.sc if self.sc != 0 else 1)
        self.colour = blk["pseudoColor"] != 0
        self.elim = blk["eliminateNeg"] != 0
        self.unsigned = blk["unsignedDisplay"] != 0
        self.real = blk["real"] != 0
        self.blend = blk["filterMode"] == 2
        self.smooth = blk["filterMode"] != 1

    def level(self, S):
        """Display level of the plain renderers (product in 32-bit integers)."""
        prod = wrap32((np.asarray(S, np.int64) + self.off_term) * self.g)
        return f2i(prod.astype(F32) / self.denom + F32(self.base))

    def grey(self, b):
        return cdiv(cdiv(wrap32(wrap32(np.asarray(b, np.int64) + self.moff) * self.mg),
                         self.grey_div), 10)

    def real_grey(self, p, b):
        t = f2i(np.asarray(p).astype(F32) / self.av)
        s = wrap32(wrap32(t + np.asarray(b, np.int64)) + self.moff)
        return clamp255(cdiv(cdiv(wrap32(s * self.mg), self.grey_div), 10))


def colour(t, table, L, Gc, partner=None):
    """Colouring rules: returns (bgr array, coloured mask, histogram)."""
    L = np.asarray(L, np.int64)
    coloured = (L >= t.base + t.thr) | ((not t.elim) & (L <= t.base - t.thr))
    Lc = clamp255(L)
    out = np.repeat(Gc[..., None], 3, axis=-1).astype(np.int64)
    hist = np.zeros(256, np.int64)
    if t.colour:
        entry = table[Lc].astype(np.int64)
        if t.blend:
            mix = partner.astype(np.int64) if partner is not None else Gc[..., None]
            entry = (entry + mix) // 2
        out = np.where(coloured[..., None], entry, out)
        hist = np.bincount(Lc[coloured].ravel(), minlength=256)
    else:
        g = Lc if t.unsigned else 255 - Lc
        out = np.where(coloured[..., None], np.repeat(g[..., None], 3, axis=-1), out)
    return out, coloured, hist


def plane_at(plane, x, y):
    """Plane values at (x, y) arrays; 0 outside the plane."""
    h, w = plane.shape
    ok = (x >= 0) & (y >= 0) & (x < w) & (y < h)
    return np.where(ok, plane[np.clip(y, 0, h - 1), np.clip(x, 0, w - 1)], 0).astype(np.int64)


def roi_of(plane, geo):
    return np.asarray(plane, np.int64)[geo["roiY"]:geo["roiY"] + geo["roiHeight"],
                                       geo["roiX"]:geo["roiX"] + geo["roiWidth"]]


# ---------------------------------------------------------------- DIB

def to_dib(rows_bottom_up):
    """(h, w, 3) array, row 0 the bottom -> DIB bytes with 4-byte rows."""
    h, w, _ = rows_bottom_up.shape
    stride = (w * 3 + 3) & ~3
    buf = np.zeros((h, stride), np.uint8)
    buf[:, :w * 3] = rows_bottom_up.reshape(h, w * 3)
    return buf.tobytes()


def dib_to_array(data, w, h):
    stride = (w * 3 + 3) & ~3
    a = np.frombuffer(data, np.uint8)[:stride * h].reshape(h, stride)
    return a[:, :w * 3].reshape(h, w, 3)


# ---------------------------------------------------------------- renderers

def render_plain(frame, bg, geo, blk, table, other=None, picture=None):
    """Non-interpolated plain, other-background or picture rendering.

    frame, bg: full 2-D arrays (rows from the top). other: (background,
    geometry) of the other measurement. picture: (h, w, 3) bottom-up array.
    Returns (bottom-up bgr image, coloured count, histogram)."""
    t = Terms(blk, geo)
    roiW, roiH = geo["roiWidth"], geo["roiHeight"]
    p = roi_of(frame, geo)
    S = smooth_directional(p) if t.smooth else p
    if other is not None:
        bg2, g2 = other
        yy, kk = np.mgrid[0:roiH, 0:roiW]
        i = roiH - 1 - yy  # bitmap row of ROI row y
        b = plane_at(np.asarray(bg2), g2["roiX"] + kk, g2["roiY"] + g2["roiHeight"] - 1 - i)
    else:
        b = roi_of(bg, geo)
    L = t.level(S)
    Gc = clamp255(t.grey(b))
    partner = None
    if picture is not None:
        pic_top = picture_places(picture, roiW, roiH)  # top-first
        partner = pic_top if t.blend else None
    img, coloured, hist = colour(t, table, L, Gc, partner)
    if picture is not None:
        img = np.where(coloured[..., None], img, pic_top)
    if t.real:
        rg = t.real_grey(p, b)
        img = np.repeat(rg[..., None], 3, axis=-1)
        coloured = np.zeros_like(coloured)
        hist = np.zeros(256, np.int64)
    return img[::-1].astype(np.uint8), int(coloured.sum()), hist


def picture_places(picture, w, h):
    """The picture at the bitmap's places counted from the bottom left
    (white where it does not reach), returned top row first."""
    ph, pw, _ = picture.shape
    out = np.full((h, w, 3), 255, np.int64)
    hh, ww = min(h, ph), min(w, pw)
    out[:hh, :ww] = picture[:hh, :ww]
    return out[::-1]


def overlay_params(blk, geo2, info2):
    m = blk["mergeParams"]
    zx = m["zoomX"] if m["zoomX"] != 0 else 1.0
    zy = m["zoomY"] if m["zoomY"] != 0 else 1.0
    X0, Y0 = -m["xShift"], -m["yShift"]
    ix0, iy0 = math.floor(X0), math.floor(Y0)
    av2 = F32(geo2["averaging"])
    sc2 = geo2["valueScale"]
    return dict(zx=zx, zy=zy, ix0=ix0, iy0=iy0, fx0=X0 - ix0, fy0=Y0 - iy0,
                angle=-m["rotation"], gain=m["gain"],
                denom2=float(av2) * 32.0 * float(sc2),
                off_term2=int(f2i(F32(blk["imageOffset"]) * av2 * F32(sc2))),
                moff2=info2["monitorOffset"], mg2=info2["monitorGain"],
                bg_only=blk["mergeBackgroundOnly"] != 0)


def partner_planes(frame2, bg2, geo2, o, smooth, roiW, roiH):
    """Partner frame (smoothed as the overlay does) and background sampled
    for every bitmap place (arrays [i, k], i = bitmap row)."""
    i, k = np.mgrid[0:roiH, 0:roiW]
    px = k + o["ix0"]
    py = geo2["roiHeight"] - 1 - (i + o["iy0"])
    args = (o["fx0"], o["fy0"], o["angle"])
    sc = (o["zx"], o["zy"])
    S2, valid = sample_rotated(frame2, geo2, *args, px, py, scale=sc)
    inner = (0 < px) & (px < geo2["roiWidth"] - 1) & (0 < i + o["iy0"]) & \
            (i + o["iy0"] < geo2["roiHeight"] - 1)
    if smooth:
        n = [[S2 if (r == 1 and c == 1) else
              sample_rotated(frame2, geo2, *args, px + c - 1, py + r - 1, scale=sc)[0]
              for c in range(3)] for r in range(3)]
        sm = smooth_nine(n[0][0], n[0][1], n[0][2], n[1][0], n[1][1], n[1][2],
                         n[2][0], n[2][1], n[2][2])
        S2 = np.where(inner, sm, S2)
    b2 = np.where(inner, sample_rotated(bg2, geo2, *args, px, py, scale=sc)[0], 0)
    return S2, valid, b2, inner


def overlay_l2(t, o, S2):
    prod = wrap32((np.asarray(S2, np.int64) + o["off_term2"]) * t.g).astype(F64)
    return clamp255(f2i(prod * o["gain"] / o["denom2"] + float(t.base)))


def overlay_g2(o, b2):
    return clamp255(cdiv(cdiv(wrap32(wrap32(np.asarray(b2, np.int64) + o["moff2"]) * o["mg2"]),
                              64), 10))


def overlay_bytes(t, o, L1, L2, over1, over2, G1, G2):
    z = np.zeros_like(G1)
    if o["bg_only"]:
        return np.stack([z, np.where(G2 < 0, 0, G2), G1], axis=-1)
    neither = ~over1 & ~over2
    if t.blend:
        g3 = G1 // 3
        px = np.stack([g3, np.where(over2, np.minimum(g3 + L2, 255), g3),
                       np.where(over1, np.minimum(g3 + L1, 255), g3)], axis=-1)
    else:
        px = np.stack([z, np.where(over2, L2, 0), np.where(over1, L1, 0)], axis=-1)
    grey = np.stack([G1, G1, G1], axis=-1)
    return np.where(neither[..., None], grey, px)


def render_overlay(frame, bg, geo, blk, frame2, bg2, geo2, info2):
    """Non-interpolated overlay. Returns (bottom-up image, count1, count2)."""
    t = Terms(blk, geo)
    o = overlay_params(blk, geo2, info2)
    roiW, roiH = geo["roiWidth"], geo["roiHeight"]
    S2, valid, b2, inner = partner_planes(np.asarray(frame2), np.asarray(bg2), geo2, o,
                                          t.smooth, roiW, roiH)
    p = roi_of(frame, geo)
    S1 = (smooth_directional(p) if t.smooth else p)[::-1]  # bitmap rows
    b1 = roi_of(bg, geo)[::-1]
    prod = wrap32((S1 + t.off_term) * t.g).astype(F32)
    L1 = clamp255(f2i(prod / t.denom) + t.base)
    L1 = np.where(valid, L1, 0)
    L2 = overlay_l2(t, o, S2)
    G1 = clamp255(t.grey(b1))
    G2 = np.where(inner, overlay_g2(o, b2), -1)
    over1 = L1 >= t.base + t.thr
    over2 = L2 >= t.base + t.thr
    img = overlay_bytes(t, o, L1, L2, over1, over2, G1, G2)
    return img.astype(np.uint8), int(over1.sum()), int(over2.sum())


# ---------------------------------------------------------------- interpolated zoom

def interpolated_size(roiW, roiH, zoom):
    if zoom >= 1:
        return zoom * roiW, zoom * roiH
    if zoom < 0:
        return (roiW // -zoom) & ~3, roiH // -zoom
    return 0, 0


def zoom_axis(n, roi_n, zoom):
    idx = np.arange(n)
    i = (idx - n // 2).astype(F32)
    s = i / F32(zoom) if zoom > 0 else i * F32(-zoom)
    k = f2i(np.where(s > 0, s, s - F32(1)))
    f = s - k.astype(F32)
    h = roi_n // 2
    inner = (-h <= k) & (k < h - 1)
    last = ~inner & (-h <= k) & (k < h)
    below = k == -h - 1
    return k, f, inner, last, below


class ZoomGrid:
    """Per output pixel (rows bottom-up): the case and (kx, ky, fx, fy)."""

    def __init__(self, geo, zoom):
        self.outW, self.outH = interpolated_size(geo["roiWidth"], geo["roiHeight"], zoom)
        cols, rows = (self.outW // 2) * 2, (self.outH // 2) * 2
        kx, fx, ix, lx, bx = zoom_axis(cols, geo["roiWidth"], zoom)
        ky, fy, iy, ly, by = zoom_axis(rows, geo["roiHeight"], zoom)
        self.kx, self.ky = np.meshgrid(kx, ky)
        self.fx, self.fy = np.meshgrid(fx, fy)
        IX, IY = np.meshgrid(ix, iy)
        LX, LY = np.meshgrid(lx, ly)
        BX, BY = np.meshgrid(bx, by)
        mode = np.full(self.kx.shape, 4)
        mode[BX] = 3
        mode[BY] = 2
        mode[(IY | LY) & (IX | LX)] = 1
        mode[IY & IX] = 0
        self.mode = mode

    def value(self, plane, geo):
        """Zoomed values of a full plane whose ROI is `geo`."""
        plane = np.asarray(plane, np.int64)
        c = geo["roiX"] + geo["roiWidth"] // 2 + self.kx
        r = geo["roiY"] + geo["roiHeight"] - 1 - geo["roiHeight"] // 2 - self.ky
        fx, fy = self.fx, self.fy
        a = plane_at(plane, c + 1, r - 1).astype(F32)
        b = plane_at(plane, c, r - 1).astype(F32)
        d = plane_at(plane, c + 1, r).astype(F32)
        e = plane_at(plane, c, r).astype(F32)
        one = F32(1)
        bil = f2i((a * fx + b * (one - fx)) * fy + (d * fx + e * (one - fx)) * (one - fy))
        v = np.zeros(self.mode.shape, np.int64)
        m = self.mode
        v = np.where(m == 0, bil, v)
        v = np.where(m == 1, plane_at(plane, c, r), v)
        v = np.where(m == 2, plane_at(plane, np.maximum(c, geo["roiX"]), r - 1), v)
        v = np.where(m == 3, plane_at(plane, c + 1, r), v)
        return v


def smoothed_frame(frame, geo, smooth):
    plane = np.asarray(frame, np.int64).copy()
    if smooth:
        y0, x0 = geo["roiY"], geo["roiX"]
        plane[y0:y0 + geo["roiHeight"], x0:x0 + geo["roiWidth"]] = \
            smooth_directional(roi_of(frame, geo))
    return plane


def render_zoomed(frame, bg, geo, blk, table, other=None, picture=None, fill=0):
    """Interpolated plain / other-background / picture rendering.
    Returns (bottom-up image of the zoomed size, histogram)."""
    t = Terms(blk, geo)
    grid = ZoomGrid(geo, blk["zoom"])
    outW, outH = grid.outW, grid.outH
    out = np.full((outH, outW, 3), fill, np.int64)
    if picture is not None:
        pic = resample_picture(picture, outW, outH)
        out[:] = picture_places(pic, outW, outH)[::-1]
    rows, cols = grid.mode.shape
    V = grid.value(smoothed_frame(frame, geo, t.smooth), geo)
    if other is not None:
        Vb = grid.value(other[0], other[1])
    else:
        Vb = grid.value(bg, geo)
    region = out[:rows, :cols]
    if t.real:
        if picture is None:
            region[:] = np.repeat(t.real_grey(V, Vb)[..., None], 3, axis=-1)
        return out.astype(np.uint8), np.zeros(256, np.int64)
    offF = F32(t.off) * t.av * t.scf
    L = f2i((V.astype(F32) + offF) * F32(t.g) / t.denom + F32(t.base))
    Gc = clamp255(t.grey(Vb))
    partner = region.copy() if (picture is not None and t.blend) else None
    img, coloured, hist = colour(t, table, L, Gc, partner)
    if picture is not None:
        region[:] = np.where(coloured[..., None], img, region)
    else:
        region[:] = img
    return out.astype(np.uint8), hist


def render_overlay_zoomed(frame, bg, geo, blk, frame2, bg2, geo2, info2, fill=0):
    t = Terms(blk, geo)
    o = overlay_params(blk, geo2, info2)
    roiW, roiH = geo["roiWidth"], geo["roiHeight"]
    grid = ZoomGrid(geo, blk["zoom"])
    S2, valid, b2, inner = partner_planes(np.asarray(frame2), np.asarray(bg2), geo2, o,
                                          t.smooth, roiW, roiH)
    H, W = np.asarray(frame).shape
    y0, x0 = geo["roiY"], geo["roiX"]

    def on_grid(a_bitmap_rows):
        plane = np.zeros((H, W), np.int64)
        plane[y0:y0 + roiH, x0:x0 + roiW] = a_bitmap_rows[::-1]
        return plane

    p0 = smoothed_frame(frame, geo, t.smooth)
    if t.smooth:
        roi = p0[y0:y0 + roiH, x0:x0 + roiW]
        roi[~valid[::-1]] = 0
    p1 = on_grid(S2)
    p2 = on_grid(np.where(inner, b2, -1))
    V1, Vb1 = grid.value(p0, geo), grid.value(bg, geo)
    V2, Vb2 = grid.value(p1, geo), grid.value(p2, geo)
    prod = wrap32((V1 + t.off_term) * t.g).astype(F32)
    L1 = clamp255(f2i(prod / t.denom) + t.base)
    L2 = overlay_l2(t, o, V2)
    G1 = clamp255(t.grey(Vb1))
    G2 = np.where(Vb2 < 0, -1, overlay_g2(o, Vb2))
    over = t.base + t.thr
    img = overlay_bytes(t, o, L1, L2, L1 > over, L2 > over, G1, G2)
    out = np.full((grid.outH, grid.outW, 3), fill, np.int64)
    out[:img.shape[0], :img.shape[1]] = img
    return out.astype(np.uint8)


def resample_picture(picture, outW, outH):
    """Bilinear picture resampling (source rows from the bottom); returns a
    bottom-up (outH, outW, 3) array."""
    src = np.asarray(picture, np.int64)
    sh, sw, _ = src.shape
    out = np.zeros((outH, outW, 3), np.int64)
    if sh == 0 or sw == 0 or outW == 0 or outH == 0:
        return out
    k = np.arange(outH)
    col = np.arange(outW)
    sy = F32(sh // 2) + (k - outH // 2).astype(F32) * F32(sh) / F32(outH)
    sx = F32(sw // 2) + (col - outW // 2).astype(F32) * F32(sw) / F32(outW)
    t, u = f2i(sy), f2i(sx)
    ft, fu = sy - t.astype(F32), sx - u.astype(F32)
    T, U = np.meshgrid(t, u, indexing="ij")
    FT, FU = np.meshgrid(ft, fu, indexing="ij")
    inner = (0 <= T) & (T < sh - 1) & (0 <= U) & (U < sw - 1)
    edge = ~inner & (0 <= T) & (T < sh) & (0 <= U) & (U < sw)
    Tc, Uc = np.clip(T, 0, sh - 1), np.clip(U, 0, sw - 1)
    T1, U1 = np.clip(T + 1, 0, sh - 1), np.clip(U + 1, 0, sw - 1)
    one = F32(1)
    for ch in range(3):
        p00 = src[Tc, Uc, ch].astype(F32)
        p10 = src[Tc, U1, ch].astype(F32)
        p01 = src[T1, Uc, ch].astype(F32)
        p11 = src[T1, U1, ch].astype(F32)
        v = (p00 * (one - FU) + p10 * FU) * (one - FT) + (p01 * (one - FU) + p11 * FU) * FT + F32(0.5)
        out[..., ch] = np.where(inner, clamp255(f2i(v)), np.where(edge, src[Tc, Uc, ch], 0))
    return out
