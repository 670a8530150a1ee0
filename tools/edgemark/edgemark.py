#!/usr/bin/python3
"""Writes an edge-mark lake-chart card: the chart folder "ScMaster" of a card
root with the files the unit's shoreline reader takes.

    edgemark.py CARD.json

The JSON object describes the card (every key but "root" optional):

  root          the card root folder (created)
  marker        write "ScMaster/mwudgrid.bin" (default true)
  zone          UTM zone of the card's grid (default 33)
  hemisphere    the hemisphere word; null: none (default null)
  setup_size    24, 28 or 29: bytes of "setup.bin" (default 24 without a
                hemisphere, 29 with one; 28 puts the word at 24, 29 at 25)
  prefix        two prefix letters (default "mw"), levels_char its third (C)
  name          the card name (12 characters at most)
  grid_count    number of grid levels written (default 13)
  level         shoreline level 20, 40 or 80 (default 20); the grid of its
                index (12, 11, 10) is "grid", every other one a 1 x 1 filler
  grid          {min_x, min_y, width, height, cols, rows}
  probes        levels whose probe "mwNNA.bin" exists (default [level])
  symbols       {min, max, dep: [[d0, d1], ...]} (dep padded with [5, 5])
  subfiles      list of {bounds: [xmn, ymn, xmx, ymx], cells: [...],
                per_block (4), levels (1 or 2), trailing (false)}
  bounds_extra  extra bounds records after those of the sub-files

A cell is {id, image} or {id, raw: hex} (a record written as it stands). An
image is {palette: [[index, b0, b1, b2, b3], ...], fill, rects: [[c0, r0, c1,
r1, index], ...] (inclusive; rows as stored, 0 the south row), pixels: [[c,
r, index], ...]}. The 66614-byte image (1078-byte head with the colour table
at 54, then 256 rows of 256 pixels) is run-length coded (a count byte c > 0
and c literal bytes, or -c and one byte repeated, after a skip pair of count
0) and then compressed with LZO1X (both by the lake-chart card writer).

A sub-file holds its cell records (id, length, data) in ascending id from
offset 0, one index block per level of per_block + 1 entries (the last
entry of each block and the unused ones are (2147483647, -1)), and its
24-byte header (256, 256, per_block, levels, first index offset, records)
at the end, or before a 268-byte trailing block whose last 12 bytes are the
mark "TVXTRAILBLK1".
"""
import json
import os
import struct
import sys

# The lake-chart card writer's run-length coder (it starts with a skip pair)
# and its LZO1X.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lakecard"))
from card import lzo1x, run_length  # noqa: E402

TILE_HEAD = 1078
SIDE = 256
TRAILING_MARK = b"TVXTRAILBLK1"
LEVEL_INDEX = {20: 12, 40: 11, 80: 10}


def image_bytes(desc):
    head = bytearray(TILE_HEAD)
    for index, b0, b1, b2, b3 in desc.get("palette", []):
        head[54 + 4 * index:58 + 4 * index] = bytes((b0, b1, b2, b3))
    pixels = bytearray([desc.get("fill", 0)]) * (SIDE * SIDE)
    for c0, r0, c1, r1, index in desc.get("rects", []):
        for r in range(r0, r1 + 1):
            pixels[r * SIDE + c0:r * SIDE + c1 + 1] = bytes([index]) * (c1 - c0 + 1)
    for c, r, index in desc.get("pixels", []):
        pixels[r * SIDE + c] = index
    return bytes(head) + bytes(pixels)


def cell_record(cell):
    if "raw" in cell:
        return bytes.fromhex(cell["raw"])
    return lzo1x(run_length(image_bytes(cell["image"])))


def subfile_bytes(sub):
    per_block = sub.get("per_block", 4)
    levels = sub.get("levels", 1)
    body = bytearray()
    entries = []
    for cell in sorted(sub.get("cells", []), key=lambda c: c["id"]):
        record = cell_record(cell)
        entries.append((cell["id"], len(body)))
        body += struct.pack("<ii", cell["id"], len(record)) + record
    pad = (2147483647, -1)

    def block(items):
        items = list(items)[:per_block] + [pad] * (per_block + 1 - min(len(items), per_block))
        return b"".join(struct.pack("<ii", i, loc) for i, loc in items)

    # One entry per record at the lowest level; a higher level points at the
    # block below it.
    first = entries[0][0] if entries else 2147483647
    loc = len(body)
    body += block(entries)
    for _ in range(levels - 1):
        below = loc
        loc = len(body)
        body += block([(first, below)])
    body += struct.pack("<6i", SIDE, SIDE, per_block, levels, loc, len(entries))
    if sub.get("trailing", False):
        body += bytes(268 - len(TRAILING_MARK)) + TRAILING_MARK
    return bytes(body)


def grid_record(grid_id, g):
    return struct.pack("<9id", grid_id, g["min_x"], g["min_y"], g["min_x"] + g["width"] * g["cols"],
                       g["min_y"] + g["height"] * g["rows"], g["width"], g["height"], g["cols"], g["rows"],
                       g.get("mpp", 1.0))


def write_card(desc):
    folder = os.path.join(desc["root"], "ScMaster")
    os.makedirs(folder, exist_ok=True)
    prefix = desc.get("prefix", "mw")
    level = desc.get("level", 20)

    def put(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    if desc.get("marker", True):
        put("mwudgrid.bin", b"edge-mark")
    hemisphere = desc.get("hemisphere")
    setup = struct.pack("<ii", desc.get("zone", 33), 3) + (prefix + desc.get("levels_char", "C") + "\0").encode()
    setup += desc.get("name", "EDGEMARK").encode().ljust(12, b"\0")[:12]
    size = desc.get("setup_size", 24 if hemisphere is None else 29)
    word = struct.pack("<i", hemisphere if hemisphere is not None else 1)
    if size == 28:
        setup += word
    elif size >= 29:
        setup += b"\0" + word + bytes(size - 29)
    put("setup.bin", setup)

    grid = desc.get("grid", {"min_x": 400000, "min_y": 5000000, "width": 200, "height": 200, "cols": 4, "rows": 4})
    filler = {"min_x": 0, "min_y": 0, "width": 1, "height": 1, "cols": 1, "rows": 1}
    count = desc.get("grid_count", 13)
    grids = struct.pack("<i", count)
    for g in range(max(count, 0)):
        grids += grid_record(g, grid if g == LEVEL_INDEX[level] else filler)
    put(prefix + "grddef.bin", grids)

    sym = desc.get("symbols", {"min": 0, "max": 3, "dep": [[0, 0]]})
    n = sym["max"] - sym["min"] + 1
    dep = list(sym.get("dep", [])) + [[5, 5]] * max(n - len(sym.get("dep", [])), 0)
    put(prefix + "symls2.bin", struct.pack("<hh", sym["min"], sym["max"]) +
        b"".join(struct.pack("<hh", a, b) for a, b in dep[:max(n, 0)]))

    bounds = b""
    for k, sub in enumerate(desc.get("subfiles", [])):
        put("%s%d%c.bin" % (prefix, level, ord("A") + k), subfile_bytes(sub))
        bounds += struct.pack("<4i", *sub["bounds"])
    for extra in desc.get("bounds_extra", []):
        bounds += struct.pack("<4i", *extra)
    if desc.get("subfiles") is not None or desc.get("bounds_extra"):
        put("%s%dX.bin" % (prefix, level), bounds)
    for probe in desc.get("probes", [level]):
        name = "mw%dA.bin" % probe
        if not os.path.exists(os.path.join(folder, name)):
            put(name, b"")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        write_card(json.load(f))


if __name__ == "__main__":
    main()
