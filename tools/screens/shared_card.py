#!/usr/bin/python3
"""Writes the live map's ready card: a package of shared tiles around a
position and the edge-mark chart the unit needs before it takes shared
tiles in, into a card folder.

    shared_card.py CARD --centre LAT LON [--tiles N]

Shared tiles: the N x N zoom-15 tiles (default 3) around the position, each
a grid of 200 x 200 soundings, packed as "mws1area.zip" in the card's root
(the unit unpacks it into "mwsocial/" when it takes the card as the live
map's save location). The depths make a basin: 14 m at the position, rising
to 2 m 600 m away, so that the map shows the colour bar's range in rings.

Edge-mark chart: "ScMaster/" with a 7 x 7 grid of 300 m cells in the
position's UTM zone, all water, the position in the middle cell.
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TOOLS, "socialtiles"))
sys.path.insert(0, os.path.join(TOOLS, "edgemark"))
import edgemark  # noqa: E402
import socialtiles  # noqa: E402

ZOOM = 15
SIDE = 200  # soundings along a tile's side
SCALE = 0.5  # metres per depth code
DEEP, SHALLOW, RADIUS = 14.0, 2.0, 600.0  # the basin: metres, metres, metres
CELL, CELLS = 300, 7  # the edge-mark grid


def tile_of(lat, lon):
    """Column and row of the zoom-15 Web Mercator tile holding (lat, lon)."""
    n = float(1 << ZOOM)
    x = int(math.floor((lon + 180.0) / 360.0 * n))
    y = int(math.floor((1.0 - math.asinh(math.tan(math.radians(lat))) / math.pi) / 2.0 * n))
    return x, y


def corner(x, y):
    """Latitude and longitude of tile (x, y)'s north-west corner."""
    n = float(1 << ZOOM)
    lat = math.degrees(math.atan(math.sinh(math.pi * (1.0 - 2.0 * y / n))))
    return lat, x / n * 360.0 - 180.0


def depth_at(lat, lon, lat0, lon0):
    """The basin's depth at (lat, lon), metres."""
    dy = (lat - lat0) * 111195.0
    dx = (lon - lon0) * 111195.0 * math.cos(math.radians(lat0))
    r = min(1.0, math.hypot(dx, dy) / RADIUS)
    return DEEP - (DEEP - SHALLOW) * r * r


def tile_records(x, y, lat0, lon0):
    north, west = corner(x, y)
    south, east = corner(x + 1, y + 1)
    records = []
    for i in range(SIDE):  # northward
        u = 65535 * i // (SIDE - 1)
        lat = south + (north - south) * u / 65535.0
        for j in range(SIDE):  # eastward
            v = 65535 * j // (SIDE - 1)
            lon = west + (east - west) * v / 65535.0
            records.append((u, v, int(round(depth_at(lat, lon, lat0, lon0) / SCALE))))
    return records


def utm(lat, lon):
    """Zone, easting and northing of (lat, lon) by PROJ."""
    zone = int((lon + 180.0) // 6) + 1
    out = subprocess.run(["proj", "+proj=utm", "+zone=%d" % zone, "+ellps=WGS84", "-f", "%.3f"],
                         input="%.9f %.9f\n" % (lon, lat), capture_output=True, text=True, check=True).stdout
    easting, northing = (float(v) for v in out.split()[:2])
    return zone, easting, northing


def write_tiles(card, lat0, lon0, count):
    x0, y0 = tile_of(lat0, lon0)
    half = count // 2
    with tempfile.TemporaryDirectory(prefix="shared-card-") as tmp:
        entries = []
        for y in range(y0 - half, y0 - half + count):
            for x in range(x0 - half, x0 - half + count):
                name = "%04X%04X.mws" % (x, y)
                path = os.path.join(tmp, name)
                with open(path, "wb") as f:
                    f.write(socialtiles.tile_bytes({"version": 20, "scale": SCALE,
                                                    "records": tile_records(x, y, lat0, lon0)}))
                entries.append({"name": name, "file": path})
        socialtiles.write_package({"entries": entries}, os.path.join(card, "mws1area.zip"))
    return count * count


def write_edge_mark(card, lat0, lon0):
    zone, e, n = utm(lat0, lon0)
    min_x = int(math.floor(e / CELL)) * CELL - (CELLS // 2) * CELL
    min_y = int(math.floor(n / CELL)) * CELL - (CELLS // 2) * CELL
    # Palette entry 1 is the water of the marked colour; no shore is drawn.
    cells = [{"id": i, "image": {"palette": [[1, 251, 128, 0, 0], [2, 254, 128, 0, 0]], "fill": 1, "rects": []}}
             for i in range(CELLS * CELLS)]
    edgemark.write_card({
        "root": card, "zone": zone, "level": 20,
        "grid": {"min_x": min_x, "min_y": min_y, "width": CELL, "height": CELL, "cols": CELLS, "rows": CELLS},
        "subfiles": [{"bounds": [min_x, min_y, min_x + CELLS * CELL, min_y + CELLS * CELL], "cells": cells}],
    })


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("card")
    p.add_argument("--centre", nargs=2, type=float, required=True, metavar=("LAT", "LON"))
    p.add_argument("--tiles", type=int, default=3)
    args = p.parse_args(argv)
    lat0, lon0 = args.centre
    if not (-85.0 < lat0 < 85.0 and -180.0 <= lon0 < 180.0) or not 1 <= args.tiles <= 9:
        p.error("a position within the Web Mercator tiling and 1 to 9 tiles a side")
    os.makedirs(args.card, exist_ok=True)
    tiles = write_tiles(args.card, lat0, lon0, args.tiles)
    write_edge_mark(args.card, lat0, lon0)
    print("shared_card: %d shared tiles and an edge-mark chart in %s" % (tiles, args.card))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
