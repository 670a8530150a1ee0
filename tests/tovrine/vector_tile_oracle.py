"""The decoded vertices and soundings of our chart writer's vector tiles,
evaluated with numpy in float32 straight from the raw values of the payload.

Usage: vector_tile_oracle.py SOURCE_DIR

The writer's fixture descriptions (lake, harbour) are written again in every
vertex encoding, with and without insignificant bits; each vector tile
payload (blocks 516 and 531) is printed as

    tile <encoding> <insignificant> <payload hex>
    v <x bits> <y bits>          one line per vertex, float32 bits in hex
    s <x bits> <y bits> <depth>  one line per sounding
    end

The payload is parsed here on its own (numpy over the little-endian bytes);
nothing of the engine is used.
"""
import copy
import json
import os
import sys

import numpy as np

ENCODINGS = {"U8": 0, "U16": 1, "U32": 2, "Delta8": 4, "Delta16": 5, "Delta32": 6}
WIDTH = {0: 8, 1: 16, 2: 32, 4: 8, 5: 16, 6: 32}
# Insignificant bits tried per width (the 8-bit encodings ignore them).
INSIGNIFICANT = {8: [0, 3], 16: [0, 4], 32: [0, 7]}


def header(payload):
    size = payload[0]
    raw = bytearray(40)
    n = min(size, 40)
    raw[:n] = payload[:n]
    enc, bits = raw[1], raw[2]
    offsets = list(np.frombuffer(bytes(raw[4:40]), dtype="<i4"))
    if offsets[6] == 0:
        offsets[6] = offsets[5]
    if offsets[7] == 0:
        offsets[7] = offsets[6]
    if offsets[8] == 0:
        offsets[8] = offsets[7]
    return enc, bits, [int(o) for o in offsets]


def refill(x, y, bits, width):
    """Values whose low `bits` are clear in both coordinates are refilled from
    their own top bits."""
    if width == 8 or not 0 < bits < width:
        return x, y
    dtype = np.uint16 if width == 16 else np.uint32
    mask = dtype((1 << bits) - 1)
    both = ((x & mask) == 0) & ((y & mask) == 0)
    shift = dtype(width - bits)
    x = np.where(both, x | (x >> shift), x).astype(dtype)
    y = np.where(both, y | (y >> shift), y).astype(dtype)
    return x, y


def vertices(payload, enc, bits, offsets):
    start, end = offsets[3], offsets[4]
    width = WIDTH[enc]
    size = 2 * width // 8
    count = (end - start) // size
    raw = payload[start:start + count * size]
    if enc in (0, 1, 2):
        dtype = {8: "<u1", 16: "<u2", 32: "<u4"}[width]
        v = np.frombuffer(raw, dtype=dtype)
        x, y = v[0::2], v[1::2]
    else:
        dtype = {8: "<i1", 16: "<i2", 32: "<i4"}[width]
        d = np.frombuffer(raw, dtype=dtype).astype(np.int64)
        wrap = (1 << width) - 1
        udtype = {8: np.uint8, 16: np.uint16, 32: np.uint32}[width]
        x = (np.cumsum(d[0::2]) & wrap).astype(udtype)
        y = (np.cumsum(d[1::2]) & wrap).astype(udtype)
    x, y = refill(x, y, bits, width)
    if width == 8:
        k = np.float32(256.0 / 255.0)
        return x.astype(np.float32) * k, y.astype(np.float32) * k
    if enc == 1:
        return ((x.astype(np.float64) * 256.0 / 65535.0).astype(np.float32),
                (y.astype(np.float64) * 256.0 / 65535.0).astype(np.float32))
    if enc == 2:
        k = 1.0 / 4294967295.0
        return ((x.astype(np.float64) * k).astype(np.float32) * np.float32(256.0),
                (y.astype(np.float64) * k).astype(np.float32) * np.float32(256.0))
    if enc == 5:
        k = np.float32(256.0 / 65535.0)
        return x.astype(np.float32) * k, y.astype(np.float32) * k
    k = np.float32(2.0 ** -24)
    return x.astype(np.float32) * k, y.astype(np.float32) * k


def soundings(payload, enc, offsets):
    start, end = offsets[5], offsets[6]
    width = WIDTH[enc]
    record = np.dtype([("x", {8: "<u1", 16: "<u2", 32: "<u4"}[width]),
                       ("y", {8: "<u1", 16: "<u2", 32: "<u4"}[width]), ("depth", "<i4")])
    count = (end - start) // record.itemsize
    if count <= 0:
        return []
    r = np.frombuffer(payload[start:start + count * record.itemsize], dtype=record)
    per = {8: np.float32(1.0 / 255.0), 16: np.float32(1.0 / 65535.0), 32: np.float32(2.0 ** -32)}[width]
    rng = np.float32(256.0)
    xs = r["x"].astype(np.float32) * per * rng
    ys = r["y"].astype(np.float32) * per * rng
    return list(zip(xs, ys, r["depth"]))


def bits32(f):
    return "%08x" % int(np.float32(f).view(np.uint32))


def main(argv):
    source = argv[1]
    sys.path.insert(0, os.path.join(source, "tools", "duzgen"))
    import duzgen as G
    for name in ("lake", "harbour"):
        with open(os.path.join(source, "tools", "duzgen", "descriptions", name + ".json")) as f:
            base = json.load(f)
        for enc_name, enc in ENCODINGS.items():
            for bits in INSIGNIFICANT[WIDTH[enc]]:
                d = copy.deepcopy(base)
                d["encoding"] = enc_name
                for lay in d.get("layers", []):
                    lay["encoding"] = enc_name
                    lay["insignificant"] = bits
                b = G.Builder(d)
                prepare = b.prepare_features

                def prepare_with_bits(prepare=prepare, b=b, bits=bits):
                    prepare()
                    b.layers[0]["insignificant"] = bits  # the base layer takes no key of its own
                b.prepare_features = prepare_with_bits
                b.build()
                for key in sorted(b.tile_blocks):
                    for number in sorted(b.tile_blocks[key]):
                        block = b.tile_blocks[key][number]
                        if block.block_id not in (516, 531):
                            continue
                        payload = block.payload
                        e, s, offsets = header(payload)
                        print("tile", e, s, payload.hex())
                        xs, ys = vertices(payload, e, s, offsets)
                        for x, y in zip(xs, ys):
                            print("v", bits32(x), bits32(y))
                        for x, y, depth in soundings(payload, e, offsets):
                            print("s", bits32(x), bits32(y), int(depth))
                        print("end")


if __name__ == "__main__":
    main(sys.argv)
