"""Tiles of every layer and the index that finds them.

Each feature with a geometry belongs to one layer (the base layer, 0, when
it names none). A layer is cut at every level of its `levels` range; each
tile that holds something becomes one block (516, or 531 for an ENC layer;
256 or 257 for a raster layer) outside every chain. The index then names
them, either as one quad-tree block (6, the default) or as a tree of
tile-index blocks (4), whose root heads the tile chain.

Quad-tree block: nodes in depth-first order (a node, then its children in
quadrant order 0 … 3), the root at the first payload byte; a node's child
offsets count from the root (−1: no child); its keys name the layer and the
chart offset of the tile block. Tile-index blocks: four absolute child
offsets (0: none), then one tile pointer per layer; children are placed
before their parent so that the parent can name them.
"""
import io

from shapely.geometry import shape

import records as R
import tiles as T

RASTER_IDS = {"png": 256, "jpeg": 257}


def _geometry(f):
    if "root_shape" in f:  # a shapely geometry already in root coordinates
        return f["root_shape"]
    g = f["geometry"]
    return T.to_root(shape(g), g.get("crs", "deg"))


def layer_objects(builder, lay):
    """[(feature index in its table, enc, feature, root geometry)] of a layer."""
    out = []
    for enc, idx, f in builder.features:
        if "geometry" not in f and "root_shape" not in f:
            continue
        if f.get("layer", "BASE_LAYER") != lay["id"]:
            continue
        out.append((idx, enc, f, _geometry(f)))
    return out


def write_tiles(builder):
    for lay in builder.layers:
        objs = layer_objects(builder, lay)
        if not objs:
            continue
        lo, hi = lay.get("levels", builder.d.get("levels", [0, 0]))
        enc_name = lay.get("encoding", builder.d.get("encoding", "U16"))
        encoding = R.ENCODINGS[enc_name]
        insignificant = lay.get("insignificant", 0)
        kind = lay.get("type", "vector")
        simplify = lay.get("simplify", builder.d.get("simplify", False))
        skip_full = lay.get("skip_full", builder.d.get("skip_full", False))
        skipped = set()  # tiles below a tile that one area covers whole
        for level in range(lo, hi + 1):
            cells = {}
            tol = 0.5 / (256.0 * (1 << level))
            for idx, enc, f, g in objs:
                if level < f.get("min_level", 0) or level > f.get("max_level", 99):
                    continue
                if simplify and "depths" not in f and g.geom_type != "Point":
                    g = g.simplify(tol, preserve_topology=True)
                    if not g.is_valid:
                        g = g.buffer(0)
                for tx, ty in T.tiles_over(g.bounds, level):
                    if (tx >> 1, ty >> 1, level - 1) in skipped:
                        continue
                    part = (soundings_in_tile(g, f["depths"], tx, ty, level) if "depths" in f
                            else T.clip_to_tile(g, tx, ty, level))
                    if part is not None:
                        cells.setdefault((tx, ty), []).append((idx, enc, f, part))
            for (tx, ty), items in sorted(cells.items(), key=lambda kv: (kv[0][1], kv[0][0])):
                if skip_full and _covers_whole_tile(items):
                    skipped.add((tx, ty, level))
                if kind == "raster":
                    fmt = lay.get("format", "png")
                    payload = raster_tile(items, fmt, lay)
                    flags = R_OPAQUE if lay.get("opaque") else 0
                    block = builder.block(RASTER_IDS[fmt], payload, chain=None, flags=flags)
                else:
                    payload = vector_tile(builder, items, encoding, insignificant, lay)
                    block = builder.block(531 if kind == "enc" else 516, payload, chain=None)
                builder.tile_blocks.setdefault((tx, ty, level), {})[lay["number"]] = block
            # A tile skipped at this level hides its own children too.
            skipped |= {(x2, y2, level) for (x, y, l) in list(skipped) if l == level - 1
                        for x2 in (2 * x, 2 * x + 1) for y2 in (2 * y, 2 * y + 1)}
        if lay.get("from_root", builder.d.get("from_root", False)) and kind != "raster":
            reach_from_root(builder, lay, kind, encoding, insignificant)


def reach_from_root(builder, lay, kind, encoding, insignificant):
    """Empty tiles of the layer on every node above its tiles up to the root:
    a reader walks the index from the root through nodes that hold the layer
    and stops at the first that does not, so a layer whose first level is
    not 0 is found only through them."""
    n = lay["number"]
    for (x, y, level) in sorted(k for k, v in builder.tile_blocks.items() if n in v):
        while level > 0:
            x, y, level = x >> 1, y >> 1, level - 1
            node = builder.tile_blocks.setdefault((x, y, level), {})
            if n in node:
                break
            payload = T.encode_tile([], encoding, insignificant, lay.get("tile_header_size", 40),
                                    lay.get("tile_features", False))
            node[n] = builder.block(531 if kind == "enc" else 516, payload, chain=None)


def _covers_whole_tile(items):
    """Areas only (of features that do not overlap, as land cut into bins),
    whose parts fill the whole tile square."""
    total = 0.0
    for item in items:
        kind, parts = item[3]
        if kind != "area":
            return False
        for poly in parts:
            total += abs(T.ring_area(poly[0])) - sum(abs(T.ring_area(h)) for h in poly[1:])
    return total > 256.0 * 256.0 * (1 - 1e-6)


R_OPAQUE = 64


def soundings_in_tile(g, depths, tx, ty, level):
    """("sounding", [((u, v), raw depth)]) of the soundings inside a tile."""
    n = float(1 << level)
    pts = list(getattr(g, "geoms", [g]))
    if len(pts) != len(depths):
        raise ValueError("a sounding feature needs one depth per point")
    out = []
    for p, dep in zip(pts, depths):
        u, v = (p.x * n - tx) * 256.0, (p.y * n - ty) * 256.0
        if 0.0 <= u <= 256.0 and 0.0 <= v <= 256.0:
            out.append(((u, v), int(round(float(dep) * 10000.0))))
    return ("sounding", out) if out else None


def vector_tile(builder, items, encoding, insignificant, lay):
    objs = []
    kinds = {"point": R.POINT, "line": R.LINE, "area": R.AREA, "sounding": R.SOUNDING}
    for idx, enc, f, (kind, parts) in items:
        df_enc, di = builder.def_index[f["definition"]]
        k = kinds[kind]
        depths = None
        if kind == "sounding":
            k = R.SOUNDING
            depths = [d for _, d in parts]
            parts = [p for p, _ in parts]
        objs.append(T.TileObject(idx, k, parts, render_hints=f.get("render_level", 0) & 0x1F
                                 | (0x40 if f.get("no_label") else 0),
                                 definition=di, values=builder.value_bytes[(enc, idx)],
                                 padding=f.get("padding"), line_offset=f.get("line_offset"),
                                 text_hint=f.get("text_hint", False), depths=depths))
    return T.encode_tile(objs, encoding, insignificant, lay.get("tile_header_size", 40),
                         lay.get("tile_features", False),
                         split_borders=lay.get("split_borders", True),
                         extra_feature_entry=lay.get("extra_feature_entry", False))


def raster_tile(items, fmt, lay):
    from PIL import Image, ImageDraw
    bg = tuple(lay.get("background", [200, 220, 240]))
    img = Image.new("RGB", (256, 256), bg)
    dr = ImageDraw.Draw(img)
    for idx, enc, f, (kind, parts) in items:
        col = tuple(f.get("fill", [240, 220, 160]))
        if kind == "area":
            for poly in parts:
                dr.polygon([(x, y) for x, y in poly[0]], fill=col)
                for hole in poly[1:]:
                    dr.polygon([(x, y) for x, y in hole], fill=bg)
        elif kind == "line":
            for line in parts:
                dr.line([(x, y) for x, y in line], fill=col, width=2)
        else:
            for x, y in parts:
                dr.ellipse([x - 2, y - 2, x + 2, y + 2], fill=col)
    buf = io.BytesIO()
    if fmt == "png":
        img.save(buf, "PNG", optimize=False, compress_level=6)
    else:
        img.save(buf, "JPEG", quality=85)
    return buf.getvalue()


# ---- Index ----------------------------------------------------------------------

def _tree(tile_blocks):
    """The set of node ids: every tile and each of its ancestors."""
    nodes = set()
    for (x, y, l) in tile_blocks:
        while True:
            nodes.add((x, y, l))
            if l == 0:
                break
            x, y, l = x >> 1, y >> 1, l - 1
    return nodes


def _children(node, nodes):
    x, y, l = node
    out = []
    for q in range(4):
        c = (2 * x + (q & 1), 2 * y + ((q >> 1) & 1), l + 1)
        out.append(c if c in nodes else None)
    return out


def write_index(builder):
    if not builder.tile_blocks:
        return
    if builder.d.get("index", "quadtree") == "tileindex":
        write_tile_index(builder)
    else:
        builder.block(6, quad_tree_payload(builder.tile_blocks))


def quad_tree_payload(tile_blocks):
    nodes = _tree(tile_blocks)
    order, pos = [], {}
    size = 0

    def visit(n):
        nonlocal size
        pos[n] = size
        keys = sorted(tile_blocks.get(n, {}).items())
        size += 20 + 8 * len(keys)
        order.append((n, keys))
        for c in _children(n, nodes):
            if c is not None:
                visit(c)
    visit((0, 0, 0))
    out = b""
    for n, keys in order:
        kids = [pos[c] if c is not None else -1 for c in _children(n, nodes)]
        out += R.quad_tree_node(kids, [(layer, b.offset) for layer, b in keys])
    return out


def write_tile_index(builder):
    nodes = _tree(builder.tile_blocks)
    leaf_id = builder.d.get("tile_index_leaf_id", 4)

    def place(n):
        kids = _children(n, nodes)
        offs = [place(c) if c is not None else 0 for c in kids]
        ptrs = [(layer, 0, b.offset) for layer, b in sorted(builder.tile_blocks.get(n, {}).items())]
        is_root = n == (0, 0, 0)
        if not is_root and all(o == 0 for o in offs) and leaf_id != 4:
            return builder.block(leaf_id, R.tile_index_node(offs, ptrs, with_children=False), chain=None).offset
        return builder.block(4, R.tile_index_node(offs, ptrs), chain="tiles" if is_root else None).offset
    place((0, 0, 0))
