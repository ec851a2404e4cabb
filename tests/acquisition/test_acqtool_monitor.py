"""One monitor frame on the simulated camera (acqtool monitor): the BMP read by
Pillow against a numpy rendering of the live frame, the saturation colours,
the quarter turn, the statistics region, edges and the aligned second camera
against scipy's order-1 map_coordinates."""
import json
import subprocess

import numpy as np
import pytest
from PIL import Image
from scipy import ndimage

from tool_runner import tool_path


def monitor(tmp_path, **params):
    out = tmp_path / "raw"
    bmp = tmp_path / "m.bmp"
    args = [str(tool_path("acqtool")), "monitor", "--raw-out", str(out), f"bmp={bmp}"]
    args += [f"{k}={v}" for k, v in params.items()]
    res = subprocess.run(args, capture_output=True, text=True)
    assert res.returncode == 0, res.stderr + res.stdout
    meta = json.loads(res.stdout)
    pixels = np.asarray(Image.open(bmp).convert("RGB")).astype(np.int32)
    return meta, out, pixels


def live(out, cam, w, h):
    return np.fromfile(out / f"live{cam}.raw", dtype="<i2").reshape(h, w).astype(np.int64)


def display(live_rows, all_rows):
    """Display values, top row first as on screen (bottom-up rows reversed)."""
    d = np.zeros_like(live_rows)
    if all_rows:
        d[:] = live_rows
    else:
        d[1:-1] = live_rows[1:-1]
    return d


def levels(v, offset, gain):
    x = (offset + v) * gain
    return np.clip(np.fix(np.fix(x / 10) / 64), 0, 255).astype(np.int32)


def single_rgb(lv):
    r = lv
    g = np.where(lv == 255, 128, lv)
    b = np.where((lv == 0) | (lv == 255), 128, lv)
    return np.stack([r, g, b], axis=-1)


@pytest.mark.parametrize("gain,offset", [(10, 0), (40, 0), (500, 0), (10, -5000)])
def test_single_camera_levels_and_colours(tmp_path, gain, offset):
    meta, out, px = monitor(tmp_path, gain1=gain, doffset1=offset)
    assert (meta["width"], meta["height"]) == (96, 64)
    lv = levels(display(live(out, 0, 96, 64), False), offset, gain)
    np.testing.assert_array_equal(px, single_rgb(lv))
    if gain == 500:
        assert (px[5, 20] == [255, 128, 128]).all()  # saturated: pink-red
    if offset == -5000:
        assert (px[5, 20] == [0, 0, 128]).all()  # level 0: dark blue


def test_vertical_turns_the_image(tmp_path):
    meta, out, px = monitor(tmp_path, gain1=40, vertical=1)
    assert (meta["width"], meta["height"]) == (64, 96)
    lv = levels(display(live(out, 0, 96, 64), False), 0, 40)
    # Bitmap row x (from the bottom) is column x; pixel p is display row H-1-p
    # counted from the bottom, i.e. screen row p from the top.
    want = single_rgb(lv)  # [screen row y, column x]
    np.testing.assert_array_equal(px[::-1], np.transpose(want, (1, 0, 2)))


def test_statistics_region_of_48_by_32(tmp_path):
    meta, out, _ = monitor(tmp_path, width=48, height=32, sampling=70, gain1=10)
    d = display(live(out, 0, 48, 32), False)[::-1]  # bottom-up rows
    region = d[4:28, 5:45]
    assert meta["satAverage"] == int(region.sum() // region.size)
    assert meta["satMaximum"] == int(region.max())
    hist = np.bincount(np.clip(region // 64, 0, 255).ravel(), minlength=256)
    np.testing.assert_array_equal(meta["histogram"], hist)


def test_fixed_pattern_of_type_2_shows_all_rows(tmp_path):
    meta, out, px = monitor(tmp_path, type=2, width=96, height=24, sampling=20, gain1=20)
    fpn = np.fromfile(out / "fpn0.raw", dtype="<i2").reshape(24, 96).astype(np.int64)
    lv_live = live(out, 0, 96, 24)
    # After the pattern the live frame is w - fpn + 200 (0 below -200).
    assert lv_live[3, 10] >= 0
    lv = levels(display(lv_live, True), 0, 20)
    np.testing.assert_array_equal(px, single_rgb(lv))
    assert fpn.any()


def test_edges(tmp_path):
    meta, out, px = monitor(tmp_path, gain1=40, edge=1)
    d = display(live(out, 0, 96, 64), False)[::-1].copy()  # bottom-up
    before = d.copy()
    s = ndimage.correlate(before, np.ones((3, 3), dtype=np.int64), mode="constant")
    e = np.abs(np.fix(np.fix((9 * before - s) / 64) * 40 / 10)).astype(np.int64)
    lvl = np.where(e >= 256, 254, np.where(e == 0, 10, e))
    inner = np.fix(lvl * 64 / 4).astype(np.int64)
    d[2:-2, 2:-2] = inner[2:-2, 2:-2]
    want = single_rgb(levels(d[::-1], 0, 40))
    np.testing.assert_array_equal(px, want)


def test_dual_overlay_with_aligned_camera_2(tmp_path):
    params = dict(channel=2, gain1=40, gain2=40, dualalign=1, xshift=1.5, yshift=-2.25,
                  rotation=0, zoomx=1.25, zoomy=0.8)
    meta, out, px = monitor(tmp_path, **params)
    w, h = 96, 64
    d1 = display(live(out, 0, w, h), False)[::-1]  # bottom-up, [row, col]
    d2 = display(live(out, 1, w, h), False)[::-1].astype(np.float64)
    hw, hh = (w - 8) // 2, (h - 4) // 2
    cx, cy = hw + 5, hh + 2
    rows, cols = np.mgrid[0:h, 0:w]
    X = cols - cx - 1.5
    Y = rows - cy + 2.25
    xr = X / 1.25
    yr = Y / 0.8
    i = np.where(xr <= 0, xr - 1, xr).astype(np.int64)
    j = np.where(yr <= 0, yr - 1, yr).astype(np.int64)
    ok = (hw + i >= 0) & (hw + i <= w - 2) & (hh + j >= 0) & (hh + j <= h - 2)
    sampled = ndimage.map_coordinates(d2, [cy + yr, cx + xr], order=1, mode="constant")
    # map_coordinates floors the position; the sample lowers values not above
    # 0 by one first, which differs only at exact integers <= 0, where both
    # interpolate to the same value.
    v2 = np.where(ok, np.fix(sampled), 0).astype(np.int64)
    l1 = levels(d1, 0, 40)
    l2 = levels(v2, 0, 40)
    want = np.stack([l2, l1, l2 // 2 + l1 // 2], axis=-1)[::-1]  # R, G, B top row first
    diff = np.abs(px - want)
    assert diff.max() <= 1


def test_monitor_on_the_real_clock_keeps_showing_frames(tmp_path):
    """The simulated camera on the real clock, as Falvora runs it: F2 for 2 s
    on the window's 150 ms timer shows a frame every fourth tick until Stop."""
    bmp = tmp_path / "m.bmp"
    args = [str(tool_path("acqtool")), "monitor", f"bmp={bmp}", "realclock=1", "ms=2000", "sampling=200",
            "gain1=40"]
    res = subprocess.run(args, capture_output=True, text=True)
    assert res.returncode == 0, res.stderr + res.stdout
    meta = json.loads(res.stdout)
    assert meta["framesShown"] >= 2
    assert meta["monitoringAtStop"] and not meta["monitoringAfter"]
    assert meta["status"] == "Aborted / Stoped"
    shown = [s for s in meta["statuses"] if s.startswith("monitoring: ")]
    assert len(shown) == meta["framesShown"]
    assert meta["satAverage"] > 4000 and meta["satMaximum"] > meta["satAverage"]
    pixels = np.asarray(Image.open(bmp).convert("L"))
    assert pixels[5:-5, 10:-10].min() > 0
