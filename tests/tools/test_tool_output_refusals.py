"""Every tool says why it writes nothing. An output that is a file of an open
recording (one the tool read, or one another program holds, reached through a
link) is refused with its message and path where the tool puts its messages:
the JSON's "messages" of rmdump (and its stderr) and acqtool, stderr for the
others. A tool checks all its outputs before it writes the first, so a
refused one leaves every other output unwritten. acqtool's log reads back
only a regular file: onto a FIFO without a reader or onto a device the
command ends instead of waiting or reading for ever."""
import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

import rmcalc_runner as rr
from tool_runner import tool_path

REFUSAL = "Error[VIEW 0188]: The export file is the measurement's own data file! Nothing is written.\n"
EARLIER = b"a recording another program has open\n"


def peer_path():
    path = pathlib.Path(os.environ["QV_BUILD_DIR"]) / "tests" / "recording_peer"
    if not path.exists():
        raise RuntimeError(f"{path} is not built")
    return path


@pytest.fixture
def held(tmp_path):
    """A file another program of the user holds open as a recording."""
    path = tmp_path / "held.gsd"
    path.write_bytes(EARLIER)
    p = subprocess.Popen([str(peer_path()), str(path)], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, env=rr.tool_env(tmp_path))
    assert p.stdout.readline() == b"ready\n"
    yield path
    p.stdin.close()
    p.wait(timeout=30)


@pytest.fixture
def rec(tmp_path):
    frames = np.arange(8 * 4 * 6, dtype=np.int16).reshape(8, 4, 6)
    return rr.write_measurement(tmp_path / "rec.gsd", np.full((4, 6), 1000, np.int16), frames)


def run(tmp_path, tool, *args, **kwargs):
    p = subprocess.run([str(tool_path(tool)), *map(str, args)], capture_output=True,
                       env=rr.tool_env(tmp_path), timeout=120, **kwargs)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def json_messages(out):
    lines = out.strip().splitlines()
    assert lines, "no JSON on stdout"
    return json.loads(lines[-1])["messages"]


def link(at, to):
    at.parent.mkdir(parents=True, exist_ok=True)
    os.symlink(to, at)
    return at


def fft_settings(tmp_path):
    settings = tmp_path / "window.json"
    settings.write_text(json.dumps({"type": 1, "n": 16}))
    return settings


def wave_settings(tmp_path):
    frames = tmp_path / "frames.bin"
    np.arange(4 * 3 * 2, dtype="<i2").tofile(frames)
    settings = tmp_path / "waves.json"
    settings.write_text(json.dumps({"geometry": {"width": 3, "height": 2, "frameCount": 4},
                                    "frames": str(frames)}))
    return settings


# Each case: (name, how the tool is run onto the refused target: a function of
# (tmp_path, the measurement, the held file) giving (tool, arguments, the
# refused path, the outputs that must not be written), where the refusal is
# told: "json" (the JSON's messages), "json+stderr" or "stderr", whose file
# the target is: "own" (an input of the tool: VIEW 0188) or "held" (another
# program's: its refusal names the path))
def rmdump_raw_own(t, rec, held):
    target = link(t / "raw" / "frames.raw", rec)
    return "rmdump", ["--raw-out", t / "raw", rec], target, [t / "raw" / "background.raw",
                                                             t / "raw" / "analog.raw"]


def rmdump_raw_held(t, rec, held):
    target = link(t / "raw" / "frames.raw", held)
    return "rmdump", ["--raw-out", t / "raw", rec], target, [t / "raw" / "background.raw",
                                                             t / "raw" / "analog.raw"]


def rmdump_save_held(t, rec, held):
    return ("rmdump", ["--raw-out", t / "raw", "--save-gsd", held, rec], held,
            [t / "raw" / "background.raw", t / "raw" / "frames.raw", t / "raw" / "analog.raw"])


def monitor_bmp_held(t, rec, held):
    return "acqtool", ["monitor", "--raw-out", t / "raw", f"bmp={held}"], held, [t / "raw" / "live0.raw"]


def monitor_raw_held(t, rec, held):
    target = link(t / "raw" / "live1.raw", held)
    return ("acqtool", ["monitor", "--raw-out", t / "raw", f"bmp={t / 'm.bmp'}"], target,
            [t / "m.bmp", t / "raw" / "live0.raw", t / "raw" / "fpn0.raw"])


def record_raw_held(t, rec, held):
    target = link(t / "raw" / "words.txt", held)
    return ("acqtool", ["record", "--raw-out", t / "raw", "frames=4"], target,
            [t / "raw" / "cam0.raw", t / "raw" / "ANA001" / "frames.raw"])


def setup_own(t, rec, held):
    setup = t / "in.set"
    setup.write_bytes(b"FrameNum =300\r\r\n")
    return "acqtool", ["setup", setup, setup], setup, []


def wavetool_own(t, rec, held):
    settings = wave_settings(t)
    return "wavetool", ["all", settings, t / "frames.bin"], t / "frames.bin", []


def fftool_held(t, rec, held):
    return "fftool", ["window", fft_settings(t), held], held, []


CASES = [
    ("rmdump raw frames linked to its own input", rmdump_raw_own, "json+stderr", "own"),
    ("rmdump raw frames linked to a held recording", rmdump_raw_held, "json+stderr", "held"),
    ("rmdump save-gsd onto a held recording", rmdump_save_held, "json+stderr", "held"),
    ("acqtool monitor bmp a held recording", monitor_bmp_held, "json", "held"),
    ("acqtool monitor raw live1 linked to a held recording", monitor_raw_held, "json", "held"),
    ("acqtool record raw words linked to a held recording", record_raw_held, "json", "held"),
    ("acqtool setup onto its own input", setup_own, "json", "own"),
    ("wavetool all onto its own frames", wavetool_own, "stderr", "own"),
    ("fftool window onto a held recording", fftool_held, "stderr", "held"),
]


@pytest.mark.parametrize("name, make, told, whose", CASES, ids=[c[0] for c in CASES])
def test_a_refused_output_is_told_and_nothing_is_written(tmp_path, rec, held, name, make, told,
                                                         whose):
    tool, args, target, unwritten = make(tmp_path, rec, held)
    real = pathlib.Path(os.path.realpath(target))
    before = real.read_bytes()
    rc, out, err = run(tmp_path, tool, *args)
    assert rc == 1, out + err

    places = []
    if told.startswith("json"):
        places.append(json_messages(out))
    if told.endswith("stderr"):
        places.append([err])
    for messages in places:
        if whose == "own":
            assert any(REFUSAL + str(target) in m for m in messages), (messages, err)
        else:
            assert any(m.startswith("Error[") and str(target) in m for m in messages), (messages, err)

    assert real.read_bytes() == before
    for path in unwritten:
        assert not path.exists(), f"{path} was written before the refusal"


# acqtool log FILE, FILE not a regular file: (name, how it is made, the exit
# code). The log is appended to through the one writer; only a regular file is
# read back for "entries".
def fifo(tmp_path, keep):
    path = tmp_path / "log.fifo"
    os.mkfifo(path)
    return path


def terminal(tmp_path, keep):
    """A terminal's device: written into, and a read of it waits for a line
    that never comes (its other end stays open and silent)."""
    master, slave = os.openpty()
    keep += [master, slave]
    return pathlib.Path(os.ttyname(slave))


LOGS = [
    # No reader: the writer does not write (ENXIO), the log says so.
    ("fifo without a reader", fifo, 1),
    # Written into, never read back.
    ("character device", terminal, 0),
]


@pytest.mark.parametrize("name, make, code", LOGS, ids=[c[0] for c in LOGS])
def test_acqtool_log_onto_a_file_that_is_not_regular_ends(tmp_path, name, make, code):
    keep = []
    target = make(tmp_path, keep)
    try:
        p = subprocess.Popen([str(tool_path("acqtool")), "log", str(target), "sampling=2.5"],
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=rr.tool_env(tmp_path), start_new_session=True)
        try:
            out, err = p.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            p.kill()
            p.communicate()
            pytest.fail(f"acqtool log onto a {name} did not end")
    finally:
        for fd in keep:
            os.close(fd)
    out, err = out.decode("latin-1"), err.decode("latin-1")
    assert p.returncode == code, out + err
    result = json.loads(out.strip().splitlines()[-1])
    assert result["entries"] == []
    if code:
        assert any(m.startswith("Error[AQS 0020]:cannnot open Log file: ") for m in result["messages"])
