#!/usr/bin/env python3
"""Writes navigation files for the tests: item files of the internal flash,
current-track journals and exchange records of every version, straight from
the format descriptions with Python's struct (no code shared with the unit's
readers).

    make_navfiles.py LIST.json

LIST is a list of files, each an object with "path" and "kind":
  item     FILE header (<IBBH: 147984 or "magic", type, version, index) then
           the record in little-endian ("record"), or "raw" hex bytes;
           "cut" keeps only that many bytes of the file.
  record   an exchange record: big-endian header (>BBHHH) and body.
  journal  base record <iiH then steps <hhH; "raw" hex appended at the end.
  stream   the exchange records of "records" (each as a "record" entry)
           one after the other, as the PC link carries them.
Records are objects with "type": waypoint, route, route_v1, track, track_v2,
track_v1 (fields as named below; missing fields are 0).
"""
import json
import struct
import sys

RING = 21835


def name_bytes(text, size):
    raw = bytes.fromhex(text[4:]) if isinstance(text, str) and text.startswith("hex:") else (text or "").encode("latin-1")
    return raw[:size].ljust(size, b"\0")


def waypoint(r, e):
    status = r.get("status", 1)
    if status == 16:  # group header
        return struct.pack(e + "BBHIHHHH", r.get("byte0", status), r.get("icon", 0), r.get("depth", 0),
                           r.get("date", 0), r.get("parent", 0), 0, r.get("first_body", 0), 0) + name_bytes(r.get("name"), 12)
    if status == 17:  # group body
        items = (r.get("items", []) + [0xFFFF] * 12)[:12]
        return struct.pack(e + "BBH12H", r.get("byte0", status), r.get("icon", 0), r.get("next", 0), *items)
    return struct.pack(e + "BBHIii", r.get("byte0", status), r.get("icon", 0), r.get("depth", 0), r.get("date", 0),
                       r.get("x", 0), r.get("y", 0)) + name_bytes(r.get("name"), 12)


def count_word(r):
    return r.get("count", 0) | (r.get("hide", 0) << 30) | (r.get("not_shared", 0) << 31)


def route(r, e):
    points = r.get("points", [])
    count = r.get("count", len(points))
    slots = [points[i] if i < len(points) else r.get("fill", 0) for i in range(50)]
    # Entries beyond the count stay in host order, as the unit leaves them.
    body = struct.pack(e + "II", count_word(dict(r, count=count)), r.get("date", 0)) + name_bytes(r.get("name"), 20)
    for i, p in enumerate(slots):
        body += struct.pack((e if i < min(count, 50) else "<") + "H", p)
    return body


def route_v1(r, e):
    points = r.get("points", [])
    count = r.get("count", len(points))
    slots = [points[i] if i < len(points) else r.get("fill", 0) for i in range(20)]
    body = struct.pack(e + "II", count_word(dict(r, count=count)), r.get("date", 0))
    for i, p in enumerate(slots):
        body += struct.pack((e if i < min(count, 20) else "<") + "H", p)
    return body + name_bytes(r.get("name"), 20)


def points(r, names):
    out = []
    for n in names:
        p = r.get(n, [0, 0])
        out += [p[0], p[1]]
    return out


def track(r, e):
    head = struct.pack(e + "HHI8i", r.get("count", 0), r.get("first", 0), r.get("date", 0),
                       *points(r, ["first_pt", "last_pt", "lower_left", "upper_right"])) + name_bytes(r.get("name"), 20)
    ring = [(0, 0, 0)] * RING
    for index, x, y, d in r.get("entries", []):
        ring[index] = (x, y, d)
    n = min(r.get("count", 0), RING)
    body = b"".join(struct.pack((e if i < n else "<") + "hhH", *ring[i]) for i in range(RING))
    return head + body + b"\0\0"


def track_old(r, e, pairs):
    head = struct.pack(e + "HHI4i", r.get("count", 0), r.get("first", 0), r.get("date", 0),
                       *points(r, ["first_pt", "last_pt"]))
    ring = [(0, 0)] * pairs
    for index, x, y in r.get("entries", []):
        ring[index] = (x, y)
    n = min(r.get("count", 0), pairs)
    body = b"".join(struct.pack((e if i < n else "<") + "hh", *ring[i]) for i in range(pairs))
    return head + body + name_bytes(r.get("name"), 20)


BODIES = {
    "waypoint": waypoint,
    "route": route,
    "route_v1": route_v1,
    "track": track,
    "track_v2": lambda r, e: track_old(r, e, 1999),
    "track_v1": lambda r, e: track_old(r, e, 699),
}
TYPE = {"waypoint": 2, "route": 3, "route_v1": 3, "track": 1, "track_v2": 1, "track_v1": 1}


def body_of(entry, e):
    if "raw" in entry:
        return bytes.fromhex(entry["raw"])
    r = entry["record"]
    return BODIES[r["type"]](r, e)


def item(entry):
    body = body_of(entry, "<")
    kind = entry.get("record", {}).get("type", "waypoint")
    header = struct.pack("<IBBH", entry.get("magic", 147984), entry.get("file_type", TYPE.get(kind, 0)),
                         entry.get("version", 3), entry.get("index", 0))
    return header + body


def record(entry):
    body = body_of(entry, ">")
    kind = entry.get("record", {}).get("type", "waypoint")
    size = entry.get("size", 0 if TYPE.get(kind) == 1 else 8 + len(body))
    header = struct.pack(">BBHHH", entry.get("record_type", TYPE.get(kind, 0)), entry.get("version", 3), size,
                         entry.get("index", 0), 0)
    return header + body


def stream(entry):
    return b"".join(record(r) for r in entry["records"])


def journal(entry):
    out = struct.pack("<iiH", *entry["base"])
    for s in entry.get("steps", []):
        out += struct.pack("<hhH", *s)
    return out + bytes.fromhex(entry.get("raw", ""))


def main():
    with open(sys.argv[1]) as f:
        files = json.load(f)
    for entry in files:
        data = {"item": item, "record": record, "journal": journal, "stream": stream}[entry["kind"]](entry)
        if "cut" in entry:
            data = data[:entry["cut"]]
        with open(entry["path"], "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
