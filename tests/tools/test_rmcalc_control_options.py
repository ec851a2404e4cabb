"""rmcalc sets what the Control page sets before a computation (display range,
shown frame, threshold, inverse, a TIFF's sampling time) and colours its
pictures with the application's colour table, as Falvora does."""
import os
import pathlib

import numpy as np
import pytest
import tifffile

import data_gsd as gsd
import rmcalc_runner as rr

W, H, F = 8, 6, 7


def frames():
    """Every frame and pixel distinct: value = 1000 + 100 f + 8 y + x."""
    f, y, x = np.mgrid[0:F, 0:H, 0:W]
    return (1000 + 100 * f + 8 * y + x).astype(np.int16)


def recording(folder, name="rec.gsd"):
    return rr.write_measurement(pathlib.Path(folder) / name, np.full((H, W), 900, np.int16),
                                frames(), zoom=1)


def setup_colors():
    return pathlib.Path(os.environ.get("QV_BUILD_DIR", "build")) / "setup" / "color.csv"


def ok(folder, *args):
    rc, out, text, err = rr.rmcalc(folder, *args)
    assert rc == 0, text + err
    return out


def test_control_options_set_the_display_block_and_what_the_exports_take(tmp_path):
    p = recording(tmp_path)
    out = tmp_path / "out.gsd"
    ok(tmp_path, "--range", "2,4", "--frame", "3", "--threshold", "40", "--invert", "1",
       p, out, "save-frame-range", "then", "export-image-csv", "then", "export-bmp")
    info = gsd.read_gsd(out)["info"]
    assert (info["startFrame"], info["endFrame"]) == (2, 4)
    assert (info["cursorCount"], info["frameCursors"][0]) == (1, 3)
    assert (info["threshold"], info["inverse"]) == (40, 1)
    # The frame-range file carries the range in its default name and holds
    # exactly those frames.
    part = gsd.read_gsd(tmp_path / "rec_2_4frm.gsd")
    assert (part["frames"] == frames()[2:5]).all()
    # The image CSV and the BMP take the shown frame by default.
    first = (tmp_path / "rec-3frm.csv").read_bytes().split(b"\r\n")[0]
    assert b", frm=3," in first
    assert (tmp_path / "rec-3frm.bmp").exists()
    # Without the options the stored block holds.
    ok(tmp_path, p, "-", "export-image-csv", "then", "save-frame-range")
    assert b", frm=1," in (tmp_path / "rec-1frm.csv").read_bytes().split(b"\r\n")[0]
    assert gsd.read_gsd(tmp_path / "rec_0_6frm.gsd")["geometry"]["frameCount"] == F


def test_invert_changes_the_picture_and_zero_keeps_it(tmp_path):
    p = recording(tmp_path)
    pictures = {}
    for name, args in [("plain", []), ("zero", ["--invert", "0"]), ("inverted", ["--invert", "1"])]:
        bmp = tmp_path / f"{name}.bmp"
        ok(tmp_path, *args, p, "-", "export-bmp", f"bmp={bmp}")
        pictures[name] = bmp.read_bytes()
    assert pictures["zero"] == pictures["plain"]
    assert pictures["inverted"] != pictures["plain"]


def test_sampling_relabels_a_tiff_without_resampling(tmp_path):
    pages = np.concatenate([np.full((1, H, W), 900, np.uint16), frames().astype(np.uint16)])
    tif = tmp_path / "stack.tif"
    tifffile.imwrite(tif, pages, photometric="minisblack")
    for args, sampling in [([], 1.0), (["--sampling", "0.25"], 0.25)]:
        out = tmp_path / "out.gsd"
        ok(tmp_path, *args, tif, out, "export-image-csv")
        saved = gsd.read_gsd(out)
        assert saved["geometry"]["samplingTime"] == sampling
        assert saved["geometry"]["frameCount"] == F
        # Page 0 is the background; the frames are stored less it.
        assert (saved["frames"] == frames() - 900).all()


@pytest.mark.parametrize("option,value", [
    ("--range", "4,2"), ("--range", "0,7"), ("--range", "-1,3"), ("--range", "3"),
    ("--frame", "-1"), ("--frame", "7"), ("--threshold", "129"), ("--threshold", "-1"),
    ("--invert", "2"), ("--invert", "yes"), ("--sampling", "0"), ("--sampling", "-1"),
    ("--sampling", "nan"), ("--sampling", "fast"),
])
def test_options_outside_the_recording_are_usage_errors(tmp_path, option, value):
    p = recording(tmp_path)
    out = tmp_path / "out.gsd"
    rc, res, text, err = rr.rmcalc(tmp_path, option, value, p, out, "export-image-csv")
    assert rc == 2, text + err
    assert option in err
    assert not out.exists()


def write_palette(path, rgb):
    path.write_bytes(b"".join(b"%d,%d,%d\r\n" % tuple(c) for c in rgb))


# (operation, its colour-file parameter, its picture parameter, more words)
PICTURES = [
    ("export-bmp", "colors", "bmp", []),
    ("tile-panel", "color", "bmp", []),
    ("tile", "color", "bmp", ["frame=2"]),
    ("df-map", "colors", "picture", ["max=500"]),
]


@pytest.mark.parametrize("op,color,picture,words", PICTURES)
def test_pictures_take_the_application_colour_table(tmp_path, op, color, picture, words):
    p = recording(tmp_path)

    def draw(name, *extra):
        bmp = tmp_path / f"{name}.bmp"
        ok(tmp_path, p, "-", op, *words, f"{picture}={bmp}", *extra)
        return bmp.read_bytes()

    # Falvora's table at start: setup/color.csv, the same as naming it.
    app = draw("app")
    assert app == draw("named", f"{color}={setup_colors()}")
    assert len(set(app[54:])) > 2  # not black, not one flat colour
    # A table the profile names ("ColorName") is the application's table.
    mine = tmp_path / "mine.csv"
    write_palette(mine, [(255 - i, i // 2, (i * 7) % 256) for i in range(256)])
    profile = tmp_path / "config" / "Quorivantel" / "Falvora.ini"
    profile.parent.mkdir(parents=True, exist_ok=True)
    profile.write_text(f"[Tarqo]\nColorName={mine}\n")
    assert draw("profile") == draw("mine", f"{color}={mine}")
    assert draw("profile") != app
