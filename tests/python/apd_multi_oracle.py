"""The multi-beat APD of one signal in numpy from its definition: smoothed
derivative, beats, cycle length, per-beat repolarisation with Auto / Min /
Mean baselines and the statistics. Used by the oracle tests of rmcalc's
apd-multi."""

import math

import numpy as np

BIG = 2147483647.0


def smoothed_derivative(s):
    T = len(s)
    D = np.zeros(T)
    D[1:T - 1] = (s[2:] - s[:-2]) * 0.5
    D[0], D[T - 1] = D[1], D[T - 2]
    S = np.zeros(T)
    for t in range(2, T - 2):
        S[t] = (D[t - 1] + D[t - 2] + D[t] + D[t + 1] + D[t + 2]) / 5
    mn = S[2:T - 2].min() if T >= 5 else BIG
    S[T - 2] = S[T - 1] = S[T - 3]
    S[0] = S[1] = S[2]
    return S, mn


def beats_of(S, mn, pct, a, e):
    thr = pct * mn / 100
    beats, run = [], None
    for t in range(a + 1, e + 1):
        if S[t] < thr:
            run = t
        elif run is not None:
            beats.append(run)
            run = None
    return beats


def cycle_length(beats):
    if len(beats) < 2:
        return -1
    I = sorted(np.diff(beats).tolist())
    if len(I) == 1:
        return I[0]
    if len(I) == 2:
        return int((I[0] + I[1] + 0.5) * 0.5)
    return int((sum(I[1:-1]) + 0.5) / (len(I) - 2))


def slot(w, inverse, a, e, pct=50, N=90, baseline="mean", f0=0.1, f1=0.2, fix=None):
    """(beats, repols, CL, mean, sd, count) of the wave values w."""
    s = (-1.0 if inverse else 1.0) * np.asarray(w, float)
    T = len(s)
    S, mn = smoothed_derivative(s)
    beats = beats_of(S, mn, pct, a, e)
    CL = cycle_length(beats)
    if CL < 0:
        return beats, [], CL, -1.0, -1.0, 0
    off = int(CL * 0.3)
    repols = [-1] * len(beats)
    for k, b in enumerate(beats):
        start = b - off
        end = start + CL
        if start < 0 or end >= e:
            continue
        seg = s[start:end]
        hi, lo = max(0.0, seg.max()), seg.min()
        if baseline != "auto":
            U = fix if fix else CL
            b0 = min(max(start + int(U * f0), 0), T - 1)
            b1 = min(max(start + int(U * f1), 0), T)
            if baseline == "mean":
                if b1 <= b0:
                    continue
                hi = s[b0:b1].sum() / (b1 - b0)
            else:
                hi = max([s[b0]] + list(s[b0:b1]))
        level = (100 - N) * (lo - hi) / 100 + hi
        for t in range(b + 1, end):
            if s[t] >= level:
                repols[k] = t
                break
    apds = [r - b for b, r in zip(beats, repols) if r >= 0 and r - b >= 0]
    if not apds:
        return beats, repols, CL, -1.0, -1.0, 0
    m = sum(apds) / len(apds)
    sd = math.sqrt(sum((x - m) ** 2 for x in apds) / len(apds))
    return beats, repols, CL, m, sd, len(apds)
