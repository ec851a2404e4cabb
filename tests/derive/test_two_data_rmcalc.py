"""The two-data creators through rmcalc against numpy: Add/Sub, Division,
Division2 and Division (%) at the identity, the aligned sampler against a
reference of the mapping (floor cells, single precision, truncation), the
Division border rule, fitting, the dual record in the .gsh, and parallel runs
equal to one thread."""

import math

import numpy as np
import pytest

import data_gsd as gsd
from rmcalc_runner import rmcalc

W, H, F = 11, 9, 6
ROI = (1, 1, 9, 7)
RNG = np.random.default_rng(23)


def write(path, background, frames, roi=ROI, scale=1, averaging=1.0, **info):
    frames = np.asarray(frames, dtype=np.int16)
    f, h, w = frames.shape
    x, y, rw, rh = roi
    g = gsd.make_geometry(w, h, f, averaging=averaging, valueScale=scale, roiX=x, roiY=y,
                          roiWidth=rw, roiHeight=rh, origRoiWidth=rw, origRoiHeight=rh)
    gsh = path.with_suffix(".gsh")
    gsd.write_gsd(path, g, {}, gsd.default_info(endFrame=f - 1, **info),
                  np.asarray(background, dtype=np.int16), frames, gsh_path=str(gsh))
    gsd.write_gsh(gsh, ["Falvora Version 16.04.20"])
    return path


def run(tmp_path, d1, op, d2, *args, threads=None, out="-"):
    raw = tmp_path / "raw"
    opts = ["--raw-out", raw] + (["--threads", threads] if threads else [])
    rc, res, text, err = rmcalc(tmp_path, *opts, d1, out, op, f"data2={d2}", *args)
    assert rc == 0, text + err
    step = res["steps"][0]["results"]
    fr = np.fromfile(raw / "frames.raw", dtype="<i2").reshape(step["frames"], step["height"],
                                                              step["width"])
    bg = np.fromfile(raw / "background.raw", dtype="<i2").reshape(step["height"], step["width"])
    return step, fr, bg


def roi_view(a):
    x, y, w, h = ROI
    return a[..., y:y + h, x:x + w]


def wrap16(v):
    return ((np.asarray(v, dtype=np.int64) + 32768) % 65536 - 32768).astype(np.int16)


def test_add_sub_identity_scales_wraps_and_keeps_frames_beyond_data2(tmp_path):
    f1 = RNG.integers(-2000, 2000, (F, H, W)).astype(np.int16)
    f2 = RNG.integers(-2000, 2000, (F - 2, H, W)).astype(np.int16)
    f1[1, 2, 3], f2[1, 2, 3] = 32000, 500           # 32000 + 2 x 500 wraps
    b1 = RNG.integers(500, 3000, (H, W)).astype(np.int16)
    b2 = RNG.integers(500, 3000, (H, W)).astype(np.int16)
    d1 = write(tmp_path / "a.gsd", b1, f1, scale=1, averaging=4.0)
    d2 = write(tmp_path / "b.gsd", b2, f2, scale=1, averaging=2.0)
    step, out, bg = run(tmp_path, d1, "add-sub-data", d2, "gain=1")
    K = np.float32(4.0) / np.float32(2.0)
    expect = f1.copy()
    s = roi_view(f2).astype(np.float32) * np.float32(1.0) * K
    roi_view(expect)[:F - 2] = wrap16(np.trunc(roi_view(f1)[:F - 2].astype(np.float32) + s))
    assert np.array_equal(out, expect)
    assert out[1, 2, 3] == -32536
    assert np.array_equal(bg, b1)
    assert step["dual"]["mode"] == 1 and step["dual"]["gain"] == 1.0

    step, out, _ = run(tmp_path, d1, "add-sub-data", d2, "gain=-1")
    assert "a-" in step["name"] and step["name"].endswith("b")
    expect = f1.copy()
    roi_view(expect)[:F - 2] = wrap16(np.trunc(roi_view(f1)[:F - 2].astype(np.float32) - s))
    assert np.array_equal(out, expect)


def division_reference(b1, f1, b2, f2, gain, K):
    B1, F1, B2, F2 = (roi_view(a).astype(np.float64) for a in (b1, f1, b2, f2))
    den0 = gain * B2
    with np.errstate(divide="ignore", invalid="ignore"):
        r0 = np.where(den0 == 0, 0, np.trunc(1000 * np.maximum(B1, 100) / den0 + 0.5))
        out = f1.copy()
        n = min(len(f1), len(f2))
        for k in range(1, n):
            i1 = np.maximum(B1 + F1[k], 100)
            den = gain * ((F2[k].astype(np.float32) * np.float32(K)).astype(np.float64) + B2)
            v = np.where(den == 0, 0, np.trunc(1000 * i1 / den - r0 + 0.5))
            roi_view(out)[k] = wrap16(v)
    roi_view(out)[0] = 0
    return out


def test_division_identity(tmp_path):
    b1 = RNG.integers(50, 3000, (H, W)).astype(np.int16)
    f1 = RNG.integers(-40, 1000, (F, H, W)).astype(np.int16)
    b1[2, 2] = 99                                   # taken as 100
    b2 = RNG.integers(500, 3000, (H, W)).astype(np.int16)
    f2 = RNG.integers(-400, 400, (F, H, W)).astype(np.int16)
    b2[3, 4] = 0                                    # zero reference denominator
    f2[2, 5, 5] = -int(b2[5, 5])                    # zero frame denominator
    b1[4, 4], b2[4, 4], f1[:, 4, 4], f2[:, 4, 4] = 2000, 1000, 100, -50
    d1 = write(tmp_path / "a.gsd", b1, f1)
    d2 = write(tmp_path / "b.gsd", b2, f2)
    _, out, bg = run(tmp_path, d1, "division-data", d2)
    assert np.array_equal(out, division_reference(b1, f1, b2, f2, 1.0, 1.0))
    assert out[1, 4, 4] == 211 and out[2, 5, 5] == 0 and np.all(roi_view(out)[0] == 0)
    assert np.array_equal(bg, b1)

    # A measurement divided by itself: 0 wherever background and intensity >= 100.
    bs = RNG.integers(100, 3000, (H, W)).astype(np.int16)
    fs = RNG.integers(0, 1000, (F, H, W)).astype(np.int16)
    ds = write(tmp_path / "s.gsd", bs, fs)
    _, out, _ = run(tmp_path, ds, "division-data", ds)
    assert np.all(roi_view(out) == 0)


def test_division2_and_percent(tmp_path):
    b1 = RNG.integers(500, 3000, (H, W)).astype(np.int16)
    f1 = RNG.integers(-300, 300, (F, H, W)).astype(np.int16)
    b2 = RNG.integers(500, 3000, (H, W)).astype(np.int16)
    f2 = RNG.integers(-300, 300, (F, H, W)).astype(np.int16)
    d1 = write(tmp_path / "a.gsd", b1, f1)
    d2 = write(tmp_path / "b.gsd", b2, f2)
    _, out, bg = run(tmp_path, d1, "division2-data", d2, "gain=2")
    B1, F1, B2, F2 = (roi_view(a).astype(np.float64) for a in (b1, f1, b2, f2))
    r0 = np.trunc(1000 * np.maximum(B1 + F1[0], 100) / (2 * (F2[0] + B2)) + 0.5)
    expect = f1.copy()
    for k in range(1, F):
        roi_view(expect)[k] = wrap16(np.trunc(1000 * np.maximum(B1 + F1[k], 100) /
                                              (2 * (F2[k] + B2)) - r0 + 0.5))
    roi_view(expect)[0] = 0
    eb = b1.copy()
    roi_view(eb)[:] = wrap16(r0)
    assert np.array_equal(out, expect) and np.array_equal(bg, eb)

    # Percentage changes: equal changes give 100; saturation at +-32000;
    # a zero change of data 2 and gain 0 give 0.
    f2p = f1.copy()
    f2p[1] = 1
    f1[1, 2, 2], f1[1, 3, 3] = 30000, -30000
    d1 = write(tmp_path / "p1.gsd", b1, f1, fmax=1000)
    d2 = write(tmp_path / "p2.gsd", b2, f2p, fmax=1000)
    step, out, bg = run(tmp_path, d1, "division-percent-data", d2)
    p1 = roi_view(f1).astype(np.float32) / np.float32(1) / np.float32(1) * np.float32(100) / np.float32(1000)
    p2 = roi_view(f2p).astype(np.float32) * np.float32(100) / np.float32(1000)
    with np.errstate(divide="ignore", invalid="ignore"):
        q = np.where(p2 == 0, np.float32(0), p1 / p2)
    expect = np.zeros_like(f1)
    roi_view(expect)[:] = np.trunc(np.clip(np.float32(100) * q + np.float32(0.5), -32000, 32000))
    assert np.array_equal(out, expect)
    assert out[0, 5, 5] == (100 if f1[0, 5, 5] != 0 else 0)
    assert out[1, 2, 2] == 32000 and out[1, 3, 3] == -32000
    eb = np.zeros_like(b1)
    roi_view(eb)[:] = 100
    assert np.array_equal(bg, eb) and step["averaging"] == 1.0
    _, out, _ = run(tmp_path, d1, "division-percent-data", d2, "gain=0")
    assert not out.any()


def sample(plane, roi, px, py, rot, zx, zy):
    """The aligned sample of a data-2 plane at place (px, py) of its ROI."""
    x0, y0, w, h = roi
    cx, cy = w // 2, h // 2
    f32 = np.float32
    u, v = f32(px - cx), f32(py - cy)
    t = rot * 3.141592 / 180.0
    c, s = f32(math.cos(t)), f32(math.sin(t))
    with np.errstate(divide="ignore", invalid="ignore"):
        uu = f32(f32(u * c - v * s) / zx) if zx else f32("inf")
        vv = f32(f32(u * s + v * c) / zy) if zy else f32("inf")
    if not (abs(uu) < 1e9 and abs(vv) < 1e9):
        return None
    iu, iv = math.floor(uu), math.floor(vv)
    fx, fy = f32(uu - f32(iu)), f32(vv - f32(iv))
    col, row = cx + iu, cy + iv
    if col < 0 or col + 1 >= w or row < 0 or row + 1 >= h:
        return None
    a = plane[y0 + row, x0 + col:x0 + col + 2].astype(np.float64)
    b = plane[y0 + row + 1, x0 + col:x0 + col + 2].astype(np.float64)
    top = float(f32(a[1] * fx)) + a[0] * (1.0 - float(fx))
    bottom = float(f32(b[1] * fx)) + b[0] * (1.0 - float(fx))
    return int(top * (1.0 - float(fy)) + bottom * float(fy))


def fitted_reference(plane, roi, X, Y, R, zx, zy):
    sx, sy = -X, Y
    ix, iy = math.floor(sx), math.floor(sy)
    out = np.zeros_like(plane)
    x0, y0, w, h = roi
    for r in range(h):
        for c in range(w):
            px = (c + ix) + (sx - ix)
            py = (r + iy) + (sy - iy)
            v = sample(plane, roi, np.float32(px), np.float32(py), -R, zx, zy)
            out[y0 + r, x0 + c] = 0 if v is None else wrap16(v)
    return out


@pytest.mark.parametrize("X,Y,R,zx,zy", [
    (-2.5, 0, 0, 1, 1), (-0.5, 0, 0, 1, 1), (0, 0, 0, 2, 2), (1.25, -0.75, 17, 1.3, 0.8),
    (0, 0, 0, 0, 0), (3, 2, -90, 1, 1)])
def test_merge_fitting_follows_the_mapping(tmp_path, X, Y, R, zx, zy):
    yy, xx = np.mgrid[0:H, 0:W]
    plane = (10 * (xx - 1) + 100 * (yy - 1)).astype(np.int16)
    frames = np.stack([plane + 7 * k for k in range(3)])
    bg = (plane + 1000).astype(np.int16)
    d1 = write(tmp_path / "a.gsd", bg, frames)
    d2 = write(tmp_path / "b.gsd", bg, frames)
    args = [f"x={X}", f"y={Y}", f"rotation={R}", f"zoom-x={zx}", f"zoom-y={zy}"]
    step, out, obg = run(tmp_path, d1, "merge-fitted-data", d2, *args)
    assert step["name"].endswith("b_MergeFitting")
    for k in range(3):
        assert np.array_equal(out[k], fitted_reference(frames[k], ROI, X, Y, R, zx, zy)), k
    assert np.array_equal(obg, fitted_reference(bg, ROI, X, Y, R, zx, zy))
    if (X, zx) == (-2.5, 1):
        assert out[0, 2, 2] == 135                  # ROI pixel (1, 1)
    if X == -0.5:
        assert not roi_view(out)[:, :, -1].any()
    if zx == 0:
        assert not out.any() and not obg.any()


def aligned_add_reference(f1, f2, X, Y, R, gain):
    """Add/Sub of data 2 aligned by shift (X, Y) and rotation R (scales 1)."""
    x0, y0, w, h = ROI
    sx, sy = -X, Y
    out = f1.copy()
    for k in range(min(len(f1), len(f2))):
        for r in range(h):
            for c in range(w):
                v = sample(f2[k], ROI, np.float32(c + sx), np.float32(r + sy), -R, 1, 1)
                out[k, y0 + r, x0 + c] = 0 if v is None else wrap16(
                    np.trunc(np.float32(f1[k, y0 + r, x0 + c]) + np.float32(gain) * np.float32(v)))
    return out


def aligned_division_reference(b1, f1, b2, f2, X, Y, R, gain):
    """Division by data 2 aligned as above: 0 where the whole-pixel point
    leaves the ROI less its border or a sample has no cell, and in frame 0."""
    x0, y0, w, h = ROI
    sx, sy = -X, Y
    ix, iy = math.floor(sx), math.floor(sy)
    out = f1.copy()
    roi_view(out)[:min(len(f1), len(f2))] = 0
    for r in range(h):
        for c in range(w):
            inside = 1 <= c + ix <= w - 2 and 1 <= r + iy <= h - 2
            b = sample(b2, ROI, np.float32(c + sx), np.float32(r + sy), -R, 1, 1)
            for k in range(1, min(len(f1), len(f2))):
                f = sample(f2[k], ROI, np.float32(c + sx), np.float32(r + sy), -R, 1, 1)
                if not inside or b is None or f is None:
                    continue
                r0 = math.trunc(1000 * max(int(b1[y0 + r, x0 + c]), 100) / (gain * b) + 0.5)
                i1 = max(int(b1[y0 + r, x0 + c]) + int(f1[k, y0 + r, x0 + c]), 100)
                out[k, y0 + r, x0 + c] = wrap16(math.trunc(1000 * i1 / (b + gain * f) - r0 + 0.5))
    return out


def test_aligned_add_and_division_border(tmp_path):
    yy, xx = np.mgrid[0:H, 0:W]
    b1 = (1000 + 3 * xx + yy).astype(np.int16)
    f1 = np.stack([(20 * k + xx - yy).astype(np.int16) for k in range(4)])
    b2 = (800 + 5 * xx + 2 * yy).astype(np.int16)
    f2 = np.stack([(10 * k + 2 * xx).astype(np.int16) for k in range(4)])
    d1 = write(tmp_path / "a.gsd", b1, f1)
    d2 = write(tmp_path / "b.gsd", b2, f2)
    X, Y, R = -1.5, 0.5, 10.0
    args = [f"x={X}", f"y={Y}", f"rotation={R}", "gain=2"]
    _, out, _ = run(tmp_path, d1, "add-sub-data", d2, *args)
    assert np.array_equal(out, aligned_add_reference(f1, f2, X, Y, R, 2))
    _, out, _ = run(tmp_path, d1, "division-data", d2, *args)
    assert np.array_equal(out, aligned_division_reference(b1, f1, b2, f2, X, Y, R, 2))


# Frames are computed in pieces of several frames each: data 1 of 21 frames
# and data 2 of 19 cross piece ends and stop inside a piece; every frame gets
# its own values, frames beyond data 2 stay data 1's, and one thread gives
# the same bytes.
@pytest.mark.parametrize("op,X,Y,R", [
    ("add-sub-data", 0, 0, 0),
    ("add-sub-data", -1.5, 0.5, 10.0),
    ("division-data", 0, 0, 0),
    ("division-data", 2.5, -1.0, -20.0),
])
def test_many_frames_in_pieces(tmp_path, op, X, Y, R):
    yy, xx = np.mgrid[0:H, 0:W]
    b1 = (1000 + 3 * xx + yy).astype(np.int16)
    b2 = (800 + 5 * xx + 2 * yy).astype(np.int16)
    f1 = np.stack([(20 * k + xx - 3 * yy + k * k % 7).astype(np.int16) for k in range(21)])
    f2 = np.stack([(10 * k + 2 * xx - yy * (k % 3)).astype(np.int16) for k in range(19)])
    d1 = write(tmp_path / "a.gsd", b1, f1)
    d2 = write(tmp_path / "b.gsd", b2, f2)
    args = [f"x={X}", f"y={Y}", f"rotation={R}", "gain=2"]
    _, out, bg = run(tmp_path, d1, op, d2, *args)
    identity = (X, Y, R) == (0, 0, 0)
    if op == "add-sub-data" and identity:  # data 2's own pixels, up to the ROI's edge
        expect = f1.copy()
        roi_view(expect)[:19] = wrap16(np.trunc(roi_view(f1)[:19].astype(np.float32) +
                                                np.float32(2) * roi_view(f2).astype(np.float32)))
    elif op == "add-sub-data":
        expect = aligned_add_reference(f1, f2, X, Y, R, 2)
    elif identity:
        expect = division_reference(b1, f1, b2, f2, 2.0, 1.0)
    else:
        expect = aligned_division_reference(b1, f1, b2, f2, X, Y, R, 2)
    assert np.array_equal(out, expect)
    _, one, one_bg = run(tmp_path, d1, op, d2, *args, threads=1)
    assert np.array_equal(out, one) and np.array_equal(bg, one_bg)


def test_dual_record_in_header_and_threads(tmp_path):
    b = RNG.integers(500, 3000, (H, W)).astype(np.int16)
    f = RNG.integers(-300, 300, (F, H, W)).astype(np.int16)
    d1 = write(tmp_path / "a.gsd", b, f)
    d2 = write(tmp_path / "b.gsd", b, f[::-1])
    out = tmp_path / "sum.gsd"
    args = ["x=1.5", "y=-2", "rotation=30", "gain=0.5", "zoom-x=1.2", "zoom-y=1.1"]
    run(tmp_path, d1, "add-sub-data", d2, *args, out=out)
    lines = gsd.gsh_lines(out.with_suffix(".gsh"))
    for want in ("Dual Add ", "Adjustment Pos =(-1.5,-2)", "Adjustment Rotation =-30",
                 "Adjustment Gain =0.5"):
        assert want in lines
    for op in ("add-sub-data", "division-data", "merge-fitted-data"):
        _, many, mb = run(tmp_path, d1, op, d2, *args)
        _, one, ob = run(tmp_path, d1, op, d2, *args, threads=1)
        assert np.array_equal(many, one) and np.array_equal(mb, ob)


def test_header_never_writes_a_negative_zero(tmp_path):
    # The creators store shift x = -X and rotation = -R: an alignment of
    # zero gives -0, which the header writes as 0.
    b = RNG.integers(500, 3000, (H, W)).astype(np.int16)
    f = RNG.integers(-300, 300, (F, H, W)).astype(np.int16)
    d1 = write(tmp_path / "a.gsd", b, f)
    d2 = write(tmp_path / "b.gsd", b, f[::-1])
    for op in ("add-sub-data", "division-data"):
        out = tmp_path / f"{op}.gsd"
        run(tmp_path, d1, op, d2, "y=-0", out=out)
        lines = gsd.gsh_lines(out.with_suffix(".gsh"))
        assert "Adjustment Pos =(0,0)" in lines, lines
        assert "Adjustment Rotation =0" in lines
        assert not [line for line in lines if "-0" in line and line.startswith("Adjustment")]
