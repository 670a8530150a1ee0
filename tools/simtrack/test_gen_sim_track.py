#!/usr/bin/python3
"""Tests of the simulation track: the committed table is the generator's
output, and the table has every property the track must have. The table is
read back from the committed C++ text, apart from the generator's numbers."""
import math
import os
import re
import statistics
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_sim_track as g  # noqa: E402

COMMITTED = os.path.join(HERE, "..", "..", "src", "livemap", "testdata_table.cpp")
ROW = re.compile(r"^    \{(-?\d+\.\d{6}), (-?\d+\.\d{6}), (\d+\.\d{2})\},$")

REF_LAT, REF_LON = 57.8253666, 11.6242166
M_LAT = 111177.4733520388
M_LON = M_LAT * math.cos(math.radians(REF_LAT))
GIVEN = {
    0: (57.825268, 11.623562, 19.06),
    1: (57.825267, 11.623548, 19.09),
    2: (57.825265, 11.623531, 19.18),
    366: (57.824382, 11.623515, 25.45),
    919: (57.825403, 11.624395, 7.69),
    1213: (57.825038, 11.623085, 20.37),
    1214: (57.825023, 11.623093, 20.37),
    1215: (57.824998, 11.623105, 20.58),
}


def committed_text():
    with open(COMMITTED, encoding="utf-8") as f:
        return f.read()


def committed_rows():
    rows = []
    for line in committed_text().splitlines():
        m = ROW.match(line)
        if m:
            rows.append(tuple(float(v) for v in m.groups()))
    return rows


def metres(row):
    return (row[0] - REF_LAT) * M_LAT, (row[1] - REF_LON) * M_LON


def crossings(points):
    """Proper crossings of non-adjacent segments."""

    def orient(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])

    segs = list(zip(points, points[1:]))
    boxes = [(min(a[0], b[0]), max(a[0], b[0]), min(a[1], b[1]), max(a[1], b[1])) for a, b in segs]
    count = 0
    for i, (a, b) in enumerate(segs):
        bi = boxes[i]
        for j in range(i + 2, len(segs)):
            bj = boxes[j]
            if bj[0] > bi[1] or bj[1] < bi[0] or bj[2] > bi[3] or bj[3] < bi[2]:
                continue
            c, d = segs[j]
            if orient(a, b, c) * orient(a, b, d) < 0 and orient(c, d, a) * orient(c, d, b) < 0:
                count += 1
    return count


class Track(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows = committed_rows()
        cls.pts = [metres(r) for r in cls.rows]
        cls.steps = [math.dist(a, b) for a, b in zip(cls.pts, cls.pts[1:])]

    def test_committed_table_is_the_generators_output(self):
        self.assertEqual(committed_text(), g.render(g.table()))

    def test_every_row_is_written_with_its_decimals(self):
        self.assertEqual(len(self.rows), 1216)
        body = [line for line in committed_text().splitlines() if line.startswith("    {")]
        self.assertEqual(len(body), 1216)

    def test_given_rows_exactly(self):
        for i, row in GIVEN.items():
            with self.subTest(row=i):
                self.assertEqual(self.rows[i], row)

    def test_bounds_are_reached_and_kept(self):
        lats = [r[0] for r in self.rows]
        lons = [r[1] for r in self.rows]
        self.assertEqual((min(lats), max(lats)), (57.824338, 57.826168))
        self.assertEqual((min(lons), max(lons)), (11.622705, 11.625493))
        self.assertAlmostEqual((max(lats) - min(lats)) * M_LAT, 204, delta=1)
        self.assertAlmostEqual((max(lons) - min(lons)) * M_LON, 165, delta=1)

    def test_spacing(self):
        self.assertGreaterEqual(min(self.steps), 0.49)
        self.assertLess(min(self.steps), 0.6)
        self.assertLessEqual(max(self.steps), 13.7)
        self.assertGreater(max(self.steps), 10.0)
        self.assertAlmostEqual(statistics.mean(self.steps), 2.6, delta=0.1)
        self.assertAlmostEqual(statistics.median(self.steps), 2.5, delta=0.1)
        self.assertAlmostEqual(sum(self.steps), 3200, delta=200)
        for a, b in zip(self.rows, self.rows[1:]):
            self.assertNotEqual(a[:2], b[:2])

    def test_depths(self):
        depths = [r[2] for r in self.rows]
        self.assertEqual(min(depths), 7.69)
        self.assertEqual(max(depths), 25.45)
        self.assertEqual([i for i, z in enumerate(depths) if z == 7.69], [919])
        self.assertEqual([i for i, z in enumerate(depths) if z == 25.45], [366])
        self.assertAlmostEqual(statistics.mean(depths), 16.6, delta=0.05)
        self.assertTrue(all(z > 0 for z in depths))
        # A smooth bottom: no jump between successive soundings (a gap in the
        # fixes may span a larger change).
        for (a, b), step in zip(zip(depths, depths[1:]), self.steps):
            self.assertLessEqual(abs(a - b), 1.5 if step < 5 else 2.5)

    def test_shape(self):
        self.assertGreater(crossings(self.pts), 100)
        # Open: the last sample about 40 m from the first.
        self.assertAlmostEqual(math.dist(self.pts[0], self.pts[-1]), 40, delta=2)
        # The reference about 5 m north and 6 m east of the mean, inside the area.
        mean_n = statistics.mean(p[0] for p in self.pts)
        mean_e = statistics.mean(p[1] for p in self.pts)
        self.assertAlmostEqual(-mean_n, 5, delta=1)
        self.assertAlmostEqual(-mean_e, 6, delta=1)
        # The first sample about 11 m south and 39 m west of the reference.
        self.assertAlmostEqual(self.pts[0][0], -11, delta=1)
        self.assertAlmostEqual(self.pts[0][1], -39, delta=1)


if __name__ == "__main__":
    unittest.main()
