#!/usr/bin/env python3
"""Writes the seeds of the duz_feature fuzz target into fuzz/corpus/duz_feature/.

Each seed is feature definitions each followed by the value bytes of one
feature of it.

Usage: duz_feature_seeds.py [FOLDER]
"""
import os
import struct
import sys


def definition(feature_type, source_id, attrs, s52=(), min_level=0):
    """A 72-byte definition header, its attribute records (name, flags, size) and S-52 records."""
    header = struct.pack("<HHIIfiiiibbBBIifiiiBBHII", 72, 8 * len(attrs), 1, 2, 1.0, feature_type, 3, 4, 5,
                         min_level, 20, 255, len(s52), 0x10, 8, 1.0, 9, 10, 11, 1, 2, source_id, 0x20, 12)
    body = b"".join(struct.pack("<IHBB", n, f, s, 0) for n, f, s in attrs)
    return header + body + b"".join(struct.pack("<BBHI", c, 0, 0, i) for c, i in s52)


def enc_point():
    """An ENC obstruction with its own depth, S-57 depths, a depth source, hazard depths and S-52 records."""
    attrs = [(1, 0x0602, 4), (87, 0x8005, 8), (174, 0x8005, 8), (0xFDEE, 0x8002, 4), (2, 0x1802, 4),
             (3, 0x0604, 4)]
    values = struct.pack("<iddiif", 70000, 2.5, 7.0, 2, 11000, 3.25)
    return definition(10, 86, attrs, [(8, 1), (5, 2)]) + values


def contour_station():
    """A labelled contour from HD data, then a tide station with a hazard depth in metres."""
    contour = definition(5, 0xFFFF, [(1, 0x0C01, 4), (2, 0x0602, 4), (3, 0x1702, 4)]) + struct.pack(
        "<iii", 5, 50000, 2)
    station = definition(7, 0xFFFF, [(1, 0x1804, 4)], min_level=12) + struct.pack("<f", 12.5)
    return contour + station


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "fuzz", "corpus",
                                                        "duz_feature")
    os.makedirs(folder, exist_ok=True)
    for name, data in (("enc_point", enc_point()), ("contour_station", contour_station())):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv)
