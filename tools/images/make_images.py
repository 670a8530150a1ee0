#!/usr/bin/python3
"""Turns the pictures listed in assets/images/images.txt into ICON and IMAGE32 records.

Manifest rows:  NAME  FORM  WIDTH  HEIGHT  FILE
FORM is
  image32   an IMAGE32 of literal RGBA records (rows from the bottom up)
  icon32    an ICON of form ICON_PNG_IMAGE32 with the same records
  icon32runs  the same ICON with each repeat of the previous pixel within a
            row coded as a run record (the same pixels, drawn by whole runs;
            for icons drawn only upright: the turned drawing needs uncoded
            records)
  icon_rle  an ICON of 4-bit indexes into the 16-colour icon palette (colour
            table entries 80-95), nibble run-length coded, with a transparent
            index (ICON_RLE_TRANSPARENT_COLOR); pixels with alpha below 128 are
            transparent, the others take the nearest palette colour. When the
            code is not shorter than the nibbles the icon is stored uncoded
            (ICON_TRANSPARENT_COLOR).
FILE (relative to the manifest) is rasterised by the asset_raster tool.

usage: make_images.py MANIFEST RASTER_TOOL WORK_DIR OUT_H OUT_CPP
"""
import concurrent.futures
import os
import subprocess
import sys

# Icon palette: colour table entries 80 to 95 (RGB565).
PALETTE = [0x0000, 0x4208, 0x8410, 0xA510, 0xFFFF, 0xF800, 0xE400, 0xE600,
           0xE708, 0x0300, 0x07E0, 0x0008, 0x2210, 0x0318, 0x6418, 0x8618]


def rgb565_parts(c):
    return ((c >> 11) & 31) * 255 // 31, ((c >> 5) & 63) * 255 // 63, (c & 31) * 255 // 31


PAL_RGB = [rgb565_parts(c) for c in PALETTE]


def nearest(r, g, b):
    best, bi = None, 0
    for i, (pr, pg, pb) in enumerate(PAL_RGB):
        d = (r - pr) ** 2 + (g - pg) ** 2 + (b - pb) ** 2
        if best is None or d < best:
            best, bi = d, i
    return bi


def rle_nibbles(nib):
    """Nibble run-length code: marker = least frequent value (lowest on a tie),
    runs of 4..128 as M, count-1 (one nibble up to 7, else two), value; short
    runs of other values literally; short runs of M as M, count-1."""
    counts = [0] * 16
    for v in nib:
        counts[v] += 1
    m = min(range(16), key=lambda v: (counts[v], v))
    out = [m]
    i = 0
    while i < len(nib):
        v = nib[i]
        n = 1
        while i + n < len(nib) and nib[i + n] == v and n < 128:
            n += 1
        if n >= 4:
            c = n - 1
            out += [m, c] if c <= 7 else [m, 8 + c // 16, c % 16]
            out.append(v)
        elif v != m:
            out += [v] * n
        else:
            out += [m, n - 1]
        i += n
    return out


def pack(nib):
    if len(nib) % 2:
        nib = nib + [0]
    return bytes((nib[i] << 4) | nib[i + 1] for i in range(0, len(nib), 2))


def run_code(data, w, h):
    """Records of rows (bottom up) with each repeat of the previous pixel in
    its row coded as a run record: red 0x5A, the count in green and blue,
    alpha 0."""
    out = bytearray()
    for r in range(h):
        row = [bytes(data[(r * w + c) * 4:(r * w + c) * 4 + 4]) for c in range(w)]
        c = 0
        while c < w:
            out += row[c]
            n = 1
            while c + n < w and row[c + n] == row[c] and n < 0xFFFF:
                n += 1
            if n > 1:
                out += bytes((0x5A, (n - 1) & 0xFF, (n - 1) >> 8, 0))
            c += n
    return bytes(out)


def run_decode(code, w, h):
    """The literal records a drawer reads from run-coded ones (the previous
    pixel carries over rows; a run stops at its row's end)."""
    out = bytearray()
    prev = b"\0\0\0\xff"
    i = 0
    for _ in range(h):
        c = 0
        while c < w:
            rec = code[i:i + 4]
            i += 4
            if rec[0] == 0x5A and rec[3] == 0:
                n = min(w - c, rec[1] | (rec[2] << 8))
                out += prev * n
                c += n
            else:
                prev = rec
                out += rec
                c += 1
    return bytes(out)


def c_bytes(data):
    rows = []
    for i in range(0, len(data), 16):
        rows.append("    " + ", ".join("0x%02X" % b for b in data[i:i + 16]) + ",")
    return "\n".join(rows)


def main():
    manifest, raster, work, out_h, out_cpp = sys.argv[1:6]
    base = os.path.dirname(os.path.abspath(manifest))
    decls, defs = [], []
    names = set()
    icon32s = []  # every icon of RGBA records, for the drawing tests
    with open(manifest, encoding="utf-8") as f:
        rows = [ln.split("#", 1)[0].split() for ln in f]
    rows = [row for row in rows if row]
    for row in rows:
        if len(row) != 5:
            sys.exit("%s: bad row %s" % (manifest, " ".join(row)))
        if not row[0].isidentifier() or row[0] in names:
            sys.exit("%s: bad or repeated name %s" % (manifest, row[0]))
        names.add(row[0])

    # The pictures are rasterised side by side, one tool process each; the records
    # below are made in the list's order.
    def raster_one(row):
        rgba_path = os.path.join(work, row[0] + ".rgba")
        subprocess.run([raster, os.path.join(base, row[4]), row[2], row[3], rgba_path], check=True)
        return rgba_path

    with concurrent.futures.ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0))) as pool:
        rgba_paths = list(pool.map(raster_one, rows))
    for row, rgba_path in zip(rows, rgba_paths):
        name, form, w, h = row[0], row[1], int(row[2]), int(row[3])
        px = open(rgba_path, "rb").read()
        if len(px) != w * h * 4:
            sys.exit("%s: raster size mismatch" % name)
        top_rows = [px[r * w * 4:(r + 1) * w * 4] for r in range(h)]
        if form in ("image32", "icon32", "icon32runs"):
            data = b"".join(reversed(top_rows))  # the records run from the bottom row up
            # a literal record may not read as a run: transparent pixels get red 0
            data = bytearray(data)
            for i in range(0, len(data), 4):
                if data[i + 3] == 0:
                    data[i:i + 4] = b"\0\0\0\0"
            if form == "icon32runs":
                literal = bytes(data)
                data = run_code(literal, w, h)
                if run_decode(data, w, h) != literal:
                    sys.exit("%s: the runs do not give the pixels back" % name)
            defs.append("static const U8 s_au8%s[%d] = {\n%s\n};" % (name, len(data), c_bytes(data)))
            if form == "image32":
                decls.append("extern const IMAGE32 %s;  // %d x %d" % (name, w, h))
                defs.append("const IMAGE32 %s = {s_au8%s, nullptr, %d, %d, 0};\n" % (name, name, w, h))
            else:
                decls.append("extern const ICON %s;  // %d x %d" % (name, w, h))
                defs.append("const ICON %s = {s_au8%s, nullptr, %d, %d, ICON_PNG_IMAGE32};\n" % (name, name, w, h))
                icon32s.append(name)
        elif form == "icon_rle":
            nib = []
            for r in top_rows:  # palette icons run from the top row down
                for x in range(w):
                    cr, cg, cb, ca = r[4 * x:4 * x + 4]
                    nib.append(-1 if ca < 128 else nearest(cr, cg, cb))
            used = set(v for v in nib if v >= 0)
            free = [v for v in range(16) if v not in used]
            if not free:
                sys.exit("%s: all 16 palette colours used, no transparent index left" % name)
            t = free[0]
            nib = [t if v < 0 else v for v in nib]
            code = pack(rle_nibbles(nib))
            plain = pack(nib)
            if len(code) < len(plain):
                data, kind = code, "ICON_RLE_TRANSPARENT_COLOR"
            else:
                data, kind = plain, "ICON_TRANSPARENT_COLOR"
            defs.append("static const U8 s_au8%s[%d] = {\n%s\n};" % (name, len(data), c_bytes(data)))
            defs.append("static const U8 s_u8%sTransparent = %d;" % (name, t))
            decls.append("extern const ICON %s;  // %d x %d" % (name, w, h))
            defs.append("const ICON %s = {s_au8%s, &s_u8%sTransparent, %d, %d, %s, %d};\n"
                        % (name, name, name, w, h, kind, len(data)))
        else:
            sys.exit("%s: unknown form %s" % (name, form))
    decls.append("// Every ICON_PNG_IMAGE32 icon above, in the order of the list.")
    decls.append("extern const ICON* const g_apAllImage32Icons[%d];" % max(1, len(icon32s)))
    defs.append("const ICON* const g_apAllImage32Icons[%d] = {\n%s\n};" %
                (max(1, len(icon32s)), "\n".join("    &%s," % n for n in icon32s) or "    nullptr,"))
    h_lines = ["// Generated by tools/images/make_images.py from assets/images/images.txt.",
               "#pragma once", "", '#include "graphics/g_icon.h"', '#include "graphics/g_image32.h"', ""] + decls
    cpp_lines = ["// Generated by tools/images/make_images.py from assets/images/images.txt.",
                 '#include "assets/images.h"', ""] + defs
    for path, lines in ((out_h, h_lines), (out_cpp, cpp_lines)):
        tmp = path + ".tmp"
        with open(tmp, "w") as f:
            f.write("\n".join(lines) + "\n")
        os.replace(tmp, path)


if __name__ == "__main__":
    main()
