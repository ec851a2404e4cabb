"""Fixtures of the TIFF/LSM stack and AVI movie readers, with their expected
measurements computed with numpy.

    python3 data_tiff_fixtures.py tiff <folder>
    python3 data_tiff_fixtures.py avi <folder>

For every readable case <name> the folder gets the data file and
<name>.expect.txt ("width height frames [sampling time]") with
<name>.expect.raw: the background and then every frame as little-endian int16,
each width x height values row by row, as the measurement holds them.
"""

import json
import os
import pathlib
import struct
import subprocess
import sys

import numpy as np
import tifffile
from PIL import Image

# ---------------------------------------------------------------- expectations


def write_expect(folder, name, background, frames, extra=None):
    """background: (H, W) int16; frames: list of (H, W) int16."""
    h, w = background.shape
    with open(os.path.join(folder, name + ".expect.txt"), "w") as f:
        fields = [w, h, len(frames)] + ([extra] if extra is not None else [])
        f.write(" ".join(str(v) for v in fields) + "\n")
    data = np.concatenate([background[None]] + [fr[None] for fr in frames])
    data.astype("<i2").tofile(os.path.join(folder, name + ".expect.raw"))


def stack_expect(pages, taken=None):
    """The measurement of a TIFF stack: width rounded up to 4 (extra columns
    0), 16-bit samples as signed values, 8-bit as 0..255, background = page 0,
    frame = page - page 0 (16-bit wrap-around). taken: indices of the frames
    (pages after the first, from 0) that are read."""
    h, w = pages[0].shape
    wr = (w + 3) // 4 * 4

    def image(p):
        out = np.zeros((h, wr), np.int16)
        if p.dtype == np.uint8:
            out[:, :w] = p.astype(np.int16)
        else:
            out[:, :w] = p.astype(np.uint16).view(np.int16)
        return out

    bg = image(pages[0])
    rest = pages[1:]
    if taken is None:
        taken = range(len(rest))
    frames = [(image(rest[i]).astype(np.int32) - bg).astype(np.int16) for i in taken]
    if not rest:
        frames = [np.zeros_like(bg)]
    return bg, frames


def rand16(seed, shape):
    return np.random.RandomState(seed).randint(0, 65536, shape).astype(np.uint16)


def rand8(seed, shape):
    return np.random.RandomState(seed).randint(0, 256, shape).astype(np.uint8)


# ------------------------------------------------------- hand-made TIFF pieces


def classic_tiff(ifds, byteorder="<", first_offset=None, next_offsets=None, strip_offsets=None):
    """A classic TIFF from a list of pages; each page is (tags, data) where
    tags is {tag: (type, [values])} without strip tags and data the bytes of
    one strip. next_offsets overrides the link of each IFD and strip_offsets
    the data offset of each page (None = normal)."""
    bo = byteorder
    out = bytearray(b"II" if bo == "<" else b"MM")
    out += struct.pack(bo + "HI", 42, 0)
    places = []
    for i, (tags, data) in enumerate(ifds):
        data_off = len(out)
        if strip_offsets is not None and strip_offsets[i] is not None:
            data_off = strip_offsets[i]
        out += data
        if len(out) % 2:
            out += b"\0"
        tags = dict(tags)
        tags[273] = (4, [data_off])
        tags[279] = (4, [len(data)])
        ifd_off = len(out)
        places.append(ifd_off)
        out += struct.pack(bo + "H", len(tags))
        for tag in sorted(tags):
            typ, vals = tags[tag]
            fmt = {3: "H", 4: "I"}[typ]
            packed = struct.pack(bo + fmt * len(vals), *vals)
            assert len(packed) <= 4
            out += struct.pack(bo + "HHI", tag, typ, len(vals)) + packed.ljust(4, b"\0")
        out += struct.pack(bo + "I", 0)
    for i, off in enumerate(places):
        nxt = places[i + 1] if i + 1 < len(places) else 0
        if next_offsets is not None and next_offsets[i] is not None:
            nxt = next_offsets[i]
        count = struct.unpack_from(bo + "H", out, off)[0]
        struct.pack_into(bo + "I", out, off + 2 + 12 * count, nxt)
    struct.pack_into(bo + "I", out, 4, places[0] if first_offset is None else first_offset)
    return bytes(out)


def tiled_tiff(path, image, tile, claimed=None):
    """A one-page 16-bit tiled TIFF of `image` in tiles of `tile` (length,
    width), uncompressed; `claimed` (width, length) rewrites the two tile
    tags as LONG values afterwards, the tiles staying as written."""
    tifffile.imwrite(path, image, tile=tile, photometric="minisblack")
    if claimed is None:
        return
    data = bytearray(pathlib.Path(path).read_bytes())
    ifd = struct.unpack_from("<I", data, 4)[0]
    for k in range(struct.unpack_from("<H", data, ifd)[0]):
        at = ifd + 2 + 12 * k
        tag = struct.unpack_from("<H", data, at)[0]
        if tag in (322, 323):
            struct.pack_into("<HII", data, at + 2, 4, 1, claimed[tag - 322])
    pathlib.Path(path).write_bytes(bytes(data))


def grey_tags(w, h, bits=8, spp=True, photometric=1):
    tags = {256: (4, [w]), 257: (4, [h]), 258: (3, [bits]), 278: (4, [h])}
    if photometric is not None:
        tags[262] = (3, [photometric])
    if spp:
        tags[277] = (3, [1])
    return tags


# ------------------------------------------------------------------ TIFF cases


def make_tiff(folder):
    j = lambda n: os.path.join(folder, n)

    # 16-bit stack of 5 pages, 130 wide, little and big endian; values above
    # 32767 show the signed reading.
    pages = [rand16(10 + i, (100, 130)) for i in range(5)]
    tifffile.imwrite(j("le16.tif"), np.stack(pages), byteorder="<", photometric="minisblack")
    tifffile.imwrite(j("be16.tif"), np.stack(pages), byteorder=">", photometric="minisblack")
    write_expect(folder, "le16", *stack_expect(pages))
    write_expect(folder, "be16", *stack_expect(pages))

    # 8-bit stack of 3 pages, big endian.
    pages8 = [rand8(20 + i, (48, 64)) for i in range(3)]
    tifffile.imwrite(j("be8.tif"), np.stack(pages8), byteorder=">", photometric="minisblack")
    write_expect(folder, "be8", *stack_expect(pages8))

    # Compressed: LZW (Pillow, through libtiff), Deflate (tifffile), PackBits.
    ims = [Image.fromarray(p) for p in pages[:3]]
    ims[0].save(j("lzw16.tif"), save_all=True, append_images=ims[1:], compression="tiff_lzw")
    write_expect(folder, "lzw16", *stack_expect(pages[:3]))
    tifffile.imwrite(j("deflate16.tif"), np.stack(pages[:3]), compression="zlib",
                     photometric="minisblack")
    write_expect(folder, "deflate16", *stack_expect(pages[:3]))
    ims8 = [Image.fromarray(p) for p in pages8]
    ims8[0].save(j("packbits8.tif"), save_all=True, append_images=ims8[1:], compression="packbits")
    write_expect(folder, "packbits8", *stack_expect(pages8))

    # Tiled, with partial tiles at the right and bottom edges.
    tifffile.imwrite(j("tiled16.tif"), np.stack(pages[:3]), tile=(32, 48),
                     photometric="minisblack")
    write_expect(folder, "tiled16", *stack_expect(pages[:3]))

    # BigTIFF.
    tifffile.imwrite(j("big16.tif"), np.stack(pages[:3]), bigtiff=True, photometric="minisblack")
    write_expect(folder, "big16", *stack_expect(pages[:3]))

    # LSM-like: 512 x 512 images alternating with 128 x 128 RGB thumbnails.
    full = [rand16(30 + i, (512, 512)) for i in range(5)]
    with tifffile.TiffWriter(j("lsmlike.lsm")) as tw:
        for i, p in enumerate(full):
            tw.write(p, photometric="minisblack", contiguous=False)
            tw.write(rand8(40 + i, (128, 128, 3)), photometric="rgb", contiguous=False)
    write_expect(folder, "lsmlike", *stack_expect(full))
    # The same file read with a range of step 2 (frames 0 and 2).
    write_expect(folder, "lsmlike_step2", *stack_expect(full, taken=[0, 2]))

    # A palette image keeps its indices.
    idx = rand8(50, (40, 60))
    cmap = np.random.RandomState(51).randint(0, 65536, (3, 256)).astype(np.uint16)
    idx2 = rand8(52, (40, 60))
    tifffile.imwrite(j("palette8.tif"), np.stack([idx, idx2]), photometric="palette",
                     colormap=cmap)
    write_expect(folder, "palette8", *stack_expect([idx, idx2]))

    # One page: the background and one frame of 0.
    tifffile.imwrite(j("single16.tif"), pages[0][:20, :30], photometric="minisblack")
    write_expect(folder, "single16", *stack_expect([pages[0][:20, :30]]))

    # 32-bit samples are taken but not converted: the images stay 0.
    f32 = np.random.RandomState(60).rand(3, 12, 16).astype(np.float32)
    tifffile.imwrite(j("float32.tif"), f32, photometric="minisblack")
    z = np.zeros((12, 16), np.int16)
    write_expect(folder, "float32", z, [z, z])

    # RGB is refused.
    tifffile.imwrite(j("rgb.tif"), rand8(70, (2, 20, 30, 3)), photometric="rgb")

    # Cut short: inside the last page's data (the chain is whole), and in
    # the middle (the later directories are gone).
    with tifffile.TiffWriter(j("cut_lastpage.tif")) as tw:
        for p in pages[:3]:
            tw.write(p, photometric="minisblack", contiguous=False)  # directory, then data
    whole = open(j("cut_lastpage.tif"), "rb").read()
    open(j("cut_lastpage.tif"), "wb").write(whole[: len(whole) - 1000])
    whole = open(j("le16.tif"), "rb").read()
    open(j("cut_middle.tif"), "wb").write(whole[: len(whole) // 2])
    open(j("cut_header.tif"), "wb").write(whole[:5])

    # Hand-made files: no SamplesPerPixel tag, no Photometric tag, a
    # directory loop, a directory offset past the end, a wrong byte order.
    a = rand8(80, (10, 12))
    b = rand8(81, (10, 12))
    c = rand8(82, (10, 12))
    open(j("nospp.tif"), "wb").write(
        classic_tiff([(grey_tags(12, 10, spp=False), a.tobytes()),
                      (grey_tags(12, 10, spp=False), b.tobytes())]))
    write_expect(folder, "nospp", *stack_expect([a, b]))
    open(j("nophotometric.tif"), "wb").write(
        classic_tiff([(grey_tags(12, 10, photometric=None), a.tobytes()),
                      (grey_tags(12, 10, photometric=None), b.tobytes())], byteorder=">"))
    write_expect(folder, "nophotometric", *stack_expect([a, b]))
    pages3 = [(grey_tags(12, 10), x.tobytes()) for x in (a, b, c)]
    loop = classic_tiff(pages3)
    first = struct.unpack_from("<I", loop, 4)[0]
    open(j("loop.tif"), "wb").write(classic_tiff(pages3, next_offsets=[None, None, first]))
    open(j("pastend.tif"), "wb").write(classic_tiff(pages3, next_offsets=[None, 1 << 30, None]))
    open(j("firstpastend.tif"), "wb").write(classic_tiff(pages3, first_offset=1 << 30))
    open(j("byteorder.tif"), "wb").write(b"XX" + loop[2:])
    # The background page's data runs past the end of the file.
    open(j("cut_firstpage.tif"), "wb").write(
        classic_tiff(pages3, strip_offsets=[len(loop) - 50, None, None]))
    # A page wider than a measurement can hold, then a page of ordinary size.
    wide = np.zeros((1, 40000), np.uint8)
    open(j("wide.tif"), "wb").write(classic_tiff([(grey_tags(40000, 1), wide.tobytes())]))
    # A stack whose second directory is a 16-bit page of the same size (it
    # joins the stack with its own depth) and whose third is an RGB page of
    # the same size (skipped).
    p16 = rand16(90, (10, 12))
    rgb_tags = grey_tags(12, 10, photometric=2)
    rgb_tags[258] = (3, [8])
    rgb_tags[277] = (3, [3])
    open(j("mixed.tif"), "wb").write(classic_tiff(
        [(grey_tags(12, 10), a.tobytes()), (grey_tags(12, 10, bits=16), p16.tobytes()),
         (rgb_tags, rand8(91, (10, 12, 3)).tobytes()), (grey_tags(12, 10), c.tobytes())]))
    bg, fr = stack_expect([a, a, c])
    fr[0] = (p16.view(np.int16).astype(np.int32) - bg[:, :12]).astype(np.int16)
    write_expect(folder, "mixed", bg, fr)


# ------------------------------------------------------------------ AVI cases


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", *args], check=True)


def png_frames(folder, stem, frames, mode, palette=None):
    paths = []
    for i, fr in enumerate(frames):
        im = Image.fromarray(fr, mode)
        if palette is not None:
            im.putpalette(palette)
        p = os.path.join(folder, "%s_%03d.png" % (stem, i))
        im.save(p)
        paths.append(p)
    return os.path.join(folder, stem + "_%03d.png")


def avi_expect(first_bytes, start=0, step=1, count=None):
    """first_bytes: list of (H, W) uint8, the first byte of each pixel."""
    sel = first_bytes[start::step]
    if count is not None:
        sel = sel[:count]
    bg = sel[0].astype(np.int16) * 64
    frames = [np.zeros_like(bg)] + [(f.astype(np.int16) * 64 - bg).astype(np.int16)
                                    for f in sel[1:]]
    return bg, frames


def make_avi(folder):
    j = lambda n: os.path.join(folder, n)
    h, w = 24, 34
    n = 12
    grey = [rand8(100 + i, (h, w)) for i in range(n)]

    # Grey, 25 frames per second: 40 ms.
    pat = png_frames(folder, "g", grey, "L")
    ffmpeg("-framerate", "25", "-i", pat, "-c:v", "rawvideo", "-pix_fmt", "gray", j("gray25.avi"))
    write_expect(folder, "gray25", *avi_expect(grey), extra="40")

    # Palette: the indices count, not the colours.
    pal = list(np.random.RandomState(110).randint(0, 256, 768).astype(int))
    pat = png_frames(folder, "p", grey, "P", palette=pal)
    ffmpeg("-framerate", "30", "-i", pat, "-c:v", "rawvideo", "-pix_fmt", "pal8", j("pal30.avi"))
    write_expect(folder, "pal30", *avi_expect(grey), extra="33")

    # 24-bit: the first byte of a pixel is its blue value.
    rgb = [np.random.RandomState(120 + i).randint(0, 256, (h, w, 3)).astype(np.uint8)
           for i in range(n)]
    pat = png_frames(folder, "c", rgb, "RGB")
    ffmpeg("-framerate", "25", "-i", pat, "-c:v", "rawvideo", "-pix_fmt", "bgr24", j("bgr25.avi"))
    write_expect(folder, "bgr25", *avi_expect([f[:, :, 2] for f in rgb]), extra="40")

    # MJPEG: the expected blue values are those of FFmpeg's own decoding.
    smooth = [np.clip(np.fromfunction(lambda y, x, c: 40 + 3 * x + 2 * y + 20 * c + 5 * i,
                                      (h, w, 3)), 0, 255).astype(np.uint8) for i in range(n)]
    pat = png_frames(folder, "m", smooth, "RGB")
    ffmpeg("-framerate", "30", "-i", pat, "-c:v", "mjpeg", "-q:v", "2", j("mjpeg30.avi"))
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", j("mjpeg30.avi"), "-f", "rawvideo",
                          "-pix_fmt", "bgr24", "-"], check=True, capture_output=True).stdout
    dec = np.frombuffer(raw, np.uint8).reshape(-1, h, w, 3)
    write_expect(folder, "mjpeg30", *avi_expect([f[:, :, 0] for f in dec]), extra="33")

    # Audio first, video second: the video stream is read.
    ffmpeg("-framerate", "25", "-i", os.path.join(folder, "g_%03d.png"), "-f", "lavfi", "-i",
           "sine=frequency=440:duration=1", "-map", "1:a", "-map", "0:v", "-c:v", "rawvideo",
           "-pix_fmt", "gray", "-c:a", "pcm_s16le", "-shortest", j("audiofirst.avi"))
    write_expect(folder, "audiofirst", *avi_expect(grey), extra="40")

    # Two video streams; the second gets the lower priority value and wins.
    ffmpeg("-framerate", "25", "-i", os.path.join(folder, "c_%03d.png"),
           "-framerate", "25", "-i", os.path.join(folder, "g_%03d.png"),
           "-map", "0:v", "-map", "1:v", "-c:v", "rawvideo", "-pix_fmt:v:0", "bgr24",
           "-pix_fmt:v:1", "gray", j("twovideo.avi"))
    data = bytearray(open(j("twovideo.avi"), "rb").read())
    strh = [i for i in range(len(data)) if data[i:i + 4] == b"strh"][:2]
    struct.pack_into("<H", data, strh[0] + 8 + 12, 1)
    struct.pack_into("<H", data, strh[1] + 8 + 12, 0)
    open(j("twovideo.avi"), "wb").write(bytes(data))
    write_expect(folder, "twovideo", *avi_expect(grey), extra="40")

    # A range: start 2, end 10, step 3 gives (10 - 2 + 1) / 3 = 3 frames.
    write_expect(folder, "gray25_range", *avi_expect(grey, start=2, step=3, count=3), extra="120")

    # 512 x 512 grey frames, large enough for a memory limit of a few MB to
    # call for a range.
    big = [rand8(130 + i, (512, 512)) for i in range(n)]
    pat = png_frames(folder, "b", big, "L")
    ffmpeg("-framerate", "25", "-i", pat, "-c:v", "rawvideo", "-pix_fmt", "gray", j("gray512.avi"))
    write_expect(folder, "gray512_range", *avi_expect(big, start=2, step=3, count=3), extra="120")
    write_expect(folder, "gray512_step2", *avi_expect(big, start=0, step=2, count=6), extra="80")

    # Only audio: not a video file. Cut short: frames missing at the end.
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:duration=0.2", "-c:a", "pcm_s16le",
           j("audioonly.avi"))
    whole = open(j("gray25.avi"), "rb").read()
    open(j("cut.avi"), "wb").write(whole[: len(whole) * 2 // 3])
    open(j("notavi.avi"), "wb").write(b"this is not a movie at all\n" * 10)
    for name in os.listdir(folder):
        if name.endswith(".png"):
            os.remove(os.path.join(folder, name))


if __name__ == "__main__":
    kind, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    {"tiff": make_tiff, "avi": make_avi}[kind](folder)


# ------------------------------------------------------------- loading by rmdump


def rmdump(path, *extra, tmp):
    """Loads a file with rmdump (from QV_BUILD_DIR). Returns (exit code, JSON,
    background, frames); the arrays are None when the load failed."""
    build = os.environ.get("QV_BUILD_DIR", "build")
    tool = os.path.join(build, "bin", "rmdump")
    raw = os.path.join(str(tmp), "raw-" + os.path.basename(str(path)))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
               QUORIVANTEL_ROOT=os.path.join(str(tmp), "root"),
               XDG_CONFIG_HOME=os.path.join(str(tmp), "config"))
    p = subprocess.run([tool, *map(str, extra), "--raw-out", raw, str(path)],
                       capture_output=True, env=env, timeout=300)
    out = json.loads(p.stdout.decode("latin-1"))
    if p.returncode != 0:
        return p.returncode, out, None, None
    g = out["geometry"]
    w, h, f = g["width"], g["height"], g["frameCount"]
    bg = np.fromfile(os.path.join(raw, "background.raw"), "<i2").reshape(h, w)
    frames = np.fromfile(os.path.join(raw, "frames.raw"), "<i2").reshape(f, h, w)
    return p.returncode, out, bg, frames


def read_expect(folder, name):
    """(width, height, frames, extra, background, frames array) of a case."""
    with open(os.path.join(folder, name + ".expect.txt")) as fh:
        fields = fh.read().split()
    w, h, f = map(int, fields[:3])
    data = np.fromfile(os.path.join(folder, name + ".expect.raw"), "<i2").reshape(f + 1, h, w)
    return w, h, f, (fields[3] if len(fields) > 3 else None), data[0], data[1:]
