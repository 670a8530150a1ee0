"""Named damaged variants: real files for each reader's error paths.

Each variant starts from the chart of a description and spoils one thing,
named by what a reader meets:

  bad_magic            the first eight bytes are not the magic
  short_file           the main file ends 40 bytes into the header
  old_version          Version 4 (below what a reader accepts)
  new_minimum_version  MinimumVersion 13
  truncated_payload    the main file ends halfway through its last block's payload
  truncated_header     the main file ends 4 bytes into a block header
  chain_loop           the dictionary chain's last block leads back to its first
  offset_past_end      the feature chain starts beyond the end of the file
  next_past_end        the dictionary chain's first block names a next block past the end
  missing_segment      a segment file of the chart is left out
  bad_compression      a compressed block whose zlib stream fails its check
  negative_data_size   a block declares a negative DataSize
  feature_table_compressed  the feature table block (513) is stored compressed
  feature_table_ragged the feature table's DataSize is not a multiple of 8
  definition_index_past_table  a feature names a definition past the definitions
  value_offset_past_table      a feature's values lie past the values block
  dictionary_count_too_large   the dictionary's Count exceeds its offset table
  dictionary_offsets_past_text an entry's end offset lies past the text area
  quad_child_past_block        a quad-tree child offset lies past the block
  tile_offsets_past_payload    a vector tile's end of tables lies past its payload
  tile_object_count_too_large  a tile object's Count runs past the tile's tables
  attributes_size_not_multiple a feature definition's AttributesSize is 12
  tile_pointer_cut             a tile-index node ends 8 bytes into a tile pointer
  coverage_past_record         a layer's coverage stream runs past the layer block
  zorder_count_too_large       the z-order block's Count does not fit its payload
"""
import struct

import container as K


def _blocks(chart, bid):
    return [b for b in chart.blocks if b.block_id == bid]


def _first(chart, bid):
    bs = _blocks(chart, bid)
    if not bs:
        raise ValueError("the chart has no block %d to damage" % bid)
    return bs[0]


def _set_payload(b, payload):
    """Replace a block's payload in place (same stored length)."""
    if len(payload) != len(b.stored):
        raise ValueError("a damaged payload keeps its length")
    b.payload = payload
    b.stored = K.qt_compress(payload) if b.compress else payload


def _header_patch(files, name, off, fmt, value):
    data = bytearray(files[name])
    struct.pack_into("<" + fmt, data, off, value)
    files[name] = bytes(data)


def apply(variant, builder, name):
    """{file name: bytes} of the builder's chart with the variant's damage."""
    early, pre, post = BUILD.get(variant), PRE.get(variant), POST.get(variant)
    if early is None and pre is None and post is None:
        raise ValueError("no damaged variant %r (known: %s)" % (variant, ", ".join(VARIANTS)))
    if early:
        early(builder)
    chart = builder.build()
    if pre:
        pre(chart)
    files = chart.files(name)
    if post:
        post(chart, files, name)
    return files


# ---- Before the bytes are made ------------------------------------------------------

def chain_loop(chart):
    chart.link()
    bs = [b for b in chart.blocks if b.chain == "dictionary"]
    bs[-1].next_override = bs[0].offset
    if bs[-1].compact:
        raise ValueError("a compact block cannot loop")


def next_past_end(chart):
    chart.link()
    b = [b for b in chart.blocks if b.chain == "dictionary"][0]
    b.next_override = chart.end + 4096


def offset_past_end(chart):
    chart.header_fields["FeatureOffset"] = chart.end + 1000


def negative_data_size(chart):
    _first(chart, 3).data_size = -1


def feature_table_ragged(chart):
    b = _first(chart, 513)
    b.data_size = len(b.stored) - 3


def definition_index_past_table(chart):
    b = _first(chart, 513)
    ndefs = 1000
    p = bytearray(b.payload)
    struct.pack_into("<I", p, 0, ndefs)
    _set_payload(b, bytes(p))


def value_offset_past_table(chart):
    b = _first(chart, 513)
    p = bytearray(b.payload)
    struct.pack_into("<I", p, 4, len(_first(chart, 514).payload) + 64)
    _set_payload(b, bytes(p))


def dictionary_count_too_large(chart):
    b = _first(chart, 3)
    p = bytearray(b.payload)
    n = struct.unpack_from("<i", p, 16)[0]
    struct.pack_into("<i", p, 16, n + 1000000)
    _set_payload(b, bytes(p))


def dictionary_offsets_past_text(chart):
    b = _first(chart, 3)
    p = bytearray(b.payload)
    n = struct.unpack_from("<i", p, 16)[0]
    struct.pack_into("<I", p, 32 + 4 * n, 0x7FFFFFF0)
    _set_payload(b, bytes(p))


def quad_child_past_block(chart):
    b = _first(chart, 6)
    p = bytearray(b.payload)
    struct.pack_into("<i", p, 0, len(p) + 4096)
    _set_payload(b, bytes(p))


def _vector_tile(chart):
    bs = _blocks(chart, 516) or _blocks(chart, 531)
    if not bs:
        raise ValueError("the chart has no vector tile to damage")
    return bs[0]


def tile_offsets_past_payload(chart):
    b = _vector_tile(chart)
    p = bytearray(b.payload)
    if p[0] >= 40:
        struct.pack_into("<i", p, 36, len(p) + 100000)
    struct.pack_into("<i", p, 16, len(p) + 50000)
    _set_payload(b, bytes(p))


def tile_object_count_too_large(chart):
    b = _vector_tile(chart)
    p = bytearray(b.payload)
    obj = struct.unpack_from("<i", p, 4)[0]
    struct.pack_into("<H", p, obj + 8, 0xFFFF)
    _set_payload(b, bytes(p))


def attributes_size_not_multiple(chart):
    b = _first(chart, 515)
    p = bytearray(b.payload)
    struct.pack_into("<H", p, 2, 12)
    _set_payload(b, bytes(p))


def zorder_count_too_large(chart):
    b = _first(chart, 1030)
    p = bytearray(b.payload)
    struct.pack_into("<H", p, 4, 5000)
    _set_payload(b, bytes(p))


def coverage_past_record(chart):
    b = _first(chart, 1027)
    p = bytearray(b.payload)
    hsize = struct.unpack_from("<H", p, 0)[0]
    # The root's flags say four children where the stream ends.
    cov = hsize
    if struct.unpack_from("<i", p, 44)[0] <= 0:
        raise ValueError("the first layer has no coverage to damage")
    p[cov + 24] = 0x0F
    b.payload = bytes(p[:cov + 25])
    b.stored = b.payload
    _relayout(chart)


def tile_pointer_cut(chart):
    roots = [b for b in chart.blocks if b.block_id == 4 and b.chain == "tiles"]
    if not roots:
        raise ValueError("the chart has no tile index")
    b = roots[0]
    b.payload = b.payload[:len(b.payload) - 8]
    b.stored = b.payload
    _relayout(chart)


def _relayout(chart):
    """Place every block again after a payload changed its length. Only
    blocks that no other payload names may change length this way."""
    blocks = chart.blocks
    old = {id(b): b.offset for b in blocks}
    chart.blocks, chart.end, chart.chain_heads = [], chart.header_size, {}
    for b in blocks:
        b.next_offset = 0
        chart.place(b)
    moved = [b for b in blocks if b.offset != old[id(b)] and b.chain is None]
    if moved:
        raise ValueError("a damaged block moved a block that an index names")


# ---- After ---------------------------------------------------------------------

def bad_magic(chart, files, name):
    _header_patch(files, name, 0, "8s", b"enirvoX\0")


def short_file(chart, files, name):
    files[name] = files[name][:40]


def old_version(chart, files, name):
    _header_patch(files, name, 56, "q", 4)


def new_minimum_version(chart, files, name):
    _header_patch(files, name, 64, "q", 13)


def truncated_payload(chart, files, name):
    last = max((b for b in chart.blocks if b.offset < chart.segment_size), key=lambda b: b.offset)
    files[name] = files[name][:last.payload_offset + len(last.stored) // 2]


def truncated_header(chart, files, name):
    last = max((b for b in chart.blocks if b.offset < chart.segment_size), key=lambda b: b.offset)
    files[name] = files[name][:last.offset + 4]


def missing_segment(chart, files, name):
    names = sorted(n for n in files if n != name)
    if not names:
        raise ValueError("the chart has one segment only")
    del files[names[-1]]


def bad_compression(chart, files, name):
    comp = [b for b in chart.blocks if b.compress]
    if not comp:
        raise ValueError("the chart has no compressed block")
    b = comp[0]
    n = b.offset // chart.segment_size
    seg = K.segment_file_name(name, n)
    data = bytearray(files[seg])
    # Keep the framing's length but spoil the zlib stream's check bytes.
    end = b.payload_offset - n * chart.segment_size + len(b.stored)
    data[end - 4:end] = bytes(x ^ 0xFF for x in data[end - 4:end])
    files[seg] = bytes(data)


def feature_table_compressed(builder):
    builder.forms.setdefault(513, {})["compress"] = True


BUILD = {"feature_table_compressed": feature_table_compressed}
PRE = {
    "chain_loop": chain_loop, "next_past_end": next_past_end, "offset_past_end": offset_past_end,
    "negative_data_size": negative_data_size,    "feature_table_ragged": feature_table_ragged,
    "definition_index_past_table": definition_index_past_table,
    "value_offset_past_table": value_offset_past_table,
    "dictionary_count_too_large": dictionary_count_too_large,
    "dictionary_offsets_past_text": dictionary_offsets_past_text,
    "quad_child_past_block": quad_child_past_block,
    "tile_offsets_past_payload": tile_offsets_past_payload,
    "tile_object_count_too_large": tile_object_count_too_large,
    "attributes_size_not_multiple": attributes_size_not_multiple,
    "zorder_count_too_large": zorder_count_too_large,
    "coverage_past_record": coverage_past_record,
    "tile_pointer_cut": tile_pointer_cut,
}
POST = {
    "bad_magic": bad_magic, "short_file": short_file, "old_version": old_version,
    "new_minimum_version": new_minimum_version, "truncated_payload": truncated_payload,
    "truncated_header": truncated_header, "missing_segment": missing_segment,
    "bad_compression": bad_compression,
}
VARIANTS = sorted(set(BUILD) | set(PRE) | set(POST))
