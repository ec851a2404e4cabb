"""The canvas file .rmg against an independent writer and reader made from
the documented layout (tests/python/canvas_rmg.py), through rmdump's
--read-canvas, --write-canvas and --relocate."""
import json
import os
import struct
import subprocess

import numpy as np
import pytest

import canvas_rmg as rmg
import data_gsd as gsd

RMDUMP = os.path.join(os.environ.get("QV_BUILD_DIR", "build"), "bin", "rmdump")
W, H, F = 6, 4, 20


def rmdump(env, *args):
    e = dict(os.environ)
    e.setdefault("QT_QPA_PLATFORM", "offscreen")
    e.update(env)
    p = subprocess.run([RMDUMP, *map(str, args)], capture_output=True, env=e, timeout=120)
    assert p.returncode != 2, p.stderr.decode("latin-1")
    return p.returncode, json.loads(p.stdout.decode("latin-1"))


@pytest.fixture
def env(tmp_path):
    return {"QUORIVANTEL_ROOT": str(tmp_path / "root"),
            "XDG_CONFIG_HOME": str(tmp_path / "config")}


def recording(path, seed=1, w=W, h=H, f=F):
    rng = np.random.default_rng(seed)
    bg = rng.integers(100, 200, size=(h, w), dtype=np.int16)
    fr = rng.integers(-500, 500, size=(f, h, w), dtype=np.int16)
    gsd.write_gsd(path, gsd.make_geometry(w, h, f), {}, gsd.default_info(endFrame=f - 1),
                  bg, fr)
    return path


def measurement(path, **over):
    """A block of a w x h x f .gsd recording as a user leaves it."""
    m = {
        "path": str(path),
        "geometry": gsd.make_geometry(W, H, F),
        "info": gsd.default_info(title="t", mappingName="stored_name", displayName="shown",
                                 endFrame=F - 1, frameCursors=[3, 7] + [-1] * 6,
                                 cursorCount=2, zoom=2, waveSize=300, divTime=1.5),
        "position": (120, 340),
        "history": [(rmg_types["low"], 0.5, 0.0, ""), (rmg_types["merge"], 0.0, 0.0, "m"),
                    (rmg_types["inverse"], 0.0, 0.0, "")],
        "images": [(120, 340), (150, 340)],
        "waves": [{"point": (2, 1), "position": (300, 60), "color": 0x0000FF,
                   "verticalScale": 1.0}],
        "colorbar": (40, 44),
        "referenceMap": [k - 10 for k in range(W * H)],
        "eraseMap": [0] * (W * H - 1) + [1],
        "difference": 1,
        "driftDegree": 3,
        "driftCoefficients": [0.5 * k for k in range(10)],
        "vibration": [k % 7 - 3 for k in range(100)],
        "dualMode": 2,
        # Meaningless bytes in the dual mode's slot: read and written back as they are.
        "dualModeSlot": bytes([1, 0x80, 0xFF, 7, 0, 42]),
        "dualParams": [1.5, -2.5, 0.25, 3.0, 1.125, 0.0],
        "baseline": 5,
        "resize": (1, 1, 64, 48, 10, 1, 0.5),
        "selected": 0,
        "waveLineWidth": 2,
    }
    m.update(over)
    return m


rmg_types = {"low": 12, "merge": 14, "division_percent": 26, "inverse": 29}


def canvas(blocks, texts=(), lines=(), **header):
    data = rmg.pack_header(data=len(blocks), texts=len(texts), lines=len(lines), **header)
    data += b"".join(rmg.pack_block(b) for b in blocks)
    data += b"".join(rmg.pack_text(*t) for t in texts)
    data += b"".join(rmg.pack_line(*ln) for ln in lines)
    return data


def test_python_canvas_reads_back_and_rewrites_every_meaningful_byte(tmp_path, env):
    a = recording(tmp_path / "a.gsd", 1)
    b = recording(tmp_path / "b.gsd", 2)
    ma = measurement(a)
    mb = measurement(b, position=(500, 900), history=[], images=[(500, 900)], waves=[],
                     referenceMap=None, eraseMap=None, vibration=[], selected=1,
                     waveLineWidth=0, dualMode=0, dualParams=[0.0] * 6)
    texts = [("hello\r\nworld", 60, 70, 0x00123456)]
    lines = [((10, 20), (300, 400), 0x00FF00, 2, 3, 1)]
    src = tmp_path / "in.rmg"
    src.write_bytes(canvas([ma, mb], texts, lines, width=1600, height=3600, pages=3, grid=0))

    rc, out = rmdump(env, "--read-canvas", src, "--write-canvas", tmp_path / "out.rmg",
                     "--raw-out", tmp_path / "raw")
    assert rc == 0, out["messages"]
    assert out["messages"] == [] and out["questions"] == []
    assert out["canvas"] == {"width": 1600, "height": 3600, "pages": 3, "grid": 0}
    assert out["header"]["version"] == "1604"
    d0, d1 = out["blocks"]
    assert (d0["path"], d0["title"], d0["state"]) == (str(a), "a", 1)
    assert d0["position"] == [120, 340] and d1["position"] == [500, 900]
    assert (d0["selected"], d0["waveLineWidth"], d1["selected"]) == (0, 2, 1)
    assert d0["info"]["frameCursors"][:2] == [3, 7]
    assert d0["info"]["mappingName"] not in ("", "stored_name")  # a fresh name
    assert d0["info"]["mappingName"] != d1["info"]["mappingName"]
    # The merge entry is read (and kept) but not replayed; inverse is the
    # dispatcher's, low-pass runs.
    assert [h["type"] for h in d0["history"]] == [12, 14, 29]
    assert d0["replay"]["entries"] == [{"type": 12, "replayed": True},
                                       {"type": 14, "replayed": False},
                                       {"type": 29, "replayed": True}]
    assert (d0["replay"]["applied"], d0["replay"]["skipped"]) == (2, 1)
    assert [(i["x"], i["y"]) for i in d0["images"]] == [(120, 340), (150, 340)]
    assert d0["waves"][0]["point"] == [2, 1] and d0["waves"][0]["position"] == [300, 60]
    assert d0["colorBar"] == [40, 44]
    assert (d0["driftDegree"], d0["driftCoefficients"]) == (3, ma["driftCoefficients"])
    assert d0["vibrationWave"] == ma["vibration"] and d0["baselineFrame"] == 5
    assert (d0["dualMode"], d0["dualParams"]) == (2, ma["dualParams"])
    assert d0["resizeSettings"]["width"] == 64 and d0["resizeSettings"]["samplingTime"] == 0.5
    assert (d0["isDifferenceData"], d0["hasReferenceMap"], d0["hasEraseMap"]) == (1, 1, 1)
    assert (d1["hasReferenceMap"], d1["hasEraseMap"]) == (0, 0)
    ref = np.fromfile(tmp_path / "raw" / "data0_referenceMap.raw", dtype="<i4")
    erase = np.fromfile(tmp_path / "raw" / "data0_eraseMap.raw", dtype="<i4")
    assert ref.tolist() == ma["referenceMap"] and erase.tolist() == ma["eraseMap"]
    assert not (tmp_path / "raw" / "data1_referenceMap.raw").exists()
    assert out["texts"] == [{"text": "hello\r\nworld", "position": [60, 70], "color": 0x123456}]
    assert out["lines"][0]["start"] == [10, 20] and out["lines"][0]["arrows"] == 1
    assert out["written"] == {"path": str(tmp_path / "out.rmg"), "ok": True, "leftOut": 0}

    data = (tmp_path / "out.rmg").read_bytes()
    h, blocks, tx, ln = rmg.split_file(data)
    assert (h["magic"], h["tag"], h["version"]) == (b"RMG", b"20\0", b"1604")
    assert (h["width"], h["height"], h["grid"], h["pages"]) == (1600, 3600, 0, 3)
    assert (h["data"], h["texts"], h["lines"]) == (2, 1, 1)
    assert h["reserved"] == bytes(len(h["reserved"]))
    assert len(data) == rmg.expected_size([(2, 2, 1), (0, 1, 0)], 1, 1)
    original = rmg.split_file(src.read_bytes())[1]
    for got, want in zip(blocks, original):
        g, w = bytearray(got["block"]), bytearray(want["block"])
        for lo, hi in rmg.RESERVED:
            assert g[lo:hi] == bytes(hi - lo)
        assert g[rmg.MERGE_ON] == 0 and g[rmg.MERGE_PARTNER:rmg.MERGE_PARTNER + 4] == bytes(4)
        assert g[rmg.IMAGE_SOURCE:rmg.IMAGE_SOURCE + 2] == bytes(2)
        # Everything but the shared-memory name and the merge entry's count
        # comes back byte for byte.
        lo, hi = rmg.MAPPING_NAME
        g[lo:hi] = w[lo:hi] = bytes(hi - lo)
        g[rmg.HISTORY_COUNT:rmg.HISTORY_COUNT + 4] = w[rmg.HISTORY_COUNT:rmg.HISTORY_COUNT + 4]
        assert g == w
        assert got["history"] == [e for e in want["history"] if e[0] not in (14, 15)]
        assert got["images"] == want["images"] and got["waves"] == want["waves"]
        assert got["colorbar"] == want["colorbar"]
    assert struct.unpack_from("<i", blocks[0]["block"], rmg.HISTORY_COUNT)[0] == 2
    assert tx == rmg.split_file(src.read_bytes())[2] and ln == rmg.split_file(src.read_bytes())[3]


def test_values_brought_into_range_when_read(tmp_path, env):
    # vibration 9000 -> 8192, oldMonitorGain 54 -> monitorGain 540, baseline
    # -1 and beyond the end -> endFrame - 1, an all-zero erase map -> none,
    # a .gsd keeps its own geometry, version 0600 ticks and thins; a stored
    # display base beyond the colour table -> its end (255 or 0).
    a = recording(tmp_path / "a.gsd", 1)
    info = gsd.default_info(endFrame=F - 1, oldMonitorGain=54, displayBase=2**31 - 1)
    cases = [
        measurement(a, vibration=[1] * 8192, vibrationLength=9000, baseline=-1, info=info,
                    eraseMap=[0] * (W * H),
                    geometry=gsd.make_geometry(W + 2, H, F)),
        measurement(a, baseline=F + 5, selected=0, waveLineWidth=3,
                    info=gsd.default_info(endFrame=F - 1, displayBase=-2**31)),
    ]
    src = tmp_path / "in.rmg"
    src.write_bytes(canvas(cases, version=b"0600"))
    rc, out = rmdump(env, "--read-canvas", src, "--write-canvas", tmp_path / "out.rmg")
    assert rc == 0, out["messages"]
    d0, d1 = out["blocks"]
    assert d0["vibrationLength"] == 8192
    assert (d0["info"]["displayBase"], d1["info"]["displayBase"]) == (255, 0)
    assert (d0["info"]["monitorGain"], d0["info"]["oldMonitorGain"]) == (540, 0)
    assert d0["baselineFrame"] == F - 2 and d1["baselineFrame"] == F - 2
    assert d0["hasEraseMap"] == 1  # read as stored ...
    assert d0["geometry"]["width"] == W
    assert [(d["selected"], d["waveLineWidth"]) for d in (d0, d1)] == [(1, 0), (1, 0)]
    blocks = rmg.split_file((tmp_path / "out.rmg").read_bytes())[1]
    b0 = blocks[0]["block"]
    assert struct.unpack_from("<i", b0, rmg.ERASE_FLAG)[0] == 0  # ... and written as none
    assert struct.unpack_from("<i", b0, rmg.VIBRATION_LENGTH)[0] == 8192
    assert struct.unpack_from("<h", b0, rmg.INFO + 540)[0] == 540
    assert struct.unpack_from("<h", b0, rmg.GEOMETRY)[0] == W


# The second block of the damaged-file fixture: the first has one image.
SECOND = rmg.HEADER + rmg.BLOCK + rmg.IMAGE + rmg.COLORBAR


@pytest.mark.parametrize("name, mutate, message, blocks_read", [
    ("short header", lambda d: d[:40], "Error[VIEW 0154]:RMG File Read Error! ", 0),
    ("not RMG", lambda d: b"RMX" + d[3:], "Error[VIEW 0155]:Not RMG File Header Error!", 0),
    ("negative count", lambda d: d[:22] + struct.pack("<h", -1) + d[24:],
     "Error[VIEW 0155]:Not RMG File Header Error!", 0),
    ("too wide", lambda d: d[:16] + struct.pack("<h", 2049) + d[18:],
     "Error[VIEW 0155]:Not RMG File Header Error!", 0),
    ("version 0504", lambda d: d[:6] + b"0504\0" + d[11:],
     "Error[VIEW 0156]:Version Error! (0504)\r\nSorry! The old version cannot support.", 0),
    ("second block cut", lambda d: d[:SECOND + 1000],
     "Error[VIEW 0157]:RMG File Data Part Error!", 1),
    ("tail count beyond the file", lambda d: d[:SECOND + rmg.HISTORY_COUNT] +
     struct.pack("<i", 10 ** 6) + d[SECOND + rmg.HISTORY_COUNT + 4:],
     "Error[VIEW 0157]:RMG File Data Part Error!", 1),
    # More history entries than a history is read with, though the file
    # holds them: no block of a canvas.
    ("history count beyond the most read", lambda d: d[:SECOND + rmg.HISTORY_COUNT] +
     struct.pack("<i", 65537) + d[SECOND + rmg.HISTORY_COUNT + 4:] + bytes(65537 * rmg.HISTORY),
     "Error[VIEW 0157]:RMG File Data Part Error!", 1),
    ("text cut", lambda d: d[:-rmg.LINE - 10], "Error[VIEW 0158]:RMG File Text Part Error!", 2),
    ("line cut", lambda d: d[:-10], "Error[VIEW 0159]:RMG File Line Part Error!", 2),
])
def test_damaged_files_stop_with_their_message(tmp_path, env, name, mutate, message,
                                               blocks_read):
    a = recording(tmp_path / "a.gsd")
    plain = dict(history=[], images=[(20, 50)], waves=[], referenceMap=None, eraseMap=None)
    data = canvas([measurement(a, **plain), measurement(a, **plain)],
                  texts=[("t", 1, 2, 3)], lines=[((0, 0), (5, 5), 0)])
    src = tmp_path / "in.rmg"
    src.write_bytes(mutate(data))
    rc, out = rmdump(env, "--read-canvas", src)
    assert rc == 1, name
    assert out["messages"] == [message], name
    assert len(out["blocks"]) == blocks_read, name  # what was read before stays


@pytest.mark.parametrize("stored, pages", [(0, 3), (1, 1), (9, 9), (10, 10), (12, 3), (-1, 3)])
def test_page_count_of_the_header(tmp_path, env, stored, pages):
    src = tmp_path / "p.rmg"
    src.write_bytes(canvas([], pages=stored))
    rc, out = rmdump(env, "--read-canvas", src)
    assert rc == 0 and out["canvas"]["pages"] == pages


def test_moved_data_file_is_asked_for_and_the_answer_kept(tmp_path, env):
    (tmp_path / "new").mkdir()
    moved = recording(tmp_path / "new" / "a.gsd")
    gone = tmp_path / "old" / "a.gsd"
    src = tmp_path / "in.rmg"
    src.write_bytes(canvas([measurement(gone, history=[])]))

    rc, out = rmdump(env, "--read-canvas", src)  # no answer: Cancel
    assert rc == 1
    assert out["messages"] == ["Error[VIEW 0157]:RMG File Data Part Error!"]
    assert out["questions"][0]["initialName"] == str(gone)
    assert out["questions"][0]["filter"].startswith("gsd")

    rc, out = rmdump(env, "--read-canvas", src, "--relocate", tmp_path / "missing.gsd",
                     "--relocate", moved, "--write-canvas", tmp_path / "out.rmg")
    assert rc == 0, out["messages"]
    assert len(out["questions"]) == 2  # asked again while the answer cannot be opened
    assert out["blocks"][0]["path"] == str(moved)
    block = rmg.split_file((tmp_path / "out.rmg").read_bytes())[1][0]["block"]
    assert block[:256].split(b"\0", 1)[0].decode() == str(moved)


def test_data_files_written_as_a_canvas(tmp_path, env):
    a = recording(tmp_path / "a.gsd", 1)
    b = recording(tmp_path / "b.gsd", 2)
    out_path = tmp_path / "two.rmg"
    rc, out = rmdump(env, "--write-canvas", out_path, a, b)
    assert rc == 0, out["messages"]
    assert out["opened"] == [True, True]
    h, blocks, tx, ln = rmg.split_file(out_path.read_bytes())
    assert (h["data"], h["texts"], h["lines"], h["pages"]) == (2, 0, 0, 3)
    assert len(out_path.read_bytes()) == rmg.expected_size([(0, 1, 0), (0, 1, 0)], 0, 0)
    paths = [bl["block"][:256].split(b"\0", 1)[0].decode() for bl in blocks]
    assert paths == [str(a), str(b)]
    first = struct.unpack_from("<ii", blocks[0]["block"], rmg.POS_X)
    second = struct.unpack_from("<ii", blocks[1]["block"], rmg.POS_X)
    assert first == (20, 50) and second != first

    # The extension rule: checked before any file is touched.
    for name in ("two.rm", "two.gsd"):
        rc, out = rmdump(env, "--write-canvas", tmp_path / name, a)
        assert rc == 1
        assert out["messages"] == ["Error[DOC 0130]: please Input extension (.rmg )"]
        assert not (tmp_path / name).exists()
    for name in ("x.rmgx", "x.RMG"):
        rc, out = rmdump(env, "--write-canvas", tmp_path / name, a)
        assert rc == 0 and (tmp_path / name).exists()
