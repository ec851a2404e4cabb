"""The recording receivers over real sockets, fed by a sender written here from
the wire formats of docs/FORMATS.md (struct, little endian): what arrives (acqtool receive
--raw-out) is compared with numpy arrays of what was sent."""
import fcntl
import json
import os
import pathlib
import socket
import struct
import subprocess
import sys
import time

import numpy as np
import pytest

from tool_runner import tool_path

W, H = 128, 100


def sarnex_info(name, mode, page_frames, dual=0, sample_time=5, average=2):
    b = bytearray(712)
    struct.pack_into("<6i", b, 0, sample_time, mode, 0, 1, page_frames, average)
    struct.pack_into("<i", b, 84, dual)
    b[156:156 + len(name)] = name.encode()
    b[692:692 + 19] = b"2026/12/14 09:08:07"
    return bytes(b)


def body(w, h, frames, channels, samples, rng, unsigned_display=0):
    geometry = bytearray(72)
    struct.pack_into("<6hH2hHh", geometry, 0, w, h, 0, 0, w, h, frames, w, h, frames, 1)
    struct.pack_into("<3f", geometry, 24, 1.0, 2.0, 2.0)  # the averaging; the sampling times, ms
    layout = bytearray(20)
    struct.pack_into("<2h", layout, 0, channels, samples)
    info = bytearray(624)
    info[0:5] = b"title"
    struct.pack_into("<h", info, 538, unsigned_display)
    bg = rng.integers(-3000, 3000, (h, w), dtype=np.int16)
    fr = rng.integers(-3000, 3000, (frames, h, w), dtype=np.int16)
    an = rng.integers(-3000, 3000, frames * samples * channels, dtype=np.int16)
    data = bytes(geometry + layout + info) + bg.astype("<i2").tobytes() + fr.astype("<i2").tobytes() \
        + an.astype("<i2").tobytes()
    return data, (bg, fr, an)


def hx(items, hx05=False):
    head = bytes(1172 + 1068) if hx05 else bytes(152 + 534)
    out = head + struct.pack("<i", len(items))
    for name, data in items:
        out += name.encode().ljust(256, b"\0") + data
    return out


class Receiver:
    def __init__(self, tmp_path, kind, count):
        env = dict(os.environ, XDG_RUNTIME_DIR=str(tmp_path))
        self.raw = tmp_path / "raw"
        self.proc = subprocess.Popen(
            [str(tool_path("acqtool")), "receive", f"--{kind}", "--count", str(count),
             "--raw-out", str(self.raw)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        paths = json.loads(self.proc.stdout.readline())
        self.stream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.stream.connect(paths["stream"])
        self.event = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.event.connect(paths["event"])

    def send(self, recording, pause=0.3):
        self.event.send(b"!")
        self.stream.sendall(recording)
        time.sleep(pause)  # one signal announces one recording

    def result(self):
        out, err = self.proc.communicate(timeout=30)
        self.stream.close()
        self.event.close()
        return json.loads(out.strip().splitlines()[-1]), self.proc.returncode

    def frames(self, name, shape):
        return np.fromfile(self.raw / name / "frames.raw", dtype="<i2").reshape(shape)


def sarnex_frames(rng, n):
    return rng.integers(-2000, 2000, (n + 1, H, W), dtype=np.int16)  # reference first


@pytest.mark.parametrize("mode,difference,fpn", [(3, 1, 0), (0, 0, 0), (2, 0, 1)])
def test_sarnex_single_modes(tmp_path, mode, difference, fpn):
    rng = np.random.default_rng(mode)
    blocks = sarnex_frames(rng, 5)
    r = Receiver(tmp_path, "sarnex", 1)
    r.send(sarnex_info("/data/run", mode, 5) + blocks.astype("<i2").tobytes())
    res, code = r.result()
    assert code == 0, res
    (d,) = res["data"]
    assert (d["path"], d["mappingName"], d["extension"]) == ("/data/run.rsh", "run", ".rsh")
    assert (d["difference"], d["fpn"], d["endFrame"]) == (difference, fpn, 4)
    g = d["geometry"]
    assert (g["roiX"], g["roiWidth"], g["frameCount"], g["samplingTime"], g["averaging"]) == \
        (20, 100, 5, 0.5, 2.0)
    assert g["acquisitionDate"] == "2026/12/14 09:08:07"
    expect = blocks[1:].copy()
    if difference:
        expect[0] = 0
    np.testing.assert_array_equal(r.frames("run", (5, H, W)), expect)
    bg = np.fromfile(r.raw / "run" / "background.raw", dtype="<i2").reshape(H, W)
    np.testing.assert_array_equal(bg, blocks[0])
    # Two analog channels of 20 samples a frame from columns 12 and 14 of every fourth row.
    analog = np.fromfile(r.raw / "run" / "analog.raw", dtype="<i2").reshape(2, 5, 20)
    flat = expect.reshape(5, -1)
    for c in range(2):
        np.testing.assert_array_equal(analog[c], flat[:, np.arange(20) * 4 * W + 12 + 2 * c])


def test_names_and_dual_recording(tmp_path):
    rng = np.random.default_rng(7)
    r = Receiver(tmp_path, "sarnex", 5)
    for _ in range(3):
        r.send(sarnex_info("abc", 0, 2) + sarnex_frames(rng, 2).astype("<i2").tobytes())
    # Dual, 9 page frames: 4 a camera; a first block, then A and B frame by frame.
    first = rng.integers(-2000, 2000, (H, W), dtype=np.int16)
    pairs = rng.integers(-2000, 2000, (4, 2, H, W), dtype=np.int16)
    r.send(sarnex_info("abc", 10, 9, dual=3) + first.astype("<i2").tobytes() + pairs.astype("<i2").tobytes())
    res, code = r.result()
    assert code == 0, res
    assert [d["mappingName"] for d in res["data"]] == ["abc", "abc(01)", "abc(02)", "abcA", "abcB"]
    for cam, name in enumerate(["abcA", "abcB"]):
        expect = pairs[:, cam].copy()
        expect[0] = 0  # mode 10 is a difference mode for two cameras
        np.testing.assert_array_equal(r.frames(name, (4, H, W)), expect)
        bg = np.fromfile(r.raw / name / "background.raw", dtype="<i2").reshape(H, W)
        np.testing.assert_array_equal(bg, pairs[0, cam])


def test_a_measurement_of_the_same_name_outside_the_tests_namespace_changes_nothing(tmp_path):
    # A measurement that a program of the user (outside the tests'
    # namespace, still running: its lock held) keeps in memory. Its name is
    # this run's own, so that neither a measurement the user really keeps
    # nor another test run on the machine meets it.
    assert os.environ.get("QV_SHM_NAMESPACE"), "pytest runs without a namespace"
    name = f"abc{os.getpid()}"
    prefix = f"qv-{os.getuid()}-"
    sections = [pathlib.Path("/dev/shm") / (prefix + n) for n in (name, name + "back")]
    locks = tmp_path / "quorivantel" / "shm"
    locks.mkdir(parents=True)
    for folder in (locks.parent, locks):
        folder.chmod(0o700)
    held = []
    try:
        for section in sections:
            section.write_bytes(b"\x7f" * 64)
            lock = open(locks / (section.name + ".lock"), "wb")
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            held.append(lock)
        rng = np.random.default_rng(8)
        r = Receiver(tmp_path, "sarnex", 1)
        r.send(sarnex_info(name, 0, 2) + sarnex_frames(rng, 2).astype("<i2").tobytes())
        res, code = r.result()
        assert code == 0, res
        assert [d["mappingName"] for d in res["data"]] == [name]
        assert all(s.read_bytes() == b"\x7f" * 64 for s in sections)
    finally:
        for lock in held:
            lock.close()
        for section in sections:
            section.unlink(missing_ok=True)


def test_a_bare_pytest_run_has_its_own_namespace(tmp_path):
    # pytest started by hand on this file, from another folder, without a
    # namespace, a plugin option or PYTHONPATH: the configuration of the test
    # folder gives the run a namespace of its own, and a stale measurement of
    # the same name outside it changes nothing (the test above).
    env = {k: v for k, v in os.environ.items() if k not in ("QV_SHM_NAMESPACE", "PYTHONPATH")}
    name = "test_a_measurement_of_the_same_name_outside_the_tests_namespace_changes_nothing"
    res = subprocess.run([sys.executable, "-m", "pytest", "-q", f"{pathlib.Path(__file__).resolve()}::{name}"],
                         cwd=tmp_path, env=env, capture_output=True, text=True, timeout=120)
    assert res.returncode == 0, res.stdout + res.stderr
    assert "1 passed" in res.stdout, res.stdout


@pytest.mark.parametrize("hx05", [False, True])
def test_hx_recordings(tmp_path, hx05):
    rng = np.random.default_rng(3)
    one, (bg1, fr1, an1) = body(16, 12, 3, 2, 5, rng, unsigned_display=1)
    two, (bg2, fr2, an2) = body(8, 8, 2, 0, 0, rng)
    r = Receiver(tmp_path, "hx05" if hx05 else "hx02", 2)
    r.send(hx([], hx05))
    r.send(hx([("C:\\runs\\first.gsd", one), ("second", two)], hx05))
    res, code = r.result()
    assert code == 0, res
    assert [d["mappingName"] for d in res["data"]] == ["first", "second"]
    assert [d["extension"] for d in res["data"]] == ([".gsd"] * 2 if hx05 else [".dmn"] * 2)
    assert [d["displayBase"] for d in res["data"]] == ([0, 128] if hx05 else [0, 0])
    np.testing.assert_array_equal(r.frames("first", (3, 12, 16)), fr1)
    analog = np.fromfile(r.raw / "first" / "analog.raw", dtype="<i2")
    np.testing.assert_array_equal(analog, an1)
    np.testing.assert_array_equal(r.frames("second", (2, 8, 8)), fr2)


@pytest.mark.parametrize("kind,recording,message", [
    ("sarnex", sarnex_info("huge", 3, 70000), "Error[Sarnex AQS 0004]: can not accept data(Info data)"),
    ("hx02", bytes(152 + 534) + struct.pack("<i", -4),
     "Error[Sarnex AQS 0004]: can not accept data(Info data)"),
    ("hx05", hx([("x", bytes(72 + 20 + 624))], True), "Error[HX05 AQS 0004]: can not accept data(Info data)"),
    ("hx05", bytes(1172 + 1068) + struct.pack("<i", -1), "Error[HX05 AQS 0004]: can not accept data(Info data)"),
])
def test_hostile_streams_are_refused(tmp_path, kind, recording, message):
    r = Receiver(tmp_path, kind, 1)
    r.send(recording)
    res, code = r.result()
    assert code == 1
    assert res["data"] == []
    assert res["messages"] == [message]
    assert res["running"] is False


def test_a_name_from_the_wire_stays_inside_the_output_folder(tmp_path):
    rng = np.random.default_rng(5)
    r = Receiver(tmp_path, "sarnex", 1)
    r.send(sarnex_info("x/..", 0, 2) + sarnex_frames(rng, 2).astype("<i2").tobytes())
    res, code = r.result()
    assert code == 0, res
    (d,) = res["data"]
    assert d["mappingName"] == "__"
    assert sorted(p.name for p in r.raw.iterdir()) == ["__"]
    assert not (tmp_path / "frames.raw").exists()


@pytest.mark.parametrize("kind,recording,message", [
    ("sarnex", (sarnex_info("cut", 0, 4) + bytes(2 * 25600))[:-100],
     "Error[Sarnex AQS]: can not accept data(the sender closed the connection)"),
    ("hx02", hx([("cut", bytes(200))]), "Error[HX02 AQS]: can not accept data(the sender closed the connection)"),
    ("hx05", hx([], True), None),  # left between recordings: nothing was lost
], ids=["sarnex", "hx02", "hx05"])
def test_the_tool_ends_when_its_sender_leaves(tmp_path, kind, recording, message):
    r = Receiver(tmp_path, kind, 1)
    r.send(recording, pause=0.1)
    r.stream.close()
    res, code = r.result()
    assert code == 1
    assert res["data"] == []
    assert res["messages"] == ([message] if message else [])
    assert res["running"] is True
