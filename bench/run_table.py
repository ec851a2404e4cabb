#!/usr/bin/python3
"""The speed table of bench/README.md in one run: each benchmark of the
table from two builds of qv_bench ("before" and "after"), run in turns on the
same cores with repetitions, beside the floors and numpy references of the
same minutes, with the load average at each row. --rows keeps the rows whose
label matches the regular expression, with the floor and memcpy rows their
goals are judged against. --levels runs the chosen rows once per processor
level of the kernels' forms (QV_CPU_LEVEL=baseline, avx2 or avx512 for both
builds; a build from before the levels existed ignores it and runs its own
processor's forms), each level's rows judged against its own floors; a level
the processor lacks is run at the processor's (the "level" column says which
level ran, as qv_bench reports it).

    /usr/bin/python3 bench/run_table.py --before OLD/qv_bench [--after build/bench/qv_bench]
        [--repetitions 3] [--cpus 0-7] [--no-numpy] [--rows REGEX] [--levels avx2,avx512]

Every figure is the fastest of its repetitions (the least disturbed by other
work on the machine). Without --before only the "after" column is filled.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# Table rows: label, benchmarks (full names), then the goals, each compared
# with one of:
#   ("floor", k): at most k x the floor benchmark's time
#   ("numpy", name, k): at least k x faster than the numpy line `name`
#   ("memcpy", k): at least k x the speed of the render's output memcpy
#   ("fsync", k): at most k x the benchmark's own fsync floor counter
#   ("row", name, k): at most k x another row's benchmark (its own floor)
ROWS = [
    ("floor: one parallel pass over the frames", ["BM_FrameStoreRead"], None),
    ("plain copy into a new measurement", ["BM_ParallelCopy"], ("numpy", "copy", 10),
     ("floor", 3)),
    ("step 4 (together)", ["BM_TogetherByStep4"], ("numpy", "together step 4", 10), ("floor", 3)),
    ("reverse 180", ["BM_ReverseRotate180"], ("numpy", "reverse 180", 10), ("floor", 3)),
    ("rotate right", ["BM_RotateRight"], ("numpy", "rotate right", 10), ("floor", 3)),
    ("binning 2 x 2", ["BM_Binning2x2"], ("numpy", "binning 2x2", 10), ("floor", 3)),
    ("resample 128 -> 256 x 256 x 512, mode 0", ["BM_Resample/0"],
     ("numpy", "resample 128->256", 10), ("floor", 3)),
    ("resample, mode 1", ["BM_Resample/1"], ("numpy", "resample 128->256", 10), ("floor", 3)),
    ("resample, mode 2", ["BM_Resample/2"], ("numpy", "resample 128->256", 10), ("floor", 3)),
    ("frames x 2: writing the doubled store", ["BM_TimeChangeFloor/0"], None),
    ("frames x 2", ["BM_TimeChange/0"], ("numpy", "frames x 2", 10),
     ("row", "BM_TimeChangeFloor/0", 3)),
    ("sampling x 2.5: its reads and writes", ["BM_TimeChangeFloor/1"], None),
    ("sampling x 2.5", ["BM_TimeChange/1"], ("numpy", "sampling x 2.5", 10), ("floor", 3)),
    ("threshold by SD", ["BM_ThresholdEachSd"], ("numpy", "threshold by SD", 10), ("floor", 3)),
    ("extract intensity", ["BM_ExtractIntensity"], ("numpy", "extract intensity", 10),
     ("floor", 3)),
    ("extract region", ["BM_ExtractRegion"], ("numpy", "extract region", 10), ("floor", 3)),
    ("add/sub, identity", ["BM_AddSubIdentity"], ("numpy", "add/sub identity", 10), ("floor", 3)),
    ("add/sub, turned", ["BM_AddSubTurned"], ("floor", 3)),
    ("division, identity", ["BM_DivisionIdentity"], ("numpy", "division identity", 10),
     ("floor", 3)),
    ("division, turned", ["BM_DivisionTurned"], ("floor", 3)),
    ("division (%)", ["BM_DivisionPercent"], ("numpy", "division (%)", 10), ("floor", 3)),
    ("image render, zoom 2, one core (us)", ["BM_RenderFrameZoom2"], ("memcpy", 1 / 3)),
    ("the render's smoothing alone, one core (us)", ["BM_SmoothDirectionalFrame"], None),
    ("memcpy of the render's output (us)", ["BM_RenderOutputMemcpy"], None),
    ("APD multi-beat, radius 0", ["BM_ApdMulti/radius:0/threads:0/iterations:1/real_time"],
     ("floor", 10)),
    ("DfOverFmax", ["BM_ProcDfOverFmax/real_time"], ("numpy", "DfOverFmax", 10)),
    ("Deriv3", ["BM_ProcDeriv3/real_time"], ("numpy", "Deriv3", 10)),
    ("activation map 128 x 128 x 1000, filter 1",
     ["BM_ActivationMap/frames:1000/side:128/filter:1/threads:0/iterations:1"],
     ("numpy", "activation 128 x 128 x 1000, filter 1", 10)),
    ("activation window, open and paint", ["BM_ActivationWindowOpenAndPaint/iterations:3"], None),
    ("raw CSV 128 x 128 x 1000", ["BM_ExportRawCsv/128/1000/iterations:2"], ("fsync", 2)),
    ("ASCII 128 x 128 x 1000", ["BM_ExportAscii/128/1000/iterations:2"], ("fsync", 2)),
    (".dhb 128 x 128 x 1000", ["BM_ExportDhb/128/1000/iterations:2"], ("fsync", 2)),
    ("Median3", ["BM_FiltMedian3/iterations:2/real_time"], ("numpy", "Median3", 10),
     ("floor", 3)),
    ("phase map", ["BM_PhaseMap/iterations:3/real_time"], ("floor", 5)),
    ("phase map's transforms alone, suite", ["BM_PhaseTransforms/0/iterations:3/real_time"],
     ("floor", 5)),
    ("phase map's transforms alone, FFTW_PATIENT",
     ["BM_PhaseTransforms/1/iterations:3/real_time"], ("floor", 5)),
]
DERIVE_NUMPY = ("copy", "together step 4", "reverse 180", "rotate right", "binning 2x2",
                "resample 128->256", "frames x 2", "sampling x 2.5", "add/sub identity",
                "division identity", "division (%)", "threshold by SD", "extract intensity",
                "extract region")
FLOOR = "BM_FrameStoreRead"
MEMCPY = "BM_RenderOutputMemcpy"
MICROSECONDS = {"BM_RenderFrameZoom2", "BM_RenderOutputMemcpy", "BM_SmoothDirectionalFrame"}
LEVELS = ("baseline", "avx2", "avx512")


def run(binary, names, repetitions, cpus, level=None):
    """{name: (fastest time in ms, its counters)} of one run of `binary`, and
    the processor level it reports ("" when it names none)."""
    pattern = "^(" + "|".join(names) + ")$"
    cmd = [binary, f"--benchmark_filter={pattern}", "--benchmark_format=json",
           f"--benchmark_repetitions={repetitions}", "--benchmark_report_aggregates_only=false"]
    if cpus:
        cmd = ["taskset", "-c", cpus] + cmd
    env = dict(os.environ)
    if level:
        env["QV_CPU_LEVEL"] = level
    out = subprocess.run(cmd, capture_output=True, text=True, env=env).stdout
    best = {}
    if not out.strip():  # no benchmark of that name in this build
        return best, ""
    report = json.loads(out)
    for b in report["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        ms = b["real_time"] * scale
        name = b.get("run_name", b["name"])
        if name not in best or ms < best[name][0]:
            best[name] = (ms, b)
    return best, report.get("context", {}).get("cpu_level", "")


def numpy_figures(wanted):
    """The numpy references named in `wanted`, timed now."""
    sys.path[:0] = [os.path.join(HERE, "derive"), os.path.join(HERE, "processing"),
                    os.path.join(HERE, "analysis")]
    figures = {}
    derive = [n for n in DERIVE_NUMPY if n in wanted]
    if derive:
        out = subprocess.run([sys.executable, os.path.join(HERE, "derive", "derive_numpy.py")]
                             + derive, capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            name, ms = line[:18].strip(), line[18:].split()[0]
            figures[name] = float(ms)
    if "DfOverFmax" in wanted or "Deriv3" in wanted:
        import temporal_numpy as tn  # noqa: E402 (the path is set above)
        fr, bg = tn.make_frames(), tn.make_background()
        if "DfOverFmax" in wanted:
            figures["DfOverFmax"] = tn.best(lambda: tn.df_fmax(fr, bg)) * 1000.0
        if "Deriv3" in wanted:
            figures["Deriv3"] = tn.best(lambda: tn.deriv3(fr)) * 1000.0
    if "Median3" in wanted:
        import filters_numpy as fn  # noqa: E402 (the path is set above)
        frames = fn.make_frames()
        figures["Median3"] = fn.best(lambda: fn.median3(frames)) * 1000.0
        del frames
    name = "activation 128 x 128 x 1000, filter 1"
    if name in wanted:
        import activation_numpy as an  # noqa: E402 (the path is set above)
        figures[name] = min(an.numpy_time(1000, 128, 1) for _ in range(3)) * 1000.0
    return figures


def fmt(ms, name):
    if ms is None:
        return "-"
    return f"{ms * 1000:.0f}" if name in MICROSECONDS else f"{ms:.1f}"


def verdict(goal, ms, counters, floor_ms, memcpy_ms, numpy, others):
    if goal is None or ms is None:
        return ""
    kind = goal[0]
    if kind == "row" and others.get(goal[1]):
        ratio = ms / others[goal[1]]
        return (f"{ratio:.1f}x its own floor ({others[goal[1]]:.1f} ms; goal <= {goal[2]}x): "
                f"{'met' if ratio <= goal[2] else 'not met'}")
    if kind == "floor" and floor_ms:
        ratio = ms / floor_ms
        return f"{ratio:.1f}x the floor (goal <= {goal[1]}x): {'met' if ratio <= goal[1] else 'not met'}"
    if kind == "numpy" and goal[1] in numpy:
        ratio = numpy[goal[1]] / ms
        return (f"{ratio:.1f}x numpy ({numpy[goal[1]]:.0f} ms; goal >= {goal[2]}x): "
                f"{'met' if ratio >= goal[2] else 'not met'}")
    if kind == "memcpy" and memcpy_ms:
        ratio = memcpy_ms / ms
        return f"{ratio:.2f} of the memcpy (goal >= 0.33): {'met' if ratio >= goal[1] else 'not met'}"
    if kind == "fsync" and counters and counters.get("floor_fsync_ms"):
        ratio = ms / counters["floor_fsync_ms"]
        return (f"{ratio:.1f}x the fsync floor ({counters['floor_fsync_ms']:.0f} ms; goal <= "
                f"{goal[1]}x): {'met' if ratio <= goal[1] else 'not met'}")
    return ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--before")
    ap.add_argument("--after", default="build/bench/qv_bench")
    ap.add_argument("--repetitions", type=int, default=3)
    ap.add_argument("--cpus", default="")
    ap.add_argument("--no-numpy", action="store_true")
    ap.add_argument("--rows", default="", help="regular expression: the rows to run")
    ap.add_argument("--levels", default="",
                    help="processor levels, comma-separated (baseline, avx2, avx512): the rows at each")
    args = ap.parse_args()
    levels = [l for l in args.levels.split(",") if l] or [None]
    for level in levels:
        if level and level not in LEVELS:
            ap.error(f"--levels: {level!r} is not one of {', '.join(LEVELS)}")
    chosen = [r for r in ROWS if not args.rows or re.search(args.rows, r[0])]
    # The references the chosen rows are judged against run with them.
    kinds = {g[0] for r in chosen for g in r[2:] if g}
    refs = {g[1] for r in chosen for g in r[2:] if g and g[0] == "row"}
    chosen = [r for r in ROWS if r in chosen or (r[1][0] == FLOOR and "floor" in kinds)
              or (r[1][0] == MEMCPY and "memcpy" in kinds) or r[1][0] in refs]
    wanted_numpy = {g[1] for r in chosen for g in r[2:] if g and g[0] == "numpy"}

    started = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
    rows = []
    # The floors of each level (a level's rows are judged against its own).
    floor = {}
    memcpy = {}
    for level in levels:
        for label, names, *goals in chosen:
            load = os.getloadavg()[0]
            got, ran = {}, ""
            # The two builds in turns, so that both meet the same load.
            for side, binary in (("before", args.before), ("after", args.after)):
                if binary:
                    got[side], reported = run(binary, names, args.repetitions, args.cpus, level)
                    if side == "after":
                        ran = reported
            load = max(load, os.getloadavg()[0])
            for side in got:
                ms = got[side].get(names[0], (None, None))[0]
                if names[0] == FLOOR:
                    floor[(level, side)] = ms
                if names[0] == MEMCPY:
                    memcpy[(level, side)] = ms
            rows.append((label, names[0], goals, got, load, level, ran))
            print(f"{label}" + (f" [{level}]" if level else "") + ": "
                  + ", ".join(f"{side} {fmt(got[side].get(names[0], (None,))[0], names[0])}"
                              for side in got) + f" (load {load:.0f})",
                  file=sys.stderr, flush=True)
    numpy = {}
    if not args.no_numpy and wanted_numpy:
        try:
            numpy = numpy_figures(wanted_numpy)
        except (subprocess.CalledProcessError, ImportError) as e:  # the table still prints
            print(f"numpy references not timed: {e}", file=sys.stderr)
    numpy_load = os.getloadavg()[0]

    by_level = levels != [None]
    print(f"Run of {started}; fastest of {args.repetitions} repetitions"
          + (f" on cpus {args.cpus}" if args.cpus else "") + ". Times in ms unless named.\n")
    print("| what |" + (" level |" if by_level else "")
          + " before | after | load | goal, and where it stands (after) |")
    print("|---|" + ("---|" if by_level else "") + "---|---|---|---|")
    others = {(level, name): got.get("after", {}).get(name, (None,))[0]
              for _, name, _, got, _, level, _ in rows}
    for label, name, goals, got, load, level, ran in rows:
        b = got.get("before", {}).get(name, (None, None))
        a = got.get("after", {}).get(name, (None, None))
        mine = {n: ms for (l, n), ms in others.items() if l == level}
        v = "; ".join(filter(None, (verdict(g, a[0], a[1], floor.get((level, "after")),
                                            memcpy.get((level, "after")), numpy, mine)
                                    for g in goals if g)))
        shown = (ran or level or "") + (f" (asked {level})" if level and ran and ran != level else "")
        print(f"| {label} |" + (f" {shown} |" if by_level else "")
              + f" {fmt(b[0], name)} | {fmt(a[0], name)} | {load:.0f} | {v} |")
    if numpy:
        print(f"\nnumpy in the same run (load {numpy_load:.0f}): "
              + ", ".join(f"{k} {v:.0f} ms" for k, v in numpy.items()))


if __name__ == "__main__":
    main()
