"""Chart objects of our chart files (README.md, "Chart objects"): the records
of a map's object table, the objects a region chart carries around its ports
(wrecks, rocks, buoys), and the two companion files of a region chart: the
guide (".PSG", businesses with their 13 attributes) and the panoramic photos
(".PP", with the photo images they name).

Only what the files hold lives here; make_charts.py places and writes them.
"""
import struct

import vc2

OBJECT_LAYER = 1023
RECORD_HEADER = 16
MAX_POINTS = 1024
MAX_ATTRIBUTES = 32

POINT, LINE, AREA = 1, 2, 3
ENUM, LIST, UNSIGNED, FLOAT, STRING, RESOURCE = 1, 2, 3, 4, 7, 8

# Object type codes.
CARDINAL_BUOY, LATERAL_BUOY, ROCK, WRECK = 14, 17, 153, 159
GUIDE_ENTRY, PHOTO = 214, 215
# The layers that draw guide entries and photos.
GUIDE_LAYER, PHOTO_LAYER = 188, 184

# Attribute codes.
NATION, OBJNAM, DEPTH, CATWRK, WATLEV, COLOUR, CATLAM, CATCAM = 106, 109, 120, 121, 122, 123, 124, 125
LITCHR, SIGPER, LITCOL = 126, 127, 128
ZIP, CATSER, CATSUB, EMAIL, FAX, TOLLFREE = 202, 204, 205, 210, 211, 212
PHOTO_NUMBER, PHOTO_FOLDER = 213, 214
TELEPHONE, WEBSITE, STREET, CITY, STATE = 221, 222, 223, 224, 226

# Ports with objects around them, guide entries and photos, at most.
MAX_OBJECT_PORTS = 50
MAX_GUIDE_PORTS = 8
MAX_PHOTO_PORTS = 3
# A photo's number (its file name's prefix) is this plus its unique id: all
# numbers have six digits, so none is the prefix of another.
PHOTO_NUMBER_BASE = 100000
# The photos' folder on the card, as the photo file's text 1 gives it.
PHOTO_FOLDER_TEXT = "VENDOR\\CHARTS\\PHOTOS"
PHOTO_WIDTH, PHOTO_HEIGHT = 160, 120


def attribute(code, kind, value):
    """One attribute: (code, type, value bytes)."""
    if kind == ENUM:
        raw = struct.pack("<B", value)
    elif kind == LIST:
        raw = bytes(value)
        if not 1 <= len(raw) <= 32:
            raise ValueError("a list of 1 to 32 values")
    elif kind == UNSIGNED:
        raw = struct.pack("<I", value)
    elif kind == FLOAT:
        raw = struct.pack("<f", value)
    elif kind == STRING:
        raw = value.encode("latin-1")
        if len(raw) > 255 or b"\0" in raw:
            raise ValueError("a string of up to 255 bytes without a zero byte")
    elif kind == RESOURCE:
        raw = struct.pack("<H", value)
    else:
        raise ValueError("attribute type %r" % (kind,))
    return code, kind, raw


def encode_object(kind, geometry, uid, points, attributes, layer=0):
    """One record of an object table: points are Mercator metres (x, y)."""
    n = len(points)
    if geometry == POINT and n != 1 or geometry == LINE and not 2 <= n <= MAX_POINTS or \
            geometry == AREA and (not 4 <= n <= MAX_POINTS or points[0] != points[-1]):
        raise ValueError("points of a %d" % geometry)
    if not 1 <= kind <= 255 or uid < 1 or not 0 <= layer < OBJECT_LAYER or len(attributes) > MAX_ATTRIBUTES:
        raise ValueError("object header")
    if len({a[0] for a in attributes}) != len(attributes):
        raise ValueError("an attribute twice")
    body = bytearray()
    for x, y in points:
        if not (-vc2.X_LIMIT <= x <= vc2.X_LIMIT and -vc2.Y_LIMIT <= y <= vc2.Y_LIMIT):
            raise ValueError("a point outside the world")
        body += struct.pack("<ii", x, y)
    for code, a_kind, raw in attributes:
        body += struct.pack("<HBB", code, a_kind, len(raw)) + raw
    return struct.pack("<IBBHIHH", RECORD_HEADER + len(body), kind, geometry, layer, uid, n, len(attributes)) + \
        bytes(body)


def object_table(records, name_text):
    """The map's object table as a layer of the chart file."""
    return vc2.Layer(OBJECT_LAYER, 0, name_text, list(records))


def ports_of(sites, limit):
    return [s for s in sites if s.kind == vc2.PORT][:limit]


def harbour_objects(sites):
    """Around each of the first ports: a dangerous wreck, a rock awash, a red
    port-hand buoy with a flashing red light every 4 s, and a black and
    yellow north cardinal buoy without light; unique ids 10 × code + 1 … 4."""
    out = []
    for s in ports_of(sites, MAX_OBJECT_PORTS):
        def at(dx, dy):
            return [(max(-vc2.X_LIMIT, min(vc2.X_LIMIT, s.x + dx)), max(-vc2.Y_LIMIT, min(vc2.Y_LIMIT, s.y + dy)))]
        uid = 10 * s.code
        out.append(encode_object(WRECK, POINT, uid + 1, at(400, 400), [
            attribute(CATWRK, ENUM, 2), attribute(DEPTH, FLOAT, 12.0),
            attribute(OBJNAM, STRING, "Maria %d" % s.code)]))
        out.append(encode_object(ROCK, POINT, uid + 2, at(-400, 300), [
            attribute(WATLEV, ENUM, 5), attribute(DEPTH, FLOAT, 0.5)]))
        out.append(encode_object(LATERAL_BUOY, POINT, uid + 3, at(200, -300), [
            attribute(OBJNAM, STRING, "%d" % s.code), attribute(CATLAM, ENUM, 1), attribute(COLOUR, LIST, [3]),
            attribute(LITCHR, ENUM, 2), attribute(LITCOL, ENUM, 3), attribute(SIGPER, FLOAT, 4.0)]))
        out.append(encode_object(CARDINAL_BUOY, POINT, uid + 4, at(-300, -400), [
            attribute(CATCAM, ENUM, 1), attribute(COLOUR, LIST, [2, 6])]))
    return out


def guide_entries(sites):
    """A business 150 m east of each of the first ports, unique id = the port's
    code. The first is a bait and tackle shop with every one of the 13
    attributes; the others, marinas, lack toll-free and fax numbers."""
    out = []
    for i, s in enumerate(ports_of(sites, MAX_GUIDE_PORTS)):
        full = i == 0
        attrs = [
            attribute(CATSER, ENUM, 3 if full else 1),
            attribute(CATSUB, LIST, [1, 3, 5] if full else [7, 8]),
            attribute(OBJNAM, STRING, ("Harbour Bait %d" if full else "Marina %d") % s.code),
            attribute(STREET, STRING, "%d Harbour Road" % (10 + s.code)),
            attribute(CITY, STRING, "Portville"),
            attribute(STATE, STRING, "CA"),
            attribute(ZIP, STRING, "9%04d" % s.code),
            attribute(NATION, RESOURCE, 1),
            attribute(TELEPHONE, STRING, "+1 555 %04d" % s.code),
        ]
        if full:
            attrs += [attribute(TOLLFREE, STRING, "1-800-555-0199"), attribute(FAX, STRING, "+1 555 0198")]
        attrs += [attribute(EMAIL, STRING, "shop%d@example.com" % s.code),
                  attribute(WEBSITE, STRING, "www.example.com/%d" % s.code)]
        x = min(vc2.X_LIMIT, s.x + 150)
        out.append((s, encode_object(GUIDE_ENTRY, POINT, s.code, [(x, s.y)], attrs, GUIDE_LAYER), (x, s.y)))
    return out


def photo_entries(sites):
    """A panoramic photo at the own point of each of the first ports, unique
    id 1, 2, 3 in port order (the ids the ports' photo service data name),
    number PHOTO_NUMBER_BASE + id, folder text 1: (site, record, point, id)."""
    out = []
    for uid, s in enumerate(ports_of(sites, MAX_PHOTO_PORTS), 1):
        attrs = [attribute(PHOTO_NUMBER, UNSIGNED, PHOTO_NUMBER_BASE + uid), attribute(PHOTO_FOLDER, RESOURCE, 1),
                 attribute(OBJNAM, STRING, s.name)]
        out.append((s, encode_object(PHOTO, POINT, uid, [(s.x, s.y)], attrs, PHOTO_LAYER), (s.x, s.y), uid))
    return out


def photo_file_name(uid):
    return "%d.TVI" % (PHOTO_NUMBER_BASE + uid)


def photo_image(code, width=PHOTO_WIDTH, height=PHOTO_HEIGHT):
    """A photo image (README.md, "Photo images"): sky over sea with a pier
    whose place follows the code."""
    def rgb(r, g, b):
        return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
    pier = 20 + (code * 37) % (width - 40)
    horizon = height * 2 // 5
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            if y < horizon:
                c = rgb(120 + y, 170 + y // 2, 235)
            elif pier <= x < pier + 12 and y < horizon + 30:
                c = rgb(110, 80, 50)
            else:
                c = rgb(20, 70 + (y - horizon) // 2, 120)
            rows += struct.pack("<H", c)
    return b"TVKI" + struct.pack("<HHII", 1, 0, width, height) + bytes(rows)


def point_layer(code, colour, name_text, m, points):
    """A point layer of map m (a vc2.Map) drawing the given Mercator points,
    each at its nearest native pixel within the map."""
    width = m.right - m.left + (vc2.X_WRAP if m.right < m.left else 0)
    feats = []
    for x, y in points:
        dx = x - m.left
        dx += vc2.X_WRAP if dx < 0 else 0
        px = min(m.res_x, max(0, int(round(dx * m.res_x / width))))
        py = min(m.res_y, max(0, int(round((y - m.bottom) * m.res_y / (m.top - m.bottom)))))
        feats.append(vc2.Feature([vc2.Vector([[px, py]], vc2.STARTS_PART)]))
    return vc2.Layer(code, colour, name_text, feats)
