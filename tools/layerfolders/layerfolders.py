#!/usr/bin/python3
"""Writes downloadable lake-chart layer folders of our own, as they stand on a
card: each layer folder holds "scmaster/" with the set-up "setup.bin", the
metadata "<pp>mdata.bin", the information "<pp>minfo.txt", and, as asked,
"partial.txt" and "lakelist.txt".

  layerfolders.py folders DESC.json SLOT
      Writes the layers the JSON description lists under the slot folder SLOT.
  layerfolders.py seeds FOLDER
      Writes a few seed inputs of the chart layer files fuzz target: the parts
      setup.bin, mdata.bin, minfo.txt and partial.txt, each of the first three
      after a 16-bit little-endian length, the last taking the rest.

Description: {"layers": [LAYER, ...], "lakes_marker": false}
LAYER: {
  "folder": "Lake Alpha/2D"   path of the layer folder under SLOT,
  "prefix": "la"              two-character map prefix (set-up bytes 8, 9),
  "place": "Alpha,Polk,MN"    lake, county and state (metadata tag 2),
  "name": "2D Map"            display name (tag 3; by default one zero byte,
                              an empty text that takes the default name;
                              "" gives a field of length 0, which is refused),
  "type": "2D"                layer type key (tag 4),
  "version": "V15"            tag 6 (omitted or null: a field of length 0),
  "layer_id": "P-1"           product layer id (tag 7),
  "group_lake_id": "L-1"      group lake id (tag 8),
  "group_id": 0, "display_type": 1, "priority": 1, "acres": 1200,
  "lat": 45.0, "lon": -93.0,
  "info": true                write <pp>minfo.txt (default true); its lines:
                              the place, "unused", the type, "4", "5" and
                              "card_name" (default "CARD"),
  "info_place": "..."         line 1 of the information file, when it must
                              differ from the metadata's place,
  "partial": "P-1\\r\\n"        write partial.txt with this text,
  "lakelist": ["hdr", "..."]  write lakelist.txt with these lines (CR LF),
  "truncate": 40              cut the metadata file to this many bytes,
  "tag_override": [5, 9]      write the header of the field at position 5
                              (0-based) with tag 9 instead of its own
}

Metadata file (32-bit little-endian integers): four words 0; the fields of
tags 1 to 19 in order, each a header word tag * 65536 + length and its bytes
(tag 1 "", tag 5 "x", tags 9 to 19 "" except 10 "ten"); then nine (header,
value) pairs: group id, display type, priority, acres, 0, longitude (double),
latitude (double), 0, 0 (headers 1 to 9).
"""
import json
import os
import struct
import sys


def field(tag, text):
    data = text.encode("latin-1")
    return struct.pack("<I", tag * 65536 + len(data)) + data


def metadata(layer):
    texts = {
        1: "",
        2: layer.get("place", "Lake,County,State"),
        3: layer.get("name", "\0"),
        4: layer.get("type", "2D"),
        5: "x",
        6: layer.get("version") or "",
        7: layer.get("layer_id", "P-0"),
        8: layer.get("group_lake_id", "L-0"),
    }
    for tag in range(9, 20):
        texts[tag] = "ten" if tag == 10 else ""
    out = bytearray(16)
    override = layer.get("tag_override")
    for position, tag in enumerate(range(1, 20)):
        chunk = bytearray(field(tag, texts[tag]))
        if override and override[0] == position:
            struct.pack_into("<I", chunk, 0, override[1] * 65536 + len(texts[tag].encode("latin-1")))
        out += chunk
    values = [
        ("I", layer.get("group_id", 0)),
        ("I", layer.get("display_type", 1)),
        ("i", layer.get("priority", 1)),
        ("I", layer.get("acres", 0)),
        ("I", 0),
        ("d", layer.get("lon", 0.0)),
        ("d", layer.get("lat", 0.0)),
        ("I", 0),
        ("I", 0),
    ]
    for header, (kind, value) in enumerate(values, start=1):
        out += struct.pack("<I", header) + struct.pack("<" + kind, value)
    if "truncate" in layer:
        out = out[: layer["truncate"]]
    return bytes(out)


def setup(prefix, card_name="CARD"):
    name = card_name.encode("latin-1")[:11].ljust(12, b"\0")
    return struct.pack("<ii", 15, 3) + prefix.encode("latin-1")[:2].ljust(4, b"\0") + name


def information(layer):
    place = layer.get("info_place", layer.get("place", "Lake,County,State"))
    lines = [place, "unused", layer.get("type", "2D"), "4", "5", layer.get("card_name", "CARD")]
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_layer(slot, layer):
    scmaster = os.path.join(slot, layer["folder"], "scmaster")
    os.makedirs(scmaster, exist_ok=True)
    prefix = layer.get("prefix", "mp")
    if "partial" in layer:
        write(os.path.join(scmaster, "partial.txt"), layer["partial"].encode("latin-1"))
    write(os.path.join(scmaster, "setup.bin"), setup(prefix))
    write(os.path.join(scmaster, prefix + "mdata.bin"), metadata(layer))
    if layer.get("info", True):
        write(os.path.join(scmaster, prefix + "minfo.txt"), information(layer))
    if "lakelist" in layer:
        text = "".join(line + "\r\n" for line in layer["lakelist"])
        write(os.path.join(scmaster, "lakelist.txt"), text.encode("latin-1"))


def folders(desc_path, slot):
    with open(desc_path, encoding="utf-8") as f:
        desc = json.load(f)
    os.makedirs(slot, exist_ok=True)
    for layer in desc.get("layers", []):
        write_layer(slot, layer)


def seed(parts):
    out = bytearray()
    for part in parts[:3]:
        out += struct.pack("<H", len(part)) + part
    return bytes(out + parts[3])


def seeds(folder):
    os.makedirs(folder, exist_ok=True)
    base = {"place": "Alpha,Polk,MN", "type": "2D", "version": "V15", "layer_id": "P-2D",
            "group_lake_id": "L-1", "priority": 1, "acres": 1200, "lat": 45.0, "lon": -93.0}
    aerial = dict(base, type="AER", version=None, layer_id="P-AER", priority=5, display_type=2)
    cases = {
        "layer": [setup("la"), metadata(base), information(base), b""],
        "aerial": [setup("ae"), metadata(aerial), information(aerial), b""],
        "partial": [setup("la"), metadata(base), information(base), b"P-2D\r\n"],
        "short": [setup("la"), metadata(dict(base, truncate=60)), information(base), b""],
    }
    for name, parts in cases.items():
        write(os.path.join(folder, name), seed(parts))


def main(argv):
    if len(argv) == 4 and argv[1] == "folders":
        folders(argv[2], argv[3])
        return 0
    if len(argv) == 3 and argv[1] == "seeds":
        seeds(argv[2])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
