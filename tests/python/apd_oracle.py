"""The single-beat APD maps computed in numpy from their definition, on the
pixel waves (P, T) of a measurement's region: peak and resting level (Auto,
Min, Mean), half-amplitude frame, maximal and half-maximal dV/dt frames,
repolarisation at N %, the four activation rules and the value ranges.

Used by the oracle tests of rmcalc's apd-single and by the benchmark script
that times the same computation. Every step is vectorised over the pixels.
"""

import numpy as np

BIG = 2147483647.0


def pixel_waves(frames, roi, r=0, scale=1.0):
    """Point waves of every region pixel, shape (H*W, T) float64: with radius
    r > 0 the mean of the (2r+1)^2 square (inner pixels only; others keep
    their own value), divided by valueScale * averaging."""
    x0, y0, W, H = roi
    a = frames[:, y0:y0 + H, x0:x0 + W].astype(np.float64)
    if r > 0:
        c = np.cumsum(np.cumsum(np.pad(a, ((0, 0), (1, 0), (1, 0))), axis=1), axis=2)
        s = (c[:, 2 * r + 1:, 2 * r + 1:] - c[:, :-2 * r - 1, 2 * r + 1:]
             - c[:, 2 * r + 1:, :-2 * r - 1] + c[:, :-2 * r - 1, :-2 * r - 1])
        inner = s / float((2 * r + 1) ** 2)
        a = a.copy()
        a[:, r:H - r, r:W - r] = inner
    return (a / scale).reshape(a.shape[0], H * W).T.copy()


def first_true(cond, axis=1):
    """Index of the first True along axis, -1 where none."""
    i = np.argmax(cond, axis=axis)
    return np.where(cond.any(axis=axis), i, -1)


def last_true(cond, axis=1):
    n = cond.shape[axis]
    i = n - 1 - np.argmax(np.flip(cond, axis=axis), axis=axis)
    return np.where(cond.any(axis=axis), i, -1)


def peak_and_rest(v, a, e, up, baseline="auto", b0=100, b1=150):
    """(peak, rest, peak frame, half frame) per wave."""
    seg = v[:, a:e + 1]
    hi_at = np.argmax(seg, axis=1) + a
    lo_at = np.argmin(seg, axis=1) + a
    rows = np.arange(v.shape[0])
    hi, lo = v[rows, hi_at], v[rows, lo_at]
    peak = hi if up else lo
    pf = hi_at if up else lo_at
    if baseline == "auto":
        rest = lo if up else hi
    else:
        s, t = sorted((b0, b1))
        if baseline == "min":
            rest = v[:, s:t + 1].min(axis=1) if up else v[:, s:t + 1].max(axis=1)
        else:
            acc = np.zeros(v.shape[0])
            for k in range(s, t + 1):
                acc = np.trunc(acc + v[:, k])
            rest = np.trunc(acc / (t - s + 1))
    h = (rest + peak) / 2
    k = np.arange(v.shape[1])[None, :]
    window = (k >= a) & (k <= pf[:, None])
    cond = window & ((v <= h[:, None]) if up else (v >= h[:, None]))
    half = last_true(cond)
    half = np.where(half < 0, 0, half)
    return peak, rest, pf, half


def dvdt_frames(v, a, e, up):
    """(maximal, half-maximal) dV/dt frames per wave, -1 when none."""
    P, T = v.shape
    D = np.zeros_like(v)
    D[:, 1:T - 1] = (v[:, 2:] - v[:, :-2]) * 0.5
    seg = D[:, a:e + 1]
    if up:
        k0 = np.argmax(seg, axis=1) + a
        k0 = np.where(seg.max(axis=1) > 0, k0, -1)
    else:
        k0 = np.argmin(seg, axis=1) + a
        k0 = np.where(seg.min(axis=1) < BIG, k0, -1)
    rows = np.arange(P)
    d0 = D[rows, np.maximum(k0, 0)] / 2
    k = np.arange(T)[None, :]
    window = (k >= a) & (k < k0[:, None])
    cond = window & ((D < d0[:, None]) if up else (D > d0[:, None]))
    half = last_true(cond)
    half = np.where(half < 0, a, half)
    half = np.where((k0 == -1) | (k0 == a), -1, half)
    return k0, half


def apd_maps(v, W, H, mask, a, e, up, rule, N, r=0, baseline="auto", b0=100, b1=150,
             dvdt=None, snap=None):
    """(activation, repolarisation, APD) maps (H, W) int, -1 without a value,
    and the three (data min, data max) ranges."""
    sa, se = snap if snap else (a, e)
    T = v.shape[1]
    peak, rest, pf, half = peak_and_rest(v, a, e, up, baseline, b0, b1)
    L = (100 - N) * (peak - rest) / 100 + rest
    k = np.arange(T)[None, :]
    window = (k >= pf[:, None]) & (k <= se)
    q = first_true(window & ((v <= L[:, None]) if up else (v >= L[:, None])))
    if rule in (1, 4):
        u = dvdt[0] if rule == 1 else dvdt[1]
        act = np.where((u < sa) | (u > se), -1, np.minimum(u, pf))
    elif rule == 2:
        act = half
    else:
        act = pf
    yy, xx = np.divmod(np.arange(W * H), W)
    inner = (xx >= r) & (xx < W - r) & (yy >= r) & (yy < H - r) & (mask.reshape(-1) != 0)
    ok = inner & (q >= 0) & (act >= 0)
    apd = np.where(ok, q - act, -1)
    ok &= apd >= 0
    apd = np.where(ok, apd, -1)
    actm = np.where(ok, act, -1)
    rep = np.where(ok, q, -1)
    ranges = []
    for m in (actm, rep, apd):
        good = m[ok]
        ranges.append((int(good.min()) if good.size else e, int(good.max()) if good.size else 0))
    return actm.reshape(H, W), rep.reshape(H, W), apd.reshape(H, W), ranges
