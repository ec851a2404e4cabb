"""The own measurement file against an independent writer and reader made
from the documented layout (tests/python/data_gsd.py), through rmdump."""
import json
import os
import subprocess

import numpy as np
import pytest

import data_gsd as gsd

RMDUMP = os.path.join(os.environ.get("QV_BUILD_DIR", "build"), "bin", "rmdump")


def rmdump(*args, env_extra=None):
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    if env_extra:
        env.update(env_extra)
    p = subprocess.run([RMDUMP, *map(str, args)], capture_output=True, env=env, timeout=120)
    out = json.loads(p.stdout.decode("latin-1"))
    return p.returncode, out, p.stderr.decode("latin-1")


def raw(path, shape):
    return np.fromfile(path, dtype="<i2").reshape(shape)


def content(W, H, F, C=0, S=0, seed=1):
    rng = np.random.default_rng(seed)
    bg = rng.integers(-32768, 32767, size=(H, W), dtype=np.int16)
    fr = rng.integers(-32768, 32767, size=(F, H, W), dtype=np.int16)
    an = rng.integers(-32768, 32767, size=(C, F, S), dtype=np.int16)
    return bg, fr, an


@pytest.fixture
def env(tmp_path):
    # rmdump must not touch the real data root or profile.
    return {"QUORIVANTEL_ROOT": str(tmp_path / "root"),
            "XDG_CONFIG_HOME": str(tmp_path / "config")}


def test_python_written_pair_loads_with_its_records_and_values(tmp_path, env):
    W, H, F, C, S = 13, 7, 5, 2, 3
    bg, fr, an = content(W, H, F, C, S)
    geometry = gsd.make_geometry(W, H, F, sampling=0.75, averaging=4.0,
                                 acquisitionDate="2020/04/16 10:11", valueScale=8)
    analog = {"channelCount": C, "samplesPerFrame": S, "frameCount": F, "rateFactor": 5,
              "unitFlag": 1, "rangeCode": 1, "scaleDivisor": 1}
    info = gsd.default_info(title="py", displayName="py", comment="from python",
                            frameCursors=[2, 4, -1, -1, -1, -1, -1, -1], cursorCount=2,
                            endFrame=F - 1, zoom=3, waveSize=300, divFlags=1, divValue=0.5,
                            divTime=7.5, threshold=33, monitorOffset=-12,
                            mergeParams={"alignMaximum": 1, "xShift": 1.5, "zoomX": 1.0,
                                         "gain": 2.0, "zoomY": 1.0})
    path = tmp_path / "py.gsd"
    gsd.write_gsd(path, geometry, analog, info, bg, fr, an, gsh_path=r"c:\data\py.gsh")
    gsd.write_gsh(tmp_path / "py.gsh", ["Falvora Version 16.04.20", "DataName = x",
                                        "--- Original Header ---", "camera line"])

    rc, out, err = rmdump("--raw-out", tmp_path / "raw", path, env_extra=env)
    assert rc == 0, err
    assert out["result"] == 0 and out["state"] == 1 and out["messages"] == []
    for k, v in geometry.items():
        assert out["geometry"][k] == pytest.approx(v), k
    for k, v in analog.items():
        assert out["analogLayout"][k] == v, k
    i = out["info"]
    assert i["title"] == "py"
    assert i["displayName"] == i["mappingName"]  # the measurement's own name
    assert i["comment"] == "from python"
    assert i["frameCursors"] == [2, 4, -1, -1, -1, -1, -1, -1]
    assert (i["zoom"], i["waveSize"], i["divFlags"], i["threshold"]) == (3, 300, 1, 33)
    assert (i["divValue"], i["divTime"], i["monitorOffset"]) == (0.5, 7.5, -12)
    assert i["mergeParams"] == {"alignMaximum": 1, "xShift": 1.5, "yShift": 0, "zoomX": 1,
                                "rotation": 0, "gain": 2, "zoomY": 1}
    assert i["displayBase"] == 128
    assert out["headerText"] is None or out["headerText"][-1] == "camera line"
    np.testing.assert_array_equal(raw(tmp_path / "raw" / "background.raw", (H, W)), bg)
    np.testing.assert_array_equal(raw(tmp_path / "raw" / "frames.raw", (F, H, W)), fr)
    np.testing.assert_array_equal(raw(tmp_path / "raw" / "analog.raw", (C, F, S)), an)


def test_saved_pair_reads_back_with_the_independent_reader(tmp_path, env):
    W, H, F, C, S = 9, 4, 6, 1, 2
    bg, fr, an = content(W, H, F, C, S, seed=2)
    info = gsd.default_info(title="in", comment="keep me", endFrame=F - 1)
    gsd.write_gsd(tmp_path / "in.gsd", gsd.make_geometry(W, H, F, sampling=2.0),
                  {"channelCount": C, "samplesPerFrame": S, "frameCount": F}, info, bg, fr, an)
    out_path = tmp_path / "sub" / "out.gsd"
    out_path.parent.mkdir()
    rc, out, err = rmdump("--save-gsd", out_path, tmp_path / "in.gsd", env_extra=env)
    assert rc == 0 and out["saveResult"] == 1, err

    back = gsd.read_gsd(out_path)
    assert back["gshPath"] == str(tmp_path / "sub" / "out.gsh")
    assert back["geometry"]["width"] == W and back["geometry"]["frameCount"] == F
    assert back["info"]["title"] == "out" and back["info"]["displayName"] == "out"
    assert back["info"]["comment"] == "keep me"
    assert back["info"]["mergePartner"] == 0
    np.testing.assert_array_equal(back["background"], bg)
    np.testing.assert_array_equal(back["frames"], fr)
    np.testing.assert_array_equal(back["analog"], an)
    lines = gsd.gsh_lines(tmp_path / "sub" / "out.gsh")
    assert lines[:7] == ["Falvora Version 16.04.20", "DataName = " + str(out_path),
                         "Data Size = (9,4)", "Frame Size = 6", "Sampling Time = 2.00msec",
                         "Averaging = 1.00", "Cmt: keep me"]
    assert lines[7] == "--- Original Header ---"


@pytest.mark.parametrize("frames,expect,step", [(3000, 3000, 1), (5000, 2500, 2)])
def test_limit_2048(tmp_path, env, frames, expect, step):
    W, H = 4, 3
    bg, fr, an = content(W, H, frames, 1, 2, seed=frames)
    gsd.write_gsd(tmp_path / "long.gsd", gsd.make_geometry(W, H, frames, sampling=0.5),
                  {"channelCount": 1, "samplesPerFrame": 2, "frameCount": frames},
                  gsd.default_info(endFrame=frames - 1), bg, fr, an)
    rc, out, err = rmdump("--limit2048", "--raw-out", tmp_path / "raw", tmp_path / "long.gsd",
                          env_extra=env)
    assert rc == 0, err
    g = out["geometry"]
    assert g["frameCount"] == expect and g["samplingTime"] == 0.5 * step
    assert out["info"]["endFrame"] == expect - 1
    np.testing.assert_array_equal(raw(tmp_path / "raw" / "frames.raw", (expect, H, W)),
                                  fr[::step][:expect])
    np.testing.assert_array_equal(raw(tmp_path / "raw" / "analog.raw", (1, expect, 2)),
                                  an[:, ::step][:, :expect])


def test_condensed_read_answered_or_cancelled(tmp_path, env):
    # 512 x 512 images of 512 KB: 2 MB hold the background and three frames.
    W, H, F = 512, 512, 40
    bg, fr, an = content(W, H, F, 1, 1, seed=3)
    gsd.write_gsd(tmp_path / "big.gsd", gsd.make_geometry(W, H, F, sampling=0.1),
                  {"channelCount": 1, "samplesPerFrame": 1, "frameCount": F},
                  gsd.default_info(endFrame=F - 1), bg, fr, an)
    rc, out, err = rmdump("--max-mem", 2, tmp_path / "big.gsd", env_extra=env)
    assert rc == 1
    assert [q["question"] for q in out["questions"]] == ["Read condensed data"]
    assert out["questions"][0]["proposedEndFrame"] == 0 + (2 * 1048576 // (W * H * 2) - 1) - 10
    assert len(out["messages"]) == 1 and out["messages"][0].startswith(
        "Error[RM 0280]: Memory Size Error!\n")

    rc, out, err = rmdump("--max-mem", 2, "--thin", "5,39,15", "--raw-out", tmp_path / "raw",
                          tmp_path / "big.gsd", env_extra=env)
    assert rc == 0, err
    assert out["geometry"]["frameCount"] == 3
    assert out["geometry"]["samplingTime"] == pytest.approx(1.5)
    np.testing.assert_array_equal(raw(tmp_path / "raw" / "frames.raw", (3, H, W)), fr[5:36:15])
    np.testing.assert_array_equal(raw(tmp_path / "raw" / "analog.raw", (1, 3, 1)),
                                  an[:, 5:36:15])

    for bad in ("5,39,0", "30,20,1"):
        rc, out, err = rmdump("--max-mem", 2, "--thin", bad, tmp_path / "big.gsd", env_extra=env)
        assert rc == 1
        assert out["messages"][-1] == "Error[RM 0214]: Unified Form Data can not read!"


def test_truncated_and_padded_files_are_refused(tmp_path, env):
    bg, fr, an = content(6, 5, 4, seed=4)
    data = gsd.write_gsd(tmp_path / "ok.gsd", gsd.make_geometry(6, 5, 4), {},
                         gsd.default_info(), bg, fr)
    for name, body in (("short.gsd", data[:-1]), ("long.gsd", data + b"\0\0")):
        (tmp_path / name).write_bytes(body)
        rc, out, err = rmdump(tmp_path / name, env_extra=env)
        assert rc == 1
        assert out["result"] == -1
        assert out["messages"] == ["Error[RM 0214]: Unified Form Data can not read!"]
        assert out["questions"] == []
        assert "Error[RM 0214]" in err


def test_old_file_fixups(tmp_path, env):
    bg, fr, _ = content(5, 4, 2, seed=5)
    bg[0, 0] = 32000  # outside the region
    info = gsd.default_info(oldMonitorGain=7, monitorGain=50, fmax=1,
                            comment=b"\xcd" * 80)
    g = gsd.make_geometry(5, 4, 2, roiX=1, roiY=1, roiWidth=3, roiHeight=2)
    gsd.write_gsd(tmp_path / "old.gsd", g, {}, info, bg, fr)
    rc, out, err = rmdump(tmp_path / "old.gsd", env_extra=env)
    assert rc == 0, err
    i = out["info"]
    assert (i["monitorGain"], i["oldMonitorGain"]) == (70, 0)
    assert i["comment"] == " "
    assert i["fmax"] == int(bg[1:3, 1:4].max())


# Display fields at the ends of their types: each is bounded once where the
# file is read, by its own rule; a value the program sets is kept.
# (field, its value when stored as the type's minimum, as its maximum, a
# valid value kept as it is)
BOUNDED_FIELDS = [
    ("imageGain", 0, 9000, 2500),
    ("waveGain", 0, 9000, 125),
    ("imageOffset", -65535, 65535, -20000),
    ("monitorOffset", -65535, 65535, 32768),
    ("waveOffset", -65535, 65535, -10000),
    ("threshold", 0, 128, 128),
    ("t0Frame", 0, 65535, 2),
    ("waveFilterTime", 1, 10, 10),
    ("spatialRadius", 0, 25, 25),
    ("movieSpeed", 0, 10, 7),
    ("regionFrame", -1, 65535, 1),
    ("zoom", -4, 8, 3),
    ("movieStep", 1, 100, 100),
    ("waveSize", 400, 400, 150),
]


def test_display_fields_at_their_extremes_are_bounded_where_read(tmp_path, env):
    bg, fr, _ = content(20, 6, 3, seed=6)
    g = gsd.make_geometry(20, 6, 3)
    short = {"movieStep", "waveSize"}  # 16-bit fields
    for column, label in ((1, "minimum"), (2, "maximum"), (3, "valid")):
        info = gsd.default_info(endFrame=2, frameCursors=[1, 2, -1, -1, -1, -1, -1, -1])
        for row in BOUNDED_FIELDS:
            name = row[0]
            if column == 3:
                info[name] = row[3]
            else:
                wide = -2**15 if name in short else -2**31
                info[name] = wide if column == 1 else -wide - 1
        if column != 3:
            info["frameCursors"] = [-2**31, 2**31 - 1] + [-1] * 6
        gsd.write_gsd(tmp_path / f"{label}.gsd", g, {}, info, bg, fr)
        rc, out, err = rmdump(tmp_path / f"{label}.gsd", env_extra=env)
        assert rc == 0, err
        i = out["info"]
        for row in BOUNDED_FIELDS:
            assert i[row[0]] == row[column], (label, row[0])
        assert i["frameCursors"][:2] == ([1, 2] if column == 3 else [-1, 65535]), label


def test_recorded_time_change_beyond_the_dialog_is_refused(tmp_path, env):
    # Back to the as-loaded frames: one frame of 7.92e28 ms cannot come from
    # 3 frames of 1 ms; 6 frames of 0.5 ms can (the dialog makes it).
    bg, fr, an = content(5, 4, 3, C=1, S=2, seed=7)
    analog = {"channelCount": 1, "samplesPerFrame": 2, "frameCount": 3}
    info = gsd.default_info(endFrame=2)
    far = gsd.make_geometry(5, 4, 3, origFrameCount=1, origSamplingTime=7.92e28)
    gsd.write_gsd(tmp_path / "far.gsd", far, analog, info, bg, fr, an)
    rc, out, err = rmdump(tmp_path / "far.gsd", env_extra=env)
    assert rc == 1 and out["result"] == -1
    assert out["messages"] == [
        "Error[RM 0325]: Data size modify: the size, frame count or sampling time is not valid"]
    near = gsd.make_geometry(5, 4, 3, origFrameCount=6, origSamplingTime=0.5)
    gsd.write_gsd(tmp_path / "near.gsd", near, {}, info, bg, fr)
    rc, out, err = rmdump(tmp_path / "near.gsd", env_extra=env)
    assert rc == 0 and out["messages"] == [], err
    assert (out["geometry"]["frameCount"], out["geometry"]["samplingTime"]) == (6, 0.5)


def test_recorded_size_change_beyond_the_memory_limit_is_refused(tmp_path, env):
    # Back to an as-loaded region of 4000 x 4000: 32 MB a frame, beyond a
    # limit of 16 MB, which every new frame store is held to; 8 x 6 fits.
    bg, fr, _ = content(5, 4, 3, seed=8)
    info = gsd.default_info(endFrame=2)
    for (w, h), refused in (((4000, 4000), True), ((8, 6), False)):
        g = gsd.make_geometry(5, 4, 3, origRoiWidth=w, origRoiHeight=h)
        gsd.write_gsd(tmp_path / "s.gsd", g, {}, info, bg, fr)
        rc, out, err = rmdump("--max-mem", 16, tmp_path / "s.gsd", env_extra=env)
        if refused:
            assert rc == 1 and out["result"] == -1
            assert len(out["messages"]) == 1
            assert out["messages"][0].startswith("Error[RM 0280]: Memory Size Error!\n")
        else:
            assert rc == 0 and out["messages"] == [], err
            assert (out["geometry"]["roiWidth"], out["geometry"]["roiHeight"]) == (8, 6)
