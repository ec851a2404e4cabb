"""Loads a 512 x 512 x 1000 16-bit uncompressed TIFF stack with tifffile.imread
and with the suite's stack reader (qv_bench), in the same run, and prints the
times and the suite's speed relative to tifffile (goal: at least 0.5x): the
reader into fresh anonymous memory as numpy gets it, and the whole load of a
measurement into its shared frame store; beside them the floors: every
page's pixel bytes read by all threads into fresh memory made the same way,
and into memory already written.

    /usr/bin/python3 bench/data/TiffStackBench_numpy.py [build folder]
"""

import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import tifffile


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QV_BUILD_DIR", "build")
    bench = os.path.join(build, "bench", "qv_bench")
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "stack.tif")
        data = (np.arange(1000 * 512 * 512, dtype=np.uint32) * 7 % 65536).astype(np.uint16)
        tifffile.imwrite(path, data.reshape(1000, 512, 512), photometric="minisblack")
        del data

        times = []
        for _ in range(5):
            t0 = time.perf_counter()
            a = tifffile.imread(path)
            times.append(time.perf_counter() - t0)
            del a
        tifffile_s = min(times)

        out = subprocess.run(
            [bench, "--benchmark_filter=BM_TiffStack", "--benchmark_repetitions=5",
             "--benchmark_format=json"],
            env=dict(os.environ, QV_BENCH_TIFF=path), check=True, capture_output=True,
            text=True).stdout
        best = {}
        for b in json.loads(out)["benchmarks"]:
            if b.get("run_type") == "iteration":
                name = b["run_name"].split("/")[0]
                best[name] = min(best.get(name, float("inf")), b["real_time"] / 1000.0)

    layer = best["BM_TiffStackLoad512x512x1000"]
    whole = best["BM_TiffStackLoadMeasurement512x512x1000"]
    print("tifffile.imread                      : %.3f s" % tifffile_s)
    print("stack reader into fresh memory       : %.3f s  (%.2fx tifffile)"
          % (layer, tifffile_s / layer))
    print("CRmData::Load into the shared store  : %.3f s  (%.2fx tifffile)"
          % (whole, tifffile_s / whole))
    for name, text in (("BM_TiffStackPagesReadFreshBuffer", "floor: pages read into fresh memory"),
                       ("BM_TiffStackPagesRead", "floor: pages read into written memory")):
        if name in best:
            print("%-37s: %.3f s  (%.2fx tifffile)" % (text, best[name], tifffile_s / best[name]))


if __name__ == "__main__":
    main()
