"""dF/F, inverse and the temporal filters through rmcalc, against numpy
oracles written from the documented integer rules; the region of interest lies
inside the frame and everything outside it must stay as it was."""
import numpy as np
import pytest

from rmcalc_runner import raw_frames, rmcalc, write_measurement

W, H, F = 9, 7, 12
ROI = (2, 1, 5, 4)  # x, y, w, h


def low16(a):
    return (np.asarray(a, dtype=np.int64) & 0xFFFF).astype(np.uint16).view(np.int16)


def trunc_div(a, b):
    """C division of integers: the quotient truncated toward zero."""
    q = np.abs(a) // np.abs(b)
    return np.where((a < 0) != (b < 0), -q, q)


def df(fr, bg, percent, reference):
    ratio = np.where(np.float32(reference) == 0, np.float32(0),
                     bg.astype(np.float32) / np.float32(reference if reference else 1))
    ratio = np.where(percent / 100.0 > ratio, np.float32(0), ratio).astype(np.float32)
    with np.errstate(divide="ignore", invalid="ignore"):
        q = fr.astype(np.float32) / ratio
        q = np.where(ratio == 0, np.float32(0), q)
    return low16(np.trunc(q).astype(np.int64))


def high_pass(fr, q):
    f = int(float(np.float32(q) * np.float32(1000)) + 0.5)
    out = fr.astype(np.int64).copy()
    y = 256 * out[0]
    for k in range(1, len(out)):
        x = fr[k].astype(np.int64)
        y = trunc_div(256 * x * f + (1000 - f) * y, 1000)
        out[k] = x - trunc_div(y, 256)
    return low16(out)


def low_pass(fr, q):
    o = int(float(np.float32(q) * np.float32(100)) + 0.5)
    out = fr.astype(np.int64).copy()
    for k in range(1, len(out)):
        out[k] = trunc_div(o * out[k] + (100 - o) * out[k - 1], 100)
    return low16(out)


def ref_extreme(fr, s, e, fn):
    m = fn(fr[s:min(e, len(fr))].astype(np.int64), axis=0)
    return low16(fr.astype(np.int64) - m)


def deriv(fr, h):
    x = fr.astype(np.float64)
    n = len(x)
    out = np.empty_like(x)
    out[0] = (4 * x[1] - 2 * x[2] - 3 * x[0]) / 2
    for t in range(1, n - 1):
        out[t] = (x[t + 1] - x[t - 1]) / 2
        if h == 3 and 3 <= t <= n - 4:
            out[t] = (3 * (x[t + 3] - x[t - 3]) + 2 * (x[t + 2] - x[t - 2])
                      + (x[t + 1] - x[t - 1])) / 28
    out[n - 1] = (3 * x[n - 1] - 4 * x[n - 2] + (1 if h == 1 else 2) * x[n - 3]) / 2
    r = np.where(out >= 0, np.trunc(out + 0.5), np.trunc(out - 0.5))
    return low16(r.astype(np.int64))


def interpolate(fr, s, e):
    out = fr.astype(np.int64).copy()
    g = out[s - 1]
    d = out[e + 1] - g
    for k in range(e - s + 1):
        out[s + k] = g + trunc_div(d * (k + 1), e - s + 2)
    return low16(out)


@pytest.fixture(scope="module")
def data():
    rng = np.random.default_rng(7)
    bg = rng.integers(-200, 4000, size=(H, W), dtype=np.int16)
    fr = rng.integers(-32768, 32767, size=(F, H, W), dtype=np.int16)
    return bg, fr


CASES = [
    ("df-fmax", ["percent=25"], lambda fr, bg: df(fr, bg, 25.0, roi_of(bg).max())),
    ("df-fsp", ["percent=10", "fsp=3000"], lambda fr, bg: df(fr, bg, 10.0, 3000)),
    ("df-fsp", ["percent=25", "fsp=0"], lambda fr, bg: np.zeros_like(fr)),
    # Ratios down to 1e-8: quotients far beyond 32 bits, kept to 16 bits.
    ("df-fsp", ["percent=0", "fsp=100000000"], lambda fr, bg: df(fr, bg, 0.0, 100000000)),
    ("inverse", [], lambda fr, bg: low16(-fr.astype(np.int64))),
    ("high-pass", ["ratio=0.37"], lambda fr, bg: high_pass(fr, 0.37)),
    ("low-pass", ["ratio=0.5"], lambda fr, bg: low_pass(fr, 0.5)),
    ("ref-min", ["start=2", "end=5"], lambda fr, bg: ref_extreme(fr, 2, 5, np.min)),
    ("ref-max", ["start=3", "end=40"], lambda fr, bg: ref_extreme(fr, 3, 40, np.max)),
    ("deriv", ["half_width=1"], lambda fr, bg: deriv(fr, 1)),
    ("deriv", ["half_width=3"], lambda fr, bg: deriv(fr, 3)),
    ("frames-delete", ["start=1", f"end={F - 2}"], lambda fr, bg: interpolate(fr, 1, F - 2)),
]


def roi_of(a):
    x, y, w, h = ROI
    return a[..., y:y + h, x:x + w]


@pytest.mark.parametrize("step,params,oracle", CASES,
                         ids=[c[0] + ":" + ",".join(c[1]) for c in CASES])
def test_step_matches_the_oracle_inside_the_region_only(tmp_path, data, step, params, oracle):
    bg, fr = data
    path = write_measurement(tmp_path / "m.gsd", bg, fr)
    rc, out, _, err = rmcalc(tmp_path, "--roi", ",".join(map(str, ROI)), "--raw-out",
                             tmp_path / "raw", path, "-", step, *params)
    assert rc == 0, err
    assert out["steps"][0]["result"] == "done" and out["steps"][0]["recorded"]
    got = raw_frames(tmp_path / "raw", fr.shape)
    want = fr.copy()
    x, y, w, h = ROI
    want[:, y:y + h, x:x + w] = oracle(roi_of(fr), roi_of(bg))
    np.testing.assert_array_equal(got, want)


def test_documented_examples(tmp_path):
    # Derivative of a constant 3: -2 in frame 0, 0 after it; frames 5..7
    # between 0 and 40 become 10, 20, 30; background 254 under a maximum of
    # 1000 turns 127 into 499 (single precision).
    const = np.full((8, 1, 2), 3, dtype=np.int16)
    p = write_measurement(tmp_path / "c.gsd", np.zeros((1, 2), np.int16), const)
    rc, out, _, err = rmcalc(tmp_path, "--raw-out", tmp_path / "r1", p, "-", "deriv")
    assert rc == 0, err
    assert raw_frames(tmp_path / "r1", const.shape)[:, 0, 0].tolist() == [-2] + [0] * 7

    ramp = np.zeros((10, 1, 1), dtype=np.int16)
    ramp[8:] = 40
    p = write_measurement(tmp_path / "i.gsd", np.zeros((1, 1), np.int16), ramp)
    rc, out, _, err = rmcalc(tmp_path, "--raw-out", tmp_path / "r2", p, "-",
                             "frames-delete", "start=5", "end=7")
    assert rc == 0, err
    assert raw_frames(tmp_path / "r2", ramp.shape)[4:9, 0, 0].tolist() == [0, 10, 20, 30, 40]

    bg = np.array([[1000, 254]], dtype=np.int16)
    p = write_measurement(tmp_path / "d.gsd", bg, np.full((2, 1, 2), 127, np.int16))
    rc, out, _, err = rmcalc(tmp_path, "--raw-out", tmp_path / "r3", p, "-", "df-fmax")
    assert rc == 0, err
    assert raw_frames(tmp_path / "r3", (2, 1, 2))[:, 0, 1].tolist() == [499, 499]
    assert out["fmax"] == 1000


@pytest.mark.parametrize("step,params,message", [
    ("ref-min", ["start=10", "end=10"], "Error[CALC 0425]: Start-End frame no error!"),
    ("ref-max", ["start=4", "end=2"], "Error[CALC 0426]:  Start-End frame no error!"),
    ("ref-min", ["start=20", "end=30"], "Error[CALC 0425]: Start-End frame no error!"),
    ("high-pass", ["ratio=1"], "Error[CALC 0424]:Low Pass Parameter Error!"),
    ("low-pass", ["ratio=0"], "Error[CALC 0424]:Low Pass Parameter Error!"),
    ("df-fmax", ["percent=-1"], "Error[CALC 0400] : dF/F Parameter Error!"),
    ("deriv", ["half_width=2"], "Error[CALC 0428]: DERIV Parameter Error!"),
    ("frames-delete", ["start=0", "end=3"], "Error[RM 0337]: Start frm No."),
    ("frames-delete", ["start=2", "end=11"], "Error[RM 0338]: End frm No."),
    ("frames-delete", ["start=5", "end=3"], "Error[RM 0339]: Start&End frm No. range error"),
])
def test_refused_steps_change_nothing(tmp_path, data, step, params, message):
    # The step after a first one: a refusal must keep the frames, the history
    # and the undo copy of the first step.
    bg, fr = data
    path = write_measurement(tmp_path / "m.gsd", bg, fr)
    rc, out, _, _ = rmcalc(tmp_path, "--raw-out", tmp_path / "raw", path, "-", "inverse",
                           "then", "inverse", "then", step, *params, "then", "undo")
    assert rc == 1
    assert [s["result"] for s in out["steps"]] == ["done", "done", "refused", "done"]
    assert out["steps"][2]["messages"] == [message]
    # Undo took back the second inverse, not the refused step.
    assert [h["type"] for h in out["history"]] == [29]
    np.testing.assert_array_equal(raw_frames(tmp_path / "raw", fr.shape),
                                  (-fr.astype(np.int64)).astype(np.int16))


def test_deriv_needs_enough_frames(tmp_path):
    p = write_measurement(tmp_path / "s.gsd", np.zeros((1, 1), np.int16),
                          np.zeros((6, 1, 1), np.int16))
    rc, out, _, _ = rmcalc(tmp_path, p, "-", "deriv", "half_width=3", "then", "deriv")
    assert rc == 1
    assert [s["result"] for s in out["steps"]] == ["refused", "done"]
    assert out["messages"] == ["Error[CALC 0428]: DERIV needs at least 7 frames!"]


@pytest.mark.parametrize("step", ["df-fmax", "high-pass", "low-pass", "deriv half_width=3",
                                  "inverse", "ref-max"])
def test_threads_give_the_same_bytes(tmp_path, step):
    rng = np.random.default_rng(3)
    fr = rng.integers(-32768, 32767, size=(20, 33, 31), dtype=np.int16)
    bg = rng.integers(0, 4000, size=(33, 31), dtype=np.int16)
    p = write_measurement(tmp_path / "t.gsd", bg, fr)
    outs = []
    for threads in (1, 4):
        rc, _, _, err = rmcalc(tmp_path, "--threads", threads, "--raw-out", tmp_path / str(threads),
                               p, "-", *step.split())
        assert rc == 0, err
        outs.append((tmp_path / str(threads) / "frames.raw").read_bytes())
    assert outs[0] == outs[1]
