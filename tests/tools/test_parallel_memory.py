"""A buffer that a thread of a parallel computation cannot have ends the
operation with its memory message, never the process (an exception cannot
leave an OpenMP region: the runtime aborts). The measurement is 32767 x 8
pixels (a sparse file) of enough frames that the work takes all threads
(platform/ParallelWork.h: 21 M samples, 8 M through a transform): what is
made before the parallel part stays below the cap, what each thread makes
inside it (a block of 128 frames of a pixel row, and more) is about 34 MB;
eight threads under a data cap of 250 MB cannot have them all, one thread
can. The single-beat APD holds more than the cap before its parallel part
whatever the threads (4 frames are enough)."""
import os
import pathlib

import numpy as np
import pytest

import data_gsd as gsd
from rmcalc_runner import rmcalc, sanitized_build

W, H = 32767, 8
CAP = 250 << 20
OUT_OF_MEMORY = "rmcalc: Error: Out of memory! The last operation was not completed."


def sparse_measurement(folder, frames):
    """The header of a W x H x `frames` .gsd, extended with zeros to its size."""
    path = pathlib.Path(folder) / "wide.gsd"
    gsd.write_gsd(path, gsd.make_geometry(W, H, frames), {}, gsd.default_info(endFrame=frames - 1),
                  np.zeros(0, np.int16), np.zeros(0, np.int16))
    with open(path, "r+b") as f:
        f.truncate(gsd.GSD_HEADER + 2 * W * H * (frames + 1))
    return path


CASES = [
    # The pixel waves of all pixels (80 frames: 168 MB held before the
    # region, so a cap of 330 MB), the kernel's buffers per thread: the
    # operation's own message, the frames untouched.
    pytest.param("wave-size-fix", 80, 330 << 20, 0,
                 "Error[DLG 0610]: Memory Error! can not wave size fix caluclation", id="kernel-pixel-waves"),
    # The maps' pixel rows, a reader per thread (row blocks, whole rows, parts
    # of rows): the out-of-memory message.
    pytest.param("time-constants", 80, CAP, 1, OUT_OF_MEMORY, id="row-blocks"),
    pytest.param("slope-maps", 80, CAP, 1, OUT_OF_MEMORY, id="row-waves"),
    pytest.param("apd-single", 4, CAP, 1, OUT_OF_MEMORY, id="apd-rows"),
    # A transform per thread besides its reader.
    pytest.param("phase-map", 32, CAP, 1, OUT_OF_MEMORY, id="transforms"),
]


@pytest.mark.parametrize("op,frames,cap,code,message", CASES)
def test_a_thread_buffer_beyond_memory_gives_the_memory_message(tmp_path, monkeypatch, op, frames, cap,
                                                                code, message):
    if sanitized_build():
        pytest.skip("no data cap in a sanitizer build")
    path = sparse_measurement(tmp_path, frames)
    monkeypatch.setenv("OMP_NUM_THREADS", "8")
    rc, out, text, err = rmcalc(tmp_path, "--max-mem", "2048", path, "-", op, data_limit=cap)
    assert rc == code, (rc, text[-300:], err[-300:])
    assert "terminate called" not in err
    if code == 0:
        assert out["messages"] == [message]
        assert out["steps"][0]["messages"] == [message]
        assert out["steps"][0]["results"].get("pixels_scaled", 0) == 0
    else:
        assert err.strip().splitlines()[-1] == message
        assert out is None
