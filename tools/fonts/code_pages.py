"""Reader of assets/fonts/code_pages.txt, the unit's two single-byte code pages.

Shared by the face builder (the faces' single-byte charmaps), the code-page
header generator and the phrase-table generator, so that the glyph a byte
draws and the byte a phrase is written with come from the same row.
"""


class CodePages:
    def __init__(self, rows):
        # rows: list of (unicode, byte in page 0 or None, byte in page 1 or None)
        self.rows = rows
        self.to_unicode = [{}, {}]
        self.from_unicode = [{}, {}]
        for u, b0, b1 in rows:
            for page, b in ((0, b0), (1, b1)):
                if b is None:
                    continue
                if b in self.to_unicode[page]:
                    raise ValueError("byte %02X twice in page %d" % (b, page))
                self.to_unicode[page][b] = u
                self.from_unicode[page][u] = b

    def encode(self, text, page):
        """The bytes of `text` in a page; a character the page lacks is an error."""
        out = bytearray()
        for ch in text:
            b = self.from_unicode[page].get(ord(ch))
            if b is None:
                raise ValueError("%r (U+%04X) is not in code page %d" % (ch, ord(ch), page))
            out.append(b)
        return bytes(out)


def load(path):
    rows = []
    seen = set()
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) < 3 or not parts[0].startswith("U+"):
                raise ValueError("%s:%d: bad row" % (path, n))
            u = int(parts[0][2:], 16)
            if u in seen or not 0 < u <= 0xFFFF:
                raise ValueError("%s:%d: bad or repeated character" % (path, n))
            seen.add(u)
            bs = []
            for p in parts[1:3]:
                if p == "--":
                    bs.append(None)
                else:
                    b = int(p, 16)
                    if not 0x20 <= b <= 0xFF or b == 0x7F:
                        raise ValueError("%s:%d: byte %s is a control byte" % (path, n, p))
                    bs.append(b)
            rows.append((u, bs[0], bs[1]))
    return CodePages(rows)
