"""A picture that cannot be made is never saved as an empty one. Under an
address-space limit that leaves room for everything an APD map operation
needs but its picture, rmcalc ends with the memory message (exit 1) and no
picture file, where it used to commit a 54-byte BMP of 0 x 0 pixels with exit
code 0. The maps CSV, written before the picture, shows that the limit was
reached by the picture.

The measurement is 32767 x 1 pixels of 200 frames (13 MB): its pictures are
as wide as the maps side by side, and at zoom 4 take some 300 (apd-multi) and
470 MB (apd-single), four times what they take at zoom 1. The limit is what
the same operation took at zoom 1 (its picture included) and 64 MB more."""
import os
import pathlib
import resource
import subprocess
import time

import numpy as np
import pytest

import rmcalc_runner as rr

W, H, F = 32767, 1, 200
MEMORY = "rmcalc: Error: Out of memory! The last operation was not completed."


@pytest.fixture(scope="module")
def measurement(tmp_path_factory):
    frames = np.broadcast_to(np.round(200 * np.sin(2 * np.pi * np.arange(F) / 40)).astype(np.int16)
                             [:, None, None], (F, H, W))
    return rr.write_measurement(tmp_path_factory.mktemp("wide") / "wide.gsd",
                                np.full((H, W), 1000, np.int16), frames)


def run(tmp_path, args, limit=None):
    """(exit code, stderr, the most address space the run took, in bytes)."""
    def cap():
        if limit:
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    p = subprocess.Popen([str(rr.rmcalc_path().resolve()), *map(str, args)], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, env=rr.tool_env(tmp_path), preexec_fn=cap)
    peak = 0
    status = pathlib.Path(f"/proc/{p.pid}/status")
    deadline = time.monotonic() + 300
    while p.poll() is None:
        try:
            for line in status.read_text().splitlines():
                if line.startswith("VmPeak:"):
                    peak = max(peak, int(line.split()[1]) * 1024)
        except (OSError, ValueError, IndexError):
            pass
        if time.monotonic() > deadline:
            p.kill()
            pytest.fail(f"rmcalc {' '.join(map(str, args))} did not end")
        time.sleep(0.005)
    return p.returncode, p.stderr.read().decode("latin-1"), peak


@pytest.mark.parametrize("op", ["apd-single", "apd-multi"])
def test_a_picture_beyond_memory_is_refused_and_not_written(tmp_path, measurement, op):
    if rr.sanitized_build():
        pytest.skip("a sanitizer build's shadow memory is beyond any such limit")
    small = tmp_path / "small.bmp"
    rc, err, peak = run(tmp_path, ["--max-mem", "4096", measurement, "-", op, "zoom=1",
                                   f"csv={tmp_path / 'small.csv'}", f"picture={small}"])
    assert rc == 0 and small.stat().st_size > 50_000_000, err[-500:]
    small.unlink()

    csv, picture = tmp_path / "maps.csv", tmp_path / "maps.bmp"
    before = sorted(p.name for p in tmp_path.iterdir())
    rc, err, _ = run(tmp_path, ["--max-mem", "4096", measurement, "-", op, "zoom=4", f"csv={csv}",
                                f"picture={picture}"], limit=peak + (64 << 20))
    assert rc == 1, (rc, err[-500:], picture.stat().st_size if picture.exists() else None)
    assert MEMORY in err.splitlines(), err[-500:]
    assert csv.exists(), err[-500:]  # the operation got as far as its picture
    assert not picture.exists()
    # Nothing else beside it either (no temporary file).
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(before + [csv.name])
