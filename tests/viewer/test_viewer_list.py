"""The viewer's list (rmcalc viewer-list) on files written with Python's
struct from the documented layouts: summaries, sort and the CSV bytes."""
import os
import struct
import time

import pytest

from rmcalc_runner import rmcalc, rmcalc_path

pytestmark = pytest.mark.skipif(not rmcalc_path().exists(), reason="rmcalc not built")


def holvex(path, frames, flags, averaging, exponent, comment, header=128):
    h = bytearray(header)
    struct.pack_into("<h", h, 4, flags)
    h[6] = exponent
    struct.pack_into("<h", h, 22, averaging)
    c = comment.encode()
    h[76:76 + len(c)] = c
    path.write_bytes(struct.pack("<hh", 0, frames) + bytes(h) + bytes(32))


def dmm(path, frames, w, h, averaging, comment):
    hd = bytearray(150)
    struct.pack_into("<h", hd, 22, averaging)
    hd[76:76 + len(comment)] = comment.encode()
    struct.pack_into("<hh", hd, 124, w, h)
    path.write_bytes(struct.pack("<hh", 0, frames) + bytes(hd))


def frm(path, exponent, frames, comment):
    h = bytearray(190)
    struct.pack_into("<h", h, 6, exponent)
    h[63:63 + len(comment)] = comment.encode()
    struct.pack_into("<h", h, 166, frames)
    path.write_bytes(bytes(64) + bytes(h))


def gsd(path, gsh_path, w, h, frames, averaging):
    head = bytearray(256 + 72)
    p = str(gsh_path).encode()
    head[0:len(p)] = p
    struct.pack_into("<hhH", head, 256 + 8, w, h, frames)
    struct.pack_into("<f", head, 256 + 24, averaging)
    path.write_bytes(bytes(head))


def tiff(path, pages, w=4, h=3, order="<", cycle_to=None, extra=0):
    """A chain of 16-bit grey pages; cycle_to makes the last page point back."""
    data = bytearray(b"II" if order == "<" else b"MM")
    data += struct.pack(order + "HI", 42, 0)
    dirs, nexts = [], []
    for p in range(pages):
        pix = len(data)
        data += struct.pack(order + "%dH" % (w * h), *[(p * 7 + i) & 0xFFFF for i in range(w * h)])
        entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 1, 16), (262, 3, 1, 1),
                   (273, 4, 1, pix), (277, 3, 1, 1), (278, 3, 1, h), (279, 4, 1, w * h * 2)]
        entries += [(50000 + k, 3, 1, 0) for k in range(extra)]
        dirs.append(len(data))
        data += struct.pack(order + "H", len(entries))
        for tag, typ, count, value in entries:
            if typ == 3:
                data += struct.pack(order + "HHIHH", tag, typ, count, value, 0)
            else:
                data += struct.pack(order + "HHII", tag, typ, count, value)
        nexts.append(len(data))
        data += struct.pack(order + "I", 0)
    struct.pack_into(order + "I", data, 4, dirs[0])
    for p in range(pages - 1):
        struct.pack_into(order + "I", data, nexts[p], dirs[p + 1])
    if cycle_to is not None:
        struct.pack_into(order + "I", data, nexts[-1], dirs[cycle_to])
    path.write_bytes(bytes(data))


def listing(tmp_path, folder, kind, sort=None, data_limit=None):
    csv = tmp_path / "list.csv"
    args = ["-", "-", "viewer-list", "folder=%s" % folder, "kind=%d" % kind, "csv=%s" % csv]
    if sort:
        args.append("sort=%s" % sort)
    rc, out, text, err = rmcalc(tmp_path, *args, data_limit=data_limit)
    assert rc == 0, text + err
    rows = out["steps"][0]["results"]["rows"]
    return rows, csv.read_bytes(), out["steps"][0]["messages"]


def summary(rows):
    return {r["name"]: (r["size"], r["frames"], r["averaging"], r["comment"]) for r in rows}


def test_camera_formats(tmp_path):
    d = tmp_path / "data"
    d.mkdir()
    (d / "run.rsh").write_bytes(b"HX05\r\naverage=4\r\ncmnt= day one \r\nData-File-List\r\n"
                                b"run.rsm\r\nrun(0).rsd\r\nrun(1).rsd\r\nrun(2).rsd\r\n")
    holvex(d / "f16.dml", 300, 16, 0, 3, "sixteen")
    holvex(d / "f5.dmh", 20, 5, 12, 0, "five")
    holvex(d / "f4.dml", 20, 4, 2, 0, "four")
    dmm(d / "old.dmm", 77, 120, 50, 6, "older")
    frm(d / "zS.FRM", -1, 255, "half")
    (d / "ignored.txt").write_bytes(b"x")
    rows, _, messages = listing(tmp_path, d, 6)
    assert messages == []
    assert summary(rows) == {
        "run.rsh": ("(100,100)", "768", "4.00", "day one"),
        "f16.dml": ("(192,128)", "300", "8.00", "sixteen"),
        "f4.dml": ("(96,32)", "20", "2.00", "four"),
        "f5.dmh": ("(192,64)", "20", "12.00", "five"),
        "old.dmm": ("(120,50)", "77", "6.00", "older"),
        "zS.FRM": ("(128,128)", "255", "0.50", "half"),
    }
    # Listing order: the kind's patterns in turn.
    assert [r["name"] for r in rows] == ["run.rsh", "f16.dml", "f4.dml", "f5.dmh", "old.dmm",
                                         "zS.FRM"]


def test_gsd_comment_from_its_named_gsh(tmp_path):
    d = tmp_path / "data"
    d.mkdir()
    (d / "a.gsh").write_bytes(b"DataName = x\r\nCmt:  blank kept\r\n")
    gsd(d / "a.gsd", d / "a.gsh", 64, 48, 500, 2.0)
    gsd(d / "b.gsd", d / "renamed-away.gsh", 64, 48, 500, 2.0)
    rows, _, _ = listing(tmp_path, d, 3)
    assert summary(rows) == {"a.gsd": ("(64,48)", "500", "2.00", "  blank kept"),
                             "b.gsd": ("(64,48)", "500", "2.00", "")}


def test_gsd_names_a_gsh_of_gigabytes_elsewhere(tmp_path):
    """Only the first MiB of the named .gsh is read, wherever it is: the list
    runs with its data memory capped far below the file's 2 GiB (a hole that
    takes no room), and the comment past the bound is not seen."""
    far = tmp_path / "elsewhere"
    far.mkdir()
    big = far / "big.gsh"
    with open(big, "wb") as f:
        f.write(b"DataName = x\r\nCmt: within the bound\r\n")
        f.seek(2 << 30)
        f.write(b"\r\nCmt: past the bound\r\n")
    d = tmp_path / "data"
    d.mkdir()
    gsd(d / "a.gsd", big, 64, 48, 500, 2.0)
    rows, _, _ = listing(tmp_path, d, 3, data_limit=1 << 30)
    assert summary(rows) == {"a.gsd": ("(64,48)", "500", "2.00", " within the bound")}


@pytest.mark.parametrize("name,kwargs,expected", [
    ("two.tif", dict(pages=2), ("(4,3)", "1", "1.00", " ")),
    ("mm.tif", dict(pages=4, order=">"), ("(4,3)", "3", "1.00", " ")),
    ("many.tif", dict(pages=2, extra=200), ("(4,3)", "1", "1.00", " ")),
    ("one.tif", dict(pages=1), ("", "", "", "TIFF File Error4: not multi file")),
    ("cyclic.tiff", dict(pages=3, cycle_to=0), ("", "", "", " TIFF Format Error3")),
])
def test_tiff_chains(tmp_path, name, kwargs, expected):
    d = tmp_path / "data"
    d.mkdir()
    tiff(d / name, **kwargs)
    rows, _, _ = listing(tmp_path, d, 5)
    assert summary(rows) == {name: expected}


def test_sorting_and_csv_bytes(tmp_path):
    d = tmp_path / "data"
    d.mkdir()
    holvex(d / "a.dml", 30, 0, 1, 0, "x, y")
    holvex(d / "Z.dml", 200, 0, 1, 0, "")
    holvex(d / "m.dmh", 5, 0, 1, 0, "m" * 40)
    rows, _, _ = listing(tmp_path, d, 1, sort="3")
    assert [r["frames"] for r in rows] == ["5", "30", "200"]
    rows, _, _ = listing(tmp_path, d, 1, sort="3,3")
    assert [r["frames"] for r in rows] == ["200", "30", "5"]
    rows, csv, _ = listing(tmp_path, d, 1, sort="0")
    # Names descending byte-wise on the first click: "m" > "a" > "Z".
    assert [r["name"] for r in rows] == ["m.dmh", "a.dml", "Z.dml"]

    def date(n):
        return time.strftime("%y/%m/%d %H:%M:%S", time.localtime(os.path.getmtime(d / n)))

    expected = (" Name, Date, Width, Height, Frame, Averaging, Comment\r\n"
                "m.dmh,%s,96,64,5,1.00,%s\r\n"
                "a.dml,%s,96,64,30,1.00,x, y\r\n"
                "Z.dml,%s,96,64,200,1.00,\r\n") % (date("m.dmh"), "m" * 40, date("a.dml"),
                                                    date("Z.dml"))
    assert csv == expected.encode()


def test_failed_readers_leave_numbers_empty(tmp_path):
    d = tmp_path / "data"
    d.mkdir()
    (d / "short.dml").write_bytes(bytes(20))
    (d / "bad.tif").write_bytes(b"XX*\0\0\0\0\0")
    rows, csv, messages = listing(tmp_path, d, 6)
    assert summary(rows) == {"short.dml": ("", "", "", " "), "bad.tif": ("", "", "", " not TIFF")}
    texts = [m if isinstance(m, str) else m.get("text", "") for m in messages]
    assert any("Error:File header cann not read" in t for t in texts), messages
    assert any("File Format Error" in t for t in texts), messages
    assert b"\r\nshort.dml," in csv and b",0,0,,, \r\n" in csv
