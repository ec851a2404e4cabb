"""A recording's averaging (the acquisitions each value sums; every shown
value is divided by it) is taken by every data-file reader through one
check: a value that is not a finite number above 0 fails the load with
"Error[RM 0329]: <file kind>: the averaging (...) is not valid", except in a
Sarnex header, whose "average=" has the default 1, which such a value takes.
Valid values, however small or large, load as stated (through rmdump)."""
import numpy as np
import pytest

import data_camera_fixtures as fx
import data_gsd as gsd

pytestmark = pytest.mark.skipif(fx.rmdump_path() is None, reason="rmdump not built")


def gsd_file(folder, a):
    rng = np.random.default_rng(3)
    g = gsd.make_geometry(6, 4, 3, averaging=a)
    gsd.write_gsd(folder / "t.gsd", g, {}, gsd.default_info(endFrame=2),
                  rng.integers(0, 3000, (4, 6)), rng.integers(-500, 500, (3, 4, 6)))
    return folder / "t.gsd"


def rsh_file(folder, line):
    rsh, _, _ = fx.single_recording(folder, np.random.default_rng(4), files=1,
                                    keys=("sample_mode=DIF", line), name="t")
    return rsh


def dml_file(folder, averages):
    fx.write_hx01(folder / "t.dml", 0x0004, 5, scale_exp=2, sampling=100, averages=averages,
                  comment="", rng=np.random.default_rng(5))
    return folder / "t.dml"


def dmm_file(folder, averages):
    fx.write_dmm(folder / "t.dmm", 16, 8, 3, 1, 100, averages, "", np.random.default_rng(6))
    return folder / "t.dmm"


def frm_file(folder, a):
    images = np.random.default_rng(7).integers(0, 256, (3, 128, 128))
    fx.write_zz(folder / "t.frm", fx.zz_headers(3, a=a), images)
    return folder / "t.frm"


def afm_file(folder, a):
    # Background, two images not used, then the frames; 0.6 ms a frame.
    images = np.random.default_rng(8).integers(0, 256, (3 + 3, 128, 128))
    fx.write_zz(folder / "t.afm", fx.zz_headers(3, a=a, m=1), images)
    return folder / "t.afm"


CASES = [
    # kind in the message, writer, value, averaging when loaded (None: refused)
    ("GSD Data File", gsd_file, float("nan"), None),
    ("GSD Data File", gsd_file, float("inf"), None),
    ("GSD Data File", gsd_file, float("-inf"), None),
    ("GSD Data File", gsd_file, 0.0, None),
    ("GSD Data File", gsd_file, -2.0, None),
    ("GSD Data File", gsd_file, 1e-30, 1e-30),
    ("GSD Data File", gsd_file, 1e30, 1e30),
    ("GSD Data File", gsd_file, 4.0, 4.0),
    ("Sarnex Data File", rsh_file, "average=0", 1.0),
    ("Sarnex Data File", rsh_file, "average=-7", 1.0),
    ("Sarnex Data File", rsh_file, "average=x", 1.0),
    ("Sarnex Data File", rsh_file, "average=16", 16.0),
    ("Holvex01 Data File", dml_file, -3, None),
    ("Holvex01 Data File", dml_file, 0, 4.0),  # the old value form: 2^n
    ("Holvex01 Data File", dml_file, 5, 5.0),
    ("Zive02 Data File", dmm_file, 0, None),
    ("Zive02 Data File", dmm_file, -1, None),
    ("Zive02 Data File", dmm_file, 2, 2.0),
    ("Ziziruze Data File", frm_file, 128, None),  # 2^128 is beyond float
    ("Ziziruze Data File", frm_file, 32767, None),
    ("Ziziruze Data File", frm_file, -150, None),  # 2^-150 is 0 in float
    ("Ziziruze Data File", frm_file, -149, 2.0 ** -149),
    ("Ziziruze Data File", frm_file, 127, 2.0 ** 127),
    ("Ziziruze Data File", frm_file, 3, 8.0),
    ("Ziziruze Data File", afm_file, 128, None),
    ("Ziziruze Data File", afm_file, -32768, None),
    ("Ziziruze Data File", afm_file, 2, 4.0),
]


@pytest.mark.parametrize("kind,writer,value,loaded", CASES,
                         ids=[f"{w.__name__}-{v}" for _, w, v, _ in CASES])
def test_averaging_is_checked_by_every_reader(tmp_path, kind, writer, value, loaded):
    path = writer(tmp_path, value)
    rc, out, _ = fx.rmdump(path, env_extra={"QT_QPA_PLATFORM": "offscreen",
                                            "QUORIVANTEL_ROOT": str(tmp_path / "root"),
                                            "XDG_CONFIG_HOME": str(tmp_path / "config")})
    if loaded is None:
        assert rc == 1 and out["result"] == -1
        assert len(out["messages"]) == 1, out["messages"]
        message = out["messages"][0]
        assert message.startswith("Error[RM 0329]: " + kind + ": the averaging ("), message
        assert message.endswith(") is not valid; it must be a finite number above 0"), message
    else:
        assert rc == 0 and out["messages"] == [], out["messages"]
        assert out["geometry"]["averaging"] == pytest.approx(loaded, rel=1e-6)
