"""rmcalc apd-multi against the numpy model of the multi-beat APD: the mean
and SD maps of periodic action potentials with known cycle lengths and
per-beat durations (Auto, Min, Mean and a fixed length), the APD values
and the overlapping beats of one point."""

import os

import numpy as np
import pytest

import apd_multi_oracle as oracle
import data_gsd
from rmcalc_runner import rmcalc

W, H, T = 10, 6, 320
ROI = (1, 2, W, H)
FW, FH = W + 3, H + 4
DT = 0.5


def frames_fixture():
    """Upward beats: period 37 + x % 3, onset 6 + y, a plateau of
    10 + (3 k + x) % 5 frames for beat k, a fall of 25 per frame; noise of
    +-2; the last region column is dead."""
    f = np.zeros((T, FH, FW), np.int64)
    for y in range(FH):
        for x in range(FW):
            rx = x - ROI[0]
            v = np.full(T, 50.0)
            period = 37 + rx % 3
            for k, on in enumerate(range(6 + y, T, period)):
                p = 10 + (3 * k + rx) % 5
                for t in range(on, T):
                    d = t - on
                    a = 150 * (d + 1) if d < 2 else 300 if d < 2 + p else max(0, 300 - 25 * (d - 1 - p))
                    v[t] = max(v[t], 50 + a)
            noise = ((np.arange(T) * 7 + x * 13 + y * 5) % 5) - 2
            f[:, y, x] = v + noise
            if rx == W - 1:
                f[:, y, x] = -900
    return f.astype(np.int16)


@pytest.fixture(scope="module")
def data(tmp_path_factory):
    d = tmp_path_factory.mktemp("apd2")
    g = data_gsd.make_geometry(FW, FH, T, sampling=DT, roiX=ROI[0], roiY=ROI[1], roiWidth=W,
                               roiHeight=H, origRoiWidth=W, origRoiHeight=H)
    info = data_gsd.default_info(displayName="train", startFrame=3, endFrame=T - 5, inverse=1,
                                 imageGain=32, threshold=1, pseudoColor=0,
                                 frameCursors=[2] + [-1] * 7, waveFilterTime=1, spatialRadius=0,
                                 filterMode=2, zoom=1)
    path = d / "train.gsd"
    data_gsd.write_gsd(str(path), g, {}, info, np.full((FH, FW), 700, np.int16), frames_fixture(),
                       gsh_path=str(d / "train.gsh"))
    data_gsd.write_gsh(d / "train.gsh", ["Falvora Version 16.04.20"])
    return d, path


def blocks(path):
    lines = open(path, "rb").read().decode().split("\r\n")
    out = {}
    for title in ("APD Mean(frm)", "APD Standard Deviation(frm)", "APD Mean(msec)",
                  "APD Standard Deviation(msec)"):
        i = lines.index(title)
        out[title] = [r.split(",")[:-1] for r in lines[i + 1:i + 1 + H]]
    return lines, out


def fmt(v, scale=1.0):
    return "-1" if v == -1 else f"{v * scale:.2f}"


CASES = [
    ("auto", {}, ["baseline=auto"]),
    ("min", {}, ["baseline=min"]),
    ("mean", {}, ["baseline=mean"]),
    ("mean", {"fix": 100}, ["baseline=mean", "fix=100"]),
    ("min", {"f0": 0.05, "f1": 0.15, "N": 50, "pct": 30},
     ["baseline=min", "bfrom=0.05", "bto=0.15", "percent=50", "threshold=30"]),
]


@pytest.mark.parametrize("case", range(len(CASES)))
def test_maps_match_numpy(data, case):
    folder, path = data
    baseline, kw, words = CASES[case]
    out = folder / f"maps{case}.csv"
    code, js, text, err = rmcalc(folder, path, "-", "apd-multi", *words, f"csv={out}")
    assert code == 0, text + err
    lines, got = blocks(out)
    frames = frames_fixture()
    counted = 0
    for y in range(H):
        for x in range(W - 2):                 # the column beside the dead one may go either way
            w = frames[:, ROI[1] + y, ROI[0] + x].astype(float)
            beats, repols, CL, m, sd, n = oracle.slot(w, True, 3, T - 5, baseline=baseline, **kw)
            assert CL in (37, 38, 39)
            counted += n
            assert got["APD Mean(frm)"][y][x] == fmt(m), (x, y)
            assert got["APD Standard Deviation(frm)"][y][x] == fmt(sd), (x, y)
            assert got["APD Mean(msec)"][y][x] == fmt(m, DT)
        assert got["APD Mean(frm)"][y][W - 1] == "-1"
    if baseline == "auto":
        # The beat window's largest value starts from 0, above this inverted
        # signal: no beat reaches its level.
        assert counted == 0
    else:
        assert counted > 4 * H * (W - 2)
    assert lines[2] == "start frm, 3, 1.50(msec) "


def test_values_and_overlap_of_one_point(data):
    folder, path = data
    values, overlap = folder / "values.csv", folder / "overlap.csv"
    code, js, text, err = rmcalc(folder, path, "-", "apd-multi", "baseline=min", "point=3,2",
                                 f"values={values}", f"overlap={overlap}", f"csv={folder / 'm.csv'}")
    assert code == 0, text + err
    w = frames_fixture()[:, ROI[1] + 2, ROI[0] + 3].astype(float)
    beats, repols, CL, m, sd, n = oracle.slot(w, True, 3, T - 5, baseline="min")
    vl = open(values, "rb").read().decode().split("\r\n")
    assert vl[1:5] == ["3, 2", "90%", "", ""]
    apds = [r - b for b, r in zip(beats, repols) if r >= 0 and r - b >= 0]
    assert vl[5:5 + len(apds)] == [f"{i + 1}, {np.float32(a) * np.float32(DT):.2f}" for i, a in enumerate(apds)]
    ol = open(overlap, "rb").read().decode().split("\r\n")
    assert ol[0] == "Back, 700, Back-Filterd, 700"   # the wave's background value is not 0
    assert ol[1] == "Frame," + "".join(f"{i + 1}," for i in range(len(beats))) + ",Average"
    off = int(CL * 0.3)
    rows = ol[2:2 + CL]
    assert len(rows) == CL
    for h, row in enumerate(rows):
        cells = []
        vals = []
        for b in beats:                        # every beat, the last included
            t = h + b - off
            if t < 0 or t > T - 5:
                cells.append("---")
            else:
                cells.append(f"{w[t]:.2f}")
                vals.append(w[t])
        avg = f"{sum(vals) / len(vals):.2f}" if vals else "---"
        assert row == f"{h}," + "".join(c + "," for c in cells) + f",{avg},"


def test_values_of_a_point_without_mask(data):
    folder, path = data
    values = folder / "none.csv"
    code, js, text, err = rmcalc(folder, path, "-", "apd-multi", f"point={W - 1},1",
                                 f"values={values}", f"csv={folder / 'm2.csv'}")
    assert "ERROR: no APD data!" in text
    assert not values.exists()


@pytest.mark.parametrize("padded", [False, True])
def test_region_of_interest_over_a_line(data, padded):
    folder, path = data
    pts = folder / "train-ROI-pt.csv"
    # The first region has no points; the second is a line over row 1.
    pts.write_bytes(b"1, 0, 0\r\n\r\n\r\n2, 0, 2\r\n1, 1\r\n4, 1\r\n\r\n\r\n")
    if padded:
        # Padded with zeros to 2 GiB (a hole): read to its bound within a
        # memory cap far below the file's size.
        os.truncate(pts, 2 << 30)
    values = folder / "roi-values.csv"
    code, js, text, err = rmcalc(folder, path, "-", "apd-multi", "baseline=min", f"roi={pts}",
                                 f"values={values}", f"csv={folder / 'm3.csv'}",
                                 data_limit=(1 << 30) if padded else None)
    assert code == 0, text + err
    frames = frames_fixture().astype(float)
    w = sum(frames[:, ROI[1] + 1, ROI[0] + x] for x in range(1, 5)) / 4
    beats, repols, CL, m, sd, n = oracle.slot(w, True, 3, T - 5, baseline="min")
    assert n > 3
    vl = open(values, "rb").read().decode().split("\r\n")
    assert vl[1] == "ROI"
    apds = [r - b for b, r in zip(beats, repols) if r >= 0 and r - b >= 0]
    assert vl[5:5 + len(apds)] == [f"{i + 1}, {np.float32(a) * np.float32(DT):.2f}" for i, a in enumerate(apds)]
    res = js["steps"][0]["results"] if "steps" in js else js["results"]
    assert res["roi_cycle_length"] == CL


def test_picture_size_and_mean_map(data):
    folder, path = data
    pic = folder / "multi.bmp"
    code, js, text, err = rmcalc(folder, path, "-", "apd-multi", "baseline=min", "zoom=1", "colour=0",
                                 "contour=0", f"picture={pic}", f"csv={folder / 'm4.csv'}")
    assert code == 0, text + err
    from PIL import Image
    img = np.asarray(Image.open(pic).convert("L")).astype(int)
    assert img.shape == (400, 2 * W + 170)
    res = js["steps"][0]["results"] if "steps" in js else js["results"]
    hi, lo = res["ranges"]["mean_max"], res["ranges"]["mean_min"]
    frames = frames_fixture()
    for y in range(H):
        for x in range(W - 2):
            w = frames[:, ROI[1] + y, ROI[0] + x].astype(float)
            m = oracle.slot(w, True, 3, T - 5, baseline="min")[3]
            if m < 0:
                continue
            u = int(np.clip(np.trunc((m - lo) / ((hi - lo) * 0.00390625)), 0, 255))
            assert img[20 + y, 10 + x] == 255 - u, (x, y)
    assert (img[20:20 + H, 9] == 255).all()
