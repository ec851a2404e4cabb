"""The .hst history file against Python's struct "<iff256s", the history
states of a measurement read from a file, and the replays of a history file,
all through rmcalc."""
import struct

import numpy as np
import pytest

from rmcalc_runner import raw_frames, rmcalc, write_measurement

REC = struct.Struct("<iff256s")
assert REC.size == 268


def record(type_, p1=0.0, p2=0.0, text=b""):
    return REC.pack(type_, p1, p2, text)


def entries(path):
    data = path.read_bytes()
    return [REC.unpack_from(data, at) for at in range(0, len(data) - len(data) % 268, 268)]


@pytest.fixture
def rec(tmp_path):
    rng = np.random.default_rng(11)
    bg = rng.integers(100, 3000, size=(4, 5), dtype=np.int16)
    fr = rng.integers(-3000, 3000, size=(9, 4, 5), dtype=np.int16)
    return write_measurement(tmp_path / "rec.gsd", bg, fr), bg, fr


def test_saved_history_reads_back_with_struct(tmp_path, rec):
    path, _, _ = rec
    hst = tmp_path / "out.hst"
    rc, out, _, err = rmcalc(tmp_path, "--save-hst", hst, path, "-", "df-fsp", "percent=12.5",
                             "fsp=2500", "then", "low-pass", "ratio=0.25", "then", "ref-max",
                             "start=1", "end=4", "then", "inverse")
    assert rc == 0, err
    got = entries(hst)
    assert len(hst.read_bytes()) == 4 * 268
    assert [(t, p1, p2) for t, p1, p2, _ in got] == [(28, 12.5, 2500.0), (12, 0.25, 0.0),
                                                     (20, 1.0, 4.0), (29, 0.0, 0.0)]
    assert all(text == bytes(256) for *_, text in got)  # empty text, zeros after the NUL
    assert [h["display"] for h in out["history"]] == [
        "dF/Fsp (prm=12.50, Fsp=2500)", "LowPass (prm=0.25)", "Ref-Max(frm=1 - 4)", "Inverse"]


def test_hist_load_text(tmp_path):
    empty = tmp_path / "empty.hst"
    empty.write_bytes(b"")
    rc, _, text, _ = rmcalc(tmp_path, "--hst-text", empty)
    assert rc == 0 and text == "----- History -----\n\n"

    # 300 bytes: one whole record and a partial one that is ignored; a text
    # with bytes after its NUL shows only what precedes the NUL.
    one = tmp_path / "one.hst"
    one.write_bytes(record(5, 20.0, 0.0, b"rec2\0garbage") + b"\x01" * 32)
    rc, _, text, _ = rmcalc(tmp_path, "--hst-text", one)
    assert rc == 0 and text == "----- History -----\n\nRef_Average(N=20,ref=rec2)\n"

    rc, _, _, err = rmcalc(tmp_path, "--hst-text", tmp_path / "missing.hst")
    assert rc == 1 and "cannot read" in err


@pytest.mark.parametrize("what,data", [
    ("random bytes", bytes((i * 131 + 7) % 251 for i in range(268 * 20))),
    ("a canvas file", b"RMG\0" + b"\xff" * 2000),
    ("less than a record", b"\x05\0\0\0" + b"\0" * 100),
])
def test_a_file_without_a_history_record_is_refused(tmp_path, rec, what, data):
    path, _, fr = rec
    bad = tmp_path / "bad.hst"
    bad.write_bytes(data)
    message = f"Error[CALC 0436]: the file holds no processing history! {bad}"
    rc, out, _, err = rmcalc(tmp_path, "--raw-out", tmp_path / "raw", path, "-", "hst", f"file={bad}",
                             "mode=apply-all")
    assert rc == 1, err
    assert out["steps"][0]["result"] == "failed"
    assert out["messages"] == [message]
    np.testing.assert_array_equal(raw_frames(tmp_path / "raw", fr.shape), fr)
    rc, _, text, err = rmcalc(tmp_path, "--hst-text", bad)
    assert rc == 1 and message in text + err


def test_merge_entries_are_never_written(tmp_path, rec):
    path, _, _ = rec
    src = tmp_path / "in.hst"
    src.write_bytes(record(14, 2.0, 0, b"c:\\a.gsd") + record(29) + record(15, 1.0, 0, b"x"))
    hst = tmp_path / "out.hst"
    rc, out, _, err = rmcalc(tmp_path, "--save-hst", hst, path, "-", "hst", f"file={src}",
                             "mode=canvas-load")
    assert rc == 0, err
    # Merge entries have no operation: they stay in the history, unapplied,
    # and are left out of the file.
    assert [h["type"] for h in out["history"]] == [14, 29, 15]
    assert [t for t, *_ in entries(hst)] == [29]


def test_replays_apply_their_types_and_refuse_bad_entries(tmp_path, rec):
    path, bg, fr = rec
    src = tmp_path / "in.hst"
    src.write_bytes(record(29) + record(19, 2.0, 5.0) + record(11, 1.5)
                    + record(21, 1.0, 0.0, b"x" * 256) + record(12, 0.5) + record(26))
    results = {}
    for mode in ("apply-all", "reference", "canvas-load"):
        rc, out, _, _ = rmcalc(tmp_path, path, "-", "hst", f"file={src}", f"mode={mode}")
        results[mode] = (rc, [h["type"] for h in out["history"]], out["steps"][0]["results"],
                         out["messages"])
    assert results["apply-all"][:3] == (1, [12], {"applied": 1, "skipped": 3, "refused": 2,
                                                   "failed": 0})
    assert results["reference"][:3] == (0, [19], {"applied": 1, "skipped": 5, "refused": 0,
                                                   "failed": 0})
    # Reading a canvas keeps every entry, the refused ones too: a later save
    # writes them again.
    assert results["canvas-load"][:3] == (1, [29, 19, 11, 21, 12, 26],
                                          {"applied": 3, "skipped": 1, "refused": 2, "failed": 0})
    assert results["canvas-load"][3] == [
        "Error[CALC 0424]:Low Pass Parameter Error!",
        "Error[CALC 0429]: History text too long (at most 255 characters)!"]


def test_inverse_entry_is_applied_on_canvas_load(tmp_path, rec):
    path, _, fr = rec
    src = tmp_path / "inv.hst"
    src.write_bytes(record(29))
    rc, out, _, err = rmcalc(tmp_path, "--raw-out", tmp_path / "raw", path, "-", "hst",
                             f"file={src}", "mode=canvas-load")
    assert rc == 0, err
    np.testing.assert_array_equal(raw_frames(tmp_path / "raw", fr.shape), -fr)


def test_file_data_states_and_all_clear(tmp_path, rec):
    path, _, fr = rec
    rc, out, _, err = rmcalc(tmp_path, "--raw-out", tmp_path / "raw", path, "-", "all-clear",
                             "then", "inverse", "then", "undo", "then", "low-pass", "then",
                             "all-clear")
    assert rc == 1, err  # the first All Clear and the Undo are disabled
    assert [s["result"] for s in out["steps"]] == ["refused", "done", "refused", "done", "done"]
    assert out["steps"][0]["results"] == {"disabled": True}
    assert out["history"] == [] and out["messages"] == []
    assert not out["hasOriginalCopy"] and not out["hasUndoCopy"] and out["undoValid"] == 0
    np.testing.assert_array_equal(raw_frames(tmp_path / "raw", fr.shape), fr)

    # A region smaller than the stored one: the first step keeps the
    # original copy, the second the undo copy.
    rc, out, _, err = rmcalc(tmp_path, "--roi", "1,1,3,2", path, "-", "inverse")
    assert (out["hasOriginalCopy"], out["hasUndoCopy"]) == (True, False)
    rc, out, _, err = rmcalc(tmp_path, path, "-", "inverse", "then", "inverse")
    assert (out["hasOriginalCopy"], out["hasUndoCopy"], out["undoValid"]) == (False, True, 1)


def test_usage_errors(tmp_path, rec):
    path, _, _ = rec
    for args in (["bogus"], ["ref-min", "start"], ["ref-min", "begin=3"], ["deriv", "half_width=x"],
                 ["frames-delete", "start=2"], ["inverse", "then"], ["hst", "file=a", "mode=x"]):
        rc, out, _, err = rmcalc(tmp_path, path, "-", *args)
        assert rc == 2, args
        assert "usage:" in err
    rc, _, _, _ = rmcalc(tmp_path, "-", "-", "inverse")
    assert rc == 2
