#!/usr/bin/python3
"""Writes a pilot book of test pages for a chart card (the page format is in
README.md, "Pilot-book pages"): vendor/charts/pb/index.pbp, the numbered
pages 1.pbp ... N.pbp, and a folder of port pages with its own index.

usage: make_pilot_book.py CARD_FOLDER [--pages N]
"""
import argparse
import os
import struct

TEXT, LINK, ANCHOR = 1, 2, 3


def record(kind, payload):
    if len(payload) > 2048:
        raise ValueError("payload over 2048 bytes")
    return bytes([kind]) + struct.pack("<H", len(payload)) + payload


def text(font, s):
    return record(TEXT, bytes([font]) + s.encode("ascii"))


def link(font, target, s):
    t = target.encode("ascii")
    return record(LINK, bytes([font]) + struct.pack("<H", len(t)) + t + s.encode("ascii"))


def anchor(name):
    return record(ANCHOR, name.encode("ascii"))


def page(records):
    return b"PBP1" + struct.pack("<I", len(records)) + b"".join(records)


def harbour_page(n, pages):
    body = [text(4, "Harbour %d" % n),
            text(2, "Approach from the south keeping the red buoys to port. "
                    "Depths of 4 m in the channel; the bar breaks in strong onshore winds."),
            anchor("Fuel"),
            text(3, "Fuel and water"),
            text(2, "Fuel berth on the east quay, open 08:00 to 18:00. Water on every pontoon.")]
    for i in range(1, 13):
        body.append(text(1, "Note %d: leading lights 045 deg, keep within the white sector." % i))
    if n < pages:
        body.append(link(2, "./%d.pbp" % (n + 1), "Next harbour: %d" % (n + 1)))
    body.append(link(2, "../pb/index.pbp", "Back to the index"))
    return page(body)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("card")
    ap.add_argument("--pages", type=int, default=3)
    args = ap.parse_args(argv)
    pb = os.path.join(args.card, "vendor", "charts", "pb")
    index = [text(5, "Pilot Book"), text(2, "Harbours of the test coast.")]
    for n in range(1, args.pages + 1):
        index.append(link(2, "./%d.pbp" % n, "Harbour %d" % n))
    index.append(link(2, "./ports/index.pbp", "Ports"))
    write(os.path.join(pb, "index.pbp"), page(index))
    for n in range(1, args.pages + 1):
        write(os.path.join(pb, "%d.pbp" % n), harbour_page(n, args.pages))
    write(os.path.join(pb, "ports", "index.pbp"),
          page([text(4, "Ports"), link(2, "../1.pbp", "Harbour 1"), link(2, "../index.pbp", "Pilot book")]))


if __name__ == "__main__":
    main()
