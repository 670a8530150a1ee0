// Instrument layers: the stack the common body picks by view, the readout
// column's boxes, separators and right edge, the big-digit rows and their
// tenths, the man-overboard bar in place of the waypoint tab, the cursor
// bar's placement and width, and the chart instrument view's compass strip
// and cross-track boat. Screens are written as PNG into the binary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "assets/images.h"
#include "board/png_write.h"
#include "graphics/g_box.h"
#include "graphics/g_fonts.h"
#include "layers_env.h"
#include "ui/u_dialog.h"
#include "support/test_paths.h"

namespace {

using layers_test::drawn;
using layers_test::kBack;

class Layers : public layers_test::LayersTest {
 protected:
  WINDOW_SPECIFICATION window(S32 v) {
    WINDOW_SPECIFICATION ws{};
    ws.currentLayer = static_cast<LAYER_ID>(v);
    ws.u32User = 0xFF;  // opaque bars
    return ws;
  }
  static void save(const Canvas& c, const char* name) {
    const std::string path = std::string(TORVEX_BINARY_DIR) + "/" + name;
    std::vector<COLOR> pixels;
    for (int y = c.bmp.pixels_high - 1; y >= 0; --y)
      for (int x = 0; x < c.bmp.pixels_wide; ++x) pixels.push_back(c.at(x, y));
    ASSERT_TRUE(
        PNG_bWriteRgb565(path.c_str(), pixels.data(), c.bmp.pixels_wide, c.bmp.pixels_high, c.bmp.pixels_wide * 2));
    if (const char* keep = std::getenv("TORVEX_UI_PNG_DIR"); keep != nullptr) {
      const std::string kept = std::string(keep) + "/" + name;
      PNG_bWriteRgb565(kept.c_str(), pixels.data(), c.bmp.pixels_wide, c.bmp.pixels_high, c.bmp.pixels_wide * 2);
    }
  }
  // The dark grey of the semi-transparent bars over the background.
  static COLOR semi() {
    Canvas ref(2, 2, kBack);
    POINT at{0, 0};
    G_BOX_vDrawFilledAlpha(&ref.bmp, gCOLOR_pcolColorTable[238], &at, 1, 1, 0xFF);
    return ref.at(0, 0);
  }
  // The y of the lines drawn in the value size of the stacks (not units).
  static std::vector<S32> line_ys() {
    std::vector<S32> out;
    for (const layers_test::Drawn& d : drawn()) {
      if (d.size != 21) out.push_back(d.y);
    }
    return out;
  }
};

TEST_F(Layers, OverlayModePicksTheStackByTheViewsFlag) {
  descriptors();
  live("IDEP", 12.0, D_DEPTH, U_METRES);
  live("ISPD", 4.0, D_SPEED, U_KNOTS);
  put_u32("SFMT", NO_TENTHS);
  mode(DATA_BOXES_OVERLAY);
  struct Case {
    S32 view;
    bool ice;
    std::vector<S32> ys;  // sonar stack 12, 63; chart stack 13, 65; ice stack 13 (no speed line)
  };
  const Case cases[] = {
      {40, false, {13, 65}},                   // a chart view: the chart stack
      {51, false, {13, 65}},                   // split view of chart and sonar without a sonar picture flag
      {52, false, {12, 63}},                   // split view flagged as a sonar picture
      {21, false, {12, 63}}, {26, false, {}},  // no sonar picture, not a chart view: no stack
      {40, true, {13}},                        // ice mode in a chart view: the ice stack
      {21, true, {13}},
  };
  for (const Case& k : cases) {
    view(k.view);
    put_u32("SICE", k.ice ? 1 : 0);
    drawn().clear();
    Canvas c(800, 480, kBack);
    WINDOW_SPECIFICATION ws = window(k.view);
    T_INFO_vDrawInfoLayer_Instrumentation_Common(&c.bmp, &ws, fcidSelectionSonar, 5);
    EXPECT_EQ(line_ys(), k.ys) << k.view << " ice " << k.ice;
  }
  // Ice screen 1 leaves the flasher-like views bare.
  view(69);
  put_u32("SICE", 1);
  put_u32("SICS", 1);
  drawn().clear();
  Canvas c(800, 480, kBack);
  WINDOW_SPECIFICATION ws = window(69);
  T_INFO_vDrawInfoLayer_Instrumentation_Common(&c.bmp, &ws, fcidSelectionSonar, 5);
  EXPECT_TRUE(drawn().empty());
}

TEST_F(Layers, ColumnSlotsSeparatorsAndRightEdge) {
  descriptors();
  live("IDEP", 12.3, D_DEPTH, U_METRES);
  live("ITMP", 20.5, D_TEMPERATURE, U_CELSIUS);
  mode(DATA_BOXES_ON);
  view(SONAR_VIEW_PRIORITY);
  WINDOW_SPECIFICATION ws = window(SONAR_VIEW_PRIORITY);
  {
    // Every slot "Off": no box, no line; the X origin is 0.
    Canvas c(800, 480, kBack);
    T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&c.bmp, &ws);
    EXPECT_TRUE(c.painted(kBack).empty());
    EXPECT_EQ(T_INFO_u32XOrigin(), 0u);
  }
  {
    // The top slot drawn above an empty one: the box at (0, 385), the
    // boundary's double line in entry 239 from x 0 to 157, the right edge
    // along the upper band.
    put_u32("SIS1", FOURCC("BDEP"), D_FCID);
    Canvas c(800, 480, kBack);
    T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&c.bmp, &ws);
    save(c, "info_layers_column.png");
    EXPECT_EQ(c.at(2, 386), semi());
    EXPECT_EQ(c.at(150, 387), semi());
    EXPECT_EQ(c.at(158, 386), entry(239));
    for (int y : {383, 384}) EXPECT_EQ(count(c, 0, y, 157, y, entry(239)), 158) << y;
    EXPECT_EQ(c.at(158, 383), kBack);
    EXPECT_EQ(count(c, 158, 385, 159, 479, entry(239)), 2 * 95);
    EXPECT_EQ(count(c, 0, 0, 799, 282, entry(239)), 0);  // nothing below the next band
    EXPECT_EQ(T_INFO_u32XOrigin(), 160u);
  }
  {
    // Both neighbours drawn: the short line in entry 236 from x 4 to 155.
    put_u32("SIS2", FOURCC("BTMP"), D_FCID);
    Canvas c(800, 480, kBack);
    T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&c.bmp, &ws);
    for (int y : {383, 384}) {
      EXPECT_EQ(count(c, 4, y, 155, y, entry(236)), 152) << y;
      EXPECT_NE(c.at(3, y), entry(236)) << y;
      EXPECT_NE(c.at(156, y), entry(236)) << y;
    }
    // Below the second slot: the long line.
    EXPECT_EQ(count(c, 0, 287, 157, 288, entry(239)), 2 * 158);
  }
  {
    // The fifth slot alone: its top boundary and the edge from y 0 to 96.
    put_u32("SIS1", 0, D_FCID);
    put_u32("SIS2", 0, D_FCID);
    put_u32("SIS5", FOURCC("BDEP"), D_FCID);
    Canvas c(800, 480, kBack);
    T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&c.bmp, &ws);
    EXPECT_EQ(count(c, 0, 95, 157, 96, entry(239)), 2 * 158);
    EXPECT_EQ(count(c, 158, 0, 159, 96, entry(239)), 2 * 97);
    EXPECT_EQ(count(c, 158, 97, 159, 479, entry(239)), 0);
  }
}

TEST_F(Layers, BigDigitRowsAndTheirTenths) {
  mode(DATA_BOXES_OVERLAY);
  view(VEXA_DIGIT_VIEW_PRIORITY);
  put_u32("SUSP", U_KNOTS);
  static int s_timeRows = 0;
  unit.table.IBRF_vRenderTimeOnlyVexaInfoBox = [](BITMAP*, POINT* corner, U32, S32 w, S32 h) {
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 160);
    EXPECT_EQ(corner->x, 0);
    ++s_timeRows;
  };
  unit.install();
  struct Case {
    U32 format;
    double speed;
    std::vector<std::string> value;  // the speed row's value texts
  };
  const Case cases[] = {
      {SMALL_TENTHS, 123.4, {"123@100", ".4@62"}}, {SMALL_TENTHS, 1234.5, {"1234@100"}},
      {LARGE_TENTHS, 99.4, {"99@100", ".4@100"}},  {LARGE_TENTHS, 123.4, {"123@100", ".4@62"}},
      {SMALL_TENTHS, 99.4, {"99@100", ".4@62"}},   {NO_TENTHS, 12.0, {"12@100"}},
  };
  for (const Case& k : cases) {
    put_u32("SFMT", k.format);
    live("ISPD", k.speed, D_SPEED, U_KNOTS);
    drawn().clear();
    s_timeRows = 0;
    Canvas c(800, 480, kBack);
    WINDOW_SPECIFICATION ws = window(VEXA_DIGIT_VIEW_PRIORITY);
    T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&c.bmp, &ws);
    std::vector<std::string> values;
    const layers_test::Drawn* last = nullptr;
    for (const layers_test::Drawn& d : drawn()) {
      if (d.y == 6 && (d.size == 100 || d.size == 62)) {
        values.push_back(d.text + "@" + std::to_string(d.size));
        last = &d;
      }
    }
    EXPECT_EQ(values, k.value) << k.speed;
    // The value ends 5 pixels left of the X origin, tenths included.
    ASSERT_NE(last, nullptr);
    EXPECT_LE(last->x, 300 - 5);
    // Temperature and depth are missing: two time rows.
    EXPECT_EQ(s_timeRows, 2) << k.speed;
    EXPECT_EQ(c.at(1, 125), entry(238));  // the panel, whatever lies under it
  }
  // Ice mode: battery (never tenths), time (always the renderer), depth.
  put_u32("SICE", 1);
  put_u32("SFMT", LARGE_TENTHS);
  put_u32("IBAT", 87, D_PERCENT);
  live("IDEP", 3.4, D_DEPTH, U_METRES);
  drawn().clear();
  s_timeRows = 0;
  Canvas c(800, 480, kBack);
  WINDOW_SPECIFICATION ws = window(VEXA_DIGIT_VIEW_PRIORITY);
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&c.bmp, &ws);
  EXPECT_EQ(s_timeRows, 1);
  std::vector<std::string> bottom;
  for (const layers_test::Drawn& d : drawn()) {
    if (d.y == 6) bottom.push_back(d.text + "@" + std::to_string(d.size));
  }
  EXPECT_EQ(bottom, (std::vector<std::string>{"87@100"}));
  EXPECT_NE(layers_test::LayersTest::find(".4"), nullptr);  // the depth row has its tenths
}

// The big-digit panel is the readouts' own: whatever the sonar picture
// under it, the panel's pixels are the same, drawn with the user word the
// view's overlay is registered with; right of it the picture stays.
TEST_F(Layers, BigDigitPanelHidesThePictureUnderIt) {
  mode(DATA_BOXES_OVERLAY);
  put_u32("SUSP", U_KNOTS);
  live("ISPD", 12.3, D_SPEED, U_KNOTS);
  live("IDEP", 8.4, D_DEPTH, U_METRES);
  for (S32 v : {VEXA_DIGIT_VIEW_PRIORITY, VEXA_DIGIT_ICE_VIEW_PRIORITY}) {
    view(v);
    WINDOW_SPECIFICATION ws = window(v);
    ws.u32User = 0x333333;  // the overlay's registration
    Canvas red(800, 480, 0xF800);
    Canvas green(800, 480, 0x07E0);
    T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&red.bmp, &ws);
    T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&green.bmp, &ws);
    if (v == VEXA_DIGIT_VIEW_PRIORITY) save(red, "info_layers_big_digits.png");
    int differing = 0;
    for (S32 y = 0; y < 480; ++y)
      for (S32 x = 0; x < 300; ++x) differing += red.at(x, y) != green.at(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "picture pixels left in the panel of view " << v;
    EXPECT_EQ(red.at(299, 100), entry(239)) << "the panel's right edge";
    EXPECT_EQ(red.at(300, 100), 0xF800) << "the picture right of the panel";
    EXPECT_EQ(green.at(799, 479), 0x07E0);
  }
}

// Along the bottom edge the man-overboard bar comes first; the overlay
// stack and the notification banner stack above it, never under it.
TEST_F(Layers, ManOverboardBarStacksUnderTheReadoutsAndTheBanner) {
  descriptors();
  mode(DATA_BOXES_OVERLAY);
  put_u32("IDTM", 1700000000, D_DATETIME);
  live("ISPD", 4.0, D_SPEED, U_KNOTS);
  put_u32("IDWP", 3, D_WAYPOINT);
  static bool s_mob = false;
  unit.table.T_NAV_bIsMOBInProgress = [] { return s_mob ? TRUE : FALSE; };
  unit.install();
  ui.table.T_INFO_u32XOrigin = T_INFO_u32XOrigin;
  ui.table.T_INFO_u32NavigationBarHeight = T_INFO_u32NavigationBarHeight;
  ui.install();
  struct Case {
    S32 view;
    bool navigating;
    bool mob;
    S32 barRows;  // the bar's rows from y 0
  };
  const Case cases[] = {
      {SONAR_VIEW_PRIORITY, true, true, 48}, {CHART_VIEW_PRIORITY, true, true, 48},
      {SONAR_VIEW_PRIORITY, true, false, 0}, {SONAR_VIEW_PRIORITY, false, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.view);
    SCOPED_TRACE(k.mob);
    view(k.view);
    put_u32("INIP", k.navigating ? 1 : 0);
    s_mob = k.mob;
    EXPECT_EQ(T_INFO_u32NavigationBarHeight(), static_cast<U32>(k.barRows));
    drawn().clear();
    Canvas c(800, 480, kBack);
    WINDOW_SPECIFICATION ws = window(k.view);
    if (k.view == SONAR_VIEW_PRIORITY) {
      T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&c.bmp, &ws);
    } else {
      T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(&c.bmp, &ws);
    }
    if (k.barRows != 0) {
      EXPECT_EQ(c.at(400, k.barRows - 1), entry(239)) << "the bar's top edge";
      EXPECT_EQ(c.at(380, k.barRows), kBack) << "nothing of the bar above it";
    }
    // Every line of the stack (x 10) has its lowest ink (the text drawn in
    // its face on a clear page, and its one-pixel outline) above the bar.
    int stackLines = 0;
    for (const layers_test::Drawn& d : drawn()) {
      if (d.x != 10) continue;
      ++stackLines;
      Canvas ink(800, 480, 0);
      POINT at{d.x, d.y};
      G_STRING_vPut(&ink.bmp, 0xFFFF, &at, T_INFO_pFont(d.size), reinterpret_cast<const BYTE*>(d.text.c_str()));
      S32 lowest = 480;
      for (const auto& [x, y] : ink.painted(0)) lowest = std::min<S32>(lowest, y);
      ASSERT_LT(lowest, 480) << d.text;
      EXPECT_GE(lowest - 1, k.barRows) << d.text << "@" << d.size << " at y " << d.y;
    }
    EXPECT_GT(stackLines, 0);
    // The notification banner drawn afterwards sits on the bar, not over it.
    U_DIALOG_vDrawDialogGenericNotification(&c.bmp, "Simulation");
    const BANNER_GEOMETRY* b = U_DIALOG_pLastBanner();
    EXPECT_EQ(b->ptCorner.y, k.barRows);
    if (k.barRows != 0) {
      EXPECT_EQ(c.at(400, k.barRows - 1), entry(239)) << "the banner leaves the bar's edge";
      EXPECT_EQ(c.at(46, 20), entry(36)) << "and its separators";
    }
    if (k.view == SONAR_VIEW_PRIORITY && k.mob && k.navigating) save(c, "info_layers_mob_banner.png");
  }
}

TEST_F(Layers, ManOverboardBarReplacesTheWaypointTab) {
  mode(DATA_BOXES_ON);
  view(CHART_VIEW_PRIORITY);
  put_u32("INIP", 1);
  put_u32("IDWP", 3, D_WAYPOINT);
  static bool s_mob;
  s_mob = false;  // again on a repeated run
  unit.table.T_NAV_bIsMOBInProgress = [] { return s_mob ? TRUE : FALSE; };
  unit.table.T_NAV_vCopyWaypointName = [](U32, char* name, U32 n) { std::snprintf(name, n, "DOCK"); };
  unit.install();
  WINDOW_SPECIFICATION ws = window(CHART_VIEW_PRIORITY);
  {
    Canvas c(800, 480, kBack);
    T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(&c.bmp, &ws);
    ASSERT_NE(find("DOCK"), nullptr);
    EXPECT_EQ(find("MOB at:"), nullptr);
    EXPECT_EQ(c.at(0, 0), entry(32));  // the tab's outline at (0, 0)
  }
  s_mob = true;
  drawn().clear();
  Canvas c(800, 480, kBack);
  T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(&c.bmp, &ws);
  save(c, "info_layers_mob.png");
  EXPECT_EQ(find("DOCK"), nullptr);
  const layers_test::Drawn* at = find("MOB at:");
  const layers_test::Drawn* elapsed = find("Elapsed Time:");
  ASSERT_NE(at, nullptr);
  ASSERT_NE(elapsed, nullptr);
  EXPECT_EQ(at->x, 50);
  EXPECT_EQ(at->y, 28);
  EXPECT_EQ(elapsed->x, 360);
  EXPECT_EQ(at->size, 14u);
  EXPECT_EQ(c.at(0, 10), entry(239));    // the edge at x0
  EXPECT_EQ(c.at(400, 47), entry(239));  // and along y 47
  EXPECT_EQ(c.at(46, 20), entry(36));    // the separators
  EXPECT_EQ(c.at(356, 20), entry(36));
  EXPECT_EQ(c.at(380, 46), entry(238));
  EXPECT_EQ(c.at(700, 48), kBack);
}

TEST_F(Layers, CursorBarEndsAtTheRightEdgeWhateverItsStart) {
  for (const S32 icon : {31, 30, 29, 28, 1}) {
    for (const S32 x : {-2, 0, 1, 2, 3, 100, 159, 160, 161}) {
      const T_INFO_CURSOR_BAR sonar = T_INFO_sCursorBarGeometry(x, icon, FALSE);
      EXPECT_EQ(sonar.nX, x + 1);
      EXPECT_EQ(sonar.nX + sonar.nWidth, 801) << x << " " << icon;
      EXPECT_EQ(sonar.nColumnWidth, (781 - x - icon) / 4);
      const T_INFO_CURSOR_BAR chart = T_INFO_sCursorBarGeometry(x, icon, TRUE);
      EXPECT_EQ(chart.nX + chart.nWidth, 801) << x << " " << icon;
      EXPECT_EQ(chart.nColumnWidth, (783 - x - icon) / 3);
    }
  }
}

TEST_F(Layers, CursorBarPlacementAndTheCursorActiveFlag) {
  static bool s_sonar = true;
  static bool s_instrument = false;
  unit.table.T_N_HISTORY_bIsMyCursorView = [](LAYER_ID) { return s_sonar ? TRUE : FALSE; };
  unit.table.T_NAV_bIsMyChartCursorView = [](LAYER_ID) { return s_sonar ? FALSE : TRUE; };
  unit.install();
  ui.table.T_NAV_bIsMyInstrumentView = [](LAYER_ID) { return s_instrument ? TRUE : FALSE; };
  ui.install();
  view(SONAR_VIEW_PRIORITY);
  put_s32("ICPX", 400, D_UNKNOWN);
  put_s32("ICPY", 200, D_UNKNOWN);
  put_u32("ICLV", 1);
  WINDOW_SPECIFICATION ws = window(SONAR_VIEW_PRIORITY);
  // No bar and no cursor while the cursor is not active.
  put_u32("ICAC", 0);
  {
    Canvas c(800, 480, kBack);
    T_INFO_vDrawInfoLayer_Instrumentation_Bare(&c.bmp, &ws);
    EXPECT_TRUE(c.painted(kBack).empty());
  }
  put_u32("ICAC", 1);
  struct Case {
    DATA_BOX_OPTION mode;
    bool sonar;
    bool instrument;
    U32 hach;
    S32 lineX;  // the leading line
    S32 y;      // its bottom row
  };
  const Case cases[] = {
      {DATA_BOXES_ON, true, false, 0, 159, 423},  {DATA_BOXES_OVERLAY, true, false, 0, 0, 423},
      {DATA_BOXES_ON, true, false, 40, 159, 383}, {DATA_BOXES_OFF, true, true, 0, 0, 337},
      {DATA_BOXES_ON, false, false, 0, 159, 423}, {DATA_BOXES_OVERLAY, false, true, 10, 0, 327},
  };
  for (const Case& k : cases) {
    mode(k.mode);
    s_sonar = k.sonar;
    s_instrument = k.instrument;
    put_u32("HACH", k.hach);
    Canvas c(800, 480, kBack);
    T_INFO_vDrawInfoLayer_Instrumentation_Bare(&c.bmp, &ws);
    if (k.sonar) save(c, "info_layers_cursor_bar.png");
    EXPECT_EQ(c.at(k.lineX, k.y + 10), entry(239)) << k.lineX << " " << k.y;
    if (k.lineX > 0) {
      EXPECT_EQ(c.at(k.lineX - 1, k.y + 10), kBack);
    }
    EXPECT_EQ(c.at(k.lineX, k.y - 2), kBack);
    // The bar runs from right of the line to the screen's last column.
    EXPECT_EQ(c.at(k.lineX + 2, k.y + 1), entry(238)) << k.lineX;
    EXPECT_EQ(c.at(799, k.y + 1), entry(238)) << k.lineX;
    // The labels of the columns.
    EXPECT_NE(find("Bearing"), nullptr);
    EXPECT_NE(find("Distance"), nullptr);
    drawn().clear();
  }
}

TEST_F(Layers, CompassSpanByTheDisplayWidth) {
  struct Case {
    S32 width, span;
  };
  const Case cases[] = {{400, 100}, {300, 100}, {319, 34}, {350, 70}, {37, 37}, {35, 35}, {34, 34}, {0, 34}};
  for (const Case& k : cases) EXPECT_EQ(T_INFO_nCompassSpan(k.width), k.span) << k.width;
}

TEST_F(Layers, CompassStripAroundTheHeading) {
  mode(DATA_BOXES_OFF);
  view(CHART_VIEW_PRIORITY);
  live("IHDG", 2.0, D_HEADING, U_DEG_TRUE);
  WINDOW_SPECIFICATION ws = window(CHART_VIEW_PRIORITY);
  Canvas c(800, 480, kBack);
  T_INFO_vDrawInfoLayer_Instrumentation_ChartInstrumentView(&c.bmp, &ws);
  save(c, "info_layers_compass.png");
  EXPECT_EQ(T_INFO_nCompassSpanInForce(), 100);
  // The degrees of the multiples of 30 from 262 to 102, in order; "N" at the
  // centre, 2 degrees (8 pixels) left of it.
  std::vector<std::string> degrees;
  for (const layers_test::Drawn& d : drawn()) {
    if (d.y == 453) degrees.push_back(d.text);
  }
  EXPECT_EQ(degrees, (std::vector<std::string>{"270", "300", "330", "000", "030", "060", "090"}));
  const layers_test::Drawn* n = find("N");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->y, 428);
  const S32 nWidth = static_cast<S32>(G_STRING_u32GetWidth(T_INFO_pFont(17), reinterpret_cast<const BYTE*>("N")));
  EXPECT_EQ(n->x, 400 - 8 - nWidth / 2);
  // 4 pixels a degree: the tick of 0 at x 392, of 90 at 752 (6 wide, white).
  EXPECT_EQ(c.at(392, 405), entry(35));
  EXPECT_EQ(c.at(752, 405), entry(35));
  EXPECT_EQ(c.at(400, 405), entry(132));  // the red centre mark
  // The tick of 265, leftmost: 12 + 4 * 0; nothing is written left of it.
  EXPECT_EQ(c.at(12, 405), entry(35));
  // With the readout column: span 34, 9 pixels a degree.
  mode(DATA_BOXES_ON);
  put_u32("SIS1", FOURCC("BDEP"), D_FCID);
  put_u32("BDEP", FOURCC("IDEP"), D_FCID);
  live("IDEP", 5.0, D_DEPTH, U_METRES);
  drawn().clear();
  Canvas c2(800, 480, kBack);
  T_INFO_vDrawInfoLayer_Instrumentation_ChartInstrumentView(&c2.bmp, &ws);
  EXPECT_EQ(T_INFO_u32XOrigin(), 160u);
  EXPECT_EQ(T_INFO_nCompassSpanInForce(), 34);
  n = find("N");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->x, 159 + 321 - 18 - nWidth / 2);
  for (const layers_test::Drawn& d : drawn()) EXPECT_GE(d.x, 159) << d.text;
}

TEST_F(Layers, CrossTrackBoatAppliesTheLimitsFirst) {
  struct Case {
    double xte, off;
    S32 strip;
    S32 centre;  // expected icon centre relative to the strip
    bool red;
  };
  const Case cases[] = {
      {0.0, 0.1, 800, 400, false},   {0.1, 0.1, 800, 725, false},   {-0.1, 0.1, 800, 75, false},
      {0.1001, 0.1, 800, 762, true}, {-0.1001, 0.1, 800, 37, true}, {0.05, 0.1, 800, 563, false},
      {0.1, 0.1, 642, 567, false},   {0.2, 0.1, 642, 604, true},    {0.0, 0.0, 800, 400, false},
      {0.001, 0.0, 800, 762, true},  {-0.001, 0.0, 642, 37, true},
  };
  for (const Case& k : cases) {
    const T_INFO_XTE_BOAT b = T_INFO_sXteBoat(k.xte, k.off, k.strip, 30);
    EXPECT_EQ(b.nX + 15, k.centre) << k.xte << " " << k.off << " " << k.strip;
    EXPECT_EQ(b.bRed != FALSE, k.red) << k.xte << " " << k.off;
  }
  // Drawn with an off-course distance of 0: the bar stays whole and the red
  // boat is inside it.
  mode(DATA_BOXES_OFF);
  view(CHART_VIEW_PRIORITY);
  put_u32("INIP", 1);
  put_float("IXTE", 0.5f, D_DISTANCE);
  put_float("SNAO", 0.0f, D_DISTANCE);
  WINDOW_SPECIFICATION ws = window(CHART_VIEW_PRIORITY);
  Canvas c(800, 480, kBack);
  T_INFO_vDrawInfoLayer_Instrumentation_ChartInstrumentView(&c.bmp, &ws);
  save(c, "info_layers_xte.png");
  EXPECT_GT(count(c, 762 - 15, 10, 762 + 14, 70, 0xE104), 0);  // the red boat's fill
  EXPECT_EQ(c.at(5, 40), entry(238));
}

}  // namespace

namespace {

using layers_test::drawn;
using layers_test::kBack;

class LayersMore : public layers_test::LayersTest {};

TEST_F(LayersMore, SideImagingWithoutReadoutColumnDrawsTheStackAndStops) {
  descriptors();
  live("IDEP", 12.0, D_DEPTH, U_METRES);
  put_u32("SFMT", NO_TENTHS);
  put_u32("SIS1", FOURCC("BDEP"), D_FCID);
  mode(DATA_BOXES_ON);
  view(SONAR_SIDEVIEW);
  WINDOW_SPECIFICATION ws{};
  ws.currentLayer = SONAR_SIDEVIEW;
  ws.u32User = 0xFF;
  // "SIRO" FALSE: the sonar stack at (10, 12), no column.
  put_u32("SIRO", FALSE);
  Canvas c(800, 480, kBack);
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&c.bmp, &ws);
  ASSERT_FALSE(drawn().empty());
  EXPECT_EQ(drawn()[0].x, 10);
  EXPECT_EQ(drawn()[0].y, 12);
  EXPECT_NE(c.at(2, 386), gCOLOR_pcolColorTable[238]);
  // "SIRO" TRUE: the column, filled first in entry 238 down to the bottom.
  put_u32("SIRO", TRUE);
  drawn().clear();
  Canvas c2(800, 480, kBack);
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&c2.bmp, &ws);
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(c2.at(10, 10), gCOLOR_pcolColorTable[238]);
  EXPECT_EQ(c2.at(160, 10), kBack);
}

TEST_F(LayersMore, DebugBoxesFromTheTopAndTheNmea2000ViewDrawsNothing) {
  for (int i = 1; i <= 6; ++i) put_u32(("DDB" + std::to_string(i)).c_str(), static_cast<U32>(i), D_UNKNOWN);
  gCOLOR_pcolColorTable[128] = 0xFFFF;
  Canvas c(800, 480, kBack);
  T_INFO_vDrawInfoLayer_Debug(&c.bmp, JUSTIFY_LEFT, LANGUAGE_ENGLISH);
  // Six white boxes 24 high from the top down to y 480 - 144.
  EXPECT_EQ(c.at(1, 478), 0xFFFF);
  EXPECT_EQ(c.at(1, 480 - 144 + 1), 0xFFFF);
  EXPECT_EQ(c.at(1, 480 - 144 - 3), kBack);
  Canvas n(800, 480, kBack);
  T_INFO_vDrawInfoLayer_Instrumentation_NMEA2000_VIEW(&n.bmp);
  EXPECT_TRUE(n.painted(kBack).empty());
}

TEST_F(LayersMore, WideLanguageTextsInTheStacksAndTheCursorBar) {
  set_language(LANGUAGE_ENGLISH_UNICODE);
  descriptors();
  live("IDEP", 12.3, D_DEPTH, U_METRES);
  mode(DATA_BOXES_OVERLAY);
  Canvas c(800, 480, kBack);
  T_INFO_vDrawSonarDataBoxOverlay(&c.bmp, SONAR_VIEW_PRIORITY);
  EXPECT_EQ(texts(), (std::vector<std::string>{"12@62", ".3@32", "m@21"}));
  unit.table.T_N_HISTORY_bIsMyCursorView = [](LAYER_ID) { return static_cast<BOOLEAN>(TRUE); };
  unit.install();
  put_u32("ICAC", 1);
  drawn().clear();
  T_INFO_vDrawInfoLayer_Instrumentation_Bare(&c.bmp, nullptr);
  EXPECT_NE(find("Cursor"), nullptr);
  EXPECT_NE(find("Depth"), nullptr);
  EXPECT_EQ(find("Bearing"), nullptr);  // no bearing without "ICLV"
}

}  // namespace

namespace {

// The pictures the layers draw: their sizes, and the moon's lit part growing
// from the new moon to the full moon and shrinking back, waxing on the right.
TEST(LayerPictures, SizesAndTheMoonsLitPart) {
  struct Size {
    const ICON* icon;
    S32 w, h;
  };
  const Size sizes[] = {{&Cursor_icon, 31, 31},
                        {&WhiteCursor_icon, 31, 31},
                        {&Bearing_needle_icon, 20, 26},
                        {&XTE_boat_icon, 30, 60},
                        {&XTE_boat_inverted_icon, 30, 60},
                        {&XTE_boat_red_icon, 30, 60},
                        {&QV_Sunrise_Sunset_Icon_Druve_9, 40, 32}};
  for (const Size& s : sizes) {
    EXPECT_EQ(s.icon->nWidth, s.w);
    EXPECT_EQ(s.icon->nHeight, s.h);
  }
  const ICON* moons[9] = {&Moon_Phase_0_icon, &Moon_Phase_1_icon, &Moon_Phase_2_icon,
                          &Moon_Phase_3_icon, &Moon_Phase_4_icon, &Moon_Phase_5_icon,
                          &Moon_Phase_6_icon, &Moon_Phase_7_icon, &Moon_Phase_8_icon};
  // Lit pixels (bright yellow-white) on the left and right halves.
  const auto lit = [](const ICON* icon, bool right) {
    Canvas c(32, 32, 0);
    POINT at{0, 0};
    G_ICON_vPut(&c.bmp, icon, &at);
    int n = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = right ? 16 : 0; x < (right ? 32 : 16); ++x) n += (c.at(x, y) >> 11) >= 28 ? 1 : 0;
    return n;
  };
  int total[9] = {};
  for (int i = 0; i < 9; ++i) total[i] = lit(moons[i], false) + lit(moons[i], true);
  EXPECT_LT(total[0], 10);
  EXPECT_LT(total[8], 10);
  for (int i = 1; i <= 4; ++i) EXPECT_GT(total[i], total[i - 1]) << i;
  for (int i = 5; i <= 8; ++i) EXPECT_LT(total[i], total[i - 1]) << i;
  EXPECT_GT(lit(moons[2], true), 5 * lit(moons[2], false) + 10);  // first quarter: the right half
  EXPECT_GT(lit(moons[6], false), 5 * lit(moons[6], true) + 10);  // last quarter: the left half
}

}  // namespace
