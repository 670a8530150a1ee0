#!/usr/bin/python3
"""Turns the live map's palette picture with Pillow and compares it with the
unit's rotated depth blit.

Usage: blit_oracle.py DIR SIZE DEGREES. DIR holds src.rgb (the picture in
colour, SIZE x SIZE, top row first) and ours.565 (the blit's result over a
black pane of the same size, RGB565 little-endian, top row first). The
picture point (SIZE/2, SIZE/2) counted from the lower left lies on the pane
centre and the picture turns counter-clockwise about it. Pillow places pixel
centres at half-integers, so that point is (SIZE/2 + 0.5, SIZE/2 - 0.5) in
its coordinates. Only pixels whose source point lies at least a pixel away
from the picture's edges are compared; each channel must agree within one
RGB565 step. Prints "compared N" or the differing pixels."""
import math
import sys

from PIL import Image


def main():
    folder, size, degrees = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    src = Image.frombytes("RGB", (size, size), open(folder + "/src.rgb", "rb").read())
    half = size // 2
    turned = src.rotate(degrees, resample=Image.BILINEAR, center=(half + 0.5, size - half - 0.5))
    ours = open(folder + "/ours.565", "rb").read()
    th = math.radians(degrees)
    c, s = math.cos(th), math.sin(th)
    bad, compared = [], 0
    for row in range(size):
        y = size - 1 - row  # y up, as the unit counts
        for x in range(size):
            dx, dy = x - half, y - half
            sx = half + c * dx + s * dy
            sy = half + c * dy - s * dx
            if not (1.0 <= sx <= size - 3.0 and 1.0 <= sy <= size - 3.0):
                continue
            v = ours[2 * (row * size + x)] | ours[2 * (row * size + x) + 1] << 8
            mine = ((v >> 11) & 31, (v >> 5) & 63, v & 31)
            r, g, b = turned.getpixel((x, row))
            theirs = (r >> 3, g >> 2, b >> 3)
            compared += 1
            if any(abs(m - t) > 1 for m, t in zip(mine, theirs)):
                bad.append("(%d,%d) ours %s pillow %s" % (x, y, mine, theirs))
    if bad or compared < size * size // 3:
        print("%d of %d differ\n%s" % (len(bad), compared, "\n".join(bad[:20])))
        return 1
    print("compared %d" % compared)
    return 0


if __name__ == "__main__":
    sys.exit(main())
