"""Runs tools/rmcalc on measurements written with the independent .gsd writer."""
import json
import os
import pathlib
import resource
import subprocess

import numpy as np

import data_gsd as gsd


def rmcalc_path():
    build = os.environ.get("QV_BUILD_DIR", "build")
    return pathlib.Path(build) / "bin" / "rmcalc"


def tool_env(folder):
    """An environment that keeps rmcalc away from the real data root and profile."""
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    env["QUORIVANTEL_ROOT"] = str(pathlib.Path(folder) / "root")
    env["XDG_CONFIG_HOME"] = str(pathlib.Path(folder) / "config")
    env["XDG_RUNTIME_DIR"] = str(pathlib.Path(folder))
    return env


def sanitized_build():
    """Whether the programs are a sanitizer build (QV_SANITIZE)."""
    cache = pathlib.Path(os.environ.get("QV_BUILD_DIR", "build")) / "CMakeCache.txt"
    try:
        return "QV_SANITIZE:BOOL=ON" in cache.read_text(errors="replace")
    except OSError:
        return False


def data_cap(limit):
    """A preexec_fn that caps a started program's data memory (bytes), so that
    a read that would take more fails at once; None in a sanitizer build, whose
    shadow memory alone is beyond any such cap (what was read is checked there
    all the same)."""
    if not limit or sanitized_build():
        return None

    def cap():
        hard = resource.getrlimit(resource.RLIMIT_DATA)[1]
        resource.setrlimit(resource.RLIMIT_DATA, (limit, hard))
    return cap


def rmcalc(folder, *args, data_limit=None, cwd=None):
    """(exit code, JSON object or None, stdout text, stderr text); data_limit:
    see data_cap; cwd: the working folder rmcalc runs in (default: this one)."""
    p = subprocess.run([str(rmcalc_path().resolve()), *map(str, args)], capture_output=True,
                       env=tool_env(folder), timeout=300, preexec_fn=data_cap(data_limit),
                       cwd=cwd)
    text = p.stdout.decode("latin-1")
    try:
        out = json.loads(text)
    except ValueError:
        out = None
    return p.returncode, out, text, p.stderr.decode("latin-1")


def write_measurement(path, background, frames, roi=None, sampling=1.0, geometry_fields=None,
                      **info):
    """A .gsd with its .gsh; background (H, W), frames (F, H, W) int16;
    geometry_fields: other geometry values (averaging, valueScale ...)."""
    path = pathlib.Path(path)
    frames = np.asarray(frames, dtype=np.int16)
    F, H, W = frames.shape
    geometry = gsd.make_geometry(W, H, F, sampling=sampling, **(geometry_fields or {}))
    if roi:
        x, y, w, h = roi
        geometry.update(roiX=x, roiY=y, roiWidth=w, roiHeight=h, origRoiWidth=w,
                        origRoiHeight=h)
    gsh = path.with_suffix(".gsh")
    gsd.write_gsd(path, geometry, {}, gsd.default_info(endFrame=F - 1, **info),
                  np.asarray(background, dtype=np.int16), frames, gsh_path=str(gsh))
    gsd.write_gsh(gsh, ["Falvora Version 16.04.20"])
    return path


def raw_frames(folder, shape):
    return np.fromfile(pathlib.Path(folder) / "frames.raw", dtype="<i2").reshape(shape)
