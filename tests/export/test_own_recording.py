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


def test_a_made_measurements_export_under_its_own_name_is_written_every_time(tmp_path):
    """A rotated copy's path is a name made up for it ("rec_RotateRight90.tif",
    no folder), never read: exporting the copy under that name into the
    working folder is written on the first run and again on the second,
    where the made-up name now names the first run's export."""
    recording(tmp_path)
    out = tmp_path / "rec_RotateRight90.tif"
    for run in range(2):
        rc, result, text, err = rr.rmcalc(tmp_path, "--range", "0,3", "rec.tif", "-", "rotate", "then",
                                          "export-tiff-gray16", "file=rec_RotateRight90.tif", cwd=tmp_path)
        assert rc == 0, f"run {run}: {text}{err}"
        assert result["steps"][1]["result"] == "done", text
        assert result["steps"][1]["files"] == ["rec_RotateRight90.tif"]
        # The background page and the four frames of the range.
        assert tifffile.imread(out).shape[0] == 5
        out.write_bytes(b"an older export")


def second_recording(folder):
    """Another 16-bit TIFF recording of rec.tif's size."""
    path = folder / "ctrl.tif"
    tifffile.imwrite(path, np.full((5, 6, 8), 700, dtype=np.uint16))
    return path


# Every way rmcalc writes a file the user names, given the second recording a
# step read (add-sub-data data2=): (what, arguments after IN OUT, the files
# the refusal names).
SECOND_INPUT_CASES = [
    ("a later export step", ["-", "add-sub-data", "data2=ctrl.tif", "then", "export-simple-csv",
                             "file=ctrl.tif"]),
    ("a CSV output", ["-", "add-sub-data", "data2=ctrl.tif", "then", "export-wave-csv", "csv=ctrl.tif"]),
    ("the history file", ["--save-hst", "ctrl.tif", "rec.tif", "-", "add-sub-data", "data2=ctrl.tif"]),
]


@pytest.mark.parametrize("what, args", SECOND_INPUT_CASES, ids=[c[0] for c in SECOND_INPUT_CASES])
def test_no_output_replaces_a_second_input(tmp_path, what, args):
    recording(tmp_path)
    second_recording(tmp_path)
    before = {p.name: p.read_bytes() for p in tmp_path.iterdir() if p.is_file()}
    if args[0] != "--save-hst":
        args = ["rec.tif"] + args
    rc, result, text, err = rr.rmcalc(tmp_path, *args, cwd=tmp_path)
    assert rc == 1, text + err
    assert REFUSAL + "ctrl.tif" in result["messages"], text
    assert "ctrl.tif" not in result["files"]
    assert {p.name: p.read_bytes() for p in tmp_path.iterdir() if p.is_file() and p.name in before} == before


def test_a_save_never_replaces_a_read_only_recording(tmp_path):
    """OUT over IN is a Save; a read-only IN (as "save with read only mode"
    leaves a recording) fails as a file that cannot be written, and both
    files of the pair stay as they were."""
    recording(tmp_path)
    rc, result, text, err = rr.rmcalc(tmp_path, "rec.tif", "rec.gsd", "inverse", cwd=tmp_path)
    assert rc == 0, text + err
    for name in ("rec.gsd", "rec.gsh"):
        os.chmod(tmp_path / name, 0o444)
    files = lambda: {p.name: p.read_bytes() for p in tmp_path.iterdir() if p.is_file()}
    before = files()
    rc, result, text, err = rr.rmcalc(tmp_path, "rec.gsd", "rec.gsd", "inverse", cwd=tmp_path)
    assert rc == 1, text + err
    assert result["saveResult"] == 0
    assert files() == before
    assert all(not (tmp_path / n).stat().st_mode & 0o222 for n in ("rec.gsd", "rec.gsh"))
