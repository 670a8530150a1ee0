#!/usr/bin/python3
"""Writes our vendor chart files (README.md) from GSHHG shorelines.

  make_charts.py world OUTDIR [--only NAME ...] [--jobs N]
      the basemap pyramid: 21 files named in PYRAMID below
  make_charts.py region OUT.VC2 --bbox WEST SOUTH EAST NORTH
                 [--resolution crude|low|intermediate|high] [--step L] [--max-ovz Z] [--bp2]
                 [--companions]
      one map of a region (degrees; EAST west of WEST crosses ±180°), for tests,
      with chart objects around its first ports; --bp2 writes its port section
      again as OUT.BP2, the ".BP2" companion; --companions writes its guide
      (.PSG) and panoramic-photo (.PP) files beside it and the photos in
      PHOTOS/ beside them

Each GSHHG bin is closed into land and lake areas (tools/gshhg), clipped to
the map, cut where an area would hold more than 6,000 points, and written in
native pixels; the edges the cutting made (bin borders, map borders, splits)
are hidden vectors. Each file carries a port section: up to 200 ports, tide
and current stations placed on its shoreline, with the ports' services,
telephone numbers, pilot-book pages and photos and the stations' harmonic
constituents. Run with /usr/bin/python3.
"""
import argparse
import math
import multiprocessing
import os
import struct
import sys
import time

import numpy as np
from shapely.geometry import MultiPolygon, Polygon, box
from shapely.geometry.polygon import orient

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
import vc2  # noqa: E402
import chart_objects  # noqa: E402
from gshhg import gshhg  # noqa: E402

# The unit's Mercator metres (navigation math): sphere radius, latitude factor.
RADIUS = 6378388.0
DEG_TO_RAD = 0.017453292519944003
HALF_PI = 1.570796327
LAT_FACTOR = 0.9932811555305968
LAT_FACTOR_INVERSE = 1.0067642927
METRES_PER_DEGREE_LON = 111323.8715697006

# Layers of the basemap: code, vendor colour, text index of the name.
LAND, LAKES, SHORE, ISLETS, NAVAIDS = 62, 58, 61, 60, 88
BASEMAP_LAYERS = ((LAND, 26, 1), (LAKES, 25, 2), (SHORE, 27, 3), (ISLETS, 26, 4))
NAVAID_LAYER = (NAVAIDS, 0, 5)
LAYER_NAMES = {
    "EN": ["Land", "Lakes", "Shoreline", "Islets", "Navigation aids", "Chart objects"],
    "DE": ["Land", "Seen", "Uferlinie", "Inselchen", "Seezeichen", "Kartenobjekte"],
}
# The text of the object table's name (region charts carry one).
OBJECTS_TEXT = 6
# Navigation aids along the coast, in turn: (S-57 class, S-57 colour) of a
# white light, a red and a green lateral buoy, a yellow cardinal buoy and a
# black beacon; the feature's object word is class | colour << 8.
AID_KINDS = ((71, 1), (17, 3), (17, 4), (14, 6), (7, 2))
MAX_AIDS = 64
RESOLUTION_NAMES = {
    "crude": ("crude", "grob"),
    "low": ("low", "niedrig"),
    "intermediate": ("intermediate", "mittel"),
    "high": ("high", "hoch"),
}

DEFAULT_STEP = {"crude": 22, "low": 20, "intermediate": 18, "high": 16}
MAX_OVZ = 2
# An area is cut in two above this many points before quantisation; the
# encoded area must stay within the filler's 6,000 (checked after encoding).
SPLIT_POINTS = 5000
EPS = 1e-7


def _pyramid():
    out = [("TVWC.VC2", "crude", None), ("TVWL.VC2", "low", None)]
    for i, w in enumerate(range(-180, 180, 120)):
        out.append(("TVWI%d.VC2" % (i + 1), "intermediate", (w - 1.0, -90.0, w + 121.0, 90.0)))
    k = 1
    for south, north in ((0.0, 90.0), (-90.0, 0.0)):
        for w in range(-180, 180, 45):
            out.append(("TVWH%02d.VC2" % k, "high", (w - 0.5, south - 0.5, w + 45.5, north + 0.5)))
            k += 1
    return out


# (file name, GSHHG resolution, box in degrees or None for the whole world)
PYRAMID = _pyramid()


def normal_lon(lon):
    """Longitude into −180 … 180 (both kept as they are)."""
    lon = np.asarray(lon, dtype=np.float64)
    return np.where(lon > 180.0, lon - 360.0, np.where(lon < -180.0, lon + 360.0, lon))


def merc_x(lon):
    return lon * METRES_PER_DEGREE_LON


def merc_y(lat):
    phi = np.arctan(LAT_FACTOR * np.tan(np.asarray(lat, dtype=np.float64) * DEG_TO_RAD))
    return RADIUS * np.log(np.tan((phi + HALF_PI) * 0.5))


def lat_of(y):
    phi = 2.0 * math.atan(math.exp(y / RADIUS)) - HALF_PI
    return math.degrees(math.atan(LAT_FACTOR_INVERSE * math.tan(phi)))


class Frame:
    """A map's rectangle in Mercator metres and its native pixels."""

    def __init__(self, bbox, step, max_ovz):
        self.step, self.max_ovz = step, max_ovz
        p = 2.0 ** (step - 12 - max_ovz)
        self.pixel = p
        if bbox is None:
            self.left, self.right, self.width = -vc2.X_LIMIT, vc2.X_LIMIT, vc2.X_WRAP
            self.res_x = int(round(self.width / p))
            south, north = -90.0, 90.0
            self.span = 360.0
        else:
            west, south, east, north = bbox
            west = ((west + 180.0) % 360.0) - 180.0
            span = (east - west) % 360.0 or 360.0
            if span >= 360.0:
                raise ValueError("a box of the whole world is a world map")
            self.left = self._align(merc_x(west), p, math.floor, vc2.X_LIMIT)
            self.right = self._align(merc_x(normal_lon(west + span)), p, math.ceil, vc2.X_LIMIT)
            self.width = self.right - self.left + (vc2.X_WRAP if self.right < self.left else 0)
            self.res_x = int(round(self.width / p))
            self.span = self.width / METRES_PER_DEGREE_LON
        south = max(south, -89.0)
        north = min(north, 89.0)
        self.bottom = self._align(float(merc_y(south)), p, math.floor, vc2.Y_LIMIT)
        self.top = self._align(float(merc_y(north)), p, math.ceil, vc2.Y_LIMIT)
        if self.top <= self.bottom or self.res_x < 1:
            raise ValueError("an empty map")
        self.height = self.top - self.bottom
        self.res_y = int(round(self.height / p))
        # The map's run of longitudes, to clip the bins to.
        self.west = -180.0 if bbox is None else self.left / METRES_PER_DEGREE_LON
        self.south = lat_of(self.bottom)
        self.north = lat_of(self.top)

    @staticmethod
    def _align(v, p, rounding, limit):
        """v on the pixel grid (whole metres), within ±limit."""
        q = int(p) if p >= 1 else 1
        v = max(-limit, min(limit, v))
        a = int(rounding(v / q)) * q
        if a > limit:
            a -= q
        if a < -limit:
            a += q
        return a

    def to_pixels(self, lon, lat):
        # As the unit has it: x from the longitude within ±180°, then east of
        # the left edge by whole turns of 40,076,600 m.
        dx = merc_x(normal_lon(lon)) - self.left
        dx = np.where(dx < 0, dx + vc2.X_WRAP, dx)
        x = dx * self.res_x / self.width
        y = (merc_y(lat) - self.bottom) * self.res_y / self.height
        return x, y


class BinView:
    """One GSHHG bin seen from a map: bin units to native pixels, and the map's
    clip box in bin units."""

    def __init__(self, binned, b, frame):
        self.frame = frame
        west, south, east, north = binned.bin_box(b)
        # Shift the bin by whole turns into the map's run of longitudes.
        self.west = None
        best = 0.0
        for shift in (-360.0, 0.0, 360.0):
            overlap = min(east + shift, frame.west + frame.span) - max(west + shift, frame.west)
            if overlap > best:
                self.west, best = west + shift, overlap
        self.south = south
        self.minutes = binned.bin_minutes
        if self.west is None or min(north, frame.north) <= max(south, frame.south):
            self.clip = None
            return
        deg = self.minutes / 60.0
        to_x = lambda lon: (lon - self.west) / deg * gshhg.SIDE  # noqa: E731
        to_y = lambda lat: (lat - south) / deg * gshhg.SIDE  # noqa: E731
        x0 = max(0.0, to_x(frame.west))
        x1 = min(float(gshhg.SIDE), to_x(frame.west + frame.span))
        y0 = max(0.0, to_y(frame.south))
        y1 = min(float(gshhg.SIDE), to_y(frame.north))
        self.clip = (x0, y0, x1, y1) if x1 > x0 and y1 > y0 else None
        self.cuts_x = sorted({0.0, float(gshhg.SIDE), x0, x1})
        self.cuts_y = sorted({0.0, float(gshhg.SIDE), y0, y1})

    def whole(self):
        return self.clip == (0.0, 0.0, float(gshhg.SIDE), float(gshhg.SIDE))

    def to_pixels(self, pts):
        pts = np.asarray(pts, dtype=np.float64)
        lon = self.west + pts[:, 0] * self.minutes / (gshhg.SIDE * 60.0)
        lat = self.south + pts[:, 1] * self.minutes / (gshhg.SIDE * 60.0)
        x, y = self.frame.to_pixels(lon, lat)
        return np.stack([x, y], axis=1)

    def quantise(self, pts):
        px = np.rint(self.to_pixels(pts)).astype(np.int64)
        px[:, 0] = np.clip(px[:, 0], 0, self.frame.res_x)
        px[:, 1] = np.clip(px[:, 1], 0, self.frame.res_y)
        return px


def _near(values, cuts):
    out = np.zeros(len(values), dtype=bool)
    for c in cuts:
        out |= np.abs(values - c) < EPS * gshhg.SIDE
    return out


def ring_vectors(coords, cuts_x, cuts_y, view):
    """One closed ring (bin units) as vectors of native pixels: runs of shore
    and runs of cut edges (hidden), each run's last point repeated as the next
    one's first. None when the ring vanishes at this scale."""
    c = np.asarray(coords, dtype=np.float64)
    if len(c) < 4:
        return None
    a, b = c[:-1], c[1:]
    hidden = ((np.abs(a[:, 0] - b[:, 0]) < EPS * gshhg.SIDE) & _near(a[:, 0], cuts_x)) | \
             ((np.abs(a[:, 1] - b[:, 1]) < EPS * gshhg.SIDE) & _near(a[:, 1], cuts_y))
    px = view.quantise(c)
    # Drop edges that shrank to nothing; the ring stays closed.
    keep = np.any(px[1:] != px[:-1], axis=1)
    if keep.sum() < 3:
        return None
    hidden = hidden[keep]
    starts = px[:-1][keep]
    n = len(starts)
    # Begin at a change from a hidden run to a shown one, so no run wraps round.
    change = np.nonzero(hidden != np.roll(hidden, 1))[0]
    first = int(change[0]) if len(change) else 0
    order = (np.arange(n) + first) % n
    starts = starts[order]
    hidden = hidden[order]
    pts = np.vstack([starts, starts[:1]])
    vectors = []
    i = 0
    while i < n:
        j = i
        while j + 1 < n and hidden[j + 1] == hidden[i] and j + 1 - i < vc2.MAX_VECTOR_POINTS - 2:
            j += 1
        flags = (vc2.HIDDEN if hidden[i] else 0) | (vc2.STARTS_PART if i == 0 else 0)
        vectors.append(vc2.Vector(pts[i:j + 2], flags))
        i = j + 1
    return vectors


def polygons_of(geom):
    if geom.is_empty:
        return []
    if isinstance(geom, Polygon):
        return [geom]
    if isinstance(geom, MultiPolygon):
        return list(geom.geoms)
    out = []
    for g in getattr(geom, "geoms", []):
        out.extend(polygons_of(g))
    return out


def area_features(poly, cuts_x, cuts_y, view, force_split=False):
    """An area as features of at most 6,000 points, cut in halves as needed."""
    poly = orient(poly, 1.0)
    count = len(poly.exterior.coords) + sum(len(r.coords) for r in poly.interiors)
    if force_split or count > SPLIT_POINTS:
        x0, y0, x1, y1 = poly.bounds
        if x1 - x0 >= y1 - y0:
            m = (x0 + x1) / 2.0
            halves, cx, cy = (box(x0 - 1, y0 - 1, m, y1 + 1), box(m, y0 - 1, x1 + 1, y1 + 1)), cuts_x + [m], cuts_y
        else:
            m = (y0 + y1) / 2.0
            halves, cx, cy = (box(x0 - 1, y0 - 1, x1 + 1, m), box(x0 - 1, m, x1 + 1, y1 + 1)), cuts_x, cuts_y + [m]
        out = []
        for h in halves:
            for p in polygons_of(poly.intersection(h)):
                out.extend(area_features(p, cx, cy, view))
        return out
    outer = ring_vectors(poly.exterior.coords, cuts_x, cuts_y, view)
    if outer is None:
        return []
    vectors = list(outer)
    for r in poly.interiors:
        v = ring_vectors(r.coords, cuts_x, cuts_y, view)
        if v is not None:
            vectors.extend(v)
    feature = vc2.Feature(vectors)
    if feature.point_count() > vc2.MAX_AREA_POINTS:
        return area_features(poly, cuts_x, cuts_y, view, force_split=True)
    return [feature]


def shoreline_of(area):
    """The shown edges of a land area as one polyline feature (or None)."""
    parts = [vc2.Vector(v.points, vc2.STARTS_PART) for v in area.vectors if not v.flags & vc2.HIDDEN]
    return vc2.Feature(parts) if parts else None


def bin_features(binned, b, frame):
    """Features of the four basemap layers from one bin."""
    view = BinView(binned, b, frame)
    out = {LAND: [], LAKES: [], SHORE: [], ISLETS: []}
    if view.clip is None:
        return out
    # Islands less than two view pixels across at the best step would fill
    # next to nothing: they are drawn as points.
    small = 2 ** (frame.max_ovz + 1)

    def islet(points):
        px = view.to_pixels(points)
        ext = px.max(axis=0) - px.min(axis=0)
        return bool(ext[0] < small and ext[1] < small)

    land, lakes, islets = gshhg.bin_areas(binned, b, islet_filter=islet)
    if not view.whole():
        clip = box(*view.clip)
        land = land.intersection(clip)
        lakes = lakes.intersection(clip)
    x0, y0, x1, y1 = view.clip
    for poly in polygons_of(land):
        for f in area_features(poly, view.cuts_x, view.cuts_y, view):
            out[LAND].append(f)
            s = shoreline_of(f)
            if s is not None:
                out[SHORE].append(s)
    for poly in polygons_of(lakes):
        out[LAKES].extend(area_features(poly, view.cuts_x, view.cuts_y, view))
    for pts in islets:
        cx, cy = np.asarray(pts, dtype=np.float64).mean(axis=0)
        if x0 <= cx <= x1 and y0 <= cy <= y1:
            out[ISLETS].append(vc2.Feature([vc2.Vector(view.quantise([(cx, cy)]), vc2.STARTS_PART)]))
    return out


def build_map(binned, bbox, step, max_ovz):
    frame = Frame(bbox, step, max_ovz)
    layers = {code: [] for code, _, _ in BASEMAP_LAYERS}
    if bbox is None:
        bins = range(binned.nx * binned.ny)
    else:
        bins = binned.bins_in(frame.west, frame.south, frame.west + frame.span, frame.north)
    for b in bins:
        for code, feats in bin_features(binned, b, frame).items():
            layers[code].extend(feats)
    vlayers = [vc2.Layer(code, colour, text, layers[code]) for code, colour, text in BASEMAP_LAYERS]
    aids = place_aids(layers[SHORE])
    if aids:
        code, colour, text = NAVAID_LAYER
        vlayers.append(vc2.Layer(code, colour, text, aids))
    return vc2.Map(frame.left, frame.bottom, frame.right, frame.top, frame.res_x, frame.res_y, step, max_ovz,
                   vlayers, name_text=0)


def place_aids(shore_features, max_aids=MAX_AIDS):
    """Navigation aids (one point feature each) at the middle points of
    shoreline parts chosen evenly through the map, the kinds in turn."""
    middles = [v.points[len(v.points) // 2] for f in shore_features for v in f.vectors if len(v.points)]
    n = min(max_aids, len(middles))
    aids = []
    for i in range(n):
        px, py = middles[i * len(middles) // n]
        kind, colour = AID_KINDS[i % len(AID_KINDS)]
        aids.append(vc2.Feature([vc2.Vector([[int(px), int(py)]], vc2.STARTS_PART)], kind | colour << 8))
    return aids


# Port sections: ports, tide and current stations placed on the coast, in
# turn, at the middle point of shoreline parts chosen evenly through the map.
SITE_KINDS = ((vc2.PORT, "Port"), (vc2.TIDE_STATION, "Tide station"), (vc2.CURRENT_STATION, "Current station"))
# Port pages in English (1) and German (4), as the chart's texts.
PORT_LANGUAGES = 0x2 | 0x10


def place_sites(m, max_sites=vc2.MAX_SITES):
    """Sites on the shoreline (layer 61) of map m, in Mercator metres."""
    middles = []
    for layer in m.layers:
        if layer.code != SHORE:
            continue
        for f in layer.features:
            middles.extend(v.points[len(v.points) // 2] for v in f.vectors if len(v.points))
    n = min(max_sites, len(middles))
    width = m.right - m.left + (vc2.X_WRAP if m.right < m.left else 0)
    sites = []
    for i in range(n):
        px, py = middles[i * len(middles) // n]
        x = m.left + int(round(int(px) * width / m.res_x))
        if x > vc2.X_LIMIT:
            x -= vc2.X_WRAP
        y = m.bottom + int(round(int(py) * (m.top - m.bottom) / m.res_y))
        kind, word = SITE_KINDS[i % len(SITE_KINDS)]
        sites.append(vc2.Site(max(-vc2.X_LIMIT, min(vc2.X_LIMIT, x)), max(-vc2.Y_LIMIT, min(vc2.Y_LIMIT, y)), i + 1,
                              kind, "%s %d" % (word, i + 1)))
    return sites


# A port's services (code, parent) and their texts in English (1) and German
# (4); service 9 has no text in either, service 4 none in German.
PORT_SERVICES = ((1, 0), (11, 1), (12, 1), (2, 0), (3, 0), (31, 3), (32, 3), (4, 0), (9, 0))
PORT_TOKENS = ((1, 1, "Fuel"), (11, 1, "Diesel"), (12, 1, "Petrol"), (2, 1, "Bait & Tackle"), (3, 1, "Repairs"),
               (31, 1, "Engine"), (32, 1, "Sails"), (4, 1, "Moorings"),
               (1, 4, "Kraftstoff"), (11, 4, "Diesel"), (12, 4, "Benzin"), (2, 4, "Koeder & Angelzubehoer"),
               (3, 4, "Reparaturen"), (31, 4, "Motor"), (32, 4, "Segel"))
# Pilot-book pages (make_pilot_book.py writes 1.pbp ... 3.pbp by default) and
# panoramic photos (the photo chart's objects of these UniqueIDs) of the
# first ports.
PILOT_BOOK_PORTS = 3
# Speeds of the constituents (degrees an hour): M2, S2, K1, O1.
M2, S2, K1, O1 = 28.9841042, 30.0, 15.0410686, 13.9430356


def site_details(number, kind, port_index):
    """The detail items of site `number` (1 first) of a kind; port_index
    counts the ports (0 first)."""
    if kind == vc2.PORT:
        items = [vc2.services_item(PORT_SERVICES), vc2.other_data_item("Tel.", "+47 2200 %04d" % number)]
        if port_index < PILOT_BOOK_PORTS:
            items.append(vc2.extern_file_item(1, "\\%d.pbp" % (port_index + 1)))
            items.append(vc2.service_data_item(215, port_index + 1))
        return items
    if kind == vc2.TIDE_STATION:
        # Heights of about 0 to 2.6 m about a datum of 1.1 to 1.3 m.
        return [vc2.tide_item(1.1 + 0.1 * (number % 3),
                              [(0.9 + 0.05 * (number % 5), M2, (37 * number) % 360), (0.25, S2, (53 * number + 20) % 360),
                               (0.15, K1, (71 * number + 40) % 360), (0.1, O1, (83 * number + 60) % 360)])]
    if kind == vc2.CURRENT_STATION:
        # Streams of up to about 2.6 knots; every fourth station gives no directions.
        flood = (30 + 37 * number) % 360
        directions = (-1, -1) if number % 4 == 0 else (flood, (flood + 180) % 360)
        return [vc2.current_item(0.1 * (number % 3 - 1), directions[0], directions[1],
                                 [(1.8 + 0.1 * (number % 4), M2, (41 * number) % 360),
                                  (0.4, S2, (59 * number + 10) % 360)])]
    return []


def port_section(sites):
    """The port section of a chart and of its ".BP2" companion: the sites
    with their details and the services' texts."""
    details, ports = [], 0
    for s in sites:
        details.append(site_details(s.code, s.kind, ports))
        ports += s.kind == vc2.PORT
    return vc2.encode_ports(sites, PORT_LANGUAGES, details, PORT_TOKENS)


def texts(title_en, title_de):
    return [("EN", [title_en] + LAYER_NAMES["EN"]), ("DE", [title_de] + LAYER_NAMES["DE"])]


def chart_bytes(binned, resolution, bbox, step, max_ovz, companions=None):
    """The chart file; for a region its chart objects too and, when
    `companions` is a dict, its companion files into it (companion_files)."""
    m = build_map(binned, bbox, step, max_ovz)
    en, de = RESOLUTION_NAMES[resolution]
    sites = place_sites(m)
    if bbox is None:
        title = texts("World basemap (%s)" % en, "Weltbasiskarte (%s)" % de)
    else:
        title = texts("Basemap %.2f %.2f %.2f %.2f (%s)" % (bbox + (en,)),
                      "Basiskarte %.2f %.2f %.2f %.2f (%s)" % (bbox + (de,)))
        m.layers.append(chart_objects.object_table(chart_objects.harbour_objects(sites), OBJECTS_TEXT))
        if companions is not None:
            companions.update(companion_files(m, sites))
    return vc2.encode_file([m], title, port_section(sites))


def companion_files(m, sites):
    """The guide and photo files of a region chart, over the same map, and
    the photo images: {"PSG": bytes, "PP": bytes, "photos": {name: bytes}}."""
    def companion(entries, layer, names, folder_or_nation):
        records = [e[1] for e in entries]
        points = [e[2] for e in entries]
        layers = [chart_objects.point_layer(layer, 0, 2, m, points),
                  chart_objects.object_table(records, 3)]
        cm = vc2.Map(m.left, m.bottom, m.right, m.top, m.res_x, m.res_y, m.best, m.max_ovz, layers, name_text=0)
        return vc2.encode_file([cm], [("EN", [names[0], folder_or_nation, names[1], "Chart objects"]),
                                      ("DE", [names[2], folder_or_nation, names[3], "Kartenobjekte"])])
    guide = chart_objects.guide_entries(sites)
    photos = chart_objects.photo_entries(sites)
    return {
        "PSG": companion(guide, chart_objects.GUIDE_LAYER,
                         ("Guide", "Guide entries", "Hafenführer", "Einträge"), "USA"),
        "PP": companion(photos, chart_objects.PHOTO_LAYER,
                        ("Panoramic photos", "Photos", "Panoramafotos", "Fotos"), chart_objects.PHOTO_FOLDER_TEXT),
        "photos": {chart_objects.photo_file_name(uid): chart_objects.photo_image(uid) for _, _, _, uid in photos},
    }


_BINNED = {}


def _binned(resolution):
    if resolution not in _BINNED:
        _BINNED[resolution] = gshhg.Binned(resolution)
    return _BINNED[resolution]


def _write_one(args):
    name, resolution, bbox, outdir = args
    t0 = time.time()
    data = chart_bytes(_binned(resolution), resolution, bbox, DEFAULT_STEP[resolution], MAX_OVZ)
    path = os.path.join(outdir, name)
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.replace(path + ".part", path)
    return name, len(data), time.time() - t0


def write_pyramid(outdir, only=None, jobs=1, log=sys.stderr):
    os.makedirs(outdir, exist_ok=True)
    pending = [(n, r, b, outdir) for n, r, b in PYRAMID if not only or n in only]
    unknown = set(only or []) - {n for n, _, _ in PYRAMID}
    if unknown:
        raise SystemExit("make_charts.py: no chart named %s" % ", ".join(sorted(unknown)))
    # Longest first, so that parallel jobs end together.
    pending.sort(key=lambda t: ("high", "intermediate", "low", "crude").index(t[1]))
    results = []
    if jobs > 1:
        with multiprocessing.get_context("fork").Pool(jobs) as pool:
            for r in pool.imap_unordered(_write_one, pending):
                print("%s: %d bytes in %.1f s" % r, file=log)
                results.append(r)
    else:
        for t in pending:
            r = _write_one(t)
            print("%s: %d bytes in %.1f s" % r, file=log)
            results.append(r)
    return results


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = ap.add_subparsers(dest="command", required=True)
    w = sub.add_parser("world", help="the basemap pyramid")
    w.add_argument("outdir")
    w.add_argument("--only", nargs="*", help="file names to write")
    w.add_argument("--jobs", type=int, default=1)
    r = sub.add_parser("region", help="one map of a region")
    r.add_argument("out")
    r.add_argument("--bbox", type=float, nargs=4, required=True, metavar=("WEST", "SOUTH", "EAST", "NORTH"))
    r.add_argument("--resolution", default="high", choices=sorted(DEFAULT_STEP))
    r.add_argument("--step", type=int, help="best scale step (default by resolution)")
    r.add_argument("--max-ovz", type=int, default=MAX_OVZ)
    r.add_argument("--split-points", type=int, default=5000,
                   help="cut areas above this many points in two (tests of the cutting)")
    r.add_argument("--bp2", action="store_true",
                   help="also write the chart's port section as its \".BP2\" companion beside it")
    r.add_argument("--companions", action="store_true",
                   help="also the guide (.PSG) and photo (.PP) files beside OUT and the photos in PHOTOS/")
    a = ap.parse_args(argv)
    if a.command == "world":
        t0 = time.time()
        res = write_pyramid(a.outdir, a.only, a.jobs)
        print("%d files, %d bytes in %.1f s" % (len(res), sum(x[1] for x in res), time.time() - t0), file=sys.stderr)
        return 0
    west, south, east, north = a.bbox
    if not (-90 <= south < north <= 90 and -360 <= west <= 360 and -360 <= east <= 360):
        ap.error("bad --bbox")
    step = a.step if a.step is not None else DEFAULT_STEP[a.resolution]
    if not 16 <= a.split_points <= 5000:
        ap.error("bad --split-points")
    global SPLIT_POINTS
    SPLIT_POINTS = a.split_points
    if not 8 <= step <= 25 or not 0 <= a.max_ovz <= 8 or step - 12 - a.max_ovz < -4:
        ap.error("bad --step or --max-ovz")
    companions = {} if a.companions else None
    data = chart_bytes(gshhg.Binned(a.resolution), a.resolution, tuple(a.bbox), step, a.max_ovz, companions)
    write_file(a.out, data)
    if a.bp2:
        ports_offset = struct.unpack_from("<I", data, 28)[0]
        write_file(os.path.splitext(a.out)[0] + ".BP2", data[ports_offset:])
    if companions:
        stem = os.path.splitext(a.out)[0]
        for extension in ("PSG", "PP"):
            write_file(stem + "." + extension, companions[extension])
        folder = os.path.join(os.path.dirname(os.path.abspath(a.out)), "PHOTOS")
        os.makedirs(folder, exist_ok=True)
        for name, image in companions["photos"].items():
            write_file(os.path.join(folder, name), image)
    return 0


def write_file(path, data):
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.replace(path + ".part", path)


if __name__ == "__main__":
    sys.exit(main())
