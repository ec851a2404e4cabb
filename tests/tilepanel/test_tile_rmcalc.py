"""The tile panel through rmcalc: a .gsd written by the independent writer,
sent as Tovrelle receives it; the tile against numpy and the panel's BMP file
read back with struct."""
import struct

import numpy as np

from rmcalc_runner import rmcalc, write_measurement
from test_tile_oracle import TABLE, geometry, info, single_tile

RNG = np.random.default_rng(11)
FRAMES = RNG.integers(-300, 300, size=(4, 9, 12))
BACK = RNG.integers(0, 4000, size=(9, 12))
BLOCK = info(imageGain=50, threshold=20, filterMode=2, monitorGain=50, displayBase=128)


def color_file(folder):
    path = folder / "color.csv"
    path.write_bytes(b"".join(b"%d,%d,%d\r\n" % (t[2], t[1], t[0]) for t in TABLE))
    return path


def read_bmp(path):
    data = path.read_bytes()
    magic, size, _, offset, info_size, w, h, planes, bits, comp, image = struct.unpack_from(
        "<2sIIIIiiHHII", data, 0)
    assert (magic, offset, info_size, planes, bits, comp) == (b"BM", 54, 40, 1, 24, 0)
    assert size == len(data) and image == len(data) - 54
    stride = (w * 3 + 3) & ~3
    rows = np.frombuffer(data, np.uint8, offset=54).reshape(h, stride)[:, :w * 3]
    return rows.reshape(h, w, 3)[::-1].astype(np.int64), size


def test_tile_matches_numpy(tmp_path):
    gsd = write_measurement(tmp_path / "heart.gsd", BACK, FRAMES, **BLOCK)
    code, out, text, err = rmcalc(tmp_path, gsd, "-", "tile", "frame=2",
                                  f"color={color_file(tmp_path)}", f"bmp={tmp_path / 't.bmp'}")
    assert code == 0, text + err
    got, _ = read_bmp(tmp_path / "t.bmp")
    want = single_tile(FRAMES[2], BACK, geometry(12, 9), BLOCK)
    np.testing.assert_array_equal(got, want)


def test_frame_outside_is_refused(tmp_path):
    gsd = write_measurement(tmp_path / "heart.gsd", BACK, FRAMES, **BLOCK)
    code, _, _, _ = rmcalc(tmp_path, gsd, "-", "tile", "frame=4", f"bmp={tmp_path / 't.bmp'}")
    assert code == 2
    assert not (tmp_path / "t.bmp").exists()


def test_small_panel_file(tmp_path):
    gsd = write_measurement(tmp_path / "heart.gsd", BACK, FRAMES, **BLOCK)
    code, out, text, err = rmcalc(tmp_path, gsd, "-", "tile-panel", "mode=1",
                                  f"color={color_file(tmp_path)}")
    assert code == 0, text + err
    panel, size = read_bmp(tmp_path / "heart-Tile.bmp")
    assert size == 2334774
    assert panel.shape == (760, 1024, 3)
    # ROI 12 x 9 at scale 4: tiles 48 x 36, 19 columns with gaps of 5, 13 rows
    # with gaps of 20; the second tile shows frame 1, each pixel 4 x 4.
    tile = single_tile(FRAMES[1], BACK, geometry(12, 9), BLOCK)
    x0, y0 = 5 + 48 + 5, 20
    np.testing.assert_array_equal(panel[y0:y0 + 36:4, x0:x0 + 48:4], tile)
    # Frame 4 does not exist: its tile stays white (the Small list stops at
    # the end frame 3).
    assert (panel[y0:y0 + 36, 5 + 4 * 53:5 + 4 * 53 + 48] == 255).all()
