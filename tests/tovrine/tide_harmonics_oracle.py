#!/usr/bin/python3
"""The tide stations' oracle: the harmonic sum of one station of the text
dump `restore_tide_db` makes of an xtide-data file.

    tide_harmonics_oracle.py DUMP LABEL FROM_MS TO_MS STEP_MS

The sum uses the node factors and equilibrium arguments of FROM_MS's year for
the whole period, the phases counted from the start of that year (UTC). The
station's epochs are phase lags on its time meridian (the line after its
name, "-05:00 :America/New_York"): on Greenwich they are the epoch less the
speed times the meridian's hours.
Prints "units metres|knots" and "meridian <hours>" first, then, one a line,
for FROM_MS <= t <= TO_MS:
    level <ms> <value>           every STEP_MS (metres, or knots flood positive)
    high|low <ms> <value>        the level's maxima and minima, to the second
    slack <ms>                   where a current crosses zero, to the second
Exit status 2 when the station is not in the dump.
"""
import calendar
import math
import sys
import time

FEET = 0.3048


def read_dump(path):
    with open(path, encoding="latin-1") as f:
        lines = [l.rstrip("\n") for l in f]
    body = lines
    i = 0

    def next_data():
        nonlocal i
        while body[i].startswith("#") or not body[i].strip():
            i += 1
        i += 1
        return body[i - 1]

    count = int(next_data())
    speeds = []
    for _ in range(count):
        name, speed = next_data().split()
        speeds.append((name, float(speed)))
    first_year = int(next_data())

    def table():
        years = int(next_data())
        rows = []
        for _ in range(count):
            next_data()  # the constituent's name
            values = []
            while len(values) < years:
                values.extend(float(v) for v in next_data().split())
            rows.append(values)
        if next_data().strip() != "*END*":
            raise ValueError("table not ended")
        return rows

    equilibrium = table()
    node = table()
    return speeds, first_year, equilibrium, node, body, i


def meridian_hours(line):
    """The time meridian of a station's zone line ("-05:00 :America/New_York",
    "+00:00 :UTC", "-03:30 ...") in hours, east positive."""
    zone = line.split()[0]
    sign = -1.0 if zone.startswith("-") else 1.0
    hours, minutes = zone.lstrip("+-").split(":")
    return sign * (int(hours) + int(minutes) / 60.0)


def find_station(body, start, label, count):
    """The station's datum, units, meridian and (amplitude, epoch) per constituent."""
    for j in range(start, len(body)):
        if body[j] != label:
            continue
        meridian = meridian_hours(body[j + 1])
        datum, units = body[j + 2].split()
        constants = []
        for k in range(count):
            words = body[j + 3 + k].split()
            constants.append((float(words[1]), float(words[2])))
        return float(datum), units, meridian, constants
    return None


def main():
    dump, label, t0, t1, step = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    speeds, first_year, equilibrium, node, body, after = read_dump(dump)
    found = find_station(body, after, label, len(speeds))
    if found is None:
        sys.exit(2)
    datum, units, meridian, constants = found
    scale = FEET if units == "feet" else 1.0
    year = time.gmtime(t0 / 1000).tm_year
    y = year - first_year
    year_start = calendar.timegm((year, 1, 1, 0, 0, 0)) * 1000
    terms = []
    for c, (amplitude, epoch) in enumerate(constants):
        if amplitude == 0:
            continue
        speed = speeds[c][1]
        terms.append((math.radians(speed), amplitude * node[c][y] * scale,
                      math.radians(equilibrium[c][y] - (epoch - speed * meridian))))

    def level(t):
        h = (t - year_start) / 3600000.0
        return datum * scale + sum(a * math.cos(w * h + p) for w, a, p in terms)

    def slope(t):
        h = (t - year_start) / 3600000.0
        return -sum(a * w * math.sin(w * h + p) for w, a, p in terms)

    def refine(f, lo, hi):
        """The root of f between lo and hi (a change of sign), to the second."""
        flo = f(lo)
        while hi - lo > 1000:
            mid = (lo + hi) // 2
            fm = f(mid)
            if (fm < 0) == (flo < 0):
                lo, flo = mid, fm
            else:
                hi = mid
        return (lo + hi) // 2

    out = ["units " + ("knots" if units == "knots" else "metres"), "meridian %.4f" % meridian]
    t = t0
    while t <= t1:
        out.append("level %d %.6f" % (t, level(t)))
        t += step
    grid = 360000
    prev_t, prev_s, prev_l = t0, slope(t0), level(t0)
    t = t0 + grid
    while t <= t1:
        s, l = slope(t), level(t)
        if (s < 0) != (prev_s < 0):
            at = refine(slope, prev_t, t)
            out.append("%s %d %.6f" % ("high" if prev_s > 0 else "low", at, level(at)))
        if units == "knots" and (l < 0) != (prev_l < 0):
            out.append("slack %d" % refine(level, prev_t, t))
        prev_t, prev_s, prev_l = t, s, l
        t += grid
    print("\n".join(out))


if __name__ == "__main__":
    main()
