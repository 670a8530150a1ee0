// The own boat on a chart pane: which icon (still, moving, no fix, ice mode,
// three sizes), turned by which heading, the line to the cursor, the heading
// line, the three course projections with the COG/SOG marks and their
// texts, and the north arrow box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/images.h"
#include "board/draw_log.h"
#include "chartoverlay/t_nav_boat.h"
#include "graphics/g_icon.h"
#include "graphics/g_image32.h"
#include "overlay_pane.h"
#include "support/layout_check.h"
#include "support/temp_root.h"
#include "runtime/system_states.h"
#include "ui/u_view.h"
#include "vendorkit/gr_pen_record.h"

namespace boat_cases {

using overlay_test::kBack;
using overlay_test::kEntry32;
using overlay_test::kEntry35;
using overlay_test::kEntry39;
using overlay_test::kH;
using overlay_test::kW;

constexpr COLOR kHeadingLine = 0x9192;
constexpr double kPi = 3.14159265358979323846;

double turn_of_step(S32 step) { return (36 - step) * 10 * kPi / 180.0; }

class BoatTest : public overlay_test::OverlayPane {
 protected:
  void SetUp() override {
    OverlayPane::SetUp();
    set_float("ISOG", 2.0f);
    set_u32("SCCP", COURSE_PROJECTION_HIDDEN);
  }
  void TearDown() override {
    DRAW_LOG_vSetPathForTests(nullptr);
    OverlayPane::TearDown();
  }

  POINT boat() const { return pixel_of(view_.ptBoatMM); }
  // The moving boat's picture turned by icon step `step`, on the expected picture.
  void expect_image(const IMAGE32& image, S32 step) {
    const POINT at = boat();
    const POINT centre{image.s32Width / 2, image.s32Height / 2};
    G_IMAGE32_vPutRotated(&expected_.bitmap, &image, &at, &centre, turn_of_step(step));
  }
  // An icon drawn upright, centred on the boat as the still boat is.
  void expect_upright(const ICON& icon) {
    const POINT b = boat();
    const S32 w = static_cast<S32>(G_ICON_u32GetWidth(&icon)), h = static_cast<S32>(G_ICON_u32GetHeight(&icon));
    const POINT at{b.x - w / 2 - 1, b.y - h / 2};
    G_ICON_vPut(&expected_.bitmap, &icon, &at);
  }

  // The texts the drawing put on the pane, read from the drawing log.
  std::vector<test_support::DrawRecord> texts_of_drawing() {
    const std::string path = dir_.path() + "/draw.log";
    DRAW_LOG_vSetPathForTests(path.c_str());
    U32* page = reinterpret_cast<U32*>(pane_.pixels.data());
    DRAW_LOG_vBeginPage(page);
    T_NAV_vRenderBoat(&view_);
    DRAW_LOG_vEndPage(page);
    EXPECT_EQ(DRAW_LOG_bWriteShown(pane_.pixels.data()), TRUE);
    std::ifstream in(path);
    std::stringstream body;
    body << in.rdbuf();
    test_support::DrawLog log;
    std::string error;
    EXPECT_TRUE(test_support::parse_draw_log(body.str(), &log, &error)) << error;
    std::vector<test_support::DrawRecord> out;
    for (const auto& r : log.records) {
      if (r.kind == test_support::DrawRecord::kText) out.push_back(r);
    }
    return out;
  }
  static const test_support::DrawRecord* find(const std::vector<test_support::DrawRecord>& texts,
                                              const std::string& s) {
    for (const auto& r : texts) {
      if (r.text == s) return &r;
    }
    return nullptr;
  }

  test_support::TempRoot dir_{test_support::kFolderOnly};
};

// Below 0.25 m/s without a heading sensor the boat is the still icon alone:
// no projection, no heading line; from 0.25 on it moves.
TEST_F(BoatTest, BelowAQuarterMetrePerSecondWithoutSensorTheStillIconAlone) {
  struct Case {
    float speed;
    BOOLEAN ice;
    bool still;
  } const cases[] = {
      {0.2f, FALSE, true}, {0.2f, TRUE, true}, {0.24f, FALSE, true}, {0.25f, FALSE, false}, {0.26f, TRUE, false},
  };
  set_u32("SCCP", COURSE_PROJECTION_STANDARD);
  set_bool("SNHL", TRUE);
  set_float("IHDC", 45.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " ice " << int{c.ice});
    set_float("ISOG", c.speed);
    set_bool("SICE", c.ice);
    pane_.clear();
    expected_.clear();
    T_NAV_vRenderBoat(&view_);
    EXPECT_EQ(pane_.count(kHeadingLine), 0);
    if (c.still) {
      expect_upright(c.ice ? Ice_icon_stationary : boat_icon_stationary);
      EXPECT_EQ(differences(), 0);
      EXPECT_EQ(pane_.count(kEntry39), 0);
    } else {
      // Heading 0 at scale 16: the large picture bow up, and the standard
      // projection 175 pixels ahead.
      EXPECT_GT(pane_.count(kEntry39), 100);
      expect_image(c.ice ? boat_icon_ice_0 : boat_icon_0, 0);
      EXPECT_NE(differences(), 0);
    }
  }
}

// A heading sensor (compass receiver or connected sensor) turns even the
// still boat to its heading; the heading line shows only with "SNHL".
TEST_F(BoatTest, HeadingSensorTurnsTheStillBoatAndDrawsTheHeadingLineWhenOn) {
  struct Case {
    U32 gpsType;
    BOOLEAN connected;
    BOOLEAN line;
  } const cases[] = {
      {GPS_TYPE_COMPASS, FALSE, TRUE}, {GPS_TYPE_COMPASS, FALSE, FALSE}, {0, TRUE, TRUE}, {4, FALSE, TRUE},
  };
  set_float("ISOG", 0.2f);
  set_u32("SCCP", COURSE_PROJECTION_STANDARD);
  set_float("IHDC", 90.0f);
  scale(13);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "GPSC " << c.gpsType << " IPCD " << int{c.connected} << " SNHL "
                                    << int{c.line});
    set_u32("GPSC", c.gpsType);
    set_bool("IPCD", c.connected);
    set_bool("SNHL", c.line);
    pane_.clear();
    expected_.clear();
    T_NAV_vRenderBoat(&view_);
    EXPECT_EQ(T_NAV_bHeadingLine(), c.line);
    EXPECT_EQ(pane_.count(kEntry39), 0);  // never a projection below 0.25 m/s
    const bool sensor = c.gpsType == GPS_TYPE_COMPASS || c.connected != FALSE;
    if (!sensor) {
      expect_upright(boat_icon_stationary);
      EXPECT_EQ(differences(), 0);
      EXPECT_EQ(pane_.count(kHeadingLine), 0);
      continue;
    }
    expect_image(boat_icon_0, 9);  // heading 90: turned a quarter clockwise
    const POINT b = boat();
    const S32 half = static_cast<S32>(G_ICON_u32GetHeight(&boat_icon_stationary)) / 2;
    if (c.line == FALSE) {
      EXPECT_EQ(differences(), 0);
      EXPECT_EQ(pane_.count(kHeadingLine), 0);
      continue;
    }
    // Two rows from half the still icon's height ahead of the boat to the
    // pane's right edge.
    for (S32 x = b.x + half; x < kW; ++x) {
      ASSERT_EQ(pane_.at(x, b.y), kHeadingLine) << x;
      ASSERT_EQ(pane_.at(x, b.y - 1), kHeadingLine) << x;
    }
    EXPECT_EQ(pane_.count(kHeadingLine), 2 * (kW - b.x - half));
    EXPECT_NE(pane_.at(b.x + half - 1, b.y + 1), kHeadingLine);
  }
}

// A sensor or boat heading that is not a number counts as north.
TEST_F(BoatTest, AHeadingThatIsNotANumberCountsAsNorth) {
  scale(13);
  set_float("ISOG", 0.2f);
  set_u32("GPSC", GPS_TYPE_COMPASS);
  set_bool("SNHL", TRUE);
  set_float("IHDC", std::nanf(""));
  T_NAV_vRenderBoat(&view_);
  const POINT b = boat();
  const S32 half = static_cast<S32>(G_ICON_u32GetHeight(&boat_icon_stationary)) / 2;
  EXPECT_EQ(pane_.at(b.x, b.y + half + 20), kHeadingLine);
  EXPECT_EQ(pane_.at(b.x, kH - 1), kHeadingLine);
  pane_.clear();
  set_u32("GPSC", 0);
  set_float("ISOG", 2.0f);
  view_.fBoatHeading = std::nanf("");
  T_NAV_vRenderBoat(&view_);
  expect_image(boat_icon_0, 0);
  EXPECT_EQ(differences(), 0);
}

// Without a usable fix the boat is the no-fix icon, still or moving.
TEST_F(BoatTest, WithoutAFixTheNoFixIconStillOrMoving) {
  H_DATABASE_bUpdateValueU32(FOURCC("IPFI"), 0, P_NORMAL);
  set_u32("SCCP", COURSE_PROJECTION_HIDDEN);
  view_.fBoatHeading = 90.0f;
  for (const float speed : {0.2f, 3.0f}) {
    SCOPED_TRACE(speed);
    set_float("ISOG", speed);
    pane_.clear();
    expected_.clear();
    T_NAV_vRenderBoat(&view_);
    if (speed < BOAT_STATIONARY_SPEED) {
      expect_upright(boat_icon_no_gps);
    } else {
      const POINT at = boat();
      const POINT centre{static_cast<S32>(G_ICON_u32GetWidth(&boat_icon_no_gps)) / 2,
                         static_cast<S32>(G_ICON_u32GetHeight(&boat_icon_no_gps)) / 2};
      G_ICON_vPutRotatedAngle(&expected_.bitmap, &boat_icon_no_gps, &at, &centre, turn_of_step(9));
    }
    EXPECT_FALSE(pane_.blank());
    EXPECT_EQ(differences(), 0);
  }
}

// Scale 13 and finer the large picture, 14 to 21 the medium, 22 on the small.
TEST_F(BoatTest, ThePictureSizeFollowsTheChartScale) {
  struct Case {
    S32 scale;
    BOOLEAN ice;
    const IMAGE32* image;
  } const cases[] = {
      {8, FALSE, &boat_icon_0},           {13, FALSE, &boat_icon_0},          {14, FALSE, &boat_icon_0_medium},
      {21, FALSE, &boat_icon_0_medium},   {22, FALSE, &boat_icon_0_small},    {25, FALSE, &boat_icon_0_small},
      {13, TRUE, &boat_icon_ice_0},       {14, TRUE, &boat_icon_ice_0_medium}, {21, TRUE, &boat_icon_ice_0_medium},
      {22, TRUE, &boat_icon_ice_0_small},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " ice " << int{c.ice});
    scale(c.scale);
    set_bool("SICE", c.ice);
    pane_.clear();
    expected_.clear();
    T_NAV_vRenderBoat(&view_);
    expect_image(*c.image, 0);
    EXPECT_FALSE(pane_.blank());
    EXPECT_EQ(differences(), 0);
  }
}

// The picture turns in 10-degree steps, the heading rounded to the nearest
// step, taken relative to a turned chart.
TEST_F(BoatTest, TheHeadingRoundsToTheNearestTenDegreeStep) {
  struct Case {
    float heading;
    S32 rotation;
    S32 step;
  } const cases[] = {
      {356.0f, 0, 0}, {354.0f, 0, 35}, {355.0f, 0, 0}, {4.9f, 0, 0},  {5.0f, 0, 1},
      {14.9f, 0, 1},  {90.0f, 0, 9},   {90.0f, 90, 0}, {10.0f, 90, 28}, {0.0f, 270, 9},
  };
  scale(13);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heading << " on a chart turned " << c.rotation);
    view_.fBoatHeading = c.heading;
    view_.nChartRotation = c.rotation;
    pane_.clear();
    expected_.clear();
    T_NAV_vRenderBoat(&view_);
    expect_image(boat_icon_0, c.step);
    EXPECT_EQ(differences(), 0);
  }
}

// With the cursor active a 3-pixel kit line joins boat and cursor; a boat
// beyond the pane gets only the line from the cursor towards it, cut at the
// pane's extent, and without the cursor nothing at all.
TEST_F(BoatTest, CursorLineFromTheBoatOrTowardsABoatBeyondThePane) {
  view_.bCursorActive = TRUE;
  view_.ptCenterMM = overlay_test::mercator(0.01, 0.01);
  view_.ptBoatMM = mm_at(300, 200);
  for (const U32 palette : {0u, 1u}) {
    set_u32("SPAL", palette);
    GR_PEN_RECORD record;
    T_NAV_vRenderBoat(&view_);
    const auto lines = record.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].fromX, 300);
    EXPECT_EQ(lines[0].fromY, 200);
    EXPECT_EQ(lines[0].arg0, view_.CenterOffset.x);
    EXPECT_EQ(lines[0].arg1, view_.CenterOffset.y);
    EXPECT_EQ(lines[0].width, 3);
    EXPECT_EQ(lines[0].color, GR_DIRECT_COLOR | (palette == 1 ? kEntry32 : kEntry35));
    EXPECT_EQ(view_.GrContext.tool, 0);
    EXPECT_EQ(view_.GrContext.pixelSize, 1);
  }

  // L = 0x32000000 / 65536 = 12800 Mercator metres at scale 16: a boat
  // 20000 east and 10000 north is cut where x reaches 12800.
  set_u32("SPAL", 0);
  const S32 L = 0x32000000 / view_.nPixelsPerMMM;
  struct Case {
    S32 dx, dy;
    bool outside;
  } const cases[] = {{20000, 10000, true}, {L, 0, true}, {L - 1, 0, false}, {0, -L, true}, {0, 1 - L, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    view_.ptBoatMM = POINT{view_.ptCenterMM.x + c.dx, view_.ptCenterMM.y + c.dy};
    pane_.clear();
    GR_PEN_RECORD record;
    T_NAV_vRenderBoat(&view_);
    const auto lines = record.lines();
    ASSERT_EQ(lines.size(), 1u);
    if (!c.outside) {
      EXPECT_EQ(lines[0].width, 3);  // the boat is drawn, and the line from it
      continue;
    }
    EXPECT_EQ(lines[0].fromX, view_.CenterOffset.x);
    EXPECT_EQ(lines[0].fromY, view_.CenterOffset.y);
    const double k = std::min(1.0, static_cast<double>(L) / std::max(std::abs(c.dx), std::abs(c.dy)));
    const POINT end = pixel_of(POINT{view_.ptCenterMM.x + static_cast<S32>(std::lround(c.dx * k)),
                                     view_.ptCenterMM.y + static_cast<S32>(std::lround(c.dy * k))});
    EXPECT_NEAR(lines[0].arg0, end.x, 1);
    EXPECT_NEAR(lines[0].arg1, end.y, 1);
    EXPECT_EQ(lines[0].width, 1);
    EXPECT_GT(pane_.count(kEntry35), 0);
    EXPECT_EQ(pane_.count(kEntry35) + pane_.count(kBack), kW * kH) << "the line alone";
  }
  view_.bCursorActive = FALSE;
  view_.ptBoatMM = POINT{view_.ptCenterMM.x + 20000, view_.ptCenterMM.y};
  pane_.clear();
  GR_PEN_RECORD record;
  T_NAV_vRenderBoat(&view_);
  EXPECT_TRUE(record.calls().empty());
  EXPECT_TRUE(pane_.blank());
}

TEST_F(BoatTest, PointOfSaleDemoDrawsNoBoat) {
  set_u32("CCST", STATE_POINT_OF_SALE);
  U_CHART_GENERIC_vSetPOSMode(TRUE);
  ASSERT_EQ(U_CHART_GENERIC_bIsPOSMode(), TRUE);
  view_.bCursorActive = TRUE;
  view_.ptBoatMM = mm_at(300, 200);
  GR_PEN_RECORD record;
  T_NAV_vRenderBoat(&view_);
  EXPECT_TRUE(record.calls().empty());
  EXPECT_TRUE(pane_.blank());
}

// "Standard": a 175-pixel line in the heading's 10-degree step ending in a
// dot; "Single Vector": a kit line of width 2 as long as the pane allows.
TEST_F(BoatTest, StandardAndSingleVectorProjections) {
  set_u32("SCCP", COURSE_PROJECTION_STANDARD);
  struct Standard {
    float heading;
    S32 dx, dy;  // the end from the boat
  } const standard[] = {{0.0f, 0, 175}, {90.0f, 175, 0}, {44.0f, 112, 134}, {46.0f, 134, 112}, {180.0f, 0, -175}};
  for (const Standard& c : standard) {
    SCOPED_TRACE(c.heading);
    view_.fBoatHeading = c.heading;
    pane_.clear();
    T_NAV_vRenderBoat(&view_);
    const POINT b = boat();
    // The dot of diameter 5 at the end, and nothing of it a step beyond.
    for (S32 d = -2; d <= 2; ++d) {
      EXPECT_EQ(pane_.at(b.x + c.dx + d, b.y + c.dy), kEntry39) << d;
      EXPECT_EQ(pane_.at(b.x + c.dx, b.y + c.dy + d), kEntry39) << d;
    }
    const double len = std::hypot(c.dx, c.dy);
    EXPECT_NE(pane_.at(b.x + static_cast<S32>(std::lround(c.dx * 186 / len)),
                       b.y + static_cast<S32>(std::lround(c.dy * 186 / len))),
              kEntry39);
    EXPECT_EQ(pane_.at(b.x + static_cast<S32>(std::lround(c.dx * 0.7)), b.y + static_cast<S32>(std::lround(c.dy * 0.7))),
              kEntry39);
  }

  set_u32("SCCP", COURSE_PROJECTION_SINGLE_VECTOR);
  struct Vector {
    S32 width, clipLeft;
    float heading;
    S32 dx, dy;
  } const vectors[] = {
      // min(width - 160, 432) x 10 x 3 / 12 pixels.
      {800, 0, 0.0f, 0, 1080}, {500, 0, 0.0f, 0, 850}, {500, 100, 0.0f, 0, 1080}, {500, 0, 90.0f, 850, 0},
      {500, 0, 270.0f, -850, 0},
  };
  for (const Vector& c : vectors) {
    SCOPED_TRACE(testing::Message() << c.width << " clip " << c.clipLeft << " heading " << c.heading);
    view_.nWindowWidth = c.width;
    pane_.bitmap.s32ClipLeft = c.clipLeft;
    view_.fBoatHeading = c.heading;
    GR_PEN_RECORD record;
    T_NAV_vRenderBoat(&view_);
    const auto lines = record.lines();
    ASSERT_EQ(lines.size(), 1u);
    const POINT b = boat();
    EXPECT_EQ(lines[0].fromX, b.x);
    EXPECT_EQ(lines[0].fromY, b.y);
    EXPECT_EQ(lines[0].arg0, b.x + c.dx);
    EXPECT_EQ(lines[0].arg1, b.y + c.dy);
    EXPECT_EQ(lines[0].width, 2);
    EXPECT_EQ(lines[0].color, GR_DIRECT_COLOR | kEntry39);
  }
  pane_.bitmap.s32ClipLeft = 0;
}

// "COG/SOG": 2 m/s at scale 16 puts the marks at 1 to 4 statute miles with
// the minutes to each; "SUDS" 2 at scale 13 labels them in feet.
TEST_F(BoatTest, CogSogMarksCarryDistanceAndTime) {
  set_u32("SCCP", COURSE_PROJECTION_COG_SOG);
  struct Case {
    S32 scale;
    U32 units;
    std::vector<std::string> times;
    std::vector<std::string> distances;
    std::string unit;
  } const cases[] = {
      {16, 2, {"13.4", "26.8", "40.2", "53.6"}, {"1.0", "2.0", "3.0", "4.0"}, "sm"},
      {13, 2, {"1.8", "3.7", "5.5", "7.4"}, {"724", "1448", "2172", "2896"}, "ft"},
      {16, U_KM, {"13.4", "26.8", "40.2", "53.6"}, {"1.6", "3.2", "4.8", "6.4"}, "km"},
      {16, U_NAUT_MILES_M, {"13.4", "26.8", "40.2", "53.6"}, {"0.9", "1.7", "2.6", "3.5"}, "nm"},
      {13, U_NAUT_MILES_M, {"1.8", "3.7", "5.5", "7.4"}, {"221", "441", "662", "883"}, "m"},
      {12, U_NAUT_MILES_FT, {"0.8", "1.7", "2.5", "3.4"}, {"330", "660", "990", "1320"}, "ft"},
      {25, 2, {">1 Day", ">1 Day", ">1 Day", ">1 Day"}, {"500", "1000", "1500", "2000"}, "sm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " SUDS " << c.units);
    scale(c.scale);
    set_u32("SUDS", c.units);
    // The boat low in the pane, heading north: all four marks (about 100
    // pixels apart at these scales) inside it.
    view_.ptBoatMM = mm_at(400, 10);
    pane_.clear();
    const auto texts = texts_of_drawing();
    std::vector<std::string> missing;
    for (const auto& s : c.times) {
      if (find(texts, s) == nullptr) missing.push_back(s);
    }
    for (const auto& s : c.distances) {
      if (find(texts, s) == nullptr) missing.push_back(s);
    }
    if (find(texts, c.unit) == nullptr) missing.push_back(c.unit);
    std::string all;
    for (const auto& r : texts) all += "[" + r.text + "] ";
    EXPECT_TRUE(missing.empty()) << "missing " << missing.size() << " of: " << all;
    EXPECT_EQ(texts.size(), c.times.size() + c.distances.size() + 1) << all;
  }
}

TEST_F(BoatTest, CogSogTicksCrossTheHeadingAtEachMark) {
  set_u32("SCCP", COURSE_PROJECTION_COG_SOG);
  set_u32("SUDS", 2);
  view_.ptBoatMM = mm_at(400, 10);
  GR_PEN_RECORD record;
  T_NAV_vRenderBoat(&view_);
  const POINT b = boat();
  // One statute mile at scale 16 near the equator: about 100 pixels.
  const double mile = 1609.344 * U_NAV_u16ScalingMMPerKm(view_.ptBoatMM.y) / 1024.0 * view_.nPixelsPerMMM / 1048576.0;
  std::vector<S32> rows;
  for (S32 y = 0; y < kH; ++y) {
    if (pane_.at(b.x + 15, y) == kEntry39) rows.push_back(y);
  }
  ASSERT_FALSE(rows.empty());
  for (int i = 1; i <= 4; ++i) {
    const S32 mark = b.y + static_cast<S32>(std::lround(i * mile));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](S32 y) { return std::abs(y - mark) <= 2; }))
        << "mark " << i << " near row " << mark;
  }
  for (const S32 y : rows) {
    bool nearMark = false;
    for (int i = 1; i <= 4; ++i) nearMark = nearMark || std::abs(y - (b.y + i * mile)) <= 3;
    EXPECT_TRUE(nearMark) << "a tick pixel away from every mark at row " << y;
  }
  // The projection line of width 2 from the bow to the fourth mark.
  const auto lines = record.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].width, 2);
  EXPECT_EQ(lines[0].fromX, b.x);
  EXPECT_EQ(lines[0].fromY, b.y + static_cast<S32>(G_ICON_u32GetHeight(&boat_icon_stationary)));
  EXPECT_EQ(lines[0].arg0, b.x);
  EXPECT_NEAR(lines[0].arg1, b.y + 4 * mile, 2);
}

// Heading south on a north-up chart the texts change sides so that they
// stay readable: the time right of the mark, the distance left of it.
TEST_F(BoatTest, SouthboundOnANorthUpChartTheTextsChangeSides) {
  set_u32("SCCP", COURSE_PROJECTION_COG_SOG);
  set_u32("SUDS", 2);
  view_.fBoatHeading = 180.0f;
  view_.ptBoatMM = mm_at(400, 470);
  for (const U32 orientation : {0u, 1u}) {
    SCOPED_TRACE(orientation);
    set_u32("SCOR", orientation);
    pane_.clear();
    const auto texts = texts_of_drawing();
    const auto* time = find(texts, "13.4");
    const auto* distance = find(texts, "1.0");
    const auto* unit = find(texts, "sm");
    ASSERT_NE(time, nullptr);
    ASSERT_NE(distance, nullptr);
    ASSERT_NE(unit, nullptr);
    const S32 mx = boat().x;
    if (orientation == 0) {
      EXPECT_GE(time->left, mx + 18);
      EXPECT_LE(distance->right, mx - 19);
      // At the bow the unit ends 9 pixels left of the heading.
      EXPECT_LE(unit->right, mx - 9);
      EXPECT_GE(unit->right, mx - 14);
    } else {
      EXPECT_LT(time->left, mx);
      EXPECT_GT(distance->right, mx);
      EXPECT_GE(unit->right, mx + 12);
    }
  }
}

// South-bound is strictly between 90 and 270 degrees: exactly east and
// exactly west keep the layout of the headings just north of them, and the
// layout changes just past east.
TEST_F(BoatTest, SouthboundIsStrictlyBetweenEastAndWest) {
  set_u32("SCCP", COURSE_PROJECTION_COG_SOG);
  set_u32("SUDS", 2);
  set_u32("SCOR", 0);
  view_.ptBoatMM = mm_at(400, 240);
  const auto first_time = [&](float heading) {
    view_.fBoatHeading = heading;
    pane_.clear();
    const auto texts = texts_of_drawing();
    const auto* time = find(texts, "13.4");
    return time != nullptr ? POINT{time->left, time->top} : POINT{-1000, -1000};
  };
  const struct {
    float heading, beside;
    bool same;
  } cases[] = {{90.0f, 89.5f, true}, {90.5f, 89.5f, false}, {270.0f, 270.5f, true}, {269.5f, 270.5f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heading << " beside " << c.beside);
    const POINT a = first_time(c.heading);
    const POINT b = first_time(c.beside);
    ASSERT_NE(a.x, -1000);
    ASSERT_NE(b.x, -1000);
    EXPECT_EQ(std::abs(a.x - b.x) + std::abs(a.y - b.y) <= 4, c.same) << a.x << "," << a.y << " / " << b.x << "," << b.y;
  }
}

// A boat beyond the screen shows its marks only when its heading points
// between the bearings to two reference corners.
TEST_F(BoatTest, ABoatOffTheScreenShowsMarksOnlyHeadingIntoTheView) {
  set_u32("SCCP", COURSE_PROJECTION_COG_SOG);
  scale(20);
  struct Case {
    S32 dx, dy;  // the boat from the pane centre, Mercator metres
    float heading;
    bool marks;
  } const cases[] = {
      // East of the screen: the bearings to the corners lie near west.
      {150000, 0, 200.0f, false},
      {150000, 0, 270.0f, true},
      {150000, 0, 45.0f, true},
      // South of it: both bearings lie either side of north, about 0.95
      // degrees from it.
      {0, -100000, 0.0f, true},
      {0, -100000, 359.5f, true},
      {0, -100000, 0.5f, true},
      {0, -100000, 2.0f, false},
      {0, -100000, 45.0f, false},
      // North of it heading south, and west of it heading east: the
      // quadrant bounds 180 and 90 themselves.
      {0, 100000, 180.0f, true},
      {-150000, 0, 90.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy << " heading " << c.heading);
    view_.ptBoatMM = POINT{view_.ptCenterMM.x + c.dx, view_.ptCenterMM.y + c.dy};
    const POINT b = boat();
    ASSERT_TRUE(b.x > kW || b.x < 0 || b.y < 0 || b.y > kH);
    view_.fBoatHeading = c.heading;
    GR_PEN_RECORD record;
    T_NAV_vRenderBoat(&view_);
    EXPECT_EQ(record.lines().size(), c.marks ? 1u : 0u);
  }
}

// The north-arrow box in the lower right corner, 86 pixels higher in the
// instrument views, without the clip's left in the split sonar view, the
// arrow turned with the chart.
TEST_F(BoatTest, NorthArrowBoxInTheCornerTurnedWithTheChart) {
  const S32 boxW = static_cast<S32>(G_ICON_u32GetWidth(&NupBox));
  const S32 boxH = static_cast<S32>(G_ICON_u32GetHeight(&NupBox));
  const S32 arrowW = static_cast<S32>(G_ICON_u32GetWidth(&NupArrow));
  const S32 arrowH = static_cast<S32>(G_ICON_u32GetHeight(&NupArrow));
  struct Case {
    S32 view;
    S32 clipLeft;
    S32 clipBottom;
    double rotation;  // degrees
    S32 x, y;         // the box's lower-left corner
  } const cases[] = {
      {CHART_PLUS_CHART_VIEW_PRIORITY, 0, 0, 0.0, kW - 10 - boxW - arrowW / 2, 25},
      {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, 0, 0, 0.0, kW - 10 - boxW - arrowW / 2, 25 + 86},
      {CHART_INSTRUMENT_VIEW_PRIORITY, 0, 10, 0.0, kW - 10 - boxW - arrowW / 2, 35 + 86},
      {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 0, 0, 90.0, kW - 10 - boxW - arrowW / 2, 25},
      {CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, 300, 0, 0.0, 400 - 10 - boxW - arrowW / 2, 25},
      {CHART_PLUS_CHART_VIEW_PRIORITY, 300, 0, 30.0, 700 - 10 - boxW - arrowW / 2, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " clip left " << c.clipLeft);
    set_s32("CVEW", c.view);
    view_.nWindowWidth = c.clipLeft == 0 ? kW : 400;
    pane_.bitmap.s32ClipLeft = c.clipLeft;
    pane_.bitmap.s32ClipBottom = c.clipBottom;
    expected_.bitmap.s32ClipLeft = c.clipLeft;
    expected_.bitmap.s32ClipBottom = c.clipBottom;
    gr_SetRotationAngle(&view_.RotContext, c.rotation);
    pane_.clear();
    expected_.clear();
    T_NAV_vRenderNupArrow(&view_);
    const POINT box{c.x, c.y};
    G_ICON_vPut(&expected_.bitmap, &NupBox, &box);
    const POINT arrow{box.x + boxW - 4, box.y + 1 + boxH - arrowH / 2 + std::abs(boxH - arrowH) / 2};
    const POINT centre{arrowW / 2, arrowH / 2};
    G_ICON_vPutRotatedAngle(&expected_.bitmap, &NupArrow, &arrow, &centre, c.rotation * kPi / 180.0);
    EXPECT_FALSE(pane_.blank());
    EXPECT_EQ(differences(), 0);
  }
  pane_.bitmap.s32ClipLeft = 0;
  pane_.bitmap.s32ClipBottom = 0;
}

}  // namespace boat_cases
