"""Every program and tool, when it starts, removes the shared sections of its
user whose owner died (no process holds the section's lock file any more),
and leaves alone those whose owner still runs."""
import fcntl
import os
import pathlib
import subprocess

import pytest

BUILD = pathlib.Path(os.environ.get("QV_BUILD_DIR", "build"))

# (program, arguments, whether it runs until closed)
PROGRAMS = [
    ("Falvora", ["-nologo"], True),
    ("Glimsett", ["-ana", "-", "{root}"], True),
    ("Pexmora", ["-ana", "-", "{root}"], True),
    ("Tovrelle", ["-ana"], True),
    ("rmcalc", ["--list"], False),
    ("rmdump", [], False),
    ("acqtool", [], False),
]


def left_section(run, prefix, name, held):
    """A section and its lock file as an owner leaves them: the lock held
    while it runs (returned open), released when it died (None)."""
    section = pathlib.Path("/dev/shm") / (prefix + name)
    section.write_bytes(b"\0" * 64)
    lock = run / "quorivantel" / "shm" / (prefix + name + ".lock")
    for folder in (lock.parent.parent, lock.parent):  # private to the user, as the programs ask
        folder.mkdir(exist_ok=True)
        folder.chmod(0o700)
    lock.write_bytes(b"")
    if not held:
        return section, lock, None
    f = open(lock, "rb")
    fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
    return section, lock, f


@pytest.mark.parametrize("program,args,gui", PROGRAMS, ids=[p[0] for p in PROGRAMS])
def test_a_program_removes_at_start_the_sections_of_dead_runs(tmp_path, program, args, gui):
    run = tmp_path / "run"
    run.mkdir(mode=0o700)
    root = tmp_path / "root"
    root.mkdir()
    namespace = f"stale{os.getpid()}{program}"
    prefix = f"qv-{os.getuid()}-{namespace}-"
    dead_frames = left_section(run, prefix, "dead", held=False)
    dead_back = left_section(run, prefix, "deadback", held=False)
    live = left_section(run, prefix, "live", held=True)
    try:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QV_SHM_NAMESPACE=namespace,
                   XDG_RUNTIME_DIR=str(run), QUORIVANTEL_ROOT=str(root),
                   XDG_CONFIG_HOME=str(tmp_path / "config"), QV_AUTOCLOSE_MS="300")
        exe = BUILD / "bin" / program
        subprocess.run([str(exe), *[a.format(root=root) for a in args]], env=env,
                       capture_output=True, timeout=120)
        for section, lock, _ in (dead_frames, dead_back):
            assert not section.exists(), section
            assert not lock.exists(), lock
        assert live[0].exists() and live[1].exists(), "a running owner's section stays"
    finally:
        live[2].close()
        for section, lock, _ in (dead_frames, dead_back, live):
            for p in (section, lock):
                if p.exists():
                    p.unlink()
