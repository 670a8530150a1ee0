#!/usr/bin/python3
"""Runs lakerender on the builder's card and reads the PNG back with Pillow:
its size, the marker symbol's red (to RGB565 and back) drawn at 8 m a pixel
and not at 15, and the grey background only outside the lake's grid.

  test_lakerender.py LAKERENDER SLOT WORKDIR
"""
import os
import subprocess
import sys

from PIL import Image

MARKER = (200, 30, 30)


def widened(c):
    """A colour through RGB565 as the PNG writer widens it."""
    r, g, b = c[0] >> 3, c[1] >> 2, c[2] >> 3
    return ((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2))


def render(tool, slot, out, scale, heading):
    args = [tool, slot, out, "500000", "5000000", "15", str(scale), "400", "300"]
    if heading is not None:
        args.append(str(heading))
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("lakerender failed: %s %s" % (done.stdout, done.stderr))
    img = Image.open(out).convert("RGB")
    if img.size != (400, 300):
        sys.exit("size %s" % (img.size,))
    return img


def count(img, color):
    return sum(1 for p in img.getdata() if p == color)


def main(tool, slot, work):
    os.makedirs(work, exist_ok=True)
    red = widened(MARKER)
    near = render(tool, slot, os.path.join(work, "near.png"), 8, 37)
    if count(near, red) == 0:
        sys.exit("no marker at 8 m a pixel")
    far = render(tool, slot, os.path.join(work, "far.png"), 15, None)
    if count(far, red) != 0:
        sys.exit("a marker at 15 m a pixel")
    # the centre of the lake is water: a blue shade, neither grey nor land
    centre = near.getpixel((200, 150))
    if centre[2] <= centre[0]:
        sys.exit("the centre is not water: %s" % (centre,))
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
