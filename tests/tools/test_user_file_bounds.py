"""Every file a user chooses for an operation is read to what its rule takes,
however long the file is: each kind, written valid, then padded with zeros to
2 GiB (a hole that takes no room on disk), through rmcalc and rmdump with the
tool's data memory capped far below the file's size, so that a read of the
whole file fails at once (not in a sanitizer build, where what is read is
checked all the same). The padded file gives what the valid file gives, or
the refusal its rule gives a file of the wrong size."""
import json
import os
import pathlib
import re
import struct
import subprocess

import numpy as np
import pytest

import data_camera_fixtures as fx
from rmcalc_runner import data_cap, raw_frames, rmcalc, tool_env, write_measurement

HUGE = 2 << 30  # the padded size
CAP = 1 << 30  # the tools' data memory
F, H, W = 20, 6, 8


@pytest.fixture
def rec(tmp_path):
    rng = np.random.default_rng(5)
    bg = rng.integers(1000, 3000, size=(H, W), dtype=np.int16)
    t = np.arange(F)[:, None, None]
    fr = (200 * np.exp(-((t - 6 - np.arange(W)[None, None, :] / 4) ** 2) / 8)
          + rng.integers(-5, 5, size=(F, H, W))).astype(np.int16)
    return write_measurement(tmp_path / "rec.gsd", bg, fr)


# ---- the files, each as a user gives it ----------------------------------------

def polygon(tmp_path, rec):
    path = tmp_path / "p-Remove-Polygon.csv"
    path.write_bytes(b"1,1\r\n6,1\r\n6,4\r\n1,4\r\n1,1\r\n")
    return path, [rec, "-", "extract-roi", "shape=0", f"polygon={path}"]


def apd_manual(tmp_path, rec):
    path = tmp_path / "rec-ApdMap-Modify.csv"
    rows = lambda base: b"".join(b"".join(b"%d," % (base + x + y) for x in range(W)) + b"\r\n"
                                 for y in range(H))
    path.write_bytes(b"rec\r\nDataSize, %d,%d\r\n\r\nActivation Frm\r\n" % (W, H) + rows(3)
                     + b"\r\nRepolarization Frm\r\n" + rows(12))
    return path, [rec, "-", "apd-single", f"manual={path}", "base_start=0", "base_end=2",
                  f"modify_out={tmp_path / 'modify-out.csv'}"]


def analog_csv(tmp_path, rec):
    path = tmp_path / "ana.csv"
    path.write_bytes(b"head\r\nhead\r\n" + b"".join(b"%d,%d\r\n" % (7 * r, -3 * r) for r in range(F)))
    return path, [rec, tmp_path / "imported.gsd", "import-analog-csv", f"file={path}",
                  f"rows={F}", "channels=2"]


def history(tmp_path, rec):
    path = tmp_path / "rec-CalcHist.hst"
    record = struct.Struct("<iff256s")
    path.write_bytes(record.pack(12, 0.25, 0.0, b"") + record.pack(29, 0.0, 0.0, b""))
    return path, ["--raw-out", tmp_path / "raw", rec, "-", "hst", f"file={path}"]


def history_text(tmp_path, rec):
    path, _ = history(tmp_path, rec)
    return path, ["--hst-text", path]


def drift_line(tmp_path, rec):
    path = tmp_path / "line.raw"
    (25 * np.arange(F) + 7).astype("<i4").tofile(path)
    return path, ["--raw-out", tmp_path / "raw", rec, "-", "drift-remove", "degree=2",
                  f"line={path}", "baseline=0"]


def vibration_wave(tmp_path, rec):
    path = tmp_path / "wave.raw"
    (200 * np.sin(np.arange(F) / 3.0)).astype("<i2").tofile(path)
    return path, ["--raw-out", tmp_path / "raw", rec, "-", "vibration-remove", f"wave={path}"]


def canvas(tmp_path, rec):
    path = tmp_path / "c.rmg"
    rc, out = rmdump(tmp_path, "--write-canvas", path, rec)
    assert rc == 0, out
    return path, ["--read-canvas", path]


SAME = "the valid file's outcome"
# As SAME, with the zero records up to the most a history is read with
# (65536) passed over as steps of no known type.
SAME_SKIPPING = "the valid history's outcome and the zero records skipped"
CASES = [
    # A line of zeros is no vertex: the polygon's format error, the vertices
    # before it read.
    pytest.param(polygon, "rmcalc", (1, "Error[DLG 0661]: File format Error! "), id="polygon"),
    # Lines that hold no block heading are passed over.
    pytest.param(apd_manual, "rmcalc", SAME, id="apd-manual-csv"),
    # The rows the dialog asks for, no further.
    pytest.param(analog_csv, "rmcalc", SAME, id="analog-csv"),
    # Records of no step are passed over by the replay.
    pytest.param(history, "rmcalc", SAME_SKIPPING, id="hst-replay"),
    pytest.param(drift_line, "rmcalc", (2, "line must hold one int32 per frame"), id="drift-line"),
    pytest.param(vibration_wave, "rmcalc", (2, "wave must hold one int16 per frame"),
                 id="vibration-wave"),
    # The header's blocks, texts and lines; what follows them is not read.
    pytest.param(canvas, "rmdump", SAME, id="rmg-canvas"),
]


def rmdump(tmp_path, *args, cap=None):
    p = subprocess.run([str(fx.rmdump_path()), *map(str, args)], capture_output=True,
                       env=tool_env(tmp_path), timeout=600, preexec_fn=data_cap(cap))
    text = p.stdout.decode("latin-1")
    assert text.strip(), p.stderr.decode("latin-1")
    return p.returncode, json.loads(text)


def run(tmp_path, tool, args, cap=None):
    """(exit code, JSON without the run's own timing, stderr, raw frames)."""
    raw = tmp_path / "raw"
    if tool == "rmdump":
        rc, out = rmdump(tmp_path, *args, cap=cap)
        err = ""
    else:
        rc, out, text, err = rmcalc(tmp_path, *args, data_limit=cap)
        assert out is not None or rc == 2, (rc, text, err)  # a usage error has no JSON
        out = out or {}
    frames = raw_frames(raw, (F, H, W)) if rc == 0 and (raw / "frames.raw").exists() else None
    return rc, out, err, frames


def unnamed(data):
    """The bytes or JSON without the process's own name, which rmcalc gives a
    measurement it loads ("rmcalc<pid>_rec")."""
    if isinstance(data, bytes):
        return re.sub(rb"rmcalc\d+_", b"rmcalc_", data)
    return json.loads(re.sub(r"rmcalc\d+_", "rmcalc_", json.dumps(data)))


def outputs(tmp_path, given):
    """The bytes of every file an operation wrote beside its input."""
    return {p.name: unnamed(p.read_bytes()) for p in sorted(tmp_path.iterdir())
            if p.is_file() and p.suffix in (".csv", ".bmp", ".gsd") and p not in (given, tmp_path / "rec.gsd")}


@pytest.mark.parametrize("make,tool,expected", CASES)
def test_a_file_padded_to_gigabytes_is_read_to_its_rule(tmp_path, rec, make, tool, expected):
    if tool == "rmdump" and fx.rmdump_path() is None:
        pytest.skip("rmdump not built")
    path, args = make(tmp_path, rec)
    rc, out, err, frames = run(tmp_path, tool, args)
    assert rc == 0, (out, err)
    written = outputs(tmp_path, path)

    with open(path, "r+b") as f:
        f.truncate(HUGE)
    rc2, out2, err2, frames2 = run(tmp_path, tool, args, cap=CAP)
    if expected in (SAME, SAME_SKIPPING):
        assert rc2 == 0, (out2, err2)
        out, out2 = unnamed(out), unnamed(out2)
        if expected == SAME_SKIPPING:
            out["steps"][0]["results"]["skipped"] += 65536 - 2
        assert out2.get("messages") == out.get("messages")
        if tool == "rmdump":
            assert out2 == out
        elif "steps" in out:
            assert out2["steps"][0]["results"] == out["steps"][0]["results"]
        assert outputs(tmp_path, path) == written
        if frames is not None:
            np.testing.assert_array_equal(frames2, frames)
    else:
        code, message = expected
        assert rc2 == code, (out2, err2)
        assert message in json.dumps(out2) + err2


def test_a_history_text_of_gigabytes_shows_the_records_read(tmp_path, rec):
    path, args = history_text(tmp_path, rec)
    rc, _, text, _ = rmcalc(tmp_path, *args)
    assert rc == 0 and text == "----- History -----\n\nLowPass (prm=0.25)\nInverse\n"
    with open(path, "r+b") as f:
        f.truncate(HUGE)
    rc, _, text, err = rmcalc(tmp_path, *args, data_limit=CAP)
    assert rc == 0, err
    # The two steps, then the zero records up to the most a history is read
    # with (65536 records), each an empty line; nothing past them.
    assert text == "----- History -----\n\nLowPass (prm=0.25)\nInverse\n" + "\n" * (65536 - 2)
