#!/usr/bin/python3
"""Writes the seed corpus of the settings-files fuzz target.

Each seed is the target's input: a byte of flags (bit n: file n exists, in the
order bitmap, values, kept-apart ids, sonar block, personal block), the sizes
of the first four files as 24-bit little-endian numbers, then the files one
after the other. Written from the store's file layout: 1459 bitmap words,
46,659 value slots, 8-byte records of id and value, blocks of 508 and 252
bytes, all little-endian.

    settings_files_seeds.py OUTPUT_FOLDER
"""
import os
import struct
import sys

SLOTS = 46659
WORDS = 1459
SLOT_NVER, SLOT_CREV, SLOT_FFST = 46656, 46657, 46658
DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def slot_of(name):
    return DIGITS.index(name[1]) * 1296 + DIGITS.index(name[2]) * 36 + DIGITS.index(name[3])


def fourcc(name):
    return struct.unpack("<I", name.encode("latin-1"))[0]


def store(values):
    bits = [0] * WORDS
    slots = [0] * SLOTS
    for slot, value in values.items():
        bits[slot // 32] |= 1 << (slot % 32)
        slots[slot] = value
    return struct.pack("<%dI" % WORDS, *bits), struct.pack("<%dI" % SLOTS, *slots)


def seed(files):
    flags = 0
    sizes = []
    body = b""
    for n, data in enumerate(files):
        if data is not None:
            flags |= 1 << n
        data = data or b""
        if n < len(files) - 1:
            sizes.append(struct.pack("<I", len(data))[:3])
        body += data
    return bytes([flags]) + b"".join(sizes) + body


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    values = {slot_of("SLNG"): 5, slot_of("SMDL"): 600, slot_of("SCFO"): 44, slot_of("S001"): 0,
              SLOT_NVER: 0xFFFFFFF8, SLOT_CREV: 3, SLOT_FFST: 1}
    statbit, entries = store(values)
    extra = struct.pack("<II", fourcc("SDt0"), 200) + struct.pack("<II", fourcc("SDu0"), 300)
    sonar = bytes(range(256)) + bytes(252)
    person = b"Torvex owner\0".ljust(252, b"\0")
    older_bits, older_entries = store({**values, SLOT_NVER: 0xFFFFFFF7, slot_of("SLNG"): 99})
    seeds = {
        "whole_store": [statbit, entries, extra, sonar, person],
        "values_twelve_bytes_short": [statbit, entries[:-12], None, sonar[:100], b""],
        "older_version_language_out_of_range": [older_bits, older_entries, None, None, None],
        "empty_bitmap_short_files": [b"", entries[:4 * 1100], extra[:12], b"", person[:10]],
        "short_bitmap_garbage_page": [statbit[:13], bytes([0x5A, 0, 0, 0]) * 100, b"\0" * 8, None, sonar],
        "nothing": [None, None, None, None, None],
    }
    for name, files in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(seed(files))


if __name__ == "__main__":
    main()
