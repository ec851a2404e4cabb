"""Every data-file reader's sampling time goes through one check: a value
that is not positive and finite, or whose time in ms or rate in Hz does not
fit the header texts' 32-bit integers, fails the load with a message naming
the file's kind; the neighbouring valid values load (through rmdump).

So does its averaging (the acquisitions each value sums; every shown value
is divided by it): one that is not a finite number above 0 fails the load
with "Error[RM 0329]: <file kind>: the averaging (...) is not valid", except
in a Sarnex header, whose "average=" has the default 1, which such a value
takes. Valid values, however small or large, load as stated."""
import math
import struct

import numpy as np
import pytest

import data_camera_fixtures as fx
import data_gsd as gsd
import data_tiff_fixtures as tf

pytestmark = pytest.mark.skipif(fx.rmdump_path() is None, reason="rmdump not built")


def gsd_file(folder, ms, averaging=1.0):
    rng = np.random.default_rng(3)
    g = gsd.make_geometry(6, 4, 3, sampling=ms, averaging=averaging)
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


def dml_file(folder, word, averages=1):
    fx.write_hx01(folder / "t.dml", 0x0004, 5, scale_exp=2, sampling=word, averages=averages,
                  comment="", rng=np.random.default_rng(4))
    return folder / "t.dml"


def frm_file(folder, e, a=0):
    images = np.random.default_rng(5).integers(0, 256, (3, 128, 128))
    fx.write_zz(folder / "t.frm", fx.zz_headers(3, e=e, a=a), images)
    return folder / "t.frm"


def avi_file(folder, axt_line):
    frames = [tf.rand8(40 + i, (8, 12)) for i in range(3)]
    tf.ffmpeg("-framerate", "25", "-i", tf.png_frames(str(folder), "g", frames, "L"),
              "-c:v", "rawvideo", "-pix_fmt", "gray", str(folder / "t.avi"))
    (folder / "t.axt").write_bytes(axt_line.encode() + b"\r\n")
    return folder / "t.avi"


def check_load(folder, path, field, loaded, refusal_start, refusal_part):
    """Loads with rmdump: refused with one message (loaded None) or loaded
    with `field` of the geometry as given and no message."""
    rc, out, _ = fx.rmdump(path, env_extra={"QT_QPA_PLATFORM": "offscreen",
                                            "QUORIVANTEL_ROOT": str(folder / "root"),
                                            "XDG_CONFIG_HOME": str(folder / "config")})
    if loaded is None:
        assert rc == 1 and out["result"] == -1
        assert len(out["messages"]) == 1, out["messages"]
        message = out["messages"][0]
        assert message.startswith(refusal_start) and refusal_part in message, message
    else:
        assert rc == 0 and out["messages"] == [], out["messages"]
        assert out["geometry"][field] == pytest.approx(loaded, rel=1e-6)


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
    check_load(tmp_path, writer(tmp_path, value), "samplingTime", loaded,
               kind + ": the sampling time (", "is not valid")


def gsd_averaging(folder, a):
    return gsd_file(folder, 1.0, averaging=a)


def rsh_average(folder, line):
    rsh, _, _ = fx.single_recording(folder, np.random.default_rng(4), files=1,
                                    keys=("sample_mode=DIF", line), name="t")
    return rsh


def dml_averages(folder, averages):
    return dml_file(folder, 100, averages)


def dmm_averages(folder, averages):
    fx.write_dmm(folder / "t.dmm", 16, 8, 3, 1, 100, averages, "", np.random.default_rng(6))
    return folder / "t.dmm"


def frm_averaging_exponent(folder, a):
    return frm_file(folder, 0, a)


def afm_averaging_exponent(folder, a):
    # Background, two images not used, then the frames; 0.6 ms a frame.
    images = np.random.default_rng(8).integers(0, 256, (3 + 3, 128, 128))
    fx.write_zz(folder / "t.afm", fx.zz_headers(3, a=a, m=1), images)
    return folder / "t.afm"


AVERAGING_CASES = [
    # kind in the message, writer, value, averaging when loaded (None: refused)
    ("GSD Data File", gsd_averaging, float("nan"), None),
    ("GSD Data File", gsd_averaging, float("inf"), None),
    ("GSD Data File", gsd_averaging, float("-inf"), None),
    ("GSD Data File", gsd_averaging, 0.0, None),
    ("GSD Data File", gsd_averaging, -2.0, None),
    ("GSD Data File", gsd_averaging, 1e-30, 1e-30),
    ("GSD Data File", gsd_averaging, 1e30, 1e30),
    ("GSD Data File", gsd_averaging, 4.0, 4.0),
    ("Sarnex Data File", rsh_average, "average=0", 1.0),
    ("Sarnex Data File", rsh_average, "average=-7", 1.0),
    ("Sarnex Data File", rsh_average, "average=x", 1.0),
    ("Sarnex Data File", rsh_average, "average=16", 16.0),
    ("Holvex01 Data File", dml_averages, -3, None),
    ("Holvex01 Data File", dml_averages, 0, 4.0),  # the old value form: 2^n
    ("Holvex01 Data File", dml_averages, 5, 5.0),
    ("Zive02 Data File", dmm_averages, 0, None),
    ("Zive02 Data File", dmm_averages, -1, None),
    ("Zive02 Data File", dmm_averages, 2, 2.0),
    ("Ziziruze Data File", frm_averaging_exponent, 128, None),  # 2^128 is beyond float
    ("Ziziruze Data File", frm_averaging_exponent, 32767, None),
    ("Ziziruze Data File", frm_averaging_exponent, -150, None),  # 2^-150 is 0 in float
    ("Ziziruze Data File", frm_averaging_exponent, -149, 2.0 ** -149),
    ("Ziziruze Data File", frm_averaging_exponent, 127, 2.0 ** 127),
    ("Ziziruze Data File", frm_averaging_exponent, 3, 8.0),
    ("Ziziruze Data File", afm_averaging_exponent, 128, None),
    ("Ziziruze Data File", afm_averaging_exponent, -32768, None),
    ("Ziziruze Data File", afm_averaging_exponent, 2, 4.0),
]


@pytest.mark.parametrize("kind,writer,value,loaded", AVERAGING_CASES,
                         ids=[f"{w.__name__}-{v}" for _, w, v, _ in AVERAGING_CASES])
def test_averaging_is_checked_by_every_reader(tmp_path, kind, writer, value, loaded):
    check_load(tmp_path, writer(tmp_path, value), "averaging", loaded,
               "Error[RM 0329]: " + kind + ": the averaging (",
               ") is not valid; it must be a finite number above 0")
