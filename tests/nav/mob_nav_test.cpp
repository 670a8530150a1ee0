// Man-overboard navigation: a waypoint made the MOB waypoint, the route to
// it, the target pattern and the hot menus, the grid it replaces, the time
// counted from the waypoint's date, and its cancel and stop.
#include "active_env.h"

namespace nav_test {
namespace {

// One MOB waypoint lies in slot 12 and the boat is 0.01 degrees north of it on the same longitude.
// The tests start MOB from that slot and then read the items, the route, the menu events and the
// clicks.
class NavMOBNavigation : public ActiveTest {
 protected:
  void SetUp() override {
    ActiveTest::SetUp();
    mob_ = at(44.5, -8.25);
    // The waypoint is dated 600 seconds before the time in IDTM; the timer test expects exactly
    // this difference.
    put_waypoint(kMob, mob_, "MOB", NAV_SLOT_MOB_WAYPOINT, kNow - 600);
    set_u32("IDTM", kNow);
    boat_at(at(44.51, -8.25));
    // Drops what the preparation itself caused, so that the tests see only the events of their own
    // calls.
    clear_all();
  }
  void TearDown() override {
    // The hooks go before the base class tears down the rest. The cancel test is the one here that
    // installs them.
    hooks_.uninstall();
    ActiveTest::TearDown();
  }
  static constexpr U16 kMob = 12;
  static constexpr U32 kNow = 1750000000u;
  POINT mob_{};
};

TEST_F(NavMOBNavigation, InitiateSteersToTheWaypoint) {
  T_NAV_vInitiateMOB(kMob);
  EXPECT_EQ(T_NAV_bIsMOBInProgress(), TRUE);
  EXPECT_EQ(T_NAV_u16GetMOBWaypoint(), kMob);
  EXPECT_EQ(get_u32("INIP"), 1u);
  EXPECT_EQ(get_u32("IOWP"), kMob);
  EXPECT_EQ(get_u32("IDWP"), kMob);
  EXPECT_EQ(get_float("ITRK"), 0.0f);
  EXPECT_EQ(get_u32("ITWP"), kMob);
  // The route holds the same waypoint twice, as its origin and as its destination, which is why
  // IOWP and IDWP are equal.
  EXPECT_EQ(route_points(), (std::vector<U16>{kMob, kMob}));
  // MOBX holds the latitude and MOBY the longitude. They are the waypoint's, 44.5, and not the
  // boat's 44.51.
  EXPECT_NEAR(get_float("MOBX"), 44.5f, 1e-4);
  EXPECT_NEAR(get_float("MOBY"), -8.25f, 1e-4);
  const auto events = menu_events();
  EXPECT_TRUE(in_every_pane(events, true, &Remove_Target));
  ASSERT_EQ(count_events(events, true, &Cancel_MOB), 1);
  // Cancel_MOB is registered once for all views, unlike Remove_Target, which is registered for
  // each pane. The loop picks out that one event to check its fields.
  for (const MenuEvent& e : events) {
    if (e.title != &Cancel_MOB) continue;
    EXPECT_EQ(e.view, USED_BY_ALL);
    EXPECT_EQ(e.split, SPLIT_FULL_WINDOW);
    EXPECT_EQ(e.priority, MENU_CANCEL_NAV);
    EXPECT_EQ(e.icon, &MOB_cancel_icon);
  }
  EXPECT_EQ(notes(), (std::vector<std::string>{"MOB navigation started"}));
  EXPECT_TRUE(good()) << "no grid: one good click";
  // good() takes the click it reports, so the second call shows that there was just one.
  EXPECT_FALSE(good());
  EXPECT_EQ(get_u32("CVEW"), static_cast<U32>(CHART_VIEW_PRIORITY));
}

TEST_F(NavMOBNavigation, AShownGridGoesWithoutAClick) {
  // A value other than 0xFFFF means that a grid is shown. The start must put it back to 0xFFFF and
  // take its menu entry out of every pane.
  set_u32("IGWP", 3, D_WAYPOINT);
  T_NAV_vInitiateMOB(kMob);
  EXPECT_EQ(get_u32("IGWP"), 0xFFFFu);
  EXPECT_TRUE(in_every_pane(menu_events(), false, &Remove_Grid));
  EXPECT_FALSE(good());
}

TEST_F(NavMOBNavigation, TheTimeCountsFromTheWaypointsDate) {
  set_float("SNAO", 0.0f, D_DISTANCE);
  set_float("SNAA", 10.0f, D_DISTANCE);
  set_bool("SNCM", FALSE);
  set_bool("CCNC", FALSE);
  set_float("ISOG", 2.0f, D_SPEED);
  set_float("IHDG", 180.0f, D_HEADING);
  T_NAV_vInitiateMOB(kMob);
  T_NAV_vHandleUpdateTimer();
  // IDTM minus the waypoint's date: kNow - (kNow - 600) = 600. The clock does not run in between,
  // so the time is not counted from the start of the navigation.
  EXPECT_EQ(get_u32("MOBT"), 600u);
  EXPECT_EQ(get_s32("IETM"), 600);
}

TEST_F(NavMOBNavigation, ALaterDateDoesNotMoveTheStart) {
  // Replaces the waypoint before the start with one dated 50 seconds after IDTM. The elapsed time
  // must then be 0; an unsigned -50 would read as 4294967246.
  put_waypoint(kMob, mob_, "MOB", NAV_SLOT_MOB_WAYPOINT, kNow + 50);
  set_float("SNAO", 0.0f, D_DISTANCE);
  set_float("SNAA", 10.0f, D_DISTANCE);
  set_bool("SNCM", FALSE);
  set_bool("CCNC", FALSE);
  set_float("ISOG", 2.0f, D_SPEED);
  set_float("IHDG", 180.0f, D_HEADING);
  T_NAV_vInitiateMOB(kMob);
  T_NAV_vHandleUpdateTimer();
  EXPECT_EQ(get_u32("MOBT"), 0u);
}

TEST_F(NavMOBNavigation, InProgressUntilTheCancelAlsoWhenNavigationEndedOtherwise) {
  T_NAV_vInitiateMOB(kMob);
  clear_all();
  // Ends the navigation by another way than the MOB cancel. INIP falls to 0, but the MOB state and
  // the waypoint's kind stay.
  T_NAV_vSetEndNavigationComplete(nullptr);
  T_NAV_vEndNavigationNow();
  EXPECT_EQ(get_u32("INIP"), 0u);
  EXPECT_EQ(T_NAV_bIsMOBInProgress(), TRUE);
  const auto events = menu_events();
  EXPECT_EQ(count_events(events, false, &Save_Current_Route), 0) << "kept while MOB is active";
  EXPECT_EQ(count_events(events, false, &Skip_Next_Waypoint), 0);
  EXPECT_EQ(kind_of(kMob), NAV_SLOT_MOB_WAYPOINT);
  // The cancel must clear the state even though there is no navigation left to end.
  T_NAV_vCancelMOB();
  EXPECT_EQ(T_NAV_bIsMOBInProgress(), FALSE);
}

TEST_F(NavMOBNavigation, CancelLeavesTheWaypointAndHandsTheBoatToTheLiveMap) {
  struct Case {
    U32 state;
    bool liveMap;
  };
  // The lambda captures nothing, so what it records has to be static. The count is set back to 0
  // before each cancel.
  static int s_liveMapCalls = 0;
  static double s_lat = 0, s_lon = 0;
  hooks_.table.setMWLSimulationPosition = [](double lat, double lon) {
    ++s_liveMapCalls;
    s_lat = lat;
    s_lon = lon;
  };
  hooks_.install();
  // This is the boat's position and not the waypoint's: the hook must get 44.51. The items are
  // floats, hence the tolerance in the comparison.
  set_float("ILTD", 44.51f, D_POSITION_LAT);
  set_float("ILND", -8.25f, D_POSITION_LON);
  for (const Case& c : {Case{STATE_NORMAL_RUN, false}, Case{STATE_SIMULATION, true}}) {
    SCOPED_TRACE(c.state);
    set_u32("CCST", c.state);
    T_NAV_vInitiateMOB(kMob);
    clear_all();
    // Takes any click left from the start, so that the good click expected below is the cancel's.
    good();
    s_liveMapCalls = 0;
    T_NAV_vCancelMOB();
    EXPECT_EQ(s_liveMapCalls, c.liveMap ? 2 : 0) << "the cancel and the end each hand it over";
    if (c.liveMap) {
      EXPECT_NEAR(s_lat, 44.51, 1e-5);
      EXPECT_NEAR(s_lon, -8.25, 1e-5);
    }
    EXPECT_TRUE(good());
    EXPECT_EQ(T_NAV_bIsMOBInProgress(), FALSE);
    EXPECT_EQ(get_u32("INIP"), 0u);
    EXPECT_EQ(get_u32("ITWP"), 0xFFFFu);
    EXPECT_EQ(kind_of(kMob), NAV_SLOT_MOB_WAYPOINT) << "the MOB waypoint stays";
    const auto events = menu_events();
    EXPECT_EQ(count_events(events, false, &Cancel_MOB), 1);
    EXPECT_TRUE(in_every_pane(events, false, &Remove_Target));
    EXPECT_EQ(route_count(), 0u);
  }
}

TEST_F(NavMOBNavigation, StopEndsWithoutAClickAndRemovesItsEntry) {
  T_NAV_vInitiateMOB(kMob);
  clear_all();
  good();
  // Ends the same things as the cancel, but with neither a good nor a bad click.
  T_NAV_vStopMOB();
  EXPECT_FALSE(good());
  EXPECT_FALSE(bad());
  EXPECT_EQ(T_NAV_bIsMOBInProgress(), FALSE);
  EXPECT_EQ(get_u32("INIP"), 0u);
  EXPECT_EQ(get_u32("ITWP"), 0xFFFFu);
  const auto events = menu_events();
  EXPECT_EQ(count_events(events, false, &Cancel_MOB), 1);
  EXPECT_TRUE(in_every_pane(events, false, &Remove_Target));
  EXPECT_TRUE(in_every_pane(events, true, &Clear_Current_Track)) << "the full clean-up of the end ran";
  EXPECT_EQ(count_events(events, false, &Save_Current_Route), 0) << "MOB was still active during the end";
}

TEST_F(NavMOBNavigation, InPlaybackTheNavigationDoesNotStart) {
  // Must be set before the start. In playback the MOB state and the target are still set, but INIP
  // stays 0 and no route is built.
  set_u32("CCST", STATE_PLAYBACK);
  T_NAV_vInitiateMOB(kMob);
  EXPECT_EQ(T_NAV_bIsMOBInProgress(), TRUE);
  EXPECT_EQ(get_u32("ITWP"), kMob);
  EXPECT_EQ(get_u32("INIP"), 0u);
  EXPECT_EQ(route_count(), 0u);
}

}  // namespace
}  // namespace nav_test
