// The chart cursor: its step on chart panes (the repeat acceleration, the
// scale floor, the wrap at 180 degrees, the latitude stop, the rotation,
// 64-bit steps), the snap onto waypoints with its silent pass and its held
// repeats, the bird's-eye step and turn, a missing scale, activation, the
// cursor waypoint's hot menu, the move onto a waypoint, and its distance and
// bearing from the boat.
#include <algorithm>
#include <cmath>

#include "nav/t_nav_active.h"
#include "navdata/t_nav_route.h"

#include "cursor_env.h"

namespace nav_test {
namespace {

// Each test drives the real key handler through step and release, then reads the results from the
// database items, the click signals and the menu and key mailboxes. Set-up leaves a full-screen
// chart at one pixel per metre and the boat at kBoat, but no cursor, so a test that doesn't call
// set_cursor also goes through activation. Reading clicks, menu traffic or key claims uses them
// up, so a check sees just what happened since the previous read.
class NavCursor : public CursorTest {
 protected:
  // One cursor key press or repeat toward `dir` with `count`.
  static void step(CURSOR_POSITION dir, U32 count) { press(KEY_BIT_CURSOR, KEY_DOWN, count, dir); }
  // The count matters on release too: the snap pass takes it as the number of repeats already
  // spent, so release(2) makes a snapped cursor hold through repeats 3 to 6.
  static void release(U32 count) { press(KEY_BIT_CURSOR, KEY_UP, count, CURSOR_UP); }
};

TEST_F(NavCursor, HeldKeyAcceleratesByItsRepeatCount) {
  set_cursor(kBoat);
  // Pixels by repeat count: 1 for the press, then 6 more per repeat up to 55 at count 10, then 2
  // more per repeat, so from count 10 on the step is 2 * count + 35. At this scale a pixel is a
  // metre, so the differences read directly as pixels.
  const S32 expected[12] = {1, 7, 13, 19, 25, 31, 37, 43, 49, 55, 57, 59};
  POINT before = cursor_point();
  for (U32 count = 1; count <= 12; ++count) {
    SCOPED_TRACE(count);
    step(CURSOR_NORTH, count);
    const POINT now = cursor_point();
    EXPECT_EQ(now.y - before.y, expected[count - 1]);
    EXPECT_EQ(now.x, before.x);
    // One good click for the press, none for its repeats.
    EXPECT_EQ(clicks(), count == 1 ? "g" : "");
    before = now;
  }
  // The good click is given once per press, and the release is what makes it due again. Without
  // this line the step south would count as part of the same held key.
  release(12);
  step(CURSOR_SOUTH, 1);
  EXPECT_EQ(cursor_point().y, before.y - 1);
  EXPECT_EQ(clicks(), "g") << "a new press owes its click again";
}

// The step in metres is the pixel count times 2^20 divided by ICPM, cut to a whole number and
// raised to 1 if it falls below. At four pixels per metre, count 3 gives 13 / 4 = 3 metres, while
// count 1 gives 0.25 and is raised to 1. At two pixels per metre, count 2 gives 7 / 2 = 3.
TEST_F(NavCursor, LargeScalesStepAtLeastOneMetre) {
  const struct {
    S32 icpm;
    U32 count;
    S32 metres;
  } cases[] = {
      {kOnePixelPerMetre, 1, 1},          {4 * kOnePixelPerMetre, 1, 1},  {4 * kOnePixelPerMetre - 1, 1, 1},
      {4 * kOnePixelPerMetre + 1, 1, 1},  {kOnePixelPerMetre / 2, 1, 2},  {4 * kOnePixelPerMetre, 3, 3},
      {kOnePixelPerMetre + 1, 1, 1},      {2 * kOnePixelPerMetre, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.icpm);
    SCOPED_TRACE(c.count);
    // Putting the cursor back on the boat makes every case independent of the distance moved by
    // the one before.
    set_cursor(kBoat);
    set_s32("ICPM", c.icpm);
    step(CURSOR_EAST, c.count);
    EXPECT_EQ(cursor_point().x - kBoat.x, c.metres);
    EXPECT_EQ(cursor_point().y, kBoat.y);
  }
}

// A key held some two minutes: the step's metres no longer fit 32 bits.
TEST_F(NavCursor, LongHeldKeyStepsIn64Bits) {
  // The edge lies between the first two counts. 1006 gives 2047 pixels, and 2047 * 2^20 still fits
  // a signed 32-bit number; 1007 gives 2049 pixels, and 2049 * 2^20 is past 2^31. The last count
  // shows that the speed keeps growing without a cap.
  for (U32 count : {1006u, 1007u, 1008u, 100000u}) {
    SCOPED_TRACE(count);
    const POINT start{0, 0};
    set_cursor(start);
    step(CURSOR_NORTH, count);
    EXPECT_EQ(cursor_point().y, static_cast<S32>(2 * count + 35));
    set_cursor(start);
    step(CURSOR_WEST, count);
    EXPECT_EQ(cursor_point().x, -static_cast<S32>(2 * count + 35));
  }
}

// The limit itself belongs to the east side; one metre past it, NV_X_WRAP is subtracted. From
// NV_X_LIMIT - 6 a step of 7 reaches NV_X_LIMIT + 1 and so comes out at NV_X_LIMIT + 1 -
// NV_X_WRAP. Crossing is a normal move and gets the good click.
TEST_F(NavCursor, EastAcross180WrapsToTheWest) {
  const struct {
    S32 from;
    S32 to;
  } cases[] = {
      {NV_X_LIMIT - 8, NV_X_LIMIT - 1},           // stays east
      {NV_X_LIMIT - 7, NV_X_LIMIT},               // on the limit
      {NV_X_LIMIT - 6, NV_X_LIMIT + 1 - NV_X_WRAP},  // past it: the west side
      {NV_X_LIMIT, NV_X_LIMIT + 7 - NV_X_WRAP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    set_cursor(POINT{c.from, 0});
    step(CURSOR_EAST, 2);  // 7 pixels
    EXPECT_EQ(cursor_point().x, c.to);
    EXPECT_EQ(clicks(), "g");
    // Every case starts at count 2, so the click depends on this release and not on seeing a count
    // of 1.
    release(2);
  }
  // The mirror case: 3 - 7 leaves the cursor 4 metres beyond the western limit, and NV_X_WRAP is
  // added to bring it in on the east side.
  set_cursor(POINT{-NV_X_LIMIT + 3, 0});
  step(CURSOR_WEST, 2);
  EXPECT_EQ(cursor_point().x, -NV_X_LIMIT - 4 + NV_X_WRAP);
}

// Unlike longitude, latitude is clamped. A step that lands exactly on the limit is still good; one
// that would pass it puts the cursor on the limit and clicks bad, even when part of the step was
// made, as from NV_Y_LIMIT - 6.
TEST_F(NavCursor, NorthStopsAtTheLastLatitudeWithABadClick) {
  const struct {
    S32 from;
    S32 to;
    const char* click;
  } cases[] = {
      {NV_Y_LIMIT - 8, NV_Y_LIMIT - 1, "g"},
      {NV_Y_LIMIT - 7, NV_Y_LIMIT, "g"},
      {NV_Y_LIMIT - 6, NV_Y_LIMIT, "b"},
      {NV_Y_LIMIT, NV_Y_LIMIT, "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    set_cursor(POINT{kBoat.x, c.from});
    step(CURSOR_NORTH, 2);
    EXPECT_EQ(cursor_point().y, c.to);
    EXPECT_EQ(clicks(), c.click);
    release(2);
  }
  // The southern stop mirrors the northern one: 6 metres of room for a step of 7 ends on
  // -NV_Y_LIMIT with the bad click.
  set_cursor(POINT{kBoat.x, -NV_Y_LIMIT + 6});
  step(CURSOR_SOUTH, 2);
  EXPECT_EQ(cursor_point().y, -NV_Y_LIMIT);
  EXPECT_EQ(clicks(), "b");
}

// On a heading-up chart the up key moves toward the heading.
TEST_F(NavCursor, RotatedChartTurnsTheStepByTheCursorHeading) {
  // With SCOR at 1 the step is turned clockwise by ICHD, the cursor's own heading. At 90 degrees
  // the up key moves east and the right key moves south.
  set_u32("SCOR", 1);
  const struct {
    float heading;
    CURSOR_POSITION key;
    S32 dx, dy;
  } cases[] = {
      {0.0f, CURSOR_NORTH, 0, 1},   {90.0f, CURSOR_NORTH, 1, 0},  {180.0f, CURSOR_NORTH, 0, -1},
      {270.0f, CURSOR_NORTH, -1, 0}, {90.0f, CURSOR_EAST, 0, -1},  {90.4f, CURSOR_NORTH, 1, 0},
  };
  // The 90.4 degree case guards the rounding: one metre splits into about 0.99998 east and -0.007
  // north, and the result must be 1 and 0. Cutting off the fraction of the east part would lose
  // the whole step.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    SCOPED_TRACE(c.key);
    set_cursor(kBoat, c.heading);
    step(c.key, 1);
    EXPECT_EQ(cursor_point().x - kBoat.x, c.dx);
    EXPECT_EQ(cursor_point().y - kBoat.y, c.dy);
  }
  // Back to north-up with the cursor heading still at 90, so a step due north can only mean that
  // the heading was left out.
  set_u32("SCOR", 0);
  set_cursor(kBoat, 90.0f);
  step(CURSOR_NORTH, 1);
  EXPECT_EQ(cursor_point().y - kBoat.y, 1) << "a north-up chart ignores the heading";
}

// No set_cursor here: the step itself has to raise the cursor. It starts from the boat's position,
// takes its heading from ICHH, claims the EXIT key and then makes the move, so the first press
// already ends one metre north of the boat.
TEST_F(NavCursor, FirstStepActivatesTheCursorOnTheBoat) {
  set_float("ICHH", 33.0f);
  step(CURSOR_NORTH, 1);
  EXPECT_EQ(get_u32("ICAC") & 0xFF, 1u);
  EXPECT_EQ(key_claims(), "+8") << "EXIT belongs to the navigation task while the cursor is up";
  EXPECT_FLOAT_EQ(get_float("ICHD"), 33.0f);
  EXPECT_EQ(cursor_point().x, kBoat.x);
  EXPECT_EQ(cursor_point().y, kBoat.y + 1);
  EXPECT_TRUE(took_signal(SEMA_VIEW_UPDATE));
  // Degrees and the bearing and distance from the boat follow the point.
  POSITION pos{};
  // The expected degrees are converted from the stored metres, so this checks that the two forms
  // of the position agree after a step.
  const POINT pt = cursor_point();
  nv_MeterToDegr(&pt, &pos);
  EXPECT_NEAR(get_float("ICTD"), pos.lat, 1e-5);
  EXPECT_NEAR(get_float("ICND"), pos.lon, 1e-5);
  EXPECT_NEAR(get_float("ICBH"), 0.0f, 1e-6);
  // A Mercator metre shrinks on the ground by the cosine of the latitude. At 34.325 degrees that
  // is about 0.826, and 1 / 1.2 = 0.833 is within the tolerance.
  EXPECT_NEAR(get_float("ICBD"), 1.0 / 1.2, 0.02) << "one Mercator metre north at 34 degrees";
  step(CURSOR_NORTH, 1);
  EXPECT_EQ(key_claims(), "") << "claimed once";
}

// A cursor can be raised only in a navigation pane and with latitude, longitude and heading all
// present. Otherwise the press clicks bad and ICAC isn't even created.
TEST_F(NavCursor, CursorKeyOutsideNavigationOrWithoutBoatClicksBad) {
  set_view(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  step(CURSOR_NORTH, 1);
  EXPECT_EQ(clicks(), "b");
  EXPECT_FALSE(has("ICAC"));
  set_view(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
  step(CURSOR_NORTH, 1);
  EXPECT_EQ(clicks(), "b") << "the sonar side of a split";
  set_view(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  for (const char* item : {"ILAT", "ILON", "IHDG"}) {
    SCOPED_TRACE(item);
    // All three items are restored before one is removed, so each round tests a single missing
    // item.
    set_boat(kBoat, 0.0f);
    // remove takes a reference to a five-byte array, while the loop variable has decayed to a
    // pointer. The cast is valid because each of these names is a literal of four characters and
    // its terminating zero.
    remove(*reinterpret_cast<const char(*)[5]>(item));
    // No release comes between these presses, yet each one clicks bad: a refused press isn't held
    // to one click as a good one is.
    step(CURSOR_NORTH, 1);
    EXPECT_EQ(clicks(), "b");
    EXPECT_FALSE(has("ICAC"));
  }
}

// Without a usable scale the step and snap sizes would divide by zero.
TEST_F(NavCursor, MissingOrNonPositiveScaleLeavesTheCursorWithABadClick) {
  for (S32 icpm : {0, -1, -kOnePixelPerMetre}) {
    SCOPED_TRACE(icpm);
    set_cursor(kBoat);
    set_s32("ICPM", icpm);
    step(CURSOR_NORTH, 1);
    EXPECT_EQ(clicks(), "b");
    EXPECT_EQ(cursor_point().y, kBoat.y);
    release(1);
    // The release leaves a snap pass to run, and the test calls it directly instead of waiting for
    // the timer. It needs the scale as well, so it too must give up, but without a click, since no
    // key was pressed.
    T_NAV_vCursorStop();
    EXPECT_EQ(clicks(), "") << "the snap pass stays silent";
    EXPECT_EQ(cursor_point().y, kBoat.y);
  }
  remove("ICPM");
  step(CURSOR_NORTH, 1);
  EXPECT_EQ(clicks(), "b");
  EXPECT_EQ(cursor_point().y, kBoat.y);
  set_s32("ICPM", 1);
  step(CURSOR_NORTH, 1);
  EXPECT_EQ(cursor_point().y, kBoat.y + kOnePixelPerMetre) << "the smallest scale: one pixel is 2^20 metres";
  // Ends the press and drops its click, so that the bird's-eye part starts with nothing left over.
  release(1);
  clicks();

  // The bird's-eye view takes its scale from IBPM. ICPM is still a usable 1 here, so a bad click
  // can only come from IBPM.
  set_view(BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  for (S32 ibpm : {0, -8}) {
    set_cursor(kBoat);
    set_s32("IBPM", ibpm);
    step(CURSOR_NORTH, 1);
    EXPECT_EQ(clicks(), "b");
    EXPECT_EQ(cursor_point().y, kBoat.y);
  }
  remove("IBPM");
  step(CURSOR_NORTH, 1);
  EXPECT_EQ(clicks(), "b");
  EXPECT_EQ(cursor_point().y, kBoat.y);
}

TEST_F(NavCursor, ReleaseArmsASilentSnapOntoANearbyWaypoint) {
  // The two steps add 1 + 7 = 8 metres north, which leaves the cursor 2 metres west and 1 south of
  // this waypoint, close enough to snap.
  const U16 wp = add_waypoint(POINT{kBoat.x + 2, kBoat.y + 9});
  ASSERT_NE(wp, 0xFFFF);
  set_cursor(kBoat);
  step(CURSOR_NORTH, 1);
  step(CURSOR_NORTH, 2);
  EXPECT_EQ(cursor_point().y, kBoat.y + 8);
  EXPECT_EQ(clicks(), "g");
  // The pass is asked for before the release and must do nothing, or the cursor would be pulled
  // onto waypoints while it is still being moved.
  T_NAV_vCursorStop();
  EXPECT_EQ(cursor_point().y, kBoat.y + 8) << "no snap while the key is held";
  release(2);
  // The release starts the 600 ms timer of the snap pass.
  svc_clock::advance_ms(599);
  test_support::settle();
  EXPECT_FALSE(took_signal(SEMA_CURSOR_STOP));
  svc_clock::advance_ms(1);
  // The timer only raises a signal; the test then makes the call that does the snap itself.
  EXPECT_TRUE(test_support::eventually([] { return took_signal(SEMA_CURSOR_STOP); }));
  clear_all();
  T_NAV_vCursorStop();
  EXPECT_EQ(cursor_point().x, kBoat.x + 2);
  EXPECT_EQ(cursor_point().y, kBoat.y + 9);
  EXPECT_EQ(get_u32("ICWP"), wp);
  EXPECT_EQ(clicks(), "") << "the snap pass clicks nothing";
  // A second pass without a new release finds nothing to do, so it neither clicks nor registers
  // the hot menu again. The single "+hot" line below depends on that.
  T_NAV_vCursorStop();
  EXPECT_EQ(clicks(), "") << "the pass runs once per release";
  const std::vector<std::string> hot = menu_lines("+hot");
  ASSERT_EQ(hot.size(), 1u);
  EXPECT_EQ(hot[0], "+hot Waypoint 40/1 [Edit,Delete,Go To,Target,Grid] confirm 01000 ICWP");
}

TEST_F(NavCursor, SnappedCursorHoldsForFourRepeatsThenLeavesSlowly) {
  // The steps end at 8 metres, 5 beyond this waypoint, so the snap pulls the cursor back rather
  // than forward.
  const POINT at{kBoat.x, kBoat.y + 3};
  const U16 wp = add_waypoint(at);
  set_cursor(kBoat);
  step(CURSOR_NORTH, 1);
  step(CURSOR_NORTH, 2);
  release(2);
  T_NAV_vCursorStop();
  ASSERT_EQ(get_u32("ICWP"), wp);
  ASSERT_EQ(cursor_point().y, at.y);
  clicks();
  // The snap counted the release's 2 repeats: the next four stay.
  for (U32 count = 3; count <= 6; ++count) {
    SCOPED_TRACE(count);
    step(CURSOR_NORTH, count);
    EXPECT_EQ(cursor_point().y, at.y);
    EXPECT_EQ(get_u32("ICWP"), wp);
  }
  // After the hold the speed restarts as if repeat 7 were the first: it moves 1 metre, and repeat
  // 8 moves 7, as count 2 would. With the full count the cursor would leap 37 metres off the
  // waypoint.
  step(CURSOR_NORTH, 7);
  EXPECT_EQ(cursor_point().y, at.y + 1) << "leaves at the slowest speed";
  EXPECT_EQ(get_u32("ICWP"), 0xFFFFu);
  step(CURSOR_NORTH, 8);
  EXPECT_EQ(cursor_point().y, at.y + 1 + 7) << "and accelerates from there";
  // Released one metre away: the pass does not snap back to the waypoint
  // just left, but it does onto another more than 6 pixels from it.
  release(8);
  T_NAV_vCursorStop();
  EXPECT_EQ(cursor_point().y, at.y + 8);
  EXPECT_EQ(get_u32("ICWP"), 0xFFFFu);
  // The next step of 7 pixels goes from 8 to 15 metres past the first waypoint, right onto this
  // one, so the snap has to record it without moving the cursor.
  const U16 other = add_waypoint(POINT{at.x, at.y + 15});
  step(CURSOR_NORTH, 2);
  release(2);
  T_NAV_vCursorStop();
  EXPECT_EQ(get_u32("ICWP"), other);
  EXPECT_EQ(cursor_point().y, at.y + 15);
}

TEST_F(NavCursor, BirdsEyeMovesAlongTheHeadingAndTurnsSideways) {
  set_view(BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  set_s32("IBPM", kOnePixelPerMetre);
  // The cursor isn't up yet. A sideways key changes only the heading in this view, so it gives no
  // click and creates no ICAC; the forward key that follows raises the cursor and moves it.
  step(CURSOR_EAST, 1);
  EXPECT_FALSE(has("ICAC")) << "a turn alone does not raise an inactive cursor";
  EXPECT_EQ(clicks(), "");
  step(CURSOR_NORTH, 1);
  EXPECT_EQ(cursor_point().x, kBoat.x);
  EXPECT_EQ(cursor_point().y, kBoat.y + 8);
  EXPECT_EQ(get_u32("ICAC") & 0xFF, 1u);
  EXPECT_EQ(clicks(), "g");
  // Each press turns by 3 degrees, and the heading wraps below zero: 0 - 3 becomes 357.
  const struct {
    CURSOR_POSITION key;
    float heading;
  } turns[] = {{CURSOR_EAST, 3.0f}, {CURSOR_EAST, 6.0f}, {CURSOR_WEST, 3.0f}, {CURSOR_WEST, 0.0f},
               {CURSOR_WEST, 357.0f}};
  for (const auto& t : turns) {
    SCOPED_TRACE(t.heading);
    step(t.key, 1);
    EXPECT_FLOAT_EQ(get_float("ICHD"), t.heading);
    EXPECT_EQ(cursor_point().y, kBoat.y + 8) << "east and west only turn";
    EXPECT_EQ(cursor_point().x, kBoat.x);
  }
  // Heading 90: forward is east, backward west.
  set_cursor(kBoat, 90.0f);
  step(CURSOR_NORTH_EAST, 1);
  EXPECT_EQ(cursor_point().x, kBoat.x + 8);
  EXPECT_FLOAT_EQ(get_float("ICHD"), 93.0f);
  set_cursor(kBoat, 90.0f);
  step(CURSOR_SOUTH, 1);
  EXPECT_EQ(cursor_point().x, kBoat.x - 8);
  // The step is 8388608 / IBPM metres, 1 to 32767.
  const struct {
    S32 ibpm;
    // Both ends of the range are tried. 16777216 gives half a metre, raised to 1; 256 gives 32768,
    // one too many, and is cut to 32767; 257 gives 32640.5 and loses its fraction.
    S32 metres;
  } scales[] = {{kOnePixelPerMetre / 2, 16}, {8388608, 1}, {16777216, 1}, {1, 32767}, {256, 32767}, {257, 32640}};
  for (const auto& s : scales) {
    SCOPED_TRACE(s.ibpm);
    set_s32("IBPM", s.ibpm);
    set_cursor(kBoat, 0.0f);
    step(CURSOR_NORTH, 1);
    EXPECT_EQ(cursor_point().y - kBoat.y, s.metres);
  }
  // The right pane of the bird's-eye split is a chart.
  set_view(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  set_cursor(kBoat, 0.0f);
  step(CURSOR_NORTH, 1);
  EXPECT_EQ(cursor_point().y - kBoat.y, 1);
}

TEST_F(NavCursor, ExitTakesTheCursorDown) {
  press(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_EQ(clicks(), "b") << "no cursor to take down";
  const U16 wp = add_waypoint(POINT{kBoat.x, kBoat.y + 3});
  // Raises the cursor on a waypoint, so that EXIT has a key claim, a cursor waypoint and a hot
  // menu to give back.
  T_NAV_vCursorToWaypoint(wp);
  clear_all();
  clicks();
  press(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_EQ(clicks(), "g");
  EXPECT_EQ(get_u32("ICAC") & 0xFF, 0u);
  EXPECT_EQ(get_u32("ICWP"), 0xFFFFu);
  EXPECT_EQ(key_claims(), "-8");
  EXPECT_EQ(menu_lines("-hot"), std::vector<std::string>{"-hot Waypoint 40/1"});
  // In the bird's-eye view EXIT also looks ahead again.
  set_view(BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  // The boat's heading is 0, so a cursor heading of 45 makes the reset visible.
  set_cursor(kBoat, 45.0f);
  press(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_FLOAT_EQ(get_float("ICHD"), 0.0f);
  EXPECT_EQ(clicks(), "g");
}

// The hooks below are lambdas without captures, so they can record only into static storage. It
// outlives a test, which is why the list is cleared before use.
struct RouteMenus {
  static inline std::vector<std::string> calls;
};

TEST_F(NavCursor, CursorWaypointCarriesItsHotMenuRoutesAndThumbnail) {
  hooks_.table.registerRoutesUnderCursorMenu = [](U32 view, U32 split, U32 slot, U32 route) {
    RouteMenus::calls.push_back("+" + std::to_string(view) + "/" + std::to_string(split) + " slot " +
                                std::to_string(slot) + " route " + std::to_string(route));
  };
  hooks_.table.unregisterRoutesUnderCursorMenu = [](U32 view, U32 split, S32 slot) {
    RouteMenus::calls.push_back("-" + std::to_string(view) + "/" + std::to_string(split) + " slot " +
                                std::to_string(slot));
  };
  hooks_.table.findThumbnail = [](U16 wp, char* name, U32 room, BOOLEAN* wrong) -> BOOLEAN {
    RouteMenus::calls.push_back("thumbnail " + std::to_string(wp));
    std::snprintf(name, room, "SNAP%04u", wp);
    *wrong = FALSE;
    return TRUE;
  };
  RouteMenus::calls.clear();
  const U16 a = add_waypoint(POINT{kBoat.x, kBoat.y + 100}, "A");
  const U16 b = add_waypoint(POINT{kBoat.x, kBoat.y + 200}, "B");
  // Two saved routes through A.
  ROUTE r{};
  r.u32CountBits = 2;
  r.anWaypoint[0] = a;
  r.anWaypoint[1] = b;
  ASSERT_NE(T_NAV_nAddRoute(&r), 0xFFFF);
  ASSERT_NE(T_NAV_nAddRoute(&r), 0xFFFF);
  set_view(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  T_NAV_vUpdateCursorWaypoint(a);
  EXPECT_EQ(get_u32("ICWP"), a);
  EXPECT_EQ(menu_trace(),
            std::vector<std::string>{"+hot Waypoint 52/3 [Edit,Delete,Go To,Target,Grid] confirm 01000 ICWP"});
  ASSERT_EQ(RouteMenus::calls.size(), 4u);
  // The old route menus go first, with slot -1 in place of a single slot number, and only then are
  // the new ones registered from slot 0. The thumbnail is looked up last.
  EXPECT_EQ(RouteMenus::calls[0], "-52/3 slot -1");
  // Twelve characters cover the view, split and slot; the route number after them is left out of
  // the comparison.
  EXPECT_EQ(RouteMenus::calls[1].substr(0, 12), "+52/3 slot 0");
  EXPECT_EQ(RouteMenus::calls[2].substr(0, 12), "+52/3 slot 1");
  EXPECT_EQ(RouteMenus::calls[3], "thumbnail " + std::to_string(a));
  // The list of routes under the cursor ends with -1, here right after its two entries.
  EXPECT_EQ(T_NAV_ps32RoutesUnderCursor()[2], -1);
  char name[32] = {};
  ASSERT_TRUE(T_NAV_bCursorSnapshot(name, sizeof name));
  // Rebuilds the hook's four-digit padding by hand, which works for slot numbers below 100.
  EXPECT_EQ(std::string(name), "SNAP" + std::string(a < 10 ? "000" : "00") + std::to_string(a));
  EXPECT_TRUE(T_NAV_bRegisterThumbnailLayerPending());
  // The same waypoint again keeps its thumbnail.
  RouteMenus::calls.clear();
  T_NAV_vUpdateCursorWaypoint(a);
  EXPECT_EQ(std::count(RouteMenus::calls.begin(), RouteMenus::calls.end(), "thumbnail " + std::to_string(a)), 0);
  EXPECT_EQ(layers(), "");
  // None: the thumbnail layer, the hot menu and the route menus go, in the
  // full pane of the full-screen chart.
  set_view(CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
  RouteMenus::calls.clear();
  menu_trace();
  T_NAV_vUpdateCursorWaypoint(0xFFFF);
  EXPECT_EQ(layers(), "-209");
  EXPECT_EQ(menu_trace(), std::vector<std::string>{"-hot Waypoint 40/1"});
  EXPECT_EQ(RouteMenus::calls, std::vector<std::string>{"-40/1 slot -1"});
  EXPECT_FALSE(T_NAV_bCursorSnapshot(nullptr, 0));
}

TEST_F(NavCursor, InfoKeyOffersTheSnapshotWhenTheCursorWaypointHasOne) {
  hooks_.table.findThumbnail = [](U16, char* name, U32 room, BOOLEAN* wrong) -> BOOLEAN {
    std::snprintf(name, room, "SNAP0001");
    *wrong = FALSE;
    return TRUE;
  };
  const U16 wp = add_waypoint(POINT{kBoat.x, kBoat.y + 100});
  T_NAV_vCursorToWaypoint(wp);
  // Drops the hot menu registration caused by the move, so the trace below holds only what the
  // INFO key sends.
  menu_trace();
  clicks();
  press(KEY_BIT_INFO, KEY_DOWN);
  EXPECT_EQ(menu_trace(), std::vector<std::string>{"info Waypoint Info: Chart Info, View Snapshot"});
  EXPECT_EQ(clicks(), "g");
}

TEST_F(NavCursor, CursorToWaypointPutsTheCursorThereWithTheBoatHeading) {
  const POINT at{kBoat.x + 1000, kBoat.y};
  const U16 wp = add_waypoint(at);
  set_float("IHDG", 10.0f);
  // Two different headings are set, so the result shows which one is used.
  set_float("IHDC", 20.0f);
  T_NAV_vCursorToWaypoint(wp);
  EXPECT_EQ(cursor_point().x, at.x);
  EXPECT_EQ(cursor_point().y, at.y);
  EXPECT_FLOAT_EQ(get_float("ICHD"), 20.0f) << "the compass heading wins";
  EXPECT_EQ(get_u32("ICAC") & 0xFF, 1u);
  EXPECT_EQ(get_u32("ICWP"), wp);
  EXPECT_FLOAT_EQ(get_float("ICBH"), 90.0f);
  // 1000 Mercator metres due east come to about 826 on the ground at this latitude.
  EXPECT_NEAR(get_float("ICBD"), 1000.0 * std::cos(34.325 * M_PI / 180.0), 3.0);
  EXPECT_EQ(clicks(), "g");
  // A slot without a waypoint moves nothing.
  T_NAV_vCursorToWaypoint(2999);
  EXPECT_EQ(clicks(), "b");
  EXPECT_EQ(cursor_point().x, at.x);
  // Without a boat heading: a bad click, the waypoint still recorded.
  remove("IHDG");
  T_NAV_vCursorToWaypoint(wp);
  EXPECT_EQ(clicks(), "b");
  EXPECT_EQ(get_u32("ICWP"), wp);
}

struct Picker {
  static inline BOOLEAN opens = FALSE;
  static inline void (*chosen)(U32) = nullptr;
  static inline const ARRAY_OF_STRING_PTRS* title = nullptr;
};

TEST_F(NavCursor, SelectWaypointToCursorToOpensTheListOrSaysThereIsNone) {
  // Stands in for the list: it keeps the callback and title it is given and reports through opens
  // whether there was anything to show. The test later calls the callback itself, as a user's
  // choice would.
  hooks_.table.selectWaypointSetup = [](void (*pf)(U32), const ARRAY_OF_STRING_PTRS* t, BOOLEAN) {
    Picker::chosen = pf;
    Picker::title = t;
    return Picker::opens;
  };
  Picker::opens = FALSE;
  T_NAV_vSelectWaypointToCursorTo();
  EXPECT_EQ(clicks(), "b");
  EXPECT_EQ(last_note(), "No Saved Waypoints Available");
  Picker::opens = TRUE;
  T_NAV_vSelectWaypointToCursorTo();
  EXPECT_EQ(clicks(), "g");
  EXPECT_EQ(Picker::title, &Select_Waypoint_To_Move_Cursor_To);
  const U16 wp = add_waypoint(POINT{kBoat.x + 5, kBoat.y});
  ASSERT_NE(Picker::chosen, nullptr);
  // The choice made in the list is what moves the cursor; opening the list only hands over the
  // callback.
  Picker::chosen(wp);
  EXPECT_EQ(cursor_point().x, kBoat.x + 5);
}

TEST_F(NavCursor, DistanceAndBearingAreRhumbLineFromTheBoat) {
  const struct {
    POINT to;
    float bearing;
  } cases[] = {{{kBoat.x, kBoat.y + 5000}, 0.0f},
               {{kBoat.x + 5000, kBoat.y}, 90.0f},
               {{kBoat.x, kBoat.y - 5000}, 180.0f},
               {{kBoat.x - 5000, kBoat.y}, 270.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bearing);
    T_NAV_vUpdateCursorDistAndBearing(&kBoat, &c.to);
    EXPECT_NEAR(get_float("ICBH"), c.bearing, 1e-6);
    // 5000 Mercator metres are some 5000 cos(lat) metres on the ground.
    EXPECT_NEAR(get_float("ICBD"), 5000.0 * std::cos(34.325 * M_PI / 180.0), 20.0);
    // The stored distance must equal what the distance function returns for the same points, so
    // the two can't drift apart.
    EXPECT_FLOAT_EQ(get_float("ICBD"), T_NAV_fDistanceBetweenPoints(&kBoat, &c.to));
  }
  EXPECT_FLOAT_EQ(T_NAV_fDistanceBetweenPoints(&kBoat, &kBoat), 0.0f);
}

// The hot menu's choices: Edit and Delete are the waypoint menus' (the menu
// action), Go To starts navigation to the cursor waypoint, Target and Grid
// put their pattern on it (one at a time).
TEST_F(NavCursor, TheWaypointHotMenuGoesToTargetsAndGridsTheCursorWaypoint) {
  // Static so that the lambda can reach it without a capture, and cleared because it keeps its
  // contents between runs.
  static std::vector<NAV_MENU_ACTION> s_actions;
  s_actions.clear();
  hooks_.table.menuAction = [](NAV_MENU_ACTION a, U32) { s_actions.push_back(a); };
  hooks_.install();
  const U16 w = add_waypoint(POINT{kBoat.x, kBoat.y + 300}, "A");
  menu_trace();
  T_NAV_vUpdateCursorWaypoint(w);
  std::vector<MENU_FUNCTION> choices;
  while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
    const auto* m = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(msg);
    if (reinterpret_cast<const GENERIC_MESSAGE*>(msg)->Cmd == CMD_ID_REGISTER_MENU_ITEM &&
        m->descriptor.control == M_ACTION_LIST && en(m->descriptor.pMenuName) == "Waypoint") {
      const M_ACTION_LIST_PARAMETERS& a = m->descriptor.parameters.actionList;
      // The function pointers are copied out because the message that leads to them is released
      // just below.
      choices.assign(a.pt2Function, a.pt2Function + a.numberChoices);
    }
    H_MEMORY_vDumpMail(msg);
  }
  // The calls below index the list directly, so the test stops here if it is short. The order is
  // that of the menu: Edit, Delete, Go To, Target, Grid.
  ASSERT_EQ(choices.size(), 5u);
  choices[0]();
  choices[1]();
  EXPECT_EQ(s_actions, (std::vector<NAV_MENU_ACTION>{NAV_EDIT_CURSOR_WAYPOINT, NAV_DELETE_CURSOR_WAYPOINT}));
  clicks();
  choices[2]();
  EXPECT_EQ(clicks(), "g");
  EXPECT_EQ(get_u32("INIP"), 1u);
  EXPECT_EQ(get_u32("IDWP"), w);
  choices[3]();
  EXPECT_EQ(get_u32("ITWP"), w);
  // The grid replaces the target set just before, so ITWP goes back to 0xFFFF.
  choices[4]();
  EXPECT_EQ(get_u32("IGWP"), w);
  EXPECT_EQ(get_u32("ITWP"), 0xFFFFu);
  // Without a cursor waypoint the go-to fails: its bad click, then the good.
  T_NAV_vEndNavigationNow();
  set_u32("ICWP", 0xFFFF);
  clicks();
  T_NAV_vGoToCursorWaypoint();
  // The string can't show the order of the two clicks: they are separate signals, and clicks()
  // puts the good one first.
  EXPECT_EQ(clicks(), "gb");
  EXPECT_EQ(get_u32("INIP"), 0u);
  hooks_.uninstall();
}

}  // namespace
}  // namespace nav_test
