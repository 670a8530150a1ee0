#!/usr/bin/python3
"""Writes the files of our own lake-chart cards (run with /usr/bin/python3 and
Debian's python3-pil).

  lakecard.py fonts FOLDER [--sizes 10,12,14,18,24] [--fallback]
      "fonts.txt" and one font image file "f<size>.bin" per size, the glyphs
      of codes 32 to 126 drawn from DejaVu Sans; --fallback adds a glyph of
      code 1 (a hollow box) that serves every code outside 32..127.
  lakecard.py symbol FILE --width W --height H [--colors N] [--seed S]
                     [--shape pattern|disc] [--top-down] [--colors-used-zero]
                     [--oracle TEXT]
      An 8-bit BMP written by Pillow: "pattern" gives every pixel an index from
      its position, "disc" a filled circle on a white (transparent) ground.
      --top-down stores the rows top row first (a negative height);
      --colors-used-zero writes 0 as the colours-used field (256 colours).
      --oracle writes what Pillow reads back from the file: "W H", the colour
      count, one "r g b" line per colour, then one line of indices per row,
      top row first.

Font image file (32-bit little-endian numbers): L, the bytes after it; n, the
glyph records; n records (code, offset from the file's start, width, height);
then the masks, width x height bytes each, bottom row first, 0 for ink and
255 for background.
  lakecard.py card SLOT [--prefix mn] [--index-entries 4] [--run-records 3]
                    [--symlst] [--oracle DIR] [--centre EASTING NORTHING]
      The card folder SLOT/ScMaster/ of our synthetic lake (card.py): set-up,
      grid definitions, parameters, the depth-symbol list, sub-file bounds
      and the LZO1X-packed tile files of eight levels; the map objects
      (objects.py): contour label files "ctext%c.bin" with "ctextX.bin",
      "pnts.bin", "cities.bin", "lnames.bin", the shield files "%iS.bin",
      "text.bin" and "objlst.txt", with "objects.txt" and "labels.txt" in
      the oracle; the symbol and shield bitmaps (pictures.py) and the fonts
      of every size the chart draws with (CHART_FONT_SIZES).
      --oracle writes the
      source image of every tile (PNG), "tiles.txt" listing them (grid index,
      grid id, letter, cell, PNG) and "points.txt" (UTM points inside one
      depth band with the band's depths).
  lakecard.py circles SLOT [--prefix cc] [--oracle DIR]
      The card folder SLOT/ScMaster/ of our lake of circular contours
      (circles.py): depth bands about one centre with a 30-foot contour
      closed inside one tile and a 20-foot contour crossing many, their
      labels, a boat ramp, and the contour-track flag word; --oracle writes
      "circles.txt" (zone, centre, radius and depth of each contour, the
      finest metres a pixel; then the ramp) and "labels.txt".
  lakecard.py same DECODED.bmp SOURCE.png [DECODED.bmp SOURCE.png ...]
      Exit 0 when Pillow reads the same picture from both of every pair.
"""
import argparse
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
CARD_FONT_SIZES = (10, 12, 14, 18, 24)
# Labels, chart texts and lake names 14, city names and the debug block 16,
# the set-up 18.
CHART_FONT_SIZES = (10, 12, 14, 16, 18, 24)
FALLBACK_CODE = 1
INK, GROUND = 0, 255


def glyph_mask(font, char, height, ascent):
    """(width, mask rows bottom row first) of one character: its advance wide,
    the font's line height tall, the baseline at the same row in every glyph."""
    width = max(1, int(round(font.getlength(char))))
    img = Image.new("L", (width, height), 0)
    ImageDraw.Draw(img).text((0, ascent), char, font=font, fill=255, anchor="ls")
    rows = []
    for y in range(height - 1, -1, -1):
        rows.append(bytes(INK if img.getpixel((x, y)) >= 128 else GROUND for x in range(width)))
    return width, b"".join(rows)


def box_mask(width, height):
    rows = []
    for y in range(height):
        edge = y in (1, height - 2)
        rows.append(bytes(INK if edge or x in (1, width - 2) else GROUND for x in range(width)))
    return b"".join(rows)


def font_image(size, fallback):
    """The bytes of one font image file."""
    font = ImageFont.truetype(DEJAVU_SANS, size)
    ascent, descent = font.getmetrics()
    height = ascent + descent
    glyphs = [(code, *glyph_mask(font, chr(code), height, ascent)) for code in range(32, 127)]
    if fallback:
        width = max(3, size // 2)
        glyphs.append((FALLBACK_CODE, width, box_mask(width, height)))
    n = len(glyphs)
    offset = 8 + 16 * n
    records = b""
    masks = b""
    for code, width, mask in glyphs:
        records += struct.pack("<4i", code, offset + len(masks), width, height)
        masks += mask
    body = struct.pack("<i", n) + records + masks
    return struct.pack("<i", len(body)) + body


def write_fonts(folder, sizes, fallback):
    os.makedirs(folder, exist_ok=True)
    lines = []
    for size in sizes:
        name = "f%d.bin" % size
        with open(os.path.join(folder, name), "wb") as f:
            f.write(font_image(size, fallback))
        lines.append("%d,%s" % (size, name))
    with open(os.path.join(folder, "fonts.txt"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def symbol_image(width, height, colors, seed, shape):
    img = Image.new("P", (width, height))
    palette = []
    for i in range(colors):
        palette += [(i * 37 + seed) % 256, (i * 91 + 3 * seed) % 256, (i * 53 + 7) % 256]
    if shape == "disc":
        palette[0:3] = [255, 255, 255]
        if colors > 1:
            palette[3:6] = [200, 30, 30]
    img.putpalette(palette)
    for y in range(height):
        for x in range(width):
            if shape == "disc":
                dx, dy = 2 * x + 1 - width, 2 * y + 1 - height
                value = 1 if dx * dx + dy * dy <= min(width, height) ** 2 else 0
            else:
                value = (x * 7 + y * 13 + seed) % colors
            img.putpixel((x, y), value)
    return img


def write_symbol(path, width, height, colors, seed, shape, top_down, colors_used_zero):
    symbol_image(width, height, colors, seed, shape).save(path, format="BMP")
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if top_down:
        offset, = struct.unpack_from("<I", data, 10)
        stride = (width + 3) & ~3
        rows = [data[offset + r * stride: offset + (r + 1) * stride] for r in range(height)]
        data[offset: offset + stride * height] = b"".join(reversed(rows))
        struct.pack_into("<i", data, 22, -height)
    if colors_used_zero:
        struct.pack_into("<I", data, 46, 0)
    with open(path, "wb") as f:
        f.write(bytes(data))


def write_oracle(bmp, path):
    img = Image.open(bmp)
    img.load()
    palette = img.getpalette() or []
    count = len(palette) // 3
    if img.info.get("colors"):
        count = min(count, img.info["colors"])
    with open(path, "w") as f:
        f.write("%d %d\n%d\n" % (img.width, img.height, count))
        for i in range(count):
            f.write("%d %d %d\n" % tuple(palette[3 * i: 3 * i + 3]))
        for y in range(img.height):
            f.write(" ".join(str(img.getpixel((x, y))) for x in range(img.width)) + "\n")


def main(argv):
    parser = argparse.ArgumentParser(description="Writes files of our lake-chart cards.")
    sub = parser.add_subparsers(dest="command", required=True)
    fonts = sub.add_parser("fonts")
    fonts.add_argument("folder")
    fonts.add_argument("--sizes", default=",".join(str(s) for s in CARD_FONT_SIZES))
    fonts.add_argument("--fallback", action="store_true")
    symbol = sub.add_parser("symbol")
    symbol.add_argument("file")
    symbol.add_argument("--width", type=int, required=True)
    symbol.add_argument("--height", type=int, required=True)
    symbol.add_argument("--colors", type=int, default=256)
    symbol.add_argument("--seed", type=int, default=0)
    symbol.add_argument("--shape", choices=("pattern", "disc"), default="pattern")
    symbol.add_argument("--top-down", action="store_true")
    symbol.add_argument("--colors-used-zero", action="store_true")
    symbol.add_argument("--oracle")
    card_cmd = sub.add_parser("card")
    card_cmd.add_argument("slot")
    card_cmd.add_argument("--prefix", default="mn")
    card_cmd.add_argument("--index-entries", type=int, default=4)
    card_cmd.add_argument("--run-records", type=int, default=3)
    card_cmd.add_argument("--symlst", action="store_true")
    card_cmd.add_argument("--oracle")
    card_cmd.add_argument("--centre", type=int, nargs=2, metavar=("EASTING", "NORTHING"),
                          help="the lake's centre in UTM metres of zone 15 (default 500000 5000000)")
    circles_cmd = sub.add_parser("circles")
    circles_cmd.add_argument("slot")
    circles_cmd.add_argument("--prefix", default="cc")
    circles_cmd.add_argument("--oracle")
    same = sub.add_parser("same")
    same.add_argument("pairs", nargs="+")
    args = parser.parse_args(argv)
    if args.command == "card":
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import card
        if args.centre:
            card.place(*args.centre)
        card.write_card(args.slot, args.prefix, args.index_entries, args.run_records, args.symlst, args.oracle)
        import pictures
        folder = os.path.join(args.slot, "ScMaster")
        pictures.write_pictures(folder, args.prefix, args.oracle)
        write_fonts(folder, CHART_FONT_SIZES, False)
    elif args.command == "circles":
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import circles
        circles.write_card(args.slot, args.prefix, args.oracle)
    elif args.command == "same":
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import card
        if len(args.pairs) % 2:
            parser.error("same takes pairs of files")
        bad = [a for a, b in zip(args.pairs[::2], args.pairs[1::2]) if not card.same_image(a, b)]
        for a in bad:
            print("differs: " + a)
        return 1 if bad else 0
    elif args.command == "fonts":
        write_fonts(args.folder, [int(s) for s in args.sizes.split(",") if s], args.fallback)
    else:
        if not 1 <= args.colors <= 256:
            parser.error("--colors must be 1 to 256")
        write_symbol(args.file, args.width, args.height, args.colors, args.seed, args.shape, args.top_down,
                     args.colors_used_zero)
        if args.oracle:
            write_oracle(args.file, args.oracle)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
