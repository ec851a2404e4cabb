"""acqtool words fpga writes the simulated camera's configuration files into a
temporary folder of its own (a new name, mode 0700), never into a folder of a
fixed name in the temporary folder, which another process can make first or
link elsewhere; the folder is gone when the tool ends."""
import json
import os
import subprocess

from tool_runner import tool_path


def test_the_configuration_files_go_into_a_folder_of_the_runs_own(tmp_path):
    tmp = tmp_path / "tmp"
    tmp.mkdir()
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (elsewhere / "kept.txt").write_text("a file of someone else's folder\n")
    env = dict(os.environ, TMPDIR=str(tmp), XDG_RUNTIME_DIR=str(tmp_path))
    # The shell becomes the tool (exec), so the tool's pid, and with it the
    # name a fixed-name folder would take, is known before the tool starts.
    p = subprocess.Popen(["/bin/sh", "-c", 'read go; exec "$0" words fpga', str(tool_path("acqtool"))],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         env=env)
    planted = tmp / f"acqtool-fpga-{p.pid}"
    os.symlink(elsewhere, planted)
    out, err = p.communicate(b"go\n", timeout=120)
    assert p.returncode == 0, err.decode("latin-1")
    result = json.loads(out)
    # Both configuration files were found and sent whole (600 bytes each:
    # 256 + 256 + 88 per transfer of a file).
    assert result["result"] == 0, result
    assert result["transfers"].count(88) == 2, result["transfers"]
    # Nothing written through the planted link, nothing of the run left.
    assert sorted(os.listdir(elsewhere)) == ["kept.txt"]
    assert sorted(os.listdir(tmp)) == [planted.name]
