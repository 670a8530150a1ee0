#!/usr/bin/env python3
"""Tests of the curve generator against the given points and run patterns."""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_tvg_curves as g  # noqa: E402

COMMITTED = os.path.join(HERE, "..", "..", "src", "sonar", "s_tvg_curves.cpp")


def attenuation_at(curve, t_us):
    """The attenuation a sample at t_us gets: the gain's own stepping."""
    end = curve[0][1]
    k = 0
    while t_us > end and k + 1 < len(curve):
        k += 1
        end += curve[k][1]
    return curve[k][0]


class Generator(unittest.TestCase):
    def test_every_curve_passes_through_its_points_within_a_sample(self):
        for name, pairs, values in g.CURVES:
            curve = g.make_curve(pairs, values)
            for depth, v in zip(g.DEPTHS, values):
                t = g.depth_to_us(depth)
                for dt in (-g.SAMPLE_US, 0, g.SAMPLE_US):
                    with self.subTest(curve=name, depth=depth, dt=dt):
                        self.assertEqual(attenuation_at(curve, max(0.0, t + dt)), v)

    def test_curves_fall_and_have_their_pair_counts(self):
        for name, pairs, values in g.CURVES:
            curve = g.make_curve(pairs, values)
            self.assertEqual(len(curve), pairs, name)
            atts = [a for a, _ in curve]
            self.assertTrue(all(b <= a for a, b in zip(atts, atts[1:])), name)
            self.assertTrue(all(0 <= a <= 255 for a in atts), name)

    def test_run_patterns(self):
        long = g.runs_198()
        self.assertEqual(long[:3], [40, 68, 34])
        self.assertEqual(long[-1], 136000)
        self.assertTrue(all(r % 34 == 0 for r in long[2:]))
        self.assertTrue(all(b >= a for a, b in zip(long[2:], long[3:])))
        self.assertAlmostEqual(sum(long) / 1e6, 1.0, delta=0.02)
        short = g.runs_121()
        self.assertEqual(short[:2], [408, 34])
        self.assertEqual(sum(short), 55000)
        self.assertTrue(all(b >= a for a, b in zip(short[1:-1], short[2:-1])))

    def test_monotone_cubic_keeps_flat_stretches_flat(self):
        f = g.monotone_cubic([0.0, 1.0, 2.0, 3.0], [200.0, 200.0, 139.0, 110.0])
        for x in (0.1, 0.5, 0.9):
            self.assertAlmostEqual(f(x), 200.0)
        prev = f(1.0)
        for i in range(1, 21):
            y = f(1.0 + i / 10)
            self.assertLessEqual(y, prev + 1e-9)
            prev = y

    def test_committed_table_is_the_tools_output(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "curves.cpp")
            self.assertEqual(g.main(["gen", out]), 0)
            with open(out, encoding="ascii") as a, open(COMMITTED, encoding="ascii") as b:
                self.assertEqual(a.read(), b.read())


if __name__ == "__main__":
    unittest.main()
