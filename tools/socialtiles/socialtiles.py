#!/usr/bin/python3
"""Writer of shared-tile test data: tile files and the zip packages that
bring them to a card.

A tile file is little-endian: the version word (20), a header word, then the
payload enciphered with AES-256 in CBC mode without padding. The payload,
deciphered: four marker bytes, twelve bytes unused, the number of point
records N (u32), the depth scale (f32), then N records of three 16-bit
fields: u (northward fraction of the tile, 0 south edge, 65535 north edge),
v (eastward fraction, 0 west, 65535 east) and the depth code (signed; depth
= scale * code). The payload is filled with zeros to whole 16-byte blocks.

The enciphering is done by "openssl enc" with the unit's key and initial
value: the ASCII texts "Torvex shared-tile depth key v20" and
"Torvex tile IV20".

Usage:
  socialtiles.py tile DESC.json OUT      one tile file from a JSON description:
      {"version": 20, "header": 0, "marker": [1, 2, 3, 4], "scale": 0.5,
       "count": N (default: the number of records), "records": [[u, v, c], ...],
       "cut": bytes of the enciphered payload to keep (default: all)}
  socialtiles.py package DESC.json OUT   a zip package from a JSON description:
      {"entries": [{"name": "...", "file": "path"} | {"name": "...", "text": "..."}
                   | {"name": "...", "symlink": "target"}]}
"""

import json
import struct
import subprocess
import sys
import zipfile

KEY = b"Torvex shared-tile depth key v20"
IV = b"Torvex tile IV20"
assert len(KEY) == 32 and len(IV) == 16


def encipher(plain):
    """AES-256-CBC of whole blocks by the openssl command."""
    assert len(plain) % 16 == 0
    result = subprocess.run(
        ["openssl", "enc", "-aes-256-cbc", "-nopad", "-K", KEY.hex(), "-iv", IV.hex()],
        input=plain,
        capture_output=True,
        check=True,
    )
    return result.stdout


def tile_bytes(desc):
    records = desc.get("records", [])
    payload = bytes(desc.get("marker", [0, 0, 0, 0]))
    payload += bytes(12)
    payload += struct.pack("<If", desc.get("count", len(records)), desc.get("scale", 1.0))
    for u, v, c in records:
        payload += struct.pack("<HHh", u, v, c)
    payload += bytes(-len(payload) % 16)
    cipher = encipher(payload)
    if "cut" in desc:
        cipher = cipher[: desc["cut"]]
    return struct.pack("<ii", desc.get("version", 20), desc.get("header", 0)) + cipher


def write_package(desc, out):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for entry in desc["entries"]:
            name = entry["name"]
            if "symlink" in entry:
                info = zipfile.ZipInfo(name)
                info.create_system = 3
                info.external_attr = (0o120777 << 16)
                z.writestr(info, entry["symlink"])
            elif "file" in entry:
                with open(entry["file"], "rb") as f:
                    z.writestr(zipfile.ZipInfo(name), f.read())
            else:
                z.writestr(zipfile.ZipInfo(name), entry.get("text", "").encode())


def main(argv):
    if len(argv) == 4 and argv[1] == "tile":
        with open(argv[2]) as f:
            desc = json.load(f)
        with open(argv[3], "wb") as f:
            f.write(tile_bytes(desc))
        return 0
    if len(argv) == 4 and argv[1] == "package":
        with open(argv[2]) as f:
            desc = json.load(f)
        write_package(desc, argv[3])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
