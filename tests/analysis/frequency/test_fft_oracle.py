"""The frequency-analysis cores (through tools/fftool) against numpy and scipy:
the FFT with its 1/sqrt(N) scaling, the window functions, the band filter of
spectra and of whole measurements, the pulse-noise low-pass and the
autocorrelation."""

import numpy as np
import pytest
from scipy.signal import windows

from frequency_tool import FfTool

RNG = np.random.default_rng(11)
P, P2, P3 = 6.2831852, 12.5663704, 18.8495556


@pytest.fixture
def tool(tmp_path):
    return FfTool(tmp_path)


@pytest.mark.parametrize("log2n", [1, 2, 3, 5, 8, 10, 13, 16])
def test_fft_matches_numpy_ortho_both_ways(tool, log2n):
    n = 1 << log2n
    x = RNG.uniform(-1000, 1000, n) + 1j * RNG.uniform(-1000, 1000, n)
    fwd = tool.fft(x.real, x.imag, 1)
    inv = tool.fft(x.real, x.imag, -1)
    for got, want in ((fwd, np.fft.fft(x, norm="ortho")), (inv, np.fft.ifft(x, norm="ortho"))):
        assert np.max(np.abs(got - want)) <= 1e-12 * np.max(np.abs(want))
    back = tool.fft(fwd.real, fwd.imag, -1)
    assert np.max(np.abs(back - x)) <= 1e-12 * np.max(np.abs(x))


def formula(kind, n):
    i = np.arange(n, dtype=float)
    if kind == 1:
        return (1 - np.cos(i * P / (n - 1))) * 0.5
    if kind == 2:
        return 0.54 - 0.46 * np.cos(i * P / (n - 1))
    if kind == 3:
        return 0.42 - 0.5 * np.cos(i * P / (n - 1)) + 0.08 * np.cos(i * P2 / (n - 1))
    if kind == 4:
        x = i + 0.5
        return (0.35875 - 0.48829 * np.cos(x * P / n) + 0.14128 * np.cos(x * P2 / n)
                - 0.01168 * np.cos(x * P3 / n))
    if kind == 5:
        h = (n - 1) // 2
        return np.where(i <= h, i * 2 / (n - 1), 2 - i * 2 / (n - 1))
    return np.ones(n)


SCIPY = {
    1: lambda n: windows.hann(n, sym=True),
    2: lambda n: windows.hamming(n, sym=True),
    3: lambda n: windows.blackman(n, sym=True),
    # At the half-sample points: every second point of a periodic window of 2N.
    4: lambda n: windows.blackmanharris(2 * n, sym=False)[1::2],
    5: lambda n: windows.bartlett(n),
    0: lambda n: np.ones(n),
}


@pytest.mark.parametrize("kind", [0, 1, 2, 3, 4, 5])
@pytest.mark.parametrize("n", [8, 9, 512])
def test_windows_match_formulas_and_scipy(tool, kind, n):
    w = tool.window(kind, n)
    np.testing.assert_allclose(w, formula(kind, n), rtol=0, atol=1e-12)
    np.testing.assert_allclose(w, SCIPY[kind](n), rtol=0, atol=1e-7)


def band_mask(n, T, bands, notch):
    mask = np.full(n, 1 if notch else 0)
    for lo, hi in bands:
        for k in range(n // 2 + 1):
            f = k * 1000.0 / T / n
            if np.float64(np.float32(lo)) <= f <= np.float64(np.float32(hi)):
                mask[k] = 0 if notch else 1
                if k:
                    mask[n - k] = mask[k]
    return mask


CASES = [
    # T, frames, start, window, bands, notch
    (1.0, 300, 0, 0, [(0, 40)], False),
    (0.6, 1000, 100, 1, [(10, 120), (300, 310)], False),
    (2.0, 130, 3, 3, [(50, 60)], True),
    (0.5, 64, 0, 2, [(0, 1000)], False),
]


@pytest.mark.parametrize("T,frames,start,window,bands,notch", CASES)
def test_filtered_waves_equal_numpy(tool, T, frames, start, window, bands, notch):
    t = np.arange(frames)
    values = np.stack([400 * np.sin(2 * np.pi * t * 0.013) + RNG.normal(0, 50, frames) + 30,
                       RNG.integers(-2000, 2000, frames).astype(float)])
    spectrum, filt, info = tool.spectra(values, T, start=start, window=window, bands=bands, notch=notch)
    n = info["n"]
    assert n == 1 << (frames - start).bit_length() - 1
    w = formula(window, n)
    seg = np.zeros((2, n))
    avail = min(n, frames - start)
    seg[:, :avail] = values[:, start:start + avail]
    x = -seg * w
    np.testing.assert_allclose(spectrum, np.fft.fft(x, norm="ortho"), rtol=0,
                               atol=1e-9 * np.abs(x).max() * np.sqrt(n))
    mask = band_mask(n, T, bands, notch)
    want = np.real(np.fft.ifft(np.fft.fft(x) * mask))
    np.testing.assert_allclose(filt, want, rtol=0, atol=1e-9 * max(1.0, np.abs(x).max()))
    power = np.abs(np.fft.fft(x, norm="ortho")[:, 1:n // 2 + 1]) ** 2
    for wv in range(2):
        best = np.flatnonzero(power[wv] == power[wv].max())[0] + 1
        assert info["dominant"][wv] == pytest.approx(best * 1000.0 / T / n, rel=1e-12)


@pytest.mark.parametrize("threads", [1, 3])
def test_filtered_measurement_equals_numpy(tool, threads):
    k, h, w = 150, 6, 21
    frames = RNG.integers(-3000, 3000, (k, h, w)).astype(np.int16)
    frames[:, 2, 5] = 32000  # near the limits: the window keeps it inside
    rect = (2, 1, 17, 4)
    got, info = tool.filter_pixels(frames, rect, mode="fft", rangeFrames=140, windowType=1,
                                   bands=[[0, 90]], notch=False, samplingTime=1.0,
                                   threads=threads)
    n = info["n"]
    assert n == 128
    win = formula(1, n)
    mask = band_mask(n, 1.0, [(0, 90)], False)
    x = frames[:n].astype(float) * win[:, None, None]
    y = np.fft.irfft(np.fft.rfft(x, axis=0) * mask[:n // 2 + 1, None, None], n=n, axis=0)
    want = np.clip(np.trunc(y), -32768, 32767)
    x0, y0, rw, rh = rect
    inside = got[:n, y0:y0 + rh, x0:x0 + rw].astype(int)
    assert np.max(np.abs(inside - want[:, y0:y0 + rh, x0:x0 + rw])) <= 1
    # Outside the region and beyond N every frame is the source's.
    outside = np.ones((h, w), bool)
    outside[y0:y0 + rh, x0:x0 + rw] = False
    np.testing.assert_array_equal(got[:, outside], frames[:, outside])
    np.testing.assert_array_equal(got[n:], frames[n:])


def test_pulse_noise_low_pass_equals_numpy(tool):
    k, h, w = 1000, 3, 4
    t = np.arange(k)
    frames = (800 * np.sin(2 * np.pi * t / 250)[:, None, None]
              + 300 * np.sin(2 * np.pi * t / 7)[:, None, None]
              + RNG.integers(-50, 50, (k, h, w))).astype(np.int16)
    got, info = tool.filter_pixels(frames, (0, 0, w, h), mode="pulse", cutoff=10,
                                   samplingTime=1.0)
    assert info["n"] == 1024
    n = 1024
    x = np.zeros((n, h, w))
    x[:k] = frames
    mask = band_mask(n, 1.0, [(0, 10)], False)
    y = np.fft.irfft(np.fft.rfft(x, axis=0) * mask[:n // 2 + 1, None, None], n=n, axis=0)
    assert np.max(np.abs(got.astype(int) - np.trunc(y[:k]))) <= 1


@pytest.mark.parametrize("n", [1, 2, 100, 257])
def test_autocorrelation_equals_numpy(tool, n):
    x = RNG.normal(0, 100, 300)
    got = tool.autocorr(x, n)
    v = x[:n]
    want = np.correlate(v, v, "full")[n - 1:] / (n - np.arange(n))
    np.testing.assert_allclose(got, want, rtol=1e-12, atol=1e-9)
