"""rmcalc names a measurement as Falvora does: a TIFF, a .gsd or a movie
opened alone is shown under its file title, and the map CSVs that begin with
the display name begin with it. Only the shared sections are rmcalc's own, so
a section of that name held by another program (Falvora keeping the same
recording open) and a second rmcalc beside it change nothing."""
import fcntl
import os
import pathlib
import subprocess

import numpy as np
import pytest
import tifffile

import data_gsd
from rmcalc_runner import rmcalc, rmcalc_path, tool_env

W, H, F = 16, 12, 12


def frames():
    k = np.arange(F)[:, None, None]
    x = np.arange(W)[None, None, :]
    return np.broadcast_to(np.where(k >= 2 + x // 4, 600, 0), (F, H, W)).astype(np.int16)


def write_tiff(folder):
    path = folder / "isoV.tif"
    pages = np.concatenate([np.full((1, H, W), 1000, np.uint16),
                            (1000 + frames()).astype(np.uint16)])
    tifffile.imwrite(str(path), pages)
    return path


def write_gsd(folder):
    path = folder / "heart.gsd"
    g = data_gsd.make_geometry(W, H, F)
    # The display name stored in the file is not the one shown.
    info = data_gsd.default_info(displayName="stored name", startFrame=0, endFrame=F - 1)
    data_gsd.write_gsd(str(path), g, {}, info, np.full((H, W), 900, np.int16), frames(),
                       gsh_path=str(folder / "heart.gsh"))
    data_gsd.write_gsh(folder / "heart.gsh", ["Falvora Version 16.04.20"])
    return path


def write_avi(folder):
    path = folder / "movie1.avi"
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc=size={W * 2}x{H * 2}:rate=25", "-frames:v", "10", "-c:v", "rawvideo",
                    "-pix_fmt", "gray", str(path)], check=True)
    return path


RECORDINGS = [("tiff", write_tiff, "isoV"), ("gsd", write_gsd, "heart"),
              ("avi", write_avi, "movie1")]


def held_section(folder, name):
    """A section of `name` as a live Falvora of this user holds it (its lock
    taken); returns what to release."""
    prefix = f"qv-{os.getuid()}-{os.environ['QV_SHM_NAMESPACE']}-"
    section = pathlib.Path("/dev/shm") / (prefix + name)
    section.write_bytes(b"\0" * 64)
    locks = folder / "quorivantel" / "shm"
    locks.mkdir(parents=True, exist_ok=True)
    for f in (locks.parent, locks):
        f.chmod(0o700)
    lock = locks / (prefix + name + ".lock")
    lock.write_bytes(b"")
    held = open(lock, "rb")
    fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
    return section, lock, held


@pytest.mark.parametrize("kind,write,title", RECORDINGS, ids=[r[0] for r in RECORDINGS])
def test_the_map_csv_begins_with_the_name_falvora_shows(tmp_path, kind, write, title):
    tmp_path.chmod(0o700)
    path = write(tmp_path)
    # Falvora's own section of the same name stays untouched and in use.
    section, lock, held = held_section(tmp_path, title)
    try:
        csv = tmp_path / "act.csv"
        code, out, _, err = rmcalc(tmp_path, path, "-", "activation-map", f"csv={csv}")
        assert code == 0, err
        assert csv.read_bytes().split(b"\r\n")[0].split(b"\n")[0] == title.encode()
        assert section.read_bytes() == b"\0" * 64
    finally:
        held.close()
        section.unlink(missing_ok=True)
        lock.unlink(missing_ok=True)


def test_two_runs_side_by_side_keep_their_own_sections(tmp_path):
    tmp_path.chmod(0o700)
    path = write_tiff(tmp_path)
    runs = [subprocess.Popen([str(rmcalc_path()), str(path), "-", "activation-map",
                              f"csv={tmp_path / f'act{i}.csv'}"], env=tool_env(tmp_path),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE) for i in range(2)]
    for p in runs:
        _, err = p.communicate(timeout=300)
        assert p.returncode == 0, err
    for i in range(2):
        assert (tmp_path / f"act{i}.csv").read_bytes().startswith(b"isoV\r\n")
    # Nothing of theirs is left behind.
    prefix = f"qv-{os.getuid()}-{os.environ['QV_SHM_NAMESPACE']}-"
    assert not [f for f in os.listdir("/dev/shm") if f.startswith(prefix + "rmcalc")]
