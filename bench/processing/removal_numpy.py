"""The removal cores in numpy, vectorised over the pixels, beside the suite's
steps (qv_bench) in the same run: the per-pixel drift refit of degree 6
(batched normal equations: one solve for every pixel's right-hand side) and
the vibration fit and removal (every fit-error evaluation over all pixels at
once) on 128 x 128 x 1000; Drift Remove2 and the exponential removal (exp
and pow per sample, as the documented algorithm computes them) on
256 x 256 x 2048. Prints both times and the suite's speed relative to numpy.

    /usr/bin/python3 bench/processing/removal_numpy.py [build folder]
"""

import json
import os
import subprocess
import sys
import time

import numpy as np


def make_frames(n, side):
    k = np.arange(n, dtype=np.float64)[:, None, None]
    y = np.arange(side, dtype=np.int64)[None, :, None]
    x = np.arange(side, dtype=np.int64)[None, None, :]
    drift = 600.0 * k / n + 200.0 * k * k / (n * n)
    vib = 40.0 * np.sin(k / 7.0)
    scale = 1.5 + ((x * 7 + y * 13) % 21) / 10.0
    fr = np.trunc(drift * scale + vib * (1 + (x + y) % 3)) + ((x * 3 + k.astype(np.int64)) % 17)
    return fr.astype(np.int16)


def drift_refit6(fr):
    n = fr.shape[0]
    p = fr.reshape(n, -1).astype(np.int64)
    k = np.arange(n, dtype=np.float64)
    line = np.trunc(600.0 * k / n + 200.0 * k * k / (n * n)).astype(np.int64)
    v = n // 2
    if v + 9 > n - 1:
        v = n - 11
    s0, s1 = p[:10].sum(0), p[v:v + 10].sum(0)
    dl = line[v:v + 10].sum() // 10 - line[:10].sum() // 10
    y = (s1 // 10 - s0 // 10) / dl
    m = np.trunc(line[:, None] * y[None, :])
    x = np.vander(k, 7)
    coef = np.linalg.solve(x.T @ x, x.T @ m)      # batched normal equations
    fit = np.trunc(x @ coef).astype(np.int64)
    out = np.where(y[None, :] >= 1.3, p - fit, p - m.astype(np.int64))
    return (out & 0xFFFF).astype(np.uint16).view(np.int16).reshape(fr.shape)


def vibration(fr):
    n = fr.shape[0]
    t = fr.reshape(n, -1).astype(np.float64)
    P = t.shape[1]
    ref = np.trunc(40.0 * np.sin(np.arange(n) / 7.0))
    b = n // 10
    idx = np.arange(b, n - b)

    def err(scale, shift):
        j = idx[:, None] + shift[None, :]
        ok = (j >= 0) & (j < n)
        r = ref[np.clip(j, 0, n - 1)]
        d = np.where(ok, t[idx] - scale[None, :] * r, 0.0)
        return (d * d).sum(0)

    zero = np.zeros(P, np.int64)
    errs = np.stack([err(np.full(P, float(s)), zero) for s in (1, 2, 3, 4)])
    k0 = errs.argmin(0) + 1.0
    best = errs.min(0)

    def scale_search(a, c, shift):
        d = 0.5
        while True:
            ep, em = err(a + d, shift), err(a - d, shift)
            up = (ep < em) & (ep <= c)
            down = ~(ep < em) & (em <= c)
            a = np.where(up, a + d, np.where(down, a - d, a))
            c = np.where(up, ep, np.where(down, em, c))
            if d == 0.125:
                return a, c
            d /= 2

    s1, e1 = scale_search(k0, best, zero)
    shift, e2, d = zero.copy(), e1, n // 10
    while True:
        ep, em = err(s1, shift + d), err(s1, shift - d)
        up = (ep < em) & (ep <= e2)
        down = ~(ep < em) & (em <= e2)
        shift = np.where(up, shift + d, np.where(down, shift - d, shift))
        e2 = np.where(up, ep, np.where(down, em, e2))
        if not (d > n / 80 and d > 1):
            break
        d //= 2
    e3 = err(k0, shift)
    scale, _ = scale_search(k0, e3, shift)
    j = np.clip(np.arange(n)[:, None] + shift[None, :], 0, n - 1)
    out = t - np.trunc(scale[None, :] * ref[j])
    return (out.astype(np.int64) & 0xFFFF).astype(np.uint16).view(np.int16).reshape(fr.shape)


def drift2(fr, tau, K=500.0, D=1.5):
    n = fr.shape[0]
    p = fr.reshape(n, -1)
    v = n // 2
    c = p[v:v + 10].astype(np.int64).sum(0) // 10
    out = np.empty_like(p)
    k = np.arange(n, dtype=np.float64)[:, None]
    for a in range(0, p.shape[1], 8192):  # exp and pow per sample
        model = K * np.power(1.0 - 1.0 / np.exp(k / tau * np.ones((1, min(8192, p.shape[1] - a)))), D)
        out[:, a:a + 8192] = (p[:, a:a + 8192] - np.trunc(model * c[None, a:a + 8192] / K)).astype(np.int16)
    return out.reshape(fr.shape)


def drift_exp(fr, bg, rate, ratio=0.5):
    n = fr.shape[0]
    p = fr.reshape(n, -1)
    cval = np.trunc(bg.reshape(-1).astype(np.float64) * ratio)
    out = np.empty_like(p)
    k = np.arange(n, dtype=np.float64)[:, None]
    for a in range(0, p.shape[1], 8192):  # exp per sample
        e = 1.0 - 1.0 / np.exp(k * rate * np.ones((1, min(8192, p.shape[1] - a))))
        out[:, a:a + 8192] = (p[:, a:a + 8192] - np.trunc(e * cval[None, a:a + 8192])).astype(np.int16)
    return out.reshape(fr.shape)


def best(fn, runs=1):
    t = None
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        dt = time.perf_counter() - t0
        t = dt if t is None else min(t, dt)
    return t


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QV_BUILD_DIR", "build")
    bench = os.path.join(build, "bench", "qv_bench")
    small = make_frames(1000, 128)
    large = make_frames(2048, 256)
    y = np.arange(256)[:, None]
    x = np.arange(256)[None, :]
    bg = (1000 + (x * 7 + y * 13) % 3000).astype(np.int16)
    numpy_times = {
        "DriftRefit6": best(lambda: drift_refit6(small)),
        "Vibration": best(lambda: vibration(small)),
        "Drift2": best(lambda: drift2(large, 2048 // 4)),
        "DriftExp": best(lambda: drift_exp(large, bg, 4.0 / 2048)),
    }
    res = subprocess.run([bench, "--benchmark_filter=BM_Rem", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True)
    suite = {}
    for b in json.loads(res.stdout)["benchmarks"]:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        suite[b["name"].split("/")[0].replace("BM_Rem", "")] = b["real_time"] * scale
    print(f"{'step':>12} {'numpy s':>10} {'suite s':>10} {'speed-up':>9}")
    for name, t in numpy_times.items():
        print(f"{name:>12} {t:>10.3f} {suite[name]:>10.4f} {t / suite[name]:>8.1f}x")


if __name__ == "__main__":
    main()
