#!/usr/bin/python3
"""numpy timings beside bench/export/ExportBench.cpp, on the same sizes:
numpy.savetxt of the raw CSV / ASCII table ("%d," per value), tofile of the
converted .dhb array (conversion included), the 20 disc-filtered waves of the
wave CSV (mean over the disc, the Tcnst filter, savetxt) and numpy.loadtxt of
10^6 rows x 8 channels.

    /usr/bin/python3 bench/export/export_numpy.py
"""

import os
import tempfile
import time

import numpy as np


def timed(fn, repeats=2):
    fn()
    t0 = time.perf_counter()
    for _ in range(repeats):
        fn()
    return (time.perf_counter() - t0) / repeats * 1000.0


def frames(side, n):
    k = np.arange(n).reshape(n, 1, 1)
    y = np.arange(side).reshape(1, side, 1)
    x = np.arange(side).reshape(1, 1, side)
    return ((x * 7 + y * 3 + k) % 900 - 450).astype(np.int16)


def disc(r):
    dy, dx = np.mgrid[-r:r + 1, -r:r + 1]
    return dx * dx + dy * dy <= r * r


def main():
    tmp = tempfile.mkdtemp()
    for side, n in ((128, 1000), (256, 2048)):
        f = frames(side, n)
        bg = np.full((side, side), 3000, np.int16)
        table = f.reshape(-1, side)
        path = os.path.join(tmp, "a.csv")
        ms = timed(lambda: np.savetxt(path, table, fmt="%d", delimiter=",", newline=",\r\n"), 1)
        print(f"numpy savetxt raw CSV {side}x{side}x{n}: {ms:.0f} ms")

        def dhb():
            out = np.concatenate([bg[None], (-f).astype(np.int16)])
            out.astype("<i2").tofile(os.path.join(tmp, "a.dhb"))
        print(f"numpy tofile .dhb {side}x{side}x{n}: {timed(dhb):.0f} ms")

        mask = disc(25)

        def waves():
            cols = []
            for i in range(20):
                cx, cy = side // 2 + i % 5 - 2, side // 2 + i // 5 - 2
                sub = f[:, cy - 25:cy + 26, cx - 25:cx + 26].astype(np.float64)
                v = sub[:, mask].mean(axis=1)
                a = np.float32(0.2)
                for t in range(1, n):
                    v[t] = a * v[t - 1] + (1 - a) * v[t]
                cols.append(v * 100 / 3000.0)
            np.savetxt(os.path.join(tmp, "w.csv"), np.column_stack(cols), fmt="%g", delimiter=",")
        print(f"numpy wave CSV 20 waves disc r 25 {side}x{side}x{n}: {timed(waves, 1):.0f} ms")

    rows = 1000000
    path = os.path.join(tmp, "ana.csv")
    data = np.column_stack([np.arange(rows) * 0.001] +
                           [(np.arange(rows) * (c + 1)) % 4000 - 2000 for c in range(8)])
    np.savetxt(path, data, fmt=["%g"] + ["%d"] * 8, delimiter=", ", header="bench\ntime", comments="")
    ms = timed(lambda: np.loadtxt(path, delimiter=",", skiprows=2, usecols=range(1, 9), dtype=np.int32), 1)
    print(f"numpy loadtxt 10^6 x 8: {ms:.0f} ms")


if __name__ == "__main__":
    main()
