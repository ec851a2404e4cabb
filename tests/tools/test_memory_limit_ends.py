"""Under an address-space limit, rmcalc's transforms, maps and pictures end:
with their result (exit code 0) or with a memory message (exit code 1),
never by a signal (the transform library's own allocations used to abort the
process) and never by waiting for a thread that could not be made (Qt's image
scaling used to wait for ever, the OpenMP runtime used to end the process with
its own message). The measurement is 8000 x 16 pixels of 5000 frames, a
sparse file: reading it costs no disk, mapping it takes 1.28 GB of the limit,
so every limit below leaves the computation short at a different step."""
import pathlib
import resource
import subprocess

import numpy as np
import pytest

import data_gsd as gsd
from rmcalc_runner import rmcalc_path, sanitized_build, tool_env

W, H, F = 8000, 16, 5000
# Far above the few seconds a row takes: a row still running then waits for
# ever (it is killed, and the row fails).
BOUND_S = 120
MEMORY_MESSAGES = {
    "rmcalc: Error: Out of memory! The last operation was not completed.",
    "Error[RM 0284]:Shared Memory can not Mappinng for DiffData!",
}

OPERATIONS = ["phase-map", "df-map", "correlation-map", "apd-single", "apd-multi"]
LIMITS_GB = [1.4, 1.5, 2.0, 2.5]


@pytest.fixture(scope="module")
def measurement(tmp_path_factory):
    """The header of a W x H x F .gsd, extended with zeros to its size."""
    path = tmp_path_factory.mktemp("limit") / "a.gsd"
    gsd.write_gsd(path, gsd.make_geometry(W, H, F), {}, gsd.default_info(endFrame=F - 1),
                  np.zeros(0, np.int16), np.zeros(0, np.int16))
    with open(path, "r+b") as f:
        f.truncate(gsd.GSD_HEADER + 2 * W * H * (F + 1))
    return path


def address_space_cap(limit):
    def cap():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return cap


@pytest.mark.parametrize("limit_gb", LIMITS_GB, ids=lambda g: f"{g}GB")
@pytest.mark.parametrize("op", OPERATIONS)
def test_an_operation_under_a_memory_limit_ends_with_its_result_or_the_memory_message(
        tmp_path, monkeypatch, measurement, op, limit_gb):
    if sanitized_build():
        pytest.skip("a sanitizer build's shadow memory is beyond any such limit")
    monkeypatch.setenv("OMP_NUM_THREADS", "8")
    args = [str(rmcalc_path().resolve()), "--max-mem", "4096", str(measurement), "-", op,
            f"csv={tmp_path / 'out.csv'}"]
    p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         env=tool_env(tmp_path), preexec_fn=address_space_cap(int(limit_gb * 1e9)))
    try:
        out, err = p.communicate(timeout=BOUND_S)
    except subprocess.TimeoutExpired:
        p.kill()
        out, err = p.communicate()
        pytest.fail(f"{op} under {limit_gb} GB did not end in {BOUND_S} s: "
                    f"{err.decode('latin-1')[-300:]}")
    err = err.decode("latin-1")
    assert p.returncode in (0, 1), (p.returncode, err[-300:])
    if p.returncode == 1:
        lines = set(err.strip().splitlines())
        assert lines & MEMORY_MESSAGES, err[-300:]
