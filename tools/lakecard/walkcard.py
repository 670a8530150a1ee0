#!/usr/bin/python3
"""Writes the tile files of a small card for the contour walk's tests (run
with /usr/bin/python3):

  walkcard.py FOLDER

FOLDER/wk1A.bin and FOLDER/wk1X.bin: one grid level (grid id 1) of 16 x 16
pixel tiles, 1 m a pixel, cells of 16 m from (1000, 2000), 4 columns and
2 rows (cell = col + 4 x row). Pixels are given with row 0 the south row.

  cells 0, 1, 2   a contour line along row 8: cell 0 columns 4 to 15, cell 1
                  all, cell 2 columns 0 to 11 (cell 3 has no tile);
  cell 4          a closed square ring, corners (2, 2) and (13, 13);
  cell 6          a small closed square ring, corners (5, 5) and (9, 9);
  cell 5          a contour line along column 8, rows 0 to 15, that runs
                  into the border of cell 9, which has no tile.

Every tile: water index 4, the contour index 20 (red 200, green 40, blue
40); cell 2 keeps the contour colour at index 30 and another colour at 20.
The grid definition itself is set by the tests.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import card  # noqa: E402

TILE = 16
COLS = 4
MIN_X, MIN_Y = 1000, 2000
WATER = 4
CONTOUR_QUAD = (40, 40, 200, 0)      # blue, green, red, reserved
OTHER_QUAD = (3, 2, 1, 0)


def quads(contour_at):
    q = [(0, 0, 0, 0)] * 256
    q[WATER] = (200, 120, 40, 0)
    q[20] = OTHER_QUAD
    q[contour_at] = CONTOUR_QUAD
    return q


def image(cell):
    """Rows top row first, and the contour's index."""
    index = 30 if cell == 2 else 20
    px = [[WATER] * TILE for _ in range(TILE)]    # px[y][x], y from the south
    if cell in (0, 1, 2):
        first, last = {0: (4, 15), 1: (0, 15), 2: (0, 11)}[cell]
        for x in range(first, last + 1):
            px[8][x] = index
    if cell == 5:
        for y in range(TILE):
            px[y][8] = index
    if cell == 4:
        for k in range(2, 14):
            px[2][k] = px[13][k] = px[k][2] = px[k][13] = index
    if cell == 6:
        for k in range(5, 10):
            px[5][k] = px[9][k] = px[k][5] = px[k][9] = index
    rows = [bytes(px[y]) for y in range(TILE - 1, -1, -1)]
    return rows, index


def main(argv):
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    records = []
    for cell in (0, 1, 2, 4, 5, 6):
        rows, index = image(cell)
        records.append((cell, card.lzo1x(card.run_length(card.bmp_bytes(rows, quads(index))))))
    with open(os.path.join(folder, "wk1A.bin"), "wb") as f:
        f.write(card.tile_file(records, 4, 3, TILE, TILE))
    with open(os.path.join(folder, "wk1X.bin"), "wb") as f:
        f.write(struct.pack("<4i", MIN_X, MIN_Y, MIN_X + COLS * TILE, MIN_Y + 2 * TILE))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
