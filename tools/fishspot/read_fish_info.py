#!/usr/bin/env python3
"""An independent reader of fish.xml over xml.etree, written from the file's
rules, for the tests: prints the species table the unit should hold, one
line a entry:

  species NAME / season NAME / time NAME / regular F1,...,F12 / other CHANGE NAME

Usage: read_fish_info.py FILE
"""
import re
import sys
import xml.etree.ElementTree as ET

MAX_SPECIES, MAX_SEASONS, MAX_TIMES, MAX_REGULAR, MAX_OTHER = 15, 20, 23, 8, 16
PLACEHOLDERS = {("walleye%d" % i) for i in range(1, 16)}
INT = re.compile(rb"\s*([+-]?\d+)")


def size(name):
    return len(name.encode("utf-8"))


def scan_ints(text, previous):
    """sscanf("%d,%d,...") over the fields: stops at the first mismatch and
    keeps the previous values of the fields it did not reach."""
    data = (text or "").encode("utf-8")
    values = list(previous)
    pos = 0
    for i in range(len(values)):
        if i > 0:
            if data[pos:pos + 1] != b",":
                break
            pos += 1
        m = INT.match(data, pos)
        if not m:
            break
        values[i] = int(m.group(1))
        pos = m.end()
    return values


def read(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
        if len(data) > 10485760 or not data:
            return []
        root = ET.fromstring(data)
    except (OSError, ET.ParseError):
        return []
    if root.tag != "fish":
        return []
    table = []
    for sp in root:
        name = sp.get("name")
        if sp.tag != "species" or name is None or not 1 <= size(name) <= 50 or len(table) >= MAX_SPECIES:
            continue
        seasons = []
        for se in sp:
            sname = se.get("name")
            if se.tag != "season" or sname is None or not 1 <= size(sname) <= 30 or len(seasons) >= MAX_SEASONS:
                continue
            times = []
            for td in se:
                tname = td.get("name")
                if td.tag != "time_of_day" or tname is None or not 1 <= size(tname) <= 30 or len(times) >= MAX_TIMES:
                    continue
                regular, other = [], []
                for co in td:
                    cname = co.get("name")
                    if co.tag != "condition" or cname is None:
                        continue
                    if cname == "none":
                        values = [0] * 12
                        for st in co:
                            if st.tag != "str" or st.get("name") == "message":
                                continue
                            values = scan_ints(st.text, values)
                            if len(regular) < MAX_REGULAR:
                                regular.append(list(values))
                    else:
                        change = None
                        for st in co:
                            if st.tag == "str" and st.get("name") == "changeInDepth":
                                m = INT.match((st.text or "").encode("utf-8"))
                                change = int(m.group(1)) if m else 0
                        if change is not None and size(cname) <= 40 and len(other) < MAX_OTHER:
                            other.append((cname, change))
                times.append((tname, regular, other))
            if times:
                seasons.append((sname, times))
        if seasons and name.lower() not in PLACEHOLDERS:
            table.append((name, seasons))
    return table


def main(argv):
    for name, seasons in read(argv[1]):
        print("species " + name)
        for sname, times in seasons:
            print("season " + sname)
            for tname, regular, other in times:
                print("time " + tname)
                for values in regular:
                    print("regular " + ",".join(str(v) for v in values))
                for cname, change in other:
                    print("other %d %s" % (change, cname))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
