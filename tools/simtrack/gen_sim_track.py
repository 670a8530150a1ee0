#!/usr/bin/python3
"""Writes the built-in simulation track of the live depth map.

The track is synthetic: a boat meandering over a small lake in a Lissajous
pattern whose sweep widens and narrows, sampled about every 2.5 m (slower
in turns, one longer gap), over a smooth lake bottom: a deep basin in the
south, a shoal near the middle, gentle undulations between. Eight rows are
given and kept exactly (the start, the deepest and shallowest soundings and
the end); the track's extremes are pulled onto the given bounds; the
soundings are rounded to six decimals of a degree and to centimetres.

    /usr/bin/python3 tools/simtrack/gen_sim_track.py [output.cpp]

Without an argument the table is written to standard output.
test_gen_sim_track.py checks the table's properties and that the committed
src/livemap/testdata_table.cpp is this program's output.
"""
import math
import sys

import numpy as np

ROWS = 1216
REF_LAT = 57.8253666
REF_LON = 11.6242166
M_PER_DEG_LAT = 111177.4733520388
M_PER_DEG_LON = M_PER_DEG_LAT * math.cos(math.radians(REF_LAT))

LAT_MIN, LAT_MAX = 57.824338, 57.826168
LON_MIN, LON_MAX = 11.622705, 11.625493
DEPTH_MIN_ROW, DEPTH_MAX_ROW = 919, 366
DEPTH_MIN, DEPTH_MAX = 7.69, 25.45
DEPTH_MEAN = 16.6
# The rows given: row -> (latitude, longitude, depth).
FIXED = {
    0: (57.825268, 11.623562, 19.06),
    1: (57.825267, 11.623548, 19.09),
    2: (57.825265, 11.623531, 19.18),
    366: (57.824382, 11.623515, 25.45),
    919: (57.825403, 11.624395, 7.69),
    1213: (57.825038, 11.623085, 20.37),
    1214: (57.825023, 11.623093, 20.37),
    1215: (57.824998, 11.623105, 20.58),
}
# Where the mean of the samples lies, in metres north and east of the reference.
MEAN_NORTH, MEAN_EAST = -5.0, -6.0
# Along-track kernel (samples) over which a given row pulls its neighbours.
PULL = 50.0


def to_metres(lat, lon):
    return (lat - REF_LAT) * M_PER_DEG_LAT, (lon - REF_LON) * M_PER_DEG_LON


def to_degrees(north, east):
    return REF_LAT + north / M_PER_DEG_LAT, REF_LON + east / M_PER_DEG_LON


def steps():
    """Distances between successive samples: about 2.5 m, slower and faster in turns."""
    i = np.arange(ROWS - 1, dtype=float)
    wave = np.sin(0.071 * i) + 0.6 * np.sin(0.173 * i + 1.0) + 0.4 * np.sin(0.391 * i + 2.0)
    s = np.exp(0.26 * wave)
    s *= 2.5 / np.median(s)
    s[640] = 13.6  # a gap in the fixes
    s[800] = 0.55  # a stop in a turn
    # The given first and last steps.
    for r in (0, 1, ROWS - 3, ROWS - 2):
        s[r] = math.dist(to_metres(*FIXED[r][:2]), to_metres(*FIXED[r + 1][:2]))
    return s


# The figure: frequencies east and north, phases, sweep widths and how they
# swell.
FIGURE = dict(a=13.0, b=14.0, pe=0.9, pn=0.35, ae=30.0, me=45.0, fe=1.3, qe=0.15,
              an=38.0, mn=60.0, fn=1.1, qn=0.6, sharp=2)
# How near the figure must run to the first given row to serve as the start (metres).
NEAR = 25.0


def figure(centre, fig=FIGURE):
    """The dense Lissajous figure, its sweep widening and narrowing, with the
    distance along it."""
    u = np.linspace(0.0, 4.0, 320001)
    phase = 2.0 * math.pi * u
    sharp = 2 * fig["sharp"]
    amp_e = fig["ae"] + fig["me"] * np.sin(2.0 * math.pi * (fig["fe"] * u + fig["qe"])) ** sharp
    amp_n = fig["an"] + fig["mn"] * np.sin(2.0 * math.pi * (fig["fn"] * u + fig["qn"])) ** sharp
    east = centre[1] + amp_e * np.sin(fig["a"] * phase + fig["pe"])
    north = centre[0] + amp_n * np.sin(fig["b"] * phase + fig["pn"])
    length = np.concatenate(([0.0], np.cumsum(np.hypot(np.diff(east), np.diff(north)))))
    return north, east, length


def timing(s, north, east, length):
    """Distances along the figure of every sample: the start placed where the
    figure runs nearest the given rows (start, deepest, shallowest and end
    rows, and the heading at both ends), the steps as they are."""
    at = np.concatenate(([0.0], np.cumsum(s)))
    p0 = np.array(to_metres(*FIXED[0][:2]))
    near = np.flatnonzero(np.hypot(north - p0[0], east - p0[1]) < NEAR)
    near = near[length[near] + at[-1] < length[-1]]
    if near.size == 0:
        raise SystemExit("the figure passes no start")
    starts = length[near]
    cost = np.zeros(near.size)
    for r in (0, DEPTH_MAX_ROW, DEPTH_MIN_ROW, ROWS - 1):
        want = np.array(to_metres(*FIXED[r][:2]))
        n = np.interp(starts + at[r], length, north)
        e = np.interp(starts + at[r], length, east)
        cost += np.hypot(n - want[0], e - want[1])
    for r0, r1 in ((0, 2), (ROWS - 3, ROWS - 1)):
        a = to_metres(*FIXED[r0][:2])
        b = to_metres(*FIXED[r1][:2])
        want = math.atan2(b[1] - a[1], b[0] - a[0])
        lo = starts + at[r0] - 10.0
        hi = starts + at[r1] + 10.0
        have = np.arctan2(np.interp(hi, length, east) - np.interp(lo, length, east),
                          np.interp(hi, length, north) - np.interp(lo, length, north))
        turn = np.abs(np.remainder(have - want + math.pi, 2 * math.pi) - math.pi)
        cost += 40.0 * turn
    return starts[int(np.argmin(cost))] + at


def curve(s, centre, fig=FIGURE):
    """The meander sampled along the figure."""
    north, east, length = figure(centre, fig)
    at = timing(s, north, east, length)
    return np.interp(at, length, north), np.interp(at, length, east), at


def pull_to_fixed(north, east):
    """Moves the track onto the given rows, its neighbours along with them."""
    idx = np.arange(ROWS, dtype=float)
    groups = [[0, 1, 2], [DEPTH_MAX_ROW], [DEPTH_MIN_ROW], [1213, 1214, 1215]]
    for group in groups:
        target = np.array([to_metres(*FIXED[r][:2]) for r in group])
        dn = np.mean(target[:, 0] - north[group])
        de = np.mean(target[:, 1] - east[group])
        lo, hi = group[0], group[-1]
        dist = np.where(idx < lo, lo - idx, np.where(idx > hi, idx - hi, 0.0))
        w = np.exp(-(dist / PULL) ** 2)
        north = north + dn * w
        east = east + de * w
        for r in group:
            north[r], east[r] = to_metres(*FIXED[r][:2])
    return north, east


def onto_bounds(values, low, high, keep):
    """Piecewise-linear stretch that puts the extremes on the bounds and keeps
    every value between the given rows' extremes as it is."""
    kmin, kmax = values[keep].min(), values[keep].max()
    vmin, vmax = values.min(), values.max()
    if not (vmin < kmin and vmax > kmax):
        raise SystemExit("the track does not reach beyond the given rows")
    out = values.copy()
    below = values < kmin
    out[below] = low + (values[below] - vmin) * (kmin - low) / (kmin - vmin)
    above = values > kmax
    out[above] = kmax + (values[above] - kmax) * (high - kmax) / (vmax - kmax)
    return out


def path(fig=FIGURE):
    s = steps()
    keep = sorted(FIXED)
    lo_n, lo_e = to_metres(LAT_MIN, LON_MIN)
    hi_n, hi_e = to_metres(LAT_MAX, LON_MAX)
    centre = np.array([MEAN_NORTH, MEAN_EAST])
    for _ in range(6):
        north, east, _ = curve(s, centre, fig)
        north, east = pull_to_fixed(north, east)
        north = onto_bounds(north, lo_n, hi_n, keep)
        east = onto_bounds(east, lo_e, hi_e, keep)
        centre = centre - np.array([north.mean() - MEAN_NORTH, east.mean() - MEAN_EAST])
    return north, east


def bottom(north, east):
    """The smooth lake bottom, normalised to 0 at the shoal's top and 1 at the basin's floor."""
    deep = np.array(to_metres(*FIXED[DEPTH_MAX_ROW][:2]))
    shoal = np.array(to_metres(*FIXED[DEPTH_MIN_ROW][:2]))

    def field(n, e):
        r_deep = (n - deep[0]) ** 2 + (e - deep[1]) ** 2
        r_shoal = (n - shoal[0]) ** 2 + (e - shoal[1]) ** 2
        base = np.exp(-r_deep / (2 * 70.0**2)) - np.exp(-r_shoal / (2 * 45.0**2))
        # Undulations, flat at the basin's floor and the shoal's top.
        ripple = 0.08 * np.sin(n / 23.0 + 0.4) * np.cos(e / 31.0 - 0.2)
        return base + ripple * (1 - np.exp(-r_deep / 400.0)) * (1 - np.exp(-r_shoal / 400.0))

    f = field(north, east)
    f_lo = field(np.array([shoal[0]]), np.array([shoal[1]]))[0]
    f_hi = field(np.array([deep[0]]), np.array([deep[1]]))[0]
    return np.clip((f - f_lo) / (f_hi - f_lo), 0.0, 1.0)


def depths(north, east):
    # The easing onto the given rows moves the mean: aim again until it holds.
    aim = DEPTH_MEAN
    for _ in range(4):
        z = depths_for_mean(north, east, aim)
        aim += DEPTH_MEAN - z.mean()
    return z


def depths_for_mean(north, east, aim):
    g = bottom(north, east)
    span = DEPTH_MAX - DEPTH_MIN
    # The exponent that gives the mean depth (bisection on a monotone mean).
    lo, hi = 0.2, 5.0
    for _ in range(60):
        mid = 0.5 * (lo + hi)
        if (DEPTH_MIN + span * g**mid).mean() > aim:
            lo = mid
        else:
            hi = mid
    z = DEPTH_MIN + span * g ** (0.5 * (lo + hi))
    # The given start and end depths, the neighbours eased onto them.
    idx = np.arange(ROWS, dtype=float)
    for group in ([0, 1, 2], [1213, 1214, 1215]):
        dz = np.mean([FIXED[r][2] for r in group]) - np.mean(z[group])
        lo_r, hi_r = group[0], group[-1]
        dist = np.where(idx < lo_r, lo_r - idx, np.where(idx > hi_r, idx - hi_r, 0.0))
        z = z + dz * np.exp(-(dist / PULL) ** 2)
    z = np.round(z, 2)
    # Only the given rows reach the extremes.
    z = np.clip(z, DEPTH_MIN + 0.01, DEPTH_MAX - 0.01)
    for r, row in FIXED.items():
        z[r] = row[2]
    return z


def table():
    north, east = path()
    lat, lon = to_degrees(north, east)
    z = depths(north, east)
    rows = []
    for i in range(ROWS):
        if i in FIXED:
            rows.append(FIXED[i])
        else:
            rows.append((round(float(lat[i]), 6), round(float(lon[i]), 6), round(float(z[i]), 2)))
    return rows


def render(rows):
    out = [
        "// Generated by tools/simtrack/gen_sim_track.py: do not edit.",
        "// The built-in simulation track: latitude, longitude, depth (m).",
        '#include "livemap/testdata.h"',
        "",
        "const double kTestDataRows[TESTDATA_ROWS][3] = {",
    ]
    for lat, lon, z in rows:
        out.append(f"    {{{lat:.6f}, {lon:.6f}, {z:.2f}}},")
    out.append("};")
    return "\n".join(out) + "\n"


def main():
    text = render(table())
    if len(sys.argv) > 1:
        with open(sys.argv[1], "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
