#!/usr/bin/python3
"""Tests of the ENC converter on the IHO S-58 test cells (beside the
checkout, ../shared/enc/s58, or under TORVEX_SHARED_DIR; the tests that need
them are skipped without) and on features made by hand. What the converter
wrote is read back with the chart writer's own test reader (a parser of the
format's tables that shares nothing with the writer) and held against
GDAL's reading of the same cell."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "duzgen"))

import duzgen  # noqa: E402
import enc2duz  # noqa: E402
import s57cell  # noqa: E402
import test_duzgen as reader  # noqa: E402
import testdata  # noqa: E402
import tiles as T  # noqa: E402
from shapely import wkb  # noqa: E402
from shapely.geometry import LineString, MultiPoint, Point, Polygon, box  # noqa: E402
from shapely.ops import unary_union  # noqa: E402

PYTHON = "/usr/bin/python3"
S58 = testdata.s58_folder()
NEEDS_S58 = unittest.skipIf(S58 is None, "the IHO S-58 cells are not beside the checkout "
                                         "(../shared/enc/s58) nor under TORVEX_SHARED_DIR/enc/s58")
UNREADABLE = ("AA500004", "AA500010")
READABLE = sorted(n for n in os.listdir(S58) if n not in UNREADABLE) if S58 else []

_cells = {}


def cell(name):
    if name not in _cells:
        _cells[name] = s57cell.read(testdata.cell_path(S58, name))
    return _cells[name]


def converted(*names):
    return enc2duz.convert([cell(n) for n in names], "t")


def drawable(c):
    """GDAL's features of a cell that are charted objects (not meta or collection)."""
    return [f for f in c.features if not f.acronym.startswith(("M_", "C_"))]


def skipped(report, cell_name):
    """{(class, rcid)} the report says were skipped in a cell."""
    out = set()
    for line in report.lines:
        if line.startswith(cell_name + ":") and line.endswith("; skipped"):
            what = line.split(": ", 2)[1]
            acr, _, rcid = what.split()
            out.add((acr, int(rcid)))
    return out


def lines_of(report, acronym, rcid):
    return [line for line in report.lines if ": %s RCID %d: " % (acronym, rcid) in line]


def chart_values(desc):
    """Each ENC feature of the written chart in the description's order:
    (S-57 class code, {acronym: value as read back})."""
    files, c = reader.build(desc)
    texts = reader.texts_of(c)
    codes = {}
    for d in desc["definitions"]:
        for a in d["attributes"]:
            if a.get("enc"):
                codes[a["code"]] = (a["acronym"], a["flags"])
    out = []
    for h, attrs in reader.enc_values(c):
        vals = {}
        for code, flags, v in attrs:
            # An S-57 attribute by its code, the chart's own by its name.
            acr = codes[code][0] if flags & 0x8000 else texts[code]
            base = flags & 0x7FFF
            if base in (0x1502, 0x1503):
                v = [x for x in v if x]
            elif flags & 0xF == 1:
                v = texts[v]
            vals[acr] = v
        out.append((h["SourceId"], vals))
    return out


def expected(value):
    return value if not isinstance(value, list) else [int(x) for x in value]


@NEEDS_S58
class ReadableCells(unittest.TestCase):
    def test_every_readable_cell_converts(self):
        for name in READABLE:
            with self.subTest(cell=name):
                c = cell(name)
                desc, report = converted(name)
                files = duzgen.build(desc)
                self.assertIn("t.duz", files)
                # Every charted object converts unless the report names it as skipped.
                got = {f["source"] for f in desc["features"]}
                want = {(c.name, f.rcid) for f in drawable(c)
                        if (f.acronym, f.rcid) not in skipped(report, c.name)}
                self.assertEqual(got, want)
                self.assertGreater(len(got), 0)

    def test_values_come_back_as_gdal_read_them_and_absent_ones_stay_absent(self):
        desc, report = converted("AA400002")
        by_rcid = {f.rcid: f for f in cell("AA400002").features}
        chart = chart_values(desc)
        self.assertEqual(len(chart), len(desc["features"]))
        checked = 0
        for (code, vals), feat in zip(chart, desc["features"]):
            f = by_rcid[feat["source"][1]]
            self.assertEqual(code, f.objl)
            self.assertEqual(set(vals), set(feat["values"]), (f.acronym, f.rcid))
            for acr, v in f.attributes.items():
                if acr in vals:
                    if isinstance(vals[acr], float):
                        self.assertAlmostEqual(vals[acr], float(v), places=6)
                    else:
                        self.assertEqual(vals[acr], expected(v) if not isinstance(vals[acr], str)
                                         else (v if not isinstance(v, list) else ",".join(v)))
                    checked += 1
        self.assertGreater(checked, 300)

    def test_lights_keep_their_sectors_colours_and_characters(self):
        desc, _ = converted("AA400002")
        lights = [(code, vals) for code, vals in chart_values(desc) if code == 75]
        gdal = [f for f in cell("AA400002").features if f.acronym == "LIGHTS"]
        self.assertEqual(len(lights), len(gdal))
        self.assertGreater(len(lights), 0)
        for (_, vals), f in zip(lights, gdal):
            for acr in ("COLOUR", "LITCHR", "SECTR1", "SECTR2", "VALNMR", "SIGPER", "SIGGRP", "HEIGHT"):
                self.assertEqual(acr in vals, acr in f.attributes, acr)

    def test_soundings_are_3d_points_with_their_depths(self):
        desc, _ = converted("AA500002")
        sound = [f for f in desc["features"] if "depths" in f]
        gdal = [f for f in cell("AA500002").features if f.acronym == "SOUNDG"]
        self.assertEqual(len(sound), len(gdal))
        for feat, f in zip(sound, gdal):
            pts = list(wkb.loads(f.geometry).geoms)
            self.assertEqual(feat["depths"], [round(p.z, 2) for p in pts])
            self.assertEqual(len(feat["root_shape"].geoms), len(pts))

    def test_updates_are_applied(self):
        # AA400008.001 adds the seabed area SBDARE 96: read with the update
        # ignored the cell lacks it; the converted chart holds it.
        from osgeo import gdal
        path = testdata.cell_path(S58, "AA400008")
        opts = [o for o in s57cell.OPEN_OPTIONS if not o.startswith("UPDATES=")]
        ds = gdal.OpenEx(path, gdal.OF_VECTOR, allowed_drivers=["S57"], open_options=opts + ["UPDATES=IGNORE"])
        base = {(ds.GetLayer(i).GetName(), f.GetField("RCID")) for i in range(ds.GetLayerCount())
                if ds.GetLayer(i).GetName() != "DSID" for f in ds.GetLayer(i)}
        self.assertEqual(cell("AA400008").updates, ["AA400008.001"])
        self.assertNotIn(("SBDARE", 96), base)
        self.assertIn(("SBDARE", 96), {(f.acronym, f.rcid) for f in cell("AA400008").features})
        desc, _ = converted("AA400008")
        self.assertIn(("AA400008.000", 96), {f["source"] for f in desc["features"]})

    def test_the_cell_across_180_degrees_is_cut_at_the_meridian(self):
        desc, report = converted("AA3MSPAN")
        (area,) = [f for f in desc["features"] if f["definition"].startswith("DEPARE")]
        parts = list(area["root_shape"].geoms)
        self.assertEqual(len(parts), 2)
        west, east = sorted(parts, key=lambda p: p.bounds[0])
        # Root x 0 is 180° W, 1 is 180° E: the parts hug both edges of the world.
        self.assertAlmostEqual(west.bounds[0], 0.0, places=9)
        self.assertAlmostEqual(east.bounds[2], 1.0, places=9)
        self.assertAlmostEqual(west.bounds[2], T.root_of_degrees(-177.0, 0)[0], places=9)
        self.assertAlmostEqual(east.bounds[0], T.root_of_degrees(177.0, 0)[0], places=9)

    def test_feet_cell_depths_are_metres_in_the_chart(self):
        c = cell("AA400003")
        self.assertEqual(c.depth_units, 3)
        desc, _ = converted("AA400003")
        by_rcid = {f.rcid: f for f in c.features}
        seen = 0
        for feat in desc["features"]:
            f = by_rcid[feat["source"][1]]
            for acr in ("DRVAL1", "DRVAL2", "VALDCO", "VALSOU"):
                if acr in feat["values"]:
                    self.assertAlmostEqual(feat["values"][acr], f.attributes[acr] * 0.3048)
                    seen += 1
        self.assertGreater(seen, 10)

    def test_bands_as_levels_and_the_larger_scale_takes_over_inside_its_cover(self):
        # The harbour cell AA500015 (1:22,000) lies inside the approach cell
        # AA400015 (1:45,000). At 32.4° S the approach scale is reached at
        # level 14, the harbour's at 15; each band is drawn from three levels
        # above its own, each cell's tiles end at its own level.
        desc, report = converted("AA400015", "AA500015")
        self.assertEqual(desc["levels"], [11, 15])
        cover_deg = unary_union([wkb.loads(f.geometry) for f in cell("AA500015").features
                                 if f.acronym == "M_COVR" and f.attributes.get("CATCOV") == 1])
        cover = T.to_root(cover_deg, "deg")
        # One and a half level-14 tiles (in longitude) around it.
        ring = T.to_root(cover_deg.buffer(1.5 * 360.0 / (1 << 14)), "deg")
        spans = {}
        for feat in desc["features"]:
            spans.setdefault((feat["source"][0][:2], feat["min_level"], feat["max_level"]), []).append(feat)
        self.assertEqual(sorted(spans), [("AA", 11, 11), ("AA", 12, 14), ("AA", 12, 15), ("AA", 15, 15)])
        harbour = [f for f in desc["features"] if f["source"][0] == "AA500015.000"]
        self.assertTrue(all((f["min_level"], f["max_level"]) == (12, 15) for f in harbour))
        approach = [f for f in desc["features"] if f["source"][0] == "AA400015.000"]
        first = {f["source"] for f in approach if f["min_level"] == 11}
        self.assertEqual(first, {("AA400015.000", f.rcid) for f in drawable(cell("AA400015"))
                                 if (f.acronym, f.rcid) not in skipped(report, "AA400015.000")})
        inner = cover.buffer(-1e-7)
        near = 0
        for f in approach:
            if f["min_level"] >= 12:
                # From the harbour's first level on, nothing of the approach cell inside its cover ...
                self.assertFalse(f["root_shape"].intersects(inner), f["source"])
            if f["min_level"] == 15:
                # ... and past its own level only what shares a parent tile with the harbour's.
                self.assertTrue(ring.buffer(1e-9).covers(f["root_shape"]), f["source"])
                near += 1
        self.assertGreater(near, 0)


@NEEDS_S58
class DamagedCells(unittest.TestCase):
    """One test per kind of damage: the feature is reported (cell, class,
    record id, reason) and left out, and the rest of the cell converts (the
    readable-cells test holds every cell to that)."""

    def assertReported(self, name, acronym, rcid, reason, action):
        desc, report = converted(name)
        lines = lines_of(report, acronym, rcid)
        self.assertTrue(any(reason in line and line.endswith("; " + action) for line in lines),
                        "%s %s %d: %s" % (name, acronym, rcid, report.lines))
        sources = {f["source"] for f in desc["features"]}
        self.assertEqual((cell(name).name, rcid) in sources, action != "skipped")
        return desc, report

    def test_rings_that_do_not_close_or_form_an_area(self):
        for name, acr, rcid in [("AA400001", "SLCONS", 55), ("AA500016", "DEPARE", 31),
                                ("AA500016", "DEPARE", 32), ("AA500007", "LNDARE", 3)]:
            with self.subTest(cell=name, rcid=rcid):
                self.assertReported(name, acr, rcid, "the area's edges do not form rings", "skipped")

    def test_geometry_naming_a_missing_spatial_record(self):
        for name, acr, rcid in [("AA400006", "SLCONS", 76), ("AA400006", "SLCONS", 77),
                                ("AA400010", "ACHARE", 54), ("AA400010", "OBSTRN", 4),
                                ("AA500006", "PILPNT", 53)]:
            with self.subTest(cell=name, rcid=rcid):
                self.assertReported(name, acr, rcid, "names a spatial record the cell does not hold", "skipped")

    def test_invalid_areas_are_repaired_and_kept(self):
        for name, acr, rcid, why in [("AA400001", "SBDARE", 66, "Self-intersection"),
                                     ("AA400008", "ACHBRT", 65, "Hole lies outside shell"),
                                     ("AA500005", "RESARE", 57, "Holes are nested")]:
            with self.subTest(cell=name, rcid=rcid):
                desc, _ = self.assertReported(name, acr, rcid, why, "repaired")
                (feat,) = [f for f in desc["features"] if f["source"][1] == rcid]
                self.assertTrue(feat["root_shape"].is_valid)
                self.assertGreater(feat["root_shape"].area, 0.0)

    def test_update_records_that_fail(self):
        for name, n in (("AA400010", 2), ("AA500007", 3)):
            with self.subTest(cell=name):
                _, report = converted(name)
                failed = [line for line in report.lines if line.startswith(name + ".000: update: An update to")]
                self.assertEqual(len(failed), n)
                self.assertTrue(all(line.endswith("; not applied") for line in failed))

    def test_a_value_not_of_its_type_is_left_out_and_the_rest_kept(self):
        desc, report = self.assertReported("AA400012", "LNDMRK", 335, "ELEVAT '30,10' is not of its type",
                                           "left out")
        (feat,) = [f for f in desc["features"] if f["source"][1] == 335]
        self.assertNotIn("ELEVAT", feat["values"])
        gdal = {f.rcid: f for f in cell("AA400012").features}[335]
        self.assertEqual(set(feat["values"]), set(gdal.attributes) - {"ELEVAT"})
        self.assertReported("AA400012", "WRECKS", 294, "CATWRK '5,4' is not of its type", "left out")
        self.assertReported("AA400012", "SBDARE", 336, "SCAMIN '4000,5000' is not of its type", "left out")

    def test_an_attribute_not_of_its_class(self):
        self.assertReported("AA400012", "DEPARE", 333, "an attribute is not one of its class", "left out")

    def test_features_without_geometry(self):
        for name, acr, rcid in [("AA500006", "SOUNDG", 57), ("AA400006", "ADMARE", 75)]:
            with self.subTest(cell=name, rcid=rcid):
                self.assertReported(name, acr, rcid, "no geometry", "skipped")

    def test_cartographic_objects(self):
        self.assertReported("AA400012", "$AREAS", 23, "cartographic object, not part of an ENC", "skipped")

    def test_a_usage_band_out_of_range_is_taken_from_the_scale(self):
        desc, report = converted("AA500003")
        self.assertIn("AA500003.000: data set: usage band 65 is not 1 to 6; taken as 5 (harbour) from its scale; "
                      "kept", report.lines)
        self.assertEqual(desc["levels"], converted("AA500005")[0]["levels"])


@NEEDS_S58
class UnreadableCells(unittest.TestCase):
    def test_each_fails_with_a_clear_message(self):
        for name, why in (("AA500004", "Undefined field `ARCC'"), ("AA500010", "not recognized")):
            with self.subTest(cell=name):
                with self.assertRaises(s57cell.CellError) as e:
                    s57cell.read(testdata.cell_path(S58, name))
                self.assertIn(name + ".000: not a readable S-57 cell (", str(e.exception))
                self.assertIn(why, str(e.exception))

    def test_the_command_writes_no_chart_and_fails(self):
        with tempfile.TemporaryDirectory() as t:
            out = os.path.join(t, "out")
            r = subprocess.run([PYTHON, os.path.join(HERE, "enc2duz.py"), out, os.path.join(S58, "AA400002"),
                                os.path.join(S58, "AA500004")], capture_output=True, text=True)
            self.assertEqual(r.returncode, 1)
            self.assertIn("enc2duz: AA500004.000: not a readable S-57 cell", r.stderr)
            self.assertIn("no chart written", r.stderr)
            self.assertFalse(os.path.exists(out))

    def test_the_command_writes_a_chart_and_its_report(self):
        with tempfile.TemporaryDirectory() as t:
            out, rep = os.path.join(t, "out"), os.path.join(t, "report.txt")
            r = subprocess.run([PYTHON, os.path.join(HERE, "enc2duz.py"), "--name", "harbour", "--report", rep, out,
                                os.path.join(S58, "AA500006")], capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(sorted(os.listdir(out)), ["duz.ini", "harbour.duz"])
            with open(rep, encoding="utf-8") as f:
                lines = f.read().splitlines()
            self.assertEqual(lines, r.stderr.splitlines())
            self.assertIn("AA500006.000: SOUNDG RCID 57: no geometry; skipped", lines)
            self.assertEqual(r.stdout.strip().splitlines()[-1], "harbour.duz: 54 features of 1 cells, 3 skipped")


# ---- Features made by hand ------------------------------------------------------------

def hand_cell(features, usage=4, scale=45000, depth_units=1, name="HAND.000"):
    c = s57cell.Cell(name)
    c.usage, c.scale, c.depth_units = usage, scale, depth_units
    c.features = features
    return c


def feature(acr, objl, geometry, attributes, rcid=1, prim=None):
    prim = prim or {"Point": 1, "MultiPoint": 1, "LineString": 2, "Polygon": 3}[geometry.geom_type]
    return s57cell.Feature(rcid, "", objl, acr, prim, attributes, geometry.wkb, [])


class HandMade(unittest.TestCase):
    def test_enumerations_and_lists_outside_their_values_are_left_out(self):
        cases = [  # (attributes, kept)
            ({"WATLEV": 3}, {"WATLEV": 3}),
            ({"WATLEV": 99}, {}),
            ({"WATLEV": 0}, {}),
            ({"COLOUR": ["1", "3"]}, {"COLOUR": [1, 3]}),
            ({"COLOUR": ["1", "14"]}, {}),
            ({"COLOUR": ["13"]}, {"COLOUR": [13]}),
            ({"VALSOU": "deep"}, {}),
            ({"OBJNAM": "Wreck A", "NOBJNM": ""}, {"OBJNAM": "Wreck A"}),
        ]
        c = hand_cell([feature("WRECKS", 159, Point(61.0, -32.4), a, rcid=i) for i, (a, _) in enumerate(cases)])
        desc, report = enc2duz.convert([c])
        for (attrs, kept), feat in zip(cases, desc["features"]):
            with self.subTest(attributes=attrs):
                self.assertEqual(feat["values"], kept)
        self.assertIn("HAND.000: WRECKS RCID 1: WATLEV value 99 is not one of its values; left out", report.lines)
        self.assertIn("HAND.000: WRECKS RCID 4: COLOUR value 14 is not one of its values; left out", report.lines)

    def test_depth_units_of_the_cell(self):
        for units, factor in ((1, 1.0), (3, 0.3048), (4, 1.8288)):
            with self.subTest(units=units):
                snd = MultiPoint([(61.0, -32.4, 10.0), (61.01, -32.4, 20.0)])
                c = hand_cell([feature("WRECKS", 159, Point(61.0, -32.4), {"VALSOU": 10.0, "HEIGHT": 5.0}),
                               feature("SOUNDG", 129, snd, {}, rcid=2)], depth_units=units)
                desc, _ = enc2duz.convert([c])
                self.assertAlmostEqual(desc["features"][0]["values"]["VALSOU"], 10.0 * factor)
                self.assertAlmostEqual(desc["features"][0]["values"]["HEIGHT"], 5.0, msg="heights follow HUNI")
                self.assertEqual(desc["features"][1]["depths"], [round(10.0 * factor, 2), round(20.0 * factor, 2)])

    def test_scamin_is_carried_as_the_objects_first_level(self):
        c = hand_cell([feature("BOYLAT", 17, Point(61.0, -32.4), {"SCAMIN": 22000, "BOYSHP": 2, "COLOUR": ["3"]})])
        desc, _ = enc2duz.convert([c])
        (feat,) = desc["features"]
        self.assertEqual(feat["scamin"], 22000)
        self.assertEqual(feat["values"]["SCAMIN"], 22000)
        files, chart = reader.build(desc)
        qt = reader.quad_tree(chart.first(88, 6)["payload"])
        hints = {o[3] & 0x1F for k, v in qt.items() for off in v.values()
                 for o in reader.vector_tile(chart.block(off)["payload"])["objects"]}
        self.assertEqual(hints, {duzgen.scamin_level(22000, -32.4)})

    def test_buoys_get_symbols_of_their_shape_and_colours(self):
        c = hand_cell([feature("BOYLAT", 17, Point(61.0, -32.4), {"BOYSHP": 2, "COLOUR": ["3", "1", "3"]}),
                       feature("BOYCAR", 14, Point(61.1, -32.4), {"BOYSHP": 4, "COLOUR": ["2", "6"]}, rcid=2),
                       feature("BCNSPP", 9, Point(61.2, -32.4), {}, rcid=3)])
        desc, _ = enc2duz.convert([c])
        s52 = [d["s52"] for d in desc["definitions"]]
        self.assertEqual(s52, [[["SY", "SY(BOYCAN_RWR)"]], [["SY", "SY(BOYPIL_BY)"]], [["SY", "SY(BCNBCP_E)"]]])
        records = {r["name"]: r for r in desc["presentation"]["enc_svg"][0]["records"]}
        for name in ("BOYCAN_RWR", "BOYPIL_BY", "BCNBCP_E"):
            self.assertEqual(records[name]["pivot"], [10, 18], "stands on its position")
        self.assertIn('fill="#f15469"', records["BOYCAN_RWR"]["svg"])

    def test_the_chart_describes_its_classes_attributes_and_values(self):
        import struct
        c = hand_cell([feature("BOYLAT", 17, Point(61.0, -32.4), {"BOYSHP": 2, "COLOUR": ["3"], "OBJNAM": "No 1"}),
                       feature("WRECKS", 159, Point(61.1, -32.4), {"VALSOU": 4.5}, rcid=2)])
        desc, _ = enc2duz.convert([c])
        files, chart = reader.build(desc)
        texts = reader.texts_of(chart)

        def dictionary(block_id):
            return [t.decode("utf-8") for t in reader.dictionary(chart.first(96, block_id)["payload"])[4]]
        objects, attributes = dictionary(788), dictionary(790)
        self.assertEqual((objects[17], objects[159]), ("Buoy, lateral", "Wreck"))
        self.assertEqual((attributes[75], attributes[4], attributes[179]), ("Colour", "Buoy shape", "Value of sounding"))
        self.assertEqual(objects[18], "", "a class the chart does not hold")
        p = chart.first(96, 800)["payload"]
        head, size, count = struct.unpack_from("<3i", p, 0)
        entries = [struct.unpack_from("<IIii", p, head + size * i) for i in range(count)]

        def meaning(code, value):
            name, _, n, off = entries[code]
            self.assertEqual(texts[name], {4: "BOYSHP", 75: "COLOUR"}[code])
            return texts[struct.unpack_from("<I", p, off + 4 * value)[0]]
        self.assertEqual((meaning(75, 3), meaning(4, 2)), ("red", "can (cylindrical)"))
        self.assertEqual(len(entries), 76, "up to the last attribute with values, COLOUR (75)")
        self.assertEqual(entries[5][2], 0, "an attribute the chart does not use has no value list")

    def test_the_background_is_no_data_at_a_colour_the_engine_draws(self):
        import struct
        c = hand_cell([feature("BOYLAT", 17, Point(61.0, -32.4), {"BOYSHP": 2})])
        desc, _ = enc2duz.convert([c])
        _, chart = reader.build(desc)
        p = chart.first(96, 774)["payload"]
        head, _ = struct.unpack_from("<2i", p, 0)
        background = struct.unpack_from("<i", p, head)[0]
        # Colour 0 is no background to the engine (its fallback yellow shows).
        self.assertGreater(background, 0)
        self.assertEqual(desc["presentation"]["colours"][background], "NODTA")

    def test_names_are_written_for_named_aids_and_places(self):
        c = hand_cell([feature("BOYLAT", 17, Point(61.0, -32.4), {"BOYSHP": 2, "OBJNAM": "No 1"}),
                       feature("BOYLAT", 17, Point(61.1, -32.4), {"BOYSHP": 2}, rcid=2),
                       feature("SEAARE", 119, box(61.0, -32.5, 61.1, -32.4), {"OBJNAM": "Bay"}, rcid=3),
                       feature("WRECKS", 159, Point(61.2, -32.4), {"OBJNAM": "Old hull"}, rcid=4)])
        desc, _ = enc2duz.convert([c])
        by_def = {d["name"]: [i for _, i in d["s52"]] for d in desc["definitions"]}
        got = [by_def[f["definition"]] for f in desc["features"]]
        self.assertEqual(got, [["SY(BOYCAN_E)", "TX(OBJNAM,3,2,2,'15110',1,0,CHBLK,26)"], ["SY(BOYCAN_E)"],
                               ["TX(OBJNAM,1,2,2,'15110',0,0,CHBLK,26)"], ["CS(WRECKS04)"]])

    def test_a_named_area_carries_one_label_point_inside_it(self):
        hook = Polygon([(61.0, -32.5), (61.1, -32.5), (61.1, -32.48), (61.02, -32.48), (61.02, -32.42),
                        (61.1, -32.42), (61.1, -32.4), (61.0, -32.4)])
        square = box(61.0, -32.5, 61.1, -32.4)
        c = hand_cell([feature("SEAARE", 119, square, {"OBJNAM": "Bay"}),
                       feature("LNDRGN", 27, hook, {"OBJNAM": "Hook"}, rcid=2),
                       feature("LNDRGN", 27, square, {}, rcid=3),
                       feature("DEPARE", 42, square, {"OBJNAM": "Deep", "DRVAL1": 5.0}, rcid=4),
                       feature("BOYLAT", 17, Point(61.0, -32.4), {"BOYSHP": 2, "OBJNAM": "No 1"}, rcid=5)])
        desc, _ = enc2duz.convert([c])
        feats = {f["source"][1]: f for f in desc["features"]}

        def at(f):
            return T.degrees_of_root(f["values"]["k_xpos"] / 2.0 ** 32, f["values"]["k_ypos"] / 2.0 ** 32)
        # The square's middle; the hook's middle lies outside it, in the gap.
        self.assertAlmostEqual(at(feats[1])[0], 61.05, places=6)
        self.assertAlmostEqual(at(feats[1])[1], -32.45, places=4)
        self.assertFalse(hook.contains(hook.centroid))
        self.assertTrue(hook.contains(Point(*at(feats[2]))), at(feats[2]))
        for rcid in (3, 4, 5):  # no name, a class not named, a point
            self.assertNotIn("k_xpos", feats[rcid]["values"], rcid)
        # The chart holds the position as the engine's own attributes, out of the information window.
        self.assertEqual([v for code, v in chart_values(desc)][:2], [feats[1]["values"], feats[2]["values"]])
        attrs = {a["code"]: a for d in desc["definitions"] for a in d["attributes"]}
        self.assertEqual((attrs[65009]["flags"], attrs[65009]["processing"]), ("Int64", 2))
        self.assertEqual((attrs[65010]["flags"], attrs[65010]["processing"]), ("Int64", 2))

    def test_contours_carry_their_depth_for_the_engine_and_are_labelled(self):
        c = hand_cell([feature("DEPCNT", 43, LineString([(61.0, -32.4), (61.1, -32.4)]), {"VALDCO": 5.0}),
                       feature("DEPCNT", 43, LineString([(61.0, -32.5), (61.1, -32.5)]), {}, rcid=2)])
        desc, _ = enc2duz.convert([c])
        self.assertEqual([f["values"] for f in desc["features"]], [{"VALDCO": 5.0, "Depth": 5.0}, {}])
        by_name = {d["name"]: d for d in desc["definitions"]}
        own = [[a for a in by_name[f["definition"]]["attributes"] if not a.get("enc")] for f in desc["features"]]
        self.assertEqual(own, [[{"name": "Depth", "flags": "Depth"}], []])
        self.assertEqual([v for _, v in chart_values(desc)], [{"VALDCO": 5.0, "Depth": 5.0}, {}])
        # The contours' line style labels them with their depth, in a text style of the contours' colour.
        p = desc["presentation"]
        line = p["lines"][by_name[desc["features"][0]["definition"]]["line"]]
        self.assertEqual(p["texts"]["Day"][line["text"]]["colour"], line["colour"])

    def test_every_class_gets_its_engine_type_categories_and_group(self):
        sq = box(61.0, -32.5, 61.1, -32.4)
        c = hand_cell([feature("LNDARE", 71, sq, {}), feature("DEPARE", 42, sq, {"DRVAL1": 0.0}, rcid=2),
                       feature("DEPCNT", 43, LineString(sq.exterior.coords), {"VALDCO": 5.0}, rcid=3),
                       feature("LIGHTS", 75, Point(61.05, -32.45), {}, rcid=4),
                       feature("OBSTRN", 86, Point(61.05, -32.45), {}, rcid=5),
                       feature("NEWOBJ", 161, Point(61.05, -32.45), {}, rcid=6)])
        desc, _ = enc2duz.convert([c])
        got = [(d["acronym"], d["type"], d.get("categories"), d.get("definition_flags"), d["s52"])
               for d in desc["definitions"]]
        self.assertEqual(got, [
            ("LNDARE", 12, ["Natural Features (Land)"], 1, [["AC", "AC(LANDA)"]]),
            ("DEPARE", 16, None, 2, [["CS", "CS(DEPARE02)"]]),
            ("DEPCNT", 17, None, None, []),
            ("LIGHTS", 10, ["Navaids"], None, [["CS", "CS(LIGHTS05)"]]),
            ("OBSTRN", 10, ["Obstructions"], None, [["CS", "CS(OBSTRN06)"]]),
            ("NEWOBJ", 10, None, None, [["SY", "SY(QUESMRK1)"]])])
        files, chart = reader.build(desc)
        self.assertIsNotNone(chart.first(104, 517), "the categories the definitions name")

    def test_a_feature_that_cannot_be_taken_apart_costs_only_itself(self):
        broken = feature("WRECKS", 159, Point(61.0, -32.4), {}, rcid=1)
        broken.attributes = None  # no rule foresees it
        garbage = feature("WRECKS", 159, Point(61.0, -32.4), {}, rcid=2)
        garbage.geometry = b"\x01\x02\x00"
        c = hand_cell([broken, garbage, feature("WRECKS", 159, Point(61.1, -32.4), {"VALSOU": 3.0}, rcid=3)])
        desc, report = enc2duz.convert([c])
        self.assertEqual([f["source"][1] for f in desc["features"]], [3])
        self.assertTrue(any(line.startswith("HAND.000: WRECKS RCID 1: cannot be converted (AttributeError")
                            and line.endswith("; skipped") for line in report.lines), report.lines)
        self.assertTrue(any(line.startswith("HAND.000: WRECKS RCID 2: unreadable geometry")
                            and line.endswith("; skipped") for line in report.lines), report.lines)

    def test_an_object_class_gdal_data_does_not_know_is_skipped(self):
        # (Inland classes such as "achare", 17001, are in gdal-data's table and convert.)
        c = hand_cell([feature("XXXXXX", 0, Point(61.0, -32.4), {}), feature("WRECKS", 159, Point(61.0, -32.4),
                                                                          {}, rcid=2),
                       feature("achare", 17001, Point(61.0, -32.4), {}, rcid=3)])
        desc, report = enc2duz.convert([c])
        self.assertEqual([f["source"][1] for f in desc["features"]], [2, 3])
        self.assertIn("HAND.000: XXXXXX RCID 1: object class XXXXXX is not an S-57 class; skipped", report.lines)


if __name__ == "__main__":
    unittest.main()
