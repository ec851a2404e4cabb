"""Writes the seed corpora of the fuzz targets (corpus/<target>/): small valid
inputs built with the same helpers and layouts the tests use, so that each
fuzzer starts from files its reader accepts; and the regression inputs
(regressions/<target>/): inputs that once crashed, overflowed or hung a
reader, which ctest replays. Run it again after a format changes; the files
are kept in the repository (a large one packed, name.gz, which the replay
unpacks).
    python3 tests/fuzz/make_corpus.py"""
import gzip
import pathlib
import struct
import sys

import numpy as np

HERE = pathlib.Path(__file__).resolve().parent
sys.path[:0] = [str(HERE.parent / "python"), str(HERE.parent / "tilepanel")]
import cmsg_encoder  # noqa: E402
import data_camera_fixtures as cam  # noqa: E402
import data_gsd as gsd  # noqa: E402
import data_tiff_fixtures as tiff  # noqa: E402

CORPUS = HERE / "corpus"
REGRESSIONS = HERE / "regressions"
TMP = HERE / ".corpus-tmp"


def put(target, name, data, kind=None):
    folder = (kind or CORPUS) / target
    folder.mkdir(parents=True, exist_ok=True)
    data = data if isinstance(data, bytes) else data.encode("latin-1")
    if name.endswith(".gz"):
        data = gzip.compress(data, mtime=0)
    (folder / name).write_bytes(data)


def selected(selector, data):
    return bytes([selector]) + (data if isinstance(data, bytes) else data.encode("latin-1"))


def recordings():
    rng = np.random.default_rng(1)
    TMP.mkdir(exist_ok=True)
    g = gsd.make_geometry(6, 4, 3)
    bg = rng.integers(0, 3000, (4, 6)).astype(np.int16)
    fr = rng.integers(-500, 500, (3, 4, 6)).astype(np.int16)
    gsd.write_gsd(TMP / "a.gsd", g, {}, gsd.default_info(endFrame=2), bg, fr, gsh_path="a.gsh")
    gsd.write_gsh(TMP / "a.gsh", ["Falvora Version 16.04.20", "comment"])
    body, head = (TMP / "a.gsd").read_bytes(), (TMP / "a.gsh").read_bytes()
    put("recordings", "gsd", b".gsd\n" + struct.pack("<H", len(body)) + body + head)
    cam.write_dmm(TMP / "a.dmm", 8, 6, 3, 0, 100, 1, "dmm", rng)
    put("recordings", "dmm", b".dmm\n" + (TMP / "a.dmm").read_bytes())
    cam.write_zz(TMP / "a.frm", cam.zz_headers(2), rng.integers(0, 4000, (3, 8, 8)).astype(np.uint16))
    put("recordings", "frm", b".frm\n" + (TMP / "a.frm").read_bytes())
    pages = [(tiff.grey_tags(5, 4, bits=16), bytes(range(40))), (tiff.grey_tags(5, 4, bits=16), bytes(40))]
    put("recordings", "tif", b".tif\n" + tiff.classic_tiff(pages))
    put("recordings", "rsh", ".rsh\nsample_mode=DIF\r\ndualcam_mode=0\r\nSarnex Data File=a.rsd\r\n")
    for p in TMP.iterdir():
        p.unlink()
    TMP.rmdir()


def viewers():
    """Seeds of Glimsett's and Pexmora's own readers: a Sarnex header, HX01,
    HX02, Ziziruze .frm and .afm, a .gsd and a TIFF stack of 24 x 24 pages."""
    rng = np.random.default_rng(7)
    TMP.mkdir(exist_ok=True)
    put("viewers", "rsh", ".rsh\naverage=4\r\ncmnt=run\r\nsample_time=1.0msec\r\nData-File-List\r\n"
                          "input.rsh\r\nrun000.rsd\r\n")
    cam.write_hx01(TMP / "a.dml", 0x0004, 3, 2, 100, 1, "hx", rng, 100, 400)
    put("viewers", "dml", b".dml\n" + (TMP / "a.dml").read_bytes())
    cam.write_dmm(TMP / "a.dmm", 16, 8, 3, 1, 100, 2, "dmm", rng, 100, 400)
    put("viewers", "dmm", b".dmm\n" + (TMP / "a.dmm").read_bytes())
    cam.write_zz(TMP / "a.frm", cam.zz_headers(2, comment="zz"), rng.integers(0, 255, (1, 128, 128)))
    put("viewers", "frm", b".frm\n" + (TMP / "a.frm").read_bytes())
    put("viewers", "afm", b".afm\n" + (TMP / "a.frm").read_bytes())
    gsd.write_gsd(TMP / "a.gsd", gsd.make_geometry(24, 24, 3), {}, gsd.default_info(endFrame=2),
                  rng.integers(1000, 3000, (24, 24)).astype(np.int16),
                  rng.integers(-500, 500, (3, 24, 24)).astype(np.int16))
    put("viewers", "gsd", b".gsd\n" + (TMP / "a.gsd").read_bytes())
    put("viewers", "tif", b".tif\n" + viewer_tiff())
    for p in TMP.iterdir():
        p.unlink()
    TMP.rmdir()


def viewer_tiff():
    rng = np.random.default_rng(8)
    pages = [(tiff.grey_tags(24, 24, bits=16), rng.integers(0, 4000, (24, 24)).astype("<u2").tobytes())
             for _ in range(3)]
    return tiff.classic_tiff(pages)


def canvas_and_history():
    rec = struct.Struct("<iff256s")
    hst = rec.pack(24, 0.05, 0.5, b"") + rec.pack(17, 0, 0, b"(1, 1), 0") + rec.pack(12, 0.25, 0, b"") \
        + rec.pack(29, 0, 0, b"")
    put("history", "steps.hst", hst)
    put("history", "bleaching.hst", rec.pack(18, 0, 0, b"2,12,3") + rec.pack(9, 2, 0, b"1,2,3"))
    import canvas_rmg
    put("canvas", "empty.rmg", canvas_rmg.pack_header())


def setup_files():
    good = struct.pack("<i6i72i72i" + "3i2h3f" * 6, 0, *([1, 2, 3, 1, 2, 3]), *([3] * 72), *([2] * 72),
                       *([0, 1, 1, 0, 0, -10.0, 1.0, 1.0] * 6))
    put("setup_files", "stripe", selected(0, good))
    put("setup_files", "tile", selected(1, "LargeSize-Image\r\nSeries Setup\r\n10, 5, Start Frm, StepFrm\r\n\r\n"
                                           "\r\nSmallSize-Image\r\nFree Setup\r\n3,7,12,\r\n\r\n\r\n"
                                           "3D-Image\r\nFree Setup\r\n\r\n\r\n\r\n"))
    put("setup_files", "sqn", selected(2, "FrameNum=6\r\nshutter_delay=0\r\nloop_start=3;\r\nacqs=Run1\r\n"
                                          "save_data=\r\nloop_end\r\nwait=0\r\n"))
    put("setup_files", "cad", selected(3, "PlsWidth =0.25\r\r\nS1 =110.0\r\r\nS1ON =1\r\r\nS2 =0.0\r\r\n"
                                          "AutoDecStep =1.0\r\r\nTrgOffset =-50.5\r\r\n"))
    put("setup_files", "set", selected(4, "#Camera Type = 2\n   Camera Size =384 x 256\r\nDGTimeStep =sec \r\n"
                                          "CardiacMode =0\r\r\nxx FrameNum =256  \nDGInterval1 =3.5\n"
                                          "Interval =7\nSampling =7.50\r\nSE_mode =0,0,1\n"))
    put("setup_files", "dual", selected(5, struct.pack("<h6x6d", 1, 0.5, -1.0, 1.0, 2.0, 1.0, 1.0)))
    put("setup_files", "set2", selected(6, bytes(284)))
    put("setup_files", "gaininf", selected(7, "3,40,60,2,-5,7\r\n"))
    put("setup_files", "outline", selected(8, "1, 1, 3\r\n1,1\r\n5,1\r\n3,4\r\n\r\n\r\n"
                                              "2, 0, 2\r\n0,0\r\n4,1\r\n\r\n\r\n"))


def tables():
    put("tables", "colors", selected(0, "".join(f"{i},{255 - i},{i // 2}\r\n" for i in range(256))))
    rows = "time,ch1,ch2\r\nms,mV,mV\r\n" + "".join(f"{k * 0.5},{k % 7},{-k}\r\n" for k in range(40))
    put("tables", "analog", bytes([1, 8, 2, 3, 2, 10, 4]) + rows.encode())


def links():
    put("cmsg", "golden", b"\x03" + cmsg_encoder.golden())
    rng = np.random.default_rng(2)
    info = bytearray(712)
    struct.pack_into("<6i", info, 0, 5, 3, 0, 1, 1, 2)
    info[156:159] = b"rec"
    blocks = rng.integers(-2000, 2000, (2, 100, 128)).astype("<i2").tobytes()
    put("receivers", "sarnex", bytes([0]) + bytes(info) + blocks)
    dual = bytearray(info)
    struct.pack_into("<i", dual, 84, 3)
    struct.pack_into("<i", dual, 16, 2)
    put("receivers", "sarnex-dual", bytes([0]) + bytes(dual) +
        rng.integers(-2000, 2000, (3, 100, 128)).astype("<i2").tobytes())
    geometry = bytearray(72)
    struct.pack_into("<6hH2hHh", geometry, 0, 4, 3, 0, 0, 4, 3, 2, 4, 3, 2, 1)
    struct.pack_into("<3f", geometry, 24, 1.0, 1.0, 1.0)  # the averaging; the sampling times, ms
    layout = struct.pack("<2h16x", 1, 2)
    body = bytes(geometry) + layout + bytes(624) + rng.integers(-99, 99, 4 * 3 * 3 + 4).astype("<i2").tobytes()
    put("receivers", "hx02", bytes([1]) + body)
    put("receivers", "hx05", bytes([2]) + body)
    open_req = b"open" + struct.pack("<I", 12) + b"/tmp/a.gsd\0x" + b"show" + struct.pack("<I", 0)
    put("local_socket", "open-show", open_req)


def regressions():
    def reg(target, name, data):
        put(target, name, data, REGRESSIONS)

    block = bytes(25600)
    zero = bytearray(712)
    struct.pack_into("<6i", zero, 0, 5, 3, 0, 1, 0, 1)  # difference mode, no page frames
    reg("receivers", "sarnex-no-frames", bytes([0]) + bytes(zero) + block)
    struct.pack_into("<i", zero, 84, 3)  # dual camera
    reg("receivers", "sarnex-dual-no-frames", bytes([0]) + bytes(zero) + block)
    zero[156:160] = b"x/.."
    reg("receivers", "sarnex-dual-one-page-frame", bytes([0]) + bytes(zero[:16]) + struct.pack("<i", 1) +
        bytes(zero[20:]) + block)
    body = (CORPUS / "receivers" / "hx02").read_bytes()
    reg("receivers", "hx02-cut", body[:len(body) * 6 // 10])
    rec = struct.Struct("<iff256s")
    reg("history", "exp-rate-minus-1000.hst", rec.pack(24, -1000.0, 0.0625, b""))
    reg("history", "pixel-ratio-outside.hst", rec.pack(17, 0, 0, b"(99999,99999),-1") +
        rec.pack(17, 0, 0, b"(5,--9223372036854775808),0"))
    reg("history", "random.hst", bytes((i * 131 + 7) % 251 for i in range(268 * 4)))
    reg("history", "ref-max-end-6e29.hst", rec.pack(19, 0.05, 6.3e29, b""))
    reg("history", "median-kernel-nan.hst", rec.pack(23, float("nan"), 0.0, b""))
    seed = bytearray((CORPUS / "recordings" / "gsd").read_bytes())
    struct.pack_into("<i", seed, 7 + 348 + 376, 2**31 - 1)  # the old monitor gain, times 10 overflows
    reg("recordings", "gsd-old-monitor-gain-int-max", bytes(seed))
    setup = bytearray((CORPUS / "setup_files" / "stripe").read_bytes())
    struct.pack_into("<i", setup, 1 + 28, -2**31)
    reg("setup_files", "stripe-start-at-int-min", bytes(setup))
    struct.pack_into("<ii", setup, 1 + 28, 0, 0)
    struct.pack_into("<ii", setup, 1 + 36, 32767, 32767)
    reg("setup_files", "stripe-longest-line", bytes(setup))
    reg("setup_files", "sqn-endless-loop", selected(2, "loop_start=2147483647;\r\nwait=0\r\nloop_end\r\n"))
    # Cardiac values whose fields (int32) cannot hold them.
    reg("setup_files", "sqn-cardiac-beyond-int32", selected(2, "use_cardiac_mode=1\r\n"
                                                               "cardiac_pulse_width=30000000\r\n"
                                                               "cardiac_trigger_ofset=-300000000\r\n"
                                                               "cardiac_s1_num=3000000000\r\n"))
    reg("setup_files", "tile-step-int-max", selected(1, "LargeSize-Image\r\nSeries Setup\r\n"
                                                        "0, 2147483647, Start Frm, StepFrm\r\n"))
    reg("tables", "colors-random", bytes([0]) + bytes((i * 131 + 7) % 251 for i in range(600)))
    reg("tables", "colors-empty", bytes([0]))

    def extreme(base, gain, threshold, t0, inverse):
        b = bytearray(cmsg_encoder.info_block("x", "x_map"))
        struct.pack_into("<i", b, 344, t0)
        struct.pack_into("<ii", b, 368, base, gain)
        struct.pack_into("<i", b, 388, threshold)
        b[394] = inverse
        return bytes(b)
    g = cmsg_encoder.geometry(8, 6, 10)
    reg("cmsg", "extreme-display-fields", b"\x00" + b"".join(
        cmsg_encoder.cmsg(0, "/d/x.gsd", "/s/c.csv", extreme(*v), extreme(*v), g, g)
        for v in [(2**31 - 1, -2**31, 2**31 - 1, -2**31, 0), (-2**31, 2**31 - 1, -2**31, 2**31 - 1, 1)]))

    g = cmsg_encoder.geometry(8, 6, 10)
    placed = bytearray(cmsg_encoder.info_block("x", "x_map", merge=1))
    struct.pack_into("<3d", placed, 440 + 8, 1e300, -3e9, 1.0)  # x and y shift, zoom
    reg("cmsg", "merge-shift-1e300", b"\x00" + cmsg_encoder.cmsg(0, "/d/x.gsd", "", bytes(placed),
                                                                  bytes(placed), g, g))

    # A display base at the top of int with a threshold, merge display on.
    based = bytearray(cmsg_encoder.info_block("x", "x_map", merge=1))
    struct.pack_into("<i", based, 368, 2**31 - 1)
    struct.pack_into("<i", based, 388, 10)
    reg("cmsg", "merge-display-base-int-max", b"\x00" + cmsg_encoder.cmsg(0, "/d/x.gsd", "", bytes(based),
                                                                            bytes(based), g, g))

    stored_fields()
    stored_sampling_times()
    received_sampling_times()
    tile_tags()
    viewer_inputs()
    viewer_tiff_sizes()
    recorded_averagings()
    header_texts_of_gigabytes()
    thumbnail_frames_of_gigabytes()
    unbounded_inputs()
    saturated_levels()


# The .gsd of the recordings seed with its header fields changed: offsets
# inside the .gsd (geometry at 256, display block at 348).
def gsd_seed_with(*changes):
    seed = bytearray((CORPUS / "recordings" / "gsd").read_bytes())
    for fmt, offset, value in changes:
        struct.pack_into(fmt, seed, 7 + offset, value)
    return bytes(seed)


def stored_fields():
    """Display fields at the ends of their types (image gain and offset,
    threshold, time zero, wave filter time, wave gain and offset, spatial
    radius, zoom, frame cursors, region frame), and a recorded change back
    to one frame of 7.92e28 ms."""
    ints = [372, 380, 384, 388, 344, 412, 404, 408, 416, 516, 304, 308, 428, 356]
    shorts = [360, 520]
    for name, wide, short in (("int-min", -2**31, -2**15), ("int-max", 2**31 - 1, 2**15 - 1)):
        changes = [("<i", 348 + o, wide) for o in ints] + [("<h", 348 + o, short) for o in shorts]
        put("recordings", "gsd-display-fields-" + name, gsd_seed_with(*changes), REGRESSIONS)
    put("recordings", "gsd-merge-shift-1e300",
        gsd_seed_with(("<B", 348 + 432, 1), ("<d", 348 + 448, 1e300), ("<d", 348 + 456, -3e9)),
        REGRESSIONS)
    put("recordings", "gsd-size-change-to-32764x32767",
        gsd_seed_with(("<h", 256 + 14, 32764), ("<h", 256 + 16, 32767)), REGRESSIONS)
    # Averaging 40000 and image offset 65535: the display level's offset term
    # (2.6e9) lies beyond int32.
    put("recordings", "gsd-averaging-40000-image-offset-65535",
        gsd_seed_with(("<f", 256 + 24, 40000.0), ("<i", 348 + 380, 65535)), REGRESSIONS)
    # With an analog channel: its samples are integrated by the same plan.
    TMP.mkdir(exist_ok=True)
    rng = np.random.default_rng(4)
    g = gsd.make_geometry(6, 4, 3, origFrameCount=1, origSamplingTime=7.92e28)
    gsd.write_gsd(TMP / "a.gsd", g, {"channelCount": 1, "samplesPerFrame": 2, "frameCount": 3},
                  gsd.default_info(endFrame=2), rng.integers(0, 3000, (4, 6)).astype(np.int16),
                  rng.integers(-500, 500, (3, 4, 6)).astype(np.int16),
                  rng.integers(-500, 500, (1, 3, 2)).astype(np.int16))
    body = (TMP / "a.gsd").read_bytes()
    put("recordings", "gsd-time-change-one-frame-7.92e28",
        b".gsd\n" + struct.pack("<H", len(body)) + body, REGRESSIONS)
    (TMP / "a.gsd").unlink()
    TMP.rmdir()


def stored_sampling_times():
    """Sampling times no reader may take: a .gsd's float, a .frm's power of
    two (exponent at byte 68), an HX01 word in 0.01 ms (byte 12)."""
    for name, value in (("nan", float("nan")), ("inf", float("inf")), ("0", 0.0), ("minus-1", -1.0)):
        put("recordings", "gsd-sampling-" + name,
            gsd_seed_with(("<f", 256 + 28, value), ("<f", 256 + 32, value)), REGRESSIONS)
    frm = bytearray((CORPUS / "recordings" / "frm").read_bytes())
    for e in (35, 128, -150):
        struct.pack_into("<h", frm, 5 + 68, e)
        put("recordings", f"frm-sampling-exponent-{'minus-' if e < 0 else ''}{abs(e)}", bytes(frm), REGRESSIONS)
    TMP.mkdir(exist_ok=True)
    # 24 frames of 1e5 ms recorded as changed from one frame of 2.4e9 ms.
    rng = np.random.default_rng(5)
    g = gsd.make_geometry(2, 2, 24, sampling=1e5, origFrameCount=1, origSamplingTime=2.4e9)
    gsd.write_gsd(TMP / "a.gsd", g, {}, gsd.default_info(endFrame=23),
                  rng.integers(0, 3000, (2, 2)).astype(np.int16),
                  rng.integers(-500, 500, (24, 2, 2)).astype(np.int16))
    body = (TMP / "a.gsd").read_bytes()
    put("recordings", "gsd-time-change-one-frame-2.4e9", b".gsd\n" + struct.pack("<H", len(body)) + body,
        REGRESSIONS)
    (TMP / "a.gsd").unlink()
    rng = np.random.default_rng(3)
    for name, word in (("0", 0), ("minus-5", -5)):
        cam.write_hx01(TMP / "a.dml", 0x0004, 3, 2, word, 1, "", rng)
        put("recordings", "dml-sampling-" + name, b".dml\n" + (TMP / "a.dml").read_bytes(), REGRESSIONS)
        (TMP / "a.dml").unlink()
    TMP.rmdir()



def received_sampling_times():
    """Sampling times the receivers refuse: a Sarnex word in 0.1 ms (at 0 of
    the info block), an HX02 or HX05 body's float (at 28 of its geometry)."""
    sarnex = (CORPUS / "receivers" / "sarnex").read_bytes()
    for name, word in (("0", 0), ("minus-1", -1), ("int-min", -2**31)):
        put("receivers", "sarnex-sampling-" + name, sarnex[:1] + struct.pack("<i", word) + sarnex[5:],
            REGRESSIONS)
    body = bytearray((CORPUS / "receivers" / "hx02").read_bytes())
    for name, value in (("0", 0.0), ("nan", float("nan")), ("minus-1", -1.0), ("3e9", 3e9)):
        struct.pack_into("<f", body, 1 + 28, value)
        put("receivers", "hx02-sampling-" + name, bytes(body), REGRESSIONS)


def tile_tags():
    """A 130 x 100 tiled TIFF whose tile tags claim 16,777,216 x 32 pixels
    (1 GB a tile) over tiles of 16 x 32."""
    TMP.mkdir(exist_ok=True)
    image = np.random.default_rng(6).integers(0, 4000, (100, 130)).astype(np.uint16)
    tiff.tiled_tiff(str(TMP / "t.tif"), image, (32, 16), (16777216, 32))
    put("recordings", "tif-tile-16777216x32", b".tif\n" + (TMP / "t.tif").read_bytes(), REGRESSIONS)
    (TMP / "t.tif").unlink()
    TMP.rmdir()


def viewer_inputs():
    """The viewers' own readers: a TIFF whose strip offset entry (tag 273)
    is typed RATIONAL, SRATIONAL or DOUBLE (8 bytes, once read into 4); a
    .gsd whose value scale is 32767 over a flat background of 2 and a
    Holvex01 file whose exponent gives the largest scale over a background of
    1 and 2 (gains of billions in int); a Sarnex list of 8,388,609 frame files
    (256 times that is beyond int)."""
    good = bytearray(viewer_tiff())
    ifd = struct.unpack_from("<I", good, 4)[0]
    for k in range(struct.unpack_from("<H", good, ifd)[0]):
        at = ifd + 2 + 12 * k
        if struct.unpack_from("<H", good, at)[0] == 273:
            for typ in (5, 10, 12):
                bad = bytearray(good)
                struct.pack_into("<H", bad, at + 2, typ)
                put("viewers", f"tif-strip-offsets-type-{typ}", b".tif\n" + bytes(bad), REGRESSIONS)
    TMP.mkdir(exist_ok=True)
    rng = np.random.default_rng(9)
    gsd.write_gsd(TMP / "a.gsd", gsd.make_geometry(24, 24, 3, valueScale=32767), {},
                  gsd.default_info(endFrame=2), np.full((24, 24), 2, np.int16),
                  rng.integers(-500, 500, (3, 24, 24)).astype(np.int16))
    put("viewers", "gsd-value-scale-32767-flat", b".gsd\n" + (TMP / "a.gsd").read_bytes(), REGRESSIONS)
    cam.write_hx01(TMP / "a.dml", 0x0000, 4, 14, 100, 1, "", rng, 100, 102)
    put("viewers", "dml-scale-exponent-14-flat", b".dml\n" + (TMP / "a.dml").read_bytes(), REGRESSIONS)
    for p in TMP.iterdir():
        p.unlink()
    TMP.rmdir()
    put("viewers", "rsh-8388609-files.gz", b".rsh\nData-File-List\nr.rsm\n" + b"\n" * 8388609, REGRESSIONS)


def viewer_tiff_sizes():
    """Sizes from TIFF tags the file cannot hold: a two-page 16-bit TIFF of
    one row whose width is the LONG 2147483648 (negative as an int), one of
    65535 x 65535 over strips of 4 bytes, and a big-endian TIFF of 430 KB
    whose first page is 0 x 0 and whose chain runs through 36,000 directories
    6 bytes apart, each claiming 18,000 entries (each one's entries run over
    the next ones: 7.8 GB of entries a walk without bounds reads)."""
    for name, w, h in (("tif-width-2147483648", 2**31, 1), ("tif-65535x65535", 65535, 65535)):
        pages = [(tiff.grey_tags(w, h, bits=16), bytes(4)) for _ in range(2)]
        put("viewers", name, b".tif\n" + tiff.classic_tiff(pages), REGRESSIONS)
    out = bytearray(tiff.classic_tiff([(tiff.grey_tags(0, 0, bits=16), b"")], byteorder=">"))
    first_next, d0, count, claimed, apart = len(out) - 4, len(out), 36000, 18000, 6
    out += bytes(apart * (count - 1) + 6 + 12 * claimed)
    for k in range(count):
        at = d0 + apart * k
        struct.pack_into(">H", out, at, claimed)
        struct.pack_into(">I", out, at + 2 + 12 * claimed, at + apart if k + 1 < count else 0)
    struct.pack_into(">I", out, first_next, d0)
    put("viewers", "tif-chain-36000-overlapping", b".tif\n" + bytes(out), REGRESSIONS)


def recorded_averagings():
    """Averagings that are no finite number above 0, or that make the shown
    values reach beyond int (Glimsett's preview computes the waves): a .gsd's
    float (at 24 of its geometry); a Sarnex "average=0" with a frame file (the
    header itself); a .frm's and an .afm's power of two (exponent at byte
    70); a Sarnex receiver's count (at 20 of the info block) and an HX02 or
    HX05 body's float (at 24 of its geometry)."""
    seed = bytearray((CORPUS / "viewers" / "gsd").read_bytes())
    for name, value in (("0", 0.0), ("nan", float("nan")), ("1e-30", 1e-30), ("1e30", 1e30)):
        gsd_bytes = bytearray(seed)
        struct.pack_into("<f", gsd_bytes, 5 + 256 + 24, value)
        put("viewers", "gsd-averaging-" + name, bytes(gsd_bytes), REGRESSIONS)
    put("viewers", "rsh-average-0-min-fuzz", ".rsh\naverage=0\r\nData-File-List\r\ninput.rsh\r\ninput.rsh\r\n",
        REGRESSIONS)
    rng = np.random.default_rng(10)
    images = rng.integers(0, 255, (2 + 3, 128, 128)).astype(np.uint8).tobytes()
    frm = cam.zz_headers(2, a=128) + images[:2 * 128 * 128]
    put("viewers", "frm-averaging-exponent-128", b".frm\n" + frm, REGRESSIONS)
    put("viewers", "afm-averaging-exponent-128", b".afm\n" + cam.zz_headers(2, a=128, m=1) + images,
        REGRESSIONS)
    sarnex = (CORPUS / "receivers" / "sarnex").read_bytes()
    put("receivers", "sarnex-average-0", sarnex[:1 + 20] + struct.pack("<i", 0) + sarnex[1 + 24:], REGRESSIONS)
    for target, name, value in (("hx02", "nan", float("nan")), ("hx05", "inf", float("inf"))):
        body = bytearray((CORPUS / "receivers" / target).read_bytes())
        struct.pack_into("<f", body, 1 + 24, value)
        put("receivers", f"{target}-averaging-{name}", bytes(body), REGRESSIONS)


def saturated_levels():
    """Display levels whose quotient saturates at an end of int32, to which the
    maps add the base: an HX02 body of averaging 1e-30 and an HX05 body of
    value scale 0 (at 20 of the geometry), each with a display block of base
    128 and gain 50 (at 368 and 372 of the block, 92 into the body); and a
    .gsd whose display block has a fixed time span (flags 2 at 524) of 1e30 ms
    per division (at 532) from frame 1 (at 348), whose wave window would end
    beyond int32."""
    for target, name, offset, fmt, value in (("hx02", "averaging-1e-30", 24, "<f", 1e-30),
                                              ("hx05", "value-scale-0", 20, "<h", 0)):
        body = bytearray((CORPUS / "receivers" / target).read_bytes())
        struct.pack_into(fmt, body, 1 + offset, value)
        struct.pack_into("<2i", body, 1 + 92 + 368, 128, 50)
        put("receivers", f"{target}-{name}", bytes(body), REGRESSIONS)
    put("recordings", "gsd-fixed-span-1e30-from-frame-1",
        gsd_seed_with(("<H", 348 + 348, 1), ("<h", 348 + 524, 2), ("<f", 348 + 532, 1e30)),
        REGRESSIONS)


def header_texts_of_gigabytes():
    """Header texts and the .gsh of a .gsd padded with zeros to 2 GiB, which
    were read whole: made at run time as a hole (tests/fuzz/FuzzSupport.h),
    so the stored inputs stay small. A Sarnex header after its file list;
    the .gsh beside a .gsd; a .gsd that names itself as its .gsh (the viewers
    read the .gsh a .gsd names, wherever that is)."""
    hole = b"\0hole %d\n" % (2 << 30)
    put("recordings", "rsh-header-padded-to-2GiB",
        b".rsh\n" + hole + b"sample_mode=DIF\r\ndualcam_mode=0\r\nData-File-List\r\na.rsm\r\na.rsd\r\n",
        REGRESSIONS)
    seed = (CORPUS / "recordings" / "gsd").read_bytes()
    cut = struct.unpack_from("<H", seed, 5)[0]
    put("recordings", "gsd-gsh-padded-to-2GiB", seed[:7 + cut] + hole + seed[7 + cut:], REGRESSIONS)
    own = bytearray((CORPUS / "viewers" / "gsd").read_bytes()[5:])
    own[0:256] = b"input.gsd".ljust(256, b"\0")
    put("viewers", "gsd-names-itself-padded-to-2GiB", b".gsd\n" + hole + bytes(own), REGRESSIONS)


def thumbnail_frames_of_gigabytes():
    """Headers of 32767 x 32767 frames padded with zeros to 2 GiB, whose
    thumbnails were read whole (4 GiB with the copy): a .dmm, a .gsd and a
    TIFF of two pages sharing one strip, its directories before the strip."""
    hole = b"\0hole %d\n" % (2 << 30)
    side = 32767
    dmm = bytearray(154)
    struct.pack_into("<h", dmm, 2, 11)
    struct.pack_into("<hh", dmm, 4 + 6, 3, 125)
    struct.pack_into("<h", dmm, 4 + 22, 4)
    struct.pack_into("<hh", dmm, 4 + 124, side, side)
    put("viewers", "dmm-32767x32767-padded-to-2GiB", b".dmm\n" + hole + bytes(dmm), REGRESSIONS)
    g = bytearray(972)
    struct.pack_into("<hhhhhhH", g, 256, side, side, 0, 0, side, side, 10)
    struct.pack_into("<h", g, 276, 1)
    struct.pack_into("<ff", g, 280, 2.0, 0.5)
    put("viewers", "gsd-32767x32767-padded-to-2GiB", b".gsd\n" + hole + bytes(g), REGRESSIONS)
    strip, size = 256, side * side * 2
    entries = [(256, 3, side), (257, 3, side), (258, 3, 16), (262, 3, 1), (273, 4, strip),
               (277, 3, 1), (278, 3, side), (279, 4, size)]
    step = 2 + 12 * len(entries) + 4
    tif = bytearray(b"II" + struct.pack("<HI", 42, 8))
    for page, nxt in enumerate((8 + step, 0)):
        tif += struct.pack("<H", len(entries))
        for tag, typ, v in entries:
            tif += struct.pack("<HHIHH", tag, typ, 1, v, 0) if typ == 3 else struct.pack("<HHII", tag, typ, 1, v)
        tif += struct.pack("<I", nxt)
    tif = tif.ljust(strip, b"\0")
    put("viewers", "tif-32767x32767-two-pages-padded-to-2GiB", b".tif\n" + hole + bytes(tif), REGRESSIONS)


def unbounded_inputs():
    """A "gainInf.txt" and a ".hst" history padded with zeros to 2 GiB, which
    were read whole; a region outline whose region number is -2147483648;
    and two AVI files padded with zeros to 2 GiB, which the demuxer scanned
    for a minute or more: a header cut inside its header list, and a whole header of one
    4 x 4 video stream followed by an empty movie list."""
    hole = b"\0hole %d\n" % (2 << 30)
    put("setup_files", "gaininf-padded-to-2GiB", selected(7, hole + b"3,40,60,2,-5,7\r\n"), REGRESSIONS)
    put("setup_files", "outline-region-int-min", selected(8, "-2147483648, 1, 0\r\n"), REGRESSIONS)
    rec = struct.Struct("<iff256s")
    put("history", "two-steps-padded-to-2GiB.hst",
        hole + rec.pack(12, 0.25, 0.0, b"") + rec.pack(29, 0.0, 0.0, b""), REGRESSIONS)
    put("recordings", "avi-header-cut-padded-to-2GiB",
        b".avi\n" + hole + b"RIFF\xf4\x1b\0\0AVI LIST\xc0\x11\0\0hdrlavi", REGRESSIONS)

    def chunk(tag, body):
        return tag + struct.pack("<I", len(body)) + body

    avih = struct.pack("<10I4I", 40000, 0, 0, 0x10, 1, 0, 1, 0, 4, 4, 0, 0, 0, 0)
    strh = b"vidsDIB " + struct.pack("<IHHIIIIIIiI4h", 0, 0, 0, 0, 1, 25, 0, 1, 0, -1, 0, 0, 0, 4, 4)
    strf = struct.pack("<IiiHHIIiiII", 40, 4, 4, 1, 24, 0, 48, 0, 0, 0, 0)
    hdrl = chunk(b"LIST", b"hdrl" + chunk(b"avih", avih) +
                 chunk(b"LIST", b"strl" + chunk(b"strh", strh) + chunk(b"strf", strf)))
    body = b"AVI " + hdrl + chunk(b"LIST", b"movi")
    put("recordings", "avi-empty-movie-list-padded-to-2GiB",
        b".avi\n" + hole + chunk(b"RIFF", body), REGRESSIONS)


if __name__ == "__main__":
    recordings()
    canvas_and_history()
    setup_files()
    tables()
    links()
    viewers()
    regressions()
