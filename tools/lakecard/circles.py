"""The card folder of our lake of circular contours (see lakecard.py circles).

Depths are bands about one centre: 30-40 feet within SMALL_R, 20-30 within
BIG_R and 10-20 beyond. The contour pixels are those whose position lies
within half a pixel of a circle: the 30-foot contour closes inside one tile
of the finest level, the 20-foot contour crosses many tiles. A pixel stands
for the position of its south-west corner (x0 + px * mpp, y0 + py * mpp), as
the chart library reads it.

Three grid levels of 64 x 64 pixel tiles: level 0 (2 m a pixel) has no tile
files, so levels 1 (1 m) and 2 (0.5 m) are the valid ones. The grid
definitions end in the contour-track flag word. Labels of both contours
("ctextA.bin"), and a boat ramp just outside the 20-foot contour ("pnts.bin",
its name from "objlst.txt"), lie on the cells of level 1.
"""
import math
import os
import struct

import card

ZONE = 15
E0, N0 = 500000, 5000000
BIG_R, SMALL_R = 100.0, 8.0
BIG_FEET, SMALL_FEET = 20, 30
TILE = 64
MPP = (2.0, 1.0, 0.5)
GRID_ID0 = 40
GRID_MIN_X, GRID_MIN_Y = E0 - 208, N0 - 208
SPAN = 416
LABEL_LEVEL = 1
LABEL_ANGLES = (0, 90, 180, 270)
RAMP = (E0 + 104, N0)                 # a point object 4 m outside the big contour
RAMP_SYMBOL = 17
OBJLST = b"|17,Boat ramp\r\n"


def level_grids():
    grids = []
    for i, mpp in enumerate(MPP):
        cell = int(TILE * mpp)
        n = -(-SPAN // cell)
        grids.append((GRID_ID0 + i, GRID_MIN_X, GRID_MIN_Y, GRID_MIN_X + n * cell, GRID_MIN_Y + n * cell,
                      cell, cell, n, n, mpp))
    return grids


def pixel_value(x, y, mpp):
    r = math.hypot(x - E0, y - N0)
    if abs(r - BIG_R) < 0.5 * mpp:
        return card.contour_index(BIG_FEET // card.BAND, False)
    if abs(r - SMALL_R) < 0.5 * mpp:
        return card.contour_index(SMALL_FEET // card.BAND, False)
    if r < SMALL_R:
        return card.band_index(3, False)
    if r < BIG_R:
        return card.band_index(2, False)
    return card.band_index(1, False)


def tile_rows(grid, col, row):
    _, minx, miny, _, _, cw, ch, _, _, mpp = grid
    x0, y0 = minx + col * cw, miny + row * ch
    rows = []
    for py in range(TILE - 1, -1, -1):       # top row first
        rows.append(bytes(pixel_value(x0 + px * mpp, y0 + py * mpp, mpp) for px in range(TILE)))
    return rows


def label_entries(grid, e, n, text, angle10):
    _, minx, miny, _, _, cw, ch, cols, _, _ = grid
    col, row = int(e - minx) // cw, int(n - miny) // ch
    cx, cy = minx + col * cw, miny + row * ch
    t = math.radians(angle10 / 10.0)
    entries = b""
    for i, c in enumerate(text):
        s = (i - (len(text) - 1) / 2.0) * 12.0
        fx = int(round((e + math.cos(t) * s - cx) * 10000 / cw))
        fy = int(round((cy + ch - (n + math.sin(t) * s)) * 10000 / ch))
        marker = 0 if i == 0 else 1
        entries += struct.pack("<IhhhH", marker | (ord(c) << 16), fx, fy, 14, angle10 % 3600)
    return row * cols + col, entries


def indexed(records, gid):
    whole = card.tile_file(records, 4, 3, 1, 1)
    _, _, per, levels, top, count = struct.unpack("<6i", whole[-24:])
    return whole[:-24] + struct.pack("<5i", gid, per, levels, top, count)


def write_card(slot, prefix="cc", oracle=None):
    folder = os.path.join(slot, "ScMaster")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "setup.bin"), "wb") as f:
        f.write(struct.pack("<ii", ZONE, 0) + prefix.encode()[:2] + b"A\x00" + b"CIRCLES".ljust(12, b"\x00"))
    grids = level_grids()
    with open(os.path.join(folder, prefix + "grddef.bin"), "wb") as f:
        f.write(struct.pack("<i", len(grids)))
        for g in grids:
            f.write(struct.pack("<9i", *g[:9]) + struct.pack("<d", g[9]))
        f.write(struct.pack("<ii", card.FTC_FLAG, 0))
    lo, hi, pairs = card.symbol_pairs()
    with open(os.path.join(folder, prefix + "symls2.bin"), "wb") as f:
        f.write(struct.pack("<hh", lo, hi) + b"".join(struct.pack("<hh", a, b) for a, b in pairs))
    with open(os.path.join(folder, "QVParm.txt"), "w") as f:
        f.write("READBUF=1048576\nIMAGEBUF=0\n")
    quads = card.palette_quads()
    for g in grids[1:]:
        gid, minx, miny, _, _, cw, ch, cols, rows, _ = g
        records = []
        for row in range(rows):
            for col in range(cols):
                image = tile_rows(g, col, row)
                records.append((row * cols + col, card.lzo1x(card.run_length(card.bmp_bytes(image, quads)))))
        with open(os.path.join(folder, "%s%dA.bin" % (prefix, gid)), "wb") as f:
            f.write(card.tile_file(records, 4, 3, TILE, TILE))
        with open(os.path.join(folder, "%s%dX.bin" % (prefix, gid)), "wb") as f:
            f.write(struct.pack("<4i", minx, miny, minx + cols * cw, miny + rows * ch))
    g = grids[LABEL_LEVEL]
    cells = {}
    listing = []
    for radius, feet in ((BIG_R, BIG_FEET), (SMALL_R, SMALL_FEET)):
        for a in LABEL_ANGLES:
            t = math.radians(a)
            e, n = E0 + radius * math.cos(t), N0 + radius * math.sin(t)
            angle10 = (a * 10 + 900) % 3600      # along the circle
            cell, entries = label_entries(g, e, n, str(feet), angle10)
            cells.setdefault(cell, b"")
            cells[cell] += entries
            listing.append("%d %.1f %.1f %d" % (feet, e, n, angle10))
    with open(os.path.join(folder, prefix + "ctextA.bin"), "wb") as f:
        f.write(indexed(sorted(cells.items()), g[0]))
    with open(os.path.join(folder, prefix + "ctextX.bin"), "wb") as f:
        f.write(struct.pack("<4i", g[1], g[2], g[3], g[4]))
    # The boat ramp: a symbol without a name of its own.
    col, row = (RAMP[0] - g[1]) // g[5], (RAMP[1] - g[2]) // g[6]
    cx, cy = g[1] + col * g[5], g[2] + row * g[6]
    ramp = struct.pack("<IhHHH", 0, RAMP_SYMBOL, 0, (RAMP[0] - cx) * 10000 // g[5], (RAMP[1] - cy) * 10000 // g[6])
    ramp += b"".ljust(64, b"\0")
    with open(os.path.join(folder, prefix + "pnts.bin"), "wb") as f:
        f.write(indexed([(row * g[7] + col, ramp)], g[0]))
    with open(os.path.join(folder, prefix + "objlst.txt"), "wb") as f:
        f.write(OBJLST)
    if oracle:
        os.makedirs(oracle, exist_ok=True)
        with open(os.path.join(oracle, "circles.txt"), "w") as f:
            f.write("%d %d %d %.1f %d %.1f %d %.2f\n" % (ZONE, E0, N0, BIG_R, BIG_FEET, SMALL_R, SMALL_FEET, MPP[2]))
            f.write("%d %d %d\n" % (RAMP[0], RAMP[1], RAMP_SYMBOL))
        with open(os.path.join(oracle, "labels.txt"), "w") as f:
            f.write("\n".join(listing) + "\n")
