"""The point symbols the converter's portrayal names beyond the chart
writer's S-52 set (tools/duzgen/s52symbols.py): buoys and beacons drawn from
their shape and colours, and plain marks for the other point classes. SVG
documents of our own, 20 x 20 units; buoys and beacons stand on their
position (pivot at the foot), the rest are centred on it.
"""
import s52symbols as S

# S-57 COLOUR values and the colours we draw them in.
COLOURS = {1: ("W", "#f4f4f4"), 2: ("B", "#070707"), 3: ("R", "#f15469"), 4: ("G", "#3fae2a"),
           5: ("U", "#3060d0"), 6: ("Y", "#f4da48"), 7: ("E", "#7d898c"), 8: ("N", "#8a5a2a"),
           9: ("A", "#f4b048"), 10: ("V", "#9040c0"), 11: ("O", "#f49e48"), 12: ("M", "#c545c3"),
           13: ("P", "#f0a0c0")}
BY_LETTER = {letter: hexa for letter, hexa in COLOURS.values()}

# BOYSHP and BCNSHP values and the outline of each (a path in the 20 x 20 box,
# standing on y = 18).
BUOY_SHAPES = {1: "CON", 2: "CAN", 3: "SPH", 4: "PIL", 5: "SPR", 6: "BAR", 7: "SUP", 8: "ICE"}
BEACON_SHAPES = {1: "STK", 2: "WTH", 3: "TOW", 4: "LAT", 5: "PIL", 6: "CRN", 7: "BUY"}
OUTLINES = {
    "CON": "M5 18 L10 6 L15 18 Z", "CAN": "M5 18 L6 8 L14 8 L15 18 Z",
    "SPH": "M4 18 A6 6 0 1 1 16 18 Z", "PIL": "M6 18 L8 4 L12 4 L14 18 Z",
    "SPR": "M8 18 L9 3 L11 3 L12 18 Z", "BAR": "M3 18 L4 12 L16 12 L17 18 Z",
    "SUP": "M2 18 L4 10 L16 10 L18 18 Z", "ICE": "M5 18 L7 9 L13 9 L15 18 Z",
    "GEN": "M5 18 L7 8 L13 8 L15 18 Z",
    "STK": "M9 18 L9 4 L11 4 L11 18 Z", "WTH": "M9 18 L9 5 L11 5 L11 18 Z",
    "TOW": "M6 18 L8 4 L12 4 L14 18 Z", "LAT": "M5 18 L9 3 L11 3 L15 18 Z",
    "BCP": "M8 18 L8 6 L12 6 L12 18 Z", "CRN": "M4 18 L10 6 L16 18 Z",
    "BUY": "M6 18 L8 6 L12 6 L14 18 Z",
}
FOOT = (10, 18)


def colour_letters(colours):
    if isinstance(colours, (int, str)):
        colours = [colours]
    out = ""
    for c in colours or []:
        try:
            c = int(c)
        except (TypeError, ValueError):
            continue
        if c in COLOURS:
            out += COLOURS[c][0]
    return out[:4]


def aid_symbol_name(acronym, attributes):
    """BOY<shape>_<colours> or BCN<shape>_<colours>: the symbol of a buoy or
    beacon of these attributes (GEN for a shape not given)."""
    def first(v):
        if isinstance(v, (list, tuple)):
            v = v[0] if v else None
        try:
            return int(v)
        except (TypeError, ValueError):
            return None
    if acronym.startswith("BOY"):
        shape = BUOY_SHAPES.get(first(attributes.get("BOYSHP")), "GEN")
        kind = "BOY"
    else:
        shape = BEACON_SHAPES.get(first(attributes.get("BCNSHP")), "BCP")
        if shape == "PIL":
            shape = "BCP"
        kind = "BCN"
    return "%s%s_%s" % (kind, shape, colour_letters(attributes.get("COLOUR")) or "E")


def aid_svg(name):
    """The drawing of a name aid_symbol_name gave: the outline filled in
    horizontal bands of its colours, top first."""
    shape, letters = name[3:].split("_", 1)
    fills = [BY_LETTER.get(ch, "#7d898c") for ch in letters] or ["#7d898c"]
    outline = OUTLINES.get(shape, OUTLINES["GEN"])
    clip = "c" + name
    body = '<defs><clipPath id="%s"><path d="%s"/></clipPath></defs>' % (clip, outline)
    top, bottom = 2.0, 18.0
    step = (bottom - top) / len(fills)
    for i, fill in enumerate(fills):
        body += '<rect x="0" y="%.2f" width="20" height="%.2f" fill="%s" clip-path="url(#%s)"/>' % (
            top + i * step, step + 0.05, fill, clip)
    body += '<path d="%s" fill="none" stroke="%s" stroke-width="0.8"/>' % (outline, S.BLACK)
    body += '<circle cx="10" cy="18" r="1" fill="%s"/>' % S.BLACK
    return S.svg(20, 20, body)


# Plain marks: (shape, colour) of each name.
MARKS = {
    "DAYSQR01": ("square", S.BLACK), "LNDMRK01": ("tower", S.BLACK), "MORFAC03": ("ring", S.BLACK),
    "PILPNT02": ("dot", S.BLACK), "FOGSIG01": ("arc", S.MAGENTA), "RTPBCN02": ("ring", S.MAGENTA),
    "RDOSTA02": ("ring", S.MAGENTA), "RADSTA02": ("ring", S.MAGENTA), "CGUSTA02": ("square", S.BLACK),
    "SISTAT02": ("square", S.BLACK), "PILBOP02": ("ring", S.MAGENTA), "BRTHNO01": ("ring", S.BLACK),
    "ACHBRT07": ("anchor", S.MAGENTA), "ACHARE02": ("anchor", S.MAGENTA), "SILBUI11": ("ring", S.BLACK),
    "BUISGL01": ("square", S.BLACK), "BUAARE02": ("square", S.GREY), "POSGEN04": ("dot", S.BLACK),
    "FORSTC01": ("square", S.BLACK), "CURENT01": ("arrow", S.GREY), "LITFLT01": ("boat", S.BLACK),
    "LITVES01": ("boat", S.BLACK), "WATTUR02": ("arc", S.GREY), "SPRING02": ("ring", S.GREY),
    "HRBFAC09": ("anchor", S.BLACK), "SMCFAC02": ("ring", S.BLACK), "RETRFL01": ("dot", S.MAGENTA),
    "SNDWAV01": ("arc", S.GREY), "FSHFAC03": ("fish", S.GREY), "MARCUL02": ("fish", S.GREY),
    "PRDINS02": ("square", S.GREY), "LOCMAG01": ("ring", S.MAGENTA), "MAGVAR01": ("arrow", S.MAGENTA),
    "WEDKLP03": ("arc", S.GREY), "TREPNT04": ("dot", S.GREY), "CTNARE51": ("bang", S.MAGENTA),
    "QUESMRK1": ("query", S.MAGENTA),
}
SHAPES = {
    "square": '<rect x="5" y="5" width="10" height="10" fill="none" stroke="{c}" stroke-width="1.2"/>',
    "tower": '<path d="M7 16 L9 4 L11 4 L13 16 Z" fill="none" stroke="{c}" stroke-width="1.2"/>'
             '<circle cx="10" cy="10" r="1" fill="{c}"/>',
    "ring": '<circle cx="10" cy="10" r="5" fill="none" stroke="{c}" stroke-width="1.2"/>',
    "dot": '<circle cx="10" cy="10" r="2.5" fill="{c}"/>',
    "arc": '<path d="M4 12 Q10 4 16 12" fill="none" stroke="{c}" stroke-width="1.2"/>'
           '<circle cx="10" cy="12" r="1" fill="{c}"/>',
    "anchor": '<path d="M10 4 L10 16 M6 12 Q10 18 14 12 M7 7 L13 7" fill="none" stroke="{c}" stroke-width="1.2"/>',
    "arrow": '<path d="M10 16 L10 4 M6 8 L10 4 L14 8" fill="none" stroke="{c}" stroke-width="1.2"/>',
    "boat": '<path d="M3 13 L17 13 L14 17 L6 17 Z M10 13 L10 4" fill="none" stroke="{c}" stroke-width="1.2"/>',
    "fish": '<path d="M4 10 Q10 4 15 10 Q10 16 4 10 M15 10 L17 7 M15 10 L17 13" fill="none" stroke="{c}" '
            'stroke-width="1.2"/>',
    "bang": '<path d="M10 4 L10 12 M10 14 L10 16" stroke="{c}" stroke-width="1.8"/>',
    "query": '<path d="M7 7 Q10 2 13 7 Q13 9 10 11 L10 13 M10 15 L10 16" fill="none" stroke="{c}" '
             'stroke-width="1.5"/>',
}


def mark_svg(name):
    shape, colour = MARKS[name]
    return S.svg(20, 20, SHAPES[shape].format(c=colour))


def symbol_records(names):
    """ENC SVG symbol records (the writer's enc_svg form) of every name used
    that the writer's S-52 set does not hold; KeyError for a name neither knows."""
    have = {n for n, _ in S.symbols()}
    out = []
    for name in sorted(set(names) - have):
        if name[:3] in ("BOY", "BCN") and "_" in name:
            svg, pivot = aid_svg(name), FOOT
        else:
            svg, pivot = mark_svg(name), S.SYMBOL_PIVOT
        out.append({"name": name, "svg": svg, "pivot": list(pivot), "box": [0, 0, 20, 20], "spacing": [0, 0]})
    return out
