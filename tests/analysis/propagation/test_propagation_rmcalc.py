"""The propagation operations of rmcalc on recordings written with the
independent .gsd writer, against numpy re-implementations: the conduction
velocity CSV (activation frames, vectors) and the decay time-constant CSV
with its map picture."""

import math
import pathlib
import struct

import numpy as np
import pytest

from rmcalc_runner import rmcalc, write_measurement

RNG = np.random.default_rng(29)
PI = 3.1415926535


# ---- conduction velocity -------------------------------------------------

def trunc_f(q):
    """The checked conversion: NaN 0, beyond int32 its nearer end."""
    q = float(q)
    if q != q:
        return 0
    if not q > -2147483648.0:
        return -2147483648
    if not q < 2147483648.0:
        return 2147483647
    return math.trunc(q)


def activation_tables(frames, roi, start, end, inverse, gain, offset, base, threshold, mode,
                      averaging=1.0, scale=1):
    x0, y0, W, H = roi
    F = frames.shape[0]
    end = min(end, F - 1)
    s = 1 if inverse else -1
    peak = np.zeros((H, W), np.int64)
    half = np.zeros((H, W), np.int64)
    act = np.zeros((H, W), np.int64)
    for r in range(H):
        for c in range(W):
            raw = frames[:, y0 + r, x0 + c].astype(np.int64)
            v = (s * raw).astype(np.int16).astype(np.int64)  # 16-bit sign: -32768 stays
            if start <= end:
                seg = v[start:end + 1]
                peak[r, c] = start + int(np.argmax(seg))
                level = seg.min() + (seg.max() - seg.min()) // 2
                above = np.nonzero(seg > level)[0]
                half[r, c] = start + int(above[0]) if len(above) else 0
            a = int(raw[peak[r, c]])
            g = gain if inverse else -gain
            divisor = np.float32(averaging) * np.float32(32.0) * np.float32(scale)
            with np.errstate(divide="ignore", invalid="ignore"):
                q = np.float32((a + offset) * g) / divisor
            d = trunc_f(q) + base  # the exact sum, kept in 16 bits
            d = ((d + 32768) % 65536) - 32768
            if d < threshold + base - 1:
                act[r, c] = -1
            else:
                act[r, c] = half[r, c] if mode == 1 else peak[r, c]
    return peak, half, act


def vectors(act, limit):
    H, W = act.shape
    speed = np.zeros((H, W))
    angle = np.zeros((H, W))
    r2 = math.sqrt(2.0)

    def diff(a, b):
        if a < 0 or b < 0:
            return 0
        d = a - b
        return 0 if d < -limit or d > limit else d

    def comp(dist, d):
        return 0.0 if d == 0 else float(math.trunc(dist / d))

    for i in range(1, H - 1):
        for j in range(1, W - 1):
            if act[i, j] == -1:
                speed[i, j], angle[i, j] = 0, 999
                continue
            vx = comp(2.0, diff(act[i, j + 1], act[i, j - 1]))
            vy = comp(2.0, diff(act[i - 1, j], act[i + 1, j]))
            vr = comp(2 * r2, diff(act[i - 1, j + 1], act[i + 1, j - 1]))
            vf = comp(2 * r2, diff(act[i + 1, j + 1], act[i - 1, j - 1]))
            X = vx + vr / r2 + vf / r2
            Y = vy + vr / r2 - vf / r2
            sp = math.sqrt(X * X + Y * Y)
            an = 999.0
            if sp != 0:
                an = math.asin(Y / sp) * 180.0 / PI
                if X < 0:
                    an = 180.0 - an if Y >= 0 else -180.0 - an
            speed[i, j], angle[i, j] = sp, an
    return speed, angle


def cv_csv(peak, act, speed, angle, sampling):
    H, W = act.shape
    out = ["(%d x %d), samplingTime=%.2f ms" % (W, H, sampling), "Frame No."]
    for r in range(H):
        out.append(",".join("%d" % (-1 if act[r, c] == -1 else peak[r, c]) for c in range(W)))
    for title, table in (("magnitude of the vector", speed), ("sense of the vector", angle)):
        out.append(title)
        if W > 2 and H > 2:
            for r in range(1, H - 1):
                out.append("".join(",%.2f" % (-1.0 if act[r, c] == -1 else table[r, c])
                                   for c in range(1, W - 1)))
    return ("\r\n".join(out) + "\r\n").encode()


def cv_fixture():
    """5 x 4 ROI at (1, 1) of a 7 x 6 image; a wave moving right and down with
    a slow row, a weak pixel, a late pixel and a plateau."""
    F, H, W = 14, 6, 7
    frames = np.full((F, H, W), -300, np.int16)
    for r in range(4):
        for c in range(5):
            t0 = 2 + c + (r % 2)
            amp = 1000 + 37 * c
            k = np.arange(F)
            frames[:, 1 + r, 1 + c] = np.where(k == t0, amp, np.where(k == t0 - 1, amp * 2 // 3, 0))
    frames[:, 2, 3] = 10 * (np.arange(F) == 4)       # weak: below the threshold
    frames[:, 3, 2] = 900 * (np.arange(F) >= 11)     # late plateau: first of equal maxima
    frames[:, 4, 4] = -32768 * (np.arange(F) == 6)   # the 16-bit sign of -32768
    return frames


@pytest.mark.parametrize("mode,limit,inverse,start,end,threshold", [
    (0, 100, 1, 0, 13, 20), (1, 100, 1, 0, 13, 20), (0, 1, 1, 1, 12, 20),
    (0, 0, 1, 0, 13, 20), (1, 100, 0, 0, 13, 1), (0, 100, 1, 9, 3, 20)])
def test_conduction_velocity_csv_equals_numpy(tmp_path, mode, limit, inverse, start, end,
                                              threshold):
    frames = cv_fixture()
    if not inverse:
        frames = (-frames.astype(np.int32)).astype(np.int16)
    src = write_measurement(tmp_path / "cv.gsd", np.full(frames.shape[1:], 500), frames,
                            roi=(1, 1, 5, 4), sampling=0.25, inverse=inverse, imageGain=50,
                            imageOffset=0, displayBase=0, threshold=threshold)
    args = [f"mode={mode}", f"limit={limit}", f"start={start}", f"end={end}"]
    rc, out, text, err = rmcalc(tmp_path, src, "-", "conduction-velocity", *args)
    assert rc == 0, text + err
    peak, half, act = activation_tables(frames, (1, 1, 5, 4), start, end, inverse, 50, 0, 0,
                                        threshold, mode)
    speed, angle = vectors(act, limit)
    got = (tmp_path / "cv-ConductionVelocity.csv").read_bytes()
    assert got == cv_csv(peak, act, speed, angle, 0.25)
    res = out["steps"][0]["results"] if "steps" in out else out["results"][0]
    inner = act[1:-1, 1:-1] != -1
    want_max = speed[1:-1, 1:-1][inner].max() if inner.any() else 0.0
    assert res["maxSpeed"] == pytest.approx(want_max, abs=1e-12)


def test_conduction_velocity_plane_wave_and_refusals(tmp_path):
    F, H, W = 12, 4, 5
    k = np.arange(F)[:, None, None]
    frames = np.broadcast_to(np.where(k == 2 + np.arange(W)[None, None, :], 800, 0),
                             (F, H, W)).astype(np.int16)
    src = write_measurement(tmp_path / "p.gsd", np.full((H, W), 500), frames, inverse=1)
    csv = tmp_path / "out.csv"
    rc, out, text, err = rmcalc(tmp_path, src, "-", "conduction-velocity", f"csv={csv}")
    assert rc == 0, text + err
    lines = csv.read_bytes().split(b"\r\n")
    assert lines[2] == b"2,3,4,5,6"
    assert lines[7] == b",2.41,2.41,2.41" and lines[10] == b",0.00,0.00,0.00"
    rc, out, text, err = rmcalc(tmp_path, src, "-", "conduction-velocity", "mode=2")
    assert rc == 2
    rc, out, text, err = rmcalc(tmp_path, src, "-", "conduction-velocity",
                                f"csv={tmp_path / 'no' / 'such' / 'x.csv'}")
    assert rc == 1
    assert out["messages"] == ["Error[DLG 580]: File can not create!\n " +
                               str(tmp_path / "no" / "such" / "x.csv")]


@pytest.mark.parametrize("averaging,scale", [(1e-30, 1), (1.0, 0)])
@pytest.mark.parametrize("threshold", [0, 20])
def test_conduction_velocity_of_levels_beyond_int32(tmp_path, averaging, scale, threshold):
    """A tiny averaging or a value scale of 0 saturates the level's quotient at
    the end of int32; the base is added to it in 64 bits and the sum kept in 16
    bits, with no overflow (a sanitizer build reports none) and no message."""
    frames = cv_fixture()
    src = write_measurement(tmp_path / "cv.gsd", np.full(frames.shape[1:], 500), frames,
                            roi=(1, 1, 5, 4), sampling=0.25, inverse=1, imageGain=50,
                            imageOffset=0, displayBase=128, threshold=threshold,
                            geometry_fields={"averaging": averaging, "valueScale": scale})
    rc, out, text, err = rmcalc(tmp_path, src, "-", "conduction-velocity", "mode=0",
                                "limit=100", "start=0", "end=13")
    assert rc == 0, text + err
    assert "runtime error" not in err, err
    assert out["messages"] == []
    peak, half, act = activation_tables(frames, (1, 1, 5, 4), 0, 13, 1, 50, 0, 128, threshold,
                                        0, averaging, scale)
    # A level that saturated upwards keeps 127 (2^31 - 1 + 128 in 16 bits),
    # one that saturated downwards 128: only the threshold 0 lets them pass.
    assert (act != -1).any() == (threshold == 0)
    speed, angle = vectors(act, 100)
    assert (tmp_path / "cv-ConductionVelocity.csv").read_bytes() == cv_csv(peak, act, speed, angle,
                                                                          0.25)


# ---- decay time constants ------------------------------------------------

def time_constants(frames, start, end, inverse, G, threshold, image_gain, dt):
    """(3, H, W) tables from the wave values (= the samples here)."""
    F, H, W = frames.shape
    s = 1 if inverse else -1
    tq = math.trunc(threshold * G / image_gain)
    tau = np.full((3, H, W), -1.0)
    span = np.float32(end - start) * np.float32(dt)
    for r in range(H):
        for c in range(W):
            v = s * frames[:, r, c].astype(float)
            seg = v[start:min(end, F)]
            m = max(0.0, seg.max()) if len(seg) else 0.0
            hits = np.nonzero(seg == m)[0]
            p = start + int(hits[-1]) if len(hits) else start
            if tq >= G * m / 32:
                continue
            for n in (1, 2, 3):
                if p + n >= F or m <= 0:
                    continue
                ratio = v[p + n] / m
                if ratio <= 0:
                    continue
                lg = math.log(ratio)  # the C library's logarithm, as the tool uses
                t = float(np.float32(-n) * np.float32(dt)) / lg if lg else -math.inf
                tau[n - 1, r, c] = -1.0 if t > span else t
    return tau


def grey(b, monitor_gain, monitor_offset, scale=1):
    q = math.trunc((int(b) + monitor_offset) * monitor_gain / (scale * 64.0))
    g = int(q / 10)
    return 255 if g > 254 else max(g, 0)


def render(tau, mx, mn, bg, z, colour, table, mg):
    """The map picture, rows bottom-up (as stored), BGR."""
    H, W = tau.shape
    tau = np.where(np.isfinite(tau), tau, -1.0)
    step = (mx - mn) * 0.00390625
    out = np.zeros((z * H, z * W, 3), np.uint8)

    def colour_of(v):
        with np.errstate(divide="ignore", invalid="ignore"):
            q = (v - mn) / step
        k = 0 if math.isnan(q) else (255 if q >= 2 ** 31 else (0 if q <= -2 ** 31 else math.trunc(q)))
        k = min(max(k, 0), 255)
        return table[k] if colour else (255 - k,) * 3

    for Y in range(z * H):
        for X in range(z * W):
            if z == 1:
                v, b = tau[Y, X], bg[Y, X]
                px = (grey(b, mg, 0),) * 3 if v == 0 else colour_of(v)
            else:
                c0, r0 = X // z, Y // z
                if c0 + 1 <= W - 1 and r0 + 1 <= H - 1:
                    fx, fy = (X % z) / z, (Y % z) / z
                    w = ((1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy)
                    pick = lambda a: (w[0] * a[r0, c0] + w[1] * a[r0, c0 + 1]
                                      + w[2] * a[r0 + 1, c0] + w[3] * a[r0 + 1, c0 + 1])
                    v, b = pick(tau), pick(bg.astype(float))
                else:
                    c = min(W - 1, (2 * X + z) // (2 * z))
                    r = min(H - 1, (2 * Y + z) // (2 * z))
                    v, b = tau[r, c], float(bg[r, c])
                px = (grey(math.trunc(b), mg, 0),) * 3 if (v == 0 or v < mn) else colour_of(v)
            out[z * H - 1 - Y, X] = px
    return out


def read_bmp(path):
    data = pathlib.Path(path).read_bytes()
    off = int.from_bytes(data[10:14], "little")
    w = int.from_bytes(data[18:22], "little", signed=True)
    h = int.from_bytes(data[22:26], "little", signed=True)
    stride = (w * 3 + 3) & ~3
    return np.stack([np.frombuffer(data[off + r * stride: off + r * stride + 3 * w],
                                   np.uint8).reshape(w, 3) for r in range(h)])


def decay_fixture():
    F, H, W = 30, 4, 6
    k = np.arange(F)[:, None, None]
    p = 4 + (np.arange(H)[:, None] + np.arange(W)[None, :]) % 3
    tau = 0.8 + 0.35 * np.arange(W)[None, :] + 0.2 * np.arange(H)[:, None]
    amp = 12000 + 1500 * np.arange(W)[None, :]
    v = np.where(k >= p, amp * np.exp(-(k - p) * 0.5 / tau), 0.3 * amp * (k == p - 1))
    frames = np.round(v + RNG.normal(0, 3, v.shape)).astype(np.int16)
    frames[:, 0, 0] = 0                               # no valid signal
    frames[:, 1, 2] = np.where(k[:, 0, 0] == 5, 9000, 0)   # values after the peak 0: -1
    frames[:, 2, 1] = np.where(k[:, 0, 0] >= 5, 9000, 0)   # plateau to the end: ratio 1
    frames[:, 3, 5] = np.round(30000 * np.exp(-np.maximum(k[:, 0, 0] - 3, 0) * 0.5 / 2.0)
                               ) * (k[:, 0, 0] >= 3)  # tau 2 ms exactly
    return frames


@pytest.mark.parametrize("offset,zoom,colour,inverse", [
    (2, 1, 1, 1), (1, 2, 1, 1), (3, 3, 0, 1), (2, 4, 1, 0), (2, 3, 1, 1)])
def test_time_constants_csv_and_picture_equal_numpy(tmp_path, offset, zoom, colour, inverse):
    frames = decay_fixture()
    if not inverse:
        frames = (-frames.astype(np.int32)).astype(np.int16)
    F, H, W = frames.shape
    bg = RNG.integers(-200, 16000, (H, W)).astype(np.int16)
    src = write_measurement(tmp_path / "t.gsd", bg, frames, sampling=0.5, inverse=inverse,
                            waveFilterTime=1, spatialRadius=0, imageOffset=0, imageGain=50,
                            waveGain=50, threshold=20, monitorGain=10, monitorOffset=0,
                            startFrame=0)
    colors = tmp_path / "map.csv"
    table = [(i, (5 * i) % 256, 255 - i) for i in range(256)]  # r, g, b
    colors.write_text("".join(f"{r},{g},{b}\r\n" for r, g, b in table))
    pic = tmp_path / "t.bmp"
    rc, out, text, err = rmcalc(tmp_path, src, "-", "time-constants", f"offset={offset}",
                                f"zoom={zoom}", f"color={colour}", f"colors={colors}",
                                f"picture={pic}")
    assert rc == 0, text + err
    tau = time_constants(frames, 0, F - 1, inverse, 50, 20, 50, 0.5)
    t = tau[offset - 1]
    want_csv = "".join("".join("%.3f," % v for v in row) + "\r\n" for row in t).encode()
    assert (tmp_path / "t-TimeConstMap.csv").read_bytes() == want_csv
    pos = t[t > 0]
    mx, mn = (pos.max(), pos.min()) if len(pos) else (0.0, 65535.0)
    res = out["steps"][0]["results"] if "steps" in out else out["results"][0]
    assert res["max"] == mx and res["min"] == mn
    bgr = [(b, g, r) for r, g, b in table]
    np.testing.assert_array_equal(read_bmp(pic), render(t, mx, mn, bg, zoom, colour, bgr, 10))
    # The known cases: tau 2 ms three times, -1 without signal and after a zero, ratio 1.
    if inverse:
        assert want_csv.split(b"\r\n")[3].split(b",")[5] == b"2.000"
        assert t[0, 0] == -1 and tau[0, 2, 1] == -math.inf and tau[0, 1, 2] == -1
        for n in range(3):
            assert "%.3f" % tau[n, 3, 5] == "2.000"


def test_time_constants_usage_and_unwritable_csv(tmp_path):
    frames = decay_fixture()
    src = write_measurement(tmp_path / "u.gsd", np.full(frames.shape[1:], 500), frames, inverse=1)
    for bad in ("offset=4", "zoom=0", "offset=x"):
        rc, out, text, err = rmcalc(tmp_path, src, "-", "time-constants", bad)
        assert rc == 2, bad
    rc, out, text, err = rmcalc(tmp_path, src, "-", "time-constants",
                                f"csv={tmp_path / 'missing' / 'x.csv'}")
    assert rc == 1
    assert out["messages"] == ["ERROR: cannot create file! (%s) " % (tmp_path / "missing" / "x.csv")]


# ---- timing map ----------------------------------------------------------

def ipart(c):
    t = math.trunc(c)
    return t if c > 0 else t - 1


def timing_picture(frames, bg, roi, start, end, N, table, count, inverse, gain, offset,
                   threshold, pseudo, mg, mo):
    """The 400 x 400 picture, top row first, BGR; table entries (r, g, b)."""
    x0, y0, W, H = roi
    s = np.float32(4.0) if W <= 100 and H <= 100 else min(np.float32(400.0) / np.float32(W),
                                                          np.float32(400.0) / np.float32(H))

    def axis(n):
        out = []
        for p in range(400):
            c = np.float32(p - 200) / s
            f = ipart(float(c))
            out.append((-(n // 2) <= f < n // 2 - 1, f + n // 2, float(c - np.float32(f))))
        return out

    xs, ys = axis(W), axis(H)

    def interp(copy, sx, sy):
        rx, ry = sx[2], sy[2]
        r, c = sy[1], sx[1]
        v = ((1 - rx) * (1 - ry) * float(copy[r, c]) + rx * (1 - ry) * float(copy[r, c + 1])
             + (1 - rx) * ry * float(copy[r + 1, c]) + rx * ry * float(copy[r + 1, c + 1]))
        return math.trunc(v)

    pic = np.full((400, 400, 3), 255, np.uint8)
    copy = bg[y0:y0 + H, x0:x0 + W]
    for y in range(400):
        for x in range(400):
            if xs[x][0] and ys[y][0]:
                b = ((interp(copy, xs[x], ys[y]) + 32768) % 65536) - 32768
                pic[y, x] = grey(b, mg, mo)
    step = max((end - start) // N, 1)
    cstep = count // N
    sign = 1 if inverse else -1
    level = math.trunc(((1 if pseudo else 0) + 10 * threshold) / 10)
    k = 0
    indices = []
    while start + k * step <= end:
        f = start + k * step
        copy = frames[f, y0:y0 + H, x0:x0 + W]
        mask = np.zeros((400, 400), np.uint8)
        for y in range(400):
            for x in range(400):
                if xs[x][0] and ys[y][0]:
                    v = interp(copy, xs[x], ys[y])
                    q = np.float32(sign * gain) * np.float32(v + offset) / np.float32(32.0)
                    mask[y, x] = 1 if math.trunc(float(q)) >= level else 0
        if mask.any():
            ci = min(k * cstep, count - 1)
            indices.append(ci)
            r, g, b = table[ci]
            edge = np.zeros((400, 400), bool)
            edge[1:399, 1:399] = ((mask[1:399, 2:400] != mask[2:400, 1:399])
                                  | (mask[1:399, 1:399] != mask[2:400, 2:400]))
            pic[edge] = (b, g, r)
        k += 1
    return pic, indices


@pytest.mark.parametrize("roi,N,inverse,colors", [
    ((2, 1, 10, 10), 5, 1, None), ((0, 0, 24, 20), 7, 0, "file"), ((1, 2, 128, 64), 5, 1, None)])
def test_timing_map_bmp_equals_numpy(tmp_path, roi, N, inverse, colors):
    x0, y0, W, H = roi
    IW, IH, F = x0 + W + 3, y0 + H + 2, 41
    yy, xx = np.mgrid[0:IH, 0:IW]
    dist = np.hypot(xx - (x0 + W / 3), yy - (y0 + H / 2))  # a circular wave
    k = np.arange(F)[:, None, None]
    frames = np.where(dist[None] * 30 / max(W, H) < k, 400, -50).astype(np.int16)
    if not inverse:
        frames = -frames
    bg = RNG.integers(0, 12000, (IH, IW)).astype(np.int16)
    table = [(8 * i + 15, 0, 0) for i in range(31)]
    count = 30
    args = []
    if colors:
        table = [(i * 7 % 256, 255 - i, i) for i in range(40)]
        count = 40
        path = tmp_path / "tm.csv"
        path.write_bytes(b"".join(b"%d,%d,%d\r\n" % t for t in table))
        args.append(f"colors={path}")
    src = write_measurement(tmp_path / "w.gsd", bg, frames, roi=roi, sampling=0.5,
                            inverse=inverse, filterMode=1, imageGain=32, imageOffset=0,
                            threshold=5, pseudoColor=1, monitorGain=10, monitorOffset=0,
                            startFrame=0)
    rc, out, text, err = rmcalc(tmp_path, src, "-", "timing-map", f"lines={N}", *args)
    assert rc == 0, text + err
    data = (tmp_path / "w-TimeMap.bmp").read_bytes()
    assert len(data) == 480054
    assert struct.unpack("<2sIHHIIiiHHIIiiII", data[:54]) == (
        b"BM", 480054, 0, 0, 54, 40, 400, 400, 1, 24, 0, 480000, 0, 0, 0, 0)
    got = np.frombuffer(data[54:], np.uint8).reshape(400, 400, 3)[::-1]
    want, indices = timing_picture(frames, bg, roi, 0, F - 1, N, table, count, inverse, 32, 0,
                                   5, 1, 10, 0)
    np.testing.assert_array_equal(got, want)
    res = out["steps"][0]["results"] if "steps" in out else out["results"][0]
    assert res["colorIndices"] == indices
    assert res["scale"] == (3.125 if W == 128 else 4.0)
