#!/usr/bin/python3
"""enc2duz: ENC cells (IHO S-57) made into one in-house chart (a .duz file,
its segment files and a duz.ini) through the chart writer (tools/duzgen).

    enc2duz.py [--name NAME] [--report FILE] OUTDIR CELL_OR_FOLDER ...

Each CELL is a base cell (.000; its updates .001 … beside it are applied), a
folder is searched for base cells. The cells are read by GDAL's S-57 driver
(Debian's python3-gdal, so run with /usr/bin/python3). Every cell's usage
band becomes a range of the chart's levels; where a cell of a larger scale
covers the sea, the smaller scale's features give way to it from that
cell's first level on. A feature, attribute or geometry that cannot be
carried is reported (cell, object class, record id, reason) and left out;
the rest converts. A cell that cannot be read at all stops the conversion:
no chart is written and the exit status is 1.

Report lines (standard error, and FILE with --report) read
    CELL: CLASS RCID n: REASON; ACTION
with ACTION one of "skipped", "left out", "repaired", "kept", "not applied". The last line
on standard output sums up: "NAME.duz: N features of M cells, K skipped".
"""
import argparse
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DUZGEN = os.path.join(os.path.dirname(HERE), "duzgen")
sys.path.insert(0, HERE)
sys.path.insert(0, DUZGEN)
sys.path.insert(0, os.path.dirname(HERE))

from shapely import wkb  # noqa: E402
from shapely.affinity import translate  # noqa: E402
from shapely.geometry import MultiPoint, Polygon, box  # noqa: E402
from shapely.ops import unary_union  # noqa: E402
from shapely.validation import explain_validity, make_valid  # noqa: E402

import demo  # noqa: E402  (the S-57 tables of gdal-data, the S-52 colour tokens)
import duzgen  # noqa: E402
import encsymbols  # noqa: E402
import portrayal as P  # noqa: E402
import s52symbols  # noqa: E402
import tiles as T  # noqa: E402

# Compilation scales taken for a cell that gives none, by usage band.
BAND_SCALE = {1: 3000000, 2: 700000, 3: 180000, 4: 45000, 5: 12000, 6: 4000}
BAND_NAMES = {1: "overview", 2: "general", 3: "coastal", 4: "approach", 5: "harbour", 6: "berthing"}
# A cell is drawn from this many levels above the one of its own scale
# (eight times smaller), and tiles are cut down to the level of the largest scale.
LEVELS_ABOVE = 3
# Depth and height units of DSPM_DUNI and DSPM_HUNI, in metres.
DEPTH_UNITS = {1: 1.0, 2: 1.8288, 3: 0.3048, 4: 1.8288}
HEIGHT_UNITS = {1: 1.0, 2: 0.3048}
DEPTH_ATTRIBUTES = {"DRVAL1", "DRVAL2", "VALDCO", "VALSOU"}
HEIGHT_ATTRIBUTES = {"HEIGHT", "ELEVAT", "VERCLR", "VERCCL", "VERCOP", "VERCSA"}
ATTRIBUTE_FLAGS = {"E": "Integer", "I": "Integer", "F": "Double", "A": "String", "S": "String", "L": "ByteList32"}
# Extra S-52 colour tokens of the portrayal: (token, day, night).
EXTRA_COLOURS = [("CHBRN", [172, 150, 96], [30, 27, 18]), ("LANDF", [139, 102, 31], [50, 38, 12]),
                 ("TRFCD", [197, 69, 195], [70, 25, 70]), ("UINFF", [125, 137, 140], [40, 45, 47])]


class Report:
    """What the conversion could not carry as it was."""

    def __init__(self):
        self.lines = []
        self.skipped = 0

    def add(self, cell, what, reason, action):
        self.lines.append("%s: %s: %s; %s" % (cell, what, reason, action))
        if action == "skipped":
            self.skipped += 1


def feature_label(f):
    return "%s RCID %d" % (f.acronym, f.rcid)


# ---- Geometry ------------------------------------------------------------------------

def across_dateline(g):
    """A geometry whose longitudes jump across 180° (a span over 180°) cut
    into its parts west and east of the meridian, each within −180 … 180."""
    x0, _, x1, _ = g.bounds
    if x1 - x0 <= 180.0:
        return g
    from shapely.ops import transform

    def east(xs, ys, zs=None):
        xs = [x + 360.0 if x < 0 else x for x in xs]
        return (xs, ys) if zs is None else (xs, ys, zs)
    shifted = transform(east, g)
    west_part = shifted.intersection(box(-360.0, -90.0, 180.0, 90.0))
    east_part = translate(shifted.intersection(box(180.0, -90.0, 540.0, 90.0)), -360.0)
    parts = [p for p in (west_part, east_part) if not p.is_empty]
    return unary_union(parts) if g.geom_type not in ("MultiPoint", "Point") else shifted


def polygonal(g):
    if g.geom_type in ("Polygon", "MultiPolygon"):
        return g
    if g.geom_type == "GeometryCollection":
        polys = [p for p in g.geoms if p.geom_type in ("Polygon", "MultiPolygon")]
        return unary_union(polys) if polys else Polygon()
    return Polygon()


def geometry_of(f, report, cell):
    """(kind, shapely geometry in degrees, depths or None) or None when the
    feature has nothing the chart can draw (reported)."""
    if f.geometry is None:
        report.add(cell, feature_label(f), "no geometry", "skipped")
        return None
    try:
        g = wkb.loads(f.geometry)
    except Exception as e:  # a geometry shapely cannot take
        report.add(cell, feature_label(f), "unreadable geometry (%s)" % e, "skipped")
        return None
    if g.is_empty:
        report.add(cell, feature_label(f), "empty geometry", "skipped")
        return None
    depths = None
    t = g.geom_type
    if f.acronym == "SOUNDG" and t in ("Point", "MultiPoint"):
        pts = list(getattr(g, "geoms", [g]))
        if not all(p.has_z for p in pts):
            report.add(cell, feature_label(f), "sounding without a depth", "skipped")
            return None
        g = MultiPoint([(p.x, p.y) for p in pts])
        depths = [p.z for p in pts]
        return "sounding", across_dateline(g), depths
    if t in ("Point", "MultiPoint"):
        kind = "point"
        if t == "MultiPoint":
            g = g.geoms[0]
    elif t in ("LineString", "MultiLineString"):
        kind = "line"
    elif t in ("Polygon", "MultiPolygon"):
        kind = "area"
        if not g.is_valid:
            why = explain_validity(g)
            g = polygonal(make_valid(g))
            if g.is_empty:
                report.add(cell, feature_label(f), "invalid area (%s)" % why, "skipped")
                return None
            report.add(cell, feature_label(f), "invalid area (%s)" % why, "repaired")
    else:
        report.add(cell, feature_label(f), "geometry of type %s" % t, "skipped")
        return None
    g = T_force_2d(g)
    return kind, across_dateline(g), None


def T_force_2d(g):
    if not g.has_z:
        return g
    from shapely.ops import transform
    return transform(lambda xs, ys, zs=None: (xs, ys), g)


# ---- Attributes ----------------------------------------------------------------------

class Tables:
    """gdal-data's S-57 object classes, attributes and their values, with
    their descriptions."""

    def __init__(self):
        import csv
        self.s57 = demo.S57()
        self.classes = self.s57.classes
        self.attributes = self.s57.attributes
        self.values = self.s57.values

        def rows(name):
            with open(os.path.join(demo.GDAL, name), newline="", encoding="latin-1") as f:
                return list(csv.DictReader(f))
        self.class_text = {int(r["Code"]): r["ObjectClass"] for r in rows("s57objectclasses.csv")}
        self.attribute_text = {int(r["Code"]): r["Attribute"] for r in rows("s57attributes.csv")}


# Codes past this (the inland ENC's 17000s) get no description entry: the
# description dictionaries are indexed by code.
DESCRIBED_CODES = 1000


def descriptions(tables, classes, attributes):
    """The ENC dictionaries and the attribute value lists of the classes and
    attributes a chart uses: object class and attribute descriptions indexed
    by code, and for each enumerated or list attribute the meaning of each
    value (entry c of the value lists is attribute c's)."""
    cls = sorted(c for c in classes if c < DESCRIBED_CODES)
    att = sorted(a for a in attributes if a < DESCRIBED_CODES)
    out = {}
    if cls:
        out["object_descriptions"] = [tables.class_text.get(c, "") if c in classes else ""
                                      for c in range(cls[-1] + 1)]
    if att:
        out["attribute_descriptions"] = [tables.attribute_text.get(a, "") if a in attributes else ""
                                         for a in range(att[-1] + 1)]
    enums = []
    coded = [a for a in att if a in tables.values]
    if coded:
        acronym = {code: acr for acr, (code, _) in tables.attributes.items()}
        for a in range(coded[-1] + 1):
            meanings = tables.values.get(a) if a in coded else None
            if not meanings:
                enums.append({"values": []})
                continue
            enums.append({"name": acronym.get(a, ""), "description": tables.attribute_text.get(a, ""),
                          "values": [meanings.get(i, "") for i in range(max(meanings) + 1)]})
    return out, enums


def attribute_values(f, cell, tables, report, incomplete):
    """{acronym: value} of the attributes the chart carries: known to
    gdal-data, of their type and (enumerations, lists) among their values,
    depths and heights in metres."""
    out = {}
    for acr, v in sorted(f.attributes.items()):
        if acr not in tables.attributes:
            report.add(cell, feature_label(f), "attribute %s is not an S-57 attribute" % acr, "left out")
            continue
        code, kind = tables.attributes[acr]
        if acr in incomplete:
            report.add(cell, feature_label(f), "%s %r is not of its type (%s)" % (acr, incomplete[acr], kind),
                       "left out")
            continue
        if kind in ("A", "S"):
            if isinstance(v, list):
                v = ",".join(str(x) for x in v)
            v = str(v)
            if v == "":
                continue
        elif kind == "F":
            if isinstance(v, list):
                v = v[0] if len(v) == 1 else None
            try:
                v = float(v)
            except (TypeError, ValueError):
                v = None
            if v is None or math.isnan(v) or math.isinf(v):
                report.add(cell, feature_label(f), "%s is not a number" % acr, "left out")
                continue
            if acr in DEPTH_ATTRIBUTES:
                v *= DEPTH_UNITS.get(cell_depth_units(f), 1.0)
            elif acr in HEIGHT_ATTRIBUTES:
                v *= HEIGHT_UNITS.get(cell_height_units(f), 1.0)
        elif kind in ("E", "I", "L"):
            items = v if isinstance(v, list) else [v]
            try:
                items = [int(str(x).strip()) for x in items]
            except ValueError:
                report.add(cell, feature_label(f), "%s %r is not a number" % (acr, v), "left out")
                continue
            if kind in ("E", "L") and code in tables.values:
                bad = [x for x in items if x not in tables.values[code]]
                if bad:
                    report.add(cell, feature_label(f), "%s value %s is not one of its values" %
                               (acr, ",".join(str(x) for x in bad)), "left out")
                    continue
            if not items:
                continue
            v = items if kind == "L" else items[0]
            if kind != "L" and len(items) > 1:
                report.add(cell, feature_label(f), "%s holds %d values where one is meant" % (acr, len(items)),
                           "left out")
                continue
        out[acr] = v
    return out


_units = {}


def cell_depth_units(f):
    return _units.get(id(f), (1, 1))[0]


def cell_height_units(f):
    return _units.get(id(f), (1, 1))[1]


# ---- Levels --------------------------------------------------------------------------

def natural_level(scale, lat):
    """The first level at which the display scale reaches the cell's own."""
    return duzgen.scamin_level(scale, lat)


def cell_band(cell, report):
    band = cell.usage
    if band not in BAND_SCALE:
        scale = cell.scale or 0
        guess = min(BAND_SCALE, key=lambda b: abs(math.log(max(scale, 1)) - math.log(BAND_SCALE[b]))) if scale else 4
        report.add(cell.name, "data set", "usage band %d is not 1 to 6; taken as %d (%s) from its scale"
                   % (band, guess, BAND_NAMES[guess]), "kept")
        band = guess
    return band


# ---- The conversion ------------------------------------------------------------------

def convert(cells, name="enc", chart_name=None):
    """(description for the chart writer, Report) of read cells (s57cell.Cell)."""
    import s57cell
    tables = Tables()
    report = Report()
    prepared = []  # (cell, band, [(feature, kind, geometry, depths, values)])
    coverage = {}  # cell name -> [polygons in degrees]
    for cell in cells:
        band = cell_band(cell, report)
        for m in cell.messages:
            report.add(cell.name, "update", m, "not applied")
        feats = []
        for f in cell.features:
            try:
                _units[id(f)] = (cell.depth_units, cell.height_units)
                acr = f.acronym
                if acr == "M_COVR":
                    if f.attributes.get("CATCOV") == 1 and f.geometry is not None:
                        g = wkb.loads(f.geometry)
                        if not g.is_valid:
                            g = polygonal(make_valid(g))
                        coverage.setdefault(cell.name, []).append(across_dateline(T_force_2d(g)))
                    continue
                if acr.startswith("M_") or acr.startswith("C_"):
                    continue  # meta and collection objects: nothing to draw
                if acr.startswith("$"):
                    report.add(cell.name, feature_label(f), "cartographic object, not part of an ENC", "skipped")
                    continue
                if acr not in tables.classes:
                    report.add(cell.name, feature_label(f), "object class %s is not an S-57 class" % acr, "skipped")
                    continue
                incomplete = {}
                fatal = None
                for m in f.messages:
                    kind = s57cell.message_kind(m)
                    if kind == "a value is not of its attribute's type":
                        # "Value 'v' of field CLASS.ATTR parsed incompletely ..."
                        try:
                            field = m.split(" of field ", 1)[1].split()[0]
                            incomplete[field.split(".", 1)[1]] = m.split("'")[1]
                        except IndexError:
                            report.add(cell.name, feature_label(f), m, "kept")
                    elif kind == "an attribute is not one of its class":
                        report.add(cell.name, feature_label(f), "%s: %s" % (kind, m.split(" ignored")[0]), "left out")
                    elif kind is not None:
                        fatal = "%s (%s)" % (kind, m)
                    else:
                        report.add(cell.name, feature_label(f), m, "kept")
                if fatal:
                    report.add(cell.name, feature_label(f), fatal, "skipped")
                    continue
                geo = geometry_of(f, report, cell.name)
                if geo is None:
                    continue
                kind, g, depths = geo
                values = attribute_values(f, cell.name, tables, report, incomplete)
                if depths is not None:
                    depths = [d * DEPTH_UNITS.get(cell.depth_units, 1.0) for d in depths]
                feats.append((f, kind, g, depths, values))
            except Exception as e:  # a feature no rule above foresaw: it alone is lost
                report.add(cell.name, feature_label(f), "cannot be converted (%s: %s)" % (type(e).__name__, e),
                           "skipped")
        prepared.append((cell, band, feats))
    _units.clear()
    return describe(prepared, coverage, tables, report, name, chart_name), report


def describe(prepared, coverage, tables, report, name, chart_name):
    # Each cell's own level: where the display reaches its scale at its
    # latitude. A band is drawn from three levels above the first level of
    # its cells; a cell's tiles go down to its own level, and deeper the
    # engine enlarges them.
    own, covers = {}, {}
    for cell, band, feats in prepared:
        cover = unary_union(coverage[cell.name]) if coverage.get(cell.name) else None
        covers[cell.name] = cover
        lat = _middle_latitude(feats, cover)
        own[cell.name] = natural_level(cell.scale or BAND_SCALE[band], lat)
    band_first = {}
    for cell, band, _ in prepared:
        band_first[band] = min(band_first.get(band, 99), own[cell.name])
    starts = {b: max(0, lvl - LEVELS_ABOVE) for b, lvl in band_first.items()}
    top = max(own.values()) if own else 12
    bottom = min(starts.values()) if starts else 0
    band_cover = {}
    for cell, band, _ in prepared:
        if covers[cell.name] is not None:
            band_cover.setdefault(band, []).append(covers[cell.name])
    band_cover = {b: unary_union(c) for b, c in band_cover.items()}

    defs = {}
    features = []
    symbols = set()
    for cell, band, feats in prepared:
        last = own[cell.name]
        # Each larger-scale band takes over inside its cover from its first level on.
        higher = sorted((starts[b], b) for b in starts if b > band and starts[b] > starts[band] and b in band_cover)
        first = starts[band] if band != min(starts) else bottom
        spans = []  # (first level, last level, covers cut away, region kept or None)
        lo = first
        for start, b in higher:
            if start > last:
                break
            spans.append((lo, start - 1, [band_cover[x] for s0, x in higher if s0 < start], None))
            lo = start
        spans.append((lo, last, [band_cover[x] for s0, x in higher if s0 <= lo], None))
        # Past its own level a cell's tiles are enlarged, except where a
        # deeper cell's tiles share their parent: the index then has children
        # there and the engine enlarges nothing, so the cell is cut one level
        # further near every deeper cell (a ring of one and a half parent tiles).
        for level in range(last + 1, top + 1):
            deeper = [covers[c.name] for c, _, _ in prepared
                      if own[c.name] >= level and c is not cell and covers[c.name] is not None]
            if not deeper:
                continue
            width = 1.5 * 360.0 / (1 << (level - 1))
            ring = unary_union(deeper).buffer(width)
            spans.append((level, level, [band_cover[x] for s0, x in higher if s0 <= level], ring))
        for f, kind, g, depths, values in feats:
            instr = P.instructions(f.acronym, "point" if kind == "sounding" else kind, values)
            for i in instr:
                if i.startswith("SY("):
                    symbols.add(i[3:-1].split(",")[0])
            # A contour's depth also as the chart's own depth attribute: the
            # engine reads a feature's depth from it when no S-52
            # instruction draws the feature, as the contours are drawn
            # (their labels, the user's contour depth filters).
            contour_depth = f.acronym == "DEPCNT" and "VALDCO" in values
            if contour_depth:
                values = dict(values, **{CONTOUR_DEPTH["name"]: values["VALDCO"]})
            key = (f.acronym, kind, tuple(instr), contour_depth)
            df = defs.get(key)
            if df is None:
                df = definition(f.acronym, kind, instr, tables, len(defs))
                if contour_depth:
                    df["attributes"].append(dict(CONTOUR_DEPTH))
                defs[key] = df
            known = {a.get("acronym", a.get("name")) for a in df["attributes"]}
            for acr in values:
                if acr not in known:
                    code, t = tables.attributes[acr]
                    df["attributes"].append({"enc": True, "code": code, "acronym": acr, "flags": ATTRIBUTE_FLAGS[t]})
                    known.add(acr)
            labelled = kind == "area" and any(i.startswith(("TX(", "TE(")) for i in instr)
            for lo, hi, cut, region in spans:
                if hi < lo:
                    continue
                part, part_depths = g, depths
                if region is not None:
                    if not g.intersects(region):
                        continue
                    part, part_depths = inside(g, depths, region)
                    if part is None:
                        continue
                if cut:
                    part, part_depths = outside(part, part_depths, unary_union(cut))
                    if part is None:
                        continue
                root = T.to_root(part, "deg")
                kept = values
                if labelled:
                    # The name goes at one point of the area, given with
                    # the feature: each tile holds only its own cut of the
                    # area, whose middle would name it once per tile.
                    kept = dict(values, **label_position(root))
                    for a in LABEL_ATTRIBUTES:
                        if a["acronym"] not in known:
                            df["attributes"].append(dict(a))
                            known.add(a["acronym"])
                feat = {"definition": df["name"], "layer": "ENC", "root_shape": root,
                        "source": (cell.name, f.rcid),
                        "values": kept, "min_level": lo, "max_level": hi}
                if part_depths is not None:
                    feat["depths"] = [round(d, 2) for d in part_depths]
                if "SCAMIN" in values:
                    feat["scamin"] = values["SCAMIN"]
                features.append(feat)
    definitions = sorted(defs.values(), key=lambda d: d["order"])
    for d in definitions:
        d.pop("order")
    names = [c.name for c, _, _ in prepared]
    return {
        "name": name, "family": "card",
        "chart_name": chart_name or "ENC " + ", ".join(os.path.splitext(n)[0] for n in names),
        "levels": [bottom, top], "encoding": "U16", "simplify": True, "from_root": True,
        "block_form": {"compress": True},
        "presentation": presentation(symbols, tables, {d["code"] for d in definitions},
                                     {a["code"] for d in definitions for a in d["attributes"] if a.get("enc")}),
        "settings": {"default_theme": "Day"},
        "definitions": definitions,
        "layers": [{"id": "ENC", "name": "ENC", "type": "enc", "levels": [bottom, top], "zorder": 1.0}],
        "features": features,
    }


# The chart's own depth attribute of a contour (metres).
CONTOUR_DEPTH = {"name": "Depth", "flags": "Depth"}

# The engine's own attributes of a label position: root x and y as fractions
# of 2^32 (the whole world square), kept out of the information window.
LABEL_ATTRIBUTES = [{"enc": True, "code": 65009, "acronym": "k_xpos", "flags": "Int64", "processing": 2},
                    {"enc": True, "code": 65010, "acronym": "k_ypos", "flags": "Int64", "processing": 2}]


def label_point(root):
    """Where an area's text goes (root coordinates): its centroid, or a point
    inside it when the centroid falls outside (a bay, a ring of islands)."""
    c = root.centroid
    return c if root.contains(c) else root.representative_point()


def label_position(root):
    p = label_point(root)

    def fraction(v):
        return min(max(int(v * 4294967296.0), 0), 4294967295)
    return {"k_xpos": fraction(p.x), "k_ypos": fraction(p.y)}


def inside(g, depths, region):
    """The part of a geometry (and its soundings' depths) inside region, or
    (None, None) when nothing is."""
    if depths is not None:
        keep = [(p, d) for p, d in zip(g.geoms, depths) if region.covers(p)]
        if not keep:
            return None, None
        return MultiPoint([p for p, _ in keep]), [d for _, d in keep]
    if g.geom_type == "Point":
        return (g, None) if region.covers(g) else (None, None)
    part = g.intersection(region)
    if g.geom_type in ("Polygon", "MultiPolygon"):
        part = polygonal(part)
    elif g.geom_type in ("LineString", "MultiLineString"):
        lines = [x for x in getattr(part, "geoms", [part]) if x.geom_type in ("LineString", "MultiLineString")]
        part = unary_union(lines) if lines else None
    if part is None or part.is_empty:
        return None, None
    return part, None


def outside(g, depths, cover):
    """The part of a geometry (and its soundings' depths) outside cover, or
    (None, None) when nothing is left."""
    if depths is not None:
        keep = [(p, d) for p, d in zip(g.geoms, depths) if not cover.covers(p)]
        if not keep:
            return None, None
        return MultiPoint([p for p, _ in keep]), [d for _, d in keep]
    part = g.difference(cover)
    if part.is_empty:
        return None, None
    if g.geom_type in ("Polygon", "MultiPolygon"):
        part = polygonal(part)
    elif g.geom_type in ("LineString", "MultiLineString"):
        lines = [x for x in getattr(part, "geoms", [part]) if x.geom_type in ("LineString", "MultiLineString")]
        part = unary_union(lines) if lines else None
    if part is None or part.is_empty:
        return None, None
    return part, None


def _middle_latitude(feats, cover):
    if cover is not None and not cover.is_empty:
        b = cover.bounds
        return (b[1] + b[3]) / 2.0
    ys = [g.bounds[1] for _, _, g, _, _ in feats] + [g.bounds[3] for _, _, g, _, _ in feats]
    return (min(ys) + max(ys)) / 2.0 if ys else 0.0


def definition(acronym, kind, instr, tables, order):
    gkind = "point" if kind == "sounding" else kind
    df = {"name": "%s %s %d" % (acronym, kind, order), "acronym": acronym, "enc": True,
          "code": tables.classes[acronym],
          "type": P.feature_type(acronym, gkind), "zorder": P.zorder(acronym, gkind),
          "attributes": [], "s52": [[i[:2], i] for i in instr], "order": order}
    if gkind == "point":
        df["point"] = 0
    elif gkind == "line":
        df["line"] = 1 if acronym == "DEPCNT" else 0
    else:
        df["area"] = 0 if acronym == "LNDARE" else 1
    if acronym in P.CATEGORY_OF:
        df["categories"] = [P.CATEGORY_OF[acronym]]
    if acronym in P.GROUP1:
        df["definition_flags"] = P.GROUP1[acronym]
    return df


def theme_names():
    """The theme names the unit asks the engine for (icon size, text size,
    day or night, symbol set), then the plain "Day" and "Night"."""
    names = ["%s-Icons_%s-Text_%s_%s" % (icons, text, time, symbols)
             for icons in ("Small", "Large") for text in ("Small", "Large")
             for time in ("Day", "Night") for symbols in ("USA", "International")]
    return names + ["Day", "Night"]


def presentation(symbols, tables=None, classes=(), attributes=()):
    # The chart's background is NODTA, S-52's colour of no data, drawn
    # wherever the cells say nothing (outside them, and in a depth area the
    # view's shading leaves unfilled). The engine reads colour 0 as no
    # background at all, so NODTA stands after the first colour.
    colours = [c for c in demo.COLOURS + EXTRA_COLOURS if c[0] != "NODTA"]
    colours[1:1] = [c for c in demo.COLOURS if c[0] == "NODTA"]
    blocks = s52symbols.enc_svg_blocks()
    blocks[0]["records"] += encsymbols.symbol_records(symbols)
    named, enums = descriptions(tables, set(classes), set(attributes)) if tables else ({}, [])
    day = {c: d for c, d, _ in colours}
    night = {c: n for c, _, n in colours}
    # Names, sounding digits, and the depth labels of contours in the
    # contours' own colour.
    texts = [{"font": 3, "colour": "CHBLK"}, {"font": 3, "colour": "SNDG2"}, {"font": 3, "colour": "DEPCN"}]
    themes = {t: (night if "Night" in t else day) for t in theme_names()}
    return {"colours": [c for c, _, _ in colours],
            "themes": themes,
            "texts": {t: texts for t in themes},
            "vector_options": {"background": "NODTA", "sounding_text": 1, "default_text": 0},
            "areas": [{"colour": "LANDA", "display_name": "Land"},
                      {"colour": "DEPDW", "display_name": "Depth area"}],
            "lines": [{"colour": "CSTLN", "thickness": 2, "display_name": "Coastline"},
                      {"colour": "DEPCN", "thickness": 1, "display_name": "Depth contour", "text": 2}],
            "enc_svg": blocks,
            "enc_dictionaries": dict(named, svg=["symbols", "lines", "patterns"]),
            **({"attribute_enums": enums} if enums else {})}


# ---- Entry point ---------------------------------------------------------------------

def base_cells(paths):
    out = []
    for p in paths:
        if os.path.isdir(p):
            for root, dirs, files in os.walk(p):
                dirs.sort()
                out += [os.path.join(root, f) for f in sorted(files) if f.lower().endswith(".000")]
        else:
            out.append(p)
    return out


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--name", default="enc", help="chart file name without .duz (default enc)")
    ap.add_argument("--report", help="also write the report lines to this file")
    ap.add_argument("outdir")
    ap.add_argument("cells", nargs="+")
    a = ap.parse_args(argv)
    import s57cell
    paths = base_cells(a.cells)
    if not paths:
        print("enc2duz: no base cell (.000) in %s" % " ".join(a.cells), file=sys.stderr)
        return 1
    cells = []
    for p in paths:
        try:
            cells.append(s57cell.read(p))
        except s57cell.CellError as e:
            print("enc2duz: %s; no chart written" % e, file=sys.stderr)
            return 1
    desc, report = convert(cells, a.name)
    for line in report.lines:
        print(line, file=sys.stderr)
    if a.report:
        with open(a.report, "w", encoding="utf-8") as out:
            out.write("".join(line + "\n" for line in report.lines))
    duzgen.write_files(duzgen.build(desc), a.outdir)
    print("%s.duz: %d features of %d cells, %d skipped" % (a.name, sum(len(c.features) for c in cells),
                                                           len(cells), report.skipped))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
