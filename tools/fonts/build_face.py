#!/usr/bin/python3
"""Builds one of the unit's compiled-in faces from a TrueType font.

The text engine expects of each face: TrueType outlines, exactly three
charmaps in this order - charmap 0 and 1 the unit's two single-byte code pages
(Macintosh platform, trimmed-table format 6), charmap 2 the Unicode BMP
(Windows platform, Unicode encoding, format 4) - and a 'kern' table that
FreeType's FT_Get_Kerning reads. The face is cut down to the characters the
unit shows (the code pages plus the Unicode ranges given), its layout tables
(GSUB, GPOS, GDEF) are dropped after their pair kerning has been carried into
the 'kern' table, and the hinting is kept.

usage: build_face.py --code-pages FILE --in FONT [--index N] --out FILE
                     [--keep RANGE ...] [--keep-charset CODEC:RANGE ...]
A RANGE is "0020-007E" or "3000"; a charset keeps the characters that the
two-byte codec (gb2312, big5, euc_jp, euc_kr) holds in a lead-byte range,
e.g. "gb2312:B0-D7" for the 3755 first-level hanzi.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import code_pages  # noqa: E402

from fontTools import subset  # noqa: E402
from fontTools.ttLib import TTCollection, TTFont, newTable  # noqa: E402
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable  # noqa: E402
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0  # noqa: E402

# A format-0 kern subtable counts its bytes in 16 bits: 14 + 6 x pairs.
MAX_KERN_PAIRS = (0xFFFF - 14) // 6


def parse_range(text):
    if "-" in text:
        a, b = text.split("-")
        return range(int(a, 16), int(b, 16) + 1)
    return range(int(text, 16), int(text, 16) + 1)


def charset_chars(charset):
    codec, leads = charset.split(":")
    lo, hi = (int(x, 16) for x in leads.split("-"))
    out = set()
    for lead in range(lo, hi + 1):
        for trail in range(0x40, 0xFF):
            try:
                s = bytes([lead, trail]).decode(codec)
            except UnicodeDecodeError:
                continue
            if len(s) == 1:
                out.add(ord(s))
    return out


def gpos_pairs(font):
    """Pair kerning (x advance of the first glyph) of the GPOS 'kern' feature."""
    pairs = {}
    if "GPOS" not in font:
        return pairs
    gpos = font["GPOS"].table
    lookups = set()
    for fr in gpos.FeatureList.FeatureRecord:
        if fr.FeatureTag == "kern":
            lookups.update(fr.Feature.LookupListIndex)
    for i in sorted(lookups):
        lookup = gpos.LookupList.Lookup[i]
        for st in lookup.SubTable:
            if lookup.LookupType == 9:
                st = st.ExtSubTable
            if getattr(st, "LookupType", 2) != 2 and lookup.LookupType != 9:
                continue
            if st.Format == 1:
                for first, ps in zip(st.Coverage.glyphs, st.PairSet):
                    for rec in ps.PairValueRecord:
                        v = getattr(rec.Value1, "XAdvance", 0) if rec.Value1 else 0
                        if v:
                            pairs.setdefault((first, rec.SecondGlyph), v)
            elif st.Format == 2:
                c1 = st.ClassDef1.classDefs
                c2 = st.ClassDef2.classDefs
                by2 = {}
                for g, c in c2.items():
                    by2.setdefault(c, []).append(g)
                for first in st.Coverage.glyphs:
                    rec1 = st.Class1Record[c1.get(first, 0)]
                    for c, rec2 in enumerate(rec1.Class2Record):
                        v = getattr(rec2.Value1, "XAdvance", 0) if rec2.Value1 else 0
                        if v and c in by2:
                            for second in by2[c]:
                                pairs.setdefault((first, second), v)
    return pairs


def set_kern(font, pairs):
    kern = newTable("kern")
    kern.version = 0
    sub = KernTable_format_0()
    sub.version = 0
    sub.coverage = 1  # horizontal kerning values
    sub.format = 0
    sub.kernTable = dict(sorted(pairs.items())[:MAX_KERN_PAIRS])
    kern.kernTables = [sub]
    font["kern"] = kern


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--code-pages", required=True)
    ap.add_argument("--in", dest="src", required=True)
    ap.add_argument("--index", type=int, default=0)
    ap.add_argument("--out", required=True)
    ap.add_argument("--keep", action="append", default=[])
    ap.add_argument("--keep-charset", action="append", default=[])
    a = ap.parse_args()

    pages = code_pages.load(a.code_pages)
    if a.src.lower().endswith(".ttc"):
        font = TTCollection(a.src, lazy=False).fonts[a.index]
    else:
        font = TTFont(a.src, lazy=False)
    if "glyf" not in font:
        sys.exit("%s: not a TrueType-outline face" % a.src)

    # Pair kerning of the layout tables joins what a 'kern' table already holds.
    pairs = gpos_pairs(font)
    if "kern" in font:
        for st in font["kern"].kernTables:
            if getattr(st, "format", 0) == 0 and st.coverage & 1:
                for k, v in st.kernTable.items():
                    pairs[k] = v
    set_kern(font, pairs)

    wanted = set(u for u, _, _ in pages.rows)
    for r in a.keep:
        wanted.update(parse_range(r))
    for cs in a.keep_charset:
        wanted.update(charset_chars(cs))
    have = font.getBestCmap()
    unicodes = sorted(u for u in wanted if u in have and u <= 0xFFFF)

    opts = subset.Options()
    opts.layout_features = []
    opts.drop_tables += ["GSUB", "GPOS", "GDEF", "FFTM", "MATH", "vhea", "vmtx", "BASE", "JSTF"]
    opts.legacy_kern = True
    opts.hinting = True
    opts.notdef_outline = True
    opts.glyph_names = False
    opts.name_IDs = ["*"]
    opts.name_languages = ["*"]
    sub = subset.Subsetter(opts)
    sub.populate(unicodes=unicodes)
    sub.subset(font)

    best = {u: g for u, g in font.getBestCmap().items() if u <= 0xFFFF}
    tables = []
    for page, enc in ((0, 0), (1, 7)):  # Roman, then Cyrillic script code
        st = CmapSubtable.newSubtable(6)
        st.platformID, st.platEncID, st.language = 1, enc, 0
        st.cmap = {b: best[u] for b, u in pages.to_unicode[page].items() if u in best}
        tables.append(st)
    st = CmapSubtable.newSubtable(4)
    st.platformID, st.platEncID, st.language = 3, 1, 0
    st.cmap = best
    tables.append(st)
    font["cmap"].tableVersion = 0
    font["cmap"].tables = tables

    missing = [u for u, _, _ in pages.rows if u not in best]
    if missing:
        print("%s: no glyph for %s" % (os.path.basename(a.out), " ".join("U+%04X" % u for u in missing)))
    font.save(a.out)
    print("%s: %d characters, %d glyphs, %d kerning pairs, %d bytes" % (
        os.path.basename(a.out), len(best), len(font.getGlyphOrder()),
        len(font["kern"].kernTables[0].kernTable), os.path.getsize(a.out)))


if __name__ == "__main__":
    main()
