"""rmcalc's canvas-image: the measurement placed on Falvora's canvas as a
recording opened on an empty canvas, one page of the canvas as a BMP, JPEG
or PNG picture, read back with Pillow and numpy."""
import pathlib

import numpy as np
import pytest
from PIL import Image

import rmcalc_runner as rr

W, H, F = 12, 8, 5
GRID = (255, 255, 128)
WHITE = (255, 255, 255)


def recording(folder):
    f, y, x = np.mgrid[0:F, 0:H, 0:W]
    frames = (40 * f + 9 * y + 5 * x).astype(np.int16)
    return rr.write_measurement(pathlib.Path(folder) / "rec.gsd", np.full((H, W), 600, np.int16),
                                frames, zoom=2)


def ok(folder, *args):
    rc, out, text, err = rr.rmcalc(folder, *args)
    assert rc == 0, text + err
    return out


def pixels(path):
    return np.asarray(Image.open(path).convert("RGB"))


def save_profile(folder, text):
    ini = pathlib.Path(folder) / "config" / "Quorivantel" / "Falvora.ini"
    ini.parent.mkdir(parents=True, exist_ok=True)
    ini.write_text(text)


def test_the_image_lies_where_an_opened_recording_is_placed(tmp_path):
    p = recording(tmp_path)
    bmp, png = tmp_path / "main.bmp", tmp_path / "canvas.png"
    # The main image alone first: its picture is what the canvas must show
    # at the measurement's place (the earlier step's image does not stay as
    # a second one).
    out = ok(tmp_path, p, "-", "export-bmp", f"bmp={bmp}", "then", "canvas-image", f"picture={png}")
    res = out["steps"][1]["results"]
    assert out["steps"][1]["files"] == [str(png)]
    # The first measurement of an empty canvas: (20, 50); the canvas of a
    # fresh profile is 1024 x 2400.
    assert (res["imageX"], res["imageY"]) == (20, 50)
    canvas = pixels(png)
    assert canvas.shape == (2400, 1024, 3) == (res["height"], res["width"], 3)
    # The BMP holds the image's own pixels; the canvas shows it at zoom 2.
    image = pixels(bmp)
    assert image.shape == (H, W, 3)
    assert (canvas[50:50 + 2 * H, 20:20 + 2 * W] == image.repeat(2, axis=0).repeat(2, axis=1)).all()
    # Grid lines every 20 pixels, white between them, nothing beside the
    # image (one image only).
    assert tuple(canvas[7, 100]) == GRID and tuple(canvas[100, 7]) == GRID
    assert tuple(canvas[7, 105]) == WHITE
    right = canvas[50 + H, 20 + 2 * W + 1:200]
    assert all(tuple(c) in (WHITE, GRID) for c in right)
    # Page lines and selection frames are never in the picture: the red frame
    # of the current measurement 5 px outside its image is absent.
    assert tuple(canvas[50 + H, 20 - 5]) in (WHITE, GRID)
    assert not (canvas[1590:1610, 200:300] == (127, 127, 127)).all(axis=2).any()


def test_pages_are_the_thirds_of_the_whole_canvas_in_each_format(tmp_path):
    p = recording(tmp_path)
    ok(tmp_path, p, "-", "canvas-image", f"picture={tmp_path / 'all.png'}")
    whole = pixels(tmp_path / "all.png")
    parts = {}
    for page, name in [(1, "p1.png"), (2, "p2.bmp"), (3, "p3.png")]:
        out = ok(tmp_path, p, "-", "canvas-image", f"page={page}", f"picture={tmp_path / name}")
        parts[page] = pixels(tmp_path / name)
        assert parts[page].shape == (800, 1024, 3)
        assert (out["steps"][0]["results"]["height"], out["steps"][0]["results"]["width"]) == (800, 1024)
    # The middle and bottom thirds are cut from the whole canvas; the top
    # third is rendered by itself, so its vertical grid lines end one row
    # short of its bottom edge.
    assert (parts[2] == whole[800:1600]).all() and (parts[3] == whole[1600:2400]).all()
    assert (parts[1][:799] == whole[:799]).all()
    assert tuple(parts[1][799, 100]) == WHITE and tuple(whole[799, 100]) == GRID
    # JPEG and the upper-case extension: the size of the page.
    ok(tmp_path, p, "-", "canvas-image", "page=2", f"picture={tmp_path / 'p2.JPG'}")
    assert Image.open(tmp_path / "p2.JPG").format == "JPEG"
    assert Image.open(tmp_path / "p2.JPG").size == (1024, 800)
    # The default name beside IN, a BMP.
    ok(tmp_path, p, "-", "canvas-image")
    default = tmp_path / "rec-CanvasImage.bmp"
    assert Image.open(default).format == "BMP"
    assert (pixels(default) == whole).all()


def test_the_canvas_of_falvoras_settings(tmp_path):
    # Falvora's Canvas Size command keeps 1600 x 2048 on 2 pages; the grid
    # is switched off.
    save_profile(tmp_path, "[Canvas]\nWidth=1600\nHeight=2048\nPage=2\n\n[Tarqo]\nGrid=0\n")
    p = recording(tmp_path)
    ok(tmp_path, p, "-", "canvas-image", f"picture={tmp_path / 'all.png'}")
    whole = pixels(tmp_path / "all.png")
    assert whole.shape == (2048, 1600, 3)
    assert tuple(whole[7, 100]) == WHITE and tuple(whole[100, 7]) == WHITE
    ok(tmp_path, p, "-", "canvas-image", "page=3", f"picture={tmp_path / 'p3.png'}")
    third = 2048 // 3
    assert (pixels(tmp_path / "p3.png") == whole[2 * third:3 * third]).all()
    # A canvas of at most 800 rows: every page is the whole canvas.
    save_profile(tmp_path, "[Canvas]\nWidth=1024\nHeight=800\nPage=1\n")
    ok(tmp_path, p, "-", "canvas-image", "page=3", f"picture={tmp_path / 'small.png'}")
    assert Image.open(tmp_path / "small.png").size == (1024, 800)


@pytest.mark.parametrize("words,what", [
    (["page=4"], "page"), (["page=-1"], "page"), (["page=first"], "page"),
    (["picture={d}/c.gif"], "picture"), (["picture={d}/c.tif"], "picture"),
    (["picture={d}/canvas"], "picture"),
])
def test_a_page_outside_0_to_3_or_another_file_type_is_a_usage_error(tmp_path, words, what):
    p = recording(tmp_path)
    words = [w.format(d=tmp_path) for w in words]
    rc, out, text, err = rr.rmcalc(tmp_path, p, "-", "canvas-image", *words)
    assert rc == 2, text + err
    assert what in err
    assert not list(tmp_path.glob("c.*")) and not (tmp_path / "canvas").exists()
    assert not (tmp_path / "rec-CanvasImage.bmp").exists()


def test_a_picture_that_cannot_be_written_fails_with_its_reason(tmp_path):
    p = recording(tmp_path)
    rc, out, text, err = rr.rmcalc(tmp_path, p, "-", "canvas-image",
                                   f"picture={tmp_path / 'missing' / 'c.png'}")
    assert rc == 1, text + err
    assert out["steps"][0]["result"] == "failed"
    assert out["steps"][0]["messages"][0].startswith("Error[VIEW 0153]:Save image failed:\n")


def test_list_documents_the_operation(tmp_path):
    out = ok(tmp_path, "--list")
    op = next(o for o in out["operations"] if o["name"] == "canvas-image")
    params = {q["name"]: q for q in op["params"]}
    assert params["page"]["default"] == "0" and not params["page"]["output"]
    assert params["picture"]["output"]
    assert op["needsData"] and not op["changesData"]
