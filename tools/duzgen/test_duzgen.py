#!/usr/bin/python3
"""Tests of the chart writer: what it writes is read back by a parser of
this file's own, written from the format's tables (it shares nothing with
the writer), and held against those tables, against zlib, python's uuid and
gdal-data's S-57 tables as oracles, and against itself run twice."""
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import uuid
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import duzgen  # noqa: E402  (the writer under test)

PYTHON = "/usr/bin/python3"
DESCRIPTIONS = os.path.join(HERE, "descriptions")


def description(name):
    with open(os.path.join(DESCRIPTIONS, name + ".json"), encoding="utf-8") as f:
        return json.load(f)


# ---- The parser -------------------------------------------------------------------

class Chart:
    """A chart as a reader sees it: the files of its segments, one address
    space, and blocks read from it."""

    def __init__(self, files, main):
        self.files = files
        self.main = main
        self.data = files[main]
        h = self.data
        self.magic = h[:8]
        (self.header_size, self.block_header_size, self.seg_size, self.seg_count) = struct.unpack_from("<4q", h, 8)
        self.header = self.data[:self.header_size]

    def field(self, off, fmt):
        return struct.unpack_from("<" + fmt, self.header, off)[0]

    def key(self, offset):
        n = offset // self.seg_size
        if n < 256:
            return "k%02x" % n
        m = n - 256
        return "kx%x" % m

    def segment_name(self, offset):
        n = offset // self.seg_size
        if n == 0:
            return self.main
        return self.main.rsplit(".", 1)[0] + "." + self.key(offset)

    def raw(self, offset, n):
        seg = self.files[self.segment_name(offset)]
        pos = offset % self.seg_size
        out = seg[pos:pos + n]
        if len(out) != n:
            raise EOFError("short read at %d" % offset)
        return out

    def block(self, offset):
        """(id, flags, revision, data_size, next, uuid bytes or None, header
        length, payload as expanded, stored payload)."""
        bid, flags, rev, size = struct.unpack("<HBBi", self.raw(offset, 8))
        hl, nxt, guid = 8, 0, None
        if not flags & 4:
            nxt = struct.unpack("<q", self.raw(offset + 8, 8))[0]
            hl = 16
        if flags & 32:
            guid = self.raw(offset + hl, 16)
            hl += 16
        stored = self.raw(offset + hl, size)
        payload = stored
        if flags & 1:
            n = struct.unpack(">I", stored[:4])[0]
            payload = zlib.decompress(stored[4:])
            assert len(payload) == n
        return dict(id=bid, flags=flags, revision=rev, size=size, next=nxt, uuid=guid, hl=hl,
                    payload=payload, stored=stored, offset=offset)

    def chain(self, head):
        out, seen = [], set()
        off = head
        while off > 0:
            assert off not in seen, "chain loops"
            seen.add(off)
            b = self.block(off)
            out.append(b)
            off = b["next"]
        return out

    def chain_head(self, field_offset):
        return self.field(field_offset, "q")

    def first(self, field_offset, bid):
        for b in self.chain(self.chain_head(field_offset)):
            if b["id"] == bid:
                return b
        return None


def dictionary(payload):
    """(uuid, count, flags, language, entries as bytes)."""
    guid = payload[:16]
    count, flags, lang, _ = struct.unpack_from("<iHHQ", payload, 16)
    offs = struct.unpack_from("<%dI" % (count + 1), payload, 32)
    text = payload[36 + 4 * count:]
    assert offs[-1] == len(text)
    return guid, count, flags, lang, [text[offs[i]:offs[i + 1]] for i in range(count)]


FEATURE_DEF = ("<HHIIfiiiibbBBIifiiiBBHII")
FEATURE_DEF_NAMES = ("HeaderSize AttributesSize NameIndex AttributionIndex Priority FeatureType "
                     "PointDefinitionIndex LineDefinitionIndex AreaDefinitionIndex MinLevel MaxLevel "
                     "QueryFlags S52SymbologyCount Categories FeatureNameIndex ZOrder "
                     "HazardPointDefinitionIndex HazardLineDefinitionIndex HazardAreaDefinitionIndex "
                     "RenderFlags FeatureDefinitionFlags SourceId FindNearestCategories DataCreditIndex").split()


def feature_definitions(payload):
    """Each definition: header fields, attribute records, S-52 records."""
    out, pos = [], 0
    while pos < len(payload):
        hsize = struct.unpack_from("<H", payload, pos)[0]
        assert hsize >= 2, "a definition of %d bytes" % hsize
        img = payload[pos:pos + min(hsize, 72)] + bytes(max(0, 72 - hsize))
        h = dict(zip(FEATURE_DEF_NAMES, struct.unpack(FEATURE_DEF, img)))
        pos += hsize
        assert h["AttributesSize"] % 8 == 0
        attrs = [struct.unpack_from("<IHBB", payload, pos + 8 * i) for i in range(h["AttributesSize"] // 8)]
        pos += h["AttributesSize"]
        s52 = [struct.unpack_from("<BBHI", payload, pos + 8 * i) for i in range(h["S52SymbologyCount"])]
        pos += 8 * h["S52SymbologyCount"]
        out.append((h, attrs, s52))
    return out


def decode_value(flags, data, pos):
    """One attribute value (the reader's rules): (value, bytes taken)."""
    base = flags & 0x7FFF
    if base in (0x1502, 0x1503):
        n = 4 if base == 0x1502 else 8
        v = int.from_bytes(data[pos:pos + n], "little")
        return [(v >> (8 * i)) & 0xFF for i in range(n)], n
    if base in (0x1602, 0x1603):
        n = 4 if base == 0x1602 else 8
        v = int.from_bytes(data[pos:pos + n], "little")
        return [(v >> (4 * i)) & 0xF for i in range(2 * n)], n
    t = flags & 0xF
    fmt = {1: "<I", 2: "<i", 3: "<q", 4: "<f", 5: "<d"}[t]
    return struct.unpack_from(fmt, data, pos)[0], struct.calcsize(fmt)


def quad_tree(payload):
    """{(x, y, level): {layer: offset}} read from the root, children counted
    from the root position."""
    out = {}

    def node(pos, x, y, l):
        kids = struct.unpack_from("<4i", payload, pos)
        n = struct.unpack_from("<H", payload, pos + 16)[0]
        keys = {}
        for i in range(n):
            k = struct.unpack_from("<Q", payload, pos + 20 + 8 * i)[0]
            keys[k >> 48] = k & 0xFFFFFFFFFFFF
        out[(x, y, l)] = keys
        for q, c in enumerate(kids):
            if c > 0:
                node(c, 2 * x + (q & 1), 2 * y + (q >> 1), l + 1)
    node(0, 0, 0, 0)
    return out


def tile_index(chart, root):
    out = {}

    def node(off, x, y, l):
        b = chart.block(off)
        p = b["payload"]
        kids = struct.unpack_from("<4q", p, 0) if b["id"] == 4 else (0, 0, 0, 0)
        pos = 32 if b["id"] == 4 else 0
        assert (len(p) - pos) % 16 == 0, "tile pointer cut short"
        ptrs = {}
        while pos < len(p):
            layer, flags, o = struct.unpack_from("<iIq", p, pos)
            ptrs[layer] = o
            pos += 16
        out[(x, y, l)] = ptrs
        for q, c in enumerate(kids):
            if c > 0:
                node(c, 2 * x + (q & 1), 2 * y + (q >> 1), l + 1)
    node(root, 0, 0, 0)
    return out


TILE_FIELDS = ("size enc bits reserved objects rings chains vertices hints soundings "
               "features values end").split()


def vector_tile(payload):
    """The tile's header (with the reader's fill-in rule) and its tables,
    vertices decoded to tile units by the reader's rules."""
    size = payload[0]
    img = payload[:min(size, 40)] + bytes(max(0, 40 - size))
    h = dict(zip(TILE_FIELDS, struct.unpack("<BBBB9i", img)))
    if h["features"] == 0:
        h["features"] = h["soundings"]
    if h["values"] == 0:
        h["values"] = h["features"]
    if h["end"] == 0:
        h["end"] = h["values"]
    enc, bits = h["enc"], h["bits"]
    objs = [struct.unpack_from("<iiHBB", payload, p) for p in range(h["objects"], h["rings"], 12)]
    rings = [struct.unpack_from("<ii", payload, p) for p in range(h["rings"], h["chains"], 8)]
    chains = []
    for p in range(h["chains"], h["vertices"], 12):
        t = payload[p + 4]
        if t == 0:
            chains.append(("pointer",) + struct.unpack_from("<iBBHi", payload, p))
        elif t == 1:
            chains.append(("padding",) + struct.unpack_from("<fBBHf", payload, p))
        else:
            chains.append(("offset",) + struct.unpack_from("<fBBHI", payload, p))
    vsize = {0: 2, 1: 4, 2: 8, 4: 2, 5: 4, 6: 8}[enc]
    width = {0: 8, 4: 8, 1: 16, 5: 16, 2: 32, 6: 32}[enc]
    fmt = {0: "<BB", 1: "<HH", 2: "<II", 4: "<bb", 5: "<hh", 6: "<ii"}[enc]
    verts, sx, sy = [], 0, 0
    for p in range(h["vertices"], h["hints"], vsize):
        a, b = struct.unpack_from(fmt, payload, p)
        if enc >= 4:
            sx, sy = (sx + a) % (1 << width), (sy + b) % (1 << width)
            a, b = sx, sy
        if width > 8 and 0 < bits < width:
            m = (1 << bits) - 1
            if a & m == 0 and b & m == 0:
                a, b = a | (a >> (width - bits)), b | (b >> (width - bits))
        scale = {8: 256.0 / 255.0, 16: 256.0 / 65535.0}.get(width)
        if scale is None:
            scale = 256.0 / 4294967295.0 if enc == 2 else 2.0 ** -24
        verts.append((a * scale, b * scale))
    ssize = {0: 6, 4: 6, 1: 8, 5: 8, 2: 12, 6: 12}[enc]
    sfmt = {6: "<BBi", 8: "<HHi", 12: "<IIi"}[ssize]
    sscale = {6: 256.0 / 255.0, 8: 256.0 / 65535.0, 12: 256.0 / 2.0 ** 32}[ssize]
    sounds = []
    for p in range(h["soundings"], h["features"], ssize):
        x, y, d = struct.unpack_from(sfmt, payload, p)
        sounds.append(((x * sscale, y * sscale), d))
    feats = [struct.unpack_from("<II", payload, p) for p in range(h["features"], h["values"], 8)]
    return dict(header=h, objects=objs, rings=rings, chains=chains, vertices=verts,
                soundings=sounds, features=feats, values=payload[h["values"]:h["end"]],
                hints=[struct.unpack_from("<ii", payload, p) for p in range(h["hints"], h["soundings"], 8)])


def coverage(payload, pos):
    """A coverage map at pos: (width, height, depth, cells, end position)."""
    w, hgt, depth = struct.unpack_from("<3i", payload, pos)
    cells = set()
    p = pos + 24
    if p >= len(payload):
        return w, hgt, depth, cells, pos + 12

    def node(p, x, y, d):
        flags = payload[p]
        p += 1
        if flags == 0:
            side = 1 << d
            for yy in range(y, y + side):
                for xx in range(x, x + side):
                    cells.add((xx, yy))
            return p
        half = 1 << (d - 1)
        for q in range(4):
            if flags & (1 << q):
                p = node(p, x + (q & 1) * half, y + (q >> 1) * half, d - 1)
        return p
    end = node(p, 0, 0, depth)
    return w, hgt, depth, cells, end


LAYER_NAMES = ("HeaderSize LayerType Revision Flags UUID LayerIdIndex LayerVersionIndex NameIndex "
               "DescriptionIndex ZOrder TileCoverageSize LayerZOrders ZoomRangeMin ZoomRangeMax "
               "reserved DefaultZOrderNameIndex").split()


def layer_records(payload):
    out, pos = [], 0
    while pos < len(payload):
        hsize = struct.unpack_from("<H", payload, pos)[0]
        assert hsize >= 2, "a layer record of %d bytes" % hsize
        img = payload[pos:pos + min(hsize, 60)] + bytes(max(0, 60 - hsize))
        h = dict(zip(LAYER_NAMES, struct.unpack("<HBBI16sIIIIfiIBBHI", img)))
        pos += hsize
        cov = None
        if h["TileCoverageSize"] > 0:
            w, hh, d, cells, end = coverage(payload, pos)
            cov = (w, hh, d, cells)
            assert end - pos == h["TileCoverageSize"]
            pos = end
        out.append((h, cov))
    return out


# ---- Helpers --------------------------------------------------------------------------

def read(path):
    with open(path, "rb") as f:
        return f.read()


def build(desc, damage=None):
    files = duzgen.build(desc, damage)
    main = desc.get("name", "chart") + ".duz"
    return files, Chart(files, main)


def chart_of(name, **over):
    d = description(name)
    d.update(over)
    return build(d)


HEADER_OFFSETS = [  # (name, offset, format) from the header's table
    ("FormatId", 0, "8s"), ("HeaderSize", 8, "q"), ("BlockHeaderSize", 16, "q"),
    ("FileSegmentSize", 24, "q"), ("FileSegmentCount", 32, "q"), ("Uuid", 40, "16s"),
    ("Version", 56, "q"), ("MinimumVersion", 64, "q"), ("Flags", 72, "q"), ("TileSize", 80, "q"),
    ("TileOffset", 88, "q"), ("PresentationOffset", 96, "q"), ("FeatureOffset", 104, "q"),
    ("DictionaryOffset", 112, "q"), ("InfoOffset", 120, "q"), ("SoftwareVersionMajor", 128, "i"),
    ("SoftwareVersionMinor", 132, "i"), ("SoftwareVersionBuild", 136, "i"),
    ("SoftwareVersionRevision", 140, "i"), ("BuildNumberIndex", 144, "I"),
    ("EngineeringRevIndex", 148, "I"), ("PartNumberTextIndex", 152, "I"), ("BuildNumber", 156, "I"),
    ("PartNumberMinor", 160, "I"), ("PartNumberMajor", 164, "I"), ("DownloadStateOffset", 192, "q"),
    ("EmbeddedFilesOffset", 200, "q"), ("ReservedSegmentsOffset", 208, "q"),
    ("TidesAndCurrentsOffset", 216, "q"), ("BuildInfoOffset", 224, "q"), ("MetadataOffset", 232, "q"),
    ("ProductFamily", 240, "I"), ("Reserved", 244, "I"), ("CreationTime", 248, "q"),
    ("ModificationTime", 256, "q"), ("ChartNameIndex", 264, "I"), ("PartNameIndex", 268, "I"),
]


# ---- Container ---------------------------------------------------------------------

class Container(unittest.TestCase):
    def test_header_fields_sit_at_their_offsets(self):
        # Every field gets a distinct value; each must come back at its own offset.
        values, hdr = {}, {}
        for i, (name, off, fmt) in enumerate(HEADER_OFFSETS):
            if name in ("FormatId", "HeaderSize", "Uuid", "FileSegmentSize", "FileSegmentCount",
                        "TileOffset", "PresentationOffset", "FeatureOffset", "DictionaryOffset", "InfoOffset",
                        "ProductFamily"):
                continue
            values[name] = 1000 + 7 * i
            hdr[name] = values[name]
        d = {"name": "fields", "header": hdr, "family": 0x00030002,
             "uuid": "581d6f3a-04c2-4be7-9e21-7db055c8a316"}
        values["ProductFamily"] = 0x00030002
        files, c = build(d)
        self.assertEqual(c.magic, b"enirvoT\0")
        self.assertEqual(c.header_size, 272)
        self.assertEqual(len(c.header), 272)
        for name, off, fmt in HEADER_OFFSETS:
            if name in values:
                self.assertEqual(c.field(off, fmt), values[name], name)
        self.assertEqual(c.field(40, "16s"), uuid.UUID("581d6f3a-04c2-4be7-9e21-7db055c8a316").bytes_le)
        self.assertEqual(c.field(40, "16s").hex(), "3a6f1d58c204e74b9e217db055c8a316")
        self.assertEqual(c.field(168, "24s"), bytes(24), "reserved bytes 168 … 191")

    def test_header_presets(self):
        files, c = build({"name": "presets"})
        for name, off, fmt in HEADER_OFFSETS:
            v = c.field(off, fmt)
            if name in ("PartNumberTextIndex", "ChartNameIndex", "PartNameIndex"):
                self.assertEqual(v, 0xFFFFFFFF, name)
            elif name in ("BuildNumberIndex", "EngineeringRevIndex", "SoftwareVersionMajor",
                          "CreationTime", "ModificationTime", "ProductFamily", "Flags"):
                self.assertEqual(v, 0 if name != "ProductFamily" else 0x00010001, name)
        # Positions in a tile run 0 … 256 and raster tiles are 256 pixels a side:
        # the tile size the reader scales sub-tiles by.
        self.assertEqual(c.field(80, "q"), 256, "TileSize")
        self.assertGreaterEqual(c.field(56, "q"), 5)
        self.assertLessEqual(c.field(64, "q"), 12)
        self.assertEqual(c.field(32, "q"), 1, "one segment")

    def test_shorter_and_longer_headers(self):
        for size in (72, 152, 271, 272, 300):
            with self.subTest(size=size):
                files, c = build({"name": "h", "header": {"HeaderSize": size},
                                  "extra_blocks": [{"id": 1029, "text": "x"}]})
                self.assertEqual(c.header_size, size)
                head = c.chain_head(120) if size >= 128 else None
                # The first block follows the header directly.
                first = c.block(size)
                self.assertEqual(first["id"], 3)
                if head is not None:
                    self.assertEqual(c.block(head)["payload"], b"x")
                if size == 152:
                    # The fields beyond the stored header are not in the file at all.
                    self.assertEqual(struct.unpack_from("<H", files["h.duz"], 152)[0], 3)

    def test_block_header_forms(self):
        guid = "01234567-89ab-cdef-0123-456789abcdef"
        cases = [  # compact, with uuid, header length, uuid position
            (False, False, 16, None), (True, False, 8, None), (True, True, 24, 8), (False, True, 32, 16)]
        for compact, with_uuid, length, at in cases:
            with self.subTest(compact=compact, uuid=with_uuid):
                extra = {"id": 1793, "text": "0123456789", "compact": compact}
                if with_uuid:
                    extra["uuid"] = guid
                files, c = build({"name": "forms", "extra_blocks": [extra]})
                b = c.first(200, 1793)
                self.assertEqual(b["hl"], length)
                raw = c.raw(b["offset"], length + 10)
                bid, flags, rev, size = struct.unpack_from("<HBBi", raw)
                self.assertEqual((bid, size), (1793, 10))
                self.assertEqual(flags, (4 if compact else 0) | (32 if with_uuid else 0))
                self.assertEqual(raw[length:], b"0123456789")
                if at is not None:
                    self.assertEqual(raw[at:at + 16], uuid.UUID(guid).bytes_le)
                if not compact:
                    self.assertEqual(struct.unpack_from("<q", raw, 8)[0], 0, "the chain ends")

    def test_compressed_payload_is_qt_framing_of_zlib(self):
        data = bytes(range(256)) * 7 + b"tail"
        files, c = build({"name": "z", "extra_blocks": [{"id": 1026, "hex": data.hex(), "compress": True}]})
        b = c.first(120, 1026)
        self.assertEqual(b["flags"] & 1, 1)
        self.assertEqual(b["stored"], struct.pack(">I", len(data)) + zlib.compress(data))
        self.assertEqual(b["size"], len(b["stored"]))
        self.assertEqual(zlib.decompress(b["stored"][4:]), data)
        self.assertEqual(b["payload"], data)

    def test_dictionary_example(self):
        files, c = build({"name": "dict", "extra_blocks": [
            {"id": 1028, "dictionary": ["Alpha", "", "Beta"], "language": 1}]})
        p = c.first(120, 1028)["payload"]
        self.assertEqual(struct.unpack_from("<iHH", p, 16), (3, 0, 1))
        self.assertEqual(struct.unpack_from("<4I", p, 32), (0, 5, 5, 9))
        self.assertEqual(p[48:], b"AlphaBeta")
        self.assertEqual(len(p), 32 + 16 + 9)

    def test_segment_keys(self):
        import container
        cases = [(1, "lake.k01"), (15, "lake.k0f"), (255, "lake.kff"), (256, "lake.kx0"),
                 (265, "lake.kx9"), (266, "lake.kxa"), (271, "lake.kxf"), (272, "lake.kx10"),
                 (511, "lake.kxff"), (0, "lake.duz")]
        for n, name in cases:
            self.assertEqual(container.segment_file_name("lake.duz", n), name)
        self.assertEqual(container.segment_file_name("chart", 1), "chart.k01")
        self.assertEqual(container.segment_file_name("a.b/lake.duz", 2), "a.b/lake.k02")
        names = {container.segment_key(n) for n in range(512)}
        self.assertEqual(len(names), 512, "every segment has a key of its own")
        for bad in (-1, 512):
            with self.assertRaises(ValueError):
                container.segment_key(bad)

    def test_blocks_spread_over_segments_and_never_straddle(self):
        # 300 blocks of 300 bytes in 1,024-byte segments: segments beyond 266.
        blocks = [{"id": 1026, "hex": ("%04x" % i) * 142} for i in range(1000)]
        files, c = build({"name": "lake", "segment_size": 1024, "extra_blocks": blocks})
        self.assertEqual(c.seg_size, 1024)
        self.assertIn("lake.kxa", files)
        self.assertIn("lake.kx10", files)
        self.assertEqual(c.seg_count, len(files))
        seen = 0
        for b in c.chain(c.chain_head(120)):
            start, end = b["offset"], b["offset"] + b["hl"] + b["size"]
            self.assertEqual(start // 1024, (end - 1) // 1024, "block at %d straddles" % start)
            self.assertEqual(b["payload"], bytes.fromhex(blocks[seen]["hex"]))
            seen += 1
        self.assertEqual(seen, 1000)
        for name, data in files.items():
            self.assertLessEqual(len(data), 1024, name)
        with self.assertRaises(ValueError):
            build({"name": "big", "segment_size": 1024,
                   "extra_blocks": [{"id": 1026, "hex": "00" * 1024}]})

    def test_too_many_segments_are_refused(self):
        blocks = [{"id": 1026, "hex": "00" * 1000} for _ in range(520)]
        with self.assertRaises(ValueError):
            build({"name": "many", "segment_size": 1024, "extra_blocks": blocks})

    def test_chains_start_in_the_header_and_end_at_zero(self):
        files, c = chart_of("lake")
        kinds = {112: {3, 2048}, 104: {513, 514, 515, 517, 518, 528, 529, 530},
                 120: {1027, 1028, 1030}, 88: {4, 6}}
        for field, ids in kinds.items():
            chain = c.chain(c.chain_head(field))
            self.assertTrue(chain, "chain at %d" % field)
            self.assertTrue({b["id"] for b in chain} <= ids, field)
            self.assertEqual(chain[-1]["next"], 0)

    def test_blocks_read_in_place_are_never_compressed_by_the_chart_wide_form(self):
        files, c = chart_of("short_header")
        ids = {}
        for field in (88, 104, 112):
            for b in c.chain(c.chain_head(field)):
                ids[b["id"]] = b["flags"]
        self.assertEqual({i: f & 1 for i, f in ids.items()}, {6: 0, 3: 0, 513: 0, 514: 0, 515: 1, 517: 1})
        tile = c.block(next(iter(quad_tree(c.first(88, 6)["payload"])[(0, 0, 0)].values())))
        self.assertEqual((tile["flags"], tile["hl"]), (1 | 4 | 32, 24))

    def test_the_same_description_gives_the_same_bytes(self):
        a, _ = chart_of("harbour")
        b, _ = chart_of("harbour")
        self.assertEqual(a, b)
        with tempfile.TemporaryDirectory() as t:
            outs = []
            for k in range(2):
                out = os.path.join(t, str(k))
                subprocess.run([PYTHON, os.path.join(HERE, "duzgen.py"),
                                os.path.join(DESCRIPTIONS, "lake.json"), out], check=True)
                outs.append({n: read(os.path.join(out, n)) for n in sorted(os.listdir(out))})
            self.assertEqual(outs[0], outs[1])
            self.assertEqual(outs[0]["lake.duz"], chart_of("lake")[0]["lake.duz"])


# ---- Features, tiles, index, layers -------------------------------------------------

def texts_of(c):
    return [t.decode("utf-8") for t in dictionary(c.first(112, 3)["payload"])[4]]


class Features(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desc = description("lake")
        cls.files, cls.c = build(cls.desc)
        cls.texts = texts_of(cls.c)

    def test_header_texts_name_dictionary_entries(self):
        c, t = self.c, self.texts
        self.assertEqual(t[c.field(264, "I")], "Lake Torvex")
        self.assertEqual(t[c.field(268, "I")], "Test lake")
        self.assertEqual(t[c.field(152, "I")], "TVX-0001")
        self.assertEqual((c.field(164, "I"), c.field(160, "I")), (1234, 5))
        self.assertEqual(c.field(240, "I"), 0x00010001)

    def test_definitions_records(self):
        defs = feature_definitions(self.c.first(104, 515)["payload"])
        self.assertEqual([self.texts[h["NameIndex"]] for h, _, _ in defs],
                         [d["name"] for d in self.desc["definitions"]])
        buoy_h, buoy_a, buoy_s = defs[3]
        self.assertEqual(buoy_h["HeaderSize"], 72)
        self.assertEqual(buoy_h["AttributesSize"], 8 * 6)
        self.assertEqual([f for _, f, _, _ in buoy_a], [0x0D01, 0x1502, 0x1603, 0x0702, 3, 5])
        self.assertEqual([s for _, _, s, _ in buoy_a], [4, 4, 8, 4, 8, 8])
        self.assertEqual(buoy_s, [(5, 0, 0, self.texts.index("SY(BOYLAT13)"))])
        self.assertEqual(buoy_h["FeatureType"], 20)
        self.assertEqual(buoy_h["Categories"], 1 << 10, "Navaids is the 11th category")
        self.assertEqual(buoy_h["FindNearestCategories"], 1, "Navaids is the first find-nearest category")
        self.assertEqual((buoy_h["MinLevel"], buoy_h["MaxLevel"], buoy_h["FeatureNameIndex"],
                          buoy_h["DataCreditIndex"]), (-1, -1, -1, 0xFFFFFFFF))
        cats = c_payload = self.c.first(104, 517)["payload"]
        self.assertEqual(len(cats) % 4, 0)
        names = [self.texts[i] for i in struct.unpack("<%dI" % (len(c_payload) // 4), c_payload)]
        self.assertEqual(names[10], "Navaids")
        near = self.c.first(104, 518)["payload"]
        self.assertEqual([self.texts[i] for i in struct.unpack("<2I", near)], ["Navaids", "Ports"])

    def test_feature_table_and_values(self):
        defs = feature_definitions(self.c.first(104, 515)["payload"])
        table = self.c.first(104, 513)
        values = self.c.first(104, 514)["payload"]
        self.assertEqual(table["flags"] & 1, 0, "read in place: never compressed")
        self.assertEqual(self.c.first(104, 514)["flags"] & 1, 0)
        self.assertEqual(table["size"] % 8, 0)
        entries = [struct.unpack_from("<II", table["payload"], p) for p in range(0, table["size"], 8)]
        self.assertEqual(len(entries), len(self.desc["features"]))
        buoy_def, buoy_off = entries[3]
        self.assertEqual(buoy_def & 0xFFFFFF, 3)
        vals, pos = [], buoy_off
        for _, flags, size, _ in defs[3][1]:
            v, n = decode_value(flags, values, pos)
            self.assertEqual(n, size)
            vals.append(v)
            pos += n
        self.assertEqual(self.texts[vals[0]], "Green 1")
        self.assertEqual(vals[1], [4, 1, 0, 0])
        self.assertEqual(vals[2], [1, 2, 3] + [0] * 13)
        self.assertEqual(vals[3], 25000, "2.5 m as tenths of a millimetre")
        self.assertEqual(vals[4], 1234567890123)
        self.assertEqual(vals[5], 3.5)
        # The depth area's shallow and deep depths as raw counts.
        d_def, d_off = entries[1]
        self.assertEqual(struct.unpack_from("<ii", values, d_off), (0, 50000))
        # The contour's depth is a single in metres.
        self.assertAlmostEqual(struct.unpack_from("<f", values, entries[2][1])[0], 5.0)

    def test_definition_and_layer_records_shorter_or_longer(self):
        d = description("lake")
        d["definitions"][0]["header_size"] = 80
        d["definitions"][1]["header_size"] = 40
        d["layers"][0]["header_size"] = 40
        d["layers"][1]["header_size"] = 64
        d["layers"][1]["tile_header_size"] = 28
        files, c = build(d)
        p = c.first(104, 515)["payload"]
        self.assertEqual(struct.unpack_from("<H", p, 0)[0], 80)
        self.assertEqual(p[72:80], bytes(8))
        second = 80 + 8
        self.assertEqual(struct.unpack_from("<HH", p, second), (40, 16))
        defs = feature_definitions(p)
        self.assertEqual(len(defs), len(d["definitions"]))
        self.assertEqual(defs[1][0]["FeatureNameIndex"], 0, "not stored: the reader keeps its preset")
        layers = layer_records(c.first(120, 1027)["payload"])
        self.assertEqual([h["HeaderSize"] for h, _ in layers], [40, 64])
        self.assertEqual(layers[0][0]["TileCoverageSize"], 0, "a 40-byte record cannot carry a coverage")
        # The AIDS layer's tiles have 28-byte headers: no feature table of their own.
        qt = quad_tree(c.first(88, 6)["payload"])
        for node, keys in qt.items():
            if 2 in keys:
                t = c.block(keys[2])
                self.assertEqual(t["payload"][0], 28)
                h = vector_tile(t["payload"])["header"]
                self.assertEqual(h["features"], h["soundings"])
                self.assertEqual(h["end"], h["soundings"])


# ---- ENC definitions: categories, attributes left out, long lists, SCAMIN --------------

WRECK_CODE, VALSOU_CODE, WATLEV_CODE, COLOUR_CODE, OBJNAM_CODE = 159, 179, 187, 75, 116


def enc_chart(features, attributes=None, **over):
    """A chart made only of ENC definitions: one wreck class with VALSOU,
    WATLEV, COLOUR (a list) and OBJNAM."""
    attrs = attributes or [
        {"enc": True, "code": VALSOU_CODE, "acronym": "VALSOU", "flags": "Double"},
        {"enc": True, "code": WATLEV_CODE, "acronym": "WATLEV", "flags": "Integer"},
        {"enc": True, "code": COLOUR_CODE, "acronym": "COLOUR", "flags": "ByteList32"},
        {"enc": True, "code": OBJNAM_CODE, "acronym": "OBJNAM", "flags": "String"}]
    d = {"name": "enconly", "levels": [4, 6], "encoding": "U16",
         "definitions": [{"name": "WRECKS", "enc": True, "code": WRECK_CODE, "type": 10, "point": 0,
                          "categories": ["Wrecks"], "attributes": attrs}],
         "layers": [{"id": "ENC", "name": "ENC", "type": "enc", "levels": [4, 6]}],
         "features": [dict({"definition": "WRECKS", "layer": "ENC",
                            "geometry": {"type": "Point", "coordinates": [10.0 + 0.01 * i, 50.0]}}, **f)
                      for i, f in enumerate(features)]}
    d.update(over)
    return build(d)


def enc_values(c):
    """[(definition header, [(acronym code, flags, value)])] of every ENC feature."""
    defs = feature_definitions(c.first(104, 528)["payload"])
    table = c.first(104, 529)["payload"]
    values = c.first(104, 530)["payload"]
    out = []
    for p in range(0, len(table), 8):
        di, off = struct.unpack_from("<II", table, p)
        h, attrs, _ = defs[di & 0xFFFFFF]
        got = []
        for name_index, flags, size, _ in attrs:
            v, n = decode_value(flags, values, off)
            got.append((name_index, flags, v))
            off += n
        out.append((h, got))
    return out


class EncDefinitions(unittest.TestCase):
    def test_a_chart_of_enc_definitions_only_names_its_categories(self):
        files, c = enc_chart([{"values": {"VALSOU": 4.2, "WATLEV": 3, "COLOUR": [2], "OBJNAM": "W"}}])
        self.assertEqual(c.first(104, 515)["payload"], b"", "no plain definitions")
        block = c.first(104, 517)
        self.assertIsNotNone(block, "the category names the ENC definitions' bits refer to")
        texts = texts_of(c)
        p = block["payload"]
        names = [texts[i] for i in struct.unpack("<%dI" % (len(p) // 4), p)]
        h = enc_values(c)[0][0]
        self.assertEqual(names[h["Categories"].bit_length() - 1], "Wrecks")

    def test_an_attribute_left_out_is_left_out_not_stored_as_zero(self):
        files, c = enc_chart([
            {"values": {"VALSOU": 4.2, "WATLEV": 3, "COLOUR": [2], "OBJNAM": "Full"}},
            {"values": {"WATLEV": 2}},
            {"values": {"VALSOU": 0.0, "WATLEV": 5, "COLOUR": [1, 3], "OBJNAM": "Zero"}},
            {"values": {"WATLEV": 4}}])
        got = enc_values(c)
        codes = [[a for a, _, _ in attrs] for _, attrs in got]
        self.assertEqual(codes, [[VALSOU_CODE, WATLEV_CODE, COLOUR_CODE, OBJNAM_CODE], [WATLEV_CODE],
                                 [VALSOU_CODE, WATLEV_CODE, COLOUR_CODE, OBJNAM_CODE], [WATLEV_CODE]])
        self.assertEqual(got[1][1], [(WATLEV_CODE, 0x8002, 2)])
        self.assertEqual(got[2][1][0], (VALSOU_CODE, 0x8005, 0.0), "a depth of 0 m given is kept")
        # The variant is a definition of the same class, made once for both features.
        self.assertEqual([h["SourceId"] for h, _ in got], [WRECK_CODE] * 4)
        self.assertEqual(len(feature_definitions(c.first(104, 528)["payload"])), 2)
        self.assertEqual(got[1][0]["Categories"], got[0][0]["Categories"])
        # An attribute with a default is still written.
        attrs = [{"enc": True, "code": WATLEV_CODE, "acronym": "WATLEV", "flags": "Integer", "default": 3}]
        files, c = enc_chart([{"values": {}}], attributes=attrs)
        self.assertEqual(enc_values(c)[0][1], [(WATLEV_CODE, 0x8002, 3)])

    def test_lists_longer_than_four_values_are_kept_whole(self):
        cases = [  # (values, flags stored, value read back)
            ([1, 2, 3, 4], 0x9502, [1, 2, 3, 4]),
            ([1, 2, 3, 4, 5], 0x9503, [1, 2, 3, 4, 5, 0, 0, 0]),
            ([9, 8, 7, 6, 5, 4, 3, 2], 0x9503, [9, 8, 7, 6, 5, 4, 3, 2]),
            ([1, 2, 3, 4, 5, 6, 7, 8, 9], 0x8001, "1,2,3,4,5,6,7,8,9"),
            ([1, 300, 2, 3, 4], 0x8001, "1,300,2,3,4"),
        ]
        files, c = enc_chart([{"values": {"COLOUR": v}} for v, _, _ in cases])
        got = enc_values(c)
        texts = texts_of(c)
        for (v, flags, want), (_, attrs) in zip(cases, got):
            with self.subTest(values=v):
                (code, fl, value), = attrs
                self.assertEqual((code, fl), (COLOUR_CODE, flags))
                self.assertEqual(texts[value] if fl == 0x8001 else value, want)

    def test_scamin_sets_the_objects_first_level(self):
        lat = 50.0
        files, c = enc_chart([{"values": {}, "scamin": 22000}, {"values": {}},
                              {"values": {}, "scamin": 22000, "render_level": 20}])
        want = duzgen.scamin_level(22000, lat)
        self.assertEqual(want, 15, "1:22,000 at 50° N: 4.1 m a pixel from level 15 on")
        qt = quad_tree(c.first(88, 6)["payload"])
        seen = {}
        for (x, y, l), keys in qt.items():
            for layer, off in keys.items():
                for fid, gi, count, hints, gtype in vector_tile(c.block(off)["payload"])["objects"]:
                    seen.setdefault(fid, set()).add(hints & 0x1F)
        self.assertEqual(seen, {0: {want}, 1: {0}, 2: {20}})

    def test_from_root_a_layer_is_reachable_from_the_root(self):
        # The reader walks the index from the root through nodes holding the
        # layer: a layer cut at levels 4 … 6 needs a tile on every node above.
        for from_root in (False, True):
            files, c = enc_chart([{"values": {}}], from_root=from_root)
            qt = quad_tree(c.first(88, 6)["payload"])
            layer = {k: v[1] for k, v in qt.items() if 1 in v}
            self.assertEqual({k[2] for k in layer}, set(range(0, 7)) if from_root else {4, 5, 6})
            for (x, y, l), off in layer.items():
                t = vector_tile(c.block(off)["payload"])
                self.assertEqual(len(t["objects"]), 0 if l < 4 else 1, (x, y, l))
                self.assertEqual(c.block(off)["id"], 531)
                if from_root and l > 0:
                    self.assertIn((x >> 1, y >> 1, l - 1), layer, "the parent holds the layer")

    def test_scamin_level_at_its_bounds(self):
        # 1:S is shown at level L when a pixel at L's coarse end spans no more
        # than S × 0.32 mm on the ground: 2^L >= 40075016.69 cos(lat) / (192 × 0.00032 × S).
        edge = 40075016.68557849 / (192 * 0.00032 * (1 << 12))  # SCAMIN whose need is 2^12 at the equator
        for scamin, lat, level in [(edge, 0.0, 12), (edge * 1.001, 0.0, 12), (edge * 0.999, 0.0, 13),
                                   (edge * 2, 60.0, 10), (0, 0.0, 0), (1e12, 0.0, 0), (0.01, 0.0, 31)]:
            with self.subTest(scamin=scamin, lat=lat):
                self.assertEqual(duzgen.scamin_level(scamin, lat), level)


class Tiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desc = description("lake")
        cls.files, cls.c = build(cls.desc)

    def tiles(self, c=None):
        c = c or self.c
        root = c.first(88, 6)
        self.assertIsNotNone(root)
        return quad_tree(root["payload"])

    def test_quad_tree_names_every_tile_block_of_every_level(self):
        qt = self.tiles()
        import tiles as T
        # The land area (base layer, levels 0 … 3) lies in exactly the tiles its box meets.
        rx0, ry1 = T.root_of_degrees(10.0, 50.0)
        rx1, ry0 = T.root_of_degrees(11.0, 50.5)
        for level in range(0, 4):
            n = 1 << level
            want = {(x, y) for x in range(int(rx0 * n), int(rx1 * n) + 1)
                    for y in range(int(ry0 * n), int(ry1 * n) + 1)}
            got = {(x, y) for (x, y, l), keys in qt.items() if l == level and 0 in keys}
            self.assertEqual(got, want, level)
        self.assertEqual({l for (_, _, l), k in qt.items() if 1 in k}, {1, 2, 3})
        self.assertEqual({l for (_, _, l), k in qt.items() if 2 in k}, {2, 3})
        for keys in qt.values():
            for layer, off in keys.items():
                self.assertEqual(self.c.block(off)["id"], 516)

    def test_tile_index_names_the_same_tiles(self):
        d = description("lake")
        d["index"] = "tileindex"
        files, c = build(d)
        self.assertIsNone(c.first(88, 6))
        root = c.chain(c.chain_head(88))
        self.assertEqual([b["id"] for b in root], [4])
        ti = tile_index(c, root[0]["offset"])
        qt = self.tiles()
        self.assertEqual({k: set(v) for k, v in ti.items()}, {k: set(v) for k, v in qt.items()})
        for node, ptrs in ti.items():
            for layer, off in ptrs.items():
                self.assertEqual(c.block(off)["payload"], self.c.block(qt[node][layer])["payload"])

    def test_tile_index_leaves_of_another_block_id(self):
        files, c = chart_of("harbour")
        root = c.chain(c.chain_head(88))[0]
        ti = tile_index(c, root["offset"])
        # Every node is reachable and the leaves are blocks 5 holding pointers only.
        self.assertTrue(any(c.block(o)["id"] in (516, 531) for p in ti.values() for o in p.values()))
        self.assertGreaterEqual(max(l for _, _, l in ti), 4)

    def test_objects_decode_to_their_positions(self):
        import tiles as T
        qt = self.tiles()
        # The buoy (AIDS, layer 2, U8 encoding, tile-carried features) at each of its levels.
        bx, by = T.root_of_degrees(10.4, 49.8)
        for (x, y, l), keys in qt.items():
            if 2 not in keys:
                continue
            t = vector_tile(self.c.block(keys[2])["payload"])
            self.assertEqual(t["header"]["enc"], 0)
            (fid, gi, count, hints, gtype), = t["objects"]
            self.assertEqual((fid, count, gtype), (3, 1, 1))
            u, v = t["vertices"][gi]
            n = 1 << l
            self.assertAlmostEqual(u, (bx * n - x) * 256.0, delta=256.0 / 255.0)
            self.assertAlmostEqual(v, (by * n - y) * 256.0, delta=256.0 / 255.0)
            # One feature record per object: the definition and its values.
            self.assertEqual(len(t["features"]), 1)
            self.assertEqual(t["features"][0][0] & 0xFFFFFF, 3)
            self.assertEqual(t["hints"], [(3, gi)])
            table = self.c.first(104, 513)["payload"]
            values = self.c.first(104, 514)["payload"]
            off = struct.unpack_from("<II", table, 24)[1]
            self.assertEqual(t["values"], values[off:off + len(t["values"])])

    def test_areas_lines_and_soundings_at_level_three(self):
        qt = self.tiles()
        for (x, y, l), keys in qt.items():
            if l != 3 or 1 not in keys:
                continue
            t = vector_tile(self.c.block(keys[1])["payload"])
            h = t["header"]
            self.assertEqual((h["enc"], h["bits"]), (5, 2))
            kinds = sorted(o[4] for o in t["objects"])
            self.assertIn(3, kinds)
            for fid, gi, count, hints, gtype in t["objects"]:
                if gtype == 3:
                    for ring_count, ci in t["rings"][gi:gi + count]:
                        pts = [p for c in t["chains"][ci:ci + ring_count] for p in
                               t["vertices"][c[5]:c[5] + c[1]]]
                        self.assertEqual(pts[0], pts[-1], "a ring closes")
                        for u, v in pts:
                            self.assertTrue(-0.01 <= u <= 256.01 and -0.01 <= v <= 256.01)
                if gtype == 2:
                    self.assertEqual(t["chains"][gi][0], "padding")
                    self.assertEqual(t["chains"][gi][1:2] + t["chains"][gi][5:], (0.5, 0.25))
                    self.assertEqual(t["chains"][gi + 1][0], "pointer")
                if gtype == 4:
                    depths = sorted(d for _, d in t["soundings"][gi:gi + count])
                    self.assertTrue(set(depths) <= {32000, 41000, 75000})
        all_depths = set()
        for (x, y, l), keys in qt.items():
            if l == 3 and 1 in keys:
                t = vector_tile(self.c.block(keys[1])["payload"])
                all_depths |= {d for _, d in t["soundings"]}
        self.assertEqual(all_depths, {32000, 41000, 75000})

    def test_area_chains_along_the_tile_border_are_masked(self):
        # An island across the prime meridian and the equator: cut by the
        # borders of every level's tiles.
        d = {"name": "cut", "levels": [1, 3], "definitions": [{"name": "Land", "type": 100, "area": 0}],
             "features": [{"definition": "Land", "geometry": {"type": "Polygon", "coordinates": [
                 [[-5.0, -4.0], [6.0, -5.0], [4.0, 5.0], [-6.0, 3.0], [-5.0, -4.0]]]}}]}
        files, c = build(d)
        qt = self.tiles(c)
        masked = unmasked = 0
        for (x, y, l), keys in qt.items():
            if 0 not in keys:
                continue
            t = vector_tile(c.block(keys[0])["payload"])
            for fid, gi, count, hints, gtype in t["objects"]:
                if gtype != 3:
                    continue
                for rc, ci in t["rings"][gi:gi + count]:
                    for ch in t["chains"][ci:ci + rc]:
                        pts = t["vertices"][ch[5]:ch[5] + ch[1]]
                        on_border = [min(abs(u), abs(u - 256), abs(v), abs(v - 256)) < 0.01 for u, v in pts]
                        if ch[3] & 1:
                            masked += 1
                            self.assertTrue(all(on_border), "a masked chain runs along the border")
                        else:
                            unmasked += 1
                            self.assertFalse(all(on_border), "an outline chain leaves the border")
        self.assertGreater(masked, 0)
        self.assertGreater(unmasked, 0)

    def test_every_vertex_encoding_keeps_positions(self):
        import tiles as T
        for enc, bits, tol in (("U8", 0, 256 / 255.0), ("U16", 0, 0.01), ("U16", 4, 0.05),
                               ("U32", 0, 1e-6), ("U32", 9, 1e-3), ("Delta8", 0, 256 / 255.0),
                               ("Delta16", 3, 0.02), ("Delta32", 0, 1e-6), ("Delta32", 7, 1e-4)):
            with self.subTest(encoding=enc, bits=bits):
                d = description("lake")
                d["layers"][0].update(encoding=enc, insignificant=bits)
                files, c = build(d)
                qt = self.tiles(c)
                px, py = T.root_of_degrees(10.5, 49.8)  # the contour's middle vertex
                found = 0
                for (x, y, l), keys in qt.items():
                    if 1 not in keys:
                        continue
                    t = vector_tile(c.block(keys[1])["payload"])
                    n = 1 << l
                    u0, v0 = (px * n - x) * 256.0, (py * n - y) * 256.0
                    if not (0 < u0 < 256 and 0 < v0 < 256):
                        continue
                    for fid, gi, count, hints, gtype in t["objects"]:
                        if gtype != 2:
                            continue
                        ptr = t["chains"][gi + 1]
                        pts = t["vertices"][ptr[5]:ptr[5] + ptr[1]]
                        best = min(abs(u - u0) + abs(v - v0) for u, v in pts)
                        self.assertLess(best, 2 * tol + 1e-9)
                        found += 1
                    # Soundings are never delta-coded: they keep the width.
                    size = {"U8": 6, "Delta8": 6, "U16": 8, "Delta16": 8}.get(enc, 12)
                    self.assertEqual((t["header"]["features"] - t["header"]["soundings"]) % size, 0)
                self.assertEqual(found, 3)

    def test_insignificant_bits_are_stored_as_zeros(self):
        import tiles as T
        import records as R
        self.assertEqual(T.quantise(256.0, R.U16, 4), 0xFFF0)
        self.assertAlmostEqual(T.decode_value(0xFFF0, R.U16, 4, 0), 256.0)
        self.assertAlmostEqual(T.decode_value(0xFFF0, R.U16, 4, 1), 0xFFF0 * 256.0 / 65535.0)
        self.assertEqual(T.quantise(256.0, R.U8, 4), 255, "8-bit encodings keep every bit")
        self.assertEqual(T.pack_vertices([(200, 0), (44, 0)], R.DELTA8), bytes([0xC8, 0, 0x64, 0]))


    def test_png_and_jpeg_tiles(self):
        import io
        from PIL import Image
        files, c = chart_of("raster")
        qt = self.tiles(c)
        layers = layer_records(c.first(120, 1027)["payload"])
        self.assertEqual([h["LayerType"] for h, _ in layers], [2, 2])
        kinds = {1: (257, b"\xff\xd8", "JPEG", 64), 2: (256, b"\x89PNG\r\n\x1a\n", "PNG", 0)}
        seen = set()
        for (x, y, l), keys in qt.items():
            for layer, off in keys.items():
                if layer == 0:
                    continue
                bid, magic, fmt, flags = kinds[layer]
                b = c.block(off)
                self.assertEqual((b["id"], b["flags"] & 64), (bid, flags))
                self.assertTrue(b["payload"].startswith(magic))
                img = Image.open(io.BytesIO(b["payload"]))
                self.assertEqual((img.format, img.size), (fmt, (256, 256)))
                seen.add((layer, l))
        self.assertEqual(seen, {(1, 1), (1, 2), (2, 2)})


class Layers(unittest.TestCase):
    def test_layer_records_and_coverage(self):
        files, c = chart_of("lake")
        lt = [t.decode() for t in dictionary(c.first(120, 1028)["payload"])[4]]
        layers = layer_records(c.first(120, 1027)["payload"])
        self.assertEqual([lt[h["LayerIdIndex"]] for h, _ in layers], ["DEPTH", "AIDS"])
        self.assertEqual([lt[h["NameIndex"]] for h, _ in layers], ["Depth", "Aids"])
        self.assertEqual([h["LayerType"] for h, _ in layers], [1, 1])
        self.assertEqual([(h["ZoomRangeMin"], h["ZoomRangeMax"]) for h, _ in layers], [(1, 3), (2, 3)])
        qt = quad_tree(c.first(88, 6)["payload"])
        for number, (h, cov) in enumerate(layers, start=1):
            w, hh, depth, cells = cov
            self.assertEqual((w, hh, depth), (8, 8, 3))
            self.assertEqual(cells, {(x, y) for (x, y, l), k in qt.items() if l == 3 and number in k})
        zo = c.first(120, 1030)["payload"]
        self.assertEqual(struct.unpack_from("<4H", zo), (8, 16, 1, 0))
        name, desc, z, zid = struct.unpack_from("<IIfi", zo, 8)
        self.assertEqual((lt[name], lt[desc], z, zid), ("Default", "Drawing order", 1.0, 1))

    def test_zorder_block_with_longer_header_and_entries(self):
        d = description("lake")
        d["zorders"].append({"name": "Night", "zorder": 2.5, "id": 7})
        d.update(zorder_header_size=12, zorder_entry_size=20)
        files, c = build(d)
        lt = [t.decode() for t in dictionary(c.first(120, 1028)["payload"])[4]]
        zo = c.first(120, 1030)["payload"]
        self.assertEqual(struct.unpack_from("<4H", zo), (12, 20, 2, 0))
        self.assertEqual(len(zo), 12 + 2 * 20)
        name, _, z, zid = struct.unpack_from("<IIfi", zo, 12 + 20)
        self.assertEqual((lt[name], z, zid), ("Night", 2.5, 7))
        self.assertEqual(zo[12 + 16:12 + 20], bytes(4))

    def test_coverage_node_stream(self):
        import records as R
        self.assertEqual(R.coverage_nodes({(3, 2)}, 2), bytes([8, 2, 0]))
        self.assertEqual(R.coverage_nodes({(0, 0), (1, 0), (0, 1), (1, 1)}, 1), bytes([0]))
        self.assertEqual(R.coverage_nodes(set(), 3), b"")
        m = R.coverage_map({(3, 2), (0, 0)}, 2)
        w, h, d, cells, end = coverage(m, 0)
        self.assertEqual((w, h, d, cells, end), (4, 4, 2, {(3, 2), (0, 0)}, len(m)))


class Presentation(unittest.TestCase):
    def test_themes_colour_tables_and_definitions(self):
        d = description("lake")
        d["presentation"]["definition_sizes"] = {"lines": 44, "areas": 8}
        files, c = build(d)
        texts = texts_of(c)
        chain = c.chain(c.chain_head(96))
        tables = {}
        for b in chain:
            if b["id"] == 768:
                p = b["payload"]
                self.assertEqual(len(p), 4 + 4 * 6)
                theme = texts[struct.unpack_from("<i", p, 0)[0]]
                tables[theme] = [struct.unpack_from("<I", p, 4 + 4 * i)[0] for i in range(6)]
        self.assertEqual(sorted(tables), ["Day", "Night"])
        names = [t.decode() for t in dictionary(c.first(96, 778)["payload"])[4]]
        self.assertEqual(names, ["NODTA", "LANDA", "DEPVS", "DEPDW", "CSTLN", "CHBLK"])
        self.assertEqual(tables["Day"][names.index("LANDA")], 0xFFC9B97A)
        self.assertEqual(tables["Night"][names.index("CHBLK")], 0x803C3C3C)
        self.assertEqual(tables["Day"][0], 0xFF000000, "a colour a theme does not give is black")
        pts = c.first(96, 771)["payload"]
        self.assertEqual(struct.unpack_from("<ii", pts, 0), (8, 20))
        self.assertEqual(struct.unpack_from("<iiiii", pts, 8)[:3], (-1, 0, 1))
        self.assertEqual(texts[struct.unpack_from("<i", pts, 20)[0]], "Buoy")
        lines = c.first(96, 772)["payload"]
        self.assertEqual(struct.unpack_from("<ii", lines, 0), (8, 44))
        self.assertEqual(len(lines), 8 + 44)
        rec = struct.unpack_from("<iiiiiHHHBBiII", lines, 8)
        self.assertEqual(rec[1:6], (names.index("CSTLN"), 2, names.index("CHBLK"), 0, 0xFFFF))
        self.assertEqual(texts[rec[10]], "Contour")
        self.assertEqual(lines[48:52], bytes(4))
        areas = c.first(96, 773)["payload"]
        self.assertEqual(struct.unpack_from("<ii", areas, 0), (8, 8))
        self.assertEqual(len(areas), 8 + 2 * 8)
        self.assertEqual(struct.unpack_from("<ii", areas, 16), (-1, names.index("DEPVS")))


    def test_colour_names_are_read_in_place_never_compressed(self):
        d = description("lake")
        d["block_form"] = {"compress": True}
        files, c = build(d)
        block = c.first(96, 778)
        self.assertEqual(block["flags"] & 1, 0)
        self.assertEqual(dictionary(block["stored"])[4][:2], [b"NODTA", b"LANDA"])
        self.assertEqual(c.first(96, 768)["flags"] & 1, 1, "the colour tables still are")

    def test_enc_svg_blocks_and_mariner_settings(self):
        d = {"name": "encsvg", "presentation": {
            "enc_svg": [
                {"kind": "symbols", "palette": 2, "records": [
                    {"name": "BOYCAR01", "svg": "<svg id='b'/>", "flags": 7, "scale": 1.5,
                     "pivot": [-7, 3], "box": [-10, -20, 30, 40], "spacing": [5, 900]},
                    {"name": 4000000000, "svg": 12}]},
                {"kind": "lines", "palette": 3, "header_size": 12, "tail": 10, "records": [
                    {"name": "LINE01"}]},
                {"kind": "patterns", "palette": 1, "header_size": 4, "records": []}],
            "mariner": {"data_size": 12, "flags": 0x01020304, "safety_depth": 12.5,
                        "deep_contour": 99.0}}}
        files, c = build(d)
        texts = texts_of(c)
        blocks = {b["id"]: b["payload"] for b in c.chain(c.chain_head(96))}
        sym = blocks[785]
        self.assertEqual(len(sym), 8 + 2 * 32)
        self.assertEqual(struct.unpack_from("<iBBH", sym, 0), (8, 2, 0, 0))
        rec = struct.unpack_from("<IIIf8h", sym, 8)
        self.assertEqual(texts[rec[0]], "BOYCAR01")
        self.assertEqual(texts[rec[1]], "<svg id='b'/>")
        self.assertEqual(rec[2:], (7, 1.5, -7, 3, -10, -20, 30, 40, 5, 900))
        self.assertEqual(struct.unpack_from("<IIIf8h", sym, 40),
                         (4000000000, 12, 0, 1.0, 0, 0, 0, 0, 0, 0, 0, 0))
        lines = blocks[786]
        self.assertEqual(len(lines), 12 + 32 + 10)
        self.assertEqual(struct.unpack_from("<iB", lines, 0), (12, 3))
        self.assertEqual(lines[8:12], bytes(4), "the longer header is padded")
        self.assertEqual(texts[struct.unpack_from("<I", lines, 12)[0]], "LINE01")
        self.assertEqual(lines[44:], bytes(range(0xA5, 0xAF)))
        self.assertEqual(blocks[787], struct.pack("<i", 4), "a 4-byte header holds HeaderSize only")
        self.assertEqual(blocks[792], struct.pack("<HHIf", 12, 0, 0x01020304, 12.5))

    def test_mariner_record_sizes(self):
        import presentation as P
        floats = tuple(float(i) for i in range(1, 8))
        whole = P.mariner_payload(36, 5, 6, floats)
        self.assertEqual(struct.unpack("<HHI7f", whole), (36, 6, 5) + floats)
        longer = P.mariner_payload(40, 5, 0, floats)
        self.assertEqual((len(longer), longer[36:]), (40, bytes([0xEE]) * 4))
        self.assertEqual(P.mariner_payload(1), struct.pack("<H", 1), "the size field is always stored")
        self.assertEqual(P.mariner_payload(36, length=20), whole[:2] + bytes(2) + bytes(16))
        self.assertEqual(P.enc_svg_payload(9, [], header_size=0), b"")

    def test_icon_tables(self):
        import io
        import uuid as uuidlib
        from PIL import Image
        import presentation as P
        guid = "0badc0de-1234-4567-89ab-cdef01234567"
        d = {"name": "icons", "presentation": {"icon_tables": [
            {"theme": "Day", "uuid": guid,
             "icons": [{"size": [3, 2], "delta": [-1.5, -2.0]}, {"empty": True}, {"size": [2, 4]},
                       {"cell": [40, 50, 6, 7, 0.25, 0.5]}]},
            {"theme": None, "atlas": "none", "icons": [{"size": [1, 1]}], "count": 5},
            {"theme": 77, "atlas": "garbage", "icons": [], "cut": 3}]}}
        files, c = build(d)
        texts = texts_of(c)
        tables = [b for b in c.chain(c.chain_head(96)) if b["id"] == 769]
        self.assertEqual(len(tables), 3)
        day = tables[0]
        self.assertEqual(uuidlib.UUID(bytes_le=day["uuid"]), uuidlib.UUID(guid))
        self.assertIsNone(tables[1]["uuid"], "no uuid unless asked for")
        theme, count = struct.unpack_from("<Ii", day["payload"], 0)
        self.assertEqual((texts[theme], count), ("Day", 4))
        cells = [struct.unpack_from("<iiiiff", day["payload"], 8 + 24 * i) for i in range(4)]
        self.assertEqual(cells, [(1, 1, 3, 2, -1.5, -2.0), (0, 0, 0, 0, 0.0, 0.0), (5, 1, 2, 4, 0.0, 0.0),
                                 (40, 50, 6, 7, 0.25, 0.5)])
        atlas = Image.open(io.BytesIO(day["payload"][8 + 24 * 4:]))
        self.assertEqual((atlas.format, atlas.mode, atlas.size), ("PNG", "RGBA", (8, 6)))
        for i in (0, 2):
            x, y, w, h = cells[i][:4]
            for yy in range(h):
                for xx in range(w):
                    self.assertEqual(atlas.getpixel((x + xx, y + yy)), P.icon_pixel(i, xx, yy))
        self.assertEqual(atlas.getpixel((0, 0)), (9, 8, 7, 30))
        self.assertEqual(tables[1]["payload"], struct.pack("<Ii", 0xFFFFFFFF, 5) + struct.pack("<iiiiff", 1, 1, 1, 1, 0, 0))
        garbage = tables[2]["payload"]
        self.assertEqual(struct.unpack_from("<Ii", garbage, 0), (77, 0))
        self.assertEqual(garbage[8:], (b"\x00not an image\xff" * 3)[:-3])

    def test_texture_map_payload_and_jpeg_atlas(self):
        import io
        from PIL import Image
        import presentation as P
        self.assertEqual(P.texture_map_payload(-1, [], b"AB", count=-2), struct.pack("<Ii", 0xFFFFFFFF, -2) + b"AB")
        cells, jpeg = P.icon_atlas([{"size": [4, 4]}], "jpeg")
        self.assertEqual(cells, [(1, 1, 4, 4, 0.0, 0.0)])
        self.assertEqual(Image.open(io.BytesIO(jpeg)).format, "JPEG")


    def test_theme_blocks_and_shared_tables(self):
        d = {"name": "themeblocks", "presentation": {
            "colours": ["NODTA", "LANDA", "DEPDW"],
            "themes": {"Day": {"LANDA": [1, 2, 3]}, "Night": {}, "": {}},
            "icon_tables": [{"theme": "Night", "icons": [{"size": [2, 2]}]},
                            {"theme": "Day", "icons": [{"size": [3, 2]}]}],
            "texts": {"Day": [{"font": 3, "colour": "LANDA", "outline": "DEPDW", "outline_thickness": 1,
                               "horizontal_offset": -2, "pyrel_size": 300, "style": 129}],
                      "Night": [{}, {"font": 29}]},
            "lines": [{"colour": "LANDA"}],
            "line_patterns": [[4.0, 2.0], [1.0, 1.0, 3.0]],
            "vector_options": {"background": "DEPDW", "sounding_radius": 3, "query_theme": "Night",
                               "sounding_text": 0, "default_text": 1},
            "vector_symbols": [{"theme": "Day", "kind": "line", "records": [{"name": "NAVARE51", "svg": "s1"}]},
                               {"theme": "", "kind": 7, "records": []}],
            "enc_dictionaries": {"svg": ["a"], "attribute_acronyms": ["COLOUR", "CATLIT"]},
            "attribute_enums": [{"name": "COLOUR", "description": "Colour", "values": ["white", "black"]},
                                {"name": "EMPTY"}]}}
        files, c = build(d)
        texts = texts_of(c)
        chain = c.chain(c.chain_head(96))
        ids = [b["id"] for b in chain]
        # A theme's blocks follow one another: colour table, icon tables, text styles.
        self.assertEqual(ids[:7], [768, 769, 776, 768, 769, 776, 768])
        theme_of = lambda b, at: struct.unpack_from("<i", b["payload"], at)[0]
        self.assertEqual([texts[theme_of(b, 0)] for b in chain[:2]], ["Day", "Day"])
        self.assertEqual(texts[theme_of(chain[2], 4)], "Day")
        self.assertEqual(texts[theme_of(chain[4], 0)], "Night")
        self.assertEqual(theme_of(chain[6], 0), -1, "the theme \"\" is the unnamed one")
        day_texts = chain[2]["payload"]
        self.assertEqual(struct.unpack_from("<iIi", day_texts, 0)[::2], (12, 28))
        self.assertEqual(len(day_texts), 12 + 28)
        self.assertEqual(struct.unpack_from("<ihhhhBBBBBBBBbbbbhbB", day_texts, 12),
                         (3, 1, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, -2, 0, 0, 0, 300, 0, 129))
        self.assertEqual(len(chain[5]["payload"]), 12 + 2 * 28)
        blocks = {}
        for b in chain:
            blocks.setdefault(b["id"], []).append(b["payload"])
        self.assertEqual(ids.index(777), ids.index(772) + 1, "the dash patterns follow the line definitions")
        self.assertEqual(blocks[777][0], struct.pack("<BBBBi2f", 8, 1, 0, 0, 8, 4.0, 2.0)
                         + struct.pack("<BBBBi3f", 8, 1, 0, 0, 12, 1.0, 1.0, 3.0))
        night = texts.index("Night")
        self.assertEqual(blocks[774][0], struct.pack("<ii", 8, 20) + struct.pack("<iiIii", 2, 3, night, 0, 1))
        line, other = blocks[779]
        self.assertEqual(struct.unpack_from("<iIBBh", line, 0), (12, texts.index("Day"), 8, 2, 0))
        self.assertEqual(struct.unpack_from("<II", line, 12), (texts.index("NAVARE51"), texts.index("s1")))
        self.assertEqual(other, struct.pack("<iIBBh", 12, 0xFFFFFFFF, 8, 7, 0))
        self.assertEqual([t.decode() for t in dictionary(blocks[784][0])[4]], ["a"])
        self.assertEqual(dictionary(blocks[791][0])[3], 0xFFFF)
        self.assertEqual([t.decode() for t in dictionary(blocks[791][0])[4]], ["COLOUR", "CATLIT"])
        enums = blocks[800][0]
        self.assertEqual(struct.unpack_from("<3i", enums, 0), (12, 16, 2))
        self.assertEqual(struct.unpack_from("<IIii", enums, 12),
                         (texts.index("COLOUR"), texts.index("Colour"), 2, 12 + 32))
        self.assertEqual(struct.unpack_from("<IIii", enums, 28), (texts.index("EMPTY"), 0xFFFFFFFF, 0, -1))
        self.assertEqual(struct.unpack_from("<2I", enums, 44), (texts.index("white"), texts.index("black")))
        self.assertEqual(len(enums), 52)

    def test_shared_table_payloads_cut_and_padded(self):
        import presentation as P
        self.assertEqual(P.vector_options_payload(size=12), struct.pack("<ii", 8, 12) + struct.pack("<iiI", -1, 0, 0xFFFFFFFF))
        self.assertEqual(len(P.vector_options_payload(size=24)), 8 + 24)
        self.assertEqual(P.text_definitions_payload(5, [P.text_definition_record(font=1)], header_size=8, size=4),
                         struct.pack("<iI", 8, 5) + struct.pack("<i", 1))
        self.assertEqual(P.vector_symbol_payload(-1, 1, [(1, 2)], record_size=12),
                         struct.pack("<iIBBh", 12, 0xFFFFFFFF, 12, 1, 0) + struct.pack("<II", 1, 2) + bytes(4))


    def test_contour_intervals_and_theme_alias_blocks(self):
        d = {"name": "contours", "presentation": {
            "theme_aliases": [7, 0xFFFFFFFF],
            "contour_intervals": [
                {"units": "feet", "min_level": 6, "max_level": 9, "shallow": 2.0,
                 "intervals": [[0.0, 10.0, 2.0], [10.0, 50.5, 5.0]]},
                {"units": "fathoms", "intervals": []},
                {"intervals": [[1.25, 2.0, 0.0001]]}]}}
        files, c = build(d)
        blocks = {b["id"]: b["payload"] for b in c.chain(c.chain_head(96))}
        self.assertEqual(blocks[780], struct.pack("<II", 7, 0xFFFFFFFF))
        p = blocks[781]
        # The collection header names its own size, a set header's and an interval's.
        self.assertEqual(struct.unpack_from("<4i", p, 0), (16, 20, 12, 3))
        pos, sets = 16, []
        for _ in range(3):
            units, pad, lo, hi, shallow, count = struct.unpack_from("<B3siiii", p, pos)
            self.assertEqual(pad, bytes(3))
            pos += 20
            intervals = [struct.unpack_from("<3i", p, pos + 12 * k) for k in range(count)]
            pos += 12 * count
            sets.append((units, lo, hi, shallow, intervals))
        self.assertEqual(pos, len(p), "nothing follows the last set")
        invalid = -2147483648
        self.assertEqual(sets, [
            (0, 6, 9, 20000, [(0, 100000, 20000), (100000, 505000, 50000)]),
            (2, -1, -1, invalid, []),
            (1, -1, -1, invalid, [(12500, 20000, 1)])])

    def test_contour_interval_records_stored_shorter_or_longer(self):
        import presentation as P
        sets = [{"min_level": 3, "max_level": 4, "shallow": 1.0, "intervals": [[0.0, 1.0, 0.5]]}]
        p = P.contour_intervals_payload(sets, header_size=20, set_header_size=16, interval_size=16)
        self.assertEqual(struct.unpack_from("<4i", p, 0), (20, 16, 16, 1))
        self.assertEqual(p[16:20], bytes(4), "the longer header is padded")
        self.assertEqual(struct.unpack_from("<B3xiii", p, 20), (1, 3, 4, 10000), "the set header loses its count")
        self.assertEqual(struct.unpack_from("<3i", p, 36), (0, 10000, 5000))
        self.assertEqual(p[48:], bytes(4))
        self.assertEqual(len(p), 20 + 16 + 16)


# ---- Damaged variants -------------------------------------------------------------------

class Damaged(unittest.TestCase):
    def check(self, name, variant, fault):
        d = description(name)
        good_files, good = build(d)
        files, c = build(description(name), variant)
        self.assertNotEqual(files, good_files, variant)
        fault(self, files, c, good)

    def test_each_variant_spoils_what_it_names(self):
        def header_fault(pred):
            return lambda t, f, c, g: t.assertTrue(pred(c))

        def raises(exc, probe):
            def f(t, files, c, good):
                with t.assertRaises(exc):
                    probe(c, good)
            return f

        def table_entry(c):
            return struct.unpack_from("<II", c.first(104, 513)["payload"], 0)

        cases = [
            ("lake", "bad_magic", header_fault(lambda c: c.magic != b"enirvoT\0")),
            ("lake", "short_file", lambda t, f, c, g: t.assertLess(len(f["lake.duz"]), 72)),
            ("lake", "old_version", header_fault(lambda c: c.field(56, "q") == 4)),
            ("lake", "new_minimum_version", header_fault(lambda c: c.field(64, "q") == 13)),
            ("lake", "truncated_payload", raises(EOFError, lambda c, g: _reads_all_blocks(c))),
            ("lake", "truncated_header", raises((EOFError, struct.error), lambda c, g: _reads_all_blocks(c))),
            ("lake", "chain_loop", raises(AssertionError, lambda c, g: c.chain(c.chain_head(112)))),
            ("lake", "offset_past_end", raises(EOFError, lambda c, g: c.chain(c.chain_head(104)))),
            ("lake", "next_past_end", raises(EOFError, lambda c, g: c.chain(c.chain_head(112)))),
            ("lake", "negative_data_size", lambda t, f, c, g: t.assertEqual(
                struct.unpack_from("<i", f["lake.duz"], c.chain_head(112) + 4)[0], -1)),
            ("lake", "feature_table_compressed", lambda t, f, c, g: t.assertEqual(c.first(104, 513)["flags"] & 1, 1)),
            ("lake", "feature_table_ragged", lambda t, f, c, g: t.assertNotEqual(
                struct.unpack_from("<i", c.raw(_offset_of(c, 104, 513) + 4, 4))[0] % 8, 0)),
            ("lake", "definition_index_past_table", lambda t, f, c, g: t.assertGreaterEqual(
                table_entry(c)[0] & 0xFFFFFF, len(feature_definitions(c.first(104, 515)["payload"])))),
            ("lake", "value_offset_past_table", lambda t, f, c, g: t.assertGreater(
                table_entry(c)[1], len(c.first(104, 514)["payload"]))),
            ("lake", "dictionary_count_too_large", raises(struct.error, lambda c, g: dictionary(c.first(112, 3)["payload"]))),
            ("lake", "dictionary_offsets_past_text", raises(AssertionError, lambda c, g: dictionary(c.first(112, 3)["payload"]))),
            ("lake", "quad_child_past_block", raises(struct.error, lambda c, g: quad_tree(c.first(88, 6)["payload"]))),
            ("lake", "tile_offsets_past_payload", lambda t, f, c, g: t.assertTrue(_tile_past_payload(c))),
            ("lake", "tile_object_count_too_large", lambda t, f, c, g: t.assertTrue(_object_count_too_large(c))),
            ("lake", "attributes_size_not_multiple", raises(AssertionError, lambda c, g: feature_definitions(c.first(104, 515)["payload"]))),
            ("lake", "zorder_count_too_large", lambda t, f, c, g: t.assertGreater(
                8 + 16 * struct.unpack_from("<H", c.first(120, 1030)["payload"], 4)[0], len(c.first(120, 1030)["payload"]))),
            ("lake", "coverage_past_record", raises(IndexError, lambda c, g: layer_records(c.first(120, 1027)["payload"]))),
            ("harbour", "tile_pointer_cut", raises(AssertionError, lambda c, g: tile_index(c, c.chain_head(88)))),
            ("harbour", "missing_segment", raises(KeyError, lambda c, g: _reads_all_blocks(c))),
            ("harbour", "bad_compression", raises(zlib.error, lambda c, g: _reads_all_blocks(c))),
        ]
        import damage
        self.assertEqual(sorted(v for _, v, _ in cases), damage.VARIANTS, "every variant is tested")
        for name, variant, fault in cases:
            with self.subTest(variant=variant):
                self.check(name, variant, fault)
                # The undamaged chart passes the same probe.
                files, c = build(description(name))
                _reads_all_blocks(c)

    def test_fixtures_and_seeds_of_every_description(self):
        import fixtures
        names = sorted(os.path.splitext(n)[0] for n in os.listdir(DESCRIPTIONS) if n.endswith(".json"))
        with tempfile.TemporaryDirectory() as t:
            fixtures.write_fixtures(DESCRIPTIONS, os.path.join(t, "duz"))
            made = os.listdir(os.path.join(t, "duz"))
            for n in names:
                self.assertIn(n, made)
                self.assertTrue(os.path.isfile(os.path.join(t, "duz", n, n + ".duz")))
                self.assertGreater(len([m for m in made if m.startswith(n + "@")]), 10, n)
            self.assertIn("lake@chain_loop", made)
            self.assertTrue(os.path.isfile(os.path.join(t, "duz", "lake", "duz.ini")))
            fixtures.write_seeds(DESCRIPTIONS, os.path.join(t, "seeds"))
            seeds = os.listdir(os.path.join(t, "seeds"))
            self.assertIn("tiny.duz", seeds)
            self.assertIn("tiny@chain_loop.duz", seeds)
            self.assertNotIn("harbour.duz", seeds, "a chart of several segments is no seed")
            for s in seeds:
                self.assertLessEqual(os.path.getsize(os.path.join(t, "seeds", s)), 8192, s)

    def test_unknown_variant_is_refused(self):
        with self.assertRaises(ValueError):
            build(description("lake"), "no_such_damage")


def _offset_of(c, field, bid):
    return c.first(field, bid)["offset"]


def _reads_all_blocks(c):
    """Every chain and every tile and index block, read whole."""
    for field in (88, 96, 104, 112, 120, 200, 216):
        for b in c.chain(c.chain_head(field)):
            if b["id"] == 6:
                for keys in quad_tree(b["payload"]).values():
                    for off in keys.values():
                        c.block(off)
            if b["id"] == 4:
                for ptrs in tile_index(c, b["offset"]).values():
                    for off in ptrs.values():
                        c.block(off)


def _tiles_of(c):
    qt = quad_tree(c.first(88, 6)["payload"])
    return [c.block(o)["payload"] for keys in qt.values() for o in keys.values()]


def _tile_past_payload(c):
    for p in _tiles_of(c):
        offs = struct.unpack_from("<9i", p, 4)
        if max(offs) > len(p):
            return True
    return False


def _object_count_too_large(c):
    for p in _tiles_of(c):
        objs_at, rings_at = struct.unpack_from("<ii", p, 4)
        for o in range(objs_at, rings_at, 12):
            if struct.unpack_from("<H", p, o + 8)[0] == 0xFFFF:
                return True
    return False


# ---- Demo charts -------------------------------------------------------------------------

class DemoCharts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import demo
        cls.demo = demo
        cls.s57 = demo.S57()
        cls.area, cls.land, cls.sea, cls.coast = demo.card_geometry()
        cls.desc = demo.card_description()
        cls.files, cls.c = build(cls.desc)

    def test_s57_codes_are_gdal_datas(self):
        s = self.s57
        self.assertEqual([s.cls(a) for a in ("DEPARE", "LIGHTS", "WRECKS")], [42, 75, 159])
        self.assertEqual([s.attr(a) for a in ("DRVAL1", "VALSOU", "WATLEV")], [87, 179, 187])
        self.assertEqual(s.value("WATLEV", "always under water"), 3)
        # The chart's ENC definitions carry those codes as written.
        defs = feature_definitions(self.c.first(104, 528)["payload"])
        by_code = {h["SourceId"]: [a[0] for a in attrs] for h, attrs, _ in defs}
        self.assertEqual(by_code[42], [87, 88])
        self.assertEqual(by_code[159], [179, 187, s.attr("CATWRK")])
        self.assertIn(75, by_code)
        self.assertTrue(all(a[1] & 0x8000 for _, attrs, _ in defs for a in attrs))
        enc = [t.decode() for t in dictionary(self.c.first(112, 2048)["payload"])[4]]
        self.assertEqual((enc[42], enc[75], enc[159], enc[187]), ("DEPARE", "LIGHTS", "WRECKS", "WATLEV"))

    def test_card_chart_has_day_and_night_themes_and_names_day_the_default(self):
        texts = texts_of(self.c)
        themes = [texts[struct.unpack_from("<i", b["payload"], 0)[0]]
                  for b in self.c.chain(self.c.chain_head(96)) if b["id"] == 768]
        self.assertEqual(themes, ["Day", "Night"])
        names = [t.decode() for t in dictionary(self.c.first(96, 778)["payload"])[4]]
        self.assertTrue({"LANDA", "DEPDW", "CSTLN", "LITRD", "LITGN"} <= set(names))
        self.assertIn("default_theme=Day", self.files["duz.ini"].decode().splitlines())
        self.assertEqual(self.files["duz.ini"].decode().splitlines()[0], "[DuzLib]")

    # Every S-52 name the engine's conditional procedures draw with, by kind.
    PROCEDURE_SYMBOLS = (
        ["LIGHTS_" + c for c in ("WHITE_RED", "RED", "WHITE_GREEN", "GREEN", "ORANGE", "YELLOW", "WHITE",
                                 "GENERAL")]
        + ["LIGHTS81", "LIGHTS82", "ISODGR01", "DANGER01", "DANGER02", "DANGER03", "OBSTRN01", "OBSTRN03",
           "OBSTRN11", "UWTROC03", "UWTROC04", "WRECKS01", "WRECKS04", "WRECKS05", "TMARDEF1", "TMARDEF2",
           "ENTRES51", "ENTRES61", "ENTRES71", "ACHRES51", "ACHRES61", "ACHRES71", "FSHRES51", "FSHRES61",
           "FSHRES71", "CTYARE51", "CTYARE71", "INFARE51", "RSRDEF51"]
        + ["TOPMAR%02d" % n for n in (2, 4, 5, 6, 7, 8, 10, 12, 13, 14, 16, 17, 18, 22, 24, 25, 26, 27, 28, 30,
                                      32, 33, 34, 36, 65, 85, 86, 87, 88, 89)])
    PROCEDURE_LINES = ["ENTRES51", "ACHRES51", "FSHRES51", "CTYARE51"]
    PROCEDURE_PATTERNS = ["DRGARE01", "FOULAR01"]

    def test_card_chart_carries_a_drawable_svg_for_every_procedure_name(self):
        import xml.etree.ElementTree as ET
        from PIL import Image
        texts = texts_of(self.c)
        blocks = {b["id"]: b["payload"] for b in self.c.chain(self.c.chain_head(96))}
        wanted = {785: (self.PROCEDURE_SYMBOLS, (20, 20)), 786: (self.PROCEDURE_LINES, (30, 8)),
                  787: (self.PROCEDURE_PATTERNS, (16, 16))}
        with tempfile.TemporaryDirectory() as tmp:
            for bid, (names, size) in wanted.items():
                p = blocks[bid]
                head, palette = struct.unpack_from("<iB", p, 0)
                self.assertEqual((head, palette), (8, 1), "the palette the presentation selects")
                self.assertEqual((len(p) - 8) % 32, 0)
                records = {}
                for pos in range(8, len(p), 32):
                    rec = struct.unpack_from("<IIIf8h", p, pos)
                    records[texts[rec[0]]] = (texts[rec[1]], rec[4:10])
                self.assertEqual(sorted(set(names) - set(records)), [], "block %d" % bid)
                for name in names:
                    svg, (px, py, bx, by, bw, bh) = records[name]
                    root = ET.fromstring(svg)
                    self.assertEqual(root.get("viewBox"), "0 0 %d %d" % size, name)
                    self.assertEqual((bx, by, bw, bh), (0, 0) + size, name)
                    self.assertTrue(0 <= px <= size[0] and 0 <= py <= size[1], name)
                    # Drawn by another SVG renderer, each shows something.
                    src, png = os.path.join(tmp, "s.svg"), os.path.join(tmp, "s.png")
                    with open(src, "w", encoding="utf-8") as f:
                        f.write(svg)
                    subprocess.run(["rsvg-convert", "-o", png, src], check=True)
                    alpha = Image.open(png).convert("RGBA").getchannel("A")
                    self.assertGreater(sum(1 for a in alpha.getdata() if a > 0), 3, name)

    def test_card_chart_contour_interval_sets(self):
        p = self.c.first(96, 781)["payload"]
        self.assertEqual(struct.unpack_from("<4i", p, 0), (16, 20, 12, 2))
        self.assertEqual(struct.unpack_from("<B3xiiii", p, 16), (1, 6, 9, 0, 1))
        self.assertEqual(struct.unpack_from("<3i", p, 36), (0, 200000, 50000))

    def test_depth_areas_cover_the_sea_without_gaps_or_overlaps(self):
        from shapely.ops import unary_union
        bands = self.demo.depth_bands(self.land, self.sea)
        self.assertEqual(len(bands), 4)
        union = unary_union([b[2] for b in bands])
        self.assertAlmostEqual(union.area, self.sea.area, delta=self.sea.area * 1e-9)
        self.assertAlmostEqual(union.symmetric_difference(self.sea).area, 0.0, delta=self.sea.area * 1e-9)
        for i in range(len(bands)):
            for j in range(i + 1, len(bands)):
                self.assertLess(bands[i][2].intersection(bands[j][2]).area, self.sea.area * 1e-9)
        self.assertEqual([(b[0], b[1]) for b in bands], [(0.0, 2.0), (2.0, 5.0), (5.0, 10.0), (10.0, 20.0)])

    def test_card_chart_holds_every_object_class_in_enc_tiles(self):
        self.assertEqual(self.c.field(240, "I"), 0x00030001)
        qt = quad_tree(self.c.first(88, 6)["payload"])
        defs = feature_definitions(self.c.first(104, 528)["payload"])
        table = self.c.first(104, 529)["payload"]
        codes = set()
        levels = set()
        for (x, y, l), keys in qt.items():
            for layer, off in keys.items():
                b = self.c.block(off)
                self.assertEqual((layer, b["id"]), (1, 531))
                levels.add(l)
                for fid, gi, count, hints, gtype in vector_tile(b["payload"])["objects"]:
                    di = struct.unpack_from("<I", table, 8 * fid)[0] & 0xFFFFFF
                    codes.add(defs[di][0]["SourceId"])
        want = {self.s57.cls(a) for a in ("LNDARE", "COALNE", "DEPARE", "DEPCNT", "SOUNDG", "LIGHTS", "BOYLAT",
                                          "BOYCAR", "TOPMAR", "WRECKS", "OBSTRN", "UWTROC", "SLCONS", "RESARE")}
        self.assertEqual(codes, want)
        self.assertEqual(levels, set(range(6, 13)))

    def test_demo_coast_land_agrees_with_gmt_high(self):
        import numpy as np
        from shapely.geometry import Point
        w, s, e, n = self.demo.CARD_AREA
        rng = np.random.default_rng(42)
        pts = [(rng.uniform(w, e), rng.uniform(s, n)) for _ in range(2000)]
        # Dense along the shore: points up to about 3 km off it on either side.
        shore = max(getattr(self.coast, "geoms", [self.coast]), key=lambda g: g.length)
        for k in range(2000):
            p = shore.interpolate(k / 2000.0, normalized=True)
            pts.append((p.x + rng.uniform(-0.04, 0.04), p.y + rng.uniform(-0.025, 0.025)))
        text = "".join("%.9f %.9f %d\n" % (lon, lat, i) for i, (lon, lat) in enumerate(pts))
        out = subprocess.run(["gmt", "select", "-Dh", "-Ns/k", "-A0"], input=text, text=True,
                             capture_output=True, check=True).stdout
        dry = set(int(float(line.split()[2])) for line in out.splitlines() if line.strip() and line[0] != ">")
        km_lat = 1.0 / 111.2
        checked = wrong = 0
        for i, (lon, lat) in enumerate(pts):
            p = Point(lon, lat)
            # Within one kilometre of a shore the two may differ: in degrees a
            # kilometre is longest east-west, 1/111.2/cos(lat).
            if self.land.boundary.distance(p) < km_lat / np.cos(np.radians(lat)) or not self.area.contains(p):
                continue
            checked += 1
            wrong += self.land.contains(p) != (i in dry)
        self.assertGreater(checked, 1500)
        self.assertGreater(len(dry), 300)
        self.assertEqual(wrong, 0)

    def test_world_basemap_at_its_first_levels(self):
        d = self.demo.world_description(max_level=2)
        files, c = build(d)
        self.assertEqual(c.field(240, "I"), 0)
        self.assertEqual(c.field(40, "16s").hex(), "3a6f1d58c204e74b9e217db055c8a316")
        qt = quad_tree(c.first(88, 6)["payload"])
        self.assertEqual({l for _, _, l in qt}, {0, 1, 2})
        self.assertEqual(len([k for k in qt if k[2] == 1]), 4)
        # Paris lies in a land object of its level-2 tile; the Gulf of Guinea's 0°, 0° in none.
        import tiles as T
        from shapely.geometry import Point, Polygon
        for lon, lat, land in ((2.35, 48.86, True), (21.0, 5.0, True), (0.0, 0.0, False), (-30.0, 30.0, False)):
            rx, ry = T.root_of_degrees(lon, lat)
            x, y = int(rx * 4), int(ry * 4)
            p = Point((rx * 4 - x) * 256.0, (ry * 4 - y) * 256.0)
            t = vector_tile(c.block(qt[(x, y, 2)][0])["payload"])
            inside = False
            for fid, gi, count, hints, gtype in t["objects"]:
                if gtype != 3:
                    continue
                for rc, ci in t["rings"][gi:gi + count]:
                    pts = [v for ch in t["chains"][ci:ci + rc] for v in t["vertices"][ch[5]:ch[5] + ch[1]]]
                    if len(pts) >= 4 and Polygon(pts).buffer(0).contains(p):
                        inside = True
            self.assertEqual(inside, land, (lon, lat))


if __name__ == "__main__":
    unittest.main()
