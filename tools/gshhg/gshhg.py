"""GSHHG coastlines from GMT's binned netCDF files, closed into polygons.

The binned files (package gmt-gshhg-low: crude, low, intermediate;
gmt-gshhg-high: high) cut the world into square bins, north row first, west
column first from 0° east. Each bin holds the levels of its four corners and
the pieces ("segments") of the shore polygons that fall in it, in 1/65535 of
the bin's side from its south-west corner. A segment either is a whole
polygon inside the bin or enters the bin on one side and leaves it on another.
Levels: 1 land, 2 lake, 3 island in a lake, 4 pond in such an island. Every
segment runs with land on its left: a land or island polygon (odd level) has
its interior on the left, a lake or pond (even level) on the right.

This module closes each bin's segments into polygons: for every level n the
region P_n of points at level n or deeper, as rings in bin units, each edge
marked as shore or as a cut along the bin's border. Land is then
(P1 − P2) ∪ (P3 − P4) and water in lakes (P2 − P3) ∪ P4.

Antarctica comes as its ice front (the files' default); the grounding-line
alternative (segments of other levels) is left out.

Imported by the basemap generator (tools/charts/) and the chart writer
(tools/duzgen/); run with /usr/bin/python3 (python3-netcdf4, python3-numpy,
python3-shapely).
"""
import bisect
import os

import netCDF4
import numpy as np

DATA_DIR = "/usr/share/gmt-gshhg"
RESOLUTIONS = {"crude": "c", "low": "l", "intermediate": "i", "high": "h", "full": "f"}

SIDE = 65535  # bin side in file units
# Sides as the files number them; 4 means the segment is a closed polygon.
SOUTH, EAST, NORTH, WEST, INSIDE = 0, 1, 2, 3, 4
LEVELS = (1, 2, 3, 4)


def path_of(resolution):
    """The binned shore file of a resolution name ("crude" … "full") or letter."""
    letter = RESOLUTIONS.get(resolution, resolution)
    if letter not in RESOLUTIONS.values():
        raise ValueError("unknown GSHHG resolution %r" % (resolution,))
    return os.path.join(DATA_DIR, "binned_GSHHS_%s.nc" % letter)


class Segment:
    """One shore piece in a bin: its level, the sides it enters and leaves by
    (INSIDE for a closed polygon) and its points, an (n, 2) int array in bin
    units, x east and y north from the south-west corner."""

    __slots__ = ("level", "entry", "exit", "points")

    def __init__(self, level, entry, exit_, points):
        self.level = level
        self.entry = entry
        self.exit = exit_
        self.points = points


class Binned:
    """The whole of one binned file, held in numpy arrays."""

    def __init__(self, resolution):
        self.path = path_of(resolution)
        with netCDF4.Dataset(self.path) as d:
            def var(name):
                return np.asarray(d.variables[name][:])

            self.bin_minutes = int(var("Bin_size_in_minutes")[0])
            self.nx = int(var("N_bins_in_360_longitude_range")[0])
            self.ny = int(var("N_bins_in_180_degree_latitude_range")[0])
            self._first_seg = var("Id_of_first_segment_in_a_bin").astype(np.int64)
            self._n_seg = var("N_segments_in_a_bin").astype(np.int64) & 0xFFFF
            self._nodes = var("Embedded_node_levels_in_a_bin").astype(np.int64) & 0xFFFF
            self._seg_info = var("Embedded_npts_levels_exit_entry_for_a_segment").astype(np.int64)
            self._first_pt = var("Id_of_first_point_in_a_segment").astype(np.int64)
            self._dx = var("Relative_longitude_from_SW_corner_of_bin").astype(np.int64) & 0xFFFF
            self._dy = var("Relative_latitude_from_SW_corner_of_bin").astype(np.int64) & 0xFFFF
        if self.nx * self.bin_minutes != 360 * 60 or self.ny * self.bin_minutes != 180 * 60:
            raise ValueError("%s: bins do not tile the world" % self.path)
        if len(self._n_seg) != self.nx * self.ny:
            raise ValueError("%s: %d bins, expected %d" % (self.path, len(self._n_seg), self.nx * self.ny))

    @property
    def bin_degrees(self):
        return self.bin_minutes / 60.0

    def bin_index(self, row, col):
        return row * self.nx + col

    def bin_box(self, b):
        """(west, south, east, north) of bin b in degrees; west in 0 … 360."""
        row, col = divmod(b, self.nx)
        north = 90 * 60 - row * self.bin_minutes
        west = col * self.bin_minutes
        return (west / 60.0, (north - self.bin_minutes) / 60.0, (west + self.bin_minutes) / 60.0, north / 60.0)

    def bins_in(self, west, south, east, north):
        """Bins meeting the box (degrees; west and east taken modulo 360, the
        box running east from west). Yields bin indices, north row first."""
        bm = self.bin_minutes
        row0 = max(0, int(np.floor((90 * 60 - north * 60) / bm)))
        row1 = min(self.ny - 1, int(np.ceil((90 * 60 - south * 60) / bm)) - 1)
        span = (east - west) % 360.0
        if span == 0 and east != west:
            span = 360.0
        if east == west + 360.0 or (west == -180.0 and east == 180.0):
            span = 360.0
        w = west % 360.0
        col0 = int(np.floor(w * 60 / bm))
        col1 = int(np.ceil((w + span) * 60 / bm)) - 1
        cols = sorted({c % self.nx for c in range(col0, max(col0, col1) + 1)})
        for row in range(row0, row1 + 1):
            for c in cols:
                yield self.bin_index(row, c)

    def corner_levels(self, b):
        """Levels of the corners (south-west, south-east, north-east, north-west)."""
        v = int(self._nodes[b])
        return ((v >> 9) & 7, (v >> 6) & 7, (v >> 3) & 7, v & 7)

    def segments(self, b):
        """The bin's segments of levels 1 … 4."""
        out = []
        first = int(self._first_seg[b])
        for s in range(first, first + int(self._n_seg[b])):
            info = int(self._seg_info[s])
            level = (info >> 6) & 7
            if level not in LEVELS:
                continue
            n = info >> 9
            p0 = int(self._first_pt[s])
            pts = np.stack([self._dx[p0:p0 + n], self._dy[p0:p0 + n]], axis=1)
            out.append(Segment(level, (info >> 3) & 7, info & 7, pts))
        return out


def _perimeter(side, x, y):
    """Distance along the bin's border, counter-clockwise from the south-west corner."""
    if side == SOUTH:
        return float(x)
    if side == EAST:
        return float(SIDE + y)
    if side == NORTH:
        return float(2 * SIDE + (SIDE - x))
    return float(3 * SIDE + (SIDE - y))


_CORNERS = ((0.0, (0, 0)), (float(SIDE), (SIDE, 0)), (2.0 * SIDE, (SIDE, SIDE)), (3.0 * SIDE, (0, SIDE)))
_FULL = 4.0 * SIDE


def _corners_between(t0, t1):
    """Corners met walking counter-clockwise from t0 to t1 (exclusive)."""
    d = (t1 - t0) % _FULL
    out = []
    for tc, xy in sorted(_CORNERS, key=lambda c: (c[0] - t0) % _FULL):
        dc = (tc - t0) % _FULL
        if 0 < dc < d:
            out.append(xy)
    return out


def _signed_area(points):
    x = points[:, 0].astype(np.float64)
    y = points[:, 1].astype(np.float64)
    return 0.5 * float(np.dot(x, np.roll(y, -1)) - np.dot(y, np.roll(x, -1)))


def _walk(entry, t_exit, cur, crossing):
    """How far along the border the entry lies from an exit. A piece that
    leaves the bin where it entered closes on itself when it turns
    counter-clockwise (or encloses nothing); otherwise the walk goes once round
    to come back to it."""
    t, i = entry
    d = (t - t_exit) % _FULL
    if d == 0 and i == cur and _signed_area(crossing[cur].points) < 0:
        return _FULL
    return d


def _successors(crossing):
    """For each piece crossing the border, the piece whose entry comes next
    counter-clockwise from its exit (the interior stays on the left). Entries
    are handed out once each, nearest first, so that pieces touching the border
    at one shared point still make closed rings."""
    entries = sorted((_perimeter(s.entry, *s.points[0]), i) for i, s in enumerate(crossing))
    ts = [t for t, _ in entries]
    n = len(crossing)

    def candidates(i, t_exit):
        k = bisect.bisect_left(ts, t_exit)
        last = None
        for j in range(n):
            e = (k + j) % n
            if _walk(entries[e], t_exit, i, crossing) == _FULL:
                last = e
                continue
            yield e
        if last is not None:
            yield last

    exits = []
    for i, s in enumerate(crossing):
        t_exit = _perimeter(s.exit, *s.points[-1])
        first = next(candidates(i, t_exit))
        exits.append((_walk(entries[first], t_exit, i, crossing), i, t_exit))
    taken = [False] * n
    nxt = [0] * n
    for _, i, t_exit in sorted(exits):
        for e in candidates(i, t_exit):
            if not taken[e]:
                taken[e] = True
                nxt[i] = entries[e][1]
                break
    return nxt


def level_rings(segments, corners, level):
    """The rings bounding P_level in one bin, each a list of (x, y) bin-unit
    points, closed (last point equal to the first), counter-clockwise. The
    edges of a ring that run along the bin's border are cuts, the others shore."""
    mine = [s for s in segments if s.level == level]
    if level % 2 == 0:
        # Water on the right: turn the pieces round so that P_level lies on the left.
        mine = [Segment(s.level, s.exit, s.entry, s.points[::-1]) for s in mine]
    rings = [[tuple(p) for p in s.points] for s in mine if s.entry == INSIDE]
    for r in rings:
        if r[0] != r[-1]:
            r.append(r[0])
    crossing = [s for s in mine if s.entry != INSIDE]
    if not crossing:
        # The border lies wholly inside P_level or wholly outside it.
        if min(corners) >= level:
            rings.append([(0, 0), (SIDE, 0), (SIDE, SIDE), (0, SIDE), (0, 0)])
        return rings
    nxt = _successors(crossing)
    used = [False] * len(crossing)
    for first in range(len(crossing)):
        if used[first]:
            continue
        ring = []
        cur = first
        while True:
            used[cur] = True
            seg = crossing[cur]
            ring.extend(tuple(p) for p in seg.points)
            t_exit = _perimeter(seg.exit, *seg.points[-1])
            t_next = _perimeter(crossing[nxt[cur]].entry, *crossing[nxt[cur]].points[0])
            ring.extend(_corners_between(t_exit, t_next))
            cur = nxt[cur]
            if cur == first:
                break
            if used[cur]:
                raise ValueError("shore segments of level %d do not close" % level)
        ring.append(ring[0])
        rings.append(ring)
    return rings


def bin_level_rings(binned, b):
    """{level: rings} for the levels 1 … 4 of bin b (see level_rings)."""
    segs = binned.segments(b)
    corners = binned.corner_levels(b)
    return {lv: level_rings(segs, corners, lv) for lv in LEVELS}


def to_degrees(binned, b, ring):
    """Bin-unit points to (lon, lat) degrees; lon in the bin's own 0 … 360 frame.
    Border points land exactly on the bin's edges."""
    west, south, _, _ = binned.bin_box(b)
    bm = binned.bin_minutes
    return [(west + (x * bm) / (SIDE * 60.0), south + (y * bm) / (SIDE * 60.0)) for x, y in ring]


def bin_areas(binned, b, islet_filter=None):
    """Land and lake areas of bin b as shapely geometries in bin units:
    (land, lakes, islets). A closed level-1 or level-3 ring for which
    islet_filter(points) is true is taken out of the areas and returned in
    islets (its points) instead; a closed level-2 or level-4 ring it accepts is
    dropped (too small a lake)."""
    from shapely.geometry import Polygon
    from shapely.ops import unary_union

    segs = binned.segments(b)
    corners = binned.corner_levels(b)
    islets = []
    if islet_filter is not None:
        kept = []
        for s in segs:
            if s.entry == INSIDE and islet_filter(s.points):
                if s.level in (1, 3):
                    islets.append(s.points)
                continue
            kept.append(s)
        segs = kept
    p = {}
    for lv in LEVELS:
        polys = []
        for r in level_rings(segs, corners, lv):
            if len(r) < 4:
                continue
            poly = Polygon(r)
            if not poly.is_valid:
                poly = poly.buffer(0)
            if not poly.is_empty:
                polys.append(poly)
        p[lv] = unary_union(polys) if polys else Polygon()
    land = p[1].difference(p[2]).union(p[3].difference(p[4]))
    lakes = p[2].difference(p[3]).union(p[4])
    return land, lakes, islets
