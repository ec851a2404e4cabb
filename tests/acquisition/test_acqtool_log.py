"""The operation log of a setup change (acqtool log): the entries the
Acquisition page writes when its edits lose focus, in the sequence commands'
spelling, between the log's start and end lines."""
import json
import subprocess

import pytest

from tool_runner import tool_path


def log(tmp_path, *edits):
    path = tmp_path / "op.log"
    res = subprocess.run([str(tool_path("acqtool")), "log", str(path), *edits], capture_output=True, text=True)
    return res, path


def test_entries_of_a_setup_change(tmp_path):
    res, path = log(tmp_path, "sampling=2.5", "sampling=abc", "page_num=4", "average=3x", "ch1_duration=0.55",
                    "ds3=2", "data_header=HDR", "data_nextno=12", "frameNum=1024", "se_mode=8,12,1", "se_mode=off")
    assert res.returncode == 0, res.stderr + res.stdout
    entries = json.loads(res.stdout)["entries"]
    assert entries == ["##acqtool Log Start...;", "sampling = 2.5;", "page_num = 4;", "ch1_duration = 0.6;",
                       "ds3 = 2.0;", "data_header = HDR;", "data_nextno = 12;", "frameNum = 1024;",
                       "SE_mode = 8, 12, 1;", "SE_mode =0, 0, 1;", "## Log End;"]
    assert path.read_bytes().count(b";\r\n") == len(entries)


@pytest.mark.parametrize("earlier", [None, b"##Falvora Log Start...;\r\n"], ids=["no log", "a log"])
@pytest.mark.parametrize("edits", [["nonsense=1"], ["sampling=2.5", "nonsense=1"]], ids=["alone", "after one"])
def test_an_unknown_edit_is_a_usage_error_that_writes_nothing(tmp_path, earlier, edits):
    path = tmp_path / "op.log"
    if earlier is not None:
        path.write_bytes(earlier)
    res, _ = log(tmp_path, *edits)
    assert res.returncode == 2
    assert (path.read_bytes() if path.exists() else None) == earlier
