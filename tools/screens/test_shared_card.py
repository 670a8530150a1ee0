#!/usr/bin/python3
"""Checks the live map's ready card (shared_card.py) from outside: the
package's name and tiles against the Web Mercator tiling as pyproj computes
it, every tile deciphered by the openssl command and its soundings placed
by the tile file's own rules (u northward, v eastward from the south-west
corner), the basin's depths against the distances from the centre, the
edge-mark chart's files, and the refusal of a position off the tiling.

Exits non-zero naming each check that failed.
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

from pyproj import Transformer

HERE = os.path.dirname(os.path.abspath(__file__))
MAKER = os.path.join(HERE, "shared_card.py")
KEY = b"Torvex shared-tile depth key v20"
IV = b"Torvex tile IV20"
LAT, LON = 25.70792, -80.22210
HALF_WORLD = 20037508.342789244  # Web Mercator metres from the origin to the antimeridian
TILES = 32768  # zoom 15

failures = []
checks = [0]


def check(ok, what):
    checks[0] += 1
    if not ok:
        failures.append(what)
        print("FAILED: " + what)


to_mercator = Transformer.from_crs("EPSG:4326", "EPSG:3857", always_xy=True)
to_degrees = Transformer.from_crs("EPSG:3857", "EPSG:4326", always_xy=True)


def tile_of(lat, lon):
    x, y = to_mercator.transform(lon, lat)
    side = 2 * HALF_WORLD / TILES
    return int((x + HALF_WORLD) // side), int((HALF_WORLD - y) // side)


def tile_box(tx, ty):
    """South, north, west, east of a tile in degrees."""
    side = 2 * HALF_WORLD / TILES
    west, north = to_degrees.transform(tx * side - HALF_WORLD, HALF_WORLD - ty * side)
    east, south = to_degrees.transform((tx + 1) * side - HALF_WORLD, HALF_WORLD - (ty + 1) * side)
    return south, north, west, east


def decipher(data):
    out = subprocess.run(["openssl", "enc", "-d", "-aes-256-cbc", "-nopad", "-K", KEY.hex(), "-iv", IV.hex()],
                         input=data, capture_output=True, check=True)
    return out.stdout


def metres(lat, lon):
    dy = (lat - LAT) * 111195.0
    dx = (lon - LON) * 111195.0 * math.cos(math.radians(LAT))
    return math.hypot(dx, dy)


def main():
    with tempfile.TemporaryDirectory(prefix="shared-card-test-") as tmp:
        card = os.path.join(tmp, "card")
        made = subprocess.run([sys.executable, MAKER, card, "--centre", str(LAT), str(LON)], capture_output=True,
                              text=True)
        check(made.returncode == 0, "the maker ends with status 0 (%d: %s)" % (made.returncode, made.stderr))
        names = sorted(os.listdir(card))
        # The package: in the card's root, a name the unit takes (12
        # characters, "mws", a digit, ".zip").
        zips = [n for n in names if n.lower().endswith(".zip")]
        check(len(zips) == 1, "one package in the card's root (%s)" % names)
        package = zips[0] if zips else ""
        check(len(package) == 12 and package[:3].lower() == "mws" and package[3].isdigit(),
              "the package's name %r passes the unit's package test" % package)
        tx, ty = tile_of(LAT, LON)
        expected = {"%04X%04X.mws" % (x, y) for x in (tx - 1, tx, tx + 1) for y in (ty - 1, ty, ty + 1)}
        with zipfile.ZipFile(os.path.join(card, package)) as z:
            entries = {i.filename: z.read(i) for i in z.infolist()}
        check(set(entries) == expected, "the tiles are the 3 x 3 around the centre's tile %d, %d: %s" % (
            tx, ty, sorted(set(entries) ^ expected)))
        nearest = (1e9, None)
        beyond = []  # depths of soundings 620 m or more from the centre
        ring = {}  # depth by distance band of 50 m, inside 550 m
        for name, data in sorted(entries.items()):
            version, _header = struct.unpack("<ii", data[:8])
            check(version == 20, "%s: version 20 (%d)" % (name, version))
            check((len(data) - 8) % 16 == 0, "%s: whole cipher blocks" % name)
            plain = decipher(data[8:])
            count, scale = struct.unpack("<If", plain[16:24])
            check(count == 40000 and abs(scale - 0.5) < 1e-6, "%s: 40000 soundings at scale 0.5 (%d, %f)" % (
                name, count, scale))
            south, north, west, east = tile_box(int(name[:4], 16), int(name[4:8], 16))
            for k in range(0, count, 7):
                u, v, code = struct.unpack("<HHh", plain[24 + 6 * k:30 + 6 * k])
                lat = south + (north - south) * u / 65535.0
                lon = west + (east - west) * v / 65535.0
                depth = code * scale
                d = metres(lat, lon)
                if d < nearest[0]:
                    nearest = (d, depth)
                if d >= 620:
                    beyond.append(depth)
                elif d < 550:
                    ring.setdefault(int(d // 50), []).append(depth)
        check(nearest[0] < 10 and abs(nearest[1] - 14.0) <= 0.5, "14 m at the centre (%.1f m at %.1f m)" % (
            nearest[1], nearest[0]))
        check(beyond and all(abs(d - 2.0) <= 0.25 for d in beyond), "2 m from 600 m on (%s)" % sorted(set(beyond))[:5])
        means = [sum(ring[b]) / len(ring[b]) for b in sorted(ring)]
        check(len(means) == 11 and all(a > b for a, b in zip(means, means[1:])),
              "the depth falls with the distance from the centre, band by band (%s)" % [round(m, 1) for m in means])
        # The edge-mark chart: the marker and the grid files the unit's
        # shoreline reader opens.
        for f in ("mwudgrid.bin", "mwgrddef.bin", "setup.bin", "mw20A.bin"):
            check(os.path.isfile(os.path.join(card, "ScMaster", f)), "ScMaster/%s on the card" % f)
        # A position off the Web Mercator tiling is refused, nothing written.
        off = os.path.join(tmp, "off")
        bad = subprocess.run([sys.executable, MAKER, off, "--centre", "86.0", str(LON)], capture_output=True, text=True)
        check(bad.returncode == 2 and not os.path.exists(off), "a latitude of 86 is refused (%d)" % bad.returncode)
    print("%d passed, %d failed" % (checks[0] - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
