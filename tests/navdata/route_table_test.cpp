// The route table: free slots around the separator, adds, deletions, the
// waypoint-to-route queries, comparisons and the data-space variants.
#include <gtest/gtest.h>

#include "nav_tables_env.h"

namespace {

using namespace nav_tables;

// Exercises adding, deleting, finding and comparing routes, both in the unit's own route table and
// in a separate NAV_DATA_SPACE. The tests write slots of T_NAV_pRouteTable() directly, call one
// function and then look at the returned slot, the table, the old copy and the route's file.
// Direct writes bypass the add, so tests that rely on the separator call recount() first. A slot
// result of 0xFFFF means that no slot was free or no route matched.
class RouteTable : public TablesFixture {
 protected:
  // Shared route 0, locked route 40: separator 20.
  void separator_20() {
    T_NAV_pRouteTable()[0] = make_route(false, 1, "S", {1});
    T_NAV_pRouteTable()[40] = make_route(true, 1, "L", {2});
    // The table was filled by hand, so the separator has to be worked out again: midway between
    // the shared route and the locked one, (0 + 40) / 2 = 20.
    recount();
    ASSERT_EQ(20, T_NAV_s16GetSeperateRouteIndex());
  }
};

TEST_F(RouteTable, ASharedRouteStopsBelowTheSeparator) {
  separator_20();
  for (U16 i = 1; i <= 3; ++i) T_NAV_pRouteTable()[i] = make_route(false, 1, "S", {1});
  ROUTE r = make_route(false, 5, "New", {1, 2});
  // Shared routes fill from the bottom: 0 to 3 are used, so 4 is the first free slot.
  EXPECT_EQ(4, T_NAV_u16RouteAdd(&r));
  EXPECT_TRUE(route_file(4));
  // The add also brings the old copy of the slot up to date, byte for byte.
  EXPECT_EQ(0, std::memcmp(&T_NAV_pRouteTable()[4], T_NAV_pGetOldRoute(4), sizeof(ROUTE)));
  // The last shared route is now 4 and the locked one is still 40: (4 + 40) / 2 = 22.
  EXPECT_EQ(22, T_NAV_s16GetSeperateRouteIndex()) << "an add moves the separator to the middle";
  ROUTE locked = make_route(true, 5, "Lk", {1});
  // Locked routes fill from the top, so slot 49 is taken although 41 to 48 are free too.
  EXPECT_EQ(49, T_NAV_u16RouteAdd(&locked));
}

TEST_F(RouteTable, ASharedRouteFailsWhenTheSlotsBelowTheSeparatorAreUsed) {
  // Shared routes 0..19 and a locked route at 21: separator 20.
  for (U16 i = 0; i <= 19; ++i) T_NAV_pRouteTable()[i] = make_route(false, 1, "S", {1});
  T_NAV_pRouteTable()[21] = make_route(true, 1, "L", {2});
  recount();
  ASSERT_EQ(20, T_NAV_s16GetSeperateRouteIndex());
  ROUTE r = make_route(false, 5, "New", {1, 2});
  // Slot 20, the separator itself, is free and still refused: a shared route must land strictly
  // below it.
  EXPECT_EQ(0xFFFF, T_NAV_u16RouteAdd(&r)) << "slots above the separator are not the shared side's";
  T_NAV_pRouteTable()[19] = ROUTE{};
  EXPECT_EQ(19, T_NAV_u16RouteAdd(&r));
}

TEST_F(RouteTable, ARouteWithoutPointsIsStoredOnlyWithADate) {
  // No points and a date of 0. The add puts the current date in, and that date alone makes the
  // stored slot count as used.
  ROUTE empty = make_route(false, 0, "E", {});
  const U16 dated = T_NAV_u16RouteAdd(&empty);
  ASSERT_NE(0xFFFF, dated);
  EXPECT_EQ(kNow, T_NAV_pRouteTable()[dated].u32DateTime);
  EXPECT_TRUE(route_file(dated));
  // Without this item the add has no date to give, so the stored route has neither points nor date
  // and reads as free.
  H_DATABASE_vDeleteEntry(FOURCC("IDTM"));
  const U16 undated = T_NAV_u16RouteAdd(&empty);
  // The call still returns a slot number, not 0xFFFF, so a caller can't tell from the result that
  // nothing was kept.
  ASSERT_NE(0xFFFF, undated);
  EXPECT_TRUE(ROUTE_bIsFree(T_NAV_pRouteTable()[undated]));
  EXPECT_FALSE(route_file(undated));
  EXPECT_EQ(undated, T_NAV_u16RouteAdd(&empty)) << "its slot stayed free";
}

TEST_F(RouteTable, AddRouteNotesTheLastSavedRoute) {
  ROUTE r = make_route(false, 3, "R", {1});
  const U16 slot = T_NAV_nAddRoute(&r);
  // Starts at a value that is no slot, so a fetch that fails can't pass for slot 0.
  U32 clrt = 0xFFFF;
  H_DATABASE_bFetchU32(FOURCC("CLRT"), &clrt, nullptr, nullptr);
  EXPECT_EQ(slot, clrt);
}

TEST_F(RouteTable, TheFiveNewestRoutesUsingAWaypoint) {
  // Seven routes hold waypoint 17, with dates 1 to 7 in slots 0 to 6. Two more than the list can
  // take, so the two oldest must drop out.
  for (U16 i = 0; i < 7; ++i) T_NAV_pRouteTable()[i] = make_route(false, i + 1u, "R", {9, 17});
  // The newest date of all, but without waypoint 17: it must not push out a route that matches.
  T_NAV_pRouteTable()[8] = make_route(false, 100, "Other", {10});
  S32 list[5];
  EXPECT_EQ(5u, T_NAV_vGetRoutesUsingWaypoint(17, list));
  const S32 expected[5] = {6, 5, 4, 3, 2};  // dates 7, 6, 5, 4, 3
  for (int i = 0; i < 5; ++i) EXPECT_EQ(expected[i], list[i]) << i;
  EXPECT_EQ(1u, T_NAV_vGetRoutesUsingWaypoint(10, list));
  EXPECT_EQ(8, list[0]);
  // Unused entries are set to -1; the call before had left 5 here.
  EXPECT_EQ(-1, list[1]);
  // Equal dates: the lower index first.
  T_NAV_pRouteTable()[20] = make_route(false, 7, "Same", {17});
  // Slot 20 shares date 7 with slot 6, so the two now lead the list in slot order.
  T_NAV_vGetRoutesUsingWaypoint(17, list);
  EXPECT_EQ(6, list[0]);
  EXPECT_EQ(20, list[1]);
  EXPECT_TRUE(T_NAV_bWaypointUsedInSavedRoute(9));
  EXPECT_FALSE(T_NAV_bWaypointUsedInSavedRoute(11));
}

TEST_F(RouteTable, TheLastRouteStartingAtAWaypointIgnoresHiddenRoutes) {
  T_NAV_pRouteTable()[2] = make_route(false, 10, "Older", {4, 5});
  // Newer than slot 2 and starting at the same waypoint, so just the hide bit keeps it from
  // winning.
  T_NAV_pRouteTable()[3] = make_route(false, 20, "Hidden", {4, 6});
  ROUTE_vSetHide(T_NAV_pRouteTable()[3], TRUE);
  // Newest of the three, but waypoint 4 is its last point, not its first.
  T_NAV_pRouteTable()[4] = make_route(false, 30, "Ends", {6, 4});
  EXPECT_EQ(2, T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(4));
  char name[24] = {};
  EXPECT_TRUE(T_NAV_TWR_bGetNameOfLastRouteStartingAt(4, name));
  EXPECT_STREQ("Older", name);
  // Waypoint 5 is used by route 2, but as its second point.
  EXPECT_EQ(-1, T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(5));
  EXPECT_FALSE(T_NAV_TWR_bGetNameOfLastRouteStartingAt(0xFFFF, name));
  T_NAV_pRouteTable()[9] = make_route(false, 10, "Tie", {4});
  EXPECT_EQ(2, T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(4)) << "equal dates: the lower index";
}

TEST_F(RouteTable, DeletingTheLastSavedRouteRemovesItsMenu) {
  ROUTE r = make_route(false, 3, "R", {1});
  const U16 a = T_NAV_nAddRoute(&r);
  // T_NAV_u16RouteAdd stores the route without noting it as last saved, so a stays the noted
  // route.
  const U16 b = T_NAV_u16RouteAdd(&r);
  ASSERT_NE(a, b);
  EXPECT_TRUE(T_NAV_bDeleteRoute(b, FALSE));
  // The menu goes away with the noted route; deleting b leaves it alone.
  EXPECT_EQ(0, g_calls.lastRouteMenu.load());
  EXPECT_TRUE(T_NAV_bDeleteRoute(a, FALSE));
  EXPECT_EQ(1, g_calls.lastRouteMenu.load());
  EXPECT_FALSE(route_file(a));
  // The old copy is cleared together with the table slot.
  EXPECT_TRUE(ROUTE_bIsFree(*T_NAV_pGetOldRoute(a)));
  EXPECT_FALSE(T_NAV_bDeleteRoute(a, FALSE)) << "a free slot";
  EXPECT_FALSE(T_NAV_bDeleteRoute(50, FALSE));
}

TEST_F(RouteTable, ComparisonsAndSearches) {
  ROUTE a = make_route(false, 3, "Same", {1, 2, 3});
  ROUTE b = a;
  ROUTE_vSetHide(b, TRUE);
  EXPECT_TRUE(T_NAV_bCompareRoutes(&a, &b)) << "the hide bit is not compared";
  ROUTE_vSetRtNotShared(b, TRUE);
  EXPECT_FALSE(T_NAV_bCompareRoutes(&a, &b));
  ROUTE prefix = make_route(true, 9, "Same", {1, 2});
  // Date, lock and number of points differ; the same name and the shared leading points 1, 2 are
  // enough for this comparison.
  EXPECT_TRUE(T_NAV_bCompareRoutes1(&a, &prefix));
  T_NAV_pRouteTable()[7] = a;
  T_NAV_pRouteTable()[9] = a;
  // Slots 7 and 9 hold the same route, and the search gives the lower one.
  EXPECT_EQ(7, T_NAV_u16FindRoute(&a));
  ROUTE pts = make_route(true, 1, "x", {1, 2, 3});
  // The search by points passes over the different name, date and lock that make
  // T_NAV_u16FindRoute fail on the next line.
  EXPECT_EQ(7, T_NAV_u16FindRouteByPts(&pts));
  EXPECT_EQ(0xFFFF, T_NAV_u16FindRoute(&pts));
  // One past the highest used slot, 9 + 1, so it serves as a loop bound.
  EXPECT_EQ(10, T_NAV_TWR_u16GetMaxUsedRoute());
}

TEST_F(RouteTable, ASpaceComparisonComparesTheWaypoints) {
  put(1, NAV_SLOT_WAYPOINT, false, 5, 6, 7, "P");
  put(2, NAV_SLOT_WAYPOINT, false, 8, 9, 7, "Q");
  WAYPOINT spaceSlots[4] = {};
  // The same two waypoints sit at other indexes in the space: Q at 0 and P at 3. Comparing index
  // numbers alone would therefore go wrong.
  spaceSlots[0] = T_NAV_pWaypointTable()[2];
  spaceSlots[3] = T_NAV_pWaypointTable()[1];
  ROUTE spaceRoutes[2] = {};
  NAV_DATA_SPACE space{spaceSlots, spaceRoutes, nullptr, 4, 2, 0};
  ROUTE unit = make_route(false, 3, "R", {1, 2});
  ROUTE other = make_route(false, 3, "R", {3, 0});
  // unit's 1, 2 and other's 3, 0 both resolve to P, Q: the first route is read through the unit's
  // table and the second through the space.
  EXPECT_TRUE(T_NAV_bCompareRoutesEX(&unit, &other, &space));
  ROUTE beyond = make_route(false, 3, "R", {4, 0});
  EXPECT_FALSE(T_NAV_bCompareRoutesEX(&unit, &beyond, &space)) << "a point past the space's slots";
  ROUTE none = make_route(false, 3, "R", {0xFFFF, 0});
  EXPECT_FALSE(T_NAV_bCompareRoutesEX(&unit, &none, &space));
  T_NAV_pRouteTable()[5] = unit;
  // A route of the space is looked up among the unit's routes, again by the waypoints behind the
  // indexes.
  EXPECT_EQ(5, T_NAV_u16FindRouteEx(&other, &space));
}

TEST_F(RouteTable, SpaceRoutesStayInsideTheSpace) {
  ROUTE spaceRoutes[3] = {};
  NAV_DATA_SPACE space{nullptr, spaceRoutes, nullptr, 0, 3, 0};
  EXPECT_NE(nullptr, T_NAV_pGetRouteEX(&space, 2));
  EXPECT_EQ(nullptr, T_NAV_pGetRouteEX(&space, 3)) << "route 3 lies past an array of 3";
  ROUTE r = make_route(false, 3, "R", {1});
  // Both add functions draw on the same three slots: 0, 1, 2, and then 0xFFFF when the array is
  // full.
  EXPECT_EQ(0, T_NAV_u16RouteAddEX(&space, &r));
  EXPECT_EQ(1, T_NAV_nAddRouteEX(&space, &r));
  EXPECT_EQ(2, T_NAV_u16RouteAddEX(&space, &r));
  EXPECT_EQ(0xFFFF, T_NAV_u16RouteAddEX(&space, &r));
  EXPECT_TRUE(T_NAV_bDeleteRouteEX(&space, 1, FALSE));
  EXPECT_FALSE(T_NAV_bDeleteRouteEX(&space, 1, FALSE));
  // The slot freed by the delete is offered again.
  EXPECT_EQ(1, T_NAV_u16FindAvailableRouteEX(&space, FALSE));
  EXPECT_TRUE(ROUTE_bIsFree(T_NAV_pRouteTable()[0])) << "the unit's table is untouched";
}

TEST_F(RouteTable, ASpaceAddWidensTheWholeName) {
  language_env::set_language(LANGUAGE_JAPANESE);
  ROUTE spaceRoutes[1] = {};
  NAV_DATA_SPACE space{nullptr, spaceRoutes, nullptr, 0, 1, 0};
  ROUTE r = make_route(false, 3, "ABCDEFGH", {1});
  // Each letter becomes a zero byte and the letter, so eight letters take 16 bytes and the zero
  // unit brings it to 18.
  ASSERT_EQ(0, T_NAV_u16RouteAddEX(&space, &r));
  // Nine units fit the 20-byte field with the zero unit: all eight letters.
  const char expected[18] = {0, 'A', 0, 'B', 0, 'C', 0, 'D', 0, 'E', 0, 'F', 0, 'G', 0, 'H', 0, 0};
  EXPECT_EQ(0, std::memcmp(expected, spaceRoutes[0].sName, sizeof(expected)));
}

TEST_F(RouteTable, TheNameSortedListOfRoutes) {
  T_NAV_pRouteTable()[3] = make_route(false, 3, "Bravo", {1});
  T_NAV_pRouteTable()[1] = make_route(false, 3, "Charlie", {1});
  // Has a date but no points, and is listed all the same. In slot order the list would read 1, 3,
  // 8.
  T_NAV_pRouteTable()[8] = make_route(false, 3, "Alpha", {});
  U32 n = 0;
  U16 list[NAV_ROUTES];
  T_NAV_vGetRoutes(&n, list);
  ASSERT_EQ(3u, n);
  EXPECT_EQ(8, list[0]);
  EXPECT_EQ(3, list[1]);
  EXPECT_EQ(1, list[2]);
}

}  // namespace
