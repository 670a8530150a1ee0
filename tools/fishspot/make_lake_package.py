#!/usr/bin/env python3
"""Writes fishing-spot lake packages from a description, for the tests.

Written from the package format alone (it shares nothing with the unit's
readers). A description is JSON:

  {"name": "Ada", "display": "Ada (Cass) ", "rows": 4, "cols": 5,
   "cell_size": 30, "xll": 487123.75, "yll": 5012345.5, "zone": 15,
   "line_end": "\\r\\n",
   "cells": [{"pos": 0, "depth": 12, "plan": 3, ...}, ...],
   "max_depth": 40,           # optional: lakeinfo's stored depth
   "preview_width": 8, "preview_height": 6, "preview_bits": 24,  # optional
   "species": [...],          # optional: fish.xml as in species_xml()
   "omit": ["preview.png"]}   # optional: package files left out

Commands:
  package DESC OUTDIR    the card form: OUTDIR/<name>/ with data.cg, grid.txt,
                         fish.xml, preview.bmp, preview.png
  installed DESC OUTDIR  the unit form: OUTDIR/<name>/ with <name>.dec,
                         lakeinfo.txt and the copies
  cells DESC OUT         the cell file alone
  lakeinfo DESC OUT      lakeinfo.txt alone
  species DESC OUT       fish.xml alone (DESC: {"root": "fish", "species": [...]}
                         or {"raw": "text"})
  card DESC OUTDIR       a fishing-data card's lakes folder OUTDIR/lakes/ from
                         {"lakes": [DESC, ...]}: each package, "lakelist.txt"
                         (name and the grid's four corners, lower-left first)
                         and the marker "scqvcg.bin"
  bmp DESC OUT           a BMP alone from {"width", "height", "bits",
                         "colours_used" (optional), "rows" (optional: the
                         pixel indexes, or [blue, green, red] at 24 bits,
                         one list a row, first row first)}
  testlakes - OUTDIR     the unit's test packages "Ada" and "Mille" in OUTDIR
                         (the unit's "/usr/torvex/cgtest")
"""
import math
import json
import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zlib

# Byte 4 to 12: (low nibble, high nibble) of each byte.
NIBBLES = [
    ("plan", "prof"),
    ("aspect", "slope"),
    ("dropoffDist", "shorelineDist"),
    ("boatrampDist", "vegetationDist"),
    ("shallowDist", "deepDist"),
    ("pointsDist", "insidebendsDist"),
    ("ledgesDist", "sharpslopeDist"),
    ("inletsDist", "covesDist"),
    ("mainlakeDist", "region"),
]
# Bytes 13 to 15: 2-bit sun exposures from bit 0 up.
SUN = [
    "springMorning", "springMidday", "springAfternoon", "summerMorning",
    "summerMidday", "summerAfternoon", "autumnMorning", "autumnMidday",
    "autumnAfternoon",
]
SKIP = 0xFFFF


def cell_record(delta, cell):
    out = bytearray(16)
    struct.pack_into("<HH", out, 0, delta, cell.get("depth", 0))
    for i, (low, high) in enumerate(NIBBLES):
        out[4 + i] = (cell.get(low, 0) & 0xF) | ((cell.get(high, 0) & 0xF) << 4)
    for i, name in enumerate(SUN):
        out[13 + i // 4] |= (cell.get(name, 0) & 3) << (2 * (i % 4))
    out[15] |= cell.get("unused", 0) & 0xFC
    return bytes(out)


def skip_record(distance):
    out = bytearray(16)
    struct.pack_into("<HI", out, 0, SKIP, distance)
    return bytes(out)


def cell_file(desc):
    """Records in raster order; a distance that 16 bits do not hold (or a cell
    marked "skip") is coded as a skip record before the cell."""
    out = bytearray()
    previous = 0
    for cell in sorted(desc.get("cells", []), key=lambda c: c["pos"]):
        distance = cell["pos"] - previous
        if distance >= SKIP or cell.get("skip"):
            out += skip_record(distance)
            out += cell_record(cell.get("ignored_delta", 0), cell)
        else:
            out += cell_record(distance, cell)
        previous = cell["pos"]
    return bytes(out)


def package_file(desc):
    cells = cell_file(desc)
    stream = zlib.compress(cells)
    header = struct.pack("<IIhh", len(stream), len(cells), desc["cols"], desc["rows"])
    return header + stream


def grid_text(desc):
    end = desc.get("line_end", "\r\n")
    lines = [
        "g_numberRows,%d" % desc["rows"],
        "g_numberCols,%d" % desc["cols"],
        "g_xllCenter,%s" % desc.get("xll", 0),
        "g_yllCenter,%s" % desc.get("yll", 0),
        "g_cellSize,%d" % desc.get("cell_size", 30),
        "g_projeciton,+proj=utm +zone=%d +ellps=GRS80" % desc.get("zone", 15),
    ]
    return "".join(line + end for line in lines).encode("ascii")


def lake_info(desc):
    cells = desc.get("cells", [])
    name = desc.get("display", desc["name"]).encode("utf-8")[:127]
    depth = desc.get("max_depth", max([c.get("depth", 0) for c in cells] or [0]))
    total = len(cell_file(desc)) // 16
    return struct.pack("<iii128si", desc["cols"], desc["rows"], total, name.ljust(128, b"\0"), depth)


def species_xml(desc):
    """fish.xml through python's XML writer, or the raw text given."""
    if "raw" in desc:
        return desc["raw"].encode("utf-8")
    root = ET.Element(desc.get("root", "fish"))
    for sp in desc.get("species", []):
        s = ET.SubElement(root, sp.get("element", "species"), _named(sp))
        for se in sp.get("seasons", []):
            e = ET.SubElement(s, se.get("element", "season"), _named(se))
            for td in se.get("times", []):
                t = ET.SubElement(e, td.get("element", "time_of_day"), _named(td))
                for co in td.get("conditions", []):
                    c = ET.SubElement(t, co.get("element", "condition"), _named(co))
                    for st in co.get("strs", []):
                        x = ET.SubElement(c, st.get("element", "str"), _named(st))
                        x.text = st.get("text")
    return ET.tostring(root, encoding="utf-8", xml_declaration=True)


def _named(node):
    return {} if node.get("name") is None else {"name": node["name"]}


def bmp(width, height, bits=24, colours_used=None, pixel=None):
    """A BMP of 24, 8 or 4 bits a pixel: a water-blue lake (index 1) on a
    land-green ground (index 2), or the indexes pixel(x, y) gives (row 0 the
    file's first, the bottom row); each row padded with zero bytes to a
    multiple of four bytes, palettes of 256 (8 bits) or 16 entries (4 bits,
    pixel data at offset 118). colours_used: the header's count (8 bits)."""
    if pixel is None:
        def pixel(x, y):
            inside = (x - width / 2) ** 2 + (y - height / 2) ** 2 < (min(width, height) / 2) ** 2
            return 1 if inside else 2
    palette_colours = {1: (0xC8, 0x80, 0x30), 2: (0x40, 0xA0, 0x50)}  # blue, green, red bytes

    def padded(row):
        return row + b"\0" * (-len(row) % 4)

    if bits == 24:
        def colour(v):  # an index of the two colours, or [blue, green, red]
            return bytes(v) if isinstance(v, list) else bytes(palette_colours.get(v, (0, 0, 0)))
        rows = [padded(b"".join(colour(pixel(x, y)) for x in range(width))) for y in range(height)]
        palette, used = b"", 0
    elif bits == 8:
        rows = [padded(bytes(pixel(x, y) for x in range(width))) for y in range(height)]
        entries = [bytes(palette_colours.get(i, (i, i, i))) + b"\0" for i in range(256)]
        palette, used = b"".join(entries), 256 if colours_used is None else colours_used
    elif bits == 4:
        rows = []
        for y in range(height):
            values = [pixel(x, y) for x in range(width)] + [0]
            rows.append(padded(bytes((values[i] << 4) | values[i + 1] for i in range(0, width, 2))))
        entries = [bytes(palette_colours.get(i, (i * 16, i * 16, i * 16))) + b"\0" for i in range(16)]
        palette, used = b"".join(entries), 16
    else:
        raise ValueError("bits must be 24, 8 or 4")
    pixels = b"".join(rows)
    offset = 54 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, used, 0)
    return header + info + palette + pixels


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + b"\x30\x80\xc8" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def utm_to_geographic(easting, northing, zone, south=False):
    """(longitude, latitude) in degrees of a WGS-84 UTM position (the series
    of the USGS transverse Mercator, enough for a lake list's corners)."""
    a, e2, k0 = 6378137.0, 0.00669438, 0.9996
    ep2 = e2 / (1 - e2)
    x = easting - 500000.0
    y = northing - (10000000.0 if south else 0.0)
    m = y / k0
    mu = m / (a * (1 - e2 / 4 - 3 * e2 ** 2 / 64 - 5 * e2 ** 3 / 256))
    e1 = (1 - math.sqrt(1 - e2)) / (1 + math.sqrt(1 - e2))
    phi = (mu + (3 * e1 / 2 - 27 * e1 ** 3 / 32) * math.sin(2 * mu) +
           (21 * e1 ** 2 / 16 - 55 * e1 ** 4 / 32) * math.sin(4 * mu) + (151 * e1 ** 3 / 96) * math.sin(6 * mu))
    n = a / math.sqrt(1 - e2 * math.sin(phi) ** 2)
    t = math.tan(phi) ** 2
    c = ep2 * math.cos(phi) ** 2
    r = a * (1 - e2) / (1 - e2 * math.sin(phi) ** 2) ** 1.5
    d = x / (n * k0)
    lat = phi - (n * math.tan(phi) / r) * (d ** 2 / 2 - (5 + 3 * t + 10 * c - 4 * c ** 2 - 9 * ep2) * d ** 4 / 24 +
                                          (61 + 90 * t + 298 * c + 45 * t ** 2 - 252 * ep2 - 3 * c ** 2) * d ** 6 / 720)
    lon = (d - (1 + 2 * t + c) * d ** 3 / 6 + (5 - 2 * c + 28 * t - 3 * c ** 2 + 8 * ep2 + 24 * t ** 2) * d ** 5 / 120)
    return zone * 6 - 183 + math.degrees(lon / math.cos(phi)), math.degrees(lat)


def geographic(points, zone):
    """(longitude, latitude) of UTM points: GeographicLib's GeoConvert when it
    is installed (exact to far below the list's 0.000001 degrees), else the
    series above."""
    program = shutil.which("GeoConvert")
    if program is None:
        return [utm_to_geographic(x, y, abs(zone), zone < 0) for x, y in points]
    text = "".join("%d%s %.6f %.6f\n" % (abs(zone), "s" if zone < 0 else "n", x, y) for x, y in points)
    out = subprocess.run([program, "-p", "9"], input=text, capture_output=True, text=True, check=True).stdout
    return [(float(lon), float(lat)) for lat, lon in (line.split() for line in out.splitlines())]


def corners(desc):
    """The grid's corners, lower-left, lower-right, upper-right, upper-left;
    the lower-left is the point "grid.txt" gives (g_xllCenter, g_yllCenter),
    the others a cell size times the columns and rows from it."""
    size = desc.get("cell_size", 30)
    x0 = desc.get("xll", 0)
    y0 = desc.get("yll", 0)
    x1 = x0 + desc["cols"] * size
    y1 = y0 + desc["rows"] * size
    return geographic(((x0, y0), (x1, y0), (x1, y1), (x0, y1)), desc.get("zone", 15))


def lake_list(lakes):
    lines = []
    for desc in sorted(lakes, key=lambda d: d["name"]):
        numbers = " | ".join("%.8f | %.8f" % (lon, lat) for lon, lat in corners(desc))
        lines.append("%s | %s\r\n" % (desc.get("display", desc["name"]), numbers))
    return "".join(lines).encode("utf-8")


def cell(pos, depth, **fields):
    return dict(pos=pos, depth=depth, **fields)


def test_lakes():
    """The unit's two test packages: small lakes of every kind of cell."""
    ada_cells = [cell(r * 40 + c, 2 + (r * 7 + c * 3) % 38, plan=c % 16, prof=r % 16, aspect=(r + c) % 9,
                      slope=(r * c) % 6, shorelineDist=c % 10, region=r % 5, springMorning=c % 4)
                 for r in range(30) for c in range(40) if (r - 15) ** 2 + (c - 20) ** 2 < 200]
    mille_cells = [cell(r * 300 + c, 5 + (r + c) % 60, deepDist=r % 16, summerMidday=(r + c) % 4)
                   for r in range(250) for c in range(300) if (r * c) % 97 < 40 and abs(r - 125) < 120]
    species = [{"name": "Bass", "seasons": [{"name": "Summer", "times": [{"name": "Morning", "conditions": [
        {"name": "none", "strs": [{"text": "5,20,0,15,0,15,1,5,0,3,0,4"}]},
        {"name": "Cold Front", "strs": [{"name": "changeInDepth", "text": "5"}]}]}]}]}]
    return [
        {"name": "Ada", "display": "Ada (Cass) ", "rows": 30, "cols": 40, "cell_size": 30,
         "xll": 376015, "yll": 5210015, "zone": 15, "cells": ada_cells, "species": species},
        {"name": "Mille", "display": "Mille", "rows": 250, "cols": 300, "cell_size": 30,
         "xll": 433015, "yll": 5105015, "zone": 15, "cells": mille_cells, "species": species},
    ]


def write(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def lake_files(desc):
    files = {
        "grid.txt": grid_text(desc),
        "preview.bmp": bmp(desc.get("preview_width", 8), desc.get("preview_height", 6), desc.get("preview_bits", 24)),
        "preview.png": png(8, 6),
        "fish.xml": species_xml(desc),  # without "species": a table of none
    }
    for name in desc.get("omit", []):
        files.pop(name, None)
    return files


def write_package(desc, out):
    folder = os.path.join(out, desc["name"])
    for name, data in lake_files(desc).items():
        write(os.path.join(folder, name), data)
    write(os.path.join(folder, "data.cg"), package_file(desc))


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    command, desc_path, out = argv[1:]
    if command == "testlakes":
        for desc in test_lakes():
            write_package(desc, out)
        return 0
    with open(desc_path, encoding="utf-8") as f:
        desc = json.load(f)
    if command == "card":
        lakes = os.path.join(out, "lakes")
        for lake in desc["lakes"]:
            write_package(lake, lakes)
        write(os.path.join(lakes, "lakelist.txt"), lake_list(desc["lakes"]))
        write(os.path.join(lakes, "scqvcg.bin"), b"")
    elif command == "package":
        write_package(desc, out)
    elif command == "installed":
        folder = os.path.join(out, desc["name"])
        for name, data in lake_files(desc).items():
            write(os.path.join(folder, name), data)
        write(os.path.join(folder, desc["name"] + ".dec"), cell_file(desc))
        write(os.path.join(folder, "lakeinfo.txt"), lake_info(desc))
    elif command == "cells":
        write(out, cell_file(desc))
    elif command == "lakeinfo":
        write(out, lake_info(desc))
    elif command == "species":
        write(out, species_xml(desc))
    elif command == "bmp":
        rows = desc.get("rows")
        write(out, bmp(desc["width"], desc["height"], desc.get("bits", 24), desc.get("colours_used"),
                       None if rows is None else (lambda x, y: rows[y][x])))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
