"""The frequency operations of rmcalc on recordings written with the
independent .gsd writer, against numpy: spectrum and filtered-wave CSV files,
the band-filtered copy, pulse-noise peaks and low-pass, the autocorrelation
and the dominant-frequency map with its pictures."""

import pathlib

import numpy as np
import pytest

import data_gsd as gsd
from rmcalc_runner import rmcalc, write_measurement

RNG = np.random.default_rng(3)
P = 6.2831852


def band_mask(n, T, bands, notch=False):
    mask = np.full(n, 1 if notch else 0)
    for lo, hi in bands:
        for k in range(n // 2 + 1):
            f = k * 1000.0 / T / n
            if np.float64(np.float32(lo)) <= f <= np.float64(np.float32(hi)):
                mask[k] = 0 if notch else 1
                if k:
                    mask[n - k] = mask[k]
    return mask


def hann(n):
    return (1 - np.cos(np.arange(n) * P / (n - 1))) * 0.5


def sines(F, H, W, cycles=(5, 40)):
    t = np.arange(F)[:, None, None]
    x = np.arange(W)[None, None, :]
    y = np.arange(H)[None, :, None]
    v = (600 * np.sin(2 * np.pi * cycles[0] * t / F + 0.2 * x)
         + 250 * np.sin(2 * np.pi * cycles[1] * t / F) + 7 * y)
    return np.round(v).astype(np.int16)


def test_spectrum_csv_of_two_points(tmp_path):
    F, H, W = 128, 4, 5
    frames = sines(F, H, W)
    src = write_measurement(tmp_path / "s.gsd", np.full((H, W), 1000), frames,
                            waveFilterTime=1, spatialRadius=0)
    rc, out, text, err = rmcalc(tmp_path, src, "-", "fft-spectrum", "points=1,2,4,0", "window=1")
    assert rc == 0, text + err
    res = out["steps"][0]["results"] if "steps" in out else out["results"][0]
    csv = (tmp_path / "s-FFT.csv").read_bytes()
    lines = csv.split(b"\r\n")
    assert lines[0] == b" ,,Wave[1][2],,,,,Wave[4][0],,,,,"
    assert lines[1] == b"index,Freq,Real part,Imaginary part,Amplitude, Phase,,Real part,Imaginary part,Amplitude, Phase,,"
    assert len(lines) == 2 + 65 + 1 and lines[-1] == b""
    for (x, y), col in (((1, 2), 0), ((4, 0), 1)):
        v = -frames[:, y, x].astype(float) * hann(F)
        X = np.fft.fft(v, norm="ortho")
        for i in (0, 5, 40, 64):
            fields = lines[2 + i].decode().split(",")
            assert fields[0] == str(i) and fields[1] == f"{i * 1000.0 / F:.2f}"
            re, im = (float(fields[2 + 5 * col]), float(fields[3 + 5 * col]))
            assert re == pytest.approx(X[i].real, abs=0.006)
            assert im == pytest.approx(X[i].imag, abs=0.006)
        best = np.argmax(np.abs(X[1:F // 2 + 1]) ** 2) + 1
        assert res["dominantHz"][col] == pytest.approx(best * 1000.0 / F)


def step_results(out):
    return out["steps"][0]["results"] if "steps" in out else out["results"][0]


@pytest.mark.parametrize("window,bands,notch", [(0, [(0, 100)], 0), (1, [(20, 80), (300, 320)], 1)])
def test_filtered_copy_equals_numpy(tmp_path, window, bands, notch):
    F, H, W = 256, 6, 7
    frames = sines(F, H, W)
    frames[:, 3, 3] = 30000  # the window keeps it inside int16 or it is held at the limit
    src = write_measurement(tmp_path / "f.gsd", np.zeros((H, W)), frames, roi=(1, 1, 5, 4),
                            waveFilterTime=1)
    band_words = ",".join(f"{lo},{hi}" for lo, hi in bands)
    rc, out, text, err = rmcalc(tmp_path, src, tmp_path / "out.gsd", "fft-filter",
                                f"window={window}", f"bands={band_words}", f"notch={notch}")
    assert rc == 0, text + err
    # The saved copy holds the region of interest.
    got = gsd.read_gsd(tmp_path / "out.gsd")["frames"].astype(int)
    w = hann(F) if window else np.ones(F)
    mask = band_mask(F, 1.0, bands, bool(notch))
    x = frames.astype(float) * w[:, None, None]
    y = np.fft.irfft(np.fft.rfft(x, axis=0) * mask[:F // 2 + 1, None, None], n=F, axis=0)
    want = np.clip(np.trunc(y), -32768, 32767)
    assert got.shape == (F, 4, 5)
    assert np.max(np.abs(got - want[:, 1:5, 1:6])) <= 1
    csv = (tmp_path / "f-IFFT.csv").read_bytes().split(b"\r\n")
    word = "Band Notch Filter" if notch else "Band Pass Filer"
    assert csv[0].decode() == f"{word} {bands[0][0]:.2f}-{bands[0][1]:.2f} Hz"


def test_pulse_noise_peaks_and_low_pass(tmp_path):
    F, H, W, S = 400, 3, 4, 4
    frames = sines(F, H, W, cycles=(4, 90))
    ecg = np.full((1, F, S), 10, np.int16)
    ecg[0, [100, 200, 301], :] = 500
    path = tmp_path / "p.gsd"
    geometry = gsd.make_geometry(W, H, F, sampling=1.0)
    analog = dict(channelCount=1, samplesPerFrame=S, frameCount=F)
    info = gsd.default_info(endFrame=F - 1, waveFilterTime=1, inverse=1)
    gsd.write_gsd(path, geometry, analog, info, np.zeros((H, W), np.int16), frames, samples=ecg,
                  gsh_path=str(path.with_suffix(".gsh")))
    gsd.write_gsh(path.with_suffix(".gsh"), ["Falvora Version 16.04.20"])
    rc, out, text, err = rmcalc(tmp_path, path, tmp_path / "lp.gsd", "pulse-noise", "channel=1")
    assert rc == 0, text + err
    r = step_results(out)
    assert r["peaks"] == [100, 200, 301]
    assert r["intervalFrames"] == 100
    assert r["intervalText"] == "100 frm\n100 msec\n10.00 Hz"
    assert r["suggestedCutoff"] == "10"
    assert r["n"] == 512
    got = gsd.read_gsd(tmp_path / "lp.gsd")["frames"].astype(int)
    x = np.zeros((512, H, W))
    x[:F] = frames
    mask = band_mask(512, 1.0, [(0, 10)])
    y = np.fft.irfft(np.fft.rfft(x, axis=0) * mask[:257, None, None], n=512, axis=0)[:F]
    assert np.max(np.abs(got - np.trunc(y))) <= 1


def test_autocorrelation_uses_frames_from_zero(tmp_path):
    F, H, W = 160, 2, 2
    frames = RNG.integers(-900, 900, (F, H, W)).astype(np.int16)
    src = tmp_path / "a.gsd"
    gsd.write_gsd(src, gsd.make_geometry(W, H, F), {},
                  gsd.default_info(startFrame=50, endFrame=150, waveFilterTime=1),
                  np.zeros((H, W), np.int16), frames, gsh_path=str(src.with_suffix(".gsh")))
    gsd.write_gsh(src.with_suffix(".gsh"), ["Falvora Version 16.04.20"])
    rc, out, text, err = rmcalc(tmp_path, src, "-", "autocorrelation", "points=1,0")
    assert rc == 0, text + err
    lines = (tmp_path / "a-AutoCorr.csv").read_text().split("\n")
    assert lines[0].strip() == "Lag,Wave[1][0],"
    got = np.array([float(l.split(",")[1]) for l in lines[1:] if l.strip()])
    n = 100  # a range of 101 frames: 100 lags over frames 0..99
    v = frames[:n, 0, 1].astype(float)
    want = np.correlate(v, v, "full")[n - 1:] / (n - np.arange(n))
    np.testing.assert_allclose(got, want, rtol=1e-12)


def grey(bg, monitor_gain, monitor_offset, scale=1):
    g = (monitor_gain * (monitor_offset + bg.astype(np.int64))) // 1
    # integer division truncating toward zero, twice
    g = np.trunc(np.trunc(g / (scale * 64)) / 10)
    return np.clip(g, 0, 255).astype(np.uint8)


def render(values, bg, z, lo, hi, table, transparent, contour, monitor_gain=10):
    """The DF map picture as rows bottom-up (DIB order), BGR, and its levels."""
    H, W = values.shape
    out = np.zeros((z * H, z * W, 3), np.uint8)
    levels = np.zeros((z * H, z * W), np.int64)
    u = (hi - lo) / 256
    for r in range(z * H):
        for c in range(z * W):
            if z == 1:
                B, V = bg[H - 1 - r, c], values[H - 1 - r, c]
            else:
                X = W // 2 + (c - z * W // 2) / z
                Y = H // 2 + (r - z * H // 2) / z
                fx, fy = int(np.floor(X)), int(np.floor(Y))
                ax, ay = X - fx, Y - fy
                cx = lambda v: min(max(v, 0), W - 1)
                cy = lambda v: min(max(v, 0), H - 1)
                up = lambda a, x, y: a[H - 1 - y, x]
                if fx + 1 > W - 1 or fy + 1 > H - 1:
                    B, V = up(bg, cx(fx), cy(fy)), up(values, cx(fx), cy(fy))
                else:
                    x0, x1, y0, y1 = cx(fx), cx(fx + 1), cy(fy), cy(fy + 1)
                    lerp = lambda a: ((1 - ax) * (1 - ay) * up(a, x0, y0) + ax * (1 - ay) * up(a, x1, y0)
                                      + (1 - ax) * ay * up(a, x0, y1) + ax * ay * up(a, x1, y1))
                    B, V = lerp(bg.astype(float)), lerp(values)
                B = np.trunc(B)
            G = int(np.clip(np.trunc(np.trunc(10 * int(B) / 64) / 10), 0, 255))
            if V < lo or V > hi:
                out[r, c] = G
            else:
                k = int(min(max(np.trunc((V - lo) / u), 0), 255)) if u > 0 else 0
                e = table[k]
                out[r, c] = [e[b] // 2 + G // 2 for b in range(3)] if transparent else e
                levels[r, c] = k // 43
    if contour:
        for r in range(1, z * H - 1):
            for c in range(1, z * W - 1):
                if levels[r, c + 1] != levels[r + 1, c] or levels[r, c] != levels[r + 1, c + 1]:
                    out[r, c] = 0
    return out


def read_bmp(path):
    data = pathlib.Path(path).read_bytes()
    off = int.from_bytes(data[10:14], "little")
    w = int.from_bytes(data[18:22], "little", signed=True)
    h = int.from_bytes(data[22:26], "little", signed=True)
    stride = (w * 3 + 3) & ~3
    rows = [np.frombuffer(data[off + r * stride: off + r * stride + 3 * w], np.uint8).reshape(w, 3)
            for r in range(h)]
    return np.stack(rows)  # bottom-up, as stored


@pytest.mark.parametrize("zoom,transparent,contour,lo,hi", [
    (1, 0, 0, 0.0, 60.0), (2, 1, 0, 5.0, 50.0), (3, 0, 1, 0.0, 60.0), (4, 1, 1, 10.0, 40.0),
    (2, 0, 0, 60.0, 0.0)])
def test_df_map_csv_and_picture(tmp_path, zoom, transparent, contour, lo, hi):
    F, H, W = 64, 5, 7
    t = np.arange(F)[:, None, None]
    cyc = (1 + (np.arange(H)[:, None] + np.arange(W)[None, :]) % 4)[None]  # 1..4 cycles
    frames = np.round(300 * np.sin(2 * np.pi * cyc * t / F)).astype(np.int16)
    frames[:, 0, 0] = 0  # never active
    bg = RNG.integers(0, 9000, (H, W)).astype(np.int16)
    # Level = value (gain 32, base 0, threshold 1, no smoothing): frame 5 decides.
    src = write_measurement(tmp_path / "d.gsd", bg, frames, sampling=10.0, waveFilterTime=1,
                            imageGain=32, inverse=1, displayBase=0, threshold=1, filterMode=1,
                            eliminateNeg=0, frameCursors=[5, 0, 0, 0, 0, 0, 0, 0], monitorGain=10,
                            monitorOffset=0)
    colors = tmp_path / "map.csv"
    table = [(i, (3 * i) % 256, 255 - i) for i in range(256)]  # r, g, b
    colors.write_text("".join(f"{r},{g},{b}\r\n" for r, g, b in table))
    rc, out, text, err = rmcalc(tmp_path, src, "-", "df-map", f"zoom={zoom}",
                                f"transparent={transparent}", f"contour={contour}", f"min={lo}",
                                f"max={hi}", f"colors={colors}", f"picture={tmp_path / 'df.bmp'}")
    assert rc == 0, text + err
    lines = (tmp_path / "d-DF_Map.csv").read_bytes().split(b"\r\n")
    assert lines[0] == b"DF( Dominant Frequency) Value"
    assert lines[H + 1] == b"" and lines[H + 2] == b""
    assert lines[H + 3] == b"RI( Regularity Index) Value"
    assert len(lines) == 2 * (H + 3) + 1
    df = np.array([[float(v) for v in l.decode().split(",")[:-1]] for l in lines[1:H + 1]])
    active = frames[5] != 0
    want = np.where(active, cyc[0] * 1000.0 / 10.0 / F, -1.0)
    np.testing.assert_allclose(df, want, atol=0.0005)
    assert all(l.endswith(b",") for l in lines[1:H + 1])
    # The picture from the same map values (as written, 3 decimals are exact here).
    bgr = np.array([[b, g, r] for r, g, b in table], np.uint8)
    want_pic = render(want, bg, zoom, lo, hi, bgr, transparent, contour)
    got = read_bmp(tmp_path / "df.bmp")
    np.testing.assert_array_equal(got, want_pic)


def test_df_map_whose_offset_term_lies_beyond_int32(tmp_path):
    """Averaging 40000 and image offset 65535 (each one the readers take): the
    offset term of the display level, 65535 x 40000 = 2.6e9, lies beyond
    int32. Every pixel's level is then about 2048 (an offset of 65535 over 32),
    above the threshold on the upper side alone, so every pixel is analysed
    and shows the frequency of its wave: 3 cycles over 64 frames of 10 ms."""
    F, H, W = 64, 4, 5
    t = np.arange(F)[:, None, None]
    frames = np.round(1000 + 600 * np.sin(2 * np.pi * 3 * t / F + 0.3 * np.arange(W)[None, None, :])
                      + 5 * np.arange(H)[None, :, None]).astype(np.int16)
    offset, averaging, gain, base, thr = 65535, 40000.0, 1, 0, 20
    src = tmp_path / "big.gsd"
    gsd.write_gsd(src, gsd.make_geometry(W, H, F, sampling=10.0, averaging=averaging), {},
                  gsd.default_info(endFrame=F - 1, imageOffset=offset, imageGain=gain, inverse=1,
                                   displayBase=base, threshold=thr, eliminateNeg=1, softCubic=1,
                                   frameCursors=[5] + [-1] * 7),
                  np.full((H, W), 1000, np.int16), frames, gsh_path=str(tmp_path / "big.gsh"))
    gsd.write_gsh(tmp_path / "big.gsh", ["Falvora Version 16.04.20"])
    # The level by hand, exactly: every pixel of the mask's frame (smoothed or
    # not) is beyond the threshold.
    term = int(np.trunc(offset * averaging))
    levels = np.trunc((frames[5].astype(np.int64) + term) * gain / (averaging * 32) + base)
    assert (levels >= base + thr).all()
    rc, out, text, err = rmcalc(tmp_path, src, "-", "df-map")
    assert rc == 0, text + err
    assert "runtime error" not in err, err  # no report of the sanitizers
    lines = (tmp_path / "big-DF_Map.csv").read_bytes().split(b"\r\n")
    df = np.array([[float(v) for v in l.decode().split(",")[:-1]] for l in lines[1:H + 1]])
    np.testing.assert_allclose(df, np.full((H, W), 3 * 1000.0 / 10.0 / F), atol=0.0005)
    ri = np.array([[float(v) for v in l.decode().split(",")[:-1]] for l in lines[H + 4:2 * H + 4]])
    assert (ri > 0.5).all(), ri


def pearson_percent(a, b):
    da, db = a - a.mean(), b - b.mean()
    den = np.sqrt((da * da).sum() * (db * db).sum())
    return 0 if den == 0 else int(np.trunc(100 * np.clip((da * db).sum() / den, -1, 1)))


def test_correlation_map_csv(tmp_path):
    F, H, W = 160, 12, 14
    t = np.arange(F)[:, None, None]
    delay = (np.arange(W)[None, None, :] % 11)
    frames = np.round(1000 * np.sin(2 * np.pi * (t - delay) / 40) + 3 * np.arange(H)[None, :, None]
                      ).astype(np.int16)
    src = write_measurement(tmp_path / "c.gsd", np.full((H, W), 640), frames, waveFilterTime=1,
                            startFrame=0)
    rc, out, text, err = rmcalc(tmp_path, src, "-", "correlation-map", "points=0,0,2,5",
                                "wave-num=2", "gradation=1", f"picture={tmp_path / 'c.bmp'}",
                                "zoom=2")
    assert rc == 0, text + err
    lines = (tmp_path / "c-CorrelMap.csv").read_text().split("\n")
    lines = [l.rstrip("\r") for l in lines]
    start = lines.index("Correlation coefficient")
    refs = [frames[:, 0, 0].astype(float), frames[:, 5, 2].astype(float)]
    for r, ref in enumerate(refs):
        head = lines.index(f"[REF {r + 1}]", start)
        rows = lines[head + 1: head + 1 + H]
        got = np.array([[int(v) for v in row.split(",")[:-1]] for row in rows])
        want = np.array([[pearson_percent(ref, frames[:, y, x].astype(float)) for x in range(W)]
                         for y in range(H)])
        np.testing.assert_array_equal(got, want)
    counts = step_results(out)["bandCounts"]
    assert lines[0] == "[REF1]"
    assert lines[1] == f"100-90%, {counts[0][0]:5d}pix"
    assert read_bmp(tmp_path / "c.bmp").shape == (2 * H, 2 * W, 3)


def test_phase_map_against_scipy_hilbert_and_the_movie(tmp_path):
    import json
    import shutil
    import subprocess
    from scipy.signal import hilbert

    F, H, W = 100, 3, 5
    t = np.arange(F)[:, None, None]
    frames = np.round(800 * np.cos(2 * np.pi * (3 + np.arange(W)[None, None, :]) * t / 64
                                   + 0.3 * np.arange(H)[None, :, None])).astype(np.int16)
    frames[:, 1, 1] = 2  # below the level limit: inactive
    src = write_measurement(tmp_path / "ph.gsd", np.zeros((H, W)), frames, waveFilterTime=1,
                            imageGain=32, threshold=10, inverse=1, waveGain=32)
    colors = tmp_path / "pal.csv"
    colors.write_text("".join(f"{i},{255 - i},{(7 * i) % 256}\r\n" for i in range(256)))
    rc, out, text, err = rmcalc(tmp_path, src, "-", "phase-map", f"colors={colors}", "frame=0",
                                f"csv={tmp_path / 'ph0.csv'}")
    assert rc == 0, text + err
    r = step_results(out)
    n = r["n"]
    assert n == 128  # 100 frames: the power of two not below
    # Input v[k] for k < E (frames from 0), zero-padded to N.
    x = np.zeros((n, H, W))
    x[:F - 1] = frames[:F - 1]
    analytic = hilbert(x, axis=0)
    phases = np.arctan2(analytic.real, analytic.imag)  # the real part first
    rows = (tmp_path / "ph0.csv").read_text().split("\n")
    got = [[(float(v) if v else None) for v in row.rstrip("\r").split(",")[:-1]] for row in rows[:H]]
    for y in range(H):
        for xx in range(W):
            if (y, xx) == (1, 1):
                assert got[y][xx] is None
            else:
                assert got[y][xx] == pytest.approx(phases[0, y, xx], abs=1e-6)
    avi = tmp_path / "ph.avi"
    assert avi.exists()
    if shutil.which("ffprobe") is None:
        pytest.skip("ffprobe not installed")
    probe = json.loads(subprocess.run(
        ["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "json", str(avi)],
        capture_output=True, text=True, check=True).stdout)["streams"][0]
    assert (probe["width"], probe["height"]) == (W, H)
    assert probe["r_frame_rate"] == "10/1"
    assert int(probe["nb_read_frames"]) == n
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", str(avi), "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "bgr24", "-"], capture_output=True, check=True).stdout
    frame0 = np.frombuffer(raw, np.uint8).reshape(H, W, 3)  # top row first
    idx = np.clip(np.trunc((phases[0] + 3.14159265) * 255 / 6.2831853 + 0.5), 0, 255).astype(int)
    table = np.array([[(7 * i) % 256, 255 - i, i] for i in range(256)], np.uint8)  # B, G, R
    want = table[idx]
    want[1, 1] = 0
    np.testing.assert_array_equal(frame0, want)
