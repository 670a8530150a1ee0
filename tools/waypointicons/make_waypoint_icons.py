#!/usr/bin/python3
"""Draws the navigation manager's pictures that the unit's icon set leaves out.

Writes, into assets/images/, one 24 x 24 SVG for each large waypoint icon
that has no picture of its own (a shape in the colour of the icon's family
with a small inner figure) and the manager's three item-kind icons
(group, route, track; 32 x 32), and prints the rows that assets/images/
images.txt lists for them. The files are committed; run again after a
change:

    /usr/bin/python3 tools/waypointicons/make_waypoint_icons.py assets/images
"""
import os
import sys

# (icon name as in tag_NAV_ICON_TYPE without _ICON, shape, fill, mark)
# shape: circle, square, diamond, triangle, drop, hexagon, ...; mark: a short name that picks the
# inner figure (empty: none).
ICONS = [
    ("HOME1", "square", "#2e7d32", "H"),
    ("CROSS1", "cross", "#ffffff", ""),
    ("DUCK1", "circle", "#8d6e63", "Dk"),
    ("AIRPORT1", "square", "#1565c0", "A"),
    ("CAMP1", "triangle", "#2e7d32", "C"),
    ("DANGER1", "triangle", "#e53935", "!"),
    ("GAS1", "square", "#6a1b9a", "G"),
    ("ROCKS1", "hexagon", "#795548", "R"),
    ("WEED1", "circle", "#558b2f", "W"),
    ("WRECK1", "hexagon", "#455a64", "Wk"),
    ("PHONE1", "square", "#6a1b9a", "T"),
    ("RESTAURANT1", "circle", "#ef6c00", "F"),
    ("BEVERAGE1", "square", "#6a1b9a", "B"),
    ("MOOR1", "square", "#1565c0", "M"),
    ("PIER1", "square", "#1565c0", "P"),
    ("SLIP1", "square", "#1565c0", "S"),
    ("BOATRAMP1", "square", "#1565c0", "BR"),
    ("CIRCLE", "ring", "#ffffff", ""),
    ("DIAMOND", "diamond", "#ffffff", ""),
    ("FLAG", "flag", "#e53935", ""),
    ("PATTERN", "square", "#ffffff", "+"),
    ("SHOWER", "square", "#6a1b9a", "Sh"),
    ("WATER", "drop", "#1e88e5", ""),
    ("TIMBER", "hexagon", "#6d4c41", "Tb"),
    ("WAYPOINT_RECORDING", "circle", "#c62828", "Rc"),
    ("WAYPOINT_SNAPSHOT", "square", "#37474f", "Ph"),
    ("MOB", "circle", "#d50000", "MOB"),
    ("BAD_ICE_HOLE", "ring", "#d50000", "x"),
    ("BASS", "circle", "#2e7d32", "Bs"),
    ("BEACH", "circle", "#fbc02d", "Be"),
    ("BEACON", "triangle", "#fdd835", "Bc"),
    ("CAR", "square", "#1565c0", "Car"),
    ("COAST_GUARD", "square", "#c62828", "CG"),
    ("CRACK_IN_ICE", "hexagon", "#90caf9", "/"),
    ("DAM", "square", "#1565c0", "D"),
    ("DROP_OFF", "hexagon", "#5d4037", "v"),
    ("FINE_CROSS", "finecross", "#ffffff", ""),
    ("GOOD_CATCH", "circle", "#43a047", "GC"),
    ("GOOD_ICE_HOLE", "ring", "#43a047", "o"),
    ("GRASS", "circle", "#7cb342", "Gr"),
    ("GRAVEL", "hexagon", "#9e9e9e", "Gv"),
    ("GROUSE", "circle", "#8d6e63", "Gs"),
    ("ICE", "hexagon", "#b3e5fc", "I"),
    ("INFORMATION", "circle", "#1565c0", "i"),
    ("LOBSTER", "circle", "#d84315", "Lb"),
    ("MACKERAL", "circle", "#00838f", "Mk"),
    ("MUD", "hexagon", "#4e342e", "Md"),
    ("NO_ANCHOR", "triangle", "#e53935", "NA"),
    ("NO_HORN", "triangle", "#e53935", "NH"),
    ("PANFISH", "circle", "#f9a825", "Pf"),
    ("PICNIC", "triangle", "#2e7d32", "Pc"),
    ("PLAYGROUND", "triangle", "#2e7d32", "Pg"),
    ("REDFISH", "circle", "#c62828", "Rf"),
    ("REEF_ICON", "hexagon", "#00897b", "Rf"),
    ("RESTRICTED_AREA", "triangle", "#e53935", "RA"),
    ("ROCK_PILE", "hexagon", "#616161", "RP"),
    ("SAILFISH", "circle", "#1565c0", "Sf"),
    ("SAND", "hexagon", "#fdd835", "Sd"),
    ("SAND_BAR", "hexagon", "#f9a825", "SB"),
    ("STRIPER", "circle", "#546e7a", "St"),
    ("STUMP", "hexagon", "#6d4c41", "Sp"),
    ("SWIM_AREA", "triangle", "#039be5", "Sw"),
    ("THIN_ICE", "hexagon", "#e1f5fe", "TI"),
    ("TROUT", "circle", "#ad1457", "Tr"),
    ("TURKEY", "circle", "#8d6e63", "Tk"),
    ("WATER_SKI", "triangle", "#039be5", "WS"),
    ("BRIDGE_ICON", "square", "#1565c0", "Br"),
    ("IHELMO_HOLDFAST", "ring", "#00c853", "HF"),
    ("ICE_WALLEYE", "drop", "#0277bd", "Wa"),
    ("ICE_PIKE", "drop", "#0277bd", "Pk"),
    ("ICE_PERCH", "drop", "#0277bd", "Pe"),
    ("ICE_TROUT", "drop", "#0277bd", "Tr"),
    ("ICE_CRAPPIE", "drop", "#0277bd", "Cr"),
    ("ICE_FISHING", "drop", "#0277bd", "IF"),
    ("SNOWFLAKE", "snowflake", "#e1f5fe", ""),
    ("ICE_SHACK", "triangle", "#90caf9", "IS"),
    ("SNOWMOBILE", "square", "#0277bd", "Sm"),
    ("ATV", "square", "#0277bd", "ATV"),
    ("WAYPOINT_ICE", "diamond", "#81d4fa", ""),
]

SHAPES = {
    "circle": '<circle cx="12" cy="12" r="10" fill="{f}" stroke="#000000" stroke-width="1"/>',
    "ring": '<circle cx="12" cy="12" r="9" fill="none" stroke="{f}" stroke-width="3"/>'
            '<circle cx="12" cy="12" r="10.5" fill="none" stroke="#000000" stroke-width="0.8"/>',
    "square": '<rect x="2" y="2" width="20" height="20" rx="3" fill="{f}" stroke="#000000" stroke-width="1"/>',
    "diamond": '<path d="M12 1 L23 12 L12 23 L1 12 Z" fill="{f}" stroke="#000000" stroke-width="1"/>',
    "triangle": '<path d="M12 1.5 L23 22 L1 22 Z" fill="{f}" stroke="#000000" stroke-width="1"/>',
    "hexagon": '<path d="M6 2 L18 2 L23 12 L18 22 L6 22 L1 12 Z" fill="{f}" stroke="#000000" stroke-width="1"/>',
    "drop": '<path d="M12 1 C16 8 20 12 20 16 A8 7 0 0 1 4 16 C4 12 8 8 12 1 Z" fill="{f}" '
            'stroke="#000000" stroke-width="1"/>',
    "cross": '<path d="M9 1 H15 V9 H23 V15 H15 V23 H9 V15 H1 V9 H9 Z" fill="{f}" stroke="#000000" stroke-width="1"/>',
    "finecross": '<path d="M11 1 H13 V11 H23 V13 H13 V23 H11 V13 H1 V11 H11 Z" fill="{f}" stroke="#000000" '
                 'stroke-width="0.6"/>',
    "flag": '<path d="M5 1 V23" stroke="#000000" stroke-width="2"/>'
            '<path d="M6 2 L21 7 L6 12 Z" fill="{f}" stroke="#000000" stroke-width="1"/>',
    "snowflake": '<g stroke="#000000" stroke-width="3.5" stroke-linecap="round"><path d="M12 2 V22 M3.3 7 L20.7 17 '
                 'M3.3 17 L20.7 7"/></g><g stroke="{f}" stroke-width="2" stroke-linecap="round"><path d="M12 2 V22 '
                 'M3.3 7 L20.7 17 M3.3 17 L20.7 7"/></g>',
}


def luminance(colour):
    r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    return 0.299 * r + 0.587 * g + 0.114 * b


# The inner marks: the rasteriser draws no text, so each icon's mark is a
# small figure picked from its short name (the same name, the same figure).
MARKS = [
    '<circle cx="12" cy="12" r="3" fill="{i}"/>',
    '<rect x="7" y="10.5" width="10" height="3" fill="{i}"/>',
    '<rect x="10.5" y="7" width="3" height="10" fill="{i}"/>',
    '<path d="M7 7 L17 17 M17 7 L7 17" stroke="{i}" stroke-width="2.2"/>',
    '<path d="M7 15 L12 9 L17 15" fill="none" stroke="{i}" stroke-width="2.2"/>',
    '<circle cx="12" cy="12" r="4" fill="none" stroke="{i}" stroke-width="2"/>',
    '<path d="M8 8 H16 V16 H8 Z" fill="none" stroke="{i}" stroke-width="2"/>',
    '<path d="M12 7 L17 16 L7 16 Z" fill="{i}"/>',
]


def waypoint_svg(name, shape, fill, mark):
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">',
             "  <!-- large waypoint icon: %s -->" % name.lower().replace("_", " "),
             "  " + SHAPES[shape].format(f=fill)]
    if mark:
        ink = "#000000" if luminance(fill) > 140 or shape == "ring" else "#ffffff"
        figure = MARKS[sum(ord(c) * (i + 1) for i, c in enumerate(mark)) % len(MARKS)]
        parts.append("  " + figure.format(i=ink))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


KINDS = {
    "group": '<path d="M2 8 L2 27 L30 27 L30 10 L15 10 L12 6 L4 6 Z" fill="#f2c14e" stroke="#000000" '
             'stroke-width="1.2"/><path d="M2 12 L30 12" stroke="#b8860b" stroke-width="1"/>',
    "route": '<path d="M5 26 L12 12 L20 20 L27 6" fill="none" stroke="#ffffff" stroke-width="2.5"/>'
             '<circle cx="5" cy="26" r="3" fill="#2e7d32" stroke="#000000"/>'
             '<circle cx="12" cy="12" r="3" fill="#fdd835" stroke="#000000"/>'
             '<circle cx="20" cy="20" r="3" fill="#fdd835" stroke="#000000"/>'
             '<circle cx="27" cy="6" r="3" fill="#c62828" stroke="#000000"/>',
    "track": '<path d="M4 27 C8 20 6 14 12 12 S22 14 24 8 S28 4 29 3" fill="none" stroke="#000000" '
             'stroke-width="4"/><path d="M4 27 C8 20 6 14 12 12 S22 14 24 8 S28 4 29 3" fill="none" '
             'stroke="#29b6f6" stroke-width="2.2" stroke-dasharray="3 2"/>',
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    rows = []
    for name, shape, fill, mark in ICONS:
        base = name.lower()
        path = os.path.join(out, "wpt_%s.svg" % base)
        with open(path, "w", encoding="utf-8") as f:
            f.write(waypoint_svg(name, shape, fill, mark))
        rows.append("wpt_large_%s_icon icon32 24 24 wpt_%s.svg" % (base, base))
    for kind, body in KINDS.items():
        path = os.path.join(out, "wpt_mngmnt_%s.svg" % kind)
        with open(path, "w", encoding="utf-8") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32">\n'
                    "  <!-- navigation manager: %s -->\n  %s\n</svg>\n" % (kind, body))
        rows.append("wpt_mngmnt_%s_icon icon32 32 32 wpt_mngmnt_%s.svg" % (kind, kind))
    print("\n".join(rows))


if __name__ == "__main__":
    main()
