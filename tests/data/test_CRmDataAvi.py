"""AVI movies loaded as measurements (rmdump), against numpy and FFmpeg."""
import pathlib
import re
import shutil

import numpy as np
import pytest

import data_tiff_fixtures as fx


@pytest.fixture(scope="module")
def avis(tmp_path_factory):
    folder = tmp_path_factory.mktemp("avi")
    fx.make_avi(str(folder))
    return folder


@pytest.mark.parametrize("case,tolerance", [
    ("gray25", 0), ("pal30", 0), ("bgr25", 0), ("mjpeg30", 2 * 64), ("audiofirst", 0),
])
def test_movie_loads_as_copy_avi_frame_defines(avis, tmp_path, case, tolerance):
    rc, out, bg, frames = fx.rmdump(avis / (case + ".avi"), tmp=tmp_path)
    assert rc == 0 and out["result"] == 0 and out["messages"] == []
    w, h, f, ms, want_bg, want_frames = fx.read_expect(avis, case)
    g = out["geometry"]
    assert (g["width"], g["height"], g["frameCount"], g["origFrameCount"]) == (w, h, f, f)
    assert (g["roiX"], g["roiY"], g["roiWidth"], g["roiHeight"]) == (0, 0, w, h)
    assert g["samplingTime"] == g["origSamplingTime"] == float(ms)  # 40 or 33 ms
    assert (g["valueScale"], g["averaging"]) == (1, 1.0)
    assert out["analogLayout"]["channelCount"] == 0
    info = out["info"]
    assert info["displayName"] == info["mappingName"]
    assert (info["startFrame"], info["endFrame"], info["displayBase"]) == (0, f - 1, 128)
    assert (info["zoom"], info["monitorGain"], info["monitorOffset"]) == (1, 10, 0)
    assert (info["pseudoColor"], info["real"], info["zero"]) == (1, 1, 1)
    assert out["headerText"] == []  # no information file
    assert not frames[0].any()
    assert np.abs(bg.astype(int) - want_bg).max() <= tolerance
    assert np.abs(frames.astype(int) - want_frames).max() <= 2 * tolerance


def test_information_file_beside_the_movie_sets_time_and_header(avis, tmp_path):
    # A dotted folder and a dotted file name: the information file is the
    # file name cut at its first "." in the movie's own folder.
    folder = tmp_path / "run.2016"
    folder.mkdir()
    movie = folder / "clip.take2.avi"
    shutil.copy(avis / "gray512.avi", movie)
    lines = ["Recorded with the rig", "Sampling Time: 33.33", "operator=ZQ"]
    (folder / "clip.axt").write_bytes(("\r\n".join(lines) + "\r\n").encode())
    (tmp_path / "run.axt").write_bytes(b"Sampling Time: 99\r\n")  # outside: never read
    rc, out, _, _ = fx.rmdump(movie, tmp=tmp_path)
    assert rc == 0 and out["messages"] == []
    assert np.float32(out["geometry"]["samplingTime"]) == np.float32(33.33)
    assert out["headerText"] == lines
    # A range of step 2 doubles it (4 MB do not hold 12 frames of 512 x 512).
    rc, out, bg, frames = fx.rmdump(movie, "--max-mem", 4, "--thin", "0,11,2", tmp=tmp_path)
    assert rc == 0
    assert np.float32(out["geometry"]["samplingTime"]) == np.float32(33.33) * np.float32(2)
    _, _, f, _, want_bg, want_frames = fx.read_expect(avis, "gray512_step2")
    assert out["geometry"]["frameCount"] == f == 6
    np.testing.assert_array_equal(bg, want_bg)
    np.testing.assert_array_equal(frames, want_frames)


def test_range_start_10_style_takes_every_step_th_frame(avis, tmp_path):
    # Start 2, end 10, step 3: (10 - 2 + 1) / 3 = 3 frames; movie frame 2 is
    # the background, frame 0 is zero, and the time is 3 x 40 ms.
    rc, out, bg, frames = fx.rmdump(avis / "gray512.avi", "--max-mem", 4, "--thin", "2,10,3",
                                    tmp=tmp_path)
    assert rc == 0
    assert out["questions"][0]["question"] == "Frame range"
    assert out["questions"][0]["frameCount"] == 12
    w, h, f, ms, want_bg, want_frames = fx.read_expect(avis, "gray512_range")
    g = out["geometry"]
    assert (g["frameCount"], g["samplingTime"], g["origSamplingTime"]) == (f, 120.0, 120.0)
    assert out["info"]["endFrame"] == 2
    np.testing.assert_array_equal(bg, want_bg)
    np.testing.assert_array_equal(frames, want_frames)


@pytest.mark.parametrize("file,message", [
    ("audioonly.avi", "Error[RM 0370]: AVI File is not VIDEO type! "),
    ("notavi.avi", "Error[RM 0370]: AVI File Open Error! "),
    ("cut.avi", "Error[RM 0370]: AVI File can not get frame! "),
])
def test_refused_movies_fail_the_load_with_their_message(avis, tmp_path, file, message):
    rc, out, _, _ = fx.rmdump(avis / file, tmp=tmp_path)
    assert rc != 0 and out["result"] == -1
    assert out["messages"] == [message + str(avis / file)]


def test_movie_without_ffmpeg_libraries_fails_the_load_cleanly(avis, tmp_path, monkeypatch):
    # FFmpeg is loaded when the first movie opens. Libraries that do not load
    # (here: files of FFmpeg's names that are no shared libraries, found first
    # on the library path) fail that load with the open error, not the program.
    fake = tmp_path / "lib"
    fake.mkdir()
    names = {p.name for d in ("/usr/lib/x86_64-linux-gnu", "/usr/lib", "/usr/local/lib")
             for p in pathlib.Path(d).glob("lib*.so.*")
             if re.fullmatch(r"lib(avutil|avcodec|avformat|swscale)\.so\.\d+", p.name)}
    assert names, "FFmpeg's libraries are not where the test looks"
    for n in names:
        (fake / n).write_bytes(b"not a library")
    monkeypatch.setenv("LD_LIBRARY_PATH", str(fake))
    rc, out, _, _ = fx.rmdump(avis / "gray25.avi", tmp=tmp_path)
    assert rc != 0 and out["result"] == -1
    assert out["messages"] == ["Error[RM 0370]: AVI File Open Error! " + str(avis / "gray25.avi")]
