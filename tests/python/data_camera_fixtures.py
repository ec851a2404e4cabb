"""Writers of small camera recordings (Sarnex, HX01, older HX02, Ziziruze),
written from the documented byte layouts, and numpy oracles of what a
measurement loaded from them holds. Independent of the C++ readers.
"""
import json
import os
import pathlib
import struct
import subprocess

import numpy as np

SARNEX_W, SARNEX_H = 128, 100
SARNEX_FRAME_BYTES = SARNEX_W * SARNEX_H * 2

# ---- Sarnex ------------------------------------------------------------------


def write_int16(path, array):
    pathlib.Path(path).write_bytes(np.asarray(array, dtype="<i2").tobytes())


def write_rsh(folder, name, key_lines, rsm_name, rsd_names, end="\r\n"):
    """Header text: key lines, "Data-File-List", the .rsm name, the .rsd names."""
    lines = list(key_lines) + ["Data-File-List", rsm_name] + list(rsd_names)
    path = pathlib.Path(folder) / name
    path.write_bytes("".join(line + end for line in lines).encode("latin-1"))
    return path


def random_frames(rng, count, low=-3000, high=3000):
    return rng.integers(low, high, size=(count, SARNEX_H, SARNEX_W), dtype=np.int16)


def single_recording(folder, rng, files=2, frames_per_file=256, keys=("sample_mode=DIF",),
                     name="rec"):
    """A single-camera recording: returns (rsh path, background, frames of the files)."""
    folder = pathlib.Path(folder)
    background = rng.integers(0, 16000, size=(SARNEX_H, SARNEX_W), dtype=np.int16)
    write_int16(folder / f"{name}.rsm", background)
    parts = []
    names = []
    for f in range(files):
        frames = random_frames(rng, frames_per_file)
        write_int16(folder / f"{name}{f:03d}.rsd", frames)
        parts.append(frames)
        names.append(f"{name}{f:03d}.rsd")
    rsh = write_rsh(folder, f"{name}.rsh", list(keys), f"{name}.rsm", names)
    return rsh, background, np.concatenate(parts)


def dual_recording(folder, rng, files=3, keys=("sample_mode=DIF", "dualcam_mode=1"),
                   name="dual"):
    """A dual-camera recording: each file 128 pairs (camera 0, camera 1).
    Returns (rsh path, frames of camera 0, frames of camera 1), all files joined."""
    folder = pathlib.Path(folder)
    cams = [[], []]
    names = []
    for f in range(files):
        pairs = rng.integers(-3000, 3000, size=(128, 2, SARNEX_H, SARNEX_W), dtype=np.int16)
        write_int16(folder / f"{name}{f:03d}.rsd", pairs)
        cams[0].append(pairs[:, 0])
        cams[1].append(pairs[:, 1])
        names.append(f"{name}{f:03d}.rsd")
    rsh = write_rsh(folder, f"{name}.rsh", list(keys), "", names)
    return rsh, np.concatenate(cams[0]), np.concatenate(cams[1])


def sarnex_expected(frames, difference=True):
    """Frames of the measurement: the recording, frame 0 zero for difference data."""
    out = np.array(frames, dtype=np.int16, copy=True)
    if difference:
        out[0] = 0
    return out


def sarnex_analog2(frames):
    """Two channels: columns 12 and 14 of rows 0, 4, ... 76 -> (2, F, 20)."""
    rows = np.arange(20) * 4
    return np.stack([frames[:, rows, 12], frames[:, rows, 14]]).astype(np.int16)


def sarnex_analog4(frames):
    """Four channels: column 2 of rows 4s + j, value (v - 8192) x 4 in 16 bits."""
    out = []
    for j in range(4):
        v = frames[:, np.arange(20) * 4 + j, 2].astype(np.int64)
        out.append(((v - 8192) * 4).astype(np.int64))
    return (np.stack(out) & 0xFFFF).astype(np.uint16).view(np.int16)


# ---- HX01 and older HX02 --------------------------------------------------------

HX01_SIZES = {0x0011: (192, 128), 0x0005: (192, 64), 0x0001: (192, 128),
              0x0004: (96, 32), 0x0000: (96, 64)}


def hx01_size(size_word):
    if int(size_word / 16) == 1:  # C division truncates toward zero
        return 192, 128
    w = 192 if size_word & 1 else 96
    if size_word & 1:
        return w, 64 if size_word & 4 else 128
    return w, 32 if size_word & 4 else 64


def _hx_images(width, height, n_images, scale_exp, sampling, averages, comment, comment_size,
               rng, low, high):
    """Random images of an HX01 or older HX02 file with the header fields the two
    share written into image 0 (the comment, NUL-terminated, in comment_size bytes
    at 80). Returns the file bytes."""
    images = rng.integers(low, high, size=(n_images, height, width), dtype=np.int16)
    raw = bytearray(images.astype("<i2").tobytes())
    struct.pack_into("<h", raw, 2, n_images)
    struct.pack_into("<h", raw, 10, scale_exp)
    struct.pack_into("<h", raw, 12, sampling)
    struct.pack_into("<h", raw, 26, averages)
    c = comment.encode("latin-1")[:comment_size - 1]
    raw[80:80 + comment_size] = c + b"\0" * (comment_size - len(c))
    return raw


def _write_images(path, raw, n_images, height, width):
    """Writes the file; returns its images as written: (N, H, W) int16."""
    pathlib.Path(path).write_bytes(bytes(raw))
    return np.frombuffer(bytes(raw), dtype="<i2").reshape(n_images, height, width).astype(np.int16)


def write_hx01(path, size_word, n_images, scale_exp, sampling, averages, comment, rng,
               low=-2000, high=2000):
    """HX01: N images of width x height int16 from byte 0, the header inside image 0.
    Returns (images as written: (N, H, W) int16)."""
    w, h = hx01_size(size_word)
    raw = _hx_images(w, h, n_images, scale_exp, sampling, averages, comment, 34, rng, low, high)
    struct.pack_into("<h", raw, 8, size_word)
    return _write_images(path, raw, n_images, h, w)


def write_dmm(path, width, height, n_images, scale_exp, sampling, averages, comment, rng,
              low=-2000, high=2000):
    """Older HX02: like HX01 with a 154-byte header; width and height at 128 and 130."""
    raw = _hx_images(width, height, n_images, scale_exp, sampling, averages, comment, 36, rng,
                     low, high)
    struct.pack_into("<hh", raw, 128, width, height)
    return _write_images(path, raw, n_images, height, width)


def _wrap16(a):
    return (np.asarray(a, dtype=np.int64) & 0xFFFF).astype(np.uint16).view(np.int16)


def holvex_expected(images, roi, offset_rect, old_form_exp=None):
    """Background and frames after the HX01 / .dmm conversion.
    roi and offset_rect are (x, y, w, h); old_form_exp is n for the old value form."""
    bg = images[0].astype(np.int64).ravel().copy()
    frames = images[1:].astype(np.int64).reshape(len(images) - 1, -1).copy()
    if old_form_exp is not None:
        d = -(2 ** old_form_exp)
        v = bg[2:]
        q = np.sign(v) * np.sign(d) * (np.abs(v) // abs(d))  # C division
        bg[2:] = _wrap16(q * 2)
        frames[:, 2:] = _wrap16(-frames[:, 2:])
    h, w = images.shape[1:]
    bg = bg.reshape(h, w)
    frames = frames.reshape(-1, h, w)
    x, y, rw, rh = roi
    f0 = frames[0, y:y + rh, x:x + rw].copy()
    frames[1:, y:y + rh, x:x + rw] = _wrap16(frames[1:, y:y + rh, x:x + rw] - f0)
    frames[0, y:y + rh, x:x + rw] = 0
    ox, oy, ow, oh = offset_rect
    m = bg[oy:oy + oh, ox:ox + ow].min()
    bg[oy:oy + oh, ox:ox + ow] = _wrap16(bg[oy:oy + oh, ox:ox + ow] + (1 - m))
    return _wrap16(bg), _wrap16(frames)


def holvex_analog(frames):
    """One value per frame: pixel (0, 1) of frame k minus that of frame 0."""
    col = frames[:, 1, 0].astype(np.int64)
    return _wrap16(col - col[0])


# ---- Ziziruze ---------------------------------------------------------------------

ZZ_SIDE = 128
ZZ_IMAGE = ZZ_SIDE * ZZ_SIDE


def zz_headers(frames, e=0, a=0, m=0, s=0, comment=""):
    h = bytearray(254)
    struct.pack_into("<hh", h, 68, e, a)
    struct.pack_into("<hh", h, 76, m, s)
    c = comment.encode("latin-1")
    h[127:127 + len(c)] = c
    struct.pack_into("<H", h, 230, frames)
    return bytes(h)


def write_zz(path, header, images):
    """Headers followed by 128 x 128 one-byte images."""
    pathlib.Path(path).write_bytes(header + np.asarray(images, dtype=np.uint8).tobytes())


def zz_frame_values(images):
    """A frame byte b becomes -b read as a signed byte."""
    return (-np.asarray(images, dtype=np.uint8).view(np.int8).astype(np.int16)).astype(np.int16)


def zz_reference_values(image):
    return (np.asarray(image, dtype=np.uint8).astype(np.int16) ^ 127).astype(np.int16)


# ---- the dump tool ----------------------------------------------------------------


def rmdump_path():
    build = pathlib.Path(os.environ.get("QV_BUILD_DIR", "build"))
    for cand in (build / "tools" / "rmdump", build / "bin" / "rmdump", build / "rmdump"):
        if cand.is_file() and os.access(cand, os.X_OK):
            return cand
    for cand in build.rglob("rmdump"):
        if cand.is_file() and os.access(cand, os.X_OK):
            return cand
    return None


def rmdump(path, raw_out=None, extra=(), env_extra=None):
    """Loads a file with rmdump; returns (exit code, JSON dict, arrays or None)."""
    tool = rmdump_path()
    args = [str(tool)] + list(extra)
    if raw_out is not None:
        args += ["--raw-out", str(raw_out)]
    args.append(str(path))
    env = dict(os.environ)
    env.update(env_extra or {})
    proc = subprocess.run(args, capture_output=True, text=True, env=env, timeout=300)
    data = json.loads(proc.stdout) if proc.stdout.strip() else {}
    arrays = None
    if raw_out is not None and proc.returncode == 0:
        g = data["geometry"]
        a = data["analogLayout"]
        w, h, f = g["width"], g["height"], g["frameCount"]
        c, s = a["channelCount"], a["samplesPerFrame"]
        rd = pathlib.Path(raw_out)
        arrays = {
            "background": np.fromfile(rd / "background.raw", dtype="<i2").reshape(h, w),
            "frames": np.fromfile(rd / "frames.raw", dtype="<i2").reshape(f, h, w),
            "analog": np.fromfile(rd / "analog.raw", dtype="<i2").reshape(c, f, s)
            if (rd / "analog.raw").exists() and c > 0 else np.zeros((0, f, s), np.int16),
        }
    return proc.returncode, data, arrays
