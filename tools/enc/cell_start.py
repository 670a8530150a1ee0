#!/usr/bin/python3
"""Prints where the simulated boat starts inside an ENC cell: the middle of
the cell's data coverage (M_COVR with CATCOV 1, else every feature's
extent), as the unit's settings SNLT and SNLN in its Mercator metres.

usage: cell_start.py CELL.000     prints "SNLT=<y>,SNLN=<x>"

Read with GDAL's S-57 driver (Debian's python3-gdal); exit 1 with a message
when the cell cannot be read or holds no position.
"""
import math
import sys

# The unit's Mercator metres (its navigation math): a sphere of radius
# 6,378,388 m, the geodetic latitude turned into the sphere's first.
RADIUS = 6378388.0
LAT_FACTOR = 0.9932811555305968
METRES_PER_DEGREE_LON = 111323.8715697006


def mercator(lat, lon):
    phi = math.atan(LAT_FACTOR * math.tan(math.radians(lat)))
    y = RADIUS * math.log(math.tan((phi + math.pi / 2.0) * 0.5))
    return int(round(y)), int(round(lon * METRES_PER_DEGREE_LON))


def extent(ds):
    """(west, south, east, north) of the coverage, or of every feature."""
    def grow(box, env):
        w, e, s, n = env
        return (w, s, e, n) if box is None else (min(box[0], w), min(box[1], s), max(box[2], e), max(box[3], n))

    box = None
    cover = ds.GetLayerByName("M_COVR")
    if cover is not None:
        for f in cover:
            g = f.GetGeometryRef()
            if g is not None and f.GetField("CATCOV") in (None, 1):
                box = grow(box, g.GetEnvelope())
    if box is None:
        for i in range(ds.GetLayerCount()):
            for f in ds.GetLayer(i):
                g = f.GetGeometryRef()
                if g is not None and not g.IsEmpty():
                    box = grow(box, g.GetEnvelope())
    return box


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[3].strip(), file=sys.stderr)
        return 2
    from osgeo import gdal, ogr
    gdal.UseExceptions()
    try:
        ds = ogr.Open(argv[1])
    except RuntimeError as e:
        ds = None
        reason = str(e)
    else:
        reason = "not a readable S-57 cell"
    if ds is None:
        print("cell_start: %s: %s" % (argv[1], reason), file=sys.stderr)
        return 1
    box = extent(ds)
    if box is None:
        print("cell_start: %s: no position in the cell" % argv[1], file=sys.stderr)
        return 1
    y, x = mercator((box[1] + box[3]) / 2.0, (box[0] + box[2]) / 2.0)
    print("SNLT=%d,SNLN=%d" % (y, x))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
