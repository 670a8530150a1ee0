#!/usr/bin/python3
"""Decodes the unit's run-length streams with a decoder of its own, written
from the stream's description, and compares them with the original bytes.

Each line of the case file: the stream and the original, both in hex ('-'
for none). Prints one line per mismatch.

The stream: the marker byte, then items: a byte other than the marker
stands for itself; marker, n (0 to 2): n + 1 marker bytes; marker, n (3 to
127), symbol: n + 1 symbols; marker, 0x80 | n >> 8, n & 0xff, symbol: n + 1
symbols (n 128 to 32767).
"""
import sys


def decode(stream):
    if not stream:
        return b""
    marker = stream[0]
    out = bytearray()
    i = 1
    while i < len(stream):
        b = stream[i]
        i += 1
        if b != marker:
            out.append(b)
            continue
        n = stream[i]
        i += 1
        if n <= 2:
            out += bytes([marker]) * (n + 1)
            continue
        if n & 0x80:
            n = (n & 0x7F) << 8 | stream[i]
            i += 1
            if n < 128:
                raise ValueError(f"long run of {n + 1} at byte {i}")
        symbol = stream[i]
        i += 1
        out += bytes([symbol]) * (n + 1)
    return bytes(out)


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def main(path):
    bad = 0
    with open(path) as f:
        for number, line in enumerate(f, 1):
            stream_hex, original_hex = line.split()
            stream, original = unhex(stream_hex), unhex(original_hex)
            try:
                got = decode(stream)
            except (IndexError, ValueError) as e:
                got = None
                why = str(e)
            if got != original:
                bad += 1
                if bad <= 10:
                    print(f"case {number}: {len(stream)}-byte stream decodes wrongly"
                          + (f" ({why})" if got is None else f" ({len(got)} bytes, want {len(original)})"))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
