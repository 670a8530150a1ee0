#!/usr/bin/python3
"""Compares two folder trees: the same names at every level, the same kinds
(folder or file) and the same bytes in every file. Exit status 0 when they
are equal, 1 with the differences listed otherwise.

usage: compare_trees.py EXPECTED ACTUAL
"""
import os
import sys


def walk(root):
    out = {}
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        for d in dirs:
            out[os.path.normpath(os.path.join(rel, d))] = None
        for f in files:
            with open(os.path.join(folder, f), "rb") as h:
                out[os.path.normpath(os.path.join(rel, f))] = h.read()
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    expected, actual = walk(sys.argv[1]), walk(sys.argv[2])
    faults = []
    for name in sorted(set(expected) | set(actual)):
        if name not in actual:
            faults.append("missing: " + name)
        elif name not in expected:
            faults.append("extra: " + name)
        elif expected[name] != actual[name]:
            faults.append("differs: " + name)
    if not expected:
        faults.append("nothing to compare in " + sys.argv[1])
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
