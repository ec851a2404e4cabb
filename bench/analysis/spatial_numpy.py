"""numpy and scipy equivalents of SpatialBench.cpp: the fancy-index sum of a
5,000-pixel region over 2048 frames of 256 x 256, and scipy.ndimage.label
(8-connectivity) of a 512 x 512 picture with about 500 cells."""
import time

import numpy as np
from scipy import ndimage

frames = (np.arange(256 * 256 * 2048, dtype=np.uint64) * 2654435761 >> 20).astype(np.int16)
frames = frames.reshape(2048, 256, 256)
yy, xx = np.mgrid[0:256, 0:256]
inside = (xx - 128) ** 2 + (yy - 128) ** 2 < 40 ** 2
ys, xs = np.nonzero(inside)
t = time.perf_counter()
s = frames[:, ys, xs].sum(axis=1, dtype=np.int64)
print("numpy fancy-index sum of %d pixels: %.1f ms" % (len(ys), (time.perf_counter() - t) * 1e3))

rng = np.random.default_rng(5)
pic = np.zeros((512, 512), bool)
for _ in range(500):
    cx, cy, r = rng.integers(0, 512), rng.integers(0, 512), rng.integers(2, 7)
    pic |= np.add.outer((np.arange(512) - cy) ** 2, (np.arange(512) - cx) ** 2) <= r * r
t = time.perf_counter()
labels, n = ndimage.label(pic, structure=np.ones((3, 3)))
print("scipy.ndimage.label of %d regions: %.2f ms" % (n, (time.perf_counter() - t) * 1e3))
