"""The spatial operations of rmcalc against numpy: the statistics CSV of
eight pixel waves (centre lines, sigma), the region wave files of an outline
file (pixel sets, sums, background averages, the Tcnst filter, correlation
and overlaps) and cell counting against a plain copy of the repeated-pass
region growing."""

import os
import pathlib
import struct

import numpy as np
from PIL import Image

import data_gsd as gsd
from rmcalc_runner import rmcalc, write_measurement

RNG = np.random.default_rng(34)


def f32(v):
    return float(np.float32(v))


def measurement(path, background, frames, roi=None, sampling=1.0, **info):
    """write_measurement with any display range."""
    frames = np.asarray(frames, dtype=np.int16)
    F, H, W = frames.shape
    geometry = gsd.make_geometry(W, H, F, sampling=sampling)
    if roi:
        x, y, w, h = roi
        geometry.update(roiX=x, roiY=y, roiWidth=w, roiHeight=h, origRoiWidth=w,
                        origRoiHeight=h)
    gsh = pathlib.Path(path).with_suffix(".gsh")
    gsd.write_gsd(path, geometry, {}, gsd.default_info(**info),
                  np.asarray(background, dtype=np.int16), frames, gsh_path=str(gsh))
    gsd.write_gsh(gsh, ["Falvora Version 16.04.20"])
    return path


def run(tmp_path, *args):
    code, out, text, err = rmcalc(tmp_path, *args)
    assert code == 0, text + err
    return out


def lines_of(path):
    data = pathlib.Path(path).read_bytes()
    assert data.endswith(b"\r\n")
    return data.decode("latin-1").split("\r\n")[:-1]


# ---------------------------------------------------------------- statistics

DEFAULT_POINTS = [(22, 14), (22, 34), (42, 14), (42, 34), (27, 19), (27, 29), (37, 19), (37, 29)]


def centre_sigma(v, s, e, n, a, b):
    F = len(v)
    centre = np.zeros(F)
    for j in range(s, e + 1):
        lo, hi = max(j - n, 0), min(j + n, F - 1)
        centre[j] = v[lo:hi + 1].mean()
    idx = [j for j in range(a + 1, b) if s <= j <= e]
    sigma = float(np.std(v[idx] - centre[idx], ddof=1)) if len(idx) >= 2 else None
    return centre, sigma


def statistic_measurement(tmp_path):
    F, H, W = 40, 48, 64
    frames = RNG.integers(-300, 300, (F, H, W)).astype(np.int16)
    bg = RNG.integers(1, 3000, (H, W)).astype(np.int16)
    path = measurement(tmp_path / "m.gsd", bg, frames, sampling=0.5, t0Frame=2,
                             startFrame=3, endFrame=35)
    return path, frames, bg


def test_statistic_csv_in_df_mode(tmp_path):
    path, frames, bg = statistic_measurement(tmp_path)
    csv = tmp_path / "s.csv"
    out = run(tmp_path, path, "-", "statistic-csv", "n=4", "k=2", "lines=6,20", "mode=2",
              f"csv={csv}")
    s, e, n, k, a, b = 3, 35, 4, 2, 6, 20
    res = out["steps"][0]["results"] if "steps" in out else out["results"]
    waves = []
    for w, (x, y) in enumerate(DEFAULT_POINTS):
        v = frames[:, y, x].astype(float)
        c, sg = centre_sigma(v, s, e, n, a, b)
        assert abs(res["sigma"][w] - sg) < 1e-9
        waves.append((x, y, v, c, sg))
    expected = ["Sampling Time, 0.50", "average, 1.00", "frm num, 33",
                "".join("Wave%d, [%d][%d],,,,," % (i + 1, x, y)
                        for i, (x, y, *_r) in enumerate(waves)),
                "".join("background, %d,,,,," % bg[y, x] for x, y, *_r in waves),
                "time(msec),Original,CenterLine,Sigma1, Sigma2,," * 8]
    for j in range(s, e + 1):
        row = ""
        for x, y, v, c, sg in waves:
            row += "%.2f," % f32(np.float32(j - 2) * np.float32(0.5))
            row += "%.2f,%.2f,%.2f,%.2f,," % (-v[j], -c[j], -(c[j] - k * sg), -(c[j] + k * sg))
        expected.append(row)
    assert lines_of(csv) == expected


def test_statistic_csv_one_wave_in_dff_mode(tmp_path):
    path, frames, bg = statistic_measurement(tmp_path)
    csv = tmp_path / "s.csv"
    run(tmp_path, path, "-", "statistic-csv", "waves=3", "centre-line=0", "sigma-line=0",
        "lines=10,11", f"csv={csv}")
    got = lines_of(csv)
    x, y = DEFAULT_POINTS[2]
    assert got[3] == "Wave3, [%d][%d],,,,," % (x, y)
    assert got[5] == "time(msec),Original,,,,,"
    B = int(bg[y, x])
    assert got[6:] == ["%.2f,%.3f,,,,," % (f32(np.float32(j - 2) * np.float32(0.5)),
                                           frames[j, y, x] * -100.0 / B) for j in range(3, 36)]


# ---------------------------------------------------------------- region waves

def outline_file(path, regions):
    """regions: {index: (kind, [(x, y), ...])}; every other region empty."""
    lines = []
    for k in range(64):
        kind, pts = regions.get(k, (k % 4, []))
        lines.append("%d, %d, %d" % (k + 1, kind, len(pts)))
        lines += ["%d,%d" % p for p in pts]
        lines += ["", ""]
    pathlib.Path(path).write_bytes(("\r\n".join(lines) + "\r\n").encode())


def rect(a, c):
    return [a, (a[0], c[1]), c, (c[0], a[1])]


def tcnst_filter(x, first, tcnst):
    g = float(np.float32(np.float32(tcnst - 1) / np.float32(10)))
    y = np.array(x, dtype=float)
    for i in range(first + 1, len(x)):
        y[i] = (1.0 - g) * x[i] + g * y[i - 1]
    return y


def trunc_div(s, n):
    q = abs(s) // n
    return q if s >= 0 else -q


def test_roi_wave_files_against_numpy(tmp_path):
    F, H, W = 30, 12, 16
    frames = RNG.integers(-500, 500, (F + 0, H + 4, W + 6)).astype(np.int16)
    bg = RNG.integers(-100, 2000, (H + 4, W + 6)).astype(np.int16)
    roi = (3, 2, W, H)
    path = measurement(tmp_path / "r.gsd", bg, frames, roi=roi, sampling=2.0, t0Frame=4,
                             startFrame=2, endFrame=25, title="regions")
    outline = tmp_path / "o.csv"
    sets = {
        0: (2, rect((2, 2), (5, 4)), [(x, y) for x in range(2, 5) for y in range(2, 4)]),
        1: (0, [(0, 0), (4, 1)], [(0, 0), (1, 0), (2, 0), (3, 0), (4, 1)]),
        # Reaching out of the ROI: the file's points are clamped to (15, 11), and
        # the rectangle keeps its half-open pixels x 13..14, y 9..10.
        5: (2, rect((13, 9), (40, 40)), [(13, 9), (13, 10), (14, 9), (14, 10)]),
    }
    outline_file(outline, {k: (kind, v) for k, (kind, v, _) in sets.items()})
    avg, each = tmp_path / "a.csv", tmp_path / "e.csv"
    out = run(tmp_path, path, "-", "roi-waves", f"outline={outline}", "tcnst=2", "compare=2",
              "range=5,20", f"csv={avg}", f"each={each}")
    res = out["steps"][0]["results"] if "steps" in out else out["results"]
    x0, y0 = roi[0], roi[1]
    S, B = {}, {}
    for k, (_, _, px) in sets.items():
        S[k] = np.array([sum(int(frames[i, y0 + y, x0 + x]) for x, y in px) for i in range(F)],
                        dtype=float)
        B[k] = trunc_div(sum(int(bg[y0 + y, x0 + x]) for x, y in px), len(px))
        assert res["pixelCounts"][k] == len(px)
        assert res["backAverages"][k] == B[k]
    assert sum(res["pixelCounts"]) == sum(len(p) for _, _, p in sets.values())

    def time(i):
        return "%.2f, " % f32(np.float32(i - 4) * np.float32(2.0))

    expected = ["regions", "frm_num,%d" % F, "average,1.00", "Tcnst-Filter,2",
                "time(msec)," + "".join("wave%d(pixCnt=%d)," % (k + 1, len(sets[k][2]))
                                        for k in sorted(sets)),
                "back ave," + "".join("%d," % B[k] for k in sorted(sets))]
    Y = {k: tcnst_filter(S[k], 0, 2) for k in sets}
    for i in range(F):
        expected.append(time(i) + "".join("%.3f," % (Y[k][i] / len(sets[k][2]))
                                          for k in sorted(sets)))
    assert lines_of(avg) == expected

    g = float(np.float32(0.1))
    exp_each = expected[:4] + [""]
    for k in sorted(sets):
        px = sets[k][2]
        exp_each.append("[ROI %d], %dpix" % (k + 1, len(px)))
        exp_each.append("time(msec)," + "".join("[%d][%d]," % p for p in px))
        exp_each.append("back," + "".join("%d," % bg[y0 + y, x0 + x] for x, y in px))
        prev = [0.0] * len(px)
        for j in range(F):
            row = time(j)
            for n, (x, y) in enumerate(px):
                v = float(frames[j, y0 + y, x0 + x])
                if j > 0:
                    v = g * prev[n] + (1.0 - g) * v
                prev[n] = v
                row += "%.3f," % v
            exp_each.append(row)
        exp_each += ["", ""]
    assert lines_of(each) == exp_each

    # Comparison of region 2 with region 1, filtered from the start frame 2.
    a = tcnst_filter(S[0], 2, 2)[5:21] / 6
    b = tcnst_filter(S[1], 2, 2)[5:21] / 5
    assert abs(res["r"] - np.corrcoef(a, b)[0, 1]) < 1e-9

    def overlap(p, q):
        same = (p >= 0) & (q >= 0) | (p < 0) & (q < 0)
        return np.minimum(np.abs(p), np.abs(q))[same].sum() / np.abs(p).sum()

    assert abs(res["ov1"] - overlap(a, b)) < 1e-9
    assert abs(res["ovk"] - overlap(b, a)) < 1e-9

    # "Intensity": the diff values plus the region's background average.
    avg2 = tmp_path / "a2.csv"
    run(tmp_path, path, "-", "roi-waves", f"outline={outline}", "tcnst=2", "output=intensity",
        f"csv={avg2}", f"each={tmp_path / 'e2.csv'}")
    got = lines_of(avg2)
    for i in range(F):
        assert got[6 + i] == time(i) + "".join("%.3f," % (Y[k][i] / len(sets[k][2]) + B[k])
                                               for k in sorted(sets))


def test_roi_wave_files_without_regions(tmp_path):
    frames = RNG.integers(-5, 5, (6, 8, 8)).astype(np.int16)
    path = write_measurement(tmp_path / "z.gsd", np.zeros((8, 8)), frames, title="none")
    outline = tmp_path / "o.csv"
    outline_file(outline, {})
    avg, each = tmp_path / "a.csv", tmp_path / "e.csv"
    run(tmp_path, path, "-", "roi-waves", f"outline={outline}", f"csv={avg}", f"each={each}")
    head = ["none", "frm_num,6", "average,1.00", "Tcnst-Filter,1"]
    assert lines_of(avg) == head + ["time(msec),", "back ave,"] + [
        "%.2f, " % float(i) for i in range(6)]
    assert lines_of(each) == head + [""]


def test_roi_outline_of_extreme_numbers_padded_to_2GiB(tmp_path):
    """An outline whose region number is -2147483648 (region 1) and whose
    coordinates lie beyond 32 bits (the ROI's edges), padded with zeros to
    2 GiB (a hole): read to its bound within a memory cap far below the
    file, with region 1 computed over the ROI's corners (0, 0) .. (7, 7)."""
    frames = RNG.integers(-50, 50, (6, 8, 8)).astype(np.int16)
    bg = RNG.integers(0, 2000, (8, 8)).astype(np.int16)
    path = write_measurement(tmp_path / "x.gsd", bg, frames, title="extreme")
    outline = tmp_path / "o.csv"
    outline.write_bytes(b"-2147483648, 2, 4\r\n-4294967301,-1\r\n-1,4294967296\r\n"
                        b"4294967301,4294967296\r\n99999999999,-99999999999\r\n\r\n\r\n")
    os.truncate(outline, 2 << 30)
    avg, each = tmp_path / "a.csv", tmp_path / "e.csv"
    code, out, text, err = rmcalc(tmp_path, path, "-", "roi-waves", f"outline={outline}",
                                  f"csv={avg}", f"each={each}", data_limit=1 << 30)
    assert code == 0, text + err
    res = out["steps"][0]["results"] if "steps" in out else out["results"]
    # A rectangle from (0, 0) to (7, 7) takes its half-open pixels: 7 x 7.
    assert res["pixelCounts"][0] == 49
    assert sum(res["pixelCounts"]) == 49
    assert res["backAverages"][0] == int(bg[:7, :7].astype(np.int64).sum() / 49)


# ---------------------------------------------------------------- cell counting

ORDER = [(1, 1), (0, 1), (-1, 1), (1, 0), (-1, 0), (1, -1), (0, -1), (-1, -1)]


def label_by_passes(first, threshold):
    """The repeated full passes per seed, as plain loops."""
    h, w = first.shape
    lab = np.where(first > threshold, 0, 1).astype(np.int64)
    regions, L = [], 5
    for y in range(1, h - 1):
        for x in range(1, w - 1):
            if lab[y, x] != 1:
                continue
            lab[y, x] = L
            b, changed = 0, h > 2
            while changed:
                changed = False
                for r in range(1, h - 1):
                    for c in range(1, w - 1):
                        if lab[r, c] != L:
                            continue
                        for dr, dc in ORDER:
                            if lab[r + dr, c + dc] == 1:
                                lab[r + dr, c + dc] = L
                                b += 1
                                changed = True
            if b < 2:
                lab[lab == L] = 0
            else:
                regions.append([x, y, b, L])
                L += 1
    return regions, lab


def test_cell_count_against_the_passes(tmp_path):
    h, w = 34, 46
    blue = np.full((h, w), 230, np.uint8)
    for _ in range(14):
        cy, cx = RNG.integers(0, h), RNG.integers(0, w)
        ry, rx = RNG.integers(0, 4), RNG.integers(0, 4)
        blue[max(cy - ry, 0):cy + ry + 1, max(cx - rx, 0):cx + rx + 1] = RNG.integers(0, 90)
    blue[RNG.random((h, w)) < 0.04] = 20         # specks
    blue[0, 3:9] = 10                             # only in the outer row
    rgb = np.stack([255 - blue, np.full_like(blue, 128), blue], axis=-1)  # the first byte is blue
    pic = tmp_path / "cells.bmp"
    Image.fromarray(rgb, "RGB").save(pic)
    labels = tmp_path / "labels.bin"
    out = run(tmp_path, "-", "-", "cell-count", f"picture={pic}", "threshold=100", "range=3,12",
              f"labels={labels}")
    res = out["steps"][0]["results"] if "steps" in out else out["results"]
    first = blue[::-1]  # bitmap rows are counted bottom-up
    regions, lab = label_by_passes(first, 100)
    assert res["count"] == len(regions) > 3
    assert res["regions"] == regions
    got = np.fromfile(labels, dtype="<i4").reshape(h, w)
    assert (got == lab).all()
    assert res["inRange"] == sum(1 for r in regions if 3 <= r[2] <= 12)
    assert res["largest"] == max(r[2] for r in regions)
    inner = first[5:h - 5, 5:w - 5]
    assert res["intensityHistogram"] == np.bincount(inner.ravel(), minlength=256).tolist()


def test_cell_count_of_a_measurement_image(tmp_path):
    frames = np.zeros((3, 20, 24), np.int16)
    path = write_measurement(tmp_path / "c.gsd", np.full((20, 24), 800), frames)
    out = run(tmp_path, path, "-", "cell-count")
    res = out["steps"][0]["results"] if "steps" in out else out["results"]
    assert (res["width"], res["height"]) == (24, 20)
