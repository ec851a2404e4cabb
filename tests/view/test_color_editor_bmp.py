"""The colour-table editor's "Image Save BMP File": the file written by the
editor window opens in Pillow with the preview's pixels, and its header is
the 24-bit layout the editor documents (54-byte header, rows of multiples
of 4 bytes)."""

import os
import pathlib
import struct
import subprocess

import numpy as np
from PIL import Image


def run_editor_test(folder):
    build = pathlib.Path(os.environ["QV_BUILD_DIR"])
    exe = build / "tests" / "test_view_gui"
    env = dict(os.environ, QV_EDITOR_BMP_DIR=str(folder), QT_QPA_PLATFORM="offscreen")
    result = subprocess.run([str(exe), "--gtest_filter=CDlgColorTblTest.BmpOfThePreview"],
                            env=env, capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stdout + result.stderr


def test_bmp_opens_with_the_preview_pixels(tmp_path):
    run_editor_test(tmp_path)
    bmp = tmp_path / "preview.bmp"
    raw = bytes(bmp.read_bytes())

    w, h = 16, 12
    stride = (w * 24 + 31) // 32 * 4
    size = stride * h
    assert raw[:2] == b"BM"
    file_size, zero, offset = struct.unpack_from("<IIi", raw, 2)
    assert (file_size, zero, offset) == (size + 54, 0, 54)
    hdr = struct.unpack_from("<IiiHHII", raw, 14)
    assert hdr == (40, w, h, 1, 24, 0, size)
    assert raw[38:54] == bytes(16)
    assert len(raw) == size + 54

    with Image.open(bmp) as im:
        assert im.format == "BMP"
        assert im.size == (w, h)
        got = np.asarray(im.convert("RGB"))
    want = np.frombuffer((tmp_path / "preview.rgb").read_bytes(), np.uint8).reshape(h, w, 3)
    np.testing.assert_array_equal(got, want)

    # Every pixel is a colour of the edited table (or the background grey
    # under the threshold), and the picture is not one flat colour.
    table = np.frombuffer((tmp_path / "table.rgb").read_bytes(), np.uint8).reshape(256, 3)
    colours = {tuple(int(v) for v in c) for c in table}
    pixels = {tuple(int(v) for v in p) for p in got.reshape(-1, 3)}
    assert len(pixels) > 1
    coloured = [p for p in pixels if p in colours]
    grey = [p for p in pixels if p[0] == p[1] == p[2]]
    assert coloured
    assert len(coloured) + len(grey) == len(pixels)

    # Rows are stored bottom-up: the first stored row is the picture's last.
    first_row = np.frombuffer(raw[54:54 + w * 3], np.uint8).reshape(w, 3)[:, ::-1]
    np.testing.assert_array_equal(first_row, want[h - 1])
