#!/usr/bin/env python3
"""Writes fishing-spot lake packages from a description, for the tests.

Written from the package format alone (it shares nothing with the unit's
readers). A description is JSON:

  {"name": "Ada", "display": "Ada (Cass) ", "rows": 4, "cols": 5,
   "cell_size": 30, "xll": 487123.75, "yll": 5012345.5, "zone": 15,
   "line_end": "\\r\\n",
   "cells": [{"pos": 0, "depth": 12, "plan": 3, ...}, ...],
   "max_depth": 40,           # optional: lakeinfo's stored depth
   "species": [...]}          # optional: fish.xml as in species_xml()

Commands:
  package DESC OUTDIR    the card form: OUTDIR/<name>/ with data.cg, grid.txt,
                         fish.xml, preview.bmp, preview.png
  installed DESC OUTDIR  the unit form: OUTDIR/<name>/ with <name>.dec,
                         lakeinfo.txt and the copies
  cells DESC OUT         the cell file alone
  lakeinfo DESC OUT      lakeinfo.txt alone
  species DESC OUT       fish.xml alone (DESC: {"root": "fish", "species": [...]}
                         or {"raw": "text"})
"""
import json
import os
import struct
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


def bmp(width, height):
    """A 24-bit BMP of water blue."""
    row = (width * 3 + 3) & ~3
    pixels = (b"\xc8\x80\x30" * width).ljust(row, b"\0") * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + b"\x30\x80\xc8" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def write(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def lake_files(desc):
    files = {
        "grid.txt": grid_text(desc),
        "preview.bmp": bmp(8, 6),
        "preview.png": png(8, 6),
    }
    if "species" in desc or "raw" in desc:
        files["fish.xml"] = species_xml(desc)
    return files


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    command, desc_path, out = argv[1:]
    with open(desc_path, encoding="utf-8") as f:
        desc = json.load(f)
    if command == "package":
        folder = os.path.join(out, desc["name"])
        for name, data in lake_files(desc).items():
            write(os.path.join(folder, name), data)
        write(os.path.join(folder, "data.cg"), package_file(desc))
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
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
