#!/usr/bin/python3
"""Decodes an 8-bit RGB PNG with zlib and struct alone (no imaging library),
so that a test can check a PNG written by libpng with a decoder that shares
nothing with it.

usage: png_decode.py IN.png OUT.raw
OUT.raw: the line "WIDTH HEIGHT\n" followed by WIDTH x HEIGHT x 3 bytes, rows top first.
Exit status 1 with a message on standard error for anything it does not accept.
"""
import struct
import sys
import zlib


def fail(msg):
    sys.stderr.write("png_decode: %s\n" % msg)
    sys.exit(1)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def main():
    if len(sys.argv) != 3:
        fail("usage: png_decode.py IN.png OUT.raw")
    data = open(sys.argv[1], "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("not a PNG signature")
    pos = 8
    width = height = None
    idat = b""
    seen_end = False
    while pos < len(data):
        if pos + 8 > len(data):
            fail("truncated chunk header")
        length, ctype = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length or pos + 12 + length > len(data):
            fail("truncated chunk")
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(ctype + body) & 0xFFFFFFFF != crc:
            fail("bad CRC in %r" % ctype)
        if ctype == b"IHDR":
            width, height, depth, colour, comp, filt, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, comp, filt, interlace) != (8, 2, 0, 0, 0):
                fail("only 8-bit RGB without interlace is accepted")
        elif ctype == b"IDAT":
            idat += body
        elif ctype == b"IEND":
            seen_end = True
            break
        pos += 12 + length
    if width is None or not seen_end:
        fail("missing IHDR or IEND")
    raw = zlib.decompress(idat)
    stride = width * 3
    if len(raw) != height * (stride + 1):
        fail("image data of %d bytes, expected %d" % (len(raw), height * (stride + 1)))
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if f == 0:
                pred = 0
            elif f == 1:
                pred = a
            elif f == 2:
                pred = b
            elif f == 3:
                pred = (a + b) // 2
            elif f == 4:
                pred = paeth(a, b, c)
            else:
                fail("unknown filter %d" % f)
            line[i] = (line[i] + pred) & 0xFF
        out += line
        prev = line
    with open(sys.argv[2], "wb") as fp:
        fp.write(b"%d %d\n" % (width, height))
        fp.write(out)


main()
