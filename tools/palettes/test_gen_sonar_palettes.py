#!/usr/bin/env python3
"""Tests of the sonar palette generator: the quoted rows word for word, the
rules for the others, and the committed table as the generator's output."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_sonar_palettes as g  # noqa: E402

COMMITTED = os.path.join(HERE, "..", "..", "src", "sonar", "s_palettes.cpp")

# The rows the unit's own colour scheme gives.
GREY_WHITE = [0xFFFF, 0xF79E, 0xEF5D, 0xE71C, 0xDEDB, 0xD69A, 0xCE59, 0xC618,
              0xBDD7, 0xB596, 0xAD55, 0xA514, 0x9CD3, 0x9492, 0x8C51, 0x8410,
              0x7BCF, 0x738E, 0x6B4D, 0x630C, 0x5ACB, 0x528A, 0x4A49, 0x4208,
              0x39C7, 0x3186, 0x2945, 0x2104, 0x18C3, 0x1082, 0x0841, 0x0000]
FLASHER_1 = [0x0000] + [0x07E0] * 10 + [0xFFE0] * 10 + [0xF800] * 11


def rows():
    return {name: row for _, _, name, row in g.PALETTES}


def luminance(c):
    r, gg, b = g.split(c)
    return 0.299 * r / 31 + 0.587 * gg / 63 + 0.114 * b / 31


class Palettes(unittest.TestCase):
    def test_quoted_rows_word_for_word(self):
        p = rows()
        self.assertEqual(p["acSonarPaletteGrayWhiteBG"], GREY_WHITE)
        self.assertEqual(p["acSonarPaletteGrayBlackBG"], [0x0000] + GREY_WHITE[1:])
        self.assertEqual(p["acFlasherSonarPalette1"], FLASHER_1)
        self.assertEqual(p["acSonarPalette1WhiteBG"][:5], [0xFFFF, 0x0000, 0x0007, 0x0009, 0x000C])
        self.assertEqual(p["acSonarPalette1WhiteBG"][-3:], [0xFEE0, 0xFF60, 0xFFE0])

    def test_twenty_two_palettes_of_32_in_sspl_order(self):
        self.assertEqual([s for s, _, _, _ in g.PALETTES], list(range(1, 23)))
        for _, _, name, row in g.PALETTES:
            self.assertEqual(len(row), 32, name)
            self.assertTrue(all(0 <= c <= 0xFFFF for c in row), name)

    def test_entry_zero_is_the_background_of_its_row(self):
        white = {1, 2, 3, 4, 5, 6, 7, 18}
        for sspl, _, name, row in g.PALETTES:
            self.assertEqual(row[0], 0xFFFF if sspl in white else 0x0000, name)

    def test_black_twins_differ_from_their_white_row_in_entry_zero_only(self):
        p = rows()
        for white, black in [("acSonarPalette1WhiteBG", "acSonarPalette1BlackBG"),
                             ("acSonarPalette2WhiteBG", "acSonarPalette2BlackBG"),
                             ("acSonarPalette3WhiteBG", "acSonarPalette3BlackBG"),
                             ("acSonarPaletteOriginalWhiteBG", "acSonarPaletteOriginalBlackBG"),
                             ("acSonarPaletteGrayWhiteBG", "acSonarPaletteGrayBlackBG"),
                             ("acSonarPaletteGrayInvWhiteBG", "acSonarPaletteGrayInvBlackBG"),
                             ("acSonarPaletteGreenWhiteBG", "acSonarPaletteGreenBlackBG"),
                             ("acSonarPaletteBlueGreenYellowWhiteBG", "acSonarPaletteBlueGreenYellowBlackBG")]:
            self.assertEqual(p[black][1:], p[white][1:], black)
            self.assertEqual((p[white][0], p[black][0]), (0xFFFF, 0x0000), black)

    def test_inverse_grey_is_grey_reversed(self):
        p = rows()
        self.assertEqual(p["acSonarPaletteGrayInvWhiteBG"][1:], GREY_WHITE[1:][::-1])

    def test_flasher_palettes_are_banded_ten_ten_eleven(self):
        p = rows()
        for name in ("acFlasherSonarPalette1", "acFlasherSonarPalette2", "acFlasherSonarPalette3"):
            row = p[name]
            bands = [row[1:11], row[11:21], row[21:32]]
            self.assertTrue(all(len(set(b)) == 1 for b in bands), name)
            self.assertEqual(len({b[0] for b in bands}), 3, name)

    def test_hues_follow_the_names(self):
        p = rows()
        green = p["acSonarPaletteGreenWhiteBG"][1:]
        self.assertTrue(all(g.split(c)[1] * 31 >= 63 * max(g.split(c)[0], g.split(c)[2]) for c in green))
        # On white the strongest echo is the darkest green.
        self.assertGreater(luminance(green[0]), luminance(green[-1]))
        for name in ("acSonarPaletteAmber1", "acSonarPaletteAmber2"):
            row = p[name][1:]
            self.assertTrue(all(g.split(c)[0] > 0 and g.split(c)[2] <= g.split(c)[0] for c in row), name)
            self.assertLess(luminance(row[0]), luminance(row[-1]), name)
        rgy = p["acSonarPaletteRedGreenYellow"]
        self.assertEqual(g.split(rgy[10]), (31, 0, 0))
        self.assertEqual(g.split(rgy[20]), (0, 63, 0))
        self.assertEqual(g.split(rgy[31]), (31, 63, 0))
        bgy = p["acSonarPaletteBlueGreenYellowWhiteBG"]
        self.assertEqual(g.split(bgy[10]), (0, 0, 31))
        self.assertEqual(g.split(bgy[31]), (31, 63, 0))

    def test_committed_table_is_the_generators_output(self):
        with open(COMMITTED) as f:
            self.assertEqual(f.read(), g.render())


if __name__ == "__main__":
    unittest.main()
