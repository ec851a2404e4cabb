"""The thumbnail browser's grey picture (rmcalc thumbnail) against a numpy
re-implementation of its rendering, on TIFF stacks written with struct."""
import struct

import numpy as np
import pytest
from PIL import Image

from rmcalc_runner import rmcalc, rmcalc_path

pytestmark = pytest.mark.skipif(not rmcalc_path().exists(), reason="rmcalc not built")


def write_tiff(path, pages):
    """16-bit grey pages (H, W) little endian, one strip each."""
    data = bytearray(b"II" + struct.pack("<HI", 42, 0))
    dirs, nexts = [], []
    for img in pages:
        h, w = img.shape
        pix = len(data)
        data += img.astype("<u2").tobytes()
        entries = [(256, 3, w), (257, 3, h), (258, 3, 16), (262, 3, 1), (273, 4, pix),
                   (277, 3, 1), (278, 3, h), (279, 4, w * h * 2)]
        dirs.append(len(data))
        data += struct.pack("<H", len(entries))
        for tag, typ, value in entries:
            if typ == 3:
                data += struct.pack("<HHIHH", tag, typ, 1, value, 0)
            else:
                data += struct.pack("<HHII", tag, typ, 1, value)
        nexts.append(len(data))
        data += struct.pack("<I", 0)
    struct.pack_into("<I", data, 4, dirs[0])
    for p in range(len(pages) - 1):
        struct.pack_into("<I", data, nexts[p], dirs[p + 1])
    path.write_bytes(bytes(data))


def render(img, s=1, w=160, h=160, roi=None):
    """The grey picture: (rows, columns) levels, top row first, and the gain;
    roi (x, y, width, height) within img, the whole image by default."""
    X0, Y0, W, H = roi or (0, 0, img.shape[1], img.shape[0])
    full = img.astype(np.int64)
    v = full[Y0:Y0 + H, X0:X0 + W]
    inner = v[10:H - 10, 10:W - 10]
    maximum = int(inner.max()) if inner.size else -32768
    g = 1 if maximum < 2 else min(max(int(s * 16320.0 / (maximum * 0.8)) * 10, 1), 100)
    m = min((w - 40) / W, (h - 40) / H, 3.0)
    o = int(W * m)
    o += (4 - o % 4) % 4
    r = int(H * m)
    out = np.zeros((r, o), dtype=np.int64)
    one = np.float32(1)

    def at(c, row):
        x, y = X0 + c, Y0 + row
        return int(full[y, x]) if 0 <= x < full.shape[1] and 0 <= y < full.shape[0] else 0

    hh, hw = H // 2, W // 2
    for k in range(r):
        i = -(r // 2) + k
        t = np.float32(i / m)
        ti = int(t) if t > 0 else int(t) - 1
        ft = np.float32(t - np.float32(ti))
        rb = (H - 1) - (ti + hh)
        ra = rb - 1
        for jj in range(o):
            j = -(o // 2) + jj
            u = np.float32(j / m)
            uj = int(u) if u > 0 else int(u) - 1
            fu = np.float32(u - np.float32(uj))
            c = uj + hw
            if -hh <= ti < hh - 1 and -hw <= uj < hw - 1:
                a = (one - fu) * np.float32(at(c, rb)) + fu * np.float32(at(c + 1, rb))
                b = (one - fu) * np.float32(at(c, ra)) + fu * np.float32(at(c + 1, ra))
                sample = int(np.float32((one - ft) * np.float32(a) + ft * np.float32(b)))
            elif -hh <= ti < hh and -hw <= uj < hw:
                sample = at(c, rb)
            elif ti == -hh - 1:
                sample = at(c, ra)
            elif uj == -hw - 1:
                sample = at(c + 1, rb)
            else:
                sample = 0
            level = int(np.trunc(np.trunc(sample * g / (s * 64)) / 10))
            out[r - 1 - k, jj] = min(max(level, 0), 255)
    return out, g


@pytest.mark.parametrize("W,H,size", [(128, 128, (120, 120)), (184, 124, (120, 80)),
                                      (120, 100, (120, 100)), (32, 32, (96, 96))])
def test_grey_picture_matches_numpy(tmp_path, W, H, size):
    rng = np.random.default_rng(W * 1000 + H)
    first = rng.integers(100, 3000, size=(H, W))
    write_tiff(tmp_path / "s.tif", [first, first + 5])
    rc, out, text, err = rmcalc(tmp_path, "-", "-", "thumbnail", "file=%s" % (tmp_path / "s.tif"),
                                "picture=%s" % (tmp_path / "p.bmp"))
    assert rc == 0, text + err
    res = out["steps"][0]["results"]
    assert (res["width"], res["height"]) == size
    assert res["info"] == "FrmSize = 1, SamplingTime = 1.00msec, Averaging=1.0"
    assert res["caption"] == "s.tif (%dx%d)" % (W, H)
    got = np.asarray(Image.open(tmp_path / "p.bmp").convert("RGB"))
    assert got.shape == (size[1], size[0], 3)
    want, g = render(first)
    assert res["gain"] == g
    assert (got[:, :, 0] == got[:, :, 1]).all() and (got[:, :, 1] == got[:, :, 2]).all()
    np.testing.assert_array_equal(got[:, :, 0], want)


def test_gain_one_below_two_and_failed_reads(tmp_path):
    img = np.ones((40, 40), dtype=np.int64)
    img[0, 0] = 30000  # in the margin: not counted
    write_tiff(tmp_path / "dim.tif", [img, img])
    rc, out, text, err = rmcalc(tmp_path, "-", "-", "thumbnail", "file=%s" % (tmp_path / "dim.tif"),
                                "picture=%s" % (tmp_path / "d.bmp"))
    assert rc == 0, text + err
    assert out["steps"][0]["results"]["gain"] == 1

    write_tiff(tmp_path / "one.tif", [img])
    rc, out, text, err = rmcalc(tmp_path, "-", "-", "thumbnail", "file=%s" % (tmp_path / "one.tif"),
                                "picture=%s" % (tmp_path / "o.bmp"))
    assert rc == 1
    step = out["steps"][0]
    assert step["results"]["ok"] is False
    assert step["results"]["info"] == "FrmSize = 0, SamplingTime = 0.00msec, Averaging=0.0"
    texts = [m if isinstance(m, str) else m.get("text", "") for m in step["messages"]]
    assert any("not multi file" in t for t in texts), step["messages"]


@pytest.mark.parametrize("W,H", [(2100, 2050), (4099, 1030)])
def test_frames_beyond_the_whole_frame_bound_give_the_same_picture(tmp_path, W, H):
    """A frame of more than 2^22 values is read in pieces and only the rows and
    columns its picture samples are kept: the picture is the rule's all the same."""
    rng = np.random.default_rng(W + H)
    first = rng.integers(100, 20000, size=(H, W))
    write_tiff(tmp_path / "big.tif", [first, first])
    rc, out, text, err = rmcalc(tmp_path, "-", "-", "thumbnail", "file=%s" % (tmp_path / "big.tif"),
                                "picture=%s" % (tmp_path / "p.bmp"))
    assert rc == 0, text + err
    res = out["steps"][0]["results"]
    want, g = render(first)
    assert res["gain"] == g
    got = np.asarray(Image.open(tmp_path / "p.bmp").convert("RGB"))
    np.testing.assert_array_equal(got[:, :, 0], want)


GIB2 = 1 << 31
SIDE = 32767
MARK_ROWS = (16383, 16384)  # the file rows the picture's middle row samples


def padded(path, head, first_value, tail=b"", tail_at=0, value=1000):
    """A sparse file of 2 GiB: its header, the two marked rows of a
    SIDE x SIDE frame of int16 from first_value on, zeros elsewhere."""
    with open(path, "wb") as f:
        f.write(head)
        row = np.full(SIDE, value, dtype="<i2").tobytes()
        for y in MARK_ROWS:
            f.seek(first_value + y * SIDE * 2)
            f.write(row)
        if tail:
            f.seek(tail_at)
            f.write(tail)
        f.truncate(GIB2)


def padded_dmm(path):
    b = bytearray(154)
    struct.pack_into("<h", b, 2, 11)
    struct.pack_into("<hh", b, 4 + 6, -1, 125)  # value scale 2^0
    struct.pack_into("<h", b, 4 + 22, 4)
    struct.pack_into("<hh", b, 4 + 124, SIDE, SIDE)
    padded(path, bytes(b), 0)


def padded_gsd(path):
    g = bytearray(972)
    struct.pack_into("<hhhhhhH", g, 256, SIDE, SIDE, 0, 0, SIDE, SIDE, 10)
    struct.pack_into("<h", g, 276, 1)
    struct.pack_into("<ff", g, 280, 2.0, 0.5)
    padded(path, bytes(g), 972)


def padded_tiff(path):
    """Two pages of SIDE x SIDE sharing the strip at 8; the directories after it."""
    strip, dirs = 8, 8 + SIDE * SIDE * 2

    def directory(nxt):
        entries = [(256, 3, SIDE), (257, 3, SIDE), (258, 3, 16), (262, 3, 1), (273, 4, strip),
                   (277, 3, 1), (278, 3, SIDE), (279, 4, SIDE * SIDE * 2)]
        d = struct.pack("<H", len(entries))
        for tag, typ, v in entries:
            d += struct.pack("<HHIHH", tag, typ, 1, v, 0) if typ == 3 else struct.pack("<HHII", tag, typ, 1, v)
        return d + struct.pack("<I", nxt)
    first = directory(dirs + len(directory(0)))
    padded(path, b"II" + struct.pack("<HI", 42, dirs), strip, first + directory(0), dirs)


@pytest.mark.parametrize("name,write,caption,info", [
    ("huge.dmm", padded_dmm, "huge.dmm (32759x32763)",
     "FrmSize = 10, SamplingTime = 1.25msec, Averaging=4.0"),
    ("huge.gsd", padded_gsd, "huge.gsd (32767x32767)",
     "FrmSize = 10, SamplingTime = 0.50msec, Averaging=2.0"),
    ("huge.tif", padded_tiff, "huge.tif (32767x32767)",
     "FrmSize = 1, SamplingTime = 1.00msec, Averaging=1.0"),
])
def test_frames_of_gigabytes_give_their_tile_under_a_memory_cap(tmp_path, name, write, caption, info):
    """A header of 32767 x 32767 over 2 GiB (sparse): the tile is read in
    pieces within a 512 MiB data cap; the picture's middle row shows the
    marked rows (level 1000 x 100 / 64 / 10), the rest is black."""
    write(tmp_path / name)
    rc, out, text, err = rmcalc(tmp_path, "-", "-", "thumbnail", "file=%s" % (tmp_path / name),
                                "picture=%s" % (tmp_path / "p.bmp"), data_limit=512 << 20)
    assert rc == 0, text + err
    res = out["steps"][0]["results"]
    assert (res["ok"], res["caption"], res["info"]) == (True, caption, info)
    assert (res["width"], res["height"], res["gain"]) == (120, 120, 100)
    got = np.asarray(Image.open(tmp_path / "p.bmp").convert("RGB"))[:, :, 0]
    assert (got[59, 1:119] == 156).all(), got[59]
    assert not got[:59].any() and not got[60:].any()


@pytest.mark.parametrize("W,H,scale_exponent", [(2300, 2000, -1), (2100, 2050, 3)])
def test_hx02_frames_beyond_the_whole_frame_bound_give_the_same_picture(tmp_path, W, H, scale_exponent):
    """A .dmm of more than 2^22 values over the whole 16-bit range: the region
    shifted so its minimum is 1 (16 bits, so the top of the range wraps), the
    gain from the shifted values inside the margin, edge samples from the
    rows and columns beyond the region, as the rule draws the whole frame."""
    rng = np.random.default_rng(W * H)
    full = rng.integers(-32768, 32768, size=(H, W)).astype("<i2")
    full[H // 3:H // 2, :] = rng.integers(-200, 200, size=(H // 2 - H // 3, W))
    raw = bytearray(full.tobytes())
    struct.pack_into("<h", raw, 2, 11)
    struct.pack_into("<hh", raw, 4 + 6, scale_exponent, 125)
    struct.pack_into("<h", raw, 4 + 22, 4)
    struct.pack_into("<hh", raw, 4 + 124, W, H)
    (tmp_path / "big.dmm").write_bytes(bytes(raw))
    img = np.frombuffer(bytes(raw), dtype="<i2").reshape(H, W).astype(np.int64)
    region = img[2:H - 2, 5:W - 3]
    shifted = (region - min(int(region.min()), 32767) + 1 + 32768) % 65536 - 32768
    img[2:H - 2, 5:W - 3] = shifted
    rc, out, text, err = rmcalc(tmp_path, "-", "-", "thumbnail", "file=%s" % (tmp_path / "big.dmm"),
                                "picture=%s" % (tmp_path / "p.bmp"))
    assert rc == 0, text + err
    res = out["steps"][0]["results"]
    s = 2 ** min(max(scale_exponent + 1, 0), 14)
    want, g = render(img, s=s, roi=(5, 2, W - 8, H - 4))
    assert res["gain"] == g
    got = np.asarray(Image.open(tmp_path / "p.bmp").convert("RGB"))
    np.testing.assert_array_equal(got[:, :, 0], want)
