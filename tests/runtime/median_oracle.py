#!/usr/bin/python3
"""Checks the unit's median filter rows against scipy.ndimage.

Each line of the case file: the window length, the row and the unit's
output, both in hex. Odd windows must equal median_filter(mode='nearest');
even windows L the rank_filter of rank L/2 - 1 over L + 1 samples (also
'nearest'); windows 0 and 1 the row itself. Prints one line per mismatch.
"""
import sys

import numpy as np
from scipy import ndimage


def expected(window, row):
    if window <= 1:
        return row
    if window % 2 == 1:
        return ndimage.median_filter(row, size=window, mode="nearest")
    return ndimage.rank_filter(row, rank=window // 2 - 1, size=window + 1, mode="nearest")


def main(path):
    bad = 0
    with open(path) as f:
        for number, line in enumerate(f, 1):
            window, row_hex, out_hex = line.split()
            row = np.frombuffer(bytes.fromhex(row_hex), dtype=np.uint8)
            out = np.frombuffer(bytes.fromhex(out_hex), dtype=np.uint8)
            want = expected(int(window), row)
            if not np.array_equal(want, out):
                bad += 1
                if bad <= 10:
                    print(f"case {number}: window {window}, row {row_hex}: unit {out_hex}, scipy {bytes(want).hex()}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
