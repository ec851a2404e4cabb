"""The derivations through rmcalc on recordings written with the independent
.gsd writer, against numpy: the step derivations, reversal, rotation,
binning, resampling by the stated rules, the time changes, and parallel runs
equal to one thread."""

import numpy as np
import pytest

from resample_oracle import resample_from
from rmcalc_runner import raw_frames, rmcalc, write_measurement

RNG = np.random.default_rng(22)
W, H, F = 10, 8, 23
ROI = (1, 1, 7, 5)


def recording(tmp_path, frames=None, background=None, roi=ROI, name="x.gsd", **info):
    if frames is None:
        frames = RNG.integers(-3000, 3000, size=(F, H, W), dtype=np.int16)
    h, w = frames.shape[1:]
    if background is None:
        background = RNG.integers(500, 4000, size=(h, w), dtype=np.int16)
    return write_measurement(tmp_path / name, background, frames, roi=roi, **info), frames, background


def derive(tmp_path, src, *args, threads=None):
    out = tmp_path / "raw"
    opts = ["--raw-out", out] + (["--threads", threads] if threads else [])
    rc, res, text, err = rmcalc(tmp_path, *opts, src, "-", *args)
    assert rc == 0, text + err
    step = res["steps"][0]["results"]
    fr = np.fromfile(out / "frames.raw", dtype="<i2")
    bg = np.fromfile(out / "background.raw", dtype="<i2")
    hh, ww = step["height"], step["width"]
    return step, fr.reshape(step["frames"], hh, ww), bg.reshape(hh, ww)


def roi_mask(h, w, roi):
    x, y, rw, rh = roi
    m = np.zeros((h, w), bool)
    m[y:y + rh, x:x + rw] = True
    return m


def test_step_derivations(tmp_path):
    frames = RNG.integers(-3000, 3000, size=(F, H, W), dtype=np.int16)
    frames[10:12, 2, 3] = 20000
    src, frames, bg = recording(tmp_path, frames)
    mask = roi_mask(H, W, ROI)

    step, out, obg = derive(tmp_path, src, "together-by-step", "start=10", "end=19", "step=4")
    assert step["frames"] == 2 and step["sampling_time"] == 4.0 and step["averaging"] == 4.0
    for i in range(2):
        group = frames[10 + 4 * i:14 + 4 * i].astype(np.int64)
        expect = np.where(mask, group.sum(0), group[0])
        assert np.array_equal(out[i], ((expect + 32768) % 65536 - 32768).astype(np.int16))
    assert out[0, 2, 3] == np.int16((40000 + int(frames[12:14, 2, 3].astype(int).sum()) + 32768) % 65536 - 32768)
    assert np.array_equal(obg, bg)

    for maximum, fn in ((1, np.max), (0, np.min)):
        step, out, _ = derive(tmp_path, src, "maxmin-by-step", "start=2", "end=20", "step=3",
                              f"maximum={maximum}")
        for i in range(6):
            group = frames[2 + 3 * i:5 + 3 * i]
            assert np.array_equal(out[i], np.where(mask, fn(group, 0), group[0]))

    step, out, _ = derive(tmp_path, src, "extract-by-step", "step=5")
    assert np.array_equal(out, frames[0:20:5]) and step["averaging"] == 1.0


def test_reversal_rotation_binning(tmp_path):
    src, frames, bg = recording(tmp_path)
    x, y, w, h = ROI
    for choice, axes in ((0, (2,)), (1, (1,)), (2, (1, 2))):
        _, out, obg = derive(tmp_path, src, "reverse", f"choice={choice}")
        expect = np.zeros_like(frames)
        expect[:, y:y + h, x:x + w] = np.flip(frames[:, y:y + h, x:x + w], axis=axes)
        assert np.array_equal(out, expect)
        eb = np.zeros_like(bg)
        eb[y:y + h, x:x + w] = np.flip(bg[y:y + h, x:x + w], axis=tuple(a - 1 for a in axes))
        assert np.array_equal(obg, eb)

    # ROI 5 rows high: the first 4 rows turn; the new image is H wide and W high.
    g = h - h % 4
    _, out, _ = derive(tmp_path, src, "rotate", "right=1")
    assert out.shape == (F, W, H)
    turned = np.rot90(frames[:, y:y + g, x:x + w], k=-1, axes=(1, 2))
    assert np.array_equal(out[:, x:x + w, y:y + g], turned)
    out[:, x:x + w, y:y + g] = 0
    assert not out.any()

    frames2 = frames.copy()
    frames2[0, 1:3, 1:3] = 10000
    src2, _, bg2 = recording(tmp_path, frames2, name="b.gsd")
    _, out, obg = derive(tmp_path, src2, "binning-2x2")
    blocks = frames2[:, y:y + 4, x:x + 6].astype(np.int64).reshape(F, 2, 2, 3, 2).sum((2, 4))
    summed = ((np.kron(blocks, np.ones((2, 2), np.int64)) + 32768) % 65536 - 32768)
    assert np.array_equal(out[:, y:y + 4, x:x + 6], summed.astype(np.int16))
    assert out[0, 1, 1] == -25536
    keep = np.ones((H, W), bool)
    keep[y:y + 4, x:x + 6] = False
    assert np.array_equal(out[:, keep], frames2[:, keep])  # odd edge and outside
    assert np.array_equal(obg, bg2)


@pytest.mark.parametrize("tw,th,mode", [(5, 4, 0), (7, 5, 0), (14, 10, 0), (9, 7, 0),
                                        (14, 5, 1), (14, 5, 2), (10, 10, 1), (10, 10, 2)])
def test_resampling_by_mode(tmp_path, tw, th, mode):
    frames = RNG.integers(-3000, 3000, size=(3, H, W), dtype=np.int16)
    src, frames, bg = recording(tmp_path, frames)
    step, out, obg = derive(tmp_path, src, "change-size-time", f"width={tw}", f"height={th}",
                            f"mode={mode}")
    assert (step["width"], step["height"], step["frames"]) == (tw, th, 3)
    sx, sy = np.float32(tw) / np.float32(7), np.float32(th) / np.float32(5)
    if mode == 1:
        sx = sy = max(sx, sy)
    elif mode == 2:
        sx = sy = min(sx, sy)
    for k in range(3):
        assert np.array_equal(out[k], resample_from(frames[k], ROI, tw, th, sx, sy)), k
    assert np.array_equal(obg, resample_from(bg, ROI, tw, th, sx, sy))


def test_time_changes(tmp_path):
    frames = RNG.integers(-3000, 3000, size=(10, 4, 6), dtype=np.int16)
    src, frames, _ = recording(tmp_path, frames, roi=None)
    # The image keeps its size, resampled at scale 1: the first row and
    # column and the bottom-right pixel become 0 before the time change.
    frames = frames.copy()
    frames[:, 0, :] = 0
    frames[:, :, 0] = 0
    frames[:, -1, -1] = 0
    step, out, _ = derive(tmp_path, src, "change-size-time", "frames=20")
    assert step["sampling_time"] == 0.5
    f = frames.astype(np.float32)
    assert np.array_equal(out[0:18:2], frames[:9])
    assert np.array_equal(out[1:18:2], np.trunc(f[:9] * np.float32(0.5) + f[1:] * np.float32(0.5)).astype(np.int16))
    assert np.array_equal(out[18], frames[9]) and not out[19].any()

    step, out, _ = derive(tmp_path, src, "change-size-time", "sampling=2.5")
    assert step["frames"] == 4 and step["averaging"] == 2.5
    half = lambda a: np.trunc(a.astype(np.float32) * np.float32(0.5)).astype(np.int64)
    fr = frames.astype(np.int64)
    assert np.array_equal(out[0], (fr[0] + fr[1] + half(fr[2])).astype(np.int16))
    assert np.array_equal(out[1], (half(fr[2]) + fr[3] + fr[4]).astype(np.int16))


@pytest.mark.parametrize("args", [["together-by-step", "step=3"], ["reverse", "choice=2"],
                                  ["rotate", "right=0"], ["binning-2x2"],
                                  ["change-size-time", "width=16", "height=12"],
                                  ["change-size-time", "sampling=1.7"]])
def test_parallel_equals_one_thread(tmp_path, args):
    src, _, _ = recording(tmp_path)
    _, many, bg_many = derive(tmp_path, src, *args, threads=4)
    _, one, bg_one = derive(tmp_path, src, *args, threads=1)
    assert np.array_equal(many, one) and np.array_equal(bg_many, bg_one)


def test_refusals(tmp_path):
    src, _, _ = recording(tmp_path)
    rc, res, text, err = rmcalc(tmp_path, src, "-", "together-by-step", "step=0")
    assert rc == 1 and "Error[RM 0368]: Step num must be 1 or more!" in text
    rc, res, text, err = rmcalc(tmp_path, src, "-", "replace-frames", "start=0")
    assert rc == 1 and "Error[RM 0337]: Start frm No." in text


def test_back_uniformity_statistics(tmp_path):
    bg = RNG.integers(-2000, 30000, size=(H, W), dtype=np.int16)
    bg[3, 4] = -1  # read as 65535
    src, _, bg = recording(tmp_path, background=bg)
    x, y, w, h = ROI
    rc, res, text, err = rmcalc(tmp_path, src, "-", "back-uniformity", "row=2", "column=3")
    assert rc == 0, text + err
    r = res["steps"][0]["results"]
    row = bg[y + 2, x:x + w].astype(np.uint16).astype(float)
    col = bg[y:y + h, x + 3].astype(np.uint16).astype(float)
    for got, v in ((r["row"], row), (r["column"], col)):
        assert got["mean"] == pytest.approx(v.mean(), rel=1e-12)
        assert got["sd"] == pytest.approx(v.std(ddof=0), rel=1e-9)
        assert got["largest_deviation"] == pytest.approx(np.abs(v - v.mean()).max(), rel=1e-12)
        assert got["text"] == "Ave=%.1f,SD=%.1f" % (got["mean"], got["sd"])
