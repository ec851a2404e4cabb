"""TIFF and LSM stacks loaded as measurements (rmdump), against numpy."""
import json
import os
import subprocess

import numpy as np
import pytest

import data_tiff_fixtures as fx

RM0343 = "Error[RM 0343]:This TIFF format style can not support\n( 16-bits grayscale color only)"


@pytest.fixture(scope="module")
def tiffs(tmp_path_factory):
    folder = tmp_path_factory.mktemp("tiff")
    fx.make_tiff(str(folder))
    return folder


@pytest.mark.parametrize("file,case", [
    ("le16.tif", "le16"), ("be16.tif", "be16"), ("be8.tif", "be8"), ("lzw16.tif", "lzw16"),
    ("deflate16.tif", "deflate16"), ("tiled16.tif", "tiled16"), ("big16.tif", "big16"),
    ("lsmlike.lsm", "lsmlike"), ("palette8.tif", "palette8"), ("single16.tif", "single16"),
])
def test_stack_loads_as_numpy_expects(tiffs, tmp_path, file, case):
    rc, out, bg, frames = fx.rmdump(tiffs / file, tmp=tmp_path)
    assert rc == 0 and out["result"] == 0 and out["messages"] == []
    w, h, f, _, want_bg, want_frames = fx.read_expect(tiffs, case)
    g = out["geometry"]
    # Width rounded up to 4; after reading the region is the whole rounded image.
    assert (g["width"], g["height"], g["frameCount"], g["origFrameCount"]) == (w, h, f, f)
    assert (g["roiX"], g["roiY"], g["roiWidth"], g["roiHeight"]) == (0, 0, w, h)
    assert (g["origRoiWidth"], g["origRoiHeight"]) == (w, h)
    assert (g["valueScale"], g["averaging"], g["samplingTime"], g["origSamplingTime"]) == \
        (1, 1.0, 1.0, 1.0)
    a = out["analogLayout"]
    assert (a["channelCount"], a["samplesPerFrame"], a["frameCount"]) == (0, 1, 0)
    info = out["info"]
    assert info["title"] == file.rsplit(".", 1)[0]
    assert info["displayName"] == info["mappingName"]
    assert (info["startFrame"], info["endFrame"], info["displayBase"], info["comment"]) == \
        (0, f - 1, 128, "")
    assert out["state"] == 1
    # TIFF and LSM measurements have no header text.
    assert out["headerText"] == []
    np.testing.assert_array_equal(bg, want_bg)
    np.testing.assert_array_equal(frames, want_frames)


def test_width_130_gives_132_with_zero_columns(tiffs, tmp_path):
    _, out, bg, frames = fx.rmdump(tiffs / "le16.tif", tmp=tmp_path)
    assert bg.shape == (100, 132) and frames.shape == (4, 100, 132)
    assert not bg[:, 130:].any() and not frames[:, :, 130:].any()
    _, _, be_bg, be_frames = fx.rmdump(tiffs / "be16.tif", tmp=tmp_path)
    np.testing.assert_array_equal(bg, be_bg)
    np.testing.assert_array_equal(frames, be_frames)


def test_lsm_range_with_step_2_takes_every_second_full_image(tiffs, tmp_path):
    # 2 MB do not hold 4 frames of 512 x 512: the range dialog asks, with the
    # number of pages of the stack as its maximum.
    rc, out, bg, frames = fx.rmdump(tiffs / "lsmlike.lsm", "--max-mem", 2, "--thin", "0,3,2",
                                    tmp=tmp_path)
    assert rc == 0
    assert [q["question"] for q in out["questions"]] == ["Frame range"]
    assert out["questions"][0]["frameCount"] == 5
    assert out["messages"][0].startswith("Error[RM 0280]: Memory Size Error!")
    _, _, f, _, want_bg, want_frames = fx.read_expect(tiffs, "lsmlike_step2")
    assert out["geometry"]["frameCount"] == f == 2
    assert out["info"]["endFrame"] == 1
    np.testing.assert_array_equal(bg, want_bg)
    np.testing.assert_array_equal(frames, want_frames)
    # Cancelled: the load fails without a further message.
    rc, out, _, _ = fx.rmdump(tiffs / "lsmlike.lsm", "--max-mem", 2, tmp=tmp_path)
    assert rc != 0 and out["result"] == -1 and len(out["messages"]) == 1


@pytest.mark.parametrize("file,messages", [
    ("rgb.tif", [RM0343]),
    ("cut_lastpage.tif", ["Error[RM 0348]:TIFF Format Error3( not stripOffset tag)"]),
    ("loop.tif", ["Error[RM 0342]: Tiff File Format Error!"]),
    ("cut_header.tif", ["Error[RM 0341]: Tiff File header cann not read!"]),
])
def test_refused_files_fail_the_load_with_their_message(tiffs, tmp_path, file, messages):
    rc, out, _, _ = fx.rmdump(tiffs / file, tmp=tmp_path)
    assert rc != 0 and out["result"] == -1
    assert out["messages"] == messages


def rmdump_peak(path, tmp):
    """rmdump on a file: (exit code, JSON, the child's peak memory in MB)."""
    build = os.environ.get("QV_BUILD_DIR", "build")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
               QUORIVANTEL_ROOT=os.path.join(str(tmp), "root"),
               XDG_CONFIG_HOME=os.path.join(str(tmp), "config"))
    with open(os.path.join(str(tmp), "out.json"), "w+b") as out:
        p = subprocess.Popen([os.path.join(build, "bin", "rmdump"), str(path)], stdout=out, env=env)
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        return p.returncode, json.loads(out.read().decode("latin-1")), usage.ru_maxrss / 1024


# Tile tags are sized by whoever wrote the file: a tile larger than its page
# and its file is refused before its buffer is had; a large tile the file
# really holds (one 256 x 256 tile over a 130 x 100 page) loads.
@pytest.mark.parametrize("tile,claimed,refused", [
    ((32, 16), (16777216, 32), True),   # 1 GB a tile
    ((32, 16), (16, 33554432), True),
    ((32, 16), (65536, 65536), True),
    ((256, 256), None, False),
    ((32, 16), None, False),
])
def test_tile_tags_beyond_the_page_and_the_file_are_refused(tmp_path, tile, claimed, refused):
    image = fx.rand16(7, (100, 130))
    path = tmp_path / "tiles.tif"
    fx.tiled_tiff(str(path), image, tile, claimed)
    rc, out, peak_mb = rmdump_peak(path, tmp_path)
    assert peak_mb < 100, peak_mb
    if refused:
        assert rc != 0 and out["result"] == -1
        assert out["messages"] == ["Error[RM 0347]:TIFF Format Error1( not stripOffset tag)"]
    else:
        assert rc == 0 and out["messages"] == [], out["messages"]
        assert (out["geometry"]["width"], out["geometry"]["height"]) == (132, 100)
