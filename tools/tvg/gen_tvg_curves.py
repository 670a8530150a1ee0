#!/usr/bin/env python3
"""Generates the time-varied-gain curves of the sonar as run-length tables.

Each curve is known only by its attenuation at five depths (0, 1, 5, 20 and
100 m at 1463 m/s) and by the pattern of its runs:

  * the 198-pair curves: runs of 40 and 68 us, then runs of 34 us, then runs
    growing geometrically (each a multiple of 34 us) up to a last run of
    136000 us, about 1 s in all;
  * the 121-pair curves: a run of 408 us, then runs of 34 us, then growing
    runs (multiples of 34 us) ending after 55 ms in all.

The attenuation of a pair is a monotone (Fritsch-Carlson) cubic through the
points, taken in the logarithm of the echo time, at the time the pair begins;
beyond the last point the last segment's slope in log time goes on, never
below 0. Every pair that holds within two sample periods (52 us) of a point's
time takes the point's value exactly, and a point beyond the last run's
beginning sets the last pair, which holds to the end of the ping.

Usage: gen_tvg_curves.py OUTPUT.cpp   (writes the table source)
"""
import math
import sys

SPEED = 1463.0
DEPTHS = (0.0, 1.0, 5.0, 20.0, 100.0)
SAMPLE_US = 26
RUN_US = 34
LOG_SCALE_US = 2e6 / SPEED  # one metre of range

# name, pairs, attenuation at DEPTHS
CURVES = (
    ("TVG_Curve50kHz", 198, (200, 200, 139, 110, 72)),
    ("TVG_Curve83kHz", 198, (190, 190, 116, 74, 42)),
    ("TVG_Curve83kHzIceMode", 198, (190, 190, 116, 74, 42)),
    ("TVG_Curve200kHzIceMode", 198, (190, 133, 79, 42, 22)),
    ("TVG_CurveClear200kHz", 198, (200, 106, 81, 52, 26)),
    ("TVG_Curve1200kHzG2", 121, (180, 122, 48, 9, 5)),
    ("TVG_Curve800kHz", 121, (210, 139, 45, 6, 5)),
)


def depth_to_us(metres):
    return metres * 2e6 / SPEED


def _growing(count, first, q):
    runs = []
    for j in range(1, count + 1):
        runs.append(max(RUN_US, RUN_US * round(first * q ** j / RUN_US)))
    return runs


def runs_198():
    """40, 68, n x 34, then growing runs whose last is 136000 us; n makes the total nearest 1 s."""
    best = None
    for n in range(1, 190):
        g = 198 - 2 - n
        q = (136000.0 / RUN_US) ** (1.0 / g)
        runs = [40, 68] + [RUN_US] * n + _growing(g, RUN_US, q)
        runs[-1] = 136000
        err = abs(sum(runs) - 1_000_000)
        if best is None or err < best[0]:
            best = (err, runs)
    return best[1]


def runs_121():
    """408, 60 x 34, then 60 growing runs whose sum ends the curve at 55 ms."""
    head = [408] + [RUN_US] * 60
    rest = 55000 - sum(head)
    lo, hi = 1.0001, 2.0
    for _ in range(200):
        q = (lo + hi) / 2
        if sum(RUN_US * q ** j for j in range(1, 61)) > rest:
            hi = q
        else:
            lo = q
    runs = head + _growing(60, RUN_US, (lo + hi) / 2)
    runs[-1] += 55000 - sum(runs)  # the rounding's remainder goes to the last run
    return runs


def _x(t_us):
    return math.log1p(t_us / LOG_SCALE_US)


def monotone_cubic(xs, ys):
    """Fritsch-Carlson slopes; returns f(x) for x within [xs[0], xs[-1]]."""
    n = len(xs)
    d = [(ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) for i in range(n - 1)]
    m = [d[0]] + [0.0] * (n - 2) + [d[-1]]
    for i in range(1, n - 1):
        m[i] = 0.0 if d[i - 1] * d[i] <= 0 else (d[i - 1] + d[i]) / 2
    for i in range(n - 1):
        if d[i] == 0:
            m[i] = m[i + 1] = 0.0
            continue
        a, b = m[i] / d[i], m[i + 1] / d[i]
        s = a * a + b * b
        if s > 9:
            t = 3 / math.sqrt(s)
            m[i], m[i + 1] = t * a * d[i], t * b * d[i]

    def f(x):
        i = max(0, min(n - 2, next((k for k in range(n - 1) if x <= xs[k + 1]), n - 2)))
        h = xs[i + 1] - xs[i]
        u = (x - xs[i]) / h
        h00 = (1 + 2 * u) * (1 - u) ** 2
        h10 = u * (1 - u) ** 2
        h01 = u * u * (3 - 2 * u)
        h11 = u * u * (u - 1)
        return h00 * ys[i] + h10 * h * m[i] + h01 * ys[i + 1] + h11 * h * m[i + 1]

    return f


def attenuation_curve(values):
    xs = [_x(depth_to_us(d)) for d in DEPTHS]
    f = monotone_cubic(xs, list(values))
    slope = (values[-1] - values[-2]) / (xs[-1] - xs[-2])

    def at(t_us):
        x = _x(t_us)
        if x <= xs[-1]:
            return f(x)
        return max(0.0, values[-1] + slope * (x - xs[-1]))

    return at


def make_curve(pairs, values):
    runs = runs_198() if pairs == 198 else runs_121()
    assert len(runs) == pairs
    at = attenuation_curve(values)
    starts, ends = [], []
    t = 0
    for r in runs:
        starts.append(t)
        t += r
        ends.append(t)
    att = [int(round(at(s))) for s in starts]
    for i in range(1, len(att)):  # rounding must not break the fall
        att[i] = min(att[i], att[i - 1])
    for depth, v in zip(DEPTHS, values):
        tp = depth_to_us(depth)
        if tp >= starts[-1]:
            att[-1] = v
            continue
        for k in range(pairs):
            if starts[k] <= tp + 2 * SAMPLE_US and ends[k] >= tp - 2 * SAMPLE_US:
                att[k] = v
    return list(zip(att, runs))


def render():
    out = [
        "// Generated by tools/tvg/gen_tvg_curves.py: do not edit.",
        "//",
        "// The attenuation curves of the time-varied gain as run-length tables:",
        "// each pair holds its attenuation for its run of microseconds.",
        '#include "sonar/s_tvg.h"',
        "",
    ]
    for name, pairs, values in CURVES:
        curve = make_curve(pairs, values)
        out.append(f"// At 0, 1, 5, 20, 100 m (1463 m/s): {', '.join(str(v) for v in values)}.")
        out.append(f"const ATT_DEPTH_PAIR {name}[{pairs}] = {{")
        row = []
        for a, r in curve:
            row.append(f"{{{a}, {r}}}")
            if len(row) == 6:
                out.append("    " + ", ".join(row) + ",")
                row = []
        if row:
            out.append("    " + ", ".join(row) + ",")
        out.append("};")
        out.append("")
    return "\n".join(out)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    with open(argv[1], "w", encoding="ascii") as f:
        f.write(render())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
