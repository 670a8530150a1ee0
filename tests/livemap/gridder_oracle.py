#!/usr/bin/env python3
"""Oracle of the gridder's computed cells, by brute force on numpy.

Reads cases from the file named on the command line, each:
  case <n>
  n lines "x y depth bt" (decimetres east and south, float32 values as
  printed to nine digits)
  one line of 209*209 depth cells, [kx][ky] order
  one line of 209*209 bottom-type cells
For every case the window is worked out again from the points, and every
computed cell (every other column and row of the window, from its first)
from all points at once: the weight formula in double precision, the band's
classes of the column (points within 29.9 m east or west), shoreline points
with three times the weight, near meaning closer than 20 m. The unit's arrays
must agree exactly in which cells hold data (every other cell must be -1) and
within one unit in value. Prints one line per mismatch (the first few of a
case); exit status 1 when any.
"""
import math
import sys

import numpy as np

SIZE = 209
MID = 104


def weights():
    w = np.zeros(11300, dtype=np.int64)
    for k in range(11300):
        kk = max(k, 13)
        if kk <= 112:
            v = (5.0 - math.sqrt(8.0 * kk) * 0.1423333333333333) * 12769156.0
        elif kk <= 1249:
            v = 1057592576.5440001 / kk
        else:
            v = 1324799935000.0 / (float(kk) * float(kk))
        w[k] = int(v)
    return w


W = weights()


def trunc_div10(v):
    return int(v / 10) if v >= 0 else -int(-v / 10)


def window(xs):
    lo = min([2090] + list(xs))
    hi = max([2090] + list(xs))
    return max(MID + trunc_div10(lo) - 20, 0), min(MID + trunc_div10(hi) + 21, SIZE)


def expected(X, Y, D, B):
    """Expected depth and bottom-type arrays, float (NaN for no data)."""
    exp_d = np.full((SIZE, SIZE), np.nan)
    exp_b = np.full((SIZE, SIZE), np.nan)
    xmin, xmax = window(X)
    ymin, ymax = window(Y)
    Dd = D.astype(np.float64)
    rows = np.arange(ymin, ymax, 2)
    for kx in range(xmin, xmax, 2):
        dx = X - (kx - MID) * 10
        band = np.abs(dx) <= 299
        if not band.any():
            continue
        bd, bb = Dd[band], B[band]
        has_depth = (bd > 0.1).any()
        has_sl = ((bd > -0.1) & (bd <= 0.1)).any()
        has_bt = (bb > 0).any()
        if not (has_depth or has_bt):
            continue
        if has_bt:
            dep = bd > 0
            sl = (bd == 0) if has_sl else np.zeros_like(dep)
            bt = bb > 0
        elif has_sl:
            dep = bd >= 0.1
            sl = ~dep
            bt = np.zeros_like(dep)
        else:
            dep = np.ones(bd.shape, dtype=bool)
            sl = np.zeros_like(dep)
            bt = np.zeros_like(dep)
        ddx = dx[band].astype(np.int64)
        ddy = Y[band].astype(np.int64)[:, None] - (rows[None, :] - MID) * 10
        r2 = ddx[:, None] ** 2 + ddy ** 2
        inside = r2 < 90000
        w = np.where(inside, W[np.minimum(r2, 89999) >> 3], 0).astype(np.float64)
        near = inside & (r2 < 40000)
        wd = w * dep[:, None]
        sum_w = wd.sum(axis=0) + 3.0 * (w * sl[:, None]).sum(axis=0)
        sum_v = (wd * bd[:, None]).sum(axis=0)
        valid = (near & dep[:, None]).any(axis=0)
        with np.errstate(invalid="ignore", divide="ignore"):
            val = np.trunc(sum_v / sum_w * 80.0)
        exp_d[kx, rows] = np.where(valid, np.minimum(val, 32767), np.nan)
        wb = w * bt[:, None]
        valid_b = (near & bt[:, None]).any(axis=0)
        with np.errstate(invalid="ignore", divide="ignore"):
            val_b = np.trunc((wb * bb.astype(np.float64)[:, None]).sum(axis=0) / wb.sum(axis=0) * 10.0)
        exp_b[kx, rows] = np.where(valid_b, np.minimum(val_b, 32767), np.nan)
    return exp_d, exp_b


def compare(name, got, exp):
    out = []
    have = got >= 0
    want = ~np.isnan(exp)
    for kx, ky in np.argwhere(have != want)[:5]:
        out.append("%s cell %d,%d: %d, expected %s" % (name, kx, ky, got[kx, ky], exp[kx, ky]))
    both = have & want
    diff = np.abs(np.where(both, got, 0) - np.where(both, exp, 0))
    for kx, ky in np.argwhere(diff > 1)[:5]:
        out.append("%s cell %d,%d: %d, expected %d" % (name, kx, ky, got[kx, ky], exp[kx, ky]))
    return out


def main():
    lines = open(sys.argv[1]).read().split("\n")
    i = 0
    bad = []
    cases = 0
    while i < len(lines) and lines[i].startswith("case"):
        n = int(lines[i].split()[1])
        pts = np.array([[float(v) for v in l.split()] for l in lines[i + 1:i + 1 + n]]).reshape(n, 4)
        X = pts[:, 0].astype(np.int64)
        Y = pts[:, 1].astype(np.int64)
        D = pts[:, 2].astype(np.float32)
        B = pts[:, 3].astype(np.float32)
        got_d = np.array(lines[i + 1 + n].split(), dtype=np.int64).reshape(SIZE, SIZE)
        got_b = np.array(lines[i + 2 + n].split(), dtype=np.int64).reshape(SIZE, SIZE)
        exp_d, exp_b = expected(X, Y, D, B)
        bad += ["case %d %s" % (cases, m) for m in compare("depth", got_d, exp_d) + compare("bottom", got_b, exp_b)]
        if n >= 40 and not (got_d >= 0).any():
            bad.append("case %d: no cell holds data" % cases)
        i += 3 + n
        cases += 1
    if cases == 0:
        bad.append("no cases read")
    for b in bad:
        print(b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
