#!/usr/bin/env python3
"""Oracle of the land texels of a fused photo texture, on numpy.

Reads a binary file: the 512 x 512 photo (RGB565, little-endian), the 512 x
512 shade and height maps (bytes) and the 512 x 512 texture the unit made,
in rows (texture row i, column j; the unit's tiled layout already undone).
Land texels (height byte above 128, maps read from row 511 - i) must be the
photo pixel (row i) with each channel c made floor(c * k / 32), k =
min(shade + 16, 255) >> 3. Prints one line per mismatch; exit status 1 when any.
"""
import sys

import numpy as np

N = 512


def main(path):
    raw = open(path, "rb").read()
    photo = np.frombuffer(raw, dtype="<u2", count=N * N, offset=0).reshape(N, N).astype(np.int64)
    shade = np.frombuffer(raw, dtype=np.uint8, count=N * N, offset=2 * N * N).reshape(N, N)[::-1].astype(np.int64)
    height = np.frombuffer(raw, dtype=np.uint8, count=N * N, offset=3 * N * N).reshape(N, N)[::-1]
    texture = np.frombuffer(raw, dtype="<u2", count=N * N, offset=4 * N * N).reshape(N, N).astype(np.int64)
    k = np.minimum(shade + 16, 255) >> 3
    r, g, b = photo >> 11, (photo >> 5) & 63, photo & 31
    want = ((r * k) // 32) << 11 | ((g * k) // 32) << 5 | (b * k) // 32
    land = height > 128
    bad = np.argwhere(land & (want != texture))
    for i, j in bad[:10]:
        print("texel %d,%d: %04x, numpy %04x" % (i, j, texture[i, j], want[i, j]))
    if land.sum() < N * N // 4:
        print("too little land: %d" % land.sum())
        return 1
    return 1 if len(bad) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
