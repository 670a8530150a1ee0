// Follow the contour through the engine interface: the pick's search radius
// (pixels times the view's ground metres per pixel, clamped to 4 m .. 100 m
// and measured in ground metres), the pick replaced by a second one and
// dropped by vClearFtc, the three point lists and their getters in degrees,
// the depth of the pick, and the view options the pick leaves with the
// render assets.
//
// The chart of our chart writer holds one straight 10 m contour running east
// at root y 0.1 (78.6 N), where single precision resolves a few centimetres,
// so distances of half a metre either side of a bound are told apart.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/tovrine/duz_interface_support.h"
#include "tovrine/DuzChartFtc.h"
#include "tovrine/DuzContourFollower.h"
#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzOrvantaInterfaceState.h"
#include "tovrine/WebMercator.h"

namespace duz_interface_ftc_test {
namespace {

using namespace duz_interface_support;
using DuzLib::WebMercator;

constexpr U8 kZeros[16] = {};
// The contour: root (kX0, kY) to (kX0 + 2e-4, kY), a vertex every 2e-6.
constexpr double kX0 = 0.1;
constexpr double kY = 0.1;
constexpr double kMiddleX = kX0 + 1e-4;

const char* const kChart = R"PY(
import duzgen as D
from shapely.geometry import LineString
pts = [(0.1 + 2e-6 * k, 0.1) for k in range(101)]
desc = {"name": "ftc", "family": "test", "header": {"TileSize": 256}, "levels": [0, 14], "encoding": "Delta32",
        "zorders": [{"name": "Base", "zorder": 0.0}],
        "definitions": [{"name": "contour", "type": 5, "attributes": [{"name": "Depth", "flags": "DuzDepth"}]}],
        "features": [{"definition": "contour", "values": {"Depth": 10.0}, "root_shape": LineString(pts)}]}
os.makedirs(os.path.join(out, "ftc"))
D.write_files(D.build(desc), os.path.join(out, "ftc"))
# The same chart with the level-14 tile (1639, 1638), east of the contour's
# first tile edge, damaged: its first object claims 65535 vertices.
import damage
b = D.Builder(desc)
chart = b.build()
block = b.tile_blocks[(1639, 1638, 14)][0]
p = bytearray(block.payload)
struct.pack_into("<H", p, struct.unpack_from("<i", p, 4)[0] + 8, 0xFFFF)
damage._set_payload(block, bytes(p))
D.write_files(chart.files("ftc.duz"), os.path.join(out, "damaged"))
print("written")
)PY";

// Latitude and longitude of a root point.
void LatLonOf(double rootX, double rootY, double& lat, double& lon) {
  WebMercator::RootToLatLon(rootX, rootY, lat, lon);
}

// The position `metres` (ground) north of the contour's middle.
void NorthOfContour(double metres, double& lat, double& lon) {
  double contourLat = 0.0;
  LatLonOf(kMiddleX, kY, contourLat, lon);
  const double rootPerMetre = 1.0 / (WebMercator::MetersPerMercatorMeter(contourLat) * WebMercator::ec);
  LatLonOf(kMiddleX, kY - metres * rootPerMetre, lat, lon);
}

class InterfaceFtc : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    charts_.Open(kChart);
  }
  static void TearDownTestSuite() { charts_.Close(); }

  void SetUp() override {
    // The pick and its lists are the interface's too: kept aside and put
    // back at the end.
    savedPick_ = m_pDuzChartFtc;
    m_pDuzChartFtc = nullptr;
    savedLeft_.swap(m_DuzHighlightContourLeft);
    savedRight_.swap(m_DuzHighlightContourRight);
    savedFollow_.swap(m_DuzHighlightContourFollow);
    vInitQt();
    Open("ftc");
  }
  // The interface over the chart of one folder, viewed at the contour's
  // middle at 1 ground metre per pixel.
  static void Open(const std::string& folder) {
    vInitDuzChart();
    SetViewSize(1024, 768);
    vAddMapFilePath(charts_->file(folder).c_str(), kZeros);
    vUpdateDuzChartSource();
    ASSERT_TRUE(m_pDuzFileWithBackground);
    ASSERT_EQ(m_pDuzFileWithBackground->GetFileCount(), 1);
    double lat = 0.0;
    double lon = 0.0;
    NorthOfContour(0.0, lat, lon);
    SetViewPosition(lat, lon);
    SetViewRotation(0.0);
    SetViewScale(1.0);  // ground metres per pixel
    vSetDuzViews();
  }
  void TearDown() override {
    vClearFtc();
    m_pDuzChartFtc = savedPick_;
    savedLeft_.swap(m_DuzHighlightContourLeft);
    savedRight_.swap(m_DuzHighlightContourRight);
    savedFollow_.swap(m_DuzHighlightContourFollow);
  }

  static BOOLEAN PickAt(double metresNorth, double pixels) {
    double lat = 0.0;
    double lon = 0.0;
    NorthOfContour(metresNorth, lat, lon);
    return bInitFtc(lat, lon, pixels);
  }

  static void ExpectEmpty() {
    EXPECT_EQ(m_pDuzChartFtc, nullptr);
    EXPECT_EQ(s32GetLeftContourPointCount(), 0u);
    EXPECT_EQ(s32GetRightContourPointCount(), 0u);
    EXPECT_EQ(s32GetFTCContourPointCount(), 0u);
    for (U32 index : {0u, 1u, 1000u}) {
      for (TOVRINELATLONG p : {vGetLeftContourPoint(index), vGetRightContourPoint(index), vGetFTCContourPoint(index)}) {
        EXPECT_EQ(p.lat, 0.0f);
        EXPECT_EQ(p.lon, 0.0f);
      }
    }
  }

  static duz_test::SuiteCharts charts_;
  InterfaceGuard guard_;
  Tovrine::DuzChartFtc* savedPick_ = nullptr;
  Tovrine::DuzChartContour savedLeft_;
  Tovrine::DuzChartContour savedRight_;
  Tovrine::DuzChartContour savedFollow_;
};
duz_test::SuiteCharts InterfaceFtc::charts_;

TEST_F(InterfaceFtc, TheRadiusIsPixelsTimesGroundMetresClampedToFourAndAHundredMetres) {
  const struct {
    double metresNorth;
    double pixels;
    BOOLEAN found;
  } cases[] = {
      // 0 pixels search 4 m.
      {3.0, 0.0, TRUE},
      {3.5, 0.0, TRUE},
      {4.5, 0.0, FALSE},
      {5.0, 0.0, FALSE},
      // Up to 4 pixels still 4 m; 5 pixels are 5 m.
      {4.5, 4.0, FALSE},
      {4.5, 5.0, TRUE},
      {5.5, 5.0, FALSE},
      // A radius that is not a number searches 4 m as well.
      {3.5, std::numeric_limits<double>::quiet_NaN(), TRUE},
      {4.5, std::numeric_limits<double>::quiet_NaN(), FALSE},
      // 1000 pixels search 100 m, and so do 101.
      {90.0, 1000.0, TRUE},
      {99.5, 1000.0, TRUE},
      {100.5, 1000.0, FALSE},
      {110.0, 1000.0, FALSE},
      {99.5, 100.0, TRUE},
      {100.5, 101.0, FALSE},
      {98.5, 99.0, TRUE},
      {99.5, 99.0, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.metresNorth) + " m, " + std::to_string(c.pixels) + " px");
    EXPECT_EQ(PickAt(c.metresNorth, c.pixels), c.found);
    EXPECT_EQ(m_pDuzChartFtc != nullptr, c.found == TRUE);
    EXPECT_EQ(s32GetLeftContourPointCount() + s32GetRightContourPointCount() > 0, c.found == TRUE);
  }
}

TEST_F(InterfaceFtc, APickFillsTheHighlightListsAndHandsOutTheirPointsInDegrees) {
  ASSERT_EQ(PickAt(2.0, 0.0), TRUE);
  ASSERT_NE(m_pDuzChartFtc, nullptr);
  const DuzLib::DuzContourFollowerPtr follower = m_pDuzChartFtc->m_duzContourFollower;
  ASSERT_TRUE(follower);
  EXPECT_EQ(follower->m_depth, DuzLib::DuzDepth::FromMeters(10));
  // The follower got the radius of 4 ground metres in root units.
  EXPECT_NEAR(follower->m_radius * WebMercator::ec * WebMercator::MetersPerMercatorMeter(
                                                          WebMercator::YToLat((0.5 - kY) * WebMercator::ec)),
              4.0, 1e-3);
  // The depth range is open at both ends.
  EXPECT_TRUE(follower->m_depthRange.m_shallow.IsInvalid());
  EXPECT_TRUE(follower->m_depthRange.m_deep.IsInvalid());

  // The lists are copies of the object's highlight contours at offset 0.
  EXPECT_EQ(m_DuzHighlightContourLeft.size(), m_pDuzChartFtc->m_HighlightContourLeft.size());
  EXPECT_EQ(m_DuzHighlightContourRight.size(), m_pDuzChartFtc->m_HighlightContourRight.size());
  const U32 left = s32GetLeftContourPointCount();
  const U32 right = s32GetRightContourPointCount();
  ASSERT_GT(left, 0u);
  ASSERT_GT(right, 0u);
  EXPECT_EQ(left, static_cast<U32>(m_DuzHighlightContourLeft.size()));
  for (U32 i = 0; i < right; ++i) {
    SCOPED_TRACE(i);
    const DuzLib::DuzMMPointF p = m_DuzHighlightContourRight.at(static_cast<qsizetype>(i)).offsetPoint;
    const TOVRINELATLONG got = vGetRightContourPoint(i);
    EXPECT_EQ(got.lat, static_cast<float>(WebMercator::YToLat(p.y)));
    EXPECT_EQ(got.lon, static_cast<float>(WebMercator::XToLon(p.x)));
    // Every point lies on the contour's latitude.
    double lat = 0.0;
    double lon = 0.0;
    LatLonOf(kMiddleX, kY, lat, lon);
    EXPECT_NEAR(got.lat, lat, 1e-4);
  }
  // At and past the count: {0, 0}.
  for (U32 index : {right, right + 1}) {
    EXPECT_EQ(vGetRightContourPoint(index).lat, 0.0f);
    EXPECT_EQ(vGetRightContourPoint(index).lon, 0.0f);
  }
  EXPECT_EQ(vGetLeftContourPoint(left).lat, 0.0f);
  EXPECT_NE(vGetLeftContourPoint(left - 1).lat, 0.0f);
  // The path stays empty until it is asked for.
  EXPECT_EQ(s32GetFTCContourPointCount(), 0u);
  EXPECT_NEAR(dGetFtcDepth(), 10.0 / 0.3048, 1e-6);
}

TEST_F(InterfaceFtc, ThePathIsCopiedAndASecondPickReplacesTheFirst) {
  ASSERT_EQ(PickAt(2.0, 0.0), TRUE);
  double lat = 0.0;
  double lon = 0.0;
  NorthOfContour(0.0, lat, lon);
  vGetFTCContour(1, lat, lon, 0.0);
  const U32 path = s32GetFTCContourPointCount();
  ASSERT_GT(path, 0u);
  EXPECT_EQ(path, static_cast<U32>(m_pDuzChartFtc->m_FTCContour.size()));
  const TOVRINELATLONG last = vGetFTCContourPoint(path - 1);
  const DuzLib::DuzMMPointF p = m_DuzHighlightContourFollow.last().offsetPoint;
  EXPECT_EQ(last.lat, static_cast<float>(WebMercator::YToLat(p.y)));
  EXPECT_EQ(last.lon, static_cast<float>(WebMercator::XToLon(p.x)));
  EXPECT_EQ(vGetFTCContourPoint(path).lat, 0.0f);

  // The offset moves the highlight lists.
  const TOVRINELATLONG before = vGetRightContourPoint(0);
  vUpdateHighlightContour(50.0);
  EXPECT_GT(s32GetRightContourPointCount(), 0u);
  EXPECT_NE(vGetRightContourPoint(0).lat, before.lat);

  // A second pick: a new object, the path emptied, the lists rebuilt.
  const DuzLib::DuzContourFollowerPtr first = m_pDuzChartFtc->m_duzContourFollower;
  ASSERT_EQ(PickAt(-3.0, 0.0), TRUE);
  ASSERT_NE(m_pDuzChartFtc, nullptr);
  EXPECT_NE(m_pDuzChartFtc->m_duzContourFollower, first);
  EXPECT_EQ(s32GetFTCContourPointCount(), 0u);
  EXPECT_EQ(vGetFTCContourPoint(0).lat, 0.0f);
  EXPECT_EQ(vGetRightContourPoint(0).lat, before.lat);

  // A pick that finds nothing leaves no pick and empty lists.
  EXPECT_EQ(PickAt(50.0, 0.0), FALSE);
  ExpectEmpty();
  EXPECT_EQ(dGetFtcDepth(), 0.0);
}

TEST_F(InterfaceFtc, ClearingDropsThePickAndEveryGetterAnswersEmpty) {
  ExpectEmpty();
  EXPECT_EQ(dGetFtcDepth(), 0.0);
  // Without a pick the updates change nothing.
  vUpdateHighlightContour(5.0);
  vGetFTCContour(1, 0.0, 0.0, 5.0);
  ExpectEmpty();

  ASSERT_EQ(PickAt(1.0, 0.0), TRUE);
  EXPECT_GT(dGetFtcDepth(), 0.0);
  vClearFtc();
  ExpectEmpty();
  EXPECT_EQ(dGetFtcDepth(), 0.0);
}

TEST_F(InterfaceFtc, ThePickLeavesACopyOfTheViewOptionsAtScaleOneWithTheRenderAssets) {
  ASSERT_TRUE(m_pRenderAssets);
  ASSERT_TRUE(m_viewOptions);
  const struct {
    float symbolScale;
    bool changed;
  } cases[] = {{2.0f, true}, {1.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbolScale);
    m_viewOptions->m_textScaleFactor = 1.5f;
    m_viewOptions->m_symbolScaleFactor = c.symbolScale;
    m_viewOptions->m_scaleFactorChanged = false;
    PickAt(1.0, 0.0);
    const DuzLib::DuzViewOptionsPtr used = m_pRenderAssets->m_viewOptions;
    ASSERT_TRUE(used);
    EXPECT_NE(used, m_viewOptions);
    EXPECT_EQ(used->m_textScaleFactor, 1.0f);
    EXPECT_EQ(used->m_symbolScaleFactor, 1.0f);
    EXPECT_EQ(used->m_scaleFactorChanged, c.changed);
    // The interface's own options are not touched.
    EXPECT_EQ(m_viewOptions->m_textScaleFactor, 1.5f);
    EXPECT_EQ(m_viewOptions->m_symbolScaleFactor, c.symbolScale);
  }
  // Without view options of its own the pick uses default ones.
  m_viewOptions.reset();
  EXPECT_EQ(PickAt(1.0, 0.0), TRUE);
  EXPECT_TRUE(m_pRenderAssets->m_viewOptions);
}

TEST_F(InterfaceFtc, AWalkIntoADamagedTileGivesNoPickAndNoThrow) {
  // Picked in the contour's first tile, about 130 ground metres west of
  // the edge to the damaged tile: the pick's search does not reach that
  // tile, the collection's walk along the contour does, and the tile's
  // reading throws there.
  Open("damaged");
  double lat = 0.0;
  double lon = 0.0;
  LatLonOf(kX0 + 2e-5, kY - 1e-8, lat, lon);
  BOOLEAN picked = TRUE;
  EXPECT_NO_THROW(picked = bInitFtc(lat, lon, 0.0));
  EXPECT_EQ(picked, FALSE);
  ExpectEmpty();
  // Away from the damage on the good chart the same pick succeeds.
  Open("ftc");
  EXPECT_EQ(bInitFtc(lat, lon, 0.0), TRUE);
}

TEST_F(InterfaceFtc, WithoutChartsOrViewThereIsNoPick) {
  m_pDuzView.reset();
  EXPECT_EQ(PickAt(1.0, 0.0), FALSE);
  ExpectEmpty();
  vInitDuzChart();
  m_pDuzFileWithBackground.reset();
  EXPECT_EQ(PickAt(1.0, 0.0), FALSE);
  ExpectEmpty();
}

}  // namespace
}  // namespace duz_interface_ftc_test
