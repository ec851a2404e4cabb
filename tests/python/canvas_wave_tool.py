"""Runs tools/wavetool on frames written from numpy arrays."""

import json

import numpy as np

from render_tool import geometry  # noqa: F401  (the tests take it from here)
from tool_runner import ToolRunner


class WaveTool(ToolRunner):
    tool = "wavetool"

    def planes(self, m):
        """Geometry and plane files of an oracle Measurement."""
        return dict(geometry=dict(m.geo, frameCount=m.frames.shape[0]),
                    frames=self._file("frames", m.frames.astype("<i2").tobytes()),
                    background=self._file("bg", m.bg.astype("<i2").tobytes()))

    def run(self, command, settings):
        data, stdout = super().run(command, settings)
        return data, (json.loads(stdout) if stdout.strip() else {})

    def wave(self, m, blk, point=None, region=None, partner=None):
        s = dict(self.planes(m), block=blk)
        if point is not None:
            s["point"] = list(point)
        if region is not None:
            s["region"] = dict(shape=region[0], points=[list(p) for p in region[1]])
        if partner is not None:
            s["partner"] = self.planes(partner)
        data, info = self.run("wave", s)
        v = np.frombuffer(data, "<f8")
        n = m.frames.shape[0]
        return v[:n], v[n:], info

    def all(self, m, blk):
        data, _ = self.run("all", dict(self.planes(m), block=blk))
        n, h, w = m.frames.shape[0], m.rh, m.rw
        vals = np.frombuffer(data[: 8 * n * h * w], "<f8").reshape(h, w, n)
        counts = np.frombuffer(data[8 * n * h * w:], "<i4").reshape(h, w)
        return vals, counts

    def batch(self, m, blk):
        data, _ = self.run("batch", dict(self.planes(m), block=blk))
        return np.frombuffer(data, "<f8").reshape(m.rh, m.rw, m.frames.shape[0])

    def count(self, m, blk, partner=None):
        s = dict(self.planes(m), block=blk)
        if partner is not None:
            s["partner"] = self.planes(partner)
        data, info = self.run("count", s)
        v = np.frombuffer(data, "<f8")
        n = m.frames.shape[0]
        return v[:n], v[n:]

    def grow(self, m, blk, point, frame):
        data, info = self.run("grow", dict(self.planes(m), block=blk, point=list(point),
                                           frame=frame))
        mask = np.frombuffer(data, np.uint8).reshape(m.rh, m.rw) if data else None
        return mask, [tuple(p) for p in info["regionPixels"]]
