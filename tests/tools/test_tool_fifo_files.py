"""The tools never wait on a FIFO. Only regular files are read: a settings or
data file that is a FIFO without a writer is refused as a file that cannot be
read (exit 2, "cannot read" and the path), where the tool used to wait until
it was killed. A raw output that is a FIFO without a reader is not written,
and rmdump says which file and ends with exit 1 instead of 0."""
import json
import os
import subprocess

import numpy as np
import pytest

import rmcalc_runner as rr
from tool_runner import tool_path

# Far above the second a run takes: a tool still running then waits for ever.
BOUND_S = 60


def run(tmp_path, tool, *args):
    p = subprocess.Popen([str(tool_path(tool)), *map(str, args)], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=rr.tool_env(tmp_path))
    try:
        out, err = p.communicate(timeout=BOUND_S)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        pytest.fail(f"{tool} {' '.join(map(str, args))} waited on the FIFO")
    return p.returncode, out.decode("latin-1"), err.decode("latin-1")


def fifo(tmp_path, name):
    path = tmp_path / name
    os.mkfifo(path)
    return path


def planes(tmp_path, frames_path=None):
    """Settings of a 3 x 2 measurement of 4 frames; its frames file is
    frames_path when given."""
    frames = frames_path or tmp_path / "frames.bin"
    if frames_path is None:
        np.arange(4 * 3 * 2, dtype="<i2").tofile(frames)
    background = tmp_path / "background.bin"
    np.zeros(3 * 2, dtype="<i2").tofile(background)
    settings = tmp_path / "settings.json"
    settings.write_text(json.dumps({"geometry": {"width": 3, "height": 2, "frameCount": 4},
                                    "frames": str(frames), "background": str(background)}))
    return settings, frames


def settings_fifo(command):
    def make(tmp_path):
        f = fifo(tmp_path, "settings.json")
        return [command, f, tmp_path / "out.bin"], f
    return make


def wave_frames_fifo(tmp_path):
    settings, frames = planes(tmp_path, fifo(tmp_path, "frames.fifo"))
    return ["wave", settings, tmp_path / "out.bin"], frames


# (tool, how it is run: a function of tmp_path giving (arguments, the FIFO))
READS = [
    ("fftool", settings_fifo("window")),
    ("tiletool", settings_fifo("tile")),
    ("wavetool", settings_fifo("wave")),
    ("rendertool", settings_fifo("render")),
    ("wavetool", wave_frames_fifo),
]


@pytest.mark.parametrize("tool, make", READS,
                         ids=["fftool settings", "tiletool settings", "wavetool settings",
                              "rendertool settings", "wavetool frames"])
def test_a_fifo_without_a_writer_is_refused_as_unreadable(tmp_path, tool, make):
    args, f = make(tmp_path)
    rc, out, err = run(tmp_path, tool, *args)
    assert rc == 2, out + err
    assert f"{tool}: cannot read {f}" in err
    assert not (tmp_path / "out.bin").exists()


def test_rmdump_raw_files_into_a_fifo_without_a_reader_fail_the_run(tmp_path):
    frames = np.arange(8 * 4 * 6, dtype=np.int16).reshape(8, 4, 6)
    rec = rr.write_measurement(tmp_path / "rec.gsd", np.full((4, 6), 1000, np.int16), frames)
    (tmp_path / "r").mkdir()
    target = fifo(tmp_path / "r", "frames.raw")
    rc, out, err = run(tmp_path, "rmdump", "--raw-out", tmp_path / "r", rec)
    assert rc == 1, out + err
    assert f"rmdump: cannot write {target}" in err
    assert json.loads(out)["result"] >= 0  # the load itself succeeded
    # The other files are written; the FIFO stays a FIFO.
    assert np.array_equal(np.fromfile(tmp_path / "r" / "background.raw", "<i2"),
                          np.full(4 * 6, 1000))
    assert os.path.exists(tmp_path / "r" / "analog.raw")
    assert not os.path.isfile(target)
