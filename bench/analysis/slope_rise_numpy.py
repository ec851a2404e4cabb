"""The slope maps and the multi-beat rise times (20 beats) of a 256 x 256 x
2048 int16 measurement, radius 0 and 2, in vectorised numpy and in the suite
(qv_bench), in the same run: the per-pixel definitions of the slope window
(central difference, last maximum, threshold test, foot and peak, 10 % and
90 % frames) and of the rise-time window (5-point smoothed derivative, beats
as ends of runs below the threshold, trimmed cycle length, foot and peak per
beat, rise statistics). Prints both times, the ratios, the serial check and
the rise-time state's memory beside the frame store.

    /usr/bin/python3 bench/analysis/slope_rise_numpy.py [build folder]
"""

import json
import os
import subprocess
import sys
import time

import numpy as np

N, H, W = 2048, 256, 256


def make_frames(n=N, side=W):
    period = n // 20
    k = np.arange(n, dtype=np.int64)[:, None, None]
    y = np.arange(side, dtype=np.int64)[None, :, None]
    x = np.arange(side, dtype=np.int64)[None, None, :]
    rise = 4 + (x + y) % 7
    onset = (x + 2 * y) % 9
    t = (k + period - onset) % period
    q = period // 4
    v = np.where(t <= rise, 800.0 * t / rise,
                 np.where(t <= rise + q, 800.0,
                          np.where(t <= rise + 2 * q, 800.0 * (1 - (t - rise - q) / q), 0.0)))
    h = ((k * 2654435761) & 0xFFFFFFFF) ^ ((x * 40503 + y * 9973) & 0xFFFFFFFF)
    v = 200 + v + (h >> 28) - 8
    return np.round(v).astype(np.int16)


def box_mean(frames, r):
    if r == 0:
        return frames.astype(float)
    c = np.cumsum(np.cumsum(np.pad(frames.astype(float), ((0, 0), (1, 0), (1, 0))), 1), 2)
    s = 2 * r + 1
    out = frames.astype(float).copy()
    out[:, r:-r, r:-r] = (c[:, s:, s:] - c[:, :-s, s:] - c[:, s:, :-s] + c[:, :-s, :-s]) / (s * s)
    return out


def first_true(mask, axis=0, none=-1):
    idx = np.argmax(mask, axis=axis)
    return np.where(mask.any(axis=axis), idx, none)


def slope_block(V, s=1, G=50, d=20, start=0, end=None):
    n = V.shape[0]
    end = n - 1 if end is None else end
    k = np.arange(n)[:, None]
    D = np.zeros_like(V)
    D[1:-1] = s * (V[2:] - V[:-2]) * 0.5
    Dr = D[start:end]
    t = start + (Dr.shape[0] - 1 - np.argmax(Dr[::-1], axis=0))
    has = Dr.max(axis=0) >= 0
    w = s * G * V[start:end + 1] / 32.0
    has &= ((w >= d) | (w <= -d)).any(axis=0)
    cols = np.arange(V.shape[1])
    speed = np.where(has, D[t, cols] / 0.5, 0).astype(np.float32)
    after = V[np.minimum(t + 1, n - 1), cols]
    before = V[np.maximum(t - 1, 0), cols]
    later = (k > t) & (k < end)
    earlier = (k < t) & (k >= start)
    P = first_true(later & (D <= 0), none=end - 1)
    P = np.where(P < 0, end - 1, P)
    Fm = earlier & (D <= 0)
    F = np.where(Fm.any(axis=0), n - 1 - np.argmax(Fm[::-1], axis=0), start)
    A, B = V[F, cols], V[P, cols]
    l10, l90 = A + 0.1 * (B - A), A + 0.9 * (B - A)
    f90 = first_true(later & (s * V >= s * l90))
    m10 = earlier & (s * V <= s * l10)
    f10 = np.where(m10.any(axis=0), n - 1 - np.argmax(m10[::-1], axis=0), -1)
    rise = np.where(has & (f10 >= 0) & (f90 >= 0), f90 - f10, -1)
    return np.where(has, t, -1), speed, after, before, rise


def slope_maps(frames, r, rows=16):
    out = []
    for y0 in range(0, frames.shape[1], rows):
        lo = max(0, y0 - r)
        V = box_mean(frames[:, lo:y0 + rows + r], r)[:, y0 - lo:y0 - lo + rows]
        V = V.reshape(V.shape[0], -1)
        out.append(slope_block(V))
    return out


def rise_block(w, percent=50, start=0, end=None, invert=True):
    n, p = w.shape
    end = n - 1 if end is None else end
    d = -1.0 if invert else 1.0
    e = np.empty_like(w)
    e[1:-1] = (d * w[2:] - d * w[:-2]) * 0.5
    e[0], e[-1] = e[1], e[-2]
    c = np.cumsum(np.pad(e, ((1, 0), (0, 0))), axis=0)
    s = np.empty_like(w)
    s[2:-2] = (c[5:] - c[:-5]) / 5
    mn = s[2:-2].min(axis=0)
    s[-2:] = s[-3]
    s[:2] = s[2]
    T = percent * mn / 100
    below = s[start + 1:end + 1] < T
    ends = below[:-1] & ~below[1:]
    fr, px = np.nonzero(ends)
    order = np.lexsort((fr, px))
    beat, pix = fr[order] + start + 1, px[order]
    counts = np.bincount(pix, minlength=p)
    first = np.concatenate(([0], np.cumsum(counts)[:-1]))
    same = np.r_[pix[1:] == pix[:-1], False]
    iv = np.where(same, np.r_[beat[1:] - beat[:-1], 0], 0)
    ivp = pix[same]
    ivs = iv[same]
    o = np.lexsort((ivs, ivp))
    ivs, ivp = ivs[o], ivp[o]
    nint = np.bincount(ivp, minlength=p)
    ifirst = np.concatenate(([0], np.cumsum(nint)[:-1]))
    rank = np.arange(len(ivs)) - ifirst[ivp]
    keep = (rank > 0) & (rank < nint[ivp] - 1)
    trimmed = np.bincount(ivp[keep], weights=ivs[keep], minlength=p)
    total = np.bincount(ivp, weights=ivs, minlength=p)
    cycle = np.where(counts <= 2, end - start,
                     np.where(counts == 3, np.trunc((total + 0.5) * 0.5),
                              np.trunc((trimmed + 0.5) / np.maximum(counts - 3, 1)))).astype(int)
    half = (cycle * 0.5).astype(int)[pix]
    a = np.maximum(beat - half, start)
    z = np.minimum(beat + half, end)
    idx = np.arange(n)[:, None]
    big = np.where(s >= 0, idx, n)
    nxt = np.minimum.accumulate(big[::-1], axis=0)[::-1]
    prv = np.maximum.accumulate(np.where(s >= 0, idx, -1), axis=0)
    j = nxt[beat, pix]
    i = prv[beat - 1, pix]
    ok = ~((j == z) | (i == a))
    j = np.where(j > z, z, j)
    i = np.where(i < a, a, i)
    L = 1.0 if invert else -1.0
    foot, peak = w[i, pix], w[j, pix]
    l10, l90 = foot + 0.1 * (peak - foot), foot + 0.9 * (peak - foot)
    span = int(max((beat - i).max(initial=0), (j - beat).max(initial=0))) + 1
    off = np.arange(span)[:, None]
    k10 = np.minimum(i + off, n - 1)
    h10 = (L * w[k10, pix] >= L * l10) & (i + off <= beat)
    f10 = np.where(h10.any(axis=0), i + np.argmax(h10, axis=0), -1)
    k90 = np.minimum(beat + off, n - 1)
    h90 = (L * w[k90, pix] >= L * l90) & (beat + off <= j)
    f90 = np.where(h90.any(axis=0), beat + np.argmax(h90, axis=0), -1)
    r = f90 - f10
    good = ok & (f10 >= 0) & (f90 >= 0) & (r > 0)
    cnt = np.bincount(pix[good], minlength=p)
    sm = np.bincount(pix[good], weights=r[good], minlength=p)
    mean = np.where(cnt > 0, sm / np.maximum(cnt, 1), -1.0)
    dev = np.bincount(pix[good], weights=(r[good] - mean[pix[good]]) ** 2, minlength=p)
    sd = np.where(cnt > 0, np.sqrt(dev / np.maximum(cnt, 1)), -1.0)
    return mean, sd, counts


def rise_times(frames, r, rows=16):
    out = []
    for y0 in range(0, frames.shape[1], rows):
        lo = max(0, y0 - r)
        V = box_mean(frames[:, lo:y0 + rows + r], r)[:, y0 - lo:y0 - lo + rows]
        out.append(rise_block(V.reshape(V.shape[0], -1)))
    return out


def best_of(fn, times=2):
    best = None
    for _ in range(times):
        t0 = time.perf_counter()
        fn()
        dt = time.perf_counter() - t0
        best = dt if best is None else min(best, dt)
    return best


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QV_BUILD_DIR", "build")
    bench = os.path.join(build, "bench", "qv_bench")
    frames = make_frames()
    means = rise_times(frames[:, :16], 0)[0][0]
    numpy_times = {
        "BM_SlopeMaps/0": best_of(lambda: slope_maps(frames, 0)),
        "BM_SlopeMaps/2": best_of(lambda: slope_maps(frames, 2)),
        "BM_RiseTimes/0": best_of(lambda: rise_times(frames, 0)),
        "BM_RiseTimes/2": best_of(lambda: rise_times(frames, 2)),
    }
    res = subprocess.run([bench, "--benchmark_filter=BM_SlopeMaps|BM_RiseTimes",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True)
    print(f"numpy check: mean rise of the first rows {means[means > 0].mean():.2f} frames")
    print(f"{'256x256x2048':<18} {'numpy s':>9} {'suite s':>9} {'speed-up':>9}  serial check")
    for b in json.loads(res.stdout)["benchmarks"]:
        name = b["name"].split("/iterations")[0].replace("/real_time", "")
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        t = b["real_time"] * scale
        same = "identical" if b.get("same_as_serial", 0) == 1 else "DIFFERS"
        extra = ""
        if "state_MiB" in b:
            extra = f"  state {b['state_MiB']:.0f} MiB beside frames {b['frames_MiB']:.0f} MiB"
        print(f"{name:<18} {numpy_times[name]:>9.3f} {t:>9.3f} {numpy_times[name] / t:>8.1f}x  "
              f"{same}{extra}")


if __name__ == "__main__":
    main()
