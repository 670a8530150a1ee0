#!/usr/bin/python3
"""The thermistor table generator: through its ten points, flat to index 64,
strictly falling after it, and its output a valid table of 1024 values."""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_water_temp_table as gen  # noqa: E402

rows = gen.table()
failures = []
if len(rows) != 1024:
    failures.append("%d values, not 1024" % len(rows))
for index, literal in gen.POINTS:
    if rows[index][1] != literal:
        failures.append("index %d holds %s, not %s" % (index, rows[index][1], literal))
for i in range(0, 65):
    if rows[i][0] != 99.9:
        failures.append("index %d is %r, not the flat 99.9" % (i, rows[i][0]))
for i in range(65, 1024):
    if not rows[i][0] < rows[i - 1][0]:
        failures.append("index %d (%r) does not fall below index %d (%r)" % (i, rows[i][0], i - 1, rows[i - 1][0]))
with tempfile.TemporaryDirectory() as d:
    out = os.path.join(d, "table.cpp")
    gen.write(out)
    text = open(out, encoding="ascii").read()
    values = re.findall(r"(-?\d+\.\d+)f", text)
    if len(values) != 1024:
        failures.append("the source holds %d values" % len(values))
    elif any(float(v) != r[0] for v, r in zip(values, rows)):
        failures.append("the source's values differ from the table")
for f in failures[:20]:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
