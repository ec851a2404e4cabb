"""A CMsg encoder written from the wire description alone (little endian,
nothing between the fields):
    uint16 close, int32 reserved1, int32 reserved2,
    archive string data path, archive string colour-table path,
    624-byte info block 1, 624-byte info block 2 (partner slot uint32 at 436),
    72-byte geometry 1, 72-byte geometry 2, archive string overlay path.
Archive string: one length byte below 0xFF, else 0xFF + uint16 below 0xFFFE,
else 0xFF, 0xFFFF + uint32; then the bytes without terminator.
"""
import struct


def archive_string(text):
    data = text.encode("latin-1")
    n = len(data)
    if n < 0xFF:
        prefix = struct.pack("<B", n)
    elif n < 0xFFFE:
        prefix = struct.pack("<BH", 0xFF, n)
    else:
        prefix = struct.pack("<BHI", 0xFF, 0xFFFF, n)
    return prefix + data


def info_block(title, mapping, gain=50, start=0, end=9, partner=0, merge=0):
    b = bytearray(624)
    b[0:len(title)] = title.encode()
    b[80:80 + len(mapping)] = mapping.encode()
    b[160:160 + len(title)] = title.encode()
    struct.pack_into("<H", b, 348, start)
    struct.pack_into("<H", b, 352, end)
    struct.pack_into("<i", b, 372, gain)
    b[432] = merge
    struct.pack_into("<I", b, 436, partner)
    return bytes(b)


def geometry(w, h, frames, sampling=0.5):
    b = bytearray(72)
    struct.pack_into("<hhhhhhH", b, 0, w, h, 0, 0, w, h, frames)
    struct.pack_into("<h", b, 20, 1)
    struct.pack_into("<ff", b, 24, 1.0, sampling)
    return bytes(b)


def cmsg(close, data_path, color_path, info1, info2, geo1, geo2, overlay=""):
    return (struct.pack("<Hii", close, 1, 0) + archive_string(data_path) +
            archive_string(color_path) + info1 + info2 + geo1 + geo2 +
            archive_string(overlay))


def golden():
    """Two records for two measurements, then a closing record."""
    g = geometry(8, 6, 10)
    first = cmsg(0, "/data/heart.gsd", "/setup/color.csv",
                 info_block("heart", "heart_map"), info_block("heart", "heart_map"), g, g)
    second = cmsg(0, "/data/atrium.gsd", "/setup/color2.csv",
                  info_block("atrium", "atrium_map", gain=70, end=5),
                  info_block("atrium", "atrium_map", gain=70, end=5), g, g, "/pics/a.bmp")
    closing = cmsg(1, "", "", bytes(624), bytes(624), bytes(72), bytes(72))
    return first + second + closing
