#!/usr/bin/python3
"""Draws the live map's colour bar pictures from the palettes they show.

Reads the palette tables of src/livemap/u_mapgenerator_palettes.cpp (the
`constexpr U32 kName[] = {...}` arrays, colours as 0xrrggbb, shallowest or
softest first) and writes, into assets/images/, one SVG per bar: the
palette's colours as equal vertical bands from left to right inside a
one-pixel dark frame. Prints the rows that assets/images/images.txt lists
for them. The files are committed; run again after a palette change:

    /usr/bin/python3 tools/mwlcolorbar/make_colorbar_images.py src/livemap/u_mapgenerator_palettes.cpp assets/images
"""
import os
import re
import sys

FRAME = "#202020"

# (image name, width, height, palette array, turned round)
BARS = [
    ("MapWeaver_Generic_Palette_1", 127, 13, "kShoalcraftBlue", False),
    ("MapWeaver_Generic_Palette_2", 127, 13, "kMwpcRed", False),
    ("MapWeaver_Generic_Palette_3", 127, 13, "kMwpcYellow", False),
    ("MapWeaver_Generic_Palette_4", 127, 13, "kBtDefault", False),
    ("MapWeaver_Generic_Palette_5", 127, 13, "kQVSonarPalette1", False),
    ("MapWeaver_Generic_Palette_6", 127, 13, "kQVSonarPalette2", False),
    ("MapWeaver_Generic_Palette_7", 127, 13, "kQVSonarPalette3", False),
    ("MapWeaver_Generic_Palette_8", 127, 13, "kQVSonarOriginal", False),
    ("MapWeaver_Generic_Palette_9", 127, 13, "kScfCustom", False),
    ("MapWeaver_Generic_Palette_10", 127, 13, "kScfNoaa", False),
    ("MapWeaver_Generic_Palette_11", 127, 13, "kScfRedBlue", False),
    ("MapWeaver_Generic_Palette_12", 127, 13, "kScfBrownGreen", False),
    ("MapWeaver_Range_ColorBar", 115, 11, "kShoalcraftBlue", False),
    ("MapWeaver_Hardness_Palette_1", 127, 40, "kMwpcRed", True),
    ("MapWeaver_Hardness_Palette_2", 127, 40, "kMwpcYellow", True),
    ("MapWeaver_Hardness_Palette_3", 127, 40, "kBtDefault", False),
    ("MapWeaver_Hardness_Palette_4", 127, 40, "kQVSonarPalette1ReversedBH", False),
    ("MapWeaver_Hardness_Palette_5", 127, 40, "kQVSonarPalette2ReversedBH", False),
    ("MapWeaver_Hardness_Palette_6", 127, 40, "kQVSonarPalette3ReversedBH", False),
] + [("MapWeaver_Vegetation_Palette_%d" % k, 127, 45, "kNewVegColor%d" % k, False) for k in range(1, 8)]


def read_palettes(path):
    text = open(path, encoding="utf-8").read()
    out = {}
    for name, body in re.findall(r"constexpr U32 (k\w+)\[\] = \{(.*?)\};", text, re.S):
        out[name] = [int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]+", body)]
    return out


def band_edges(n, inner):
    return [1 + (k * inner + n // 2) // n for k in range(n + 1)]


def svg(width, height, colours):
    inner = width - 2
    edges = band_edges(len(colours), inner)
    rows = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
            'shape-rendering="crispEdges">' % (width, height, width, height),
            '<rect x="0" y="0" width="%d" height="%d" fill="%s"/>' % (width, height, FRAME)]
    for k, c in enumerate(colours):
        rows.append('<rect x="%d" y="1" width="%d" height="%d" fill="#%06x"/>'
                    % (edges[k], edges[k + 1] - edges[k], height - 2, c))
    rows.append("</svg>")
    return "\n".join(rows) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_colorbar_images.py PALETTES_CPP OUT_DIR")
    palettes = read_palettes(sys.argv[1])
    for name, w, h, pal, turned in BARS:
        colours = list(palettes[pal])
        if turned:
            colours.reverse()
        fname = "mwl_bar_%s.svg" % name[len("MapWeaver_"):].lower()
        with open(os.path.join(sys.argv[2], fname), "w", encoding="utf-8") as f:
            f.write(svg(w, h, colours))
        print("%-34s icon32runs %4d %3d  %s" % (name, w, h, fname))


if __name__ == "__main__":
    main()
