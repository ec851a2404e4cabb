"""The export files of rmcalc read back with struct, numpy, pandas, tifffile,
Pillow, ffprobe/ffmpeg and libtiff's tiffcp, on measurements written here."""
import pathlib
import shutil
import struct
import subprocess

import numpy as np
import pandas as pd
import pytest
import tifffile
from PIL import Image

import canvas_wave_oracle as cwo
import data_gsd as gsd
import rmcalc_runner as rr


def measurement(folder, background, frames, roi=None, sampling=1.0, averaging=1.0, name="rec.gsd"):
    frames = np.asarray(frames, dtype=np.int16)
    F, H, W = frames.shape
    geometry = gsd.make_geometry(W, H, F, sampling=sampling, averaging=averaging)
    if roi:
        x, y, w, h = roi
        geometry.update(roiX=x, roiY=y, roiWidth=w, roiHeight=h, origRoiWidth=w, origRoiHeight=h)
    path = pathlib.Path(folder) / name
    gsh = path.with_suffix(".gsh")
    gsd.write_gsd(path, geometry, {}, gsd.default_info(endFrame=F - 1, zoom=1),
                  np.asarray(background, dtype=np.int16), frames, gsh_path=str(gsh))
    gsd.write_gsh(gsh, ["Falvora Version 16.04.20"])
    return path


def run(folder, path, *args):
    rc, out, text, err = rr.rmcalc(folder, path, "-", *args)
    assert rc == 0, text + err
    return out


def test_simple_binary_header_and_blocks(tmp_path):
    rng = np.random.default_rng(1)
    fr = rng.integers(-500, 500, (10, 90, 120)).astype(np.int16)
    bg = rng.integers(0, 4000, (90, 120)).astype(np.int16)
    p = measurement(tmp_path, bg, fr, roi=(5, 3, 100, 80), sampling=0.5)
    run(tmp_path, p, "export-simple-binary", "start=0", "end=9", "step=2", f"file={tmp_path / 'a.dhb'}")
    data = (tmp_path / "a.dhb").read_bytes()
    assert len(data) == 96016
    assert struct.unpack("<8h", data[:16]) == (100, 80, 6, 10, 0, 0, 0, 0)
    images = np.frombuffer(data[16:], "<i2").reshape(6, 80, 100)
    roi = (slice(3, 83), slice(5, 105))
    assert (images[0] == bg[roi]).all()
    for j, k in enumerate(range(0, 10, 2)):
        assert (images[j + 1] == -fr[k][roi]).all()  # "Real" off: the negated difference
    run(tmp_path, p, "export-simple-binary", "header=0", "start=0", "end=9", "step=2", f"file={tmp_path / 'a.dnb'}")
    assert np.array_equal(np.fromfile(tmp_path / "a.dnb", "<i2"), images.ravel())
    # 0.333 ms x 10 x 1 truncates to 3.
    q = measurement(tmp_path, bg, fr, sampling=0.333, name="q.gsd")
    run(tmp_path, q, "export-simple-binary", f"file={tmp_path / 'q.dhb'}")
    assert struct.unpack("<4h", (tmp_path / "q.dhb").read_bytes()[:8])[3] == 3


def test_ascii_and_raw_csv_tables(tmp_path):
    fr = np.arange(3 * 3 * 4, dtype=np.int16).reshape(3, 3, 4) - 10
    bg = np.full((3, 4), 2000, np.int16)
    p = measurement(tmp_path, bg, fr)
    run(tmp_path, p, "export-simple-ascii", f"file={tmp_path / 'a.dha'}")
    text = (tmp_path / "a.dha").read_bytes().decode()
    assert text.startswith("4,3,4,10,0,0,0,0,\r\n\r\n")
    blocks = text.split("\r\n\r\n")[1:-1]
    assert len(blocks) == 4
    for i, block in enumerate(blocks):
        assert all(line.endswith(",") for line in block.split("\r\n"))
        table = np.loadtxt(block.splitlines(), delimiter=",", usecols=range(4), dtype=int)
        assert (table == (bg if i == 0 else -fr[i - 1])).all()
    run(tmp_path, p, "export-simple-csv", f"file={tmp_path / 'r.csv'}")
    frame = pd.read_csv(tmp_path / "r.csv", header=None, skip_blank_lines=True).iloc[:, :4].to_numpy()
    assert (frame == np.concatenate([bg] + list(fr))).all()  # stored values, unchanged


def test_gray16_tiff_layout_and_pages(tmp_path):
    fr = np.zeros((3, 70, 70), np.int16)
    fr[:, 10, 10], fr[:, 10, 11] = -3, 9
    fr[2, 20, 20] = 32000  # 1000 + 8000: kept
    bg = np.full((70, 70), 1000, np.int16)
    p = measurement(tmp_path, bg, fr, roi=(3, 3, 64, 64), averaging=4.0)
    t = tmp_path / "g.tif"
    run(tmp_path, p, "export-tiff-gray16", "start=0", "end=2", f"file={t}")
    data = t.read_bytes()
    first = struct.unpack_from("<I", data, 4)[0]
    assert first == 32782 and len(data) == 32782 + 4 * 126
    for i in range(4):
        at = first + 126 * i
        assert struct.unpack_from("<H", data, at)[0] == 10
        entries = [struct.unpack_from("<HHII", data, at + 2 + 12 * e) for e in range(10)]
        assert [e[0] for e in entries] == [256, 257, 273, 259, 277, 258, 262, 284, 282, 283]
        assert entries[2][3] == 14 + i * 8192 and entries[5][2:] == (1, 16) and entries[8][1] == 4
        assert struct.unpack_from("<I", data, at + 122)[0] == (at + 126 if i < 3 else 0)
    pages = tifffile.imread(t)
    assert pages.shape == (4, 64, 64)
    roi = (slice(3, 67), slice(3, 67))
    want = bg[roi].astype(np.int64) + np.trunc((fr[:, 3:67, 3:67] + 0.5) / 4.0).astype(np.int64)
    assert (pages[0] == 1000).all()
    assert (pages[1:].astype(np.int64) == (want & 0xFFFF)).all()
    assert pages[1][7, 7] == 1000 and pages[1][7, 8] == 1002
    if shutil.which("tiffcp"):
        subprocess.run(["tiffcp", str(t), str(tmp_path / "c.tif")], check=True, capture_output=True)
        assert (tifffile.imread(tmp_path / "c.tif") == pages).all()
    assert Image.open(t).n_frames == 4


def probe(movie):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                          "stream=codec_name,pix_fmt,width,height,nb_read_frames,r_frame_rate",
                          "-of", "default=noprint_wrappers=1", str(movie)], capture_output=True,
                         check=True, text=True).stdout
    return dict(line.split("=", 1) for line in out.split())


def decode(movie, w, h):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", str(movie), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, h, w, 3)


@pytest.mark.parametrize("fmt,time,read_only", [("bmp", 0, 0), ("jpg", 0, 9), ("bmp", 0, 23), ("jpg", 1, 4)])
def test_picture_sequence_ends_at_the_picture_it_cannot_write(tmp_path, fmt, time, read_only):
    """export-images onto 24 frames whose picture read_only is a read-only
    file: the run fails with VIEW 0174, the pictures before it are written,
    the read-only one stays, and no picture after it is written, whether the
    pictures are made several at once (time=0) or one by one (time=1)."""
    k, y, x = np.mgrid[0:24, 0:30, 0:40]
    p = measurement(tmp_path, (1500 + 10 * x[0]).astype(np.int16), (5 * x - 3 * y + 20 * k).astype(np.int16))
    out = tmp_path / "out"
    out.mkdir()
    blocked = out / f"seq-{read_only:05d}frm.{fmt}"
    blocked.write_bytes(b"an earlier picture")
    blocked.chmod(0o444)
    rc, _, text, err = rr.rmcalc(tmp_path, p, "-", "export-images", f"format={fmt}", f"time={time}",
                                 f"base={out / 'seq'}")
    assert rc != 0, text + err
    assert "Error[VIEW 0174]:Save image failed:" in text + err
    assert blocked.read_bytes() == b"an earlier picture"
    assert sorted(f.name for f in out.iterdir()) == [f"seq-{f:05d}frm.{fmt}" for f in range(read_only + 1)]


@pytest.mark.parametrize("real", [0, 1])
def test_rendered_tiff_avi_and_pictures_agree(tmp_path, real):
    # Smooth pictures, so that the JPEG files stay close to them.
    k, y, x = np.mgrid[0:5, 0:16, 0:50]
    fr = (6 * x - 4 * y + 30 * k - 150).astype(np.int16)
    bg = (1500 + 20 * x[0] + 10 * y[0]).astype(np.int16)
    p = measurement(tmp_path, bg, fr)
    common = ["start=0", "end=4", "step=2", f"real={real}"]
    run(tmp_path, p, "export-tiff", *common, f"file={tmp_path / 'm.tif'}")
    run(tmp_path, p, "export-avi", *common, "speed=25", f"avi={tmp_path / 'm.avi'}")
    run(tmp_path, p, "export-images", *common, "format=bmp", f"base={tmp_path / 'img'}")
    run(tmp_path, p, "export-images", *common, "format=jpg", f"base={tmp_path / 'img'}")
    pages = tifffile.imread(tmp_path / "m.tif")
    assert pages.shape == (3, 16, 50, 3)
    info = probe(tmp_path / "m.avi")
    assert info == {"codec_name": "rawvideo", "width": "50", "height": "16",
                    "pix_fmt": "pal8" if real else "bgr24", "r_frame_rate": "25/1", "nb_read_frames": "3"}
    strf = (tmp_path / "m.avi").read_bytes().find(b"strf")
    assert struct.unpack_from("<i", (tmp_path / "m.avi").read_bytes(), strf + 16)[0] == 16  # bottom-up
    movie = decode(tmp_path / "m.avi", 50, 16)
    if real:
        assert (pages[..., 0] == pages[..., 2]).all()
        assert (movie[..., 0] == pages[..., 2]).all()  # the grey level from the blue byte
    else:
        assert (movie == pages).all()
    for j, k in enumerate((0, 2, 4)):
        bmp = Image.open(tmp_path / f"img-{k:05d}frm.bmp")
        assert bmp.mode == ("L" if real else "RGB")
        assert (np.asarray(bmp.convert("RGB")) == pages[j]).all()
        jpg = np.asarray(Image.open(tmp_path / f"img-{k:05d}frm.jpg").convert("RGB"), dtype=float)
        # The colour pictures (the application's colour table) have sharper
        # edges than the grey ones: a JPEG stays within a few levels of its
        # own frame and is nearer to it than to the other frames.
        errors = [np.abs(jpg - page).mean() for page in pages]
        assert errors[j] <= (3 if real else 6)
        assert errors[j] == min(errors)


def tcnst(v, n):
    a = np.float32((n - 1) / 10.0)
    b = np.float64(np.float32(1) - a)
    out = v.astype(np.float64).copy()
    for t in range(1, len(out)):
        out[t] = np.float64(a) * out[t - 1] + b * out[t]
    return out


def numpy_wave(fr, x, y, r, circle, soft, n):
    """D'(t) of a point wave (ROI = the whole frame) at the point the wave
    keeps: an inner point is pulled in so that its area fits the ROI."""
    F, H, W = fr.shape
    if not soft and 0 < x < W - 1 and 0 < y < H - 1:
        x, y = min(max(x, r), W - r - 1), min(max(y, r), H - r - 1)
    if soft and 1 <= x <= W - 2 and 1 <= y <= H - 2:
        cross = (4 * fr[:, y, x].astype(int) + fr[:, y, x - 1] + fr[:, y, x + 1] + fr[:, y - 1, x] + fr[:, y + 1, x])
        X = np.trunc(cross / 8.0)
        D = X.astype(float)
        D[1:-1] = (fr[:-2, y, x] + 2 * X[1:-1] + fr[2:, y, x]) * 0.25
        return D
    if r == 0 or x - r < 0 or x + r > W - 1 or y - r < 0 or y + r > H - 1:
        D = fr[:, y, x].astype(float)
    else:
        cells = cwo.disc_cells(r) if circle else cwo.square_cells(r)
        D = np.array([np.mean([fr[t, y + dy, x + dx] for dy, dx in cells]) for t in range(F)])
    return tcnst(D, n)


@pytest.mark.parametrize("r,circle,soft,n,side", [
    (0, 0, 0, 3, 9), (2, 0, 0, 3, 9), (2, 1, 0, 1, 9), (7, 1, 0, 4, 16), (1, 0, 1, 1, 9)])
def test_wave_csv_matches_numpy(tmp_path, r, circle, soft, n, side):
    rng = np.random.default_rng(r * 10 + circle + soft)
    fr = rng.integers(-400, 400, (12, side, side)).astype(np.int16)
    bg = rng.integers(1000, 2000, (side, side)).astype(np.int16)
    p = measurement(tmp_path, bg, fr)
    c = side // 2
    points = [(c, c), (1, 1), (0, c)]
    run(tmp_path, p, "export-wave-csv", "options=1", f"radius={r}", f"circle={circle}", f"soft={soft}",
        f"tcnst={n}", "waves=" + ",".join(f"{x},{y}" for x, y in points), f"csv={tmp_path / 'w.csv'}")
    lines = (tmp_path / "w.csv").read_bytes().decode().split("\r\n")
    assert lines[0] == "rec : V(t) = D'(t)"
    start = lines.index("time," + "".join(f"value{k}," for k in range(1, len(points) + 1))) + 1
    rows = np.array([[float(v) for v in line.split(",")] for line in lines[start:start + 12]])
    assert rows.shape == (12, 1 + len(points))
    for k, (x, y) in enumerate(points):
        want = numpy_wave(fr, x, y, r, circle, soft, n)
        assert np.allclose(rows[:, k + 1], want, rtol=1e-5, atol=1e-9), (x, y)


def test_analog_csv_round_trip(tmp_path):
    fr = np.zeros((6, 4, 4), np.int16)
    samples = (np.arange(3 * 6 * 4).reshape(3, 6, 4) * 37 - 900).astype(np.int16)
    geometry = gsd.make_geometry(4, 4, 6, sampling=2.0)
    path = tmp_path / "a.gsd"
    gsd.write_gsd(path, geometry, {"channelCount": 3, "samplesPerFrame": 4, "frameCount": 6},
                  gsd.default_info(endFrame=5), np.zeros((4, 4), np.int16), fr, samples=samples,
                  gsh_path=str(path.with_suffix(".gsh")))
    gsd.write_gsh(path.with_suffix(".gsh"), ["Falvora Version 16.04.20"])
    run(tmp_path, path, "export-analog-csv", f"csv={tmp_path / 'ana.csv'}")
    table = pd.read_csv(tmp_path / "ana.csv", skiprows=1)
    assert list(table.columns) == ["time ", "ana1", "ana2", "ana3"]
    assert (table.iloc[:, 1:].to_numpy().T == samples.reshape(3, -1)).all()
    # Read back into a copy with no channels: start row 3, column 2.
    out = tmp_path / "b.gsd"
    rc, res, text, err = rr.rmcalc(tmp_path, path, out, "import-analog-csv", f"file={tmp_path / 'ana.csv'}",
                                   "sampling=0.5", "rows=24", "channels=3", "start-column=2")
    assert rc == 0, text + err
    assert res["steps"][0]["results"]["channels"] == 3
    assert res["steps"][0]["results"]["samplesPerFrame"] == 4


def test_analog_import_makes_a_new_anaimport_measurement(tmp_path):
    fr = (np.arange(5 * 3 * 4).reshape(5, 3, 4) + 100).astype(np.int16)
    samples = (np.arange(2 * 5 * 1).reshape(2, 5, 1) * 11 - 20).astype(np.int16)
    path = tmp_path / "a.gsd"
    gsd.write_gsd(path, gsd.make_geometry(4, 3, 5), {"channelCount": 2, "samplesPerFrame": 1, "frameCount": 5},
                  gsd.default_info(endFrame=4, title="a", displayName="a"), np.zeros((3, 4), np.int16), fr,
                  samples=samples, gsh_path=str(path.with_suffix(".gsh")))
    gsd.write_gsh(path.with_suffix(".gsh"), ["Falvora Version 16.04.20"])
    before = path.read_bytes()
    csv = tmp_path / "in.csv"
    csv.write_bytes(b"head\r\nhead\r\n" + b"".join(b"%d,%d\r\n" % (7 * r, -3 * r) for r in range(5)))

    out = tmp_path / "b.gsd"
    rc, res, text, err = rr.rmcalc(tmp_path, path, out, "import-analog-csv", f"file={csv}")
    assert rc == 0, text + err
    results = res["steps"][0]["results"]
    # rmcalc gives a loaded measurement a display name of its own (a process
    # unique one, as its shared sections): "<that name>_anaImport".
    assert results["name"].endswith("a_anaImport")
    assert results["path"] == str(tmp_path / "a_anaImport.gsd")
    made = gsd.read_gsd(out)  # saved under OUT's name
    assert (made["frames"] == fr).all()
    assert made["analog"][:, :, 0].tolist() == [[7 * r for r in range(5)], [-3 * r for r in range(5)]]
    assert path.read_bytes() == before  # the loaded measurement is not changed

    # A failed import still leaves the new measurement, with the copied channels.
    rc, res, text, err = rr.rmcalc(tmp_path, path, out, "import-analog-csv", f"file={tmp_path / 'none.csv'}")
    assert rc == 1
    assert any("RM 0370" in m for m in res["messages"])
    assert res["steps"][0]["results"]["name"].endswith("a_anaImport")
    assert (gsd.read_gsd(out)["analog"] == samples).all()
