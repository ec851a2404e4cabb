"""rmcalc's writes meet the recordings another program of the user holds (the
recording peer, tests/platform/peer): a held file is refused with a message
that names the holder, whatever replaced it since it was opened, and to a
save of the recording onto itself too; where the list of open recordings
cannot be used, an existing file is refused with a message that says why
and a new file is written; lists of processes that are gone, of names that
name no process and of gigabytes are left out (and removed) without being
read whole; a holder whose list has gone writes it again."""
import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

import rmcalc_runner as rr

HELD = "Error[VIEW 0189]: The file is a recording open in recording_peer (process {pid})! Nothing is written.\n"
UNKNOWN = "Error[VIEW 0190]: The recordings open in the other programs cannot be known ({why})! Nothing is written.\n"
CANNOT_TELL = "Error[VIEW 0191]"


def measurement(folder, name, value=0):
    frames = (np.arange(4 * 6 * 8, dtype=np.int16).reshape(4, 6, 8) + value) % 700
    return rr.write_measurement(folder / name, np.full((6, 8), 1000, np.int16), frames)


def runtime(folder):
    return pathlib.Path(folder) / "quorivantel"


def publications(folder):
    return runtime(folder) / "recordings"


def user_files(folder):
    """Every file of the folder but the run's own (runtime, data root, profile)."""
    return {p.name: p.read_bytes() for p in pathlib.Path(folder).iterdir()
            if p.is_file() and not p.is_symlink()}


class Peer:
    """The recording peer holding `files` for every program of the user."""

    def __init__(self, folder, *files):
        exe = pathlib.Path(os.environ.get("QV_BUILD_DIR", "build")) / "tests" / "recording_peer"
        self.p = subprocess.Popen([str(exe.resolve()), str(files[0]), "all", *map(str, files[1:])],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env=rr.tool_env(folder))
        assert self.p.stdout.readline() == b"ready\n"
        self.pid = self.p.pid

    def write(self, path):
        """The peer writes `path` through the one writer (its checks run there)."""
        self.p.stdin.write(f"write {path}\n".encode())
        self.p.stdin.flush()
        return self.p.stdout.readline().decode().strip()

    def release(self):
        """Ends the peer; its standard error."""
        if self.p.poll() is None:
            self.p.stdin.close()
        err = self.p.stderr.read().decode("latin-1")
        self.p.wait(timeout=60)
        return err


@pytest.fixture
def peer_of(tmp_path):
    peers = []

    def start(*files):
        peers.append(Peer(tmp_path, *files))
        return peers[-1]

    yield start
    for p in peers:
        p.release()


def export_onto(folder, base, target, **kw):
    return rr.rmcalc(folder, base, "-", "export-wave-csv", f"csv={target}", **kw)


# (what, rmcalc's arguments from IN on ({held}: the held .gsd, {base}: another
# recording), the file the refusal names)
HELD_CASES = [
    ("an export onto its data file", ["{base}", "-", "export-wave-csv", "csv={held}"], "heart.gsd"),
    ("an export onto its header", ["{base}", "-", "export-wave-csv", "csv={header}"], "heart.gsh"),
    ("a save of the recording onto itself", ["{held}", "{held}", "inverse"], "heart.gsd"),
]


@pytest.mark.parametrize("what, args, named", HELD_CASES, ids=[c[0] for c in HELD_CASES])
@pytest.mark.parametrize("replaced", [False, True], ids=["as opened", "replaced since"])
def test_a_file_another_program_holds_is_refused_naming_that_program(tmp_path, peer_of, what, args, named,
                                                                     replaced):
    held = measurement(tmp_path, "heart.gsd")
    base = measurement(tmp_path, "base.gsd", 7)
    peer = peer_of(held, tmp_path / "heart.gsh")
    if replaced:
        # Another program has replaced both files since the holder opened
        # them (the replaced files are kept, so that no new file gets the
        # identity of one of them).
        (tmp_path / "kept").mkdir()
        for name in ("heart.gsd", "heart.gsh"):
            os.link(tmp_path / name, tmp_path / "kept" / name)
            shutil.copy(tmp_path / name, tmp_path / "copy")
            os.replace(tmp_path / "copy", tmp_path / name)
    before = user_files(tmp_path)
    words = [a.format(held=held, header=tmp_path / "heart.gsh", base=base) for a in args]
    rc, result, text, err = rr.rmcalc(tmp_path, *words)
    assert rc == 1, text + err
    assert HELD.format(pid=peer.pid) + str(tmp_path / named) in result["messages"], text
    assert user_files(tmp_path) == before

    # Once the holder has ended, the same run writes its file.
    peer.release()
    rc, result, text, err = rr.rmcalc(tmp_path, *words)
    assert rc == 0, text + err
    assert user_files(tmp_path) != before


def break_runtime_mode(mode):
    def make(folder):
        os.chmod(runtime(folder), mode)
        return f"the runtime folder {runtime(folder)} is open to other users (mode {mode:04o})"
    return make


def runtime_of_another_user(folder):
    if os.geteuid() != 0:
        pytest.skip("giving a folder to another user needs root")
    os.chown(runtime(folder), 65534, 65534)
    return f"the runtime folder {runtime(folder)} belongs to another user"


def recordings_a_file(folder):
    shutil.rmtree(publications(folder))
    publications(folder).write_text("")
    return f"{publications(folder)} is not a folder"


def recordings_a_dangling_link(folder):
    shutil.rmtree(publications(folder))
    os.symlink("gone", publications(folder))
    return f"{publications(folder)} is not a folder"


UNUSABLE = [
    ("runtime folder of mode 0755", break_runtime_mode(0o755)),
    ("runtime folder of mode 0711", break_runtime_mode(0o711)),
    ("runtime folder of another user", runtime_of_another_user),
    ("recordings a regular file", recordings_a_file),
    ("recordings a dangling link", recordings_a_dangling_link),
]


def mend_runtime(folder):
    rt = runtime(folder)
    if rt.exists():
        os.chown(rt, os.getuid(), os.getgid())
        os.chmod(rt, 0o700)


@pytest.mark.parametrize("what, spoil", UNUSABLE, ids=[c[0] for c in UNUSABLE])
def test_where_the_open_recordings_cannot_be_known_an_existing_file_is_refused(tmp_path, peer_of, what, spoil):
    held = measurement(tmp_path, "heart.gsd")
    base = measurement(tmp_path, "base.gsd", 7)
    peer_of(held, tmp_path / "heart.gsh")
    why = spoil(tmp_path)
    try:
        before = user_files(tmp_path)
        rc, result, text, err = export_onto(tmp_path, base, held)
        assert rc == 1, text + err
        assert result["steps"][0]["result"] == "refused", text
        assert result["steps"][0]["messages"] == [UNKNOWN.format(why=why) + str(held)]
        assert user_files(tmp_path) == before
        # rmcalc holds base.gsd and cannot make it known: it says so once.
        assert sum(m.startswith(CANNOT_TELL) for m in result["messages"]) == 1, text
        assert why in next(m for m in result["messages"] if m.startswith(CANNOT_TELL))

        # A new file is no one's recording.
        rc, result, text, err = export_onto(tmp_path, base, tmp_path / "new.csv")
        assert rc == 0, text + err
        assert (tmp_path / "new.csv").stat().st_size > 0
    finally:
        mend_runtime(tmp_path)


def test_a_holder_that_cannot_make_its_files_known_says_so_once(tmp_path):
    held = measurement(tmp_path, "heart.gsd")
    (tmp_path / "other.csv").write_text("an earlier export\n")
    rc, result, text, err = export_onto(tmp_path, held, tmp_path / "first.csv")  # the runtime folder is made
    assert rc == 0, text + err
    why = break_runtime_mode(0o755)(tmp_path)
    try:
        peer = Peer(tmp_path, held)
        assert [peer.write(tmp_path / "other.csv") for _ in range(2)] == ["refused", "refused"]
        assert peer.write(tmp_path / "new.csv") == "written"
        err = peer.release()
        assert err.count(CANNOT_TELL) == 1, err
        assert why in err
        assert err.count(UNKNOWN.format(why=why) + str(tmp_path / "other.csv")) == 2, err
        assert (tmp_path / "other.csv").read_text() == "an earlier export\n"
    finally:
        mend_runtime(tmp_path)


def ended_pid():
    p = subprocess.Popen(["true"])
    p.wait()
    return str(p.pid)


# (what, the list's name, whether it is 2 GiB (a sparse file) or names the
# target's identity)
STALE = [
    ("a list of gigabytes of an ended process", ended_pid, "huge"),
    ("a list of gigabytes under the id of a live process started later", lambda: str(os.getpid()), "huge"),
    ("a name beyond the process id range", lambda: "4294967297", "target"),
    ("a name of two hundred digits", lambda: "9" * 200, "target"),
]


@pytest.mark.parametrize("what, name, content", STALE, ids=[c[0] for c in STALE])
def test_lists_of_no_live_holder_are_left_out_and_removed(tmp_path, what, name, content):
    base = measurement(tmp_path, "base.gsd")
    target = tmp_path / "target.csv"
    target.write_text("an earlier export\n")
    rt = runtime(tmp_path)
    rt.mkdir(mode=0o700)
    publications(tmp_path).mkdir(mode=0o700)
    stale = publications(tmp_path) / name()
    if content == "huge":
        with open(stale, "wb") as f:
            f.write(b"1\nF 1 1 /nothing\n")
            f.truncate(2 << 30)
    else:
        st = os.stat(target)
        stale.write_text(f"1\nP impostor\nF {st.st_dev} {st.st_ino} {target}\n")
    # The check reads no list whole: a run that could not take 2 GiB writes.
    rc, result, text, err = export_onto(tmp_path, base, target, data_limit=512 << 20)
    assert rc == 0, text + err
    assert target.read_text() != "an earlier export\n"
    assert not os.path.lexists(stale)


@pytest.mark.parametrize("spoil", ["removed", "overwritten"])
def test_a_holder_writes_its_list_again_once_it_has_gone(tmp_path, peer_of, spoil):
    held = measurement(tmp_path, "heart.gsd")
    base = measurement(tmp_path, "base.gsd", 7)
    peer = peer_of(held)
    own = publications(tmp_path) / str(peer.pid)
    assert own.exists()
    if spoil == "removed":
        own.unlink()
    else:
        with open(own, "r+b") as f:
            f.truncate(0)
            f.write(b"0\n")
    # The holder's next check (here a write of its own) writes its list again.
    assert peer.write(tmp_path / "new.csv") == "written"
    before = user_files(tmp_path)
    rc, result, text, err = export_onto(tmp_path, base, held)
    assert rc == 1, text + err
    assert result["steps"][0]["messages"] == [HELD.format(pid=peer.pid) + str(held)]
    assert user_files(tmp_path) == before
