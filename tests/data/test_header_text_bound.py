"""A header text, and the .gsh beside a .gsd, are read only to their first
MiB: rmdump's header text, the load's SE-mode line and a .gsd save of a Sarnex
recording, on files of gigabytes (sparse, taking no room) and of millions of
empty lines. rmdump runs with its data memory capped far below what a whole
read of such a file takes, so a read to the end fails the test at once (not
in a sanitizer build, where the text read is checked all the same)."""
import json
import os
import subprocess

import numpy as np
import pytest

import data_camera_fixtures as fx
import data_gsd as gsd
from rmcalc_runner import data_cap

pytestmark = pytest.mark.skipif(fx.rmdump_path() is None, reason="rmdump not built")

BOUND = 1 << 20  # the bytes of a header text that are read
HUGE = 2 << 30  # a header padded to 2 GiB
CAP = 1 << 30  # rmdump's data memory


def capped_rmdump(tmp_path, *args):
    env = dict(os.environ, QUORIVANTEL_ROOT=str(tmp_path / "root"),
               XDG_CONFIG_HOME=str(tmp_path / "config"))
    p = subprocess.run([str(fx.rmdump_path()), *map(str, args)], capture_output=True, env=env,
                       timeout=300, preexec_fn=data_cap(CAP))
    text = p.stdout.decode("latin-1")
    assert text.strip(), p.stderr.decode("latin-1")
    return p.returncode, json.loads(text)


def pad(path, filler):
    """Pads the file: with zeros to HUGE (a hole), or with `filler` bytes."""
    with open(path, "r+b") as f:
        if filler is None:
            f.truncate(HUGE)
        else:
            f.seek(0, os.SEEK_END)
            f.write(filler)


def sarnex(tmp_path):
    rsh, _, _ = fx.single_recording(tmp_path, np.random.default_rng(3), files=1,
                                    keys=("sample_mode=DIF", "average=2", "cmnt=padded"))
    return rsh


def gsd_pair(tmp_path):
    path = tmp_path / "m.gsd"
    frames = np.arange(3 * 4 * 6, dtype=np.int16).reshape(3, 4, 6)
    gsd.write_gsd(path, gsd.make_geometry(6, 4, 3, seDelay=-1), {}, gsd.default_info(endFrame=2),
                  np.zeros((4, 6), np.int16), frames, gsh_path=str(tmp_path / "m.gsh"))
    gsd.write_gsh(tmp_path / "m.gsh", ["Falvora Version 16.04.20", "DataName = m",
                                       "--- Original Header ---",
                                       "SE mode ON: open=2, total=5, delay=7"])
    return path, tmp_path / "m.gsh"


def expected_lines(head, filler):
    """The lines of the first BOUND bytes of `head` padded as `pad` pads it."""
    rest = BOUND - len(head)
    cut = head + (b"\0" * rest if filler is None else filler[:rest])
    lines = [line.rstrip(b"\r") for line in cut.split(b"\n")]
    if lines[-1] == b"":
        lines.pop()
    return [line.decode("latin-1") for line in lines]


FILLERS = [pytest.param(None, id="zeros-to-2GiB"),
           pytest.param(b"\n" * (48 << 20), id="48MB-of-empty-lines")]


def test_sarnex_header_text_and_its_gsd_save_end_at_the_bound(tmp_path):
    # Padding after the file list (empty lines there would be listed files).
    filler = None
    rsh = sarnex(tmp_path)
    head = rsh.read_bytes()
    pad(rsh, filler)
    out = tmp_path / "saved.gsd"
    rc, data = capped_rmdump(tmp_path, "--save-gsd", out, rsh)
    assert rc == 0, data["messages"]
    assert data["headerText"] == expected_lines(head, filler)
    # The saved .gsh carries that text as its original header, and no more.
    gsh = out.with_suffix(".gsh").read_bytes()
    assert len(gsh) < BOUND + 4096
    original = gsh.split(b"--- Original Header ---\r\n", 1)[1]
    assert original == b"".join(line.encode("latin-1") + b"\r\n"
                                for line in expected_lines(head, filler))


@pytest.mark.parametrize("filler", FILLERS)
def test_the_gsh_beside_a_gsd_is_read_to_the_bound(tmp_path, filler):
    path, gsh = gsd_pair(tmp_path)
    head = gsh.read_bytes()
    pad(gsh, filler)
    rc, data = capped_rmdump(tmp_path, path)
    assert rc == 0, data["messages"]
    assert data["headerText"] == expected_lines(head, filler)
    # The load took its SE mode from the line within the bound.
    g = data["geometry"]
    assert (g["seOpen"], g["seTotal"], g["seDelay"]) == (2, 5, 7)
