"""Runs one of the developer tools in bin/ on settings and files kept in a folder."""

import json
import os
import pathlib
import subprocess


def tool_path(name):
    build = os.environ.get("QV_BUILD_DIR")
    if not build:
        raise RuntimeError("QV_BUILD_DIR is not set")
    path = pathlib.Path(build) / "bin" / name
    if not path.exists():
        raise RuntimeError(f"{path} is not built")
    return path


class ToolRunner:
    """Writes input files and settings into a folder and runs the tool there."""

    tool = None  # the executable's name in bin/

    def __init__(self, folder):
        self.dir = pathlib.Path(folder)
        self.n = 0

    def _file(self, stem, data):
        self.n += 1
        p = self.dir / f"{stem}{self.n}.bin"
        p.write_bytes(data)
        return str(p)

    def run(self, command, settings):
        """The output file's bytes and the tool's stdout."""
        cfg = self._file("cfg", json.dumps(settings).encode())
        out = self.dir / f"out{self.n}.bin"
        res = subprocess.run([str(tool_path(self.tool)), command, cfg, str(out)],
                             capture_output=True, text=True, check=True)
        return out.read_bytes(), res.stdout
