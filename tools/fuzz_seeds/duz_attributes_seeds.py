#!/usr/bin/env python3
"""Writes the seeds of the duz_attributes fuzz target into fuzz/corpus/duz_attributes/.

Usage: duz_attributes_seeds.py [FOLDER]
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "duzgen"))
import presentation as P  # noqa: E402


def attribute_stream():
    """Attribute records (flags, processing, name, value size, pad) each followed by its value."""
    out = b""
    for flags, name, value in ((0x0002, 1, struct.pack("<i", 7)), (0x0604, 2, struct.pack("<f", 12.5)),
                               (0x1502, 3, bytes([1, 2, 3, 4])), (0x1603, 4, struct.pack("<Q", 0xFEDCBA9876543210)),
                               (0x8001, 5, struct.pack("<i", 9)), (0x8002, 75, struct.pack("<i", 259)),
                               (0x0D01, 6, struct.pack("<i", 3)), (0x8005, 87, struct.pack("<d", 3.25))):
        out += struct.pack("<HBBBB", flags, 0, name, len(value), 0) + value
    return out


def definition(attrs, s52):
    header = struct.pack("<HHIIfiiiibbBBIifiiiBBHII", 72, 8 * len(attrs), 1, 2, 1.0, 16, 3, 4, 5, 0, 20, 255,
                         len(s52), 0x10, 8, 1.0, -1, -1, -1, 1, 2, 42, 0, 12)
    body = b"".join(struct.pack("<IHBB", n, f, s, 0) for n, f, s in attrs)
    return header + body + b"".join(struct.pack("<BBHI", c, 0, 0, i) for c, i in s52)


def definitions():
    one = definition([(1, 0x0604, 4), (2, 0x0002, 4), (75, 0x9502, 4)], [(5, 10), (8, 11)])
    return one + struct.pack("<fiI", 2.5, 7, 0x00000301) + definition([], [])


def enums():
    entries = [(0, 0, []), (5, 6, [0xFFFFFFFF, 10, 11, 12]), (0, 0, []), (7, 8, [13, 14])]
    return P.attribute_enums_payload(entries)


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "fuzz", "corpus",
                                                        "duz_attributes")
    os.makedirs(folder, exist_ok=True)
    for name, data in (("attributes", attribute_stream()), ("definitions", definitions()), ("enums", enums())):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv)
