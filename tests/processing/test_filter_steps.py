"""Spatial, median, cubic and user-function filters, reference subtraction,
two-data arithmetic and the Calculation page's new measurements through
rmcalc, against numpy oracles written from the documented rules. The region
of interest lies inside the frame; everything outside it must stay."""
import math

import numpy as np
import pytest

import data_gsd as gsd
from rmcalc_runner import raw_frames, rmcalc, write_measurement

W, H, F = 11, 9, 7
ROI = (2, 1, 7, 6)  # x, y, w, h


def roi_of(a):
    x, y, w, h = ROI
    return a[..., y:y + h, x:x + w]


def with_region(fr, region):
    out = np.array(fr, copy=True)
    x, y, w, h = ROI
    out[..., y:y + h, x:x + w] = region
    return out


def c_div(a, b):
    q = abs(int(a)) // abs(int(b))
    return -q if (a < 0) != (b < 0) else q


def low16(v):
    return np.int16(np.uint16(int(v) & 0xFFFF).view(np.int16))


@pytest.fixture
def data():
    rng = np.random.default_rng(7)
    bg = rng.integers(50, 4000, size=(H, W)).astype(np.int16)
    fr = rng.integers(-3000, 3000, size=(F, H, W)).astype(np.int16)
    return bg, fr


def run(tmp, bg, fr, *step, roi=ROI, threads=None, name="m.gsd"):
    path = write_measurement(tmp / name, bg, fr, roi=roi)
    opts = ["--threads", str(threads)] if threads else []
    raw = tmp / ("raw" + str(threads or ""))
    rc, out, _, err = rmcalc(tmp, *opts, "--raw-out", raw, path, "-", *step)
    got = raw_frames(raw, (out["steps"][-1]["results"].get("frames", fr.shape[0]),) + fr.shape[1:]) \
        if rc == 0 and "frames" in out["steps"][-1]["results"] else \
        (raw_frames(raw, fr.shape) if rc == 0 else None)
    return rc, out, err, got


def messages(out):
    return " ".join(str(m) for m in out["messages"])


# ---- spatial, median, cubic --------------------------------------------------

def box_mean(region, r):
    h, w = region.shape
    out = np.empty_like(region)
    for y in range(h):
        for x in range(w):
            win = region[max(0, y - r):y + r + 1, max(0, x - r):x + r + 1].astype(np.int64)
            out[y, x] = c_div(int(win.sum()), win.size)
    return out


def median_of(region, r):
    h, w = region.shape
    out = np.array(region, copy=True)
    for y in range(h):
        for x in range(w):
            vals = sorted(int(region[yy, xx]) for yy in range(max(0, y - r), min(h, y + r + 1))
                          for xx in range(max(0, x - r), min(w, x + r + 1)) if (yy, xx) != (y, x))
            if vals:
                out[y, x] = vals[len(vals) // 2]
    return out


def cubic_of(frames):
    out = np.array(frames, copy=True)
    n, h, w = frames.shape
    for t in range(2, n - 2):
        c = frames[t].astype(np.int64)
        for y in range(h):
            for x in range(w):
                s, k = 4 * int(c[y, x]), 4
                for yy, xx in ((y, x - 1), (y, x + 1), (y - 1, x), (y + 1, x)):
                    if 0 <= yy < h and 0 <= xx < w:
                        s += int(c[yy, xx])
                        k += 1
                s = c_div(s, k)
                out[t, y, x] = low16(c_div(int(frames[t - 1, y, x]) + 2 * s + int(frames[t + 1, y, x]), 4))
    return out


@pytest.mark.parametrize("kernel", [3, 5, 7, 9])
def test_spatial_filter_is_the_cut_window_mean(tmp_path, data, kernel):
    bg, fr = data
    rc, out, err, got = run(tmp_path, bg, fr, "spatial", f"kernel={kernel}")
    assert rc == 0, err
    want = np.stack([box_mean(f, kernel // 2) for f in roi_of(fr)])
    np.testing.assert_array_equal(got, with_region(fr, want))
    assert out["history"][-1]["type"] == 3


@pytest.mark.parametrize("kernel", [3, 5, 9])
def test_median_filter_takes_the_middle_neighbour_and_keeps_the_last_frame(tmp_path, data, kernel):
    bg, fr = data
    rc, out, err, got = run(tmp_path, bg, fr, "median", f"kernel={kernel}")
    assert rc == 0, err
    region = roi_of(fr)
    want = np.stack([median_of(f, kernel // 2) for f in region[:-1]] + [region[-1]])
    np.testing.assert_array_equal(got, with_region(fr, want))


def test_cubic_filter_matches_and_five_frames_change_frame_two_only(tmp_path, data):
    bg, fr = data
    rc, _, err, got = run(tmp_path, bg, fr, "cubic", "kernel=3")
    assert rc == 0, err
    np.testing.assert_array_equal(got, with_region(fr, cubic_of(roi_of(fr))))
    five = fr[:5]
    rc, _, err, got = run(tmp_path, bg, five, "cubic", name="five.gsd")
    assert rc == 0, err
    changed = [k for k in range(5) if not np.array_equal(got[k], five[k])]
    assert changed == [2]


def test_documented_filter_values(tmp_path):
    bg = np.full((5, 5), 1000, np.int16)
    # -1, 0, 0, 0 in a 2 x 2 region: the mean truncates toward zero.
    fr = np.zeros((1, 5, 5), np.int16)
    fr[0, 0, 0] = -1
    rc, _, err, got = run(tmp_path, bg, fr, "spatial", "kernel=3", roi=(0, 0, 2, 2))
    assert rc == 0, err and got[0, 0, 0] == 0
    # 9 x 9 on a 5 x 5 region: every pixel becomes the region's mean.
    fr = np.arange(25, dtype=np.int16).reshape(1, 5, 5) * 3
    rc, _, err, got = run(tmp_path, bg, fr, "spatial", "kernel=9", roi=(0, 0, 5, 5), name="b.gsd")
    assert rc == 0 and (got == c_div(int(fr.sum()), 25)).all()
    # Median: 1..8 around 100 gives the fifth smallest, 5; a corner has 3 neighbours.
    fr = np.zeros((2, 3, 3), np.int16)
    fr[0] = [[1, 2, 3], [4, 100, 5], [6, 7, 8]]
    rc, _, err, got = run(tmp_path, np.full((3, 3), 1000, np.int16), fr, "median", roi=(0, 0, 3, 3),
                          name="c.gsd")
    assert rc == 0 and got[0, 1, 1] == 5 and got[0, 0, 0] == sorted([2, 4, 100])[1]


@pytest.mark.parametrize("step,kernel,message", [
    ("spatial", 4, "kernel size"), ("median", 11, "kernel size"),
    ("spatial", 0, "Error[CALC 0406]: Spatial Filter Parameter Error!"),
    ("median", 0, "Error[CALC 0427]: Median Filter Parameter Error!"),
    ("cubic", 0, "Error[CALC 0407]: Cubic Filter Parameter Error!")])
def test_kernel_sizes_outside_the_list_are_refused(tmp_path, data, step, kernel, message):
    bg, fr = data
    rc, out, _, _ = run(tmp_path, bg, fr, step, f"kernel={kernel}")
    assert rc == 1 and out["history"] == [] and message in messages(out)


def test_cubic_filter_of_another_size_changes_nothing_and_is_recorded(tmp_path, data):
    bg, fr = data
    rc, out, err, got = run(tmp_path, bg, fr, "cubic", "kernel=5")
    assert rc == 0, err
    np.testing.assert_array_equal(got, fr)
    assert len(out["history"]) == 1 and messages(out) == ""


def test_parallel_filters_equal_one_thread(tmp_path, data):
    bg, fr = data
    for step in (["spatial", "kernel=5"], ["median", "kernel=3"], ["cubic"], ["user-func"]):
        a = run(tmp_path, bg, fr, *step, threads=1)[3]
        b = run(tmp_path, bg, fr, *step, threads=4)[3]
        np.testing.assert_array_equal(a, b)


# ---- user function -----------------------------------------------------------

def user_func(series, c):
    n = len(series)
    out = []
    for t in range(n):
        s = 0.0
        for i, coef in enumerate(c[:7]):
            s += float(np.float32(coef)) * float(series[min(max(t + i - 3, 0), n - 1)])
        v = s / float(np.float32(c[7]))
        out.append(low16(math.trunc(v + 0.5) if v >= 0 else math.trunc(v - 0.5)))
    return out


@pytest.mark.parametrize("coefs", [
    [0, 0, 0, 1, 0, 0, 0, 1],          # identity
    [1, 1, 1, 1, 1, 1, 1, 7],          # the page's seven-frame average
    [0.5, -1, 0, 2.25, 0, -0.5, 1, 2.5],
])
def test_user_function_matches_the_oracle(tmp_path, data, coefs):
    bg, fr = data
    text = "".join("%.2f " % c for c in coefs)
    rc, out, err, got = run(tmp_path, bg, fr, "user-func", f"text={text}")
    assert rc == 0, err
    region = roi_of(fr)
    want = np.empty_like(region)
    for y in range(region.shape[1]):
        for x in range(region.shape[2]):
            want[:, y, x] = user_func(region[:, y, x], coefs)
    np.testing.assert_array_equal(got, with_region(fr, want))
    assert out["history"][-1] == {**out["history"][-1], "type": 22, "text": text}


def test_user_function_rounds_half_away_and_refuses_bad_texts(tmp_path):
    bg = np.full((3, 3), 1000, np.int16)
    fr = np.zeros((1, 3, 3), np.int16)
    fr[0, 0, 0], fr[0, 0, 1] = 5, -5
    rc, _, err, got = run(tmp_path, bg, fr, "user-func", "text=0 0 0 1 0 0 0 2", roi=(0, 0, 3, 3))
    assert rc == 0, err
    assert (got[0, 0, 0], got[0, 0, 1]) == (3, -3)
    for bad in ["1 2 3", "0 0 0 1 0 0 0 0", "0 0 0 1 0 0 0 -0.00", "a b c d e f g h", "$(id) 1 1 1 1 1 1 7"]:
        rc, out, _, _ = run(tmp_path, bg, fr, "user-func", f"text={bad}", roi=(0, 0, 3, 3), name="b.gsd")
        assert rc == 1 and "RM 0361" in messages(out) and out["history"] == []


# ---- reference ---------------------------------------------------------------

def test_reference_average_and_selected_frames(tmp_path, data):
    bg, fr = data
    rc, out, err, got = run(tmp_path, bg, fr, "ref-average", "count=1")
    assert rc == 0, err
    assert (roi_of(got)[0] == 0).all()
    mean = np.trunc(roi_of(fr)[:3].astype(np.int64).sum(0) / 3).astype(np.int64)
    rc, out, err, got = run(tmp_path, bg, fr, "ref-average", "count=3")
    np.testing.assert_array_equal(got, with_region(fr, (roi_of(fr) - mean).astype(np.int16)))
    assert out["history"][-1]["type"] == 5 and out["history"][-1]["text"] == " "
    assert run(tmp_path, bg, fr, "ref-average", f"count={F}")[0] == 0
    rc, out, _, _ = run(tmp_path, bg, fr, "ref-average", f"count={F + 1}")
    assert rc == 1 and "RM 0274" in messages(out)
    rc, out, _, _ = run(tmp_path, bg, fr, "ref-average", "count=0")
    assert rc == 1 and "CALC 0408" in messages(out)
    fifteen = np.resize(fr, (15, H, W))
    assert run(tmp_path, bg, fifteen, "ref-selected-frame", "start=6", "count=9")[0] == 0
    rc, out, _, _ = run(tmp_path, bg, fifteen, "ref-selected-frame", "start=6", "count=10")
    assert rc == 1 and "RM 0275" in messages(out)
    rc, out, _, _ = run(tmp_path, bg, fifteen, "ref-selected-frame", "start=7", "count=2")
    assert rc == 1 and "Please input 0 <= frame No. <= 6" in messages(out)


def test_reference_from_another_measurement_uses_unsigned_backgrounds(tmp_path):
    rng = np.random.default_rng(3)
    shape = (12, H, W)
    bc = rng.integers(-30000, 30000, size=(H, W)).astype(np.int16)
    br = rng.integers(-30000, 30000, size=(H, W)).astype(np.int16)
    fc = rng.integers(-500, 500, size=shape).astype(np.int16)
    fr = rng.integers(-500, 500, size=shape).astype(np.int16)
    for path, bg, frames, avg in ((tmp_path / "c.gsd", bc, fc, 2.0), (tmp_path / "r.gsd", br, fr, 4.0)):
        g = gsd.make_geometry(W, H, shape[0], averaging=avg, roiX=ROI[0], roiY=ROI[1], roiWidth=ROI[2],
                              roiHeight=ROI[3], origRoiWidth=ROI[2], origRoiHeight=ROI[3])
        gsd.write_gsd(path, g, {}, gsd.default_info(endFrame=shape[0] - 1), bg, frames,
                      gsh_path=str(path.with_suffix(".gsh")))
        gsd.write_gsh(path.with_suffix(".gsh"), ["Falvora Version 16.04.20"])
    rc, out, _, err = rmcalc(tmp_path, "--raw-out", tmp_path / "raw", tmp_path / "c.gsd", "-",
                             "ref-selected-frame", "start=2", "count=3", f"ref={tmp_path / 'r.gsd'}")
    assert rc == 0, err
    s = roi_of(fr)[2:5].astype(np.int64).sum(0)
    mean = np.array([[c_div(v, 3) for v in row] for row in s])
    b = roi_of(bc).astype(np.int64) % 65536 - roi_of(br).astype(np.int64) % 65536
    m = np.trunc((b - mean / 4.0) * 2.0).astype(np.int64)
    want = ((roi_of(fc).astype(np.int64) + (m & 0xFFFF).astype(np.uint16).view(np.int16)) & 0xFFFF)
    want = want.astype(np.uint16).view(np.int16)
    np.testing.assert_array_equal(raw_frames(tmp_path / "raw", shape), with_region(fc, want))
    assert out["history"][-1]["type"] == 6 and out["history"][-1]["text"] != " "


# ---- two data ------------------------------------------------------------------

def test_add_and_divisions_by_a_copy(tmp_path):
    rng = np.random.default_rng(5)
    bg = rng.integers(20, 3000, size=(H, W)).astype(np.int16)
    fr = rng.integers(-200, 200, size=(F, H, W)).astype(np.int16)
    copy = write_measurement(tmp_path / "copy.gsd", bg, fr, roi=ROI)
    rc, out, err, got = run(tmp_path, bg, fr, "add", "constant=-1", f"data2={copy}")
    assert rc == 0, err
    assert (roi_of(got) == 0).all() and out["history"][-1]["text"] == str(copy)
    rc, _, err, got = run(tmp_path, bg, fr, "division", "constant=1", f"data2={copy}")
    assert rc == 0, err
    region, b = roi_of(got), roi_of(bg).astype(int)
    ok = (b >= 100) & ((b + roi_of(fr).astype(int)) >= 100).all(0)
    assert (region[:, ok] == 0).all() and (region[0] == 0).all()
    rc, _, err, got = run(tmp_path, bg, fr, "division2", "constant=1", f"data2={copy}")
    assert rc == 0, err
    assert (roi_of(got)[0] == 0).all()


def division_oracle(b, f, b2, f2, a):
    n = f.shape[0]
    out = np.zeros_like(f)
    r0 = np.zeros(b.shape, np.int64)
    for y in range(b.shape[0]):
        for x in range(b.shape[1]):
            d0 = a * float(b2[y, x])
            r0[y, x] = 0 if d0 == 0 else math.trunc(max(100.0, float(b[y, x])) / d0 * 1000 + 0.5)
            for k in range(1, n):
                num = max(100.0, float(b[y, x]) + float(f[k, y, x]))
                den = float(b2[y, x]) + a * float(f2[k, y, x])
                out[k, y, x] = 0 if den == 0 else low16(math.trunc(num / den * 1000 - r0[y, x] + 0.5))
    return out


def test_division_matches_the_oracle_and_refuses_other_sizes(tmp_path):
    rng = np.random.default_rng(9)
    bg = rng.integers(20, 3000, size=(H, W)).astype(np.int16)
    fr = rng.integers(-200, 200, size=(F, H, W)).astype(np.int16)
    bg2 = rng.integers(0, 3000, size=(H, W)).astype(np.int16)
    fr2 = rng.integers(-200, 200, size=(F, H, W)).astype(np.int16)
    second = write_measurement(tmp_path / "second.gsd", bg2, fr2, roi=ROI)
    rc, _, err, got = run(tmp_path, bg, fr, "division", "constant=1.5", f"data2={second}")
    assert rc == 0, err
    want = division_oracle(roi_of(bg), roi_of(fr), roi_of(bg2), roi_of(fr2), 1.5)
    np.testing.assert_array_equal(got, with_region(fr, want))
    small = write_measurement(tmp_path / "small.gsd", bg2, fr2, roi=(2, 1, 5, 6))
    rc, out, _, _ = run(tmp_path, bg, fr, "division", f"data2={small}")
    assert rc == 1 and "CALC 0422" in messages(out)
    short = write_measurement(tmp_path / "short.gsd", bg2, fr2[:3], roi=ROI)
    rc, out, _, _ = run(tmp_path, bg, fr, "add", f"data2={short}")
    assert rc == 1 and "CALC 0404" in messages(out)
    rc, out, _, _ = run(tmp_path, bg, fr, "add", "constant=0", f"data2={second}")
    assert rc == 1 and "CALC 0402" in messages(out)


# ---- new measurements ----------------------------------------------------------

def test_log_scale_values(tmp_path):
    bg = np.full((3, 4), 1000, np.int16)
    fr = np.zeros((2, 3, 4), np.int16)
    fr[1, 0, :] = [1000, -1000, 100, 0]
    fr[1, 1, :] = [10, 9, -10, 5000]
    rc, out, err, got = run(tmp_path, bg, fr, "log-scale", "constant=100", roi=(0, 0, 4, 3))
    assert rc == 0, err
    assert list(got[1, 0]) == [200, -200, 100, 0]
    assert list(got[1, 1]) == [0, 0, 0, 270]
    assert (got[0] == 0).all()
    assert out["steps"][-1]["results"]["name"].endswith("_LogScale")


@pytest.mark.parametrize("frames,made", [(24, 1), (30, 2), (36, 3)])
def test_moving_sums(tmp_path, frames, made):
    fr = np.random.default_rng(1).integers(-100, 100, size=(frames, 3, 4)).astype(np.int16)
    rc, out, err, got = run(tmp_path, np.full((3, 4), 500, np.int16), fr, "move-ave", roi=(0, 0, 4, 3))
    assert rc == 0, err
    assert got.shape[0] == made
    for j in range(made):
        np.testing.assert_array_equal(got[j], fr[6 * j:6 * j + 24].astype(np.int64).sum(0))
    rc, out, _, _ = run(tmp_path, np.full((3, 4), 500, np.int16), fr[:23], "move-ave", roi=(0, 0, 4, 3),
                        name="short.gsd")
    assert rc == 1


def test_mbr_and_mean_frame(tmp_path):
    rng = np.random.default_rng(4)
    bg = rng.integers(100, 2000, size=(H, W)).astype(np.int16)
    fr = rng.integers(-90, 90, size=(F, H, W)).astype(np.int16)
    rc, _, err, got = run(tmp_path, bg, fr, "mbr-ave")
    assert rc == 0, err
    want = np.trunc(roi_of(fr).astype(np.float64).sum(0) / F).astype(np.int16)
    np.testing.assert_array_equal(roi_of(got)[0], want)
    rc, _, err, got = run(tmp_path, bg, fr, "mbr")
    assert rc == 0, err
    x, y, w, h = ROI
    for k in (0, 3):
        img = (roi_of(fr)[k].astype(np.int64) + roi_of(bg).astype(np.int64)).astype(np.float64)
        for yy in range(h - 1):
            for xx in range(w - 1):
                v, r, b, q = img[yy, xx], img[yy, xx + 1], img[yy + 1, xx], img[yy + 1, xx + 1]
                den = abs(b - r) + abs(v - b) + abs(v - r) + abs(v - q)
                c = 0 if den == 0 else ((3 * v + q + 2 * (b + r)) / den) ** 2 / 1000
                assert got[k, y + yy, x + xx] == (0 if den == 0 else low16(math.trunc(c + 0.5)))
        assert (got[k, y + h - 1, x:x + w] == 0).all() and (got[k, y:y + h, x + w - 1] == 0).all()


# ---- wave size fix -------------------------------------------------------------

def size_fix_oracle(fr, base_xy, threshold, h, start, end):
    """The documented fix on raw pixel waves (no spatial averaging, no filter)."""
    n = fr.shape[0]

    def amplitude(series):
        mx, mn = -32768, 32767
        for i in range(start, min(end, n - 1) + 1):
            idx = range(max(0, i - h), min(n - 1, i + h) + 1)
            v = sum(float(series[j]) for j in idx) / len(idx)
            if v > mx:
                mx = int(low16(math.trunc(v)))
            if v < mn:
                mn = int(low16(math.trunc(v)))
        return mx - mn

    region = roi_of(fr).astype(np.int64)
    base = amplitude(region[:, base_xy[1], base_xy[0]])
    factor = np.float32(100) / np.float32(threshold)
    out = np.array(roi_of(fr), copy=True)
    for y in range(region.shape[1]):
        for x in range(region.shape[2]):
            a = amplitude(region[:, y, x])
            if a <= 0:
                continue
            ratio = np.float32(c_div(base * 100, a)) / np.float32(100)
            if factor > ratio:
                out[:, y, x] = [low16(math.trunc(float(np.float32(v) * ratio))) for v in region[:, y, x]]
    return base, out


@pytest.mark.parametrize("threshold,filt", [(25, 5), (60, 3)])
def test_wave_size_fix_matches_the_oracle(tmp_path, threshold, filt):
    rng = np.random.default_rng(11)
    n = 30
    t = np.arange(n)
    gains = rng.uniform(0.1, 3.0, size=(H, W))
    fr = (np.sin(t / 4.0)[:, None, None] * 400 * gains[None] + rng.integers(-20, 20, size=(n, H, W)))
    fr = fr.astype(np.int16)
    bg = np.full((H, W), 1000, np.int16)
    path = write_measurement(tmp_path / "m.gsd", bg, fr, roi=ROI, waveFilterTime=1, spatialRadius=0)
    rc, out, _, err = rmcalc(tmp_path, "--raw-out", tmp_path / "raw", path, "-", "wave-size-fix", "base=3,2",
                             f"threshold={threshold}", f"filter={filt}")
    assert rc == 0, err
    base, want = size_fix_oracle(fr, (3, 2), threshold, 1 if filt == 3 else 2, 0, n - 1)
    assert out["steps"][-1]["results"]["base_amplitude"] == base
    np.testing.assert_array_equal(raw_frames(tmp_path / "raw", fr.shape), with_region(fr, want))
    # The base pixel has ratio 1.00: it stays.
    np.testing.assert_array_equal(roi_of(raw_frames(tmp_path / "raw", fr.shape))[:, 2, 3], roi_of(fr)[:, 2, 3])
    assert out["history"] == []


@pytest.mark.parametrize("text", ["0", "100", "abc", "-5"])
def test_wave_size_fix_refuses_bad_thresholds(tmp_path, data, text):
    bg, fr = data
    rc, out, _, _ = run(tmp_path, bg, fr, "wave-size-fix", f"threshold={text}")
    assert rc == 1 and ("DLG 0611" in messages(out) or "DLG 0612" in messages(out))
