#!/usr/bin/env python3
"""The committed acronym table is the generator's output, and the generator's rules hold."""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_enc_attribute_acronyms as g  # noqa: E402

COMMITTED = os.path.join(HERE, "..", "..", "src", "tovrine", "DuzEncAttributeAcronymS57.inc")


class Generator(unittest.TestCase):
    def test_committed_table_is_the_output(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "out.inc")
            g.main(["gen", g.DEFAULT_CSV, out])
            with open(out, encoding="utf-8") as a, open(COMMITTED, encoding="utf-8") as b:
                self.assertEqual(a.read(), b.read())

    def test_dollar_becomes_underscore_and_named_codes_hold(self):
        picked = dict(g.read_codes(g.DEFAULT_CSV))
        self.assertEqual(picked["_SCALE"], 154)
        self.assertEqual(picked["COLOUR"], 75)
        self.assertEqual(picked["_NTXST"], 303)
        self.assertNotIn("$SCALE", picked)

    def test_only_the_three_ranges(self):
        codes = [c for _, c in g.read_codes(g.DEFAULT_CSV)]
        self.assertEqual(len(codes), 200)
        self.assertEqual((codes[0], codes[191], codes[192], codes[196], codes[197], codes[-1]),
                         (1, 192, 300, 304, 400, 402))

    def test_a_missing_code_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "short.csv")
            with open(src, "w", encoding="utf-8") as f:
                f.write('"Code","Attribute","Acronym","Attributetype","Class"\n1,Agency,AGENCY,A,F\n')
            with self.assertRaises(SystemExit):
                g.read_codes(src)


if __name__ == "__main__":
    unittest.main()
