"""The golden CMsg bytes that the tile panel's reception test decodes are
exactly what the independent Python encoder produces."""
import os
import pathlib

import cmsg_encoder

GOLDEN = pathlib.Path(__file__).parent / "data" / "cmsg_golden.bin"


def test_golden_file_matches_encoder():
    data = cmsg_encoder.golden()
    if os.environ.get("QV_REGENERATE"):
        GOLDEN.write_bytes(data)
    assert GOLDEN.read_bytes() == data


def test_record_lengths():
    g = cmsg_encoder.geometry(8, 6, 10)
    info = cmsg_encoder.info_block("t", "m")
    rec = cmsg_encoder.cmsg(0, "ab", "", info, info, g, g)
    assert len(rec) == 10 + 3 + 1 + 2 * 624 + 2 * 72 + 1
