#!/usr/bin/python3
"""numpy timing of the frame that bench/canvas/RenderBench.cpp renders: a
256 x 256 measurement with the directional 3 x 3 smoothing ("Transparent&
Filter"), shown at zoom 2 (plain renderer and nearest-neighbour stretch), and
the interpolated zoom 2. Uses the numpy model of the oracle tests.

    /usr/bin/python3 bench/canvas/render_numpy.py [repeats]
"""

import pathlib
import sys
import time

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "python"))
import render_oracle as ro  # noqa: E402

N = 256


def fixture():
    rng = np.random.default_rng(5)
    frame = rng.integers(-400, 400, size=(N, N)).astype(np.int16)
    bg = rng.integers(0, 5000, size=(N, N)).astype(np.int16)
    table = np.array([[i // 2, 255 - i, i] for i in range(256)], np.uint8)  # B, G, R
    geo = dict(width=N, height=N, roiX=0, roiY=0, roiWidth=N, roiHeight=N, frameCount=1,
               valueScale=1, averaging=1.0, samplingTime=1.0)
    blk = dict(displayBase=128, imageGain=50, imageOffset=0, monitorOffset=0, threshold=20,
               pseudoColor=1, inverse=0, filterMode=2, imageSource=0, eliminateNeg=0, real=0,
               interpolation=0, zoom=2, unsignedDisplay=0, monitorGain=50, mergeOn=0,
               mergeBackgroundOnly=0)
    return frame, bg, geo, blk, table


def frames_per_second(fn, repeats):
    fn()  # warm up
    t0 = time.perf_counter()
    for _ in range(repeats):
        fn()
    return repeats / (time.perf_counter() - t0)


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    frame, bg, geo, blk, table = fixture()

    def plain_zoom2():
        img, _, _ = ro.render_plain(frame, bg, geo, blk, table)
        return np.repeat(np.repeat(img, 2, axis=0), 2, axis=1)  # nearest neighbour x2

    zblk = dict(blk, interpolation=1)

    def interpolated_zoom2():
        return ro.render_zoomed(frame, bg, geo, zblk, table)

    print(f"numpy RenderFrameZoom2: {frames_per_second(plain_zoom2, repeats):.1f} frames/s")
    print(f"numpy RenderFrameInterpolatedZoom2: "
          f"{frames_per_second(interpolated_zoom2, max(1, repeats // 4)):.1f} frames/s")


if __name__ == "__main__":
    main()
