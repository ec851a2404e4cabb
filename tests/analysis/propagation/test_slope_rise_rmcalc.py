"""The slope-maps and rise-times operations of rmcalc on recordings written
with the independent .gsd writer, against plain Python/numpy
re-implementations: the slope CSV and its three map pictures, the rise-time
CSV and its mean and SD map pictures."""

import math

import numpy as np
import pytest

from rmcalc_runner import rmcalc, write_measurement

RNG = np.random.default_rng(30)


def results(out):
    return out["steps"][0]["results"] if "steps" in out else out["results"][0]


def read_bmp_rows(path):
    """Picture rows as stored (bottom row first), BGR."""
    data = path.read_bytes()
    off = int.from_bytes(data[10:14], "little")
    w = int.from_bytes(data[18:22], "little", signed=True)
    h = int.from_bytes(data[22:26], "little", signed=True)
    stride = (w * 3 + 3) & ~3
    return np.stack([np.frombuffer(data[off + r * stride: off + r * stride + 3 * w],
                                   np.uint8).reshape(w, 3) for r in range(h)])


def f32(x):
    return float(np.float32(x))


def ipart(c):
    t = math.trunc(c)
    return t if c > 0 else t - 1


def grey(b, mg, mo, scale=1):
    q = math.trunc((int(b) + mo) * mg / (scale * 64.0))
    g = int(q / 10)
    return 255 if g > 254 else max(g, 0)


def colour_index(v, lo, step):
    with np.errstate(divide="ignore", invalid="ignore"):
        q = np.float64(v - lo) / np.float64(step)
    if not (-2147483649.0 < q < 2147483648.0):
        return 0
    return min(max(math.trunc(q), 0), 255)


def sample(x, y, W, H, z):
    """[(weight, map row, map column)] of picture pixel (x, y from the bottom)."""
    W2, H2 = W // 2, H // 2
    sx = f32(np.float32(x - (W * z) // 2) / np.float32(z))
    sy = f32(np.float32(y - (H * z) // 2) / np.float32(z))
    fx, fy = ipart(sx), ipart(sy)
    rx, ry = f32(np.float32(sx) - np.float32(fx)), f32(np.float32(sy) - np.float32(fy))
    row = lambda f: H - 1 - (f + H2)
    col = lambda f: f + W2
    if -W2 <= fx < W2 - 1 and -H2 <= fy < H2 - 1:
        return [((1 - rx) * (1 - ry), row(fy), col(fx)), (rx * (1 - ry), row(fy), col(fx + 1)),
                ((1 - rx) * ry, row(fy + 1), col(fx)), (rx * ry, row(fy + 1), col(fx + 1))]
    if -W2 <= fx < W2 and -H2 <= fy < H2:
        return [(None, row(fy), col(fx))]
    if fy == -H2 - 1:
        return [(None, row(-H2), col(max(fx, -W2)))]
    if fx == -W2 - 1:
        return [(None, row(fy), col(-W2))]
    return []


def mix(taps, a):
    if not taps:
        return 0.0
    if taps[0][0] is None:
        return float(a[taps[0][1], taps[0][2]])
    s = 0.0
    for i, (w, r, c) in enumerate(taps):
        s = s + w * float(a[r, c]) if i else w * float(a[r, c])
    return s


def contour(img, level):
    h, w = level.shape
    out = img.copy()
    for y in range(1, h - 1):
        for x in range(1, w - 1):
            if level[y, x + 1] != level[y + 1, x] or level[y, x] != level[y + 1, x + 1]:
                out[y, x] = 0
    return out


def render(values, bg, hi, lo, z, colour, table, mg, has, zoom1_ok=None, contours=True):
    """Stored rows (bottom first). `has(v)` decides a value; at zoom > 1 the
    value must also reach lo (slope) - callers pass that in `has`."""
    H, W = values.shape
    step = (hi - lo) / 256.0
    img = np.zeros((H * z, W * z, 3), np.uint8)
    level = np.zeros((H * z, W * z), np.int64)
    for y in range(H * z):
        for x in range(W * z):
            if z == 1:
                r = H - 1 - y
                v, b = float(values[r, x]), int(bg[r, x])
                ok = has(v, 1) and (zoom1_ok is None or zoom1_ok(r, x, y))
            else:
                taps = sample(x, y, W, H, z)
                v, b = mix(taps, values), math.trunc(mix(taps, bg))
                ok = has(v, z)
            if ok:
                i = colour_index(v, lo, step)
                img[y, x] = table[i] if colour else (255 - i,) * 3
                level[y, x] = i // 43
            else:
                img[y, x] = (grey(b, mg, 0),) * 3
    return contour(img, level) if contours else img


def colour_file(tmp_path):
    table = [(i, (7 * i) % 256, 255 - i) for i in range(256)]  # r, g, b
    path = tmp_path / "map.csv"
    path.write_text("".join(f"{r},{g},{b}\r\n" for r, g, b in table))
    return path, [(b, g, r) for r, g, b in table]


# ---- slope maps ------------------------------------------------------------

def slope_pixel(V, s, level, G, start, end, dt):
    N = len(V)
    end = min(end, N - 1)
    D = {}
    t, m = -1, 0.0
    for k in range(start, end):
        D[k] = 0.0 if k in (0, N - 1) else s * (V[k + 1] - V[k - 1]) * 0.5
        if D[k] >= m:
            m, t = D[k], k
    none = dict(t=-1, speed=0.0, rise=-1)
    if t < 0 or level < 0:
        return none
    if not any((s * G * V[k] / 32.0) >= level or (s * G * V[k] / 32.0) <= -level
               for k in range(start, end + 1)):
        return none
    out = dict(t=t, speed=f32(D[t] / f32(dt)), after=f32(V[t + 1]), before=f32(V[max(t - 1, 0)]))
    P = next((k for k in range(t + 1, end) if D[k] <= 0), end - 1)
    F = next((k for k in range(t - 1, start - 1, -1) if D[k] <= 0), start)
    A, B = V[F], V[P]
    l10, l90 = A + 0.1 * (B - A), A + 0.9 * (B - A)
    f90 = next((k for k in range(t + 1, end) if s * V[k] >= s * l90), -1)
    f10 = next((k for k in range(t - 1, start - 1, -1) if s * V[k] <= s * l10), -1)
    out.update(f10=f10, f90=f90, rise=f90 - f10 if f10 >= 0 and f90 >= 0 else -1)
    return out


def slope_tables(frames, inverse, G, image_gain, threshold, start, end, dt):
    F, H, W = frames.shape
    s = 1 if inverse else -1
    level = math.trunc(G * threshold / image_gain) if image_gain else -1
    return [[slope_pixel(frames[:, r, c].astype(float), s, level, G, start, end, dt)
             for c in range(W)] for r in range(H)]


def slope_csv(px, name, start, end, dt, threshold):
    out = [name, "start frm, %d, %.2f(msec) " % (start, f32(np.float32(start) * np.float32(dt))),
           "end frm, %d, %.2f(msec) " % (end, f32(np.float32(end) * np.float32(dt))),
           "sampling time, %.2f" % dt, "threshold, %d" % threshold]
    out.append("dF/dtMax")
    out += ["".join("%.3f," % p["speed"] for p in row) for row in px]
    out.append("(dF/dTmax) frm")
    out += ["".join("%d," % p["t"] for p in row) for row in px]
    for title, key in (("[Fluorescence at (dF/dTmax+1)frm]", "after"),
                       ("[Fluorescence at (dF/dTmax-1)frm]", "before")):
        out.append(title)
        out += ["".join("##," if p["t"] == -1 else "%.3f," % p[key] for p in row) for row in px]
    return ("\r\n".join(out) + "\r\n").encode()


def ramp(F=60):
    """The worked ramp: 0 up to frame 20, +100 per frame to 1000 at frame 30."""
    k = np.arange(F)
    return np.clip((k - 20) * 100, 0, 1000)


def slope_fixture():
    F, H, W = 60, 5, 7
    k = np.arange(F)[:, None, None]
    onset = 12 + (np.arange(H)[:, None] * 3 + np.arange(W)[None, :] * 2) % 17
    amp = 600 + 90 * np.arange(W)[None, :] + 40 * np.arange(H)[:, None]
    v = amp / (1 + np.exp(-(k - onset) / (1.2 + 0.3 * (np.arange(W) % 3))))
    frames = np.round(v + RNG.normal(0, 4, v.shape)).astype(np.int16)
    frames[:, 0, 0] = ramp(F)
    frames[:, 0, 1] = 2000 - 30 * k[:, 0, 0]                 # falling everywhere: no value
    frames[:, 0, 2] = 3 * (k[:, 0, 0] > 30)                  # too weak for the threshold
    frames[:, 1, 0] = np.where(k[:, 0, 0] < 50, 0, (k[:, 0, 0] - 49) * 80)  # 90 % not reached
    tie = np.zeros(F)
    tie[10:14] = [0, 100, 200, 200]
    tie[14:] = 200
    tie[30:34] = [200, 300, 400, 400]
    tie[34:] = 400
    frames[:, 2, 0] = tie                                     # equal slopes: the later wins
    return frames


def test_slope_worked_ramp(tmp_path):
    """The ramp of the slope window's arithmetic, and its negation with invert 0."""
    for inverse, sign in ((1, 1), (0, -1)):
        frames = np.zeros((60, 3, 3), np.int16)
        frames[:, 1, 1] = sign * ramp()
        src = write_measurement(tmp_path / f"r{inverse}.gsd", np.full((3, 3), 500), frames,
                                sampling=0.5, inverse=inverse, spatialRadius=0, waveFilterTime=1,
                                startFrame=0)
        rc, out, text, err = rmcalc(tmp_path, src, "-", "slope-maps", "threshold=20")
        assert rc == 0, text + err
        lines = (tmp_path / f"r{inverse}-SlopeMap.csv").read_bytes().split(b"\r\n")
        assert lines[0] == f"r{inverse}".encode()  # the display name: the file's title
        assert lines[1:5] == [b"start frm, 0, 0.00(msec) ", b"end frm, 59, 29.50(msec) ",
                             b"sampling time, 0.50", b"threshold, 20"]
        assert lines[7].split(b",")[1] == b"200.000"          # slope
        assert lines[11].split(b",")[1] == b"29"              # later of equal maxima
        assert lines[15].split(b",")[1] == b"%.3f" % (sign * 1000)
        assert lines[19].split(b",")[1] == b"%.3f" % (sign * 800)
        assert lines[6] == b"0.000,0.000,0.000," and lines[10] == b"-1,-1,-1,"
        assert lines[14] == b"##,##,##,"
        res = results(out)
        assert (res["riseMin"], res["riseMax"]) == (9, 9) and res["timeMax"] == 29
        p = slope_pixel(sign * ramp().astype(float), 1 if inverse else -1, 20, 50, 0, 59, 0.5)
        assert (p["f10"], p["f90"], p["rise"]) == (21, 30, 9)


@pytest.mark.parametrize("inverse,threshold,start,end,gain", [
    (1, 20, 0, 59, 50), (0, 20, 0, 59, 50), (1, 0, 5, 40, 50), (1, 128, 0, 59, 50),
    (1, 20, 30, 30, 50), (1, 20, 0, 59, 0)])
def test_slope_csv_equals_python(tmp_path, inverse, threshold, start, end, gain):
    frames = slope_fixture()
    if not inverse:
        frames = (-frames.astype(np.int32)).astype(np.int16)
    F, H, W = frames.shape
    full = np.zeros((F, H + 2, W + 1), np.int16)
    full[:, 1:H + 1, 1:W + 1] = frames
    src = write_measurement(tmp_path / "s.gsd", np.full(full.shape[1:], 700), full,
                            roi=(1, 1, W, H), sampling=0.25, inverse=inverse, spatialRadius=0,
                            waveFilterTime=1, imageGain=gain, waveGain=50)
    rc, out, text, err = rmcalc(tmp_path, src, "-", "slope-maps", f"threshold={threshold}",
                                f"start={start}", f"end={end}")
    assert rc == 0, text + err
    px = slope_tables(frames, inverse, 50, gain, threshold, start, end, 0.25)
    got = (tmp_path / "s-SlopeMap.csv").read_bytes()
    name = got.split(b"\r\n")[0].decode()
    assert got == slope_csv(px, name, start, end, 0.25, threshold)
    if gain == 0 or start == end:
        assert results(out)["pixelsWithValue"] == 0


def slope_ranges(px, F):
    t = [p["t"] for row in px for p in row if p["t"] >= 0]
    rise = [p["rise"] for row in px for p in row if p["t"] >= 0 and p["rise"] >= 1]
    sp = [p["speed"] for row in px for p in row if p["speed"] != 0]
    return dict(time=(max(t, default=-1), min(t, default=F)),
                rise=(max(rise, default=-1), min(rise, default=32767)),
                speed=(max(sp, default=-32768.0), min(sp, default=32767.0)))


@pytest.mark.parametrize("map_,zoom,colour,contours,shape", [
    ("speed", 1, 1, 1, (5, 7)), ("time", 2, 1, 1, (5, 7)), ("rise", 3, 1, 0, (5, 7)),
    ("speed", 3, 0, 1, (5, 7)), ("time", 4, 1, 1, (5, 7)), ("speed", 3, 1, 1, (6, 8)),
    ("rise", 1, 0, 1, (5, 7)), ("speed", 2, 1, 1, (6, 8))])
def test_slope_picture_equals_numpy(tmp_path, map_, zoom, colour, contours, shape):
    frames = slope_fixture()[:, :shape[0], :shape[1]] if shape == (5, 7) else None
    if frames is None:
        frames = np.tile(slope_fixture(), (1, 2, 2))[:, :shape[0], :shape[1]]
    F, H, W = frames.shape
    bg = RNG.integers(-300, 20000, (H, W)).astype(np.int16)
    src = write_measurement(tmp_path / "p.gsd", bg, frames, sampling=0.5, inverse=1,
                            spatialRadius=0, waveFilterTime=1, monitorGain=10, monitorOffset=0)
    colors, table = colour_file(tmp_path)
    pic = tmp_path / "p.bmp"
    rc, out, text, err = rmcalc(tmp_path, src, "-", "slope-maps", "threshold=20", f"map={map_}",
                                f"zoom={zoom}", f"color={colour}", f"contour={contours}",
                                f"colors={colors}", f"picture={pic}")
    assert rc == 0, text + err
    px = slope_tables(frames, 1, 50, 50, 20, 0, F - 1, 0.5)
    rng = slope_ranges(px, F)
    key = {"speed": "speed", "time": "t", "rise": "rise"}[map_]
    values = np.array([[p[key] for p in row] for row in px], float)
    hi, lo = rng[{"speed": "speed", "time": "time", "rise": "rise"}[map_]]
    if map_ == "speed":
        has = lambda v, z: v != 0 and (z == 1 or v >= lo)
    else:
        has = lambda v, z: v >= 0 and (z == 1 or v >= lo)
    want = render(values, bg, hi, lo, zoom, colour, table, 10, has, contours=contours)
    got = read_bmp_rows(pic)
    assert got.shape == (H * zoom, W * zoom, 3)
    np.testing.assert_array_equal(got, want)
    if map_ == "speed" and zoom == 1:
        # The largest value takes index 256 before limiting: the last entry.
        r, c = max(((r, c) for r in range(H) for c in range(W)), key=lambda rc: values[rc])
        assert tuple(got[H - 1 - r, c]) == (table[255] if colour else (0, 0, 0))


def test_slope_usage_and_unwritable_csv(tmp_path):
    frames = slope_fixture()
    src = write_measurement(tmp_path / "u.gsd", np.full(frames.shape[1:], 500), frames, inverse=1)
    for bad in ("threshold=129", "zoom=5", "map=apd"):
        rc, out, text, err = rmcalc(tmp_path, src, "-", "slope-maps", bad)
        assert rc == 2, bad
    path = tmp_path / "none" / "x.csv"
    rc, out, text, err = rmcalc(tmp_path, src, "-", "slope-maps", f"csv={path}")
    assert rc == 1
    assert out["messages"] == ["Error: file cannnot create ! " + str(path)]


# ---- rise times --------------------------------------------------------------

def smoothed(w, invert):
    N = len(w)
    d = -1.0 if invert else 1.0
    e = [0.0] * N
    for m in range(1, N - 1):
        e[m] = (d * w[m + 1] - d * w[m - 1]) * 0.5
    e[0], e[N - 1] = e[1], e[N - 2]
    s = [0.0] * N
    mn = 2147483647.0
    for m in range(2, N - 2):
        s[m] = (e[m - 2] + e[m - 1] + e[m] + e[m + 1] + e[m + 2]) / 5
        mn = min(mn, s[m])
    s[N - 2] = s[N - 1] = s[N - 3]
    s[0] = s[1] = s[2]
    return s, mn


def rise_pixel(w, percent, start, end, invert):
    N = len(w)
    end = min(end, N - 1)
    s, mn = smoothed(w, invert)
    T = percent * mn / 100
    beats, low, open_ = [], 0, False
    for m in range(start + 1, end + 1):
        if s[m] < T:
            low, open_ = m, True
        elif open_:
            beats.append(low)
            open_ = False
    n = len(beats)
    iv = [b - a for a, b in zip(beats, beats[1:])]
    if n <= 2:
        cycle = end - start
    elif n == 3:
        cycle = math.trunc((iv[0] + iv[1] + 0.5) * 0.5)
    else:
        iv = sorted(iv)[1:-1]
        cycle = math.trunc((sum(iv) + 0.5) / (n - 3))
    half = math.trunc(cycle * 0.5)
    L = 1.0 if invert else -1.0
    f10, f90 = [-1] * n, [-1] * n
    for k, b in enumerate(beats):
        a, z = max(b - half, start), min(b + half, end)
        j = next((f for f in range(b, z + 1) if s[f] >= 0), None)
        if j == z:
            continue
        j = z if j is None else j
        i = next((f for f in range(b - 1, a - 1, -1) if s[f] >= 0), None)
        if i == a:
            continue
        i = a if i is None else i
        l10 = w[i] + 0.1 * (w[j] - w[i])
        l90 = w[i] + 0.9 * (w[j] - w[i])
        f10[k] = next((f for f in range(i, b + 1) if L * w[f] >= L * l10), -1)
        f90[k] = next((f for f in range(b, j + 1) if L * w[f] >= L * l90), -1)
    rises = [q - p for p, q in zip(f10, f90) if p >= 0 and q >= 0 and q - p > 0]
    mean = sum(rises) / len(rises) if rises else -1.0
    sd = math.sqrt(sum((r - mean) ** 2 for r in rises) / len(rises)) if rises else -1.0
    return dict(beats=beats, f10=f10, f90=f90, cycle=cycle, rises=rises, mean=mean, sd=sd)


def beat_train(F=300, rises=(8,), first=20, period=50, top=1000):
    """Beats every `period` frames: a linear rise to `top` over the next rise
    length, 10 frames at the top, a linear fall to 0 over 20 frames."""
    w = np.zeros(F)
    for n, b in enumerate(range(first, F, period)):
        r = rises[n % len(rises)]
        for k in range(r + 1):
            if b + k < F:
                w[b + k] = top * k / r
        for k in range(1, 11):
            if b + r + k < F:
                w[b + r + k] = top
        for k in range(1, 21):
            if b + r + 10 + k < F:
                w[b + r + 10 + k] = top * (1 - k / 20)
    return w


def rise_csv(name, dt, start, end, mean, sd):
    def table(a, scale):
        return ["".join("-1," if v == -1 else "%.2f," % (v * scale) for v in row) for row in a]
    out = [name, "sampling time, %.2f(msec)" % dt,
           "start frm, %d, %.2f(msec) " % (start, f32(np.float32(start) * np.float32(dt))),
           "end frm, %d, %.2f(msec) " % (end, f32(np.float32(end) * np.float32(dt)))]
    out += ["TRise Mean(frm)"] + table(mean, 1.0)
    out += ["TRise Standard Deviation(frm)"] + table(sd, 1.0)
    out += ["TRise Mean(msec)"] + table(mean, f32(dt))
    out += ["TRise Standard Deviation(msec)"] + table(sd, f32(dt))
    return ("\r\n".join(out) + "\r\n").encode()


def test_rise_worked_trains():
    """The worked beat trains, and their negation with the flag cleared."""
    for invert, sign in ((True, 1), (False, -1)):
        p = rise_pixel(sign * beat_train(), 50, 0, 299, invert)
        assert p["beats"] == list(range(27, 300, 50))
        assert p["cycle"] == 50
        assert p["f10"] == list(range(21, 300, 50)) and p["f90"] == list(range(28, 300, 50))
        assert p["rises"] == [7] * 6 and (p["mean"], p["sd"]) == (7.0, 0.0)
        q = rise_pixel(sign * beat_train(rises=(4, 8)), 50, 0, 299, invert)
        assert q["rises"][:2] == [3, 7] and "%.2f %.2f" % (q["mean"], q["sd"]) == "5.00 2.00"


def rise_fixture(F=300):
    H, W = 4, 5
    frames = np.zeros((F, H, W), np.int16)
    for r in range(H):
        for c in range(W):
            rises = ((4, 8), (8,), (6,), (5, 9, 7))[(r + c) % 4]
            frames[:, r, c] = np.round(beat_train(F, rises, 20 + c, 50, 900 + 40 * r)
                                       + RNG.normal(0, 2, F))
    frames[:, 0, 4] = 0                          # flat: not valid
    # One beat: the whole range is its cycle; a beat in a run still open at the end.
    frames[:, 3, 0] = np.round(200 + beat_train(F, (6,), 250, 200))
    frames[:, 2, 2] = np.round(200 + beat_train(F, (6,), 280, 200))
    return frames


@pytest.mark.parametrize("invert,percent,start,end,zoom,map_,colour,radius,limits", [
    (1, 50, 0, 299, 1, "mean", 1, 0, None), (0, 50, 0, 299, 2, "sd", 1, 0, None),
    (1, 30, 10, 290, 3, "mean", 0, 0, None), (1, 50, 0, 299, 4, "mean", 1, 0, (8.0, 5.5)),
    (1, 50, 0, 299, 1, "mean", 1, 1, (7.5, 5.0)), (1, 70, 0, 299, 3, "sd", 1, 0, None),
    (1, 50, 0, 299, 2, "mean", 1, 0, (6.0, 6.0))])
def test_rise_csv_and_picture_equal_python(tmp_path, invert, percent, start, end, zoom, map_,
                                           colour, radius, limits):
    frames = rise_fixture()
    if not invert:
        frames = (-frames.astype(np.int32)).astype(np.int16)
    F, H, W = frames.shape
    bg = RNG.integers(-300, 20000, (H, W)).astype(np.int16)
    # The valid flags come from frame cursor 1 (frame 30: every beat pixel is high).
    src = write_measurement(tmp_path / "t.gsd", bg, frames, sampling=0.5, inverse=invert,
                            spatialRadius=radius, circle=0, waveFilterTime=1, filterMode=1,
                            imageGain=50, imageOffset=0, displayBase=0, threshold=20,
                            pseudoColor=0, frameCursors=[30] + [-1] * 7, monitorGain=10,
                            monitorOffset=0)
    colors, table = colour_file(tmp_path)
    pic = tmp_path / "t.bmp"
    args = [f"percent={percent}", f"start={start}", f"end={end}", f"zoom={zoom}", f"map={map_}",
            f"color={colour}", f"colors={colors}", f"picture={pic}"]
    if limits:
        args += [f"upper={limits[0]}", f"lower={limits[1]}"]
    rc, out, text, err = rmcalc(tmp_path, src, "-", "rise-times", *args)
    assert rc == 0, text + err
    sign = 1 if invert else -1
    valid = np.zeros((H, W), bool)
    for r in range(H):
        for c in range(W):
            q = np.float32(sign * 50 * int(frames[30, r, c])) / np.float32(32.0)
            valid[r, c] = math.trunc(float(q)) >= 20
    # Waves are the samples; with a radius the wave point is pulled in from the edge.
    mean = np.full((H, W), -1.0)
    sd = np.full((H, W), -1.0)
    rises = []
    for r in range(H):
        for c in range(W):
            if not valid[r, c]:
                continue
            if radius:
                rr, cc = min(max(r, radius), H - 1 - radius), min(max(c, radius), W - 1 - radius)
                w = frames[:, rr - 1:rr + 2, cc - 1:cc + 2].astype(float).mean(axis=(1, 2))
            else:
                w = frames[:, r, c].astype(float)
            p = rise_pixel(list(w), percent, start, end, bool(invert))
            mean[r, c], sd[r, c] = p["mean"], p["sd"]
            rises += p["rises"]
    if radius == 0:
        got = (tmp_path / "t-TRiseMap.csv").read_bytes()
        name = got.split(b"\r\n")[0].decode()
        assert got == rise_csv(name, 0.5, start, end, mean, sd)
        res = results(out)
        assert (res["smallest"], res["largest"]) == (min(rises), max(rises))
        assert res["validPixels"] == valid.sum()
        assert res["meanUpper"] == mean.max()
        assert res["meanLower"] == mean[mean > 0].min()
        assert res["sdUpper"] == sd.max() and res["sdLower"] == sd[sd >= 0].min()
    lines = (tmp_path / "t-TRiseMap.csv").read_bytes().split(b"\r\n")
    assert [len(lines)] == [4 + 4 * (H + 1) + 1]
    assert lines[5 + 0].split(b",")[4] == b"-1" and lines[5 + 3 * (H + 1)].split(b",")[4] == b"-1"
    res = results(out)
    values = mean if map_ == "mean" else sd
    if limits:
        hi, lo = limits
    else:
        hi, lo = (res["meanUpper"], res["meanLower"]) if map_ == "mean" else (res["sdUpper"],
                                                                          res["sdLower"])
    if radius == 0:
        ok1 = lambda r, x, y: valid[r, x]
        want = render(values, bg, hi, lo, zoom, colour, table, 10,
                      lambda v, z: (v != -1) if z == 1 else not (v < 0 or v < lo), ok1)
        np.testing.assert_array_equal(read_bmp_rows(pic), want)
    else:
        # A border of the radius stays background at zoom 1.
        got = read_bmp_rows(pic)
        for y in range(H):
            for x in range(W):
                inner = radius <= y <= H - radius - 1 and radius <= x <= W - radius - 1
                if not inner:
                    assert tuple(got[y, x]) == (grey(bg[H - 1 - y, x], 10, 0),) * 3


def test_rise_usage_and_unwritable_csv(tmp_path):
    frames = rise_fixture()
    src = write_measurement(tmp_path / "u.gsd", np.full(frames.shape[1:], 500), frames, inverse=1)
    for bad in ("percent=0", "percent=101", "zoom=0", "map=slope"):
        rc, out, text, err = rmcalc(tmp_path, src, "-", "rise-times", bad)
        assert rc == 2, bad
    path = tmp_path / "none" / "x.csv"
    rc, out, text, err = rmcalc(tmp_path, src, "-", "rise-times", f"csv={path}")
    assert rc == 1
    assert out["messages"] == ["Error[DLG(APD2) 0644]: file open error! " + str(path)]
