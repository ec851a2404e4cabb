"""Command words of single operations (acqtool words): the pulse stimulator's
time line against a Python model of its slots and edges, and the cardiac
stimulator's registers."""
import json
import random
import subprocess

import pytest

from tool_runner import tool_path


def words(op, **params):
    args = [str(tool_path("acqtool")), "words", op] + [f"{k}={v}" for k, v in params.items()]
    res = subprocess.run(args, capture_output=True, text=True)
    assert res.returncode == 0, res.stderr
    out = json.loads(res.stdout)
    return [int(w, 16) for w in out["words"]], out


def s16(v):
    return (v + 0x8000) % 0x10000 - 0x8000


def stimulator_model(p, sampling):
    slots = [0] * 65536

    def mark(t, ch):
        if 0 <= t < 65536:
            if ch == 1:
                slots[t] = 1
            else:
                slots[t] += 2

    w1 = s16(p["ch1width"])
    t = 0
    if p["ch1use"] and w1 >= 1:
        t = sampling * p["ch1delay"] // 10 if p["delayframes"] == 1 else p["ch1delay"] * 10
        mark(t, 1)
        t += w1
        mark(t, 1)
        for _ in range(p["ch1number"] - 1):
            t += p["ch1interval"]
            mark(t, 1)
            t += w1
            mark(t, 1)
    for k in ("ds2", "ds3", "ds4"):
        if t < 65536 - w1 and p[k]:
            t += p[k]
            mark(t, 1)
            t += w1
            mark(t, 1)
    w2 = s16(p["ch2width"])
    if p["ch2use"] and w2 >= 1:
        t = sampling * p["ch2delay"] // 10 if p["delayframes"] == 1 else p["ch2delay"] * 10
        mark(t, 2)
        t += w2
        mark(t, 2)
        for _ in range(p["ch2number"] - 1):
            t += p["ch2interval"]
            mark(t, 2)
            t += w2
            mark(t, 2)
    edges = [(0, 0)]
    level = t1 = t2 = 0
    for s, v in enumerate(slots):
        if len(edges) >= 512:
            break
        if not v:
            continue
        if v & 1:
            t1 ^= 1
            level = (level & 2) | t1
        if v & 2:
            t2 ^= 1
            level = (level & 1) | (t2 << 1)
        edges.append((s, level))
    edges.append((0xFFFF, 0))
    out = [0x3E00 + p["timestep"], 0x3F00, 0x3D00] + [0x3A00, 0x3C00] * 512 + [0x3D00]
    for tm, lv in edges[:506]:
        out += [0x3800 + (tm & 0xFF), 0x3900 + (tm >> 8), 0x3A00 + lv, 0x3C00]
    return out + [0x3A00, 0x38FF, 0x39FF, 0x3F01]


def random_pulses(rng, big=False):
    return dict(ch1use=rng.choice([0, 1, 1]), ch2use=rng.choice([0, 1, 1]),
                ch1delay=rng.randint(1, 7000), ch2delay=rng.randint(1, 7000),
                ch1width=rng.choice([rng.randint(1, 40), 65535, 0]), ch2width=rng.randint(0, 40),
                ch1number=rng.randint(1, 400 if big else 6), ch2number=rng.randint(1, 300 if big else 6),
                ch1interval=rng.randint(0, 300), ch2interval=rng.randint(0, 300),
                ds2=rng.choice([0, rng.randint(1, 30000)]), ds3=rng.choice([0, rng.randint(1, 30000)]),
                ds4=rng.choice([0, rng.randint(1, 30000)]), timestep=rng.choice([0, 3]),
                delayframes=rng.choice([0, 1]))


@pytest.mark.parametrize("seed", range(12))
def test_stimulator_matches_the_model(seed):
    rng = random.Random(seed)
    p = random_pulses(rng, big=seed >= 8)
    sampling = rng.choice([20, 100, 3000])
    got, _ = words("stimulator", sampling=sampling, **p)
    assert got == stimulator_model(p, sampling)


def test_stimulator_edge_cases():
    # Overflow beyond slot 65535, the 512/506 cut, two channel-2 marks cancel.
    base = dict(ch1use=1, ch2use=0, ch1delay=6550, ch1width=10, ch1number=20, ch1interval=5,
                ch2delay=1, ch2width=1, ch2number=1, ch2interval=1, ds2=0, ds3=0, ds4=0,
                timestep=0, delayframes=0)
    got, _ = words("stimulator", **base)
    assert got == stimulator_model(base, 100)
    many = dict(base, ch1delay=1, ch1width=1, ch1interval=1, ch1number=400)
    got, _ = words("stimulator", **many)
    assert len(got) == 3 + 1024 + 1 + 4 * 506 + 4
    assert got == stimulator_model(many, 100)
    cancel = dict(base, ch1use=0, ch2use=1, ch2delay=1, ch2width=5, ch2number=2, ch2interval=0)
    got, _ = words("stimulator", **cancel)
    assert got == stimulator_model(cancel, 100)
    # Marks at 10, 15 (twice: cancelled), 20: three edges and the end.
    assert got[1028:1028 + 16:4] == [0x3800, 0x380A, 0x380F, 0x3814]


def test_cardiac_delay_word():
    # L = 300 x 100 / 100 + 3 = 303: a DAQ delay of 303 does not fit.
    got, out = words("cardiac", sampling=100, shutter=300, frames=512, daqdelay=303, use=1)
    assert out["result"] == 1
    delay = 303 + 512 // 4 + 3
    assert got[10:12] == [0x9A00 + (delay & 0xFF), 0x9B00 + (delay >> 8)]
    got, out = words("cardiac", sampling=100, shutter=300, frames=512, daqdelay=403, use=1, trgsrc=2)
    assert out["result"] == 0
    assert got[10:12] == [0x9A00 + 100, 0x9B00]
    assert got[16] == 0xA000 + 1 + 4 + 8 + 16 + 64 * 3
