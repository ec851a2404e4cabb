"""CRmWave's computation (through tools/wavetool) against the independent numpy
model in tests/python/canvas_wave_oracle.py: values must agree exactly, with
the same single-precision terms and truncations."""

import numpy as np
import pytest

import canvas_wave_oracle as wo
from canvas_wave_tool import WaveTool, geometry

RNG = np.random.default_rng(7)


def measurement(w, h, roi, n, seed, spread=3000, value_scale=1, averaging=1.0):
    rng = np.random.default_rng(seed)
    frames = rng.integers(-spread, spread, size=(n, h, w)).astype(np.int16)
    bg = rng.integers(-200, 6000, size=(h, w)).astype(np.int16)
    bg[roi[1] + 2, roi[0] + 3] = -1  # read unsigned by "Real": 65535
    return wo.Measurement(frames, bg, geometry(w, h, roi, n, value_scale, averaging))


SMALL = measurement(14, 12, (2, 1, 11, 10), 9, 1)
# A fractional divisor: off x c is not a whole number.
FRACTION = measurement(14, 12, (2, 1, 11, 10), 6, 2, value_scale=3, averaging=0.7)
WIDE = measurement(26, 25, (1, 1, 24, 23), 4, 3)

CASES = [
    ("plain", SMALL, {}),
    ("square1", SMALL, dict(spatialRadius=1)),
    ("square3", SMALL, dict(spatialRadius=3)),
    ("disc1", SMALL, dict(spatialRadius=1, circle=1)),
    ("disc2", SMALL, dict(spatialRadius=2, circle=1)),
    ("disc4_limited", SMALL, dict(spatialRadius=6, circle=1)),
    ("disc4", WIDE, dict(spatialRadius=4, circle=1)),
    ("disc5", WIDE, dict(spatialRadius=5, circle=1)),
    ("disc10", WIDE, dict(spatialRadius=10, circle=1)),
    ("square10", WIDE, dict(spatialRadius=10)),
    ("soft", SMALL, dict(softCubic=1)),
    ("soft_real", SMALL, dict(softCubic=1, real=1, imageOffset=-9)),
    ("lowpass4", SMALL, dict(waveFilterTime=4, spatialRadius=1)),
    ("lowpass11", SMALL, dict(waveFilterTime=11)),
    ("real_square", SMALL, dict(real=1, spatialRadius=2)),
    ("real_plain", SMALL, dict(real=1)),
    ("offset_whole", SMALL, dict(imageOffset=13, spatialRadius=2)),
    ("offset_fraction", FRACTION, dict(imageOffset=7, spatialRadius=2, circle=1)),
    ("offset_fraction_r0", FRACTION, dict(imageOffset=-11, waveFilterTime=3)),
    ("offset_fraction_soft", FRACTION, dict(imageOffset=5, softCubic=1)),
]


@pytest.mark.parametrize("name,m,blk", CASES, ids=[c[0] for c in CASES])
def test_every_pixel_matches_the_oracle(tmp_path, name, m, blk):
    vals, counts = WaveTool(tmp_path).all(m, blk)
    for y in range(m.rh):
        for x in range(m.rw):
            expect, cells, _, _ = wo.wave(m, blk, point=(x, y))
            np.testing.assert_array_equal(vals[y, x], expect, err_msg=f"pixel {(x, y)}")
            assert counts[y, x] == cells, (x, y)


OFFSET_ROI = measurement(30, 22, (5, 3, 19, 15), 7, 6)


@pytest.mark.parametrize("name,m,blk", CASES + [
    ("roi_offset_square4", OFFSET_ROI, dict(spatialRadius=4, waveFilterTime=3, real=1)),
    ("roi_offset_r0", OFFSET_ROI, dict(imageOffset=-4)),
], ids=[c[0] for c in CASES] + ["roi_offset_square4", "roi_offset_r0"])
def test_all_pixels_at_once_match_the_oracle(tmp_path, name, m, blk):
    vals = WaveTool(tmp_path).batch(m, blk)
    for y in range(m.rh):
        for x in range(m.rw):
            expect, _, _, _ = wo.wave(m, blk, point=(x, y))
            np.testing.assert_array_equal(vals[y, x], expect, err_msg=f"pixel {(x, y)}")


def test_point_wave_background_and_pull_in(tmp_path):
    tool = WaveTool(tmp_path)
    for point, blk in [((1, 1), dict(spatialRadius=3)), ((9, 8), dict(spatialRadius=2, circle=1)),
                       ((5, 4), dict(softCubic=1)), ((0, 4), dict(spatialRadius=2)),
                       ((3, 2), dict(real=1))]:
        v, _, info = tool.wave(SMALL, blk, point=point)
        expect, cells, bgv, final = wo.wave(SMALL, blk, point=point)
        np.testing.assert_array_equal(v, expect)
        assert info["averagedPixels"] == cells
        assert info["backgroundValue"] == pytest.approx(bgv, rel=0, abs=1e-12)
        assert tuple(info["point"]) == final


def test_real_reads_the_background_unsigned(tmp_path):
    # Background -1 at ROI (3, 2): the values rise by 65535.
    tool = WaveTool(tmp_path)
    off, _, _ = tool.wave(SMALL, {}, point=(3, 2))
    on, _, _ = tool.wave(SMALL, dict(real=1), point=(3, 2))
    np.testing.assert_array_equal(on - off, np.full(SMALL.frames.shape[0], 65535.0))


def test_low_pass_is_the_recurrence(tmp_path):
    tool = WaveTool(tmp_path)
    for n in (1, 2, 6, 11):
        plain, _, _ = tool.wave(SMALL, dict(spatialRadius=2), point=(5, 5))
        filtered, _, _ = tool.wave(SMALL, dict(spatialRadius=2, waveFilterTime=n), point=(5, 5))
        alpha = np.float32(n - 1) / np.float32(10)
        expect = plain.copy()
        for k in range(1, len(expect)):
            expect[k] = (np.float64(np.float32(1) - alpha) * plain[k]
                         + np.float64(alpha) * expect[k - 1])
        np.testing.assert_array_equal(filtered, expect)
        if n == 1:
            np.testing.assert_array_equal(filtered, plain)
        if n == 11:
            assert (filtered == filtered[0]).all()


def test_border_points_are_never_filtered(tmp_path):
    tool = WaveTool(tmp_path)
    blk = dict(spatialRadius=3, waveFilterTime=5, softCubic=0)
    for point in [(0, 5), (10, 5), (4, 0), (4, 9)]:
        v, _, info = tool.wave(SMALL, blk, point=point)
        x, y = point
        expect = SMALL.p(x, y).astype(np.float64)
        np.testing.assert_array_equal(v, expect)
        assert info["averagedPixels"] == 1 and info["radius"] == 0


def test_disc_sizes():
    assert [len(wo.disc_cells(r)) for r in range(1, 6)] == [5, 13, 29, 51, 79]
    assert len(wo.disc_cells(25)) == 1977


def test_disc_sizes_through_the_wave(tmp_path):
    big = measurement(54, 53, (1, 1, 52, 51), 2, 4)
    tool = WaveTool(tmp_path)
    for r, cells in [(1, 5), (2, 13), (3, 29), (4, 51), (5, 79), (25, 1977)]:
        v, _, info = tool.wave(big, dict(spatialRadius=r, circle=1), point=(26, 25))
        assert info["averagedPixels"] == cells
        expect, _, _, _ = wo.wave(big, dict(spatialRadius=r, circle=1), point=(26, 25))
        np.testing.assert_array_equal(v, expect)


REGIONS = [
    (0, [(2, 3), (4, 5), (2, 3), (9, 9)]),                  # a list, duplicates kept
    (1, [(1, 1), (8, 2), (6, 8), (2, 6)]),                  # polygon
    (1, [(1, 1), (9, 1), (1, 8), (9, 8)]),                  # self-crossing polygon
    (2, [(2, 3), (7, 3), (7, 8), (2, 8)]),                  # rectangle
    (3, [(1, 1), (10, 1), (10, 9), (1, 9)]),                # oval
]


@pytest.mark.parametrize("shape,points", REGIONS)
def test_region_means(tmp_path, shape, points):
    tool = WaveTool(tmp_path)
    for blk in ({}, dict(waveFilterTime=3, imageOffset=4)):
        v, _, info = tool.wave(SMALL, blk, region=(shape, points))
        pixels = [tuple(p) for p in info["regionPixels"]]
        if shape == 0:
            assert pixels == points
        if shape == 2:
            assert pixels == [(x, y) for x in range(2, 7) for y in range(3, 8)]
        expect, P, bgv, _ = wo.wave(SMALL, blk, region=pixels)
        np.testing.assert_array_equal(v, expect)
        assert info["averagedPixels"] == P == len(pixels)
        assert info["backgroundValue"] == pytest.approx(bgv, rel=1e-15)


PARTNER = measurement(13, 13, (1, 2, 10, 9), 7, 5, value_scale=2, averaging=1.5)
MERGE = dict(mergeOn=1, mergeParams=dict(gain=1.25))


@pytest.mark.parametrize("point,extra", [
    ((4, 4), {}),
    ((4, 4), dict(spatialRadius=2)),
    ((1, 1), dict(spatialRadius=3)),
    ((5, 5), dict(spatialRadius=2, circle=1, waveFilterTime=4)),
    ((5, 3), dict(softCubic=1)),
    ((9, 5), {}),            # on the partner's ROI border: zeros
    ((0, 4), dict(imageOffset=3)),
])
def test_merged_values_at_identity_alignment(tmp_path, point, extra):
    blk = dict(MERGE, **extra)
    own, merged, info = WaveTool(tmp_path).wave(SMALL, blk, point=point, partner=PARTNER)
    assert info["mergeCount"] == SMALL.frames.shape[0]
    expect = wo.merged_identity(SMALL, PARTNER, blk, point=point)
    np.testing.assert_array_equal(merged, expect)
    # The partner has 7 frames, this measurement 9: the rest stays 0.
    assert (merged[7:] == 0).all()


def test_merged_region_values(tmp_path):
    blk = dict(MERGE, imageOffset=2)
    _, merged, info = WaveTool(tmp_path).wave(SMALL, blk, region=(2, [(2, 2), (6, 2), (6, 6),
                                                                        (2, 6)]),
                                               partner=PARTNER)
    pixels = [tuple(p) for p in info["regionPixels"]]
    np.testing.assert_array_equal(merged, wo.merged_identity(SMALL, PARTNER, blk, region=pixels))


@pytest.mark.parametrize("blk", [
    {},
    dict(inverse=1),
    dict(eliminateNeg=1, threshold=5),
    dict(displayBase=0, threshold=20, imageGain=200),
    dict(imageOffset=33, imageGain=-70, threshold=3),
    dict(real=1),
])
def test_counts_over_threshold(tmp_path, blk):
    tool = WaveTool(tmp_path)
    counts, _ = tool.count(SMALL, blk)
    np.testing.assert_array_equal(counts, wo.count_over(SMALL, blk))
    counts, _ = tool.count(FRACTION, blk)
    np.testing.assert_array_equal(counts, wo.count_over(FRACTION, blk))


def test_counts_of_the_merge_partner(tmp_path):
    blk = dict(mergeOn=1, threshold=10)
    counts, merged = WaveTool(tmp_path).count(SMALL, blk, partner=PARTNER)
    np.testing.assert_array_equal(counts, wo.count_over(SMALL, blk))
    expect = np.zeros(SMALL.frames.shape[0])
    L = wo.levels(PARTNER, blk, wo.Terms(blk, PARTNER.geo).c)
    over = (L >= 128 + 10) | (L <= 128 - 10)
    expect[:7] = over.reshape(7, -1).sum(axis=1)
    np.testing.assert_array_equal(merged, expect)


def blob_measurement(seed, w=20, h=16):
    """Smooth blobs, so the over-threshold area has several components."""
    rng = np.random.default_rng(seed)
    base = rng.normal(size=(h + 4, w + 4))
    k = np.ones((3, 3)) / 9
    from scipy.ndimage import convolve
    sm = convolve(base, k, mode="wrap")[2:-2, 2:-2]
    frame = (sm * 900).astype(np.int16)
    frames = np.stack([frame, -frame])
    return wo.Measurement(frames, np.zeros((h, w), np.int16), geometry(w, h, None, 2))


@pytest.mark.parametrize("seed", range(6))
def test_threshold_region_against_bfs(tmp_path, seed):
    m = blob_measurement(seed)
    blk = dict(threshold=25, imageGain=60, inverse=1)
    over = wo.threshold_mask(m, blk, 0)
    tool = WaveTool(tmp_path)
    ys, xs = np.nonzero(over)
    # A seed inside the area, one under the threshold, one on the border.
    seeds = [(int(xs[len(xs) // 2]), int(ys[len(ys) // 2]))]
    under = np.argwhere(~over[1:-1, 1:-1])
    seeds.append((int(under[0][1]) + 1, int(under[0][0]) + 1))
    seeds.append((0, 5))
    for s in seeds:
        mask, pixels = tool.grow(m, blk, s, 0)
        assert pixels == wo.grow_bfs(over, s), s
        # Cells over the threshold that were not reached stay 1.
        region = np.zeros_like(over)
        for x, y in pixels:
            region[y, x] = True
        assert (mask[region] == 50).all()
        assert (mask[over & ~region] == 1).all()
        assert (mask[~over & ~region] == 0).all()


def test_threshold_region_edge_cases(tmp_path):
    tool = WaveTool(tmp_path)
    blk = dict(threshold=25, imageGain=60, inverse=1)
    # No pixel over the threshold: no region, the wave stays a point wave.
    flat = wo.Measurement(np.zeros((2, 6, 6), np.int16), np.zeros((6, 6), np.int16),
                          geometry(6, 6, None, 2))
    _, pixels = tool.grow(flat, blk, (2, 2), 0)
    assert pixels == []
    # Two rows: no pass runs, the region is the seed alone.
    two = wo.Measurement(np.full((1, 2, 6), 1000, np.int16), np.zeros((2, 6), np.int16),
                         geometry(6, 2, None, 1))
    _, pixels = tool.grow(two, blk, (3, 1), 0)
    assert pixels == [(3, 1)]
