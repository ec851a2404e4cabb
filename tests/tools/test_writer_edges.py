"""The one writer at its edges, through the tools as a user's shell starts
them (SIGXFSZ and SIGPIPE at their default dispositions):
- a write past the file size limit (RLIMIT_FSIZE) fails as any failed write,
  the program goes on, the earlier file stays and nothing is left beside it;
- a tool killed while it writes a large file leaves nothing beside the
  earlier files;
- an AVI above 1000 frames a second gets its rate into its header also where
  the target cannot be read back (a FIFO, a device);
- a loop of symbolic links is no target, and a .gsd written through a link
  has its .gsh beside the file the frames went into."""
import json
import os
import pathlib
import resource
import signal
import struct
import subprocess
import threading
import time

import numpy as np
import pytest

import rmcalc_runner as rr
from tool_runner import tool_path

CSV_CANNOT = "Error[RM 0270]: CSV File can not create! "
PICTURE_FAILED = "Error[DLG(APD) 0643]: Save image failed:\n"


def measurement(folder, name="rec.gsd", frames=40, seed=6):
    values = np.random.default_rng(seed).integers(-500, 500, size=(frames, 16, 20), dtype=np.int16)
    return rr.write_measurement(pathlib.Path(folder) / name, np.full((16, 20), 1000, np.int16), values)


def listing(folder):
    return sorted(p.name for p in pathlib.Path(folder).iterdir() if p.name not in ("quorivantel", "root", "config"))


def run(folder, argv, limit=None, timeout=300):
    """(exit code, stdout, stderr) of a tool started with the dispositions a
    shell gives (the file size limit only, where given)."""
    def small_files():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))

    p = subprocess.run([str(a) for a in argv], capture_output=True, env=rr.tool_env(folder), timeout=timeout,
                       preexec_fn=small_files if limit else None)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def rmcalc_argv(*args):
    return [rr.rmcalc_path().resolve(), *args]


# ---- the file size limit ---------------------------------------------------

def csv_export(folder, target):
    return rmcalc_argv(measurement(folder, frames=2000), "-", "export-wave-csv", f"csv={target}")


def apd_picture(folder, target):
    return rmcalc_argv(measurement(folder), "-", "apd-multi", f"csv={folder / 'apd.csv'}", f"picture={target}")


def fftool_window(folder, target):
    settings = folder / "window.json"
    settings.write_text(json.dumps({"type": 1, "n": 65536}))
    return [tool_path("fftool"), "window", settings, target]


# (name, the command, the target's name, the limit, exit code, what it says)
LIMIT_CASES = [
    ("rmcalc csv", csv_export, "keep.csv", 8192, 1, ("json", CSV_CANNOT + "{target}")),
    ("rmcalc picture", apd_picture, "keep.bmp", 16384, 1, ("json", PICTURE_FAILED + "1b - File too large")),
    ("fftool", fftool_window, "keep.bin", 4096, 2, ("stderr", "fftool: cannot write {target}\n")),
]


@pytest.mark.parametrize("name, command, target_name, limit, code, says", LIMIT_CASES,
                         ids=[c[0] for c in LIMIT_CASES])
def test_a_write_past_the_file_size_limit_fails_and_the_program_goes_on(tmp_path, name, command,
                                                                        target_name, limit, code, says):
    target = tmp_path / target_name
    target.write_bytes(b"an earlier file\n")
    argv = command(tmp_path, target)
    files = listing(tmp_path)

    rc, out, err = run(tmp_path, argv, limit=limit)
    assert rc != -signal.SIGXFSZ, "ended by SIGXFSZ"
    assert rc == code, out + err
    where, text = says
    if where == "json":
        assert text.format(target=target) in json.loads(out)["steps"][0]["messages"], out
    else:
        assert err.endswith(text.format(target=target)), err
    assert target.read_bytes() == b"an earlier file\n"
    left = [n for n in listing(tmp_path) if n not in files and n != "apd.csv"]
    assert left == []


# ---- a write that is killed ------------------------------------------------

def unnamed_files_made_in(folder):
    try:
        fd = os.open(folder, os.O_TMPFILE | os.O_WRONLY, 0o600)
    except OSError:
        return False
    os.close(fd)
    return True


def test_a_killed_write_leaves_nothing_beside_the_earlier_files(tmp_path):
    """rmcalc saves a measurement of some 200 MB over an earlier .gsd pair and
    is killed (SIGKILL) while its output file is open: the earlier pair is
    as it was and no other file is left in the folder."""
    if not unnamed_files_made_in(tmp_path):
        pytest.skip("the file system makes no unnamed files")
    rec = measurement(tmp_path, frames=6)
    out = tmp_path / "out.gsd"
    out.write_bytes(b"earlier data")
    out.with_suffix(".gsh").write_bytes(b"earlier header")
    files = listing(tmp_path)
    p = subprocess.Popen([str(a) for a in rmcalc_argv("--max-mem", "2048", rec, out, "change-size-time",
                                                      "width=1024", "height=1024", "frames=100")],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=rr.tool_env(tmp_path))
    fds = pathlib.Path(f"/proc/{p.pid}/fd")
    caught = None
    deadline = time.monotonic() + 120
    while caught is None and p.poll() is None and time.monotonic() < deadline:
        # A file the writer has open in the target's folder that is none of
        # the folder's files: the output on its way.
        for fd in list(fds.iterdir()) if fds.exists() else []:
            try:
                link = os.readlink(fd)
            except OSError:
                continue
            if os.path.dirname(link) == str(tmp_path) and os.path.basename(link).split(" ")[0] not in files:
                caught = link
                break
    os.kill(p.pid, signal.SIGKILL)
    p.wait()
    assert caught is not None, "the write was not seen"
    assert listing(tmp_path) == files, caught
    assert out.read_bytes() == b"earlier data"
    assert out.with_suffix(".gsh").read_bytes() == b"earlier header"


# ---- an AVI above 1000 frames a second -------------------------------------

def avi_rate(movie):
    """(microseconds per frame, stream scale, stream rate) of an AVI's header."""
    head = bytes(movie[:65536])
    assert head[:4] == b"RIFF" and head[8:12] == b"AVI ", head[:16]
    avih, strh = head.find(b"avih"), head.find(b"strh")
    assert avih > 0 and strh > 0
    (per_frame,) = struct.unpack_from("<I", head, avih + 8)
    scale, rate = struct.unpack_from("<II", head, strh + 8 + 20)
    return per_frame, scale, rate


class FifoReader:
    """Reads a FIFO from before the writer opens it until the writer is gone."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.bytes = bytearray()
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while not self.done.is_set():
            try:
                chunk = os.read(self.fd, 1 << 16)
            except BlockingIOError:
                time.sleep(0.002)
                continue
            if chunk:
                self.bytes.extend(chunk)
            else:
                time.sleep(0.002)

    def finish(self):
        self.done.set()
        self.thread.join()
        try:
            while chunk := os.read(self.fd, 1 << 16):
                self.bytes.extend(chunk)
        except BlockingIOError:
            pass
        os.close(self.fd)
        return bytes(self.bytes)


@pytest.mark.parametrize("kind", ["regular file", "fifo with a reader", "/dev/null"])
def test_an_avi_above_a_thousand_frames_a_second_has_its_rate(tmp_path, kind):
    rec = measurement(tmp_path, frames=12)
    if kind == "regular file":
        target = tmp_path / "fast.avi"
    elif kind == "fifo with a reader":
        target = tmp_path / "pipe"
        os.mkfifo(target)
    else:
        target = pathlib.Path("/dev/null")
    reader = FifoReader(target) if kind == "fifo with a reader" else None
    try:
        rc, out, err = run(tmp_path, rmcalc_argv(rec, "-", "export-avi", "speed=2000", f"avi={target}"),
                           timeout=120)
    finally:
        got = reader.finish() if reader else None
    result = json.loads(out)
    assert (rc, result["steps"][0]["result"]) == (0, "done"), out + err
    assert result["steps"][0]["messages"] == [], out
    if kind == "regular file":
        got = target.read_bytes()
    if got is not None:
        assert avi_rate(got) == (500, 1, 2000)
        assert got.count(b"00dc") >= 12


# ---- links -----------------------------------------------------------------

@pytest.mark.parametrize("output", ["csv", "picture"])
def test_a_loop_of_links_is_no_target(tmp_path, output):
    """a.csv names b.csv and b.csv names a.csv (a.bmp, b.bmp): the write fails
    (ELOOP) and both stay links."""
    ext = ".csv" if output == "csv" else ".bmp"
    os.symlink("b" + ext, tmp_path / ("a" + ext))
    os.symlink("a" + ext, tmp_path / ("b" + ext))
    target = tmp_path / ("a" + ext)
    argv = csv_export(tmp_path, target) if output == "csv" else apd_picture(tmp_path, target)
    files = listing(tmp_path)
    rc, out, err = run(tmp_path, argv)
    assert rc == 1, out + err
    messages = json.loads(out)["steps"][0]["messages"]
    if output == "csv":
        assert messages == [CSV_CANNOT + str(target)]
    else:
        assert messages == [PICTURE_FAILED + "28 - Too many levels of symbolic links"]
    assert (os.readlink(target), os.readlink(tmp_path / ("b" + ext))) == ("b" + ext, "a" + ext)
    assert [n for n in listing(tmp_path) if n not in files and n != "apd.csv"] == []


@pytest.mark.parametrize("linked", ["the input", "another pair"])
def test_a_gsd_saved_through_a_link_has_its_header_beside_its_frames(tmp_path, linked):
    """o.gsd is a link to base.gsd (the measurement read, or another pair):
    the frames and the header text both go to base's pair, and no o.gsh is
    made."""
    rec = measurement(tmp_path, "rec.gsd")
    base = rec if linked == "the input" else measurement(tmp_path, "base.gsd", seed=9)
    os.symlink(base.name, tmp_path / "o.gsd")
    rc, result, text, err = rr.rmcalc(tmp_path, rec, tmp_path / "o.gsd", "inverse")
    assert (rc, result["saveResult"]) == (0, 1), text + err
    assert os.path.islink(tmp_path / "o.gsd")
    assert not os.path.lexists(tmp_path / "o.gsh")
    # base's header is the one written with the frames: its history names
    # the step.
    header = base.with_suffix(".gsh").read_text(errors="replace").splitlines()
    assert header[header.index("--- Caluclation history ---") + 1] == "Inverse", header
