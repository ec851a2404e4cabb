"""The activation map of rmcalc against the numpy oracle of its definition:
modes, orders, areas, zooms, filter and smoothing; activation CSV, pixel
totals and picture bytes; stripe CSV and the .set2 record."""

import struct

import numpy as np
import pytest
from PIL import Image

import activation_oracle as oracle
import data_gsd
from rmcalc_runner import rmcalc

FW, FH, F = 20, 14, 16
# More steps than the computation takes in one piece (128): the picture is
# composed over several pieces.
F_LONG = 150
ROI = (3, 2, 12, 8)  # x, y, w, h
DT = 1.0


def frames_fixture(n=F):
    k = np.arange(n)[:, None, None]
    y = np.arange(FH)[None, :, None]
    x = np.arange(FW)[None, None, :]
    rx = x - ROI[0]
    onset = 2 + rx // 2 + (y % 3)
    amp = 400 + 37 * ((x * 7 + y * 3) % 5)
    v = np.where(k >= onset, amp - np.maximum(0, k - onset - 4) * 30, 0)
    v = v + ((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 41 - 20
    inside = (rx >= 0) & (rx < ROI[2]) & (y >= ROI[1]) & (y < ROI[1] + ROI[3])
    return np.where(inside, v, 30000).astype(np.int16)


def background_fixture():
    y = np.arange(FH)[:, None]
    x = np.arange(FW)[None, :]
    return (900 + 40 * x - 25 * y).astype(np.int16)


MEAS = dict(dt=DT, averaging=1.5, value_scale=2, start=1, end=F - 2, inverse=1, image_gain=50,
            image_offset=-8, monitor_offset=100, monitor_gain=30, filter_mode=0, zoom=1)
MEAS_LONG = dict(MEAS, end=F_LONG - 2)


def palette():
    i = np.arange(256)
    rgb = np.stack([i, (i * 7) % 256, 255 - i], axis=1).astype(np.uint8)
    return rgb


def write_measurement(d, n, meas):
    g = data_gsd.make_geometry(FW, FH, n, sampling=DT, averaging=meas["averaging"],
                               roiX=ROI[0], roiY=ROI[1], roiWidth=ROI[2], roiHeight=ROI[3],
                               origRoiWidth=ROI[2], origRoiHeight=ROI[3],
                               valueScale=meas["value_scale"])
    info = data_gsd.default_info(displayName="heart", startFrame=meas["start"],
                                 endFrame=meas["end"], inverse=meas["inverse"],
                                 imageGain=meas["image_gain"], imageOffset=meas["image_offset"],
                                 monitorOffset=meas["monitor_offset"],
                                 monitorGain=meas["monitor_gain"], filterMode=0, zoom=1,
                                 threshold=60)
    gsd = d / "heart.gsd"
    gsh = d / "heart.gsh"
    data_gsd.write_gsd(str(gsd), g, {}, info, background_fixture(), frames_fixture(n),
                       gsh_path=str(gsh))
    data_gsd.write_gsh(gsh, ["Falvora Version 16.04.20"])
    pal = d / "pal.csv"
    pal.write_text("".join(f"{r},{g_},{b}\n" for r, g_, b in palette()))
    return d, gsd, pal


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    return write_measurement(tmp_path_factory.mktemp("act"), F, MEAS)


@pytest.fixture(scope="module")
def long_files(tmp_path_factory):
    return write_measurement(tmp_path_factory.mktemp("actlong"), F_LONG, MEAS_LONG)


def run(files, name, **params):
    d, gsd, pal = files
    out = {k: str(d / f"{name}-{k}") for k in ("csv", "pixtotal")}
    out["picture"] = str(d / f"{name}.bmp")
    words = [f"{k}={v}" for k, v in params.items()] + [f"{k}={v}" for k, v in out.items()]
    code, js, text, err = rmcalc(d, gsd, "-", "activation-map", f"palette={pal}", *words)
    assert code == 0, text + err
    return out


def oracle_run(mode, inverse, zoom, filt, threshold, interval, area_mask=None, back=1,
               contour=1, n=F, meas=MEAS):
    bgr = palette()[:, ::-1]
    s = dict(filter=filt, interval=interval, threshold=threshold, mode=mode, inverse=inverse,
             color_mode=1, area_mask=area_mask, window_zoom=zoom, back=back, contour=contour,
             palette=bgr)
    return oracle.compute(frames_fixture(n), background_fixture(), ROI, meas, s)


def read_csv_times(path):
    lines = open(path, "rb").read().split(b"\r\n")
    rows = [r for r in lines[6:] if r]
    return np.array([[float(c) for c in r.decode().rstrip(",").split(",")] for r in rows])


def read_pixtotal(path):
    lines = open(path, "rb").read().split(b"\r\n")
    return [int(r.decode().split(",")[2]) for r in lines[8:] if r]


MODES = {"peak": 0, "half": 1, "none": 2}


@pytest.mark.parametrize("mode", ["peak", "half", "none"])
@pytest.mark.parametrize("inverse", [0, 1])
@pytest.mark.parametrize("zoom,filt", [(1, 1), (2, 3), (3, 1)])
def test_map_matches_numpy(files, mode, inverse, zoom, filt):
    name = f"m{mode}{inverse}{zoom}{filt}"
    out = run(files, name, mode=mode, inverse=inverse, zoom=zoom, filter=filt, threshold=60,
              interval=2)
    act, counts, pic, _, n = oracle_run(MODES[mode], bool(inverse), zoom, filt, 60, 2.0)
    times = read_csv_times(out["csv"])
    want = np.where(act >= 0, (act - MEAS["start"]) * DT, -1)
    np.testing.assert_allclose(times, want, atol=0.005)
    assert read_pixtotal(out["pixtotal"]) == counts
    got = np.asarray(Image.open(out["picture"]).convert("RGB"))[:, :, ::-1]
    assert got.shape == pic.shape
    np.testing.assert_array_equal(got, pic)


@pytest.mark.parametrize("mode", ["peak", "half", "none"])
@pytest.mark.parametrize("inverse", [0, 1])
def test_steps_over_several_pieces(long_files, mode, inverse):
    out = run(long_files, f"long{mode}{inverse}", mode=mode, inverse=inverse, zoom=2, filter=3,
              threshold=60, interval=1)
    act, counts, pic, _, _ = oracle_run(MODES[mode], bool(inverse), 2, 3, 60, 1.0, n=F_LONG,
                                        meas=MEAS_LONG)
    assert len(counts) > 128
    times = read_csv_times(out["csv"])
    want = np.where(act >= 0, (act - MEAS_LONG["start"]) * DT, -1)
    np.testing.assert_allclose(times, want, atol=0.005)
    assert read_pixtotal(out["pixtotal"]) == counts
    got = np.asarray(Image.open(out["picture"]).convert("RGB"))[:, :, ::-1]
    np.testing.assert_array_equal(got, pic)


def test_area_masks_and_raw_bytes(files):
    # A rectangle: times outside are -1 in the CSV, counts only inside.
    out = run(files, "rect", mode="none", threshold=60, interval=1, area="rect:2,1,9,6", zoom=2)
    mask = np.zeros((ROI[3], ROI[2]), bool)
    mask[1:6, 2:9] = True
    act, counts, pic, _, _ = oracle_run(2, False, 2, 1, 60, 1.0, area_mask=mask)
    times = read_csv_times(out["csv"])
    want = np.where((act >= 0) & mask, (act - MEAS["start"]) * DT, -1)
    np.testing.assert_allclose(times, want, atol=0.005)
    assert read_pixtotal(out["pixtotal"]) == counts
    # The BMP's own bytes: bottom row first, rows padded to 4 bytes.
    raw = open(out["picture"], "rb").read()
    offset = struct.unpack_from("<I", raw, 10)[0]
    assert raw[offset:] == oracle.dib_rows(pic)


def test_polygon_area(files):
    poly = [(1, 1), (10, 1), (10, 6), (1, 1)]
    out = run(files, "poly", mode="half", threshold=60, interval=1,
              area="poly:" + ";".join(f"{x},{y}" for x, y in poly), zoom=1)
    # Pixel centres inside the polygon (nonzero winding): the triangle's
    # pixels with (x + .5, y + .5) inside.
    yy, xx = np.mgrid[0:ROI[3], 0:ROI[2]]
    cx, cy = xx + 0.5, yy + 0.5
    inside = (cy > 1) & (cx < 10) & ((cy - 1) * 9 <= (cx - 1) * 5)  # on the left edge: inside
    act, counts, _, _, _ = oracle_run(1, False, 1, 1, 60, 1.0, area_mask=inside)
    times = read_csv_times(out["csv"])
    want = np.where((act >= 0) & inside, (act - MEAS["start"]) * DT, -1)
    np.testing.assert_allclose(times, want, atol=0.005)
    assert read_pixtotal(out["pixtotal"]) == counts


def test_setup_and_stripe_files(files):
    d, _, _ = files
    setup = d / "s.set2"
    stripe = d / "s1.csv"
    run(files, "files", mode="peak", threshold=60, interval=3, area="rect:1,2,5,6",
        setup_out=str(setup), stripe1="0,0,9,3", stripe1_csv=str(stripe))
    rec = setup.read_bytes()
    assert len(rec) == 284 + 16
    fields = struct.unpack_from("<h2xf8h256shh", rec, 0)
    assert fields[0] == 1 and fields[1] == 3.0 and fields[3] == 60 and fields[4] == 0
    assert fields[6] == 0  # rectangle
    assert struct.unpack_from("<4i", rec, 284) == (1, 2, 5, 6)
    assert rec[2:4] == b"\0\0"
    lines = stripe.read_bytes().split(b"\r\n")
    assert lines[0] == b"pt[x][y], distance,ActivationTime(msec)"
    pts = [l.split(b",")[0] for l in lines[1:] if l]
    assert pts == [f"[{x}][{3 * x // 9}]".encode() for x in range(10)]
    # The saved settings read back give the same map.
    out_a = run(files, "fromset", setup=str(setup))
    out_b = run(files, "direct", mode="peak", threshold=60, interval=3, area="rect:1,2,5,6")
    # The same lines after the name line.
    a = open(out_a["csv"], "rb").read().split(b"\r\n")
    b = open(out_b["csv"], "rb").read().split(b"\r\n")
    assert a[1:] == b[1:]
