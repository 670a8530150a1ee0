#!/usr/bin/env python3
"""Checks the generated sonar simulation recordings on their own terms.

Reads every index entry of 200_83 and 2D_ICE (4-byte big-endian offsets)
and the record each names (big-endian header of 23 bytes, then the
samples): each record lies wholly inside its data file, names a beam of at
most 6, at most 89,000 samples and a sample period that is not 0. 200_83
alternates the beams 1 and 0 over its course and ends with side (2, 3, the
5/6 pair) and down-imaging (4) records; 2D_ICE holds beam 1 alone.

Usage: check_sonarsim.py <folder with the recordings>
"""
import os
import struct
import sys

HEADER = struct.Struct(">BIiiBBII")
assert HEADER.size == 23


def records(folder, name):
    with open(os.path.join(folder, name + ".SON"), "rb") as f:
        data = f.read()
    with open(os.path.join(folder, name + ".IDX"), "rb") as f:
        index = f.read()
    if len(index) == 0 or len(index) % 4 != 0:
        raise SystemExit(f"{name}.IDX: {len(index)} bytes is not a whole number of entries")
    out = []
    for (offset,) in struct.iter_unpack(">I", index):
        if offset + HEADER.size > len(data):
            raise SystemExit(f"{name}: header at {offset} outside the {len(data)}-byte data file")
        beam, hz, lon, lat, cycles, power, samples, period = HEADER.unpack_from(data, offset)
        if beam > 6:
            raise SystemExit(f"{name}: beam {beam} at {offset}")
        if samples > 89000:
            raise SystemExit(f"{name}: {samples} samples at {offset}")
        if period == 0:
            raise SystemExit(f"{name}: sample period 0 at {offset}")
        if offset + HEADER.size + samples > len(data):
            raise SystemExit(f"{name}: samples at {offset} run past the end of the data file")
        out.append((beam, hz, samples))
    return out


def main():
    folder = sys.argv[1]
    two = records(folder, "200_83")
    ice = records(folder, "2D_ICE")
    course = [r for r in two if r[0] in (0, 1)]
    if len(course) < 2 or any(r[0] != (1 if i % 2 == 0 else 0) for i, r in enumerate(course)):
        raise SystemExit("200_83: the course does not alternate the beams 1 and 0")
    imaging = {r[0] for r in two[len(course):]}
    if imaging != {2, 3, 4, 5, 6}:
        raise SystemExit(f"200_83: imaging records of beams {sorted(imaging)}")
    if not ice or any(r[0] != 1 for r in ice):
        raise SystemExit("2D_ICE: not beam 1 alone")
    print(f"200_83: {len(two)} records ({len(course)} of the course); 2D_ICE: {len(ice)} records")


if __name__ == "__main__":
    main()
