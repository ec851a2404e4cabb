"""Sarnex recordings written from the documented layout, loaded by rmdump and
compared with numpy: records, frames, background and analog channels."""
import numpy as np
import pytest

import data_camera_fixtures as fx

pytestmark = pytest.mark.skipif(fx.rmdump_path() is None, reason="rmdump not built")


def test_two_files_of_256_frames(tmp_path):
    rng = np.random.default_rng(4)
    rsh, background, frames = fx.single_recording(
        tmp_path, rng, files=2, keys=("sample_mode=DIF", "sample_time=0.5msec", "average=2",
                                      "acquisition_date=2016/04/20", "cmnt=two files"))
    rc, data, arrays = fx.rmdump(rsh, raw_out=tmp_path / "out")
    assert rc == 0, data
    assert data["result"] == 0 and data["messages"] == []
    g = data["geometry"]
    assert (g["width"], g["height"]) == (128, 100)
    assert (g["roiX"], g["roiY"], g["roiWidth"], g["roiHeight"]) == (20, 0, 100, 100)
    assert (g["origRoiWidth"], g["origRoiHeight"]) == (100, 100)
    assert g["frameCount"] == g["origFrameCount"] == 512
    assert g["valueScale"] == 1 and g["averaging"] == 2
    assert g["samplingTime"] == g["origSamplingTime"] == 0.5
    assert g["acquisitionDate"] == "2016/04/20"
    info = data["info"]
    assert info["title"] == "rec" and info["comment"] == "two files"
    assert (info["startFrame"], info["endFrame"], info["displayBase"]) == (0, 511, 128)
    a = data["analogLayout"]
    assert (a["channelCount"], a["samplesPerFrame"], a["sourceColumn"], a["columnStep"],
            a["rowStride"], a["frameCount"], a["rateFactor"], a["unitFlag"], a["rangeCode"],
            a["scaleDivisor"], a["valueOffset"]) == (2, 20, 12, 2, 512, 512, 8, 0, 1, 1, 0)

    expected = fx.sarnex_expected(frames, difference=True)
    np.testing.assert_array_equal(arrays["background"], background)
    np.testing.assert_array_equal(arrays["frames"], expected)
    np.testing.assert_array_equal(arrays["analog"], fx.sarnex_analog2(expected))
    assert not arrays["analog"][:, 0].any()  # frame 0 of difference data


def test_hx05_recording_has_four_channels(tmp_path):
    rng = np.random.default_rng(5)
    rsh, background, frames = fx.single_recording(
        tmp_path, rng, files=1, frames_per_file=40,
        keys=("//HX05 SarnexAcq", "sample_mode=CDS", "page_frames=40"))
    frames[3, 4 * 7 + 2, 2] = -32768  # (v - 8192) x 4 wraps in 16 bits
    fx.write_int16(tmp_path / "rec000.rsd", frames)
    rc, data, arrays = fx.rmdump(rsh, raw_out=tmp_path / "out")
    assert rc == 0, data
    assert data["geometry"]["frameCount"] == 40
    assert data["analogLayout"]["channelCount"] == 4
    assert data["analogLayout"]["sourceColumn"] == 2
    assert data["analogLayout"]["columnStep"] == 128
    assert data["info"]["imageGain"] == 1 and data["info"]["waveGain"] == 1  # absolute mode
    expected = fx.sarnex_expected(frames, difference=False)
    np.testing.assert_array_equal(arrays["frames"], expected)
    np.testing.assert_array_equal(arrays["analog"], fx.sarnex_analog4(expected))


@pytest.mark.parametrize("camera", [0, 1])
def test_dual_camera_recording(tmp_path, camera):
    rng = np.random.default_rng(6)
    rsh, cam0, cam1 = fx.dual_recording(tmp_path, rng, files=3)
    rc, data, arrays = fx.rmdump(rsh, raw_out=tmp_path / "out", extra=["--camera", str(camera)])
    assert rc == 0, data
    assert data["result"] == (1 if camera == 0 else 0)
    assert data["geometry"]["frameCount"] == 384
    frames = cam0 if camera == 0 else cam1
    np.testing.assert_array_equal(arrays["background"], frames[0])
    np.testing.assert_array_equal(arrays["frames"], fx.sarnex_expected(frames))
    np.testing.assert_array_equal(arrays["analog"], fx.sarnex_analog2(fx.sarnex_expected(frames)))


def test_thinned_read_over_three_files(tmp_path):
    rng = np.random.default_rng(7)
    rsh, background, frames = fx.single_recording(
        tmp_path, rng, files=3, keys=("sample_mode=DIF", "sample_time=2"))
    rc, data, arrays = fx.rmdump(rsh, raw_out=tmp_path / "out",
                                 extra=["--max-mem", "16", "--thin", "10,100,3"])
    assert rc == 0, data
    assert data["messages"][0].startswith("Error[RM 0280]: Memory Size Error!")
    g = data["geometry"]
    assert g["frameCount"] == g["origFrameCount"] == 31
    assert g["samplingTime"] == g["origSamplingTime"] == 6
    assert data["info"]["endFrame"] == 30
    expected = fx.sarnex_expected(frames[10:101:3], difference=True)
    np.testing.assert_array_equal(arrays["background"], background)
    np.testing.assert_array_equal(arrays["frames"], expected)
    np.testing.assert_array_equal(arrays["analog"], fx.sarnex_analog2(expected))


def test_missing_header_fails(tmp_path):
    rc, data, _ = fx.rmdump(tmp_path / "none.rsh")
    assert rc == 1
    assert data["result"] == -1
    assert data["messages"] == ["Error[RM 0215]: Sarnex Data File can not open!"]
