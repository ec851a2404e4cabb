"""Small recordings for the canvas view tests, written from the documented
layouts (data_gsd.py) and with tifffile.

    view_canvas_fixtures.py gsd PATH WIDTH HEIGHT FRAMES [KEY=VALUE ...]
    view_canvas_fixtures.py tif PATH WIDTH HEIGHT FRAMES

A .gsd gets the built-in display defaults, changed by KEY=VALUE (integers),
a background of 3000 + 20 x and frames k with (x, y) = 40 k + 8 x - 5 y, so
that images show a gradient and pixel waves vary from frame to frame.
"""
import sys

import numpy as np

import data_gsd


def frames_of(width, height, count):
    y, x = np.mgrid[0:height, 0:width]
    return np.stack([40 * k + 8 * x - 5 * y for k in range(count)]).astype("<i2")


def background_of(width, height):
    _, x = np.mgrid[0:height, 0:width]
    return (3000 + 20 * x).astype("<i2")


def write_gsd(path, width, height, count, **info):
    geometry = data_gsd.make_geometry(width, height, count)
    block = data_gsd.default_info(endFrame=count - 1, **info)
    data_gsd.write_gsd(path, geometry, {}, block, background_of(width, height),
                       frames_of(width, height, count))


def write_tif(path, width, height, count):
    import tifffile
    tifffile.imwrite(path, frames_of(width, height, count), photometric="minisblack")


def main(argv):
    kind, path = argv[1], argv[2]
    width, height, count = (int(v) for v in argv[3:6])
    if kind == "gsd":
        extra = dict(kv.split("=", 1) for kv in argv[6:])
        write_gsd(path, width, height, count, **{k: int(v) for k, v in extra.items()})
    elif kind == "tif":
        write_tif(path, width, height, count)
    else:
        raise SystemExit("unknown kind " + kind)


if __name__ == "__main__":
    main(sys.argv)
