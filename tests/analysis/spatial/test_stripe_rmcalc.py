"""The stripe operations of rmcalc against numpy: the setup file's bytes
(Python struct), the space-time samples along a stripe (walk, truncating
bilinear, level formula, edge clamping), the stripe CSV, and the profile along
a stripe with its filters, width at half maximum and CSV files."""

import math
import pathlib
import struct

import numpy as np

from rmcalc_runner import rmcalc, write_measurement

RNG = np.random.default_rng(33)
SETUP = "<i6i72i72i" + "3i2h3f" * 6
W, H = 40, 30


def f32(v):
    return np.float32(v)


def fixture(tmp_path, frames=24, name="s.gsd", sampling=1.0, **info):
    fr = RNG.integers(-2000, 2000, size=(frames, H, W)).astype(np.int16)
    bg = RNG.integers(0, 3000, size=(H, W)).astype(np.int16)
    info.setdefault("displayBase", 128)
    path = write_measurement(tmp_path / name, bg, fr, sampling=sampling, **info)
    return path, fr, bg


def step(tmp_path, *args, code=0):
    c, out, text, err = rmcalc(tmp_path, *args)
    assert c == code, text + err
    return out["steps"][0]


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


# ------------------------------------------------------------------ sampling

def path_of(kind, pts):
    lens, us = [], []
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        dx, dy = float(x1 - x0), float(y1 - y0)
        d = math.sqrt(dx * dx + dy * dy)
        lens.append(int(math.trunc(d + 0.5)))
        us.append((dx / d, dy / d) if d > 0 else (0.0, 0.0))
    L = sum(lens)
    pos = []
    for i in range(1 if kind == 1 else len(pts) - 1):
        x0, y0 = pts[i]
        pos.append((float(x0), float(y0)))
        for j in range(1, lens[i]):
            pos.append((x0 + j * us[i][0], y0 + j * us[i][1]))
    return pos[:L], L


def bilinear(plane, pos):
    x = np.clip(np.array([p[0] for p in pos]), 0, W - 1)
    y = np.clip(np.array([p[1] for p in pos]), 0, H - 1)
    ix, iy = x.astype(int), y.astype(int)
    ix1, iy1 = np.minimum(ix + 1, W - 1), np.minimum(iy + 1, H - 1)
    fx, fy = x - ix, y - iy
    p = plane.astype(np.float64)
    s = (p[iy, ix1] * fx + p[iy, ix] * (1.0 - fx)) * (1.0 - fy) + \
        (p[iy1, ix1] * fx + p[iy1, ix] * (1.0 - fx)) * fy
    return np.trunc(s).astype(np.int64)


def trunc_f(q):
    """The checked conversion of float32 quotients: NaN 0, beyond int32 its
    nearer end."""
    q = np.asarray(q, np.float64)
    out = np.trunc(np.nan_to_num(q, nan=0.0, posinf=2.0 ** 31, neginf=-2.0 ** 31))
    return np.clip(out, -2 ** 31, 2 ** 31 - 1).astype(np.int64)


def expected_map(fr, bg, kind, pts, S, E, base=128, gain=50, mon_gain=50, averaging=1.0,
                 scale=1):
    pos, L = path_of(kind, pts)
    back = [tdiv(tdiv(int(r) * mon_gain, scale * 64), 10) if scale else 0
            for r in bilinear(bg, pos)] if L else []
    denom = f32(averaging) * f32(32.0) * f32(scale)
    rows = []
    for f in range(S, E):
        r = bilinear(fr[f], pos) if L else np.zeros(0, np.int64)
        with np.errstate(divide="ignore", invalid="ignore"):
            q = (r * -gain).astype(np.float32) / denom
        # The exact sum, kept in 16 bits as the samples are.
        rows.append((base + trunc_f(q) + 32768) % 65536 - 32768)
    return L, np.array(back, np.int64), np.array(rows, np.int64).reshape(E - S, L)


def read_samples(path, L, N):
    v = np.fromfile(path, dtype="<i2").astype(np.int64)
    assert v.size == L + N * L
    return v[:L], v[L:].reshape(N, L)


def flat(pts):
    return ",".join(f"{x},{y}" for x, y in pts)


def test_samples_along_stripes_match_numpy(tmp_path):
    path, fr, bg = fixture(tmp_path)
    same = [(12, 8)] * 10 + [(12 + 2 * i, 8 + i) for i in range(11)]
    cases = [
        ("horizontal line, end not sampled", 1, [(10, 20), (40, 20)], 30),
        ("drawn upward", 1, [(5, 25), (5, 3)], 22),
        ("leaving the ROI, clamped", 1, [(30, 20), (47, 36)], 23),
        ("coinciding Bezier points keep L samples", 3, same, None),
        ("nothing to walk", 1, [(7, 7), (7, 7)], 0),
    ]
    for what, kind, pts, L_expected in cases:
        samples = tmp_path / "m.bin"
        res = step(tmp_path, path, "-", "stripe-map", f"kind={kind}", f"points={flat(pts)}",
                   "start=3", "end=9", f"samples={samples}", f"csv={tmp_path / 'm.csv'}")["results"]
        L, back, rows = expected_map(fr, bg, kind, pts, 3, 9)
        if L_expected is not None:
            assert L == L_expected, what
        assert (res["length"], res["rows"]) == (L, 6), what
        got_back, got_rows = read_samples(samples, L, 6)
        assert (got_back == back).all(), what
        assert (got_rows == rows).all(), what
    # No frames in the range: N = 0.
    res = step(tmp_path, path, "-", "stripe-map", "start=5", "end=5",
               f"csv={tmp_path / 'e.csv'}")["results"]
    assert res["rows"] == 0


def test_levels_beyond_int32_are_summed_where_they_cannot_wrap(tmp_path):
    """A tiny averaging or a value scale of 0 saturates the quotient of every
    level at an end of int32: base + quotient is taken in 64 bits and kept in
    16 (127 above, 128 below), with no overflow (a sanitizer build reports
    none) and no message."""
    pts = [(10, 20), (40, 20)]
    for averaging, scale in ((1e-30, 1), (1.0, 0)):
        sub = tmp_path / f"{averaging}-{scale}"
        sub.mkdir()
        fr = RNG.integers(-2000, 2000, size=(24, H, W)).astype(np.int16)
        bg = RNG.integers(0, 3000, size=(H, W)).astype(np.int16)
        # One sample of value 0 in the range: its quotient is 0 (0/0 counts 0).
        fr[4, 20:22, 10:12] = 0
        path = write_measurement(sub / "s.gsd", bg, fr, displayBase=128,
                                 geometry_fields={"averaging": averaging, "valueScale": scale})
        samples = sub / "m.bin"
        c, out, text, err = rmcalc(sub, path, "-", "stripe-map", "kind=1", f"points={flat(pts)}",
                                   "start=3", "end=9", f"samples={samples}", f"csv={sub / 'm.csv'}")
        assert c == 0, text + err
        assert "runtime error" not in err, err
        assert out["messages"] == []
        L, back, rows = expected_map(fr, bg, 1, pts, 3, 9, averaging=averaging, scale=scale)
        got_back, got_rows = read_samples(samples, L, 6)
        assert (got_back == back).all()
        assert (got_rows == rows).all()
        assert set(np.unique(rows)) == {127, 128}


def test_stripe_csv_lists_frames_start_to_end(tmp_path):
    path, fr, bg = fixture(tmp_path, sampling=0.5)
    csv = tmp_path / "line.csv"
    res = step(tmp_path, path, "-", "stripe-map", "kind=1", "points=10,20,40,20", "start=10",
               "end=20", "um=2.5", f"csv={csv}", f"samples={tmp_path / 's.bin'}")["results"]
    assert res["rows"] == 10  # the map: frames 10 .. 19
    assert res["markers"] == [[10, 20], [25, 20], [40, 20]]
    lines = csv.read_bytes().decode().split("\r\n")
    assert lines[-1] == ""
    pts = [(10 + tdiv(j * 30, 20), 20) for j in range(20)] + [(40, 20)]
    assert lines[0] == "(40 x 30), samplingTime=0.50 ms, Length=75.00 um"
    assert lines[1] == "No.," + "".join(f"{i}," for i in range(1, 22))
    assert lines[2] == "point," + "".join(f"({x} {y})," for x, y in pts)
    assert lines[3] == "Back," + "".join(f"{bg[y, min(x, W - 1)]}," for x, y in pts)
    rows = lines[4:-1]
    assert len(rows) == 11  # the CSV: frames 10 .. 20
    for f, row in zip(range(10, 21), rows):
        want = "%.2f ms," % (f32(f) * f32(0.5))
        want += "".join("%.2f," % (f32(fr[f, y, min(x, W - 1)]) * f32(-1) / f32(1))
                        for x, y in pts)
        assert row == want


# ----------------------------------------------------------------- setup file

def default_stripe_points(w, h):
    d, e = w // 10, h // 10
    ends = [(2 * d, 2 * e), (4 * d, 4 * e), (4 * d, 4 * e), (6 * d, 6 * e), (6 * d, 6 * e),
            (8 * d, 8 * e)]
    return ends


def test_setup_file_bytes_and_round_trip(tmp_path):
    path, fr, bg = fixture(tmp_path, frames=4)
    out = tmp_path / "a-StripeMap.set"
    step(tmp_path, path, "-", "stripe-map", "stripe=3", "um=2.5", f"save-setup={out}",
         f"csv={tmp_path / 'x.csv'}")
    data = out.read_bytes()
    assert len(data) == struct.calcsize(SETUP) == 772
    v = struct.unpack(SETUP, data)
    assert v[0] == 2 and v[1:7] == (1,) * 6
    ends = default_stripe_points(W, H)
    pts = [c for _ in range(6) for e in ends for c in e]
    assert list(v[7:79]) == pts
    assert list(v[79:151]) == [-10, -10, 10, 10] * 18
    maps = [v[151 + 8 * i:159 + 8 * i] for i in range(6)]
    for i, m in enumerate(maps):
        assert m == (0, 1, 1, 0, 0, -10.0, 1.0, 2.5 if i == 2 else 1.0)

    # A file of other stripes goes into the measurement and comes back byte for byte.
    kinds = [1, 2, 3, 2, 1, 3]
    points = [int(x) for x in RNG.integers(-5, 45, size=72)]
    offsets = [int(x) for x in RNG.integers(-20, 20, size=72)]
    custom = struct.pack(SETUP, 5, *kinds, *points, *offsets,
                         *([1, 0, 1, -10, 25, -7.5, 3.0, 0.25] * 6))
    src = tmp_path / "in.set"
    src.write_bytes(custom)
    back = tmp_path / "back.set"
    step(tmp_path, path, "-", "stripe-map", "stripe=6", f"setup={src}", f"save-setup={back}",
         f"csv={tmp_path / 'y.csv'}")
    got = back.read_bytes()
    assert struct.unpack("<i", got[:4])[0] == 5
    assert got[4:604] == custom[4:604]


def test_setup_file_refusals(tmp_path):
    path, fr, bg = fixture(tmp_path, frames=4)
    good = struct.pack(SETUP, 0, *([1] * 6), *([3] * 72), *([0] * 72),
                       *([0, 1, 1, 0, 0, -10.0, 1.0, 1.0] * 6))
    bad = {
        "short": good[:771],
        "current": struct.pack("<i", 6) + good[4:],
        "kind": good[:8] + struct.pack("<i", 4) + good[12:],
        "nan": good[:620] + struct.pack("<f", float("nan")) + good[624:],
        # Points and offsets lie within +-32767.
        "start at the lowest int": good[:28] + struct.pack("<i", -2**31) + good[32:],
        "offset past the limit": good[:320] + struct.pack("<i", 32768) + good[324:],
    }
    for what, data in bad.items():
        f = tmp_path / f"{what}.set"
        f.write_bytes(data)
        s = step(tmp_path, path, "-", "stripe-map", f"setup={f}", f"csv={tmp_path / 'z.csv'}",
                 code=1)
        assert s["messages"] == [f"Error[DLG 0529]: file format error! {f}"], what
    s = step(tmp_path, path, "-", "stripe-map", f"setup={tmp_path / 'none.set'}", code=1)
    assert s["messages"] == [f"Error[DLG 0522]: File can not open! {tmp_path / 'none.set'}"]


def test_a_map_beyond_the_memory_limit_is_refused(tmp_path):
    path, fr, bg = fixture(tmp_path, frames=4)
    # 46,340 path pixels: the map, its background row and the taps pass 1 MB.
    s = step(tmp_path, "--max-mem", "1", path, "-", "stripe-map", "kind=1", "points=0,0,32767,32767",
             code=1)
    assert s["result"] == "failed"
    assert s["messages"] == ["Error[DLG 0608]: Memory Error for the stripe map!"]
    c, _, _, err = rmcalc(tmp_path, path, "-", "stripe-map", "kind=1", "points=0,0,1000000000,0")
    assert c == 2 and "32767" in err


def bezier(p0, c0, c1, p3):
    pts, t = [], 0.0
    while t < 1.0 and len(pts) < 20:
        u = 1.0 - t
        xy = []
        for k in range(2):
            xy.append(int(float(p0[k]) * u * u * u + 3.0 * c0[k] * t * u * u +
                          3.0 * c1[k] * t * t * u + float(p3[k]) * t * t * t))
        pts.append(tuple(xy))
        t += 0.05
    while len(pts) < 21:
        pts.append(tuple(p3))
    return pts


def test_bezier_stripes_of_a_setup_file(tmp_path):
    path, fr, bg = fixture(tmp_path, frames=6)
    segs = [((3, 4), (12, 9), (2, 8), (-3, 5)), ((12, 9), (25, 6), (4, -6), (0, 7)),
            ((25, 6), (36, 27), (5, 5), (-9, 0))]
    points = [c for _ in range(6) for s in segs for p in s[:2] for c in p]
    offsets = [c for _ in range(6) for s in segs for p in s[2:] for c in p]
    setup = tmp_path / "b.set"
    setup.write_bytes(struct.pack(SETUP, 0, 2, 3, 1, 1, 1, 1, *points, *offsets,
                                  *([0, 1, 1, 0, 0, -10.0, 1.0, 1.0] * 6)))
    curves = []
    for (a, b, oa, ob) in segs:
        curves.append(bezier(a, (a[0] + oa[0], a[1] + oa[1]), (b[0] + ob[0], b[1] + ob[1]), b))
    for stripe, kind, pts in [(1, 2, curves[0][:20] + curves[1][:20] + curves[2]),
                              (2, 3, curves[0])]:
        samples = tmp_path / "b.bin"
        res = step(tmp_path, path, "-", "stripe-map", f"stripe={stripe}", f"setup={setup}",
                   "start=1", "end=5", f"samples={samples}",
                   f"csv={tmp_path / 'b.csv'}")["results"]
        assert [tuple(p) for p in res["points"]] == pts
        L, back, rows = expected_map(fr, bg, kind, pts, 1, 5)
        got_back, got_rows = read_samples(samples, L, 4)
        assert (got_back == back).all() and (got_rows == rows).all()


# ------------------------------------------------------------------- profile

def line_pixels(a, b):
    (x1, y1), (x2, y2) = a, b
    xmin, xmax, ymin, ymax = min(x1, x2), max(x1, x2), min(y1, y2), max(y1, y2)
    out = []
    if xmax - xmin < ymax - ymin:
        for y in range(ymin, ymax + 1):
            for x in range(xmin, xmax + 1):
                if x1 == x2 or y1 == y2 or tdiv((y - y1) * (x1 - x2), y1 - y2) == x - x1:
                    out.append((x, y))
    else:
        for x in range(xmin, xmax + 1):
            for y in range(ymin, ymax + 1):
                if x1 == x2 or y1 == y2 or tdiv((y1 - y2) * (x - x1), x1 - x2) == y - y1:
                    out.append((x, y))
    return out


def profile(fr, bg, px, f, filt):
    lo, hi = (-1, 2) if filt == 6 else (-filt, filt)
    vals, backs = [], []
    for x, y in px:
        if filt == 0:
            vals.append(float(f32(fr[f, y, x]) / (f32(1) * f32(1))))
            backs.append(float(bg[y, x]))
            continue
        ys = slice(max(y + lo, 0), min(y + hi, H - 1) + 1)
        xs = slice(max(x + lo, 0), min(x + hi, W - 1) + 1)
        win, bwin = fr[f, ys, xs].astype(np.int64), bg[ys, xs].astype(np.int64)
        vals.append(float(f32(win.sum()) / (f32(win.size) * f32(1) * f32(1))))
        backs.append(bwin.sum() / win.size)
    return vals, backs


def test_profile_pixels_values_and_width(tmp_path):
    path, fr, bg = fixture(tmp_path, frames=8)
    for kind, pts, filt in [(1, [(30, 2), (2, 27)], 0), (1, [(1, 1), (38, 4)], 5),
                            (1, [(39, 28), (20, 29)], 6), (1, [(10, 5), (3, 5)], 3)]:
        res = step(tmp_path, path, "-", "stripe-profile", f"kind={kind}", f"points={flat(pts)}",
                   "frame=4", f"filter={filt}", f"csv={tmp_path / 'p.csv'}")["results"]
        px = line_pixels(*pts)
        assert [tuple(p) for p in res["pixels"]] == px
        vals, backs = profile(fr, bg, px, 4, filt)
        assert res["values"] == vals
        assert np.allclose(res["back"], backs, rtol=0, atol=1e-12)
    # A Gaussian dip along a row: about 2.355 sigma, the distance of the outermost
    # pixels at or above half the peak.
    sigma = 4.0
    g = np.zeros((3, H, W), np.int16)
    g[:, 15, :] = (-1000 * np.exp(-0.5 * ((np.arange(W) - 20) / sigma) ** 2)).astype(np.int16)
    gp = write_measurement(tmp_path / "g.gsd", np.zeros((H, W)), g)
    res = step(tmp_path, gp, "-", "stripe-profile", "points=0,15,39,15", "frame=1", "um=0.5",
               f"csv={tmp_path / 'g.csv'}")["results"]
    assert 2.355 * sigma - 2 <= res["fwhm"] / 0.5 <= 2.355 * sigma
    assert res["fwhm"] == (res["right"] - res["left"]) * 0.5
    # The peak on the first pixel gives no width.
    res = step(tmp_path, gp, "-", "stripe-profile", "points=20,15,39,15", "frame=1",
               f"csv={tmp_path / 'g2.csv'}")["results"]
    assert res["fwhm"] == -1


def test_profile_csv_files_byte_for_byte(tmp_path):
    fr = np.zeros((14, H, W), np.int16)
    fr[:, 5, 3:8] = np.arange(14)[:, None] * np.array([-1, -3, -7, -3, -1])[None, :] - 40
    bg = np.full((H, W), 500, np.int16)
    bg[5, 3:8] = [510, 520, 530, 540, 550]
    path = write_measurement(tmp_path / "c.gsd", bg, fr, sampling=0.5, fmax=600)
    csv = tmp_path / "one.csv"
    step(tmp_path, path, "-", "stripe-profile", "points=7,5,3,5", "frame=12", "fwhm=1",
         f"csv={csv}")
    # The display name is the measurement's mapping name: the file's title.
    title = csv.read_bytes().decode().split("\r\n")[0][len("Data Name,"):]
    assert title == "c"
    want = [f"Data Name,{title}", "Frame No.,12", "Point Num,5", "Length, 4.00 um",
            "Normalize,MaxBack=600", "Average, 1.00 ", "Val = -D(xy)/Average",
            "FWHM, 2.00 um ", "", "", "Point, Distance(um),Back,Val"]
    for i, x in enumerate(range(3, 8)):
        want.append("[%d][5],%.2f, %d, %.2f" % (x, i, bg[5, x], -float(fr[12, 5, x])))
    assert csv.read_bytes() == ("\r\n".join(want) + "\r\n").encode()

    csv5 = tmp_path / "five.csv"
    step(tmp_path, path, "-", "stripe-profile", "points=3,5,7,5", "frame=12", "filter=5",
         f"csv={csv5}")
    lines = csv5.read_bytes().decode().split("\r\n")
    assert lines[7:10] == ["Spatial-Filter(11x11)", "", "Point,Distance(um),W/F-Back,W/F-Val"]
    vals, backs = profile(fr, bg, [(x, 5) for x in range(3, 8)], 12, 5)
    assert lines[10] == "[3][5],%2f, %.2f, %.2f" % (0.0, backs[0], -vals[0])
    assert lines[11].startswith("[4][5],1.000000, ")

    second = write_measurement(tmp_path / "d.gsd", bg, fr[:5] * 2)
    two = tmp_path / "two.csv"
    step(tmp_path, path, "-", "stripe-profile", "points=3,5,7,5", "frame=12", f"second={second}",
         f"csv={two}")
    lines = two.read_bytes().decode().split("\r\n")
    assert lines[0].startswith("Data Name,") and lines[0].count(",,,,") == 1
    assert lines[0].split(",")[1] == "c" and lines[0].endswith(",d")
    assert lines[4] == "Normalize,MaxBack=600,,,,NONE"
    assert lines[5] == "Average, 1.00,,,,1.00 "
    assert lines[9] == "Point,Back,Val,,,Back2, Val2"
    # The second measurement shows its last frame (4) when it has fewer.
    assert lines[10] == "[3][5], 510, %.2f,,,510, %.2f " % (-float(fr[12, 5, 3]),
                                                            -float(2 * fr[4, 5, 3]))

    allcsv = tmp_path / "all.csv"
    step(tmp_path, path, "-", "stripe-profile", "points=3,5,7,5", "frame=12", "all=1",
         "start=10", "end=12", f"csv={tmp_path / 'x.csv'}", f"all-csv={allcsv}")
    lines = allcsv.read_bytes().decode().split("\r\n")
    assert lines[1] == "Frame No.,10-12"
    assert lines[7:9] == ["", ""]
    assert lines[9] == ",,,Point,[3][5],[4][5],[5][5],[6][5],[7][5],"
    assert lines[10] == ",,,Distance(um),0,1.00,2.00,3.00,4.00,"
    assert lines[11] == ",,,Back,510.00,520.00,530.00,540.00,550.00,"
    assert lines[12] == "Frame,Time(msec), FWHM(um),, dF/F,"
    assert [r.split(",")[1] for r in lines[13:16]] == [" 5.00", " 5.50", " 6.00"]
    assert lines[13] == "10, 5.00, 2.00,," + "".join("%.2f," % -float(v) for v in fr[10, 5, 3:8])
    assert lines[16] == ""
