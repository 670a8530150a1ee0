"""Presentation blocks of a description's "presentation" key: named themes
with colour tables and text styles, the colour token names, point, line and
area definitions, dash patterns, vector options, vector symbol tables, the
ENC dictionaries, SVG symbol sets, mariner settings and attribute value
lists.

    "presentation": {
      "colours": ["NODTA", "LANDA", ...],            names of the colour entries (block 778)
      "themes": {"Day": {"LANDA": [r, g, b], ...},   one colour table (768) per theme; a
                 "Night": {...}},                    colour a theme does not give is black;
                                                     the theme "" is the unnamed one (index -1)
      "texts": {"Day": [{"font": 3, "colour": "CHBLK", "outline": "LANDA",
                         "outline_thickness": 1}]},  a theme's text styles (776), after its 768
      "line_patterns": [[4.0, 2.0], [1.0, 1.0, 3.0]],                  block 777, after 772
      "vector_options": {"background": "DEPDW", "sounding_radius": 3,  block 774
                         "query_theme": "Day", "sounding_text": 0, "default_text": 1},
      "vector_symbols": [{"theme": "Day", "kind": "point",             blocks 779, in order
                          "records": [{"name": "BOYCAR01", "svg": "<svg/>"}]}],
      "enc_dictionaries": {"svg": [...], "object_descriptions": [...], "object_acronyms": [...],
                           "attribute_descriptions": [...], "attribute_acronyms": [...]},
                                                     blocks 784, 788-791 (language any)
      "attribute_enums": [{"name": "COLOUR", "description": "Colour", "values": ["white"]}],
                                                     block 800
      "points": [{"icon": 0, "flags": 1, "display_name": "Buoy"}],     block 771
      "lines": [{"colour": "CSTLN", "thickness": 2}],                  block 772
      "areas": [{"colour": "LANDA", "display_name": "Land"}],          block 773
      "definition_sizes": {"points": 20, "lines": 40, "areas": 12},    stored record sizes
      "enc_svg": [{"kind": "symbols", "palette": 2,                    blocks 785 (symbols),
                   "header_size": 8, "tail": 0,                        786 (lines), 787 (patterns)
                   "records": [{"name": "BOYCAR01", "svg": "<svg/>", "flags": 0, "scale": 1.5,
                                "pivot": [-7, 3], "box": [0, 0, 20, 30], "spacing": [4, 9]}]}],
      "mariner": {"data_size": 36, "flags": 1, "safety_depth": 10.0, ...}   block 792
      "theme_aliases": [7, 9],                       block 780 (UInt32 words; the engine
                                                     accepts the block and reads nothing of it)
      "contour_intervals": [{"units": "meters", "min_level": 6, "max_level": 12,
                             "shallow": 2.0,                 block 781: the sets in order,
                             "intervals": [[0, 10, 2.0]]}],  depths in metres
      "contour_interval_sizes": {"header": 16, "set": 20, "interval": 12},   stored record sizes
      "icon_tables": [{"theme": "Day", "uuid": true,                   block 769, one per entry
                       "icons": [{"size": [5, 4], "delta": [-2.5, -4.0]}, {"empty": true}]}]
    }

An icon table's "theme" is a text of the dictionary, a number stored as it is,
or null (0xFFFFFFFF); "uuid" is the block's uuid (true: made from names, a GUID
text, absent: the chart's block form). Icons are laid out in one row of the
atlas (see icon_atlas); an icon may give its "cell" [x, y, w, h, dx, dy] as it
is stored, without drawing. "atlas" is "png" (default), "jpeg", "garbage" (bytes
no reader decodes) or "none"; "count" stores another IconCount, "cut" leaves
that many bytes off the payload's end (the atlas first, then the cells).

An ENC SVG record's "name" and "svg" are texts of the chart's dictionary, or
numbers stored as they are; "tail" adds that many bytes of a record cut short;
a "header_size" above 8 pads the header. The mariner record's fields are
"flags", "reserved" and the floats named in MARINER_FLOATS; "data_size"
(default 36) is stored in it, and the record is cut to it or padded past 36
("length" stores another number of bytes).

Colour words are stored blue, green, red, alpha (0xAARRGGBB read little-endian).
The theme blocks of each theme follow one another (768, its icon tables 769,
then 776), theme by
theme in the order of "themes".
"""
import struct

import records as R


def _cut(rec, size):
    return rec[:size] + bytes(max(0, size - len(rec)))


ENC_SVG_BLOCKS = {"symbols": 785, "lines": 786, "patterns": 787}
MARINER_FLOATS = ("safety_depth", "shallow_contour", "safety_contour", "deep_contour",
                  "distance_tags", "time_tags", "lights_nominal_range")


def enc_svg_record(name_index, svg_index, flags=0, scale=1.0, pivot=(0, 0), box=(0, 0, 0, 0),
                   spacing=(0, 0)):
    """One 32-byte symbol record: indices, flags, scale, then eight Int16s."""
    return struct.pack("<IIIf8h", name_index, svg_index, flags, scale, *pivot, *box, *spacing)


def enc_svg_payload(palette, records, header_size=8, tail=0):
    """Header (HeaderSize, palette, two reserved fields) cut or padded to
    header_size (a negative one stores the 8 bytes), the records, and `tail`
    bytes of one more record."""
    header = _cut(struct.pack("<iBBH", header_size, palette, 0, 0), header_size if header_size >= 0 else 8)
    cut = bytes((0xA5 + i) & 0xFF for i in range(tail))
    return header + b"".join(records) + cut


DEPTH_UNITS = {"feet": 0, "meters": 1, "fathoms": 2}
INVALID_DEPTH = -2147483648


def duz_depth(metres):
    """A depth as stored: tenths of a millimetre (None: the invalid depth)."""
    return INVALID_DEPTH if metres is None else int(round(metres * 10000))


def contour_intervals_payload(sets, header_size=16, set_header_size=20, interval_size=12):
    """Block 781: the collection header (its own size, a set header's size, an
    interval's size, the number of sets), then each set's header (units, three
    pad bytes, minimum and maximum level, shallow depth, count) followed by its
    intervals (minimum, maximum depth, spacing). Sizes other than 16, 20 and 12
    cut or pad each record as stored."""
    out = _cut(struct.pack("<iiii", header_size, set_header_size, interval_size, len(sets)), header_size)
    for s in sets:
        units = s.get("units", "meters")
        intervals = s.get("intervals", [])
        head = struct.pack("<B3xiiii", DEPTH_UNITS.get(units, units), s.get("min_level", -1),
                           s.get("max_level", -1), duz_depth(s.get("shallow")), len(intervals))
        out += _cut(head, set_header_size)
        for lo, hi, step in intervals:
            out += _cut(struct.pack("<iii", duz_depth(lo), duz_depth(hi), duz_depth(step)), interval_size)
    return out


def mariner_payload(data_size=36, flags=0, reserved=0, floats=(0.0,) * 7, length=None):
    """The mariner record with DataSize `data_size`, stored as `length` bytes
    (default: DataSize, but at least the size field): cut, or padded past 36
    with 0xEE bytes."""
    rec = struct.pack("<HHI7f", data_size, reserved, flags, *floats)
    n = max(data_size, 2) if length is None else length
    return rec[:n] + bytes([0xEE]) * max(0, n - len(rec))


def texture_map_payload(theme_index, cells, atlas=b"", count=None):
    """Header (theme name index, IconCount: the number of cells or `count`),
    the 24-byte cells (x, y, w, h as Int32, dx, dy as floats), the atlas."""
    out = struct.pack("<Ii", theme_index & 0xFFFFFFFF, len(cells) if count is None else count)
    for x, y, w, h, dx, dy in cells:
        out += struct.pack("<iiiiff", x, y, w, h, dx, dy)
    return out + bytes(atlas)


def icon_pixel(i, x, y):
    """Pixel (x, y) of icon i, RGBA: every icon and position its own colour,
    alpha from 64 to 255 so straight alpha is exercised."""
    return ((37 * i + 11 * x) & 0xFF, (91 * i + 13 * y) & 0xFF, (7 * x * y + 50 * i) & 0xFF,
            64 + ((x + 3 * y + 5 * i) % 192))


def icon_atlas(icons, fmt="png"):
    """The cells and the encoded atlas of icon descriptions: drawn icons in one
    row from x 1, one pixel apart, their top edge at y 1, on a background of
    (9, 8, 7, 30); an icon's "cell" is stored as given. Returns (cells, bytes)."""
    from io import BytesIO
    from PIL import Image
    cells, x = [], 1
    for icon in icons:
        if "cell" in icon:
            cells.append(tuple(icon["cell"]))
        elif icon.get("empty"):
            cells.append((0, 0, 0, 0, 0.0, 0.0))
        else:
            w, h = icon["size"]
            dx, dy = icon.get("delta", (0.0, 0.0))
            cells.append((x, 1, w, h, float(dx), float(dy)))
            x += w + 1
    drawn = [c for c, icon in zip(cells, icons) if "size" in icon and not icon.get("empty")]
    width = max([x] + [c[0] + c[2] + 1 for c in drawn])
    height = max([2] + [c[1] + c[3] + 1 for c in drawn])
    img = Image.new("RGBA", (width, height), (9, 8, 7, 30))
    for i, (cx, cy, w, h, _dx, _dy) in enumerate(cells):
        if "size" not in icons[i] or icons[i].get("empty"):
            continue
        for yy in range(h):
            for xx in range(w):
                img.putpixel((cx + xx, cy + yy), icon_pixel(i, xx, yy))
    buf = BytesIO()
    if fmt == "jpeg":
        img.convert("RGB").save(buf, "JPEG", quality=95)
    else:
        img.save(buf, "PNG")
    return cells, buf.getvalue()


TEXT_FIELDS = ("font", "colour", "background_colour", "background_outline_colour", "outline", "outline_thickness",
               "background", "padding", "background_outline_thickness", "transparency", "text_type",
               "justification", "upper_case", "horizontal_offset", "vertical_offset", "min_level", "max_level",
               "pyrel_size", "spacing", "style")
SYMBOL_KINDS = {"point": 1, "line": 2, "area": 3}
ENC_DICTIONARY_BLOCKS = {"svg": 784, "object_descriptions": 788, "object_acronyms": 789,
                         "attribute_descriptions": 790, "attribute_acronyms": 791}


def vector_options_payload(background=-1, sounding_radius=0, query_theme=R.NO_INDEX, sounding_text=-1,
                           default_text=-1, size=20, header_size=8):
    """Header (HeaderSize, VectorOptionsSize) and the record cut or padded to `size`."""
    rec = struct.pack("<iiIii", background, sounding_radius, query_theme, sounding_text, default_text)
    return _cut(struct.pack("<ii", header_size, size), header_size) + _cut(rec, size)


def text_definition_record(font=0, colour=0, background_colour=0, background_outline_colour=0, outline=0,
                           outline_thickness=0, background=0, padding=0, background_outline_thickness=0,
                           transparency=0, text_type=0, justification=0, upper_case=0, horizontal_offset=0,
                           vertical_offset=0, min_level=0, max_level=0, pyrel_size=0, spacing=0, style=0):
    """One 28-byte text style."""
    return struct.pack("<ihhhhBBBBBBBBbbbbhbB", font, colour, background_colour, background_outline_colour, outline,
                       outline_thickness, background, padding, background_outline_thickness, transparency,
                       text_type, justification, upper_case, horizontal_offset, vertical_offset, min_level,
                       max_level, pyrel_size, spacing, style)


def text_definitions_payload(theme_index, records, header_size=12, size=28):
    """Header (HeaderSize, ThemeNameIndex, TextDefinitionSize) cut or padded
    to header_size, then the records cut or padded to `size`."""
    header = _cut(struct.pack("<iIi", header_size, theme_index & 0xFFFFFFFF, size), header_size)
    return header + b"".join(_cut(r, size) for r in records)


def line_patterns_payload(patterns):
    """One dashed entry per pattern: its 8-byte header, then its lengths."""
    out = b""
    for lengths in patterns:
        out += struct.pack("<BBBBi", 8, 1, 0, 0, 4 * len(lengths)) + struct.pack("<%df" % len(lengths), *lengths)
    return out


def vector_symbol_payload(theme_index, kind, records, header_size=12, record_size=8):
    """Header (HeaderSize, ThemeNameIndex, RecordSize, VectorSymbolType,
    Reserved), then (name index, SVG index) records cut or padded to record_size."""
    header = _cut(struct.pack("<iIBBh", header_size, theme_index & 0xFFFFFFFF, record_size, kind, 0), header_size)
    return header + b"".join(_cut(struct.pack("<II", n, s), record_size) for n, s in records)


def attribute_enums_payload(entries):
    """Header (HeaderSize 12, EntrySize 16, Count), the entries (name,
    description, value count, value offset or -1), then the value indices."""
    head = struct.pack("<3i", 12, 16, len(entries))
    offset = 12 + 16 * len(entries)
    headers, values = b"", b""
    for name, description, indices in entries:
        headers += struct.pack("<IIii", name, description, len(indices), offset if indices else -1)
        offset += 4 * len(indices)
        values += b"".join(struct.pack("<I", v) for v in indices)
    return head + headers + values


class Presentation:
    def __init__(self, entry, builder):
        self.p = entry
        self.b = builder
        self.colours = list(entry.get("colours", []))

    def colour_index(self, name):
        if isinstance(name, int):
            return name
        return self.colours.index(name)

    def prepare(self):
        t = self.b.texts
        self.theme_index = {name: t(name) if name else -1 for name in self.p.get("themes", {})}
        for table in self.p.get("vector_symbols", []):
            if table.get("theme"):
                self.theme_index.setdefault(table["theme"], t(table["theme"]))
            for r in table.get("records", []):
                for key in ("name", "svg"):
                    if isinstance(r.get(key), str):
                        t(r[key])
        if "query_theme" in self.p.get("vector_options", {}):
            t(self.p["vector_options"]["query_theme"])
        for e in self.p.get("attribute_enums", []):
            for text in [e.get("name"), e.get("description")] + list(e.get("values", [])):
                if isinstance(text, str):
                    t(text)
        for d in self.p.get("points", []) + self.p.get("lines", []) + self.p.get("areas", []):
            if "display_name" in d:
                t(d["display_name"])
            if "name" in d:
                t(d["name"])
        self.prepare_icon_tables()
        for blk in self.p.get("enc_svg", []):
            for r in blk.get("records", []):
                for key in ("name", "svg"):
                    if isinstance(r.get(key), str):
                        t(r[key])

    def colour_table(self, theme):
        cols = self.p["themes"][theme]
        out = struct.pack("<i", self.theme_index[theme])
        for name in self.colours:
            r, g, b = cols.get(name, [0, 0, 0])[:3]
            a = cols.get(name, [0, 0, 0, 255])[3] if len(cols.get(name, [])) > 3 else 255
            out += bytes([b, g, r, a])
        return out

    def points(self):
        t = self.b.texts
        size = self.p.get("definition_sizes", {}).get("points", 20)
        recs = [_cut(struct.pack("<iiiii", d.get("text", -1), d.get("icon", -1), d.get("flags", 0),
                                 t(d["display_name"]) if "display_name" in d else -1,
                                 t(d["vector_symbol"]) if "vector_symbol" in d else -1), size)
                for d in self.p.get("points", [])]
        return struct.pack("<ii", 8, size) + b"".join(recs)

    def lines(self):
        t = self.b.texts
        size = self.p.get("definition_sizes", {}).get("lines", 40)
        recs = []
        for d in self.p.get("lines", []):
            recs.append(_cut(struct.pack(
                "<iiiiiHHHBBiII", d.get("text", -1), self.colour_index(d.get("colour", 0)),
                d.get("thickness", 1),
                self.colour_index(d["background"]) if "background" in d else -1,
                d.get("background_thickness", 0), d.get("pattern", 0xFFFF), d.get("flags", 0),
                d.get("background_pattern", 0xFFFF), d.get("native_level", 0), 0,
                t(d["display_name"]) if "display_name" in d else -1,
                t(d["vector_pattern"]) if "vector_pattern" in d else R.NO_INDEX,
                t(d["name"]) if "name" in d else R.NO_INDEX), size))
        return struct.pack("<ii", 8, size) + b"".join(recs)

    def areas(self):
        t = self.b.texts
        size = self.p.get("definition_sizes", {}).get("areas", 12)
        recs = [_cut(struct.pack("<iii", d.get("text", -1), self.colour_index(d.get("colour", 0)),
                                 t(d["display_name"]) if "display_name" in d else -1), size)
                for d in self.p.get("areas", [])]
        return struct.pack("<ii", 8, size) + b"".join(recs)

    def _text_or_number(self, value):
        return value if isinstance(value, int) else self.b.texts(value)

    def enc_svg(self, blk):
        recs = [enc_svg_record(self._text_or_number(r.get("name", R.NO_INDEX)),
                               self._text_or_number(r.get("svg", R.NO_INDEX)), r.get("flags", 0),
                               r.get("scale", 1.0), r.get("pivot", (0, 0)), r.get("box", (0, 0, 0, 0)),
                               r.get("spacing", (0, 0)))
                for r in blk.get("records", [])]
        return enc_svg_payload(blk.get("palette", 1), recs, blk.get("header_size", 8), blk.get("tail", 0))

    def theme(self, name):
        """The name index of a theme ("" or None: the unnamed theme, -1)."""
        if not name:
            return -1
        return self.theme_index[name] if name in self.theme_index else self.b.texts(name)

    def text_definitions(self, theme):
        recs = []
        for style in self.p["texts"][theme]:
            fields = {k: style[k] for k in TEXT_FIELDS if k in style}
            for key in ("colour", "background_colour", "background_outline_colour", "outline"):
                if key in fields:
                    fields[key] = self.colour_index(fields[key])
            recs.append(text_definition_record(**fields))
        size = self.p.get("definition_sizes", {}).get("texts", 28)
        return text_definitions_payload(self.theme(theme), recs, 12, size)

    def vector_options(self):
        o = self.p["vector_options"]
        return vector_options_payload(
            self.colour_index(o["background"]) if "background" in o else -1, o.get("sounding_radius", 0),
            self.b.texts(o["query_theme"]) if "query_theme" in o else R.NO_INDEX, o.get("sounding_text", -1),
            o.get("default_text", -1), o.get("size", 20))

    def vector_symbols(self, table):
        kind = table.get("kind", "point")
        recs = [(self._text_or_number(r.get("name", R.NO_INDEX)), self._text_or_number(r.get("svg", R.NO_INDEX)))
                for r in table.get("records", [])]
        return vector_symbol_payload(self.theme(table.get("theme")), SYMBOL_KINDS.get(kind, kind), recs)

    def attribute_enums(self):
        entries = [(self._text_or_number(e.get("name", R.NO_INDEX)),
                    self._text_or_number(e.get("description", R.NO_INDEX)),
                    [self._text_or_number(v) for v in e.get("values", [])])
                   for e in self.p["attribute_enums"]]
        return attribute_enums_payload(entries)

    def write_theme_texts(self, theme):
        if theme in self.p.get("texts", {}):
            self.b.block(776, self.text_definitions(theme))

    def mariner(self):
        m = self.p["mariner"]
        return mariner_payload(m.get("data_size", 36), m.get("flags", 0), m.get("reserved", 0),
                               tuple(float(m.get(k, 0.0)) for k in MARINER_FLOATS), m.get("length"))

    # -- icon tables (769) --
    def prepare_icon_tables(self):
        for table in self.p.get("icon_tables", []):
            if isinstance(table.get("theme"), str):
                self.b.texts(table["theme"])

    def icon_table_payload(self, table):
        theme = table.get("theme")
        index = 0xFFFFFFFF if theme is None else self._text_or_number(theme)
        fmt = table.get("atlas", "png")
        icons = table.get("icons", [])
        if fmt in ("png", "jpeg"):
            cells, atlas = icon_atlas(icons, fmt)
        else:
            cells, _ = icon_atlas(icons)
            atlas = b"\x00not an image\xff" * 3 if fmt == "garbage" else b""
        payload = texture_map_payload(index, cells, atlas, table.get("count"))
        return payload[:len(payload) - table.get("cut", 0)]

    def icon_table_block(self, table):
        over = {"uuid": table["uuid"]} if "uuid" in table else {}
        return self.b.block(769, self.icon_table_payload(table), **over)

    def write_icon_tables(self):
        # The tables of a theme in "themes" follow its colour table.
        for table in self.p.get("icon_tables", []):
            if table.get("theme") not in self.p.get("themes", {}):
                self.icon_table_block(table)

    def write(self):
        b = self.b
        for theme in self.p.get("themes", {}):
            b.block(768, self.colour_table(theme))
            for table in self.p.get("icon_tables", []):
                if table.get("theme") == theme:
                    self.icon_table_block(table)
            self.write_theme_texts(theme)
        if self.colours:
            b.block(778, R.dictionary_payload(self.colours, R.LANG_ANY))
        if "points" in self.p:
            b.block(771, self.points())
        if "lines" in self.p:
            b.block(772, self.lines())
        if "line_patterns" in self.p:
            b.block(777, line_patterns_payload(self.p["line_patterns"]))
        if "areas" in self.p:
            b.block(773, self.areas())
        if "vector_options" in self.p:
            b.block(774, self.vector_options())
        for table in self.p.get("vector_symbols", []):
            b.block(779, self.vector_symbols(table))
        for kind, entries in self.p.get("enc_dictionaries", {}).items():
            b.block(ENC_DICTIONARY_BLOCKS[kind], R.dictionary_payload(entries, R.LANG_ANY))
        for blk in self.p.get("enc_svg", []):
            b.block(ENC_SVG_BLOCKS[blk.get("kind", "symbols")], self.enc_svg(blk))
        if "mariner" in self.p:
            b.block(792, self.mariner())
        if "attribute_enums" in self.p:
            b.block(800, self.attribute_enums())
        if "theme_aliases" in self.p:
            b.block(780, b"".join(struct.pack("<I", w & 0xFFFFFFFF) for w in self.p["theme_aliases"]))
        if "contour_intervals" in self.p:
            sizes = self.p.get("contour_interval_sizes", {})
            b.block(781, contour_intervals_payload(self.p["contour_intervals"], sizes.get("header", 16),
                                                   sizes.get("set", 20), sizes.get("interval", 12)))
        self.write_icon_tables()
