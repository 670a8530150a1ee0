#!/usr/bin/env python3
"""Writes the label-spacing tables of the GPS diagnostic view.

The sky plot's satellite labels sit on a ring; a label at angle a may have
its anticlockwise neighbour no later than LOWER[a] and its clockwise
neighbour no earlier than UPPER[a]. The gaps between a label and those
limits are known at every fifth degree of the first quadrant (ROWS below).
The degrees between two rows take the straight line between the rows'
gaps, rounded half up. The other quadrants follow from the symmetries of
the label box: the gaps repeat every 180 degrees, and the lower gap at a
equals the upper gap at 180 - a (and so at 360 - a).

Usage: gen_label_limits.py OUTPUT.h
"""
import os
import sys

# a: (lower gap, upper gap)
ROWS = {
    0: (33, 33), 5: (32, 32), 10: (32, 28), 15: (31, 25), 20: (32, 23),
    25: (32, 20), 30: (33, 19), 35: (33, 17), 40: (24, 16), 45: (19, 15),
    50: (17, 14), 55: (16, 13), 60: (15, 13), 65: (14, 12), 70: (13, 12),
    75: (13, 11), 80: (12, 12), 85: (12, 11), 90: (12, 12),
}


def first_quadrant():
    lower, upper = [0] * 91, [0] * 91
    for a in range(91):
        lo = a - a % 5
        if a % 5 == 0:
            lower[a], upper[a] = ROWS[a]
            continue
        hi = lo + 5
        t = a - lo
        for k, out in ((0, lower), (1, upper)):
            x0, x1 = ROWS[lo][k], ROWS[hi][k]
            # rounded half up, in integers: x0 + (x1 - x0) * t / 5
            out[a] = (2 * (x0 * 5 + (x1 - x0) * t) + 5) // 10
    return lower, upper


def gaps():
    ql, qu = first_quadrant()
    lower, upper = [0] * 360, [0] * 360
    for a in range(360):
        b = a % 180
        if b <= 90:
            lower[a], upper[a] = ql[b], qu[b]
        else:
            lower[a], upper[a] = qu[180 - b], ql[180 - b]
    return lower, upper


def main():
    lower, upper = gaps()
    for a in range(360):
        assert 11 <= lower[a] <= 33 and 11 <= upper[a] <= 33, a
        assert lower[a] == upper[(180 - a) % 360] == upper[(360 - a) % 360], a
    low = [(a - lower[a]) % 360 for a in range(360)]
    up = [(a + upper[a]) % 360 for a in range(360)]

    def rows(values):
        return ",\n".join("    " + ", ".join("%3d" % v for v in values[i:i + 12]) for i in range(0, 360, 12))

    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[1])), exist_ok=True)
    with open(sys.argv[1], "w") as f:
        f.write("// Written by tools/nmea/gen_label_limits.py: do not edit.\n")
        f.write("// The label-spacing limits of the GPS diagnostic view's sky plot, by label angle.\n")
        f.write("#pragma once\n\n#include \"runtime/types.h\"\n\n")
        f.write("inline constexpr U16 s_nLowerLimit[360] = {\n%s};\n\n" % rows(low))
        f.write("inline constexpr U16 s_nUpperLimit[360] = {\n%s};\n" % rows(up))


if __name__ == "__main__":
    main()
