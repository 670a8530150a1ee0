#!/usr/bin/env python3
"""Writes the NMEA 0183 sentences of a receiver moving along a track.

One epoch a second: RMC, GGA, GSA, the GSV sentences and HDT, each with its
checksum filled and ended by CR LF, an empty line between epochs (the line is
not part of the data; readers split the epochs there). The boat starts at
--lat/--lon (degrees), runs at --knots on --course (degrees true), turning
--turn degrees every epoch, at --alt metres above mean sea level.

Written from the NMEA 0183 sentence layouts; shares no code with the unit.
"""
import argparse
import datetime
import math
import sys


def checksum(body):
    s = 0
    for c in body.encode("ascii"):
        s ^= c
    return "$%s*%02X\r\n" % (body, s)


def angle_fields(value, degree_digits, positive, negative):
    hemisphere = positive if value >= 0 else negative
    value = abs(value)
    ten_thousandths = int(round(value * 60 * 10000))  # minutes to four decimals
    degrees, rest = divmod(ten_thousandths, 60 * 10000)
    minutes = rest / 10000.0
    return "%0*d%07.4f" % (degree_digits, degrees, minutes), hemisphere


def epoch(when, lat, lon, knots, course, alt, sats):
    hms = when.strftime("%H%M%S") + ".00"
    dmy = when.strftime("%d%m%y")
    la, ns = angle_fields(lat, 2, "N", "S")
    lo, ew = angle_fields(lon, 3, "E", "W")
    out = [
        checksum("GPRMC,%s,A,%s,%s,%s,%s,%.2f,%.2f,%s,,,A" % (hms, la, ns, lo, ew, knots, course, dmy)),
        checksum("GPGGA,%s,%s,%s,%s,%s,1,%02d,0.9,%.1f,M,-17.0,M,,"
                 % (hms, la, ns, lo, ew, len(sats), alt)),
    ]
    ids = [("%02d" % s[0]) for s in sats[:12]] + [""] * (12 - min(12, len(sats)))
    out.append(checksum("GPGSA,A,3,%s,1.6,0.9,1.3" % ",".join(ids)))
    total = (len(sats) + 3) // 4
    for n in range(total):
        blocks = ["%02d,%02d,%03d,%02d" % s for s in sats[n * 4:n * 4 + 4]]
        out.append(checksum("GPGSV,%d,%d,%02d,%s" % (total, n + 1, len(sats), ",".join(blocks))))
    out.append(checksum("GPHDT,%.1f,T" % course))
    return "".join(out)


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--lat", type=float, default=49.2741666)
    p.add_argument("--lon", type=float, default=-123.1853333)
    p.add_argument("--knots", type=float, default=6.0)
    p.add_argument("--course", type=float, default=84.4)
    p.add_argument("--turn", type=float, default=0.0)
    p.add_argument("--alt", type=float, default=12.5)
    p.add_argument("--epochs", type=int, default=20)
    p.add_argument("--start", default="2025-06-15T12:00:00")
    a = p.parse_args(argv)
    when = datetime.datetime.strptime(a.start, "%Y-%m-%dT%H:%M:%S")
    sats = [(4, 40, 83, 46), (5, 17, 308, 41), (9, 7, 344, 39), (12, 22, 228, 45), (17, 55, 10, 44),
            (24, 31, 150, 38)]
    lat, lon, course = a.lat, a.lon, a.course % 360.0
    for _ in range(a.epochs):
        sys.stdout.write(epoch(when, lat, lon, a.knots, course, a.alt, sats))
        sys.stdout.write("\n")
        # One second along the course on the sphere of the nautical mile.
        miles = a.knots / 3600.0
        lat += miles * math.cos(math.radians(course)) / 60.0
        lon += miles * math.sin(math.radians(course)) / 60.0 / math.cos(math.radians(lat))
        course = (course + a.turn) % 360.0
        when += datetime.timedelta(seconds=1)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
