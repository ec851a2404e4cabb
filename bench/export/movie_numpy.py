#!/usr/bin/python3
"""Beside bench/export/MovieBench.cpp: tifffile.imwrite of the same 16-bit
pages (256 x 256 x 2049) and RGB pages (256 frames), the ffmpeg command line
writing the same pre-rendered frames as an uncompressed AVI, and Pillow
saving 64 BMP and JPEG pictures.

    /usr/bin/python3 bench/export/movie_numpy.py
"""

import os
import subprocess
import tempfile
import time

import numpy as np
import tifffile
from PIL import Image


def timed(fn):
    t0 = time.perf_counter()
    fn()
    return (time.perf_counter() - t0) * 1000.0


def main():
    tmp = tempfile.mkdtemp()
    k = np.arange(2048).reshape(-1, 1, 1)
    y = np.arange(256).reshape(1, -1, 1)
    x = np.arange(256).reshape(1, 1, -1)
    frames = ((x * 7 + y * 3 + k) % 400 - 200).astype(np.int16)
    bg = np.broadcast_to((2000 + x[0]).astype(np.int16), (256, 256))
    pages = np.concatenate([bg[None], (bg + frames).astype(np.int16)])
    print(f"tifffile 16-bit 256x256x2049: {timed(lambda: tifffile.imwrite(os.path.join(tmp, 'g.tif'), pages)):.0f} ms")
    rgb = np.stack([(frames[:256] & 0xFF).astype(np.uint8)] * 3, axis=-1)
    print(f"tifffile RGB 256 pages: {timed(lambda: tifffile.imwrite(os.path.join(tmp, 'm.tif'), rgb, photometric='rgb')):.0f} ms")

    def avi():
        p = subprocess.Popen(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "256x256",
                              "-r", "25", "-i", "-", "-c:v", "rawvideo", "-pix_fmt", "bgr24",
                              os.path.join(tmp, "m.avi")], stdin=subprocess.PIPE)
        p.communicate(rgb.tobytes())
    print(f"ffmpeg AVI 256 frames: {timed(avi):.0f} ms")
    for ext in ("bmp", "jpg"):
        def save():
            for i in range(64):
                Image.fromarray(rgb[i]).save(os.path.join(tmp, f"img-{i:05d}frm.{ext}"))
        print(f"Pillow 64 {ext}: {timed(save):.0f} ms")


if __name__ == "__main__":
    main()
