"""Writer of our vendor chart files (".VC2"), byte by byte as README.md has them.

Only encoding lives here: maps, layers, features and texts in, bytes out.
Geometry (what the features are) is make_charts.py's business.
"""
import math
import struct

import numpy as np

MAGIC = b"TVKC"
VERSION = 1
HEADER_SIZE = 32
MAP_RECORD_SIZE = 40
LAYER_ENTRY_SIZE = 20
FEATURE_HEADER_SIZE = 24
VECTOR_HEADER_SIZE = 12
LONG_STEP = -32768

X_LIMIT = 20038300
X_WRAP = 40076600
Y_LIMIT = 15433198
MIN_FIELD_FACTOR = 0.00026993904776301513
MAX_AREA_POINTS = 6000
MAX_VECTOR_POINTS = 65535

HIDDEN = 1
STARTS_PART = 2

KIND_POINTS, KIND_LINES, KIND_AREAS, KIND_NONE = 0, 1, 2, 3
# The layer of a map's chart objects (kind 3: nothing drawn).
OBJECT_LAYER = 1023


def min_field(best_step, max_ovz):
    """The fMinField that makes the caller's formula give best_step exactly."""
    return 2.0 ** (best_step - 15 - max_ovz) / MIN_FIELD_FACTOR


def best_step(f_min_field, max_ovz):
    """The caller's formula, in double precision (lrint rounds half to even)."""
    return max_ovz + 15 + int(round(math.log(f_min_field * MIN_FIELD_FACTOR) * 1.4426950420544162))


class Vector:
    """A run of points (an (n, 2) integer array of native pixels) and its flags."""

    __slots__ = ("points", "flags")

    def __init__(self, points, flags):
        self.points = np.asarray(points, dtype=np.int64).reshape(-1, 2)
        self.flags = flags


class Feature:
    __slots__ = ("vectors", "object")

    def __init__(self, vectors, object_word=0):
        self.vectors = vectors
        # A navigation aid's kind (low byte) and colour (high byte); 0 else.
        self.object = object_word

    def point_count(self):
        return sum(len(v.points) for v in self.vectors)


class Layer:
    __slots__ = ("code", "colour", "name_text", "features")

    def __init__(self, code, colour, name_text, features=None):
        self.code = code
        self.colour = colour
        self.name_text = name_text
        self.features = features if features is not None else []


class Map:
    """A map's rectangle (Mercator metres), native size, best step and layers."""

    def __init__(self, left, bottom, right, top, res_x, res_y, best, max_ovz, layers, name_text=0):
        self.left, self.bottom, self.right, self.top = left, bottom, right, top
        self.res_x, self.res_y = res_x, res_y
        self.best = best
        self.max_ovz = max_ovz
        self.layers = layers
        self.name_text = name_text


def encode_steps(points):
    """The steps after a vector's first point: s16 pairs, or the long form."""
    if len(points) < 2:
        return b""
    d = np.diff(points, axis=0)
    short = (d[:, 0] > -32768) & (d[:, 0] <= 32767) & (d[:, 1] >= -32768) & (d[:, 1] <= 32767)
    if short.all():
        return d.astype("<i2").tobytes()
    out = bytearray()
    for (dx, dy), ok in zip(d.tolist(), short.tolist()):
        if ok:
            out += struct.pack("<hh", dx, dy)
        else:
            out += struct.pack("<hii", LONG_STEP, dx, dy)
    return bytes(out)


def encode_feature(feature, res_x, res_y, kind):
    if not feature.vectors:
        raise ValueError("a feature without vectors")
    body = bytearray()
    lo = np.array([np.iinfo(np.int64).max] * 2)
    hi = np.array([np.iinfo(np.int64).min] * 2)
    for i, v in enumerate(feature.vectors):
        pts = v.points
        n = len(pts)
        if n < 1 or n > MAX_VECTOR_POINTS or (kind != KIND_POINTS and n < 2):
            raise ValueError("a vector of %d points" % n)
        if i == 0 and not v.flags & STARTS_PART and kind != KIND_POINTS:
            raise ValueError("the first vector must start a part")
        if (pts[:, 0] < 0).any() or (pts[:, 0] > res_x).any() or (pts[:, 1] < 0).any() or (pts[:, 1] > res_y).any():
            raise ValueError("a point outside the map")
        lo = np.minimum(lo, pts.min(axis=0))
        hi = np.maximum(hi, pts.max(axis=0))
        flags = v.flags if kind != KIND_POINTS else 0
        if kind == KIND_POINTS and i == 0:
            flags = STARTS_PART
        body += struct.pack("<BBHii", flags, 0, n, int(pts[0, 0]), int(pts[0, 1]))
        body += encode_steps(pts)
    if kind == KIND_AREAS and feature.point_count() > MAX_AREA_POINTS:
        raise ValueError("an area of %d points" % feature.point_count())
    size = FEATURE_HEADER_SIZE + len(body)
    if not 0 <= feature.object <= 0xFFFF:
        raise ValueError("an object word of %r" % (feature.object,))
    head = struct.pack("<IHHiiii", size, len(feature.vectors), feature.object, int(lo[0]), int(lo[1]), int(hi[0]),
                       int(hi[1]))
    return head + bytes(body)


def encode_texts(languages):
    """languages: [(code, [text, ...])], every list as long. Returns the
    language table and the text block."""
    n_texts = len(languages[0][1])
    if not 1 <= len(languages) <= 32 or not 1 <= n_texts <= 1024:
        raise ValueError("language or text count out of bounds")
    table = bytearray(struct.pack("<HH", len(languages), n_texts))
    block = bytearray()
    for code, texts in languages:
        if len(texts) != n_texts or len(code) != 2 or not code.isascii() or not code.isupper():
            raise ValueError("language %r" % (code,))
        table += code.encode("ascii") + struct.pack("<HI", 0, len(block))
        for t in texts:
            raw = t.encode("utf-8")
            if len(raw) > 1023:
                raise ValueError("text too long")
            block += struct.pack("<H", len(raw)) + raw
    return bytes(table), bytes(block)


PORTS_MAGIC = b"TVKP"
PORT_SECTION_HEADER = 16
PORT_SITE_RECORD = 40
MAX_SITES = 200
SITE_NAME_BYTES = 28
# Site kinds: port, point of interest, lake or pond, town, tide station,
# current station.
PORT, POINT_OF_INTEREST, LAKE_POND, TOWN, TIDE_STATION, CURRENT_STATION = 1, 2, 3, 4, 5, 6


class Site:
    """A site of a port section: Mercator metres, a code, a kind, a name."""

    __slots__ = ("x", "y", "code", "kind", "name")

    def __init__(self, x, y, code, kind, name):
        self.x, self.y, self.code, self.kind, self.name = x, y, code, kind, name


# Port section extras (README.md, "Port section extras"): the kinds of a
# site's detail items.
ITEM_SERVICES, ITEM_OTHER_DATA, ITEM_EXTERN_FILE, ITEM_SERVICE_DATA, ITEM_TIDE, ITEM_CURRENT = 1, 2, 3, 4, 5, 6
EXTRAS_MAGIC = b"TVKX"
MAX_SERVICES = 100
MAX_CONSTITUENTS = 16


def services_item(services):
    """A port's services: (code, parent) pairs, parent 0 for a principal
    service, a sub-service after its principal one."""
    if not 1 <= len(services) <= MAX_SERVICES:
        raise ValueError("1 to %d services" % MAX_SERVICES)
    principal = set()
    for code, parent in services:
        if not 1 <= code <= 0xFFFF or (parent and parent not in principal):
            raise ValueError("bad service %d under %d" % (code, parent))
        if parent == 0:
            principal.add(code)
    return ITEM_SERVICES, b"".join(struct.pack("<HH", c, p) for c, p in services)


def other_data_item(name, value):
    n, v = name.encode("utf-8"), value.encode("utf-8")
    if not 1 <= len(n) <= 31 or len(v) > 127:
        raise ValueError("bad other data %r" % name)
    return ITEM_OTHER_DATA, bytes([len(n)]) + n + v


def extern_file_item(kind, name):
    raw = name.encode("utf-8")
    if not 1 <= len(raw) <= 127:
        raise ValueError("bad external file name %r" % name)
    return ITEM_EXTERN_FILE, struct.pack("<H", kind) + raw


def service_data_item(service, unique_id, value=0):
    return ITEM_SERVICE_DATA, struct.pack("<HHII", service, 0, unique_id, value)


def _constituents(constituents):
    if not 1 <= len(constituents) <= MAX_CONSTITUENTS:
        raise ValueError("1 to %d constituents" % MAX_CONSTITUENTS)
    out = b""
    for amplitude, speed, phase in constituents:
        if not (abs(amplitude) <= 100 and 0 < speed <= 360 and abs(phase) <= 360000):
            raise ValueError("bad constituent")
        out += struct.pack("<ddd", amplitude, speed, phase)
    return out


def tide_item(datum, constituents):
    """A tide station: datum (m) and (amplitude m, speed deg/h, phase deg)."""
    return ITEM_TIDE, struct.pack("<dH6x", datum, len(constituents)) + _constituents(constituents)


def current_item(mean, flood, ebb, constituents):
    """A current station: mean stream (knots, flood positive), flood and ebb
    directions (degrees true, -1 none) and the stream's constituents."""
    if not (-1 <= flood <= 359 and -1 <= ebb <= 359):
        raise ValueError("bad directions")
    return ITEM_CURRENT, struct.pack("<dhhH2x", mean, flood, ebb, len(constituents)) + _constituents(constituents)


def encode_extras(n_sites, details, tokens):
    """The extras: header, a details offset a site, the sites' item rows (each
    ended by an item of kind 0), then the tokens (service, language, text)."""
    table = 12 + 4 * n_sites
    offsets = [0] * n_sites
    rows = bytearray()
    for i, items in enumerate(details or []):
        if not items:
            continue
        if len(items) > 64:
            raise ValueError("at most 64 items a site")
        offsets[i] = table + len(rows)
        for kind, payload in items:
            rows += struct.pack("<BBH", kind, 0, len(payload)) + payload
        rows += bytes(4)
    token_bytes = bytearray()
    for service, language, text in tokens or []:
        raw = text.encode("utf-8")
        if not (1 <= service <= 0xFFFF and 1 <= language <= 5 and len(raw) <= 127):
            raise ValueError("bad token %r" % text)
        token_bytes += struct.pack("<HBB", service, language, len(raw)) + raw
    head = EXTRAS_MAGIC + struct.pack("<HHI", n_sites, len(tokens or []), table + len(rows))
    return head + struct.pack("<%dI" % n_sites, *offsets) + bytes(rows) + bytes(token_bytes)


def encode_ports(sites, languages=0x2, details=None, tokens=None):
    """A port section: header, then one 40-byte record a site; with details
    (a list of items a site, the item functions above) or tokens, the extras
    after the records."""
    if len(sites) > MAX_SITES:
        raise ValueError("at most %d sites" % MAX_SITES)
    if not languages & 2 or languages & ~0x3E:
        raise ValueError("bad port-page languages")
    extras = encode_extras(len(sites), details, tokens) if details or tokens else b""
    out = bytearray(PORTS_MAGIC + struct.pack("<HHH2xI", 1, len(sites), languages, len(extras)))
    for s in sites:
        name = s.name.encode("utf-8")
        if len(name) >= SITE_NAME_BYTES:
            raise ValueError("site name too long: %r" % s.name)
        if not (-X_LIMIT <= s.x <= X_LIMIT and -Y_LIMIT <= s.y <= Y_LIMIT and PORT <= s.kind <= CURRENT_STATION):
            raise ValueError("bad site %r" % s.name)
        out += struct.pack("<iiHBB", s.x, s.y, s.code, s.kind, 0) + name.ljust(SITE_NAME_BYTES, b"\0")
    return bytes(out) + extras


def encode_file(maps, languages, ports=None):
    """The whole file: header, map directory, layer tables, features, texts
    and, when given, a port section (encode_ports) at the end."""
    if not 1 <= len(maps) <= 64:
        raise ValueError("1 to 64 maps")
    lang_table, text_block = encode_texts(languages)
    out = bytearray(HEADER_SIZE)
    maps_offset = len(out)
    out += struct.pack("<HH", len(maps), 0)
    records_at = len(out)
    out += bytes(MAP_RECORD_SIZE * len(maps))
    for m_index, m in enumerate(maps):
        if not 1 <= len(m.layers) <= 32:
            raise ValueError("1 to 32 layers")
        layers_offset = len(out)
        out += bytes(LAYER_ENTRY_SIZE * len(m.layers))
        for l_index, layer in enumerate(m.layers):
            kind = layer.code & 3
            start = len(out)
            for f in layer.features:
                # The object table (layer 1023) holds object records, encoded
                # already (chart_objects.py); every other layer features.
                out += f if layer.code == OBJECT_LAYER else encode_feature(f, m.res_x, m.res_y, kind)
            struct.pack_into("<HHHHIII", out, layers_offset + LAYER_ENTRY_SIZE * l_index, layer.code, layer.colour,
                             layer.name_text, 0, len(layer.features), start, len(out) - start)
        struct.pack_into("<iiiiiifhHIHH", out, records_at + MAP_RECORD_SIZE * m_index, m.left, m.bottom, m.right,
                         m.top, m.res_x, m.res_y, min_field(m.best, m.max_ovz), m.max_ovz, len(m.layers),
                         layers_offset, m.name_text, 0)
    languages_offset = len(out)
    out += lang_table
    texts_offset = len(out)
    out += text_block
    ports_offset = 0
    if ports:
        ports_offset = len(out)
        out += ports
    struct.pack_into("<4sHHIIIIII", out, 0, MAGIC, VERSION, HEADER_SIZE, len(out), maps_offset, languages_offset,
                     texts_offset, len(text_block), ports_offset)
    return bytes(out)
