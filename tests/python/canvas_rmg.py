"""Independent writer and reader of the canvas file .rmg, made from the
documented layout (docs/FORMATS.md) with struct only (no program code).

File: the 56-byte header; per measurement one 1,297,624-byte block and its
tail (history 268 bytes each, image records 16, point-wave records 96, one
colour-bar record 16); text records 216 each; line records 64 each.

Blocks and records are dicts; missing fields are 0. The measurement's
records inside the block (geometry, analog layout, display block) are
packed with data_gsd.
"""
import struct

import data_gsd as gsd

HEADER = 56
BLOCK = 1297624
HISTORY = 268
IMAGE = 16
WAVE = 96
COLORBAR = 16
TEXT = 216
LINE = 64
MAP_ENTRIES = 160000
VIBRATION = 8192

# Block offsets.
PATH, GEOMETRY, ANALOG, POS_X, POS_Y, INFO = 0, 256, 328, 348, 352, 360
IMAGE_COUNT, WAVE_COUNT, HISTORY_COUNT = 984, 988, 992
DIFFERENCE, REFERENCE_FLAG, ERASE_FLAG = 1004, 1008, 1012
REFERENCE_MAP, ERASE_MAP = 1020, 641020
DRIFT_DEGREE, DRIFT_COEFFS = 1281020, 1281024
VIBRATION_LENGTH, VIBRATION_WAVE = 1281104, 1281108
DUAL_MODE, DUAL_PARAMS = 1297496, 1297504
CAMERA, BASELINE, RESIZE = 1297552, 1297556, 1297568
SELECTED, LINE_WIDTH = 1297584, 1297586
RESERVED = [(356, 360), (996, 1004), (1016, 1020), (1297492, 1297496),
            (1297560, 1297568), (1297588, 1297624)]
# Fields of the display block written 0 (offsets inside the block).
MERGE_ON, MERGE_PARTNER, IMAGE_SOURCE = INFO + 432, INFO + 436, INFO + 398
MAPPING_NAME = (INFO + 80, INFO + 160)


def pack_header(width=1024, height=2400, grid=1, data=0, texts=0, lines=0, pages=3,
                magic=b"RMG", version=b"1604"):
    h = bytearray(HEADER)
    h[0:3] = magic
    h[3:6] = b"20\0"
    h[6:6 + len(version)] = version
    struct.pack_into("<hhB", h, 16, width, height, grid)
    struct.pack_into("<hhh", h, 22, data, texts, lines)
    struct.pack_into("<h", h, 44, pages)
    return bytes(h)


def unpack_header(data):
    return {
        "magic": bytes(data[0:3]), "tag": bytes(data[3:6]),
        "version": bytes(data[6:11]).split(b"\0", 1)[0],
        "width": struct.unpack_from("<h", data, 16)[0],
        "height": struct.unpack_from("<h", data, 18)[0],
        "grid": data[20],
        "data": struct.unpack_from("<h", data, 22)[0],
        "texts": struct.unpack_from("<h", data, 24)[0],
        "lines": struct.unpack_from("<h", data, 26)[0],
        "pages": struct.unpack_from("<h", data, 44)[0],
        "reserved": bytes(data[11:16]) + bytes(data[21:22]) + bytes(data[28:44]) +
                    bytes(data[46:56]),
    }


def pack_block(m):
    """m: path, geometry, analog, info (data_gsd dicts), position, history
    [(type, p1, p2, text)], images [(x, y)], waves [dict], colorbar (x, y),
    referenceMap, eraseMap (lists or None), difference, driftDegree,
    driftCoefficients, vibration (list; vibrationLength overrides its
    length), dualMode, dualModeSlot (the 6 bytes behind the mode), dualParams,
    camera, baseline, resize (7 values), selected, waveLineWidth."""
    b = bytearray(BLOCK)
    path = m["path"].encode("latin-1")
    b[PATH:PATH + len(path)] = path
    b[GEOMETRY:GEOMETRY + 72] = gsd.pack_geometry(m["geometry"])
    b[ANALOG:ANALOG + 20] = gsd.pack_analog(m.get("analog", {}))
    struct.pack_into("<ii", b, POS_X, *m.get("position", (0, 0)))
    b[INFO:INFO + 624] = gsd.pack_info(m["info"])
    history = m.get("history", [])
    images = m.get("images", [])
    waves = m.get("waves", [])
    struct.pack_into("<iii", b, IMAGE_COUNT, len(images), len(waves), len(history))
    struct.pack_into("<i", b, DIFFERENCE, m.get("difference", 0))
    ref = m.get("referenceMap")
    erase = m.get("eraseMap")
    struct.pack_into("<i", b, REFERENCE_FLAG, 1 if ref is not None else 0)
    struct.pack_into("<i", b, ERASE_FLAG, 1 if erase is not None else 0)
    if ref is not None:
        struct.pack_into("<%di" % len(ref), b, REFERENCE_MAP, *ref)
    if erase is not None:
        struct.pack_into("<%di" % len(erase), b, ERASE_MAP, *erase)
    struct.pack_into("<i", b, DRIFT_DEGREE, m.get("driftDegree", 0))
    struct.pack_into("<10d", b, DRIFT_COEFFS, *m.get("driftCoefficients", [0.0] * 10))
    vib = m.get("vibration", [])
    struct.pack_into("<i", b, VIBRATION_LENGTH, m.get("vibrationLength", len(vib)))
    if vib:
        struct.pack_into("<%dh" % len(vib), b, VIBRATION_WAVE, *vib)
    struct.pack_into("<h", b, DUAL_MODE, m.get("dualMode", 0))
    b[DUAL_MODE + 2:DUAL_MODE + 8] = m.get("dualModeSlot", bytes(6))
    struct.pack_into("<6d", b, DUAL_PARAMS, *m.get("dualParams", [0.0] * 6))
    struct.pack_into("<ii", b, CAMERA, m.get("camera", 0), m.get("baseline", 0))
    struct.pack_into("<hhhhHhf", b, RESIZE, *m.get("resize", (1, 1, 100, 100, 100, 0, 1.0)))
    struct.pack_into("<hh", b, SELECTED, m.get("selected", 1), m.get("waveLineWidth", 0))

    tail = bytearray()
    for t, p1, p2, text in history:
        rec = bytearray(HISTORY)
        struct.pack_into("<iff", rec, 0, t, p1, p2)
        raw = text.encode("latin-1")[:255]
        rec[12:12 + len(raw)] = raw
        tail += rec
    for x, y in images:
        tail += struct.pack("<ii8x", x, y)
    for w in waves:
        rec = bytearray(WAVE)
        struct.pack_into("<iiiiiIi", rec, 0, *w["point"], *w["position"],
                         w.get("analogChannel", 0), w.get("color", 0), w.get("lineWidth", 1))
        struct.pack_into("<dihhi", rec, 32, w.get("verticalScale", 1.0), w.get("stimBits", 0),
                         w.get("pixelCountFlag", 0), w.get("adcChannel", 0),
                         w.get("stimChannel", 0))
        tail += rec
    tail += struct.pack("<ii8x", *m.get("colorbar", (0, 0)))
    return bytes(b) + bytes(tail)


def pack_text(text, x, y, color):
    rec = bytearray(TEXT)
    raw = text.encode("latin-1")[:80]
    rec[0:len(raw)] = raw
    struct.pack_into("<ii", rec, 80, x, y)
    struct.pack_into("<I", rec, 148, color)
    return bytes(rec)


def pack_line(start, end, color, pen=0, width=1, arrows=0):
    return struct.pack("<iiiiIiii32x", *start, *end, color, pen, width, arrows)


def split_file(data):
    """The file cut into its parts: header dict, blocks (each a dict with
    the block bytes and its tail records) and the text and line records.
    Raises when the sizes do not add up exactly."""
    h = unpack_header(data)
    at = HEADER
    blocks = []
    for _ in range(h["data"]):
        b = data[at:at + BLOCK]
        if len(b) != BLOCK:
            raise ValueError("short block")
        nimg, nwave, nhist = struct.unpack_from("<iii", b, IMAGE_COUNT)
        at += BLOCK
        entry = {"block": b, "history": [], "images": [], "waves": []}
        for _ in range(nhist):
            rec = data[at:at + HISTORY]
            t, p1, p2 = struct.unpack_from("<iff", rec, 0)
            entry["history"].append((t, p1, p2, rec[12:268].split(b"\0", 1)[0].decode("latin-1")))
            at += HISTORY
        for _ in range(nimg):
            entry["images"].append(data[at:at + IMAGE])
            at += IMAGE
        for _ in range(nwave):
            entry["waves"].append(data[at:at + WAVE])
            at += WAVE
        entry["colorbar"] = data[at:at + COLORBAR]
        at += COLORBAR
        blocks.append(entry)
    texts = [data[at + TEXT * k:at + TEXT * (k + 1)] for k in range(h["texts"])]
    at += TEXT * h["texts"]
    lines = [data[at + LINE * k:at + LINE * (k + 1)] for k in range(h["lines"])]
    at += LINE * h["lines"]
    if at != len(data):
        raise ValueError("file length %d, layout says %d" % (len(data), at))
    return h, blocks, texts, lines


def expected_size(blocks, texts, lines):
    """56 + sum(1,297,624 + 268 h + 16 i + 96 w + 16) + 216 T + 64 L with
    blocks given as (h, i, w)."""
    return HEADER + sum(BLOCK + HISTORY * h + IMAGE * i + WAVE * w + COLORBAR
                        for h, i, w in blocks) + TEXT * texts + LINE * lines
