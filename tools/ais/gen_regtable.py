#!/usr/bin/python3
"""Turns tools/ais/mid_table.txt into the MID table of the AIS decoder.

Usage: gen_regtable.py mid_table.txt out.cpp

The file's shape is checked: three fields a row, MIDs ascending except that
the rows 208 to 210 stand twice in succession, codes of at most nine and
names of at most 29 characters, 201 first, 775 before the fallback row
{1000, "UKN", "UnKnown"} that ends it.
"""
import sys


def read_rows(path):
    rows = []
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            parts = line.split("|")
            if len(parts) != 3:
                sys.exit(f"{path}:{number}: three fields separated by '|' expected")
            mid, code, name = int(parts[0]), parts[1], parts[2]
            if len(code) > 9 or len(name) > 29 or '"' in name or "\\" in name:
                sys.exit(f"{path}:{number}: code or name too long, or not plain text")
            rows.append((mid, code, name))
    return rows


def check_shape(rows):
    mids = [r[0] for r in rows]
    if rows[0][:1] != (201,) or rows[0][2] != "Albania":
        sys.exit("the table starts with 201 Albania")
    if rows[-1] != (1000, "UKN", "UnKnown"):
        sys.exit("the fallback row {1000, UKN, UnKnown} ends the table")
    if rows[-2][0] != 775 or rows[-2][2] != "Venezuela":
        sys.exit("775 Venezuela stands before the fallback row")
    at = mids.index(208)
    if mids[at:at + 6] != [208, 209, 210, 208, 209, 210]:
        sys.exit("the rows 208 to 210 stand twice in succession")
    rest = mids[:at + 3] + mids[at + 6:-1]
    if any(b <= a for a, b in zip(rest, rest[1:])):
        sys.exit("MIDs ascend")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rows = read_rows(sys.argv[1])
    check_shape(rows)
    out = ["// Made by tools/ais/gen_regtable.py from tools/ais/mid_table.txt.",
           '#include "nmea/ais/ais_regtbl.h"', "", "const AIS_REG_ROW regTable[] = {"]
    for mid, code, name in rows:
        out.append(f'    {{{mid}, "{code}", "{name}"}},')
    out += ["};", "", "const int regTableRows = static_cast<int>(sizeof regTable / sizeof regTable[0]);", ""]
    with open(sys.argv[2], "w", encoding="ascii") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
