"""Where rmcalc writes an exported file (export-wave-csv csv=TARGET): never
over a file of the recording it read, whichever of the recording's files is
named; never over a read-only file; a replaced file keeps its mode; a link
stays a link and its file is written; a device or a FIFO is written into,
never replaced; every name the file system allows is written; and a write
that fails leaves the earlier file as it was, with nothing else beside it."""
import os
import pathlib
import resource
import stat
import subprocess

import numpy as np
import pytest

import data_camera_fixtures as cam
import rmcalc_runner as rr

REFUSAL = "Error[VIEW 0188]: The export file is the measurement's own data file! Nothing is written.\n"
CANNOT = "Error[RM 0270]: CSV File can not create! "


def sarnex(folder):
    rsh, _, _ = cam.single_recording(folder, np.random.default_rng(5), files=2)
    return rsh


def gsd(folder):
    frames = np.random.default_rng(6).integers(-500, 500, size=(6, 8, 10), dtype=np.int16)
    return rr.write_measurement(folder / "rec.gsd", np.full((8, 10), 1000, np.int16), frames)


def ziziruze(folder):
    rng = np.random.default_rng(7)
    frm = folder / "recS.FRM"
    cam.write_zz(frm, cam.zz_headers(4), rng.integers(0, 255, (4, 128, 128)))
    cam.write_zz(folder / "recI.FRI", cam.zz_headers(1), rng.integers(0, 255, (1, 128, 128)))
    return frm


def avi(folder):
    film = folder / "film.avi"
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc=size=32x24:rate=25", "-frames:v", "4", "-c:v", "rawvideo",
                    "-pix_fmt", "gray", str(film)], check=True)
    (folder / "film.axt").write_text("film\n")
    return film


RECORDINGS = {"sarnex": sarnex, "gsd": gsd, "ziziruze": ziziruze, "avi": avi}


def plain(folder, name):
    path = folder / name
    path.write_bytes(b"an earlier export\n")
    return path


def read_only(folder):
    path = plain(folder, "ro.csv")
    path.chmod(0o444)
    return path


def private(folder):
    path = plain(folder, "private.csv")
    path.chmod(0o600)
    return path


def link(folder):
    plain(folder, "real.csv")
    os.symlink("real.csv", folder / "link.csv")
    return folder / "link.csv"


def dangling_link(folder):
    os.symlink("made.csv", folder / "link.csv")
    return folder / "link.csv"


def device(folder):
    if os.geteuid() != 0:
        pytest.skip("making a device node needs root")
    path = folder / "null"
    os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
    return path


def fifo(folder):
    path = folder / "pipe"
    os.mkfifo(path)
    return path


def long_name(folder):
    return folder / ("w" * 246 + ".csv")



# (name, recording kind, how the target is made (the target; a plain string
# names one of the recording's files), what comes out, what the target holds
# after: "same" (untouched), "csv" (the export), "discarded")
CASES = [
    ("sarnex data file", "sarnex", "rec001.rsd", "refused", "same"),
    ("sarnex reference file", "sarnex", "rec.rsm", "refused", "same"),
    ("sarnex header", "sarnex", "rec.rsh", "refused", "same"),
    ("gsd data file", "gsd", "rec.gsd", "refused", "same"),
    ("gsd header text", "gsd", "rec.gsh", "refused", "same"),
    ("ziziruze reference file", "ziziruze", "recI.FRI", "refused", "same"),
    ("avi information file", "avi", "film.axt", "refused", "same"),
    ("read-only file", "gsd", read_only, "cannot", "same"),
    ("private file", "gsd", private, "written", "csv"),
    ("link", "gsd", link, "written", "csv"),
    ("dangling link", "gsd", dangling_link, "written", "csv"),
    ("character device", "gsd", device, "written", "discarded"),
    ("fifo with a reader", "gsd", fifo, "written", "csv"),
    ("fifo without a reader", "gsd", fifo, "cannot", "same"),
    ("name of 250 bytes", "gsd", long_name, "written", "csv"),
]


def listing(folder):
    return sorted(p.name for p in folder.iterdir() if p.name not in ("quorivantel", "root", "config"))


@pytest.mark.parametrize("name, kind, make, outcome, after", CASES, ids=[c[0] for c in CASES])
def test_export_target(tmp_path, name, kind, make, outcome, after):
    rec = RECORDINGS[kind](tmp_path)
    # The export as it is written into a new plain file.
    rc, result, text, err = rr.rmcalc(tmp_path, rec, "-", "export-wave-csv", f"csv={tmp_path / 'expected.csv'}")
    assert rc == 0 and result["steps"][0]["result"] == "done", text + err
    expected = (tmp_path / "expected.csv").read_bytes()
    (tmp_path / "expected.csv").unlink()

    target = tmp_path / make if isinstance(make, str) else make(tmp_path)
    before = os.stat(target).st_mode if os.path.exists(target) else None
    was_link = os.path.islink(target)
    old = target.read_bytes() if before is not None and stat.S_ISREG(before) else None
    files = listing(tmp_path)

    reader = None
    got = bytearray()
    if name == "fifo with a reader":
        # The reader is there before the export starts; the export (a few
        # kilobytes) fits into the pipe and is read once rmcalc has ended.
        reader = os.open(target, os.O_RDONLY | os.O_NONBLOCK)
    rc, result, text, err = rr.rmcalc(tmp_path, rec, "-", "export-wave-csv", f"csv={target}")
    if reader is not None:
        try:
            while chunk := os.read(reader, 65536):
                got.extend(chunk)
        except BlockingIOError:
            pass
        os.close(reader)
    step = result["steps"][0]
    if outcome == "refused":
        assert (rc, step["result"]) == (1, "refused"), text + err
        assert step["messages"] == [REFUSAL + str(target)]
    elif outcome == "cannot":
        assert (rc, step["result"]) == (1, "failed"), text + err
        assert step["messages"] == [CANNOT + str(target)]
    else:
        assert (rc, step["result"]) == (0, "done"), text + err

    # What the target is after: same kind, same mode, its bytes.
    assert os.path.islink(target) == was_link
    if before is not None:
        assert os.stat(target).st_mode == before
    if after == "same" and old is not None:
        assert target.read_bytes() == old
    if after == "csv":
        assert (bytes(got) if reader is not None else target.read_bytes()) == expected
    # Nothing beside it: no temporary file, no second file (a new target, or
    # the new file a dangling link names, is the one file more).
    made = {os.path.basename(os.path.realpath(target))} if after == "csv" else set()
    assert set(listing(tmp_path)) - set(files) <= made
    assert set(files) <= set(listing(tmp_path))


def test_a_failed_write_leaves_the_earlier_file_and_nothing_else(tmp_path):
    """The file system takes no more than 100 bytes of a file (the export is
    some hundred): the write fails and the earlier file is whole. SIGXFSZ
    stays at its default, as a shell leaves it: rmcalc is not ended by it."""
    rec = gsd(tmp_path)
    target = plain(tmp_path, "keep.csv")
    files = listing(tmp_path)

    def small_files():
        resource.setrlimit(resource.RLIMIT_FSIZE, (100, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))

    p = subprocess.run([str(rr.rmcalc_path().resolve()), str(rec), "-", "export-wave-csv",
                        f"csv={target}"], capture_output=True, env=rr.tool_env(tmp_path),
                       timeout=300, preexec_fn=small_files)
    assert p.returncode == 1, p.stdout
    assert target.read_bytes() == b"an earlier export\n"
    assert listing(tmp_path) == files
