// The tide and current graphs of the information window, read back from the
// pixels of the 460 x 180 graph bitmap: scales, zero and middle lines,
// labels, curves, the slack hold, magnetic directions, the marker, the two
// producers' sample counts and failures (a chart-file read that fails inside
// the kit's series among them), the redraw, and the local day, midnight and
// marker against Python's datetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assets/images.h"
#include "chart/t_nav_info.h"
#include "chart/t_nav_info_state.h"
#include "chart/t_nav_info_vendor.h"
#include "chart_env.h"
#include "choice_env.h"
#include "nav_info_graph_series.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "vendorkit/bp_ports.h"
#include "support/command_output.h"
#include "support/language_env.h"
#include "support/port_extras.h"
#include "support/scoped_zone.h"
#include "support/temp_root.h"

namespace nav_info_graph_cases {

using chart_test::ChartTaskTest;
using graph_series::g_series;
using graph_series::Series;
using t_nav_info::s_Info;
using t_nav_info::s_TovrineInfo;

constexpr S32 kW = 460;
constexpr S32 kH = 180;
// Colours the test gives the graph's entries (background 237, marker 241,
// labels and curves 128, grid 131).
constexpr COLOR kBg = 0x2104;
constexpr COLOR kMarker = 0xF800;
constexpr COLOR kCurve = 0x07E0;
constexpr COLOR kGrid = 0x001F;
// What a bitmap holds before a producer that must not draw is called.
constexpr COLOR kUntouched = 0x5555;

constexpr S32 kNoon = 43200;
// 2026-03-16 00:00:00 UTC.
constexpr S32 kDay0 = 1773619200;
// 21:00 of it: the marker at x 404, clear of the samples and rows the
// tests look at.
constexpr S32 kEvening = kDay0 + 21 * 3600;
constexpr SINT kSite = 17;
// A model for the world, whose Unicode face the wide-text languages draw with.
constexpr U32 kInternationalModel = 622;

// n values from a to b in equal steps.
std::vector<double> ramp(int n, double a, double b) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) v[static_cast<size_t>(k)] = a + (b - a) * k / (n - 1);
  return v;
}

// Where a kit sample and an in-house sample lie on the day.
S32 vendor_x(int k) { return 68 + 4 * k; }
S32 tovrine_x(int i) { return 68 + 16 * i / 10; }

// A 460 x 180 bitmap over pixels of its own.
struct Canvas {
  Canvas() : pixels(static_cast<size_t>(kW * kH), kUntouched) {
    G_BUFFERS_pCreateBitmap(kW, kH, &bmp, reinterpret_cast<const U32*>(pixels.data()));
  }
  COLOR at(S32 x, S32 y) const { return G_PIXEL_pcolRow(&bmp, G_PIXEL_s32Row(&bmp, y))[x]; }
  void fill(COLOR c) { std::fill(pixels.begin(), pixels.end(), c); }
  bool all(COLOR c) const {
    return std::all_of(pixels.begin(), pixels.end(), [c](COLOR p) { return p == c; });
  }
  void text(S32 x, S32 y, const FONT_DEF* font, COLOR c, const std::string& s) {
    POINT at{x, y};
    G_STRING_vPut(&bmp, c, &at, font, reinterpret_cast<const BYTE*>(s.c_str()));
  }
  // The pixels of a rectangle (both corners included), row by row.
  std::vector<COLOR> region(S32 x0, S32 y0, S32 x1, S32 y1) const {
    std::vector<COLOR> out;
    for (S32 y = y0; y <= y1; ++y) {
      for (S32 x = x0; x <= x1; ++x) out.push_back(at(x, y));
    }
    return out;
  }
  std::vector<COLOR> pixels;
  BITMAP bmp{};
};

// A narrow text as a wide one (big-endian units, two zero bytes after).
std::string wide_of(const std::string& narrow) {
  std::string out;
  for (char c : narrow) {
    out.push_back('\0');
    out.push_back(c);
  }
  out.append(2, '\0');
  return out;
}

const FONT_DEF* face14() { return myriad_pro_size14_font_def_ptr; }
const FONT_DEF* face17() { return myriad_pro_size17_font_def_ptr; }
S32 width17(const std::string& s) {
  return static_cast<S32>(G_STRING_u32GetWidth(face17(), reinterpret_cast<const BYTE*>(s.c_str())));
}
S32 width14(const std::string& s) {
  return static_cast<S32>(G_STRING_u32GetWidth(face14(), reinterpret_cast<const BYTE*>(s.c_str())));
}
// A value label as the graph places it: right end by the 17-pixel width.
void value_label(Canvas& c, const std::string& s, S32 y) { c.text(68 - width17(s), y, face14(), kCurve, s); }

std::string unit_text(UNIT_TYPE unit, size_t most = 84) {
  const char* t = H_DATABASE_pcUnitsString(unit, 0);
  return std::string(t != nullptr ? t : "").substr(0, most);
}

class NavInfoGraphTest : public ChartTaskTest {
 protected:
  void SetUp() override {
    ChartTaskTest::SetUp();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    language_env::set_language(LANGUAGE_ENGLISH);
    G_TRUETYPE_vResetForTests();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    saved_colours_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + COLOR_TABLE_ENTRIES);
    gCOLOR_pcolColorTable[237] = kBg;
    gCOLOR_pcolColorTable[241] = kMarker;
    gCOLOR_pcolColorTable[128] = kCurve;
    gCOLOR_pcolColorTable[131] = kGrid;
    set_u32("SUDP", U_METRES);
    set_u32("SUSP", U_KNOTS);
    set_u32("SUHD", U_DEG_TRUE);
    set_u32("SITF", F_24HOUR);
    set_u32("SIDF", F_DDMMYY);
    set_s32("SLTZ", 0);
    set_u32("SDST", 0);

    std::memcpy(&saved_info_, &s_Info, sizeof s_Info);
    std::memcpy(&saved_tovrine_, &s_TovrineInfo, sizeof s_TovrineInfo);
    std::memset(&s_Info, 0, sizeof s_Info);
    std::memset(&s_TovrineInfo, 0, sizeof s_TovrineInfo);
    std::memset(&table_, 0, sizeof table_);
    g_series = Series{};
    graph_series::install(true);
  }

  void TearDown() override {
    graph_series::install(false);
    std::memcpy(&s_Info, &saved_info_, sizeof s_Info);
    std::memcpy(&s_TovrineInfo, &saved_tovrine_, sizeof s_TovrineInfo);
    std::copy(saved_colours_.begin(), saved_colours_.end(), gCOLOR_pcolColorTable);
    language_env::set_language(LANGUAGE_ENGLISH);
    G_TRUETYPE_vResetForTests();
    H_DATABASE_vInit();
    ChartTaskTest::TearDown();
  }

  static void set_u32(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void set_s32(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void set_float(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }

  // The line window showing a kit station's graph of the day of `date`.
  void line_window(bool tide, S32 date, SLONG offset = 0) {
    s_Info.bActive = TRUE;
    s_Info.pGraphBitmap = &canvas_.bmp;
    s_Info.bGraphIsTideStation = tide ? TRUE : FALSE;
    s_Info.nGraphDate = date;
    s_Info.nSiteCode = kSite;
    table_.HarmonicInfoTable.LocalTimeOffset = offset;
    s_Info.BluePagesTable = table_;
    s_Info.bHasBluePagesTable = TRUE;
  }
  // The in-house window showing an engine station's graph.
  void tovrine_window(bool tide, S32 date) {
    s_TovrineInfo.bActive = TRUE;
    s_TovrineInfo.pGraphBitmap = &canvas_.bmp;
    s_TovrineInfo.bGraphIsTideStation = tide ? TRUE : FALSE;
    s_TovrineInfo.nGraphDate = date;
  }

  // The producers run on the chart information task, whose jump buffer the
  // kit's series are read under.
  BOOLEAN draw_vendor(TASK task = CHARTINFOTASK) {
    BOOLEAN drawn = FALSE;
    run_in(task, [&drawn] { drawn = T_NAV_INFO_bDrawGraph(); });
    return drawn;
  }
  BOOLEAN draw_tovrine() {
    BOOLEAN drawn = FALSE;
    run_in(CHARTINFOTASK, [&drawn] { drawn = T_NAV_INFO_bDrawTovrineGraph(); });
    return drawn;
  }

  // True when row y is grid colour from x0 to x1.
  bool grid_row(S32 y, S32 x0, S32 x1) const {
    for (S32 x = x0; x <= x1; ++x) {
      if (canvas_.at(x, y) != kGrid) return false;
    }
    return true;
  }
  bool any_in_row(COLOR c, S32 y, S32 x0, S32 x1) const {
    for (S32 x = x0; x <= x1; ++x) {
      if (canvas_.at(x, y) == c) return true;
    }
    return false;
  }

  Canvas canvas_;
  BPTABLE table_{};
  std::vector<COLOR> saved_colours_;
  NAV_INFO_LINE_WINDOW saved_info_{};
  NAV_INFO_TOVRINE_WINDOW saved_tovrine_{};
};

// ---- Tide scale ----

// The day's heights set the scale: nMin, nMax and the third line (height 0
// when nMin < 0, else the middle), labels "<n> " with the metre text, the
// curve point by point.
TEST_F(NavInfoGraphTest, TideScaleFromTheDaysHeights) {
  struct Case {
    double lo, hi;
    long nMin, nMax;
    S32 third;  // the third grid line's row
  };
  const Case cases[] = {
      {0.2, 2.3, 0, 3, 86},      // the middle line
      {-0.6, 1.4, -1, 2, 66},    // height 0 at 26 + 120 / 3
      {0.2, 2.0, 0, 2, 86},      // 2.5 rounds to even: 2
      {-0.5, 1.0, -1, 2, 66},    // -1.0 exactly; 1.5 rounds to even: 2
      {-2.4, -0.4, -3, 0, 146},  // all below 0: nMax raised to 0, height 0 on the top line
  };
  const std::string unit = unit_text(U_METRES, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << " to " << c.hi);
    g_series.values = ramp(97, c.lo, c.hi);
    canvas_.fill(kUntouched);
    line_window(true, kEvening);
    ASSERT_EQ(draw_vendor(), TRUE);

    EXPECT_TRUE(grid_row(c.third, 69, 163));
    for (S32 other : {66, 86}) {
      if (other != c.third) {
        EXPECT_FALSE(any_in_row(kGrid, other, 69, 163)) << "row " << other;
      }
    }
    EXPECT_TRUE(grid_row(26, 68, 452));
    EXPECT_TRUE(grid_row(146, 69, 163));
    for (int k : {0, 7, 30, 55, 70, 96}) {
      const double h = g_series.values[static_cast<size_t>(k)];
      const S32 y = static_cast<S32>(std::lrint((h - c.nMin) * 120.0 / static_cast<double>(c.nMax - c.nMin))) + 26;
      EXPECT_EQ(canvas_.at(vendor_x(k), y), kCurve) << "sample " << k << " at row " << y;
    }
    // The two labels and nothing else left of the graph.
    Canvas want;
    want.fill(kBg);
    value_label(want, std::to_string(c.nMin) + " " + unit, 26);
    value_label(want, std::to_string(c.nMax) + " " + unit, 130);
    EXPECT_EQ(canvas_.region(0, 20, 66, 150), want.region(0, 20, 66, 150));
  }
}

// A flat day: nMax = nMin = 0 would divide by 0; the scale is 1 and the
// curve lies on the bottom line. A day without speed does the same for the
// speed panel.
TEST_F(NavInfoGraphTest, FlatDayScalesByOne) {
  g_series.values.assign(97, 0.0);
  line_window(true, kEvening);
  ASSERT_EQ(draw_vendor(), TRUE);
  EXPECT_EQ(canvas_.at(vendor_x(10), 26), kCurve);
  EXPECT_EQ(canvas_.at(vendor_x(90), 26), kCurve);
  EXPECT_TRUE(grid_row(86, 69, 163));

  g_series.directions.assign(97, 90.0);
  line_window(false, kEvening);
  ASSERT_EQ(draw_vendor(), TRUE);
  EXPECT_EQ(canvas_.at(vendor_x(10), 82), kCurve);
  EXPECT_EQ(canvas_.at(vendor_x(90), 82), kCurve);
}

// Heights beyond +-100 units are drawn as 0; +-100 itself is a height.
TEST_F(NavInfoGraphTest, HeightsOutOfRangeAreDrawnAsZero) {
  struct Case {
    double odd;
    S32 oddRow, otherRow;  // rows of the odd sample and of the 1.0 m samples
  };
  const Case cases[] = {
      {100.0, 146, 27},   // nMax lrint(100.5) = 100
      {100.01, 26, 86},   // 0: nMax 2
      {-100.0, 26, 145},  // nMin lrint(-100.5) = -100: 101 x 120 / 102
      {-100.01, 26, 86},  // 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.odd);
    g_series.values.assign(97, 1.0);
    g_series.values[10] = c.odd;
    line_window(true, kEvening);
    ASSERT_EQ(draw_vendor(), TRUE);
    EXPECT_EQ(canvas_.at(vendor_x(10), c.oddRow), kCurve);
    EXPECT_EQ(canvas_.at(vendor_x(40), c.otherRow), kCurve);
  }
}

// Heights are drawn in the user's depth unit: 1 m in feet.
TEST_F(NavInfoGraphTest, TideInTheUsersDepthUnit) {
  set_u32("SUDP", U_FEET);
  g_series.values.assign(97, 1.0);  // 3.28 ft: nMax 4, row lrint(3.28 x 30) + 26
  line_window(true, kEvening);
  ASSERT_EQ(draw_vendor(), TRUE);
  const double feet = dConvertFromInternal(dConvertToInternal(1.0, D_DEPTH, U_METRES), D_DEPTH, U_FEET);
  ASSERT_NEAR(feet, 3.2808, 1e-3);
  EXPECT_EQ(canvas_.at(vendor_x(40), static_cast<S32>(std::lrint(feet * 30.0)) + 26), kCurve);
  Canvas want;
  want.fill(kBg);
  const std::string unit = unit_text(U_FEET, 4);
  value_label(want, "0 " + unit, 26);
  value_label(want, "4 " + unit, 130);
  EXPECT_EQ(canvas_.region(0, 20, 66, 150), want.region(0, 20, 66, 150));
}

// ---- Marker ----

// 68 plus two pixels per 450 seconds of the local time of day; on a tide
// graph from row 27 to 145, drawn over the grid.
TEST_F(NavInfoGraphTest, MarkerAtTheTimeOfDay) {
  struct Case {
    S32 second;
    S32 x;
  };
  const Case cases[] = {{0, 68},      {449, 68},          {450, 70},          {kNoon - 1, 258},
                        {kNoon, 260}, {kNoon + 449, 260}, {kNoon + 450, 262}, {86399, 450}};
  g_series.values.assign(97, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    line_window(true, kDay0 + c.second);
    ASSERT_EQ(draw_vendor(), TRUE);
    EXPECT_EQ(canvas_.at(c.x, 100), kMarker);
    EXPECT_NE(canvas_.at(c.x - 1, 100), kMarker);
    EXPECT_NE(canvas_.at(c.x + 1, 100), kMarker);
  }
  line_window(true, kDay0 + kNoon);
  ASSERT_EQ(draw_vendor(), TRUE);
  for (S32 y = 27; y <= 145; ++y) ASSERT_EQ(canvas_.at(260, y), kMarker) << y;
  EXPECT_EQ(canvas_.at(260, 26), kGrid);
  EXPECT_EQ(canvas_.at(260, 146), kGrid);
}

// A current graph's marker crosses both panels and leaves their frames.
TEST_F(NavInfoGraphTest, CurrentMarkerInBothPanels) {
  g_series.values.assign(97, 1.0);
  g_series.directions.assign(97, 180.0);
  line_window(false, kDay0 + kNoon);
  ASSERT_EQ(draw_vendor(), TRUE);
  for (S32 y = 83; y <= 141; ++y) ASSERT_EQ(canvas_.at(260, y), kMarker) << y;
  for (S32 y = 2; y <= 60; ++y) ASSERT_EQ(canvas_.at(260, y), kMarker) << y;
  for (S32 y : {1, 61, 82, 142}) EXPECT_EQ(canvas_.at(260, y), kGrid) << y;
  for (S32 y : {62, 81}) EXPECT_NE(canvas_.at(260, y), kMarker) << y;
}

// ---- Current panels ----

// Slack water (slower than 0.2 with direction 0, or a sample without a
// direction) keeps the direction curve where it was; the first point always
// takes its own value.
TEST_F(NavInfoGraphTest, SlackSampleHoldsTheDirectionCurve) {
  struct Case {
    double speed, direction;
    S32 row;  // of sample 40 on the direction panel
  };
  const Case cases[] = {
      {0.1, 0.0, 16},   // held at 90 degrees: lrint(90 / 6) + 1
      {0.19, 0.0, 16},  // held
      {0.2, 0.0, 1},    // not slack: 0 degrees
      {0.1, 10.0, 3},   // a direction: lrint(10 / 6) + 1
      {0.0, -1.0, 16},  // no direction: drawn as speed 0, direction 0, held
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " kn " << c.direction);
    g_series.values.assign(97, 1.5);
    g_series.directions.assign(97, 270.0);
    for (size_t k = 0; k < 40; ++k) g_series.directions[k] = 90.0;
    g_series.values[40] = c.speed;
    g_series.directions[40] = c.direction;
    line_window(false, kEvening);
    ASSERT_EQ(draw_vendor(), TRUE);
    EXPECT_EQ(canvas_.at(vendor_x(40), c.row), kCurve);
    if (c.row != 1) {
      EXPECT_EQ(canvas_.at(vendor_x(40), 1), kGrid);
    }
  }
  // A slack first sample is drawn at its own 0 degrees.
  g_series.values.assign(97, 1.5);
  g_series.directions.assign(97, 90.0);
  g_series.values[0] = 0.0;
  g_series.directions[0] = 0.0;
  line_window(false, kEvening);
  ASSERT_EQ(draw_vendor(), TRUE);
  EXPECT_EQ(canvas_.at(vendor_x(0), 1), kCurve);
}

// Magnetic headings: a direction d true is drawn at (d + 360 - variation)
// mod 360; a variation that cannot be read counts 0.
TEST_F(NavInfoGraphTest, MagneticVariationTurnsTheDirections) {
  struct Case {
    UNIT_TYPE unit;
    bool variation;
    S32 row;
  };
  const Case cases[] = {
      {U_DEG_MAGNETIC, true, 60},  // 355 degrees: lrint(355 / 6) + 1
      {U_DEG_TRUE, true, 2},       // 5 degrees: lrint(5 / 6) + 1
      {U_DEG_MAGNETIC, false, 2},  // no variation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.unit << " " << c.variation);
    H_DATABASE_vInit();
    set_u32("SUDP", U_METRES);
    set_u32("SUSP", U_KNOTS);
    set_u32("SUHD", c.unit);
    if (c.variation) set_float("IMGV", 10.0f);
    g_series.values.assign(97, 1.0);
    g_series.directions.assign(97, 5.0);
    line_window(false, kEvening);
    ASSERT_EQ(draw_vendor(), TRUE);
    EXPECT_EQ(canvas_.at(vendor_x(30), c.row), kCurve);
    EXPECT_EQ(canvas_.at(vendor_x(80), c.row), kCurve);
  }
}

// Speeds: the panel's scale from the fastest sample; speeds and directions
// out of range draw as 0; labels of both panels with their units.
TEST_F(NavInfoGraphTest, CurrentPanelsScalesAndLabels) {
  g_series.values.assign(97, 1.0);
  g_series.values[20] = 2.6;     // nMax lrint(3.1) = 3
  g_series.values[30] = 100.01;  // out of range: 0
  g_series.values[50] = 100.0;   // a speed, but...
  g_series.directions.assign(97, 180.0);
  g_series.directions[50] = 360.01;  // ...its direction is not: 0
  g_series.directions[60] = 360.0;   // north, drawn at row 61
  line_window(false, kEvening);
  ASSERT_EQ(draw_vendor(), TRUE);
  EXPECT_EQ(canvas_.at(vendor_x(10), 102), kCurve);  // lrint(1 x 60 / 3) + 82
  EXPECT_EQ(canvas_.at(vendor_x(20), 134), kCurve);  // lrint(2.6 x 20) + 82
  EXPECT_EQ(canvas_.at(vendor_x(30), 82), kCurve);
  EXPECT_EQ(canvas_.at(vendor_x(50), 82), kCurve);
  EXPECT_EQ(canvas_.at(vendor_x(10), 31), kCurve);  // lrint(180 / 6) + 1
  EXPECT_EQ(canvas_.at(vendor_x(60), 61), kCurve);
  // Sample 50 is slack (speed 0, direction 0): the curve holds at 180.
  EXPECT_EQ(canvas_.at(vendor_x(50), 31), kCurve);

  const std::string knots = unit_text(U_KNOTS);
  const std::string degrees = unit_text(U_DEG_TRUE);
  Canvas want;
  want.fill(kBg);
  value_label(want, "0 " + knots, 82);
  value_label(want, "3 " + knots, 126);
  value_label(want, "0 " + degrees, 1);
  value_label(want, "359 " + degrees, 45);
  EXPECT_EQ(canvas_.region(0, 0, 66, 150), want.region(0, 0, 66, 150));
}

// ---- Frame ----

// The hours: 12-hour texts when "SITF" is F_12HOUR or missing, else 24-hour;
// the first from x 68, three centred on 164, 260 and 356, the last ending at
// 454; on row 2 under a tide graph and row 64 between the current panels.
TEST_F(NavInfoGraphTest, HourLabelsByTheClockFormat) {
  struct Case {
    int format;  // -1: no setting
    bool tide;
    std::vector<std::string> texts;
  };
  const std::vector<std::string> twelve = {"12AM", "6AM", "12PM", "6PM", "12AM"};
  const std::vector<std::string> twentyFour = {"0:00", "6:00", "12:00", "18:00", "0:00"};
  const Case cases[] = {
      {-1, true, twelve}, {F_12HOUR, true, twelve}, {F_24HOUR, true, twentyFour}, {F_24HOUR, false, twentyFour}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << (c.tide ? " tide" : " current"));
    H_DATABASE_vInit();
    set_u32("SUDP", U_METRES);
    set_u32("SUSP", U_KNOTS);
    set_u32("SUHD", U_DEG_TRUE);
    if (c.format >= 0) set_u32("SITF", static_cast<U32>(c.format));
    g_series.values.assign(97, 0.0);
    g_series.directions.assign(97, 0.0);
    line_window(c.tide, kDay0 + 1800);  // the marker at 72, clear of the texts' middle
    ASSERT_EQ(draw_vendor(), TRUE);
    const S32 y = c.tide ? 2 : 64;
    Canvas want;
    want.fill(kBg);
    const S32 centres[3] = {164, 260, 356};
    want.text(68, y, face14(), kCurve, c.texts[0]);
    for (int i = 0; i < 3; ++i) {
      const std::string& t = c.texts[static_cast<size_t>(i + 1)];
      want.text(centres[i] - width14(t) / 2, y, face14(), kCurve, t);
    }
    want.text(454 - width14(c.texts[4]), y, face14(), kCurve, c.texts[4]);
    // Rows of the texts between the grid's vertical lines (the texts of the
    // current graph's row 64 lie clear of both panels).
    for (const auto& [x0, x1] : std::vector<std::pair<S32, S32>>{{75, 163}, {165, 259}, {261, 355}, {357, 451}}) {
      EXPECT_EQ(canvas_.region(x0, y - 1, x1, y + 12), want.region(x0, y - 1, x1, y + 12))
          << "columns " << x0 << " to " << x1;
    }
  }
}

// In a wide-text language the texts are widened and drawn in the Unicode
// face: the depth unit's text of language 0, the hours.
TEST_F(NavInfoGraphTest, WideTextLanguageDrawsWideLabels) {
  H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), kInternationalModel, P_NORMAL);
  language_env::set_language(LANGUAGE_JAPANESE);
  G_TRUETYPE_vResetForTests();
  ASSERT_TRUE(G_TRUETYPE_bInit());
  g_series.values = ramp(97, 0.2, 2.3);
  line_window(true, kEvening);
  s_Info.nLang = LANGUAGE_JAPANESE;
  ASSERT_EQ(draw_vendor(), TRUE);
  const FONT_DEF* f14 = arialuni_size14_font_def_ptr;
  const FONT_DEF* f17 = arialuni_size17_font_def_ptr;
  const auto width = [](const FONT_DEF* f, const std::string& t) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(t.c_str())));
  };
  Canvas want;
  want.fill(kBg);
  const std::string unit = unit_text(U_METRES, 4);
  for (const auto& [text, y] : std::vector<std::pair<std::string, S32>>{{"0 " + unit, 26}, {"3 " + unit, 130}}) {
    const std::string wide = wide_of(text);
    ASSERT_GT(width(f17, wide), 0);
    want.text(68 - width(f17, wide), y, f14, kCurve, wide);
  }
  EXPECT_EQ(canvas_.region(0, 20, 66, 150), want.region(0, 20, 66, 150));
  const std::string hour = wide_of("12:00");
  want.text(260 - width(f14, hour) / 2, 2, f14, kCurve, hour);
  EXPECT_EQ(canvas_.region(200, 0, 259, 14), want.region(200, 0, 259, 14));

  // The current graph's units in the window's language, widened.
  g_series.values.assign(97, 1.0);
  g_series.directions.assign(97, 90.0);
  line_window(false, kEvening);
  s_Info.nLang = LANGUAGE_JAPANESE;
  ASSERT_EQ(draw_vendor(), TRUE);
  Canvas current;
  current.fill(kBg);
  const std::string knots = H_DATABASE_pcUnitsString(U_KNOTS, LANGUAGE_JAPANESE);
  const std::string degrees = H_DATABASE_pcUnitsString(U_DEG_TRUE, LANGUAGE_JAPANESE);
  for (const auto& [text, y] : std::vector<std::pair<std::string, S32>>{
           {"0 " + knots, 82}, {"2 " + knots, 126}, {"0 " + degrees, 1}, {"359 " + degrees, 45}}) {
    const std::string wide = wide_of(text);
    current.text(68 - width(f17, wide), y, f14, kCurve, wide);
  }
  EXPECT_EQ(canvas_.region(0, 0, 66, 150), current.region(0, 0, 66, 150));
}

// The date of the day centred in the 17-pixel face on row 156, the step
// arrows beside it.
TEST_F(NavInfoGraphTest, DateBetweenTheStepArrows) {
  g_series.values.assign(97, 1.0);
  line_window(true, kDay0 + kNoon);
  ASSERT_EQ(draw_vendor(), TRUE);
  Canvas want;
  want.fill(kBg);
  const std::string date = "16.03.26";
  const S32 w = width17(date);
  want.text((kW - w) / 2, 156, face17(), kMarker, date);
  POINT previous{(kW - w) / 2 - 5 - static_cast<S32>(G_ICON_u32GetWidth(&previous_arrow_icon)), 152};
  G_ICON_vPut(&want.bmp, &previous_arrow_icon, &previous);
  POINT next{w / 2 + 235, 152};
  G_ICON_vPut(&want.bmp, &next_arrow_icon, &next);
  EXPECT_EQ(canvas_.region(0, 147, kW - 1, kH - 1), want.region(0, 147, kW - 1, kH - 1));
}

// ---- The kit's producer ----

// The series of 00:00 of the local day for 25 hours at 5 points an hour; 97
// samples, a point every 4 pixels up to 452.
TEST_F(NavInfoGraphTest, KitSeriesOfTheLocalDay) {
  g_series.values = ramp(97, 0.5, 2.4);
  line_window(true, kDay0 + 3600, -5 * 3600);  // 20:00 the day before, local
  ASSERT_EQ(draw_vendor(), TRUE);
  EXPECT_EQ(g_series.calls, 1);
  EXPECT_EQ(g_series.table, &s_Info.BluePagesTable);
  EXPECT_EQ(g_series.code, kSite);
  EXPECT_EQ(g_series.startDate, 20260315);
  EXPECT_EQ(g_series.startTime, 0);
  EXPECT_EQ(g_series.hours, 25);
  EXPECT_EQ(g_series.points, 5);
  EXPECT_EQ(canvas_.at(vendor_x(0), static_cast<S32>(std::lrint(0.5 * 40)) + 26), kCurve);
  EXPECT_EQ(canvas_.at(452, static_cast<S32>(std::lrint(2.4 * 40)) + 26), kCurve);
  EXPECT_EQ(canvas_.at(453, static_cast<S32>(std::lrint(2.4 * 40)) + 26), kBg);
  EXPECT_EQ(canvas_.at(388, 100), kMarker);  // 20:00
}

// No bitmap: FALSE without asking; a kit failure: FALSE with nothing drawn.
TEST_F(NavInfoGraphTest, KitProducerFailures) {
  g_series.values.assign(97, 1.0);
  line_window(true, kDay0);
  s_Info.pGraphBitmap = nullptr;
  EXPECT_EQ(draw_vendor(), FALSE);
  EXPECT_EQ(g_series.calls, 0);

  for (bool tide : {true, false}) {
    line_window(tide, kDay0);
    g_series.result = VENDOR_ERR_NOT_FOUND;
    canvas_.fill(kUntouched);
    EXPECT_EQ(draw_vendor(), FALSE);
    EXPECT_TRUE(canvas_.all(kUntouched));
  }
}

// The fault mended: a chart-file read that fails inside the kit's series
// jumps back to the producer's armed buffer, on the nav task (a day step)
// and on the chart information task (a redraw); the graph goes, nothing is
// drawn, and the next day is drawn again as usual.
TEST_F(NavInfoGraphTest, FailedChartReadInsideTheSeriesRemovesTheGraph) {
  g_series.values.assign(97, 1.0);
  g_series.directions.assign(97, 45.0);
  for (bool tide : {true, false}) {
    SCOPED_TRACE(tide ? "tide" : "current");
    line_window(tide, kDay0);
    g_series.jump = true;
    canvas_.fill(kUntouched);
    EXPECT_EQ(draw_vendor(NAVTASK), FALSE);
    EXPECT_TRUE(canvas_.all(kUntouched));
    EXPECT_TRUE(chart_test::mutex_free());

    s_Info.bGraphPresent = TRUE;
    run_in(CHARTINFOTASK, [] { T_NAV_INFO_vRedrawGraph(); });
    EXPECT_EQ(s_Info.bGraphPresent, FALSE);
    EXPECT_EQ(s_Info.bRetrievingData, FALSE);
    EXPECT_TRUE(canvas_.all(kUntouched));

    g_series.jump = false;
    EXPECT_EQ(draw_vendor(NAVTASK), TRUE);
    EXPECT_EQ(canvas_.at(100, 170), kBg);
  }
}

// ---- The in-house producer ----

// 240 samples a day, a point every 1.6 pixels (truncated); more are cut to
// 240, fewer (or a failed call) give no graph and draw nothing.
TEST_F(NavInfoGraphTest, InHouseSampleCounts) {
  struct Case {
    int count;
    BOOLEAN ok;
    BOOLEAN drawn;
  };
  const Case cases[] = {
      {239, TRUE, FALSE}, {240, TRUE, TRUE}, {241, TRUE, TRUE}, {0, TRUE, FALSE}, {240, FALSE, FALSE}};
  for (bool tide : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (tide ? "tide " : "current ") << c.count << " " << c.ok);
      g_series = Series{};
      g_series.values = ramp(240, 0.2, 2.3);
      g_series.values.push_back(50.0);  // sample 241: would change either scale
      g_series.directions.assign(241, 90.0);
      g_series.count = c.count;
      g_series.ok = c.ok;
      tovrine_window(tide, kEvening);
      canvas_.fill(kUntouched);
      EXPECT_EQ(draw_tovrine(), c.drawn);
      EXPECT_EQ(g_series.calls, 1);
      if (c.drawn == FALSE) {
        EXPECT_TRUE(canvas_.all(kUntouched));
        continue;
      }
      // Heights 0.2 to 2.3 m: nMax 3; speeds: nMax lrint(2.8) = 3 as well.
      for (int i : {0, 1, 5, 100, 239}) {
        const double v = g_series.values[static_cast<size_t>(i)];
        const S32 y = tide ? static_cast<S32>(std::lrint(v * 40.0)) + 26 : static_cast<S32>(std::lrint(v * 20.0)) + 82;
        EXPECT_EQ(canvas_.at(tovrine_x(i), y), kCurve) << "sample " << i;
      }
      EXPECT_EQ(tovrine_x(239), 450);
    }
  }
}

// The engine's ebb speeds carry a sign: their size is drawn; a size above
// 100 is out of range.
TEST_F(NavInfoGraphTest, InHouseSpeedsDrawnBySize) {
  g_series.values.assign(240, 1.0);
  for (size_t i = 120; i < 240; ++i) g_series.values[i] = -1.5;
  g_series.values[60] = -100.01;
  g_series.directions.assign(240, 90.0);
  tovrine_window(false, kEvening);
  ASSERT_EQ(draw_tovrine(), TRUE);
  EXPECT_EQ(g_series.station, 0);
  // nMax lrint(2.0) = 2: 1 kn at 30 + 82, 1.5 kn at 45 + 82.
  EXPECT_EQ(canvas_.at(tovrine_x(100), 112), kCurve);
  EXPECT_EQ(canvas_.at(tovrine_x(200), 127), kCurve);
  EXPECT_EQ(canvas_.at(tovrine_x(60), 82), kCurve);
  EXPECT_EQ(canvas_.at(tovrine_x(60), 16), kCurve);  // slack: held at 90 degrees
}

TEST_F(NavInfoGraphTest, InHouseWithoutBitmapAsksNothing) {
  tovrine_window(true, kDay0);
  s_TovrineInfo.pGraphBitmap = nullptr;
  EXPECT_EQ(draw_tovrine(), FALSE);
  EXPECT_EQ(g_series.calls, 0);
}

// ---- Redraw ----

// Each open window with a graph is drawn again, "Retrieving Data" shown
// meanwhile, the view told; its result decides whether the graph stays.
TEST_F(NavInfoGraphTest, RedrawDrawsTheShownGraphsAgain) {
  g_series.values = ramp(240, 0.2, 2.3);
  Canvas tovrineCanvas;
  line_window(true, kDay0);
  s_Info.bGraphPresent = TRUE;
  tovrine_window(true, kDay0);
  s_TovrineInfo.pGraphBitmap = &tovrineCanvas.bmp;
  s_TovrineInfo.bGraphPresent = TRUE;
  test_support::took_signal(SEMA_VIEW_UPDATE);
  run_in(CHARTINFOTASK, [] { T_NAV_INFO_vRedrawGraph(); });
  EXPECT_EQ(g_series.calls, 2);
  EXPECT_EQ(g_series.callsWhileRetrieving, 2);
  EXPECT_TRUE(test_support::took_signal(SEMA_VIEW_UPDATE));
  EXPECT_EQ(s_Info.bGraphPresent, TRUE);
  EXPECT_EQ(s_TovrineInfo.bGraphPresent, TRUE);
  EXPECT_EQ(s_Info.bRetrievingData, FALSE);
  EXPECT_EQ(s_TovrineInfo.bRetrievingData, FALSE);
  EXPECT_EQ(canvas_.at(20, 170), kBg);
  EXPECT_EQ(tovrineCanvas.at(20, 170), kBg);

  // A day the engine has no series for: that graph goes.
  g_series.count = 239;
  run_in(CHARTINFOTASK, [] { T_NAV_INFO_vRedrawGraph(); });
  EXPECT_EQ(s_Info.bGraphPresent, TRUE);
  EXPECT_EQ(s_TovrineInfo.bGraphPresent, FALSE);
  EXPECT_TRUE(test_support::took_signal(SEMA_VIEW_UPDATE));

  // Closed windows, or none showing a graph: nothing is asked.
  g_series.calls = 0;
  s_Info.bActive = FALSE;
  run_in(CHARTINFOTASK, [] { T_NAV_INFO_vRedrawGraph(); });
  s_Info.bActive = TRUE;
  s_Info.bGraphPresent = FALSE;
  s_TovrineInfo.bGraphPresent = TRUE;
  s_TovrineInfo.bActive = FALSE;
  run_in(CHARTINFOTASK, [] { T_NAV_INFO_vRedrawGraph(); });
  EXPECT_EQ(g_series.calls, 0);
  EXPECT_FALSE(test_support::took_signal(SEMA_VIEW_UPDATE));
}

// The window keeps its own copy of the station's table: a chart reload
// that frees and replaces the chart's tables while the window is open (the
// table's memory taken by something else) leaves the graph's redraw reading
// the station as it was shown.
TEST_F(NavInfoGraphTest, TheGraphKeepsItsStationsTableThroughAChartReload) {
  g_series.values = ramp(97, 0.5, 2.4);
  H_DATABASE_bUpdateEverythingU32(FOURCC("IDTM"), static_cast<U32>(kDay0 + 3600), P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  set_s32("SLTZ", -300);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SDST"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  auto chartTable = std::make_unique<BPTABLE>();
  ASSERT_EQ(bp_ResetBPTable(chartTable.get()), VENDOR_OK);
  s_Info.bActive = TRUE;
  s_Info.bPhotoActive = FALSE;
  s_Info.pGraphBitmap = nullptr;
  BPTABLE* const shown = chartTable.get();
  run_in(CHARTINFOTASK, [shown] { T_NAV_INFO_eGetTideInfo(shown, kSite); });
  ASSERT_EQ(g_series.calls, 1);
  EXPECT_NE(g_series.table, shown) << "the window's own copy is asked";
  const long startDate = g_series.startDate;
  EXPECT_EQ(startDate, 20260315);
  // The reload: the chart's table is freed and its memory reused.
  std::memset(static_cast<void*>(chartTable.get()), 0x5A, sizeof(BPTABLE));
  chartTable.reset();
  s_Info.bGraphPresent = TRUE;
  run_in(CHARTINFOTASK, [] { T_NAV_INFO_vRedrawGraph(); });
  EXPECT_EQ(g_series.calls, 2);
  EXPECT_EQ(g_series.table, &s_Info.BluePagesTable);
  EXPECT_EQ(g_series.code, kSite);
  EXPECT_EQ(g_series.startDate, startDate) << "the station's local-time offset kept";
  EXPECT_EQ(s_Info.BluePagesTable.HarmonicInfoTable.LocalTimeOffset, -5 * 3600);
  // The graph bitmap the window made over the shared buffer.
  ASSERT_NE(s_Info.pGraphBitmap, nullptr);
  s_Info.pGraphBitmap->pBuffer = nullptr;
  G_BUFFERS_vFreeBitmap(s_Info.pGraphBitmap);
  s_Info.pGraphBitmap = nullptr;
}

// ---- The kit's own series ----

// A port section on card slot 1 read through the chart-file cache, as the
// chart loading reads it, with the kit's own day series behind the graphs:
// a tide of 1.5 m about 1.0 m and a stream of 2 knots, both of period 12
// hours, high and strongest (flood towards 45 degrees) at 03:00 and 15:00
// UTC, ebb towards 225 degrees.
class NavInfoGraphKitTest : public NavInfoGraphTest {
 protected:
  void SetUp() override {
    root_.activate();
    NavInfoGraphTest::SetUp();
    graph_series::install(false);
    VENDORKIT_vSetHooks(&choice_test::cache_readers());
    using namespace test_support;
    const PortConstituent halfDay{1.5, 30.0, 90.0};
    const PortConstituent stream{2.0, 30.0, 90.0};
    const std::vector<std::uint8_t> bytes =
        port_section_with({{0, 0, 1, TIDE_STATION, "Gauge"}, {100, 0, 2, CURRENT_STATION, "Narrows"}},
                          {{tide_item(1.0, {halfDay})}, {current_item(0.0, 45, 225, {stream})}}, {});
    const std::string path = root_.host("/mnt/mmc1/VENDOR/CHARTS/P.BP2");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ERRORCODE read = 0;
    bool jumped = true;
    run_in(CHARTINFOTASK, [&] {
      const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), CHART_FILETYPE_BP2);
      ASSERT_NE(id, U_CHART_CACHE_NO_FILE);
      ASSERT_EQ(bp_ResetBPTable(&table_), VENDOR_OK);
      ASSERT_EQ(bp_SetBluePagesStatus(&table_, BP_STATUS_BP2, 0), VENDOR_OK);
      jumped = chart_test::jumps([&] { read = bp_ReadBPTableAddr(&table_, static_cast<SINT>(id)); });
    });
    ASSERT_FALSE(jumped);
    ASSERT_EQ(read, VENDOR_OK);
  }
  void TearDown() override {
    VENDORKIT_vSetHooks(nullptr);
    NavInfoGraphTest::TearDown();
  }
  test_support::TempRoot root_;
};

// The station's day: heights -0.5 to 2.5 m give nMin -1 and nMax 3 (zero at
// row 56); highs at 03:00 and 15:00, lows at 09:00 and 21:00. The stream's
// day: nMax lrint(2.5) = 2, the flood's 45 degrees at row lrint(7.5) + 1,
// the ebb's 225 at lrint(37.5) + 1, and the slack between them held.
TEST_F(NavInfoGraphKitTest, KitStationsDrawTheirDay) {
  line_window(true, kDay0 + 3600);
  s_Info.nSiteCode = 0;
  ASSERT_EQ(draw_vendor(), TRUE);
  struct Point {
    int k;
    S32 row;
  };
  for (const Point& p : {Point{0, 86}, Point{12, 131}, Point{24, 86}, Point{36, 41}, Point{60, 131}, Point{96, 86}}) {
    EXPECT_EQ(canvas_.at(vendor_x(p.k), p.row), kCurve) << "sample " << p.k;
  }
  EXPECT_EQ(canvas_.at(100, 56), kGrid);
  EXPECT_EQ(canvas_.at(84, 100), kMarker);  // 01:00

  line_window(false, kDay0 + 3600);
  s_Info.nSiteCode = 1;
  ASSERT_EQ(draw_vendor(), TRUE);
  for (const Point& p : {Point{12, 142}, Point{36, 142}, Point{60, 142}}) {
    EXPECT_EQ(canvas_.at(vendor_x(p.k), p.row), kCurve) << "speed " << p.k;
  }
  for (const Point& p : {Point{12, 9}, Point{24, 9}, Point{36, 39}, Point{48, 39}, Point{60, 9}}) {
    EXPECT_EQ(canvas_.at(vendor_x(p.k), p.row), kCurve) << "direction " << p.k;
  }
}

// The fault mended, with the kit's own reads: the card is gone (its file
// closed) when the day is stepped on the nav task or the palette changes on
// the chart information task; the read fails inside the kit, jumps back to
// the armed buffer, and the graph goes instead of the unit ending.
TEST_F(NavInfoGraphKitTest, CardGoneBeforeARedrawRemovesTheGraph) {
  for (bool tide : {true, false}) {
    SCOPED_TRACE(tide ? "tide" : "current");
    line_window(tide, kDay0);
    s_Info.nSiteCode = tide ? 0 : 1;
    ASSERT_EQ(draw_vendor(), TRUE);
  }
  U_CHART_CACHE_vCloseAllChartFiles();
  for (bool tide : {true, false}) {
    SCOPED_TRACE(tide ? "tide" : "current");
    line_window(tide, kDay0 + 86400);
    s_Info.nSiteCode = tide ? 0 : 1;
    canvas_.fill(kUntouched);
    EXPECT_EQ(draw_vendor(NAVTASK), FALSE);
    s_Info.bGraphPresent = TRUE;
    run_in(CHARTINFOTASK, [] { T_NAV_INFO_vRedrawGraph(); });
    EXPECT_EQ(s_Info.bGraphPresent, FALSE);
    EXPECT_EQ(s_Info.bRetrievingData, FALSE);
    EXPECT_TRUE(canvas_.all(kUntouched));
    EXPECT_TRUE(chart_test::mutex_free());
  }
}

// A day step by the east and west keys on the nav task draws the kit's next
// or previous day (its series asked for that date); once the card is gone,
// the step removes the graph.
TEST_F(NavInfoGraphKitTest, DayStepsByKeyOnTheNavTask) {
  MSG_KEY_CHANGE east{};
  east.key = KEY_BIT_CURSOR;
  east.state = KEY_DOWN;
  east.count = 1;
  east.cursor = CURSOR_EAST;
  MSG_KEY_CHANGE west = east;
  west.cursor = CURSOR_WEST;
  line_window(true, kDay0 + kNoon);
  s_Info.nSiteCode = 0;
  run_in(CHARTINFOTASK, [] { s_Info.bGraphPresent = T_NAV_INFO_bDrawGraph(); });
  ASSERT_EQ(s_Info.bGraphPresent, TRUE);

  BOOLEAN used = FALSE;
  canvas_.fill(kUntouched);
  run_in(NAVTASK, [&] { used = T_NAV_INFO_bHandleKeys(&east); });
  EXPECT_EQ(used, TRUE);
  EXPECT_EQ(s_Info.nGraphDate, kDay0 + kNoon + 86400);
  EXPECT_EQ(s_Info.bGraphPresent, TRUE);
  EXPECT_EQ(canvas_.at(260, 100), kMarker);
  EXPECT_EQ(canvas_.at(vendor_x(12), 131), kCurve);  // 03:00 of the next day: high water

  U_CHART_CACHE_vCloseAllChartFiles();
  canvas_.fill(kUntouched);
  run_in(NAVTASK, [&] { used = T_NAV_INFO_bHandleKeys(&west); });
  EXPECT_EQ(used, TRUE);
  EXPECT_EQ(s_Info.nGraphDate, kDay0 + kNoon);
  EXPECT_EQ(s_Info.bGraphPresent, FALSE);
  EXPECT_EQ(s_Info.bRetrievingData, FALSE);
  EXPECT_TRUE(canvas_.all(kUntouched));
  EXPECT_TRUE(chart_test::mutex_free());
}

// ---- Local day against Python ----

// For zones -300, +330 and +765 minutes with and without daylight saving,
// and times around the local day's ends: the in-house series asks from the
// local midnight (as UTC) for 86400 seconds, the kit's series asks for 00:00
// of the local date, the marker stands at the local time of day and the
// drawn date is the local date, all as Python's datetime has them.
TEST_F(NavInfoGraphTest, LocalDayAgreesWithPythonDatetime) {
  if (std::system("/usr/bin/python3 -c 'import datetime' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "oracle /usr/bin/python3 is missing";
  }
  struct Case {
    long long utc;
    int zone, dst;
  };
  std::vector<Case> cases;
  for (int zone : {-300, 330, 765}) {
    for (int dst : {0, 1}) {
      const long long shift = zone * 60LL + dst * 3600LL;
      const long long midnight = kDay0 + 86400LL * 40 - shift;  // a local midnight in April
      for (long long t : {midnight - 1, midnight, midnight + 1, midnight + kNoon, midnight + 86399}) {
        cases.push_back({t, zone, dst});
      }
      cases.push_back({kDay0 + 86400LL * 200 + 1234, zone, dst});  // in the autumn
    }
  }
  test_support::TempRoot folder{test_support::kFolderOnly};
  const std::string input = folder.path() + "/cases.txt";
  const std::string program = folder.path() + "/local_day.py";
  {
    std::ofstream in(input);
    for (const Case& c : cases) in << c.utc << " " << c.zone << " " << c.dst << "\n";
    std::ofstream py(program);
    py << "import datetime, sys\n"
          "for line in open(sys.argv[1]):\n"
          "    t, zone, dst = (int(v) for v in line.split())\n"
          "    tz = datetime.timezone(datetime.timedelta(minutes=zone + 60 * dst))\n"
          "    local = datetime.datetime.fromtimestamp(t, tz)\n"
          "    midnight = local.replace(hour=0, minute=0, second=0, microsecond=0)\n"
          "    second = (local - midnight).seconds\n"
          "    print(int(midnight.timestamp()), local.strftime('%Y%m%d'), local.strftime('%d.%m.%y'), second)\n";
  }
  std::string out;
  ASSERT_EQ(test_support::command_output("/usr/bin/python3 '" + program + "' '" + input + "'", &out), 0);
  struct Oracle {
    long long midnight;
    long date;
    std::string text;
    long second;
  };
  std::vector<Oracle> oracle;
  std::istringstream lines(out);
  for (Oracle o{}; lines >> o.midnight >> o.date >> o.text >> o.second;) oracle.push_back(o);
  ASSERT_EQ(oracle.size(), cases.size());
  g_series.values.assign(240, 1.0);
  // The host's own zone must not matter.
  for (const char* host : {"UTC", "Pacific/Auckland"}) {
    test_support::ScopedZone zone(host);
    for (size_t n = 0; n < cases.size(); ++n) {
      const Case& c = cases[n];
      const long long midnight = oracle[n].midnight;
      const long date = oracle[n].date;
      const std::string& text = oracle[n].text;
      const long second = oracle[n].second;
      SCOPED_TRACE(testing::Message() << host << " " << c.utc << " zone " << c.zone << " dst " << c.dst);
      set_s32("SLTZ", c.zone);
      set_u32("SDST", static_cast<U32>(c.dst));
      const S32 x = static_cast<S32>(68 + 2 * (second / 450));

      tovrine_window(true, static_cast<S32>(c.utc));
      ASSERT_EQ(draw_tovrine(), TRUE);
      EXPECT_EQ(g_series.from, midnight);
      EXPECT_EQ(g_series.to, midnight + 86400);
      EXPECT_EQ(canvas_.at(x, 100), kMarker);
      Canvas want;
      want.fill(kBg);
      const S32 left = (kW - width17(text)) / 2;
      want.text(left, 156, face17(), kMarker, text);
      const S32 right = left + width17(text) - 1;
      EXPECT_EQ(canvas_.region(left, 150, right, kH - 1), want.region(left, 150, right, kH - 1)) << text;

      s_TovrineInfo.bActive = FALSE;
      line_window(true, static_cast<S32>(c.utc), static_cast<SLONG>(c.zone * 60 + c.dst * 3600));
      ASSERT_EQ(draw_vendor(), TRUE);
      EXPECT_EQ(g_series.startDate, date);
      EXPECT_EQ(g_series.startTime, 0);
      EXPECT_EQ(canvas_.at(x, 100), kMarker);
    }
  }
}

}  // namespace nav_info_graph_cases
