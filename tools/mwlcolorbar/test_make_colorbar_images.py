#!/usr/bin/env python3
"""Tests of the colour bar generator: every bar at its size and in the
manifest, its bands in the palette's order, and that the committed pictures
are its output."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, HERE)
import make_colorbar_images as g  # noqa: E402

PALETTES = os.path.join(ROOT, "src", "livemap", "u_mapgenerator_palettes.cpp")
IMAGES = os.path.join(ROOT, "assets", "images")


class Generator(unittest.TestCase):
    def test_sizes(self):
        sizes = {name: (w, h) for name, w, h, _, _ in g.BARS}
        self.assertEqual(len(sizes), 26)
        for k in range(1, 13):
            self.assertEqual(sizes["MapWeaver_Generic_Palette_%d" % k], (127, 13))
        self.assertEqual(sizes["MapWeaver_Range_ColorBar"], (115, 11))
        for k in range(1, 7):
            self.assertEqual(sizes["MapWeaver_Hardness_Palette_%d" % k], (127, 40))
        for k in range(1, 8):
            self.assertEqual(sizes["MapWeaver_Vegetation_Palette_%d" % k], (127, 45))

    def test_every_palette_is_read(self):
        palettes = g.read_palettes(PALETTES)
        for _, _, _, pal, _ in g.BARS:
            self.assertIn(pal, palettes)
            self.assertGreaterEqual(len(palettes[pal]), 3, pal)

    def test_bands_cover_the_inside_in_order(self):
        text = g.svg(127, 13, [0x112233, 0x445566, 0x778899])
        rects = re.findall(r'<rect x="(\d+)" y="1" width="(\d+)" height="11" fill="#([0-9a-f]{6})"/>', text)
        self.assertEqual([c for _, _, c in rects], ["112233", "445566", "778899"])
        x = 1
        for left, width, _ in rects:
            self.assertEqual(int(left), x)
            x += int(width)
        self.assertEqual(x, 126)

    def test_committed_pictures_and_rows_are_the_output(self):
        with tempfile.TemporaryDirectory() as d:
            rows = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "make_colorbar_images.py"), PALETTES, d],
                                  check=True, capture_output=True, text=True).stdout.splitlines()
            manifest = open(os.path.join(IMAGES, "images.txt"), encoding="utf-8").read().splitlines()
            for row in rows:
                self.assertIn(row, manifest)
                name = row.split()[-1]
                with open(os.path.join(d, name), encoding="utf-8") as a, \
                        open(os.path.join(IMAGES, name), encoding="utf-8") as b:
                    self.assertEqual(a.read(), b.read(), name)


if __name__ == "__main__":
    unittest.main()
