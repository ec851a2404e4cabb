"""The multi-beat APD maps (derivative threshold 50 %, repolarisation 90 %,
"Mean" baseline over 10 % .. 20 % of the cycle length, averaging radius 0
and 3) of a 256 x 256 x 2048 int16 measurement with about ten beats per
pixel, in numpy and in the suite (qv_bench), in the same run; prints both
times, the suite's speed relative to numpy and the suite's peak memory.

    /usr/bin/python3 bench/analysis/apd_multi_numpy.py [build folder]

The numpy version is the computation vectorised over blocks of 4096 pixel
waves: smoothed derivative, beats (last frame of each run below the
threshold), cycle length, per-beat windows with baseline and
repolarisation, per-pixel mean, SD and count, APD range, histograms and
colour ranges. tests/python/apd_multi_oracle.py holds the plain per-signal
form that the oracle tests check rmcalc's apd-multi against.
"""

import json
import os
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "python"))
import apd_oracle  # noqa: E402

BIG = 2147483647.0


def make_frames(n, side):
    """The frames the benchmark builds: the same integer formula."""
    y = np.arange(side, dtype=np.int64)[:, None]
    x = np.arange(side, dtype=np.int64)[None, :]
    period = n // 10 + x % 7
    plateau = n // 40 + y % 5
    out = np.empty((n, side, side), np.int16)
    for k in range(n):
        d = (k + x * 3) % period
        v = np.where(d < 3, 100 * (d + 1),
                     np.where(d < 3 + plateau, 300, np.maximum(0, 300 - 8 * (d - 2 - plateau))))
        v = v + ((x * 73 + y * 151 + k * 199) ^ (k * 31)) % 11 - 5
        out[k] = 100 + v
    return out


def block_apd(w, inverse, a, e, pct=50, N=90, f0=0.1, f1=0.2):
    """Per-pixel beats, APDs and statistics of the waves w (P, T)."""
    s = -w if inverse else w
    P, T = s.shape
    D = np.empty_like(s)
    D[:, 1:T - 1] = (s[:, 2:] - s[:, :-2]) * 0.5
    D[:, 0] = D[:, 1]
    D[:, T - 1] = D[:, T - 2]
    S = np.empty_like(s)
    S[:, 2:T - 2] = (D[:, 1:T - 3] + D[:, 0:T - 4] + D[:, 2:T - 2] + D[:, 3:T - 1] + D[:, 4:T]) / 5
    mn = S[:, 2:T - 2].min(axis=1)
    S[:, T - 2] = S[:, T - 3]
    S[:, T - 1] = S[:, T - 3]
    S[:, 0] = S[:, 2]
    S[:, 1] = S[:, 2]
    thr = pct * mn / 100
    below = S[:, a + 1:e + 1] < thr[:, None]
    # A beat is the last frame of a run below the threshold that closes by e.
    ends = below[:, :-1] & ~below[:, 1:]
    pix, idx = np.nonzero(ends)
    beat = idx + a + 1
    n = np.bincount(pix, minlength=P)
    first = np.concatenate(([0], np.cumsum(n)[:-1]))
    rank = np.arange(len(pix)) - first[pix]
    K = int(n.max()) if len(n) else 0
    if K < 2:
        return pix, beat, np.full(len(pix), -1), n
    pad = np.zeros((P, K), np.int64)
    pad[pix, rank] = beat
    I = (pad[:, 1:] - pad[:, :-1]).astype(np.float64)
    m = n - 1
    valid = np.arange(K - 1)[None, :] < m[:, None]
    Iv = np.where(valid, I, 0.0)
    total = Iv.sum(axis=1)
    lo = np.where(valid, I, np.inf).min(axis=1)
    hi = np.where(valid, I, -np.inf).max(axis=1)
    CL = np.full(P, -1, np.int64)
    one, two, more = m == 1, m == 2, m >= 3
    CL[one] = I[one, 0].astype(np.int64)
    CL[two] = ((I[two, 0] + I[two, 1] + 0.5) * 0.5).astype(np.int64)
    CL[more] = ((total[more] - lo[more] - hi[more] + 0.5) / (m[more] - 2)).astype(np.int64)
    cl = CL[pix]
    off = (cl * 0.3).astype(np.int64)
    start = beat - off
    end = start + cl
    ok = (cl >= 0) & (start >= 0) & (end < e)
    repol = np.full(len(pix), -1, np.int64)
    if ok.any():
        bp, bb, bs, be, bc = pix[ok], beat[ok], start[ok], end[ok], cl[ok]
        L = int(bc.max())
        j = np.arange(L)[None, :]
        win = j < bc[:, None]
        vals = s[bp[:, None], np.minimum(bs[:, None] + j, T - 1)]
        hi_ = np.maximum(0.0, np.where(win, vals, -np.inf).max(axis=1))
        lo_ = np.where(win, vals, np.inf).min(axis=1)
        b0 = np.clip(bs + (bc * f0).astype(np.int64), 0, T - 1)
        b1 = np.clip(bs + (bc * f1).astype(np.int64), 0, T)
        csum = np.concatenate((np.zeros((P, 1)), np.cumsum(s, axis=1)), axis=1)
        cnt = b1 - b0
        has = cnt > 0
        base = (csum[bp, b1] - csum[bp, b0]) / np.maximum(cnt, 1)
        level = (100 - N) * (lo_ - base) / 100 + base
        k = np.arange(L)[None, :]
        t = bb[:, None] + 1 + k
        inwin = t < be[:, None]
        reach = inwin & (s[bp[:, None], np.minimum(t, T - 1)] >= level[:, None])
        found = reach.any(axis=1) & has
        r = np.where(found, bb + 1 + np.argmax(reach, axis=1), -1)
        repol[ok] = r
        del hi_
    return pix, beat, repol, n


def numpy_time(frames, side, r):
    n = frames.shape[0]
    t0 = time.perf_counter()
    waves = apd_oracle.pixel_waves(frames, (0, 0, side, side), r)
    P = side * side
    count = np.zeros(P, np.int64)
    mean = np.full(P, -1.0)
    sd = np.full(P, -1.0)
    apds_all, pix_all = [], []
    for i in range(0, P, 4096):
        v = waves[i:i + 4096]
        pix, beat, repol, _ = block_apd(v, True, 0, n - 1)
        apd = repol - beat
        good = (repol >= 0) & (apd >= 0)
        p, a_ = pix[good], apd[good].astype(np.float64)
        c = np.bincount(p, minlength=len(v))
        s1 = np.bincount(p, weights=a_, minlength=len(v))
        m = np.where(c > 0, s1 / np.maximum(c, 1), -1.0)
        s2 = np.bincount(p, weights=(a_ - m[p]) ** 2, minlength=len(v))
        count[i:i + len(v)] = c
        mean[i:i + len(v)] = m
        sd[i:i + len(v)] = np.where(c > 0, np.sqrt(s2 / np.maximum(c, 1)), -1.0)
        apds_all.append(apd[good])
        pix_all.append(p + i)
    apds = np.concatenate(apds_all)
    pixs = np.concatenate(pix_all)
    amin, amax = int(apds.min()), int(apds.max())
    bins = amax - amin + 1
    keep = (apds > 0) & (apds <= amax)
    hist = np.bincount(pixs[keep] * bins + (apds[keep] - amin), minlength=P * bins).reshape(P, bins)
    ranges = (mean.max(), mean[mean > 0].min(), sd.max(), sd[sd >= 0].min())
    mean_beats = int(count.sum() // P)
    elapsed = time.perf_counter() - t0
    return elapsed, amin, amax, mean_beats, hist.shape, ranges


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QV_BUILD_DIR", "build")
    bench = os.path.join(build, "bench", "qv_bench")
    res = subprocess.run([bench, "--benchmark_filter=BM_ApdMulti/", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True)
    suite, counters = {}, {}
    for b in json.loads(res.stdout)["benchmarks"]:
        parts = dict(p.split(":") for p in b["name"].split("/")[1:] if ":" in p)
        key = (int(parts["radius"]), int(parts["threads"]))
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        suite[key] = b["real_time"] * scale
        counters[key] = b
    frames = make_frames(2048, 256)
    print(f"{'radius':>6} {'numpy s':>9} {'suite s':>9} {'1 thread s':>10} {'speed-up':>9} "
          f"{'APD range':>10} {'beats':>6} {'peak MB':>8}")
    for r in (0, 3):
        t, amin, amax, beats, _, _ = numpy_time(frames, 256, r)
        ours = suite[(r, 0)]
        one = suite.get((r, 1))
        one_s = f"{one:>10.3f}" if one else f"{'':>10}"
        c = counters[(r, 0)]
        print(f"{r:>6} {t:>9.2f} {ours:>9.3f} {one_s} {t / ours:>8.1f}x "
              f"{amin:>4}..{int(c.get('apd_max', 0)):<5} {int(c.get('mean_beats', 0)):>6} "
              f"{c.get('peak_rss_mb', 0):>8.0f}")


if __name__ == "__main__":
    main()
