#!/usr/bin/python3
"""Tests of the chart generator: what it writes is read back by a small parser
of this file's own (written from README.md, sharing nothing with the
generator or the unit's reader) and held against the layout's rules, the
caller's scale formulas and GMT's own land/water answer (`gmt select`) on the
same GSHHG data."""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "make_charts.py")
PYTHON = "/usr/bin/python3"


# ---- The parser: README.md, byte by byte ----------------------------------

class BadChart(Exception):
    pass


def need(cond, what):
    if not cond:
        raise BadChart(what)


class Reader:
    def __init__(self, data):
        self.d = data

    def get(self, fmt, off):
        size = struct.calcsize("<" + fmt)
        need(0 <= off and off + size <= len(self.d), "read past the end at %d" % off)
        return struct.unpack_from("<" + fmt, self.d, off)


def parse(data):
    """The whole chart as plain python values; BadChart on any broken rule."""
    r = Reader(data)
    magic, version, hsize, fsize, maps_off, langs_off, texts_off, texts_size, ports_off = r.get("4sHHIIIIII", 0)
    need(magic == b"TVKC", "magic")
    need(version == 1 and hsize == 32, "version or header size")
    need(fsize == len(data), "file size")
    need(maps_off >= 32 and langs_off >= 32 and texts_off >= 32, "section inside the header")
    need(texts_off + texts_size <= fsize, "texts past the end")
    n_langs, n_texts = r.get("HH", langs_off)
    need(1 <= n_langs <= 32 and 1 <= n_texts <= 1024, "language or text count")
    languages = {}
    for i in range(n_langs):
        code, _, first = r.get("2sHI", langs_off + 4 + 8 * i)
        code = code.decode("ascii")
        need(code.isalpha() and code.isupper() and code not in languages, "language code")
        texts, off = [], texts_off + first
        for _ in range(n_texts):
            need(off + 2 <= texts_off + texts_size, "text outside the texts")
            (n,) = r.get("H", off)
            need(n <= 1023 and off + 2 + n <= texts_off + texts_size, "text length")
            texts.append(data[off + 2:off + 2 + n].decode("utf-8"))
            off += 2 + n
        languages[code] = texts
    n_maps, _ = r.get("HH", maps_off)
    need(1 <= n_maps <= 64, "map count")
    maps = []
    for i in range(n_maps):
        (left, bottom, right, top, rx, ry, fmin, ovz, n_layers, layers_off, name, _) = \
            r.get("iiiiiifhHIHH", maps_off + 4 + 40 * i)
        need(-20038300 <= left <= 20038300 and -20038300 <= right <= 20038300 and left != right, "x range")
        need(-15433198 <= bottom < top <= 15433198, "y range")
        need(1 <= rx <= 2 ** 30 and 1 <= ry <= 2 ** 30, "resolution")
        need(math.isfinite(fmin) and fmin > 0, "fMinField")
        need(0 <= ovz <= 8 and 1 <= n_layers <= 32 and name < n_texts, "map fields")
        m = dict(left=left, bottom=bottom, right=right, top=top, res_x=rx, res_y=ry, min_field=fmin,
                 max_ovz=ovz, name=name, layers=[])
        codes = set()
        for j in range(n_layers):
            code, colour, lname, _, n_feat, f_off, f_size = r.get("HHHHIII", layers_off + 20 * j)
            need(1 <= code <= 1023 and code not in codes and colour <= 255 and lname < n_texts, "layer")
            need(f_off + f_size <= fsize, "layer block past the end")
            codes.add(code)
            if code == 1023:
                # The object table: object records, not features.
                m["objects"] = parse_objects(r, f_off, f_size, n_feat, n_texts)
                m["layers"].append(dict(code=code, colour=colour, name=lname, features=[]))
                continue
            feats, off = [], f_off
            for _ in range(n_feat):
                feats.append(parse_feature(r, off, f_off + f_size, code & 3, rx, ry))
                off += feats[-1]["size"]
            need(off == f_off + f_size, "features do not fill the layer block")
            m["layers"].append(dict(code=code, colour=colour, name=lname, features=feats))
        maps.append(m)
    ports = parse_ports(r, ports_off) if ports_off else None
    return dict(maps=maps, languages=languages, ports=ports)


def parse_ports(r, off):
    """A port section: its page languages and sites; BadChart on any broken rule."""
    need(off >= 32, "port section inside the header")
    magic, version, n_sites, languages = r.get("4sHHH", off)
    need(magic == b"TVKP" and version == 1, "port section magic or version")
    need(n_sites <= 200, "site count")
    need(languages & 2 and not languages & ~0x3E, "port-page languages")
    extras_size = r.get("I", off + 12)[0]
    sites = []
    for i in range(n_sites):
        x, y, code, kind, _, name = r.get("iiHBB28s", off + 16 + 40 * i)
        need(-20038300 <= x <= 20038300 and -15433198 <= y <= 15433198, "site outside the map limits")
        need(1 <= kind <= 6 and b"\0" in name, "site kind or name")
        sites.append(dict(x=x, y=y, code=code, kind=kind, name=name.split(b"\0")[0].decode("utf-8")))
    tokens = []
    if extras_size:
        tokens = parse_extras(r, off + 16 + 40 * n_sites, extras_size, sites)
    return dict(languages=languages, sites=sites, tokens=tokens)


def parse_extras(r, base, size, sites):
    """The extras: each site's items (kind, payload fields) into its "items";
    the tokens (service, language, text) returned."""
    need(base + size <= len(r.d), "extras inside the file")
    magic, n_sites, n_tokens, tokens_at = r.get("4sHHI", base)
    need(magic == b"TVKX" and n_sites == len(sites) and n_tokens <= 4096, "extras header")
    for i, site in enumerate(sites):
        site["items"] = []
        at = r.get("I", base + 12 + 4 * i)[0]
        while at:
            need(at + 4 <= size, "item inside the extras")
            kind, _, length = r.get("BBH", base + at)
            if kind == 0:
                break
            need(at + 4 + length <= size and len(site["items"]) < 64, "item length or count")
            p = base + at + 4
            if kind == 1:
                need(length % 4 == 0 and 1 <= length // 4 <= 100, "services")
                site["items"].append((1, [r.get("HH", p + 4 * k) for k in range(length // 4)]))
            elif kind == 2:
                n = r.get("B", p)[0]
                site["items"].append((2, r.d[p + 1:p + 1 + n].decode(), r.d[p + 1 + n:p + length].decode()))
            elif kind == 3:
                site["items"].append((3, r.get("H", p)[0], r.d[p + 2:p + length].decode()))
            elif kind == 4:
                need(length == 12, "service data")
                service, _, unique, value = r.get("HHII", p)
                site["items"].append((4, service, unique, value))
            elif kind in (5, 6):
                base_value, a, b, n = r.get("dhhH", p)
                if kind == 5:
                    n = r.get("H", p + 8)[0]
                need(1 <= n <= 16 and length == 16 + 24 * n, "station constituents")
                site["items"].append((kind, base_value, [r.get("ddd", p + 16 + 24 * k) for k in range(n)]))
            else:
                need(False, "item kind")
            at += 4 + length
    tokens = []
    at = tokens_at
    for _ in range(n_tokens):
        service, language, length = r.get("HBB", base + at)
        need(1 <= language <= 5 and length <= 127 and at + 4 + length <= size, "token")
        tokens.append((service, language, r.d[base + at + 4:base + at + 4 + length].decode()))
        at += 4 + length
    return tokens


ATTRIBUTE_LENGTHS = {1: (1, 1), 2: (1, 32), 3: (4, 4), 4: (4, 4), 7: (0, 255), 8: (2, 2)}


def parse_objects(r, off, size, count, n_texts):
    """A map's object table: a list of objects; BadChart on any broken rule."""
    objects, p, end = [], off, off + size
    for _ in range(count):
        rec_size, kind, geometry, layer, uid, n, n_attr = r.get("IBBHIHH", p)
        need(p + rec_size <= end and rec_size >= 16 + 8 * n, "object record size")
        need(kind >= 1 and uid >= 1 and layer < 1023 and n_attr <= 32, "object header")
        need(geometry == 1 and n == 1 or geometry == 2 and 2 <= n <= 1024 or geometry == 3 and 4 <= n <= 1024,
             "object geometry")
        pts = [r.get("ii", p + 16 + 8 * k) for k in range(n)]
        for x, y in pts:
            need(-20038300 <= x <= 20038300 and -15433198 <= y <= 15433198, "object point")
        need(geometry != 3 or pts[0] == pts[-1], "an open area")
        attrs, q = {}, p + 16 + 8 * n
        for _ in range(n_attr):
            code, a_type, length = r.get("HBB", q)
            need(code >= 1 and code not in attrs and a_type in ATTRIBUTE_LENGTHS, "attribute header")
            lo, hi = ATTRIBUTE_LENGTHS[a_type]
            need(lo <= length <= hi and q + 4 + length <= p + rec_size, "attribute length")
            raw = r.d[q + 4:q + 4 + length]
            if a_type == 1:
                value = raw[0]
            elif a_type == 2:
                value = list(raw)
            elif a_type == 3:
                value = struct.unpack("<I", raw)[0]
            elif a_type == 4:
                value = struct.unpack("<f", raw)[0]
                need(math.isfinite(value), "a float attribute")
            elif a_type == 7:
                need(b"\0" not in raw, "a zero byte in a string")
                value = raw.decode("latin-1")
            else:
                value = struct.unpack("<H", raw)[0]
                need(value < n_texts, "a resource past the texts")
            attrs[code] = (a_type, value)
            q += 4 + length
        need(q == p + rec_size, "attributes do not fill the record")
        objects.append(dict(type=kind, geometry=geometry, layer=layer, uid=uid, points=pts, attributes=attrs,
                            codes=list(attrs)))
        p += rec_size
    need(p == end, "records do not fill the object table")
    return objects


def parse_feature(r, off, end, kind, rx, ry):
    size, n_vec, obj, x0, y0, x1, y1 = r.get("IHHiiii", off)
    need(size >= 36 and off + size <= end and n_vec >= 1, "feature header")
    need(x0 <= x1 and y0 <= y1, "bounding box")
    vectors, p = [], off + 24
    for k in range(n_vec):
        need(p + 12 <= off + size, "vector past the feature")
        flags, _, n, x, y = r.get("BBHii", p)
        need(flags & ~3 == 0 and n >= 1 and (kind == 0 or n >= 2), "vector header")
        need(k > 0 or flags & 2, "first vector starts no part")
        p += 12
        pts = [(x, y)]
        for _ in range(n - 1):
            (dx,) = r.get("h", p)
            if dx == -32768:
                dx, dy = r.get("ii", p + 2)
                p += 10
            else:
                (dy,) = r.get("h", p + 2)
                p += 4
            x, y = x + dx, y + dy
            pts.append((x, y))
        need(p <= off + size, "vector past the feature")
        for x, y in pts:
            need(0 <= x <= rx and 0 <= y <= ry, "point outside the map")
            need(x0 <= x <= x1 and y0 <= y <= y1, "point outside the bounding box")
        vectors.append(dict(hidden=bool(flags & 1), starts=bool(flags & 2), points=pts))
    need(p == off + size, "vectors do not fill the feature")
    if kind == 2:
        need(sum(len(v["points"]) for v in vectors) <= 6000, "area above 6,000 points")
    return dict(size=size, object=obj, bbox=(x0, y0, x1, y1), vectors=vectors)


def parts(feature):
    """The parts (rings or polylines) of a feature: lists of vectors."""
    out = []
    for v in feature["vectors"]:
        if v["starts"]:
            out.append([])
        out[-1].append(v)
    return out


def ring_points(part):
    pts = list(part[0]["points"])
    for v in part[1:]:
        pts.extend(v["points"][1:])
    return pts


# ---- The unit's Mercator metres, for the oracles ---------------------------

def merc(lon, lat):
    phi = math.atan(0.9932811555305968 * math.tan(lat * 0.017453292519944003))
    return lon * 111323.8715697006, 6378388.0 * math.log(math.tan((phi + 1.570796327) * 0.5))


def to_native(m, lon, lat):
    """As the unit has it: x of the longitude within ±180°, east of the map's
    left edge by whole turns of 40,076,600 m."""
    x, y = merc(lon if -180.0 <= lon <= 180.0 else (lon - 360.0 if lon > 180.0 else lon + 360.0), lat)
    width = m["right"] - m["left"] + (40076600 if m["right"] < m["left"] else 0)
    dx = x - m["left"]
    if dx < 0:
        dx += 40076600
    return dx * m["res_x"] / width, (y - m["bottom"]) * m["res_y"] / (m["top"] - m["bottom"])


def best_step(m):
    return m["max_ovz"] + 15 + int(round(math.log(m["min_field"] * 0.00026993904776301513) * 1.4426950420544162))


def inside_even_odd(pts, x, y):
    """Even-odd crossing test of (x, y) against one closed ring."""
    a = np.asarray(pts, dtype=np.float64)
    x0, y0 = a[:-1, 0], a[:-1, 1]
    x1, y1 = a[1:, 0], a[1:, 1]
    cross = (y0 > y) != (y1 > y)
    with np.errstate(divide="ignore", invalid="ignore"):
        xi = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
    return int(np.count_nonzero(cross & (x < xi))) % 2 == 1


def wet_or_dry(chart_map, x, y):
    """1 on land by the chart, 0 on water (sea or lake)."""
    layers = {layer["code"]: layer for layer in chart_map["layers"]}

    def in_layer(code):
        for f in layers[code]["features"]:
            bx0, by0, bx1, by1 = f["bbox"]
            if not (bx0 <= x <= bx1 and by0 <= y <= by1):
                continue
            n = sum(inside_even_odd(ring_points(p), x, y) for p in parts(f))
            if n % 2 == 1:
                return True
        return False

    return 1 if in_layer(62) and not in_layer(58) else 0


def gmt_dry(points, resolution):
    """GMT's answer on the same GSHHG resolution: 1 dry, 0 wet (lakes wet)."""
    text = "".join("%.9f %.9f %d\n" % (lon, lat, i) for i, (lon, lat) in enumerate(points))
    out = subprocess.run(["gmt", "select", "-D" + resolution[0], "-Ns/k", "-A0"], input=text, text=True,
                         capture_output=True, check=True).stdout
    dry = [0] * len(points)
    for line in out.splitlines():
        if line.strip() and not line.startswith(">"):
            dry[int(float(line.split()[2]))] = 1
    return dry


def make_region(path, bbox, resolution, step=None, max_ovz=None, split=None, companions=False):
    cmd = [PYTHON, TOOL, "region", path, "--bbox"] + [str(v) for v in bbox] + ["--resolution", resolution]
    if companions:
        cmd.append("--companions")
    if split is not None:
        cmd += ["--split-points", str(split)]
    if step is not None:
        cmd += ["--step", str(step)]
    if max_ovz is not None:
        cmd += ["--max-ovz", str(max_ovz)]
    subprocess.run(cmd, check=True, capture_output=True)
    with open(path, "rb") as f:
        return f.read()


# ---- Tests -----------------------------------------------------------------

# Stockholm: sea, archipelago, lake Mälaren with its islands (high resolution).
STOCKHOLM = (17.6, 59.15, 18.6, 59.55)
# Fiji's Taveuni and Vanua Levu: a map across ±180°.
FIJI = (179.2, -17.2, -179.6, -16.0)


class Charts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="charts_test_")
        cls.stockholm_bytes = make_region(os.path.join(cls.tmp, "STO.VC2"), STOCKHOLM, "high", step=14)
        cls.stockholm = parse(cls.stockholm_bytes)
        cls.fiji = parse(make_region(os.path.join(cls.tmp, "FIJI.VC2"), FIJI, "intermediate", step=15))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_layers_texts_and_colours(self):
        m = self.stockholm["maps"][0]
        self.assertEqual([(l["code"], l["colour"]) for l in m["layers"]],
                         [(62, 26), (58, 25), (61, 27), (60, 26), (88, 0), (1023, 0)])
        en, de = self.stockholm["languages"]["EN"], self.stockholm["languages"]["DE"]
        self.assertEqual([en[l["name"]] for l in m["layers"]],
                         ["Land", "Lakes", "Shoreline", "Islets", "Navigation aids", "Chart objects"])
        self.assertEqual(de[m["layers"][1]["name"]], "Seen")
        self.assertIn("high", en[m["name"]])
        for code in (62, 58, 61):
            self.assertTrue(next(l for l in m["layers"] if l["code"] == code)["features"], code)

    def test_best_step_and_pixels_per_mercator_metre(self):
        for chart, step in ((self.stockholm, 14), (self.fiji, 15)):
            m = chart["maps"][0]
            self.assertEqual(best_step(m), step)
            # Part of the caller: pixels per 2^20 Mercator metres at the best step.
            h = m["top"] - m["bottom"]
            ppm = ((m["res_y"] * 2 ** 20 + h // 2) // h) >> m["max_ovz"]
            self.assertLessEqual(abs(ppm / 2 ** (32 - step) - 1), 0.005)
            w = m["right"] - m["left"] + (40076600 if m["right"] < m["left"] else 0)
            self.assertAlmostEqual(w / m["res_x"], 2.0 ** (step - 12 - m["max_ovz"]), delta=1e-3)

    def test_map_covers_the_box_and_crosses_the_antimeridian(self):
        m = self.fiji["maps"][0]
        self.assertLess(m["right"], m["left"])
        for lon, lat in ((FIJI[0], FIJI[1]), (FIJI[2], FIJI[3]), (180.0, -16.5)):
            x, y = to_native(m, lon, lat)
            self.assertTrue(-1 <= x <= m["res_x"] + 1 and -1 <= y <= m["res_y"] + 1, (lon, lat, x, y))

    def test_rings_are_closed_and_joints_repeated(self):
        for chart in (self.stockholm, self.fiji):
            for layer in chart["maps"][0]["layers"]:
                if layer["code"] & 3 != 2:
                    continue
                for f in layer["features"]:
                    for part in parts(f):
                        for a, b in zip(part, part[1:]):
                            self.assertEqual(a["points"][-1], b["points"][0])
                        pts = ring_points(part)
                        self.assertEqual(pts[0], pts[-1])
                        self.assertGreaterEqual(len(pts), 4)

    def test_hidden_vectors_run_along_cuts_and_shorelines_are_the_shown_edges(self):
        for chart in (self.stockholm, self.fiji):
            layers = {l["code"]: l for l in chart["maps"][0]["layers"]}
            shown, hidden = [], 0
            for f in layers[62]["features"]:
                for v in f["vectors"]:
                    if v["hidden"]:
                        hidden += 1
                        # Cuts run along meridians and parallels: every edge is upright or level.
                        for a, b in zip(v["points"], v["points"][1:]):
                            self.assertTrue(a[0] == b[0] or a[1] == b[1], (a, b))
                    else:
                        shown.append(v["points"])
            self.assertGreater(hidden, 0)
            lines = [v["points"] for f in layers[61]["features"] for v in f["vectors"]]
            self.assertTrue(all(not v["hidden"] for f in layers[61]["features"] for v in f["vectors"]))
            self.assertEqual(sorted(lines), sorted(shown))

    def test_land_and_water_agree_with_gmt(self):
        from shapely.geometry import LineString, Point
        from shapely.strtree import STRtree

        for chart, bbox, resolution in ((self.stockholm, STOCKHOLM, "high"), (self.fiji, FIJI, "intermediate")):
            m = chart["maps"][0]
            rng = np.random.default_rng(80)
            west, south, east, north = bbox
            span = (east - west) % 360.0
            # Half the points anywhere, half within a few kilometres of a shore vertex.
            layers = {l["code"]: l for l in m["layers"]}
            shore = [v["points"] for f in layers[61]["features"] for v in f["vectors"]]
            verts = np.array([p for line in shore for p in line], dtype=np.float64)
            pts, native = [], []
            while len(pts) < 1500:
                if len(pts) % 2 == 0:
                    lon, lat = west + rng.random() * span, south + rng.random() * (north - south)
                    x, y = to_native(m, lon, lat)
                else:
                    vx, vy = verts[rng.integers(len(verts))]
                    x, y = vx + rng.normal(0, 80), vy + rng.normal(0, 80)
                    lon, lat = from_native(m, x, y)
                if not (0 < x < m["res_x"] and 0 < y < m["res_y"]):
                    continue
                pts.append((lon if lon <= 180.0 else lon - 360.0, lat))
                native.append((x, y))
            dry = gmt_dry(pts, resolution)
            lines = [LineString(p) for p in shore] + [LineString(v["points"]) for f in layers[58]["features"]
                                                     for v in f["vectors"] if not v["hidden"]]
            tree = STRtree(lines)
            checked = wrong = 0
            for (x, y), d in zip(native, dry):
                p = Point(x, y)
                # Within a native pixel of a shoreline the quantisation decides.
                if any(l.distance(p) <= 1.5 for l in tree.query(p.buffer(1.5))):
                    continue
                checked += 1
                if wet_or_dry(m, x, y) != d:
                    wrong += 1
            self.assertGreater(checked, 1000)
            self.assertEqual(wrong, 0, "%d of %d points disagree with gmt select" % (wrong, checked))
            self.assertGreater(sum(dry), 100)
            self.assertLess(sum(dry), len(dry) - 100)

    def test_islets_too_small_to_fill_are_points_on_land_outside_the_areas(self):
        # At step 20 a native pixel is 64 m: the skerries of the archipelago are islets.
        coarse = parse(make_region(os.path.join(self.tmp, "STO20.VC2"), STOCKHOLM, "high", step=20))
        m = coarse["maps"][0]
        layers = {l["code"]: l for l in m["layers"]}
        islets = [p for f in layers[60]["features"] for v in f["vectors"] for p in v["points"]]
        self.assertGreater(len(islets), 5)
        self.assertTrue(all(len(f["vectors"]) == 1 and len(f["vectors"][0]["points"]) == 1
                            for f in layers[60]["features"]))
        self.assertEqual([wet_or_dry(m, x, y) for x, y in islets], [0] * len(islets))
        dry = gmt_dry([from_native(m, x, y) for x, y in islets], "high")
        self.assertGreaterEqual(sum(dry), 0.9 * len(islets))
        # The areas that stay are all wider than the islet limit at this step.
        for f in layers[62]["features"]:
            x0, y0, x1, y1 = f["bbox"]
            self.assertTrue(x1 - x0 >= 8 or y1 - y0 >= 8 or any(v["hidden"] for v in f["vectors"]), f["bbox"])

    def test_areas_cut_above_the_point_limit_cover_the_same_land(self):
        cut = parse(make_region(os.path.join(self.tmp, "STOCUT.VC2"), STOCKHOLM, "high", step=14, split=100))
        m, whole = cut["maps"][0], self.stockholm["maps"][0]
        # The map's frame is the same (the objects follow the ports, which
        # follow the shoreline's cut parts).
        self.assertEqual({k: v for k, v in m.items() if k not in ("layers", "objects")},
                         {k: v for k, v in whole.items() if k not in ("layers", "objects")})
        land = m["layers"][0]["features"]
        self.assertGreater(len(land), len(whole["layers"][0]["features"]))
        self.assertLessEqual(max(sum(len(v["points"]) for v in f["vectors"]) for f in land), 400)
        # The cuts' edges are hidden: every shown point stays, and the new ones
        # are where a cut meets the shore, at the ends of hidden runs.
        def shown(mp):
            return {p for f in mp["layers"][0]["features"] for v in f["vectors"] if not v["hidden"]
                    for p in v["points"]}
        joints = {p for f in land for v in f["vectors"] if v["hidden"] for p in (v["points"][0], v["points"][-1])}
        self.assertLessEqual(shown(whole), shown(m))
        self.assertLessEqual(shown(m) - shown(whole), joints)
        self.assertTrue(shown(m) - shown(whole))
        rng = np.random.default_rng(7)
        for _ in range(400):
            x, y = rng.uniform(0, m["res_x"]), rng.uniform(0, m["res_y"])
            self.assertEqual(wet_or_dry(m, x, y), wet_or_dry(whole, x, y), (x, y))

    def test_ports_and_stations_lie_on_the_shoreline(self):
        for chart in (self.stockholm, self.fiji):
            m = chart["maps"][0]
            ports = chart["ports"]
            self.assertIsNotNone(ports)
            self.assertEqual(ports["languages"], 0x12)  # English and German pages
            shore = next(l for l in m["layers"] if l["code"] == 61)
            middles = [v["points"][len(v["points"]) // 2] for f in shore["features"] for v in f["vectors"]]
            sites = ports["sites"]
            self.assertEqual(len(sites), min(200, len(middles)))
            self.assertGreater(len(sites), 2)
            kinds = [s["kind"] for s in sites]
            self.assertEqual(kinds[:3], [1, 5, 6])  # port, tide station, current station in turn
            self.assertEqual(set(kinds), {1, 5, 6})
            self.assertEqual([s["code"] for s in sites], list(range(1, len(sites) + 1)))
            self.assertEqual(sites[0]["name"], "Port 1")
            self.assertEqual(sites[1]["name"], "Tide station 2")
            # Each site within one native pixel of a shoreline point.
            width = m["right"] - m["left"] + (40076600 if m["right"] < m["left"] else 0)
            px_x, px_y = width / m["res_x"], (m["top"] - m["bottom"]) / m["res_y"]
            for s in sites:
                dx = s["x"] - m["left"]
                dx += 40076600 if dx < 0 else 0
                x, y = dx / px_x, (s["y"] - m["bottom"]) / px_y
                near = min(max(abs(x - a), abs(y - b)) for a, b in middles)
                self.assertLessEqual(near, 1.0, s)

    def test_ports_and_stations_carry_their_details(self):
        for chart in (self.stockholm, self.fiji):
            ports = chart["ports"]
            self.assertIn((2, 1, "Bait & Tackle"), ports["tokens"])
            self.assertIn((2, 4, "Koeder & Angelzubehoer"), ports["tokens"])
            self.assertFalse([t for t in ports["tokens"] if t[0] == 9], "service 9 has no text")
            port_index = 0
            for s in ports["sites"]:
                kinds = [item[0] for item in s["items"]]
                if s["kind"] == 1:
                    self.assertEqual(s["items"][0][1][:3], [(1, 0), (11, 1), (12, 1)])
                    self.assertEqual(s["items"][1], (2, "Tel.", "+47 2200 %04d" % s["code"]))
                    if port_index < 3:
                        self.assertEqual(s["items"][2], (3, 1, "\\%d.pbp" % (port_index + 1)))
                        self.assertEqual(s["items"][3], (4, 215, port_index + 1, 0))
                    else:
                        self.assertEqual(kinds, [1, 2])
                    port_index += 1
                elif s["kind"] == 5:
                    self.assertEqual(kinds, [5])
                    self.assertEqual([c[1] for c in s["items"][0][2]], [28.9841042, 30.0, 15.0410686, 13.9430356])
                else:
                    self.assertEqual(kinds, [6])
                    self.assertEqual(len(s["items"][0][2]), 2)

    def test_navigation_aids_lie_on_the_shoreline_in_turn(self):
        for chart in (self.stockholm, self.fiji):
            m = chart["maps"][0]
            shore = next(l for l in m["layers"] if l["code"] == 61)
            aids = next(l for l in m["layers"] if l["code"] == 88)["features"]
            middles = [v["points"][len(v["points"]) // 2] for f in shore["features"] for v in f["vectors"]]
            self.assertEqual(len(aids), min(64, len(middles)))
            self.assertGreater(len(aids), 4)
            # A white light, a red and a green lateral buoy, a yellow cardinal
            # buoy and a black beacon, in turn.
            words = [71 | 1 << 8, 17 | 3 << 8, 17 | 4 << 8, 14 | 6 << 8, 7 | 2 << 8]
            self.assertEqual([a["object"] for a in aids], [words[i % 5] for i in range(len(aids))])
            for a in aids:
                self.assertEqual(len(a["vectors"]), 1)
                self.assertEqual(len(a["vectors"][0]["points"]), 1)
                x, y = a["vectors"][0]["points"][0]
                self.assertLessEqual(min(max(abs(x - p), abs(y - q)) for p, q in middles), 1)
            # Every other feature keeps the object word 0.
            for l in m["layers"]:
                if l["code"] != 88:
                    self.assertTrue(all(f["object"] == 0 for f in l["features"]), l["code"])

    def test_chart_objects_lie_around_the_first_ports(self):
        for chart in (self.stockholm, self.fiji):
            m = chart["maps"][0]
            ports = [s for s in chart["ports"]["sites"] if s["kind"] == 1][:50]
            objects = m["objects"]
            self.assertEqual(len(objects), 4 * len(ports))
            # Wreck, rock, lateral buoy, cardinal buoy: type, offset in metres.
            kinds = ((159, 400, 400), (153, -400, 300), (17, 200, -300), (14, -300, -400))
            for i, o in enumerate(objects):
                port = ports[i // 4]
                kind, dx, dy = kinds[i % 4]
                self.assertEqual((o["type"], o["geometry"], o["layer"]), (kind, 1, 0))
                self.assertEqual(o["uid"], 10 * port["code"] + 1 + i % 4)
                x = port["x"] + dx
                self.assertEqual(o["points"], [(max(-20038300, min(20038300, x)), port["y"] + dy)])
            wreck, rock, buoy, cardinal = objects[:4]
            self.assertEqual(wreck["attributes"], {121: (1, 2), 120: (4, 12.0), 109: (7, "Maria 1")})
            self.assertEqual(rock["attributes"], {122: (1, 5), 120: (4, 0.5)})
            self.assertEqual(buoy["attributes"], {109: (7, "1"), 124: (1, 1), 123: (2, [3]), 126: (1, 2),
                                                  128: (1, 3), 127: (4, 4.0)})
            self.assertEqual(cardinal["attributes"], {125: (1, 1), 123: (2, [2, 6])})

    def test_companions_hold_the_guide_and_the_photos_of_the_first_ports(self):
        charts = os.path.join(self.tmp, "card", "VENDOR", "CHARTS")
        os.makedirs(charts)
        chart = parse(make_region(os.path.join(charts, "FIJI.VC2"), FIJI, "intermediate", step=15,
                                  companions=True))
        m = chart["maps"][0]
        ports = [s for s in chart["ports"]["sites"] if s["kind"] == 1]
        with open(os.path.join(charts, "FIJI.PSG"), "rb") as f:
            guide = parse(f.read())
        with open(os.path.join(charts, "FIJI.PP"), "rb") as f:
            photos = parse(f.read())
        n = min(3, len(ports))
        for companion, layer, uids in ((guide, 188, [p["code"] for p in ports[:8]]),
                                       (photos, 184, list(range(1, n + 1)))):
            cm = companion["maps"][0]
            self.assertEqual([cm[k] for k in ("left", "bottom", "right", "top", "res_x", "res_y")],
                             [m[k] for k in ("left", "bottom", "right", "top", "res_x", "res_y")])
            self.assertEqual([l["code"] for l in cm["layers"]], [layer, 1023])
            self.assertEqual(len(cm["layers"][0]["features"]), len(cm["objects"]))
            self.assertEqual([o["uid"] for o in cm["objects"]], uids)
            self.assertTrue(all(o["layer"] == layer for o in cm["objects"]))
            self.assertIsNone(companion["ports"])
        # The guide: the first business has the 13 attributes in the window's
        # order, "Bait & Tackle" (3) its category; the others lack 212 and 211.
        rows = [204, 205, 109, 223, 224, 226, 202, 106, 221, 212, 211, 210, 222]
        first = guide["maps"][0]["objects"][0]
        self.assertEqual(first["codes"], rows)
        self.assertEqual(first["type"], 214)
        self.assertEqual(first["attributes"][204], (1, 3))
        self.assertEqual(first["attributes"][205], (2, [1, 3, 5]))
        self.assertEqual(first["points"], [(ports[0]["x"] + 150, ports[0]["y"])])
        self.assertEqual(guide["languages"]["EN"][first["attributes"][106][1]], "USA")
        for o in guide["maps"][0]["objects"][1:]:
            self.assertEqual(o["codes"], [c for c in rows if c not in (212, 211)])
            self.assertEqual(o["attributes"][204], (1, 1))
        # The photos: at their port's point, ids 1, 2, 3 in port order, named
        # by number, in the folder.
        for o, p in zip(photos["maps"][0]["objects"], ports):
            self.assertEqual((o["type"], o["points"]), (215, [(p["x"], p["y"])]))
            self.assertEqual(o["attributes"][213], (3, 100000 + o["uid"]))
            folder = photos["languages"]["EN"][o["attributes"][214][1]]
            self.assertEqual(folder, "VENDOR\\CHARTS\\PHOTOS")
            name = os.path.join(self.tmp, "card", *folder.split("\\"), "%d.TVI" % (100000 + o["uid"]))
            with open(name, "rb") as f:
                image = f.read()
            magic, version, _, w, h = struct.unpack_from("<4sHHII", image)
            self.assertEqual((magic, version, w, h), (b"TVKI", 1, 160, 120))
            self.assertEqual(len(image), 16 + 2 * w * h)
        self.assertEqual(len(os.listdir(os.path.join(charts, "PHOTOS"))), n)

    def test_same_arguments_same_bytes(self):
        again = make_region(os.path.join(self.tmp, "AGAIN.VC2"), STOCKHOLM, "high", step=14)
        self.assertEqual(again, self.stockholm_bytes)

    def test_parser_rejects_a_truncated_or_altered_file(self):
        data = self.stockholm_bytes
        for broken in (data[:-1], data[:31], b"TVKD" + data[4:],
                       data[:4] + struct.pack("<H", 2) + data[6:]):
            with self.assertRaises(BadChart):
                parse(broken)


class Encoding(unittest.TestCase):
    """The writer's encoder on hand-made features, read back by the parser."""

    def setUp(self):
        sys.path.insert(0, HERE)
        import vc2
        self.vc2 = vc2

    def chart(self, layers, res=(100000, 50000)):
        v = self.vc2
        m = v.Map(-1000, -2000, 99000, 48000, res[0], res[1], 16, 2, layers)
        return v.encode_file([m], [("EN", ["t", "l"]), ("DE", ["t", "l"])])

    def test_steps_short_and_long_round_trip(self):
        v = self.vc2
        # On each side of the s16 bounds, and dx of -32768, which must take the long form.
        pts = [(40000, 40000), (72767, 40000), (39999, 40000), (39999, 7232), (72767, 7232), (40000, 39999),
               (100000, 50000), (0, 0)]
        data = self.chart([v.Layer(61, 27, 1, [v.Feature([v.Vector(pts, v.STARTS_PART | v.HIDDEN)])])])
        vec = parse(data)["maps"][0]["layers"][0]["features"][0]["vectors"][0]
        self.assertEqual(vec["points"], pts)
        self.assertTrue(vec["hidden"])
        self.assertEqual(parse(data)["maps"][0]["layers"][0]["features"][0]["bbox"], (0, 0, 100000, 50000))
        self.assertEqual(v.encode_steps(np.array([(0, 0), (-32768, 0)])), struct.pack("<hii", -32768, -32768, 0))
        self.assertEqual(v.encode_steps(np.array([(0, 0), (-32767, -32768)])), struct.pack("<hh", -32767, -32768))
        self.assertEqual(v.encode_steps(np.array([(0, 0), (32768, 0)])), struct.pack("<hii", -32768, 32768, 0))

    def test_best_step_of_the_stored_min_field(self):
        for step in range(8, 26):
            for ovz in (0, 2, 8):
                f32 = struct.unpack("<f", struct.pack("<f", self.vc2.min_field(step, ovz)))[0]
                self.assertEqual(best_step(dict(min_field=f32, max_ovz=ovz)), step)

    def test_refusals(self):
        v = self.vc2
        ring = [(0, 0), (10, 0), (10, 10), (0, 0)]
        cases = [
            ("point outside", v.Layer(60, 26, 1, [v.Feature([v.Vector([(100001, 5)], 0)])])),
            ("point below", v.Layer(60, 26, 1, [v.Feature([v.Vector([(5, -1)], 0)])])),
            ("one-point line", v.Layer(61, 27, 1, [v.Feature([v.Vector([(5, 5)], v.STARTS_PART)])])),
            ("no part start", v.Layer(62, 26, 1, [v.Feature([v.Vector(ring, 0)])])),
            ("area of 6001", v.Layer(62, 26, 1, [v.Feature([v.Vector(ring * 1500 + [(0, 0)], v.STARTS_PART)])])),
            ("no vectors", v.Layer(62, 26, 1, [v.Feature([])])),
        ]
        for name, layer in cases:
            with self.assertRaises(ValueError, msg=name):
                self.chart([layer])
        # 6,000 points exactly is an area the filler takes.
        ok = self.chart([v.Layer(62, 26, 1, [v.Feature([v.Vector(ring * 1500, v.STARTS_PART)])])])
        self.assertEqual(len(parse(ok)["maps"][0]["layers"][0]["features"][0]["vectors"][0]["points"]), 6000)

    def test_port_sections_round_trip_and_refusals(self):
        v = self.vc2
        sites = [v.Site(-20038300 + i, 15433198 - i, i, 1 + i % 6, "S" * 27 if i == 0 else "Site %d" % i)
                 for i in range(200)]
        data = v.encode_file([v.Map(-1000, -2000, 99000, 48000, 100000, 50000, 16, 2,
                                    [v.Layer(62, 26, 1, [])])], [("EN", ["t", "l"])], v.encode_ports(sites, 0x3E))
        ports = parse(data)["ports"]
        self.assertEqual(ports["languages"], 0x3E)
        self.assertEqual(len(ports["sites"]), 200)
        self.assertEqual(ports["sites"][0], dict(x=-20038300, y=15433198, code=0, kind=1, name="S" * 27))
        self.assertEqual(ports["sites"][199]["kind"], 1 + 199 % 6)
        self.assertIsNone(parse(self.chart([v.Layer(62, 26, 1, [])]))["ports"])
        bad = [
            ("201 sites", sites + [v.Site(0, 0, 0, 1, "x")], 2),
            ("a name of 28 bytes", [v.Site(0, 0, 0, 1, "N" * 28)], 2),
            ("kind 0", [v.Site(0, 0, 0, 0, "x")], 2),
            ("kind 7", [v.Site(0, 0, 0, 7, "x")], 2),
            ("x past the half turn", [v.Site(20038301, 0, 0, 1, "x")], 2),
            ("y past the limit", [v.Site(0, -15433199, 0, 1, "x")], 2),
            ("no English pages", [], 0x10),
            ("language 6", [], 0x42),
        ]
        for name, s, languages in bad:
            with self.assertRaises(ValueError, msg=name):
                v.encode_ports(s, languages)

    def test_object_records_round_trip_and_refusals(self):
        v = self.vc2
        import chart_objects as co
        attrs = [co.attribute(204, co.ENUM, 3), co.attribute(205, co.LIST, [1, 2]),
                 co.attribute(213, co.UNSIGNED, 4000000000), co.attribute(120, co.FLOAT, 2.5),
                 co.attribute(109, co.STRING, "Bait & Tackle"), co.attribute(106, co.RESOURCE, 1)]
        records = [co.encode_object(214, co.POINT, 7, [(-20038300, 15433198)], attrs, 188),
                   co.encode_object(43, co.LINE, 8, [(0, 0), (5, 5)], []),
                   co.encode_object(42, co.AREA, 9, [(0, 0), (9, 0), (9, 9), (0, 0)], [])]
        data = self.chart([v.Layer(62, 26, 1, []), co.object_table(records, 1)])
        objects = parse(data)["maps"][0]["objects"]
        self.assertEqual([(o["type"], o["geometry"], o["uid"], o["layer"]) for o in objects],
                         [(214, 1, 7, 188), (43, 2, 8, 0), (42, 3, 9, 0)])
        self.assertEqual(objects[0]["attributes"], {204: (1, 3), 205: (2, [1, 2]), 213: (3, 4000000000),
                                                    120: (4, 2.5), 109: (7, "Bait & Tackle"), 106: (8, 1)})
        bad = [
            ("two points", lambda: co.encode_object(159, co.POINT, 1, [(0, 0), (1, 1)], [])),
            ("an open area", lambda: co.encode_object(42, co.AREA, 1, [(0, 0), (9, 0), (9, 9), (0, 9)], [])),
            ("uid 0", lambda: co.encode_object(159, co.POINT, 0, [(0, 0)], [])),
            ("layer 1023", lambda: co.encode_object(159, co.POINT, 1, [(0, 0)], [], 1023)),
            ("x past the half turn", lambda: co.encode_object(159, co.POINT, 1, [(20038301, 0)], [])),
            ("an attribute twice", lambda: co.encode_object(159, co.POINT, 1, [(0, 0)],
                                                             [co.attribute(120, co.FLOAT, 1.0)] * 2)),
            ("a zero byte", lambda: co.attribute(109, co.STRING, "a\0b")),
            ("a list of 33", lambda: co.attribute(205, co.LIST, [1] * 33)),
            ("type 5", lambda: co.attribute(1, 5, 0)),
        ]
        for name, make in bad:
            with self.assertRaises(ValueError, msg=name):
                make()
        # The parser holds the table to its rules too.
        raw = bytearray(data)
        at = raw.find(records[0])
        raw[at + 5] = 4  # geometry 4
        with self.assertRaises(BadChart):
            parse(bytes(raw))

    def test_command_line_refuses_a_bad_box(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "X.VC2")
            for bbox in (["10", "50", "11", "49"], ["10", "-91", "11", "0"]):
                r = subprocess.run([PYTHON, TOOL, "region", out, "--bbox"] + bbox, capture_output=True, text=True)
                self.assertEqual(r.returncode, 2, bbox)
                self.assertIn("bad --bbox", r.stderr)
                self.assertFalse(os.path.exists(out))


def from_native(m, x, y):
    width = m["right"] - m["left"] + (40076600 if m["right"] < m["left"] else 0)
    mx = m["left"] + x * width / m["res_x"]
    if mx > 20038300:  # the unit wraps in metres, a whole turn being 40,076,600
        mx -= 40076600
    my = m["bottom"] + y * (m["top"] - m["bottom"]) / m["res_y"]
    phi = 2.0 * math.atan(math.exp(my / 6378388.0)) - 1.570796327
    lat = math.degrees(math.atan(1.0067642927 * math.tan(phi)))
    return mx / 111323.8715697006, lat


if __name__ == "__main__":
    unittest.main()
