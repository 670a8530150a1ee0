// The navigation hot menus and the small actions: routes-under-cursor slots,
// their renumbering after a delete, the travelled route's slot, the last
// waypoint's delete, "Cursor To Waypoint", the cursor waypoint's delete, the
// route count, "Nav Data", the alarm sliders and the target bearing.
#include "goto_env.h"

namespace nav_test {
namespace {

// Covers the slots Route0 ... Route4 and the small actions around them through menu messages,
// database items and the store. show_slots walks the usual path: the store is searched for routes
// through waypoint 150, the result lands in the routes-under-cursor array, and each filled slot is
// registered, which sends a menu item and writes the route to that slot's item. Deleting a shown
// route or ending its navigation makes the code under test remove and add slots again, so the
// mailbox is emptied beforehand where only that change should be seen. An empty slot is -1.
class NavHotMenus : public GoToTest {
 protected:
  // `n` routes through waypoint 150, each with one more waypoint of its own.
  std::vector<U16> routes_through_150(U32 n) {
    // Each route is 150 plus its own waypoint 160 + i at point(i + 1); point(0) is the hub's, so
    // no two waypoints share a place. For n = 2 the routes are {150, 160} and {150, 161}.
    put_waypoint(150, point(0), "HUB");
    std::vector<U16> out;
    for (U32 i = 0; i < n; ++i) {
      const U16 own = static_cast<U16>(160 + i);
      put_waypoint(own, point(i + 1), "OWN");
      out.push_back(saved_route({150, own}, ("R" + std::to_string(i)).c_str()));
    }
    return out;
  }
  // Slots filled from the store for the cursor on waypoint 150 and
  // registered in the chart pane.
  static void show_slots() {
    set_u32("ICWP", 150);
    set_u32("CVEW", CHART_VIEW_PRIORITY);
    T_NAV_vGetRoutesUsingWaypoint(150, T_NAV_ps32RoutesUnderCursor());
    for (U32 i = 0; i < 5; ++i) {
      // The value is signed because a slot without a route holds -1; such a slot is not
      // registered.
      const S32 r = T_NAV_ps32RoutesUnderCursor()[i];
      if (r >= 0) T_NAV_vRegister_Routes_Under_Cursor_Menu(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, i, r);
    }
  }
  static const MENU_TITLE kSlotNames[5];
  // Installed only by the test that needs it, which also uninstalls it: the shared TearDown
  // handles hooks_ alone.
  NavdataHookDouble navdata_;
};
const MENU_TITLE NavHotMenus::kSlotNames[5] = {&Route0, &Route1, &Route2, &Route3, &Route4};

TEST_F(NavHotMenus, SixRoutesShowFiveSlots) {
  // One route more than there are slots: the sixth gets no entry.
  const std::vector<U16> routes = routes_through_150(6);
  show_slots();
  const std::vector<MenuMsg> adds = of(menu_msgs(), CMD_ID_REGISTER_MENU_ITEM);
  ASSERT_EQ(adds.size(), 5u);
  for (U32 i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(adds[i].title, kSlotNames[i]);
    EXPECT_EQ(adds[i].priority, static_cast<MENU_PRIORITY>(99 + i));
    EXPECT_EQ(adds[i].icon, &route_icon);
    EXPECT_EQ(adds[i].view, CHART_VIEW_PRIORITY);
    EXPECT_EQ(adds[i].split, SPLIT_FULL_WINDOW);
    EXPECT_EQ(adds[i].level, M_BASIC);
    EXPECT_EQ(adds[i].control, M_ACTION_LIST);
    EXPECT_EQ(adds[i].parameters.actionList.numberChoices, 4u);
    EXPECT_EQ(adds[i].parameters.actionList.FourCharId, T_NAV_idRouteSlot(i));
    EXPECT_EQ(adds[i].parameters.actionList.bConfirm[3], TRUE) << "Delete asks first";
    U32 shown = 0;
    H_DATABASE_bFetchU32(T_NAV_idRouteSlot(i), &shown, nullptr, nullptr);
    EXPECT_EQ(static_cast<S32>(shown), T_NAV_ps32RoutesUnderCursor()[i]);
  }
  // A second registration of a shown slot adds nothing.
  T_NAV_vRegister_Routes_Under_Cursor_Menu(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 0, routes[0]);
  EXPECT_TRUE(of(menu_msgs(), CMD_ID_REGISTER_MENU_ITEM).empty());
  // Removing them all: -1 in every item.
  T_NAV_vUnregister_Routes_Under_Cursor_Menu(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, -1);
  EXPECT_EQ(of(menu_msgs(), CMD_ID_UNREGISTER_MENU_ITEM).size(), 5u);
  for (U32 i = 0; i < 5; ++i) {
    U32 shown = 0;
    H_DATABASE_bFetchU32(T_NAV_idRouteSlot(i), &shown, nullptr, nullptr);
    // An empty item reads as 0xFFFFFFFF in the U32, and only the cast makes it -1.
    EXPECT_EQ(static_cast<S32>(shown), -1) << i;
  }
}

TEST_F(NavHotMenus, TheTravelledRoutesSlotOffersEditAndDeleteOnly) {
  const std::vector<U16> routes = routes_through_150(2);
  // Travel before the slots are shown, because registration picks the entries by whether the route
  // is travelled at that moment.
  T_NAV_vTravelSavedRoute(routes[1], 0, FALSE);
  clear_all();
  show_slots();
  std::vector<MenuMsg> adds = of(menu_msgs(), CMD_ID_REGISTER_MENU_ITEM);
  ASSERT_EQ(adds.size(), 2u);
  EXPECT_EQ(adds[0].parameters.actionList.numberChoices, 4u);
  EXPECT_EQ(adds[1].parameters.actionList.numberChoices, 2u);
  EXPECT_EQ(adds[1].parameters.actionList.pActionListChoices[0], &Edit);
  EXPECT_EQ(adds[1].parameters.actionList.pActionListChoices[1], &Delete);
  // With two entries Delete moves from index 3 to index 1, and the confirmation has to move with
  // it.
  EXPECT_EQ(adds[1].parameters.actionList.bConfirm[1], TRUE);
  // Its navigation ends: the slot comes back with four entries.
  T_NAV_vEndNavigationOnly();
  const std::vector<MenuMsg> msgs = menu_msgs();
  EXPECT_EQ(of(msgs, CMD_ID_UNREGISTER_MENU_ITEM, &Route1).size(), 1u);
  adds = of(msgs, CMD_ID_REGISTER_MENU_ITEM, &Route1);
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].parameters.actionList.numberChoices, 4u);
  EXPECT_EQ(get_u32("IRT1"), routes[1]);
}

TEST_F(NavHotMenus, DeletingSlot1sRouteRefillsFromSlot0) {
  const std::vector<U16> routes = routes_through_150(3);
  show_slots();
  clear_all();
  // Read the route from the slot rather than from routes[1], so the test does not depend on the
  // order in which the search finds them.
  const U32 second = get_u32("IRT1");
  T_NAV_vDeleteCursoredRoute1();
  EXPECT_EQ(T_NAV_pGetRoute(second) == nullptr || ROUTE_nCount(*T_NAV_pGetRoute(second)) == 0, true);
  const std::vector<MenuMsg> msgs = menu_msgs();
  // All three shown slots are removed and the two routes left are added again from slot 0, so slot
  // 2 ends empty.
  EXPECT_EQ(of(msgs, CMD_ID_UNREGISTER_MENU_ITEM).size(), 3u);
  EXPECT_EQ(of(msgs, CMD_ID_REGISTER_MENU_ITEM).size(), 2u);
  EXPECT_NE(get_u32("IRT0"), second);
  EXPECT_NE(get_u32("IRT1"), second);
  EXPECT_EQ(static_cast<S32>(get_u32("IRT2")), -1);
  EXPECT_EQ(T_NAV_ps32RoutesUnderCursor()[2], -1);
}

TEST_F(NavHotMenus, TheLastWaypointCannotGoWhileSteeredTo) {
  put_waypoint(100, point(0), "W0");
  set_u32("CLWC", 100);
  // Joining the current route is enough to block the delete; no saved route uses 100.
  ASSERT_EQ(T_NAV_bWaypointToCurrentRoute(100), TRUE);
  alarms();
  good();
  T_NAV_vDeleteLastWaypoint();
  EXPECT_EQ(notes(), std::vector<std::string>{"Waypoint cannot be deleted because it is used in a route"});
  EXPECT_TRUE(bad());
  EXPECT_EQ(kind_of(100), NAV_SLOT_WAYPOINT);
}

TEST_F(NavHotMenus, TheCursorWaypointOfASavedRouteCannotGo) {
  routes_through_150(1);
  set_u32("ICWP", 150);
  alarms();
  T_NAV_vDeleteCursorWaypoint();
  EXPECT_EQ(notes(), std::vector<std::string>{"Waypoint cannot be deleted because it is used in a route"});
  EXPECT_TRUE(bad());
  EXPECT_EQ(kind_of(150), NAV_SLOT_WAYPOINT);
  // One of no route goes, its links first.
  static std::vector<U16> s_unlinked;
  // Static, since a lambda turned into a hook's function pointer cannot capture; cleared because a
  // repeated run in the same process would still hold the old entry.
  s_unlinked.clear();
  hooks_.table.deleteAllInstancesFromGroup = [](U16, U16 w) { s_unlinked.push_back(w); };
  hooks_.install();
  put_waypoint(170, point(9), "FREE");
  set_u32("ICWP", 170);
  T_NAV_vDeleteCursorWaypoint();
  EXPECT_TRUE(good());
  EXPECT_EQ(s_unlinked, std::vector<U16>{170});
  EXPECT_EQ(kind_of(170), NAV_SLOT_FREE);
}

TEST_F(NavHotMenus, DeletingTheTablesLastWaypointRemovesCursorToWaypoint) {
  // Ties a change of the waypoint table to the menu update, so that the delete further down can
  // remove the entry by itself.
  navdata_.table.updateCursorToWaypointMenuRegistration = T_NAV_vUpdateCursorToWaypointMenuRegistration;
  navdata_.install();
  put_waypoint(100, point(0), "W0");
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  std::vector<MenuMsg> adds = of(menu_msgs(), CMD_ID_REGISTER_MENU_ITEM, &Cursor_to_Waypoint);
  // The first call sends 14 registrations, and the removal after the delete has to match that
  // number.
  ASSERT_EQ(adds.size(), 14u);
  EXPECT_EQ(adds[0].priority, MENU_CURSOR_WAYPOINT);
  EXPECT_EQ(adds[0].level, M_ADVANCED);
  EXPECT_EQ(adds[0].icon, &CursorTo_icon);
  EXPECT_TRUE(T_NAV_bCursorToWaypointMenuCreated());
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  EXPECT_TRUE(menu_msgs().empty()) << "registered once";
  set_u32("CLWC", 100);
  T_NAV_vDeleteLastWaypoint();
  EXPECT_TRUE(good());
  EXPECT_EQ(kind_of(100), NAV_SLOT_FREE);
  EXPECT_EQ(of(menu_msgs(), CMD_ID_UNREGISTER_MENU_ITEM, &Cursor_to_Waypoint).size(), 14u);
  EXPECT_FALSE(T_NAV_bCursorToWaypointMenuCreated());
  navdata_.uninstall();
}

TEST_F(NavHotMenus, TheLastSavedRouteMenuAndItsRemoval) {
  const std::vector<U16> routes = routes_through_150(2);
  // routes[1] is both the last saved route and one of the two shown in slots, so deleting it must
  // also refill them: Route0 comes back with routes[0] and slot 1 goes to -1.
  set_u32("CLRT", routes[1]);
  T_NAV_vRegister_Last_Saved_Route_Menu();
  EXPECT_TRUE(in_every_pane(menu_events(), true, &Route));
  show_slots();
  clear_all();
  // The last saved route is shown in a slot: the slots are refilled.
  T_NAV_vDeleteLastSavedRoute();
  T_NAV_vUnregister_Last_Saved_Route_Menu();
  const std::vector<MenuMsg> msgs = menu_msgs();
  EXPECT_EQ(of(msgs, CMD_ID_UNREGISTER_MENU_ITEM, &Route).size(), 17u);
  EXPECT_EQ(of(msgs, CMD_ID_REGISTER_MENU_ITEM, &Route0).size(), 1u);
  EXPECT_EQ(get_u32("IRT0"), routes[0]);
  EXPECT_EQ(static_cast<S32>(get_u32("IRT1")), -1);
}

TEST_F(NavHotMenus, TheLastWaypointMenuHasFiveEntries) {
  T_NAV_vRegister_Last_Waypoint_Menu();
  const std::vector<MenuMsg> adds = of(menu_msgs(), CMD_ID_REGISTER_MENU_ITEM, &Waypoint_MRC);
  ASSERT_EQ(adds.size(), 17u);
  EXPECT_EQ(adds[0].parameters.actionList.numberChoices, 5u);
  EXPECT_EQ(adds[0].parameters.actionList.pActionListChoices[2], &Go_To);
  EXPECT_EQ(adds[0].priority, MENU_LAST_CREATED_WYPT);
  T_NAV_vUnregister_Last_Waypoint_Menu();
  EXPECT_EQ(of(menu_msgs(), CMD_ID_UNREGISTER_MENU_ITEM, &Waypoint_MRC).size(), 17u);
}

TEST_F(NavHotMenus, TheRouteCountIgnoresHiddenAndEmptySlots) {
  const std::vector<U16> routes = routes_through_150(3);
  EXPECT_EQ(T_NAV_nGetRoutesCount(), 3);
  // The store's route is changed in place. Hiding one route and emptying another takes the count
  // from 3 to 2 to 1.
  ROUTE_vSetHide(*T_NAV_pGetRoute(routes[1]), TRUE);
  EXPECT_EQ(T_NAV_nGetRoutesCount(), 2);
  ROUTE_vSetCount(*T_NAV_pGetRoute(routes[2]), 0);
  EXPECT_EQ(T_NAV_nGetRoutesCount(), 1);
}

TEST_F(NavHotMenus, NavDataByState) {
  // No waypoint stored.
  alarms();
  T_NAV_vHandleGoTo_NavData();
  EXPECT_EQ(notes(), std::vector<std::string>{"No Saved Waypoints Available"});
  EXPECT_TRUE(bad());
  // During man overboard.
  put_waypoint(100, point(0), "W0");
  T_NAV_vSetMOBWaypoint(100);
  T_NAV_vHandleGoTo_NavData();
  EXPECT_EQ(notes(), std::vector<std::string>{"MOB navigation is in progress"});
  EXPECT_TRUE(bad());
  // 0xFFFF ends the man overboard state, which would refuse the picker below as well.
  T_NAV_vSetMOBWaypoint(0xFFFF);
  // The picker opens with its title and callback.
  static const ARRAY_OF_STRING_PTRS* s_title = nullptr;
  static void (*s_callback)(ST_POINT_TYPE_INDEX*) = nullptr;
  hooks_.table.selectTWRPointSetup = [](const ARRAY_OF_STRING_PTRS* t, void (*cb)(ST_POINT_TYPE_INDEX*)) {
    s_title = t;
    s_callback = cb;
    // BOOLEAN is spelled out because the lambda's return type must match the hook's exactly. TRUE
    // reports the picker as opened, and a good click follows.
    return BOOLEAN{TRUE};
  };
  hooks_.install();
  T_NAV_vHandleGoTo_NavData();
  EXPECT_TRUE(good());
  EXPECT_EQ(s_title, &Select_Point_to_GoTo);
  EXPECT_EQ(s_callback, &T_NAV_vGoToPoint);
}

TEST_F(NavHotMenus, ArrivalAlarmSliders) {
  // The argument asks for removal: FALSE adds the two sliders, TRUE takes them away in the same
  // order.
  T_NAV_vRegisterArrivalAlarms(FALSE);
  const std::vector<MenuMsg> adds = of(menu_msgs(), CMD_ID_REGISTER_MENU_ITEM);
  ASSERT_EQ(adds.size(), 2u);
  EXPECT_EQ(adds[0].title, &Off_Course_Alarm);
  EXPECT_EQ(adds[1].title, &Arrival_Alarm);
  for (const MenuMsg& m : adds) {
    EXPECT_EQ(m.menu, &UI_Alarms);
    EXPECT_EQ(m.control, M_SLIDER);
    EXPECT_EQ(m.parameters.slider.pCtrlTextLeft, &Nav_Off);
    EXPECT_EQ(m.level, M_BASIC);
  }
  EXPECT_EQ(adds[0].parameters.slider.FourCharId, FOURCC("SNAO"));
  EXPECT_EQ(adds[1].parameters.slider.FourCharId, FOURCC("SNAA"));
  T_NAV_vRegisterArrivalAlarms(TRUE);
  const std::vector<MenuMsg> gone = of(menu_msgs(), CMD_ID_UNREGISTER_MENU_ITEM);
  ASSERT_EQ(gone.size(), 2u);
  EXPECT_EQ(gone[0].title, &Off_Course_Alarm);
  EXPECT_EQ(gone[1].title, &Arrival_Alarm);
}

TEST_F(NavHotMenus, TargetBearingOnlyForPointsOfTheRoute) {
  put_waypoint(100, point(0), "W0");
  put_waypoint(101, point(1), "W1");
  ASSERT_EQ(T_NAV_bWaypointToCurrentRoute(100), TRUE);
  ASSERT_EQ(T_NAV_bWaypointToCurrentRoute(101), TRUE);
  // The route: origin, W0, W1 (positions 0 ... 2).
  struct Case {
    // Counted from the first point after the origin: target 0 is route position 1, target 1 is
    // position 2, and target 2 would be position 3, past the end, so it gives 0. The bearing runs
    // from the boat to the point, not along the leg.
    U32 target;
    float bearing;
  } cases[] = {
      {0, static_cast<float>(brg(boat_, point(0)))},
      {1, static_cast<float>(brg(boat_, point(1)))},
      {2, 0.0f},
      {49, 0.0f},
      {1000, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(T_NAV_vGetTargetBearing(c.target), c.bearing) << c.target;
  // Target 0 had a bearing a moment ago; without ILAT the same call answers 0.
  H_DATABASE_vDeleteEntry(FOURCC("ILAT"));
  EXPECT_FLOAT_EQ(T_NAV_vGetTargetBearing(0), 0.0f) << "no fix";
}

TEST_F(NavHotMenus, DeletingTheRouteNavigatedFromTheExpressMenuEndsIt) {
  const std::vector<U16> routes = routes_through_150(1);
  T_NAV_vTravelSavedRoute(routes[0], 0, FALSE);
  ROUTE other = *T_NAV_pGetRoute(routes[0]);
  // The changed first waypoint makes the copy another route, so the navigation goes on.
  other.anWaypoint[0] = 999;
  T_NAV_vDeleteRouteMenuInXPressMenu(&other);
  EXPECT_EQ(get_u32("INIP"), 1u) << "another route";
  // A copy, because the call ends the navigation that the current route belongs to.
  ROUTE same = *T_NAV_pGetCurrentRoute();
  T_NAV_vDeleteRouteMenuInXPressMenu(&same);
  EXPECT_EQ(get_u32("INIP"), 0u);
}

TEST_F(NavHotMenus, TheReceiverFlag) {
  EXPECT_FALSE(T_NAV_bGPSDetected());
  T_NAV_vSetGPSDetected(TRUE);
  EXPECT_TRUE(T_NAV_bGPSDetected());
  // Put back so that the flag does not stay set for later tests.
  T_NAV_vSetGPSDetected(FALSE);
}

}  // namespace
}  // namespace nav_test
