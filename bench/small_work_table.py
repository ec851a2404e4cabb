#!/usr/bin/python3
"""The table of small and large recordings (bench/platform/SmallWorkBench.cpp)
in one run: every BM_SmallWork row from one or two builds of qv_bench
("before" and "after"), a family at a time and the builds in turns, with
the wall and the whole process's CPU time at the default threads and on one
thread, idle and beside one busy loop per core, and the load average at each
family (with --repetitions, the fastest wall and the least CPU of the
repetitions). Judged against the goals: at 32 x 32 the default threads within 1.2x
the one-thread wall time and 1.5x its CPU time; at 256 x 256 the default
threads no slower than the "before" build.

    /usr/bin/python3 bench/small_work_table.py [--before OLD/qv_bench] [--after build/bench/qv_bench]
        [--lock /tmp/qv-build.lock] [--families REGEX] [--min-time 0.3] [--repetitions 1]

--lock runs each family of rows under `flock LOCK` (no build of the shared
machine runs meanwhile; each family holds it for well under a minute).
"""

import argparse
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

FAMILIES = [
    ("TileLarge", "tile panel, Large"),
    ("TileSmall", "tile panel, Small"),
    ("TileSmallPlain", "tile panel, Small, no interpolation"),
    ("Tile3D", "tile panel, 3D"),
    ("TileMulti", "tile panel, Multi wave"),
    ("FrameRender", "frame render, zoom 2"),
    ("FrameRenderInterpolated", "frame render, zoom 2, interpolated"),
    ("ActivationMap", "activation map"),
    ("Median3", "median 3 x 3"),
    ("DfMap", "DF map"),
    ("PhaseMap", "phase map"),
]

NAME = re.compile(r"BM_SmallWork_(\w+)/side:(\d+)/threads:(\d)/busy:(\d)")


def run(binary, family, lock, min_time, repetitions):
    cmd = [binary, f"--benchmark_filter=^BM_SmallWork_{family}/", "--benchmark_format=json",
           f"--benchmark_repetitions={repetitions}"]
    if min_time:
        cmd.append(f"--benchmark_min_time={min_time}")
    if lock:
        cmd = ["flock", lock] + cmd
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    env.pop("OMP_WAIT_POLICY", None)
    env.pop("GOMP_SPINCOUNT", None)
    env.pop("OMP_NUM_THREADS", None)
    p = subprocess.run(cmd, capture_output=True, text=True, env=env)
    if p.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed: {p.stderr[-2000:]}")
    out = {}
    for b in json.loads(p.stdout)["benchmarks"]:
        m = NAME.match(b["name"])
        if not m or b.get("run_type") == "aggregate":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        key = (int(m.group(2)), int(m.group(3)), int(m.group(4)))
        wall, cpu = b["real_time"] * scale, b["cpu_time"] * scale
        if key in out:  # the fastest of the repetitions, each time apart
            wall, cpu = min(wall, out[key][0]), min(cpu, out[key][1])
        out[key] = (wall, cpu)
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    return out, load


def fmt(v):
    return f"{v:.3f}" if v < 1 else f"{v:.1f}" if v < 100 else f"{v:.0f}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--before")
    ap.add_argument("--after", default=os.path.join(HERE, "..", "build", "bench", "qv_bench"))
    ap.add_argument("--lock")
    ap.add_argument("--families", default=".")
    ap.add_argument("--min-time", type=float, default=0.0)
    ap.add_argument("--repetitions", type=int, default=1)
    a = ap.parse_args()
    builds = ([("before", a.before)] if a.before else []) + [("after", a.after)]
    print("| what | size | machine | build | wall, default / one thread (ms) | CPU, default / one thread (ms) "
          "| wall ratio | CPU ratio | load | goal |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for family, label in FAMILIES:
        if not re.search(a.families, family):
            continue
        results = {}
        for tag, binary in builds:
            results[tag] = run(binary, family, a.lock, a.min_time, a.repetitions)
        for side in (32, 256):
            for busy in (0, 1):
                for tag, _ in builds:
                    rows, load = results[tag]
                    d, o = rows.get((side, 0, busy)), rows.get((side, 1, busy))
                    if not d or not o:
                        continue
                    wr, cr = d[0] / o[0], d[1] / o[1]
                    if side <= 32:
                        ok = wr <= 1.2 and cr <= 1.5
                        goal = ("met" if ok else "not met") + " (<= 1.2x wall, 1.5x CPU)"
                    elif tag == "after" and "before" in results:
                        b = results["before"][0].get((side, 0, busy))
                        goal = (f"{d[0] / b[0]:.2f}x the before wall: " + ("met" if d[0] <= b[0] * 1.05 else "not met")
                                if b else "")
                    else:
                        goal = ""
                    print(f"| {label} | {side} | {'busy' if busy else 'idle'} | {tag} | {fmt(d[0])} / {fmt(o[0])} "
                          f"| {fmt(d[1])} / {fmt(o[1])} | {wr:.2f} | {cr:.2f} | {load} | {goal} |", flush=True)


if __name__ == "__main__":
    main()
