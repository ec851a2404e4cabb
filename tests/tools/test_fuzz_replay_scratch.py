"""The fuzz targets' replay drivers (tests/fuzz, linked with the replay main
in the normal build) remove their scratch folder ($TMPDIR/qv-fuzz-<pid>,
with its hole files of gigabytes) when they end: the suite runs them on
every run, and the folders they left filled the temporary folder."""
import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
TARGETS = ["recordings", "canvas", "history", "setup_files", "tables", "cmsg", "receivers",
           "local_socket", "viewers"]


def driver(name):
    return pathlib.Path(os.environ.get("QV_BUILD_DIR", "build")) / "tests" / f"fuzz_{name}"


@pytest.mark.parametrize("name", TARGETS)
def test_a_replay_leaves_no_scratch_folder(tmp_path, name):
    program = driver(name)
    if not program.exists():
        pytest.skip(f"{program} not built")
    # Two seed inputs and a regression input of the target padded to
    # gigabytes (a hole file in the scratch folder), else its first one.
    inputs = sorted((SOURCE / "tests" / "fuzz" / "corpus" / name).iterdir())[:2]
    regressions = SOURCE / "tests" / "fuzz" / "regressions" / name
    if regressions.is_dir():
        kept = sorted(p for p in regressions.iterdir() if p.suffix != ".gz")
        inputs += [p for p in kept if "padded" in p.name][:1] or kept[:1]
    temp = tmp_path / "temp"
    temp.mkdir()
    env = dict(os.environ, TMPDIR=str(temp), QT_QPA_PLATFORM="offscreen")
    p = subprocess.run([str(program), *map(str, inputs)], env=env, capture_output=True,
                       timeout=300)
    err = p.stderr.decode("latin-1")
    assert p.returncode == 0, err
    assert f"{len(inputs)} inputs replayed" in err
    assert sorted(x.name for x in temp.iterdir()) == []
