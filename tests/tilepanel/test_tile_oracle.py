"""The tile panel's renderers, 3D view matrix and cell waves against numpy,
run through tools/tiletool on fixtures written from numpy arrays."""
import json
import math

import numpy as np
import pytest

from canvas_wave_oracle import disc_cells
from render_oracle import (cdiv, dib_to_array, roi_of, sample_rotated, smooth_directional,
                           smooth_nine)
from tool_runner import ToolRunner


class Tool(ToolRunner):
    tool = "tiletool"

    def measurement(self, geo, frames, background, info):
        return dict(geometry=geo, info=info,
                    frames=self._file("frames", np.asarray(frames, "<i2").tobytes()),
                    background=self._file("bg", np.asarray(background, "<i2").tobytes()))


def geometry(w, h, roi=None, frames=1, vs=1, averaging=1.0):
    x, y, rw, rh = roi if roi else (0, 0, w, h)
    return dict(width=w, height=h, roiX=x, roiY=y, roiWidth=rw, roiHeight=rh,
                frameCount=frames, valueScale=vs, averaging=averaging, samplingTime=1.0)


def info(**kw):
    b = dict(displayBase=128, imageGain=50, imageOffset=0, monitorOffset=0, monitorGain=50,
             threshold=20, pseudoColor=1, inverse=0, filterMode=2, eliminateNeg=0, real=0,
             unsignedDisplay=0, interpolation=0)
    b.update(kw)
    return b


TABLE = np.array([[(i * 7) % 256, 255 - i, i] for i in range(256)], np.uint8)  # B, G, R


def clamp(v):
    return np.clip(v, 0, 255)


def single_tile(frame, back, geo, blk):
    """The single tile at ROI size, (h, w, 3) rows from the top."""
    vs, a = geo["valueScale"], geo["averaging"]
    G = blk["imageGain"] if blk["inverse"] else -blk["imageGain"]
    base = blk["displayBase"]
    t10 = 10 * blk["threshold"] + blk["pseudoColor"]
    T = int(t10 / 10)
    P = (t10 - 10 * T) > 0
    d = roi_of(frame, geo)
    ds = d if blk["filterMode"] == 1 else smooth_directional(d)
    b = roi_of(back, geo)
    off = math.trunc(blk["imageOffset"] * a * vs)
    L = np.trunc((ds + off) * G / (a * 32.0 * vs) + base).astype(np.int64)
    g = clamp(cdiv(cdiv((b + blk["monitorOffset"]) * blk["monitorGain"], vs * 64), 10))
    out = np.zeros(d.shape + (3,), np.int64)
    if blk["real"]:
        raw = b + np.trunc(d / a).astype(np.int64) + blk["monitorOffset"]
        out[:] = clamp(cdiv(cdiv(raw * blk["monitorGain"], vs * 64), 10))[..., None]
        return out
    band = (L < base + T) & (bool(blk["eliminateNeg"]) | (L > base - T))
    col = TABLE[clamp(L)].astype(np.int64)
    if blk["filterMode"] == 2:
        col = np.minimum((col + g[..., None]) // 2, 255)
    grey = clamp(L)
    if not blk["unsignedDisplay"]:
        grey = 255 - grey
    out[:] = grey[..., None]
    if P:
        out[:] = col
    out[band] = np.repeat(g[..., None], 3, axis=2)[band]
    return out


def run_tile(tool, kind, self_m, scale=0.0, partner=None, picture=None):
    settings = dict(kind=kind, self=self_m, scale=scale,
                    table=tool._file("table", TABLE.tobytes()))
    if partner is not None:
        settings["partner"] = partner
    data, out = tool.run("tile", settings)
    size = json.loads(out)
    return dib_to_array(data, size["width"], size["height"])[::-1].astype(np.int64)


RNG = np.random.default_rng(7)
FRAME = RNG.integers(-600, 600, size=(9, 11))
BACK = RNG.integers(0, 3000, size=(9, 11))
GEO = geometry(11, 9, roi=(1, 1, 9, 7), vs=2, averaging=1.5)

SINGLE_CASES = {
    "grey levels": info(pseudoColor=0, threshold=0),
    "base switch": info(pseudoColor=0, threshold=0, unsignedDisplay=1, displayBase=0),
    "colour, no filter": info(filterMode=1, imageOffset=-7),
    "colour, filter 2 blend": info(filterMode=2, inverse=1, monitorOffset=-200),
    "negative threshold with colour": info(threshold=-3, filterMode=0),
    "remove negative": info(eliminateNeg=1, displayBase=0, threshold=5),
    "raw image": info(real=1, monitorOffset=40),
}


@pytest.mark.parametrize("name", sorted(SINGLE_CASES))
def test_single_tile_matches_numpy(tmp_path, name):
    blk = SINGLE_CASES[name]
    tool = Tool(tmp_path)
    got = run_tile(tool, "single", tool.measurement(GEO, FRAME, BACK, blk))
    np.testing.assert_array_equal(got, single_tile(FRAME, BACK, GEO, blk))


def test_single_tile_with_base_change_is_a_shift_of_levels(tmp_path):
    # Base 0 and base 128 differ only where no pixel reaches the clamp.
    tool = Tool(tmp_path)
    frame = np.arange(-40, 40).reshape(8, 10)
    back = np.full((8, 10), 640)
    geo = geometry(10, 8)
    for base in (0, 128):
        blk = info(displayBase=base, filterMode=1, inverse=1, imageGain=32, monitorGain=10)
        got = run_tile(tool, "single", tool.measurement(geo, frame, back, blk))
        np.testing.assert_array_equal(got, single_tile(frame, back, geo, blk))


def matrices(sx, sy, tx, ty, tz, a, b, c, d, e):
    f = np.float32
    rad = lambda deg: f(deg * 3.141592 / 180.0)
    ca, sa = np.cos(rad(a)), np.sin(rad(a))
    cb, sb = np.cos(rad(b)), np.sin(rad(b))
    cc, sc = np.cos(rad(c)), np.sin(rad(c))
    T = np.eye(4, dtype=f)
    T[3, :3] = (tx, ty, tz)
    Ry = np.array([[cc, 0, sc, 0], [0, 1, 0, 0], [-sc, 0, cc, 0], [0, 0, tz, 1]], f)
    D = np.array([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, -1, 0], [0, 0, d, 1]], f)
    Pm = np.array([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1 / e, 1 / e], [0, 0, -1, 0]], f)
    return [np.diag(np.array([0.01, -0.01, 1, 1], f)), np.diag(np.array([sx, sy, 1, 1], f)), T,
            np.array([[ca, sa, 0, 0], [-sa, ca, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]], f),
            np.array([[1, 0, 0, 0], [0, cb, sb, 0], [0, -sb, cb, 0], [0, 0, 0, 1]], f),
            Ry, D, Pm, np.diag(np.array([100, -100, 1, 1], f))]


@pytest.mark.parametrize("args", [
    (1.5, 1.5, 0, 0, 0, 30, -45, 0, 4, 4),
    (0.75, 0.75, 0, 0, 0, -180, -1, 0, 4, 4),
    (1.0, 2.0, 0.5, -0.25, 0.1, 75, -75, 20, 3, 5),
])
def test_view_matrix_is_the_product_of_the_nine(tmp_path, args):
    tool = Tool(tmp_path)
    names = ("sx", "sy", "tx", "ty", "tz", "a", "b", "c", "d", "e")
    data, _ = tool.run("matrix", dict(zip(names, args)))
    got = np.frombuffer(data, "<f4")
    q = np.eye(4)
    for m in matrices(*args):
        q = q @ m.astype(np.float64)
    q = q.reshape(16)
    want = [q[7] * q[1] - q[5] * q[3], q[3] * q[4] - q[7] * q[0], q[5] * q[0] - q[1] * q[4],
            q[5] * q[15] - q[7] * q[13], q[7] * q[12] - q[4] * q[15], q[4] * q[13] - q[5] * q[12],
            q[3] * q[13] - q[1] * q[15], q[15] * q[0] - q[3] * q[12], q[1] * q[12] - q[0] * q[13]]
    np.testing.assert_allclose(got, want, rtol=1e-4, atol=1e-5)


def block_wave(frames, geo, blk, x, y):
    """The Multi wave values of cell point (x, y), before the final limit."""
    w, h, F = geo["roiWidth"], geo["roiHeight"], geo["frameCount"]
    a, vs = geo["averaging"], geo["valueScale"]
    roi = np.stack([roi_of(f, geo) for f in frames])
    W = blk["waveGain"] if blk["inverse"] else -blk["waveGain"]
    o = blk["imageOffset"]
    D = 32.0 * a * vs
    start, end = blk["startFrame"], min(blk["endFrame"], F)
    out = []
    if blk["softCubic"] and 0 < x < w - 1 and 0 < y < h - 1:
        for k in range(start, end):
            f = roi[k]
            c = int((f[y, x - 1] + 4 * f[y, x] + f[y, x + 1] + f[y - 1, x] + f[y + 1, x]) / 8)
            if 0 < k < blk["endFrame"] - 2 and k + 1 < F:
                c = int((roi[k - 1][y, x] + 2 * c + roi[k + 1][y, x]) / 4)
            out.append(math.trunc((c + o) * W / D))
    elif not blk["softCubic"] and 0 <= x < w - 1 and 0 <= y < h - 1:
        r = min(blk["spatialRadius"], (w - 1) // 2, (h - 1) // 2)
        cx, cy = x, y
        if cx + r > w - 1:
            cx = w - 1 - r
        if cy + r > h - 1:
            cy = h - 1 - r
        cx, cy = max(cx, r), max(cy, r)
        if blk["circle"] and r > 0:
            cells = [(dy, dx) for dy, dx in disc_cells(r) if dy <= r - 1 and dx <= r - 1]
        else:
            cells = [(dy, dx) for dy in range(-r, r + 1) for dx in range(-r, r + 1)]
        alpha = (blk["waveFilterTime"] - 1) / 10.0
        prev = 0
        for k in range(start, end):
            S = sum(int(roi[k][cy + dy, cx + dx]) + o for dy, dx in cells)
            u = math.trunc(S * W / (32.0 * len(cells) * a * vs))
            v = u if k == start else math.trunc((1 - alpha) * u + alpha * prev)
            prev = v
            out.append(v)
    else:
        for k in range(start, end):
            out.append(math.trunc((int(roi[k][y, x]) + o) * W / D))
    return np.clip(np.array(out, np.int64), -200, 200)


WAVE_FRAMES = RNG.integers(-300, 300, size=(12, 14, 16))
WAVE_GEO = geometry(16, 14, roi=(1, 2, 13, 11), frames=12, vs=1, averaging=2.0)
WAVE_CASES = {
    "box radius 2": dict(spatialRadius=2),
    "box pulled in at the corner": dict(spatialRadius=3),
    "disc radius 3": dict(spatialRadius=3, circle=1),
    "low pass": dict(spatialRadius=1, waveFilterTime=6),
    "cubic": dict(softCubic=1),
    "border point": dict(spatialRadius=2),
    "large gain: limited to 200": dict(waveGain=9000),
}
POINTS = {"box pulled in at the corner": (0, 0), "border point": (12, 5)}


@pytest.mark.parametrize("name", sorted(WAVE_CASES))
def test_block_wave_matches_numpy(tmp_path, name):
    blk = info(inverse=1, waveGain=200, imageOffset=5, spatialRadius=0, circle=0, softCubic=0,
               waveFilterTime=1, startFrame=1, endFrame=11)
    blk.update(WAVE_CASES[name])
    x, y = POINTS.get(name, (6, 5))
    tool = Tool(tmp_path)
    self_m = tool.measurement(WAVE_GEO, WAVE_FRAMES, np.zeros((14, 16)), blk)
    data, _ = tool.run("wave", dict(self=self_m, x=x, y=y))
    got = np.frombuffer(data, "<i4").astype(np.int64)
    np.testing.assert_array_equal(got, block_wave(WAVE_FRAMES, WAVE_GEO, blk, x, y))


def dual_tile(f1, b1, g1, f2, b2, g2, blk):
    """The merged tile at ROI size, (h, w, 3) rows from the top."""
    rw, rh = g1["roiWidth"], g1["roiHeight"]
    pw, ph = g2["roiWidth"], g2["roiHeight"]
    a1, vs1, a2, vs2 = g1["averaging"], g1["valueScale"], g2["averaging"], g2["valueScale"]
    G = blk["imageGain"] if blk["inverse"] else -blk["imageGain"]
    base = blk["displayBase"]
    T = int((10 * blk["threshold"] + blk["pseudoColor"]) / 10)
    mp = blk["mergeParams"]
    X = math.floor(-mp["xShift"])
    fx = -mp["xShift"] - X
    Y = math.floor(-mp["yShift"])
    fy = -mp["yShift"] - Y
    angle, gain = -mp["rotation"], mp["gain"]
    y, x = np.mgrid[0:rh, 0:rw]
    i = rh - 1 - y
    sc, sr = x + X, ph - 1 - i - Y
    inner = (0 < sc) & (sc < pw - 1) & (0 < i + Y) & (i + Y < ph - 1)
    d2, valid = sample_rotated(f2, g2, fx, fy, angle, sc, sr)
    if blk["filterMode"] != 1:
        n = [[sample_rotated(f2, g2, fx, fy, angle, sc + dc, sr + dr)[0] for dc in (-1, 0, 1)]
             for dr in (-1, 0, 1)]
        sm = smooth_nine(n[0][0], n[0][1], n[0][2], n[1][0], n[1][1], n[1][2], n[2][0], n[2][1],
                         n[2][2])
        d2 = np.where(inner, sm, d2)
    d1 = roi_of(f1, g1)
    ds1 = d1 if blk["filterMode"] == 1 else smooth_directional(d1)
    off1 = blk["imageOffset"] * a1 * vs1
    off2 = blk["imageOffset"] * a2 * vs2
    L1 = clamp(np.trunc(np.trunc(ds1 + off1) * G / (vs1 * a1 * 32.0) + base)).astype(np.int64)
    L1 = np.where(valid, L1, 0)
    L2 = clamp(np.trunc(np.trunc(d2 + off2) * G * gain / (vs2 * a2 * 32.0) + base)).astype(np.int64)
    b = roi_of(b1, g1)
    g = clamp(cdiv(cdiv((b + blk["monitorOffset"]) * blk["monitorGain"], vs1 * 64), 10))
    pb, _ = sample_rotated(b2, g2, fx, fy, angle, sc, sr)
    m = np.where(inner, clamp(cdiv(cdiv((pb + blk["monitorOffset"]) * blk["monitorGain"], 64), 10)),
                 -1)
    A1, A2 = L1 > base + T, L2 > base + T
    out = np.zeros((rh, rw, 3), np.int64)
    z = np.zeros_like(L1)
    bg_only = bool(blk["mergeBackgroundOnly"])
    if blk["filterMode"] != 2 or bg_only:
        grey = np.stack([g, g, g], -1)
        if bg_only:
            grey = np.where((m >= 0)[..., None],
                            np.stack([np.minimum(m + g // 2, 255), g // 2, g // 2], -1), grey)
        out[:] = grey
        out[A2 & ~A1] = np.stack([z, L2, z], -1)[A2 & ~A1]
        out[A1 & A2] = np.stack([z, L2, L1], -1)[A1 & A2]
        out[A1 & ~A2] = np.stack([z, z, L1], -1)[A1 & ~A2]
    else:
        h = g // 3
        out[:] = np.stack([g, g, g], -1)
        c1, c2 = np.minimum(L1 + h, 255), np.minimum(L2 + h, 255)
        out[A2 & ~A1] = np.stack([h, c2, h], -1)[A2 & ~A1]
        out[A1 & A2] = np.stack([h, c2, c1], -1)[A1 & A2]
        out[A1 & ~A2] = np.stack([h, h, c1], -1)[A1 & ~A2]
    return out


PARTNER_FRAME = RNG.integers(-500, 500, size=(12, 13))
PARTNER_BACK = RNG.integers(0, 4000, size=(12, 13))
PARTNER_GEO = geometry(13, 12, roi=(1, 0, 11, 10), vs=1, averaging=2.0)
DUAL_CASES = {
    "shift 10.5 and 0": dict(mergeParams=dict(xShift=10.5, yShift=0.0, rotation=0.0, gain=1.0)),
    "small shift, rotation, no filter": dict(
        filterMode=1, mergeParams=dict(xShift=1.25, yShift=-0.5, rotation=12.0, gain=1.5)),
    "filter 2 blend": dict(mergeParams=dict(xShift=-0.75, yShift=1.5, rotation=-30.0, gain=0.8)),
    "background only": dict(mergeBackgroundOnly=1, filterMode=0,
                            mergeParams=dict(xShift=0.5, yShift=0.5, rotation=5.0, gain=1.0)),
    "base near the top: levels clamp before the threshold": dict(
        displayBase=250, threshold=3,
        mergeParams=dict(xShift=0.0, yShift=0.0, rotation=0.0, gain=2.0)),
}


@pytest.mark.parametrize("name", sorted(DUAL_CASES))
def test_merged_tile_matches_numpy(tmp_path, name):
    blk = info(mergeOn=1, mergeBackgroundOnly=0, threshold=10, imageGain=70, monitorOffset=-50)
    blk.update(DUAL_CASES[name])
    tool = Tool(tmp_path)
    got = run_tile(tool, "dual", tool.measurement(GEO, FRAME, BACK, blk),
                   partner=tool.measurement(PARTNER_GEO, PARTNER_FRAME, PARTNER_BACK, info()))
    want = dual_tile(FRAME, BACK, GEO, PARTNER_FRAME, PARTNER_BACK, PARTNER_GEO, blk)
    np.testing.assert_array_equal(got, want)


def whole(p):
    return np.where(p > 0, np.trunc(p), np.trunc(p - 1)).astype(np.int64)


def compose_single(L, g, blk):
    base = blk["displayBase"]
    t10 = 10 * blk["threshold"] + blk["pseudoColor"]
    T = int(t10 / 10)
    P = (t10 - 10 * T) > 0
    out = np.zeros(L.shape + (3,), np.int64)
    band = (L < base + T) & (bool(blk["eliminateNeg"]) | (L > base - T))
    col = TABLE[clamp(L)].astype(np.int64)
    if blk["filterMode"] == 2:
        col = np.minimum((col + g[..., None]) // 2, 255)
    grey = clamp(L)
    if not blk["unsignedDisplay"]:
        grey = 255 - grey
    out[:] = grey[..., None]
    if P:
        out[:] = col
    out[band] = np.repeat(g[..., None], 3, axis=2)[band]
    return out


def scaled_tile(frame, back, geo, blk, s):
    """The enlarged single tile, (H, W, 3) rows from the top."""
    rw, rh = geo["roiWidth"], geo["roiHeight"]
    vs, a = geo["valueScale"], geo["averaging"]
    W, H = math.trunc(rw * s), math.trunc(rh * s)
    work = np.asarray(frame, np.int64).copy()
    x0, y0 = geo["roiX"], geo["roiY"]
    if blk["filterMode"] != 1:
        work[y0:y0 + rh, x0:x0 + rw] = smooth_directional(roi_of(frame, geo))
    bk = np.asarray(back, np.int64)
    hw, hh = rw // 2, rh // 2
    oy, ox = np.mgrid[-(H // 2):H // 2, -(W // 2):W // 2]
    px, py = ox / s, oy / s
    ix, iy = whole(px), whole(py)
    fx, fy = px - ix, py - iy
    r1 = (-hw <= ix) & (ix < hw - 1) & (-hh <= iy) & (iy < hh - 1)
    r2 = ~r1 & (-hw <= ix) & (ix < hw) & (-hh <= iy) & (iy < hh)
    c = hw + ix
    r = rh - hh - iy - 1
    r3 = ~r1 & ~r2 & (iy == -hh - 1) & (c >= 0) & (c < rw)
    r4 = ~r1 & ~r2 & ~(iy == -hh - 1) & (ix == -hw - 1) & (r >= 0) & (r < rh)
    r3r = np.where(r3, rh - 1, r)
    r4c = np.where(r4, 0, c)
    cc = np.clip(np.where(r4, r4c, c), 0, rw - 1)
    rr = np.clip(np.where(r3, r3r, r), 0, rh - 1)

    def values(plane):
        at = lambda cx, ry: plane[y0 + np.clip(ry, 0, rh - 1), x0 + np.clip(cx, 0, rw - 1)]
        interp = np.trunc((1 - fy) * ((1 - fx) * at(cc, rr) + fx * at(cc + 1, rr)) +
                          fy * ((1 - fx) * at(cc, rr - 1) + fx * at(cc + 1, rr - 1)))
        v = np.where(r1, interp, at(cc, rr))
        return np.where(r1 | r2 | r3 | r4, v, 0).astype(np.int64)

    b, w = values(bk), values(work)
    G = blk["imageGain"] if blk["inverse"] else -blk["imageGain"]
    off = blk["imageOffset"] * a * vs
    L = np.trunc((w + off) * G / (a * 32.0 * vs) + blk["displayBase"]).astype(np.int64)
    g = clamp(cdiv(cdiv((b + blk["monitorOffset"]) * blk["monitorGain"], vs * 64), 10))
    outside = ~(r1 | r2 | r3 | r4)  # rule 5: grey and level 0
    L = np.where(outside, 0, L)
    g = np.where(outside, 0, g)
    img = compose_single(L, g, blk)
    full = np.full((H, W, 3), 255, np.int64)  # rows from the bottom
    full[:2 * (H // 2), :2 * (W // 2)] = img
    return full[::-1]


@pytest.mark.parametrize("scale", [2.0, 1.5625, 3.3, 0.78125])
@pytest.mark.parametrize("name", ["colour, filter 2 blend", "grey levels", "remove negative"])
def test_enlarged_tile_matches_numpy(tmp_path, name, scale):
    blk = SINGLE_CASES[name]
    tool = Tool(tmp_path)
    got = run_tile(tool, "single", tool.measurement(GEO, FRAME, BACK, blk), scale=scale)
    np.testing.assert_array_equal(got, scaled_tile(FRAME, BACK, GEO, blk, scale))


def overlay_tile(frame, back, geo, blk, pic):
    """The tile over a picture at ROI size, (h, w, 3) rows from the top; pic
    (ph, pw, 3) B, G, R with row 0 the bottom."""
    rw, rh = geo["roiWidth"], geo["roiHeight"]
    if blk["real"]:
        return single_tile(frame, back, geo, blk)
    vs, a = geo["valueScale"], geo["averaging"]
    G = blk["imageGain"] if blk["inverse"] else -blk["imageGain"]
    base = blk["displayBase"]
    t10 = 10 * blk["threshold"] + blk["pseudoColor"]
    T = int(t10 / 10)
    P = (t10 - 10 * T) > 0
    d = roi_of(frame, geo)
    ds = d if blk["filterMode"] == 1 else smooth_directional(d)
    L = np.trunc((ds + math.trunc(blk["imageOffset"] * a * vs)) * G / (a * 32.0 * vs) +
                 base).astype(np.int64)
    under = np.full((rh, rw, 3), 255, np.int64)  # rows from the bottom
    ph, pw = pic.shape[:2]
    under[:min(rh, ph), :min(rw, pw)] = pic[:min(rh, ph), :min(rw, pw)]
    under = under[::-1]
    band = (L < base + T) & (bool(blk["eliminateNeg"]) | (L > base - T))
    col = TABLE[clamp(L)].astype(np.int64)
    if blk["filterMode"] == 2:
        col = (under + col) // 2
    grey = clamp(L)
    if not blk["unsignedDisplay"]:
        grey = 255 - grey
    out = np.repeat(grey[..., None], 3, axis=2)
    if P:
        out = col
    out[band] = under[band]
    return out


PICTURE = RNG.integers(0, 256, size=(6, 8, 3))  # smaller than the ROI: white beyond


@pytest.mark.parametrize("name", ["colour, filter 2 blend", "colour, no filter", "grey levels",
                                  "raw image"])
def test_overlay_tile_matches_numpy(tmp_path, name):
    blk = dict(SINGLE_CASES[name], imageSource=2)
    tool = Tool(tmp_path)
    h, w, _ = PICTURE.shape
    stride = (w * 3 + 3) & ~3
    buf = np.zeros((h, stride), np.uint8)
    buf[:, :w * 3] = PICTURE.reshape(h, w * 3)
    settings = dict(kind="overlay", self=tool.measurement(GEO, FRAME, BACK, blk), scale=0.0,
                    table=tool._file("table", TABLE.tobytes()),
                    picture=dict(width=w, height=h, file=tool._file("pic", buf.tobytes())))
    data, out = tool.run("tile", settings)
    size = json.loads(out)
    got = dib_to_array(data, size["width"], size["height"])[::-1].astype(np.int64)
    np.testing.assert_array_equal(got, overlay_tile(FRAME, BACK, GEO, blk, PICTURE))
