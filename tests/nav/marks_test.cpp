// Marks: the depth stored, one waypoint per point, the name's length, the
// ice-mode mark menu, the icon chooser first, a full table, the cursor
// marks and the position found beforehand.
#include "cursor_env.h"

namespace nav_test {
namespace {

// Each test marks through one entry point and then reads back the stored waypoint, the click, the
// note and the published items. The two helpers read the waypoint table itself, so they see what
// was really saved.
class NavMarks : public CursorTest {
 protected:
  // Finds the slot by its exact point and copies it. 0xFFFF means that no waypoint lies there; the
  // result then stays zeroed, so an expected depth or icon of 0 does not by itself prove that a
  // mark was made.
  static WAYPOINT waypoint_at(POINT pt) {
    WAYPOINT w{};
    const U16 i = T_NAV_nFindWaypointAtPosition(pt, FALSE);
    if (i != 0xFFFF) T_NAV_vCopyWaypoint(i, &w);
    return w;
  }
  // Goes through every slot by its status bits and does not rely on any count the navigation code
  // keeps.
  static int waypoints() {
    int n = 0;
    for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
      n += NAV_SLOT_bIsWaypoint(T_NAV_pWaypointTable()[i].u8StatusBits) != FALSE ? 1 : 0;
    }
    return n;
  }
};

TEST_F(NavMarks, DepthOfTheBoatIsStoredInCentimetresUpTo65535) {
  // Metres times 100, rounded to the nearest and held within 0 to 65535: 12.345 gives 1234.5 and
  // so 1235, 0.004 gives 0.4 and so 0, 700 would be 70000 and stops at 65535, and -3 stops at 0.
  // An expired reading is stored as 0 too.
  const struct {
    float metres;
    bool valid;
    U16 stored;
  } cases[] = {{700.0f, true, 65535},  {655.35f, true, 65535}, {655.34f, true, 65534}, {12.345f, true, 1235},
               {0.004f, true, 0},      {-3.0f, true, 0},       {12.0f, false, 0}};
  S32 n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.metres);
    // Each case needs a point of its own. A second mark at the same point is refused as already
    // existing, and the depth of the case before would be read.
    const POINT at{kBoat.x + 10 * ++n, kBoat.y};
    set_boat(at, 0.0f);
    // The invalid case gets an expiry of 1 instead of none, and the clock then runs 2000 ms, so 12
    // m is out of date when the mark is made.
    H_DATABASE_bUpdateEverythingFloat(FOURCC("IDEP"), c.metres, P_NORMAL, D_DEPTH, nullptr,
                                      c.valid ? DB_NEVER_EXPIRES : 1);
    if (!c.valid) svc_clock::advance_ms(2000);
    T_NAV_vHandleMark();
    EXPECT_EQ(waypoint_at(at).u16Depth, c.stored);
  }
  remove("IDEP");
  // The loop used the points from 10 to 70 to the right of the boat, so this one to the left is
  // still free.
  const POINT at{kBoat.x - 10, kBoat.y};
  set_boat(at, 0.0f);
  T_NAV_vHandleMark();
  // The status is checked as well, because a waypoint that was not found would also show depth 0.
  EXPECT_EQ(WAYPOINT_u8Status(waypoint_at(at)), NAV_SLOT_WAYPOINT);
  EXPECT_EQ(waypoint_at(at).u16Depth, 0u) << "no depth at all";
}

TEST_F(NavMarks, MarkingTwiceAtOnePointMakesOneWaypoint) {
  // The automatic mark takes its icon from this item, as the stored icon 7 shows below.
  set_u32("SWDI", 7);
  T_NAV_vHandleMark();
  EXPECT_EQ(clicks(), "g");
  EXPECT_EQ(last_note(), "Waypoint WP001 Created");
  EXPECT_EQ(get_u32("CLWC"), static_cast<U32>(T_NAV_nFindWaypointAtPosition(kBoat, FALSE)))
      << "the last waypoint created is published for the mark";
  const WAYPOINT w = waypoint_at(kBoat);
  EXPECT_EQ(w.u8Icon, 7u);
  EXPECT_EQ(w.pt.x, kBoat.x);
  EXPECT_EQ(w.pt.y, kBoat.y);
  T_NAV_vHandleMark();
  // clicks() hands over the clicks since the last call, so this one belongs to the second mark: a
  // point already marked is answered with a good click, not a bad one.
  EXPECT_EQ(clicks(), "g");
  EXPECT_EQ(last_note(), "Waypoint WP001 already exists at this location");
  EXPECT_EQ(waypoints(), 1);
}

TEST_F(NavMarks, NamesKeepElevenCharacters) {
  // Fifteen characters are cut to 11, while 11 and 10 stay whole. Byte 11 of the stored name must
  // be the terminator in each case.
  const struct {
    const char* given;
    const char* kept;
  } cases[] = {{"ABCDEFGHIJKLMNO", "ABCDEFGHIJK"}, {"ABCDEFGHIJK", "ABCDEFGHIJK"}, {"ABCDEFGHIJ", "ABCDEFGHIJ"}};
  S32 n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const POINT at{kBoat.x, kBoat.y + 10 * ++n};
    set_boat(at, 0.0f);
    T_NAV_vHandleNamedMark(c.given);
    const WAYPOINT w = waypoint_at(at);
    // strnlen keeps the read inside the field, so a name without its terminator fails the
    // comparison instead of running on into the next field.
    EXPECT_EQ(std::string(w.sName, strnlen(w.sName, sizeof w.sName)), c.kept);
    EXPECT_EQ(w.sName[11], 0);
    EXPECT_EQ(w.u8Icon, 0u);
    EXPECT_EQ(last_note(), std::string("Waypoint ") + c.kept + " Created");
  }
  // The plain copy of a mark at a position found beforehand.
  POINT at{};
  set_boat(POINT{kBoat.x + 500, kBoat.y}, 0.0f);
  ASSERT_TRUE(T_NAV_vGetPosBeforeMark(&at, FALSE));
  BOOLEAN valid = FALSE;
  // The position comes in through at and is not fetched again. Sixteen characters are cut to 11
  // here too, and the icon is the one passed.
  T_NAV_vHandleNamedMarkWithoutUpdatingPos("0123456789ABCDEF", 4, &at, &valid);
  EXPECT_TRUE(valid);
  EXPECT_EQ(std::string(waypoint_at(at).sName), "0123456789A");
  EXPECT_EQ(waypoint_at(at).u8Icon, 4u);
}

struct Ice {
  // The hook lambda captures nothing, so the count lives in a static member. Nothing sets it back,
  // and the expected counts rely on it starting at 0.
  static inline int records = 0;
};

TEST_F(NavMarks, IceModeMarkKeyOnlyOpensTheMarkMenu) {
  set_bool("SICE", TRUE);
  press(KEY_BIT_MARK, KEY_DOWN);
  press(KEY_BIT_MARK, KEY_UP);
  EXPECT_EQ(waypoints(), 0);
  // The order matters: the menu is registered first, then its two entries, and only then is it
  // opened.
  EXPECT_EQ(menu_trace(), (std::vector<std::string>{"float Mark", "+float Mark/Waypoint", "+float Mark/MapWeaver Live",
                                                     "open Mark"}));
  EXPECT_TRUE(T_NAV_bMarkMenuOpen());
  EXPECT_EQ(clicks(), "");
  // Its "Waypoint" marks and closes it.
  T_NAV_vHandleMarkPreCheck();
  EXPECT_EQ(waypoints(), 1);
  EXPECT_FALSE(T_NAV_bMarkMenuOpen());
  const std::vector<std::string> m = menu_trace();
  EXPECT_NE(std::find(m.begin(), m.end(), "-float Mark"), m.end());
  EXPECT_EQ(clicks(), "g");
  // Its "MapWeaver Live" records the ice hole instead.
  hooks_.table.iceModeRecord = [] { ++Ice::records; };
  // The waypoint mark closed the menu, so the key has to open it again before the live entry is
  // chosen.
  press(KEY_BIT_MARK, KEY_DOWN);
  press(KEY_BIT_MARK, KEY_UP);
  T_NAV_vHandleMarkMWLiveIce();
  EXPECT_EQ(Ice::records, 1);
  EXPECT_EQ(last_note(), "MapWeaver Live Recorded");
  EXPECT_FALSE(T_NAV_bMarkMenuOpen());
  EXPECT_EQ(waypoints(), 1);
  // The remote control refuses while the cursor is up.
  set_cursor(kBoat);
  // Drops the clicks made so far, so that the "b" below can only come from the remote control's
  // call.
  clicks();
  T_NAV_vBTRemoteHandleMarkMWLiveIce();
  EXPECT_EQ(clicks(), "b");
  EXPECT_EQ(Ice::records, 1);
  // With the cursor up the key marks at once, ice mode or not.
  press(KEY_BIT_MARK, KEY_DOWN);
  press(KEY_BIT_MARK, KEY_UP);
  EXPECT_EQ(waypoints(), 1) << "the cursor is on the boat's waypoint";
  EXPECT_EQ(last_note(), "Waypoint IC001 already exists at this location") << "ice mode's automatic name";
}

struct Chooser {
  // Two counters, because the key and the mark at the position are called once each and both
  // choosers must have been opened exactly once afterwards.
  static inline int mark = 0;
  static inline int vessel = 0;
};

TEST_F(NavMarks, ChoosingTheIconFirstMakesNoWaypointYet) {
  hooks_.table.selectWaypointIconForMark = [] { ++Chooser::mark; };
  hooks_.table.selectWaypointIconForVesselMark = [] { ++Chooser::vessel; };
  set_bool("STOS", TRUE);
  press(KEY_BIT_MARK, KEY_DOWN);
  press(KEY_BIT_MARK, KEY_UP);
  T_NAV_vHandleMarkAtPosition();
  EXPECT_EQ(Chooser::mark, 1);
  EXPECT_EQ(Chooser::vessel, 1);
  EXPECT_EQ(waypoints(), 0);
  // With the item off the same call marks at once, which shows that the item alone held the
  // waypoint back.
  set_bool("STOS", FALSE);
  T_NAV_vHandleMarkAtPosition();
  EXPECT_EQ(waypoints(), 1);
}

TEST_F(NavMarks, FullTableSaysSoWithABadClick) {
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
    WAYPOINT& w = T_NAV_pWaypointTable()[i];
    w = WAYPOINT{};
    WAYPOINT_vSetStatus(w, NAV_SLOT_WAYPOINT);
    // Every slot gets a point of its own, slot 5 for instance (5, -1005), and none is the boat's.
    // The refusal is therefore for lack of room and not for a waypoint already there.
    w.pt = POINT{static_cast<S32>(i), -static_cast<S32>(i) - 1000};
  }
  // The slots were written directly, behind the back of the navigation code, so its highest used
  // index must be counted again before the mark.
  T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  T_NAV_vHandleMark();
  EXPECT_EQ(clicks(), "b");
  EXPECT_EQ(last_note(), "No more waypoints can be saved. Out of waypoint memory.");
  EXPECT_EQ(T_NAV_nFindWaypointAtPosition(kBoat, FALSE), 0xFFFF);
}

TEST_F(NavMarks, NoFixNoMark) {
  // Only the longitude is left to expire; the latitude is not touched here. One missing coordinate
  // is enough to refuse the mark.
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), kBoat.x, P_NORMAL, D_POSITION_LON_MM, nullptr, 1);
  svc_clock::advance_ms(2000);
  for (void (*mark)() : {T_NAV_vHandleMark, T_NAV_vHandleMarkKey, T_NAV_vHandleMarkPreCheck,
                         T_NAV_vHandleMarkAtPosition}) {
    mark();
    EXPECT_EQ(clicks(), "b");
    EXPECT_EQ(last_note(), "GPS Fix required for this operation");
  }
  POINT at{};
  EXPECT_FALSE(T_NAV_vGetPosBeforeMark(&at, TRUE));
  // Without a fix a null point is refused in the same way.
  EXPECT_FALSE(T_NAV_vGetPosBeforeMark(nullptr, TRUE));
  EXPECT_EQ(waypoints(), 0);
}

TEST_F(NavMarks, CursorMarksAtTheChartCursorWithoutDepth) {
  // A valid depth is present on purpose. It belongs to the boat, so a mark at the cursor must
  // store 0 and not 2000.
  set_float("IDEP", 20.0f, D_DEPTH);
  const POINT at{kBoat.x + 300, kBoat.y + 40};
  set_cursor(at);
  POINT used{};
  BOOLEAN valid = FALSE;
  T_NAV_vHandleNamedMarkWithIcon(nullptr, 3, &used, &valid);
  EXPECT_TRUE(valid);
  EXPECT_EQ(used.x, at.x);
  EXPECT_EQ(used.y, at.y);
  const WAYPOINT w = waypoint_at(at);
  EXPECT_EQ(WAYPOINT_u8Status(w), NAV_SLOT_WAYPOINT);
  EXPECT_EQ(w.u16Depth, 0u);
  EXPECT_EQ(get_u32("ICWP"), static_cast<U32>(T_NAV_nFindWaypointAtPosition(at, FALSE)))
      << "the new waypoint is the cursor's";
  // A cursor pane without a cursor point, and a pane that is neither a
  // chart nor a sonar cursor pane: a bad click, no mark.
  remove("ICLN");
  // valid is still TRUE from the mark before, so the FALSE expected next shows that the call
  // writes it on failure too.
  T_NAV_vHandleNamedMarkWithIcon(nullptr, 3, &used, &valid);
  EXPECT_FALSE(valid);
  // The good click of the first mark has not been read yet, so only the last click is compared.
  // Reading empties the record, and the next check can ask for exactly "b".
  EXPECT_EQ(clicks().back(), 'b');
  set_cursor(POINT{kBoat.x, kBoat.y - 77});
  set_view(BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  T_NAV_vHandleNamedMarkWithIcon(nullptr, 3, &used, &valid);
  EXPECT_FALSE(valid);
  EXPECT_EQ(clicks(), "b");
  EXPECT_EQ(T_NAV_nFindWaypointAtPosition(POINT{kBoat.x, kBoat.y - 77}, FALSE), 0xFFFF);
}

}  // namespace
}  // namespace nav_test
