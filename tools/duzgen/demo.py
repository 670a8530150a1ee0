#!/usr/bin/python3
"""The demo charts, written by the chart writer from real shorelines.

    demo.py world OUTDIR   world basemap (family 0) from GSHHG's low resolution:
                           land areas and coastlines, quad tree to level 8
    demo.py card OUTDIR    card chart (family 0x00030001) of the Solent and the
                           Isle of Wight, England, from GSHHG's high resolution:
                           land, coastline, depth areas in bands by distance from
                           the shore, depth contours, soundings and S-57 objects

S-57 object class, attribute and value codes are looked up by acronym in
gdal-data's tables (/usr/share/gdal/s57*.csv). Run with /usr/bin/python3.
"""
import csv
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))

from shapely.affinity import affine_transform  # noqa: E402
from shapely.geometry import MultiPoint, Point, box  # noqa: E402
from shapely.ops import unary_union  # noqa: E402

import duzgen  # noqa: E402
import s52symbols  # noqa: E402
import tiles as T  # noqa: E402
from gshhg import gshhg  # noqa: E402

GDAL = "/usr/share/gdal"
BASEMAP_UUID = "581d6f3a-04c2-4be7-9e21-7db055c8a316"
CARD_AREA = (-1.60, 50.55, -1.00, 50.85)  # the Solent and the Isle of Wight: west, south, east, north
# Depth bands by distance from the shore (degrees of latitude) and their depths (m).
BANDS = [(0.0, 0.004, 0.0, 2.0), (0.004, 0.012, 2.0, 5.0), (0.012, 0.03, 5.0, 10.0), (0.03, None, 10.0, 20.0)]
# An intertidal flat near the wreck: a drying area (DRVAL1 below the datum, DRVAL2 at it) cut out of
# the bands it lies in; its centre is a fraction along the shore and a distance off it, its radius
# in degrees.
DRYING_AREA = {"along": 0.32, "off": 0.002, "radius": 0.006, "DRVAL1": -0.5, "DRVAL2": 0.0}


# ---- S-57 codes from gdal-data ----------------------------------------------------------

class S57:
    """Object classes and attributes by acronym (exact case), values by meaning."""

    def __init__(self, folder=GDAL):
        def rows(name):
            with open(os.path.join(folder, name), newline="", encoding="latin-1") as f:
                return list(csv.DictReader(f))
        self.classes = {r["Acronym"]: int(r["Code"]) for r in rows("s57objectclasses.csv")}
        self.attributes = {r["Acronym"]: (int(r["Code"]), r["Attributetype"]) for r in rows("s57attributes.csv")}
        self.values = {}
        for r in rows("s57expectedinput.csv"):
            self.values.setdefault(int(r["Code"]), {})[int(r["ID"])] = r["Meaning"]

    def cls(self, acronym):
        return self.classes[acronym]

    def attr(self, acronym):
        return self.attributes[acronym][0]

    def value(self, acronym, meaning):
        """The enumerated value of an attribute whose meaning starts so."""
        code = self.attr(acronym)
        for k, m in sorted(self.values[code].items()):
            if m.lower().startswith(meaning.lower()):
                return k
        raise KeyError("%s has no value %r" % (acronym, meaning))


# S-52 instructions of the objects we write (a small table of our own).
S52 = {
    "LIGHTS": [("CS", "CS(LIGHTS06)")], "BOYLAT": [("SY", "SY(BOYLAT13)")],
    "BOYCAR": [("SY", "SY(BOYCAR01)")], "TOPMAR": [("CS", "CS(TOPMAR01)")],
    "WRECKS": [("CS", "CS(WRECKS05)")], "OBSTRN": [("CS", "CS(OBSTRN07)")],
    "UWTROC": [("CS", "CS(OBSTRN07)")], "RESARE": [("CS", "CS(RESARE04)")],
    "SLCONS": [("CS", "CS(SLCONS04)")], "DEPARE": [("CS", "CS(DEPARE03)")],
    "DEPCNT": [("CS", "CS(DEPCNT03)")], "SOUNDG": [("CS", "CS(SOUNDG03)")],
    "LNDARE": [("AC", "AC(LANDA)")], "COALNE": [("LS", "LS(SOLD,1,CSTLN)")],
}
# S-52 colour tokens with day and night colours of our own choosing.
COLOURS = [
    ("NODTA", [163, 180, 183], [20, 24, 25]), ("LANDA", [201, 185, 122], [36, 33, 21]),
    ("CSTLN", [82, 90, 92], [60, 66, 68]), ("DEPIT", [151, 199, 172], [22, 32, 26]),
    ("DEPVS", [115, 182, 239], [12, 24, 36]), ("DEPMS", [152, 197, 242], [9, 18, 30]),
    ("DEPMD", [186, 213, 225], [6, 12, 20]), ("DEPDW", [212, 234, 238], [0, 0, 0]),
    ("DEPCN", [125, 137, 140], [40, 45, 47]), ("SNDG1", [125, 137, 140], [50, 55, 57]),
    ("SNDG2", [7, 7, 7], [120, 120, 120]), ("CHBLK", [7, 7, 7], [80, 80, 80]),
    ("CHGRD", [125, 137, 140], [45, 50, 52]), ("CHMGD", [197, 69, 195], [70, 25, 70]),
    ("CHMGF", [211, 166, 233], [50, 40, 55]), ("LITRD", [241, 84, 105], [90, 30, 40]),
    ("LITGN", [104, 228, 86], [35, 80, 30]), ("LITYW", [244, 218, 72], [90, 80, 25]),
    ("CHRED", [241, 84, 105], [90, 30, 40]), ("CHGRN", [104, 228, 86], [35, 80, 30]),
    ("CHYLW", [244, 218, 72], [90, 80, 25]), ("CHWHT", [212, 234, 238], [70, 70, 70]),
]
# Contour spacing of the card chart: finer where it is shallow, and a coarser
# set for the overview levels.
CONTOUR_INTERVALS = [
    {"units": "meters", "min_level": 6, "max_level": 9, "shallow": 0.0, "intervals": [[0.0, 20.0, 5.0]]},
    {"units": "meters", "min_level": 10, "max_level": 12, "shallow": 0.0,
     "intervals": [[0.0, 5.0, 1.0], [5.0, 20.0, 5.0]]},
]
ATTRIBUTE_FLAGS = {"E": "Integer", "I": "Integer", "F": "Double", "A": "String", "S": "String", "L": "ByteList32"}


def enc_definition(s57, acronym, attributes, geometry):
    attrs = []
    for a in attributes:
        code, kind = s57.attributes[a]
        attrs.append({"enc": True, "code": code, "acronym": a, "flags": ATTRIBUTE_FLAGS[kind]})
    d = {"name": acronym, "enc": True, "code": s57.cls(acronym), "attributes": attrs,
         "s52": [list(x) for x in S52[acronym]]}
    d[geometry] = 0
    return d


# ---- Shores ---------------------------------------------------------------------------

def bin_land(binned, b):
    """Land of one bin in degrees (longitudes −180 … 180) and its coastline
    (the land's boundary less the bin's border)."""
    land, _, _ = gshhg.bin_areas(binned, b)
    if land.is_empty:
        return None, None
    west, south, east, north = binned.bin_box(b)
    if west >= 180.0:
        west -= 360.0
    k = binned.bin_degrees / gshhg.SIDE
    land = affine_transform(land, [k, 0, 0, k, west, south])
    border = box(west, south, west + binned.bin_degrees, south + binned.bin_degrees).boundary
    coast = land.boundary.difference(border.buffer(1e-7))
    # Web Mercator ends short of the poles.
    cap = box(-180.0, -T.MAX_LAT + 0.01, 180.0, T.MAX_LAT - 0.01)
    land, coast = land.intersection(cap), coast.intersection(cap)
    if land.is_empty:
        return None, None
    return land, coast


def world_description(max_level=8):
    binned = gshhg.Binned("low")
    features = []
    for b in range(binned.nx * binned.ny):
        land, coast = bin_land(binned, b)
        if land is None:
            continue
        features.append({"definition": "Land", "root_shape": T.to_root(land, "deg").buffer(0)})
        if not coast.is_empty:
            features.append({"definition": "Coastline", "root_shape": T.to_root(coast, "deg"),
                             "min_level": 2})
    return {
        "name": "world", "family": "basemap", "uuid": BASEMAP_UUID, "chart_name": "World basemap",
        "levels": [0, max_level], "encoding": "U16", "simplify": True, "skip_full": True,
        "block_form": {"compress": True},
        "definitions": [
            {"name": "Land", "type": 100, "area": 0, "zorder": 1.0,
             "categories": ["Natural Features (Land)"]},
            {"name": "Coastline", "type": 101, "line": 0, "zorder": 2.0},
        ],
        "features": features,
    }


def card_geometry():
    binned = gshhg.Binned("high")
    w, s, e, n = CARD_AREA
    area = box(w, s, e, n)
    lands = []
    for b in binned.bins_in(w % 360.0, s, e % 360.0, n):
        land, _ = bin_land(binned, b)
        if land is not None:
            lands.append(land.intersection(area))
    land = unary_union(lands).buffer(0)
    sea = area.difference(land)
    coast = land.boundary.difference(area.boundary.buffer(1e-7))
    return area, land, sea, coast


def depth_bands(land, sea):
    """[(shallow, deep, polygon)] partitioning the sea by distance from land."""
    out = []
    for near, far, shallow, deep in BANDS:
        inner = land.buffer(near) if near > 0 else land
        region = sea.difference(inner) if near > 0 else sea
        if far is not None:
            region = region.intersection(land.buffer(far))
        if not region.is_empty:
            out.append((shallow, deep, region))
    return out


def card_description():
    s57 = S57()
    area, land, sea, coast = card_geometry()
    bands = depth_bands(land, sea)
    feats = [{"definition": "LNDARE", "layer": "ENC", "geometry_shape": land, "values": {}},
             {"definition": "COALNE", "layer": "ENC", "geometry_shape": coast, "values": {}}]
    # Objects on the sea side of the shore, at fixed fractions along it.
    shore = max(getattr(coast, "geoms", [coast]), key=lambda g: g.length)

    def spot(frac, off):
        p = shore.interpolate(frac, normalized=True)
        q = shore.interpolate(min(1.0, frac + 0.001), normalized=True)
        dx, dy = q.x - p.x, q.y - p.y
        k = off / max(1e-9, math.hypot(dx, dy))
        for sign in (1, -1):
            c = Point(p.x - sign * dy * k, p.y + sign * dx * k)
            if sea.contains(c):
                return c
        return p
    dry = DRYING_AREA
    drying = spot(dry["along"], dry["off"]).buffer(dry["radius"]).intersection(sea)
    for shallow, deep, region in bands:
        feats.append({"definition": "DEPARE", "layer": "ENC", "geometry_shape": region.difference(drying),
                      "values": {"DRVAL1": shallow, "DRVAL2": deep}})
    feats.append({"definition": "DEPARE", "layer": "ENC", "geometry_shape": drying,
                  "values": {"DRVAL1": dry["DRVAL1"], "DRVAL2": dry["DRVAL2"]}})
    for near, far, shallow, deep in BANDS[1:]:
        line = land.buffer(near).boundary.intersection(sea)
        if not line.is_empty:
            feats.append({"definition": "DEPCNT", "layer": "ENC", "geometry_shape": line,
                          "values": {"VALDCO": shallow}})
    # Soundings on a grid over the sea, the band's middle depth.
    pts, depths = [], []
    w, s, e, n = CARD_AREA
    for i in range(24):
        for j in range(12):
            p = Point(w + (i + 0.5) * (e - w) / 24, s + (j + 0.5) * (n - s) / 12)
            if drying.contains(p):
                continue
            for shallow, deep, region in bands:
                if region.contains(p):
                    pts.append(p)
                    depths.append(round((shallow + deep) / 2 + 0.1 * ((i * 7 + j * 3) % 10), 1))
                    break
    feats.append({"definition": "SOUNDG", "layer": "ENC", "geometry_shape": MultiPoint(pts),
                  "depths": depths, "values": {}})
    red, green, white = (s57.value("COLOUR", "red"), s57.value("COLOUR", "green"), s57.value("COLOUR", "white"))
    objs = [
        ("LIGHTS", spot(0.05, 0.003), {"COLOUR": [white, red], "SECTR1": 90.0, "SECTR2": 180.0,
                                       "LITCHR": s57.value("LITCHR", "flashing"), "VALNMR": 10.0}),
        ("LIGHTS", spot(0.05, 0.003), {"COLOUR": [green], "SECTR1": 180.0, "SECTR2": 270.0,
                                       "LITCHR": s57.value("LITCHR", "flashing"), "VALNMR": 8.0}),
        ("BOYLAT", spot(0.15, 0.006), {"CATLAM": s57.value("CATLAM", "port"), "COLOUR": [red],
                                       "BOYSHP": s57.value("BOYSHP", "can")}),
        ("BOYCAR", spot(0.25, 0.01), {"CATCAM": s57.value("CATCAM", "north"),
                                      "BOYSHP": s57.value("BOYSHP", "pillar")}),
        ("TOPMAR", spot(0.25, 0.01), {"TOPSHP": s57.value("TOPSHP", "2 cones (points upward)")}),
        ("WRECKS", spot(0.35, 0.008), {"VALSOU": 4.2, "WATLEV": s57.value("WATLEV", "always under water"),
                                       "CATWRK": s57.value("CATWRK", "dangerous wreck")}),
        ("OBSTRN", spot(0.45, 0.005), {"VALSOU": 1.5, "WATLEV": s57.value("WATLEV", "covers and uncovers")}),
        ("UWTROC", spot(0.55, 0.002), {"VALSOU": 0.8, "WATLEV": s57.value("WATLEV", "covers and uncovers")}),
        ("SLCONS", spot(0.65, 0.0005), {"CATSLC": s57.value("CATSLC", "mole")}),
    ]
    for acr, p, values in objs:
        feats.append({"definition": acr, "layer": "ENC", "geometry_shape": p, "values": values})
    c = spot(0.75, 0.02)
    feats.append({"definition": "RESARE", "layer": "ENC", "geometry_shape": c.buffer(0.01).intersection(sea),
                  "values": {"CATREA": s57.value("CATREA", "nature reserve"),
                             "RESTRN": s57.value("RESTRN", "anchoring prohibited")}})
    defs = [
        enc_definition(s57, "LNDARE", ["OBJNAM"], "area"),
        enc_definition(s57, "COALNE", ["CATCOA"], "line"),
        enc_definition(s57, "DEPARE", ["DRVAL1", "DRVAL2"], "area"),
        enc_definition(s57, "DEPCNT", ["VALDCO"], "line"),
        enc_definition(s57, "SOUNDG", [], "point"),
        enc_definition(s57, "LIGHTS", ["COLOUR", "SECTR1", "SECTR2", "LITCHR", "VALNMR"], "point"),
        enc_definition(s57, "BOYLAT", ["CATLAM", "COLOUR", "BOYSHP"], "point"),
        enc_definition(s57, "BOYCAR", ["CATCAM", "BOYSHP"], "point"),
        enc_definition(s57, "TOPMAR", ["TOPSHP"], "point"),
        enc_definition(s57, "WRECKS", ["VALSOU", "WATLEV", "CATWRK"], "point"),
        enc_definition(s57, "OBSTRN", ["VALSOU", "WATLEV"], "point"),
        enc_definition(s57, "UWTROC", ["VALSOU", "WATLEV"], "point"),
        enc_definition(s57, "SLCONS", ["CATSLC"], "point"),
        enc_definition(s57, "RESARE", ["CATREA", "RESTRN"], "area"),
    ]
    for f in feats:
        f["root_shape"] = T.to_root(f.pop("geometry_shape"), "deg")
    return {
        "name": "solent", "family": "card", "chart_name": "The Solent and the Isle of Wight",
        "presentation": {"colours": [c for c, _, _ in COLOURS],
                         "themes": {"Day": {c: d for c, d, _ in COLOURS},
                                    "Night": {c: n for c, _, n in COLOURS}},
                         "areas": [{"colour": "LANDA", "display_name": "Land"},
                                   {"colour": "DEPDW", "display_name": "Depth area"}],
                         "lines": [{"colour": "CSTLN", "thickness": 2, "display_name": "Coastline"},
                                   {"colour": "DEPCN", "thickness": 1, "display_name": "Depth contour"}],
                         "enc_svg": s52symbols.enc_svg_blocks(),
                         "contour_intervals": CONTOUR_INTERVALS},
        "settings": {"default_theme": "Day"},
        "levels": [6, 12], "encoding": "U16", "simplify": True,
        "block_form": {"compress": True},
        "definitions": defs,
        "layers": [{"id": "ENC", "name": "ENC", "type": "enc", "levels": [6, 12], "zorder": 1.0}],
        "features": feats,
    }


def main(argv):
    if len(argv) != 2 or argv[0] not in ("world", "card"):
        print(__doc__, file=sys.stderr)
        return 2
    desc = world_description() if argv[0] == "world" else card_description()
    duzgen.write_files(duzgen.build(desc), argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
