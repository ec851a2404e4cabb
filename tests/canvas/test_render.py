"""The C++ image renderer against the independent numpy model of the level,
colour and smoothing rules: byte for byte, in every display mode and zoom."""

import numpy as np
import pytest
import scipy.ndimage

import render_oracle as ro
from render_tool import Tool, block, geometry

RNG = np.random.default_rng(20240611)
TABLE = RNG.integers(0, 256, size=(256, 3), dtype=np.uint8)

# A small measurement: full frame 15 x 13, ROI 10 x 9 at (3, 2) (odd height),
# values that reach both sides of the threshold, the clamps and flat areas.
W, H = 15, 13
ROI = (3, 2, 10, 9)


def make_planes(seed, w=W, h=H, spread=400):
    rng = np.random.default_rng(seed)
    frame = rng.integers(-spread, spread, size=(h, w)).astype(np.int16)
    frame[4:6, 4:8] = 90  # a flat patch: ties between directions
    frame[7, 5] = 32000   # extremes beyond the 8-bit levels
    frame[8, 9] = -32000
    # Two directions equally close to the centre from either side: the first wins.
    frame[3:6, 9:12] = [[101, 3000, 5000], [99, 100, 98], [3000, 3000, 102]]
    # No direction close enough: the first diagonal is taken.
    frame[8:11, 4:7] = [[1500, 2000, 2000], [2000, 0, 2000], [2000, 2000, 2100]]
    bg = rng.integers(0, 5000, size=(h, w)).astype(np.int16)
    return frame, bg


FRAME, BG = make_planes(1)
FRAME2, BG2 = make_planes(2, w=13, h=12)
GEO = geometry(W, H, ROI, averaging=1.0, value_scale=1)
GEO2 = geometry(13, 12, (1, 1, 11, 10), averaging=2.0, value_scale=2)
INFO2 = block(monitorOffset=-300, monitorGain=70)

# Display settings: (name, block changes, geometry changes)
DISPLAYS = [
    ("colour_transparent", {}, {}),
    ("no_filter", dict(filterMode=1), {}),
    ("filter", dict(filterMode=3), {}),
    ("grey_signed", dict(pseudoColor=0), {}),
    ("grey_unsigned", dict(pseudoColor=0, unsignedDisplay=1, displayBase=0), {}),
    ("eliminate_neg", dict(eliminateNeg=1), {}),
    ("inverse", dict(inverse=1, threshold=5), {}),
    ("real", dict(real=1, monitorOffset=200), {}),
    ("offsets_scale", dict(imageOffset=7, monitorOffset=-150, monitorGain=123, imageGain=77),
     dict(averaging=2.5, valueScale=3)),
    ("zero_threshold", dict(threshold=0, displayBase=0), {}),
    # A divisor that single precision rounds: levels just below an integer.
    ("fractional_averaging", dict(imageOffset=3), dict(averaging=0.3)),
]


def geo_with(changes):
    g = dict(GEO)
    g.update(changes)
    return g


@pytest.fixture
def tool(tmp_path):
    return Tool(tmp_path)


def assert_same(cpp, model):
    model = np.asarray(model, np.uint8)
    assert cpp.shape == model.shape
    bad = np.argwhere(np.any(cpp != model, axis=-1))
    assert bad.size == 0, f"{len(bad)} pixels differ, first at {bad[:5].tolist()}: " \
                          f"{cpp[tuple(bad[0])]} != {model[tuple(bad[0])]}"


def test_smoothing_matches_model(tool):
    m = tool.measurement(GEO, FRAME, BG)
    cpp = tool.smooth(m)
    assert np.array_equal(cpp, ro.smooth_directional(ro.roi_of(FRAME, GEO)))


@pytest.mark.parametrize("name,changes,geo_changes", DISPLAYS, ids=[d[0] for d in DISPLAYS])
def test_plain_rendering(tool, name, changes, geo_changes):
    geo = geo_with(geo_changes)
    blk = block(**changes)
    res = tool.render("plain", tool.measurement(geo, FRAME, BG), blk, TABLE)
    img, count, hist = ro.render_plain(FRAME, BG, geo, blk, TABLE)
    assert_same(res["image"], img)
    # The bytes as the DIB holds them, padding included.
    assert res["bytes"] == ro.to_dib(img)
    assert res["colored"] == count
    assert res["histogram"] == hist.tolist()
    assert res["text"] == f"({count}/{ROI[2] * ROI[3]})"


@pytest.mark.parametrize("name,changes,geo_changes", DISPLAYS, ids=[d[0] for d in DISPLAYS])
@pytest.mark.parametrize("zoom", [1, 2, 3, 4, -2, -4])
def test_interpolated_rendering(tool, name, changes, geo_changes, zoom):
    geo = geo_with(geo_changes)
    blk = block(interpolation=1, zoom=zoom, **changes)
    res = tool.render("plain", tool.measurement(geo, FRAME, BG), blk, TABLE, fill=77)
    img, hist = ro.render_zoomed(FRAME, BG, geo, blk, TABLE, fill=77)
    assert_same(res["image"], img)
    assert res["histogram"] == hist.tolist()
    assert not res["counted"] and res["text"] == ""


@pytest.mark.parametrize("interpolated,zoom", [(0, 1), (1, 2), (1, 3), (1, -2), (1, -4)])
@pytest.mark.parametrize("changes", [{}, dict(filterMode=1), dict(real=1), dict(pseudoColor=0)],
                         ids=["colour", "no_filter", "real", "grey"])
def test_other_background(tool, interpolated, zoom, changes):
    blk = block(imageSource=1, interpolation=interpolated, zoom=zoom, **changes)
    other = tool.measurement(GEO2, FRAME2, BG2, INFO2)
    res = tool.render("other", tool.measurement(GEO, FRAME, BG), blk, TABLE, other=other,
                      fill=5)
    if interpolated:
        img, hist = ro.render_zoomed(FRAME, BG, GEO, blk, TABLE, other=(BG2, GEO2), fill=5)
    else:
        img, count, hist = ro.render_plain(FRAME, BG, GEO, blk, TABLE, other=(BG2, GEO2))
        assert res["colored"] == count
    assert_same(res["image"], img)
    assert res["histogram"] == hist.tolist()


PICTURES = {
    "roi_size": RNG.integers(0, 256, size=(9, 10, 3), dtype=np.uint8),
    "larger": RNG.integers(0, 256, size=(14, 17, 3), dtype=np.uint8),
    "smaller": RNG.integers(0, 256, size=(5, 6, 3), dtype=np.uint8),
}


@pytest.mark.parametrize("pic", list(PICTURES))
@pytest.mark.parametrize("interpolated,zoom", [(0, 1), (1, 2), (1, 4), (1, -2)])
@pytest.mark.parametrize("changes", [{}, dict(filterMode=3), dict(real=1), dict(pseudoColor=0)],
                         ids=["blend", "filter", "real", "grey"])
def test_picture(tool, pic, interpolated, zoom, changes):
    picture = PICTURES[pic]
    blk = block(imageSource=2, interpolation=interpolated, zoom=zoom, **changes)
    res = tool.render("picture", tool.measurement(GEO, FRAME, BG), blk, TABLE, picture=picture,
                      fill=9)
    if interpolated:
        img, hist = ro.render_zoomed(FRAME, BG, GEO, blk, TABLE, picture=picture, fill=9)
    else:
        img, count, hist = ro.render_plain(FRAME, BG, GEO, blk, TABLE, picture=picture)
        assert res["colored"] == count
    assert_same(res["image"], img)
    assert res["histogram"] == hist.tolist()


MERGES = [
    ("aligned", {}),
    ("shifted", dict(xShift=1.25, yShift=-2.5)),
    ("rotated", dict(rotation=17.0, xShift=-0.4)),
    ("scaled", dict(zoomX=1.3, zoomY=0.8, gain=1.7)),
    ("zero_zoom", dict(zoomX=0.0, zoomY=0.0, rotation=-40.0)),
]


@pytest.mark.parametrize("merge,params", MERGES, ids=[m[0] for m in MERGES])
@pytest.mark.parametrize("changes", [{}, dict(filterMode=1), dict(filterMode=3),
                                     dict(mergeBackgroundOnly=1), dict(threshold=0)],
                         ids=["blend", "no_filter", "filter", "background_only", "thr0"])
def test_overlay(tool, merge, params, changes):
    blk = block(mergeOn=1, mergeParams=params, **changes)
    other = tool.measurement(GEO2, FRAME2, BG2, INFO2)
    res = tool.render("overlay", tool.measurement(GEO, FRAME, BG), blk, TABLE, other=other)
    img, c1, c2 = ro.render_overlay(FRAME, BG, GEO, blk, FRAME2, BG2, GEO2, INFO2)
    assert_same(res["image"], img)
    assert (res["colored"], res["colored2"]) == (c1, c2)
    assert res["text"] == f"({c1}:{c2}/{ROI[2] * ROI[3]})"


@pytest.mark.parametrize("merge,params", MERGES[:4], ids=[m[0] for m in MERGES[:4]])
@pytest.mark.parametrize("zoom", [1, 2, 3, 4, -2, -4])
@pytest.mark.parametrize("changes", [{}, dict(filterMode=1), dict(mergeBackgroundOnly=1)],
                         ids=["blend", "no_filter", "background_only"])
def test_overlay_interpolated(tool, merge, params, zoom, changes):
    blk = block(mergeOn=1, interpolation=1, zoom=zoom, mergeParams=params, **changes)
    other = tool.measurement(GEO2, FRAME2, BG2, INFO2)
    res = tool.render("overlay", tool.measurement(GEO, FRAME, BG), blk, TABLE, other=other,
                      fill=3)
    img = ro.render_overlay_zoomed(FRAME, BG, GEO, blk, FRAME2, BG2, GEO2, INFO2, fill=3)
    assert_same(res["image"], img)
    assert res["text"] == ""


# ---------------------------------------------------------------- fixed cases

@pytest.mark.parametrize("zoomed", [False, True], ids=["plain", "interpolated"])
def test_overlay_level_just_below_int32_end(tool, zoomed):
    """An averaging of 4.6566132e-8 puts the level quotient of -64 (gain -50)
    at 2^31 - 128, the last float below 2^31: with the base 128 the sum is
    2^31, taken where it cannot wrap, so the level clamps to 255 and the pixel
    is over the threshold (red 255), not wrapped to a negative level and grey."""
    frame = np.zeros((3, 3), np.int16)
    frame[1, 1] = -64
    bg = np.full((3, 3), 640, np.int16)
    geo = geometry(3, 3, averaging=4.6566132283487605e-08)
    partner = geometry(3, 3)
    blk = block(mergeOn=1, filterMode=1, interpolation=int(zoomed))
    other = tool.measurement(partner, frame, bg, INFO2)
    res = tool.render("overlay", tool.measurement(geo, frame, bg), blk, TABLE, other=other)
    if zoomed:
        img = ro.render_overlay_zoomed(frame, bg, geo, blk, frame, bg, partner, INFO2)
    else:
        img, c1, c2 = ro.render_overlay(frame, bg, geo, blk, frame, bg, partner, INFO2)
        assert (res["colored"], res["colored2"]) == (c1, c2)
    assert_same(res["image"], img)
    assert img[1, 1, 2] == 255
    assert res["image"][1, 1, 2] == 255


def test_level_examples(tool):
    """Gain 50, base 128, threshold 20: -64 -> level 228 coloured with entry
    228; 64 -> level 28 (<= 108) coloured with entry 28, and the background
    grey with "Eliminate neg"; grey mode with signed display shows a level 200
    pixel as 55."""
    frame = np.zeros((3, 3), np.int16)
    bg = np.full((3, 3), 640, np.int16)  # grey trunc(trunc(640 x 50 / 64) / 10) = 50
    geo = geometry(3, 3)
    for value, changes, expect in [
            (-64, {}, TABLE[228]),
            (64, {}, TABLE[28]),
            (64, dict(eliminateNeg=1), [50, 50, 50]),
            (-72, dict(pseudoColor=0, imageGain=32), [55, 55, 55]),  # 72 + 128 = 200
    ]:
        frame[1, 1] = value
        res = tool.render("plain", tool.measurement(geo, frame, bg),
                          block(filterMode=1, **changes), TABLE)
        assert res["image"][1, 1].tolist() == list(expect), (value, changes)


def test_pixel_count_text(tool):
    """A 10 x 10 ROI with 7 coloured pixels gives (7/100)."""
    frame = np.zeros((10, 10), np.int16)
    frame.flat[[3, 14, 25, 50, 61, 77, 98]] = -100
    res = tool.render("plain", tool.measurement(geometry(10, 10), frame, np.zeros((10, 10))),
                      block(filterMode=1), TABLE)
    assert res["text"] == "(7/100)" and res["colored"] == 7


def test_interpolated_centre_and_sizes(tool):
    """Zoom 2: the output centre maps exactly to ROI pixel (roiW/2,
    roiH - 1 - roiH/2); zoom -2 on a 102 x 80 ROI gives 48 x 40."""
    frame = np.zeros((8, 10), np.int16)
    frame[8 - 1 - 4, 5] = -200
    res = tool.render("plain", tool.measurement(geometry(10, 8), frame, np.zeros((8, 10))),
                      block(filterMode=1, interpolation=1, zoom=2), TABLE)
    assert res["image"][8, 10].tolist() == TABLE[255].tolist()  # row i = 0, column j = 0
    res = tool.render("plain", tool.measurement(geometry(102, 80), np.zeros((80, 102)),
                                                np.zeros((80, 102))),
                      block(interpolation=1, zoom=-2), TABLE)
    assert (res["width"], res["height"]) == (48, 40)


def test_interpolated_odd_size_keeps_last_row_and_column(tool):
    """Zoom 3 on a 5 x 5 ROI (15 x 15): rows and columns -7 .. 6 are
    rendered, the last column and row keep what the bitmap held."""
    res = tool.render("plain", tool.measurement(geometry(5, 5), np.zeros((5, 5)),
                                                np.zeros((5, 5))),
                      block(interpolation=1, zoom=3), TABLE, fill=201)
    img = res["image"]
    assert (img[14] == 201).all() and (img[:, 14] == 201).all()
    assert (img[:14, :14] != 201).any()


# ---------------------------------------------------------------- samplers

SAMPLE_GEO = geometry(24, 20, (3, 2, 17, 15))
SAMPLE_FRAME = np.random.default_rng(7).integers(-3000, 3000, size=(20, 24)).astype(np.int16)


def test_sampler_identity_at_angle_zero(tool):
    m = tool.measurement(SAMPLE_GEO, SAMPLE_FRAME)
    v, ok = tool.sample(m, 0.0, 0.0, 0.0)
    roi = ro.roi_of(SAMPLE_FRAME, SAMPLE_GEO)
    # Inner pixels give the pixel itself; the first and last row and column
    # have no sample (0 maps one below, the last has no right neighbour).
    assert ok[1:-1, 1:-1].all()
    assert not ok[0].any() and not ok[-1].any() and not ok[:, 0].any() and not ok[:, -1].any()
    assert np.array_equal(v[1:-1, 1:-1], roi[1:-1, 1:-1])
    assert (v[~ok] == 0).all()
    vs, oks = tool.sample(m, 0.0, 0.0, 0.0, scale=(1.0, 1.0))
    assert np.array_equal(vs, v) and np.array_equal(oks, ok)


@pytest.mark.parametrize("dx,dy,angle,scale", [
    (0.0, 0.0, 30.0, None),
    (1.3, -0.6, -75.0, None),
    (-2.25, 0.5, 200.0, None),
    (0.4, 0.7, 12.0, (1.4, 0.7)),
    (-1.0, 2.0, -33.0, (0.6, 1.25)),
])
def test_samplers_against_map_coordinates(tool, dx, dy, angle, scale):
    m = tool.measurement(SAMPLE_GEO, SAMPLE_FRAME)
    v, ok = tool.sample(m, dx, dy, angle, scale)
    g = SAMPLE_GEO
    hw, hh = g["roiWidth"] // 2, g["roiHeight"] // 2
    y, x = np.mgrid[0:g["roiHeight"], 0:g["roiWidth"]]
    th = np.deg2rad(angle)
    X, Y = (x - hw) - dx, (y - hh) - dy
    u = X * np.cos(th) - Y * np.sin(th)
    w = X * np.sin(th) + Y * np.cos(th)
    if scale:
        u, w = u / scale[0], w / scale[1]
    rows, cols = g["roiY"] + hh + w, g["roiX"] + hw + u
    ref = scipy.ndimage.map_coordinates(SAMPLE_FRAME.astype(float), [rows, cols], order=1)
    # Inner points: well inside the ROI, where both agree on validity.
    inner = (u > -hw + 1.01) & (u < g["roiWidth"] - hw - 2.01) & \
            (w > -hh + 1.01) & (w < g["roiHeight"] - hh - 2.01)
    assert inner.sum() > 20
    assert ok[inner].all()
    # Truncation of nearly equal values may differ by one.
    assert np.abs(v[inner] - np.trunc(ref[inner])).max() <= 1
    # Outside the ROI there is never a sample.
    outside = (u < -hw - 1.01) | (u > g["roiWidth"] - hw + 0.01) | \
              (w < -hh - 1.01) | (w > g["roiHeight"] - hh + 0.01)
    assert not ok[outside].any()
    # The numpy model of the exact arithmetic gives the very same values.
    mv, mok = ro.sample_rotated(SAMPLE_FRAME, g, dx, dy, angle, x, y, scale=scale)
    assert np.array_equal(mok, ok) and np.array_equal(mv, v)


def test_large_interpolated_picture_renders_rows_in_parallel_alike(tool):
    """A zoomed picture of more than 2^20 pixels is rendered by several
    threads; the bytes and the histogram are those of the serial rules."""
    rng = np.random.default_rng(11)
    w, h = 300, 262
    frame = rng.integers(-300, 300, size=(h, w)).astype(np.int16)
    bg = rng.integers(0, 5000, size=(h, w)).astype(np.int16)
    geo = geometry(w, h)
    blk = block(interpolation=1, zoom=4)
    res = tool.render("plain", tool.measurement(geo, frame, bg), blk, TABLE)
    img, hist = ro.render_zoomed(frame, bg, geo, blk, TABLE)
    assert res["width"] * res["height"] >= 2 ** 20
    assert_same(res["image"], img)
    assert res["histogram"] == hist.tolist()
