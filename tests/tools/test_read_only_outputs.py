"""Every output a tool writes goes through the suite's one writer: a target of
mode 0444 (which root could write, so only the tool can refuse it) is not
written, whatever the output (raw planes, a movie, a picture, a table of
values, a log line), and stays byte for byte and mode as it was; and a
movie that fails half-way leaves an earlier file as it was and no file
where there was none."""
import json
import os
import subprocess

import numpy as np
import pytest

from rmcalc_runner import rmcalc, write_measurement
from tool_runner import tool_path

F, H, W = 64, 4, 6
EARLIER = b"an earlier file the user keeps\n"


@pytest.fixture
def rec(tmp_path):
    t = np.arange(F)[:, None, None]
    frames = np.broadcast_to(np.round(800 * np.cos(2 * np.pi * (3 + np.arange(W)) * t / 64)),
                             (F, H, W)).astype(np.int16)
    return write_measurement(tmp_path / "rec.gsd", np.full((H, W), 1000), frames, waveFilterTime=1,
                             imageGain=32, threshold=10, waveGain=32)


def run_rmcalc(tmp_path, *args):
    rc, _, text, err = rmcalc(tmp_path, *args)
    return rc, text + err


def run_tool(tool, *args):
    p = subprocess.run([str(tool_path(tool)), *map(str, args)], capture_output=True, text=True,
                       timeout=300)
    return p.returncode, p.stdout + p.stderr


def raw_out(tmp_path, rec, target):
    return run_rmcalc(tmp_path, "--raw-out", target.parent, rec, "-", "inverse")


def wavetool_all(tmp_path, rec, target):
    frames = tmp_path / "frames.bin"
    np.arange(F * H * W, dtype="<i2").tofile(frames)
    settings = tmp_path / "settings.json"
    settings.write_text(json.dumps(dict(geometry=dict(width=W, height=H, frameCount=F),
                                        frames=str(frames), block=dict())))
    return run_tool("wavetool", "all", settings, target)


def acqtool_log(tmp_path, rec, target):
    return run_tool("acqtool", "log", target, "sampling=2.5")


def step(op, param, *extra):
    """An rmcalc step that writes its file to the target."""
    return lambda tmp_path, rec, target: run_rmcalc(tmp_path, rec, "-", op, *extra, f"{param}={target}")


# (what, the target's name, how the tool is run onto it)
CASES = [
    ("rmcalc --raw-out", "raw/frames.raw", raw_out),
    ("rmcalc export-avi", "movie.avi", step("export-avi", "avi")),
    ("rmcalc phase-map avi", "phase.avi", step("phase-map", "avi", "frame=0")),
    ("rmcalc canvas-image", "page.png", step("canvas-image", "picture")),
    ("rmcalc activation-map jpg", "map.jpg", step("activation-map", "picture")),
    ("wavetool all", "waves.bin", wavetool_all),
    ("acqtool log", "setup.log", acqtool_log),
]


@pytest.mark.parametrize("what, name, run", CASES, ids=[c[0] for c in CASES])
def test_a_read_only_target_is_not_written(tmp_path, rec, what, name, run):
    target = tmp_path / name
    target.parent.mkdir(exist_ok=True)
    target.write_bytes(EARLIER)
    os.chmod(target, 0o444)
    folder = sorted(p.name for p in target.parent.iterdir())
    rc, text = run(tmp_path, rec, target)
    assert rc != 0, text
    assert target.read_bytes() == EARLIER, text
    assert target.stat().st_mode & 0o777 == 0o444
    # Nothing else left behind beside it (a half-written or temporary file).
    left = sorted(p.name for p in target.parent.iterdir())
    assert [n for n in left if n not in folder and n.startswith(".")] == [], left


@pytest.mark.parametrize("earlier", [EARLIER, None], ids=["an earlier movie", "no earlier movie"])
def test_a_movie_that_fails_leaves_the_target_as_it_was(tmp_path, rec, earlier):
    """An MPEG-4 movie at 100000 frames per second cannot be made (the
    encoder's time base is too fine): the export fails after its file was
    begun."""
    keep = tmp_path / "keep.avi"
    if earlier is not None:
        keep.write_bytes(earlier)
    files = lambda: sorted(p.name for p in tmp_path.iterdir() if p.is_file())
    before = files()
    rc, out, text, err = rmcalc(tmp_path, rec, "-", "export-avi", f"avi={keep}", "speed=100000",
                                "encoder=mpeg4")
    assert rc != 0, text + err
    assert "Error[VIEW 162]: AVI(24bpp) make compress stream Error!" in out["messages"], text
    if earlier is None:
        assert not keep.exists()
    else:
        assert keep.read_bytes() == earlier
    assert files() == before


@pytest.mark.parametrize("input_name", ["settings.json", "frames.bin"])
def test_wavetool_all_never_writes_over_its_own_inputs(tmp_path, rec, input_name):
    """The output named as one of the files the tool reads (its settings or
    its frames) is refused as a file of an open recording (exit 1); the
    input keeps its bytes."""
    target = tmp_path / input_name
    wavetool_all(tmp_path, rec, tmp_path / "first.bin")  # writes the inputs
    before = target.read_bytes()
    rc, text = run_tool("wavetool", "all", tmp_path / "settings.json", target)
    assert rc == 1, text
    assert target.read_bytes() == before
