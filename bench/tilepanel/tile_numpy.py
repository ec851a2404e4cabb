#!/usr/bin/python3
"""numpy timing of the tile that bench/tilepanel/TileBench.cpp renders: one
256 x 256 frame with the directional 3 x 3 smoothing, colour and filter
mode 2. Uses the numpy model of the tile oracle tests.

    /usr/bin/python3 bench/tilepanel/tile_numpy.py [repeats]
"""
import pathlib
import sys
import time

import numpy as np

root = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(root / "tests" / "python"))
sys.path.insert(0, str(root / "tests" / "tilepanel"))
import test_tile_oracle as oracle  # noqa: E402

N = 256


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    rng = np.random.default_rng(5)
    frame = rng.integers(-400, 400, size=(N, N))
    back = rng.integers(0, 5000, size=(N, N))
    geo = oracle.geometry(N, N)
    blk = oracle.info(filterMode=2)
    oracle.single_tile(frame, back, geo, blk)
    start = time.perf_counter()
    for _ in range(repeats):
        oracle.single_tile(frame, back, geo, blk)
    per = (time.perf_counter() - start) / repeats
    print(f"numpy single tile {N}x{N}: {per * 1e3:.2f} ms ({1 / per:.0f} tiles/s)")


if __name__ == "__main__":
    main()
