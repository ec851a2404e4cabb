"""The layers point down only.

Every file of src/ may include headers of its own folder and of the folders
before it in the layer order (ORDER); a widget-free core (src/<folder>/*.cpp, *.h) includes no window
header and no Qt Widgets header; the data library includes nothing above the
platform. The link lists of the libraries and programs (written by CMake into
the build folder) obey the same order, no core library links a window library
or Qt Widgets, and Tovrelle, Glimsett and Pexmora link no part of Falvora."""

import os
import pathlib
import re

SRC = pathlib.Path(os.environ.get("QV_SOURCE_DIR", pathlib.Path(__file__).parents[2])) / "src"
BUILD = pathlib.Path(os.environ.get("QV_BUILD_DIR", "."))

# The folders in layer order: a folder may include and link the folders
# before it, never one after it or one of the same rank. A folder's windows
# (gui/) sit half a step above its core, its programs (main/) on top of its
# windows. docs/ARCHITECTURE.md lists the same order.
ORDER = [
    ["platform", "resources"],
    ["data"],
    ["kernels"],
    ["canvas"],
    ["app"],
    ["view"],
    ["processing", "acquisition"],
    ["derive", "tilepanel", "viewer"],
    ["export", "thumbnails"],
    ["analysis"],
    ["falvora"],
]
RANKS = {folder: i for i, group in enumerate(ORDER) for folder in group}
# The companion programs use the shared lower layers and the widget-free
# processing cores (fits, the tool operations), never a part of Falvora.
COMPANIONS = {"tilepanel", "viewer", "thumbnails"}
FALVORA_ONLY = {"app", "view", "acquisition", "derive", "export", "analysis", "falvora"}
# Cores that compute without the drawing objects: pixel waves come from the
# kernels library, and the canvas objects follow changed frames through the
# measurement's canvas side (CRmData::RefreshCanvasObjects).
NO_CANVAS = {"processing"}
PART_STEP = {"core": 0, "gui": 0.5, "main": 0.75}

QT_WIDGETS = {p.name for p in pathlib.Path("/usr/include/x86_64-linux-gnu/qt6/QtWidgets").glob("Q*")}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def folder_of(rel):
    """(folder, part) of a path below src/: part is core, gui or main. The
    analysis subfolders count as one folder."""
    parts = rel.parts
    rest = parts[2:] if parts[0] == "analysis" else parts[1:]
    part = rest[0] if len(rest) > 1 and rest[0] in ("gui", "main") else "core"
    return parts[0], part


def rank(folder, part):
    return RANKS[folder] + PART_STEP[part]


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
            bad.append(f"{rel}: folder {folder} has no place in the layer order")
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
            if part == "core" and tpart != "core":
                bad.append(f"{rel}: core includes the window header {name}")
            elif part == "core" and folder in NO_CANVAS and tfolder == "canvas":
                bad.append(f"{rel}: a canvas-free core includes {name}")
            elif folder in COMPANIONS and tfolder in FALVORA_ONLY:
                bad.append(f"{rel}: a companion program includes {name}")
            elif folder in COMPANIONS and tfolder == "processing" and tpart != "core":
                bad.append(f"{rel}: a companion program includes {name}")
            elif tfolder == folder:
                if rank(tfolder, tpart) > mine:
                    bad.append(f"{rel}: includes {name} from above")
            elif RANKS[tfolder] >= RANKS[folder]:
                bad.append(f"{rel}: includes {name} from above")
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


PROGRAMS = {"Falvora": "falvora", "Glimsett": "viewer", "Pexmora": "thumbnails", "Tovrelle": "tilepanel"}


def link_place(name):
    """(folder, part) of a suite library or program, None for other libraries."""
    if name in PROGRAMS:
        return PROGRAMS[name], "main"
    if not name.startswith("qv_"):
        return None
    stem = name[3:]
    part = "gui" if stem.endswith("_gui") else "core"
    stem = stem[:-4] if part == "gui" else stem
    folder = "analysis" if stem.startswith("analysis_") else stem
    return (folder, part) if folder in RANKS else None


def link_violations(links):
    bad = []
    for name in links:
        deps = closure(links, name)
        place = link_place(name)
        if place and place[1] == "core":
            for d in deps:
                if d.endswith("_gui") or d == "Qt6::Widgets":
                    bad.append(f"{name} links {d}")
        if name == "qv_data":
            above = {d for d in deps if d.startswith("qv_") and d != "qv_platform"}
            bad += [f"qv_data links {d}" for d in sorted(above)]
        if name in {"qv_" + f for f in NO_CANVAS} and "qv_canvas" in deps:
            bad.append(f"{name} links qv_canvas")
        if not place:
            continue
        folder, part = place
        if folder in COMPANIONS:
            for d in sorted(deps):
                dplace = link_place(d)
                if dplace and (dplace[0] in FALVORA_ONLY or
                               (dplace[0] == "processing" and dplace[1] != "core")):
                    bad.append(f"{name}, a companion program's, links {d}")
        for d in links[name]:
            dplace = link_place(d.strip())
            if not dplace:
                continue
            if dplace[0] == folder:
                if rank(*dplace) > rank(folder, part):
                    bad.append(f"{name} links {d} from above")
            elif RANKS[dplace[0]] >= RANKS[folder]:
                bad.append(f"{name} links {d} from above")
    return bad


def test_links_point_down():
    links = read_links()
    assert "qv_data" in links and "qv_view_gui" in links and "Glimsett" in links
    assert link_violations(links) == []


def test_the_link_rules_catch_a_violation():
    links = {"qv_data": ["qv_platform", "qv_canvas"], "qv_canvas": ["qv_data"],
             "qv_view": ["qv_canvas", "qv_view_gui"], "qv_view_gui": ["qv_view"],
             "qv_derive": ["qv_export"], "qv_export": ["qv_derive"],
             "Glimsett": ["qv_viewer_gui"], "qv_viewer_gui": ["qv_viewer", "qv_app"],
             "qv_viewer": ["qv_data"], "qv_app": ["qv_canvas"], "qv_platform": []}
    found = link_violations(links)
    assert "qv_data links qv_canvas" in found
    assert "qv_data links qv_canvas from above" in found
    assert "qv_view links qv_view_gui" in found
    assert "qv_derive links qv_export from above" in found
    assert "Glimsett, a companion program's, links qv_app" in found
    assert "qv_viewer_gui, a companion program's, links qv_app" in found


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
    # By folder order: the application core below the view, derive below
    # export, a companion beside Falvora's folders.
    (fake / "app").mkdir()
    (fake / "view" / "gui").mkdir(parents=True)
    (fake / "view" / "gui" / "V.h").write_text("")
    (fake / "app" / "A.cpp").write_text('#include "view/gui/V.h"\n')
    (fake / "export").mkdir()
    (fake / "export" / "E.h").write_text("")
    (fake / "derive").mkdir()
    (fake / "derive" / "D.cpp").write_text('#include "export/E.h"\n')
    (fake / "view" / "V.h").write_text("")
    (fake / "viewer" / "gui").mkdir(parents=True)
    (fake / "viewer" / "gui" / "G.cpp").write_text('#include "view/V.h"\n#include "data/X.h"\n')
    (fake / "data" / "X.h").write_text("")
    monkeypatch.setattr(__import__(__name__), "SRC", fake)
    found = include_violations()
    assert "app/A.cpp: core includes the window header view/gui/V.h" in found
    assert "derive/D.cpp: includes export/E.h from above" in found
    assert "viewer/gui/G.cpp: a companion program includes view/V.h" in found
    assert any("data/X.cpp: includes canvas/CRmImg.h from above" in f for f in found)
    assert any("<QDialog>" in f for f in found)
    assert any("canvas/Y.cpp: core includes the window header canvas/gui/W.h" in f for f in found)
    assert any("processing/Z.cpp: a canvas-free core includes canvas/CRmImg.h" in f for f in found)
    assert len(found) == 7


# Every open, save and folder dialog goes through platform/FileDialogs.h; only
# the dialogs that programs install (platform/gui) make Qt's file dialog.
SEAM = pathlib.PurePosixPath("platform/gui")
FILE_DIALOG = re.compile(r"\bQFileDialog\b")


def file_dialog_violations():
    bad = []
    for path in sources():
        rel = path.relative_to(SRC)
        if pathlib.PurePosixPath(rel.as_posix()).parent == SEAM:
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            code = line.split("//", 1)[0]
            if FILE_DIALOG.search(code):
                bad.append(f"{rel}:{number}: a file dialog outside platform/FileDialogs.h: {line.strip()}")
    return bad


def test_file_dialogs_go_through_the_seam():
    assert file_dialog_violations() == []


def test_the_seam_check_catches_a_direct_dialog(tmp_path, monkeypatch):
    """A direct call, a dialog object and its include are reported anywhere
    but in platform/gui; a comment naming the class is not."""
    fake = tmp_path / "src"
    (fake / "platform" / "gui").mkdir(parents=True)
    (fake / "acquisition" / "gui").mkdir(parents=True)
    (fake / "platform" / "gui" / "Q.cpp").write_text(
        '#include <QFileDialog>\nauto p = QFileDialog::getSaveFileName();\n')
    (fake / "acquisition" / "gui" / "W.cpp").write_text(
        '// not QFileDialog here\n#include <QFileDialog>\n'
        'auto p = QFileDialog::getOpenFileName(this);\nQFileDialog dlg(this);\n')
    (fake / "platform" / "F.cpp").write_text('auto d = QFileDialog::getExistingDirectory();\n')
    monkeypatch.setattr(__import__(__name__), "SRC", fake)
    found = file_dialog_violations()
    assert [f.split(": a file")[0] for f in found] == [
        "acquisition/gui/W.cpp:2", "acquisition/gui/W.cpp:3", "acquisition/gui/W.cpp:4",
        "platform/F.cpp:1"]


# Every picture's QImage is made through canvas/NewImage.h (imagefile::NewImage),
# which throws std::bad_alloc where an image cannot be made, instead of an
# empty image drawn into, shown or saved as the picture. Left out: the helper
# itself, and the images whose makers handle an image that cannot be made
# with a message of their own.
TOOLS = SRC.parent / "tools"
OWN_IMAGE_CHECK = {
    "src/canvas/NewImage.cpp",  # the helper
    "src/view/CanvasSurface.cpp",  # the canvas bitmap: VIEW 0100 and the size named
    "src/thumbnails/gui/CPexmoraView.cpp",  # the thumbnail grid: a 10 x 10 grid instead
}
IMAGE_MADE = [
    # a temporary with arguments: QImage(w, h, format), QImage(size, format)
    re.compile(r"\bQImage\s*[({]\s*[^)}\s]"),
    # a named image with a format: QImage image(w, h, format); QImage image{...};
    re.compile(r"\bQImage\s+\w+\s*[({][^;{}]*?\b(?:QImage::Format_\w+|kFormat)\b[^;{}]*?[)}]\s*;"),
    # a member made in a constructor's list: m_picture(size, QImage::Format_RGB32)
    re.compile(r"[:,]\s*m_\w+\s*[({][^;{}()]*\bQImage::Format_\w+"),
]


def image_violations():
    bad = []
    for root in (SRC, TOOLS):
        for path in sorted(root.rglob("*")):
            if path.suffix not in (".h", ".cpp") or not path.is_file():
                continue
            rel = path.relative_to(SRC.parent).as_posix()
            if rel in OWN_IMAGE_CHECK:
                continue
            text = "\n".join(line.split("//", 1)[0]
                             for line in path.read_text(errors="replace").splitlines())
            for rule in IMAGE_MADE:
                for m in rule.finditer(text):
                    number = text.count("\n", 0, m.start()) + 1
                    bad.append(f"{rel}:{number}: an image made outside imagefile::NewImage: "
                               f"{m.group(0).strip()}")
    return sorted(set(bad))


def test_pictures_are_made_through_the_one_helper():
    assert image_violations() == []


def test_the_image_check_catches_an_image_made_directly(tmp_path, monkeypatch):
    """A temporary, a named image, a member of a constructor's list and a
    multi-line one are reported; the helper's calls, an empty image, a
    function returning an image and a comment are not."""
    fake = tmp_path / "src"
    (fake / "analysis" / "gui").mkdir(parents=True)
    (tmp_path / "tools" / "t").mkdir(parents=True)
    (fake / "analysis" / "gui" / "W.cpp").write_text(
        "m_panel = QImage(430, 820, QImage::Format_RGB32);\n"
        "QImage img(w, h, QImage::Format_RGB888);\n"
        "W::W(QSize s) : QDialog(p), m_picture(s, QImage::Format_RGB32)\n"
        "QImage strip(w * n, h,\n"
        "             QImage::Format_ARGB32);\n"
        "m_map = imagefile::NewImage(m_size, QImage::Format_RGB32);\n"
        "QImage pic = imagefile::NewImage(4, 4, QImage::Format_RGB32);\n"
        "W::W() : m_picture(imagefile::NewImage(s, QImage::Format_RGB32)) {}\n"
        "m_panel = QImage();\n"
        "QImage PictureOf(const std::vector<std::uint8_t>& rgb, int w, int h)\n{\n}\n"
        "std::function<QImage()> picture;\n"
        "// QImage(1, 1, QImage::Format_RGB32) in a comment\n")
    (tmp_path / "tools" / "t" / "T.cpp").write_text("QImage out{4, 4, QImage::Format_RGB32};\n")
    monkeypatch.setattr(__import__(__name__), "SRC", fake)
    monkeypatch.setattr(__import__(__name__), "TOOLS", tmp_path / "tools")
    found = image_violations()
    assert [f.split(": an image")[0] for f in found] == [
        "src/analysis/gui/W.cpp:1", "src/analysis/gui/W.cpp:2", "src/analysis/gui/W.cpp:3",
        "src/analysis/gui/W.cpp:4", "tools/t/T.cpp:1"]
