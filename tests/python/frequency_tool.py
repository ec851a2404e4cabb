"""Runs tools/fftool on arrays written from numpy."""

import json

import numpy as np

from tool_runner import ToolRunner


class FfTool(ToolRunner):
    tool = "fftool"

    def run(self, command, settings):
        data, stdout = super().run(command, settings)
        return data, (json.loads(stdout) if stdout.strip() else {})

    def doubles(self, stem, a):
        return self._file(stem, np.ascontiguousarray(a, dtype="<f8").tobytes())

    def fft(self, re, im, direction):
        n = len(re)
        data, _ = self.run("fft", dict(log2N=n.bit_length() - 1, direction=direction,
                                        re=self.doubles("re", re), im=self.doubles("im", im)))
        v = np.frombuffer(data, "<f8")
        return v[:n] + 1j * v[n:]

    def window(self, kind, n):
        data, _ = self.run("window", dict(type=kind, n=n))
        return np.frombuffer(data, "<f8")

    def spectra(self, values, T, start=0, end=None, window=0, bands=((0, 0),), notch=False):
        waves, frames = values.shape
        s = dict(values=self.doubles("values", values), waves=waves, frameCount=frames,
                 start=start, end=frames - 1 if end is None else end, windowType=window,
                 samplingTime=T, bands=[list(b) for b in bands], notch=notch)
        data, info = self.run("spectra", s)
        n = info["n"]
        v = np.frombuffer(data, "<f8").reshape(waves, 3, n)
        return v[:, 0] + 1j * v[:, 1], v[:, 2], info

    def filter_pixels(self, frames, rect, **settings):
        k, h, w = frames.shape
        s = dict(settings, width=w, height=h, frameCount=k, rect=list(rect),
                 frames=self._file("frames", frames.astype("<i2").tobytes()))
        data, info = self.run("filter-pixels", s)
        return np.frombuffer(data, "<i2").reshape(k, h, w), info

    def autocorr(self, x, n):
        data, _ = self.run("autocorr", dict(values=self.doubles("x", x), count=len(x), n=n))
        return np.frombuffer(data, "<f8")
