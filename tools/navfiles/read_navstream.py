#!/usr/bin/env python3
"""Reads navigation exchange records (a PC-link stream, a card record file
"DATA.QWR" or a track file "nnn.QT") with Python's struct, straight from the
format description: no code shared with the unit's writers.

    read_navstream.py FILE...

Prints one line per record, in file order:
  W <index> byte0=.. icon=.. depth=.. date=.. x=.. y=.. name=<hex>      waypoint slot
  G <index> byte0=.. icon=.. date=.. parent=.. first=.. name=<hex>      group header
  B <index> byte0=.. next=.. items=a,b,...                              group body
  R <index> count=.. hide=.. notshared=.. date=.. name=<hex> points=a,b,...
  T <index> count=.. first=.. date=.. pts=x,y,x,y,x,y,x,y name=<hex> entries=x:y:d,...
and at the end "end <reason> <bytes left>": "eof" when the records filled
the file exactly, "zero" at a header of size 0 that is not a track, "short"
when the last record runs past the end (the 0x1A padding of the last XMODEM
block reads as such a record). A record whose size is not its type's (36,
136, 0 for a track) ends the reading with "bad".
"""
import struct
import sys

HEADER = struct.Struct(">BBHHH")
TRACK_BODY = 131072
RING = 21835


def hexname(raw):
    return raw.hex()


def slot_line(index, body):
    byte0 = body[0]
    status = byte0 & 0x3F
    if status == 16:
        b0, icon, _depth, date, parent, _r1, first, _r2 = struct.unpack(">BBHIHHHH", body[:16])
        return "G %d byte0=%d icon=%d date=%d parent=%d first=%d name=%s" % (
            index, b0, icon, date, parent, first, hexname(body[16:28]))
    if status == 17:
        fields = struct.unpack(">BBH12H", body)
        return "B %d byte0=%d next=%d items=%s" % (index, fields[0], fields[2], ",".join(str(v) for v in fields[3:]))
    b0, icon, depth, date, x, y = struct.unpack(">BBHIii", body[:16])
    return "W %d byte0=%d icon=%d depth=%d date=%d x=%d y=%d name=%s" % (
        index, b0, icon, depth, date, x, y, hexname(body[16:28]))


def route_line(index, body):
    word, date = struct.unpack(">II", body[:8])
    count = word & 0x3FFFFFFF
    n = min(count, 50)
    points = struct.unpack(">%dH" % n, body[28:28 + 2 * n]) if n else ()
    return "R %d count=%d hide=%d notshared=%d date=%d name=%s points=%s" % (
        index, count, (word >> 30) & 1, (word >> 31) & 1, date, hexname(body[8:28]), ",".join(str(p) for p in points))


def track_line(index, body):
    count, first, date = struct.unpack(">HHI", body[:8])
    pts = struct.unpack(">8i", body[8:40])
    n = min(count, RING)
    entries = []
    for i in range(n):
        x, y, d = struct.unpack_from(">hhH", body, 60 + 6 * i)
        entries.append("%d:%d:%d" % (x, y, d))
    return "T %d count=%d first=%d date=%d pts=%s name=%s entries=%s" % (
        index, count, first, date, ",".join(str(p) for p in pts), hexname(body[40:60]), ",".join(entries))


def read(data):
    lines = []
    p = 0
    while True:
        if p == len(data):
            lines.append("end eof 0")
            return lines
        if len(data) - p < HEADER.size:
            lines.append("end short %d" % (len(data) - p))
            return lines
        rtype, version, size, index, _reserved = HEADER.unpack_from(data, p)
        if size == 0 and not (rtype == 1 and version == 3):
            lines.append("end zero %d" % (len(data) - p))
            return lines
        length = 8 + TRACK_BODY if size == 0 else size
        if p + length > len(data):
            lines.append("end short %d" % (len(data) - p))
            return lines
        body = data[p + 8:p + length]
        if rtype == 2 and version == 3 and size == 36:
            lines.append(slot_line(index, body))
        elif rtype == 3 and version == 3 and size == 136:
            lines.append(route_line(index, body))
        elif rtype == 1 and version == 3 and size == 0:
            lines.append(track_line(index, body))
        else:
            lines.append("end bad %d" % (len(data) - p))
            return lines
        p += length


def main(paths):
    for path in paths:
        with open(path, "rb") as f:
            for line in read(f.read()):
                print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
