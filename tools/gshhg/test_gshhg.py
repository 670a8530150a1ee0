#!/usr/bin/python3
"""Tests of the GSHHG reading module: bins closed into polygons agree with
the corner levels the files store, with places whose answer is known, and
with GMT's own land/water answer (`gmt select`) on the same resolution."""
import os
import subprocess
import sys
import unittest

import numpy as np
from shapely.geometry import Point

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from gshhg import gshhg  # noqa: E402

CORNERS = ((0, 0), (gshhg.SIDE, 0), (gshhg.SIDE, gshhg.SIDE), (0, gshhg.SIDE))


_AREAS = {}


def areas(binned, b):
    if (binned.path, b) not in _AREAS:
        _AREAS[(binned.path, b)] = gshhg.bin_areas(binned, b)
    return _AREAS[(binned.path, b)]


def land_at(binned, lon, lat):
    """True on land (levels 1 and 3) by the module's polygons."""
    lon %= 360.0
    for b in binned.bins_in(lon - 1e-6, lat - 1e-6, lon + 1e-6, lat + 1e-6):
        west, south, east, north = binned.bin_box(b)
        if not (west <= lon < east and south <= lat < north):
            continue
        land, _, _ = areas(binned, b)
        deg = binned.bin_degrees
        p = Point((lon - west) / deg * gshhg.SIDE, (lat - south) / deg * gshhg.SIDE)
        if land.is_empty:
            return False, float("inf")
        return land.contains(p), land.boundary.distance(p) * deg / gshhg.SIDE
    raise AssertionError("no bin holds %f %f" % (lon, lat))


class Module(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.crude = gshhg.Binned("crude")
        cls.low = gshhg.Binned("low")

    def test_bins_tile_the_world_north_row_first(self):
        b = self.low
        self.assertEqual((b.nx, b.ny, b.bin_degrees), (36, 18, 10.0))
        self.assertEqual(b.bin_box(0), (0.0, 80.0, 10.0, 90.0))
        self.assertEqual(b.bin_box(b.nx * b.ny - 1), (350.0, -90.0, 360.0, -80.0))
        self.assertEqual(sorted(b.bins_in(-15.0, 35.0, 5.0, 49.0)),
                         sorted([b.bin_index(4, c) for c in (0, 34, 35)] + [b.bin_index(5, c) for c in (0, 34, 35)]))

    def test_bin_units_to_degrees_put_border_points_on_the_edges(self):
        b = self.low.bin_index(4, 35)  # 350° … 360° east, 40° … 50° north
        pts = gshhg.to_degrees(self.low, b, [(0, 0), (gshhg.SIDE, gshhg.SIDE), (32767.5, 6553.5)])
        self.assertEqual(pts[:2], [(350.0, 40.0), (360.0, 50.0)])
        self.assertAlmostEqual(pts[2][0], 355.0, places=9)
        self.assertAlmostEqual(pts[2][1], 41.0, places=9)

    def test_every_level_region_holds_exactly_the_corners_at_or_above_its_level(self):
        for binned in (self.crude, self.low):
            for b in range(binned.nx * binned.ny):
                levels = binned.corner_levels(b)
                segs = binned.segments(b)
                for lv in gshhg.LEVELS:
                    rings = gshhg.level_rings(segs, levels, lv)
                    from shapely.geometry import Polygon
                    from shapely.ops import unary_union
                    area = unary_union([Polygon(r).buffer(0) for r in rings if len(r) >= 4])
                    for (cx, cy), level in zip(CORNERS, levels):
                        p = Point(min(max(cx, 1), gshhg.SIDE - 1), min(max(cy, 1), gshhg.SIDE - 1))
                        self.assertEqual(area.contains(p), level >= lv, (binned.path, b, lv, levels))

    def test_rings_are_closed_and_counter_clockwise(self):
        # Slivers of a few square units may fold over; anything larger turns left.
        for b in range(self.low.nx * self.low.ny):
            for lv, rings in gshhg.bin_level_rings(self.low, b).items():
                for r in rings:
                    self.assertEqual(r[0], r[-1])
                    a = np.asarray(r, dtype=np.float64)
                    area = 0.5 * np.sum(a[:-1, 0] * a[1:, 1] - a[1:, 0] * a[:-1, 1])
                    self.assertTrue(area > 0 or abs(area) < 100, (b, lv, area))

    def test_known_places(self):
        for name, lon, lat, land in (("Paris", 2.35, 48.86, True), ("centre of Africa", 21.0, 5.0, True), ("the Congo river", 21.0, 2.0, False),
                                     ("Gulf of Guinea", 0.0, 0.0, False), ("Caspian Sea", 51.0, 42.0, False),
                                     ("Lake Victoria", 33.0, -1.0, False), ("Ross ice shelf", -171.0, -81.0, True)):
            self.assertEqual(land_at(self.low, lon, lat)[0], land, name)

    def test_land_and_water_agree_with_gmt(self):
        rng = np.random.default_rng(99)
        pts = [(rng.uniform(-180, 180), rng.uniform(-80, 80)) for _ in range(1500)]
        text = "".join("%.9f %.9f %d\n" % (lon, lat, i) for i, (lon, lat) in enumerate(pts))
        out = subprocess.run(["gmt", "select", "-Dl", "-Ns/k", "-A0"], input=text, text=True,
                             capture_output=True, check=True).stdout
        dry = set(int(float(line.split()[2])) for line in out.splitlines() if line.strip() and line[0] != ">")
        wrong = checked = 0
        for i, (lon, lat) in enumerate(pts):
            land, dist = land_at(self.low, lon, lat)
            if dist < 1e-4:  # about 10 m: on the line the two may round either way
                continue
            checked += 1
            wrong += land != (i in dry)
        self.assertGreater(checked, 1400)
        self.assertGreater(len(dry), 300)
        self.assertEqual(wrong, 0)

    def test_unknown_resolution_is_refused(self):
        with self.assertRaises(ValueError):
            gshhg.path_of("medium")


if __name__ == "__main__":
    unittest.main()
