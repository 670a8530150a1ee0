"""The S-52 symbols, complex line styles and area patterns of the demo card
chart: SVG documents of our own for every name the engine's conditional
procedures ask for (lights, dangers, obstructions, rocks, wrecks, topmarks,
restricted areas, dredged and foul areas).

Each entry is (name, svg text, pivot, bounding box, spacing) as the ENC SVG
records (blocks 785, 786, 787) store them. Symbols are 20 x 20 units about
their centre; line styles one 30 x 8 repetition along x; patterns one
16 x 16 tile. Colours are the day colours of the S-52 tokens the symbols
stand for.
"""

MAGENTA = "#c545c3"   # CHMGD
BLACK = "#070707"     # CHBLK
GREY = "#7d898c"      # CHGRD
LIGHT = {"RED": "#f15469", "GREEN": "#68e456", "WHITE": "#f4da48", "YELLOW": "#f4da48",
         "ORANGE": "#f49e48", "GENERAL": "#c545c3"}

SYMBOL_BOX = (0, 0, 20, 20)
SYMBOL_PIVOT = (10, 10)


def svg(width, height, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            'width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>' % (width, height, width, height, body))


def flare(colours):
    """A light's flare: a teardrop from the light's position, one colour or
    two halves."""
    drop = "M10 10 L6 4 A4 4 0 0 1 14 4 Z"
    if len(colours) == 1:
        return svg(20, 20, '<path d="%s" fill="%s" stroke="%s" stroke-width="0.5"/>' % (drop, colours[0], BLACK))
    return svg(20, 20, '<path d="M10 10 L6 4 A4 4 0 0 1 10 0 Z" fill="%s"/>'
                       '<path d="M10 10 L14 4 A4 4 0 0 0 10 0 Z" fill="%s"/>'
                       '<path d="%s" fill="none" stroke="%s" stroke-width="0.5"/>'
               % (colours[0], colours[1], drop, BLACK))


def rays(count):
    """Floodlight and strip light: a disc with rays."""
    body = '<circle cx="10" cy="10" r="3" fill="%s"/>' % LIGHT["YELLOW"]
    for k in range(count):
        x = 10 + 8 * ((k % 3) - 1)
        body += '<line x1="10" y1="10" x2="%d" y2="2" stroke="%s" stroke-width="1"/>' % (x, BLACK)
    return svg(20, 20, body)


def ring(fill, stroke, dashed=False, inner=""):
    dash = ' stroke-dasharray="2,1.5"' if dashed else ""
    return svg(20, 20, '<circle cx="10" cy="10" r="8" fill="%s" stroke="%s" stroke-width="1"%s/>%s'
               % (fill, stroke, dash, inner))


def cross(colour, diagonal=False):
    if diagonal:
        return '<path d="M5 5 L15 15 M15 5 L5 15" stroke="%s" stroke-width="1.5"/>' % colour
    return '<path d="M10 3 L10 17 M3 10 L17 10" stroke="%s" stroke-width="1.5"/>' % colour


def hull(colour, masts):
    body = '<path d="M3 12 L17 12" stroke="%s" stroke-width="1.5"/>' % colour
    for x in masts:
        body += '<path d="M%d 7 L%d 15" stroke="%s" stroke-width="1"/>' % (x, x, colour)
    return svg(20, 20, body)


# Topmark shapes: each name drawn as one of these primitives, in black.
TOPMARK_SHAPES = {
    "cone_up": '<path d="M10 3 L15 12 L5 12 Z"/>',
    "cone_down": '<path d="M10 12 L15 3 L5 3 Z"/>',
    "cones_up": '<path d="M10 1 L14 8 L6 8 Z M10 9 L14 16 L6 16 Z"/>',
    "cones_down": '<path d="M10 8 L14 1 L6 1 Z M10 16 L14 9 L6 9 Z"/>',
    "cones_apart": '<path d="M10 1 L14 8 L6 8 Z M10 16 L14 9 L6 9 Z"/>',
    "cones_together": '<path d="M10 8 L14 1 L6 1 Z M10 9 L14 16 L6 16 Z"/>',
    "sphere": '<circle cx="10" cy="8" r="4"/>',
    "spheres": '<circle cx="10" cy="5" r="3"/><circle cx="10" cy="13" r="3"/>',
    "cylinder": '<rect x="7" y="3" width="6" height="9"/>',
    "board": '<rect x="4" y="5" width="12" height="6"/>',
    "cross": '<path d="M10 2 L10 14 M5 7 L15 7" stroke="#070707" stroke-width="2"/>',
    "x": '<path d="M5 3 L15 13 M15 3 L5 13" stroke="#070707" stroke-width="2"/>',
    "cube": '<path d="M10 2 L15 7 L10 12 L5 7 Z"/>',
    "flag": '<path d="M6 2 L6 14 M6 2 L15 5 L6 8" stroke="#070707" stroke-width="1"/>',
}
TOPMARKS = {
    "TOPMAR02": "cone_up", "TOPMAR04": "cone_down", "TOPMAR05": "cones_up", "TOPMAR06": "cones_down",
    "TOPMAR07": "cones_apart", "TOPMAR08": "cones_together", "TOPMAR10": "sphere", "TOPMAR12": "spheres",
    "TOPMAR13": "cylinder", "TOPMAR14": "board", "TOPMAR16": "cross", "TOPMAR17": "x",
    "TOPMAR18": "cube", "TOPMAR22": "cone_up", "TOPMAR24": "cone_down", "TOPMAR25": "cones_up",
    "TOPMAR26": "cones_down", "TOPMAR27": "cones_apart", "TOPMAR28": "cones_together",
    "TOPMAR30": "sphere", "TOPMAR32": "spheres", "TOPMAR33": "cylinder", "TOPMAR34": "board",
    "TOPMAR36": "cross", "TOPMAR65": "x", "TOPMAR85": "cube", "TOPMAR86": "flag",
    "TOPMAR87": "cone_up", "TOPMAR88": "sphere", "TOPMAR89": "board",
}


def topmark(shape):
    return svg(20, 20, '<g fill="%s">%s</g>' % (BLACK, TOPMARK_SHAPES[shape]))


def area_mark(letter_path):
    """A restricted area's centred symbol: a magenta square with its mark."""
    return svg(20, 20, '<rect x="3" y="3" width="14" height="14" fill="none" stroke="%s" stroke-width="1"/>'
                       '<path d="%s" fill="none" stroke="%s" stroke-width="1.2"/>'
               % (MAGENTA, letter_path, MAGENTA))


# Marks of the restricted-area symbols: entry prohibited (a bar), anchoring
# (an anchor), fishing (a fish), caution (!), information (i), general (T).
MARKS = {
    "ENTRES": "M6 10 L14 10", "ACHRES": "M10 5 L10 15 M6 12 Q10 17 14 12 M7 7 L13 7",
    "FSHRES": "M5 10 Q10 5 14 10 Q10 15 5 10 M14 10 L16 7 M14 10 L16 13",
    "CTYARE": "M10 5 L10 12 M10 14 L10 15", "INFARE": "M10 8 L10 15 M10 5 L10 6",
    "RSRDEF": "M6 6 L14 6 M10 6 L10 15",
}


def restricted_symbols():
    out = []
    for kind in ("ENTRES", "ACHRES", "FSHRES"):
        for n, extra in (("51", ""), ("61", " M15 4 L15 6"), ("71", " M4 15 L6 15")):
            out.append((kind + n, area_mark(MARKS[kind] + extra)))
    out += [("CTYARE51", area_mark(MARKS["CTYARE"])), ("CTYARE71", area_mark(MARKS["CTYARE"] + " M4 15 L6 15")),
            ("INFARE51", area_mark(MARKS["INFARE"])), ("RSRDEF51", area_mark(MARKS["RSRDEF"]))]
    return out


def symbols():
    """(name, svg) of every point symbol."""
    out = [("LIGHTS_" + k, flare([c])) for k, c in LIGHT.items()]
    out += [("LIGHTS_WHITE_RED", flare([LIGHT["WHITE"], LIGHT["RED"]])),
            ("LIGHTS_WHITE_GREEN", flare([LIGHT["WHITE"], LIGHT["GREEN"]])),
            ("LIGHTS81", rays(2)), ("LIGHTS82", rays(3))]
    out += [("ISODGR01", ring(MAGENTA, BLACK, inner=cross("#ffffff", diagonal=True))),
            ("DANGER01", ring("none", BLACK, dashed=True)),
            ("DANGER02", ring("none", BLACK, dashed=True, inner=cross(BLACK))),
            ("DANGER03", ring("none", BLACK, dashed=True, inner=cross(BLACK, diagonal=True))),
            ("OBSTRN01", ring("none", BLACK, dashed=True, inner='<circle cx="10" cy="10" r="2" fill="%s"/>' % BLACK)),
            ("OBSTRN03", ring("none", BLACK, dashed=True, inner='<rect x="7" y="7" width="6" height="6" fill="%s"/>'
                                                                 % GREY)),
            ("OBSTRN11", ring("#c9b97a", BLACK, inner='<circle cx="10" cy="10" r="2" fill="%s"/>' % BLACK)),
            ("UWTROC03", svg(20, 20, cross(BLACK) + cross(BLACK, diagonal=True))),
            ("UWTROC04", svg(20, 20, cross(BLACK) + '<circle cx="5" cy="5" r="1" fill="%s"/>'
                                                    '<circle cx="15" cy="15" r="1" fill="%s"/>' % (BLACK, BLACK))),
            ("WRECKS01", hull(BLACK, (7, 13))), ("WRECKS04", hull(BLACK, (6, 10, 14))),
            ("WRECKS05", hull(GREY, (10,)))]
    out += [(name, topmark(shape)) for name, shape in sorted(TOPMARKS.items())]
    out += [("TMARDEF1", svg(20, 20, '<path d="M7 6 Q10 2 13 6 Q13 8 10 10 L10 13 M10 15 L10 16" fill="none" '
                                     'stroke="%s" stroke-width="1.5"/>' % BLACK)),
            ("TMARDEF2", svg(20, 20, '<path d="M7 4 Q10 0 13 4 Q13 6 10 8 L10 11 M10 13 L10 14" fill="none" '
                                     'stroke="%s" stroke-width="1.5"/>' % BLACK))]
    out += restricted_symbols()
    return out


def lines():
    """(name, svg) of every complex line style: one 30-unit repetition, a
    magenta dash with its mark in the middle."""
    out = []
    for kind in ("ENTRES", "ACHRES", "FSHRES", "CTYARE"):
        mark = {"ENTRES": "M13 2 L17 6", "ACHRES": "M15 1 L15 7", "FSHRES": "M13 4 Q15 1 17 4",
                "CTYARE": "M15 1 L15 5"}[kind]
        out.append((kind + "51", svg(30, 8, '<path d="M0 4 L11 4 M19 4 L30 4 %s" fill="none" stroke="%s" '
                                            'stroke-width="1.2"/>' % (mark, MAGENTA))))
    return out


def patterns():
    """(name, svg) of every area pattern: one 16 x 16 tile."""
    return [("DRGARE01", svg(16, 16, '<circle cx="4" cy="4" r="0.8" fill="%s"/>'
                                     '<circle cx="12" cy="12" r="0.8" fill="%s"/>' % (GREY, GREY))),
            ("FOULAR01", svg(16, 16, '<path d="M2 8 L6 4 M10 8 L14 4 M2 16 L6 12 M10 16 L14 12" '
                                     'stroke="%s" stroke-width="1"/>' % GREY))]


def enc_svg_blocks(palette=1):
    """The three ENC SVG blocks of a description's presentation."""
    def recs(entries, size, pivot, spacing):
        return [{"name": n, "svg": s, "pivot": list(pivot), "box": [0, 0, size[0], size[1]],
                 "spacing": list(spacing)} for n, s in entries]
    return [{"kind": "symbols", "palette": palette, "records": recs(symbols(), (20, 20), SYMBOL_PIVOT, (0, 0))},
            {"kind": "lines", "palette": palette, "records": recs(lines(), (30, 8), (0, 4), (30, 30))},
            {"kind": "patterns", "palette": palette, "records": recs(patterns(), (16, 16), (0, 0), (16, 16))}]
