"""The map objects of our synthetic lake's card (see lakecard.py card):
contour label files, point, shield and name files, text.bin and objlst.txt.

Every file is an index over cell blocks as the tile files are (card.tile_file)
but ends in a 20-byte trailer of five little-endian S32 (grid id, entries a
block, index levels, first block, record count). Objects lie on the cells of
grid level OBJECT_LEVEL (1024 m cells), at offsets from the cell corner that
are multiples of 128 m, so that the ten-thousandths of a cell name a whole
metre exactly.
"""
import math
import os
import struct

import card

OBJECT_LEVEL = 5
MARKER_SYMBOL = 7
LABEL_FONT = 14

# (object id, value, text flag, dx, dy, inline name) as offsets from GRID_MIN.
POINTS = [
    (0, MARKER_SYMBOL, 0, 1536, 1024, ""),        # the marker symbol, in the lake
    (0, 17, 0, 768, 1536, ""),                    # a boat ramp without a text
    (0, 0, 0, 2304, 1664, "Rock pile"),           # a chart text of its own
    (1001, 0, 1, 2688, 1408, ""),                 # a chart text kept in text.bin
    (0, MARKER_SYMBOL, 0, 2432, 2048, ""),        # a second marker, east
]
# Shields of every "%iS.bin": (value, dx, dy, text).
SHIELDS = [
    (-7, 640, 256, "61"),
    (-5001, 3200, 384, "I35"),
    (-5100, 3456, 2688, ""),
]
TEXTS = [(1001, b"Fishing pier, open all year"), (1002, b"Unused text")]
# (population, kind 1 city 2 lake, code, dx, dy, name)
NAMES = [
    (500, 2, "07", 2048, 1536, "Test Lake"),
    (50, 2, "02", 2304, 1280, "Bay Arm"),       # shares Test Lake's cell
    (120, 2, "03", 1152, 2304, "Mill Pond"),
    (20, 2, "01", 2816, 896, "Little Pond"),
    (900, 1, "00", 384, 128, "Harbor Town"),
    (40, 1, "00", 3712, 2944, "Pine Hill"),
]
OBJLST = b"|7,Marker\r\n|17,Boat ramp\r\n|23,Fuel dock\r\n"
LABEL_DEPTHS = (10, 20, 30, 40, 50)
LABEL_ANGLES = (0, 60, 135, 210, 300)


def grid():
    return card.level_grids()[OBJECT_LEVEL]


def cell_of(g, x, y):
    _, minx, miny, _, _, cw, ch, cols, _, _ = g
    col, row = (x - minx) // cw, (y - miny) // ch
    return row * cols + col, minx + col * cw, miny + row * ch


def indexed(records, gid, per_block, per_run):
    """`records` [(key, bytes)] ascending by key, indexed and trailed."""
    whole = card.tile_file(records, per_block, per_run, 1, 1)
    _, _, per, levels, top, count = struct.unpack("<6i", whole[-24:])
    return whole[:-24] + struct.pack("<5i", gid, per, levels, top, count)


def by_cell(items):
    cells = {}
    for cell, rec in items:
        cells.setdefault(cell, []).append(rec)
    return [(cell, b"".join(cells[cell])) for cell in sorted(cells)]


def frac(v, lo, size):
    return ((v - lo) * 10000) // size


def point_record(g, oid, value, flag, dx, dy, name):
    x, y = card.GRID_MIN_X + dx, card.GRID_MIN_Y + dy
    cell, cx, cy = cell_of(g, x, y)
    rec = struct.pack("<IhHHH", oid, value, flag, frac(x, cx, g[5]), frac(y, cy, g[6])) + name.encode().ljust(64, b"\0")
    return cell, rec, x, y


def name_record(g, pop, kind, code, dx, dy, name):
    x, y = card.GRID_MIN_X + dx, card.GRID_MIN_Y + dy
    cell, cx, cy = cell_of(g, x, y)
    rec = struct.pack("<IHHHH", pop, kind, len(name), frac(x, cx, g[5]), frac(y, cy, g[6]))
    rec += code.encode()[:2].ljust(2, b"\0") + b"\0\0" + name.encode().ljust(68, b"\0")
    return cell, rec, x, y


def labels(g):
    """(letter, cell, entries, text, exempt, E, N, angle10) of every label."""
    out = []
    half = (g[7] + 1) // 2
    for d in LABEL_DEPTHS:
        r = math.sqrt(1.0 - d / card.MAX_DEPTH)
        for a in LABEL_ANGLES:
            t = math.radians(a)
            e = card.E0 + card.SEMI_X * r * math.cos(t)
            n = card.N0 + card.SEMI_Y * r * math.sin(t)
            # along the contour: the ellipse's tangent
            tx, ty = -card.SEMI_X * math.sin(t), card.SEMI_Y * math.cos(t)
            angle10 = int(round(math.degrees(math.atan2(ty, tx)) * 10)) % 3600
            text = str(d)
            cell, cx, cy = cell_of(g, int(e), int(n))
            col = cell % g[7]
            letter = "A" if col < half else "B"
            ux, uy = tx / math.hypot(tx, ty), ty / math.hypot(tx, ty)
            entries = []
            for i, ch in enumerate(text):
                s = (i - (len(text) - 1) / 2.0) * 12.0
                px, py = e + ux * s, n + uy * s
                fx = int(round((px - cx) * 10000 / g[5]))
                fy = int(round((cy + g[6] - py) * 10000 / g[6]))
                entries.append((0 if i == 0 else 1, ch, fx, fy, LABEL_FONT, angle10))
            exempt = d == 50 and a == 0
            if exempt:
                entries.append((1, "!", 0, 0, LABEL_FONT, 0))
            out.append((letter, cell, entries, text, exempt, e, n, angle10))
    return out


def entry_bytes(marker, ch, fx, fy, size, angle10):
    return struct.pack("<IhhhH", (marker & 0xFFFF) | (ord(ch) << 16), fx, fy, size, angle10 & 0xFFFF)


def write_objects(folder, prefix, per_block, per_run, oracle):
    g = grid()
    gid = g[0]
    path = lambda name: os.path.join(folder, prefix + name)
    points = [point_record(g, *p) for p in POINTS]
    with open(path("pnts.bin"), "wb") as f:
        f.write(indexed(by_cell([(c, r) for c, r, _, _ in points]), gid, per_block, per_run))
    shields = [point_record(g, 0, v, 0, dx, dy, t) for v, dx, dy, t in SHIELDS]
    for level in card.level_grids():
        with open(path("%dS.bin" % level[0]), "wb") as f:
            f.write(indexed(by_cell([(c, r) for c, r, _, _ in shields]), gid, per_block, per_run))
    names = [(p, name_record(g, *p)) for p in NAMES]
    for kind, file in ((1, "cities.bin"), (2, "lnames.bin")):
        # most populous first within a cell: a name below the minimum ends it
        chosen = sorted([(c, r, p[0]) for p, (c, r, _, _) in names if p[1] == kind], key=lambda t: (t[0], -t[2]))
        with open(path(file), "wb") as f:
            f.write(indexed(by_cell([(c, r) for c, r, _ in chosen]), gid, per_block, per_run))
    with open(path("text.bin"), "wb") as f:
        f.write(indexed(TEXTS, 0, per_block, per_run))
    with open(path("objlst.txt"), "wb") as f:
        f.write(OBJLST)
    placed = labels(g)
    bounds = b""
    half = (g[7] + 1) // 2
    for k, letter in enumerate("AB"):
        cols = range(0, half) if letter == "A" else range(half, g[7])
        recs = by_cell([(c, b"".join(entry_bytes(*e) for e in ents)) for l, c, ents, *_ in placed if l == letter])
        with open(path("ctext%s.bin" % letter), "wb") as f:
            f.write(indexed(recs, gid, per_block, per_run))
        bounds += struct.pack("<4i", g[1] + cols[0] * g[5], g[2], g[1] + (cols[-1] + 1) * g[5], g[2] + g[8] * g[6])
    with open(path("ctextX.bin"), "wb") as f:
        f.write(bounds)
    if not oracle:
        return
    with open(os.path.join(oracle, "objects.txt"), "w") as f:
        for (oid, value, flag, _, _, name), (_, _, x, y) in zip(POINTS, points):
            kind = 4 if name or flag == 1 else 3
            text = name or (dict(TEXTS)[oid].decode() if flag == 1 else "")
            f.write("%d %d %d %d %s\n" % (kind, value, x, y, text))
        for (value, _, _, text), (_, _, x, y) in zip(SHIELDS, shields):
            f.write("13 %d %d %d %s\n" % (-value, x, y, text))
        for (pop, kind, code, _, _, name), (_, (_, _, x, y)) in zip(NAMES, names):
            f.write("%d %d %d %d %s\n" % (kind + 10, pop, x, y, name))
    with open(os.path.join(oracle, "labels.txt"), "w") as f:
        for letter, cell, _, text, exempt, e, n, angle10 in placed:
            f.write("%s %d %s %d %.1f %.1f %d\n" % (letter, cell, text, 1 if exempt else 0, e, n, angle10))
