"""Every data-file reader's sampling time goes through one check: a value
that is not positive and finite, or whose time in ms or rate in Hz does not
fit the header texts' 32-bit integers, fails the load with a message naming
the file's kind; the neighbouring valid values load (through rmdump)."""
import math
import struct

import numpy as np
import pytest

import data_camera_fixtures as fx
import data_gsd as gsd
import data_tiff_fixtures as tf

pytestmark = pytest.mark.skipif(fx.rmdump_path() is None, reason="rmdump not built")


def gsd_file(folder, ms):
    rng = np.random.default_rng(3)
    g = gsd.make_geometry(6, 4, 3, sampling=ms)
    gsd.write_gsd(folder / "t.gsd", g, {}, gsd.default_info(endFrame=2),
                  rng.integers(0, 3000, (4, 6)), rng.integers(-500, 500, (3, 4, 6)))
    return folder / "t.gsd"


def gsd_time_change_file(folder, orig_ms):
    """24 frames of 1e5 ms recorded as changed from one frame of `orig_ms`:
    the load changes the time back, and the time it ends with is checked."""
    rng = np.random.default_rng(3)
    g = gsd.make_geometry(2, 2, 24, sampling=1e5, origFrameCount=1, origSamplingTime=orig_ms)
    gsd.write_gsd(folder / "t.gsd", g, {}, gsd.default_info(endFrame=23),
                  rng.integers(0, 3000, (2, 2)), rng.integers(-500, 500, (24, 2, 2)))
    return folder / "t.gsd"


def dml_file(folder, word):
    fx.write_hx01(folder / "t.dml", 0x0004, 5, scale_exp=2, sampling=word, averages=1,
                  comment="", rng=np.random.default_rng(4))
    return folder / "t.dml"


def frm_file(folder, e):
    images = np.random.default_rng(5).integers(0, 256, (3, 128, 128))
    fx.write_zz(folder / "t.frm", fx.zz_headers(3, e=e), images)
    return folder / "t.frm"


def avi_file(folder, axt_line):
    frames = [tf.rand8(40 + i, (8, 12)) for i in range(3)]
    tf.ffmpeg("-framerate", "25", "-i", tf.png_frames(str(folder), "g", frames, "L"),
              "-c:v", "rawvideo", "-pix_fmt", "gray", str(folder / "t.avi"))
    (folder / "t.axt").write_bytes(axt_line.encode() + b"\r\n")
    return folder / "t.avi"


CASES = [
    # kind in the message, writer, value, sampling time in ms when loaded (None: refused)
    ("GSD Data File", gsd_file, float("nan"), None),
    ("GSD Data File", gsd_file, float("inf"), None),
    ("GSD Data File", gsd_file, 0.0, None),
    ("GSD Data File", gsd_file, -1.0, None),
    ("GSD Data File", gsd_file, 0.25, 0.25),
    ("GSD Data File", gsd_time_change_file, 2.4e9, None),
    ("GSD Data File", gsd_time_change_file, 2.4e6, 2.4e6),
    ("Holvex01 Data File", dml_file, 0, None),
    ("Holvex01 Data File", dml_file, -5, None),
    ("Holvex01 Data File", dml_file, 1, 0.01),
    ("Ziziruze Data File", frm_file, 35, None),
    ("Ziziruze Data File", frm_file, 128, None),
    ("Ziziruze Data File", frm_file, -150, None),
    ("Ziziruze Data File", frm_file, -22, None),
    ("Ziziruze Data File", frm_file, 30, 2.0 ** 30),
    ("Ziziruze Data File", frm_file, -21, 2.0 ** -21),
    ("Ziziruze Data File", frm_file, -1, 0.5),
    ("AVI File", avi_file, "Sampling Time: -1", None),
    ("AVI File", avi_file, "Sampling Time: 0", None),
    ("AVI File", avi_file, "Sampling Time: nan", None),
    ("AVI File", avi_file, "Sampling Time: inf", None),
    ("AVI File", avi_file, "Sampling Time: 2.5", 2.5),
]


@pytest.mark.parametrize("kind,writer,value,loaded", CASES,
                         ids=[f"{w.__name__}-{v}" for _, w, v, _ in CASES])
def test_sampling_time_is_checked_by_every_reader(tmp_path, kind, writer, value, loaded):
    path = writer(tmp_path, value)
    rc, out, _ = fx.rmdump(path, env_extra={"QT_QPA_PLATFORM": "offscreen",
                                            "QUORIVANTEL_ROOT": str(tmp_path / "root"),
                                            "XDG_CONFIG_HOME": str(tmp_path / "config")})
    if loaded is None:
        assert rc == 1 and out["result"] == -1
        assert len(out["messages"]) == 1, out["messages"]
        message = out["messages"][0]
        assert message.startswith(kind + ": the sampling time (") and "is not valid" in message
    else:
        assert rc == 0 and out["messages"] == [], out["messages"]
        assert out["geometry"]["samplingTime"] == pytest.approx(loaded, rel=1e-6)
