#!/usr/bin/env python3
"""Tests of the alphabet generator: the committed phrase file is its output,
and every entry keeps to its page and its order."""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, HERE)
import gen_alphabets as g  # noqa: E402

CODE_PAGES = os.path.join(ROOT, "assets", "fonts", "code_pages.txt")
COMMITTED = os.path.join(ROOT, "assets", "text", "alphabet.txt")
CLDR = os.environ.get("TORVEX_CLDR", g.CLDR_DEFAULT)


class Generator(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.texts, cls.missing = g.build(CODE_PAGES, CLDR)

    def test_committed_file_is_the_output(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "alphabet.txt")
            g.main(["gen", CODE_PAGES, out, "--cldr", CLDR])
            with open(out, encoding="utf-8") as a, open(COMMITTED, encoding="utf-8") as b:
                self.assertEqual(a.read(), b.read())

    def test_left_out_letters(self):
        counts = {k: len(v) for k, v in self.missing.items() if v}
        self.assertEqual(counts, {"el": 70, "pl": 16, "cs": 14, "lv": 18, "lt": 14, "tr": 5})
        self.assertEqual(self.missing["tr"], ["ğ", "ş", "Ğ", "İ", "Ş"])

    def test_shapes(self):
        t = self.texts
        self.assertEqual(t["el"], g.ENGLISH)
        self.assertEqual(t["no"], t["da"])
        self.assertEqual(t["sv"], t["fi"])
        self.assertTrue(t["da"].startswith("ABCDEFGHIJKLMNOPQRSTUVWXYZÆØÅabc"))
        self.assertTrue(t["de"].startswith("AÄB"))
        self.assertIn("ı", t["tr"])
        self.assertTrue(t["bg"].endswith("0123456789 +/-"))
        self.assertEqual(len(g.JAPANESE), 94)
        for lang, text in t.items():
            self.assertEqual(len(set(text)), len(text), lang)
            tail = " +/-" if lang == "bg" else " -/+"
            self.assertTrue(text.endswith(g.DIGITS + tail), lang)
            if lang in ("ru", "bg"):
                self.assertFalse(any("A" <= c <= "z" for c in text), lang)
            elif lang != "ja":
                for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz":
                    self.assertIn(c, text, lang)


if __name__ == "__main__":
    unittest.main()
