#!/usr/bin/python3
"""Renders the live map's depth picture from a grid by the written formulas,
with numpy, and compares it with the picture the unit drew.

Usage: render_oracle.py CASES_DIR. The folder holds case files written by
render_oracle_test.cpp: <name>.txt (one line of parameters), <name>.grid
(the current depth array, int16, [x][y]) and <name>.pic (the 1600 × 1600
picture, rows bottom-up). Prints one line per differing case, nothing when
all agree."""
import os
import sys

import numpy as np

PIC = 1600
GRID = 1024


def render(p, grid):
    x0, x1, y0, y1 = (min(max(v, 1), 1023) for v in p["total"])
    latest = np.full((GRID, GRID), -1, dtype=np.int64)  # [y][x]
    latest[y0:y1, x0:x1] = grid[x0:x1, y0:y1].T
    scale, bx, by = p["scale"], p["basex"], p["basey"]
    px0 = max(0, int((x0 - bx) / scale + 0.5))
    px1 = min(PIC, int((x1 - bx) / scale + 0.5))
    py0 = max(0, int((y0 - by) / scale + 0.5))
    py1 = min(PIC, int((y1 - by) / scale + 0.5))
    n = p["n"]
    out = np.full((PIC, PIC), n, dtype=np.int64)  # [py][px], top-down
    if px0 >= px1 or py0 >= py1:
        return out[::-1]

    pxs = np.arange(px0, px1)
    pys = np.arange(py0, py1)
    gx = bx + pxs * scale
    gy = by + pys * scale
    ix = gx.astype(np.int64)
    iy = gy.astype(np.int64)
    fx = gx - ix
    fy = gy - iy

    def cell(xs, ys):
        inside = (xs[None, :] >= 0) & (xs[None, :] < GRID) & (ys[:, None] >= 0) & (ys[:, None] < GRID)
        v = latest[np.clip(ys, 0, GRID - 1)[:, None], np.clip(xs, 0, GRID - 1)[None, :]]
        return np.where(inside, v, -1)

    a = cell(ix, iy)
    b = cell(ix, iy + 1)
    c = cell(ix + 1, iy)
    d = cell(ix + 1, iy + 1)
    FX = np.broadcast_to(fx[None, :], a.shape)
    FY = np.broadcast_to(fy[:, None], a.shape)
    first = (a + (c - a) * FX + (d - c) * FY).astype(np.int64)
    second = (b + (a - b) * (1.0 - FY) + (d - b) * FX).astype(np.int64)
    r_win = np.where(FX > FY, first, second)
    r_win = np.where((a < 0) | (b < 0) | (c < 0) | (d < 0), -1, r_win)
    r = np.full((PIC, PIC), -1, dtype=np.int64)
    r[py0:py1, px0:px1] = r_win

    rmin, rmax = p["rmin"], p["rmax"]

    def shade(v):
        mid = (v - rmin) * n // max(rmax - rmin, 1)
        return np.where(v < rmin, 0, np.where(v >= rmax, n - 1, mid))

    corr = p["levcorr"]
    corr2 = corr + (1 if p["unit"] == 10 else 0)
    sp = 80.0 * p["spacing"]
    cd = r + corr
    hazard = (p["hazard_on"] == 1) & (cd < p["hazard_max"])
    band = (p["band_on"] == 1) & (p["band_min"] < cd) & (cd < p["band_max"])
    painted = (r != -1) & (cd > 0)
    if p["contours"] == 0 or not sp > 0:
        colour = np.where(hazard, n + 3, np.where(band, n + 2, shade(cd)))
        win = np.zeros((PIC, PIC), dtype=bool)
        win[py0:py1, px0:px1] = True
    else:
        k = np.trunc(np.maximum(cd, 0) / sp).astype(np.int64)
        lev = (sp + k * sp - corr2).astype(np.int64)
        nb = np.full((PIC, PIC), False)
        nb[1:-1, 1:-1] = ((r[1:-1, :-2] > lev[1:-1, 1:-1]) | (r[1:-1, 2:] > lev[1:-1, 1:-1]) |
                          (r[:-2, 1:-1] > lev[1:-1, 1:-1]) | (r[2:, 1:-1] > lev[1:-1, 1:-1]))
        plain = np.where(hazard, n + 3, np.where(band, n + 2, shade(cd) if p["shading"] else n))
        line = shade(cd) if p["linecolour"] == 4 else n + 1
        colour = np.where(nb, line, plain)
        win = np.zeros((PIC, PIC), dtype=bool)
        win[max(1, py0):min(PIC - 1, py1), max(1, px0):min(PIC - 1, px1)] = True
    out = np.where(win & painted, colour, out)
    return out[::-1]


def main():
    folder = sys.argv[1]
    names = sorted(f[:-4] for f in os.listdir(folder) if f.endswith(".txt"))
    if not names:
        print("no cases")
    for name in names:
        words = open(os.path.join(folder, name + ".txt")).read().split()
        p = {}
        for word in words:
            key, value = word.split("=")
            if key == "total":
                p[key] = [int(v) for v in value.split(",")]
            elif key in ("scale", "basex", "basey", "spacing"):
                p[key] = float.fromhex(value)
            else:
                p[key] = int(value)
        grid = np.fromfile(os.path.join(folder, name + ".grid"), dtype="<i2").reshape(GRID, GRID).astype(np.int64)
        pic = np.fromfile(os.path.join(folder, name + ".pic"), dtype=np.uint8).reshape(PIC, PIC)
        want = render(p, grid).astype(np.uint8)
        bad = np.argwhere(pic != want)
        if len(bad):
            row, col = bad[0]
            print("%s: %d bytes differ, first at row %d px %d: %d, want %d" %
                  (name, len(bad), row, col, pic[row, col], want[row, col]))


if __name__ == "__main__":
    main()
