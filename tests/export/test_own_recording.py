"""rmcalc's exports never write over the recording they export: a step whose
output file is IN, by its default name or given, directly or through a link,
is refused with its message and IN stays byte for byte as it was."""
import os

import numpy as np
import pytest
import tifffile

import rmcalc_runner as rr

REFUSAL = "Error[VIEW 0188]: The export file is the measurement's own data file! Nothing is written.\n"


def recording(folder):
    """A 16-bit TIFF recording: a background page and four frames."""
    path = folder / "rec.tif"
    pages = np.arange(5 * 6 * 8, dtype=np.uint16).reshape(5, 6, 8) + 1000
    tifffile.imwrite(path, pages)
    return path


# (operation, its output parameter, the file given: None for the default
# name, "IN" for the recording's own path, else a link to the recording)
CASES = [
    ("export-tiff", "file", None),
    ("export-tiff-gray16", "file", None),
    ("export-tiff-gray16", "file", "IN"),
    ("export-simple-binary", "file", "IN"),
    ("export-simple-ascii", "file", "link.dna"),
    ("export-simple-csv", "file", "IN"),
    ("export-avi", "avi", "film.avi"),
    ("export-wave-csv", "csv", "IN"),
    ("export-image-csv", "csv", "table.csv"),
    ("export-analog-csv", "csv", "IN"),
    ("export-bmp", "bmp", "pic.bmp"),
    ("canvas-image", "picture", "page.png"),
]


@pytest.mark.parametrize("op, param, given", CASES)
def test_an_export_step_refuses_its_own_recording(tmp_path, op, param, given):
    rec = recording(tmp_path)
    args = []
    if given == "IN":
        out = rec
        args.append(f"{param}={rec}")
    elif given:
        out = tmp_path / given
        os.symlink(rec, out)
        args.append(f"{param}={out}")
    else:
        out = rec
    before = {p.name: p.read_bytes() for p in tmp_path.iterdir()}
    rc, result, text, err = rr.rmcalc(tmp_path, rec, "-", op, *args)
    assert rc != 0, text + err
    step = result["steps"][0]
    assert step["result"] == "refused", text
    assert step["messages"] == [REFUSAL + str(out)]
    assert step["files"] == []
    assert {p.name: p.read_bytes() for p in tmp_path.iterdir() if p.name in before} == before
    assert os.path.islink(out) == (given not in (None, "IN"))


def test_another_file_of_the_same_name_elsewhere_is_written(tmp_path):
    rec = recording(tmp_path)
    other = tmp_path / "other"
    other.mkdir()
    out = other / "rec.tif"
    out.write_bytes(b"an older export")
    rc, result, text, err = rr.rmcalc(tmp_path, rec, "-", "export-tiff-gray16", f"file={out}")
    assert rc == 0, text + err
    assert result["steps"][0]["files"] == [str(out)]
    assert tifffile.imread(out).shape[0] == 5
