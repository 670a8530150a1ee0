// The IHO S-58 harbour cell AA500015 (beacons, lights and rocks) made into an in-house chart by our
// converter (tools/enc) and drawn through the engine interface as the chart
// task draws it, at three views: harbour (5 m a pixel), approach (15 m a
// pixel) and harbour turned 30 degrees. The picture is compared with GDAL's
// own reading of the cell at sampled places away from symbols and texts:
// land, each depth band and the depth contours at 98 % or more; every aid,
// light and hazard in view has its symbol within 3 pixels of its position,
// every light its description beside it;
// every sounding in view has its digits drawn over it; no seam
// of the frame's background shows between two tiles. The cells are found
// beside the checkout (../shared/enc/s58) or under TORVEX_SHARED_DIR; the
// suite is skipped without them. A second suite draws AA500015 and the
// approach cell AA400002, north-up and turned, and reads what the engine's
// drawing log tells of the finished frame: every sounding in view shows the
// digits the S-52 sounding procedure forms from GDAL's depth, every light has
// its description, every named feature its name (an area's once), every
// contour label a depth of the cell's contours, and no two texts overlap. Beside them, the writer's road
// chart shows its contour labels as bold past its deepest level as at it.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tovrine/duz_interface_support.h"
#include "tests/tovrine/duz_picture_support.h"
#include "tovrine/DuzFrame.h"

namespace duz_enc_s58_picture_test {
namespace {

using namespace duz_interface_support;
using DuzLib::DuzFrame;

constexpr U8 kZeros[16] = {};
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Prints, for GDAL's reading of the cell: the cell's middle; sample places
// of land, of each depth band (DRVAL1-DRVAL2) and on the depth contours,
// each with its clearance in metres from every area edge and line and from
// every point feature (symbols and the texts beside them); the aids, lights
// and hazards; the soundings with their depths; the colour of land.
const char* const kScript = R"PY(
import os, sys, random
here = sys.argv[1]
sys.path.insert(0, os.path.join(here, '..', 'enc'))
import testdata
shared = testdata.s58_folder()
if shared is None:
    print('absent', '../shared/enc/s58 beside the checkout, or TORVEX_SHARED_DIR/enc/s58')
    sys.exit(0)
import math
import duzgen, enc2duz, s57cell
from shapely import wkb
from shapely.geometry import Point, MultiPoint
from shapely.ops import unary_union
from shapely.affinity import scale as shrink
cell = s57cell.read(testdata.cell_path(shared, 'AA500015'))
desc, report = enc2duz.convert([cell], 'AA500015')
# The picture is held against GDAL away from texts: the contours' depth
# labels (the texts suite sees them) are left out.
desc['settings']['contour_labels_per_chain'] = 0
os.makedirs(os.path.join(out, 'harbour'), exist_ok=True)
duzgen.write_files(duzgen.build(desc), os.path.join(out, 'harbour'))
feats = [(f, wkb.loads(f.geometry)) for f in cell.features if f.geometry]
lat0 = sum(g.centroid.y for f, g in feats if f.acronym == 'M_COVR') / max(1, sum(1 for f, g in feats if f.acronym == 'M_COVR'))
k = math.cos(math.radians(lat0))
def metric(g):
    return shrink(g, xfact=k * 111320.0, yfact=110574.0, origin=(0, 0))
meta = ('M_COVR', 'M_NSYS', 'M_QUAL', 'M_NPUB', 'M_SREL', 'M_CSCL', 'M_ACCY', 'M_HOPA', 'M_PROD', 'M_UNIT')
areas = [(f, metric(g)) for f, g in feats if f.prim == 3 and f.acronym not in meta]
lines = [(f, metric(g)) for f, g in feats if f.prim == 2]
points = [(f, metric(g)) for f, g in feats if f.prim == 1 and f.acronym != 'SOUNDG']
edges = unary_union([g.boundary for f, g in areas] + [g for f, g in lines])
# Names of areas are written at their middles.
marks = unary_union([g for f, g in points] + [g.representative_point() for f, g in areas if 'OBJNAM' in f.attributes])
sound = [(f, g) for f, g in feats if f.acronym == 'SOUNDG']
soundm = unary_union([metric(g) for f, g in sound]) if sound else None
cover = unary_union([metric(g) for f, g in feats if f.acronym == 'M_COVR'])
print('middle', '%.7f %.7f' % (cover.centroid.y / 110574.0, cover.centroid.x / (k * 111320.0)))
def ll(p):
    return '%.7f %.7f' % (p.y / 110574.0, p.x / (k * 111320.0))
def clearance(p):
    d = marks.distance(p) if not marks.is_empty else 1e9
    if soundm is not None and not soundm.is_empty:
        d = min(d, soundm.distance(p))
    return d
random.seed(7)
def samples(kind, region, n):
    if region.is_empty:
        return
    x0, y0, x1, y1 = region.bounds
    got = 0
    tries = 0
    while got < n and tries < 40 * n:
        tries += 1
        p = Point(random.uniform(x0, x1), random.uniform(y0, y1))
        if not region.contains(p):
            continue
        print('sample', kind, ll(p), '%.1f %.1f' % (edges.distance(p), clearance(p)))
        got += 1
drawn_over = unary_union([g for f, g in areas if f.acronym not in ('DEPARE', 'DRGARE', 'LNDARE', 'UNSARE')])
land = unary_union([g for f, g in areas if f.acronym == 'LNDARE'])
samples('land', land.difference(drawn_over), 400)
bands = {}
for f, g in areas:
    if f.acronym == 'DEPARE' and 'DRVAL1' in f.attributes and 'DRVAL2' in f.attributes:
        bands.setdefault('%g-%g' % (f.attributes['DRVAL1'], f.attributes['DRVAL2']), []).append(g)
for name, gs in sorted(bands.items()):
    samples('band' + name, unary_union(gs).difference(drawn_over).difference(land), 300)
for f, g in lines:
    if f.acronym != 'DEPCNT':
        continue
    others = unary_union([h for e, h in lines if e is not f] + [h.boundary for e, h in areas if e.acronym != 'DEPARE'])
    length = g.length
    for i in range(int(length // 40)):
        p = g.interpolate(20 + 40 * i)
        print('sample contour', ll(p), '%.1f %.1f' % (others.distance(p) if not others.is_empty else 1e9, clearance(p)))
aids = ('BOYLAT', 'BOYCAR', 'BOYISD', 'BOYSAW', 'BOYSPP', 'BOYSAF', 'BCNLAT', 'BCNCAR', 'BCNISD', 'BCNSAW', 'BCNSPP',
        'LIGHTS', 'WRECKS', 'OBSTRN', 'UWTROC')
for f, g in feats:
    if f.prim == 1 and f.acronym in aids and g.geom_type == 'Point':
        print('aid', f.acronym, '%.7f %.7f' % (g.y, g.x))
for f, g in sound:
    for p in getattr(g, 'geoms', [g]):
        print('sounding', '%.7f %.7f %.2f' % (p.y, p.x, p.z))
colours = dict((c, d) for c, d, _ in enc2duz.demo.COLOURS)
r, g, b = colours['LANDA']
print('landa', (0xFF << 24) | (r << 16) | (g << 8) | b)
)PY";

struct Sample {
  std::string kind;
  double lat, lon;
  double edgeMetres, markMetres;
};
struct Aid {
  std::string kind;
  double lat, lon;
};
struct Sounding {
  double lat, lon, depth;
};
struct Printed {
  bool absent = false;
  double midLat = 0, midLon = 0;
  std::vector<Sample> samples;
  std::vector<Aid> aids;
  std::vector<Sounding> soundings;
  unsigned landa = 0;
};

Printed Parse(const std::string& text) {
  Printed p;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (word == "absent") p.absent = true;
    if (word == "middle") in >> p.midLat >> p.midLon;
    if (word == "sample") {
      Sample s;
      in >> s.kind >> s.lat >> s.lon >> s.edgeMetres >> s.markMetres;
      p.samples.push_back(s);
    }
    if (word == "aid") {
      Aid a;
      in >> a.kind >> a.lat >> a.lon;
      p.aids.push_back(a);
    }
    if (word == "sounding") {
      Sounding s;
      in >> s.lat >> s.lon >> s.depth;
      p.soundings.push_back(s);
    }
    if (word == "landa") in >> p.landa;
  }
  return p;
}

struct View {
  const char* name;
  double metresPerPixel;
  double rotation;
};
const View kViews[] = {{"harbour", 5.0, 0.0}, {"approach", 15.0, 0.0}, {"turned", 5.0, 30.0}};

class EncS58Picture : public ::testing::TestWithParam<View> {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    charts_ = new duz_test::ChartFolder();
    bool ok = false;
    printed_ = new std::string(charts_->Write(kScript, &ok));
    ok_ = ok;
  }
  static void TearDownTestSuite() {
    delete charts_;
    delete printed_;
    charts_ = nullptr;
    printed_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(ok_) << *printed_;
    seen_ = Parse(*printed_);
    if (seen_.absent) GTEST_SKIP() << "the S-58 test cells are not beside the checkout: " << *printed_;
    ASSERT_GT(seen_.samples.size(), 100u) << *printed_;
    (void)H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    svc_clock::advance_ms(5000);
    vInitQt();
    vInitDuzChart();
    vAddMapFilePath(charts_->file("harbour").c_str(), kZeros);
    vUpdateDuzChartSource();
    ASSERT_EQ(m_pDuzFileWithBackground->GetFileCount(), 1);
    SetViewSize(kWidth, kHeight);
    vSetNightMode(FALSE);
    vSetInternational(FALSE);
    vSetTextSize(FALSE);
    vSetIconSize(FALSE);
    vSetDepthUnit(Duz_Meter);
    vSetDepthShading(TRUE);
    vSetDepthShadingColor(TOVRINE_DEPTH_SHADING_MW1);
    vSetDepthShadingMinRange(0.0);
    vSetDepthShadingMaxRange(10.0);
    vSetDepthHighlight(FALSE);
    vSetDisplaySpotSoundings(TRUE);
    // The chart task's settings for a card chart: navigation (ENC) depths.
    vSetNavigationDataSource(TRUE);
    vSetFishingDataSource(FALSE);
    // Every sounding shown, the deep ones too.
    vSetTovrineSoundingFilter(FALSE);
    // Contours as the chart task asks for them: filtered to the user's
    // range, here every depth of the cell.
    vSetContourLines(TRUE);
    vSetContourLinesFilter(TRUE);
    vSetContourLinesMinRange(0.0);
    vSetContourLinesMaxRange(100.0);
    buffer_.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    const View& view = GetParam();
    SetViewPosition(seen_.midLat, seen_.midLon);
    SetViewRotation(view.rotation);
    SetViewScale(view.metresPerPixel);
    ASSERT_EQ(RenderUntilComplete(buffer_, kWidth, kHeight), 100);
    ASSERT_FALSE(HasFailure()) << "a frame was refused";
    duz_test::KeepPicture(QImage(reinterpret_cast<const uchar*>(buffer_.data()), kWidth, kHeight,
                                 QImage::Format_RGB16),
                          std::string("enc_s58_") + view.name + ".png");
  }

  // The frame pixel of a place; false outside the frame (with a margin).
  bool PixelOf(double lat, double lon, QPointF& at, int margin = 4) {
    DuzLib::DuzMMPointF mm{DuzLib::WebMercator::LonToX(lon, false), DuzLib::WebMercator::LatToY(lat)};
    const DuzLib::DuzPixelPointF p = m_pDuzView->MMToPixel(mm);
    at = QPointF(p.x, p.y);
    return p.x >= margin && p.y >= margin && p.x < kWidth - margin && p.y < kHeight - margin;
  }
  quint16 At(int x, int y) const { return buffer_[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)]; }
  quint16 At(QPointF p) const { return At(static_cast<int>(p.x()), static_cast<int>(p.y())); }

  // The samples of a kind in view, clear of edges by `edgePixels` and of
  // point features and soundings by `markPixels`.
  std::vector<QPointF> InView(const std::string& kind, double edgePixels, double markPixels) {
    std::vector<QPointF> out;
    const double m = GetParam().metresPerPixel;
    for (const Sample& s : seen_.samples) {
      if (s.kind != kind || s.edgeMetres < edgePixels * m || s.markMetres < markPixels * m) continue;
      QPointF at;
      if (PixelOf(s.lat, s.lon, at)) out.push_back(at);
    }
    return out;
  }

  quint16 Landa() const { return static_cast<quint16>(DuzFrame::ToRgb565(seen_.landa)); }

  InterfaceGuard guard_;
  VirtualClock clock_;
  Printed seen_;
  std::vector<quint16> buffer_;
  static duz_test::ChartFolder* charts_;
  static std::string* printed_;
  static bool ok_;
};
duz_test::ChartFolder* EncS58Picture::charts_ = nullptr;
std::string* EncS58Picture::printed_ = nullptr;
bool EncS58Picture::ok_ = false;

// Land where GDAL puts land, at 98 % of the places at least 3 pixels from
// any edge and 40 from any symbol.
TEST_P(EncS58Picture, LandWhereTheCellHasLand) {
  const std::vector<QPointF> land = InView("land", 3, 40);
  ASSERT_GE(land.size(), 20u);
  int right = 0;
  for (const QPointF& p : land) right += At(p) == Landa() ? 1 : 0;
  EXPECT_GE(100.0 * right / static_cast<double>(land.size()), 98.0) << right << " of " << land.size();
}

// Each depth band in one colour of its own, not land's, at 98 % of its
// places; bands of different depths in different colours where shaded.
TEST_P(EncS58Picture, EachDepthBandInItsColour) {
  std::map<std::string, quint16> modes;
  int bands = 0;
  for (const Sample& s : seen_.samples) {
    if (s.kind.rfind("band", 0) != 0 || modes.count(s.kind)) continue;
    const std::vector<QPointF> places = InView(s.kind, 3, 40);
    modes[s.kind] = 0;
    if (places.size() < 10) continue;
    ++bands;
    std::map<quint16, int> counts;
    for (const QPointF& p : places) ++counts[At(p)];
    const auto best = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    modes[s.kind] = best->first;
    SCOPED_TRACE(s.kind);
    EXPECT_NE(best->first, 0xFFFF) << "nothing drawn";
    int share = best->second;
    if (s.kind.rfind("band-", 0) == 0) {
      // A drying band is land-coloured and hatched: its two colours.
      int second = 0;
      for (const auto& [c, n] : counts) {
        if (c != best->first) second = std::max(second, n);
      }
      share += second;
    } else {
      EXPECT_NE(best->first, Landa());
    }
    EXPECT_GE(100.0 * share / static_cast<double>(places.size()), 98.0) << share << " of " << places.size();
  }
  EXPECT_GE(bands, 1);
}

// The contours: within a pixel of 98 % of the places on them (clear of other
// lines and of symbols) a pixel of the one colour the contours are drawn in.
TEST_P(EncS58Picture, ContoursWhereTheCellHasThem) {
  const std::vector<QPointF> places = InView("contour", 3, 40);
  ASSERT_GE(places.size(), 10u);
  std::map<quint16, int> seen;
  for (const QPointF& p : places) {
    std::map<quint16, bool> here;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) here[At(static_cast<int>(p.x()) + dx, static_cast<int>(p.y()) + dy)] = true;
    }
    for (const auto& [c, _] : here) ++seen[c];
  }
  // The contour colour: the one found near most places that is neither land
  // nor white.
  quint16 colour = 0;
  int most = 0;
  for (const auto& [c, n] : seen) {
    if (c == Landa() || c == 0xFFFF) continue;
    // A depth band's fill is near every place too; the contour is the
    // colour found near them that is rare elsewhere in the frame.
    int elsewhere = 0;
    for (int i = 0; i < kWidth * kHeight; i += 97) elsewhere += buffer_[static_cast<size_t>(i)] == c ? 1 : 0;
    if (elsewhere > (kWidth * kHeight / 97) / 20) continue;
    if (n > most) {
      most = n;
      colour = c;
    }
  }
  EXPECT_GE(100.0 * most / static_cast<double>(places.size()), 98.0)
      << most << " of " << places.size() << " near colour " << colour;
}

// Every aid, light and hazard in view: a pixel within 3 of its position that
// is not the colour the surroundings 14 pixels away mostly have.
TEST_P(EncS58Picture, EveryAidAndHazardHasItsSymbol) {
  int inView = 0;
  for (const Aid& a : seen_.aids) {
    QPointF at;
    if (!PixelOf(a.lat, a.lon, at, 20)) continue;
    ++inView;
    std::map<quint16, int> ring;
    for (int k = 0; k < 32; ++k) {
      const double t = k * 3.14159265358979 / 16;
      ++ring[At(static_cast<int>(at.x() + 14 * std::cos(t)), static_cast<int>(at.y() + 14 * std::sin(t)))];
    }
    const quint16 around = std::max_element(ring.begin(), ring.end(), [](const auto& x, const auto& y) {
                             return x.second < y.second;
                           })->first;
    bool symbol = false;
    for (int dy = -3; dy <= 3 && !symbol; ++dy) {
      for (int dx = -3; dx <= 3 && !symbol; ++dx) {
        if (dx * dx + dy * dy > 9) continue;
        symbol = At(static_cast<int>(at.x()) + dx, static_cast<int>(at.y()) + dy) != around;
      }
    }
    EXPECT_TRUE(symbol) << a.kind << " at " << at.x() << "," << at.y();
  }
  EXPECT_GE(inView, 1);
}

// Every light in view has its description beside it, north-up and turned:
// dark text pixels in the band right of the light where its TX places it.
TEST_P(EncS58Picture, EveryLightHasItsDescription) {
  int inView = 0;
  for (const Aid& a : seen_.aids) {
    QPointF at;
    if (a.kind != "LIGHTS" || !PixelOf(a.lat, a.lon, at, 100)) continue;
    ++inView;
    int dark = 0;
    for (int dy = -14; dy <= 8; ++dy) {
      for (int dx = 8; dx <= 100; ++dx) {
        const quint16 c = At(static_cast<int>(at.x()) + dx, static_cast<int>(at.y()) + dy);
        // Red, green and blue each under a quarter.
        dark += ((c >> 11) & 0x1F) < 8 && ((c >> 5) & 0x3F) < 16 && (c & 0x1F) < 8 ? 1 : 0;
      }
    }
    EXPECT_GE(dark, 200) << "no description beside the light at " << at.x() << "," << at.y();
  }
  EXPECT_GE(inView, 1);
}

// Every sounding in view has its digits drawn over it: within 6 pixels of
// its place pixels of more than one colour.
TEST_P(EncS58Picture, EverySoundingIsDrawn) {
  int inView = 0;
  for (const Sounding& s : seen_.soundings) {
    QPointF at;
    if (!PixelOf(s.lat, s.lon, at, 30)) continue;
    ++inView;
    std::map<quint16, int> colours;
    for (int dy = -6; dy <= 6; ++dy) {
      for (int dx = -6; dx <= 6; ++dx) ++colours[At(static_cast<int>(at.x()) + dx, static_cast<int>(at.y()) + dy)];
    }
    EXPECT_GE(colours.size(), 2u) << s.depth << " m at " << at.x() << "," << at.y();
  }
  EXPECT_GE(inView, 1);
}

// No column or row of the frame's white between two drawn tiles: a white
// pixel whose neighbours on both sides (across or down) are one drawn colour.
TEST_P(EncS58Picture, NoSeamBetweenTiles) {
  int seams = 0;
  for (int y = 1; y < kHeight - 1; ++y) {
    for (int x = 1; x < kWidth - 1; ++x) {
      if (At(x, y) != 0xFFFF) continue;
      const bool across = At(x - 1, y) != 0xFFFF && At(x - 1, y) == At(x + 1, y);
      const bool down = At(x, y - 1) != 0xFFFF && At(x, y - 1) == At(x, y + 1);
      seams += across || down ? 1 : 0;
    }
  }
  EXPECT_LT(seams, 20);
}

// The road chart (its deepest level 16) with its 5 m contour labelled in a
// red text style of its own: past the chart's last level the contour's
// labels are drawn once each, as at the last level. Each label's ink (the
// labels' coverage over the number of label blobs) at levels 17 and 18 is
// within a twentieth of level 16's (they agree within 2 %); a label drawn
// twice over itself has an eighth more.
TEST(ContourLabelsPastTheLastLevel, KeepTheirInk) {
  duz_test::EnsureGuiApplication();
  InterfaceGuard guard;
  VirtualClock clock;
  duz_test::ChartFolder charts;
  std::string script = RoadCharts("road", "[('harbour', None, None)]");
  script.replace(script.find("import copy\n"), 12,
                 "import copy\n"
                 "colours['CNTLB'] = [230, 0, 0]\n"
                 "P0 = desc['presentation']\n"
                 "P0['colours'].append('CNTLB')\n"
                 "P0['texts']['Day'].append({'font': 3, 'colour': 'CNTLB'})\n"
                 "P0['lines'][0]['text'] = 2\n");
  bool ok = false;
  const std::string printed = charts.Write(script, &ok);
  ASSERT_TRUE(ok) << printed;
  (void)H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  svc_clock::advance_ms(5000);
  vInitQt();
  vInitDuzChart();
  vAddMapFilePath(charts.file("road").c_str(), kZeros);
  vUpdateDuzChartSource();
  ASSERT_EQ(m_pDuzFileWithBackground->GetFileCount(), 1);
  SetViewSize(kWidth, kHeight);
  vSetNightMode(FALSE);
  vSetInternational(FALSE);
  vSetDepthUnit(Duz_Meter);
  std::vector<quint16> buffer(static_cast<size_t>(kWidth) * kHeight, 0);
  // The view's middle on the contour's east point.
  const double lat = DuzLib::WebMercator::YToLat(duz_main_road::kCentreY);
  const double lon = DuzLib::WebMercator::XToLon(duz_main_road::kCentreX + duz_main_road::kIslandX +
                                                 duz_main_road::kContourRadius);
  std::vector<duz_test::TextInk> inks;
  for (int past = 0; past <= 2; ++past) {
    SCOPED_TRACE(past);
    SetViewPosition(lat, lon);
    SetViewRotation(0.0);
    SetViewScale(duz_main_road::kMetresPerPixel / std::ldexp(1.0, past) *
                 DuzLib::WebMercator::MetersPerMercatorMeter(lat));
    ASSERT_EQ(RenderUntilComplete(buffer, kWidth, kHeight), 100);
    ASSERT_EQ(m_pDuzView->MaxLevel(), 16 + past);
    duz_test::KeepPicture(QImage(reinterpret_cast<const uchar*>(buffer.data()), kWidth, kHeight,
                                 QImage::Format_RGB16),
                          "contour_labels_" + std::to_string(16 + past) + ".png");
    // The labels in CNTLB over the 6-10 m area's DEPDW.
    inks.push_back(duz_test::MeasureTextInk(buffer, kWidth, kHeight, 0xC8DCFF, 0xE60000));
    ASSERT_GE(inks.back().blobs, 3) << "too few labels in view";
  }
  for (int past = 1; past <= 2; ++past) {
    EXPECT_NEAR(inks[static_cast<size_t>(past)].perBlob() / inks[0].perBlob(), 1.0, 0.05)
        << "level " << 16 + past << ": " << inks[static_cast<size_t>(past)].perBlob() << " a label, level 16: "
        << inks[0].perBlob();
  }
}

INSTANTIATE_TEST_SUITE_P(Views, EncS58Picture, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<View>& info) { return std::string(info.param.name); });

// ---- Digits, names and light descriptions -------------------------------------------------

// Prints, for GDAL's reading of the cell CELL: the cell's middle; every
// sounding with its depth; every light; every feature the converter names
// (its name beside a point, in an area's middle) with its name last.
const char* const kTextsScript = R"PY(
import os, sys
here = sys.argv[1]
sys.path.insert(0, os.path.join(here, '..', 'enc'))
import testdata
shared = testdata.s58_folder()
if shared is None:
    print('absent', '../shared/enc/s58 beside the checkout, or TORVEX_SHARED_DIR/enc/s58')
    sys.exit(0)
import duzgen, enc2duz, s57cell, portrayal
from shapely import wkb
from shapely.ops import unary_union
cell = s57cell.read(testdata.cell_path(shared, 'CELL'))
desc, report = enc2duz.convert([cell], 'CELL')
os.makedirs(os.path.join(out, 'texts'), exist_ok=True)
duzgen.write_files(duzgen.build(desc), os.path.join(out, 'texts'))
feats = [(f, wkb.loads(f.geometry)) for f in cell.features if f.geometry]
cover = unary_union([g for f, g in feats if f.acronym == 'M_COVR'])
print('middle', '%.7f %.7f' % (cover.centroid.y, cover.centroid.x))
for f, g in feats:
    if f.acronym == 'SOUNDG':
        for p in getattr(g, 'geoms', [g]):
            print('sounding', '%.7f %.7f %.3f' % (p.y, p.x, p.z))
    elif f.acronym == 'LIGHTS' and g.geom_type == 'Point':
        print('light', '%.7f %.7f' % (g.y, g.x))
    elif f.acronym == 'DEPCNT' and 'VALDCO' in f.attributes:
        print('contour', '%.3f' % f.attributes['VALDCO'])
    if f.acronym in portrayal.NAMED and f.attributes.get('OBJNAM'):
        at = g if g.geom_type == 'Point' else g.representative_point()
        kind = 'point' if g.geom_type == 'Point' else 'area' if 'Polygon' in g.geom_type else 'line'
        print('named', '%.7f %.7f' % (at.y, at.x), f.acronym, kind, f.attributes['OBJNAM'].replace('\n', ' '))
)PY";

struct Named {
  double lat, lon;
  std::string acronym, name;
  bool area = false;
};
struct TextsPrinted {
  bool absent = false;
  double midLat = 0, midLon = 0;
  std::vector<Sounding> soundings;
  std::vector<Aid> lights;
  std::vector<Named> named;
  std::vector<double> contours;  // the depths of the contours
};

TextsPrinted ParseTexts(const std::string& text) {
  TextsPrinted p;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "absent") p.absent = true;
    if (word == "middle") words >> p.midLat >> p.midLon;
    if (word == "sounding") {
      Sounding s;
      words >> s.lat >> s.lon >> s.depth;
      p.soundings.push_back(s);
    }
    if (word == "light") {
      Aid a{"LIGHTS", 0, 0};
      words >> a.lat >> a.lon;
      p.lights.push_back(a);
    }
    if (word == "contour") {
      double depth = 0;
      words >> depth;
      p.contours.push_back(depth);
    }
    if (word == "named") {
      Named n;
      std::string kind;
      words >> n.lat >> n.lon >> n.acronym >> kind;
      n.area = kind == "area";
      std::getline(words >> std::ws, n.name);
      p.named.push_back(n);
    }
  }
  return p;
}

// The digits a sounding shows in metres, as the S-52 sounding procedure
// forms them: below 31 m the whole metres and the tenths, both cut (the
// tenths left out when 0); from 31 m the nearest whole metre. A drying
// height shows its size.
std::pair<std::string, std::string> SoundingDigits(double depth) {
  const double d = std::fabs(depth);
  if (d < 31.0) {
    // A hair over the stored value: 1.8 kept as 1.7999 still reads 1.8.
    const long tenths = static_cast<long>(std::floor(d * 10.0 + 1e-6));
    const long whole = tenths / 10;
    return {std::to_string(whole), tenths % 10 == 0 ? std::string() : std::to_string(tenths % 10)};
  }
  return {std::to_string(static_cast<long>(std::floor(d + 0.5))), std::string()};
}

// Everything the frame's drawing told: texts with their boxes and depths
// with their digits, on the frame of the view only.
class DrawnLog : public DuzLib::DuzDrawnItemLog {
 public:
  struct Text {
    std::string text;
    QRectF box;
  };
  struct Depth {
    QPointF at;
    std::string whole, tenths;
  };
  explicit DrawnLog(QSize frame) : frame_(frame) { previous_ = DuzLib::DuzRenderItem::SetDrawnItemLog(this); }
  ~DrawnLog() override { DuzLib::DuzRenderItem::SetDrawnItemLog(previous_); }
  DrawnLog(const DrawnLog&) = delete;
  DrawnLog& operator=(const DrawnLog&) = delete;

  void TextDrawn(const QPaintDevice* device, const QString& text, const QRectF& box) override {
    if (OnFrame(device)) texts.push_back({text.toStdString(), box});
  }
  void DepthDrawn(const QPaintDevice* device, QPointF at, const QString& whole, const QString& tenths) override {
    if (OnFrame(device)) {
      depths.push_back({at, whole.toStdString(), tenths.toStdString()});
    } else if (device != nullptr) {
      tileDepths.push_back({at, whole.toStdString(), tenths.toStdString()});
    }
  }
  void TextChecked(const QPaintDevice* device, const QString& text, const QRectF& box, bool placed) override {
    if (OnFrame(device)) checks.push_back({text.toStdString(), box, placed});
  }
  void Clear() {
    texts.clear();
    depths.clear();
    checks.clear();
  }

  struct Check {
    std::string text;
    QRectF box;
    bool placed;
  };
  std::vector<Text> texts;
  std::vector<Depth> depths;
  std::vector<Check> checks;  // every text the declutter was asked about
  // Depths drawn into tile images (the contours' labels) while the view was
  // completed; Clear() keeps them, the finished view draws no tile again.
  std::vector<Depth> tileDepths;

 private:
  bool OnFrame(const QPaintDevice* device) const {
    return device != nullptr && device->width() == frame_.width() && device->height() == frame_.height();
  }
  QSize frame_;
  DuzLib::DuzDrawnItemLog* previous_ = nullptr;
};

struct TextsView {
  const char* name;
  const char* cell;
  double metresPerPixel;
  double rotation;
  BOOLEAN shading;  // the depth areas shaded by depth, or in the chart's own colours
};
const TextsView kTextsViews[] = {{"harbour", "AA500015", 5.0, 0.0, TRUE},
                                 {"harbour_turned", "AA500015", 5.0, 30.0, TRUE},
                                 {"harbour_unshaded", "AA500015", 5.0, 0.0, FALSE},
                                 {"approach", "AA400002", 15.0, 0.0, TRUE},
                                 {"approach_turned", "AA400002", 15.0, 30.0, TRUE}};

class EncS58Texts : public ::testing::TestWithParam<TextsView> {
 protected:
  void SetUp() override {
    duz_test::EnsureGuiApplication();
    std::string script = kTextsScript;
    for (std::size_t at; (at = script.find("CELL")) != std::string::npos;) script.replace(at, 4, GetParam().cell);
    bool ok = false;
    const std::string printed = charts_.Write(script, &ok);
    ASSERT_TRUE(ok) << printed;
    seen_ = ParseTexts(printed);
    if (seen_.absent) GTEST_SKIP() << "the S-58 test cells are not beside the checkout: " << printed;
    (void)H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    svc_clock::advance_ms(5000);
    vInitQt();
    vInitDuzChart();
    vAddMapFilePath(charts_.file("texts").c_str(), kZeros);
    vUpdateDuzChartSource();
    ASSERT_EQ(m_pDuzFileWithBackground->GetFileCount(), 1);
    SetViewSize(kWidth, kHeight);
    vSetNightMode(FALSE);
    vSetInternational(FALSE);
    vSetTextSize(FALSE);
    vSetIconSize(FALSE);
    vSetDepthUnit(Duz_Meter);
    vSetDepthShading(GetParam().shading);
    vSetDepthShadingColor(TOVRINE_DEPTH_SHADING_MW1);
    vSetDepthShadingMinRange(0.0);
    vSetDepthShadingMaxRange(10.0);
    vSetDepthHighlight(FALSE);
    vSetDisplaySpotSoundings(TRUE);
    vSetNavigationDataSource(TRUE);
    vSetFishingDataSource(FALSE);
    vSetTovrineSoundingFilter(FALSE);
    // Names of places as the chart task shows them: natural features and
    // points of interest with their labels.
    vSetDisplayNaturalLandFeature(TRUE);
    vSetDisplayNaturalWaterFeature(TRUE);
    vSetDisplayCategory(TRUE, DuzLib::DuzTarrowFeatureCategories_POI);
    vSetDisplayPointsOfInterest(TRUE);
    vSetDisplayPointsOfInterestLabels(TRUE);
    buffer_.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    SetViewPosition(seen_.midLat, seen_.midLon);
    SetViewRotation(GetParam().rotation);
    SetViewScale(GetParam().metresPerPixel);
    ASSERT_EQ(RenderUntilComplete(buffer_, kWidth, kHeight), 100);
    // One more frame of the finished view, told to the log.
    log_.Clear();
    const std::vector<quint16> complete = buffer_;
    vSetDuzViews();
    ASSERT_EQ(vRenderDuzChart(kWidth, kHeight, buffer_.data(), 0), 0);
    ASSERT_EQ(GetRenderingPercentage(0), 100);
    ASSERT_TRUE(buffer_ == complete) << "the finished view drew again differently";
    duz_test::KeepPicture(QImage(reinterpret_cast<const uchar*>(buffer_.data()), kWidth, kHeight,
                                 QImage::Format_RGB16),
                          std::string("enc_s58_texts_") + GetParam().name + ".png");
  }

  bool PixelOf(double lat, double lon, QPointF& at, int margin) {
    DuzLib::DuzMMPointF mm{DuzLib::WebMercator::LonToX(lon, false), DuzLib::WebMercator::LatToY(lat)};
    const DuzLib::DuzPixelPointF p = m_pDuzView->MMToPixel(mm);
    at = QPointF(p.x, p.y);
    return p.x >= margin && p.y >= margin && p.x < kWidth - margin && p.y < kHeight - margin;
  }

  InterfaceGuard guard_;
  VirtualClock clock_;
  duz_test::ChartFolder charts_;
  DrawnLog log_{QSize(kWidth, kHeight)};
  TextsPrinted seen_;
  std::vector<quint16> buffer_;
};

// Every sounding in view shows its own depth: the digits drawn within 2
// pixels of its place are the ones the S-52 sounding procedure forms from
// GDAL's depth.
TEST_P(EncS58Texts, SoundingsShowTheirDepthsDigits) {
  int inView = 0;
  for (const Sounding& s : seen_.soundings) {
    QPointF at;
    if (!PixelOf(s.lat, s.lon, at, 20)) continue;
    ++inView;
    const auto [whole, tenths] = SoundingDigits(s.depth);
    std::vector<std::string> near;
    bool found = false;
    for (const DrawnLog::Depth& d : log_.depths) {
      if (std::hypot(d.at.x() - at.x(), d.at.y() - at.y()) > 2.0) continue;
      near.push_back(d.whole + "." + d.tenths);
      found = found || (d.whole == whole && d.tenths == tenths);
    }
    std::string drawn;
    for (const std::string& n : near) drawn += " " + n;
    EXPECT_TRUE(found) << s.depth << " m at " << at.x() << "," << at.y() << " should read " << whole << "."
                       << tenths << "; drawn there:" << (drawn.empty() ? " nothing" : drawn);
  }
  EXPECT_GE(inView, 5);
}

// Every light in view has its description drawn beside it (a text within 40
// pixels), and no two texts drawn over the chart overlap.
TEST_P(EncS58Texts, LightDescriptionsPresentAndTextsApart) {
  int lights = 0;
  for (const Aid& a : seen_.lights) {
    QPointF at;
    if (!PixelOf(a.lat, a.lon, at, 60)) continue;
    ++lights;
    bool found = false;
    for (const DrawnLog::Text& t : log_.texts) {
      const QRectF near(at.x() - 40, at.y() - 40, 80, 80);
      found = found || near.intersects(t.box);
    }
    EXPECT_TRUE(found) << "no description beside the light at " << at.x() << "," << at.y();
  }
  EXPECT_GE(lights, 1);
  for (std::size_t i = 0; i < log_.texts.size(); ++i) {
    for (std::size_t j = i + 1; j < log_.texts.size(); ++j) {
      const DrawnLog::Text& a = log_.texts[i];
      const DrawnLog::Text& b = log_.texts[j];
      EXPECT_FALSE(a.box.intersects(b.box))
          << "\"" << a.text << "\" (" << a.box.x() << "," << a.box.y() << " " << a.box.width() << "x"
          << a.box.height() << ") overlaps \"" << b.text << "\" (" << b.box.x() << "," << b.box.y() << " "
          << b.box.width() << "x" << b.box.height() << ")";
    }
  }
}

// Every named feature in view has its name drawn, or offered to the
// declutter and refused there for a text let in before it over the same
// place; an area's name is offered once (as often as the cell has features
// of that name): the approach cell's built-up areas, land regions and rivers
// are named at one point each, however many tiles they cross.
TEST_P(EncS58Texts, NamesPresent) {
  int names = 0;
  int drawnNames = 0;
  for (const Named& n : seen_.named) {
    QPointF at;
    if (!PixelOf(n.lat, n.lon, at, 60)) continue;
    ++names;
    SCOPED_TRACE(n.acronym + " \"" + n.name + "\" at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
    int drawn = 0;
    for (const DrawnLog::Text& t : log_.texts) drawn += t.text == n.name ? 1 : 0;
    std::vector<DrawnLog::Check> offered;
    for (const DrawnLog::Check& c : log_.checks) {
      if (c.text == n.name) offered.push_back(c);
    }
    if (drawn > 0) {
      ++drawnNames;
    } else {
      EXPECT_FALSE(offered.empty()) << "has no name";
      for (const DrawnLog::Check& refused : offered) {
        bool taken = false;
        for (const DrawnLog::Check& c : log_.checks) taken = taken || (c.placed && c.box.intersects(refused.box));
        EXPECT_TRUE(taken) << "refused where no text stands";
      }
    }
    // Of the cell's features of one name, each may be named once.
    const long sharing = std::count_if(seen_.named.begin(), seen_.named.end(),
                                       [&n](const Named& other) { return other.name == n.name; });
    if (n.area) {
      EXPECT_LE(static_cast<long>(offered.size()), sharing) << "offered " << offered.size() << " times";
    }
  }
  if (names == 0) GTEST_SKIP() << "no named feature in view";
  // Most names find room.
  EXPECT_GE(2 * drawnNames, names) << drawnNames << " of " << names << " names drawn";
}

// The contours carry depth labels, drawn into the tiles along them: a few
// in view, each showing the digits of a depth the cell's contours have.
TEST_P(EncS58Texts, ContourLabelsShowContourDepths) {
  std::set<std::pair<std::string, std::string>> wanted;
  std::string depths;
  for (const double d : seen_.contours) {
    if (wanted.insert(SoundingDigits(d)).second) depths += " " + std::to_string(d);
  }
  ASSERT_FALSE(wanted.empty()) << "the cell has no contours";
  EXPECT_GE(log_.tileDepths.size(), 3u) << "too few contour labels";
  for (const DrawnLog::Depth& d : log_.tileDepths) {
    EXPECT_TRUE(wanted.count({d.whole, d.tenths})) << d.whole << "." << d.tenths << " is no contour's depth:" << depths;
  }
}

INSTANTIATE_TEST_SUITE_P(Views, EncS58Texts, ::testing::ValuesIn(kTextsViews),
                         [](const ::testing::TestParamInfo<TextsView>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace duz_enc_s58_picture_test
