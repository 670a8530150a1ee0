// The clipped polyline, the route being navigated, saved routes with their
// label, the pop-up route, and the faults of stored ids and counts: read from
// the kit's record of pen calls and the pane's bitmap.
#include "route_draw_env.h"

namespace route_draw_test {
namespace {

using Polyline = RouteDrawTest;
using ActiveRoute = RouteDrawTest;
using SavedRoute = RouteDrawTest;
using RouteLabel = RouteDrawTest;

// The pane centre lies 800 pixels from the box's sides; a pixel row or
// column 0 and a first point on a centre line are the zero rules.
TEST_F(Polyline, ClipsToTheBoxAndKeepsItsZeroRules) {
  ASSERT_EQ(T_NAV_s32ClipExtentMM(&view_), 800);
  const U32 c = 9;
  struct Case {
    const char* what;
    std::vector<POINT> points;
    std::vector<LINE> lines;
  } cases[] = {
      {"one point", {{10, 10}}, {}},
      {"two inside", {{10, 10}, {20, -5}}, {line(px(10, 10), px(20, -5), c)}},
      {"entering starts on the edge", {{-1000, 5}, {0, 5}}, {line(px(-800, 5), px(0, 5), c)}},
      {"entering from a centre row", {{-1000, 0}, {5, 5}}, {}},
      {"entering a corner", {{-1000, -1000}, {10, 10}}, {line(px(-800, -800), px(10, 10), c)}},
      {"leaving and coming back",
       {{0, 10}, {1000, 10}, {5, 20}, {6, 21}},
       // The first point lies on the centre column: its leg out is not drawn.
       {line(px(799, 12), px(5, 20), c), line(px(5, 20), px(6, 21), c)}},
      // (The clip keeps a leaving end a step inside the box.)
      {"leaving", {{5, 10}, {1005, 10}}, {line(px(5, 10), px(799, 10), c)}},
      {"both beyond the left side", {{-1000, 0}, {-900, 50}}, {}},
      {"both beyond the top", {{0, 900}, {300, 801}}, {}},
      {"crossing the whole box", {{1, -1000}, {1, 1000}}, {line(px(1, -800), px(1, 799), c)}},
      {"crossing from a centre row", {{-1000, 0}, {1000, 0}}, {}},
      {"to pixel column 0", {{10, 10}, {-100, 10}}, {}},
      {"to pixel column 1", {{10, 10}, {-99, 10}}, {line(px(10, 10), px(-99, 10), c)}},
      {"to pixel row 0", {{10, 10}, {5, -80}}, {}},
      {"to pixel row 1", {{10, 10}, {5, -79}}, {line(px(10, 10), px(5, -79), c)}},
      {"on the box's side", {{5, 10}, {800, 10}, {6, 10}},
       {line(px(5, 10), px(800, 10), c), line(px(800, 10), px(6, 10), c)}},
  };
  for (const Case& k : cases) {
    gr_SetColor(&view_.GrContext, c);
    GR_PEN_RECORD record;
    std::vector<POINT> points = k.points;
    T_NAV_vRenderPolyLineMM(points.data(), static_cast<S32>(points.size()), &view_);
    EXPECT_EQ(lines_of(record), k.lines) << k.what;
  }
  GR_PEN_RECORD record;
  POINT none[1] = {{0, 0}};
  T_NAV_vRenderPolyLineMM(none, 0, &view_);
  T_NAV_vRenderPolyLineMM(nullptr, 3, &view_);
  view_.nPixelsPerMMM = 0;
  T_NAV_vRenderPolyLineMM(none, 1, &view_);
  EXPECT_TRUE(record.calls().empty());
}

// The pixels of a leg drawn through the kit land in the pane's bitmap.
TEST_F(Polyline, DrawsIntoThePanesBitmap) {
  gr_SetColor(&view_.GrContext, 9);
  POINT points[2] = {{-1000, 5}, {-50, 5}};
  T_NAV_vRenderPolyLineMM(points, 2, &view_);
  EXPECT_EQ(pixel(0, 85), kit_colour(9));
  EXPECT_EQ(pixel(50, 85), kit_colour(9));
  EXPECT_EQ(pixel(51, 85), kBackground);
  EXPECT_EQ(count_colour(kit_colour(9)), 51);
}

class Navigated : public ActiveRoute {
 protected:
  void SetUp() override {
    ActiveRoute::SetUp();
    put_waypoint(10, -50, -40, "O");
    put_waypoint(11, 20, 30, "W1");
    put_waypoint(12, 60, -10, "W2");
    put_waypoint(13, 70, 40, "W3");
  }
};

TEST_F(Navigated, AfterArrivalOnlyTheLineFromTheBoatToTheFinalWaypoint) {
  navigate(10, {11, 12});
  set_bool("CCNC", TRUE);
  view_.ptBoatMM = at(-10, 0);
  {
    GR_PEN_RECORD record;
    T_NAV_vRenderRoute(&view_);
    EXPECT_EQ(lines_of(record), std::vector<LINE>{line(px(-10, 0), px(60, -10), T_NAV_ARRIVED_LINE_COLOR)});
  }
  view_.bCursorActive = TRUE;
  {
    GR_PEN_RECORD record;
    T_NAV_vRenderRoute(&view_);
    const std::vector<LINE> expected = {line(px(-10, 0), px(60, -10), T_NAV_ARRIVED_LINE_COLOR),
                                        line(px(60, -10), kCentrePx, GR_DIRECT_COLOR, 3, true)};
    EXPECT_EQ(lines_of(record), expected);
    // The pattern is off again at the end.
    ASSERT_FALSE(record.calls().empty());
    EXPECT_EQ(record.calls().back().op, GR_PEN_OP::PATTERN_STATUS);
    EXPECT_EQ(record.calls().back().arg0, 0);
  }
  // With a man-overboard waypoint the route is drawn as before arrival.
  T_NAV_vSetMOBWaypoint(13);
  view_.bCursorActive = FALSE;
  GR_PEN_RECORD record;
  T_NAV_vRenderRoute(&view_);
  const std::vector<LINE> expected = {line(px(-50, -40), px(20, 30), direct(35), 2),
                                      line(px(20, 30), px(60, -10), direct(238), 2)};
  EXPECT_EQ(lines_of(record), expected);
}

// The travelled part is the target's count of points from the line's second
// point on, the current leg overdraws its last leg, the remaining part runs
// from the target to the end.
TEST_F(Navigated, TheLineInItsThreePartsAndTheRubberBand) {
  navigate(10, {11, 12, 13});
  ASSERT_EQ(T_NAV_nRoutePointUsed(), 4);
  struct Case {
    const char* what;
    S32 target;
    U32 spal;
    BOOLEAN middle;
    U32 inip;
    std::vector<LINE> lines;
  } cases[] = {
      {"to W1", 1, 0, FALSE, 1,
       {line(px(-50, -40), px(20, 30), direct(35), 2), line(px(20, 30), px(60, -10), direct(238), 2),
        line(px(60, -10), px(70, 40), direct(238), 2)}},
      {"to W2", 2, 0, FALSE, 2,
       {line(px(20, 30), px(60, -10), direct(32), 2),
        line(px(20, 30), px(60, -10), direct(35), 2), line(px(60, -10), px(70, 40), direct(238), 2)}},
      {"to W2, palette 1", 2, 1, FALSE, 2,
       {line(px(20, 30), px(60, -10), direct(32), 2),
        line(px(20, 30), px(60, -10), direct(32), 2), line(px(60, -10), px(70, 40), direct(238), 2)}},
      {"started in the middle, to W2", 2, 0, TRUE, 2,
       {line(px(20, 30), px(60, -10), direct(32), 2),
        line(px(-50, -40), px(60, -10), direct(35), 2), line(px(60, -10), px(70, 40), direct(238), 2)}},
      {"started in the middle: the leg ends at INIP", 2, 0, TRUE, 3,
       {line(px(20, 30), px(60, -10), direct(32), 2),
        line(px(-50, -40), px(70, 40), direct(35), 2), line(px(60, -10), px(70, 40), direct(238), 2)}},
      {"to W3", 3, 0, FALSE, 3,
       {line(px(20, 30), px(60, -10), direct(32), 2),
        line(px(60, -10), px(70, 40), direct(32), 2), line(px(60, -10), px(70, 40), direct(35), 2)}},
  };
  for (const Case& k : cases) {
    T_NAV_vSetRoutePointTarget(k.target);
    set_u32("INIP", k.inip);
    set_u32("SPAL", k.spal);
    T_NAV_vSetStartedRouteInMiddle(k.middle);
    view_.bCursorActive = FALSE;
    {
      GR_PEN_RECORD record;
      T_NAV_vRenderRoute(&view_);
      EXPECT_EQ(lines_of(record), k.lines) << k.what;
    }
    // The cursor active: a dashed line from the final waypoint to the cursor
    // in the current leg's colour.
    view_.bCursorActive = TRUE;
    GR_PEN_RECORD record;
    T_NAV_vRenderRoute(&view_);
    std::vector<LINE> expected = k.lines;
    expected.push_back(line(px(70, 40), kCentrePx, direct(k.spal == 1 ? 32 : 35), 1, true));
    EXPECT_EQ(lines_of(record), expected) << k.what;
  }
}

// A final waypoint beyond the box: the rubber band starts where the line from
// the cursor to it leaves the box.
TEST_F(Navigated, TheRubberBandFromAFarWaypointStartsOnTheBoxEdge) {
  put_waypoint(14, 2000, 0, "FAR");
  navigate(10, {11, 14});
  view_.bCursorActive = TRUE;
  GR_PEN_RECORD record;
  T_NAV_vRenderRoute(&view_);
  const std::vector<LINE> lines = lines_of(record);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), line(px(799, 0), kCentrePx, direct(35), 1, true));
}

// A route started at its third waypoint: the navigated route leaves out the
// saved route's first two, whose legs are drawn in the skipped colour.
TEST_F(Navigated, LegsToSkippedWaypoints) {
  put_waypoint(20, -80, 50, "S0");
  put_waypoint(21, -40, 60, "S1");
  const ROUTE* saved = store_route(4, route_of({20, 21, 12, 13}));
  navigate(10, {12, 13});
  T_NAV_vSetTravelledRoute(T_NAV_pGetRoute(4), FALSE);
  T_NAV_vSetStartedRouteInMiddle(TRUE);
  set_u32("INIP", 1);
  ASSERT_EQ(ROUTE_nCount(*saved), 4u);
  GR_PEN_RECORD record;
  T_NAV_vRenderRoute(&view_);
  const U32 s = T_NAV_SKIPPED_LEG_COLOR;
  const std::vector<LINE> expected = {
      line(px(-50, -40), px(-80, 50), s, 2),  // from the navigated start to the saved route's first point
      line(px(-80, 50), px(-40, 60), s, 2),   // leg 0-1
      line(px(-40, 60), px(60, -10), s, 2),   // leg 1-2
      line(px(-50, -40), px(60, -10), direct(35), 2),
      line(px(60, -10), px(70, 40), direct(238), 2),
  };
  EXPECT_EQ(lines_of(record), expected);
  // The legs' pixels are in the bitmap, two pixels wide.
  EXPECT_EQ(pixel(20, 130), kit_colour(s));
  EXPECT_GT(count_colour(kit_colour(s)), 2 * 90);
}

// Stored ids with flag bits name their slot by the low 12 bits; 0xFFFF, an id
// of another kind and a free slot name none, and their legs are not drawn.
TEST_F(Navigated, SkippedLegsDecodeTheStoredIds) {
  put_waypoint(20, -80, 50, "S0");
  put_waypoint(21, -40, 60, "S1");
  store_route(4, route_of({static_cast<U16>(0x1000 | 20), 0xFFFF, 21, static_cast<U16>(0x2000 | 12), 13}));
  navigate(10, {12, 13});
  T_NAV_vSetTravelledRoute(T_NAV_pGetRoute(4), FALSE);
  GR_PEN_RECORD record;
  T_NAV_vRenderRoute(&view_);
  const U32 s = T_NAV_SKIPPED_LEG_COLOR;
  const std::vector<LINE> expected = {
      line(px(-50, -40), px(-80, 50), s, 2),
      line(px(-40, 60), px(60, -10), s, 2),
      line(px(-50, -40), px(60, -10), direct(35), 2),
      line(px(60, -10), px(70, 40), direct(238), 2),
  };
  EXPECT_EQ(lines_of(record), expected);
}

// A count above the 50 points a route holds is a damaged record: skipped.
TEST_F(Navigated, ARouteOfMoreThanFiftyPointsIsSkipped) {
  navigate(10, {11, 12});
  for (const U32 n : {50u, 51u, 0x3FFFFFFFu}) {
    ROUTE r = *T_NAV_pGetCurrentRoute();
    for (U32 i = 2; i < NAV_ROUTE_POINTS; ++i) r.anWaypoint[i] = 12;
    ROUTE_vSetCount(r, n);
    *T_NAV_pGetCurrentRoute() = r;
    {
      GR_PEN_RECORD record;
      T_NAV_vRenderRoute(&view_);
      EXPECT_EQ(record.calls().empty(), n > 50) << n;
    }
    GR_PEN_RECORD record;
    T_NAV_vRenderSavedRoute(&r, &view_, FALSE, FALSE);
    T_NAV_vRenderRouteForPopupWindow(&r, &view_);
    EXPECT_EQ(record.calls().empty(), n > 50) << n;
  }
}

TEST_F(Navigated, NoRouteOrNoFinalWaypointDrawsNothing) {
  {
    GR_PEN_RECORD record;
    T_NAV_vRenderRoute(&view_);
    T_NAV_vRenderRoute(nullptr);
    EXPECT_TRUE(record.calls().empty());
  }
  navigate(10, {11, 12});
  set_bool("CCNC", TRUE);
  T_NAV_pWaypointTable()[12] = WAYPOINT{};  // the final waypoint deleted
  GR_PEN_RECORD record;
  T_NAV_vRenderRoute(&view_);
  EXPECT_TRUE(record.lines().empty());
}

// ---- Saved routes ----

TEST_F(SavedRoute, OnePointDrawsNoLegAndAWholeRouteBeyondTheBitmapNoPenCall) {
  ASSERT_EQ(T_NAV_s32BitmapExtentMM(&view_), 200);
  struct Case {
    const char* what;
    std::vector<POINT> points;
    bool calls;
    size_t lines;
  } cases[] = {
      {"one point", {{10, 10}}, true, 0},
      {"two points", {{10, 10}, {-20, 30}}, true, 1},
      {"right of the bitmap", {{201, 0}, {300, 10}}, false, 0},
      {"its left end on the bound", {{200, 0}, {300, 10}}, true, 1},
      {"left of the bitmap", {{-300, 0}, {-201, 5}}, false, 0},
      {"its right end on the bound", {{-300, 0}, {-200, 5}}, true, 1},
      {"above the bitmap", {{0, 201}, {10, 300}}, false, 0},
      {"its lower end on the bound", {{0, 200}, {10, 300}}, true, 1},
      {"below the bitmap", {{0, -300}, {10, -201}}, false, 0},
      {"its upper end on the bound", {{0, -300}, {10, -200}}, true, 1},
  };
  for (const Case& k : cases) {
    std::vector<U16> ids;
    for (size_t i = 0; i < k.points.size(); ++i) {
      put_waypoint(static_cast<U16>(40 + i), k.points[i].x, k.points[i].y);
      ids.push_back(static_cast<U16>(40 + i));
    }
    ROUTE r = route_of(ids);
    GR_PEN_RECORD record;
    T_NAV_vRenderSavedRoute(&r, &view_, FALSE, FALSE);
    EXPECT_EQ(!record.calls().empty(), k.calls) << k.what;
    EXPECT_EQ(record.lines().size(), k.lines) << k.what;
  }
}

TEST_F(SavedRoute, ItsColourByHighlightAndPalette) {
  put_waypoint(40, -30, -20);
  put_waypoint(41, 30, 20);
  ROUTE r = route_of({40, 41});
  struct Case {
    BOOLEAN highlighted;
    U32 spal;
    U32 colour;
  } cases[] = {
      {FALSE, 0, GR_DIRECT_COLOR | T_NAV_SAVED_ROUTE_RGB},
      {FALSE, 1, direct(32)},
      {FALSE, 2, GR_DIRECT_COLOR | T_NAV_SAVED_ROUTE_RGB},
      {TRUE, 0, direct(36)},
      {TRUE, 1, direct(36)},
  };
  for (const Case& k : cases) {
    set_u32("SPAL", k.spal);
    GR_PEN_RECORD record;
    T_NAV_vRenderSavedRoute(&r, &view_, k.highlighted, FALSE);
    EXPECT_EQ(lines_of(record), std::vector<LINE>{line(px(-30, -20), px(30, 20), k.colour, 2)})
        << k.highlighted << " " << k.spal;
    // The pen is back to one pixel.
    ASSERT_GE(record.calls().size(), 2u);
    EXPECT_EQ(record.calls().back().op, GR_PEN_OP::PIXEL_SIZE);
    EXPECT_EQ(record.calls().back().arg0, 1);
  }
}

// The saved and the pop-up route decode their stored ids alike: the legs of
// a point without a waypoint are not drawn.
TEST_F(SavedRoute, PointsWithoutAWaypointBreakTheLine) {
  put_waypoint(5, -60, -30);
  put_waypoint(6, -20, 10);
  put_waypoint(8, 20, 40);
  put_waypoint(9, 50, -20);
  // Slot 7 is free; 0x8801 names a route.
  ROUTE r = route_of({0x1005, 6, 0xFFFF, 8, 0x2009, 7, 0x8801, 5});
  const std::vector<LINE> expectedSaved = {line(px(-60, -30), px(-20, 10), GR_DIRECT_COLOR | T_NAV_SAVED_ROUTE_RGB, 2),
                                           line(px(20, 40), px(50, -20), GR_DIRECT_COLOR | T_NAV_SAVED_ROUTE_RGB, 2)};
  {
    GR_PEN_RECORD record;
    T_NAV_vRenderSavedRoute(&r, &view_, FALSE, FALSE);
    EXPECT_EQ(lines_of(record), expectedSaved);
  }
  GR_PEN_RECORD record;
  T_NAV_vRenderRouteForPopupWindow(&r, &view_);
  const std::vector<LINE> expectedPopup = {line(px(-60, -30), px(-20, 10), direct(236), 2),
                                           line(px(20, 40), px(50, -20), direct(236), 2)};
  EXPECT_EQ(lines_of(record), expectedPopup);
}

// A stored point with an x or y of 0 (no position) is taken as it is: its
// leg is not drawn.
TEST_F(SavedRoute, AStoredZeroKeepsItsLegsOut) {
  put_waypoint(40, -30, -20);
  put_waypoint(41, 30, 20);
  put_waypoint(42, 40, -30);
  T_NAV_pWaypointTable()[41].pt.x = 0;
  ROUTE r = route_of({40, 41, 42});
  GR_PEN_RECORD record;
  T_NAV_vRenderSavedRoute(&r, &view_, FALSE, FALSE);
  // Only the leg toward the unconverted point, cut at the box; none from it.
  const std::vector<LINE> lines = lines_of(record);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].from.x, px(-30, -20).x);
  EXPECT_EQ(lines[0].from.y, px(-30, -20).y);
  EXPECT_GE(lines[0].to.y, px(0, 799).y);
}

TEST_F(SavedRoute, PopupColourByPalette) {
  put_waypoint(40, -30, -20);
  put_waypoint(41, 30, 20);
  ROUTE r = route_of({40, 41});
  for (const U32 spal : {0u, 1u, 3u}) {
    set_u32("SPAL", spal);
    GR_PEN_RECORD record;
    T_NAV_vRenderRouteForPopupWindow(&r, &view_);
    EXPECT_EQ(lines_of(record), std::vector<LINE>{line(px(-30, -20), px(30, 20), direct(spal == 1 ? 32 : 236), 2)})
        << spal;
  }
}

TEST_F(SavedRoute, NothingInThePointOfSaleDemo) {
  put_waypoint(40, -30, -20);
  put_waypoint(41, 30, 20);
  ROUTE r = *store_route(2, route_of({40, 41}));
  set_u32("CCST", STATE_POINT_OF_SALE);
  set_bool("IPCG", TRUE);
  GR_PEN_RECORD record;
  T_NAV_vRenderSavedRoute(&r, &view_, FALSE, FALSE);
  EXPECT_TRUE(record.calls().empty());
  EXPECT_TRUE(g_names.empty());
  set_bool("IPCG", FALSE);
  T_NAV_vRenderSavedRoute(&r, &view_, FALSE, FALSE);
  EXPECT_EQ(record.lines().size(), 1u);
}

// ---- The label ----

TEST_F(RouteLabel, BoxFontAndColoursByCursorAndHighlight) {
  put_waypoint(30, -50, -20, "A");
  put_waypoint(31, 40, 30, "B");
  ROUTE* r = store_route(3, route_of({30, 31}, "ALPHA"));
  const POINT A{66, 21};  // the first waypoint's pixel (50, 60) + (16, -39)
  struct Case {
    const char* what;
    S32 cursor;
    BOOLEAN highlighted;
    U32 language;
    const FONT_DEF* font;
    S32 boxEntry;  // -1: no box
    POINT box;
    U32 boxW, boxH;
    U32 text, outline;
  } cases[] = {
      {"on the cursor", 30, FALSE, LANGUAGE_ENGLISH, myriad_pro_bold_size17_font_def_ptr, 100, A, 41, 25, 101, 35},
      {"on the cursor, highlighted", 30, TRUE, LANGUAGE_ENGLISH, myriad_pro_bold_size17_font_def_ptr, 238,
       POINT{62, 20}, 49, 23, 35, 32},
      {"off the cursor", 31, FALSE, LANGUAGE_ENGLISH, myriad_pro_bold_size14_font_def_ptr, -1, {}, 0, 0, 101, 35},
      {"off the cursor, highlighted", -1, TRUE, LANGUAGE_ENGLISH, myriad_pro_bold_size14_font_def_ptr, -1, {}, 0, 0,
       35, 32},
      {"on the cursor, Korean", 30, FALSE, LANGUAGE_KOREAN, arialuni_size17_font_def_ptr, 100, A, 41, 25, 101, 35},
      {"off the cursor, Korean", 31, FALSE, LANGUAGE_KOREAN, arialuni_size14_font_def_ptr, -1, {}, 0, 0, 101, 35},
  };
  for (const Case& k : cases) {
    std::fill(pixels_.begin(), pixels_.end(), kBackground);
    g_names.clear();
    language_env::set_language(k.language);
    if (k.cursor >= 0) {
      set_s32("ICWP", k.cursor);
    } else {
      H_DATABASE_vDeleteEntry(FOURCC("ICWP"));
    }
    T_NAV_vRenderSavedRoute(r, &view_, k.highlighted, FALSE);
    language_env::set_language(LANGUAGE_ENGLISH);
    ASSERT_EQ(g_names.size(), 5u) << k.what;
    const POINT at[5] = {{A.x - 1, A.y - 1}, {A.x + 1, A.y + 1}, {A.x - 1, A.y + 1}, {A.x + 1, A.y - 1}, A};
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(g_names[i].anchor.x, at[i].x) << k.what << " " << i;
      EXPECT_EQ(g_names[i].anchor.y, at[i].y) << k.what << " " << i;
      EXPECT_EQ(g_names[i].font, k.font) << k.what << " " << i;
      EXPECT_EQ(g_names[i].colour, entry_colour(i < 4 ? k.outline : k.text)) << k.what << " " << i;
    }
    if (k.language == LANGUAGE_ENGLISH) {
      EXPECT_EQ(g_names[4].text, "ALPHA") << k.what;
    }
    if (k.boxEntry < 0) {
      EXPECT_EQ(count_colour(entry_colour(100)) + count_colour(entry_colour(238)), 0) << k.what;
      continue;
    }
    // The box exactly: its corners in, one pixel beyond each side out.
    const COLOR b = entry_colour(static_cast<U32>(k.boxEntry));
    const S32 x1 = k.box.x + static_cast<S32>(k.boxW) - 1;
    const S32 y1 = k.box.y + static_cast<S32>(k.boxH) - 1;
    EXPECT_EQ(count_colour(b), static_cast<int>(k.boxW * k.boxH)) << k.what;
    EXPECT_EQ(pixel(k.box.x, k.box.y), b) << k.what;
    EXPECT_EQ(pixel(x1, y1), b) << k.what;
    EXPECT_NE(pixel(k.box.x - 1, k.box.y), b) << k.what;
    EXPECT_NE(pixel(x1 + 1, y1), b) << k.what;
    EXPECT_NE(pixel(k.box.x, k.box.y - 1), b) << k.what;
    EXPECT_NE(pixel(x1, y1 + 1), b) << k.what;
  }
}

// The name is the newest visible saved route's that starts at the first
// waypoint; without one there is no label.
TEST_F(RouteLabel, TheNewestRouteStartingThereNamesIt) {
  put_waypoint(30, -50, -20, "A");
  put_waypoint(31, 40, 30, "B");
  ROUTE older = route_of({30, 31}, "OLD");
  older.u32DateTime = 1000;
  ROUTE newer = route_of({30}, "NEW");
  newer.u32DateTime = 2000;
  ROUTE drawn = route_of({30, 31}, "DRAWN");
  T_NAV_vRenderSavedRoute(&drawn, &view_, FALSE, FALSE);
  EXPECT_TRUE(g_names.empty()) << "no saved route starts there";
  store_route(0, older);
  store_route(1, newer);
  T_NAV_vRenderSavedRoute(&drawn, &view_, FALSE, FALSE);
  ASSERT_EQ(g_names.size(), 5u);
  EXPECT_EQ(g_names[4].text, "NEW");
  // The plain name drawing of the defaults puts the text in the bitmap.
  hooks_.uninstall();
  std::fill(pixels_.begin(), pixels_.end(), kBackground);
  T_NAV_vRenderSavedRoute(&drawn, &view_, FALSE, FALSE);
  EXPECT_GT(count_colour(entry_colour(101)), 0);
  EXPECT_GT(count_colour(entry_colour(35)), 0);
}

}  // namespace
}  // namespace route_draw_test
