"""The layers point down only.

Every file of src/ may include headers of its own folder and of the folders
below it; a widget-free core (src/<folder>/*.cpp, *.h) includes no window
header and no Qt Widgets header; the data library includes nothing above the
platform. The libraries' link lists (written by CMake into the build folder)
obey the same order, and no core library links a window library or Qt
Widgets."""

import os
import pathlib
import re

SRC = pathlib.Path(os.environ.get("QV_SOURCE_DIR", pathlib.Path(__file__).parents[2])) / "src"
BUILD = pathlib.Path(os.environ.get("QV_BUILD_DIR", "."))

# Rank of each folder's core; a folder's windows (gui/) sit half a step above
# its core. The companion programs use the shared lower layers only.
RANKS = {
    "platform": 0, "resources": 0,
    "data": 1,
    "kernels": 2,
    "canvas": 2.25,
    "app": 3,
    "view": 4,
    "processing": 5, "analysis/activation": 5, "analysis/propagation": 5,
    "analysis/frequency": 5, "analysis/spatial": 5, "export": 5, "derive": 5,
    "acquisition": 5,
    "tilepanel": 3, "viewer": 3, "thumbnails": 3,
}
# The programs' own folders may not use Falvora's layers (they share their
# data-set rules among themselves); the widget-free processing cores (fits,
# the tool operations) serve them too.
COMPANIONS = {"tilepanel", "viewer", "thumbnails"}
COMPANION_MAY_USE = {"processing"}
FALVORA_ONLY = {"app", "view", "processing", "analysis/activation", "analysis/propagation",
                "analysis/frequency", "analysis/spatial", "export", "derive", "acquisition"}
APP_SHELL_RANK = 6  # app/gui and the programs' main files sit on top
# Cores that compute without the drawing objects: pixel waves come from the
# kernels library, and the canvas objects follow changed frames through the
# measurement's canvas side (CRmData::RefreshCanvasObjects).
NO_CANVAS = {"processing"}

QT_WIDGETS = {p.name for p in pathlib.Path("/usr/include/x86_64-linux-gnu/qt6/QtWidgets").glob("Q*")}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def folder_of(rel):
    """(folder, part) of a path below src/: part is core, gui or main."""
    parts = rel.parts
    folder = "/".join(parts[:2]) if parts[0] == "analysis" else parts[0]
    rest = parts[2:] if parts[0] == "analysis" else parts[1:]
    part = rest[0] if len(rest) > 1 and rest[0] in ("gui", "main") else "core"
    return folder, part


def rank(folder, part):
    if folder == "app" and part in ("gui", "main"):
        return APP_SHELL_RANK
    if part == "main":
        return APP_SHELL_RANK
    return RANKS[folder] + (0.5 if part == "gui" else 0)


def sources():
    for p in sorted(SRC.rglob("*")):
        if p.suffix in (".h", ".cpp") and p.is_file():
            yield p


def include_violations():
    bad = []
    for path in sources():
        rel = path.relative_to(SRC)
        folder, part = folder_of(rel)
        if folder not in RANKS:
            continue
        mine = rank(folder, part)
        for kind, name in INCLUDE.findall(path.read_text(errors="replace")):
            if kind == "<":
                if part == "core" and name.split("/")[-1] in QT_WIDGETS:
                    bad.append(f"{rel}: core includes the widget header <{name}>")
                continue
            target = pathlib.PurePosixPath(name)
            if not (SRC / target).exists() or len(target.parts) < 2:
                continue
            tfolder, tpart = folder_of(target)
            if tfolder not in RANKS:
                continue
            if part == "core" and tpart == "gui":
                bad.append(f"{rel}: core includes the window header {name}")
            elif part == "core" and folder in NO_CANVAS and tfolder == "canvas":
                bad.append(f"{rel}: a canvas-free core includes {name}")
            elif folder in COMPANIONS and tfolder in COMPANION_MAY_USE | COMPANIONS and tpart == "core":
                continue
            elif rank(tfolder, tpart) > mine and not (tfolder == folder and tpart == part):
                bad.append(f"{rel}: includes {name} from above")
            elif folder in COMPANIONS and tfolder in FALVORA_ONLY:
                bad.append(f"{rel}: a companion program includes {name}")
    return bad


def test_includes_point_down():
    assert include_violations() == []


def read_links():
    links = {}
    for line in (BUILD / "layering" / "links.txt").read_text().splitlines():
        name, _, deps = line.partition(":")
        links[name.strip()] = [d for d in deps.split(";") if d.strip()]
    return links


def closure(links, name):
    seen, todo = set(), [name]
    while todo:
        for d in links.get(todo.pop(), []):
            d = d.strip()
            if d not in seen:
                seen.add(d)
                todo.append(d)
    return seen


def test_links_point_down():
    links = read_links()
    assert "qv_data" in links and "qv_view_gui" in links
    bad = []
    for name in links:
        deps = closure(links, name)
        if not name.endswith("_gui"):
            for d in deps:
                if d.endswith("_gui") or d == "Qt6::Widgets":
                    bad.append(f"{name} links {d}")
        if name == "qv_data":
            above = {d for d in deps if d.startswith("qv_") and d != "qv_platform"}
            bad += [f"qv_data links {d}" for d in sorted(above)]
        if name in {"qv_" + f for f in NO_CANVAS} and "qv_canvas" in deps:
            bad.append(f"{name} links qv_canvas")
    assert bad == []


def test_the_rules_catch_a_violation(tmp_path, monkeypatch):
    """A core that includes a window header and a data file that includes the
    canvas are both reported."""
    fake = tmp_path / "src"
    (fake / "data").mkdir(parents=True)
    (fake / "canvas" / "gui").mkdir(parents=True)
    (fake / "canvas" / "CRmImg.h").write_text("")
    (fake / "canvas" / "gui" / "W.h").write_text("")
    (fake / "data" / "X.cpp").write_text('#include "canvas/CRmImg.h"\n#include <QDialog>\n')
    (fake / "canvas" / "Y.cpp").write_text('#include "canvas/gui/W.h"\n#include "data/X.h"\n')
    (fake / "processing").mkdir()
    (fake / "processing" / "Z.cpp").write_text('#include "canvas/CRmImg.h"\n')
    monkeypatch.setattr(__import__(__name__), "SRC", fake)
    found = include_violations()
    assert any("data/X.cpp: includes canvas/CRmImg.h from above" in f for f in found)
    assert any("<QDialog>" in f for f in found)
    assert any("canvas/Y.cpp: core includes the window header canvas/gui/W.h" in f for f in found)
    assert any("processing/Z.cpp: a canvas-free core includes canvas/CRmImg.h" in f for f in found)
    assert len(found) == 4
