"""Printing's page block: the canvas rendered with frames off, laid out as a
24-bit BMP file. Pillow opens the block with the pixels of the canvas
rendered without frames, while the screen canvas (with the current
measurement's frame) differs."""

import os
import pathlib
import struct
import subprocess

import numpy as np
from PIL import Image


def run_print_test(folder):
    build = pathlib.Path(os.environ["QV_BUILD_DIR"])
    exe = build / "tests" / "test_view_gui"
    env = dict(os.environ, QV_PRINT_BMP_DIR=str(folder), QT_QPA_PLATFORM="offscreen")
    result = subprocess.run(
        [str(exe), "--gtest_filter=CCanvasDocumentTest.PrintBlockIsTheCanvasWithoutFrames"],
        env=env, capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stdout + result.stderr


def rgb(path):
    with Image.open(path) as im:
        return np.asarray(im.convert("RGB"))


def test_print_block_is_the_canvas_without_frames(tmp_path):
    run_print_test(tmp_path)
    raw = (tmp_path / "print.bmp").read_bytes()
    w, h = 1024, 800
    stride = (w * 3 + 3) // 4 * 4
    size = stride * h
    assert raw[:2] == b"BM"
    assert struct.unpack_from("<IIi", raw, 2) == (size + 54, 0, 54)
    assert struct.unpack_from("<IiiHHII", raw, 14) == (40, w, h, 1, 24, 0, size)
    assert len(raw) == size + 54
    # Row padding is zero.
    rows = np.frombuffer(raw, np.uint8, size, 54).reshape(h, stride)
    assert not rows[:, w * 3:].any()

    printed = rgb(tmp_path / "print.bmp")
    canvas = rgb(tmp_path / "canvas.png")
    framed = rgb(tmp_path / "framed.png")
    assert printed.shape == (h, w, 3)
    np.testing.assert_array_equal(printed, canvas)
    # The measurement is on it (not a blank page), and its red frame is not.
    assert (printed != 255).any()
    red = (framed[..., 0] == 255) & (framed[..., 1] == 0) & (framed[..., 2] == 0)
    assert red.any()
    assert not ((printed[..., 0] == 255) & (printed[..., 1] == 0) & (printed[..., 2] == 0))[red].all()
