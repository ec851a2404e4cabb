#!/usr/bin/python3
"""The export benchmarks and their numpy / tifffile / ffmpeg / Pillow
equivalents in one run, side by side with the targets and, for the files,
the machine's floor for writing the same bytes (fsync included, as every
export commits through AtomicFile; FileFloor.h).

    /usr/bin/python3 bench/export/same_run.py [build/bench/qv_bench]
"""

import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# benchmark name, numpy line, target ratio (ours at most target x numpy, or at
# least `faster` times faster)
ROWS = [
    ("BM_ExportRawCsv/128/1000/iterations:2", "numpy savetxt raw CSV 128x128x1000", "faster", 10),
    ("BM_ExportRawCsv/256/2048/iterations:2", "numpy savetxt raw CSV 256x256x2048", "faster", 10),
    ("BM_ExportAscii/128/1000/iterations:2", "numpy savetxt raw CSV 128x128x1000", "faster", 10),
    ("BM_ExportAscii/256/2048/iterations:2", "numpy savetxt raw CSV 256x256x2048", "faster", 10),
    ("BM_ExportDhb/128/1000/iterations:2", "numpy tofile .dhb 128x128x1000", "within", 1.2),
    ("BM_ExportDhb/256/2048/iterations:2", "numpy tofile .dhb 256x256x2048", "within", 1.2),
    ("BM_ExportTiffGray16/iterations:1", "tifffile 16-bit 256x256x2049", "within", 1.2),
    ("BM_ExportTiffRgb/iterations:1", "tifffile RGB 256 pages", "within", 3),
    ("BM_ExportAvi/iterations:1", "ffmpeg AVI 256 frames", "within", 3),
    ("BM_ExportImageSequence/0/iterations:1", "Pillow 64 bmp", "within", 2),
    ("BM_ExportImageSequence/1/iterations:1", "Pillow 64 jpg", "within", 2),
    ("BM_RenderExportFrames/iterations:1", None, None, None),
]


def ours(qv_bench):
    names = "|".join(re.escape(r[0].split("/")[0]) for r in ROWS)
    out = subprocess.run([qv_bench, f"--benchmark_filter={names}", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    result = {}
    for b in json.loads(out)["benchmarks"]:
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        result[b["name"]] = (b["real_time"] * scale, b.get("floor_fsync_ms"), b.get("floor_write_ms"))
    return result


def numpy_figures():
    figures = {}
    for script in ("export_numpy.py", "movie_numpy.py"):
        out = subprocess.run([sys.executable, os.path.join(HERE, script)], capture_output=True, text=True,
                             check=True).stdout
        for line in out.splitlines():
            m = re.match(r"(.*): ([0-9.]+) ms", line)
            if m:
                figures[m.group(1)] = float(m.group(2))
    return figures


def main():
    qv_bench = sys.argv[1] if len(sys.argv) > 1 else "build/bench/qv_bench"
    mine = ours(qv_bench)
    theirs = numpy_figures()
    print(f"load average {os.getloadavg()[0]:.1f}")
    print(f"{'benchmark':44} {'ours ms':>9} {'ref ms':>9} {'ratio':>7} {'target':>9} "
          f"{'fsync floor':>11} {'write floor':>11}")
    for name, ref, kind, target in ROWS:
        ms, floor_sync, floor_write = mine.get(name, (float("nan"), None, None))
        ref_ms = theirs.get(ref, float("nan")) if ref else float("nan")
        if kind == "faster":
            ratio, goal = ref_ms / ms, f">= {target}x"
        elif kind == "within":
            ratio, goal = ms / ref_ms, f"<= {target}x"
        else:
            ratio, goal = float("nan"), "-"
        fs = f"{floor_sync:.0f}" if floor_sync is not None else "-"
        fw = f"{floor_write:.0f}" if floor_write is not None else "-"
        print(f"{name:44} {ms:9.1f} {ref_ms:9.1f} {ratio:7.2f} {goal:>9} {fs:>11} {fw:>11}")


if __name__ == "__main__":
    main()
