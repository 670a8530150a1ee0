#!/usr/bin/python3
"""Fails on an #include that points up the layer order of the areas.

Each folder of src/ is one area; an area may include its own headers and
those of the areas below it, never those above (a call up goes through the
caller's hook table). The order is design.md's, lowest first. A folder that
is not in the order is refused too, so that a new area cannot land without
taking its place here. Tests, fuzz targets and benchmarks are exempt: only
src/ is read.

    /usr/bin/python3 tools/checks/layer_includes.py [source root]
"""
import os
import re
import sys

# Lowest first. Areas on one line share a rank: the chart engines.
ORDER = [
    ["runtime"],
    ["board"],
    ["graphics"],
    ["vendorkit"],
    ["ui"],
    ["navdata"],
    ["sonar"],
    ["nmea"],
    ["card"],
    ["unit"],
    ["sonarview"],
    ["nav"],
    ["tovrine", "lakechart"],
    ["chart"],
    ["chartoverlay"],
    ["livemap"],
    ["navmanager"],
    ["astro"],
    ["fishspot"],
    ["inlinetest"],
    ["accessory"],
    ["app"],
]
RANK = {area: rank for rank, areas in enumerate(ORDER) for area in areas}
# Headers the build generates (build/<tree>/generated), by the area that owns them.
GENERATED = {"text": "runtime", "fonts": "graphics", "assets": "graphics"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def area_of_include(path):
    head = path.split("/", 1)[0] if "/" in path else None
    if head is None:
        return None
    return GENERATED.get(head, head)


def check(src):
    faults = []
    for area in sorted(os.listdir(src)):
        folder = os.path.join(src, area)
        if not os.path.isdir(folder):
            continue
        if area not in RANK:
            faults.append(f"src/{area}/: an area outside the layer order (give it its place in design.md "
                          f"and in {os.path.relpath(__file__)})")
            continue
        for root, _, files in os.walk(folder):
            for name in sorted(files):
                if not name.endswith((".h", ".hpp", ".cpp", ".c", ".inc")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = area_of_include(m.group(1))
                        where = f"{os.path.relpath(path, os.path.dirname(src))}:{number}"
                        if target is None:
                            faults.append(f'{where}: "{m.group(1)}" does not start at src/ (area/file.h)')
                        elif target not in RANK:
                            faults.append(f'{where}: "{m.group(1)}" names no area of the layer order')
                        elif RANK[target] > RANK[area]:
                            faults.append(f'{where}: {area} includes "{m.group(1)}" from {target}, '
                                          f"a layer above it (call up through {area}'s hooks)")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__))))
    faults = check(os.path.join(root, "src"))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layer order")
        return 1
    print("every include of src/ keeps to the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
