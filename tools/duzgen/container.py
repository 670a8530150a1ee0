"""The chart container: file header, blocks, chains and segment files.

A chart is one address space of byte offsets cut into segments of
`segment_size` bytes; segment 0 is the main file (`name.duz`), which starts
with the file header, and segment n > 0 is the file named by `segment_key(n)`
beside it. Every other structure is a block: a block header of 8, 16, 24 or
32 bytes and its payload. A block never straddles two segments: one that
does not fit in what is left of a segment starts the next one.

Blocks are placed one after another as they are added (`Chart.place`), so a
payload that names the offsets of other blocks (index nodes) is built after
them. Chains are linked when the chart is written: each block of a chain
names the next one in its header; the last, and every compact header, names
none. Nothing here depends on the clock or on chance: one description gives
one set of bytes.

All integers are little-endian. A compressed payload is stored in Qt's
framing: the 4-byte big-endian length of the expanded bytes, then a zlib
stream; the header's DataSize counts the stored bytes.
"""
import struct
import uuid as uuidlib
import zlib

MAGIC = b"enirvoT\0"
HEADER_SIZE = 272
NO_INDEX = 0xFFFFFFFF

# Block header flags.
COMPRESSED = 1
COMPACT = 4
WITH_UUID = 32
OPAQUE = 64

# The file header's chain fields, by chain name: (offset in the header).
CHAIN_FIELDS = {
    "tiles": 88,
    "presentation": 96,
    "features": 104,
    "dictionary": 112,
    "info": 120,
    "download_state": 192,
    "embedded_files": 200,
    "reserved_segments": 208,
    "tides": 216,
    "metadata": 232,
}

# Which chain a block id belongs to (ids of no chain, the tiles, map to None).
def chain_of(block_id):
    if block_id in (3, 2048):
        return "dictionary"
    if block_id in (4, 6):
        return "tiles"
    if 512 <= block_id <= 515 or block_id in (517, 518) or 528 <= block_id <= 530 or 752 <= block_id <= 754:
        return "features"
    if 768 <= block_id <= 781 or 784 <= block_id <= 793 or block_id == 800:
        return "presentation"
    if 1024 <= block_id <= 1031 or block_id == 1279:
        return "info"
    if block_id == 1536:
        return "download_state"
    if block_id in (1792, 1793):
        return "embedded_files"
    if 2304 <= block_id <= 2307:
        return "tides"
    if block_id == 2816:
        return "metadata"
    if block_id == 65025:
        return "reserved_segments"
    return None


# ---- The one segment key rule ------------------------------------------------
#
# Segment 0 is the main file ("k00"). Segments 1 to 255 are "k" and two
# lower-case hexadecimal digits (k01 … kff). Segments 256 to 511 are "kx" and
# m = segment − 256 in lower-case hexadecimal without leading zeros: kx0 …
# kx9, kxa … kxf (segments 266 to 271, so that no key of this range repeats
# another), kx10 … kxff. A chart has at most 512 segments.
MAX_SEGMENTS = 512


def segment_key(n):
    if not 0 <= n < MAX_SEGMENTS:
        raise ValueError("segment %d is outside 0 … 511" % n)
    if n < 256:
        return "k%02x" % n
    return "kx%x" % (n - 256)


def segment_file_name(main_name, n):
    """The file name of segment n beside the main file main_name."""
    if n == 0:
        return main_name
    key = segment_key(n)
    dot = main_name.rfind(".")
    if dot < 0:
        return main_name + "." + key
    return main_name[:dot + 1] + key


# ---- Values --------------------------------------------------------------------

def guid_bytes(value):
    """A GUID as its 16 bytes in the Windows layout (the first three fields
    little-endian), from a text such as "581d6f3a-04c2-4be7-9e21-7db055c8a316"."""
    if value is None:
        return bytes(16)
    if isinstance(value, (bytes, bytearray)):
        if len(value) != 16:
            raise ValueError("a GUID is 16 bytes")
        return bytes(value)
    return uuidlib.UUID(str(value)).bytes_le


def name_guid(*parts):
    """A GUID made from names alone, so that it is the same on every run."""
    return str(uuidlib.uuid5(uuidlib.NAMESPACE_URL, "torvex-duzgen:" + "/".join(str(p) for p in parts)))


def qt_compress(data):
    """Qt's compressed form: big-endian expanded length, then a zlib stream
    (zlib's default level)."""
    return struct.pack(">I", len(data)) + zlib.compress(bytes(data))


def qt_uncompress(data):
    n = struct.unpack(">I", data[:4])[0]
    out = zlib.decompress(data[4:])
    if len(out) != n:
        raise ValueError("expanded length %d, framing says %d" % (len(out), n))
    return out


# ---- Blocks --------------------------------------------------------------------

class Block:
    """One block: id, payload (as expanded), the header form it is stored
    with and its chain. `next_offset` is set when chains are linked; `stored` is the payload
    as written (compressed or not). Damaged variants may set `data_size` (the
    header's DataSize whatever the payload) or `next_override`."""

    def __init__(self, block_id, payload=b"", compress=False, compact=False, uuid=None,
                 revision=0, flags=0, chain="auto"):
        self.block_id = block_id
        self.payload = bytes(payload)
        self.compress = compress
        self.compact = compact
        self.uuid = guid_bytes(uuid) if uuid is not None else None
        self.revision = revision
        self.extra_flags = flags
        # "auto": the chain of the block's kind; None: no chain (tiles and
        # index nodes other than the root, which payloads name).
        self.chain = chain_of(block_id) if chain == "auto" else chain
        self.offset = None
        self.next_offset = 0
        self.next_override = None
        self.data_size = None
        self.stored = qt_compress(self.payload) if compress else self.payload

    @property
    def flags(self):
        f = self.extra_flags
        if self.compress:
            f |= COMPRESSED
        if self.compact:
            f |= COMPACT
        if self.uuid is not None:
            f |= WITH_UUID
        return f

    @property
    def header_size(self):
        return (8 if self.compact else 16) + (16 if self.uuid is not None else 0)

    @property
    def size(self):
        return self.header_size + len(self.stored)

    @property
    def payload_offset(self):
        return self.offset + self.header_size

    def header(self):
        size = len(self.stored) if self.data_size is None else self.data_size
        out = struct.pack("<HBBi", self.block_id, self.flags, self.revision, size)
        if not self.compact:
            nxt = self.next_offset if self.next_override is None else self.next_override
            out += struct.pack("<q", nxt)
        if self.uuid is not None:
            out += self.uuid
        return out

    def bytes(self):
        return self.header() + self.stored


def block_header(block_id, flags, revision, data_size, next_offset=0, uuid=None):
    """A block header on its own, as the table of header forms gives it."""
    out = struct.pack("<HBBi", block_id, flags, revision, data_size)
    if not flags & COMPACT:
        out += struct.pack("<q", next_offset)
    if flags & WITH_UUID:
        out += guid_bytes(uuid)
    return out


# ---- The file header ---------------------------------------------------------

# Field name: (offset, struct format, preset).
HEADER_FIELDS = {
    "FormatId": (0, "8s", MAGIC),
    "HeaderSize": (8, "q", HEADER_SIZE),
    "BlockHeaderSize": (16, "q", 16),
    "FileSegmentSize": (24, "q", 0),
    "FileSegmentCount": (32, "q", 1),
    "Uuid": (40, "16s", bytes(16)),
    "Version": (56, "q", 12),
    "MinimumVersion": (64, "q", 5),
    "Flags": (72, "q", 0),
    "TileSize": (80, "q", 256),  # tile units (0 … 256) and raster tile pixels
    "TileOffset": (88, "q", 0),
    "PresentationOffset": (96, "q", 0),
    "FeatureOffset": (104, "q", 0),
    "DictionaryOffset": (112, "q", 0),
    "InfoOffset": (120, "q", 0),
    "SoftwareVersionMajor": (128, "i", 0),
    "SoftwareVersionMinor": (132, "i", 0),
    "SoftwareVersionBuild": (136, "i", 0),
    "SoftwareVersionRevision": (140, "i", 0),
    "BuildNumberIndex": (144, "I", 0),
    "EngineeringRevIndex": (148, "I", 0),
    "PartNumberTextIndex": (152, "I", NO_INDEX),
    "BuildNumber": (156, "I", 0),
    "PartNumberMinor": (160, "I", 0),
    "PartNumberMajor": (164, "I", 0),
    "DownloadStateOffset": (192, "q", 0),
    "EmbeddedFilesOffset": (200, "q", 0),
    "ReservedSegmentsOffset": (208, "q", 0),
    "TidesAndCurrentsOffset": (216, "q", 0),
    "BuildInfoOffset": (224, "q", 0),
    "MetadataOffset": (232, "q", 0),
    "ProductFamily": (240, "I", 0),
    "Reserved": (244, "I", 0),
    "CreationTime": (248, "q", 0),
    "ModificationTime": (256, "q", 0),
    "ChartNameIndex": (264, "I", NO_INDEX),
    "PartNameIndex": (268, "I", NO_INDEX),
}

CHAIN_HEADER_FIELD = {
    "tiles": "TileOffset",
    "presentation": "PresentationOffset",
    "features": "FeatureOffset",
    "dictionary": "DictionaryOffset",
    "info": "InfoOffset",
    "download_state": "DownloadStateOffset",
    "embedded_files": "EmbeddedFilesOffset",
    "reserved_segments": "ReservedSegmentsOffset",
    "tides": "TidesAndCurrentsOffset",
    "metadata": "MetadataOffset",
}


def file_header(fields, stored_size=HEADER_SIZE):
    """The file header: the 272-byte image with the presets and `fields`
    over them, cut to `stored_size` bytes (a longer size pads with zeros).
    HeaderSize defaults to the stored size."""
    img = bytearray(HEADER_SIZE)
    values = {k: v[2] for k, v in HEADER_FIELDS.items()}
    values["HeaderSize"] = stored_size
    values.update(fields)
    for name, value in values.items():
        off, fmt, _ = HEADER_FIELDS[name]
        if name == "Uuid":
            value = guid_bytes(value)
        struct.pack_into("<" + fmt, img, off, value)
    out = bytes(img[:stored_size])
    return out + bytes(max(0, stored_size - HEADER_SIZE))


# ---- The chart: placement, linking, writing -----------------------------------

class Chart:
    """Blocks placed in a segmented address space behind a file header."""

    def __init__(self, segment_size=1 << 30, header_size=HEADER_SIZE, header_fields=None):
        if segment_size < header_size:
            raise ValueError("a segment must hold the file header")
        self.segment_size = segment_size
        self.header_size = header_size
        self.header_fields = dict(header_fields or {})
        self.blocks = []
        self.end = header_size  # next free chart offset
        self.chain_heads = {}

    def place(self, block):
        """Give the block the next offset at which it fits wholly inside one
        segment, and keep it. Answers its offset."""
        size = block.size
        if size > self.segment_size:
            raise ValueError("block %d of %d bytes exceeds the segment size %d"
                             % (block.block_id, size, self.segment_size))
        seg = self.end // self.segment_size
        if self.end + size > (seg + 1) * self.segment_size:
            seg += 1
            self.end = seg * self.segment_size
        if seg >= MAX_SEGMENTS:
            raise ValueError("the chart needs more than %d segments" % MAX_SEGMENTS)
        block.offset = self.end
        self.end += size
        self.blocks.append(block)
        return block.offset

    def add(self, block_id, payload=b"", **kw):
        b = Block(block_id, payload, **kw)
        self.place(b)
        return b

    def link(self):
        """Link each chain in placement order and note its first block.
        A compact block cannot name its successor, so it ends its chain: a
        chain continues only through full headers."""
        last = {}
        for b in self.blocks:
            if b.chain is None:
                continue
            if b.chain in last:
                prev = last[b.chain]
                if prev.compact:
                    raise ValueError("block %d has a compact header but is followed in chain %s"
                                     % (prev.block_id, b.chain))
                prev.next_offset = b.offset
            else:
                self.chain_heads[b.chain] = b.offset
            last[b.chain] = b

    def segment_count(self):
        return (self.end - 1) // self.segment_size + 1

    def header(self):
        fields = {"FileSegmentSize": self.segment_size, "FileSegmentCount": self.segment_count()}
        for chain, off in self.chain_heads.items():
            fields[CHAIN_HEADER_FIELD[chain]] = off
        fields.update(self.header_fields)
        return file_header(fields, self.header_size)

    def segments(self):
        """{segment number: bytes}: the main file and each segment file."""
        self.link()
        segs = {0: bytearray(self.header())}
        for b in self.blocks:
            n = b.offset // self.segment_size
            pos = b.offset - n * self.segment_size
            buf = segs.setdefault(n, bytearray())
            if len(buf) < pos:
                buf.extend(bytes(pos - len(buf)))
            buf[pos:pos + b.size] = b.bytes()
        return {n: bytes(v) for n, v in segs.items()}

    def files(self, main_name):
        """{file name: bytes} for a main file named main_name."""
        return {segment_file_name(main_name, n): data for n, data in sorted(self.segments().items())}
