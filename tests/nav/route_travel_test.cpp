// Route travel: a saved route travelled forward and in reverse, whole and
// from the cursor waypoint, turned round while travelled, its refusals, and
// the entries of the route slots.
#include "goto_env.h"

namespace nav_test {
namespace {

// Positions in INIP count along the built line, where the origin is 0. Going forward, w0 is
// therefore 1 and w2 is 3; in reverse over five points, w4 is 1 and w1 is 4.
class NavRouteTravel : public GoToTest {
 protected:
  // The waypoint slots of a route made by route_of (first 100).
  static std::vector<U16> w(std::initializer_list<int> is) {
    // For example, w({2, 1, 0}) gives slots 102, 101, 100, the order expected of a three-point
    // route in reverse.
    std::vector<U16> v;
    for (int i : is) v.push_back(static_cast<U16>(100 + i));
    return v;
  }
};

TEST_F(NavRouteTravel, ForwardOfThreePointsFromTheBoat) {
  const U16 r = route_of(3, "RTA");
  T_NAV_vTravelSavedRoute(r, 0, FALSE);
  EXPECT_TRUE(good());
  EXPECT_FALSE(bad());
  // Three saved points and the origin make four; travelled() lists the points without the origin.
  ASSERT_EQ(route_count(), 4u);
  EXPECT_EQ(travelled(), w({0, 1, 2}));
  EXPECT_EQ(kind_of(current().anWaypoint[0]), NAV_SLOT_TEMPORARY_WAYPOINT) << "the boat is the origin";
  EXPECT_EQ(T_NAV_pWaypointTable()[current().anWaypoint[0]].pt.x, boat_.x);
  EXPECT_EQ(get_u32("INIP"), 1u);
  EXPECT_EQ(get_s32("CCRT"), static_cast<S32>(r));
  ASSERT_FALSE(notes().empty());
  // Compares addresses: the travelled route is the stored entry itself, not a copy with equal
  // contents.
  EXPECT_EQ(T_NAV_pTravelledRoute(), T_NAV_pGetRoute(r));
  EXPECT_FALSE(T_NAV_bCurrentRouteHasChanged());
}

TEST_F(NavRouteTravel, TheNoteNamesTheRouteAndItsDirection) {
  const U16 r = route_of(3, "RTA");
  struct Case {
    BOOLEAN reverse;
    std::vector<U16> points;
    const char* note;
  } cases[] = {
      {FALSE, w({0, 1, 2}), "Navigation begun along route RTA"},
      {TRUE, w({2, 1, 0}), "Navigation begun along route RTA in reverse"},
  };
  for (const Case& c : cases) {
    // Takes the alarm messages of the travel before, so the note read below belongs to this case.
    alarms();
    T_NAV_vTravelSavedRoute(r, 0, c.reverse);
    EXPECT_EQ(travelled(), c.points) << c.note;
    const std::vector<std::string> n = notes();
    ASSERT_FALSE(n.empty());
    EXPECT_EQ(n.back(), c.note);
    EXPECT_EQ(T_NAV_bCurrentRouteIsInReverse(), c.reverse);
    EXPECT_TRUE(good());
  }
}

TEST_F(NavRouteTravel, FromTheCursorWaypointSteersToItFirst) {
  const U16 r = route_of(5, "RT5");
  // Waypoint 102 is w2 and IRT0 ties slot 0 to the route. The points before w2 are still built
  // into the line, and only the first destination moves on to position 3.
  set_u32("ICWP", 102);
  set_u32("IRT0", r);
  T_NAV_vForwardFromPoint0();
  EXPECT_EQ(travelled(), w({0, 1, 2, 3, 4}));
  EXPECT_EQ(get_u32("INIP"), 3u);
  EXPECT_EQ(get_u32("IDWP"), 102u);
  // The track to steer is the bearing from the boat to w2, not that of the leg from w1 to w2,
  // because the boat joins the route from where it is.
  EXPECT_FLOAT_EQ(get_float("ITRK"), static_cast<float>(brg(boat_, point(2))));
  EXPECT_EQ(get_s32("CCRT"), static_cast<S32>(r));
  // This index counts within the saved route, where w2 is 2, whereas INIP counts the origin too
  // and gives 3. The count of 6 below is the origin and five points.
  EXPECT_EQ(T_NAV_travelState().s32MiddleWPIndex, 2);
  EXPECT_EQ(T_NAV_s16RouteWPCount(), 6);
  EXPECT_FALSE(T_NAV_travelState().bShortenedRoute);
  EXPECT_TRUE(good());
}

TEST_F(NavRouteTravel, ReverseFromTheCursorWaypoint) {
  const U16 r = route_of(5, "RT5");
  set_u32("ICWP", 101);
  set_u32("IRT0", r);
  T_NAV_vReverseFromPoint0();
  EXPECT_EQ(travelled(), w({4, 3, 2, 1, 0}));
  // The line is origin, w4, w3, w2, w1, w0, which puts w1 at position 4.
  EXPECT_EQ(get_u32("INIP"), 4u) << "N - k designates w1 again";
  EXPECT_EQ(get_u32("IDWP"), 101u);
  EXPECT_TRUE(T_NAV_travelState().bInitialTravelBackwards);
}

// A travel that steers first to a point past the line's first destination
// started in the middle of the route; every end of navigation forgets it.
TEST_F(NavRouteTravel, StartedInTheMiddleOnlyPastTheFirstDestination) {
  const U16 r = route_of(5, "RT5");
  set_u32("IRT0", r);
  struct Case {
    const char* what;
    U32 cursor;  // ICWP; 0 travels the whole route
    BOOLEAN reverse;
    U32 inip;
    BOOLEAN middle;
  } cases[] = {
      {"whole, forward", 0, FALSE, 1, FALSE},
      {"whole, reverse", 0, TRUE, 1, FALSE},
      {"forward from w0", 100, FALSE, 1, FALSE},
      {"forward from w1", 101, FALSE, 2, TRUE},
      {"forward from w2", 102, FALSE, 3, TRUE},
      {"forward from w4", 104, FALSE, 5, TRUE},
      {"reverse from w4", 104, TRUE, 1, FALSE},
      {"reverse from w3", 103, TRUE, 2, TRUE},
  };
  for (const Case& c : cases) {
    // Each travel and end posts menu lines; no menu task takes them here.
    menu_events();
    // The four resets bring the travel back to idle before each case. Without them the TRUE left
    // by "forward from w4" could pass for the result of "reverse from w4", which must be FALSE.
    T_NAV_vCancelNavigation();
    T_NAV_vResetRouteTravelForTests();
    T_NAV_vSetTravelState(NAV_TRAVEL_STATE{FALSE, FALSE, -1});
    T_NAV_vSetStartedRouteInMiddle(FALSE);
    if (c.cursor == 0) {
      T_NAV_vTravelSavedRoute(r, 0, c.reverse);
    } else {
      set_u32("ICWP", c.cursor);
      if (c.reverse != FALSE) {
        T_NAV_vReverseFromPoint0();
      } else {
        T_NAV_vForwardFromPoint0();
      }
    }
    // Six in every case, the origin and all five points: starting in the middle changes the first
    // destination but leaves the line whole.
    ASSERT_EQ(route_count(), 6u) << c.what;
    EXPECT_EQ(get_u32("INIP"), c.inip) << c.what;
    EXPECT_EQ(T_NAV_bStartedRouteInMiddle(), c.middle) << c.what;
  }
  // The ends of navigation clear it.
  void (*const ends[])() = {T_NAV_vEndNavigationNow, T_NAV_vEndNavigationOnly, T_NAV_vSaveRouteAndEndNavigation};
  for (void (*end)() : ends) {
    menu_events();
    T_NAV_vSetTravelState(NAV_TRAVEL_STATE{FALSE, FALSE, -1});
    set_u32("ICWP", 102);
    T_NAV_vForwardFromPoint0();
    // Makes sure the flag was really set before the end is called; otherwise the check after it
    // would pass without the end having done anything.
    ASSERT_TRUE(T_NAV_bStartedRouteInMiddle());
    end();
    EXPECT_FALSE(T_NAV_bStartedRouteInMiddle());
  }
}

TEST_F(NavRouteTravel, ReverseWhileSteeringToW3AfterAForwardStart) {
  const U16 r = route_of(5, "RT5");
  T_NAV_vTravelSavedRoute(r, 0, FALSE);
  // Moves the destination by hand as if w0 to w2 had been passed. After the reversal the line is
  // origin, w4, w3, w2, w1, w0, so the waypoint passed last, w2, is at position 3.
  set_u32("INIP", 4);  // w3
  good();
  T_NAV_vReverseRoute();
  EXPECT_EQ(travelled(), w({4, 3, 2, 1, 0}));
  EXPECT_EQ(get_u32("INIP"), 3u);
  EXPECT_EQ(get_u32("IDWP"), 102u) << "the waypoint passed last";
  EXPECT_EQ(get_s32("CCRT"), static_cast<S32>(r));
  EXPECT_TRUE(T_NAV_bCurrentRouteIsInReverse());
  EXPECT_FALSE(T_NAV_bReverseBuild()) << "cleared by the build";
  // The reversal marks where the travel began with a waypoint named BEGIN, and this is its slot. A
  // value of -1 means there is none, as after a navigation that has ended.
  const S16 begin = T_NAV_s16RouteStartWPIndex();
  ASSERT_GE(begin, 0);
  EXPECT_EQ(name_of(static_cast<U16>(begin)), "BEGIN");
  EXPECT_TRUE(good());
}

TEST_F(NavRouteTravel, ReversalOfATravelFromAPointEndsAtBegin) {
  const U16 r = route_of(5, "RT5");
  set_u32("ICWP", 102);
  set_u32("IRT0", r);
  T_NAV_vForwardFromPoint0();
  set_u32("INIP", 4);  // passed w2, steering to w3
  T_NAV_vReverseRoute();
  const S16 begin = T_NAV_s16RouteStartWPIndex();
  ASSERT_GE(begin, 0);
  // The travel began at w2, so w0 and w1 were never on its way. The way back is w4, w3, w2 and
  // then BEGIN in their place.
  std::vector<U16> expected = w({4, 3, 2});
  expected.push_back(static_cast<U16>(begin));
  EXPECT_EQ(travelled(), expected);
  EXPECT_EQ(get_u32("IDWP"), 102u);
  EXPECT_TRUE(T_NAV_travelState().bShortenedRoute) << "shorter than the whole route";
}

TEST_F(NavRouteTravel, ReverseWhileSteeringToTheFirstPointEndsNavigation) {
  const U16 r = route_of(3, "RTA");
  T_NAV_vTravelSavedRoute(r, 0, FALSE);
  // The precondition of this case: at position 1 no route point has been passed yet, so a reversal
  // has none to go back to and ends the navigation.
  ASSERT_EQ(get_u32("INIP"), 1u);
  T_NAV_vReverseRoute();
  EXPECT_EQ(get_u32("INIP"), 0u);
  EXPECT_EQ(route_count(), 0u);
  EXPECT_EQ(get_s32("CCRT"), -1);
  EXPECT_FALSE(T_NAV_bRecalculate());
  EXPECT_EQ(T_NAV_s16RouteStartWPIndex(), -1);
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
    // Names are compared for slots in use only, since a free slot's name says nothing about a
    // waypoint left behind.
    if (kind_of(i) != NAV_SLOT_FREE) {
      EXPECT_NE(name_of(i), "BEGIN") << "no stray start point at " << i;
    }
  }
}

TEST_F(NavRouteTravel, ReverseWithoutARouteTravelledDoesNothing) {
  // With -1 in CCRT no saved route is being travelled; the reversal then gives neither the good
  // nor the bad click.
  set_s32("CCRT", -1);
  T_NAV_vReverseRoute();
  EXPECT_EQ(route_count(), 0u);
  EXPECT_TRUE(no_click());
}

TEST_F(NavRouteTravel, AWaypointTwiceInARowIsBuiltOnce) {
  put_waypoint(100, point(0), "W0");
  put_waypoint(101, point(1), "W1");
  // The second 100 would make a leg of no length. It is skipped, so three saved positions give two
  // points, and the build still ends as a success with the route number kept.
  const U16 r = saved_route({100, 100, 101}, "RTD");
  T_NAV_vTravelSavedRoute(r, 0, FALSE);
  EXPECT_EQ(travelled(), w({0, 1}));
  EXPECT_EQ(get_s32("CCRT"), static_cast<S32>(r)) << "the repeat counts as success";
  EXPECT_TRUE(good());
  EXPECT_FALSE(bad());
}

TEST_F(NavRouteTravel, Slot3EntriesActOnSlot3sRoute) {
  const U16 a = route_of(3, "RTA", 100);
  put_waypoint(200, point(7), "X");
  put_waypoint(201, point(8), "Y");
  // Waypoint 102 lies on both routes, so the cursor waypoint would be found in either. An action
  // that took slot 0's route by mistake would travel 100 to 102 instead of 200, 102, 201.
  const U16 b = saved_route({200, 102, 201}, "RTB");
  set_u32("ICWP", 102);
  set_u32("IRT0", a);
  set_u32("IRT3", b);
  struct Case {
    const char* what;
    void (*action)();
    std::vector<U16> points;
    // In reverse from the point the line is origin, 201, 102, 200, which puts 102 at position 2.
    // The two whole travels ignore the cursor waypoint and start at 1.
    U32 inip;
  } cases[] = {
      {"Reverse from Point", T_NAV_vReverseFromPoint3, {201, 102, 200}, 2},
      {"Travel Forward", T_NAV_vTravelForwardRoute3, {200, 102, 201}, 1},
      {"Travel Reverse", T_NAV_vTravelReverseRoute3, {201, 102, 200}, 1},
  };
  for (const Case& c : cases) {
    T_NAV_vCancelNavigation();
    clear_all();
    good();
    c.action();
    EXPECT_EQ(travelled(), c.points) << c.what;
    EXPECT_EQ(get_s32("CCRT"), static_cast<S32>(b)) << c.what;
    EXPECT_EQ(get_u32("INIP"), c.inip) << c.what;
    EXPECT_TRUE(good()) << c.what;
  }
}

TEST_F(NavRouteTravel, RouteIndexesAtAndAboveTheLast) {
  put_waypoint(100, point(0), "W0");
  ROUTE last{};
  last.anWaypoint[0] = 100;
  ROUTE_vSetCount(last, 1);
  std::strncpy(last.sName, "LAST", NAV_ROUTE_NAME_BYTES);
  T_NAV_vRouteStore(NAV_ROUTES - 1, &last, TRUE, FALSE);
  struct Case {
    U32 index;
    // The first index is in range but its entry is empty, the second holds the route stored above,
    // and the last two lie outside the table. Since the third case follows a travel that worked,
    // it also shows that a refusal resets CCRT and INIP.
    bool travels;
  } cases[] = {{NAV_ROUTES - 2u, false}, {NAV_ROUTES - 1u, true}, {NAV_ROUTES, false}, {0xFFFF, false}};
  for (const Case& c : cases) {
    clear_all();
    T_NAV_vTravelSavedRoute(c.index, 0, FALSE);
    EXPECT_EQ(good(), c.travels) << c.index;
    EXPECT_EQ(bad(), !c.travels) << c.index;
    EXPECT_EQ(get_s32("CCRT"), c.travels ? static_cast<S32>(c.index) : -1) << c.index;
    EXPECT_EQ(get_u32("INIP"), c.travels ? 1u : 0u) << c.index;
  }
}

TEST_F(NavRouteTravel, APointThatCannotBeAddedStopsTheBuild) {
  // 50 points and the origin do not fit: the last is refused.
  std::vector<U16> slots;
  for (U16 i = 0; i < NAV_ROUTE_POINTS; ++i) {
    put_waypoint(static_cast<U16>(100 + i), point(i), "W");
    slots.push_back(static_cast<U16>(100 + i));
  }
  const U16 r = saved_route(slots, "FULL");
  T_NAV_vTravelSavedRoute(r, 0, FALSE);
  EXPECT_TRUE(bad());
  EXPECT_FALSE(good());
  // A build cut short is not taken as a travel of the saved route, so CCRT stays at -1 although
  // the line built so far is steered along.
  EXPECT_EQ(get_s32("CCRT"), -1);
  EXPECT_EQ(route_count(), NAV_ROUTE_POINTS) << "the points so far are navigated";
  EXPECT_EQ(get_u32("INIP"), 1u);
}

TEST_F(NavRouteTravel, WithoutAFixNothingIsBuilt) {
  const U16 r = route_of(3, "RTA");
  // The boat's position is the origin of the line. Without it the build is refused before a first
  // point is added, and the count stays 0.
  H_DATABASE_vDeleteEntry(FOURCC("ILAT"));
  H_DATABASE_vDeleteEntry(FOURCC("ILON"));
  T_NAV_vTravelSavedRoute(r, 0, FALSE);
  EXPECT_TRUE(bad());
  EXPECT_EQ(route_count(), 0u);
  EXPECT_EQ(get_s32("CCRT"), -1);
}

TEST_F(NavRouteTravel, TheCursorWaypointOffTheRouteDoesNothing) {
  const U16 r = route_of(3, "RTA");
  put_waypoint(300, point(9), "OFF");
  set_u32("IRT0", r);
  struct Case {
    const char* what;
    U32 cursor;
    U32 slot;
  } cases[] = {{"off the route", 300, 0}, {"no cursor waypoint", 0xFFFF, 0}, {"empty slot", 101, 4}};
  // Marks slot 4 as empty. Its case uses waypoint 101, which is on the route in slot 0, so the
  // empty slot alone is what stops the travel.
  set_s32("IRT4", -1);
  for (const Case& c : cases) {
    set_u32("ICWP", c.cursor);
    T_NAV_vTravelCursoredRouteFromPoint(c.slot, FALSE);
    EXPECT_EQ(route_count(), 0u) << c.what;
    EXPECT_TRUE(no_click()) << c.what;
  }
}

TEST_F(NavRouteTravel, TheLastSavedRouteEntries) {
  const U16 r = route_of(3, "RTA");
  set_u32("CLRT", r);
  T_NAV_vTravelReverse();
  EXPECT_EQ(travelled(), w({2, 1, 0}));
  T_NAV_vTravelForward();
  EXPECT_EQ(travelled(), w({0, 1, 2}));
  EXPECT_EQ(get_s32("CCRT"), static_cast<S32>(r));
}

TEST_F(NavRouteTravel, TurnAroundBuildsFromTheStartPosition) {
  const U16 r = route_of(4, "RT4");
  POINT start = POINT{boat_.x + 50, boat_.y + 50};
  // The position counts from 1, so 3 in reverse starts at w2 and leaves w3 out. The origin is the
  // given start, 50 units off the boat on both axes, which tells it apart from the boat's own
  // position.
  T_NAV_vTravelRoute(T_NAV_pGetRoute(r), r, 3, TRUE, &start);
  EXPECT_EQ(travelled(), w({2, 1, 0}));
  EXPECT_EQ(T_NAV_pWaypointTable()[current().anWaypoint[0]].pt.x, start.x);
  EXPECT_EQ(get_s32("CCRT"), static_cast<S32>(r));
  EXPECT_EQ(T_NAV_pTravelledRoute(), T_NAV_pGetRoute(r));
  clear_all();
  // Forward from position 2, from the boat (no usable start), not saved.
  POINT none{0, 0};
  ROUTE copy = *T_NAV_pGetRoute(r);
  // Forward from position 2 begins at w1. The index 0xFFFF says the route is not a saved one, so
  // no travelled route is reported afterwards, although the copy has the same points.
  T_NAV_vTravelRoute(&copy, 0xFFFF, 2, FALSE, &none);
  EXPECT_EQ(travelled(), w({1, 2, 3}));
  EXPECT_EQ(T_NAV_pTravelledRoute(), nullptr);
  clear_all();
  // Reverse from below 2: the saved route's whole length.
  T_NAV_vTravelRoute(T_NAV_pGetRoute(r), r, 1, TRUE, &start);
  EXPECT_EQ(travelled(), w({3, 2, 1, 0}));
}

TEST_F(NavRouteTravel, TheSlotIdsAreIrtAndTheDigit) {
  EXPECT_EQ(T_NAV_idRouteSlot(0), FOURCC("IRT0"));
  EXPECT_EQ(T_NAV_idRouteSlot(4), FOURCC("IRT4"));
}

}  // namespace
}  // namespace nav_test
