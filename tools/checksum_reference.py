#!/usr/bin/python3
"""Reference values for the checksum and encoding tests, from Python's own
binascii, base64 and zlib (an implementation independent of ours).

Run by tests/runtime/checksum_test.cpp at test time. Prints one line per
input of the table:

    <data hex|-> <crc16 xmodem> <crc16 register> <crc16 ccitt-false>
    <base64|-> <HEX|-> <crc32 start> <crc32 words|->

all numbers in hexadecimal. "-" stands for an empty field. The 32-bit CRC is
the most-significant-bit-first CRC of polynomial 0x04C11DB7 without inversions,
continued from <crc32 start> over the data taken as big-endian 32-bit words
(only for data whose length is a multiple of 4).
"""
import base64
import binascii
import random
import zlib


def rev_bits(value, width):
    return int(format(value, "0{}b".format(width))[::-1], 2)


def crc32_msb_first(start, data):
    # zlib computes the reflected CRC with inversions on entry and exit; the
    # most-significant-bit-first register is its mirror image over mirrored
    # bytes.
    mirrored = bytes(rev_bits(b, 8) for b in data)
    reflected = zlib.crc32(mirrored, rev_bits(start, 32) ^ 0xFFFFFFFF) ^ 0xFFFFFFFF
    return rev_bits(reflected, 32)


def crc16_register(data):
    # The table CRC leaves the message bytes in the register until two zero
    # bytes push them through: the register is the CRC of all but the last
    # two bytes, with those two bytes added in.
    if len(data) == 0:
        return 0
    if len(data) == 1:
        return data[0]
    return binascii.crc_hqx(data[:-2], 0) ^ int.from_bytes(data[-2:], "big")


def table():
    fixed = [
        b"",
        b"a",
        b"ab",
        b"abc",
        b"abcd",
        b"123456789",
        b"The quick brown fox jumps over the lazy dog",
        b"\x00",
        b"\x00\x00\x00\x00",
        b"\xff" * 7,
        b"\xff\xff\xff\xff",
        bytes(range(256)),
    ]
    rng = random.Random(20261212)
    randoms = [bytes(rng.randrange(256) for _ in range(n))
               for n in (1, 2, 3, 4, 5, 15, 16, 17, 31, 32, 33, 64, 100, 255, 256, 1000, 4096)]
    return fixed + randoms


def main():
    rng = random.Random(119)
    starts = [0, 0xFFFFFFFF, 0x12345678]
    for i, data in enumerate(table()):
        start = starts[i % len(starts)] if i < len(starts) else rng.randrange(1 << 32)
        fields = [
            data.hex() if data else "-",
            format(binascii.crc_hqx(data, 0), "x"),
            format(crc16_register(data), "x"),
            format(binascii.crc_hqx(data, 0xFFFF), "x"),
            base64.b64encode(data).decode() if data else "-",
            data.hex().upper() if data else "-",
            format(start, "x"),
            format(crc32_msb_first(start, data), "x") if len(data) % 4 == 0 else "-",
        ]
        print(" ".join(fields))


if __name__ == "__main__":
    main()
