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
                          "CreationTime", "ModificationTime", "ProductFamily", "Flags", "TileSize"):
                self.assertEqual(v, 0 if name != "ProductFamily" else 0x00010001, name)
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


if __name__ == "__main__":
    unittest.main()
