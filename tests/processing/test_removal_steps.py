"""Drift, bleaching, vibration and pixel-ratio removal through rmcalc, against
numpy/Python oracles written from the documented rules (the least squares in
plain Python floats, operation for operation). The region of interest lies
inside the frame; everything outside it must stay as it was."""
import math
import struct

import numpy as np
import pytest

from rmcalc_runner import raw_frames, rmcalc, write_measurement

W, H, F = 9, 7, 24
ROI = (2, 1, 5, 4)  # x, y, w, h


def low16(a):
    return (np.asarray(a, dtype=np.int64) & 0xFFFF).astype(np.uint16).view(np.int16)


def roi_of(a):
    x, y, w, h = ROI
    return a[..., y:y + h, x:x + w]


def c_div(a, b):
    """Integer division truncating toward zero."""
    q = abs(a) // abs(b)
    return -q if (a < 0) != (b < 0) else q


# ---- least squares, exactly as documented ------------------------------------

def solve_gauss_jordan(a, n, m, limit):
    for i in range(n):
        pivot, largest = i, 0.0
        for r in range(i, n):
            if abs(a[r][i]) > largest:
                largest, pivot = abs(a[r][i]), r
        if limit > largest:
            return 1
        for c in range(i, n + m):
            a[pivot][c], a[i][c] = a[i][c], a[pivot][c]
        inv = 1.0 / a[i][i]
        for c in range(i + 1, n + m):
            a[i][c] *= inv
        for k in range(n):
            if k != i:
                f = a[k][i]
                for c in range(i + 1, n + m):
                    a[k][c] -= f * a[i][c]
    return 0


def fit_polynomial(d, ys):
    n = d + 1
    a = [[0.0] * (n + 1) for _ in range(n)]
    for i, y in enumerate(ys):
        p = [0.0] * n
        p[d] = 1.0
        for k in range(d - 1, -1, -1):
            p[k] = p[k + 1] * float(i)
        for r in range(n):
            for c in range(n):
                a[r][c] += p[r] * p[c]
            a[r][n] += p[r] * float(y)
    if solve_gauss_jordan(a, n, 1, 1e-10):
        return None
    return [a[k][n] for k in range(n)]


def polynomial(c, d, x):
    powers = [1.0]
    for _ in range(d):
        powers.append(powers[-1] * float(x))
    s = 0.0
    for k in range(d + 1):
        s += c[k] * powers[d - k]
    return s


def drift_line_refit(d, values):
    c = fit_polynomial(d, values)
    if c is None:
        return list(values)
    return [int(math.trunc(polynomial(c, d, i))) for i in range(len(values))]


def to_raw(v, sign, gain, averaging=1.0, scale=1, offset=0):
    f = np.float32(v) * np.float32(32) * np.float32(averaging) * np.float32(scale) / np.float32(sign * gain)
    return int(low16(int(np.trunc(f)))) - offset


def window_start(v, n):
    return n - 11 if v + 5 > n - 1 or v + 9 > n - 1 else v


def apply_drift(fr, line, baseline, degree):
    """fr: (F, h, w) region frames, line: raw line per frame."""
    out = fr.astype(np.int64).copy()
    L = np.asarray(line, dtype=np.int64)
    n = len(fr)
    if baseline == 0:
        return low16(out - L[:, None, None])
    V = window_start(baseline, n)
    dL = c_div(int(L[V:V + 10].sum()), 10) - c_div(int(L[:10].sum()), 10)
    for yy in range(fr.shape[1]):
        for xx in range(fr.shape[2]):
            p = out[:, yy, xx]
            if dL == 0:
                continue
            Y = (c_div(int(p[V:V + 10].sum()), 10) - c_div(int(p[:10].sum()), 10)) / dL
            if Y < 1.3:
                out[:, yy, xx] = p - np.array([int(math.trunc(l * Y)) for l in L])
            else:
                M = drift_line_refit(degree, [int(math.trunc(l * Y)) for l in L])
                out[:, yy, xx] = p - np.array(M)
    return low16(out)


def run(tmp_path, bg, fr, *step, roi=ROI, threads=None, **info):
    path = write_measurement(tmp_path / "m.gsd", bg, fr, roi=roi, **info)
    opts = ["--threads", threads] if threads else []
    rc, out, _, err = rmcalc(tmp_path, *opts, "--raw-out", tmp_path / "raw", path, "-", *step)
    return rc, out, err, (raw_frames(tmp_path / "raw", fr.shape) if rc == 0 else None)


def expect_region(fr, region_result):
    want = fr.copy()
    x, y, w, h = ROI
    want[:, y:y + h, x:x + w] = region_result
    return want


@pytest.fixture(scope="module")
def data():
    rng = np.random.default_rng(21)
    bg = rng.integers(100, 4000, size=(H, W), dtype=np.int16)
    # A drifting ramp with noise: per-pixel factors spread around 1.3.
    t = np.arange(F)[:, None, None]
    gain = rng.uniform(0.2, 3.0, size=(1, H, W))
    fr = (1000 + gain * 40 * t + rng.integers(-30, 30, size=(F, H, W))).astype(np.int16)
    return bg, fr


# ---- least squares -----------------------------------------------------------

def test_polyfit_documented_cases(tmp_path):
    rc, out, _, err = rmcalc(tmp_path, "-", "-", "polyfit", "degree=1", "y=1,3,5")
    assert rc == 0, err
    c = [float(v) for v in out["steps"][0]["results"]["coefficients"]]
    assert c == pytest.approx([2.0, 1.0], abs=1e-12)
    rc, out, _, _ = rmcalc(tmp_path, "-", "-", "polyfit", "degree=2", "y=")
    assert rc == 1 and out["steps"][0]["results"]["coefficients"] is None
    assert rmcalc(tmp_path, "-", "-", "polyfit", "degree=0", "y=1,2")[0] == 2


def test_polyfit_degree_six_over_2048_frames_is_the_documented_algorithm(tmp_path):
    rng = np.random.default_rng(5)
    y = [int(v) for v in 300 * np.sin(np.arange(2048) / 300.0) + rng.integers(-50, 50, 2048)]
    rc, out, _, err = rmcalc(tmp_path, "-", "-", "polyfit", "degree=6", "y=" + ",".join(map(str, y)))
    want = fit_polynomial(6, y)
    if want is None:
        assert rc == 1
    else:
        assert rc == 0, err
        assert [float(v) for v in out["steps"][0]["results"]["coefficients"]] == want


# ---- drift -------------------------------------------------------------------

def write_line(path, line):
    np.asarray(line, dtype="<i4").tofile(path)
    return path


@pytest.mark.parametrize("baseline,degree", [(0, 2), (8, 2), (30, 3), (12, 6)])
def test_drift_line_removal_matches_the_oracle(tmp_path, data, baseline, degree):
    bg, fr = data
    line = [int(v) for v in 25 * np.arange(F) + 0.5 * np.arange(F) ** 2 + 7]
    rc, out, err, got = run(tmp_path, bg, fr, "drift-remove", f"degree={degree}",
                            "line=" + str(write_line(tmp_path / "l.raw", line)), f"baseline={baseline}")
    assert rc == 0, err
    assert out["history"][-1]["type"] == 9
    np.testing.assert_array_equal(got, expect_region(fr, apply_drift(roi_of(fr), line, baseline, degree)))


def test_stored_coefficients_convert_with_the_measurement_gain(tmp_path, data):
    bg, fr = data
    coeffs = [0.01, -0.5, 3.25, 40.0]  # display units, degree 3
    rc, out, err, got = run(tmp_path, bg, fr, "drift-remove", "degree=3", "coeffs=" + ",".join(map(str, coeffs)),
                            "baseline=0", waveGain=40, inverse=1, imageOffset=3)
    assert rc == 0, err
    line = [to_raw(int(math.trunc(polynomial(coeffs, 3, f))), 1, 40, offset=3) for f in range(F)]
    np.testing.assert_array_equal(got, expect_region(fr, apply_drift(roi_of(fr), line, 0, 3)))


def one_pixel(values):
    return np.asarray(values, dtype=np.int16).reshape(-1, 1, 1)


@pytest.mark.parametrize("window_gain,refit", [(13, True), (12.999, False), (-5, False), (0, None)])
def test_per_pixel_factor_paths(tmp_path, window_gain, refit):
    # Line: 0 over frames 0..9, 10000 over the window at 12: dL = 10000; the
    # pixel rises by 10000 * factor / 10 there, so Y is the factor / 10.
    n = 24
    line = [0] * 12 + [10000] * 12
    pixel = [0] * 12 + [int(round(window_gain * 1000))] * 12
    fr = one_pixel(pixel)
    path = write_measurement(tmp_path / "p.gsd", np.zeros((1, 1), np.int16), fr)
    rc, out, _, err = rmcalc(tmp_path, "--raw-out", tmp_path / "raw", path, "-", "drift-remove",
                             "degree=1", "line=" + str(write_line(tmp_path / "l.raw", line)), "baseline=12")
    assert rc == 0, err
    got = raw_frames(tmp_path / "raw", fr.shape)[:, 0, 0].astype(np.int64)
    Y = (pixel[12] - 0) / 10000 if window_gain else 0.0
    if refit is None:
        assert got.tolist() == pixel
    elif refit:
        assert Y == 1.3
        M = drift_line_refit(1, [int(math.trunc(l * Y)) for l in line])
        assert got.tolist() == low16(np.array(pixel) - np.array(M)).tolist()
        assert got.tolist() != low16(np.array(pixel) - np.trunc(np.array(line) * Y)).tolist()
    else:
        assert got.tolist() == low16(np.array(pixel) - np.trunc(np.array(line) * Y).astype(np.int64)).tolist()


def test_window_past_the_end_moves_to_the_last_eleven_frames(tmp_path, data):
    bg, fr = data
    line = list(range(0, 10 * F, 10))
    _, _, err, late = run(tmp_path, bg, fr, "drift-remove", "degree=2",
                          "line=" + str(write_line(tmp_path / "l.raw", line)), f"baseline={F - 3}")
    (tmp_path / "raw" / "frames.raw").rename(tmp_path / "late.raw")
    _, _, _, clamped = run(tmp_path, bg, fr, "drift-remove", "degree=2",
                           "line=" + str(write_line(tmp_path / "l.raw", line)), f"baseline={F - 11}")
    np.testing.assert_array_equal(late, clamped)


def exp_oracle(fr, bg, A, ratio, baseline):
    n = len(fr)
    e = np.array([1.0 - 1.0 / math.exp(k * A) for k in range(n)])[:, None, None]
    out = fr.astype(np.int64)
    if baseline:
        V = window_start(baseline, n)
        s = out[V:V + 10].sum(axis=0)
        C = (np.sign(s) * (np.abs(s) // 10)).astype(np.float64)
        return low16(out - np.trunc(e * C).astype(np.int64))
    return low16(out - np.trunc((e * bg.astype(np.float64)) * ratio).astype(np.int64))


# A negative rate makes the model grow past 32 bits (the wide truncation).
@pytest.mark.parametrize("baseline,rate", [(0, 0.137), (9, 0.137), (0, -1.0), (9, -1.0)])
def test_exponential_removal(tmp_path, data, baseline, rate):
    bg, fr = data
    A, ratio = np.float32(rate), np.float32(0.0625)
    rc, out, err, got = run(tmp_path, bg, fr, "drift-remove-exp", f"rate={A}", f"ratio={ratio}",
                            f"baseline={baseline}")
    assert rc == 0, err
    assert out["history"][-1]["type"] == 24
    want = exp_oracle(roi_of(fr), roi_of(bg), float(A), float(ratio), baseline)
    np.testing.assert_array_equal(got, expect_region(fr, want))


# A rate so negative that the model runs to minus infinity: the saturated
# model has no low bits, so the frames stay as they were, whether the step is
# run or replayed from a history file.
@pytest.mark.parametrize("baseline", [0, 9])
def test_exponential_removal_with_a_runaway_rate_is_defined(tmp_path, data, baseline):
    bg, fr = data
    rc, out, err, got = run(tmp_path, bg, fr, "drift-remove-exp", "rate=-1000", "ratio=0.0625",
                            f"baseline={baseline}")
    assert rc == 0, err
    np.testing.assert_array_equal(got, fr)
    hst = tmp_path / "exp.hst"
    hst.write_bytes(struct.pack("<iff256s", 24, -1000.0, 0.0625, b""))
    rc, out, _, err = rmcalc(tmp_path, "--raw-out", tmp_path / "replayed", tmp_path / "m.gsd", "-", "hst",
                             f"file={hst}", "mode=canvas-load")
    assert rc == 0, err
    assert out["steps"][0]["results"]["applied"] == 1
    np.testing.assert_array_equal(raw_frames(tmp_path / "replayed", fr.shape), fr)


def drift2_oracle(fr, bg, tau, K, D, fitting, mean, baseline):
    n = len(fr)
    A = 1.0 / tau
    model = np.array([(1.0 - 1.0 / math.exp(k * A)) ** D * K for k in range(n)])[:, None, None]
    out = fr.astype(np.int64)
    if fitting:
        V = window_start(baseline, n)
        s = out[V:V + 10].sum(axis=0)
        B = (np.sign(s) * (np.abs(s) // 10)).astype(np.float64)
        return low16(out - np.trunc((model * B) / K).astype(np.int64))
    return low16(out - np.trunc(model * bg.astype(np.float64) / mean).astype(np.int64))


@pytest.mark.parametrize("text,baseline", [("7,250.125,1.500, 0, 1800", 0), ("5,-80.000,0.700, 1, 0", 4),
                                           ("3,1.000,2.000, 1, 1800", 0)])
def test_drift_remove2_replays_its_text(tmp_path, data, text, baseline):
    bg, fr = data
    rc, out, err, got = run(tmp_path, bg, fr, "drift-remove2", f"text={text}", f"baseline={baseline}")
    assert rc == 0, err
    assert out["history"][-1] == {**out["history"][-1], "type": 25, "text": text}
    tau, K, D, fitting, mean = [float(v) for v in text.replace(" ", "").split(",")]
    K, D = float(np.float32(K)), float(np.float32(D))
    want = drift2_oracle(roi_of(fr), roi_of(bg), int(tau), K, D, int(fitting), int(mean), baseline)
    np.testing.assert_array_equal(got, expect_region(fr, want))


def test_drift_remove2_with_fitting_does_not_depend_on_K(tmp_path, data):
    bg, fr = data
    results = []
    for K in ("10.000", "-3000.500"):
        rc, _, err, got = run(tmp_path, bg, fr, "drift-remove2", f"text=6,{K},1.000, 1, 0", "baseline=5")
        assert rc == 0, err
        results.append(got)
    # (model * B) / K rounds differently only below one part in 2^50.
    assert np.abs(results[0].astype(int) - results[1].astype(int)).max() <= 1


# ---- bleaching ---------------------------------------------------------------

def bleach_oracle(fr, s, e, h):
    x = fr.astype(np.float64)
    a = x[s - h:s + h + 1].sum(axis=0) / (2 * h + 1)
    b = x[e - h:e + h + 1].sum(axis=0) / (2 * h + 1)
    slope = (b - a) / (e - s)
    k = np.arange(len(fr), dtype=np.float64)[:, None, None]
    return low16(fr.astype(np.int64) - np.trunc(k * slope).astype(np.int64))


@pytest.mark.parametrize("text", ["3,20,2", "20,3,0", "12, 18, 5"])
def test_bleaching_matches_numpy(tmp_path, data, text):
    bg, fr = data
    fr = fr.copy()
    fr[:, 2, 3] = np.linspace(-32000, 32000, F).astype(np.int16)  # wraps after the correction
    rc, out, err, got = run(tmp_path, bg, fr, "bleaching-remove", f"text={text}")
    assert rc == 0, err
    assert out["history"][-1]["type"] == 18 and out["history"][-1]["text"] == text
    s, e, h = [int(v) for v in text.split(",")]
    want = expect_region(fr, bleach_oracle(roi_of(fr), s, e, h))
    np.testing.assert_array_equal(got, want)
    np.testing.assert_array_equal(got[0], fr[0])


# ---- vibration ---------------------------------------------------------------

def fit_error(n, R, T, scale, shift):
    b = n // 10
    s = 0.0
    for i in range(b, n - b):
        j = i + shift
        if 0 <= j <= n - 1:
            e = float(T[i]) - scale * float(R[j])
            s += e * e
    return s


def search_scale(n, R, T, a, d, c, shift):
    while True:
        up, down = fit_error(n, R, T, a + d, shift), fit_error(n, R, T, a - d, shift)
        if up < down:
            if up <= c:
                a, c = a + d, up
        elif down <= c:
            a, c = a - d, down
        if d <= 0.125:
            return a, c
        d /= 2


def search_shift(n, R, T, a, d, e, scale):
    while True:
        up, down = fit_error(n, R, T, scale, a + d), fit_error(n, R, T, scale, a - d)
        if up < down:
            if up <= e:
                a, e = a + d, up
        elif down <= e:
            a, e = a - d, down
        if not (d > n // 80 and d > 1):
            return a, e
        d //= 2


def fit_vibration(R, T):
    n = len(R)
    errors = [fit_error(n, R, T, float(k), 0) for k in (1, 2, 3, 4)]
    k0 = 1 + errors.index(min(errors))
    s1, e1 = search_scale(n, R, T, float(k0), 0.5, errors[k0 - 1], 0)
    shift, _ = search_shift(n, R, T, 0, n // 10, e1, s1)
    e3 = fit_error(n, R, T, float(k0), shift)
    scale, _ = search_scale(n, R, T, float(k0), 0.5, e3, shift)
    return shift, scale


def vibration_oracle(fr, R):
    n = len(fr)
    out = fr.astype(np.int64).copy()
    for yy in range(fr.shape[1]):
        for xx in range(fr.shape[2]):
            T = [int(v) for v in fr[:, yy, xx]]
            shift, scale = fit_vibration(R, T)
            for k in range(n):
                j = min(max(k + shift, 0), n - 1)
                out[k, yy, xx] = T[k] - math.trunc(scale * R[j])
    return low16(out)


def test_vibration_matches_the_oracle_and_is_kept(tmp_path):
    rng = np.random.default_rng(9)
    n = 40
    R = (200 * np.sin(np.arange(n) / 3.0)).astype(np.int16)
    x, y, w, h = ROI
    scales = rng.uniform(0.5, 3.5, size=(H, W))
    shifts = rng.integers(-3, 4, size=(H, W))
    fr = np.empty((n, H, W), np.int16)
    for yy in range(H):
        for xx in range(W):
            fr[:, yy, xx] = (np.roll(R, -shifts[yy, xx]) * scales[yy, xx]
                             + rng.integers(-20, 20, n) + 500).astype(np.int16)
    R.astype("<i2").tofile(tmp_path / "wave.raw")
    rc, out, err, got = run(tmp_path, np.zeros((H, W), np.int16), fr, "vibration-remove",
                            f"wave={tmp_path / 'wave.raw'}")
    assert rc == 0, err
    assert out["history"][-1]["type"] == 10
    np.testing.assert_array_equal(got, expect_region(fr, vibration_oracle(roi_of(fr), [int(v) for v in R])))


def test_vibration_documented_cases(tmp_path):
    # Twice the reference: scale 2, shift 0, nothing left. Under 10 frames the
    # shift stays 0.
    R = np.array([0, 5, -7, 30, 12, -4, 9, 60, -22, 3, 14, 1], np.int16)
    fr = np.stack([2 * R, 3 * R], axis=1).reshape(-1, 1, 2).astype(np.int16)
    R.astype("<i2").tofile(tmp_path / "w.raw")
    path = write_measurement(tmp_path / "v.gsd", np.zeros((1, 2), np.int16), fr)
    rc, _, _, err = rmcalc(tmp_path, "--raw-out", tmp_path / "raw", path, "-", "vibration-remove",
                           f"wave={tmp_path / 'w.raw'}")
    assert rc == 0, err
    assert not raw_frames(tmp_path / "raw", fr.shape).any()
    assert search_shift(9, list(range(9)), list(range(9)), 0, 9 // 10, 5.0, 1.0)[0] == 0


# ---- pixel ratio -------------------------------------------------------------

def test_pixel_ratio_reference_pixel_and_doubles(tmp_path):
    # Reference pixel (0, 0) of the region: R(t) = F + B there. A pixel with
    # F + B = R becomes 0, with F + B = 2R 500; R = 0 leaves the frame.
    bg = np.array([[100, -1, 100]], np.int16)  # -1 reads as 65535
    fr = np.array([[[50, 0, 50]], [[20, 0, 140]], [[-100, 7, 9]]], np.int16)
    path = write_measurement(tmp_path / "r.gsd", bg, fr)
    rc, out, _, err = rmcalc(tmp_path, "--raw-out", tmp_path / "raw", path, "-", "pixel-ratio-remove",
                             "text=(0, 0), 0")
    assert rc == 0, err
    assert out["history"][-1]["text"] == "(0, 0), 0"
    got = raw_frames(tmp_path / "raw", fr.shape)
    R = fr[:, 0, 0].astype(np.int64) + 100
    want = fr.astype(np.int64).copy()
    for t in range(3):
        if R[t]:
            for c in range(3):
                want[t, 0, c] = math.trunc(((int(fr[t, 0, c]) + 100) / R[t] - 1) * 500)
    np.testing.assert_array_equal(got, low16(want))
    assert got[0, 0].tolist() == [0, low16(math.trunc(((0 + 100) / 150 - 1) * 500)), 0]
    assert got[1, 0, 2] == 500 and got[2].tolist() == fr[2].tolist()


def test_pixel_ratio_text_with_blanks_replays_and_reads_background_unsigned(tmp_path):
    bg = np.full((6, 6), 7, np.int16)
    bg[4, 3] = -2  # 65534
    fr = np.full((2, 6, 6), 10, np.int16)
    path = write_measurement(tmp_path / "b.gsd", bg, fr)
    rc, _, _, err = rmcalc(tmp_path, "--raw-out", tmp_path / "raw", path, "-", "pixel-ratio-remove",
                           "text=(3, 4), 0")
    assert rc == 0, err
    got = raw_frames(tmp_path / "raw", fr.shape)
    R = 10 + 65534
    assert got[0, 0, 0] == low16(math.trunc(((10 + 65534) / R - 1) * 500))
    assert got[0, 4, 3] == 0


def test_pixel_ratio_outside_the_region_is_refused_on_replay(tmp_path):
    fr = np.arange(3 * 16, dtype=np.int16).reshape(3, 4, 4)
    path = write_measurement(tmp_path / "p.gsd", np.full((4, 4), 9, np.int16), fr)
    hst = tmp_path / "p.hst"
    hst.write_bytes(struct.pack("<iff256s", 17, 0.0, 0.0, b"(99999,99999),-1"))
    rc, out, _, err = rmcalc(tmp_path, "--raw-out", tmp_path / "raw", path, "-", "hst", f"file={hst}",
                             "mode=canvas-load")
    assert rc == 1, err
    assert out["steps"][0]["results"]["refused"] == 1
    assert out["messages"] == ["Error[RM 0294]: PixelRatio Remove Parameter Error!"]
    np.testing.assert_array_equal(raw_frames(tmp_path / "raw", fr.shape), fr)


# ---- refusals, threads -------------------------------------------------------

@pytest.mark.parametrize("frames,step,message", [
    (10, ["drift-remove", "degree=2", "coeffs=1,2,3", "baseline=3"],
     "Error[CALC 0444]: the ten-frame window needs at least 11 frames!"),
    (24, ["drift-remove", "degree=2", "coeffs=1,2,3", "baseline=-2"],
     "Error[CALC 0443]: the ten-frame window must not start before frame 0!"),
    (24, ["drift-remove", "degree=7"], "Error[CALC 0437]: Drift Remove needs a degree of 1 to 6!"),
    (10, ["drift-remove-exp", "rate=0.1", "ratio=1", "baseline=2"],
     "Error[CALC 0444]: the ten-frame window needs at least 11 frames!"),
    (24, ["drift-remove2", "text=5,0.000,1.000, 1, 10"], "Error[CALC 0440]: Drift Remove2 needs a plateau K other than 0!"),
    (24, ["drift-remove2", "text=0,5.000,1.000, 1, 10"],
     "Error[CALC 0439]: Drift Remove2 needs a time constant of at least 1 frame!"),
    (24, ["drift-remove2", "text=5,5.000,0.000, 1, 10"], "Error[CALC 0441]: Drift Remove2 needs an exponent D above 0!"),
    (24, ["drift-remove2", "text=5,5.000,1.000, 0, 0"],
     "Error[CALC 0442]: the mean reference background is 0; the background ratio cannot be used!"),
    (24, ["drift-remove2", "text=5,5.000"], "Error[CALC 0438]: Drift Remove2 Parameter Error!"),
    (24, ["bleaching-remove", "text=5,5,1"],
     "Error[CALC 0445]: Bleaching Remove needs two different frame windows inside the measurement!"),
    (24, ["bleaching-remove", "text=2,20,3"],
     "Error[CALC 0445]: Bleaching Remove needs two different frame windows inside the measurement!"),
    (24, ["bleaching-remove", "text=2,21,3"],
     "Error[CALC 0445]: Bleaching Remove needs two different frame windows inside the measurement!"),
    (24, ["bleaching-remove", "text=2,x"], "Error[RM 0360]: Bleach Remove Parameter Error! "),
    (24, ["pixel-ratio-remove", "text=3,4,5"], "Error[RM 0294]: PixelRatio Remove Parameter Error!"),
    # Reference pixels outside the 2 x 2 region.
    (24, ["pixel-ratio-remove", "text=(99999,99999),-1"], "Error[RM 0294]: PixelRatio Remove Parameter Error!"),
    (24, ["pixel-ratio-remove", "text=(2,0),0"], "Error[RM 0294]: PixelRatio Remove Parameter Error!"),
    (24, ["pixel-ratio-remove", "text=(0,-1),0"], "Error[RM 0294]: PixelRatio Remove Parameter Error!"),
    (24, ["pixel-ratio-remove", "text=(5,--9223372036854775808),0"],
     "Error[RM 0294]: PixelRatio Remove Parameter Error!"),
    (8193, ["vibration-remove", "wave=@"],
     "Error[CALC 0446]: Vibration Remove keeps at most 8192 frames of its wave; this measurement has more!"),
])
def test_refused_steps_change_nothing(tmp_path, frames, step, message):
    fr = np.arange(frames * 4, dtype=np.int64).reshape(frames, 2, 2).astype(np.int16)
    np.zeros(frames, "<i2").tofile(tmp_path / "w.raw")
    step = [s.replace("@", str(tmp_path / "w.raw")) for s in step]
    path = write_measurement(tmp_path / "m.gsd", np.full((2, 2), 9, np.int16), fr)
    rc, out, _, err = rmcalc(tmp_path, "--raw-out", tmp_path / "raw", path, "-", "inverse", "then", *step)
    assert rc == 1, err
    assert [s["result"] for s in out["steps"]] == ["done", "refused"]
    assert out["steps"][1]["messages"] == [message]
    assert [h["type"] for h in out["history"]] == [29]
    np.testing.assert_array_equal(raw_frames(tmp_path / "raw", fr.shape), low16(-fr.astype(np.int64)))


@pytest.mark.parametrize("step", [["drift-remove", "degree=6", "coeffs=0.001,0,0,0,-2,30,5", "baseline=40"],
                                  ["drift-remove-exp", "rate=0.05", "ratio=0.01", "baseline=0"],
                                  ["drift-remove2", "text=9,400.000,1.300, 1, 0", "baseline=20"],
                                  ["bleaching-remove", "text=5,50,3"],
                                  ["vibration-remove", "wave=@"]])
def test_threads_give_the_same_bytes(tmp_path, step):
    rng = np.random.default_rng(3)
    n = 64
    t = np.arange(n)[:, None, None]
    fr = (rng.integers(-2000, 2000, size=(1, 33, 31)) * (1 + t / 40.0)
          + 50 * np.sin(t / 4.0) + rng.integers(-9, 9, size=(n, 33, 31))).astype(np.int16)
    bg = rng.integers(0, 4000, size=(33, 31), dtype=np.int16)
    (50 * np.sin(np.arange(n) / 4.0)).astype("<i2").tofile(tmp_path / "w.raw")
    step = [s.replace("@", str(tmp_path / "w.raw")) for s in step]
    p = write_measurement(tmp_path / "t.gsd", bg, fr)
    outs = []
    for threads in (1, 4):
        rc, _, _, err = rmcalc(tmp_path, "--threads", threads, "--raw-out", tmp_path / str(threads), p, "-", *step)
        assert rc == 0, err
        outs.append((tmp_path / str(threads) / "frames.raw").read_bytes())
    assert outs[0] == outs[1]
