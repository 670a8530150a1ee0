#!/usr/bin/env python3
"""Writes the 22 sonar palettes (32 RGB565 colours each) as C++ tables.

Entry 0 of every palette is its background (white 0xFFFF or black 0x0000);
entries 1..31 run from the weakest to the strongest echo. The grey pair,
the first flasher palette and both ends of the first palette are the unit's
own colours and are written exactly; the first palette's middle is
interpolated between them through blue, cyan and green. The others follow
the hues their names give. A "BlackBG" twin is its white row with a black
entry 0; inverse grey is grey reversed; the flasher palettes are banded
10/10/11 like the first one.

Usage: gen_sonar_palettes.py OUTPUT.cpp   (or "-" for standard output)
"""
import sys

WHITE = 0xFFFF
BLACK = 0x0000
INDICATOR_ON_WHITE = 0x4208
INDICATOR_ON_BLACK = 0x8410


def rgb565(r5, g6, b5):
    return (r5 << 11) | (g6 << 5) | b5


def split(c):
    return (c >> 11) & 31, (c >> 5) & 63, c & 31


def grey(level5):
    """Grey of a 5-bit level; green carries the sixth bit of full white."""
    return rgb565(level5, 2 * level5 + (1 if level5 == 31 else 0), level5)


def ramp(stops):
    """Entries between (index, colour) stops, linear per channel, rounded.

    Returns a dict index -> colour from the first stop's index to the last.
    """
    out = {}
    for (i0, c0), (i1, c1) in zip(stops, stops[1:]):
        a, b = split(c0), split(c1)
        for i in range(i0, i1 + 1):
            t = (i - i0) / (i1 - i0)
            out[i] = rgb565(*(int(round(x + (y - x) * t)) for x, y in zip(a, b)))
    return out


def scale(background, stops):
    """A palette: the background, then entries 1..31 from the stops."""
    body = ramp(stops)
    assert sorted(body) == list(range(1, 32)), stops
    return [background] + [body[i] for i in range(1, 32)]


def twin(row):
    """The black-background twin of a white-background row."""
    return [BLACK] + row[1:]


def banded(bands):
    """A flasher palette: black, then 10, 10 and 11 entries of three colours."""
    a, b, c = bands
    return [BLACK] + [a] * 10 + [b] * 10 + [c] * 11


# The grey pair: 0xFFFF, 0xF79E, 0xEF5D ... 0x0841, 0x0000 in 31 even steps.
GREY_WHITE = [WHITE] + [grey(31 - i) for i in range(1, 32)]

# The first palette: its given ends, the middle through blue, cyan and green.
PALETTE1_HEAD = [WHITE, 0x0000, 0x0007, 0x0009, 0x000C]
PALETTE1_TAIL = [0xFEE0, 0xFF60, 0xFFE0]
PALETTE1_WHITE = scale(
    WHITE,
    [(1, 0x0000), (2, 0x0007), (3, 0x0009), (4, 0x000C), (10, rgb565(0, 0, 31)), (16, rgb565(0, 63, 31)),
     (22, rgb565(0, 63, 0)), (29, 0xFEE0), (30, 0xFF60), (31, 0xFFE0)])

PALETTES = [
    # (SSPL, enumerator, name, colours)
    (1, "SONAR_2D_PALETTE_1", "acSonarPalette1WhiteBG", PALETTE1_WHITE),
    # Second palette: pale blue through blue and green to red.
    (2, "SONAR_2D_PALETTE_2", "acSonarPalette2WhiteBG",
     scale(WHITE, [(1, rgb565(22, 50, 31)), (8, rgb565(0, 20, 31)), (16, rgb565(0, 50, 0)), (24, rgb565(31, 50, 0)),
                   (31, rgb565(31, 0, 0))])),
    # Third palette: light brown through orange to deep red.
    (3, "SONAR_2D_PALETTE_3", "acSonarPalette3WhiteBG",
     scale(WHITE, [(1, rgb565(28, 52, 20)), (11, rgb565(26, 36, 6)), (21, rgb565(31, 32, 0)),
                   (31, rgb565(20, 0, 0))])),
    # The original scheme: light blue through green and yellow to red.
    (4, "SONAR_2D_PALETTE_4", "acSonarPaletteOriginalWhiteBG",
     scale(WHITE, [(1, rgb565(16, 48, 31)), (9, rgb565(0, 40, 8)), (17, rgb565(31, 63, 0)), (24, rgb565(31, 32, 0)),
                   (31, rgb565(31, 0, 0))])),
    (5, "SONAR_2D_GRAY", "acSonarPaletteGrayWhiteBG", GREY_WHITE),
    (6, "SONAR_2D_GRAY_INVERSE", "acSonarPaletteGrayInvWhiteBG", [WHITE] + GREY_WHITE[1:][::-1]),
    # Green: pale to dark green on white.
    (7, "SONAR_2D_GREEN", "acSonarPaletteGreenWhiteBG",
     scale(WHITE, [(1, rgb565(24, 62, 24)), (16, rgb565(0, 48, 0)), (31, rgb565(0, 16, 0))])),
]
PALETTES += [
    (8, "SONAR_2D_PALETTE_1_BLACK", "acSonarPalette1BlackBG", twin(PALETTES[0][3])),
    (9, "SONAR_2D_PALETTE_2_BLACK", "acSonarPalette2BlackBG", twin(PALETTES[1][3])),
    (10, "SONAR_2D_PALETTE_3_BLACK", "acSonarPalette3BlackBG", twin(PALETTES[2][3])),
    (11, "SONAR_2D_PALETTE_4_BLACK", "acSonarPaletteOriginalBlackBG", twin(PALETTES[3][3])),
    (12, "SONAR_2D_GRAY_BLACK", "acSonarPaletteGrayBlackBG", twin(PALETTES[4][3])),
    (13, "SONAR_2D_GRAY_INVERSE_BLACK", "acSonarPaletteGrayInvBlackBG", twin(PALETTES[5][3])),
    (14, "SONAR_2D_GREEN_BLACK", "acSonarPaletteGreenBlackBG", twin(PALETTES[6][3])),
    # Amber on black: dim to bright amber; the second runs on to pale yellow.
    (15, "SONAR_2D_AMBER1", "acSonarPaletteAmber1",
     scale(BLACK, [(1, rgb565(6, 6, 0)), (31, rgb565(31, 48, 0))])),
    (16, "SONAR_2D_AMBER2", "acSonarPaletteAmber2",
     scale(BLACK, [(1, rgb565(8, 8, 0)), (21, rgb565(31, 40, 0)), (31, rgb565(31, 63, 20))])),
    (17, "SONAR_2D_RED_GREEN_YELLOW", "acSonarPaletteRedGreenYellow",
     scale(BLACK, [(1, rgb565(10, 0, 0)), (10, rgb565(31, 0, 0)), (20, rgb565(0, 63, 0)), (31, rgb565(31, 63, 0))])),
    (18, "SONAR_2D_BLUE_GREEN_YELLOW_WHITE", "acSonarPaletteBlueGreenYellowWhiteBG",
     scale(WHITE, [(1, rgb565(20, 44, 31)), (10, rgb565(0, 0, 31)), (20, rgb565(0, 63, 0)), (31, rgb565(31, 63, 0))])),
]
PALETTES += [
    (19, "SONAR_2D_BLUE_GREEN_YELLOW_BLACK", "acSonarPaletteBlueGreenYellowBlackBG", twin(PALETTES[-1][3])),
    (20, "SONAR_ICE_PALETTE_1", "acFlasherSonarPalette1", banded((0x07E0, 0xFFE0, 0xF800))),
    (21, "SONAR_ICE_PALETTE_2", "acFlasherSonarPalette2", banded((0x001F, 0xFFE0, 0xF800))),
    (22, "SONAR_ICE_PALETTE_3", "acFlasherSonarPalette3", banded((0x07FF, 0xFD20, 0xF81F))),
]


def background_of(name):
    return WHITE if "WhiteBG" in name else BLACK


def render():
    lines = [
        "// Written by tools/palettes/gen_sonar_palettes.py; do not edit by hand.",
        '#include "sonar/s_palettes.h"',
        "",
    ]
    for _, _, name, row in PALETTES:
        assert len(row) == 32 and row[0] == background_of(name), name
    assert PALETTE1_WHITE[:5] == PALETTE1_HEAD and PALETTE1_WHITE[-3:] == PALETTE1_TAIL
    for _, _, name, row in PALETTES:
        lines.append("const COLOR %s[SONAR_PALETTE_ENTRIES] = {" % name)
        for k in range(0, 32, 8):
            lines.append("    " + ", ".join("0x%04X" % c for c in row[k:k + 8]) + ",")
        lines.append("};")
    lines.append("")
    lines.append("const SONAR_PALETTE_INFO s_asSonarPalettes[SONAR_PALETTE_COUNT] = {")
    for sspl, enum, name, _ in PALETTES:
        bg = background_of(name)
        ind = INDICATOR_ON_WHITE if bg == WHITE else INDICATOR_ON_BLACK
        lines.append("    {%s, %s, 0x%04X, 0x%04X}," % (enum, name, bg, ind))
    lines.append("};")
    return "\n".join(lines) + "\n"


def main(argv):
    text = render()
    if len(argv) < 2 or argv[1] == "-":
        sys.stdout.write(text)
    else:
        with open(argv[1], "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
