#!/usr/bin/python3
"""Prints the description (make_lake_package.py's JSON) of the ready lake
card's fishing-data lake: "Dravik", 90 x 60 cells of 30 m centred on a
point of UTM zone 15 (the grid's numbers are the lower-left cell's centre),
its cells inside the lake-chart card's ellipse (1400 x 900 m half-axes),
every field from the cell's row and column, and two species whose requests
match some of them.

usage: ready_lake.py EASTING NORTHING
"""
import json
import sys

COLS, ROWS, CELL = 90, 60, 30
SEMI_X, SEMI_Y = 1400.0, 900.0


def description(e0, n0):
    cells = []
    for r in range(ROWS):
        for c in range(COLS):
            dx = (c - (COLS - 1) / 2.0) * CELL / SEMI_X
            dy = (r - (ROWS - 1) / 2.0) * CELL / SEMI_Y
            if dx * dx + dy * dy >= 1:
                continue
            cells.append({"pos": r * COLS + c, "depth": 2 + (r * 7 + c * 3) % 30, "plan": c % 16, "prof": r % 16,
                          "slope": (r + c) % 6, "shorelineDist": (r * c) % 10, "region": r % 5})
    # A request: depth, plan, profile and slope ranges, shoreline class at
    # most N, regions from A to B.
    species = [
        {"name": "Largemouth Bass", "seasons": [{"name": "Summer", "times": [{"name": "Morning", "conditions": [
            {"name": "none", "strs": [{"text": "5,20,0,15,0,15,1,5,0,3,0,4"}]},
            {"name": "clear skies", "strs": [{"name": "changeInDepth", "text": "-100"}]}]}]}]},
        {"name": "Walleye", "seasons": [{"name": "Winter", "times": [{"name": "Evening", "conditions": [
            {"name": "none", "strs": [{"text": "10,30,0,15,0,15,0,5,0,9,0,4"}]}]}]}]},
    ]
    return {"lakes": [{"name": "Dravik", "display": "Dravik", "rows": ROWS, "cols": COLS, "cell_size": CELL,
                       "xll": e0 - COLS * CELL // 2 + CELL // 2, "yll": n0 - ROWS * CELL // 2 + CELL // 2,
                       "zone": 15, "cells": cells, "species": species}]}


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    json.dump(description(int(argv[1]), int(argv[2])), sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
