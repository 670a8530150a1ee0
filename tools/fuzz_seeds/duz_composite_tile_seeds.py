#!/usr/bin/env python3
"""Writes the seeds of the duz_composite_tile fuzz target into fuzz/corpus/duz_composite_tile/.

Each seed is a mode byte, then blocks of a header byte, a 16-bit little-endian
payload length and the payload (duz_composite_tile_fuzz.cpp): the writer's own
PNG and JPEG raster tiles and vector tiles of the harbour chart, alone and
stacked, some from coarser source tiles.

Usage: duz_composite_tile_seeds.py [FOLDER]
"""
import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "duzgen"))

import duzgen as D  # noqa: E402
import layout as L  # noqa: E402

RASTER, SECOND, OPAQUE = 1, 2, 4


def block(header, payload):
    return bytes([header]) + struct.pack("<H", len(payload)) + payload


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(HERE, "..", "..", "fuzz", "corpus", "duz_composite_tile")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(HERE, "..", "duzgen", "descriptions", "harbour.json"), encoding="utf-8") as f:
        harbour = D.Builder(json.load(f))
    harbour.build()
    vectors = sorted(((k, n, b) for k, v in harbour.tile_blocks.items() for n, b in v.items()
                      if b.block_id in (516, 531)), key=lambda t: len(t[2].payload))
    small = [b for _, _, b in vectors if len(b.payload) < 1500][:2]
    area = [(0, 0, "area", [[[(20.0, 20.0), (200.0, 30.0), (120.0, 220.0), (20.0, 20.0)]]])]
    items = [(0, False, {"fill": [200, 60, 40]}, ("area", area[0][3]))]
    png = L.raster_tile(items, "png", {"background": [10, 40, 160]})
    jpeg = L.raster_tile(items, "jpeg", {"background": [240, 240, 240]})
    seeds = {
        "png": b"\x00" + block(RASTER, png),
        "jpeg-direct": b"\x01" + block(RASTER | SECOND | OPAQUE, jpeg),
        "png-coarse": b"\x01" + block(RASTER | (2 << 3), png),
    }
    for i, b in enumerate(small):
        second = SECOND if b.block_id == 531 else 0
        seeds["vector-%d" % i] = b"\x00" + block(second, b.payload)
        seeds["stack-%d" % i] = b"\x01" + block(second | (1 << 3), b.payload) + block(RASTER, png)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
