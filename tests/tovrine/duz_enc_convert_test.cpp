// ENC cells made into an in-house chart by our converter (tools/enc), read
// and drawn by the engine through its interface as the chart task does: the
// harbour cell AA500002 of the IHO S-58 test data (found beside the checkout,
// ../shared/enc/s58, or under TORVEX_SHARED_DIR; the suite is skipped
// without it). Where GDAL's reading
// of the cell puts land the picture shows the land colour, where it puts a
// depth area of 10 m and more the picture shows something other than land
// (its colour is the engine's depth shading), and the
// chart's category names and tile size are what the writer was given. The
// approach cell AA400015 converted with the harbour cell AA500015 inside it
// stays drawn right beside the harbour's cover past both cells' levels.
// Outside the cell the chart's background shows, and a depth area naming an
// area definition the chart does not have loses only its own fill.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tovrine/duz_interface_support.h"
#include "tests/tovrine/duz_picture_support.h"
#include "tovrine/DuzFeatureCategories.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFrame.h"

namespace duz_enc_convert_test {
namespace {

using namespace duz_interface_support;
using DuzLib::DuzFrame;

constexpr U8 kZeros[16] = {};
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Converts AA500002 into harbour/AA500002.duz and prints sample places of
// GDAL's own reading: inside the largest land area, inside the largest depth
// area of 10 m or more (away from every other area), and the colours the
// chart gives land and the depth tokens.
const char* const kScript = R"PY(
import os, sys
here = sys.argv[1]
sys.path.insert(0, os.path.join(here, '..', 'enc'))
import testdata
shared = testdata.s58_folder()
if shared is None:
    print('absent', '../shared/enc/s58 beside the checkout, or TORVEX_SHARED_DIR/enc/s58')
    sys.exit(0)
cell_path = testdata.cell_path(shared, 'AA500002')
import duzgen, enc2duz, s57cell
from shapely import wkb
from shapely.ops import unary_union
cell = s57cell.read(cell_path)
desc, report = enc2duz.convert([cell], 'AA500002')
os.makedirs(os.path.join(out, 'harbour'), exist_ok=True)
duzgen.write_files(duzgen.build(desc), os.path.join(out, 'harbour'))
# The same chart without a background colour, into plain/AA500002.duz.
plain, _ = enc2duz.convert([cell], 'AA500002')
del plain['presentation']['vector_options']['background']
os.makedirs(os.path.join(out, 'plain'), exist_ok=True)
duzgen.write_files(duzgen.build(plain), os.path.join(out, 'plain'))
areas = [(f, wkb.loads(f.geometry)) for f in cell.features if f.geometry and f.prim == 3]
land = max((g for f, g in areas if f.acronym == 'LNDARE'), key=lambda g: g.area)
deep = max((g for f, g in areas if f.acronym == 'DEPARE' and f.attributes.get('DRVAL1', -1) >= 10),
           key=lambda g: g.area)
others = unary_union([g for f, g in areas if f.acronym not in ('DEPARE', 'M_COVR', 'M_NSYS', 'M_QUAL')])
water = deep.difference(others.buffer(0.002)).buffer(-0.001)
for name, g in (('land', land.buffer(-0.001)), ('water', water)):
    p = g.representative_point()
    print(name, '%.7f %.7f' % (p.y, p.x))
colours = dict((c, d) for c, d, _ in enc2duz.demo.COLOURS)
for token in ('LANDA', 'DEPIT', 'DEPVS', 'DEPMS', 'DEPMD', 'DEPDW', 'NODTA'):
    r, g, b = colours[token]
    print('colour', token, (0xFF << 24) | (r << 16) | (g << 8) | b)
print('features', len(desc['features']))
# A place 20 m west of the cell's coverage (M_COVR, CATCOV 1) at the
# latitude of its middle: outside the cell, inside the tile at its edge.
from shapely.geometry import LineString
covered = unary_union([g for f, g in areas if f.acronym == 'M_COVR' and f.attributes.get('CATCOV') == 1])
middle = (covered.bounds[1] + covered.bounds[3]) / 2
across = LineString([(covered.bounds[0] - 1, middle), (covered.bounds[2] + 1, middle)]).intersection(covered)
print('outside', '%.7f %.7f' % (middle, across.bounds[0] - 0.0002))
# The approach cell AA400015 with the harbour cell AA500015 inside it, and a
# place of the approach cell just outside the harbour's cover (within one
# level-15 tile of it), in one of the approach cell's areas.
from shapely.geometry import Point
approach = s57cell.read(testdata.cell_path(shared, 'AA400015'))
harbour = s57cell.read(testdata.cell_path(shared, 'AA500015'))
both, _ = enc2duz.convert([approach, harbour], 'bands')
os.makedirs(os.path.join(out, 'bands'), exist_ok=True)
duzgen.write_files(duzgen.build(both), os.path.join(out, 'bands'))
cover = unary_union([wkb.loads(f.geometry) for f in harbour.features
                     if f.acronym == 'M_COVR' and f.attributes.get('CATCOV') == 1])
outer = [wkb.loads(f.geometry) for f in approach.features
         if f.geometry and f.prim == 3 and f.acronym in ('DEPARE', 'LNDARE')]
band = cover.buffer(0.004).difference(cover.buffer(0.002))
for g in outer:
    spot = g.buffer(-0.0005).intersection(band)
    if not spot.is_empty and spot.area > 1e-8:
        p = spot.representative_point()
        print('edge', '%.7f %.7f' % (p.y, p.x))
        break
)PY";

struct Printed {
  bool absent = false;
  double landLat = 0, landLon = 0, waterLat = 0, waterLon = 0, edgeLat = 0, edgeLon = 0, outsideLat = 0,
         outsideLon = 0;
  std::map<std::string, unsigned> colours;
};

Printed Parse(const std::string& text) {
  Printed p;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (word == "absent") p.absent = true;
    if (word == "land") in >> p.landLat >> p.landLon;
    if (word == "water") in >> p.waterLat >> p.waterLon;
    if (word == "edge") in >> p.edgeLat >> p.edgeLon;
    if (word == "outside") in >> p.outsideLat >> p.outsideLon;
    if (word == "colour") {
      std::string token;
      unsigned value = 0;
      in >> token >> value;
      p.colours[token] = value;
    }
  }
  return p;
}

class EncConvert : public ::testing::Test {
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
    (void)H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    svc_clock::advance_ms(5000);
    vInitQt();
    vInitDuzChart();
  }

  // The interface with the chart folder `folder` and the unit's default settings.
  void Open(const char* folder) {
    vAddMapFilePath(charts_->file(folder).c_str(), kZeros);
    vUpdateDuzChartSource();
    ASSERT_EQ(m_pDuzFileWithBackground->GetFileCount(), 1);
    SetViewSize(kWidth, kHeight);
    vSetNightMode(FALSE);
    vSetInternational(FALSE);
    vSetTextSize(FALSE);
    vSetIconSize(FALSE);
    vSetDepthUnit(Duz_Meter);
    // The unit's defaults: depth shading 0 to 10 m, water of 10 m and less
    // highlighted.
    vSetDepthShading(TRUE);
    vSetDepthShadingColor(TOVRINE_DEPTH_SHADING_MW1);
    vSetDepthShadingMinRange(0.0);
    vSetDepthShadingMaxRange(10.0);
    vSetShallowWaterHighlight(TRUE);
    vSetShallowWaterDepth(10.0);
    vSetDepthHighlight(FALSE);
    buffer_.assign(static_cast<size_t>(kWidth) * kHeight, 0);
  }

  // The picture centred on a place at 5 ground metres a pixel (level 15)
  // or at another scale; the pixel at the centre.
  quint16 CentreAt(double lat, double lon, const std::string& picture, double metresPerPixel = 5.0) {
    SetViewPosition(lat, lon);
    SetViewRotation(0.0);
    SetViewScale(metresPerPixel);
    vSetDuzViews();
    RenderUntilComplete(buffer_, kWidth, kHeight);
    duz_test::KeepPicture(QImage(reinterpret_cast<const uchar*>(buffer_.data()), kWidth, kHeight,
                                 QImage::Format_RGB16),
                          picture);
    return Pixel(buffer_, kWidth, kWidth / 2, kHeight / 2);
  }

  quint16 Colour(const char* token) { return static_cast<quint16>(DuzFrame::ToRgb565(seen_.colours.at(token))); }

  InterfaceGuard guard_;
  VirtualClock clock_;
  Printed seen_;
  std::vector<quint16> buffer_;
  static duz_test::ChartFolder* charts_;
  static std::string* printed_;
  static bool ok_;
};
duz_test::ChartFolder* EncConvert::charts_ = nullptr;
std::string* EncConvert::printed_ = nullptr;
bool EncConvert::ok_ = false;

TEST_F(EncConvert, TheChartHasItsTileSizeAndCategoryNames) {
  Open("harbour");
  const DuzLib::DuzFilePtr chart = DuzLib::DuzFile::Create(
      DuzLib::DuzFileSourceFile::Create(duz_test::Q(charts_->file("harbour/AA500002.duz"))));
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->TileSize(), 256);
  const DuzLib::DuzFeatureCategoriesPtr categories = chart->GetFeatureCategories();
  ASSERT_TRUE(categories);
  EXPECT_EQ(categories->at(14).toStdString(), "Natural Features (Land)");
  EXPECT_EQ(categories->at(10).toStdString(), "Navaids");
}

TEST_F(EncConvert, LandWhereTheCellHasLand) {
  Open("harbour");
  EXPECT_EQ(CentreAt(seen_.landLat, seen_.landLon, "enc_convert_land.png"), Colour("LANDA"));
}

TEST_F(EncConvert, WaterWhereTheCellIsDeep) {
  Open("harbour");
  const quint16 got = CentreAt(seen_.waterLat, seen_.waterLon, "enc_convert_water.png");
  EXPECT_NE(got, Colour("LANDA"));
  EXPECT_NE(got, 0xFFFF) << "nothing drawn";
}

// Outside the cell, where the chart has a tile but the cell says nothing,
// the chart's background shows: S-52's no-data colour, not the engine's
// fallback yellow for a chart without one.
TEST_F(EncConvert, OutsideTheCellTheChartsBackgroundShows) {
  Open("harbour");
  ASSERT_NE(seen_.outsideLat, 0.0) << *printed_;
  const quint16 got = CentreAt(seen_.outsideLat, seen_.outsideLon, "enc_convert_outside.png");
  EXPECT_NE(got, 0xFFE0) << "the fallback yellow";
  EXPECT_EQ(got, Colour("NODTA"));
}

// A chart without a background, its depth shading off and its ENC depth
// sources shown: each depth area falls back to the area definition its last
// S-57 attribute names (DRVAL2, past the chart's two definitions). Such an
// area gets no fill, and the rest of the frame is drawn: the land is there.
TEST_F(EncConvert, ADepthAreaNamingNoAreaDefinitionCostsOnlyItsFill) {
  Open("plain");
  vSetDepthShading(FALSE);
  vSetNavigationDataSource(TRUE);
  EXPECT_EQ(CentreAt(seen_.landLat, seen_.landLon, "enc_convert_plain_land.png"), Colour("LANDA"));
  const auto blank = std::count(buffer_.begin(), buffer_.end(), quint16{0xFFFF});
  EXPECT_LT(blank, static_cast<long>(buffer_.size() / 2)) << "the frame left undrawn";
}

// Past both cells' own levels (approach 14, harbour 15) the engine enlarges
// their tiles, except where a node has children: there the approach cell
// is drawn from the tiles the converter cut one level further.
TEST_F(EncConvert, TheSmallerScaleStaysDrawnBesideTheLargerPastBothLevels) {
  Open("bands");
  ASSERT_NE(seen_.edgeLat, 0.0) << *printed_;
  (void)CentreAt(seen_.edgeLat, seen_.edgeLon, "enc_convert_edge.png", 1.0);
  EXPECT_EQ(m_pDuzView->MaxLevel(), 17);
  // The view (1 km across) lies inside the approach cell: nothing of it is
  // left undrawn (white).
  const auto blank = std::count(buffer_.begin(), buffer_.end(), quint16{0xFFFF});
  EXPECT_EQ(blank, 0) << "pixels left undrawn beside the harbour cell";
}

}  // namespace
}  // namespace duz_enc_convert_test
