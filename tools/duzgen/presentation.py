"""Presentation blocks of a description's "presentation" key: named themes
with colour tables, the colour token names, and point, line and area
definitions.

    "presentation": {
      "colours": ["NODTA", "LANDA", ...],            names of the colour entries (block 778)
      "themes": {"Day": {"LANDA": [r, g, b], ...},   one colour table (768) per theme; a
                 "Night": {...}},                    colour a theme does not give is black
      "points": [{"icon": 0, "flags": 1, "display_name": "Buoy"}],     block 771
      "lines": [{"colour": "CSTLN", "thickness": 2}],                  block 772
      "areas": [{"colour": "LANDA", "display_name": "Land"}],          block 773
      "definition_sizes": {"points": 20, "lines": 40, "areas": 12}     stored record sizes
    }

Colour words are stored blue, green, red, alpha (0xAARRGGBB read little-endian).
"""
import struct

import records as R


def _cut(rec, size):
    return rec[:size] + bytes(max(0, size - len(rec)))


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
        self.theme_index = {name: t(name) for name in self.p.get("themes", {})}
        for d in self.p.get("points", []) + self.p.get("lines", []) + self.p.get("areas", []):
            if "display_name" in d:
                t(d["display_name"])
            if "name" in d:
                t(d["name"])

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

    def write(self):
        b = self.b
        for theme in self.p.get("themes", {}):
            b.block(768, self.colour_table(theme))
        if self.colours:
            b.block(778, R.dictionary_payload(self.colours, R.LANG_ANY))
        if "points" in self.p:
            b.block(771, self.points())
        if "lines" in self.p:
            b.block(772, self.lines())
        if "areas" in self.p:
            b.block(773, self.areas())
