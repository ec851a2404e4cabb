"""Independent writer and reader of the measurement files .gsd and .gsh,
made from the documented layout with struct and numpy (no program code);
the record layouts are those of docs/FORMATS.md.

.gsd, little endian:
    0    256  path of the .gsh companion, NUL-terminated, rest 0
    256   72  RmGeometry
    328   20  RmAnalogLayout
    348  624  RmInfoBlock
    972       background W x H int16, frames F x W x H int16,
              analog samples C x F x S int16 (channel, frame, sample)

Records are dicts keyed by the field names; missing fields are 0 (strings
empty). `write_gsd` returns the bytes it wrote.
"""
import struct

import numpy as np

GSD_HEADER = 972

# (offset, struct code, name); "s<N>" is a char[N] text field.
GEOMETRY = [
    (0, "h", "width"), (2, "h", "height"), (4, "h", "roiX"), (6, "h", "roiY"),
    (8, "h", "roiWidth"), (10, "h", "roiHeight"), (12, "H", "frameCount"),
    (14, "h", "origRoiWidth"), (16, "h", "origRoiHeight"), (18, "H", "origFrameCount"),
    (20, "h", "valueScale"), (24, "f", "averaging"), (28, "f", "samplingTime"),
    (32, "f", "origSamplingTime"), (36, "h", "seTotal"), (38, "h", "seOpen"),
    (40, "h", "seDelay"), (42, "H", "personalMarkFrame"), (44, "s20", "acquisitionDate"),
]
GEOMETRY_SIZE = 72

ANALOG = [
    (0, "h", "channelCount"), (2, "h", "samplesPerFrame"), (4, "h", "sourceColumn"),
    (6, "h", "columnStep"), (8, "h", "rowStride"), (10, "H", "frameCount"),
    (12, "h", "rateFactor"), (14, "B", "unitFlag"), (15, "B", "rangeCode"),
    (16, "h", "scaleDivisor"), (18, "h", "valueOffset"),
]
ANALOG_SIZE = 20

INFO = [
    (0, "s80", "title"), (80, "s80", "mappingName"), (160, "s80", "displayName"),
    (300, "I", "titleColor"),
    (336, "i", "cursorCount"), (340, "B", "timeLine"), (344, "i", "t0Frame"),
    (348, "H", "startFrame"), (350, "H", "altStartFrame"), (352, "H", "endFrame"),
    (354, "H", "altEndFrame"), (356, "i", "movieSpeed"), (360, "h", "movieStep"),
    (362, "h", "useAltRange"), (364, "B", "xScale"), (365, "B", "xScaleLower"),
    (368, "i", "displayBase"), (372, "i", "imageGain"), (376, "i", "oldMonitorGain"),
    (380, "i", "imageOffset"), (384, "i", "monitorOffset"), (388, "i", "threshold"),
    (392, "B", "pseudoColor"), (393, "B", "showColorBar"), (394, "B", "inverse"),
    (396, "h", "filterMode"), (398, "h", "imageSource"), (400, "B", "eliminateNeg"),
    (404, "i", "waveGain"), (408, "i", "waveOffset"), (412, "i", "waveFilterTime"),
    (416, "i", "spatialRadius"), (420, "B", "zero"), (421, "B", "circle"),
    (422, "B", "softCubic"), (423, "B", "frameLine"), (424, "B", "yScale"),
    (425, "B", "thresholdLine"), (426, "B", "pointerLine"), (428, "i", "regionFrame"),
    (432, "B", "mergeOn"), (436, "I", "mergePartner"),
    (496, "B", "mergeBackgroundOnly"), (498, "h", "analogDetail"), (500, "h", "analogGain"),
    (504, "i", "real"), (508, "i", "interpolation"), (512, "h", "fmax"),
    (514, "h", "dispVal"), (516, "i", "zoom"), (520, "h", "waveSize"),
    (522, "h", "pointScale"), (524, "h", "divFlags"), (528, "f", "divValue"),
    (532, "f", "divTime"), (538, "h", "unsignedDisplay"), (540, "h", "monitorGain"),
    (542, "s80", "comment"),
]
INFO_SIZE = 624
# frameCursors: 8 x int32 at 304; titleFont: 60 raw bytes at 240;
# mergeParams: 7 x f64 at 440, align-maximum int16 at 442.
MERGE_SLOTS = ["xShift", "yShift", "zoomX", "rotation", "gain", "zoomY"]


def _pack(fields, size, values):
    buf = bytearray(size)
    for off, code, name in fields:
        v = values.get(name, "" if code.startswith("s") else 0)
        if code.startswith("s"):
            n = int(code[1:])
            raw = v if isinstance(v, (bytes, bytearray)) else v.encode("latin-1")
            raw = raw[: n - 1] if not isinstance(v, (bytes, bytearray)) else raw[:n]
            buf[off:off + len(raw)] = raw
        else:
            struct.pack_into("<" + code, buf, off, v)
    return buf


def _unpack(fields, data):
    out = {}
    for off, code, name in fields:
        if code.startswith("s"):
            n = int(code[1:])
            raw = bytes(data[off:off + n])
            out[name] = raw.split(b"\0", 1)[0].decode("latin-1")
        else:
            out[name] = struct.unpack_from("<" + code, data, off)[0]
    return out


def pack_geometry(g):
    return _pack(GEOMETRY, GEOMETRY_SIZE, g)


def pack_analog(a):
    return _pack(ANALOG, ANALOG_SIZE, a)


def pack_info(info):
    buf = _pack(INFO, INFO_SIZE, info)
    font = info.get("titleFont", b"")
    buf[240:240 + len(font)] = font
    cursors = info.get("frameCursors", [0] * 8)
    struct.pack_into("<8i", buf, 304, *cursors)
    mp = info.get("mergeParams", {})
    struct.pack_into("<h", buf, 442, mp.get("alignMaximum", 0))
    for k, name in enumerate(MERGE_SLOTS):
        struct.pack_into("<d", buf, 448 + 8 * k, mp.get(name, 0.0))
    return buf


def unpack_geometry(data):
    return _unpack(GEOMETRY, data)


def unpack_analog(data):
    return _unpack(ANALOG, data)


def unpack_info(data):
    out = _unpack(INFO, data)
    out["titleFont"] = bytes(data[240:300])
    out["frameCursors"] = list(struct.unpack_from("<8i", data, 304))
    mp = {"alignMaximum": struct.unpack_from("<h", data, 442)[0]}
    for k, name in enumerate(MERGE_SLOTS):
        mp[name] = struct.unpack_from("<d", data, 448 + 8 * k)[0]
    out["mergeParams"] = mp
    return out


def default_info(**over):
    """An info block with the program's built-in defaults."""
    info = {
        "frameCursors": [1] + [-1] * 7, "cursorCount": 1, "timeLine": 1, "endFrame": 511,
        "movieStep": 1, "xScale": 1, "imageGain": 50, "threshold": 20, "pseudoColor": 1,
        "filterMode": 2, "waveGain": 50, "waveFilterTime": 1, "frameLine": 1, "yScale": 1,
        "pointerLine": 1, "regionFrame": -1, "mergeBackgroundOnly": 1, "analogGain": 1,
        "zoom": 2, "waveSize": 400, "pointScale": 1, "divValue": 0.25, "monitorGain": 50,
        "comment": " ",
        "mergeParams": {"zoomX": 1.0, "gain": 1.0, "zoomY": 1.0},
    }
    info.update(over)
    return info


def make_geometry(width, height, frames, sampling=1.0, averaging=1.0, **over):
    g = {
        "width": width, "height": height, "roiX": 0, "roiY": 0, "roiWidth": width,
        "roiHeight": height, "frameCount": frames, "origRoiWidth": width,
        "origRoiHeight": height, "origFrameCount": frames, "valueScale": 1,
        "averaging": averaging, "samplingTime": sampling, "origSamplingTime": sampling,
        "seTotal": 1,
    }
    g.update(over)
    return g


def write_gsd(path, geometry, analog, info, background, frames, samples=None,
              gsh_path=None):
    """Writes a .gsd. background: (H, W) int16; frames: (F, H, W) int16;
    samples: (C, F, S) int16 or None."""
    bg = np.asarray(background, dtype="<i2")
    fr = np.asarray(frames, dtype="<i2")
    out = bytearray(256)
    name = (gsh_path or "").encode("latin-1")[:255]
    out[:len(name)] = name
    out += pack_geometry(geometry)
    out += pack_analog(analog)
    out += pack_info(info)
    assert len(out) == GSD_HEADER
    out += bg.tobytes()
    out += fr.tobytes()
    if samples is not None:
        out += np.asarray(samples, dtype="<i2").tobytes()
    with open(path, "wb") as f:
        f.write(out)
    return bytes(out)


def read_gsd(path):
    """Reads a .gsd: dict with gshPath, geometry, analogLayout, info,
    background (H, W), frames (F, H, W), analog (C, F, S)."""
    with open(path, "rb") as f:
        data = f.read()
    g = unpack_geometry(data[256:328])
    a = unpack_analog(data[328:348])
    info = unpack_info(data[348:972])
    W, H, F = g["width"], g["height"], g["frameCount"]
    C, S = a["channelCount"], a["samplesPerFrame"]
    at = GSD_HEADER
    bg = np.frombuffer(data, "<i2", W * H, at).reshape(H, W)
    at += 2 * W * H
    fr = np.frombuffer(data, "<i2", F * W * H, at).reshape(F, H, W)
    at += 2 * F * W * H
    an = np.frombuffer(data, "<i2", C * F * S, at).reshape(C, F, S)
    at += 2 * C * F * S
    if at != len(data):
        raise ValueError("file length %d, layout says %d" % (len(data), at))
    return {
        "gshPath": data[:256].split(b"\0", 1)[0].decode("latin-1"),
        "geometry": g, "analogLayout": a, "info": info,
        "background": bg, "frames": fr, "analog": an,
    }


def gsh_lines(path):
    """The lines of a .gsh as bytes, split at CR LF; raises when a line ends
    otherwise."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.endswith(b"\r\n"):
        raise ValueError("last line does not end in CR LF")
    lines = data[:-2].split(b"\r\n")
    for line in lines:
        if b"\n" in line or b"\r" in line:
            raise ValueError("stray line end in %r" % line)
    return [line.decode("latin-1") for line in lines]


def write_gsh(path, lines):
    with open(path, "wb") as f:
        f.write(b"".join(line.encode("latin-1") + b"\r\n" for line in lines))
