"""The card folder of our synthetic lake (see lakecard.py card).

A lake in UTM metres of one zone: an elliptic bowl with depth bands every
10 feet, contour lines between the bands, land around it, a patch of no data,
a shallow fringe marked as standard-resolution coverage and a strip marked as
high-definition coverage. Eight grid levels, each of 64 x 64 pixel tiles in
two sub-files (west and east columns); the finest level covers only the
lake's west half. Cells of land only have no tile.
"""
import ctypes
import ctypes.util
import os
import struct

from PIL import Image

ZONE = 15
E0, N0 = 500000, 5000000           # lake centre
SEMI_X, SEMI_Y = 1400.0, 900.0     # ellipse half-axes, metres
MAX_DEPTH = 60.0                   # feet at the centre
BAND = 10                          # feet a band
TILE = 64                          # pixels a side
LEVELS = 8
GRID_MIN_X, GRID_MIN_Y = E0 - 2048, N0 - 1536
GRID_SPAN_X, GRID_SPAN_Y = 4096, 3072
NO_DATA = (E0 + 500, N0 - 150, E0 + 700, N0 + 150)      # xmn, ymn, xmx, ymx
HI_DEF_STRIP = (E0 - 1000, N0 - 700, E0 + 1000, N0 - 620)
FRINGE_FEET = 2.0
FTC_FLAG, METRIC_FLAG = 9182012, 2138301635


def place(e0, n0):
    """Moves the lake (and its grid, patch and strip with it) to the centre
    (e0, n0) of the same zone: a card for another lake of that zone."""
    global E0, N0, GRID_MIN_X, GRID_MIN_Y, NO_DATA, HI_DEF_STRIP
    E0, N0 = int(e0), int(n0)
    GRID_MIN_X, GRID_MIN_Y = E0 - 2048, N0 - 1536
    NO_DATA = (E0 + 500, N0 - 150, E0 + 700, N0 + 150)
    HI_DEF_STRIP = (E0 - 1000, N0 - 700, E0 + 1000, N0 - 620)

# Palette indexes of every tile.
LAND, NODATA, STDRES, HIDEF = 0, 1, 2, 3
LAND_QUAD = (60, 140, 90, 0)       # blue, green, red, reserved


def band_index(k, hidef):
    return 4 + 2 * k + (1 if hidef else 0)


def contour_index(k, hidef):
    return 20 + 2 * k + (1 if hidef else 0)


def band_symbol(k):
    return k


def contour_symbol(k):
    return 100 + BAND * k


def symbol_quad(symbol, hidef):
    v = symbol + 32768
    return (255 if hidef else 254, v >> 8, v & 0xFF, 0)


def palette_quads():
    quads = [(0, 0, 0, 0)] * 256
    quads[LAND] = LAND_QUAD
    quads[NODATA] = (255, 255, 255, 0)
    quads[STDRES] = (0xF0, 0xF0, 0x00, 0)
    quads[HIDEF] = (0xFB, 0x80, 0x00, 0)
    for k in range(7):
        for hidef in (False, True):
            quads[band_index(k, hidef)] = symbol_quad(band_symbol(k), hidef)
            quads[contour_index(k, hidef)] = symbol_quad(contour_symbol(k), hidef)
    return quads


def symbol_pairs():
    """(minsym, maxsym, pairs): bands (10k, 10k + 10), contours (depth, 0)."""
    pairs = []
    for s in range(0, 200):
        if s < 10:
            pairs.append((BAND * s, BAND * s + BAND))
        elif s >= 100:
            pairs.append((s - 100, 0))
        else:
            pairs.append((0, 0))
    return 0, 199, pairs


def depth_at(x, y):
    dx, dy = (x - E0) / SEMI_X, (y - N0) / SEMI_Y
    return MAX_DEPTH * (1.0 - dx * dx - dy * dy)


def inside(box, x, y):
    return box[0] <= x <= box[2] and box[1] <= y <= box[3]


def band_of(d):
    return min(int(d // BAND), 6)


def pixel_value(x, y, step):
    """Palette index of the pixel centred on (x, y) at `step` metres a pixel."""
    d = depth_at(x, y)
    if d <= 0:
        return LAND
    if inside(NO_DATA, x, y):
        return NODATA
    if d < FRINGE_FEET:
        return STDRES
    if inside(HI_DEF_STRIP, x, y):
        return HIDEF
    hidef = x >= E0
    k = band_of(d)
    for nx, ny in ((x + step, y), (x, y - step)):
        dn = depth_at(nx, ny)
        if dn > 0 and band_of(dn) != k:
            return contour_index(max(k, band_of(dn)), hidef)
    return band_index(k, hidef)


def level_grids():
    """GRIDDEF rows, coarsest first: (id, minx, miny, maxx, maxy, w, h, cols, rows, mpp)."""
    grids = []
    for i in range(LEVELS):
        mpp = 512.0 / (1 << i)
        cell = int(TILE * mpp)
        span_x = GRID_SPAN_X // 2 if i == LEVELS - 1 else GRID_SPAN_X
        cols = max(1, -(-span_x // cell))
        rows = max(1, -(-GRID_SPAN_Y // cell))
        grids.append((20 + i, GRID_MIN_X, GRID_MIN_Y, GRID_MIN_X + cols * cell, GRID_MIN_Y + rows * cell,
                      cell, cell, cols, rows, mpp))
    return grids


def tile_image(grid, col, row):
    """The tile's indexes (top row first) or None for a cell of land only."""
    _, minx, miny, _, _, cw, ch, _, _, mpp = grid
    x0, y0 = minx + col * cw, miny + row * ch
    rows = []
    water = False
    for py in range(TILE - 1, -1, -1):       # top row first
        y = y0 + (py + 0.5) * mpp
        line = bytearray()
        for px in range(TILE):
            v = pixel_value(x0 + (px + 0.5) * mpp, y, mpp)
            water = water or v != LAND
            line.append(v)
        rows.append(bytes(line))
    return rows if water else None


def bmp_bytes(rows, quads):
    """An 8-bit BMP: 54 header bytes, 256 quads, rows from the bottom up."""
    width, height = len(rows[0]), len(rows)
    pixels = b"".join(reversed(rows))
    size = 54 + 1024 + len(pixels)
    head = struct.pack("<2sIHHI", b"BM", size, 0, 0, 54 + 1024)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    return head + info + b"".join(bytes(q) for q in quads) + pixels


def run_length(data):
    """The byte run-length code: a count c > 0 and c literal bytes, or c < 0
    and one byte repeated -c times. Starts with a skip pair (count 0)."""
    out = bytearray(b"\x00\x00")
    i, n = 0, len(data)
    literal = bytearray()

    def flush():
        while literal:
            chunk = literal[:127]
            out.append(len(chunk))
            out.extend(chunk)
            del literal[:127]

    while i < n:
        j = i
        while j < n and j - i < 128 and data[j] == data[i]:
            j += 1
        if j - i >= 3:
            flush()
            out.append((256 - (j - i)) & 0xFF)
            out.append(data[i])
            i = j
        else:
            literal.append(data[i])
            i += 1
    flush()
    return bytes(out)


def lzo1x(data):
    """LZO1X-1 of `data`: Debian's python3-lzo, else liblzo2 itself."""
    try:
        import lzo
        return lzo.compress(data, 1, False)
    except ImportError:
        pass
    lib = ctypes.CDLL(ctypes.util.find_library("lzo2") or "liblzo2.so.2")
    src = ctypes.create_string_buffer(data, len(data))
    dst = ctypes.create_string_buffer(len(data) + len(data) // 16 + 64 + 3)
    out_len = ctypes.c_size_t(len(dst))
    work = ctypes.create_string_buffer(1 << 18)
    rc = lib.lzo1x_1_compress(src, ctypes.c_size_t(len(data)), dst, ctypes.byref(out_len), work)
    if rc != 0:
        raise RuntimeError("lzo1x_1_compress failed: %d" % rc)
    return dst.raw[:out_len.value]


def tile_file(records, per_block, per_run, width, height):
    """Data runs, index blocks from the leaves up and the 24-byte header last."""
    body = bytearray()
    leaves = []
    for start in range(0, len(records), per_run):
        # Every record has its own index entry: a search for a cell without
        # a tile goes on at the next entry's cell.
        for cell, packed in records[start:start + per_run]:
            leaves.append((cell, len(body)))
            body += struct.pack("<ii", cell, len(packed)) + packed
        body += struct.pack("<ii", -1, -1)
    entries, levels = leaves, 0
    while True:
        blocks = []
        for start in range(0, len(entries), per_block):
            chunk = entries[start:start + per_block]
            blocks.append((chunk[0][0], len(body)))
            for cell, loc in chunk:
                body += struct.pack("<ii", cell, loc)
            for _ in range(per_block + 1 - len(chunk)):
                body += struct.pack("<ii", -1, -1)
        levels += 1
        if len(blocks) == 1:
            top = blocks[0][1]
            break
        entries = blocks
    body += struct.pack("<6i", width, height, per_block, levels, top, len(records))
    return bytes(body)


def write_card(slot, prefix="mn", per_block=4, per_run=3, symlst=False, oracle=None):
    folder = os.path.join(slot, "ScMaster")
    os.makedirs(folder, exist_ok=True)
    name = b"TESTLAKE"
    setup = struct.pack("<ii", ZONE, 7) + prefix.encode()[:2] + b"D\x00" + name.ljust(12, b"\x00")
    with open(os.path.join(folder, "setup.bin"), "wb") as f:
        f.write(setup)
    grids = level_grids()
    with open(os.path.join(folder, prefix + "grddef.bin"), "wb") as f:
        f.write(struct.pack("<i", len(grids)))
        for g in grids:
            f.write(struct.pack("<9i", *g[:9]) + struct.pack("<d", g[9]))
        f.write(struct.pack("<ii", METRIC_FLAG, FTC_FLAG))
    lo, hi, pairs = symbol_pairs()
    if symlst:
        with open(os.path.join(folder, prefix + "symlst.bin"), "wb") as f:
            f.write(struct.pack("<hh", lo, hi) + b"".join(struct.pack("<BB", a, b) for a, b in pairs))
    else:
        with open(os.path.join(folder, prefix + "symls2.bin"), "wb") as f:
            f.write(struct.pack("<hh", lo, hi) + b"".join(struct.pack("<hh", a, b) for a, b in pairs))
    with open(os.path.join(folder, "QVParm.txt"), "w") as f:
        f.write("READBUF=1048576\nIMAGEBUF=0\nCITYTS=16\n")
    quads = palette_quads()
    listing = []
    if oracle:
        os.makedirs(oracle, exist_ok=True)
    for index, g in enumerate(grids):
        gid, minx, miny, _, _, cw, ch, cols, rows, _ = g
        halves = [("A", range(0, (cols + 1) // 2)), ("B", range((cols + 1) // 2, cols))]
        bounds = b""
        for letter, columns in halves:
            records = []
            for row in range(rows):
                for col in columns:
                    image = tile_image(g, col, row)
                    if image is None:
                        continue
                    cell = row * cols + col
                    records.append((cell, lzo1x(run_length(bmp_bytes(image, quads)))))
                    if oracle:
                        src = "t%d%s_%d.png" % (gid, letter, cell)
                        img = Image.frombytes("P", (TILE, TILE), b"".join(image))
                        img.putpalette([c for q in quads for c in (q[2], q[1], q[0])])
                        img.save(os.path.join(oracle, src))
                        listing.append("%d %d %s %d %s" % (index, gid, letter, cell, src))
            if not records or not len(columns):
                continue
            if len(bounds) // 16 != ord(letter) - ord("A"):
                continue
            bounds += struct.pack("<4i", minx + columns[0] * cw, miny, minx + (columns[-1] + 1) * cw, miny + rows * ch)
            with open(os.path.join(folder, "%s%d%s.bin" % (prefix, gid, letter)), "wb") as f:
                f.write(tile_file(records, per_block, per_run, TILE, TILE))
        with open(os.path.join(folder, "%s%dX.bin" % (prefix, gid)), "wb") as f:
            f.write(bounds)
    if oracle:
        with open(os.path.join(oracle, "tiles.txt"), "w") as f:
            f.write("\n".join(listing) + "\n")
        write_points(os.path.join(oracle, "points.txt"))
    import objects
    objects.write_objects(folder, prefix, per_block, per_run, oracle)


def write_points(path):
    """UTM points well inside one band (no contour, fringe, no data or strip
    within 40 m), with the band's symbol pair: "E N a b"."""
    lines = []
    for y in range(N0 - 850, N0 + 851, 50):
        for x in range(E0 - 1350, E0 + 1351, 50):
            d = depth_at(x, y)
            if d < FRINGE_FEET + 2:
                continue
            k = band_of(d)
            clear = True
            for ox in (-40, 0, 40):
                for oy in (-40, 0, 40):
                    px, py = x + ox, y + oy
                    dn = depth_at(px, py)
                    if dn < FRINGE_FEET or band_of(dn) != k or inside(NO_DATA, px, py) or inside(HI_DEF_STRIP, px, py):
                        clear = False
            if clear:
                lines.append("%d %d %d %d" % (x, y, BAND * k, BAND * k + BAND))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def same_image(decoded_bmp, source_png):
    """TRUE when Pillow reads the same size, palette and indexes from both."""
    a, b = Image.open(decoded_bmp), Image.open(source_png)
    a.load()
    b.load()
    if a.mode != "P" or b.mode != "P" or a.size != b.size:
        return False
    pa, pb = a.getpalette() or [], b.getpalette() or []
    n = min(len(pa), len(pb))
    return n > 0 and pa[:n] == pb[:n] and a.tobytes() == b.tobytes()
