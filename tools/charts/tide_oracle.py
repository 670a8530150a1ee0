#!/usr/bin/python3
"""Recomputes, from a port section's station constituents (README.md, "Port
section extras"), what the kit's tide and current calls must answer: the
value of a station over a local day and the day's turns. Tests run it at test
time and hold the kit against it. It reads the file with a parser of its own
and takes local days from Python's datetime.

  tide_oracle.py FILE SITE DATE OFFSET series
      97 lines "UTC value": the station every 15 minutes of the local day
      DATE (YYYYMMDD) at OFFSET seconds from UTC, and its end
  tide_oracle.py FILE SITE DATE OFFSET turns
      one line a turn within that day, in time order: "kind MINUTE value",
      kind H (high water) or L (low) for a tide station; F (strongest flood),
      E (strongest ebb), SF (slack before flood) or SE (slack before ebb) for
      a current station; MINUTE the local minute of the day to the nearest

FILE is a chart (its header's port section) or a ".BP2" companion. Values are
metres, or knots with the flood positive.
"""
import datetime
import math
import struct
import sys


def section_at(data):
    if data[:4] == b"TVKC":
        return struct.unpack_from("<I", data, 28)[0]
    return 0


def station(data, site):
    base = section_at(data)
    magic, version, n_sites, _languages, _reserved, extras_size = struct.unpack_from("<4sHHHHI", data, base)
    assert magic == b"TVKP" and version == 1 and 0 <= site < n_sites and extras_size > 0
    kind = data[base + 16 + 40 * site + 10]
    extras = base + 16 + 40 * n_sites
    assert data[extras:extras + 4] == b"TVKX"
    at = struct.unpack_from("<I", data, extras + 12 + 4 * site)[0]
    assert at != 0, "site without details"
    while True:
        item, _, length = struct.unpack_from("<BBH", data, extras + at)
        assert item != 0, "site without a station"
        payload = data[extras + at + 4:extras + at + 4 + length]
        if item in (5, 6):
            base_value = struct.unpack_from("<d", payload, 0)[0]
            count = struct.unpack_from("<H", payload, 8 if item == 5 else 12)[0]
            constituents = [struct.unpack_from("<ddd", payload, 16 + 24 * i) for i in range(count)]
            assert (item == 5 and kind == 5) or (item == 6 and kind == 6)
            return item == 5, base_value, constituents
        at += 4 + length


def value(base, constituents, t):
    return base + sum(a * math.cos(math.radians(s * t / 3600.0 - p)) for a, s, p in constituents)


def local_midnight(date, offset):
    """UTC seconds of 00:00 of the local date at the offset."""
    zone = datetime.timezone(datetime.timedelta(seconds=offset))
    day = datetime.datetime(date // 10000, date // 100 % 100, date % 100, tzinfo=zone)
    return int(day.timestamp())


def turns(tide, base, constituents, t0):
    f = lambda t: value(base, constituents, t)  # noqa: E731
    step = 10.0
    ts = [t0 + step * k for k in range(-1, 8642)]
    vs = [f(t) for t in ts]
    found = []
    for k in range(1, len(ts) - 1):
        # Extremes: a sample above (below) both neighbours, refined by a
        # ternary search between them.
        if (vs[k] > vs[k - 1] and vs[k] >= vs[k + 1]) or (vs[k] < vs[k - 1] and vs[k] <= vs[k + 1]):
            high = vs[k] > vs[k - 1]
            a, b = ts[k - 1], ts[k + 1]
            for _ in range(100):
                m1, m2 = a + (b - a) / 3, b - (b - a) / 3
                if (f(m1) < f(m2)) == high:
                    a = m1
                else:
                    b = m2
            t = (a + b) / 2
            if tide:
                found.append((t, "H" if high else "L", f(t)))
            elif high and f(t) > 0:
                found.append((t, "F", f(t)))
            elif not high and f(t) < 0:
                found.append((t, "E", -f(t)))
        # Slacks: the stream through zero, by bisection.
        if not tide and ((vs[k] < 0 <= vs[k + 1]) or (vs[k] > 0 >= vs[k + 1])):
            up = vs[k] < 0
            a, b = ts[k], ts[k + 1]
            for _ in range(100):
                m = (a + b) / 2
                if (f(m) < 0) == up:
                    a = m
                else:
                    b = m
            found.append((b, "SF" if up else "SE", 0.0))
    day = [(t, kind, v) for t, kind, v in found if t0 <= t < t0 + 86400]
    return sorted(day)


def main(argv):
    path, site, date, offset, what = argv[1], int(argv[2]), int(argv[3]), int(argv[4]), argv[5]
    with open(path, "rb") as f:
        data = f.read()
    tide, base, constituents = station(data, site)
    t0 = local_midnight(date, offset)
    if what == "series":
        for k in range(97):
            t = t0 + 900 * k
            print("%d %.9f" % (t, value(base, constituents, t)))
    else:
        for t, kind, v in turns(tide, base, constituents, t0):
            print("%s %d %.9f" % (kind, min(round((t - t0) / 60.0), 1439), v))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
