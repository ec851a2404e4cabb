"""rmcalc apd-single against the numpy model of the single-beat APD maps:
the four activation rules with Auto / Min / Mean baselines, upward and
inverted recordings, the inner area of the averaging radius, a manual merge,
the maps CSV, the histogram CSV with its statistics and the picture."""

import numpy as np
import pytest
from PIL import Image

import apd_oracle as oracle
import data_gsd
from rmcalc_runner import rmcalc

W, H, T = 14, 10, 80
ROI = (2, 1, W, H)
FW, FH = W + 4, H + 3
A, E = 2, 77
DT = 0.5


def frames_fixture(sign=1):
    """Upward action potentials (onset, rise, plateau, linear fall) with a
    small deterministic noise; the two last region columns are dead."""
    k = np.arange(T)[:, None, None]
    y = np.arange(FH)[None, :, None]
    x = np.arange(FW)[None, None, :] - ROI[0]
    onset = 5 + np.maximum(x, 0) // 2 + (y % 3)
    amp = 300 + 20 * ((x + 2 * y) % 5)
    fall = onset + 18 + (x + y) % 7
    slope = 15 + 5 * (y % 3)
    v = np.where(k < onset, 0, np.where(k < onset + 3, amp * (k - onset + 1) // 3,
                 np.where(k < fall, amp, np.maximum(0, amp - slope * (k - fall + 1)))))
    v = 20 + v + ((x * 7 + y * 13 + k * 5) % 7) - 3
    v = np.where(x >= W - 2, -1000, v)
    return (sign * v).astype(np.int16)


def background():
    yy, xx = np.mgrid[0:FH, 0:FW]
    return (500 + 30 * xx + 20 * yy).astype(np.int16)


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    return tmp_path_factory.mktemp("apd")


def measurement(folder, name, sign=1, radius=0):
    info = dict(displayName=name, startFrame=A, endFrame=E, inverse=1 if sign > 0 else 0,
                imageGain=32, imageOffset=0, threshold=1, pseudoColor=0, eliminateNeg=1,
                frameCursors=[30] + [-1] * 7, waveFilterTime=1, spatialRadius=radius,
                filterMode=2, monitorGain=40, monitorOffset=0, zoom=1)
    g = data_gsd.make_geometry(FW, FH, T, sampling=DT, roiX=ROI[0], roiY=ROI[1], roiWidth=W,
                               roiHeight=H, origRoiWidth=W, origRoiHeight=H)
    path = folder / f"{name}.gsd"
    gsh = folder / f"{name}.gsh"
    data_gsd.write_gsd(str(path), g, {}, data_gsd.default_info(**info), background(),
                       frames_fixture(sign), gsh_path=str(gsh))
    data_gsd.write_gsh(gsh, ["Falvora Version 16.04.20"])
    return path


def run(folder, path, tag, *words):
    out = {k: folder / f"{tag}-{k}.csv" for k in ("csv", "histogram")}
    out["picture"] = folder / f"{tag}.bmp"
    code, js, text, err = rmcalc(folder, path, "-", "apd-single", *words,
                                 *[f"{k}={v}" for k, v in out.items()])
    assert code == 0, text + err
    return js, out


def read_maps(path):
    lines = open(path, "rb").read().decode().split("\r\n")
    blocks = {}
    for title in ("Activation Time(frm)", "Repolarization Time(frm)", "APD Time(frm)"):
        i = lines.index(title)
        rows = lines[i + 1:i + 1 + H]
        assert all(r.endswith(",") for r in rows)
        blocks[title] = np.array([[int(c) for c in r[:-1].split(",")] for r in rows])
    return lines, blocks


def oracle_maps(rule, baseline, radius=0, N=90, b0=40, b1=50):
    v = oracle.pixel_waves(frames_fixture(), ROI, radius)
    mask = np.ones((H, W), int)
    mask[:, W - 2:] = 0
    dv = oracle.dvdt_frames(v, A, E, True)
    return oracle.apd_maps(v, W, H, mask, A, E, True, rule, N, radius, baseline, b0, b1, dv)


# Compared columns: the dead band and every column whose 3 x 3 mask
# smoothing cannot reach the dead band.
COLS = [c for c in range(W) if c != W - 3]


@pytest.mark.parametrize("rule", [1, 2, 3, 4])
@pytest.mark.parametrize("baseline", ["auto", "min", "mean"])
def test_maps_match_numpy(folder, rule, baseline):
    path = measurement(folder, "beat")
    js, out = run(folder, path, f"r{rule}{baseline}", "dvdt=yes", f"rule={rule}",
                  f"baseline={baseline}", "base_start=50", "base_end=40", "percent=90")
    _, got = read_maps(out["csv"])
    act, rep, apd, ranges = oracle_maps(rule, baseline)
    assert (apd[:, :W - 3] >= 0).mean() > 0.8          # most live pixels have an APD
    for title, want in (("Activation Time(frm)", act), ("Repolarization Time(frm)", rep),
                        ("APD Time(frm)", apd)):
        np.testing.assert_array_equal(got[title][:, COLS], want[:, COLS], err_msg=title)
    res = js["steps"][0]["results"] if "steps" in js else js["results"]
    assert (res["apd"]["data_min"], res["apd"]["data_max"]) == ranges[2]
    assert (res["activation"]["data_min"], res["activation"]["data_max"]) == ranges[0]


def test_rules_and_baselines_give_distinct_answers():
    # The fixture is meant to tell the rules and baselines apart.
    maps = {(r, b): oracle_maps(r, b)[2][:, :W - 3] for r in (1, 2, 3, 4) for b in ("auto", "min", "mean")}
    assert len({m.tobytes() for (r, b), m in maps.items() if b == "auto"}) == 4
    assert len({m.tobytes() for (r, b), m in maps.items() if r == 3}) == 3


def test_inverted_recording_gives_identical_maps(folder):
    up = measurement(folder, "up", 1)
    down = measurement(folder, "down", -1)
    _, o1 = run(folder, up, "inv-up", "dvdt=yes", "rule=4")
    _, o2 = run(folder, down, "inv-down", "dvdt=yes", "rule=4")
    l1, m1 = read_maps(o1["csv"])
    l2, m2 = read_maps(o2["csv"])
    for k in m1:
        np.testing.assert_array_equal(m1[k], m2[k])
    assert l1[1:] == l2[1:]


def test_radius_computes_the_inner_area_only(folder):
    path = measurement(folder, "radius", radius=2)
    js, out = run(folder, path, "rad", "rule=3")
    _, got = read_maps(out["csv"])
    act, rep, apd, _ = oracle_maps(3, "auto", radius=2)
    np.testing.assert_array_equal(got["APD Time(frm)"][:, COLS], apd[:, COLS])
    band = np.ones((H, W), bool)
    band[2:H - 2, 2:W - 2] = False
    assert (got["APD Time(frm)"][band] == -1).all()
    assert (got["Activation Time(frm)"][band] == -1).all()


def test_manual_merge_keeps_a_negative_apd_out_of_the_ranges(folder):
    path = measurement(folder, "manual")
    _, base = run(folder, path, "man0", "rule=3")
    _, m0 = read_maps(base["csv"])
    act = m0["Activation Time(frm)"]
    ma = -np.ones((H, W), int)
    mr = -np.ones((H, W), int)
    mr[4, 3] = act[4, 3] - 2          # repolarisation before the activation
    ma[5, 6] = act[5, 6] + 1          # a later activation
    lines = ["manual", f"DataSize, {W},{H}", "", "Activation Frm"]
    lines += ["".join(f"{v}," for v in row) for row in ma] + ["", "Repolarization Frm"]
    lines += ["".join(f"{v}," for v in row) for row in mr]
    mod = folder / "manual-ApdMap-Modify.csv"
    mod.write_bytes(("\r\n".join(lines) + "\r\n").encode())
    back = folder / "manual-back.csv"
    js, out = run(folder, path, "man1", "rule=3", f"manual={mod}", f"modify_out={back}")
    _, m1 = read_maps(out["csv"])
    assert m1["APD Time(frm)"][4, 3] == -2
    assert m1["Activation Time(frm)"][4, 3] == -1 and m1["Repolarization Time(frm)"][4, 3] == -1
    assert m1["APD Time(frm)"][5, 6] == m0["APD Time(frm)"][5, 6] - 1
    res = js["steps"][0]["results"] if "steps" in js else js["results"]
    good = m1["APD Time(frm)"][m1["APD Time(frm)"] >= 0]
    assert res["apd"]["data_min"] == good.min() and res["apd"]["data_max"] == good.max()
    assert back.read_bytes().split(b"\r\n")[1:] == mod.read_bytes().split(b"\r\n")[1:]


def test_refused_manual_file_writes_nothing(folder):
    path = measurement(folder, "refuse")
    bad = folder / "bad-Modify.csv"
    bad.write_bytes(f"x\r\nDataSize, {W + 1},{H}\r\n".encode())
    out = folder / "refused.csv"
    code, js, text, err = rmcalc(folder, path, "-", "apd-single", f"manual={bad}", f"csv={out}")
    assert code == 1
    assert "Error[DLG(APD) 0635]: file format error! " in text
    assert not out.exists()


def test_histogram_csv_and_statistics(folder):
    path = measurement(folder, "hist")
    js, out = run(folder, path, "hist", "rule=2", "baseline=mean", "base_start=40", "base_end=50")
    _, got = read_maps(out["csv"])
    apd = got["APD Time(frm)"]                 # every column, the C++ mask included
    vals = apd[apd >= 0]
    lo, hi = vals.min(), vals.max()
    counts = np.bincount(vals - lo, minlength=hi - lo + 1)
    lines = open(out["histogram"], "rb").read().decode().split("\r\n")
    assert lines[0] == f"all pixel, {vals.size}"
    assert lines[1] == f"Mean(msec), {vals.mean() * DT:.2f}"
    assert lines[2] == f"SD(msec), {vals.std(ddof=0) * DT:.2f}"
    assert lines[3:6] == ["", "", "Time(msec), pixel num "]
    rows = [r for r in lines[6:] if r]
    assert rows == [f"{np.float32(i + lo) * np.float32(DT):.2f}, {c}" for i, c in enumerate(counts)]


def test_picture_size_and_map_pixels(folder):
    path = measurement(folder, "pic")
    js, out = run(folder, path, "pic", "rule=3", "zoom=1", "contour=0", "cv=0", "colour=0")
    img = np.asarray(Image.open(out["picture"]).convert("RGB")).astype(int)
    assert img.shape[0] == 400                           # below 270 rows: 400 high
    assert img.shape[1] >= 3 * W + 240                   # wider where bar labels need it
    _, got = read_maps(out["csv"])
    apd = got["APD Time(frm)"]
    res = js["steps"][0]["results"] if "steps" in js else js["results"]
    lo, hi = res["apd"]["color_min"], res["apd"]["color_max"]
    back = background()[ROI[1]:ROI[1] + H, ROI[0]:ROI[0] + W].astype(int)
    ox, oy = res["map_origins"][2]                        # the APD map
    assert oy == 20 and ox >= 2 * W + 140 + 10
    assert res["map_origins"][0] == [10, 20]
    assert img.shape[1] == res["picture_width"]
    want = np.where(apd >= 0,
                    255 - np.clip(np.trunc((apd - lo) / ((hi - lo) * 0.00390625)), 0, 255),
                    np.clip(back * 40 // 64 // 10, 0, 255)).astype(int)
    for c in range(3):
        np.testing.assert_array_equal(img[oy:oy + H, ox:ox + W, c], want)
    assert (img[oy:oy + H, ox - 1] == 255).all()          # white left of the map
