#!/usr/bin/python3
"""Tests of the terrain generator: what it writes is read back by a parser of
this file's own (written from README.md, "Terrain datasets", sharing nothing
with the generator or the unit's reader) and held against the layout's rules,
GMT's land/water answer (`gmt select`) on the same GSHHG data, and the shapes
the heights and the shade must have."""
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "make_terrain.py")
PYTHON = "/usr/bin/python3"

RADIUS = 6378388.0
HALF_PI = 1.570796327
LAT_FACTOR_INVERSE = 1.0067642927
METRES_PER_DEGREE_LON = 111323.8715697006
MAP = 512 * 512


def lat_of(y):
    import math
    phi = 2.0 * math.atan(math.exp(y / RADIUS)) - HALF_PI
    return math.degrees(math.atan(LAT_FACTOR_INVERSE * math.tan(phi)))


def name_of(field):
    end = field.index(b"\0")
    assert all(c == 0 for c in field[end:]), "bytes after a name's end"
    return field[:end].decode("ascii")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_dataset(path):
    d = read_bytes(path)
    assert d[:4] == b"TVDS", "magic"
    version, ox, oy, west, south, east, north, n = struct.unpack_from("<Iiiiiiii", d, 4)
    assert version == 1 and 1 <= n <= 65535 and len(d) == 36 + 32 * n, "header"
    tiles = []
    for k in range(n):
        w, s, e, no = struct.unpack_from("<iiii", d, 36 + 32 * k)
        tiles.append((w, s, e, no, name_of(d[36 + 32 * k + 16:36 + 32 * k + 32])))
    return (ox, oy, west, south, east, north), tiles


def read_links(path, tiles):
    d = read_bytes(path)
    assert d[:4] == b"TVDL", "magic"
    version, n = struct.unpack_from("<II", d, 4)
    assert version == 1 and len(d) == 12 + 40 * n, "header"
    out = []
    for k in range(n):
        tile, kind, side = struct.unpack_from("<III", d, 12 + 40 * k)
        assert tile < tiles and kind in (1, 2) and side in (256, 512), "link %d" % k
        out.append((tile, kind, side, name_of(d[12 + 40 * k + 12:12 + 40 * k + 40])))
    return out


def read_tile(path):
    d = read_bytes(path)
    assert d[:4] == b"TVDT", "magic"
    version, maps = struct.unpack_from("<II", d, 4)
    assert version == 1 and maps == 3 and len(d) == 12 + 2 * MAP, "tile header"
    h = np.frombuffer(d, np.uint8, MAP, 12).reshape(512, 512)
    s = np.frombuffer(d, np.uint8, MAP, 12 + MAP).reshape(512, 512)
    return h, s


def read_photo(path):
    d = read_bytes(path)
    assert d[:4] == b"TVKI", "magic"
    version, _, w, h = struct.unpack_from("<HHII", d, 4)
    assert version == 1 and len(d) == 16 + 2 * w * h, "photo size"
    return np.frombuffer(d, "<u2", w * h, 16).reshape(h, w)


def gmt_dry(points, resolution):
    text = "".join("%.9f %.9f %d\n" % (lon, lat, i) for i, (lon, lat) in enumerate(points))
    out = subprocess.run(["gmt", "select", "-D" + resolution[0], "-Ns/k", "-A0"], input=text, text=True,
                         capture_output=True, check=True).stdout
    dry = [0] * len(points)
    for line in out.splitlines():
        if line.strip() and not line.startswith(">"):
            dry[int(float(line.split()[2]))] = 1
    return dry


class Terrain(unittest.TestCase):
    """Three by three tiles on the coast south of Cape Cod."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        subprocess.run([PYTHON, TOOL, cls.dir, "--center", "-70.6", "41.55", "--tiles", "3"], check=True,
                       capture_output=True)
        cls.charts = os.path.join(cls.dir, "VENDOR", "CHARTS")
        cls.head, cls.tiles = read_dataset(os.path.join(cls.charts, "TERRAIN.DDS"))
        cls.links = read_links(os.path.join(cls.charts, "TERRAIN.D2T"), len(cls.tiles))
        cls.maps = [read_tile(os.path.join(cls.charts, "3D", t[4])) for t in cls.tiles]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def test_tiles_cover_the_extents_around_the_centre(self):
        ox, oy, west, south, east, north = self.head
        self.assertEqual((west, south), (ox, oy))
        self.assertEqual((east - west, north - south), (3 * 4096, 3 * 4096))
        cells = sorted((t[0], t[1]) for t in self.tiles)
        self.assertEqual(cells, [(c * 4096, r * 4096) for c in range(3) for r in range(3)])
        for w, s, e, n, _ in self.tiles:
            self.assertEqual((e - w, n - s), (4096, 4096))
        # The centre lies in the middle of the middle tile.
        cx = ox + 6144
        self.assertAlmostEqual(cx / METRES_PER_DEGREE_LON, -70.6, delta=1e-4)
        self.assertAlmostEqual(lat_of(oy + 6144), 41.55, delta=1e-4)
        self.assertEqual(len({t[4] for t in self.tiles}), 9)

    def test_heights_are_water_below_128_and_land_above_it_as_gmt_says(self):
        ox, oy = self.head[0], self.head[1]
        points, values = [], []
        for (w, s, _, _, _), (h, _) in zip(self.tiles, self.maps):
            self.assertEqual(int((h == 128).sum()), 0)
            for row in range(4, 512, 24):
                for col in range(4, 512, 24):
                    x = ox + w + (col + 0.5) * 8
                    y = oy + s + (511 - row + 0.5) * 8  # row 0 is the northern row
                    points.append((x / METRES_PER_DEGREE_LON, lat_of(y)))
                    values.append(int(h[row, col]))
        dry = gmt_dry(points, "low")
        land = [v >= 129 for v in values]
        self.assertGreater(sum(land), len(land) // 10, "some land")
        self.assertLess(sum(land), len(land) * 9 // 10, "some water")
        wrong = sum(1 for a, b in zip(land, dry) if a != bool(b))
        # Points within a pixel or two of the coast may fall either way.
        self.assertLess(wrong, len(land) // 50, "%d of %d points disagree with gmt select" % (wrong, len(land)))

    def test_heights_rise_inland_and_fall_offshore(self):
        from scipy import ndimage
        h = np.zeros((1536, 1536), np.uint8)
        for (w, s, _, _, _), (m, _) in zip(self.tiles, self.maps):
            r0 = 1536 - (s // 8) - 512
            h[r0:r0 + 512, w // 8:w // 8 + 512] = m
        land = h >= 129
        inland = ndimage.distance_transform_edt(land)
        offshore = ndimage.distance_transform_edt(~land)
        near = h[land & (inland < 20)].astype(float).mean()
        far = h[land & (inland > 150)].astype(float).mean()
        self.assertGreater(far, near + 20, "land rises inland")
        shallow = h[~land & (offshore < 20)].astype(float).mean()
        deep = h[~land & (offshore > 150)].astype(float).mean()
        self.assertLess(deep, shallow - 20, "the sea falls offshore")

    def test_shade_comes_from_the_slope_lit_from_the_north_west(self):
        lit, dark = [], []
        for h, s in self.maps:
            hf = h.astype(float)
            # Rows run south: a pixel higher than its north-west neighbour lies
            # on a slope falling towards the north-west, facing the light.
            above_nw = hf[1:-1, 1:-1] - hf[:-2, :-2]
            inner = s[1:-1, 1:-1].astype(float)
            lit.extend(inner[above_nw >= 2].tolist())
            dark.extend(inner[above_nw <= -2].tolist())
        self.assertGreater(len(lit), 1000)
        self.assertGreater(len(dark), 1000)
        self.assertGreater(np.mean(lit), np.mean(dark) + 10, "slopes facing north-west are brighter")

    def test_some_tiles_have_photos_laid_south_row_first(self):
        self.assertGreater(len(self.links), 0)
        self.assertLess(len(self.links), len(self.tiles))
        kinds = {k for _, k, _, _ in self.links}
        self.assertEqual(kinds, {1, 2})
        for tile, kind, side, name in self.links:
            self.assertEqual(side, 512 if kind == 2 else 256)
            p = read_photo(os.path.join(self.charts, "TopDown", name + ".tpg"))
            self.assertEqual(p.shape, (side, side))
            h = self.maps[tile][0][::512 // side, ::512 // side]
            blue = (p & 0x1F).astype(int) * 2 > (p >> 11).astype(int) * 2 + 8
            water = h <= 127
            self.assertGreater(np.mean(blue == water[::-1]), 0.95, "photo row 0 is the southern row")
            if 0.1 < water.mean() < 0.9:
                self.assertLess(np.mean(blue == water), np.mean(blue == water[::-1]))


class Arguments(unittest.TestCase):
    def test_a_mercator_centre_lies_in_the_middle_tile(self):
        d = tempfile.mkdtemp()
        try:
            r = subprocess.run([PYTHON, TOOL, d, "--mercator", "-8930670", "2944465", "--tiles", "1", "--no-photos",
                                "--name", "MIAMI"], capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            (ox, oy, _, _, _, _), tiles = read_dataset(os.path.join(d, "VENDOR", "CHARTS", "MIAMI.DDS"))
            self.assertEqual((ox + 2048, oy + 2048), (-8930670, 2944465))
            self.assertEqual(len(tiles), 1)
            self.assertEqual(read_links(os.path.join(d, "VENDOR", "CHARTS", "MIAMI.D2T"), 1), [])
        finally:
            shutil.rmtree(d)

    def test_refuses_bad_arguments(self):
        d = tempfile.mkdtemp()
        try:
            centre = ["--center", "-70.6", "41.55"]
            for args in (centre + ["--tiles", "0"], centre + ["--tiles", "17"], centre + ["--name", "TOO_LONG_1"],
                         centre + ["--name", "A.B"], ["--center", "0", "80"], ["--mercator", "20038301", "0"],
                         centre + ["--mercator", "1", "2"], []):
                r = subprocess.run([PYTHON, TOOL, d] + args, capture_output=True, text=True)
                self.assertEqual(r.returncode, 2, args)
            self.assertEqual(os.listdir(d), [])
        finally:
            shutil.rmtree(d)


if __name__ == "__main__":
    unittest.main()
