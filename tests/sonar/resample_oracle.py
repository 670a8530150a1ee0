#!/usr/bin/env python3
"""Oracle of the column resampling tests, on numpy.

Reads cases, one a line: L E M input-hex output-hex (the output the unit
made). A stretch (L < M, all input real) must match np.interp at the Q15
positions k * (L * 32768 // M) / 32768 within 1; a shrink must equal, exactly,
the integer means of the same spans summed by np.add.reduceat, and 0 after
the real data. Prints one line per mismatch; exit status 1 when any.
"""
import sys

import numpy as np


def check(L, E, M, data, out):
    step = L * 32768 // M
    if L < M:
        x = np.arange(M, dtype=np.float64) * step / 32768.0
        ref = np.interp(x, np.arange(E), data[:E].astype(np.float64))
        bad = np.nonzero(np.abs(ref - out.astype(np.float64)) > 1.0)[0]
        return ["stretch L=%d M=%d at %d: %d against %.2f" % (L, M, k, out[k], ref[k]) for k in bad[:5]]
    starts, ends = [], []
    lower, k = 0, 0
    while True:
        upper = min(((k + 1) * step) >> 15, E - 1)
        starts.append(lower)
        ends.append(upper)
        lower = upper + 1
        k += 1
        if lower >= L or k >= M or lower >= E:
            break
    sums = np.add.reduceat(data[:E].astype(np.int64), np.array(starts))
    counts = np.array(ends) - np.array(starts) + 1
    ref = np.zeros(M, dtype=np.int64)
    ref[:len(starts)] = sums // counts
    bad = np.nonzero(ref != out.astype(np.int64))[0]
    return ["shrink L=%d E=%d M=%d at %d: %d against %d" % (L, E, M, k, out[k], ref[k]) for k in bad[:5]]


def main(path):
    problems = []
    cases = 0
    with open(path) as f:
        for line in f:
            L, E, M, hin, hout = line.split()
            data = np.frombuffer(bytes.fromhex(hin), dtype=np.uint8)
            out = np.frombuffer(bytes.fromhex(hout), dtype=np.uint8)
            problems += check(int(L), int(E), int(M), data, out)
            cases += 1
    for p in problems:
        print(p)
    if cases == 0:
        print("no cases")
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
