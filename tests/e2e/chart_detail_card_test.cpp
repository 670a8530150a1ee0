// End to end: in-house detail charts on a card in slot 1, no vendor chart
// installed. The card holds either our chart writer's chart of the Solent
// (tools/duzgen/demo.py's card, its layer from level 0 and a buoy named) or
// an IHO S-58 test cell converted by tools/enc (the approach cell with the
// buoys, 32.4 degrees south; skipped without shared/enc beside the
// checkout); the internal flash holds an in-house basemap of open water
// there. The simulated boat starts on a buoy, west of Greenwich or south of
// the equator (a signed "SNLN" or "SNLT"):
//  - the log names the detail chart found on the card and the engine adds
//    the card's folder;
//  - the chart pane draws the card's land where the chart has it, at the
//    start scale and after ZOOM IN and ZOOM OUT, whose scales lie in other
//    levels of the chart;
//  - INFO at the buoy lists its name and attributes;
//  - taking the card out returns the pane to the basemap's water.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navdata/nv_math.h"
#include "support/frame_texts.h"
#include "support/keyed_screen_test.h"
#include "support/menu_log.h"
#include "support/png_decode.h"
#include "support/test_paths.h"

namespace chart_detail_card_e2e {
namespace {

namespace fs = std::filesystem;
using torvex_test::TorvexProcess;

// The card chart's land (the writer's LANDA of the day theme) and the
// basemap's water, as the pane's RGB565 shows them.
constexpr int kCardLand[3] = {201, 185, 122};
constexpr int kBasemapWater[3] = {200, 220, 255};
constexpr int kBasemapLand[3] = {180, 120, 40};
constexpr char kBuoyName[] = "Hurst Port";
// The chart pane of the chart view (the boat in its middle, at 400, 240).
constexpr int kPaneLeft = 180, kPaneRight = 790, kPaneTop = 40, kPaneBottom = 470;

std::uint16_t rgb565(const int (&c)[3]) {
  return static_cast<std::uint16_t>(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
}

std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

// The card chart, written into `card` by the writer; it prints the buoy's
// position and points of the card's land at least 300 m inside its coast
// (degrees), around the buoy.
const char* const kCardChart = R"PY(
import os, sys
sys.path.insert(0, os.path.join(sys.argv[1], "tools", "duzgen"))
import demo, duzgen
import tiles as TL
from shapely.geometry import Point
card = sys.argv[2]
desc = demo.card_description()
# Drawn as the engine draws a chart of S-57 objects: ENC feature types on the
# definitions, the colour names not compressed (read in place), the card's
# background colour, and the layer from level 0, where frame tiles are looked for.
desc["block_form"] = {}
# The object, attribute and value descriptions of the information window, as
# the ENC converter gives a chart.
sys.path.insert(0, os.path.join(sys.argv[1], "tools", "enc"))
import enc2duz
s57 = demo.S57()
named, enums = enc2duz.descriptions(enc2duz.Tables(), {s57.cls(d["name"]) for d in desc["definitions"]},
                                    {s57.attr(a) for a in ("CATLAM", "COLOUR", "BOYSHP", "OBJNAM")})
desc["presentation"]["enc_dictionaries"] = dict(named, svg=["symbols", "lines", "patterns"])
desc["presentation"]["attribute_enums"] = enums
desc["presentation"]["vector_options"] = {"background": "DEPDW"}
kinds = {"DEPARE": 16, "DEPCNT": 17, "SOUNDG": 18}
for d in desc["definitions"]:
    d["type"] = kinds.get(d["name"], 10 if "point" in d else 11 if "line" in d else 12)
desc["levels"] = [0, 12]
for layer in desc["layers"]:
    layer["levels"] = [0, 12]
# The port-hand buoy gets a name.
for i, d in enumerate(desc["definitions"]):
    if d["name"] == "BOYLAT":
        named = demo.enc_definition(s57, "BOYLAT", ["CATLAM", "COLOUR", "BOYSHP", "OBJNAM"], "point")
        named["type"] = d["type"]
        desc["definitions"][i] = named
buoy = None
for f in desc["features"]:
    if f["definition"] == "BOYLAT":
        f["values"]["OBJNAM"] = sys.argv[3]
        buoy = TL.degrees_of_root(f["root_shape"].x, f["root_shape"].y)
duzgen.write_files(duzgen.build(desc), card)
land = [f["root_shape"] for f in desc["features"] if f["definition"] == "LNDARE"][0]
print("buoy %.7f %.7f" % buoy)
lon0, lat0 = buoy
for j in range(-40, 41):
    for i in range(-60, 61):
        lon, lat = lon0 + i * 0.0025, lat0 + j * 0.0012
        rx, ry = TL.root_of_degrees(lon, lat)
        p = Point(rx, ry)
        if not land.contains(p):
            continue
        # 300 m of ground is about 0.0027 degrees of latitude.
        ex, ey = TL.root_of_degrees(lon, lat + 0.0027)
        if land.boundary.distance(p) < abs(ey - ry):
            continue
        print("land %.7f %.7f" % (lon, lat))
)PY";

// The converted S-58 cells, written into `card` by the converter; it prints
// the position of the cells' first port-hand buoy and points of the
// cells' land at least 300 m inside its edge (degrees), around the buoy, as
// GDAL's S-57 driver reads the cells.
const char* const kS58Chart = R"PY(
import os, subprocess, sys
from osgeo import gdal, ogr
from shapely import wkb
from shapely.geometry import Point
from shapely.ops import unary_union
source, card, cells = sys.argv[1], sys.argv[2], sys.argv[3:]
made = subprocess.run(["/usr/bin/python3", os.path.join(source, "tools", "enc", "enc2duz.py"), "--name", "s58", card]
                      + cells, capture_output=True, text=True)
if made.returncode != 0:
    sys.exit("enc2duz: " + made.stdout + made.stderr)
gdal.SetConfigOption("OGR_S57_OPTIONS", "RETURN_PRIMITIVES=OFF,LNAM_REFS=ON,SPLIT_MULTIPOINT=ON,UPDATES=APPLY")
buoy, lands = None, []
for cell in cells:
    name = os.path.basename(cell.rstrip("/"))
    ds = ogr.Open(os.path.join(cell, name + ".000"))
    for f in ds.GetLayerByName("LNDARE") or []:
        g = f.GetGeometryRef()
        if g is not None and g.GetGeometryType() in (ogr.wkbPolygon, ogr.wkbMultiPolygon):
            lands.append(wkb.loads(bytes(g.ExportToWkb())))
    if buoy is None and ds.GetLayerByName("BOYLAT") is not None:
        for f in ds.GetLayerByName("BOYLAT"):
            g = f.GetGeometryRef()
            buoy = (g.GetX(), g.GetY())
            break
land = unary_union(lands)
print("buoy %.7f %.7f" % buoy)
lon0, lat0 = buoy
for j in range(-40, 41):
    for i in range(-60, 61):
        p = Point(lon0 + i * 0.0025, lat0 + j * 0.0012)
        # 300 m of ground is about 0.0027 degrees of latitude.
        if land.contains(p) and land.boundary.distance(p) > 0.0027:
            print("land %.7f %.7f" % (p.x, p.y))
)PY";

// The basemap on the internal flash: open water around the buoy, over all
// the land places, in every theme the unit may ask for.
std::string box(double west, double south, double east, double north) {
  std::ostringstream s;
  s.precision(10);
  s << "[[" << west << ',' << south << "],[" << east << ',' << south << "],[" << east << ',' << north << "],[" << west
    << ',' << north << "],[" << west << ',' << south << "]]";
  return s.str();
}

std::string basemap_description(double lon, double lat) {
  std::ostringstream themes, texts;
  bool first = true;
  for (const char* icons : {"Small-Icons", "Large-Icons"}) {
    for (const char* text : {"Small-Text", "Large-Text"}) {
      for (const char* time : {"Day", "Night"}) {
        for (const char* symbols : {"USA", "International"}) {
          const std::string name = std::string(icons) + "_" + text + "_" + time + "_" + symbols;
          themes << (first ? "" : ",") << '"' << name << "\": {\"NODTA\": [90, 90, 90], \"LANDA\": [" << kBasemapLand[0]
                 << ", " << kBasemapLand[1] << ", " << kBasemapLand[2] << "], \"DEPDW\": [" << kBasemapWater[0] << ", "
                 << kBasemapWater[1] << ", " << kBasemapWater[2] << "]}";
          texts << (first ? "" : ",") << '"' << name << "\": [{\"font\": 3, \"colour\": \"LANDA\"}]";
          first = false;
        }
      }
    }
  }
  std::ostringstream d;
  d << R"({"name": "unified-basemap-r9", "family": "basemap", "chart_name": "Basemap", "build_number_text": "9.000",
  "header": {"PartNumberMajor": 590843, "PartNumberMinor": 9, "BuildNumber": 9000},
  "levels": [0, 14], "encoding": "U16",
  "zorders": [{"name": "Base", "zorder": 0.0}],
  "presentation": {"colours": ["NODTA", "LANDA", "DEPDW"], "themes": {)"
    << themes.str() << R"(}, "texts": {)" << texts.str() << R"(},
    "areas": [{"colour": "LANDA", "display_name": "Land"}, {"colour": "DEPDW", "display_name": "Depth area"}],
    "vector_options": {"background": "NODTA", "sounding_text": 0, "default_text": 0}},
  "settings": {"default_theme": "Small-Icons_Small-Text_Day_International"},
  "definitions": [
    {"name": "DepthArea", "type": 2, "area": 1, "zorder": 1.0,
     "attributes": [{"name": "Shallow", "flags": "DuzShallowDepth"}, {"name": "Deep", "flags": "DuzDeepDepth"}]},
    {"name": "Land", "type": 100, "area": 0, "zorder": 2.0}],
  "features": [
    {"definition": "DepthArea", "values": {"Shallow": 50.0, "Deep": 100.0},
     "geometry": {"type": "Polygon", "coordinates": [)"
    << box(lon - 0.2, lat - 0.1, lon + 0.2, lat + 0.1) << R"(]}},
    {"definition": "Land", "geometry": {"type": "Polygon", "coordinates": [)"
    << box(lon + 0.15, lat + 0.07, lon + 0.16, lat + 0.08) << R"(]}}]})";
  return d.str();
}

struct Place {
  double lon = 0, lat = 0;
  POINT mm{};
};

class ChartDetailCard : public test_support::KeyedScreenTest {
 protected:
  // Writes the card (the Solent of the writer, or the S-58 cells) and, with
  // `basemap`, the basemap; false with a message in *error.
  bool write_charts(bool s58, bool basemap, std::string* error) {
    const std::string source = test_support::source_dir();
    int status = 0;
    std::string made;
    card_ = root_.path() + "/cards/sd1";
    fs::create_directories(card_);
    const std::string script = root_.path() + "/card.py";
    if (s58) {
      std::ofstream(script) << kS58Chart;
      std::string cells;
      for (const char* cell : {"AA400002"}) cells += " '" + s58_folder() + "/" + cell + "'";
      made = run("/usr/bin/python3 '" + script + "' '" + source + "' '" + card_ + "'" + cells + " 2>&1", &status);
    } else {
      std::ofstream(script) << kCardChart;
      made = run("/usr/bin/python3 '" + script + "' '" + source + "' '" + card_ + "' '" + kBuoyName + "' 2>&1", &status);
    }
    if (status != 0) {
      *error = "card: " + made;
      return false;
    }
    std::istringstream lines(made);
    std::string kind;
    while (lines >> kind) {
      Place p;
      lines >> p.lon >> p.lat;
      const POSITION at{p.lat, p.lon};
      if (nv_DegrToMeter(&at, &p.mm) != NV_OK) continue;
      if (kind == "buoy") buoy_ = p;
      if (kind == "land") land_.push_back(p);
    }
    if (buoy_.mm.x == 0 || land_.size() < 20) {
      *error = "the writer gave no buoy or too little land:\n" + made;
      return false;
    }
    if (!basemap) return true;
    const std::string flash = root_.path() + "/usr/torvex/Tovrine";
    fs::create_directories(flash);
    const std::string json = root_.path() + "/basemap.json";
    std::ofstream(json) << basemap_description(buoy_.lon, buoy_.lat);
    made = run("/usr/bin/python3 '" + source + "/tools/duzgen/duzgen.py' '" + json + "' '" + flash + "' 2>&1", &status);
    if (status != 0) {
      *error = "basemap: " + made;
      return false;
    }
    return true;
  }

  // The pane's pixel of a place at the chart's pixels per 2^20 m, the boat
  // (the buoy) in the pane's middle; false outside the pane (10 px inside).
  bool pixel_of(const Place& p, double ppm, int* x, int* y) const {
    const double k = ppm / 1048576.0;
    *x = static_cast<int>(std::lround(400 + (p.mm.x - buoy_.mm.x) * k));
    *y = static_cast<int>(std::lround(240 - (p.mm.y - buoy_.mm.y) * k));
    return *x >= kPaneLeft + 10 && *x <= kPaneRight - 10 && *y >= kPaneTop + 10 && *y <= kPaneBottom - 10;
  }

  // Of the land places in the pane at `ppm`, how many show `colour`, and how many are in the pane.
  std::pair<int, int> land_showing(const test_support::DecodedPng& shot, double ppm, std::uint32_t colour) const {
    int showing = 0, inPane = 0;
    for (const Place& p : land_) {
      int x = 0, y = 0;
      if (!pixel_of(p, ppm, &x, &y)) continue;
      ++inPane;
      showing += shot.at(x, y) == colour ? 1 : 0;
    }
    return {showing, inPane};
  }

  long long watched(const char* item) const { return test_support::watched_value(unit_->out(), item); }

  // The S-58 cells in shared/enc/s58 beside the checkout (CI clones the
  // repository with shared/ beside it) or beside a folder above it (a work
  // tree of the checkout); empty when they are not there.
  static std::string s58_folder() {
    std::error_code ec;
    for (fs::path up = fs::path(test_support::source_dir()).parent_path(); !up.empty(); up = up.parent_path()) {
      const fs::path folder = up / "shared" / "enc" / "s58";
      if (fs::is_directory(folder / "AA400002", ec)) return folder.string();
      if (up == up.root_path()) break;
    }
    return {};
  }

  // Starts the unit on the buoy with the in-house map source chosen
  // automatically, the chart view north up without vessel offset, no depth
  // shading or highlights, at `scale`; the detail chart found and the chart
  // view shown.
  bool start_on_the_buoy(int scale, const std::string& chart) {
    std::ostringstream nvr;
    nvr << "SENU=12345,SQCD=0,SVEW=32,SCOR=0,SVOS=0,SCSL=0,SCCS=0,SDS0=0,SDH0=0,SHP0=0,SNCS=" << scale
        << ",SNLT=" << buoy_.mm.y << ",SNLN=" << buoy_.mm.x;
    if (!start_unit(nvr.str(), "IPCS,ILAT,ILON,ICPM,CSD1,SNCS,CVEW")) return false;
    TorvexProcess& unit = *unit_;
    bool ok = wait_->output("has valid duz detail chart /mnt/mmc1/" + chart);
    ok = ok && wait_->output("navigation set up for the receiver");
    // The boat started where it was put.
    ok = ok && wait_->until([&](const std::string&, const test_support::DecodedPng&) {
      return watched("ILON") == buoy_.mm.x && watched("ILAT") == buoy_.mm.y;
    });
    ok = ok && wait_->press_handled(*pad_, "view", "M_VIEWKEY");
    ok = ok && wait_->output("update CVEW to 40");
    ok = ok && wait_->output("add map 1 /mnt/mmc1/" + chart);
    if (!ok) ADD_FAILURE() << "not started on the buoy with the card's chart\n" << unit.out();
    return ok;
  }

  // The card's land in the pane at the start scale and after each zoom key
  // (the scale doubling or halving "ICPM"), then the card out and the
  // basemap's water where its land was.
  void zoom_then_take_the_card_out(const std::uint32_t cardLand, const char* shots) {
    TorvexProcess& unit = *unit_;
    const std::uint32_t basemapWater = test_support::rgb565_to_rgb888(rgb565(kBasemapWater));
    // Land a coast's line, a symbol or a text may cover: most, not all.
    constexpr double kShare = 0.8;
    ASSERT_TRUE(pane_shows(cardLand, kShare, "the card's land at the start scale")) << unit.out();
    EXPECT_EQ(watched("IPCS"), 4) << unit.out();
    test_support::keep_screen(png_, (std::string(shots) + ".png").c_str());
    const long long startScale = watched("ICPM");
    const struct {
      const char* key;
      long long ppm;
    } steps[] = {{"zoom_in", startScale * 2}, {"zoom_out", startScale}, {"zoom_out", startScale / 2}};
    for (const auto& step : steps) {
      ASSERT_TRUE(press(step.key)) << unit.out();
      ASSERT_TRUE(wait_->until([&](const std::string&, const test_support::DecodedPng&) {
        return watched("ICPM") == step.ppm;
      })) << step.key << " gave no scale of " << step.ppm << "\n" << unit.out();
      ASSERT_TRUE(pane_shows(cardLand, kShare, step.key)) << unit.out();
      test_support::keep_screen(png_, (std::string(shots) + "_" + std::to_string(step.ppm) + ".png").c_str());
    }
    const size_t before = unit.out().size();
    fs::remove_all(card_);
    ASSERT_TRUE(wait_->until([&](const std::string& out, const test_support::DecodedPng&) {
      return out.find("watch CSD1 = 0", before) != std::string::npos;
    })) << unit.out();
    ASSERT_TRUE(pane_shows(basemapWater, kShare, "the basemap's water after the card went")) << unit.out();
    test_support::keep_screen(png_, (std::string(shots) + "_gone.png").c_str());
  }

  // Waits for a chart-view screen at the scale "ICPM" reads whose land places
  // show `colour` (at least `share` of those in the pane, and 5 of them).
  bool pane_shows(std::uint32_t colour, double share, const char* what, bool report = true,
                  std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto end = unit_->now() + limit;
    std::pair<int, int> last{0, 0};
    double ppm = 0;
    while (unit_->now() < end) {
      ppm = static_cast<double>(watched("ICPM"));
      if (ppm <= 0 || !wait_->until([](const std::string&, const test_support::DecodedPng& s) { return s.width == 800; },
                                    std::chrono::seconds(5))) {
        unit_->pump(100);
        continue;
      }
      // The screen was read after the scale: a newer scale is looked at next turn.
      if (static_cast<double>(watched("ICPM")) != ppm) continue;
      last = land_showing(wait_->screen(), ppm, colour);
      if (last.second >= 5 && last.first >= share * last.second) return true;
      unit_->pump(200);
    }
    if (!report) return false;
    ADD_FAILURE() << what << ": " << last.first << " of " << last.second << " land places in the pane at ICPM "
                  << ppm;
    test_support::keep_screen(
        png_, (std::string("failed_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png").c_str());
    return false;
  }

  std::string card_;
  Place buoy_;
  std::vector<Place> land_;
};

// The writer's Solent, west of Greenwich: scale 17 (32 m a pixel, about
// level 12 of the chart, its deepest), then 16 (past it), 17 and 18 (level 11).
TEST_F(ChartDetailCard, WritersChartDrawnAtItsLevelsAndGoneWithTheCard) {
  std::string error;
  ASSERT_TRUE(write_charts(false, true, &error)) << error;
  ASSERT_LT(buoy_.mm.x, 0);
  ASSERT_TRUE(start_on_the_buoy(17, "solent.duz"));
  zoom_then_take_the_card_out(test_support::rgb565_to_rgb888(rgb565(kCardLand)), "chart_detail_card");
}

// A converted S-58 approach cell (1:45,000), south of the equator: scale 16
// (about level 13 of the chart, whose tiles go from 11 to 14), then 15
// (past its deepest level), 16 and 17 (level 12). The unit's depth shading
// is off ("SDS0" 0): the depth areas take the chart's background, which must
// be a colour the engine draws (not colour 0, which it reads as none), and a
// depth area naming an area style the chart does not hold once stopped the
// frame before the land was drawn.
TEST_F(ChartDetailCard, ConvertedS58CellDrawnAtItsLevelsAndGoneWithTheCard) {
  if (s58_folder().empty()) GTEST_SKIP() << "no IHO S-58 cells in ../shared/enc/s58 beside the checkout";
  std::string error;
  ASSERT_TRUE(write_charts(true, true, &error)) << error;
  ASSERT_LT(buoy_.mm.y, 0);
  ASSERT_TRUE(start_on_the_buoy(16, "s58.duz"));
  const std::uint32_t cardLand = test_support::rgb565_to_rgb888(rgb565(kCardLand));
  zoom_then_take_the_card_out(cardLand, "chart_detail_card_s58");
}

// INFO at the buoy (the boat lies on it): the in-house window lists its name
// and its attributes as the engine names them. The card alone, no basemap.
// The card's objects lie in its ENC layer, not in the base layer: the search
// asks every layer.
TEST_F(ChartDetailCard, InfoAtTheBuoyListsItsNameAndAttributes) {
  std::string error;
  ASSERT_TRUE(write_charts(false, false, &error)) << error;
  ASSERT_TRUE(start_on_the_buoy(17, "solent.duz"));
  TorvexProcess& unit = *unit_;
  ASSERT_TRUE(pane_shows(test_support::rgb565_to_rgb888(rgb565(kCardLand)), 0.8, "the card's land")) << unit.out();
  const size_t before = unit.out().size();
  ASSERT_TRUE(press("info")) << unit.out();
  const std::string name = std::string("Name: ") + kBuoyName;
  const bool shown = frame([&](const test_support::DrawLog& l, const test_support::DecodedPng&) {
    return text_record(l, name) != nullptr ||
           unit.out().find("bProximitySearch: query failed", before) != std::string::npos;
  });
  ASSERT_EQ(unit.out().find("bProximitySearch: query failed", before), std::string::npos) << unit.out();
  ASSERT_TRUE(shown) << "no \"" << name << "\" in the window\n" << all_texts(log_) << unit.out();
  test_support::keep_screen(png_, "chart_detail_card_info.png");
  // Its attributes: "title: value" lines besides the name and the position.
  int attributes = 0;
  for (const auto& r : log_.records) {
    const std::string t = test_support::trimmed(r.text);
    if (r.kind == test_support::DrawRecord::kText && t.find(": ") != std::string::npos && t.rfind("Name: ", 0) != 0 &&
        t.rfind("Latitude", 0) != 0 && t.rfind("Longitude", 0) != 0) {
      ++attributes;
    }
  }
  EXPECT_GE(attributes, 2) << all_texts(log_) << unit.out();
  // Its first attribute, titled and told as gdal-data's S-57 tables name them
  // (the window wraps the line), after its class's description.
  for (const char* line : {"Description: Buoy, lateral", "Category of lateral mark: port-hand", "lateral mark"}) {
    EXPECT_NE(text_record(log_, line), nullptr) << line << "\n" << all_texts(log_);
  }
}

}  // namespace
}  // namespace chart_detail_card_e2e
