#!/usr/bin/python3
"""The sky's oracle for the almanac and the tide writer's sun and moon:
PyEphem (Debian's python3-ephem), asked at test time.

Reads requests from standard input, one a line, and answers each with one
or more lines and then "end":

    day LAT LON Y M D
        The sun's rise and set of the local day (the rise before and the set
        after the local noon, 12:00 less the longitude's hours, UTC) and the
        next local day's rise: "rise MS", "set MS", "next MS", or "up" /
        "down" in place of one the sun does not make (above or below the
        horizon all day).
    events sun|moon LAT LON FROM_MS TO_MS
        Every rise and set in [FROM_MS, TO_MS) (PyEphem's own for the sun;
        for the moon its height walked in five-minute steps, as PyEphem's
        search can loop near the pole): "rise MS", "set MS"; then for each
        UTC day of the period without either, "up MS" or "down MS" at its
        noon: whether the body is above the horizon then.
    phases FROM_MS TO_MS
        The true principal phases in [FROM_MS, TO_MS), in order: "new MS",
        "first MS", "full MS", "last MS".

Times are milliseconds since 1970 (UTC). Rise and set are the standard ones:
the upper limb on the horizon, 34 minutes of refraction, no pressure model.
"""
import calendar
import math
import sys

import ephem

UNIX_EPOCH = ephem.Date("1970/1/1 00:00:00")
DAY_MS = 86400000
# The walk of a body's height: no rise and set are closer together than this
# at the stations asked.
STEP = 5 * 60000


def to_ms(d):
    return int(round((float(d) - float(UNIX_EPOCH)) * DAY_MS))


def to_date(ms):
    return ephem.Date(float(UNIX_EPOCH) + ms / DAY_MS)


def observer(lat, lon):
    o = ephem.Observer()
    o.lat = str(lat)
    o.lon = str(lon)
    o.elevation = 0
    o.pressure = 0
    o.horizon = "-0:34"
    return o


def body_of(name):
    return ephem.Sun() if name == "sun" else ephem.Moon()


def day(lat, lon, y, m, d):
    o = observer(lat, lon)
    sun = ephem.Sun()
    noon = calendar.timegm((y, m, d, 12, 0, 0)) * 1000 - int(lon / 15.0 * 3600000)
    out = []
    for kind, at, ask in (("rise", noon, o.previous_rising), ("set", noon, o.next_setting),
                          ("next", noon + DAY_MS, o.previous_rising)):
        o.date = to_date(at)
        try:
            out.append("%s %d" % (kind, to_ms(ask(sun))))
        except ephem.AlwaysUpError:
            out.append("up")
        except ephem.NeverUpError:
            out.append("down")
    return out


def above(o, body, ms):
    """Whether the body's upper limb is above the standard horizon (34
    minutes of refraction) at ms."""
    o.date = to_date(ms)
    body.compute(o)
    return float(body.alt) + float(body.radius) > -math.radians(34.0 / 60.0)


def sun_events(o, t0, t1):
    """PyEphem's own rises and sets, asked after each UTC midnight and noon
    (asked after midnight alone, a set just before the next midnight would
    be missed), each kept once."""
    sun = ephem.Sun()
    found = []
    t = t0 - t0 % DAY_MS
    while t < t1:
        for kind, ask in (("rise", o.next_rising), ("set", o.next_setting)):
            o.date = to_date(t)
            try:
                at = to_ms(ask(sun))
            except (ephem.AlwaysUpError, ephem.NeverUpError):
                continue
            if t0 <= at < t1:
                found.append((at, kind))
        t += DAY_MS // 2
    found.sort()
    kept = []
    for at, kind in found:
        if any(k == kind and at - a < 60000 for a, k in kept[-2:]):
            continue
        kept.append((at, kind))
    return kept


def events(name, lat, lon, t0, t1):
    o = observer(lat, lon)
    body = body_of(name)
    if name == "sun":
        found = sun_events(o, t0, t1)
        return labelled(o, body, found, t0, t1)
    # PyEphem's next_rising can loop for the moon near the pole: its height
    # is walked instead, every STEP, each change halved to the second.
    found = []
    was = above(o, body, t0)
    t = t0
    while t < t1:
        end = min(t1, t + STEP)
        now = above(o, body, end)
        if now != was:
            lo, hi = t, end
            while hi - lo > 1000:
                mid = (lo + hi) // 2
                if above(o, body, mid) == was:
                    lo = mid
                else:
                    hi = mid
            found.append((hi, "rise" if now else "set"))
            was = now
        t = end
    return labelled(o, body, found, t0, t1)


def labelled(o, body, found, t0, t1):
    """The events, then the up or down noon of each day without one."""
    out = ["%s %d" % (k, at) for at, k in found]
    days = {at // DAY_MS for at, _ in found}
    t = t0 - t0 % DAY_MS
    while t < t1:
        noon = t + DAY_MS // 2
        if t // DAY_MS not in days and t0 <= noon < t1:
            out.append("%s %d" % ("up" if above(o, body, noon) else "down", noon))
        t += DAY_MS
    return out


def phases(t0, t1):
    asks = {"new": ephem.next_new_moon, "first": ephem.next_first_quarter_moon,
            "full": ephem.next_full_moon, "last": ephem.next_last_quarter_moon}
    found = []
    for kind, ask in asks.items():
        at = to_date(t0)
        while True:
            at = ask(at)
            ms = to_ms(at)
            if ms >= t1:
                break
            found.append((ms, kind))
            at = ephem.Date(at + 1)
    found.sort()
    return ["%s %d" % (k, ms) for ms, k in found]


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "day":
            out = day(float(words[1]), float(words[2]), int(words[3]), int(words[4]), int(words[5]))
        elif words[0] == "events":
            out = events(words[1], float(words[2]), float(words[3]), int(words[4]), int(words[5]))
        elif words[0] == "phases":
            out = phases(int(words[1]), int(words[2]))
        else:
            out = ["error unknown request " + words[0]]
        print("\n".join(out + ["end"]), flush=True)


if __name__ == "__main__":
    main()
