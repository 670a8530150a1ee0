#!/usr/bin/python3
"""The chart engine's frames against Mapnik drawing the same shapes.

    peer.py [--bench PROGRAM] [--renders N] [--repetitions N] [--keep DIR]

Two views, each drawn into 1024 x 768 by the engine's frame benchmarks
(bench/tovrine) and here by Mapnik (Debian's python3-mapnik) from the very
shapes the benchmarks' charts are written from:

  harbour   the road chart of duz_frame_render_bench.cpp: an island, four
            depth rings in their shading colours, a contour, a fairway and
            two soundings' figures, at 3 m a pixel (BM_FrameCold: a new
            frame, every tile drawn, then the texts).
  card      the demo card of duz_interface_render_bench.cpp: land, coastline,
            depth areas in the first live-map palette, contours and the
            objects' places, at 65 Web Mercator metres a pixel, without
            texts (BM_InterfaceCold: the first frame draws no texts).
  card+text the same with the card's 2,340 soundings' figures
            (BM_InterfaceComplete: from a new frame to the complete
            picture, the texts drawn).

The charts' writer scripts are read from the benchmarks' sources and run
with the chart writer's output caught, so the shapes cannot drift apart.
Prints, for each view, the engine's wall time (the median of the
benchmark's repetitions, real time) and its benchmark thread's CPU time,
Mapnik's wall time (the median of its renders) and the engine's wall time
over Mapnik's. Run it on pinned cores as the benchmarks
are run, e.g. `taskset -c 2,3 /usr/bin/python3 tools/mapnikpeer/peer.py`,
after `scripts/build.sh bench`. Not part of CI.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DUZGEN = os.path.join(ROOT, "tools", "duzgen")
sys.path.insert(0, DUZGEN)

import mapnik  # noqa: E402

import tiles as T  # noqa: E402

WIDTH, HEIGHT = 1024, 768
# The first live-map palette by day, 0 to 10 m in 20 bands (the card's shading).
MW1_DAY = [0xAF4B00, 0xC86400, 0xE17D00, 0xFF9600, 0xFFAF00, 0xFFC800, 0xFFE100, 0xFFFF00, 0xC8FF32, 0x96FF64,
           0x64FF96, 0x32FFC8, 0x00FFFF, 0x00E1FF, 0x00BEFF, 0x0096FF, 0x0073FF, 0x004BFF, 0x0032E1, 0x0032AF]


def writer_script(source, name):
    """The python text of the raw string `name` in a benchmark's source."""
    text = open(os.path.join(ROOT, source), encoding="utf-8").read()
    m = re.search(r'%s\s*=\s*R"PY\((.*?)\)PY"' % re.escape(name), text, re.S)
    if not m:
        raise SystemExit("no writer script %s in %s" % (name, source))
    return m.group(1)


def description_of(source, name):
    """Runs a benchmark's chart script with the writer's output caught: the
    description it would have written."""
    import duzgen
    caught = []
    build, write = duzgen.build, duzgen.write_files
    duzgen.build = lambda desc, *a, **k: caught.append(desc) or desc
    duzgen.write_files = lambda *a, **k: None
    argv = sys.argv
    try:
        with tempfile.TemporaryDirectory() as out:
            sys.argv = ["writer", DUZGEN, out]
            exec(compile(writer_script(source, name), source, "exec"), {"__name__": "__writer__"})
    finally:
        duzgen.build, duzgen.write_files, sys.argv = build, write, argv
    if not caught:
        raise SystemExit("the script of %s wrote no chart" % source)
    return caught[-1]


def mercator(root_shape):
    """Root coordinates back into Web Mercator metres."""
    from shapely.geometry import LineString
    from shapely.ops import transform
    if root_shape.geom_type == "LinearRing":
        root_shape = LineString(root_shape.coords)
    return transform(lambda xs, ys, zs=None: ([(x - 0.5) * T.C for x in xs], [(0.5 - y) * T.C for y in ys]),
                     root_shape)


def hexrgb(values):
    return (values[0] << 16) | (values[1] << 8) | values[2]


def css(rgb):
    return "#%06x" % rgb


class Frame:
    """A Mapnik map of one view: layers of WKT shapes (inline CSV), one
    style each, loaded from a map document."""

    SRS = "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +nadgrids=@null +no_defs"

    def __init__(self, centre, metres_per_pixel, background):
        self.background = background
        self.centre = centre
        self.half = (WIDTH / 2.0 * metres_per_pixel, HEIGHT / 2.0 * metres_per_pixel)
        self.styles, self.layers = [], []
        self.map = None

    def layer(self, shapes, symbolizers):
        """shapes: [(shapely geometry in metres, {field: value})];
        symbolizers: Mapnik symbolizer elements."""
        if not shapes:
            return
        name = "l%d" % len(self.layers)
        fields = sorted({k for _, attrs in shapes for k in attrs})
        rows = ["wkt" + "".join("|" + k for k in fields)]
        for g, attrs in shapes:
            rows.append('"%s"' % g.wkt + "".join("|" + str(attrs.get(k, "")) for k in fields))
        self.styles.append('<Style name="%s"><Rule>%s</Rule></Style>' % (name, "".join(symbolizers)))
        self.layers.append('<Layer name="%s" srs="%s"><StyleName>%s</StyleName><Datasource>'
                           '<Parameter name="type">csv</Parameter><Parameter name="separator">|</Parameter>'
                           '<Parameter name="inline"><![CDATA[%s\n]]></Parameter></Datasource></Layer>'
                           % (name, self.SRS, name, "\n".join(rows)))

    def render(self):
        if self.map is None:
            self.map = mapnik.Map(WIDTH, HEIGHT)
            mapnik.load_map_from_string(self.map, '<Map srs="%s" background-color="%s">%s%s</Map>'
                                        % (self.SRS, css(self.background), "".join(self.styles),
                                           "".join(self.layers)))
            cx, cy = self.centre
            self.map.zoom_to_box(mapnik.Box2d(cx - self.half[0], cy - self.half[1],
                                              cx + self.half[0], cy + self.half[1]))
        image = mapnik.Image(WIDTH, HEIGHT)
        mapnik.render(self.map, image)
        return image


def fill(rgb):
    return '<PolygonSymbolizer fill="%s"/>' % css(rgb)


def line(rgb, width):
    return '<LineSymbolizer stroke="%s" stroke-width="%g"/>' % (css(rgb), width)


def marker(rgb, size):
    return ('<MarkersSymbolizer fill="%s" width="%d" height="%d" allow-overlap="true" ignore-placement="true"/>'
            % (css(rgb), size, size))


def text(field, rgb, size):
    return ('<TextSymbolizer face-name="DejaVu Sans Bold" size="%d" fill="%s" allow-overlap="true">[%s]'
            '</TextSymbolizer>' % (size, css(rgb), field))


def harbour_frame():
    desc = description_of("tests/tovrine/duz_main_road_chart.h", "kScript")
    theme = desc["presentation"]["themes"]["Day"]
    frame = Frame((1100000.0, 7100000.0), 3.0, hexrgb(theme["NODTA"]))
    by = {}
    for f in desc["features"]:
        by.setdefault(f["definition"], []).append(f)
    # The benchmark's shading: 0.5 m bands, the 4-4.5 m band in 0xC8FF32.
    for f in by.get("DepthArea", []):
        k = int(round(f["values"]["Shallow"] / 0.5))
        rgb = 0xC8FF32 if k == 8 else ((20 + 5 * k) << 16) | ((40 + 3 * k) << 8) | (90 + 4 * k)
        frame.layer([(mercator(f["root_shape"]), {})], [fill(rgb)])
    frame.layer([(mercator(f["root_shape"]), {}) for f in by.get("Land", [])], [fill(hexrgb(theme["LANDA"]))])
    frame.layer([(mercator(f["root_shape"]), {}) for f in by.get("Contour", [])], [line(hexrgb(theme["DEPCN"]), 1)])
    frame.layer([(mercator(f["root_shape"]), {"name": f["values"]["Name"]}) for f in by.get("Fairway", [])],
                [line(hexrgb(theme["CHGRD"]), 2)])
    soundings = []
    for f in by.get("Soundings", []):
        for p, d in zip(mercator(f["root_shape"]).geoms, f["depths"]):
            soundings.append((p, {"depth": ("%.1f" % d).replace(".", "")}))
    frame.layer(soundings, [text("depth", hexrgb(theme["SNDG2"]), 16)])
    return frame


def card_frames():
    desc = description_of("bench/tovrine/duz_interface_render_bench.cpp", "kWriter")
    theme = desc["presentation"]["themes"]["Day"]
    centre = (T.lon_to_x(-1.30), T.lat_to_y(50.70))

    def shading(shallow):
        if shallow < 0:
            return hexrgb(theme["DEPIT"])
        return MW1_DAY[min(19, int(shallow / 0.5))]

    frames = []
    for with_text in (False, True):
        frame = Frame(centre, 65.0, hexrgb(theme["DEPDW"]))
        by = {}
        for f in desc["features"]:
            by.setdefault(f["definition"], []).append(f)
        for f in by.get("DEPARE", []):
            frame.layer([(mercator(f["root_shape"]), {})], [fill(shading(f["values"]["DRVAL1"]))])
        frame.layer([(mercator(f["root_shape"]), {}) for f in by.get("LNDARE", [])], [fill(hexrgb(theme["LANDA"]))])
        frame.layer([(mercator(f["root_shape"]), {}) for f in by.get("RESARE", [])], [line(hexrgb(theme["CHMGD"]), 1)])
        frame.layer([(mercator(f["root_shape"]), {}) for f in by.get("DEPCNT", [])], [line(hexrgb(theme["DEPCN"]), 1)])
        frame.layer([(mercator(f["root_shape"]), {}) for f in by.get("COALNE", [])], [line(hexrgb(theme["CSTLN"]), 2)])
        points = [(mercator(f["root_shape"]), {}) for name in ("LIGHTS", "BOYLAT", "BOYCAR", "TOPMAR", "WRECKS",
                                                               "OBSTRN", "UWTROC", "SLCONS") for f in by.get(name, [])]
        frame.layer(points, [marker(hexrgb(theme["CHBLK"]), 12)])
        if with_text:
            soundings = []
            for f in by.get("SOUNDG", []):
                for p, d in zip(mercator(f["root_shape"]).geoms, f["depths"]):
                    soundings.append((p, {"depth": ("%.1f" % d).replace(".", "")}))
            frame.layer(soundings, [text("depth", hexrgb(theme["SNDG2"]), 12)])
        frames.append(frame)
    return frames


def mapnik_ms(frame, renders, keep, name):
    image = frame.render()  # the first render loads the fonts and caches
    if keep:
        image.save(os.path.join(keep, "mapnik_%s.png" % name), "png")
    times = []
    for _ in range(renders):
        t0 = time.perf_counter()
        frame.render()
        times.append((time.perf_counter() - t0) * 1000.0)
    return statistics.median(times)


def engine_ms(bench, names, repetitions):
    """Medians (ms) of the engine's benchmarks by name: (wall time, the
    benchmark thread's CPU time)."""
    with tempfile.TemporaryDirectory() as folder:
        report = os.path.join(folder, "report.json")
        run = subprocess.run([bench, "--benchmark_filter=^(%s)/" % "|".join(names),
                              "--benchmark_repetitions=%d" % repetitions, "--benchmark_report_aggregates_only=true",
                              "--benchmark_out=" + report, "--benchmark_out_format=json"],
                             cwd=os.path.dirname(bench), capture_output=True, text=True, check=True)
        with open(report, encoding="utf-8") as f:
            benchmarks = json.load(f)["benchmarks"]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    found = {}
    for b in benchmarks:
        if b.get("aggregate_name") == "median" and "error_occurred" not in b:
            found[b["run_name"].split("/")[0]] = (b["real_time"] * scale[b["time_unit"]],
                                                  b["cpu_time"] * scale[b["time_unit"]])
    missing = [n for n in names if n not in found]
    if missing:
        raise SystemExit("no figure of %s (skipped: a frame that lacks what its chart holds?)\n%s"
                         % (", ".join(missing), run.stdout[-2000:]))
    return found


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bench", default=os.path.join(ROOT, "build", "release", "bench", "tovrine_bench"))
    ap.add_argument("--renders", type=int, default=30)
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--keep", help="a folder for Mapnik's pictures")
    args = ap.parse_args(argv)
    if not os.access(args.bench, os.X_OK):
        raise SystemExit("no %s: build it with scripts/build.sh bench" % args.bench)
    harbour = harbour_frame()
    card, card_text = card_frames()
    rows = [("harbour", "BM_FrameCold", mapnik_ms(harbour, args.renders, args.keep, "harbour")),
            ("card", "BM_InterfaceCold", mapnik_ms(card, args.renders, args.keep, "card")),
            ("card+text", "BM_InterfaceComplete", mapnik_ms(card_text, args.renders, args.keep, "card_text"))]
    engine = engine_ms(args.bench, [r[1] for r in rows], args.repetitions)
    # The engine's CPU time is its benchmark thread's alone: where it is far
    # below the wall time, that thread waited for Qt's pooled threads.
    print("%-10s %-20s %12s %12s %12s %10s" % ("view", "engine benchmark", "engine ms", "engine cpu", "mapnik ms",
                                                "ratio"))
    for view, name, peer in rows:
        wall, cpu = engine[name]
        print("%-10s %-20s %12.3f %12.3f %12.3f %10.2f" % (view, name, wall, cpu, peer, wall / peer))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
