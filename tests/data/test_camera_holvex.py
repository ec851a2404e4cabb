"""HX01, older HX02 and Ziziruze recordings written from the documented
layouts, loaded by rmdump and compared with numpy oracles."""
import numpy as np
import pytest

import data_camera_fixtures as fx

pytestmark = pytest.mark.skipif(fx.rmdump_path() is None, reason="rmdump not built")


@pytest.mark.parametrize("size_word,averages,name", [
    (0x0004, 3, "run.dml"),   # 96 x 32, N = 257
    (0x0011, 2, "run.dmh"),   # 192 x 128
    (0x0005, 0, "old.dml"),   # 192 x 64, old value form
])
def test_hx01(tmp_path, size_word, averages, name):
    rng = np.random.default_rng(size_word)
    n_images = 257 if size_word == 0x0004 else 9
    images = fx.write_hx01(tmp_path / name, size_word, n_images, scale_exp=2, sampling=125,
                           averages=averages, comment="hx01 fixture", rng=rng)
    rc, data, arrays = fx.rmdump(tmp_path / name, raw_out=tmp_path / "out")
    assert rc == 0, data
    w, h = fx.hx01_size(size_word)
    g = data["geometry"]
    assert (g["width"], g["height"]) == (w, h)
    assert (g["roiX"], g["roiY"], g["roiWidth"], g["roiHeight"]) == (5, 2, w - 8, h - 4)
    assert g["frameCount"] == n_images - 1
    assert data["info"]["endFrame"] == n_images - 2
    assert g["samplingTime"] == 1.25
    old = averages == 0
    assert g["valueScale"] == (2 if old else 8)
    assert g["averaging"] == (4 if old else averages)
    assert data["info"]["comment"] == "hx01 fixture"

    bg, frames = fx.holvex_expected(images, (5, 2, w - 8, h - 4), (5, 2, w - 8, h - 4),
                                    old_form_exp=2 if old else None)
    np.testing.assert_array_equal(arrays["background"], bg)
    np.testing.assert_array_equal(arrays["frames"], frames)
    a = data["analogLayout"]
    assert (a["channelCount"], a["samplesPerFrame"], a["sourceColumn"], a["rangeCode"]) == (
        1, 1, w, 0)
    assert a["rateFactor"] == int(g["valueScale"] * g["averaging"])
    np.testing.assert_array_equal(arrays["analog"].ravel(), fx.holvex_analog(frames))


def test_dmm(tmp_path):
    rng = np.random.default_rng(11)
    images = fx.write_dmm(tmp_path / "x.dmm", 120, 50, 12, scale_exp=1, sampling=200,
                          averages=3, comment="older hx02", rng=rng)
    rc, data, arrays = fx.rmdump(tmp_path / "x.dmm", raw_out=tmp_path / "out")
    assert rc == 0, data
    g = data["geometry"]
    assert (g["width"], g["height"], g["frameCount"]) == (120, 50, 11)
    assert (g["valueScale"], g["averaging"], g["samplingTime"]) == (4, 3, 2)
    roi = (5, 2, 112, 46)
    bg, frames = fx.holvex_expected(images, roi, roi)
    np.testing.assert_array_equal(arrays["background"], bg)
    np.testing.assert_array_equal(arrays["frames"], frames)
    a = data["analogLayout"]
    assert (a["channelCount"], a["sourceColumn"], a["rateFactor"], a["rangeCode"]) == (
        1, 120, 12, 2)
    np.testing.assert_array_equal(arrays["analog"].ravel(), fx.holvex_analog(frames))
    assert data["info"]["comment"] == "older hx02"


def test_frm_with_reference(tmp_path):
    rng = np.random.default_rng(12)
    images = rng.integers(0, 256, size=(6, 128, 128), dtype=np.uint8)
    reference = rng.integers(0, 256, size=(128, 128), dtype=np.uint8)
    fx.write_zz(tmp_path / "ABCS.FRM", fx.zz_headers(6, e=3, a=1, comment="data"), images)
    fx.write_zz(tmp_path / "ABCI.FRI", fx.zz_headers(1, comment="from reference"), reference)
    rc, data, arrays = fx.rmdump(tmp_path / "ABCS.FRM", raw_out=tmp_path / "out")
    assert rc == 0, data
    g = data["geometry"]
    assert (g["width"], g["height"], g["frameCount"]) == (128, 128, 6)
    assert (g["samplingTime"], g["averaging"], g["valueScale"]) == (8, 2, 1)
    assert data["info"]["comment"] == "from reference"
    assert data["analogLayout"]["channelCount"] == 0
    np.testing.assert_array_equal(arrays["background"], fx.zz_reference_values(reference))
    np.testing.assert_array_equal(arrays["frames"], fx.zz_frame_values(images))


def test_afm(tmp_path):
    rng = np.random.default_rng(13)
    images = rng.integers(0, 256, size=(3 + 5, 128, 128), dtype=np.uint8)
    fx.write_zz(tmp_path / "b.afm", fx.zz_headers(5, a=2, m=5, s=1, comment="afm"), images)
    rc, data, arrays = fx.rmdump(tmp_path / "b.afm", raw_out=tmp_path / "out")
    assert rc == 0, data
    g = data["geometry"]
    assert g["samplingTime"] == pytest.approx(6.0)
    assert g["averaging"] == 4
    bg = fx.zz_frame_values(images[0]).astype(np.int64)
    bg = (bg + 1 - bg.min()).astype(np.int16)
    np.testing.assert_array_equal(arrays["background"], bg)
    np.testing.assert_array_equal(arrays["frames"], fx.zz_frame_values(images[3:]))
