// The go-to menus: the floating "Go To" menu's entries by state, "GoTo Menu"
// for the routes under the cursor, the go-to to a bare cursor position, the
// direct go-to entries and the target picker.
#include "goto_env.h"
#include "nav/t_nav_keys.h"

namespace nav_test {
namespace {

// Calls the go-to menu functions directly and judges them by what they leave behind: messages in
// the menu mailbox, the current route, clicks and database items. A test stores its waypoints or
// routes, sets the items that choose a state, makes the call and then reads the mailbox once,
// because reading takes the messages out. Routes under the cursor are written by hand into the
// array that T_NAV_ps32RoutesUnderCursor returns. Entry lists are compared as phrase addresses, so
// their order counts too.
class NavGoToMenu : public GoToTest {
 protected:
  // The entries of the floating menu registered since the last look.
  static std::vector<MENU_TITLE> floating_entries(const std::vector<MenuMsg>& msgs) {
    std::vector<MENU_TITLE> out;
    for (const MenuMsg& m : of(msgs, CMD_ID_REGISTER_FLOATING_MENU_ITEM)) {
      EXPECT_EQ(m.menu, &GoTo_);
      out.push_back(m.title);
    }
    return out;
  }
  // Navigation along `n` points w0 ... from the boat.
  void navigate(U32 n) {
    // The first point also puts the origin in front, so n = 2 gives origin, 100, 101, a route of
    // three, and n = 0 leaves no navigation. A failed ASSERT leaves only this helper, and the
    // calling test runs on.
    for (U32 i = 0; i < n; ++i) {
      put_waypoint(static_cast<U16>(100 + i), point(i), "W");
      ASSERT_EQ(T_NAV_bWaypointToCurrentRoute(100 + i), TRUE);
    }
    clear_all();
    good();
  }
};

// Over the cases, Reset XTE needs a navigation, Skip Next Waypoint a route of at least three
// points, and Cancel Navigation an IPNE that is present and FALSE; a missing IPNE gives the same
// menu as TRUE.
TEST_F(NavGoToMenu, FloatingMenuEntriesFollowTheState) {
  struct Case {
    const char* what;
    BOOLEAN cursor;
    U32 points;  // waypoints navigated to (the route has one more)
    int ipne;    // -1 missing, else its value
    std::vector<MENU_TITLE> entries;
  } cases[] = {
      {"idle, no cursor", FALSE, 0, 0, {&Nav_Data}},
      {"idle, cursor", TRUE, 0, 0, {&Nav_Data, &GoTo_Position}},
      {"route of 3, IPNE FALSE",
       TRUE,
       2,
       0,
       {&Nav_Data, &GoTo_Position, &Cancel_Navigation, &Reset_XTE, &Skip_Next_Waypoint}},
      {"route of 3, IPNE missing", TRUE, 2, -1, {&Nav_Data, &GoTo_Position, &Reset_XTE, &Skip_Next_Waypoint}},
      {"route of 3, IPNE TRUE", TRUE, 2, 1, {&Nav_Data, &GoTo_Position, &Reset_XTE, &Skip_Next_Waypoint}},
      {"go-to of 2 points", FALSE, 1, 0, {&Nav_Data, &Cancel_Navigation, &Reset_XTE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // End the previous case's navigation first, or navigate() would append its points to the old
    // route.
    T_NAV_vEndNavigationNow();
    // IPNE is deleted before it is perhaps set, since a value left by the case before would hide
    // the missing state.
    H_DATABASE_vDeleteEntry(FOURCC("IPNE"));
    if (c.ipne >= 0) set_bool("IPNE", static_cast<BOOLEAN>(c.ipne));
    navigate(c.points);
    T_NAV_vClearGoToMenu();
    T_NAV_vHandleGoTo_Common(c.cursor);
    const std::vector<MenuMsg> msgs = menu_msgs();
    EXPECT_EQ(floating_entries(msgs), c.entries);
    ASSERT_EQ(of(msgs, CMD_ID_REGISTER_FLOATING_MENU).size(), 1u);
    ASSERT_EQ(of(msgs, CMD_ID_ACTIVATE_FLOATING_MENU, &GoTo_).size(), 1u);
    EXPECT_TRUE(T_NAV_bGoToMenu());
  }
  T_NAV_vClearGoToMenu();
  EXPECT_FALSE(T_NAV_bGoToMenu());
}

// Route b is travelled and sits in slot 1, so its entry is Route1_Nav while a keeps the plain
// Route0. Origin, 200 and 101 make three points, enough for Skip Next Waypoint. With two routes
// there is no alternative title.
TEST_F(NavGoToMenu, InfoMenuWithTwoRoutesOneTravelled) {
  set_bool("IPNE", FALSE);
  const U16 a = route_of(3, "R7", 100);
  put_waypoint(200, point(5), "X");
  const U16 b = saved_route({200, 101}, "R12");
  T_NAV_vTravelSavedRoute(b, 0, FALSE);
  T_NAV_ps32RoutesUnderCursor()[0] = a;
  T_NAV_ps32RoutesUnderCursor()[1] = b;
  clear_all();
  good();
  T_NAV_vActivateGoToMenu(2);
  const std::vector<MenuMsg> msgs = of(menu_msgs(), CMD_ID_ACTIVATE_INFO_MENU, &GoTo_Menu);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].list, (std::vector<MENU_TITLE>{&GoTo_Position, &Route0, &Route1_Nav, &Nav_Data, &Cancel_Navigation,
                                                   &Reset_XTE, &Skip_Next_Waypoint}));
  EXPECT_EQ(msgs[0].altName, FALSE);
  EXPECT_TRUE(good());
}

// A single route puts its own actions into the menu in place of a Route0 entry. Once it is
// travelled, the two Travel entries go and those of a running navigation come.
TEST_F(NavGoToMenu, InfoMenuWithOneRouteIsTitledByIt) {
  const U16 r = route_of(3, "LAKE");
  T_NAV_ps32RoutesUnderCursor()[0] = r;
  struct Case {
    const char* what;
    bool travelled;
    std::vector<MENU_TITLE> list;
  } cases[] = {
      {"not travelled", false, {&GoTo_Position, &Forward_from_Point, &Reverse_from_Point, &Travel_Forward,
                                &Travel_Reverse, &Nav_Data}},
      {"travelled", true, {&GoTo_Position, &Forward_from_Point, &Reverse_from_Point, &Nav_Data, &Reset_XTE,
                           &Skip_Next_Waypoint}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This navigation is not ended again, so the travelled case has to stay the last.
    if (c.travelled) T_NAV_vTravelSavedRoute(r, 0, FALSE);
    clear_all();
    T_NAV_vActivateGoToMenu(1);
    const std::vector<MenuMsg> msgs = of(menu_msgs(), CMD_ID_ACTIVATE_INFO_MENU, &GoTo_Menu);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].list, c.list);
    EXPECT_EQ(msgs[0].altName, TRUE);
    EXPECT_EQ(msgs[0].alt, "LAKE");
  }
}

TEST_F(NavGoToMenu, InfoMenuForFiveRoutes) {
  // Only the numbers 0 ... 4 are put in the slots, no routes are stored; CCRT at -1 matches none
  // of them, and all five show their plain names.
  for (U32 j = 0; j < 5; ++j) T_NAV_ps32RoutesUnderCursor()[j] = static_cast<S32>(j);
  set_s32("CCRT", -1);
  T_NAV_vActivateGoToMenu(5);
  const std::vector<MenuMsg> msgs = of(menu_msgs(), CMD_ID_ACTIVATE_INFO_MENU, &GoTo_Menu);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].list,
            (std::vector<MENU_TITLE>{&GoTo_Position, &Route0, &Route1, &Route2, &Route3, &Route4, &Nav_Data}));
}

TEST_F(NavGoToMenu, GoToABareCursorPositionMakesATemporaryWaypoint) {
  const POINT cursor{boat_.x - 4000, boat_.y + 1000};
  set_s32("ICLT", cursor.y);
  set_s32("ICLN", cursor.x);
  // 0xFFFF stands for no waypoint under the cursor, so the target has to be made from ICLT and
  // ICLN.
  set_u32("ICWP", 0xFFFF);
  T_NAV_vHandleGoTo_GoToCursorPosition();
  ASSERT_EQ(route_count(), 2u);
  const U16 w = current().anWaypoint[1];
  EXPECT_EQ(kind_of(w), NAV_SLOT_TEMPORARY_WAYPOINT);
  EXPECT_EQ(T_NAV_pWaypointTable()[w].pt.x, cursor.x);
  EXPECT_EQ(T_NAV_pWaypointTable()[w].pt.y, cursor.y);
  EXPECT_EQ(get_u32("ICWP"), w) << "it becomes the cursor waypoint";
  EXPECT_EQ(get_u32("IDWP"), w);
  EXPECT_TRUE(good());
  EXPECT_EQ(of(menu_msgs(), CMD_ID_CLEAR_MENU).size(), 1u);
}

TEST_F(NavGoToMenu, AnUnreadableCursorPositionIsRefused) {
  // One missing half of the position is enough: ICLN stays readable, yet the go-to is refused and
  // no temporary waypoint is left in the table.
  H_DATABASE_vDeleteEntry(FOURCC("ICLT"));
  set_s32("ICLN", boat_.x);
  T_NAV_vHandleGoTo_Waypoint(0xFFFF);
  EXPECT_TRUE(bad());
  EXPECT_EQ(route_count(), 0u);
  EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 0);
}

TEST_F(NavGoToMenu, GoToPositionInTheInfoMenuSteersToTheCursorWaypoint) {
  put_waypoint(100, point(0), "W0");
  H_DATABASE_vDeleteEntry(FOURCC("ICWP"));
  T_NAV_vGoToWaypointInMenu();
  EXPECT_EQ(route_count(), 0u);
  EXPECT_TRUE(no_click());
  set_u32("ICWP", 100);
  T_NAV_vGoToWaypointInMenuKey(MENU_GOTO_POS);
  EXPECT_EQ(travelled(), std::vector<U16>{100});
  EXPECT_TRUE(good());
}

TEST_F(NavGoToMenu, DirectGoToEntriesClickAndUpdateTheView) {
  put_waypoint(100, point(0), "W0");
  set_u32("ICWP", 100);
  T_NAV_vGoToCursorWaypoint();
  EXPECT_EQ(travelled(), std::vector<U16>{100});
  EXPECT_TRUE(took_signal(SEMA_VIEW_UPDATE));
  EXPECT_TRUE(good());
  put_waypoint(101, point(1), "W1");
  set_u32("CLWC", 101);
  T_NAV_vGoToLastWaypoint();
  EXPECT_EQ(travelled(), (std::vector<U16>{100, 101}));
  EXPECT_TRUE(took_signal(SEMA_VIEW_UPDATE));
  T_NAV_vGoToWaypoint(0xFFFF);
  EXPECT_TRUE(bad());
  EXPECT_TRUE(took_signal(SEMA_VIEW_UPDATE));
}

TEST_F(NavGoToMenu, ThePickerTravelsTowardsTheChosenEnd) {
  const U16 r = route_of(3, "RTP");
  struct Case {
    const char* what;
    U8 type;
    U16 index;
    U8 end;
    std::vector<U16> points;
  } cases[] = {
      {"route end", NAV_POINT_ROUTE, r, NAV_ROUTE_TO_END, {100, 101, 102}},
      {"route start", NAV_POINT_ROUTE, r, NAV_ROUTE_TO_START, {102, 101, 100}},
      {"waypoint", NAV_POINT_WAYPOINT, 101, 0, {101}},
      {"other", 5, 101, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the waypoint case would add 101 to the route travelled before.
    T_NAV_vEndNavigationNow();
    clear_all();
    good();
    bad();
    ST_POINT_TYPE_INDEX p{};
    // The index fills the low bits and the wanted end starts at bit 26, so a route r towards an
    // end is r | end << 26.
    p.u32Bits = c.index | (static_cast<U32>(c.end) << 26);
    p.u8TypeBits = c.type;
    T_NAV_vGoToPoint(&p);
    EXPECT_EQ(travelled(), c.points);
    EXPECT_TRUE(took_signal(SEMA_VIEW_UPDATE));
    EXPECT_EQ(bad(), c.type != NAV_POINT_WAYPOINT) << "a route travel also ends with a bad click";
  }
}

TEST_F(NavGoToMenu, RunSystemEntriesReachTheirActions) {
  const U16 r = route_of(3, "RTM");
  // Slot 2's route is read from its item IRT2; the array of slots is not filled here.
  set_u32("IRT2", r);
  set_u32("ICWP", 101);
  T_NAV_vMenuAction(NAV_TRAVEL_REVERSE, 2);
  EXPECT_EQ(travelled(), (std::vector<U16>{102, 101, 100}));
  clear_all();
  T_NAV_vMenuAction(NAV_FORWARD_FROM_POINT, 2);
  EXPECT_EQ(get_u32("IDWP"), 101u);
  clear_all();
  good();
  T_NAV_vMenuAction(NAV_TRAVEL_FORWARD, NAV_NO_ROUTE_SLOT);
  EXPECT_TRUE(bad());
}

}  // namespace
}  // namespace nav_test
