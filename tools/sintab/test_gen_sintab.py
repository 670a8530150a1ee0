#!/usr/bin/env python3
"""Tests of the sine-table generator: its stated entries, its shape, and that
the committed table source is its output."""
import math
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_sintab as g  # noqa: E402

COMMITTED = os.path.join(HERE, "..", "..", "src", "graphics", "tsmatrix_sintab.cpp")


class Generator(unittest.TestCase):
    def setUp(self):
        self.values = g.table()

    def test_stated_entries(self):
        self.assertEqual(len(self.values), 1025)
        self.assertEqual(self.values[0], 0)
        self.assertEqual(self.values[341], 8192)
        self.assertEqual(self.values[1023], 16384)
        self.assertEqual(self.values[1024], 16384)

    def test_double_precision_misses_entry_341(self):
        # The reason for the exact generator: a double-precision floor is one short.
        self.assertEqual(math.floor(16384 * math.sin(341 * math.pi / 2046)), 8191)

    def test_rises_and_stays_within_one_of_double_precision(self):
        for i in range(1, 1025):
            self.assertGreaterEqual(self.values[i], self.values[i - 1], i)
        for i in range(1024):
            self.assertLessEqual(abs(self.values[i] - 16384 * math.sin(i * math.pi / 2046)), 1.0, i)

    def test_committed_table_is_the_output(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "out.cpp")
            g.main(["gen_sintab.py", path])
            with open(path, encoding="ascii") as f:
                fresh = f.read()
        with open(COMMITTED, encoding="ascii") as f:
            self.assertEqual(f.read(), fresh)


if __name__ == "__main__":
    unittest.main()
