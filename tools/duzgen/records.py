"""Fixed records of the chart format, packed as their little-endian byte
images (natural alignment, padding written as zeros).

Every packer answers the whole record; `cut(record, n)` gives the record
stored shorter (its first n bytes, for self-sized records whose size field is
then n) and `grow(record, n)` longer (zeros after it), so that each record can
be written shorter or longer than a reader's structure.
"""
import math
import struct

from container import guid_bytes

NO_INDEX = 0xFFFFFFFF
INVALID_DEPTH = -2147483648


def cut(record, n, size_format=None):
    """The record's first n bytes; with size_format ("B", "H") its leading
    size field is rewritten to n."""
    out = bytearray(record[:n])
    if size_format and n >= struct.calcsize("<" + size_format):
        struct.pack_into("<" + size_format, out, 0, n)
    return bytes(out)


def grow(record, n, size_format=None):
    """The record followed by zeros up to n bytes; the size field says n."""
    out = bytearray(record + bytes(max(0, n - len(record))))
    if size_format:
        struct.pack_into("<" + size_format, out, 0, n)
    return bytes(out)


# ---- Dictionary ----------------------------------------------------------------

LANG_UNKNOWN, LANG_ENGLISH, LANG_ANY = 0, 1, 0xFFFF


def dictionary_header(count, language=LANG_ENGLISH, uuid=None, flags=0):
    return guid_bytes(uuid) + struct.pack("<iHHQ", count, flags, language, 0)


def dictionary_payload(entries, language=LANG_ENGLISH, uuid=None, flags=0):
    """Header, Count + 1 offsets from the start of the text area, the text
    area. Entries are texts (stored as UTF-8) or bytes."""
    raw = [e.encode("utf-8") if isinstance(e, str) else bytes(e) for e in entries]
    offsets = [0]
    for r in raw:
        offsets.append(offsets[-1] + len(r))
    return (dictionary_header(len(raw), language, uuid, flags)
            + struct.pack("<%dI" % len(offsets), *offsets) + b"".join(raw))


class Texts:
    """A dictionary being filled: each distinct text gets one index."""

    def __init__(self, language=LANG_ENGLISH, uuid=None):
        self.language = language
        self.uuid = uuid
        self.entries = []
        self.index_of = {}

    def __call__(self, text):
        if text is None:
            return NO_INDEX
        key = text if isinstance(text, (str, bytes)) else str(text)
        if key not in self.index_of:
            self.index_of[key] = len(self.entries)
            self.entries.append(key)
        return self.index_of[key]

    def payload(self):
        return dictionary_payload(self.entries, self.language, self.uuid)


# ---- Features ------------------------------------------------------------------

# Attribute value types (low 4 bits of the flags) and the named usages.
T_STRING, T_INTEGER, T_INT64, T_SINGLE, T_DOUBLE = 1, 2, 3, 4, 5
ENC_ATTRIBUTE = 0x8000
ATTRIBUTE_FLAGS = {
    "Color": 0x0102, "Point": 0x0202, "Line": 0x0302, "Area": 0x0402, "Text": 0x0502,
    "DuzDepth": 0x0602, "Depth": 0x0604, "DuzHeight": 0x0702, "Height": 0x0704,
    "Distance": 0x0804, "Speed": 0x0904, "Direction": 0x0A04, "Description": 0x0B01,
    "TextLabel": 0x0C01, "Name": 0x0D01, "AttachmentName": 0x0E01, "DuzShallowDepth": 0x0F02,
    "ShallowDepth": 0x0F04, "DuzDeepDepth": 0x1002, "CompilationScale": 0x1102,
    "EncCellName": 0x1201, "ObjectIndex": 0x1302, "ByteList32": 0x1502, "ByteList64": 0x1503,
    "NibbleList32": 0x1602, "NibbleList64": 0x1603, "DepthSources": 0x1702,
    "HazardDuzDepth": 0x1802, "HazardDepth": 0x1804,
    "String": T_STRING, "Integer": T_INTEGER, "Int64": T_INT64, "Single": T_SINGLE, "Double": T_DOUBLE,
}
VALUE_SIZE = {T_STRING: 4, T_INTEGER: 4, T_INT64: 8, T_SINGLE: 4, T_DOUBLE: 8}


def attribute_struct(name_index, flags, value_size=None, processing=0):
    if value_size is None:
        value_size = VALUE_SIZE.get(flags & 0xF, 0)
    return struct.pack("<IHBB", name_index, flags, value_size, processing)


def attribute_value(flags, value, texts=None):
    """The value bytes of one attribute: a string is the dictionary index of
    its text (texts() gives it); lists (byte and nibble lists) are packed
    lowest entry first; the rest by the value type."""
    base = flags & 0x7FFF
    if base in (0x1502, 0x1503, 0x1602, 0x1603) and isinstance(value, int):
        value = [value]
    if base in (0x1502, 0x1503):
        n = 4 if base == 0x1502 else 8
        v = 0
        for i, b in enumerate(value):
            v |= (int(b) & 0xFF) << (8 * i)
        return struct.pack("<I" if n == 4 else "<Q", v)
    if base in (0x1602, 0x1603):
        n = 4 if base == 0x1602 else 8
        v = 0
        for i, b in enumerate(value):
            v |= (int(b) & 0xF) << (4 * i)
        return struct.pack("<I" if n == 4 else "<Q", v)
    t = flags & 0xF
    if t == T_STRING:
        idx = value if isinstance(value, int) else texts(value)
        return struct.pack("<I", idx & 0xFFFFFFFF)
    if t == T_INTEGER:
        return struct.pack("<i", int(value))
    if t == T_INT64:
        return struct.pack("<q", int(value))
    if t == T_SINGLE:
        return struct.pack("<f", float(value))
    if t == T_DOUBLE:
        return struct.pack("<d", float(value))
    raise ValueError("attribute flags 0x%04x have no value type" % flags)


FEATURE_DEFINITION_SIZE = 72


def feature_definition_header(attributes_size=0, name_index=0, attribution_index=0, priority=0.0,
                              feature_type=0, point=0, line=0, area=0, min_level=-1, max_level=-1,
                              query_flags=0, s52_count=0, categories=0, feature_name_index=-1,
                              zorder=0.0, hazard_point=-1, hazard_line=-1, hazard_area=-1,
                              render_flags=0, definition_flags=0, source_id=0,
                              find_nearest=0, data_credit_index=NO_INDEX, header_size=72):
    rec = struct.pack("<HHIIfiiiibbBBIifiiiBBHII", 72, attributes_size, name_index, attribution_index,
                      priority, feature_type, point, line, area, min_level, max_level, query_flags,
                      s52_count, categories, feature_name_index, zorder, hazard_point, hazard_line,
                      hazard_area, render_flags, definition_flags, source_id, find_nearest,
                      data_credit_index)
    assert len(rec) == FEATURE_DEFINITION_SIZE
    if header_size < 72:
        return cut(rec, header_size, "H")
    return grow(rec, header_size, "H")


S52_COMMANDS = {"AC": 1, "AP": 2, "LS": 3, "LC": 4, "SY": 5, "TE": 6, "TX": 7, "CS": 8}


def s52_symbology(command, instruction_index):
    return struct.pack("<BBHI", command, 0, 0, instruction_index)


def feature_struct(definition_index, attribute_offset, top_bits=0):
    return struct.pack("<II", (definition_index & 0xFFFFFF) | (top_bits << 24), attribute_offset)


# ---- Spatial index ---------------------------------------------------------------

def quad_tree_node(children, keys):
    """children: four offsets from the root position (-1 for none); keys:
    [(layer, offset)]."""
    out = struct.pack("<4iHH", *children, len(keys), 0)
    for layer, off in keys:
        out += tile_key(layer, off)
    return out


def tile_key(layer, offset):
    return struct.pack("<Q", ((layer & 0xFFFF) << 48) | (offset & 0xFFFFFFFFFFFF))


def tile_index_node(children, pointers, with_children=True):
    """A tile-index node payload: four absolute child offsets (0 for none),
    then 16-byte tile pointers [(layer, flags, offset)]."""
    out = struct.pack("<4q", *children) if with_children else b""
    for layer, flags, off in pointers:
        out += tile_pointer(layer, flags, off)
    return out


def tile_pointer(layer, flags, offset):
    return struct.pack("<iIq", layer, flags, offset)


# ---- Vector tiles ----------------------------------------------------------------

TILE_HEADER_SIZE = 40
U8, U16, U32, ROOT63, DELTA8, DELTA16, DELTA32 = range(7)
ENCODINGS = {"U8": U8, "U16": U16, "U32": U32, "Root63": ROOT63,
             "Delta8": DELTA8, "Delta16": DELTA16, "Delta32": DELTA32}
VERTEX_SIZE = {U8: 2, U16: 4, U32: 8, DELTA8: 2, DELTA16: 4, DELTA32: 8}
SOUNDING_SIZE = {U8: 6, DELTA8: 6, U16: 8, DELTA16: 8, U32: 12, DELTA32: 12}
POINT, LINE, AREA, SOUNDING = 1, 2, 3, 4
CHAIN_POINTER, CHAIN_PADDING, CHAIN_OFFSET = 0, 1, 2


def vector_tile_header(encoding, insignificant, offsets, header_size=40):
    """offsets: the nine table offsets, objects … end of tables."""
    rec = struct.pack("<BBBB9i", 40, encoding, insignificant, 0, *offsets)
    if header_size < 40:
        return cut(rec, header_size, "B")
    return grow(rec, header_size, "B")


def vector_object(feature_id, geometry_index, count, render_hints, geometry_type):
    return struct.pack("<iiHBB", feature_id, geometry_index, count, render_hints, geometry_type)


def ring_struct(count, chain_index):
    return struct.pack("<ii", count, chain_index)


def chain_pointer(count, vertex_index, flags=0):
    return struct.pack("<iBBHi", count, CHAIN_POINTER, flags, 0, vertex_index)


def chain_padding(start_extension, end_extension, flags=0):
    return struct.pack("<fBBHf", start_extension, CHAIN_PADDING, flags, 0, end_extension)


def chain_offset(offset, flags=0):
    return struct.pack("<fBBHI", offset, CHAIN_OFFSET, flags, 0, 0)


def text_hint(feature_id, vertex_offset):
    return struct.pack("<ii", feature_id, vertex_offset)


def sounding(encoding, x, y, depth):
    if encoding in (U8, DELTA8):
        return struct.pack("<BBi", x, y, depth)
    if encoding in (U16, DELTA16):
        return struct.pack("<HHi", x, y, depth)
    return struct.pack("<IIi", x, y, depth)


# ---- Layers and coverage ---------------------------------------------------------

LAYER_INFO_SIZE = 60
LAYER_VECTOR, LAYER_RASTER, LAYER_ENC = 1, 2, 3


def layer_info_header(layer_type, revision, flags, uuid, id_index, version_index, name_index,
                      description_index, zorder, coverage_size, layer_zorders, zoom_min, zoom_max,
                      default_zorder_name_index, header_size=60):
    rec = struct.pack("<HBBI16sIIIIfiIBBHI", 60, layer_type, revision, flags, guid_bytes(uuid),
                      id_index, version_index, name_index, description_index, zorder,
                      coverage_size, layer_zorders, zoom_min, zoom_max, 0, default_zorder_name_index)
    assert len(rec) == LAYER_INFO_SIZE
    if header_size < 60:
        return cut(rec, header_size, "H")
    return grow(rec, header_size, "H")


def layer_zorder_block(entries, header_size=8, entry_size=16):
    """entries: [(name index, description index, z-order, z-order id)]."""
    out = grow(struct.pack("<HHHH", 8, entry_size, len(entries), 0), header_size, "H")
    for e in entries:
        rec = struct.pack("<IIfi", *e)
        out += rec[:entry_size] + bytes(max(0, entry_size - 16))
    return out


def coverage_nodes(cells, depth):
    """The node stream of a coverage tree holding `cells` ((x, y) at level
    depth): per node one byte, bit q set when child q is present, then the
    present children in quadrant order. A cell node (depth 0) is one byte 0;
    so is a node whose four children are all covered leaves, which are merged
    into it."""
    cells = set(cells)

    def node(x0, y0, d, sub):
        if d == 0:
            return b"\0", True
        half = 1 << (d - 1)
        flags, body, full = 0, b"", 0
        for q in range(4):
            qx, qy = x0 + (q & 1) * half, y0 + (q >> 1) * half
            inside = {c for c in sub if qx <= c[0] < qx + half and qy <= c[1] < qy + half}
            if not inside:
                continue
            b, whole = node(qx, qy, d - 1, inside)
            flags |= 1 << q
            body += b
            full += whole
        if full == 4:
            return b"\0", True
        return bytes([flags]) + body, False

    if not cells:
        return b""
    return node(0, 0, depth, cells)[0]


def coverage_map(cells, depth):
    """A tile coverage map as a layer record carries it: width, height and
    depth (Int32 each), 12 reserved zero bytes, then the node stream, which
    thus starts 24 bytes after the map (where the reader takes it)."""
    side = 1 << depth
    return struct.pack("<iii", side, side, depth) + bytes(12) + coverage_nodes(cells, depth)


def categories_payload(indices):
    return struct.pack("<%dI" % len(indices), *indices)
