"""Runs tools/rendertool on fixtures written from numpy arrays."""

import json

import numpy as np

from render_oracle import dib_to_array
from tool_runner import ToolRunner


def geometry(width, height, roi=None, frame_count=1, value_scale=1, averaging=1.0,
             sampling_time=1.0):
    x, y, w, h = roi if roi else (0, 0, width, height)
    return dict(width=width, height=height, roiX=x, roiY=y, roiWidth=w, roiHeight=h,
                frameCount=frame_count, valueScale=value_scale, averaging=averaging,
                samplingTime=sampling_time)


def block(**kw):
    """A display block with the built-in defaults, changed by keywords."""
    b = dict(displayBase=128, imageGain=50, imageOffset=0, monitorOffset=0, threshold=20,
             pseudoColor=1, inverse=0, filterMode=2, imageSource=0, eliminateNeg=0, real=0,
             interpolation=0, zoom=1, unsignedDisplay=0, monitorGain=50, mergeOn=0,
             mergeBackgroundOnly=0,
             mergeParams=dict(xShift=0.0, yShift=0.0, zoomX=1.0, rotation=0.0, gain=1.0,
                              zoomY=1.0))
    mp = kw.pop("mergeParams", None)
    b.update(kw)
    if mp:
        b["mergeParams"] = dict(b["mergeParams"], **mp)
    return b


class Tool(ToolRunner):
    """Writes planes and settings into a folder and runs the tool there."""

    tool = "rendertool"

    def measurement(self, geo, frame=None, background=None, info=None):
        m = dict(geometry=geo, info=info or block())
        if frame is not None:
            m["frame"] = self._file("frame", np.asarray(frame, "<i2").tobytes())
        if background is not None:
            m["background"] = self._file("bg", np.asarray(background, "<i2").tobytes())
        return m

    def render(self, mode, self_m, blk, table, other=None, picture=None, fill=None):
        settings = dict(mode=mode, self=self_m, block=blk,
                        table=self._file("table", np.asarray(table, np.uint8).tobytes()))
        if other is not None:
            settings["other"] = other
        if picture is not None:
            h, w, _ = picture.shape
            stride = (w * 3 + 3) & ~3
            buf = np.zeros((h, stride), np.uint8)
            buf[:, :w * 3] = picture.reshape(h, w * 3)
            settings["picture"] = dict(width=w, height=h, file=self._file("pic", buf.tobytes()))
        if fill is not None:
            settings["fill"] = fill
        data, out = self.run("render", settings)
        stats = json.loads(out)
        stats["image"] = dib_to_array(data, stats["width"], stats["height"])
        stats["bytes"] = data
        return stats

    def sample(self, self_m, dx, dy, angle, scale=None):
        settings = dict(self=self_m, dx=dx, dy=dy, angle=angle)
        if scale is not None:
            settings["scaleX"], settings["scaleY"] = scale
        data, _ = self.run("sample", settings)
        rec = np.frombuffer(data, dtype=[("v", "<i4"), ("ok", "u1")])
        h, w = self_m["geometry"]["roiHeight"], self_m["geometry"]["roiWidth"]
        return rec["v"].reshape(h, w).astype(np.int64), rec["ok"].reshape(h, w).astype(bool)

    def smooth(self, self_m):
        data, _ = self.run("smooth", dict(self=self_m))
        h, w = self_m["geometry"]["roiHeight"], self_m["geometry"]["roiWidth"]
        return np.frombuffer(data, "<i4").reshape(h, w).astype(np.int64)
