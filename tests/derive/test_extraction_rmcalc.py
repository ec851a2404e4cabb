"""The extraction creators through rmcalc against numpy: threshold by SD in
both modes (mean, population SD, strict band), extraction by intensity with
the background read unsigned, region extraction (rectangle, circle, polygon
by the winding rule) and its dF/Fmax form, polygon files, and parallel runs
equal to one thread."""

import numpy as np
import pytest

import data_gsd as gsd
from rmcalc_runner import rmcalc

RNG = np.random.default_rng(2120)


def write(path, background, frames, roi=None, averaging=1.0, **info):
    frames = np.asarray(frames, dtype=np.int16)
    f, h, w = frames.shape
    x, y, rw, rh = roi or (0, 0, w, h)
    g = gsd.make_geometry(w, h, f, averaging=averaging, roiX=x, roiY=y, roiWidth=rw,
                          roiHeight=rh, origRoiWidth=rw, origRoiHeight=rh)
    gsh = path.with_suffix(".gsh")
    gsd.write_gsd(path, g, {}, gsd.default_info(endFrame=f - 1, **info),
                  np.asarray(background, dtype=np.int16), frames, gsh_path=str(gsh))
    gsd.write_gsh(gsh, ["Falvora Version 16.04.20"])
    return path


def run(tmp_path, src, *args, threads=None, rc_expected=0):
    raw = tmp_path / "raw"
    opts = ["--raw-out", raw] + (["--threads", threads] if threads else [])
    rc, res, text, err = rmcalc(tmp_path, *opts, src, "-", *args)
    assert rc == rc_expected, text + err
    if rc:
        return res, None, None
    step = res["steps"][0]["results"]
    fr = np.fromfile(raw / "frames.raw", dtype="<i2").reshape(step["frames"], step["height"],
                                                              step["width"])
    bg = np.fromfile(raw / "background.raw", dtype="<i2").reshape(step["height"], step["width"])
    return step, fr, bg


def test_threshold_by_each_sd_and_all_point(tmp_path):
    F, H, W = 24, 6, 8
    roi = (1, 1, 6, 4)
    frames = RNG.integers(-60, 60, (F, H, W)).astype(np.int16)
    frames[10:15, 2, 3] = [10, 12, 8, 10, 10]
    frames[[0, 1, 2, 3], 2, 3] = [12, 8, 30, -5]
    frames[4, 2, 3] = 7
    bg = RNG.integers(500, 2000, (H, W)).astype(np.int16)
    src = write(tmp_path / "s.gsd", bg, frames, roi)
    step, out, obg = run(tmp_path, src, "threshold-by-sd", "mode=1", "start=10", "end=14", "k=2")
    assert step["name"].endswith("s_ThresByEachSD2")
    x, y, w, h = roi
    part = frames[:, y:y + h, x:x + w].astype(np.float64)
    mean = part[10:15].mean(0)
    sd = part[10:15].std(0)
    inside = (mean - 2 * sd < part) & (part < mean + 2 * sd)
    expect = frames.copy()
    expect[:, y:y + h, x:x + w] = np.where(inside, 0, frames[:, y:y + h, x:x + w])
    assert np.array_equal(out, expect) and np.array_equal(obg, bg)
    assert list(out[[0, 1, 2, 3, 4], 2, 3]) == [0, 0, 30, -5, 7]

    flat = np.zeros((4, H, W), np.int16)
    flat[:, 2, 2] = [10, -10, 9, -9]
    bg2 = np.full((H, W), 1000, np.int16)
    src = write(tmp_path / "a.gsd", bg2, flat, roi)
    step, out, _ = run(tmp_path, src, "threshold-by-sd", "mode=0", "union=1")
    assert list(out[:, 2, 2]) == [10, -10, 0, 0]
    for text, number in (("0.1", 100), ("0.05", 50), ("0.7", 699), ("2.3", 2299)):
        step, _, _ = run(tmp_path, src, "threshold-by-sd", "mode=0", f"union={text}")
        assert step["name"].endswith(f"a_ThresByAll{number}")

    # All point against numpy with Fmax 0 (each pixel's background) and averaging 2.
    bg3 = RNG.integers(-5, 3000, (H, W)).astype(np.int16)
    bg3[1, 1] = 0
    src = write(tmp_path / "b.gsd", bg3, frames, roi, averaging=2.0)
    _, out, _ = run(tmp_path, src, "threshold-by-sd", "mode=0", "union=1.5")
    with np.errstate(divide="ignore", invalid="ignore"):
        wv = part * 100.0 / bg3[y:y + h, x:x + w].astype(np.float64) / 2.0
    expect = frames.copy()
    expect[:, y:y + h, x:x + w] = np.where((-1.5 < wv) & (wv < 1.5), 0, frames[:, y:y + h, x:x + w])
    assert np.array_equal(out, expect)


def test_extract_by_intensity(tmp_path):
    F, H, W = 5, 6, 7
    bg = RNG.integers(-200, 3000, (H, W)).astype(np.int16)
    frames = RNG.integers(-3000, 3000, (F, H, W)).astype(np.int16)
    bg[0, 0], frames[:, 0, 0] = -1, 5                  # background -1 reads 65535
    bg[1, 1], frames[:, 1, 1] = np.int16(40000 - 65536), -10
    src = write(tmp_path / "i.gsd", bg, frames)
    for threshold in (0, 1500, 50000):
        step, out, obg = run(tmp_path, src, "extract-by-intensity", f"threshold={threshold}")
        assert step["name"].endswith(f"i-ExtractIntensity-{threshold}")
        b = bg.astype(np.int64) & 0xFFFF
        expect = np.where(b + frames < threshold, (-b + 32768) % 65536 - 32768, frames)
        assert np.array_equal(out, expect.astype(np.int16)) and np.array_equal(obg, bg)
    assert out[0, 1, 1] == 25536 and out[0, 0, 0] == 5
    _, out, _ = run(tmp_path, src, "extract-by-intensity", "threshold=0")
    assert np.array_equal(out != frames, (bg.astype(np.int64) & 0xFFFF) + frames < 0)


def winding_mask(vertices, w, h):
    """Pixels whose centre has a nonzero winding number."""
    ys, xs = np.mgrid[0:h, 0:w]
    px, py = xs + 0.5, ys + 0.5
    wn = np.zeros((h, w), int)
    v = list(vertices) + [vertices[0]]
    for (x0, y0), (x1, y1) in zip(v, v[1:]):
        up = (y0 <= py) & (y1 > py)
        down = (y0 > py) & (y1 <= py)
        cross = (x1 - x0) * (py - y0) - (px - x0) * (y1 - y0)
        wn += np.where(up & (cross > 0), 1, 0) - np.where(down & (cross < 0), 1, 0)
    return wn != 0


def test_extract_roi_shapes_and_dff(tmp_path):
    F, H, W = 3, 72, 74
    roi = (2, 1, 70, 70)
    frames = RNG.integers(-3000, 3000, (F, H, W)).astype(np.int16)
    bg = RNG.integers(500, 4000, (H, W)).astype(np.int16)
    src = write(tmp_path / "r.gsd", bg, frames, roi)
    x, y, w, h = roi

    step, out, obg = run(tmp_path, src, "extract-roi", "shape=1", "rect=10,10,60,60")
    assert step["name"].endswith("r-ExtractROI")
    keep = np.zeros((h, w), bool)
    keep[10:60, 10:60] = True
    expect = frames.copy()
    expect[:, y:y + h, x:x + w] = np.where(keep, frames[:, y:y + h, x:x + w], 0)
    assert np.array_equal(out, expect) and np.array_equal(obg, bg)

    star = [(35, 2), (48, 62), (2, 22), (68, 22), (22, 62)]
    poly = tmp_path / "star.csv"
    poly.write_bytes(b"".join(b"%d,%d\r\n" % p for p in star + [star[0]]))
    _, out, _ = run(tmp_path, src, "extract-roi", "shape=0", f"polygon={poly}")
    keep = winding_mask(star, w, h)
    assert keep[32, 35]                                  # the star's centre is filled
    expect[:, y:y + h, x:x + w] = np.where(keep, frames[:, y:y + h, x:x + w], 0)
    assert np.array_equal(out, expect)

    # dF/Fmax: Fmax 4000, 25 %: limit 1000.
    bg2 = bg.copy()
    f2 = frames.copy()
    bg2[y + 20, x + 20], bg2[y + 21, x + 21], bg2[y + 22, x + 22] = 999, 1000, 3000
    f2[:, y + 21, x + 21], f2[:, y + 22, x + 22] = 101, -100
    src2 = write(tmp_path / "d.gsd", bg2, f2, roi)
    step, out, _ = run(tmp_path, src2, "extract-roi", "shape=1", "rect=5,5,65,65", "dff=1",
                       "fmax=4000", "threshold=25")
    assert step["name"].endswith("d-ExtractROI2")
    assert (out[:, y + 20, x + 20] == 0).all()
    assert (out[:, y + 21, x + 21] == 404).all() and (out[:, y + 22, x + 22] == -133).all()
    b = bg2[y:y + h, x:x + w].astype(np.float32)
    scale = b / np.float32(4000)
    keep = np.zeros((h, w), bool)
    keep[5:65, 5:65] = True
    with np.errstate(divide="ignore", invalid="ignore"):
        v = np.trunc(f2[:, y:y + h, x:x + w].astype(np.float32) / scale)
    v = np.where(np.isfinite(v), v, 0).astype(np.int64)
    e = np.where(keep & (bg2[y:y + h, x:x + w] >= 1000), (v + 32768) % 65536 - 32768, 0)
    assert np.array_equal(out[:, y:y + h, x:x + w], e.astype(np.int16))

    # A polygon that cannot be made creates nothing.
    bad = tmp_path / "two.csv"
    bad.write_bytes(b"1,1\r\n5,5\r\n")
    res, _, _ = run(tmp_path, src, "extract-roi", "shape=0", f"polygon={bad}", rc_expected=1)
    assert any("DLG 0602" in m for m in res["messages"])
    bad.write_bytes(b"1,1\r\n\r\n5,5\r\n")
    res, _, _ = run(tmp_path, src, "extract-roi", "shape=0", f"polygon={bad}", rc_expected=1)
    assert any("Error[DLG 0661]: File format Error! " in m for m in res["messages"])


def test_parallel_equals_one_thread(tmp_path):
    F, H, W = 40, 33, 37
    frames = RNG.integers(-300, 300, (F, H, W)).astype(np.int16)
    bg = RNG.integers(-100, 3000, (H, W)).astype(np.int16)
    src = write(tmp_path / "p.gsd", bg, frames, (3, 2, 30, 29))
    for args in (["threshold-by-sd", "mode=1", "start=3", "end=30", "k=1"],
                 ["threshold-by-sd", "mode=0", "union=5"],
                 ["extract-by-intensity", "threshold=900"],
                 ["extract-roi", "shape=2", "circle=15,14,10"]):
        _, many, _ = run(tmp_path, src, *args)
        _, one, _ = run(tmp_path, src, *args, threads=1)
        assert np.array_equal(many, one), args
