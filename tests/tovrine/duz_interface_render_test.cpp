// Frame rendering through the engine interface, on the road chart of the
// frame's main road: the main road in the chart-source layer's call order,
// the reuse of an unchanged view's image, the time budget of fast renders on
// the virtual service clock, the prediction of a moving view, the GPS time
// and the display settings that reach the render.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "tests/tovrine/duz_interface_support.h"
#include "tests/tovrine/duz_picture_support.h"
#include "tovrine/DuzFrame.h"

namespace duz_interface_render_test {
namespace {

using namespace duz_interface_support;
using DuzLib::DuzFrame;
using DuzLib::DuzMMPointF;
using DuzLib::DuzPixelPointF;
namespace road = duz_main_road;

constexpr U8 kZeros[16] = {};
constexpr quint16 kShadedRing = 0xCFE6;  // 0xC8FF32, the ninth colour of the first live-map palette
constexpr quint16 kHighlight = 0xE800;   // 0xEC0005, the highlight colour by day

class InterfaceRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    charts_ = new duz_test::ChartFolder();
    bool ok = false;
    printed_ = new std::string(charts_->Write(RoadCharts("road", "[('harbour', None, None)]"), &ok));
    ok_ = ok;
  }
  static void TearDownTestSuite() {
    delete charts_;
    delete printed_;
    charts_ = nullptr;
    printed_ = nullptr;
  }

  // The chart-source layer's order: Qt, the engine, the chart folder, the
  // set, the view size; then the settings of the road: metres, shading with
  // the first palette from 0 to 10 m, the highlight master off.
  void SetUp() override {
    ASSERT_TRUE(ok_) << *printed_;
    // A free-running clock of 0 would read as "never rendered": the clock
    // is read once (which fixes its start when nothing read it before) and
    // moved on.
    (void)H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    svc_clock::advance_ms(5000);
    ASSERT_NE(H_TICK_u32ReadFreeRunningTimerInMilliSeconds(), 0u);
    vInitQt();
    vInitDuzChart();
    vAddMapFilePath(charts_->file("road").c_str(), kZeros);
    vUpdateDuzChartSource();
    ASSERT_EQ(m_pDuzFileWithBackground->GetFileCount(), 1);
    SetViewSize(road::kWidth, road::kHeight);
    vSetNightMode(FALSE);
    vSetInternational(FALSE);
    vSetTextSize(FALSE);
    vSetIconSize(FALSE);
    vSetDepthUnit(Duz_Meter);
    vSetDisplaySpotSoundings(TRUE);
    vSetDepthShading(TRUE);
    vSetDepthShadingColor(TOVRINE_DEPTH_SHADING_MW1);
    vSetDepthShadingMinRange(0.0);
    vSetDepthShadingMaxRange(10.0);
    vSetDepthHighlight(FALSE);
    SetRoadView();
    vSetDuzViews();
    buffer_.assign(static_cast<size_t>(road::kWidth) * road::kHeight, 0);
  }

  // One frame as the chart-source layer renders it: the fast request when
  // the view has no picture yet.
  int RenderOnce(int viewId = 0) {
    SetFastRendering(GetRenderingPercentage(viewId) == 0 ? TRUE : FALSE);
    vSetDuzViews();
    return vRenderDuzChart(road::kWidth, road::kHeight, buffer_.data(), viewId);
  }
  // Frames until the view reports 100 (at most five); the last percentage.
  S32 RenderUntilComplete(int viewId = 0) {
    return duz_interface_support::RenderUntilComplete(buffer_, road::kWidth, road::kHeight, viewId);
  }

  quint16 At(double east, double north) {
    DuzMMPointF mm = road::At(east, north);
    const DuzPixelPointF p = m_pDuzView->MMToPixel(mm);
    return Pixel(buffer_, road::kWidth, p.x, p.y);
  }
  // The 4-6 m ring, between the 5 m contour and the ring's inner edge, at
  // four places around the island.
  std::vector<quint16> Ring() {
    std::vector<quint16> seen;
    const double middle = (road::kRingEnds[1] + road::kContourRadius) / 2;
    for (const double angle : {0.0, 0.5 * std::numbers::pi, std::numbers::pi, 1.5 * std::numbers::pi}) {
      seen.push_back(At(road::kIslandX + middle * std::cos(angle), road::kIslandY + middle * std::sin(angle)));
    }
    return seen;
  }

  // The view moved by whole pixels of the current scale, east and north.
  static void MoveViewByPixels(double east, double north) {
    const double lat = DuzLib::WebMercator::YToLat(road::kCentreY + north * road::kMetresPerPixel);
    const double lon = DuzLib::WebMercator::XToLon(road::kCentreX + east * road::kMetresPerPixel);
    SetViewPosition(lat, lon);
    SetViewScale(road::kMetresPerPixel * DuzLib::WebMercator::MetersPerMercatorMeter(lat));
  }

  InterfaceGuard guard_;
  VirtualClock clock_;
  std::vector<quint16> buffer_;
  static duz_test::ChartFolder* charts_;
  static std::string* printed_;
  static bool ok_;
};
duz_test::ChartFolder* InterfaceRender::charts_ = nullptr;
std::string* InterfaceRender::printed_ = nullptr;
bool InterfaceRender::ok_ = false;

// ---- Main road ---------------------------------------------------------------------------------

TEST_F(InterfaceRender, MainRoadShowsTheIslandTheShadedRingAndTheHighlight) {
  ASSERT_EQ(m_pDuzView->MaxLevel(), 16);
  EXPECT_EQ(RenderUntilComplete(), 100);
  EXPECT_EQ(At(road::kIslandX, road::kIslandY), DuzFrame::ToRgb565(road::kLanda));
  EXPECT_EQ(Ring(), std::vector<quint16>(4, kShadedRing));
  duz_test::KeepPicture(QImage(reinterpret_cast<const uchar*>(buffer_.data()), road::kWidth, road::kHeight,
                               QImage::Format_RGB16),
                        "interface_main_road.png");

  // The highlight master on, every band over 0-10 m in colour -1.
  vSetDepthHighlight(TRUE);
  for (auto* band : {vSetDepthHighlight1, vSetDepthHighlight2, vSetDepthHighlight3, vSetDepthHighlight4}) band(TRUE);
  for (auto* min : {vSetDepthHighlight1MinRange, vSetDepthHighlight2MinRange, vSetDepthHighlight3MinRange,
                    vSetDepthHighlight4MinRange}) {
    min(0.0);
  }
  for (auto* max : {vSetDepthHighlight1MaxRange, vSetDepthHighlight2MaxRange, vSetDepthHighlight3MaxRange,
                    vSetDepthHighlight4MaxRange}) {
    max(10.0);
  }
  for (auto* colour : {vSetDepthHighlight1Color, vSetDepthHighlight2Color, vSetDepthHighlight3Color,
                       vSetDepthHighlight4Color}) {
    colour(-1);
  }
  EXPECT_EQ(RenderUntilComplete(), 100);
  EXPECT_EQ(At(road::kIslandX, road::kIslandY), DuzFrame::ToRgb565(road::kLanda));
  EXPECT_EQ(Ring(), std::vector<quint16>(4, kHighlight));
}

TEST_F(InterfaceRender, TheHighlightMasterReachesNewViewOptionsEvenWhenItWasAlreadyOn) {
  // The master starts on (and keeps its value over a restart) while new
  // view options start with highlights off: the request must still arrive.
  vSetDepthHighlight(TRUE);
  vInitDuzChart();
  ASSERT_FALSE(m_viewOptions->depthHighlights());
  vSetDepthHighlight(TRUE);
  EXPECT_TRUE(m_viewOptions->depthHighlights());
  vSetDepthHighlight(FALSE);
  EXPECT_FALSE(m_viewOptions->depthHighlights());
}

TEST_F(InterfaceRender, TheViewTakesThePositionRotationScaleAndTheme) {
  const struct {
    double lat, lon, rotation, meterPerPixel, expectedRadians;
  } cases[] = {
      {60.0, 10.0, 30.0, 2.0, 330.0 * std::numbers::pi / 180.0},
      {-33.5, -70.25, -30.0, 5.0, 30.0 * std::numbers::pi / 180.0},
      {0.0, 190.0, 0.0, 1.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lat);
    SetViewPosition(c.lat, c.lon);
    SetViewRotation(c.rotation);
    SetViewScale(c.meterPerPixel);
    vSetDuzViews();
    const DuzMMPointF centre = m_pDuzView->GetCenterPoint();
    EXPECT_DOUBLE_EQ(centre.x, DuzLib::WebMercator::LonToX(c.lon, true));
    EXPECT_DOUBLE_EQ(centre.y, DuzLib::WebMercator::LatToY(c.lat));
    EXPECT_DOUBLE_EQ(m_pDuzView->GetRotation(), c.expectedRadians);
    EXPECT_DOUBLE_EQ(m_pDuzView->GetMMPerPixel(),
                     c.meterPerPixel / DuzLib::WebMercator::MetersPerMercatorMeter(c.lat));
    EXPECT_DOUBLE_EQ(m_dMMPerPixel, m_pDuzView->GetMMPerPixel());
  }
  const DuzLib::DuzPresentationPtr presentation = m_pDuzFileWithBackground->GetPresentation(0);
  EXPECT_EQ(presentation->m_themeNameIndex, presentation->m_themeNameToIndex.value(QString(kDayTheme), -2));
  vSetNightMode(TRUE);
  vSetInternational(TRUE);
  vSetTextSize(TRUE);
  vSetIconSize(TRUE);
  vSetDuzViews();
  EXPECT_EQ(presentation->m_themeNameIndex, presentation->m_themeNameToIndex.value(QString(kNightTheme), -2));

  // Without a view nothing is applied.
  vCloseDuzChart();
  SetViewScale(9.0);
  const double before = m_dMMPerPixel;
  vSetDuzViews();
  EXPECT_EQ(m_dMMPerPixel, before);
}

// ---- Reuse -------------------------------------------------------------------------------------

TEST_F(InterfaceRender, AnUnchangedViewCopiesItsImageAndAGpsStepRendersFromTheCache) {
  ASSERT_EQ(bSetTovrineGPSTimeInSec(1700000000u), TRUE);
  ASSERT_EQ(RenderUntilComplete(), 100);
  ASSERT_TRUE(m_renderStateMap[0].bPreviousRenderFull);
  const std::vector<quint16> picture = buffer_;

  // Unchanged: the stored image, no tile walked, still 100.
  const auto counting = InstallProgress(0, nullptr);
  std::fill(buffer_.begin(), buffer_.end(), 0x0841);
  EXPECT_EQ(RenderOnce(), 0);
  EXPECT_EQ(counting->calls, 0);
  EXPECT_EQ(buffer_, picture);
  EXPECT_EQ(GetRenderingPercentage(0), 100);

  // A GPS time 360 s later: the tiles walked again, every one from the
  // cache (the road shows no station: the texts stand as they were).
  ASSERT_EQ(bSetTovrineGPSTimeInSec(1700000360u), TRUE);
  std::fill(buffer_.begin(), buffer_.end(), 0x0841);
  EXPECT_EQ(RenderOnce(), 0);
  EXPECT_GT(counting->calls, 0);
  EXPECT_GT(counting->m_tileCount, 0);
  EXPECT_EQ(counting->m_cachedCount, counting->m_tileCount);
  EXPECT_EQ(GetRenderingPercentage(0), 100);
  EXPECT_EQ(buffer_, picture);  // the same chart
}

// Counts the depth figures drawn while it is installed.
class DepthCount : public DuzLib::DuzDrawnItemLog {
 public:
  DepthCount() { previous_ = DuzLib::DuzRenderItem::SetDrawnItemLog(this); }
  ~DepthCount() override { DuzLib::DuzRenderItem::SetDrawnItemLog(previous_); }
  DepthCount(const DepthCount&) = delete;
  DepthCount& operator=(const DepthCount&) = delete;
  void TextDrawn(const QPaintDevice*, const QString&, const QRectF&) override {}
  void DepthDrawn(const QPaintDevice*, QPointF, const QString&, const QString&) override { ++depths; }
  int depths = 0;

 private:
  DuzLib::DuzDrawnItemLog* previous_ = nullptr;
};

// The items of view 0's drawn tiles: the first that draws a depth figure.
DuzLib::DuzRenderItem* FirstDepthItem() {
  for (const DuzLib::DuzTilePtr& tile : m_renderStateMap[0].frame->GetRenderedTiles()) {
    const DuzLib::DuzRenderItemVectorPtr items = tile ? tile->GetRenderItems() : DuzLib::DuzRenderItemVectorPtr();
    if (!items) continue;
    for (DuzLib::DuzRenderItem& item : *items) {
      if (item.m_hasDepth) return &item;
    }
  }
  return nullptr;
}

TEST_F(InterfaceRender, AGpsStepOverAViewWithoutStationsCopiesItsPictureAfterTheWalk) {
  ASSERT_EQ(bSetTovrineGPSTimeInSec(1700000000u), TRUE);
  ASSERT_EQ(RenderUntilComplete(), 100);
  const std::vector<quint16> picture = buffer_;
  ASSERT_NE(FirstDepthItem(), nullptr);

  // Two steps: each walks the cached tiles and gives the stored picture
  // without drawing a figure again.
  for (const U32 gps : {1700000360u, 1700000720u}) {
    SCOPED_TRACE(gps);
    ASSERT_EQ(bSetTovrineGPSTimeInSec(gps), TRUE);
    const auto counting = InstallProgress(0, nullptr);
    const DepthCount drawn;
    std::fill(buffer_.begin(), buffer_.end(), 0x0841);
    EXPECT_EQ(RenderOnce(), 0);
    EXPECT_GT(counting->calls, 0);
    EXPECT_EQ(counting->m_cachedCount, counting->m_tileCount);
    EXPECT_EQ(drawn.depths, 0);
    EXPECT_EQ(buffer_, picture);
    EXPECT_EQ(GetRenderingPercentage(0), 100);
    EXPECT_EQ(m_renderStateMap[0].bPreviousRenderFull, TRUE);
  }

  // The same picture as a new frame of the last time draws.
  m_renderStateMap.clear();
  std::fill(buffer_.begin(), buffer_.end(), 0x0841);
  ASSERT_EQ(RenderUntilComplete(), 100);
  EXPECT_EQ(buffer_, picture);
}

TEST_F(InterfaceRender, AGpsStepOverAViewWithAStationDrawsItsTextsAgain) {
  ASSERT_EQ(bSetTovrineGPSTimeInSec(1700000000u), TRUE);
  // The first (fast) frame draws the tiles; one of their items is then a
  // station (one the chart does not hold: it draws no glyph), before the
  // texts of a complete frame are drawn.
  ASSERT_EQ(RenderOnce(), 0);
  DuzLib::DuzRenderItem* item = FirstDepthItem();
  ASSERT_NE(item, nullptr);
  item->m_tideStationId = 4242;
  ASSERT_EQ(RenderUntilComplete(), 100);
  EXPECT_EQ(m_renderStateMap[0].bPreviousRenderTimed, TRUE);

  ASSERT_EQ(bSetTovrineGPSTimeInSec(1700000360u), TRUE);
  const DepthCount drawn;
  EXPECT_EQ(RenderOnce(), 0);
  EXPECT_GT(drawn.depths, 0);
  EXPECT_EQ(GetRenderingPercentage(0), 100);
}

TEST_F(InterfaceRender, AViewsFirstRenderIsFastWhateverTheCallerAsked) {
  SetFastRendering(FALSE);
  EXPECT_EQ(vRenderDuzChart(road::kWidth, road::kHeight, buffer_.data(), 0), 0);
  EXPECT_EQ(m_bFastRendering, TRUE);
  EXPECT_EQ(m_renderStateMap[0].bPreviousRenderFast, TRUE);
  EXPECT_EQ(m_renderStateMap[0].bPreviousRenderFull, FALSE);
  ASSERT_GT(GetRenderingPercentage(0), 0);
}

TEST_F(InterfaceRender, ViewIdsKeepTheirOwnFramesAndImages) {
  ASSERT_EQ(RenderUntilComplete(0), 100);
  const std::vector<quint16> first = buffer_;
  MoveViewByPixels(300, 0);
  ASSERT_EQ(RenderUntilComplete(1), 100);
  const std::vector<quint16> second = buffer_;
  ASSERT_NE(first, second);
  EXPECT_NE(m_renderStateMap[0].frame, m_renderStateMap[1].frame);
  EXPECT_NE(m_renderStateMap[0].previousRender, m_renderStateMap[1].previousRender);

  // Each pane back at its own view copies its own image.
  const auto progress0 = InstallProgress(0, nullptr);
  SetRoadView();
  EXPECT_EQ(RenderOnce(0), 0);
  EXPECT_EQ(buffer_, first);
  EXPECT_EQ(progress0->calls, 0);
  const auto progress1 = InstallProgress(1, nullptr);
  MoveViewByPixels(300, 0);
  EXPECT_EQ(RenderOnce(1), 0);
  EXPECT_EQ(buffer_, second);
  EXPECT_EQ(progress1->calls, 0);
}

// ---- Budget ------------------------------------------------------------------------------------

// A view size of the road whose frame has the given number of tiles.
struct FrameOfTiles {
  int tiles, width, height;
};
constexpr FrameOfTiles kTenTiles{10, 800, 200};
constexpr FrameOfTiles kThirtyTiles{30, 1024, 768};

TEST_F(InterfaceRender, AFastRenderStopsPastItsBudget) {
  const struct {
    const char* what;
    FrameOfTiles frame;
    std::function<U32(int)> offset;  // ms since the render's start before tile i
    int drawn;                       // tiles drawn before the stop
  } cases[] = {
      {"10 tiles, 20 ms each: past 150 ms at the eighth", kTenTiles, [](int i) { return 20u * U32(i + 1); }, 7},
      {"10 tiles: 149 and 150 ms go on, 151 stops", kTenTiles,
       [](int i) { return i < 4 ? 0u : i == 4 ? 149u : i == 5 ? 150u : 151u; }, 6},
      {"30 tiles, 20 ms each: 400 ms goes on, 420 stops", kThirtyTiles, [](int i) { return 20u * U32(i + 1); }, 20},
      {"30 tiles: 401 ms stops", kThirtyTiles, [](int i) { return i < 10 ? 0u : 401u; }, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_renderStateMap.clear();
    SetViewSize(c.frame.width, c.frame.height);
    std::vector<quint16> buffer(static_cast<size_t>(c.frame.width) * c.frame.height, 0);
    const auto progress = InstallProgress(0, c.offset);
    SetFastRendering(TRUE);
    vSetDuzViews();
    ASSERT_EQ(vRenderDuzChart(c.frame.width, c.frame.height, buffer.data(), 0), 0);
    ASSERT_EQ(progress->m_tileCount, c.frame.tiles);
    EXPECT_EQ(m_renderStateMap[0].previousRenderedTileCount, c.drawn);
    EXPECT_EQ(GetRenderingPercentage(0), 90);
    EXPECT_EQ(m_renderStateMap[0].bPreviousRenderAllTiles, FALSE);
  }
}

TEST_F(InterfaceRender, AFastRenderDrawsTheCachedTilesAndMoreThanLastTime) {
  const struct {
    int previous;  // tiles the previous render of the view stopped after
    int drawn;
  } cases[] = {{0, 5}, {3, 5}, {5, 6}, {7, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.previous);
    m_renderStateMap.clear();
    // A first render that stops after five tiles leaves five in the cache.
    InstallProgress(0, [](int i) { return i < 5 ? 0u : 1000u; });
    ASSERT_EQ(RenderOnce(), 0);
    ASSERT_EQ(m_renderStateMap[0].previousRenderedTileCount, 5);

    m_renderStateMap[0].previousRenderedTileCount = c.previous;
    const auto progress = InstallProgress(0, [](int i) { return i < 3 ? 0u : 1000u; });  // spent at the fourth
    ASSERT_EQ(RenderOnce(), 0);
    ASSERT_EQ(progress->m_cachedCount, 5);
    EXPECT_EQ(m_renderStateMap[0].previousRenderedTileCount, c.drawn);
    EXPECT_EQ(m_renderStateMap[0].previousCachedTileCount, 5);
    EXPECT_EQ(GetRenderingPercentage(0), 90);
  }
}

TEST_F(InterfaceRender, PastTheTimeLimitTheTextPassIsSkippedAndTheViewIsDrawnAgain) {
  // A normal render (the view complete and unchanged, only the texts asked
  // again) whose tiles end at the given time after the start.
  const struct {
    U32 end;
    S32 percentage;
  } cases[] = {{399, 100}, {400, 100}, {401, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    m_renderStateMap.clear();
    ASSERT_EQ(RenderUntilComplete(), 100);
    const S64 gps = m_s64GpsTimeInMSec.load() / 1000 + 360;
    ASSERT_EQ(bSetTovrineGPSTimeInSec(static_cast<U32>(gps)), TRUE);
    const U32 end = c.end;
    InstallProgress(0, [end](int) { return end; });
    ASSERT_EQ(RenderOnce(), 0);
    ASSERT_EQ(m_bFastRendering, FALSE);
    EXPECT_EQ(GetRenderingPercentage(0), c.percentage);
    EXPECT_EQ(m_renderStateMap[0].bPreviousRenderAllTiles, TRUE);
    EXPECT_EQ(m_renderStateMap[0].bPreviousRenderFull, c.percentage == 100 ? TRUE : FALSE);
    if (c.percentage == 100) continue;

    // The older full picture does not stand for this view: the next frame
    // draws again (and has the time for its texts now).
    const auto again = InstallProgress(0, nullptr);
    ASSERT_EQ(RenderOnce(), 0);
    EXPECT_GT(again->calls, 0);
    EXPECT_EQ(GetRenderingPercentage(0), 100);
    EXPECT_EQ(m_renderStateMap[0].bPreviousRenderFull, TRUE);
  }
}

// ---- Prediction --------------------------------------------------------------------------------

TEST_F(InterfaceRender, AMoveInTheSameMillisecondPredictsNothing) {
  ASSERT_EQ(RenderUntilComplete(), 100);
  MoveViewByPixels(2000, 1500);  // far, but no time has passed to measure a speed
  EXPECT_EQ(RenderOnce(), 0);
  EXPECT_EQ(GetRenderingPercentage(0), 100);
  EXPECT_EQ(m_renderStateMap[0].bPreviousRenderAllTiles, TRUE);
}

TEST_F(InterfaceRender, AMovingViewDropsALevelPer240PixelsOfPredictedMove) {
  // 600 ms between renders: the prediction moves on by the move itself.
  const struct {
    double east, north;
    bool dropped;
    double predictedEast, predictedNorth;  // pixels from the road's centre
  } cases[] = {
      {239, 0, false, 0, 0},
      {241, 0, true, 482, 0},
      {0, 241, true, 0, 482},
      {0, -241, true, 0, -482},
      {-200, 241, true, -400, 482},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.east) + "," + std::to_string(c.north));
    m_renderStateMap.clear();
    SetRoadView();
    ASSERT_EQ(RenderUntilComplete(), 100);
    svc_clock::advance_ms(600);
    MoveViewByPixels(c.east, c.north);
    // The frame's view during the tile walk.
    DuzMMPointF during{};
    bool seen = false;
    const QSharedPointer<DuzFrame> frame = m_renderStateMap[0].frame;
    InstallProgress(0, [&](int) {
      if (!seen && frame->m_view) {
        during = frame->m_view->GetCenterPoint();
        seen = true;
      }
      return 0u;
    });
    ASSERT_EQ(RenderOnce(), 0);
    ASSERT_TRUE(seen);
    EXPECT_EQ(GetRenderingPercentage(0), c.dropped ? 90 : 100);
    if (c.dropped) {
      EXPECT_NEAR(during.x, road::kCentreX + c.predictedEast * road::kMetresPerPixel, 1.0);
      EXPECT_NEAR(during.y, road::kCentreY + c.predictedNorth * road::kMetresPerPixel, 1.0);
    }
    // The frame has the real view back.
    EXPECT_EQ(frame->m_view, m_pDuzView);
  }
}

TEST_F(InterfaceRender, ALongPredictedMoveFallsBackNoFurtherThanLevelZero) {
  ASSERT_EQ(RenderUntilComplete(), 100);
  svc_clock::advance_ms(1);  // 600 times the move in one millisecond
  MoveViewByPixels(3000, 3000);
  EXPECT_EQ(RenderOnce(), 0);
  EXPECT_EQ(GetRenderingPercentage(0), 90);
  EXPECT_EQ(m_renderStateMap[0].bPreviousRenderAllTiles, FALSE);
  // The next frames, standing still, complete the view.
  svc_clock::advance_ms(600);
  EXPECT_EQ(RenderUntilComplete(), 100);
}

// ---- GPS time ----------------------------------------------------------------------------------

TEST_F(InterfaceRender, TheGpsTimeIsTakenOnlyMoreThan359SecondsLater) {
  m_s64GpsTimeInMSec.store(700000);
  const struct {
    U32 seconds;
    BOOLEAN taken;
    S64 stored;
  } steps[] = {
      {1059, FALSE, 700000},  {1060, TRUE, 1060000},  {1000, FALSE, 1060000},
      {1419, FALSE, 1060000}, {1420, TRUE, 1420000},  {0xFFFFFFFFu, TRUE, 4294967295000},
      {1420, FALSE, 4294967295000},
  };
  S64 shown = m_viewOptions->gpsDateTime().m_msecSinceEpoch;  // what the view options carry
  for (const auto& s : steps) {
    SCOPED_TRACE(s.seconds);
    EXPECT_EQ(bSetTovrineGPSTimeInSec(s.seconds), s.taken);
    EXPECT_EQ(m_s64GpsTimeInMSec.load(), s.stored);
    if (s.taken) shown = s.stored;
    EXPECT_EQ(m_viewOptions->gpsDateTime().m_msecSinceEpoch, shown);
  }
}

TEST_F(InterfaceRender, TheGpsTimeWaitsForTheEngineAndSurvivesARestart) {
  s32InitDuzChart = 0;
  m_s64GpsTimeInMSec.store(700000);
  EXPECT_EQ(bSetTovrineGPSTimeInSec(5000), FALSE);
  EXPECT_EQ(m_s64GpsTimeInMSec.load(), 700000);

  vInitDuzChart();
  EXPECT_EQ(m_viewOptions->gpsDateTime().m_msecSinceEpoch, 0);
  EXPECT_EQ(bSetTovrineGPSTimeInSec(1059), FALSE);
  EXPECT_EQ(m_viewOptions->gpsDateTime().m_msecSinceEpoch, 0);
  EXPECT_EQ(bSetTovrineGPSTimeInSec(1060), TRUE);
  EXPECT_EQ(m_viewOptions->gpsDateTime().m_msecSinceEpoch, 1060000);
}

// ---- Settings that reach the render ------------------------------------------------------------

TEST_F(InterfaceRender, ANightModeChangeDropsTheRenderStatesAndTheSameKeepsThem) {
  ASSERT_EQ(RenderUntilComplete(), 100);
  ASSERT_EQ(m_renderStateMap.size(), 1u);
  vSetNightMode(FALSE);
  vSetInternational(FALSE);
  EXPECT_EQ(m_renderStateMap.size(), 1u);
  vSetNightMode(TRUE);
  EXPECT_TRUE(m_renderStateMap.empty());
  ASSERT_EQ(RenderUntilComplete(), 100);
  vSetInternational(TRUE);
  EXPECT_TRUE(m_renderStateMap.empty());
}

TEST_F(InterfaceRender, TheSoundingFilterOffEmptiesItsThreeListsAtTheNextRender) {
  vSetTovrineSoundingFilter(TRUE);
  vSetTovrineSoundingFilterRange(10.0);
  ASSERT_EQ(RenderOnce(), 0);
  const QList<DuzLib::DuzDepthRange>& soundings = m_viewOptions->m_depthFilters[1];
  ASSERT_EQ(soundings.size(), 1);
  EXPECT_DOUBLE_EQ(soundings.front().m_deep.Meters(), 10.0);
  EXPECT_EQ(m_viewOptions->m_depthFilters[18].size(), 1);
  EXPECT_EQ(m_viewOptions->m_encDepthFilters[DuzLib::DuzEncObjl{129}].size(), 1);

  vSetTovrineSoundingFilter(FALSE);
  EXPECT_EQ(m_viewOptions->m_depthFilters[1].size(), 1);  // stored only
  ASSERT_EQ(RenderOnce(), 0);
  EXPECT_TRUE(m_viewOptions->m_depthFilters[1].isEmpty());
  EXPECT_TRUE(m_viewOptions->m_depthFilters[18].isEmpty());
  EXPECT_TRUE(m_viewOptions->m_encDepthFilters[DuzLib::DuzEncObjl{129}].isEmpty());
}

TEST_F(InterfaceRender, AScaleChangeIsClearedByTheNextRender) {
  vSetIconSize(TRUE);
  ASSERT_TRUE(m_viewOptions->scaleFactorChanged());
  ASSERT_EQ(RenderOnce(), 0);
  EXPECT_FALSE(m_viewOptions->scaleFactorChanged());
}

}  // namespace
}  // namespace duz_interface_render_test
