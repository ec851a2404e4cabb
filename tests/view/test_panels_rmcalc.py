"""The side panels' cores through rmcalc against numpy: the stretched copy
("HR"), and the background level correction's histogram and previews."""
import numpy as np
import pytest

from resample_oracle import ipart, resample_from
from rmcalc_runner import rmcalc, write_measurement

RNG = np.random.default_rng(17)


def run(tmp_path, src, *args):
    out = tmp_path / "raw"
    rc, res, text, err = rmcalc(tmp_path, "--raw-out", out, src, "-", *args)
    assert rc == 0, text + err
    return res["steps"][0]["results"], out


def test_stretched_copy(tmp_path):
    F, H, W = 3, 12, 10
    roi = (2, 1, 6, 9)
    frames = RNG.integers(-3000, 3000, size=(F, H, W), dtype=np.int16)
    bg = RNG.integers(500, 4000, size=(H, W), dtype=np.int16)
    src = write_measurement(tmp_path / "heart.gsd", bg, frames, roi=roi)
    step, out = run(tmp_path, src, "hr-copy")
    th = int(9 * 1.166 + 0.5)
    assert (step["width"], step["height"], step["roi_width"], step["roi_height"]) == (W, th, 6, th)
    assert step["name"].endswith("heart_modify")
    made = np.fromfile(out / "frames.raw", dtype="<i2").reshape(F, th, W)
    made_bg = np.fromfile(out / "background.raw", dtype="<i2").reshape(th, W)
    sx, sy = np.float32(1.0), np.float32(1.166)
    for k in range(F):
        assert np.array_equal(made[k, :, :6], resample_from(frames[k], roi, 6, th, sx, sy)), k
    assert np.array_equal(made_bg[:, :6], resample_from(bg, roi, 6, th, sx, sy))

    # At scale 1 the rule reproduces an even region but for its first row,
    # first column and bottom-right pixel.
    even = (2, 1, 6, 8)
    same = resample_from(frames[0], even, 6, 8, np.float32(1), np.float32(1))
    x, y, w, h = even
    want = frames[0, y:y + h, x:x + w].copy()
    want[0, :] = 0
    want[:, 0] = 0
    want[-1, -1] = 0
    assert np.array_equal(same, want)


def levels(v, offset, gain, scale):
    """((v + o) x g / (S x 64)) / 10, both divisions truncating, 0..255."""
    a = np.fix((v.astype(np.int64) + offset) * gain / (scale * 64))
    return np.clip(np.fix(a / 10), 0, 255).astype(np.uint8)


def background_fixture(tmp_path, W, H, roi, scale=1):
    bg = RNG.integers(-3000, 20000, size=(H, W), dtype=np.int16)
    bg[0, 0] = 32767
    frames = np.zeros((2, H, W), np.int16)
    src = write_measurement(tmp_path / f"b{W}.gsd", bg, frames, roi=roi)
    return src, bg


def test_background_histogram(tmp_path):
    roi = (3, 2, 20, 15)
    src, bg = background_fixture(tmp_path, 28, 20, roi)
    step, _ = run(tmp_path, src, "background-histogram", f"csv={tmp_path / 'h.csv'}")
    x, y, w, h = roi
    region = bg[y:y + h, x:x + w].astype(np.int64)
    bins = np.clip(np.fix(region / 64), 0, 255).astype(np.int64)
    want = np.bincount(bins.ravel(), minlength=256)
    raw = (tmp_path / "h.csv").read_bytes()
    assert raw.endswith(b"\r\n")
    got = np.array([int(line.split(b",")[1]) for line in raw.split(b"\r\n")[:-1]])
    assert np.array_equal(got, want)
    assert step["highest"] == want.max()


def interpolated_preview(region, z, offset, gain, scale):
    """The centred sampling of the preview, rows counted from the bottom."""
    H, W = region.shape
    zf = np.float32(z)
    zw, zh = int(zf * np.float32(W)), int(zf * np.float32(H))
    out = np.zeros((zh, zw), np.uint8)
    for jb in range(2 * (zh // 2)):
        py = np.float32(jb - zh // 2) / zf
        ny = ipart(py)
        fy = float(np.float32(py - np.float32(ny)))
        nb = H // 2 + ny
        for ic in range(2 * (zw // 2)):
            px = np.float32(ic - zw // 2) / zf
            nx = ipart(px)
            fx = float(np.float32(px - np.float32(nx)))
            sx = W // 2 + nx
            if sx < -1 or sx > W - 1 or nb < -1 or nb > H - 1:
                continue
            at = lambda c, r: int(region[H - 1 - r, c])
            if sx in (-1, W - 1) or nb in (-1, H - 1):
                v = at(max(sx, 0), max(nb, 0))
            else:
                mix = (at(sx, nb) * (1 - fx) + at(sx + 1, nb) * fx) * (1 - fy) + \
                      (at(sx, nb + 1) * (1 - fx) + at(sx + 1, nb + 1) * fx) * fy
                v = int(mix)
            out[zh - 1 - jb, ic] = levels(np.array([v]), offset, gain, scale)[0]
    return out


@pytest.mark.parametrize("zoom,interp", [(1, 0), (2, 0), (2, 1), (-2, 1), (3, 1), (-4, 1)])
def test_background_preview(tmp_path, zoom, interp):
    roi = (3, 2, 21, 15)
    src, bg = background_fixture(tmp_path, 28, 20, roi)
    gain, offset = 51, -640
    step, _ = run(tmp_path, src, "background-preview", f"gain={gain}", f"offset={offset}",
                  f"zoom={zoom}", f"interpolation={interp}", f"raw={tmp_path / 'p.raw'}")
    x, y, w, h = roi
    region = bg[y:y + h, x:x + w]
    got = np.fromfile(tmp_path / "p.raw", dtype=np.uint8).reshape(step["height"], step["width"])
    if interp:
        want = interpolated_preview(region, zoom if zoom > 0 else 1.0 / -zoom, offset, gain, 1)
    else:
        want = levels(region, offset, gain, 1)
    assert got.shape == want.shape
    assert np.array_equal(got, want)
    # The fixture reaches both ends: above the range is white, below it black.
    assert got.max() == 255 and got.min() == 0
