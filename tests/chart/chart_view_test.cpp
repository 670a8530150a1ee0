// The chart pane's layer function and the pop-up chart: the GPS gate, the
// map offset's wrap, the centre with data boxes, the saved picture's
// continuity, the pane's picture states with cached images placed in the
// pool and the fast map drawn from charts on the card, the pause of the
// chart task, the fast map's chart choice with a pulled card, and the pop-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "chart/t_chart_decor.h"
#include "chart/t_chart_geometry.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_state.h"
#include "chart/t_chart_view.h"
#include "choice_env.h"
#include "graphics/g_buffers.h"
#include "navdata/t_nav_twr.h"
#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/svc_clock.h"
#include "support/chart_hook_double.h"
#include "support/language_env.h"
#include "text/phrases.h"
#include "ui/u_alarm_msg.h"
#include "vendorkit/gr_graphics.h"
#include "vendorkit/gr_raster.h"

namespace chart_view_test {
namespace {

constexpr S32 kW = SCREEN_PIXELS_WIDE, kH = SCREEN_PIXELS_HIGH;
constexpr COLOR kBlank = 0x0841;
constexpr COLOR kOld = 0x001F;
constexpr COLOR kNew = 0x07E0;
constexpr COLOR kPainted = 0xFFFF;
// The boat, Mercator metres; the test images map one metre to a pixel.
constexpr POINT kBoat{500000, 500000};
constexpr S32 kScale = 14;
constexpr MBOX kAlarmBox = M_ALARM;

// Draws of the live hooks, for the tests that watch them.
std::atomic<int> g_placements{0};
std::atomic<int> g_overlays{0};
std::atomic<int> g_selected{0};
BOOLEAN count_placement(S32) {
  ++g_placements;
  return FALSE;
}

// A cached image as a case puts it in the pool.
struct IMG {
  S32 dx = 0;  // the view centre's distance from the image centre, pixels
  BOOLEAN complete = TRUE;
  COLOR colour = kNew;
  S32 scale = kScale;
  S32 iScaling = 0;  // below 0: overzoomed
  S32 pixelsPerMMM = 1 << 20;
  S32 metres = 1;  // Mercator metres a pixel
};

class ChartView : public choice_test::ChoiceTest {
 protected:
  void SetUp() override {
    ChoiceTest::SetUp();
    H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), 0, P_NORMAL);
    language_env::set_language(LANGUAGE_ENGLISH);
    G_TRUETYPE_vResetForTests();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    saved_colours_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + COLOR_TABLE_ENTRIES);
    gCOLOR_pcolColorTable[T_CHART_BLANK_COLOR] = kBlank;
    vendor_kit::reset();
    charts_available_ = t_chart::s_bChartsAvailable.load();
    t_chart::s_bChartsAvailable.store(TRUE);
    T_CHART_vResetChartView();
    T_CHART_vResetGeometry();
    T_CHART_vSetupChartImages();
    reset_states();
    g_placements = 0;
    g_overlays = 0;
    g_selected = 0;
    hooks_.fresh();
    hooks_.table.Cfs_bRenderOverlay = count_placement;
    hooks_.table.T_NAV_vDrawChartOverlay = [](NAV_VIEW_INFO*, BOOLEAN, BOOLEAN) { ++g_overlays; };
    hooks_.table.T_NAV_vDrawChartTwrSelected = [](NAV_VIEW_INFO*, U16*) { ++g_selected; };
    t_chart::s_CatchSignalOverlayOnOff = TRUE;
    source(false);
    gps(kBoat, 0.0f);
    H_DATABASE_bUpdateValueU32(FOURCC("SCOR"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FOURCC("SNCS"), kScale, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FOURCC("INCN"), kScale, P_NORMAL);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), static_cast<U32>(kAlarmBox), P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NEVER_EXPIRES);
    pixels_.assign(static_cast<size_t>(kW * kH / 2), 0);
    G_BUFFERS_pCreateBitmap(kW, kH, &bitmap_, pixels_.data());
    spec_ = WINDOW_SPECIFICATION{};
    spec_.currentLayer = CHART_VIEW_PRIORITY;
    spec_.activeWindow = SPLIT_FULL_WINDOW;
    spec_.drawWindowType = SPLIT_FULL_WINDOW;
    spec_.drawWindow = WINDOW_LOCATION{0, kH - 1, kW - 1, 0};
    drain();
  }
  void TearDown() override {
    drain();
    hooks_.uninstall();
    {
      MutexGuard lock(RES_CHART_IMAGES);
      T_CHART_vInvalidateChartImages();
    }
    T_CHART_vResetChartView();
    T_CHART_vResetGeometry();
    reset_states();
    t_chart::s_bChartsAvailable.store(charts_available_);
    t_chart::s_bHasChartInPopupWindow.store(FALSE);
    t_chart::s_eDataBoxOption.store(DATA_BOXES_OFF);
    t_chart::s_CatchSignalOverlayOnOff = FALSE;
    s_bDetailedRenderingInProgress.store(FALSE);
    s_bInvalidateChartImages.store(FALSE);
    std::copy(saved_colours_.begin(), saved_colours_.end(), gCOLOR_pcolColorTable);
    vendor_kit::reset();
    G_TRUETYPE_vResetForTests();
    ChoiceTest::TearDown();
  }

  static void reset_states() {
    for (CHART_BITMAP_STATE* s : {&s_stateMain, &s_stateLeft}) {
      s->eSavedBitmapState = SBS_NONE;
      s->bInvalidateSavedBitmap.store(FALSE);
      s->bBitmapUpdateAvailable.store(FALSE);
    }
  }
  static void source(bool vendor) {
    U_CHART_GENERIC_vSetChartSourceMode(vendor ? CSM_NORMAL : CSM_TOVRINEBASEMAP);
  }
  static void gps(POINT at, float heading) {
    H_DATABASE_bUpdateValueU32(FOURCC("IPFI"), 1, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FOURCC("ILAT"), at.y, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FOURCC("ILON"), at.x, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FOURCC("IHDG"), heading, P_NORMAL);
  }
  // The pool emptied, then the images taken in order (the last is newest).
  static std::vector<CHART_IMAGE*> cache(const std::vector<IMG>& images) {
    {
      MutexGuard lock(RES_CHART_IMAGES);
      T_CHART_vInvalidateChartImages();
    }
    std::vector<CHART_IMAGE*> taken;
    for (const IMG& d : images) {
      CHART_IMAGE* p = T_CHART_pGetUnusedChartImage();
      MAPCONTEXT2& m = p->MapContext;
      m = MAPCONTEXT2{};
      m.sMapHeader.slRightInMercatorMeters = 1000000 * d.metres;
      m.sMapHeader.slTopInMercatorMeters = 1000000 * d.metres;
      m.sMapHeader.slResolutionX = 1000000;
      m.sMapHeader.slResolutionY = 1000000;
      m.sMapView.sLeftBottomInMM = POINT{0, 0};
      m.bHeaderSet = TRUE;
      m.bZoomSet = TRUE;
      m.sChartView.iScaling = d.iScaling;
      p->ptCenterRel = POINT{kBoat.x / d.metres - d.dx, kBoat.y / d.metres};
      gr_ResetRotationContext(&p->RotContext);
      p->nChartRotation = 0;
      p->nChartScale = d.scale;
      p->nPixelsPerMMM = d.pixelsPerMMM;
      p->bRenderComplete = d.complete;
      std::memset(p->PathID, 0, sizeof p->PathID);
      p->Chart_Type = CHART_TYPE_MAIN;
      p->MapWeaverTransparency = 0;
      p->bChartView = TRUE;
      p->dTovrneScaleAdjustment = 1.0;
      const U32 pair = static_cast<U32>(d.colour) | (static_cast<U32>(d.colour) << 16);
      std::fill(p->pBitmap->pBuffer, p->pBitmap->pBuffer + CHART_IMAGE_BYTES / 4, pair);
      taken.push_back(p);
    }
    return taken;
  }

  // One draw of the pane in the view task (which owns a chart-cache jump
  // buffer, as the fast map needs).
  void draw() {
    run_in(VIEWTASK, [&] { T_CHART_vDrawChartView(&bitmap_, &spec_); });
  }
  void draw_popup(POINT centre) {
    run_in(VIEWTASK, [&] { T_CHART_vDrawChartInPopupWindow(&bitmap_, &spec_, &centre, nullptr); });
  }
  // The pane's pixel at logical (x, y), y up.
  COLOR at(S32 x, S32 y) const {
    const U16* p = reinterpret_cast<const U16*>(pixels_.data());
    return p[static_cast<size_t>((kH - 1 - y) * kW + x)];
  }
  void paint(COLOR c) { std::fill(pixels_.begin(), pixels_.end(), static_cast<U32>(c) | (static_cast<U32>(c) << 16)); }

  // The navigation errors and clears posted since the last call.
  static std::vector<std::string> alarms() {
    std::vector<std::string> out;
    while (MSGHEADER* msg = L_MBOX_Receive(kAlarmBox)) {
      const U32 cmd = reinterpret_cast<const GENERIC_MESSAGE*>(msg)->Cmd;
      if (cmd == CMD_ID_SET_ALARM) {
        const char* text = reinterpret_cast<const ALARM_SET_MESSAGE*>(msg)->pMessageString;
        out.emplace_back(text != nullptr ? text : "");
      } else if (cmd == CMD_ID_CLEAR_ALARM) {
        out.emplace_back("clear");
      }
      H_MEMORY_vDumpMail(msg);
    }
    return out;
  }
  // The wake-ups posted to the chart task since the last call.
  static int wake_ups() {
    int n = 0;
    while (MSGHEADER* msg = L_MBOX_Receive(M_CHART)) {
      n += reinterpret_cast<const GENERIC_MESSAGE*>(msg)->Cmd == CMD_ID_CHART_WAKE_UP ? 1 : 0;
      H_MEMORY_vDumpMail(msg);
    }
    return n;
  }
  // Whether the semaphore was signalled since the last look (taken back).
  static bool signalled(SEMA s) {
    const bool on = L_SEMA_GetWaitingTaskID(s) == -5;
    L_SEMA_SetPending(s);
    return on;
  }
  static void drain() {
    alarms();
    wake_ups();
    for (SEMA s : {SEMA_CHART_SLEEP, SEMA_CHART_AWAKE, SEMA_VIEW_UPDATE}) L_SEMA_SetPending(s);
  }
  static std::string text(const ARRAY_OF_STRING_PTRS* p) { return p == nullptr ? "" : (*p)[0]; }

  // A chart on the card around the boat: one map of 20 km at the pane's
  // scale, its shoreline layer of `lines` short lines far from the sample
  // pixels at the pane's lower left.
  void card_chart(int lines) {
    vc2::Map m = vc2::map_at(kBoat.x - 10000, kBoat.y - 10000, 20000, 20000, kScale);
    vc2::Layer shore;
    shore.code = 61;
    shore.colour = 27;
    for (int i = 0; i < lines; ++i) {
      vc2::Vector v;
      const std::int32_t x = 10000 + (i % 20) * 5;
      const std::int32_t y = 10000 + (i / 20) * 5;
      v.points = {{x, y}, {x + 2, y + 2}};
      shore.features.push_back(vc2::Feature{{v}});
    }
    m.layers.push_back(shore);
    vc2::Chart chart;
    chart.maps.push_back(m);
    add_chart("CARD.VC2", vc2::write(chart), {kScale}, true);
  }

  test_support::ChartHookDouble hooks_;
  std::vector<COLOR> saved_colours_;
  BOOLEAN charts_available_ = FALSE;
  std::vector<U32> pixels_;
  BITMAP bitmap_{};
  WINDOW_SPECIFICATION spec_{};
};

// ---- GPS gate ----

TEST_F(ChartView, EightMissingFixItemsKeepThePaneBlankTheNinthShowsNoReceiver) {
  H_DATABASE_vDeleteEntry(FOURCC("IPFI"));
  for (int i = 1; i <= 8; ++i) {
    paint(kPainted);
    draw();
    EXPECT_EQ(at(400, 240), kBlank) << "draw " << i;
    EXPECT_EQ(T_CHART_u8GpsErrorCount(), i);
    EXPECT_TRUE(alarms().empty()) << "draw " << i;
  }
  EXPECT_EQ(g_overlays.load(), 0) << "a blank pane has no overlay";
  draw();
  EXPECT_EQ(alarms(), std::vector<std::string>{"No GPS Receiver Connected"});
  EXPECT_EQ(T_CHART_eGpsState(), GPS_STATE_NO_RECEIVER);
  draw();
  EXPECT_TRUE(alarms().empty()) << "shown once";
  // A fix clears it and the chart is drawn.
  gps(kBoat, 0.0f);
  draw();
  EXPECT_EQ(alarms(), std::vector<std::string>{"clear"});
  EXPECT_EQ(T_CHART_eGpsState(), GPS_STATE_FIX);
  EXPECT_EQ(g_overlays.load(), 1);
}

struct GATE_CASE {
  const char* what;
  bool fixValid;
  U32 fix;
  const char* error;
};

TEST_F(ChartView, GateCountsBadReadingsAndAFixClearsThem) {
  const GATE_CASE cases[] = {
      {"fix item not valid", false, 1, "No GPS Receiver Connected"},
      {"no fix", true, 0, "No GPS Position Fix"},
  };
  for (const GATE_CASE& c : cases) {
    SCOPED_TRACE(c.what);
    T_CHART_vResetChartView();
    drain();
    if (c.fixValid) {
      H_DATABASE_bUpdateValueU32(FOURCC("IPFI"), c.fix, P_NORMAL);
    } else {
      H_DATABASE_bUpdateEverythingU32(FOURCC("IPFI"), c.fix, P_NORMAL, D_UNKNOWN, nullptr, 1);
      svc_clock::advance_ms(10000);
    }
    S32 lat = 0, lon = 0;
    float heading = 0.0f;
    for (int i = 1; i <= 8; ++i) {
      EXPECT_EQ(T_CHART_bCheckErrorConditions(&lat, &lon, &heading), TRUE) << "the chart is drawn, reading " << i;
      EXPECT_TRUE(alarms().empty()) << "reading " << i;
    }
    EXPECT_EQ(lat, kBoat.y) << "the last position is read";
    EXPECT_EQ(T_CHART_bCheckErrorConditions(&lat, &lon, &heading), TRUE);
    EXPECT_EQ(alarms(), std::vector<std::string>{c.error});
    EXPECT_EQ(T_CHART_bCheckErrorConditions(&lat, &lon, &heading), TRUE);
    EXPECT_TRUE(alarms().empty()) << "shown once";
    gps(kBoat, 0.0f);
    EXPECT_EQ(T_CHART_bCheckErrorConditions(&lat, &lon, &heading), TRUE);
    EXPECT_EQ(alarms(), std::vector<std::string>{"clear"});
    EXPECT_EQ(T_CHART_eGpsState(), GPS_STATE_FIX);
    // Once fixed, bad readings keep the count at 0: no message however many.
    H_DATABASE_bUpdateValueU32(FOURCC("IPFI"), 0, P_NORMAL);
    for (int i = 0; i < 20; ++i) T_CHART_bCheckErrorConditions(&lat, &lon, &heading);
    EXPECT_TRUE(alarms().empty());
    EXPECT_EQ(T_CHART_u8GpsErrorCount(), 0);
    gps(kBoat, 0.0f);
  }
}

// ---- View geometry ----

struct OFFSET_CASE {
  POINT boat;
  S32 east, north;
  POINT expected;
};

TEST_F(ChartView, MapOffsetWrapsXAndHoldsY) {
  const OFFSET_CASE cases[] = {
      {{20038000, 0}, 301, 0, {-20038299, 0}},
      {{20038000, 0}, 300, 0, {20038300, 0}},
      {{-20038000, 0}, -301, 0, {20038299, 0}},
      {{-20038000, 0}, -300, 0, {-20038300, 0}},
      {{0, 15433000}, 0, 199, {0, 15433198}},
      {{0, 15433000}, 0, 198, {0, 15433198}},
      {{0, 15433000}, 0, 197, {0, 15433197}},
      {{0, -15433000}, 0, -199, {0, -15433198}},
      {{0, 0}, 0, 0, {0, 0}},
  };
  for (const OFFSET_CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << c.boat.x << "," << c.boat.y << " + " << c.east << "," << c.north);
    gps(c.boat, 0.0f);
    H_DATABASE_bUpdateValueS32(FOURCC("SCON"), c.east, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FOURCC("SCOT"), c.north, P_NORMAL);
    draw();
    const NAV_VIEW_INFO& v = T_CHART_rLastPaneView(CHART_TYPE_MAIN);
    EXPECT_EQ(v.ptOffsetCenterMM.x, c.expected.x);
    EXPECT_EQ(v.ptOffsetCenterMM.y, c.expected.y);
    EXPECT_EQ(text(T_CHART_pLastCornerText(1)), c.east != 0 || c.north != 0 ? "Map Offset Active" : "");
  }
}

struct CENTRE_CASE {
  DATA_BOX_OPTION boxes;
  S32 left, right;
  S32 centreX, borderLeft, borderRight;
};

TEST_F(ChartView, DataBoxesMoveTheCentreOfAPaneThatStartsUnderThem) {
  const CENTRE_CASE cases[] = {
      {DATA_BOXES_ON, 0, 799, 480, 320, 320},       // 160 + (800 - 160) / 2
      {DATA_BOXES_OFF, 0, 799, 400, 400, 400},
      {DATA_BOXES_OVERLAY, 0, 799, 400, 400, 400},
      {DATA_BOXES_ON, 159, 799, 400, 81, 400},      // left edge below 160: 160 + (641 - 160) / 2
      {DATA_BOXES_ON, 160, 799, 480, 160, 320},     // from 160 on: its own middle
      {DATA_BOXES_ON, 400, 799, 600, 40, 200},
  };
  for (const CENTRE_CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << "boxes " << c.boxes << " pane " << c.left << ".." << c.right);
    t_chart::s_eDataBoxOption.store(c.boxes);
    spec_.drawWindow = WINDOW_LOCATION{c.left, kH - 1, c.right, 0};
    draw();
    const NAV_VIEW_INFO& v = T_CHART_rLastPaneView(CHART_TYPE_MAIN);
    EXPECT_EQ(v.CenterOffset.x, c.centreX);
    EXPECT_EQ(v.CenterOffset.y, 240);
    EXPECT_EQ(t_chart::s_nBorderPixelsLeft.load(), c.borderLeft);
    EXPECT_EQ(t_chart::s_nBorderPixelsRight.load(), c.borderRight);
    EXPECT_EQ(t_chart::s_nBorderPixelsBottom.load(), 240);
    EXPECT_EQ(t_chart::s_nBorderPixelsTop.load(), 240);
  }
}

struct STEPS_CASE {
  const char* what;
  bool autoZoom;
  bool autoRange;
  DATA_BOX_OPTION boxes;
  const char* readout;  // the readout slot shown beside the data boxes, or none
  bool vesselOffset;
  float heading;
  S32 scale;   // "SNCS" after the draw
  POINT moved;  // the view centre from the boat, Mercator metres
};

// The scale and the centre a draw takes: the automatic zoom by the speed
// (10 mph: step 13), the automatic range to the waypoint navigated to, 3 km
// east (the pane's width less the data boxes' strip), and the vessel offset
// of a third of the window towards the heading, in metres of the step (4 m
// a pixel at step 14), a readout beside the data boxes taking 158 pixels off
// the width first.
TEST_F(ChartView, AutoZoomAutoRangeAndTheVesselOffsetSetScaleAndCentre) {
  const STEPS_CASE cases[] = {
      {"none", false, false, DATA_BOXES_OFF, nullptr, false, 0.0f, kScale, {0, 0}},
      {"auto zoom", true, false, DATA_BOXES_OFF, nullptr, false, 0.0f, 13, {0, 0}},
      {"auto range", false, true, DATA_BOXES_OFF, nullptr, false, 0.0f, 15, {0, 0}},
      {"auto range beside the data boxes", false, true, DATA_BOXES_ON, nullptr, false, 0.0f, 16, {0, 0}},
      {"offset ahead, north", false, false, DATA_BOXES_OFF, nullptr, true, 0.0f, kScale, {0, 640}},
      {"offset ahead, east", false, false, DATA_BOXES_OFF, nullptr, true, 90.0f, kScale, {1064, 0}},
      {"offset beside the first readout", false, false, DATA_BOXES_ON, "SC50", true, 90.0f, kScale, {856, 0}},
      {"offset beside the fifth readout", false, false, DATA_BOXES_ON, "SC54", true, 90.0f, kScale, {856, 0}},
      {"offset, a readout without the boxes", false, false, DATA_BOXES_OFF, "SC50", true, 90.0f, kScale, {1064, 0}},
      {"offset without the readout", false, false, DATA_BOXES_ON, nullptr, true, 90.0f, kScale, {1064, 0}},
  };
  const U16 slot = 7;
  WAYPOINT& wp = T_NAV_pWaypointTable()[slot];
  const WAYPOINT saved = wp;
  wp.pt = POINT{kBoat.x + 3000, kBoat.y};
  const auto put_u32 = [](const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  };
  const auto put_bool = [](const char (&id)[5], bool v) {
    H_DATABASE_bUpdateEverythingBoolean(FOURCC(id), v ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  };
  const auto put_float = [](const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  };
  for (const STEPS_CASE& c : cases) {
    SCOPED_TRACE(c.what);
    reset_states();
    T_CHART_vResetChartView();
    for (const char* id : {"OMLC", "OMPC", "OMCC", "OSXS", "OSYS"}) {
      H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]));
    }
    H_DATABASE_bUpdateValueS32(FOURCC("SNCS"), kScale, P_NORMAL);
    gps(kBoat, c.heading);
    put_float("ISOG", static_cast<float>(10.0 * 0.44704));
    put_bool("SAZM", c.autoZoom);
    put_bool("IAZR", c.autoZoom);
    t_chart::s_bUpdateAutoZoomScale.store(c.autoZoom ? TRUE : FALSE);
    put_u32("INIP", c.autoRange ? 1 : 0);
    put_u32("IDWP", slot);
    put_bool("SARS", c.autoRange);
    t_chart::s_eDataBoxOption.store(c.boxes);
    for (const char* slot : {"SC50", "SC54"}) {
      const bool shown = c.readout != nullptr && std::strcmp(c.readout, slot) == 0;
      H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(slot[0], slot[1], slot[2], slot[3]), shown ? 1 : 0, P_NORMAL,
                                      D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    }
    put_u32("SVOS", c.vesselOffset ? 1 : 0);
    put_float("SNOS", 1.0f);
    draw();
    S32 scale = 0;
    ASSERT_TRUE(H_DATABASE_bFetchS32(FOURCC("SNCS"), &scale, nullptr, nullptr));
    EXPECT_EQ(scale, c.scale);
    const NAV_VIEW_INFO& v = T_CHART_rLastPaneView(CHART_TYPE_MAIN);
    EXPECT_EQ(v.nChartScale, c.scale);
    EXPECT_NEAR(v.ptCenterMM.x, kBoat.x + c.moved.x, 1);
    EXPECT_NEAR(v.ptCenterMM.y, kBoat.y + c.moved.y, 1);
    float offsetY = -1.0f;
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("OSYS"), &offsetY, nullptr, nullptr));
    EXPECT_NEAR(offsetY, static_cast<float>(c.moved.y), 1.0f);
  }
  t_chart::s_bUpdateAutoZoomScale.store(FALSE);
  wp = saved;
}

struct CONTINUITY_CASE {
  S32 dx, dy;
  float heading;
  bool kept;
};

// At step 20 a pixel is 256 metres: half a pixel 128.
TEST_F(ChartView, ASmallMoveOrTurnKeepsTheSavedPictureAndItsGeometry) {
  const CONTINUITY_CASE cases[] = {
      {0, 0, 0.0f, true},      {127, 0, 0.0f, true},   {128, 0, 0.0f, false}, {-127, 0, 0.0f, true},
      {-128, 0, 0.0f, false},  {0, 127, 0.0f, true},   {0, 128, 0.0f, false}, {0, -128, 0.0f, false},
      {0, 0, 4.0f, true},      {0, 0, 5.0f, false},    {0, 0, 356.0f, true},  {0, 0, 355.0f, false},
      {100, -100, 4.0f, true},
  };
  H_DATABASE_bUpdateValueU32(FOURCC("SCOR"), 1, P_NORMAL);  // heading up: the heading turns the chart
  H_DATABASE_bUpdateValueS32(FOURCC("SNCS"), 20, P_NORMAL);
  for (const CONTINUITY_CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << "moved " << c.dx << "," << c.dy << " heading " << c.heading);
    reset_states();
    T_CHART_vResetChartView();
    cache({{.scale = 20, .pixelsPerMMM = 1 << 12, .metres = 256}});
    gps(kBoat, 0.0f);
    draw();
    ASSERT_EQ(s_stateMain.eSavedBitmapState, SBS_COMPLETE);
    const int placed = g_placements.load();
    gps(POINT{kBoat.x + c.dx, kBoat.y + c.dy}, c.heading);
    draw();
    const NAV_VIEW_INFO& v = T_CHART_rLastPaneView(CHART_TYPE_MAIN);
    if (c.kept) {
      EXPECT_EQ(g_placements.load(), placed) << "the saved picture is restored";
      EXPECT_EQ(v.ptCenterMM.x, kBoat.x);
      EXPECT_EQ(v.ptCenterMM.y, kBoat.y);
    } else {
      EXPECT_EQ(g_placements.load(), placed + 1) << "rendered again";
      EXPECT_EQ(v.ptCenterMM.x, kBoat.x + c.dx);
      EXPECT_EQ(v.ptCenterMM.y, kBoat.y + c.dy);
    }
    EXPECT_EQ(s_stateMain.eSavedBitmapState, SBS_COMPLETE);
  }
}

// With the vessel offset on, the offset is worked out at the view step's
// pixels per metre; an image placed with those pixels per metre is placed
// once, one of other pixels per metre (old eyes, another source) makes the
// offset be worked out again for it and the image placed a second time.
TEST_F(ChartView, TheVesselOffsetPlacesAnImageOfTheStepsOwnScaleOnce) {
  const struct {
    const char* what;
    S32 pixelsPerMMM, metres;
    int placements;
  } cases[] = {
      {"the step's own pixels per metre", 1 << 12, 256, 1},
      {"twice as many pixels per metre", 1 << 13, 128, 2},
  };
  H_DATABASE_bUpdateValueS32(FOURCC("SNCS"), 20, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SVOS"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FOURCC("SNOS"), 0.0f, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FOURCC("ISOG"), 5.0f, P_NORMAL);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_states();
    T_CHART_vResetChartView();
    cache({{.scale = 20, .pixelsPerMMM = c.pixelsPerMMM, .metres = c.metres}});
    gps(kBoat, 0.0f);
    const int placed = g_placements.load();
    draw();
    EXPECT_EQ(g_placements.load() - placed, c.placements);
    // The centre is the boat moved by the offset in metres of the image.
    float fy = 0.0f;
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FOURCC("OSYS"), &fy, nullptr, nullptr));
    EXPECT_NE(fy, 0.0f) << "the offset is on";
    const NAV_VIEW_INFO& v = T_CHART_rLastPaneView(CHART_TYPE_MAIN);
    EXPECT_EQ(v.nPixelsPerMMM, c.pixelsPerMMM);
    const float pixels = fy * static_cast<float>(c.pixelsPerMMM) / static_cast<float>(1 << 20);
    EXPECT_NEAR(static_cast<double>(pixels), 480.0 / 3.0, 1.0) << "a third of the pane's height";
    EXPECT_EQ(v.ptCenterMM.y, static_cast<S32>(static_cast<float>(kBoat.y) + fy));
  }
}

// ---- The pane's picture states ----

enum PRIME { PRIME_IMAGE, PRIME_FAST_MAP };
enum SHOWN { SHOWS_OLD, SHOWS_NEW, SHOWS_BLANK };

struct STATE_CASE {
  const char* what;
  bool vendor;
  PRIME prime;
  RENDERING_STATE from;
  std::vector<IMG> images;
  RENDERING_STATE to;
  SHOWN shown;
  const char* text2;
};

TEST_F(ChartView, StateTableAndAPictureNeverGetsWorse) {
  const IMG covering{.complete = TRUE};
  const IMG coveringIncomplete{.complete = FALSE};
  const IMG notCovering{.dx = 200};
  const STATE_CASE cases[] = {
      // The vendor source: fast maps.
      {"nothing cached: fast map on a blank pane", true, PRIME_IMAGE, SBS_NONE, {}, SBS_FAST_COMPLETE, SHOWS_BLANK, ""},
      {"non-covering after a fast map: fast map over it", true, PRIME_FAST_MAP, SBS_FAST_COMPLETE, {notCovering},
       SBS_PARTIAL_PLUS_FAST_COMPLETE, SHOWS_NEW, ""},
      {"non-covering with nothing saved", true, PRIME_IMAGE, SBS_NONE, {notCovering}, SBS_PARTIAL_PLUS_FAST_COMPLETE,
       SHOWS_NEW, ""},
      {"non-covering over a partial picture", true, PRIME_FAST_MAP, SBS_PARTIAL_PLUS_FAST_COMPLETE, {notCovering},
       SBS_PARTIAL_PLUS_FAST_COMPLETE, SHOWS_NEW, ""},
      {"non-covering does not replace a fast map in progress", true, PRIME_FAST_MAP, SBS_FAST_IN_PROGRESS,
       {notCovering}, SBS_FAST_COMPLETE, SHOWS_OLD, ""},
      {"non-covering does not replace a partial fast map in progress", true, PRIME_FAST_MAP,
       SBS_PARTIAL_PLUS_FAST_IN_PROGRESS, {notCovering}, SBS_PARTIAL_PLUS_FAST_COMPLETE, SHOWS_OLD, ""},
      {"non-covering does not replace a complete picture", true, PRIME_IMAGE, SBS_COMPLETE, {notCovering},
       SBS_COMPLETE, SHOWS_OLD, ""},
      {"nothing cached keeps a complete picture", true, PRIME_IMAGE, SBS_COMPLETE, {}, SBS_COMPLETE, SHOWS_OLD, ""},
      {"covering incomplete does not replace a partial picture", true, PRIME_FAST_MAP,
       SBS_PARTIAL_PLUS_FAST_COMPLETE, {coveringIncomplete}, SBS_PARTIAL_PLUS_FAST_COMPLETE, SHOWS_OLD, ""},
      {"covering incomplete waits for a partial fast map too", true, PRIME_FAST_MAP,
       SBS_PARTIAL_PLUS_FAST_IN_PROGRESS, {coveringIncomplete}, SBS_PARTIAL_PLUS_FAST_COMPLETE, SHOWS_OLD, ""},
      {"covering complete replaces a partial picture", true, PRIME_FAST_MAP, SBS_PARTIAL_PLUS_FAST_COMPLETE,
       {covering}, SBS_COMPLETE, SHOWS_NEW, ""},
      {"covering incomplete replaces a fast map", true, PRIME_FAST_MAP, SBS_FAST_IN_PROGRESS, {coveringIncomplete},
       SBS_COMPLETE, SHOWS_NEW, ""},
      {"covering incomplete replaces a fast map complete", true, PRIME_FAST_MAP, SBS_FAST_COMPLETE,
       {coveringIncomplete}, SBS_COMPLETE, SHOWS_NEW, ""},
      {"covering from nothing", true, PRIME_IMAGE, SBS_NONE, {covering}, SBS_COMPLETE, SHOWS_NEW, ""},
      // The other sources: no fast map.
      {"other source, nothing cached", false, PRIME_IMAGE, SBS_NONE, {}, SBS_NONE, SHOWS_BLANK, ""},
      {"other source, non-covering", false, PRIME_IMAGE, SBS_NONE, {notCovering}, SBS_NONE, SHOWS_NEW, ""},
      {"other source, covering", false, PRIME_IMAGE, SBS_NONE, {coveringIncomplete}, SBS_COMPLETE, SHOWS_NEW, ""},
      {"other source keeps a complete picture", false, PRIME_IMAGE, SBS_COMPLETE, {notCovering}, SBS_COMPLETE,
       SHOWS_OLD, ""},
  };
  for (const STATE_CASE& c : cases) {
    SCOPED_TRACE(c.what);
    reset_states();
    T_CHART_vResetChartView();
    U_CHART_CACHE_vCloseAllChartFiles();
    t_chart::s_nNumCharts = 0;
    charts_.clear();
    card_chart(1);
    drain();
    // The saved picture: a complete old image, or a finished fast map.
    source(c.prime == PRIME_FAST_MAP);
    cache(c.prime == PRIME_IMAGE ? std::vector<IMG>{{.colour = kOld}} : std::vector<IMG>{});
    draw();
    ASSERT_EQ(s_stateMain.eSavedBitmapState, c.prime == PRIME_IMAGE ? SBS_COMPLETE : SBS_FAST_COMPLETE);
    const COLOR old = at(20, 20);
    source(c.vendor);
    cache(c.images);
    s_stateMain.eSavedBitmapState = c.from;
    s_stateMain.bBitmapUpdateAvailable.store(TRUE);
    paint(kPainted);
    draw();
    EXPECT_EQ(s_stateMain.eSavedBitmapState, c.to);
    const COLOR now = at(20, 20);
    switch (c.shown) {
      case SHOWS_OLD: EXPECT_EQ(now, old) << "the saved picture restored"; break;
      case SHOWS_NEW: EXPECT_EQ(now, kNew); break;
      case SHOWS_BLANK: EXPECT_EQ(now, kBlank); break;
    }
    EXPECT_EQ(text(T_CHART_pLastCornerText(2)), c.text2);
  }
}

struct TEXT_CASE {
  const char* what;
  bool vendor;
  bool chartsLoaded;
  bool chartOnCard;
  S32 scale;
  bool renderRunning;
  std::vector<IMG> images;
  RENDERING_STATE to;
  const char* text2;
  const char* text3;
};

TEST_F(ChartView, CornerTextsWhereThePanePutsThem) {
  const TEXT_CASE cases[] = {
      {"no chart fits", true, true, false, kScale, false, {}, SBS_COMPLETE, "No Chart", ""},
      {"a chart fits", true, true, true, kScale, false, {}, SBS_FAST_COMPLETE, "", ""},
      {"charts not loaded", true, false, true, kScale, false, {}, SBS_COMPLETE, "Loading Charts", ""},
      {"scale step 7", true, true, true, 7, false, {}, SBS_COMPLETE, "No Chart", ""},
      {"overzoomed image, vendor source", true, true, true, kScale, false, {{.iScaling = -1}}, SBS_COMPLETE, "",
       "Overzoom"},
      {"overzoomed image, other source", false, true, true, kScale, false, {{.iScaling = -1}}, SBS_COMPLETE, "", ""},
      {"image at its own zoom", true, true, true, kScale, false, {{.iScaling = 0}}, SBS_COMPLETE, "", ""},
      {"other source while the detailed render runs", false, true, true, kScale, true, {}, SBS_NONE,
       "Loading Charts", ""},
      {"other source, no render", false, true, true, kScale, false, {}, SBS_NONE, "", ""},
  };
  for (const TEXT_CASE& c : cases) {
    SCOPED_TRACE(c.what);
    reset_states();
    T_CHART_vResetChartView();
    U_CHART_CACHE_vCloseAllChartFiles();
    t_chart::s_nNumCharts = 0;
    charts_.clear();
    if (c.chartOnCard) card_chart(1);
    source(c.vendor);
    t_chart::s_bChartsAvailable.store(c.chartsLoaded ? TRUE : FALSE);
    s_bDetailedRenderingInProgress.store(c.renderRunning ? TRUE : FALSE);
    H_DATABASE_bUpdateValueS32(FOURCC("SNCS"), c.scale, P_NORMAL);
    std::vector<IMG> images = c.images;
    for (IMG& i : images) i.scale = c.scale;
    cache(images);
    draw();
    EXPECT_EQ(s_stateMain.eSavedBitmapState, c.to);
    EXPECT_EQ(text(T_CHART_pLastCornerText(2)), c.text2);
    EXPECT_EQ(text(T_CHART_pLastCornerText(3)), c.text3);
    EXPECT_EQ(g_overlays.load() > 0, true);
  }
  t_chart::s_bChartsAvailable.store(TRUE);
  s_bDetailedRenderingInProgress.store(FALSE);
}

// ---- The chart task's pause ----

// Every tenth read takes 10 ms of the virtual clock: a fast map of many
// lines runs out of its 100 ms.
void slow_read(UCHAR* buffer, SINT n, CHARTCONTEXT2* ctx) {
  static int reads = 0;
  ::ch2_ReadBlock(buffer, n, ctx);
  if (++reads % 10 == 0) svc_clock::advance_ms(10);
}

TEST_F(ChartView, TheChartTaskIsPausedOnceAndLetContinueOnceAcrossAFastMapOfManySlices) {
  card_chart(2000);
  source(true);
  VENDORKIT_HOOKS slow = choice_test::cache_readers();
  slow.ch2_ReadBlock = slow_read;
  VENDORKIT_vSetHooks(&slow);
  draw();
  EXPECT_EQ(s_stateMain.eSavedBitmapState, SBS_FAST_IN_PROGRESS);
  EXPECT_TRUE(signalled(SEMA_CHART_SLEEP));
  EXPECT_FALSE(signalled(SEMA_CHART_AWAKE));
  EXPECT_TRUE(signalled(SEMA_VIEW_UPDATE)) << "the next redraw continues";
  EXPECT_EQ(wake_ups(), 0);
  int slices = 1;
  while (s_stateMain.eSavedBitmapState == SBS_FAST_IN_PROGRESS && slices < 1000) {
    draw();
    ++slices;
    if (s_stateMain.eSavedBitmapState == SBS_FAST_IN_PROGRESS) {
      EXPECT_FALSE(signalled(SEMA_CHART_SLEEP)) << "asked once, slice " << slices;
      EXPECT_FALSE(signalled(SEMA_CHART_AWAKE)) << "slice " << slices;
    }
  }
  VENDORKIT_vSetHooks(&choice_test::cache_readers());
  EXPECT_GT(slices, 1);
  EXPECT_EQ(s_stateMain.eSavedBitmapState, SBS_FAST_COMPLETE);
  EXPECT_FALSE(signalled(SEMA_CHART_SLEEP));
  EXPECT_TRUE(signalled(SEMA_CHART_AWAKE));
  EXPECT_EQ(wake_ups(), 0) << "no wake-up when the fast map ends on a continued slice";
  // A covering image later: nothing more to signal.
  cache({{}});
  s_stateMain.bBitmapUpdateAvailable.store(TRUE);
  draw();
  EXPECT_EQ(s_stateMain.eSavedBitmapState, SBS_COMPLETE);
  EXPECT_FALSE(signalled(SEMA_CHART_AWAKE)) << "continued once";
}

TEST_F(ChartView, AFastMapDoneAtOnceWakesTheChartTaskAndLetsItContinue) {
  card_chart(1);
  source(true);
  draw();
  EXPECT_EQ(s_stateMain.eSavedBitmapState, SBS_FAST_COMPLETE);
  EXPECT_TRUE(signalled(SEMA_CHART_SLEEP));
  EXPECT_TRUE(signalled(SEMA_CHART_AWAKE));
  EXPECT_EQ(wake_ups(), 1);
  EXPECT_EQ(T_CHART_rLastPaneView(CHART_TYPE_MAIN).nPixelsPerMMM, 1 << 18) << "the map's four metres a pixel";
}

// A card pulled between the chart loading and the fast map: the chart
// choice's reads fail and come back to the view thread's armed buffer, and
// the pane shows the grid with "No Chart".
TEST_F(ChartView, AChartThatCannotBeReadInTheFastMapsChoiceGivesNoChart) {
  card_chart(1);
  source(true);
  U_CHART_CACHE_vCloseAllChartFiles();
  draw();
  EXPECT_EQ(s_stateMain.eSavedBitmapState, SBS_COMPLETE);
  EXPECT_EQ(text(T_CHART_pLastCornerText(2)), "No Chart");
  EXPECT_TRUE(signalled(SEMA_CHART_SLEEP));
  EXPECT_TRUE(signalled(SEMA_CHART_AWAKE)) << "the chart task continues";
}

// ---- Fishing spots and the live depth map on a placed image ----

struct CFS_CALL {
  S32 cx, cy, left, bottom, right, top;
};
std::vector<CFS_CALL> g_cfs;
std::vector<BITMAP*> g_liveMap;
int g_mwlUpdated = 0;
constexpr COLOR kLive = 0xF81F;

TEST_F(ChartView, FishingSpotsWhileTheCursorRestsAndTheLiveMapOverAWorkingCopy) {
  g_cfs.clear();
  g_liveMap.clear();
  g_mwlUpdated = 0;
  hooks_.table.Cfs_bRenderOverlay = [](S32) { return TRUE; };
  hooks_.table.T_Cfs_vRenderCfsOverlay = [](NAV_VIEW_INFO*, BITMAP*, S32 cx, S32 cy, S32 l, S32 b, S32 r, S32 t,
                                            S32* seq) {
    g_cfs.push_back({cx, cy, l, b, r, t});
    *seq = 7;
  };
  hooks_.table.U_MAPGENERATOR_bSetMwlUpdated = [] {
    ++g_mwlUpdated;
    return TRUE;
  };
  // The live map draws its overlay over the whole working copy.
  hooks_.table.T_NAV_vRenderMWL = [](NAV_VIEW_INFO*, BITMAP* b, int, int, int, int, int, int, BOOLEAN) {
    g_liveMap.push_back(b);
    const U32 pair = static_cast<U32>(kLive) | (static_cast<U32>(kLive) << 16);
    std::fill(b->pBuffer, b->pBuffer + CHART_IMAGE_BYTES / 4, pair);
    s_s32hasMapWeaverOnChartImageMain.store(T_CHART_MWL_DRAWN);
  };
  std::vector<CHART_IMAGE*> images = cache({{}});
  NAV_VIEW_INFO v{};
  v.pBitmap = &bitmap_;
  v.ptCenterMM = v.ptOffsetCenterMM = kBoat;
  v.nChartScale = kScale;
  v.CenterOffset = POINT{400, 240};
  v.nWindowWidth = kW;
  v.nWindowHeight = kH;
  t_chart::s_nBorderPixelsLeft = 400;
  t_chart::s_nBorderPixelsRight = 400;
  t_chart::s_nBorderPixelsBottom = 240;
  t_chart::s_nBorderPixelsTop = 240;
  auto place = [&] {
    BOOLEAN covered = FALSE;
    EXPECT_EQ(T_CHART_bRenderingAvailable(&v, 0, 0, nullptr, &covered, nullptr, FALSE, CHART_TYPE_MAIN), TRUE);
    EXPECT_EQ(covered, TRUE);
  };
  // No cursor: it rests. The spots go into the cached image over the
  // image's extents, twice its size around its centre.
  place();
  ASSERT_EQ(g_cfs.size(), 1u);
  EXPECT_EQ(g_cfs[0].cx, kBoat.x);
  EXPECT_EQ(g_cfs[0].cy, kBoat.y);
  EXPECT_EQ(g_cfs[0].left, kBoat.x - 1024);
  EXPECT_EQ(g_cfs[0].right, kBoat.x + 1024);
  EXPECT_EQ(g_cfs[0].bottom, kBoat.y - 768);
  EXPECT_EQ(g_cfs[0].top, kBoat.y + 768);
  EXPECT_EQ(images[0]->s32CfsSequenceNo, 7);
  ASSERT_EQ(g_liveMap.size(), 1u);
  EXPECT_EQ(g_liveMap[0], s_aChartImageMWLMain.pBitmap) << "drawn over the working copy";
  EXPECT_EQ(b_hasMapWeaverOnChartImageMain, TRUE);
  EXPECT_EQ(at(400, 240), kLive) << "the working copy is placed";
  EXPECT_EQ(images[0]->pBitmap->pBuffer[0] & 0xFFFF, kNew) << "the cached image keeps no live map";
  EXPECT_EQ(g_mwlUpdated, 0);

  // The cursor moves: no spots and no new copy; the copy of the same view
  // carrying the live map is placed again.
  v.bCursorActive = TRUE;
  H_DATABASE_bUpdateValueS32(FOURCC("ICLT"), kBoat.y + 50, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FOURCC("ICLN"), kBoat.x + 50, P_NORMAL);
  paint(kPainted);
  place();
  EXPECT_EQ(g_cfs.size(), 1u);
  EXPECT_EQ(g_mwlUpdated, 1) << "the picture is refreshed once the cursor rests";
  EXPECT_EQ(g_liveMap.size(), 1u);
  EXPECT_EQ(at(400, 240), kLive);
  // Still moving 1000 ms after it last moved; resting 1 ms later.
  svc_clock::advance_ms(1000);
  place();
  EXPECT_EQ(g_cfs.size(), 1u);
  EXPECT_EQ(g_mwlUpdated, 2);
  svc_clock::advance_ms(1);
  place();
  EXPECT_EQ(g_cfs.size(), 2u);
  EXPECT_EQ(g_liveMap.size(), 2u);
  // A moving cursor over a copy of another view shows the cached image.
  H_DATABASE_bUpdateValueS32(FOURCC("ICLT"), kBoat.y + 60, P_NORMAL);
  s_aChartImageMWLMain.nChartScale = kScale + 1;
  paint(kPainted);
  place();
  EXPECT_EQ(at(400, 240), kNew);
  EXPECT_EQ(b_hasMapWeaverOnChartImageMain, FALSE);
  EXPECT_EQ(s_aChartImageMWLMain.ptCenterRel.x, 0);
}

// The live map raises its flag whenever its picture changes (new soundings,
// raw points shown, points deleted): the pane then renders instead of
// restoring its saved picture, for ten draws, or five while recording, and
// clears the flag.
TEST_F(ChartView, TheLiveMapsFlagRendersThePaneForTenDrawsOrFiveWhileRecording) {
  struct FLAG_CASE {
    BOOLEAN recording;
    int renders;
  };
  static BOOLEAN s_recording = FALSE;
  hooks_.table.U_LIVEMAPPER_bIsRecordingOn = [] { return s_recording; };
  for (const FLAG_CASE c : {FLAG_CASE{FALSE, T_CHART_MWL_REDRAWS}, FLAG_CASE{TRUE, T_CHART_MWL_REDRAWS_RECORDING}}) {
    SCOPED_TRACE(testing::Message() << "recording " << static_cast<int>(c.recording));
    s_recording = c.recording;
    reset_states();
    T_CHART_vResetChartView();
    cache({{}});
    draw();
    draw();
    ASSERT_EQ(s_stateMain.eSavedBitmapState, SBS_COMPLETE);
    int placed = g_placements.load();
    draw();
    EXPECT_EQ(g_placements.load(), placed) << "without the flag the saved picture is restored";
    H_DATABASE_bUpdateValueBoolean(FOURCC("CALL"), TRUE, P_NORMAL);
    for (int i = 0; i < c.renders; ++i) {
      placed = g_placements.load();
      draw();
      EXPECT_EQ(g_placements.load(), placed + 1) << "draw " << i + 1 << " renders";
    }
    BOOLEAN raised = TRUE;
    ASSERT_EQ(H_DATABASE_bFetchBoolean(FOURCC("CALL"), &raised, nullptr, nullptr), TRUE);
    EXPECT_EQ(raised, FALSE) << "the pane clears the flag";
    placed = g_placements.load();
    draw();
    EXPECT_EQ(g_placements.load(), placed) << "then the saved picture again";
  }
}

// The live map (and the "Delete" item it offers at the cursor) is drawn
// only over a resting cursor. A cursor that stops keeps the view where it
// is, so the saved picture could be restored for ever: the first draw after
// the cursor came to rest renders and draws the live map at the cursor, and
// the draws after it restore that picture again.
TEST_F(ChartView, TheFirstDrawAfterTheCursorCameToRestDrawsTheLiveMap) {
  g_liveMap.clear();
  hooks_.table.T_NAV_vRenderMWL = [](NAV_VIEW_INFO*, BITMAP* b, int, int, int, int, int, int, BOOLEAN) {
    g_liveMap.push_back(b);
    s_s32hasMapWeaverOnChartImageMain.store(T_CHART_MWL_DRAWN);
  };
  cache({{}});
  const POINT cursor{kBoat.x + 30, kBoat.y - 20};
  H_DATABASE_bUpdateValueBoolean(FOURCC("ICAC"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FOURCC("ICLT"), cursor.y, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FOURCC("ICLN"), cursor.x, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FOURCC("ICHH"), 0.0f, P_NORMAL);
  // The cursor's first draw: it has just moved there.
  draw();
  ASSERT_EQ(s_stateMain.eSavedBitmapState, SBS_COMPLETE);
  EXPECT_EQ(T_CHART_rLastPaneView(CHART_TYPE_MAIN).ptCenterMM.x, cursor.x);
  EXPECT_TRUE(g_liveMap.empty()) << "no live map under a moving cursor";
  // Still moving on the rest bound: the saved picture stands.
  svc_clock::advance_ms(T_CHART_CURSOR_REST_MS);
  draw();
  EXPECT_TRUE(g_liveMap.empty());
  // Resting one millisecond later: rendered, the live map drawn over the
  // working copy.
  svc_clock::advance_ms(1);
  draw();
  ASSERT_EQ(g_liveMap.size(), 1u) << "the draw after the cursor came to rest renders";
  EXPECT_EQ(g_liveMap[0], s_aChartImageMWLMain.pBitmap);
  EXPECT_EQ(b_hasMapWeaverOnChartImageMain, TRUE);
  // Then the picture with the live map is kept.
  svc_clock::advance_ms(2000);
  draw();
  draw();
  EXPECT_EQ(g_liveMap.size(), 1u) << "one render at rest, then the saved picture";
  // The cursor moves on: rendered without the live map while it moves, and
  // once more with it after it rested.
  H_DATABASE_bUpdateValueS32(FOURCC("ICLN"), cursor.x + 40, P_NORMAL);
  draw();
  EXPECT_EQ(g_liveMap.size(), 1u);
  svc_clock::advance_ms(T_CHART_CURSOR_REST_MS + 1);
  draw();
  EXPECT_EQ(g_liveMap.size(), 2u);
  H_DATABASE_bUpdateValueBoolean(FOURCC("ICAC"), FALSE, P_NORMAL);
}

// ---- Two chart panes ----

// The two panes of a two-chart view at different scales each keep their
// own last view: the left pane's draw does not break the main pane's
// continuity, and each pane's restored picture keeps its own scale.
TEST_F(ChartView, EachPaneOfATwoChartViewKeepsItsOwnLastView) {
  H_DATABASE_bUpdateValueS32(FOURCC("SNCL"), 16, P_NORMAL);
  spec_.currentLayer = CHART_PLUS_CHART_VIEW_PRIORITY;
  spec_.activeWindow = SPLIT_RIGHT_WINDOW;
  WINDOW_SPECIFICATION left = spec_;
  left.drawWindowType = SPLIT_LEFT_WINDOW;
  left.drawWindow = WINDOW_LOCATION{0, kH - 1, 399, 0};
  WINDOW_SPECIFICATION right = spec_;
  right.drawWindowType = SPLIT_RIGHT_WINDOW;
  right.drawWindow = WINDOW_LOCATION{400, kH - 1, 799, 0};
  std::vector<IMG> images = {{.scale = kScale, .pixelsPerMMM = 1 << 18}, {.scale = 16, .pixelsPerMMM = 1 << 16}};
  {
    std::vector<CHART_IMAGE*> taken = cache(images);
    taken[1]->Chart_Type = CHART_TYPE_LEFT;
  }
  auto both = [&] {
    run_in(VIEWTASK, [&] {
      T_CHART_vDrawChartView(&bitmap_, &left);
      T_CHART_vDrawChartView(&bitmap_, &right);
    });
  };
  both();
  ASSERT_EQ(s_stateMain.eSavedBitmapState, SBS_COMPLETE);
  ASSERT_EQ(s_stateLeft.eSavedBitmapState, SBS_COMPLETE);
  const int placed = g_placements.load();
  both();
  EXPECT_EQ(g_placements.load(), placed) << "both panes restored";
  EXPECT_EQ(s_stateMain.eSavedBitmapState, SBS_COMPLETE);
  EXPECT_EQ(s_stateLeft.eSavedBitmapState, SBS_COMPLETE);
  EXPECT_EQ(T_CHART_rLastPaneView(CHART_TYPE_MAIN).nChartScale, kScale);
  EXPECT_EQ(T_CHART_rLastPaneView(CHART_TYPE_MAIN).nPixelsPerMMM, 1 << 18);
  EXPECT_EQ(T_CHART_rLastPaneView(CHART_TYPE_LEFT).nChartScale, 16);
  EXPECT_EQ(T_CHART_rLastPaneView(CHART_TYPE_LEFT).nPixelsPerMMM, 1 << 16);
}

// ---- The pop-up chart ----

TEST_F(ChartView, PopupOffDrawsNothing) {
  paint(kPainted);
  T_CHART_vEnableChartInPopupWindow(FALSE);
  draw_popup(kBoat);
  EXPECT_EQ(at(400, 240), kPainted);
  EXPECT_EQ(g_selected.load(), 0);
}

TEST_F(ChartView, WhileThePopupShowsTheChartThePanesAreBlankAndSwitchingItOffRendersAfresh) {
  cache({{.colour = kOld}});
  draw();
  ASSERT_EQ(s_stateMain.eSavedBitmapState, SBS_COMPLETE);
  T_CHART_vEnableChartInPopupWindow(TRUE);
  H_DATABASE_bUpdateValueU32(FOURCC("CMNU"), MAIN_GRP_MENU, P_NORMAL);
  paint(kPainted);
  draw();
  EXPECT_EQ(at(20, 20), kBlank) << "the pane only fills itself";
  EXPECT_EQ(t_chart::s_bHasChartInPopupWindow.load(), TRUE);
  T_CHART_vEnableChartInPopupWindow(FALSE);
  EXPECT_EQ(s_stateMain.bInvalidateSavedBitmap.load(), TRUE);
  EXPECT_EQ(s_stateLeft.bInvalidateSavedBitmap.load(), TRUE);
  EXPECT_EQ(s_bInvalidateChartImages.load(), TRUE);
  s_bInvalidateChartImages.store(FALSE);
  const int placed = g_placements.load();
  draw();
  EXPECT_EQ(g_placements.load(), placed + 1) << "rendered afresh, not restored";
  // Another menu than the manager's ends the preview on the next pane draw.
  T_CHART_vEnableChartInPopupWindow(TRUE);
  H_DATABASE_bUpdateValueU32(FOURCC("CMNU"), MAIN_GRP_MENU + 1, P_NORMAL);
  draw();
  EXPECT_EQ(t_chart::s_bHasChartInPopupWindow.load(), FALSE);
}

TEST_F(ChartView, ANarrowerPopupWindowResetsTheState) {
  T_CHART_vEnableChartInPopupWindow(TRUE);
  cache({{}});
  spec_.drawWindow = WINDOW_LOCATION{100, 400, 500, 100};
  draw_popup(kBoat);
  ASSERT_EQ(s_stateMain.eSavedBitmapState, SBS_COMPLETE);
  EXPECT_EQ(g_selected.load(), 1);
  EXPECT_EQ(t_chart::s_ChartInPopupWindowCenterMM.x, kBoat.x);
  const int placed = g_placements.load();
  draw_popup(kBoat);
  EXPECT_EQ(g_placements.load(), placed) << "the same window reuses its picture";
  spec_.drawWindow = WINDOW_LOCATION{100, 400, 499, 100};
  draw_popup(kBoat);
  EXPECT_EQ(T_CHART_rLastPopupView().nWindowWidth, 400);
  EXPECT_EQ(g_placements.load(), placed + 1) << "started again: the image placed afresh";
  draw_popup(kBoat);
  EXPECT_EQ(g_placements.load(), placed + 1) << "then reused at that width";
  T_CHART_vEnableChartInPopupWindow(FALSE);
  s_bInvalidateChartImages.store(FALSE);
}

TEST_F(ChartView, APopupWithoutVendorChartsShowsTheGridAndNoCornerText) {
  constexpr COLOR kGrid = 0xF800;
  constexpr COLOR kTextBox = 0xF81F;
  std::array<COLOR, GR_PALETTE_ENTRIES> palette{};
  palette.fill(kBlank);
  for (U32 i : {T_CHART_GRID_DEGREE_COLOR, T_CHART_GRID_MINUTE_COLOR, T_CHART_GRID_OTHER_COLOR}) palette[i] = kGrid;
  ASSERT_EQ(gr_SetColorPalette(palette.data()), VENDOR_OK);
  gCOLOR_pcolColorTable[T_CHART_TEXT_BOX_COLOR] = kTextBox;
  T_CHART_vEnableChartInPopupWindow(TRUE);
  source(true);
  spec_.drawWindow = WINDOW_LOCATION{100, 400, 500, 100};
  paint(kPainted);
  // Centred on 0 N 0 E: the equator and the prime meridian cross the middle.
  draw_popup(POINT{0, 0});
  EXPECT_EQ(s_stateMain.eSavedBitmapState, SBS_COMPLETE);
  EXPECT_EQ(at(150, 150), kBlank) << "drawn on a blank window";
  EXPECT_EQ(at(20, 20), kPainted) << "nothing outside the window";
  int grid = 0;
  for (S32 x = 100; x <= 500; ++x) grid += at(x, 250) == kGrid ? 1 : 0;
  for (S32 y = 100; y <= 400; ++y) grid += at(300, y) == kGrid ? 1 : 0;
  EXPECT_GT(grid, 100) << "the grid lines through the middle";
  int boxes = 0;
  for (S32 y = 0; y < kH; ++y) {
    for (S32 x = 0; x < kW; ++x) boxes += at(x, y) == kTextBox ? 1 : 0;
  }
  EXPECT_EQ(boxes, 0) << "no corner text over the preview";
  EXPECT_EQ(text(T_CHART_pLastCornerText(2)), "No Chart") << "handed to the decorations, which draw nothing";
  T_CHART_vEnableChartInPopupWindow(FALSE);
  s_bInvalidateChartImages.store(FALSE);
}

}  // namespace
}  // namespace chart_view_test
