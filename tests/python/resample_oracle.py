"""The bilinear resampling about the region centres (CRmData::ResampleFrom),
with its single-precision rules, as the oracle tests compute it."""
import numpy as np


def ipart(c):
    t = int(c)
    return t if c > 0 else t - 1


def resample_from(src, roi, tw, th, sx, sy):
    """The bilinear sweep about the centres with its precision rules."""
    x0, y0, w, h = roi
    h2, w2 = h // 2, w // 2
    C, B = y0 + h2, x0 + w2
    out = np.zeros((th, tw), np.int16)
    f32 = np.float32
    for ii, i in enumerate(range(-(th // 2), th // 2)):
        cy = f32(i) / f32(sy)
        E = ipart(cy)
        fy = f32(cy - f32(E))
        for jj, j in enumerate(range(-(tw // 2), tw // 2)):
            cx = f32(j) / f32(sx)
            G = ipart(cx)
            fx = f32(cx - f32(G))
            if E < -h2 or E > h2 - 1 or G < -w2 or G > w2 - 1:
                continue
            r, c = C + E, B + G
            S = lambda a, b: int(src[a, b])
            if E < h2 - 1 and G < w2 - 1:
                top = S(r, c) * (1.0 - float(fx)) + float(f32(S(r, c + 1)) * fx)
                bot = S(r + 1, c) * (1.0 - float(fx)) + float(f32(S(r + 1, c + 1)) * fx)
                v = top * (1.0 - float(fy)) + bot * float(fy)
            elif E < h2 - 1:
                v = S(r, c) * (1.0 - float(fy)) + float(f32(S(r + 1, c)) * fy)
            elif G < w2 - 1:
                v = S(r, c) * (1.0 - float(fx)) + float(f32(S(r, c + 1)) * fx)
            else:
                continue
            out[ii, jj] = np.int16((int(v) + 32768) % 65536 - 32768)
    return out
