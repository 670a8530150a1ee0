#!/usr/bin/env python3
"""A brute-force fishing-spot search, for the tests: the cells a search marks.

Written from the cell file's format and the searches' rules alone (it shares
nothing with the unit's engine), and slow on purpose: it walks every grid
position and asks, at each, whether the next record belongs there.

    search_oracle.py CELLFILE WIDTH HEIGHT QUERY.json

QUERY: {"species": [[min depth, max depth, min plan, max plan, min profile,
max profile, min slope, max slope, proximity type, max class, min region,
max region], ...]} or {"advanced": {criterion: value, ...}} (the advanced
record's field names; missing ones are 0).

Prints the number of marked cells, then one line "column position" per marked
cell (position counted from the southern edge, file row r at height - 1 - r),
in ascending order. Cells outside the 8192 x 10240 result bitmap are not
marked.
"""
import json
import struct
import sys

COLUMNS, POSITIONS = 8192, 10240
NIBBLES = ["plan", "prof", "aspect", "slope", "dropoffDist", "shorelineDist", "boatrampDist", "vegetationDist",
           "shallowDist", "deepDist", "pointsDist", "insidebendsDist", "ledgesDist", "sharpslopeDist",
           "inletsDist", "covesDist", "mainlakeDist", "region"]
SUN = ["springMorning", "springMidday", "springAfternoon", "summerMorning", "summerMidday", "summerAfternoon",
       "autumnMorning", "autumnMidday", "autumnAfternoon"]
# Proximity type -> the distance field it reads.
PROXIMITY = ["shorelineDist", "boatrampDist", "vegetationDist", "shallowDist", "deepDist", "dropoffDist",
             "pointsDist", "insidebendsDist", "ledgesDist", "inletsDist", "covesDist", "mainlakeDist",
             "sharpslopeDist"]


def decode(record):
    delta, depth = struct.unpack_from("<HH", record, 0)
    cell = {"delta": delta, "depth": depth}
    for i, name in enumerate(NIBBLES):
        byte = record[4 + i // 2]
        cell[name] = (byte >> 4) if i % 2 else (byte & 0xF)
    bits = record[13] | (record[14] << 8) | (record[15] << 16)
    for i, name in enumerate(SUN):
        cell[name] = (bits >> (2 * i)) & 3
    return cell


class Records:
    def __init__(self, data):
        self.data, self.offset = data, 0

    def next(self):
        """(distance, cell) of the next cell, or None."""
        record = self._read()
        if record is None:
            return None
        distance = struct.unpack_from("<H", record, 0)[0]
        if distance == 0xFFFF:
            distance = struct.unpack_from("<I", record, 2)[0]
            record = self._read()
            if record is None:
                return None
        return distance, decode(record)

    def _read(self):
        if len(self.data) - self.offset < 16:
            return None
        record = self.data[self.offset:self.offset + 16]
        self.offset += 16
        return record


def species_test(conditions):
    def test(c):
        for k in conditions:
            kind = k[8]
            if 0 <= kind <= 12 and c[PROXIMITY[kind]] > k[9]:
                continue
            if (k[0] <= c["depth"] <= k[1] and k[2] <= c["plan"] <= k[3] and k[4] <= c["prof"] <= k[5]
                    and k[6] <= c["slope"] <= k[7] and k[10] <= c["region"] <= k[11]):
                return True
        return False
    return test


def advanced_test(a):
    g = lambda name: a.get(name, 0)
    aspect = {0}
    chosen = {i for i, n in enumerate(["bNorth", "bNortheast", "bEast", "bSoutheast", "bSouth", "bSouthwest",
                                       "bWest", "bNorthwest"], 1) if g(n)}
    aspect |= chosen if chosen else set(range(1, 10))
    slope = {i for i, n in enumerate(["bFlat", "bGradual", "bModerate", "bSharp", "bVerySharp"], 1) if g(n)}
    if not slope:
        slope = set(range(0, 10))
    d = g("s32ProximityDistance")
    if g("s32ProximityEnum") == 1:
        proximity = {cls for cls, limit in [(1, 25), (2, 50), (3, 100), (4, 250), (5, 500)] if d >= limit}
    elif g("s32ProximityEnum") == 2:
        proximity = {9} | {cls for cls, limit in [(2, 25), (3, 50), (4, 100), (5, 250), (6, 500)] if d <= limit}
    else:
        proximity = {1, 2, 3, 4, 5, 6, 9}
    if g("bEntireLake"):
        region = set(range(0, 10))
    else:
        region = {i for i, n in [(1, "bMainLakeChannel"), (2, "bInlets"), (3, "bCovesBaysWithInlets"),
                                 (4, "bCovesBaysSideChannel")] if g(n)}
    structures = ["bPointsHumps", "bInsideBends", "bBasesOfDropoffs", "bLedgesLips"]
    plan, prof = set(), set()
    if g("bPointsHumps"):
        plan |= {2, 3}
    if g("bInsideBends"):
        plan |= {4, 5}
    if g("bBasesOfDropoffs"):
        prof |= {2, 3}
    if g("bLedgesLips"):
        prof |= {4, 5}
    if not any(g(n) for n in structures):
        plan, prof = set(range(10)), set(range(10))

    def depth_ok(c):
        kind, lower, higher, depth = g("s32DepthEnum"), g("s32DepthLower"), g("s32DepthHigher"), c["depth"]
        return {1: depth < lower, 2: depth > lower, 3: lower <= depth <= higher}.get(kind, True)

    def sun_ok(c):
        season, time, exposure = g("s32Season"), g("s32TimeOfDay"), g("s32SunExposure")
        if season == 0:
            return True
        if c["depth"] > 20:
            return exposure == 1
        if season not in (1, 2, 3):
            return True
        if time not in (1, 2, 3):
            return False
        if time == 1 and c["depth"] < 2:
            return False
        name = ["spring", "summer", "autumn"][season - 1] + ["Morning", "Midday", "Afternoon"][time - 1]
        return c[name] == exposure

    def proximity_ok(c):
        kind = g("s32ProximitySearchType")
        return not (0 <= kind <= 12) or c[PROXIMITY[kind]] in proximity

    def structure_ok(c):
        if not g("bSpotsOnSpots"):
            return c["plan"] in plan or c["prof"] in prof
        if ((g("bPointsHumps") or g("bInsideBends")) and c["plan"] in plan
                and (c["plan"] in (3, 5) or 2 <= c["prof"] <= 5)):
            return True
        return bool((g("bLedgesLips") or g("bBasesOfDropoffs")) and c["prof"] in prof
                    and (c["prof"] in (3, 5) or 2 <= c["plan"] <= 5))

    def test(c):
        return (depth_ok(c) and c["aspect"] in aspect and c["slope"] in slope and sun_ok(c) and proximity_ok(c)
                and c["region"] in region and structure_ok(c))
    return test


def search(data, width, height, test):
    marked = set()
    records = Records(data)
    current = records.next()
    if current is None:
        return marked
    previous = (0, 0)
    for row in range(height):
        for column in range(width):
            distance, cell = current
            if (column - previous[1]) + width * (row - previous[0]) < distance:
                continue
            if test(cell):
                y = height - 1 - row
                if column < COLUMNS and 0 <= y < POSITIONS:
                    marked.add((column, y))
            current = records.next()
            if current is None:
                return marked
            previous = (row, column)
    return marked


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        data = f.read()
    with open(argv[4], encoding="utf-8") as f:
        query = json.load(f)
    test = species_test(query["species"]) if "species" in query else advanced_test(query["advanced"])
    marked = search(data, int(argv[2]), int(argv[3]), test)
    out = [str(len(marked))] + ["%d %d" % cell for cell in sorted(marked)]
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
