#!/usr/bin/python3
"""A stand-in for the tile panel: listens on 127.0.0.1, takes one connection,
reads CMsg records until the sender closes, and writes what it decoded as JSON.

Decoded from the wire description alone (little endian, nothing between the
fields):
    uint16 close, int32 reserved1, int32 reserved2,
    archive string data path, archive string colour-table path,
    624-byte info block 1, 624-byte info block 2 (merge-partner slot: uint32 at 436),
    72-byte geometry 1, 72-byte geometry 2,
    archive string overlay picture path.
Archive string: length byte below 0xFF; else 0xFF and uint16 below 0xFFFE;
else uint16 0xFFFF and uint32 below 0xFFFFFFFF; else uint32 0xFFFFFFFF and
uint64. FF FE FF announces UTF-16 characters with a second prefix of the same
form. Then the characters, no terminating zero.

Usage: app_cmsg_decoder.py --port N (0: any; the port is printed) --out FILE
       [other arguments are recorded, as a started program would get them]
"""
import argparse
import json
import socket
import struct
import sys


class Truncated(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise Truncated()
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def unpack(self, fmt):
        return struct.unpack("<" + fmt, self.take(struct.calcsize("<" + fmt)))[0]

    def length_prefix(self, allow_wide=True):
        start = self.pos
        n = self.unpack("B")
        if n < 0xFF:
            return n, False, start
        n = self.unpack("H")
        if n == 0xFFFE and allow_wide:
            inner, _, _ = self.length_prefix(allow_wide=False)
            return inner, True, start
        if n < 0xFFFF:
            return n, False, start
        n = self.unpack("I")
        if n < 0xFFFFFFFF:
            return n, False, start
        return self.unpack("Q"), False, start

    def archive_string(self):
        n, wide, start = self.length_prefix()
        prefix = self.data[start:self.pos].hex()
        if wide:
            text = self.take(2 * n).decode("utf-16-le").encode("utf-8")
        else:
            text = self.take(n)
        return {"hex": text.hex(), "length": n, "prefix": prefix}


def cstr(block, offset, size):
    raw = block[offset:offset + size]
    return raw.split(b"\0", 1)[0].decode("latin-1")


def info_fields(block):
    return {
        "hex": block.hex(),
        "title": cstr(block, 0, 80),
        "mappingName": cstr(block, 80, 80),
        "displayName": cstr(block, 160, 80),
        "cursorCount": struct.unpack_from("<i", block, 336)[0],
        "imageGain": struct.unpack_from("<i", block, 372)[0],
        "imageSource": struct.unpack_from("<h", block, 398)[0],
        "mergeOn": block[432],
        "partner": struct.unpack_from("<I", block, 436)[0],
        "zoom": struct.unpack_from("<i", block, 516)[0],
        "monitorGain": struct.unpack_from("<h", block, 540)[0],
        "comment": cstr(block, 542, 80),
    }


def geometry_fields(block):
    return {
        "hex": block.hex(),
        "width": struct.unpack_from("<h", block, 0)[0],
        "height": struct.unpack_from("<h", block, 2)[0],
        "frameCount": struct.unpack_from("<H", block, 12)[0],
        "samplingTime": struct.unpack_from("<f", block, 28)[0],
    }


def decode_messages(data):
    r = Reader(data)
    messages = []
    error = None
    while r.pos < len(data):
        start = r.pos
        try:
            m = {
                "close": r.unpack("H"),
                "reserved1": r.unpack("i"),
                "reserved2": r.unpack("i"),
                "dataPath": r.archive_string(),
                "colorTablePath": r.archive_string(),
            }
            m["info1"] = info_fields(r.take(624))
            m["info2"] = info_fields(r.take(624))
            m["geometry1"] = geometry_fields(r.take(72))
            m["geometry2"] = geometry_fields(r.take(72))
            m["overlayPicturePath"] = r.archive_string()
            m["size"] = r.pos - start
            messages.append(m)
        except Truncated:
            error = "end of file inside a message at byte %d" % start
            break
    return messages, error


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--out", required=True)
    args, rest = ap.parse_known_args()

    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", args.port))
    srv.listen(1)
    print(srv.getsockname()[1], flush=True)
    srv.settimeout(60)
    conn, _ = srv.accept()
    conn.settimeout(60)
    chunks = []
    while True:
        chunk = conn.recv(65536)
        if not chunk:
            break
        chunks.append(chunk)
    conn.close()
    srv.close()
    data = b"".join(chunks)
    messages, error = decode_messages(data)
    result = {"argv": rest, "bytes": len(data), "messages": messages, "error": error}
    tmp = args.out + ".part"
    with open(tmp, "w") as f:
        json.dump(result, f)
    import os
    os.replace(tmp, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
