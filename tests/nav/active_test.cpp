// Active navigation: the go-to from the boat and its refusals, appending to
// the route and its limits, saving it, arrival, skip, "Reset XTE", cancel
// with the question open, the end's clean-up, the store removing a route
// point, and the route-active test.
#include "active_env.h"
#include "navdata/t_nav_group_data.h"
#include "ui/t_messagebox.h"

namespace nav_test {
namespace {

// Gives the expected course between two points from the same routine the navigation library
// offers, so the tests compare against it and not against fixed numbers. Callers narrow it to
// float because ITRK is read as one.
double brg(POINT a, POINT b) {
  DOUBLE d = 0;
  nv_RouteAngle(&a, &b, &d);
  return d;
}

// A completion is passed as a plain function pointer and cannot carry state, so the count sits at
// namespace level and SetUp clears it for each test.
int s_completions = 0;
void completion() { ++s_completions; }

class NavActive : public ActiveTest {
 protected:
  void SetUp() override {
    ActiveTest::SetUp();
    s_completions = 0;
    boat_ = at(45.0, 10.0);
    wp1_ = POINT{boat_.x + 3000, boat_.y + 4000};
    put_waypoint(kWp1, wp1_, "WP001");
    boat_at(boat_);
    set_u32("IDTM", 1750000000u);
    // Must come last: it drops the messages caused by the set-up, so a test sees only the menu
    // lines and notes of its own calls.
    clear_all();
  }
  // Go-to WP001 from the boat; the start waypoint's index.
  U16 go_to_wp1() {
    EXPECT_EQ(T_NAV_bWaypointToCurrentRoute(kWp1), TRUE);
    return current().anWaypoint[0];
  }
  // A route of the start and `n` more waypoints 10..; every message taken.
  U16 route_of(U32 n) {
    const U16 start = go_to_wp1();
    for (U32 i = 0; i < n - 1; ++i) {
      put_waypoint(static_cast<U16>(10 + i), POINT{boat_.x + 1000 * static_cast<S32>(i + 5), boat_.y}, "WPX");
      EXPECT_EQ(T_NAV_bWaypointToCurrentRoute(10 + i), TRUE);
    }
    clear_all();
    // Takes a key click that may still be pending, so a later check of good() can only be met by
    // the call under test.
    good();
    return start;
  }
  static constexpr U16 kWp1 = 5;
  POINT boat_{};
  POINT wp1_{};
};

TEST_F(NavActive, GoToFromTheBoatStartsAtATemporaryStart) {
  set_u32("CCST", STATE_SIMULATION);
  set_bool("CMWL", TRUE);
  set_bool("SARS", TRUE);
  const U16 start = go_to_wp1();
  ASSERT_LT(start, NAV_WAYPOINT_SLOTS);
  EXPECT_NE(start, kWp1);
  // The origin is a real slot of the waypoint table, marked temporary, which is what lets the end
  // of navigation delete it without touching the user's own waypoints.
  EXPECT_EQ(kind_of(start), NAV_SLOT_TEMPORARY_WAYPOINT);
  EXPECT_EQ(T_NAV_pWaypointTable()[start].u8Icon, 0);
  EXPECT_EQ(name_of(start), "START") << "a narrow name in a narrow language";
  EXPECT_EQ(T_NAV_pWaypointTable()[start].pt.x, boat_.x);
  EXPECT_EQ(T_NAV_pWaypointTable()[start].pt.y, boat_.y);
  EXPECT_EQ(route_points(), (std::vector<U16>{start, kWp1}));
  EXPECT_EQ(current().u32DateTime, 1750000000u);
  EXPECT_EQ(notes(), (std::vector<std::string>{"Navigation started toward waypoint WP001"}));
  // INIP is the route entry being steered to, so 1 is the first point after the origin, and 0
  // stands for no navigation. IOWP and IDWP hold waypoint slots and not entries: the two ends of
  // the current leg.
  EXPECT_EQ(get_u32("INIP"), 1u);
  EXPECT_EQ(get_u32("IOWP"), start);
  EXPECT_EQ(get_u32("IDWP"), kWp1);
  EXPECT_FLOAT_EQ(get_float("ITRK"), static_cast<float>(brg(boat_, wp1_)));
  EXPECT_EQ(get_bool("IAZR"), FALSE) << "auto range on: no auto zoom";
  EXPECT_EQ(get_bool("IARO"), FALSE);
  EXPECT_EQ(get_bool("IARA"), TRUE);
  EXPECT_EQ(get_bool("CMWL"), FALSE) << "no live-map recording in simulation";
  EXPECT_EQ(T_NAV_s16RouteStartWPIndex(), static_cast<S16>(start));
  // The route start is also kept as a record of its own, apart from the table: it is called BEGIN
  // with icon 23, while the slot is called START with icon 0.
  EXPECT_EQ(std::string(T_NAV_pRouteStartWaypoint()->sName), "BEGIN");
  EXPECT_EQ(T_NAV_pRouteStartWaypoint()->u8Icon, 23);
  const auto events = menu_events();
  // Cancel is registered once for all views, unlike the save entry, which is sent to every pane
  // separately.
  ASSERT_EQ(count_events(events, true, &Cancel_Navigation), 1);
  for (const MenuEvent& e : events) {
    if (e.title != &Cancel_Navigation) continue;
    EXPECT_EQ(e.view, USED_BY_ALL);
    EXPECT_EQ(e.split, SPLIT_FULL_WINDOW);
    EXPECT_EQ(e.priority, MENU_CANCEL_NAV);
    EXPECT_EQ(e.icon, &CancelNav_icon);
  }
  EXPECT_EQ(T_NAV_nRoutePointUsed(), 2);
  EXPECT_EQ(T_NAV_nRoutePointTarget(), 1);
}

TEST_F(NavActive, AutoZoomFollowsTheAutoRangeSetting) {
  struct Case {
    const char* what;
    bool write;
    BOOLEAN sars;
    BOOLEAN iazr;
  };
  const Case cases[] = {{"auto range on", true, TRUE, FALSE},
                        {"auto range off", true, FALSE, TRUE},
                        {"no auto-range setting", false, FALSE, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Deleted on every pass, so the last case really has no setting and does not inherit the one
    // before. A missing setting must act like auto range off.
    H_DATABASE_vDeleteEntry(FOURCC("SARS"));
    if (c.write) set_bool("SARS", c.sars);
    // The value 7 matches neither expectation, so a start that left IAZR alone would fail.
    set_bool("IAZR", 7);
    const POINT origin{boat_.x - 10, boat_.y};
    ASSERT_EQ(T_NAV_bStartRouteWithWayptOrigin(kWp1, &origin), TRUE);
    EXPECT_EQ(get_bool("IAZR"), c.iazr);
  }
}

TEST_F(NavActive, OnASavedWaypointThatWaypointIsTheOriginAndSurvives) {
  // This waypoint lies exactly at the boat's position, so the go-to takes slot 7 as its origin and
  // makes no START. Being a saved one, it must outlive the cancel, which ends a plain go-to
  // without a question.
  put_waypoint(7, boat_, "HOME");
  set_bool("CMWL", TRUE);
  const U16 start = go_to_wp1();
  EXPECT_EQ(start, 7);
  EXPECT_EQ(get_u32("IOWP"), 7u);
  EXPECT_EQ(get_bool("CMWL"), TRUE) << "normal run keeps live-map recording";
  T_NAV_vCancelNavigation();
  EXPECT_EQ(kind_of(7), NAV_SLOT_WAYPOINT);
  EXPECT_EQ(name_of(7), "HOME");
  EXPECT_EQ(get_u32("INIP"), 0u);
}

TEST_F(NavActive, WithoutAFixOrInPlaybackNothingStarts) {
  struct Case {
    const char* what;
    bool playback;
    bool position;
    BOOLEAN valid;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"no position", false, false, FALSE, {"GPS Fix required for this operation"}},
      {"position not valid", false, true, FALSE, {"GPS Fix required for this operation"}},
      {"playback: silently", true, true, TRUE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H_DATABASE_vDeleteEntry(FOURCC("ILAT"));
    H_DATABASE_vDeleteEntry(FOURCC("ILON"));
    // INIP is removed beforehand, so its absence after the call shows that the refusal wrote
    // nothing, not even a 0.
    H_DATABASE_vDeleteEntry(FOURCC("INIP"));
    if (c.position) {
      // An entry with a timeout of 1 is still in the database after the clock moves on by two
      // seconds, but no longer valid. That separates a stale position from a missing one; both
      // must be refused with the same note.
      const U32 timeout = c.valid != FALSE ? DB_NEVER_EXPIRES : 1;
      H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), boat_.y, P_NORMAL, D_UNKNOWN, nullptr, timeout);
      H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), boat_.x, P_NORMAL, D_UNKNOWN, nullptr, timeout);
      if (c.valid == FALSE) svc_clock::advance_ms(2000);
    }
    set_u32("CCST", c.playback ? STATE_PLAYBACK : STATE_NORMAL_RUN);
    clear_all();
    EXPECT_EQ(T_NAV_bWaypointToCurrentRoute(kWp1), FALSE);
    EXPECT_EQ(notes(), c.notes);
    EXPECT_EQ(route_count(), 0u);
    EXPECT_FALSE(has("INIP"));
    EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 1) << "no start waypoint made";
    EXPECT_TRUE(menu_events().empty());
  }
  EXPECT_EQ(T_NAV_bWaypointToCurrentRoute(0xFFFF), FALSE);
}

TEST_F(NavActive, AppendingToTheRouteAndItsLimits) {
  go_to_wp1();
  clear_all();
  // The last point again: a note, TRUE, nothing added; a plain go-to offers
  // "Save Current Route" all the same.
  EXPECT_EQ(T_NAV_bWaypointToCurrentRoute(kWp1), TRUE);
  EXPECT_EQ(notes(), (std::vector<std::string>{"Waypoint WP001 already in the current route"}));
  EXPECT_EQ(route_count(), 2u);
  EXPECT_TRUE(in_every_pane(menu_events(), true, &Save_Current_Route));
  EXPECT_FALSE(T_NAV_bCurrentRouteHasChanged());
  // The third point: added; the entry registered again.
  put_waypoint(10, POINT{boat_.x, boat_.y + 9000}, "WP010");
  EXPECT_EQ(T_NAV_bWaypointToCurrentRoute(10), TRUE);
  EXPECT_EQ(notes(), (std::vector<std::string>{"Waypoint WP010 added to the current route"}));
  EXPECT_EQ(route_count(), 3u);
  EXPECT_TRUE(in_every_pane(menu_events(), true, &Save_Current_Route));
  EXPECT_TRUE(T_NAV_bCurrentRouteHasChanged());
  // Later appends do not register it again; up to 50 points.
  for (U16 w = 11; route_count() < 50; ++w) {
    put_waypoint(w, POINT{boat_.x + w, boat_.y}, "W");
    ASSERT_EQ(T_NAV_bWaypointToCurrentRoute(w), TRUE);
  }
  EXPECT_EQ(count_events(menu_events(), true, &Save_Current_Route), 0);
  notes();
  // The 51st point is refused; the route stays.
  put_waypoint(200, POINT{boat_.x + 200, boat_.y}, "W200");
  const std::vector<U16> before = route_points();
  EXPECT_EQ(T_NAV_bWaypointToCurrentRoute(200), FALSE);
  EXPECT_EQ(notes(), (std::vector<std::string>{"No more waypoints can be added to the route"}));
  EXPECT_EQ(route_points(), before);
  EXPECT_EQ(T_NAV_nRoutePointUsed(), 50);
}

TEST_F(NavActive, SavingStoresTheRouteWithoutItsOrigin) {
  const U16 start = route_of(3);
  // Makes slot 10 temporary in its old place. The position is passed by value, so it is read
  // before the helper clears the slot.
  put_waypoint(10, T_NAV_pWaypointTable()[10].pt, "WPX", NAV_SLOT_TEMPORARY_WAYPOINT);
  const std::vector<U16> points = route_points();
  T_NAV_vSaveCurrentRoute();
  EXPECT_TRUE(good());
  const U32 clrt = get_u32("CLRT");
  ASSERT_LT(clrt, NAV_ROUTES);
  const ROUTE* saved = T_NAV_pGetRoute(clrt);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(ROUTE_nCount(*saved), 3u);
  // The current route is start, 5, 10, 11 and the saved one 5, 10, 11, hence the shift by one
  // entry. A temporary point must become permanent here, or the end of navigation would delete a
  // waypoint the saved route still refers to.
  for (U32 i = 0; i < 3; ++i) {
    EXPECT_EQ(saved->anWaypoint[i], points[i + 1]);
    EXPECT_NE(saved->anWaypoint[i], start) << "never the START origin";
    EXPECT_EQ(kind_of(saved->anWaypoint[i]), NAV_SLOT_WAYPOINT) << "made permanent";
  }
  EXPECT_EQ(std::string(saved->sName), "RT001");
  EXPECT_EQ(std::string(current().sName), "RT001");
  EXPECT_EQ(notes(), (std::vector<std::string>{"Route RT001 Saved"}));
  // CLRT holds the slot of the saved route, and the new route must also appear in the default
  // group.
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInGroup(T_NAV_GROUP_DATA_nGetDefaultGroup(), NAV_ITEM_uidRoute(clrt), nullptr));
  EXPECT_EQ(kind_of(start), NAV_SLOT_TEMPORARY_WAYPOINT) << "the origin stays temporary";
  EXPECT_EQ(get_u32("INIP"), 1u) << "navigation goes on";
}

TEST_F(NavActive, ArrivalAtAnIntermediatePointSteersOn) {
  route_of(3);
  const U16 a = current().anWaypoint[1];
  const U16 b = current().anWaypoint[2];
  set_bool("IARO", TRUE);
  // The leg from start to 5 becomes the leg from 5 to 10: the point reached turns into the origin,
  // and the course is taken between the two waypoints and not from the boat.
  T_NAV_vOnArrival(completion);
  EXPECT_EQ(get_u32("INIP"), 2u);
  EXPECT_EQ(get_u32("IOWP"), a);
  EXPECT_EQ(get_u32("IDWP"), b);
  EXPECT_FLOAT_EQ(get_float("ITRK"),
                  static_cast<float>(brg(T_NAV_pWaypointTable()[a].pt, T_NAV_pWaypointTable()[b].pt)));
  EXPECT_EQ(s_completions, 1) << "the completion at once";
  EXPECT_EQ(get_bool("IARO"), FALSE);
  EXPECT_EQ(T_NAV_nRoutePointTarget(), 2);
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
}

TEST_F(NavActive, ArrivalAtTheEndOfAGoToEndsWithTheCompletionInside) {
  const U16 start = go_to_wp1();
  clear_all();
  // The completion sees the end done.
  static U32 s_inipSeen = 99;
  // 99 can come from neither state of INIP, so the 0 seen later proves that the completion ran,
  // and that it ran after navigation had been marked as ended.
  s_inipSeen = 99;
  T_NAV_vOnArrival([] {
    ++s_completions;
    s_inipSeen = get_u32("INIP");
  });
  EXPECT_EQ(s_completions, 1);
  EXPECT_EQ(s_inipSeen, 0u);
  EXPECT_EQ(get_u32("INIP"), 0u);
  EXPECT_EQ(kind_of(start), NAV_SLOT_FREE) << "START deleted";
  EXPECT_EQ(kind_of(kWp1), NAV_SLOT_WAYPOINT);
  EXPECT_EQ(route_count(), 0u);
  EXPECT_EQ(T_NAV_s16RouteStartWPIndex(), -1);
  EXPECT_EQ(count_events(menu_events(), false, &Cancel_Navigation), 1);
}

TEST_F(NavActive, ArrivalAtTheEndOfALongerRouteAsksExceptInPointOfSale) {
  struct Case {
    const char* what;
    U32 state;
    bool asks;
  };
  const Case cases[] = {{"normal run", STATE_NORMAL_RUN, true}, {"point of sale", STATE_POINT_OF_SALE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_MESSAGEBOX_vResetForTests();
    // The route is always built in normal run; only the arrival itself happens in the state under
    // test.
    set_u32("CCST", STATE_NORMAL_RUN);
    route_of(3);
    // The route has entries 0 to 3, so 3 makes the next arrival the final one without going
    // through the two before it.
    set_u32("INIP", 3);
    set_u32("CCST", c.state);
    s_completions = 0;
    T_NAV_vOnArrival(completion);
    if (c.asks) {
      ASSERT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
      char head[64];
      T_MESSAGEBOX_vCopyHeadStatement(head, sizeof head);
      EXPECT_EQ(std::string(head), "Save Current Route");
      EXPECT_EQ(s_completions, 0) << "navigation goes on until the answer";
      EXPECT_EQ(get_u32("INIP"), 3u);
      // The completion handed over with the arrival has waited behind the question. Ending without
      // saving must run it exactly once.
      T_NAV_vEndNavigationOnly();
      EXPECT_TRUE(good());
      EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u) << "the end removes the question";
    } else {
      EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
    }
    EXPECT_EQ(s_completions, 1);
    EXPECT_EQ(get_u32("INIP"), 0u);
  }
}

TEST_F(NavActive, TheYesAnswerSavesAndEnds) {
  route_of(3);
  const std::vector<U16> points = route_points();
  // The first skip removes entry 1 and leaves start, 10, 11. With INIP at 2 the boat steers to the
  // last of these, so the second skip has nowhere to go on to and opens the question.
  T_NAV_vSkipCurrentRouteWaypoint();
  set_u32("INIP", 2);
  T_NAV_vSkipCurrentRouteWaypoint();
  ASSERT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
  T_NAV_vSaveRouteAndEndNavigation();
  const ROUTE* saved = T_NAV_pGetRoute(get_u32("CLRT"));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(ROUTE_nCount(*saved), 2u) << "the skipped point was removed first";
  EXPECT_EQ(get_u32("INIP"), 0u);
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
}

TEST_F(NavActive, SkipDeletesOnlyATemporarySkippedPoint) {
  struct Case {
    const char* what;
    U8 kind;
    bool cursorOnIt;
  };
  const Case cases[] = {{"permanent", NAV_SLOT_WAYPOINT, false}, {"temporary", NAV_SLOT_TEMPORARY_WAYPOINT, false},
                        {"temporary under the cursor", NAV_SLOT_TEMPORARY_WAYPOINT, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_NAV_vSetEndNavigationComplete(nullptr);
    // Each pass starts from an ended navigation, with no completion left over. WP001 is written
    // anew because the pass before may have deleted it or made it temporary.
    T_NAV_vEndNavigationNow();
    put_waypoint(kWp1, wp1_, "WP001");
    route_of(3);
    const U16 skipped = current().anWaypoint[1];
    const U16 next = current().anWaypoint[2];
    put_waypoint(skipped, T_NAV_pWaypointTable()[skipped].pt, "WPX", c.kind);
    // Elsewhere: a slot the route does not use.
    constexpr U32 kElsewhere = 200;
    set_u32("ICWP", c.cursorOnIt ? skipped : kElsewhere);
    const POINT here{boat_.x + 77, boat_.y - 55};
    boat_at(here);
    T_NAV_vSkipNextWaypoint();
    EXPECT_TRUE(good());
    EXPECT_EQ(kind_of(skipped), c.kind == NAV_SLOT_WAYPOINT ? NAV_SLOT_WAYPOINT : NAV_SLOT_FREE);
    EXPECT_EQ(get_u32("ICWP"), c.cursorOnIt ? 0xFFFFu : kElsewhere) << "the cursor leaves only a deleted point";
    // Four entries become three and slot 10 moves from entry 2 to entry 1, which is why INIP stays
    // at 1 while IDWP changes.
    EXPECT_EQ(route_count(), 3u);
    EXPECT_EQ(get_u32("IDWP"), next);
    EXPECT_EQ(get_u32("INIP"), 1u);
    EXPECT_EQ(T_NAV_bRecalculate(), TRUE);
    EXPECT_FLOAT_EQ(get_float("ITRK"), static_cast<float>(brg(here, T_NAV_pWaypointTable()[next].pt)));
    EXPECT_EQ(T_NAV_pRoutePoints()[1].x, here.x) << "the skipped place becomes the skip's position";
    // The drawn line is separate from the route entries: it keeps the place of the skip as point
    // 1, so the target is point 2 of the line but entry 1 of the route.
    EXPECT_EQ(T_NAV_nRoutePointTarget(), 2);
    boat_at(boat_);
  }
  hooks_.uninstall();
}

TEST_F(NavActive, SkipWithoutNavigationIsABadClick) {
  T_NAV_vSkipNextWaypoint();
  EXPECT_TRUE(bad());
  EXPECT_FALSE(good());
}

TEST_F(NavActive, SkipOnTheLastPointOfAGoToEnds) {
  const U16 start = go_to_wp1();
  // With no further point the skip acts like a cancel. START is temporary and goes, WP001 is
  // permanent and stays.
  T_NAV_vSkipNextWaypoint();
  EXPECT_EQ(get_u32("INIP"), 0u);
  EXPECT_EQ(kind_of(start), NAV_SLOT_FREE);
  EXPECT_EQ(kind_of(kWp1), NAV_SLOT_WAYPOINT) << "the destination is kept";
}

TEST_F(NavActive, ResetXteReplansAndInsertsWhileTheLineHasRoom) {
  struct Case {
    U32 points;
    S32 usedAfter;
  };
  // A route of n points holds n line points; 50 is full.
  const Case cases[] = {{49, 50}, {50, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    T_NAV_vSetEndNavigationComplete(nullptr);
    T_NAV_vEndNavigationNow();
    boat_at(boat_);
    // The start counts as a point too, so 49 line points need route_of(48).
    route_of(c.points - 1);
    ASSERT_EQ(T_NAV_nRoutePointUsed(), static_cast<S32>(c.points));
    const float before = get_float("ITRK");
    const POINT here{boat_.x + 2500, boat_.y + 100};
    boat_at(here);
    T_NAV_vResetXTE();
    EXPECT_TRUE(good());
    EXPECT_NE(get_float("ITRK"), before);
    // The new course runs from the boat to WP001 in both cases; only the insertion into the line
    // depends on there being room.
    EXPECT_FLOAT_EQ(get_float("ITRK"), static_cast<float>(brg(here, wp1_)));
    EXPECT_EQ(T_NAV_nRoutePointUsed(), c.usedAfter);
    // With 49 points the boat's position goes in at index 1 and WP001 moves to 2, so the target
    // follows it. With 50 the line is full and the target stays at 1.
    if (c.points < 50) {
      EXPECT_EQ(T_NAV_pRoutePoints()[1].x, here.x);
      EXPECT_EQ(T_NAV_pRoutePoints()[2].x, wp1_.x) << "later points moved up";
      EXPECT_EQ(T_NAV_nRoutePointTarget(), 2);
    } else {
      EXPECT_EQ(T_NAV_pRoutePoints()[1].x, wp1_.x) << "nothing inserted";
      EXPECT_EQ(T_NAV_nRoutePointTarget(), 1);
    }
  }
}

TEST_F(NavActive, ResetXteBeforeAnyNavigationWritesNoLinePoint) {
  // A target of -1 means there is no line, so it must not be used as the place to insert at.
  ASSERT_EQ(T_NAV_nRoutePointTarget(), -1);
  T_NAV_vResetXTE();
  EXPECT_TRUE(good());
  EXPECT_EQ(T_NAV_nRoutePointUsed(), 0);
  EXPECT_EQ(T_NAV_nRoutePointTarget(), -1);
}

TEST_F(NavActive, CancelWithTheQuestionOpenDeletesTheStartAtOnce) {
  const U16 start = route_of(3);
  // A route longer than a go-to brings up the save question, so the cancel returns with INIP still
  // at 1. The start index reads -1 from this moment, before any answer.
  T_NAV_vCancelNavigation();
  EXPECT_TRUE(good());
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
  EXPECT_EQ(get_u32("INIP"), 1u) << "navigation goes on";
  EXPECT_EQ(kind_of(start), NAV_SLOT_FREE) << "the start went at once";
  EXPECT_EQ(T_NAV_s16RouteStartWPIndex(), -1);
  T_NAV_vEndNavigationOnly();
  EXPECT_EQ(get_u32("INIP"), 0u);
}

TEST_F(NavActive, TheEndCleansUp) {
  // Target, grid, cursor route and a temporary mid point are all set up first, so that each reset
  // below shows a change and not a value that was never written.
  const U16 start = route_of(3);
  const U16 mid = current().anWaypoint[1];
  put_waypoint(mid, T_NAV_pWaypointTable()[mid].pt, "TMP", NAV_SLOT_TEMPORARY_WAYPOINT);
  T_NAV_vTargetWaypoint(start);
  T_NAV_vGridWaypoint(mid);
  set_u32("ITWP", start, D_WAYPOINT);
  set_s32("CCRT", 3);
  set_bool("CCNC", TRUE);
  clear_all();
  T_NAV_vSetEndNavigationComplete(completion);
  T_NAV_vEndNavigationNow();
  EXPECT_EQ(s_completions, 1);
  EXPECT_EQ(kind_of(start), NAV_SLOT_FREE);
  EXPECT_EQ(kind_of(mid), NAV_SLOT_FREE);
  EXPECT_EQ(get_u32("ITWP"), 0xFFFFu);
  EXPECT_EQ(get_u32("IGWP"), 0xFFFFu);
  EXPECT_EQ(get_s32("CCRT"), -1);
  EXPECT_EQ(get_bool("CCNC"), FALSE);
  EXPECT_EQ(get_u32("INIP"), 0u);
  EXPECT_EQ(route_count(), 0u);
  EXPECT_EQ(ROUTE_bRtNotShared(current()), TRUE);
  // Everything here was sent by the end itself, since the messages of the set-up were cleared just
  // before it.
  const auto events = menu_events();
  EXPECT_TRUE(in_every_pane(events, false, &Remove_Target));
  EXPECT_TRUE(in_every_pane(events, false, &Reverse));
  EXPECT_TRUE(in_every_pane(events, false, &Save_Current_Route));
  EXPECT_TRUE(in_every_pane(events, true, &Clear_Current_Track)) << "track recording is on";
  // A later end does not run the completion again.
  T_NAV_vEndNavigationNow();
  EXPECT_EQ(s_completions, 1);
}

// The store removing a waypoint of the route: the points steered to and from
// follow the entries that moved, and no point steered to is a deleted slot.
TEST_F(NavActive, ARemovedRoutePointKeepsTheGuidanceOnTheRoute) {
  struct Case {
    const char* what;
    U32 inip;
    U32 removed;  // entry of the route
    U32 inipAfter;
    S32 idwpEntry;  // entry steered to afterwards, -1: navigation ended
  };
  // The route is start, 5, 10, 11. Removing entry 1 while steering to 3 leaves start, 10, 11, so
  // 11 is now entry 2. If the target itself is removed, the next point slides into its place and
  // INIP stays; after the last entry nothing slides in, and navigation ends.
  const Case cases[] = {
      {"before the point steered to", 3, 1, 2, 2},
      {"the leg's origin", 2, 1, 1, 1},
      {"after it", 1, 3, 1, 1},
      {"the point steered to", 2, 2, 2, 2},
      {"the last point, steered to", 3, 3, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_NAV_vSetEndNavigationComplete(nullptr);
    T_NAV_vEndNavigationNow();
    route_of(3);
    const std::vector<U16> before = route_points();
    // The three values are written together, so guidance stands on any leg without a chain of
    // arrivals. They must agree: IDWP is entry INIP and IOWP the one before.
    set_u32("INIP", c.inip);
    set_u32("IDWP", before[c.inip], D_WAYPOINT);
    set_u32("IOWP", before[c.inip - 1], D_WAYPOINT);
    // The call takes the waypoint's slot and not its place in the route.
    T_NAV_vUpdateCurrentRouteArray(before[c.removed]);
    EXPECT_EQ(get_u32("INIP"), c.inipAfter);
    if (c.idwpEntry < 0) {
      EXPECT_EQ(route_count(), 0u) << "nothing left to steer to: navigation ended";
      continue;
    }
    std::vector<U16> expected = before;
    expected.erase(expected.begin() + c.removed);
    EXPECT_EQ(route_points(), expected);
    const U16 to = expected[static_cast<size_t>(c.idwpEntry)];
    EXPECT_EQ(get_u32("IDWP"), to);
    EXPECT_EQ(get_u32("IOWP"), expected[c.inipAfter - 1]);
    // A new target needs a new course: with 10 removed the leg runs from 5 to 11.
    if (c.removed == c.inip) {
      EXPECT_FLOAT_EQ(get_float("ITRK"), static_cast<float>(brg(T_NAV_pWaypointTable()[expected[c.inipAfter - 1]].pt,
                                                                T_NAV_pWaypointTable()[to].pt)));
    }
  }
}

TEST_F(NavActive, AfterARemovalBeforeItTheNextArrivalSkipsNoPoint) {
  route_of(4);
  const std::vector<U16> before = route_points();
  T_NAV_vOnArrival(nullptr);  // steering to entry 2
  ASSERT_EQ(get_u32("IDWP"), before[2]);
  // The route start, 5, 10, 11, 12 loses 5, so slot 10 moves from entry 2 to entry 1. Were INIP
  // left at 2, the next arrival would go on to entry 3, which is 12, and 11 would be missed.
  T_NAV_vUpdateCurrentRouteArray(before[1]);
  T_NAV_vOnArrival(nullptr);
  EXPECT_EQ(get_u32("IDWP"), before[3]) << "the point after the one reached";
  EXPECT_EQ(get_u32("IOWP"), before[2]);
}

TEST_F(NavActive, TheOriginIsNeverSearchedAndAnUnknownWaypointChangesNothing) {
  const U16 start = route_of(3);
  const std::vector<U16> before = route_points();
  // Entry 0 is the origin and must stay although its slot matches; slot 2999 is in no entry.
  T_NAV_vUpdateCurrentRouteArray(start);
  T_NAV_vUpdateCurrentRouteArray(2999);
  EXPECT_EQ(route_points(), before);
  EXPECT_EQ(get_u32("INIP"), 1u);
}

TEST_F(NavActive, ARouteIsActiveWhenOneOfItsWaypointsIsNavigated) {
  route_of(2);
  ROUTE r{};
  ROUTE_vSetCount(r, 2);
  r.anWaypoint[0] = 300;
  r.anWaypoint[1] = kWp1;
  put_waypoint(300, POINT{1, 1}, "R1");
  const U16 with = T_NAV_u16RouteAdd(&r);
  // The first route was stored with WP001, the point steered to. Changing r afterwards must not
  // reach it, so it still has to count as active below.
  r.anWaypoint[1] = 300;
  ROUTE_vSetCount(r, 1);
  const U16 without = T_NAV_u16RouteAdd(&r);
  ASSERT_LT(with, NAV_ROUTES);
  ASSERT_LT(without, NAV_ROUTES);
  EXPECT_EQ(T_NAV_bIsRouteActive(with), TRUE);
  EXPECT_EQ(T_NAV_bIsRouteActive(without), FALSE);
  // Slot 49 is the last one and empty, 50 is one past the end; both must give FALSE.
  EXPECT_EQ(T_NAV_bIsRouteActive(49), FALSE) << "an empty slot";
  EXPECT_EQ(T_NAV_bIsRouteActive(50), FALSE) << "no such route";
}

TEST_F(NavActive, AnEditedSavedRouteIsTakenOver) {
  route_of(2);
  const std::vector<U16> before = route_points();
  ROUTE edited{};
  ROUTE_vSetCount(edited, 2);
  edited.anWaypoint[0] = 40;
  edited.anWaypoint[1] = 41;
  edited.u32DateTime = 1234;
  T_NAV_vUpdateCurrentRoute(&edited);
  // Only the points after the origin are replaced, so the start of the running navigation stays at
  // entry 0, and the edited route's date is taken along.
  EXPECT_EQ(route_points(), (std::vector<U16>{before[0], 40, 41}));
  EXPECT_EQ(current().u32DateTime, 1234u);
  // The current route has two points after its origin, so an edited route of three cannot be the
  // same one and is ignored as a whole.
  ROUTE_vSetCount(edited, 3);
  T_NAV_vUpdateCurrentRoute(&edited);
  EXPECT_EQ(route_points(), (std::vector<U16>{before[0], 40, 41})) << "a route of another length is not taken";
}

}  // namespace
}  // namespace nav_test
