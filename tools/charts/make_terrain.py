#!/usr/bin/python3
"""Writes a 3-D terrain dataset of the kit (README.md, "Terrain datasets")
around a point of a GSHHG coast.

  make_terrain.py CARD_FOLDER (--center LON LAT | --mercator X Y) [--tiles N]
                  [--name NAME] [--resolution crude|low|intermediate|high]
                  [--no-photos]

Writes CARD_FOLDER/VENDOR/CHARTS/NAME.DDS (the dataset: N x N tiles of
4,096 m, the point in the middle of the middle tile), NAME.D2T (the photo
links), the tiles' maps in VENDOR/CHARTS/3D/ and the top-down photos of some
tiles in VENDOR/CHARTS/TopDown/. Heights rise inland from the coast and fall
offshore (0-127 water, 129-255 land); the hill shade comes from the slope,
lit from the north-west. Run with /usr/bin/python3.
"""
import argparse
import math
import os
import struct
import sys

import numpy as np
from PIL import Image, ImageDraw
from scipy import ndimage

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from gshhg import gshhg  # noqa: E402

# The unit's Mercator metres (as make_charts.py has them).
RADIUS = 6378388.0
DEG_TO_RAD = 0.017453292519944003
HALF_PI = 1.570796327
LAT_FACTOR = 0.9932811555305968
LAT_FACTOR_INVERSE = 1.0067642927
METRES_PER_DEGREE_LON = 111323.8715697006
X_LIMIT = 20038300
X_WRAP = 40076600

TILE_METRES = 4096
SIDE = 512  # map pixels of a tile: 8 m each
GRID = 16  # metres of a pixel of the land mask the heights are made from
MAX_TILES = 16


def merc_x(lon):
    return lon * METRES_PER_DEGREE_LON


def merc_y(lat):
    phi = math.atan(LAT_FACTOR * math.tan(lat * DEG_TO_RAD))
    return RADIUS * math.log(math.tan((phi + HALF_PI) * 0.5))


def lat_of(y):
    phi = 2.0 * math.atan(math.exp(y / RADIUS)) - HALF_PI
    return math.degrees(math.atan(LAT_FACTOR_INVERSE * math.tan(phi)))


def wrap_x(x):
    if x > X_LIMIT:
        x -= X_WRAP
    if x < -X_LIMIT:
        x += X_WRAP
    return x


class Area:
    """The dataset's square: origin (its south-west corner) and its size."""

    def __init__(self, cx, cy, tiles):
        half = (tiles // 2) * TILE_METRES + TILE_METRES // 2
        self.tiles = tiles
        self.size = tiles * TILE_METRES
        self.origin_x = wrap_x(cx - half)
        self.origin_y = cy - half
        self.center = (cx, cy)

    def lonlat_of(self, rx, ry):
        """Degrees of a point given in metres from the origin."""
        return wrap_x(self.origin_x + rx) / METRES_PER_DEGREE_LON, lat_of(self.origin_y + ry)


def land_mask(area, resolution):
    """1 for land, 0 for water (lakes are water), GRID metres a pixel, row 0
    the northern row."""
    n = area.size // GRID
    img = Image.new("L", (n, n), 0)
    draw = ImageDraw.Draw(img)
    binned = gshhg.Binned(resolution)
    lon0, lat0 = area.lonlat_of(0, 0)
    lon1, lat1 = area.lonlat_of(area.size, area.size)
    if lon1 < lon0:
        lon1 += 360.0
    west, east = lon0 - 0.01, lon1 + 0.01

    def to_pixels(points, bin_west, bin_south):
        out = []
        for x, y in points:
            lon = bin_west + x * binned.bin_minutes / (gshhg.SIDE * 60.0)
            lat = bin_south + y * binned.bin_minutes / (gshhg.SIDE * 60.0)
            dx = lon * METRES_PER_DEGREE_LON - area.origin_x
            while dx < -X_WRAP / 2:
                dx += X_WRAP
            while dx > X_WRAP / 2:
                dx -= X_WRAP
            dy = merc_y(lat) - area.origin_y
            out.append((dx / GRID, n - dy / GRID))
        return out

    for b in bins_over(binned, west, lat0 - 0.01, east, lat1 + 0.01):
        bw, bs, _, _ = binned.bin_box(b)
        land, lakes, _ = gshhg.bin_areas(binned, b)
        for geom, value in ((land, 1), (lakes, 0)):
            for poly in getattr(geom, "geoms", [geom]):
                if poly.is_empty:
                    continue
                draw.polygon(to_pixels(poly.exterior.coords, bw, bs), fill=value)
                for ring in poly.interiors:
                    draw.polygon(to_pixels(ring.coords, bw, bs), fill=1 - value)
    return (np.asarray(img) > 0).astype(np.uint8)


def bins_over(binned, west, south, east, north):
    """Bins touching the box (west may be negative, east above 180)."""
    deg = binned.bin_degrees
    out = []
    row0 = int(math.floor((90.0 - north) / deg))
    row1 = int(math.floor((90.0 - south) / deg))
    col0 = int(math.floor(west / deg))
    col1 = int(math.floor(east / deg))
    for row in range(max(row0, 0), min(row1, binned.ny - 1) + 1):
        for col in range(col0, col1 + 1):
            out.append(binned.bin_index(row, col % binned.nx))
    return out


def heights(mask, area):
    """Height bytes (0-127 water, 129-255 land) and elevations in metres from
    the signed distance to the coast, at map resolution (8 m), row 0 north."""
    inland = ndimage.distance_transform_edt(mask) * GRID
    offshore = ndimage.distance_transform_edt(1 - mask) * GRID
    n = mask.shape[0]
    yy, xx = np.mgrid[0:n, 0:n].astype(np.float64) * GRID
    # Land rises from the coast towards 60 m with rolling hills on it; the
    # sea falls towards 80 m. Smoothed, so that the shade shows no kinks.
    hills = 0.5 + 0.25 * np.sin(xx / 1700.0 + 1.3) * np.cos(yy / 1300.0 - 0.4) + 0.25 * np.sin((xx + yy) / 2900.0)
    land_m = 60.0 * (1.0 - np.exp(-inland / 1500.0)) + 90.0 * hills * (1.0 - np.exp(-inland / 800.0))
    sea_m = -80.0 * (1.0 - np.exp(-offshore / 2000.0))
    elev = ndimage.gaussian_filter(np.where(mask > 0, land_m, sea_m), 1.5)
    elev = ndimage.zoom(elev, GRID / (TILE_METRES / SIDE), order=1)
    land = ndimage.zoom(mask, GRID / (TILE_METRES / SIDE), order=0) > 0
    # The interpolated elevation may cross 0 a pixel off the coast: each side
    # keeps its own sign.
    elev = np.where(land, np.maximum(elev, 0.0), np.minimum(elev, 0.0))
    h = np.where(land, 129.0 + np.minimum(elev, 180.0) * (126.0 / 180.0), 127.0 + np.maximum(elev, -120.0) * (127.0 / 120.0))
    return np.clip(np.rint(h), 0, 255).astype(np.uint8), elev, land


def shade(elev):
    """Hill shade 0-255 from the slope, lit from the north-west, 45 degrees up."""
    step = TILE_METRES / SIDE
    gy, gx = np.gradient(elev, step)  # rows run south: gy is -d/dnorth
    exaggerate = 6.0
    nx, ny, nz = -gx * exaggerate, gy * exaggerate, np.ones_like(elev)
    norm = np.sqrt(nx * nx + ny * ny + nz * nz)
    lx, ly, lz = -0.5, 0.5, math.sqrt(0.5)
    lit = (nx * lx + ny * ly + nz * lz) / norm
    return np.clip(np.rint(np.maximum(lit, 0.0) * 255.0), 0, 255).astype(np.uint8)


def photo(h, s, side):
    """A top-down photo of a tile: fields and woods on land, the sea's blue,
    RGB565, the southern row first (as the terrain textures lay rows)."""
    step = SIDE // side
    hh = h[::step, ::step].astype(np.int32)
    ss = s[::step, ::step].astype(np.int32)
    yy, xx = np.mgrid[0:side, 0:side]
    fields = ((xx // (side // 8)) + (yy // (side // 8))) % 2
    r = np.where(hh > 128, np.where(fields > 0, 110, 70), 20)
    g = np.where(hh > 128, np.where(fields > 0, 140, 100), 60 + hh // 2)
    b = np.where(hh > 128, 40, 90 + hh)
    k = (ss + 64) / 320.0
    r, g, b = (np.clip(c * k, 0, 255).astype(np.int32) for c in (r, g, b))
    rgb565 = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
    rows = rgb565[::-1]  # the southern row first
    return b"TVKI" + struct.pack("<HHII", 1, 0, side, side) + rows.astype("<u2").tobytes()


def name_field(s, size):
    b = s.encode("ascii")
    if not 1 <= len(b) < size:
        raise ValueError("name %r does not fit %d bytes" % (s, size))
    return b + b"\0" * (size - len(b))


def write_dataset(card, cx, cy, tiles=6, name="TERRAIN", resolution="low", photos=True):
    """Writes the dataset around the Mercator point (cx, cy); returns (area,
    tile records, links)."""
    if not 1 <= tiles <= MAX_TILES:
        raise ValueError("tiles must be 1 to %d" % MAX_TILES)
    area = Area(cx, cy, tiles)
    mask = land_mask(area, resolution)
    h, elev, _ = heights(mask, area)
    s = shade(elev)
    charts = os.path.join(card, "VENDOR", "CHARTS")
    os.makedirs(os.path.join(charts, "3D"), exist_ok=True)
    if photos:
        os.makedirs(os.path.join(charts, "TopDown"), exist_ok=True)
    records, links = [], []
    n = tiles * SIDE
    for row in range(tiles):  # row 0 the southern tiles
        for col in range(tiles):
            r0 = n - (row + 1) * SIDE
            th = h[r0:r0 + SIDE, col * SIDE:(col + 1) * SIDE]
            ts = s[r0:r0 + SIDE, col * SIDE:(col + 1) * SIDE]
            index = len(records)
            fname = "T%02d%02d.DTL" % (col, row)
            with open(os.path.join(charts, "3D", fname), "wb") as f:
                f.write(b"TVDT" + struct.pack("<II", 1, 3) + th.tobytes() + ts.tobytes())
            records.append((col * TILE_METRES, row * TILE_METRES, (col + 1) * TILE_METRES, (row + 1) * TILE_METRES, fname))
            land = float(np.mean(th > 128))
            if photos and land > 0.2:
                kind = (col + row) % 3
                if kind < 2:
                    side = 512 if kind == 0 else 256
                    pname = "P%02d%02d" % (col, row)
                    with open(os.path.join(charts, "TopDown", pname + ".tpg"), "wb") as f:
                        f.write(photo(th, ts, side))
                    links.append((index, 2 if kind == 0 else 1, side, pname))
    ox, oy = area.origin_x, area.origin_y
    east = wrap_x(ox + area.size)
    dds = b"TVDS" + struct.pack("<Iiiiiiii", 1, ox, oy, ox, oy, east, oy + area.size, len(records))
    for w, so, e, no, fname in records:
        dds += struct.pack("<iiii", w, so, e, no) + name_field(fname, 16)
    d2t = b"TVDL" + struct.pack("<II", 1, len(links))
    for tile, kind, side, pname in links:
        d2t += struct.pack("<III", tile, kind, side) + name_field(pname, 28)
    for ext, data in (("DDS", dds), ("D2T", d2t)):
        path = os.path.join(charts, "%s.%s" % (name, ext))
        with open(path + ".part", "wb") as f:
            f.write(data)
        os.replace(path + ".part", path)
    return area, records, links


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("card")
    where = ap.add_mutually_exclusive_group(required=True)
    where.add_argument("--center", type=float, nargs=2, metavar=("LON", "LAT"), help="degrees")
    where.add_argument("--mercator", type=int, nargs=2, metavar=("X", "Y"), help="the unit's Mercator metres")
    ap.add_argument("--tiles", type=int, default=6, help="tiles a side (1 to %d)" % MAX_TILES)
    ap.add_argument("--name", default="TERRAIN", help="the dataset's file name (1 to 8 letters or digits)")
    ap.add_argument("--resolution", default="low", choices=("crude", "low", "intermediate", "high"))
    ap.add_argument("--no-photos", action="store_true")
    a = ap.parse_args(argv)
    if a.center is not None:
        lon, lat = a.center
        if not (-75.0 <= lat <= 75.0 and -360.0 <= lon <= 360.0):
            ap.error("bad --center")
        cx, cy = int(round(merc_x(((lon + 180.0) % 360.0) - 180.0))), int(round(merc_y(lat)))
    else:
        cx, cy = a.mercator
        if not (-X_LIMIT <= cx <= X_LIMIT and -merc_y(75.0) <= cy <= merc_y(75.0)):
            ap.error("bad --mercator")
    if not 1 <= a.tiles <= MAX_TILES:
        ap.error("bad --tiles")
    if not (1 <= len(a.name) <= 8 and a.name.isalnum() and a.name.isascii()):
        ap.error("bad --name")
    area, records, links = write_dataset(a.card, cx, cy, a.tiles, a.name, a.resolution, not a.no_photos)
    print("%s: %d tiles, %d photos, origin %d %d" % (a.name, len(records), len(links), area.origin_x, area.origin_y),
          file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
