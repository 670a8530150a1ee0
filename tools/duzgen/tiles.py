"""Features cut into tiles and encoded as vector tile payloads.

Positions are turned into root coordinates, the unit square of the whole
Web Mercator plane: x = X / C + 0.5, y = 0.5 − Y / C with C = 2π × 6378137
and (X, Y) Web Mercator metres; y grows southward. Tile (x, y, l) covers
[x / 2^l, (x + 1) / 2^l] × [y / 2^l, (y + 1) / 2^l]; inside it positions run
0 … 256 (tile units), stored in the tile's vertex encoding: the full range of
the encoding's values spans 0 … 256 (255, 65535, 2^32 − 1; Delta32 counts
2^−24 tile units). With b insignificant bits the low b bits of every stored
16- or 32-bit value are 0 and the reader refills them from the value's top
bits.
"""
import math
import struct

from shapely.geometry import (GeometryCollection, LineString, MultiLineString, MultiPoint,
                              MultiPolygon, Point, Polygon, box)

import records as R

EARTH_RADIUS = 6378137.0
C = 2.0 * math.pi * EARTH_RADIUS
MAX_LAT = 85.05112877980659


def lon_to_x(lon):
    a = math.fmod(lon, 360.0)
    if a > 180.0:
        a -= 360.0
    elif a < -180.0:
        a += 360.0
    return a * (C / 360.0)


def lat_to_y(lat):
    lat = max(-MAX_LAT, min(MAX_LAT, lat))
    return math.log(math.tan(math.pi / 4.0 + math.radians(lat) / 2.0)) * EARTH_RADIUS


def root_of_degrees(lon, lat):
    return lon_to_x(lon) / C + 0.5, 0.5 - lat_to_y(lat) / C


def root_of_metres(x, y):
    return x / C + 0.5, 0.5 - y / C


def degrees_of_root(rx, ry):
    lon = (rx - 0.5) * 360.0
    lat = math.degrees(2.0 * math.atan(math.exp((0.5 - ry) * C / EARTH_RADIUS)) - math.pi / 2.0)
    return lon, lat


def to_root(geom, crs):
    """A shapely geometry in degrees ("deg", lon/lat) or Web Mercator metres
    ("m") into root coordinates."""
    from shapely.ops import transform
    f = root_of_degrees if crs == "deg" else root_of_metres

    def tr(xs, ys, zs=None):
        pts = [f(x, y) for x, y in zip(xs, ys)]
        return [p[0] for p in pts], [p[1] for p in pts]
    return transform(tr, geom)


def tile_box(tx, ty, level):
    s = 1.0 / (1 << level)
    return box(tx * s, ty * s, (tx + 1) * s, (ty + 1) * s)


def tiles_over(bounds, level):
    """Tile ids of a level whose squares meet a root-coordinate box."""
    n = 1 << level
    x0, y0, x1, y1 = bounds
    ix0, iy0 = max(0, int(math.floor(x0 * n))), max(0, int(math.floor(y0 * n)))
    ix1, iy1 = min(n - 1, int(math.floor(x1 * n))), min(n - 1, int(math.floor(y1 * n)))
    for ty in range(iy0, iy1 + 1):
        for tx in range(ix0, ix1 + 1):
            yield tx, ty


# ---- Vertex encodings -----------------------------------------------------------

WIDTH = {R.U8: 8, R.DELTA8: 8, R.U16: 16, R.DELTA16: 16, R.U32: 32, R.DELTA32: 32}


def full_scale(encoding):
    """The stored value that stands for 256 tile units."""
    if encoding in (R.U8, R.DELTA8):
        return 255
    if encoding in (R.U16, R.DELTA16):
        return 65535
    if encoding == R.U32:
        return 0xFFFFFFFF
    return 1 << 32  # Delta32: v × 2^−24 tile units


def quantise(u, encoding, insignificant=0):
    """Tile units (0 … 256) to the stored value, low insignificant bits 0."""
    top = full_scale(encoding)
    v = int(round(u / 256.0 * top))
    v = max(0, min(v, (1 << WIDTH[encoding]) - 1))
    w = WIDTH[encoding]
    if 0 < insignificant < w and w > 8:
        v &= ~((1 << insignificant) - 1)
    return v


def quantiser(encoding, insignificant=0):
    """quantise() for one encoding, as a fast closure."""
    k = full_scale(encoding) / 256.0
    hi = (1 << WIDTH[encoding]) - 1
    keep = ~((1 << insignificant) - 1) if 0 < insignificant < WIDTH[encoding] and WIDTH[encoding] > 8 else -1

    def q(u):
        v = int(round(u * k))
        return (0 if v < 0 else hi if v > hi else v) & keep
    return q


def decode_value(v, encoding, insignificant=0, other=0):
    """What a reader makes of a stored value (with its partner coordinate's
    value, for the insignificant-bit rule): tile units."""
    w = WIDTH[encoding]
    if w > 8 and 0 < insignificant < w:
        mask = (1 << insignificant) - 1
        if v & mask == 0 and other & mask == 0:
            v = v | (v >> (w - insignificant))
    if encoding in (R.U8, R.DELTA8):
        return v * 256.0 / 255.0
    if encoding in (R.U16, R.DELTA16):
        return v * 256.0 / 65535.0
    if encoding == R.U32:
        return v / 4294967295.0 * 256.0
    return v * 2.0 ** -24


def pack_vertices(values, encoding):
    """[(X, Y)] stored values to the vertex table bytes (deltas from the
    previous vertex for the delta encodings, wrapping at their width)."""
    w = WIDTH[encoding]
    if encoding in (R.U8, R.U16, R.U32):
        fmt = {8: "<BB", 16: "<HH", 32: "<II"}[w]
        return b"".join(struct.pack(fmt, x, y) for x, y in values)
    fmt = {8: "<bb", 16: "<hh", 32: "<ii"}[w]
    mod, half = 1 << w, 1 << (w - 1)
    out, px, py = [], 0, 0

    def signed(d):
        d %= mod
        return d - mod if d >= half else d
    for x, y in values:
        out.append(struct.pack(fmt, signed(x - px), signed(y - py)))
        px, py = x, y
    return b"".join(out)


# ---- One tile --------------------------------------------------------------------

class TileObject:
    """One object of a tile: its feature id, geometry kind and parts in tile
    units, render hints, and (for tile-carried features) its definition index
    and value bytes."""

    def __init__(self, feature_id, kind, parts, render_hints=0, definition=None, values=b"",
                 padding=None, line_offset=None, text_hint=False, depths=None):
        self.feature_id = feature_id
        self.kind = kind
        self.parts = parts
        self.render_hints = render_hints
        self.definition = definition
        self.values = values
        self.padding = padding
        self.line_offset = line_offset
        self.text_hint = text_hint
        self.depths = depths


def clip_to_tile(geom, tx, ty, level):
    """The parts of a root-coordinate geometry inside a tile, in tile units:
    ("point", [pts]), ("line", [[pts] …]) or ("area", [[ring, hole …] …]).
    None when nothing of it lies in the tile."""
    b = tile_box(tx, ty, level)
    n = float(1 << level)

    def local(coords):
        ox, oy, k = tx * 256.0, ty * 256.0, n * 256.0
        return [(x * k - ox, y * k - oy) for x, y in coords]

    if isinstance(geom, (Point, MultiPoint)):
        pts = [p for p in (geom.geoms if isinstance(geom, MultiPoint) else [geom])
               if b.covers(p)]
        return ("point", local([(p.x, p.y) for p in pts])) if pts else None
    if not geom.intersects(b):
        return None
    part = geom.intersection(b)
    if part.is_empty:
        return None
    if isinstance(geom, (LineString, MultiLineString)):
        lines = [g for g in _flat(part) if isinstance(g, LineString) and len(g.coords) >= 2]
        return ("line", [local(g.coords) for g in lines]) if lines else None
    polys = [g for g in _flat(part) if isinstance(g, Polygon) and g.area > 0]
    if not polys:
        return None
    out = []
    for p in polys:
        # Exterior anticlockwise in root coordinates (y down), holes the other way.
        rings = [local(p.exterior.coords)] + [local(r.coords) for r in p.interiors]
        for i, r in enumerate(rings):
            if (ring_area(r) > 0) != (i == 0):
                r.reverse()
        out.append(rings)
    return ("area", out)


def ring_area(pts):
    """Signed area of a closed ring (positive anticlockwise with x right, y up)."""
    a = 0.0
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        a += x0 * y1 - x1 * y0
    return a / 2.0


def _flat(g):
    if isinstance(g, (MultiPolygon, MultiLineString, MultiPoint, GeometryCollection)):
        for s in g.geoms:
            yield from _flat(s)
    else:
        yield g


def _border_split(ring, insignificant_eps=1e-6):
    """A ring's vertices cut into runs along the tile border (masked: not an
    outline of the feature) and runs inside it. Answers [(points, masked)]."""
    def on_border(a, b):
        e = 1e-6
        return ((abs(a[0] - b[0]) < e and (abs(a[0]) < e or abs(a[0] - 256.0) < e)) or
                (abs(a[1] - b[1]) < e and (abs(a[1]) < e or abs(a[1] - 256.0) < e)))
    edges = [(ring[i], ring[i + 1], on_border(ring[i], ring[i + 1])) for i in range(len(ring) - 1)]
    if not any(m for _, _, m in edges) or all(m for _, _, m in edges):
        return [(list(ring), all(m for _, _, m in edges) and bool(edges))]
    # Start at an edge whose mask differs from the one before it.
    k = next(i for i in range(len(edges)) if edges[i][2] != edges[i - 1][2])
    edges = edges[k:] + edges[:k]
    runs = []
    for a, b, m in edges:
        if runs and runs[-1][1] == m:
            runs[-1][0].append(b)
        else:
            runs.append(([a, b], m))
    return runs


def encode_tile(objects, encoding, insignificant=0, header_size=40, tile_features=False,
                split_borders=True, extra_feature_entry=False):
    """The payload of a vector tile (block 516 or 531) holding `objects`.
    With tile_features the tile carries one feature record per object and
    the objects' value bytes; extra_feature_entry adds one record more, so
    that a reader must ignore the tile's own features."""
    obj_recs, rings, chains, verts, hints, sounds = [], [], [], [], [], []

    q = quantiser(encoding, insignificant)

    def add_chain(points, flags=0):
        vi = len(verts)
        verts.extend((q(x), q(y)) for x, y in points)
        chains.append(R.chain_pointer(len(points), vi, flags))

    for o in objects:
        hints_before = len(verts)
        if o.kind == R.POINT:
            first = len(verts)
            verts.extend((quantise(x, encoding, insignificant), quantise(y, encoding, insignificant))
                         for x, y in o.parts)
            obj_recs.append(R.vector_object(o.feature_id, first, len(o.parts), o.render_hints, R.POINT))
        elif o.kind == R.SOUNDING:
            first = len(sounds)
            for (x, y), d in zip(o.parts, o.depths):
                sounds.append(R.sounding(encoding, quantise(x, encoding), quantise(y, encoding), d))
            obj_recs.append(R.vector_object(o.feature_id, first, len(o.parts), o.render_hints, R.SOUNDING))
        elif o.kind == R.LINE:
            first = len(chains)
            for line in o.parts:
                if o.padding is not None:
                    chains.append(R.chain_padding(*o.padding))
                if o.line_offset is not None:
                    chains.append(R.chain_offset(o.line_offset))
                add_chain(line)
            obj_recs.append(R.vector_object(o.feature_id, first, len(o.parts), o.render_hints, R.LINE))
        elif o.kind == R.AREA:
            first = len(rings)
            for poly in o.parts:
                for ring in poly:
                    ci = len(chains)
                    runs = _border_split(ring) if split_borders else [(list(ring), False)]
                    for pts, masked in runs:
                        add_chain(pts, 1 if masked else 0)
                    rings.append(R.ring_struct(len(runs), ci))
            obj_recs.append(R.vector_object(o.feature_id, first, len(rings) - first, o.render_hints, R.AREA))
        else:
            raise ValueError("geometry kind %r" % (o.kind,))
        if o.text_hint and o.kind in (R.POINT, R.LINE, R.AREA):
            hints.append(R.text_hint(o.feature_id, hints_before))

    feat, vals = [], b""
    if tile_features:
        for o in objects:
            feat.append(R.feature_struct(o.definition, len(vals)))
            vals += o.values
        if extra_feature_entry:
            feat.append(R.feature_struct(0, 0))
    tables = [b"".join(obj_recs), b"".join(rings), b"".join(chains), pack_vertices(verts, encoding),
              b"".join(hints), b"".join(sounds), b"".join(feat), vals]
    offsets, pos = [], header_size
    for t in tables:
        offsets.append(pos)
        pos += len(t)
    offsets.append(pos)
    return R.vector_tile_header(encoding, insignificant, offsets, header_size) + b"".join(tables)
