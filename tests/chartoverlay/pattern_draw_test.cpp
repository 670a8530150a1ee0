// The target rings and the grid pattern around a waypoint, read from the
// kit's record of pen calls and from the pane's bitmap (their label boxes
// and texts).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chartoverlay/t_nav_boat.h"
#include "chartoverlay/t_nav_pattern_draw.h"
#include "graphics/g_box.h"
#include "graphics/g_fonts.h"
#include "navdata/nav_records.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_nav_geometry.h"
#include "overlay_pane.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "vendorkit/gr_pen_record.h"

namespace {

using overlay_test::kBack;
using overlay_test::kEntry35;
using overlay_test::kH;
using overlay_test::kW;

constexpr COLOR kPatternBoxColour = 0x001F;
constexpr U16 kPatternTarget = 7;
constexpr U16 kPatternGrid = 9;

// One label as the tests expect it: the pixel it hangs from and its text.
struct PATTERN_LABEL {
  S32 x;
  S32 y;
  std::string text;
};

class PatternDraw : public overlay_test::OverlayPane {
 protected:
  void SetUp() override {
    OverlayPane::SetUp();
    gCOLOR_pcolColorTable[T_NAV_PATTERN_LABEL_BOX_ENTRY] = kPatternBoxColour;
    clear_waypoints();
    set_u32("SUDS", U_KM);
  }
  void TearDown() override {
    clear_waypoints();
    OverlayPane::TearDown();
  }
  static void clear_waypoints() {
    std::memset(T_NAV_pWaypointTable(), 0, sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS);
    T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  }
  static void put_waypoint(U16 index, POINT pt, U8 kind = NAV_SLOT_WAYPOINT) {
    WAYPOINT& w = T_NAV_pWaypointTable()[index];
    w = WAYPOINT{};
    w.u8StatusBits = NAV_SLOT_u8MakeByte0(kind, FALSE, FALSE);
    w.pt = pt;
    std::strncpy(w.sName, "PATTERN", NAV_WAYPOINT_NAME_BYTES);
    T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  }
  // A waypoint at an offset in whole pixels from the pane centre (at a
  // scale that is a power of two, exactly).
  POINT at_pixels(S32 dx, S32 dy) const {
    const S64 perPixel = (S64{1} << 20) / view_.nPixelsPerMMM;
    return POINT{view_.ptCenterMM.x + static_cast<S32>(dx * perPixel),
                 view_.ptCenterMM.y + static_cast<S32>(dy * perPixel)};
  }

  // A distance in true metres as Mercator metres at the pane centre (the
  // spacing the patterns use) and as pixels.
  S32 mercator_metres(U32 metres) const {
    return static_cast<S32>((S64{metres} * U_NAV_u16ScalingMMPerKm(view_.ptCenterMM.y)) >> 10);
  }
  double pixels(U32 metres) const { return mercator_metres(metres) * (view_.nPixelsPerMMM / 1048576.0); }

  void draw_rings() {
    MutexGuard lock(RES_NAV_DATA);
    T_NAV_vRenderTargetRings(&view_);
  }
  void draw_grid() {
    MutexGuard lock(RES_NAV_DATA);
    T_NAV_vRenderWaypointGrid(&view_);
  }

  // The points the pen visited: where it was set down, then each line's end.
  static std::vector<std::vector<POINT>> strokes(const GR_PEN_RECORD& record) {
    std::vector<std::vector<POINT>> out;
    for (const GR_PEN_CALL& c : record.calls()) {
      if (c.op == GR_PEN_OP::PEN_POS) out.push_back({POINT{static_cast<S32>(c.arg0), static_cast<S32>(c.arg1)}});
      if (c.op == GR_PEN_OP::DRAW_LINE && !out.empty()) {
        out.back().push_back(POINT{static_cast<S32>(c.arg0), static_cast<S32>(c.arg1)});
      }
    }
    return out;
  }

  // The label's box pixels and its text's pixels agree with a box and the
  // text drawn by hand at the label's place.
  void expect_label(const PATTERN_LABEL& label) {
    const FONT_DEF* font = myriad_pro_bold_size14_font_def_ptr;
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(label.text.c_str())));
    const S32 left = label.x + 4 - w / 2;
    const S32 bottom = label.y - 3;
    SCOPED_TRACE(label.text + " at " + std::to_string(label.x) + "," + std::to_string(label.y));
    // The box's corners, and nothing of it just outside them.
    EXPECT_EQ(pane_.at(left, bottom), kPatternBoxColour);
    EXPECT_EQ(pane_.at(left + w + 7, bottom + 18), kPatternBoxColour);
    EXPECT_NE(pane_.at(left - 1, bottom + 1), kPatternBoxColour);
    EXPECT_NE(pane_.at(left + w + 8, bottom + 1), kPatternBoxColour);
    EXPECT_NE(pane_.at(left, bottom + 19), kPatternBoxColour);
    // The text: the same pixels as the text put by hand at (x + 8 - w/2, y + 1).
    expected_.clear();
    POINT anchor{label.x + 8 - w / 2, label.y + 1};
    G_STRING_vPut(&expected_.bitmap, kEntry35, &anchor, font, reinterpret_cast<const BYTE*>(label.text.c_str()));
    S32 textPixels = 0;
    S32 mismatches = 0;
    for (S32 y = bottom; y < bottom + 19; ++y) {
      for (S32 x = left; x < left + w + 8; ++x) {
        const bool want = expected_.at(x, y) == kEntry35;
        textPixels += want ? 1 : 0;
        mismatches += want != (pane_.at(x, y) == kEntry35) ? 1 : 0;
      }
    }
    EXPECT_GT(textPixels, 10);
    EXPECT_EQ(mismatches, 0);
  }
};

// ---- Target rings ----

// The rings' radii are one, two and three scale-bar spacings, labelled with
// the bar's numbers, in kit colour 23 with a two-pixel pen left reset after.
TEST_F(PatternDraw, RingsAreOneTwoAndThreeScaleBarSpacings) {
  const struct {
    U32 units;
    S32 scale;
    double metres[3];
    const char* labels[3];
  } cases[] = {
      // Radii in true metres: one spacing, two, three.
      {U_KM, 16, {1000, 2000, 3000}, {"1", "2", "3"}},
      {U_NAUT_MILES_FT, 15, {463, 926, 1389}, {"0.25", "0.5", "0.75"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    pane_.clear();
    set_u32("SUDS", c.units);
    scale(c.scale);
    put_waypoint(kPatternTarget, view_.ptCenterMM);
    set_u32("ITWP", kPatternTarget);
    GR_PEN_RECORD record;
    draw_rings();
    const auto rings = strokes(record);
    ASSERT_EQ(rings.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      ASSERT_EQ(rings[i].size(), 73u) << "bearings 0 to 360 in steps of 5";
      const double r = static_cast<double>(i + 1) * pixels(static_cast<U32>(c.metres[0]));
      for (const POINT& p : rings[i]) {
        EXPECT_NEAR(std::hypot(p.x - view_.CenterOffset.x, p.y - view_.CenterOffset.y), r, 1.5) << i;
      }
      // Bearing 0 is north (up), 90 east.
      EXPECT_NEAR(rings[i][0].y - view_.CenterOffset.y, r, 1.0);
      EXPECT_NEAR(rings[i][18].x - view_.CenterOffset.x, r, 1.0);
      expect_label(PATTERN_LABEL{view_.CenterOffset.x,
                                 view_.CenterOffset.y - static_cast<S32>(std::floor(r)), c.labels[i]});
    }
    for (const GR_PEN_CALL& l : record.lines()) {
      EXPECT_EQ(l.color, T_NAV_PATTERN_COLOR);
      EXPECT_EQ(l.width, 2);
    }
    const auto& calls = record.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].op, GR_PEN_OP::DRAWING_TOOL);
    EXPECT_EQ(calls[calls.size() - 2].arg0, 0);
    EXPECT_EQ(calls.back().op, GR_PEN_OP::PIXEL_SIZE);
    EXPECT_EQ(calls.back().arg0, 1);
  }
}

// A target item that is missing, 0xFFFF, or points to a free slot draws
// nothing; a temporary or man-overboard waypoint is a target like any other.
TEST_F(PatternDraw, RingsNeedATargetWaypoint) {
  const struct {
    bool itemSet;
    U32 index;
    U8 kind;
    bool drawn;
  } cases[] = {
      {false, kPatternTarget, NAV_SLOT_WAYPOINT, false},
      {true, 0xFFFF, NAV_SLOT_WAYPOINT, false},
      {true, kPatternTarget, NAV_SLOT_FREE, false},
      {true, kPatternTarget, NAV_SLOT_WAYPOINT, true},
      {true, kPatternTarget, NAV_SLOT_TEMPORARY_WAYPOINT, true},
      {true, kPatternTarget, NAV_SLOT_MOB_WAYPOINT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " kind " + std::to_string(c.kind));
    H_DATABASE_vInit();
    set_u32("SUDS", U_KM);
    pane_.clear();
    clear_waypoints();
    if (c.kind != NAV_SLOT_FREE) put_waypoint(kPatternTarget, view_.ptCenterMM, c.kind);
    if (c.itemSet) set_u32("ITWP", c.index);
    GR_PEN_RECORD record;
    draw_rings();
    EXPECT_EQ(record.lines().size(), c.drawn ? 3u * 72u : 0u);
    EXPECT_EQ(pane_.count(kPatternBoxColour) > 0, c.drawn);
  }
}

// A ring wholly outside the extent draws nothing and no label; one that
// reaches into the pane is drawn, and labelled only while its label point
// lies within 32 pixels of the bitmap.
TEST_F(PatternDraw, RingsOutsideDrawNothingAndFarLabelsAreDropped) {
  scale(16);  // 1 km rings: some 62, 124 and 187 pixels
  set_u32("ITWP", kPatternTarget);
  {
    // 1000 pixels above the centre: beyond the 800-pixel extent.
    put_waypoint(kPatternTarget, at_pixels(0, 1000));
    GR_PEN_RECORD record;
    draw_rings();
    EXPECT_TRUE(record.lines().empty());
    EXPECT_TRUE(pane_.blank());
  }
  {
    // The centre 300 pixels below the pane's centre (y -60): the label
    // points of rings 1 to 3 lie at y -122, -185, -247, all more than 32
    // pixels below the bitmap, yet every ring shows.
    pane_.clear();
    put_waypoint(kPatternTarget, at_pixels(0, -300));
    GR_PEN_RECORD record;
    draw_rings();
    EXPECT_EQ(strokes(record).size(), 3u);
    EXPECT_FALSE(pane_.blank());
    EXPECT_EQ(pane_.count(kPatternBoxColour), 0);
  }
}

// The label's reach at its bounds: 32 pixels off each side of the bitmap,
// inclusive.
TEST_F(PatternDraw, RingLabelReachesThirtyTwoPixelsOffTheBitmap) {
  const BITMAP& b = pane_.bitmap;
  const struct {
    S32 x, y;
    bool labelled;
  } cases[] = {
      {-33, 100, false}, {-32, 100, true},    {-31, 100, true},
      {kW + 31, 100, true}, {kW + 32, 100, true}, {kW + 33, 100, false},
      {200, -33, false}, {200, -32, true},    {200, -31, true},
      {200, kH + 31, true}, {200, kH + 32, true}, {200, kH + 33, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(T_NAV_bPatternLabelInReach(&b, c.x, c.y) != FALSE, c.labelled) << c.x << "," << c.y;
  }
  // And in the drawing: a ring whose label point lies 10 pixels below the
  // bitmap shows the upper part of its label box.
  scale(16);
  set_u32("ITWP", kPatternTarget);
  // Ring 1's label hangs 62 pixels below the centre: centre at y 52 puts it at -10.
  put_waypoint(kPatternTarget, at_pixels(0, 52 - view_.CenterOffset.y));
  draw_rings();
  EXPECT_EQ(pane_.at(view_.CenterOffset.x + 2, 5), kPatternBoxColour);
}

// Samples agree within a pixel with the same circle computed in doubles,
// at scales below and above 0xFFFF pixels per 2^20 Mercator metres (the
// precision shift) and for radii from 0x8000 Mercator metres on (the
// radius reduction), away from the equator too.
TEST_F(PatternDraw, RingSamplesFollowTheExactCircle) {
  const struct {
    S32 scale;
    double lat;
    S32 dxPixels, dyPixels;
  } cases[] = {
      {12, 0.0, 3, -5},   // 1 << 20: shift 5
      {15, 0.0, 0, 0},    // 1 << 17: shift 2
      {16, 45.0, 10, 7},  // 1 << 16 = 0xFFFF + 1: shift 1
      {17, 0.0, -20, 0},  // 0x8000: no shift
      {17, 60.0, 0, 15},
      {20, 0.0, 5, 5},    // radii 15000, 30000, 45000: the last reduced
      {21, 30.0, 0, 0},   // 25000 x 1.15: all but the first reduced
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.scale) + " at " + std::to_string(c.lat));
    scale(c.scale);
    view_.ptCenterMM = overlay_test::mercator(c.lat, 10.0);
    put_waypoint(kPatternTarget, at_pixels(c.dxPixels, c.dyPixels));
    set_u32("ITWP", kPatternTarget);
    GR_PEN_RECORD record;
    draw_rings();
    const auto rings = strokes(record);
    ASSERT_EQ(rings.size(), 3u);
    const SCALE_BAR_LENGTHS* row = T_NAV_pGetScaleBarLengths(c.scale);
    ASSERT_NE(row, nullptr);
    const double spacing = std::floor(row->nMeters * static_cast<double>(U_NAV_u16ScalingMMPerKm(view_.ptCenterMM.y)) / 1024.0);
    const double perMM = view_.nPixelsPerMMM / 1048576.0;
    const double cx = view_.CenterOffset.x + c.dxPixels;
    const double cy = view_.CenterOffset.y + c.dyPixels;
    for (size_t i = 0; i < 3; ++i) {
      ASSERT_EQ(rings[i].size(), 73u);
      const double r = (static_cast<double>(i) + 1.0) * spacing * perMM;
      for (size_t k = 0; k < rings[i].size(); ++k) {
        const double a = static_cast<double>(k) * 5.0 * M_PI / 180.0;
        EXPECT_NEAR(rings[i][k].x, cx + r * std::sin(a), 1.0) << i << " bearing " << k * 5;
        EXPECT_NEAR(rings[i][k].y, cy + r * std::cos(a), 1.0) << i << " bearing " << k * 5;
      }
    }
  }
}

// A ring cut by the extent breaks where it leaves and starts a new stroke
// where it comes back.
TEST_F(PatternDraw, RingLeavingTheExtentBreaksItsStroke) {
  scale(16);  // the extent is 800 pixels; ring 3 some 187 pixels
  set_u32("ITWP", kPatternTarget);
  // Centred 700 pixels right: ring 3 crosses x = 800 and ring 1 does not.
  put_waypoint(kPatternTarget, at_pixels(700, 0));
  GR_PEN_RECORD record;
  draw_rings();
  const auto s = strokes(record);
  // Ring 1 whole (73 points); ring 2 from bearing 0 to 50, then from 130
  // on; ring 3 from 0 to 30, then from 150 on.
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].size(), 73u);
  for (size_t i = 1; i < s.size(); ++i) {
    for (const POINT& p : s[i]) EXPECT_LE(p.x - view_.CenterOffset.x, 800) << i;
  }
  EXPECT_EQ(s[1].size(), 11u);
  EXPECT_EQ(s[2].size(), 47u);
  EXPECT_EQ(s[3].size(), 7u);
  EXPECT_EQ(s[4].size(), 43u);
}

// ---- Grid pattern ----

// Unturned: 7 horizontal and 7 vertical lines, six spacings long, around the
// waypoint; labels one, two and three spacings below it.
TEST_F(PatternDraw, GridIsSevenBySevenLinesSixSpacingsAcross) {
  scale(16);  // spacing 1 km, some 62 pixels
  put_waypoint(kPatternGrid, view_.ptCenterMM);
  set_u32("IGWP", kPatternGrid);
  set_float("SNGA", 0.0f);
  GR_PEN_RECORD record;
  draw_grid();
  const auto lines = record.lines();
  ASSERT_EQ(lines.size(), 14u);
  const double s = pixels(1000);
  std::set<std::pair<double, char>> seen;
  for (const GR_PEN_CALL& l : lines) {
    EXPECT_EQ(l.color, T_NAV_PATTERN_COLOR);
    EXPECT_EQ(l.width, 2);
    const double x0 = l.fromX - 400.0, y0 = l.fromY - 240.0, x1 = l.arg0 - 400.0, y1 = l.arg1 - 240.0;
    if (std::abs(y0 - y1) <= 1.0) {
      EXPECT_NEAR(std::abs(x1 - x0), 6 * s, 2.0);
      seen.insert({std::round(y0 / s), 'h'});
    } else {
      EXPECT_NEAR(std::abs(x0 - x1), 0.0, 1.0);
      EXPECT_NEAR(std::abs(y1 - y0), 6 * s, 2.0);
      seen.insert({std::round(x0 / s), 'v'});
    }
  }
  EXPECT_EQ(seen.size(), 14u) << "each of the seven rows and columns once";
  for (const auto& [j, text] : {std::pair<S32, const char*>{1, "1"}, {2, "2"}, {3, "3"}}) {
    // The pixel conversion rounds half up.
    expect_label(PATTERN_LABEL{400, 240 + static_cast<S32>(std::floor(0.5 - j * s)), text});
  }
}

// Turned by 45 degrees the grid is a diamond: every line runs diagonally, and
// the labels follow the turned axis.
TEST_F(PatternDraw, GridTurnedByFortyFiveIsADiamond) {
  scale(16);
  put_waypoint(kPatternGrid, view_.ptCenterMM);
  set_u32("IGWP", kPatternGrid);
  set_float("SNGA", 45.0f);
  GR_PEN_RECORD record;
  draw_grid();
  const auto lines = record.lines();
  ASSERT_EQ(lines.size(), 14u);
  for (const GR_PEN_CALL& l : lines) {
    const double dx = l.arg0 - l.fromX;
    const double dy = l.arg1 - l.fromY;
    EXPECT_NEAR(std::abs(dx), std::abs(dy), 2.0);
    EXPECT_NEAR(std::hypot(dx, dy), 6 * pixels(1000), 2.0);
  }
  // The label points: (0, -j spacings) turned by the grid's own turn.
  GP_ROTCONTEXT turn{};
  gr_ResetRotationContext(&turn);
  gr_SetRotationAngle(&turn, 45.0);
  for (const auto& [j, text] : {std::pair<S32, const char*>{1, "1"}, {2, "2"}, {3, "3"}}) {
    const POINT before{0, -mercator_metres(1000) * j};
    POINT after{};
    U_NAV_vRotatePoint(&turn, &before, &after);
    POINT p = after;
    U_NAV_vConvertMMToPixel(&p, &view_.RotContext, view_.CenterOffset, view_.nPixelsPerMMM);
    EXPECT_NEAR(std::abs(p.x - 400), std::abs(p.y - 240), 1.0) << "on a diagonal";
    expect_label(PATTERN_LABEL{p.x, p.y, text});
  }
}

// Lines are clipped to the extent and drawn only when some part lies in it:
// a grid beyond the extent draws nothing (no line clamped onto its border);
// one centred on the extent's right edge keeps its rows and the columns up
// to that edge.
TEST_F(PatternDraw, GridLinesOutsideTheExtentAreNotDrawn) {
  scale(16);  // extent 800 pixels = 12800 Mercator metres
  set_u32("IGWP", kPatternGrid);
  set_float("SNGA", 0.0f);
  const S32 s = mercator_metres(1000);
  const struct {
    S32 dxMM;
    size_t lines;
  } cases[] = {
      {12800 + 3 * s + 1, 0},  // the nearest column one metre beyond the edge
      {12800 + 3 * s, 7 + 1},  // the nearest column on the edge, the rows touching it
      {12800, 7 + 4},          // rows clipped, columns -3 .. 0
      {12799, 7 + 4},
      {12801, 7 + 3},
      {0, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dxMM);
    put_waypoint(kPatternGrid, POINT{view_.ptCenterMM.x + c.dxMM, view_.ptCenterMM.y});
    GR_PEN_RECORD record;
    draw_grid();
    const auto lines = record.lines();
    EXPECT_EQ(lines.size(), c.lines);
    for (const GR_PEN_CALL& l : lines) {
      EXPECT_LE(l.fromX, 400 + 800);
      EXPECT_LE(l.arg0, 400 + 800);
    }
  }
}

// Across the 180th meridian a pattern just east of it is drawn on the near
// side of a pane centred just west of it.
TEST_F(PatternDraw, PatternsAcrossTheDateLineAreDrawnOnTheNearSide) {
  scale(16);
  view_.ptCenterMM = overlay_test::mercator(0.0, 179.999);
  put_waypoint(kPatternTarget, overlay_test::mercator(0.0, -179.999));
  put_waypoint(kPatternGrid, overlay_test::mercator(0.0, -179.999));
  set_u32("ITWP", kPatternTarget);
  set_u32("IGWP", kPatternGrid);
  set_float("SNGA", 0.0f);
  // 0.002 degrees east: some 14 pixels right of the centre.
  const S32 cx = pixel_of(view_.ptCenterMM).x + static_cast<S32>(std::lround(pixels(223)));
  {
    GR_PEN_RECORD record;
    draw_rings();
    const auto rings = strokes(record);
    ASSERT_EQ(rings.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(rings[i][18].x - cx, (i + 1) * pixels(1000), 2.0) << i;
  }
  {
    GR_PEN_RECORD record;
    draw_grid();
    const auto lines = record.lines();
    ASSERT_EQ(lines.size(), 14u);
    S32 vertical = 0;
    for (const GR_PEN_CALL& l : lines) {
      if (l.fromX == l.arg0 && std::abs(l.fromX - cx) <= 1) ++vertical;
    }
    EXPECT_EQ(vertical, 1) << "the middle column runs through the waypoint";
  }
}

// The grid needs its waypoint and its angle; navigation need not be active
// (nothing here starts it).
TEST_F(PatternDraw, GridNeedsItsWaypointAndAngle) {
  scale(16);
  const struct {
    bool angle;
    U32 index;
    U8 kind;
    bool drawn;
  } cases[] = {
      {true, kPatternGrid, NAV_SLOT_WAYPOINT, true},
      {false, kPatternGrid, NAV_SLOT_WAYPOINT, false},
      {true, 0xFFFF, NAV_SLOT_WAYPOINT, false},
      {true, kPatternGrid, NAV_SLOT_FREE, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + (c.angle ? " with angle" : " without angle"));
    H_DATABASE_vInit();
    set_u32("SUDS", U_KM);
    clear_waypoints();
    if (c.kind != NAV_SLOT_FREE) put_waypoint(kPatternGrid, view_.ptCenterMM, c.kind);
    set_u32("IGWP", c.index);
    if (c.angle) set_float("SNGA", 0.0f);
    GR_PEN_RECORD record;
    draw_grid();
    EXPECT_EQ(record.lines().size(), c.drawn ? 14u : 0u);
  }
}

// A label by itself: the box and the text exactly as drawn by hand, the text
// widened and measured in the Unicode face in a Unicode language.
TEST_F(PatternDraw, LabelIsABoxWithItsTextInTheLanguagesFace) {
  std::string wide;
  for (char ch : std::string("0.25")) wide += std::string{'\0', ch};
  wide += std::string(2, '\0');
  const struct {
    U32 language;
    const FONT_DEF* const* font;
    std::string text;
  } cases[] = {
      {LANGUAGE_ENGLISH, &myriad_pro_bold_size14_font_def_ptr, "0.25"},
      {LANGUAGE_JAPANESE, &arialuni_size14_font_def_ptr, wide},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    language_env::set_language(c.language);
    pane_.clear();
    T_NAV_vDrawPatternLabel(&pane_.bitmap, 300, 200, "0.25");
    const BYTE* text = reinterpret_cast<const BYTE*>(c.text.data());
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(*c.font, text));
    EXPECT_GT(w, 10);
    expected_.clear();
    const POINT box{300 + 4 - w / 2, 200 - 3};
    G_BOX_vDrawFilled(&expected_.bitmap, kPatternBoxColour, &box, static_cast<U32>(w + 8), 19);
    POINT anchor{300 + 8 - w / 2, 200 + 1};
    G_STRING_vPut(&expected_.bitmap, kEntry35, &anchor, *c.font, text);
    EXPECT_GT(expected_.count(kEntry35), 20);
    EXPECT_EQ(differences(), 0);
  }
}

}  // namespace
