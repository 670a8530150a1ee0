#!/usr/bin/env python3
"""Oracle of the renderer's sine table, on mpmath.

Reads 1024 integers (one a line): entries 0 to 1023 of the table. Each must
be floor(16384 sin(i pi / 2046)) computed with 50 significant digits; a value
within 1e-30 of an integer is that integer (the sine is exactly 0, 1/2 or 1
there). Prints one line per mismatch; exit status 1 when any.
"""
import sys

import mpmath

mpmath.mp.dps = 50


def expected(i):
    value = 16384 * mpmath.sin(i * mpmath.pi / 2046)
    nearest = mpmath.nint(value)
    if abs(value - nearest) < mpmath.mpf(10) ** -30:
        return int(nearest)
    return int(mpmath.floor(value))


def main(path):
    with open(path, encoding="ascii") as f:
        got = [int(line) for line in f if line.strip()]
    bad = []
    if len(got) != 1024:
        bad.append("%d entries, not 1024" % len(got))
    for i, g in enumerate(got[:1024]):
        e = expected(i)
        if g != e:
            bad.append("entry %d: %d, mpmath %d" % (i, g, e))
    for line in bad[:20]:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
