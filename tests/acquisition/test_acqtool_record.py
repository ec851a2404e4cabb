"""Recordings on the simulated camera, checked against numpy built from the raw
frames the camera served (acqtool record --raw-out): header words dropped,
rows binned, mirrored, background subtracted and pages combined as the
acquisition transfers them."""
import json
import pathlib
import subprocess

import numpy as np
import pytest

from tool_runner import tool_path


def record(tmp_path, **params):
    out = tmp_path / "raw"
    args = [str(tool_path("acqtool")), "record", "--raw-out", str(out)]
    args += [f"{k}={v}" for k, v in params.items()]
    res = subprocess.run(args, capture_output=True, text=True)
    assert res.returncode == 0, res.stderr + res.stdout
    return json.loads(res.stdout), out


def load(path, shape=None):
    a = np.fromfile(path, dtype="<i2")
    return a if shape is None else a.reshape(shape)


def served_images(out, cam, meta, setup):
    """Image words of every served frame: (recording, frame, H, rawW)."""
    rows, cols = meta["rawRows"], meta["rawColumns"]
    raw = load(out / f"cam{cam}.raw").reshape(-1, rows * cols)
    h = 5 if setup.get("type", 0) == 2 else 3
    H, W = setup["height"], setup["width"]
    rawW = 96 if W == 48 else (192 if W == 96 and H != 64 else W)
    words = np.zeros((raw.shape[0], H * rawW), dtype=np.int32)
    take = min(H * rawW, rows * cols - h)
    words[:, :take] = raw[:, h:h + take]
    return words.reshape(-1, setup["frames"], H, rawW), raw


def to_image(raw, setup, mirror):
    """Binning and mirroring of raw rows (int32 in, int32 out)."""
    W, H, t = setup["width"], setup["height"], setup.get("type", 0)
    if W == 48:
        img = np.fix((raw[..., 0::2] + raw[..., 1::2]) / 2).astype(np.int32)
        img[..., 0] = raw[..., 2 if t == 1 else 0]
    elif W == 96 and H != 64:
        img = np.fix((raw[..., 0::2] + raw[..., 1::2]) / 2).astype(np.int32)
        img[..., :4] = raw[..., :4]
    else:
        img = raw.copy()
    keep = 4 if t == 2 else 5
    if mirror in (1, 3):
        img[..., keep:] = img[..., keep:][..., ::-1]
    if mirror in (2, 3):
        img[..., :H // 2, keep:], img[..., H - H // 2:, keep:] = (
            img[..., H - H // 2:, keep:][..., ::-1, :].copy(),
            img[..., :H // 2, keep:][..., ::-1, :].copy())
    return img


def frames_of(out, title, setup):
    H, W, F = setup["height"], setup["width"], setup["frames"]
    return (load(out / title / "frames.raw", (F, H, W)).astype(np.int32),
            load(out / title / "background.raw", (H, W)).astype(np.int32))


def wrap16(a):
    return ((a + 32768) % 65536 - 32768).astype(np.int32)


CASES = [
    dict(type=0, width=96, height=64, sampling=100, frames=8),
    dict(type=0, width=48, height=32, sampling=70, frames=10, mirror1=3),
    dict(type=1, width=48, height=32, sampling=130, frames=6, mirror1=1),
    dict(type=0, width=192, height=128, sampling=180, frames=4, mirror1=2),
    dict(type=2, width=96, height=24, sampling=20, frames=12, fpn=1),
]


@pytest.mark.parametrize("setup", CASES, ids=lambda s: f"t{s['type']}-{s['width']}x{s['height']}")
def test_single_page_frames_binning_and_mirrors(tmp_path, setup):
    meta, out = record(tmp_path, **setup)
    [data] = meta["data"]
    served, _ = served_images(out, 0, meta, setup)
    imgs = to_image(served[0], setup, setup.get("mirror1", 0))
    frames, bg = frames_of(out, data["title"], setup)
    np.testing.assert_array_equal(frames, wrap16(imgs))
    want_bg = imgs[0].copy()
    want_bg[:, :4] = 0
    if setup["type"] == 2:
        # The fixed pattern (none captured: zeros) comes off the background.
        want_bg = np.maximum(0, want_bg + 200)
    np.testing.assert_array_equal(bg, want_bg)


def test_stim_nostim_sums_differences_over_three_averages(tmp_path):
    setup = dict(type=0, width=96, height=64, sampling=100, frames=8, pagemode=1,
                 average=3, reserved32=100, mirror1=1)
    meta, out = record(tmp_path, **setup)
    [data] = meta["data"]
    served, _ = served_images(out, 0, meta, setup)
    assert served.shape[0] == 6
    imgs = to_image(served, setup, 1)
    bg = imgs[:, 0].copy()
    bg[..., :4] = 0
    diff = imgs - bg[:, None]
    want = sum(diff[2 * a] - diff[2 * a + 1] for a in range(3))
    frames, _ = frames_of(out, data["title"], setup)
    np.testing.assert_array_equal(frames, wrap16(want))


def test_pre_trigger_ring_starts_at_the_trigger_window(tmp_path):
    setup = dict(type=0, width=96, height=64, sampling=100, frames=32, trigger=3, pretrigger=50)
    meta, out = record(tmp_path, **setup)
    _, raw = served_images(out, 0, meta, setup)
    # Header word 0 is the frame's absolute number: 16 frames after the
    # trigger at 50 the ring holds 34..65, read in that order.
    np.testing.assert_array_equal(raw[:, 0], np.arange(34, 66))


def test_dual_cameras_with_their_mirrors_and_names(tmp_path):
    setup = dict(type=0, width=96, height=64, sampling=100, frames=4, channel=2,
                 mirror1=0, mirror2=3, pagemode=2, pages=2)
    meta, out = record(tmp_path, **setup)
    titles = [d["title"] for d in meta["data"]]
    assert [t[-2:] for t in titles] == ["A1", "B1", "A2", "B2"]
    for cam, mirror in ((0, 0), (1, 3)):
        served, _ = served_images(out, cam, meta, setup)
        for page in range(2):
            frames, _ = frames_of(out, titles[2 * page + cam], setup)
            np.testing.assert_array_equal(frames, wrap16(to_image(served[page], setup, mirror)))


@pytest.mark.parametrize("inputs", [2, 4])
def test_analog_channels_and_region(tmp_path, inputs):
    setup = dict(type=0, width=384, height=256, sampling=330, frames=5, inputs=inputs)
    meta, out = record(tmp_path, **setup)
    [data] = meta["data"]
    g = data["geometry"]
    assert (g["roiX"], g["roiY"], g["roiWidth"], g["roiHeight"]) == (5, 2, 376, 252)
    assert data["channelCount"] == inputs
    frames, _ = frames_of(out, data["title"], setup)
    analog = load(out / data["title"] / "analog.raw", (inputs, 5, 20))
    want = np.zeros((inputs, 5, 20), dtype=np.int32)
    for ch in range(inputs):
        col = 0 if ch < 2 else 2
        rows = 2 * np.arange(20) + (ch & 1)
        per_frame = frames[:, rows, col]
        want[ch, :4] = per_frame[1:]
        want[ch, 4] = per_frame[4, 0]
    np.testing.assert_array_equal(analog, want)


def test_whole_records_and_the_data_name_header(tmp_path):
    """The page's header (filtered as the page does, at most 7 characters) and
    number name the data; the measurement's records come whole, as rmdump
    prints them."""
    import datetime
    setup = dict(type=0, width=96, height=64, sampling=200, frames=12)
    meta, _ = record(tmp_path, header="Ra/t:Heart", nextno=42, **setup)
    [data] = meta["data"]
    today = datetime.date.today().strftime("%y%m%d")
    assert data["title"] == f"RatHear{today}042A"
    g, a, info = data["geometry"], data["analogLayout"], data["info"]
    assert (g["width"], g["height"], g["frameCount"]) == (96, 64, 12)
    assert (g["roiX"], g["roiY"], g["roiWidth"], g["roiHeight"]) == (5, 2, 88, 60)
    assert g["samplingTime"] == pytest.approx(2.0)
    for key in ("origRoiWidth", "origRoiHeight", "origFrameCount", "valueScale", "origSamplingTime",
                "personalMarkFrame", "acquisitionDate"):
        assert key in g
    assert (a["channelCount"], a["samplesPerFrame"], a["frameCount"]) == (2, 20, 12)
    for key in ("sourceColumn", "columnStep", "rowStride", "rateFactor", "unitFlag", "rangeCode",
                "scaleDivisor", "valueOffset"):
        assert key in a
    assert info["displayName"] == data["title"]
    assert (info["startFrame"], info["endFrame"], info["displayBase"]) == (0, 11, 128)
    assert len(info["frameCursors"]) > 0 and "mergeParams" in info and "monitorGain" in info
