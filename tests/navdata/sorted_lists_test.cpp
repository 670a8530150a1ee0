// Sorted waypoint lists and selectable points: groups, orders, the
// comparators' consistency, names with "to start" / "to end", and route
// entries without points.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nav_tables_env.h"
#include "navdata/nv_math.h"
#include "navdata/u_convert.h"

namespace {

using namespace nav_tables;

// Checks the order and content of the waypoint lists and of the combined lists of waypoints and
// routes, along with the names, dates and distances of their entries. The helpers hand a full-size
// buffer to the list function and cut it to the returned count, so a test can compare whole
// vectors. In combined lists a route appears once, or twice when startEnd is set: one entry for
// going to its start and one for its end. Distances run from the boat position in ILAT and ILON,
// or from (0, 0) when these are missing.
class SortedLists : public TablesFixture {
 protected:
  // The list function is given no buffer size, so out must have room for every waypoint slot
  // before the call; n then says how much of it counts.
  std::vector<U16> waypoints(NAV_WPT_SORT_ORDER order, bool temps = false) {
    std::vector<U16> out(NAV_WAYPOINT_SLOTS);
    U32 n = 0;
    T_NAV_vGetSortedWaypoints(order, &n, out.data(), temps ? TRUE : FALSE, FALSE);
    out.resize(n);
    return out;
  }
  // Same pattern for the combined list, whose upper bound is NAV_SORTED_POINTS_MAX.
  std::vector<ST_POINT_TYPE_INDEX> points(NAV_WPT_SORT_ORDER order, bool startEnd, bool temps = false) {
    std::vector<ST_POINT_TYPE_INDEX> out(NAV_SORTED_POINTS_MAX);
    U32 n = 0;
    T_NAV_vGetSortedPointsList(order, &n, out.data(), temps ? TRUE : FALSE, FALSE, FALSE, startEnd ? TRUE : FALSE);
    out.resize(n);
    return out;
  }
  static std::string name_of(const ST_POINT_TYPE_INDEX& e, bool startEnd) {
    char buf[40] = {};
    T_NAV_vGetTwrPointName(&e, buf, sizeof(buf), startEnd ? TRUE : FALSE);
    return buf;
  }
};

TEST_F(SortedLists, WideNamesCompareByTheirUnits) {
  language_env::set_language(LANGUAGE_JAPANESE);
  // Two-byte units with the high byte first. The leading zero would end the name at once for a
  // byte-wise compare, and both names would tie.
  const char bravo[4] = {0, 'B', 0, 0};
  const char alpha[4] = {0, 'A', 0, 0};
  put(1, NAV_SLOT_WAYPOINT, false, 0, 0, 1, nullptr);
  // Copied as raw bytes because a string copy would stop at the first zero.
  std::memcpy(T_NAV_pWaypointTable()[1].sName, bravo, sizeof(bravo));
  put(2, NAV_SLOT_WAYPOINT, false, 0, 0, 1, nullptr);
  std::memcpy(T_NAV_pWaypointTable()[2].sName, alpha, sizeof(alpha));
  const U16 a = 1;
  const U16 b = 2;
  EXPECT_GT(T_NAV_nCompareWaypointsByName(&a, &b), 0) << "read as bytes both names would be empty";
  EXPECT_EQ((std::vector<U16>{2, 1}), waypoints(NAV_WPT_SORT_BY_NAME));
  T_NAV_pRouteTable()[0] = make_route(false, 1, nullptr, {1});
  std::memcpy(T_NAV_pRouteTable()[0].sName, bravo, sizeof(bravo));
  T_NAV_pRouteTable()[1] = make_route(false, 1, nullptr, {1});
  std::memcpy(T_NAV_pRouteTable()[1].sName, alpha, sizeof(alpha));
  const U16 r0 = 0;
  const U16 r1 = 1;
  // Route names need the same unit-wise compare as waypoint names.
  EXPECT_GT(T_NAV_nCompareRouteNames(&r0, &r1), 0);
}

TEST_F(SortedLists, AWaypointEvaluatedFromTheBoat) {
  put(3, NAV_SLOT_WAYPOINT, false, 0, 1852, 1, "E");
  H_DATABASE_bUpdateValueS32(FOURCC("ILAT"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FOURCC("ILON"), 0, P_NORMAL);
  // The outputs start at -1, so a value the call leaves unset fails the checks.
  double lat = -1;
  double lon = -1;
  float dist = -1;
  U_CONVERT_vInitialiseConversionUtility();
  T_NAV_TWR_vEvalWP(3, &lat, &lon, &dist);
  // y is 1852 units north of the boat, and 110574 units make a degree: about 0.01675 degrees.
  EXPECT_NEAR(1852.0 / 110574.0, lat, 1e-3);
  EXPECT_NEAR(0.0, lon, 1e-9);
  // About one minute of latitude: just under a nautical mile.
  const double nm = lat * 60.0 * 0.9951;
  // 0.01675 degrees * 60 * 0.9951 is about 1.000 nautical mile, compared in internal units with a
  // tolerance of a hundredth of a mile.
  EXPECT_NEAR(dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES), dist, 0.01 * dConvertToInternal(1.0, D_DISTANCE, U_NAUT_MILES));
  EXPECT_GT(dist, 0.0f);
}

TEST_F(SortedLists, ManOverboardPointsComeFirstNewestFirst) {
  put(10, NAV_SLOT_WAYPOINT, false, 0, 0, 100, "A");
  put(11, NAV_SLOT_MOB_WAYPOINT, false, 0, 0, 50, "M1");
  put(12, NAV_SLOT_WAYPOINT, false, 0, 0, 300, "B");
  put(13, NAV_SLOT_MOB_WAYPOINT, false, 0, 0, 60, "M2");
  put(14, NAV_SLOT_WAYPOINT, false, 0, 0, 200, "C");
  put(15, NAV_SLOT_TEMPORARY_WAYPOINT, false, 0, 0, 999, "T");
  // Man-overboard points 13 (date 60) and 11 (date 50) lead in spite of their older dates; the
  // rest follow by date: 300, 200, 100. The temporary point 15 is left out.
  EXPECT_EQ((std::vector<U16>{13, 11, 12, 14, 10}), waypoints(NAV_WPT_SORT_BY_TIME));
  // Even with date 999 the temporary point comes after the man-overboard ones.
  EXPECT_EQ((std::vector<U16>{13, 11, 15, 12, 14, 10}), waypoints(NAV_WPT_SORT_BY_TIME, true));
  // The man-overboard group still leads, but inside each group names decide: M1, M2, then A, B, C.
  EXPECT_EQ((std::vector<U16>{11, 13, 10, 12, 14}), waypoints(NAV_WPT_SORT_BY_NAME));
}

TEST_F(SortedLists, DatesFarApartStillSortNewestFirst) {
  put(1, NAV_SLOT_WAYPOINT, false, 0, 0, 1, "Old");
  // The dates must be compared as unsigned values. 0xF0000000 - 1 taken as a signed 32-bit
  // difference is negative and would put New behind Old.
  put(2, NAV_SLOT_WAYPOINT, false, 0, 0, 0xF0000000u, "New");
  put(3, NAV_SLOT_WAYPOINT, false, 0, 0, 0x80000001u, "Mid");
  EXPECT_EQ((std::vector<U16>{2, 3, 1}), waypoints(NAV_WPT_SORT_BY_TIME));
}

TEST_F(SortedLists, WithoutABoatPositionDistancesStartAtZeroZero) {
  put(1, NAV_SLOT_WAYPOINT, false, 300000, 0, 1, "Far");
  put(2, NAV_SLOT_WAYPOINT, false, 0, -1000, 1, "Near");
  put(3, NAV_SLOT_WAYPOINT, false, -20000, 20000, 1, "Mid");
  // The distances from (0, 0) are 1000, about 28284 and 300000.
  EXPECT_EQ((std::vector<U16>{2, 3, 1}), waypoints(NAV_WPT_SORT_BY_DISTANCE));
  const ST_POINT_TYPE_INDEX near = POINT_INDEX_make(NAV_POINT_WAYPOINT, 2, 0, 0);
  // 1000 units at 1852 to the nautical mile, about 0.54: the distance comes back in nautical
  // miles.
  EXPECT_NEAR(1000.0 / 1852.0, T_NAV_dGetTwrPointDistance(&near), 0.01);
  // With a boat position the order follows it.
  H_DATABASE_bUpdateValueS32(FOURCC("ILAT"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FOURCC("ILON"), 290000, P_NORMAL);
  // From x = 290000 waypoint 1 is 10000 away, waypoint 2 about 290000 and waypoint 3 about 310600,
  // so the old order no longer holds.
  EXPECT_EQ((std::vector<U16>{1, 2, 3}), waypoints(NAV_WPT_SORT_BY_DISTANCE));
}

TEST_F(SortedLists, EqualDistancesEndSideBySideAndTheComparatorIsConsistent) {
  put(1, NAV_SLOT_WAYPOINT, false, 5000, 0, 1, "E");
  put(2, NAV_SLOT_WAYPOINT, false, 100, 0, 1, "N");
  put(3, NAV_SLOT_WAYPOINT, false, 5000, 0, 1, "E2");
  put(4, NAV_SLOT_WAYPOINT, false, 9000, 0, 1, "F");
  put(5, NAV_SLOT_WAYPOINT, false, 5000, 0, 1, "E3");
  const std::vector<U16> list = waypoints(NAV_WPT_SORT_BY_DISTANCE);
  // Waypoints 1, 3 and 5 are all 5000 away; the lower slot goes first.
  EXPECT_EQ((std::vector<U16>{2, 1, 3, 5, 4}), list);
  using Cmp = int (*)(const void*, const void*);
  for (Cmp cmp : {T_NAV_nCompareWaypointsByDistance, T_NAV_nCompareWaypointsByTime, T_NAV_nCompareWaypointsByName}) {
    for (U16 a = 1; a <= 5; ++a) {
      for (U16 b = 1; b <= 5; ++b) {
        const int ab = cmp(&a, &b);
        const int ba = cmp(&b, &a);
        // Swapping the arguments must swap the sign, as a sort needs one consistent order.
        EXPECT_EQ(ab > 0, ba < 0) << a << " " << b;
        // Zero is allowed for a waypoint against itself alone. All five dates are 1, so by time
        // the slot has to settle each pair.
        EXPECT_EQ(ab == 0, a == b) << a << " " << b;
      }
    }
  }
}

TEST_F(SortedLists, ARouteListedTwiceReadsToStartAndToEnd) {
  put(1, NAV_SLOT_WAYPOINT, false, 0, 0, 1, "Zulu");
  // With a single point, start and end are the same waypoint, so name, date and distance all tie
  // and only the start/end mark can order the two entries.
  T_NAV_pRouteTable()[4] = make_route(false, 7, "Bay", {1});
  const std::vector<ST_POINT_TYPE_INDEX> list = points(NAV_WPT_SORT_BY_NAME, true);
  ASSERT_EQ(3u, list.size());
  EXPECT_EQ(NAV_POINT_ROUTE, POINT_INDEX_nType(list[0]));
  EXPECT_EQ(NAV_ROUTE_TO_START, POINT_INDEX_nRouteStartEnd(list[0]));
  EXPECT_EQ(NAV_ROUTE_TO_END, POINT_INDEX_nRouteStartEnd(list[1]));
  EXPECT_EQ("Bay to start", name_of(list[0], true));
  EXPECT_EQ("Bay to end", name_of(list[1], true));
  EXPECT_EQ("Bay", name_of(list[0], false));
  EXPECT_EQ("Zulu", name_of(list[2], true));
  const std::vector<ST_POINT_TYPE_INDEX> whole = points(NAV_WPT_SORT_BY_NAME, false);
  ASSERT_EQ(2u, whole.size());
  // An entry that stands for the whole route has no ending to add, but the space before it is
  // still written.
  EXPECT_EQ("Bay ", name_of(whole[0], true));
  // The start entry first for every comparator, in either argument order.
  for (auto cmp : {T_NAV_nCompareTwrPointsByName, T_NAV_nCompareTwrPointsByTime, T_NAV_nCompareTwrPointsByDistance}) {
    EXPECT_LT(cmp(&list[0], &list[1]), 0);
    EXPECT_GT(cmp(&list[1], &list[0]), 0);
  }
}

TEST_F(SortedLists, ANameIsCutToTheCallersBuffer) {
  T_NAV_pRouteTable()[0] = make_route(false, 7, "LongRouteName123456", {1});
  const ST_POINT_TYPE_INDEX e = POINT_INDEX_make(NAV_POINT_ROUTE, 0, NAV_ROUTE_TO_START, 0);
  char buf[12];
  // Filled with a marker so that a write past the limit shows.
  std::memset(buf, 'x', sizeof(buf));
  // The limit of 10 counts the closing zero, which leaves nine letters and no room for the ending.
  T_NAV_vGetTwrPointName(&e, buf, 10, TRUE);
  EXPECT_STREQ("LongRoute", buf);
  EXPECT_EQ('x', buf[10]) << "nothing written past the limit";
  const ST_POINT_TYPE_INDEX bad = POINT_INDEX_make(3, 0, 0, 0);
  T_NAV_vGetTwrPointName(&bad, buf, 10, TRUE);
  // Type 3 matches no kind of entry: the buffer gets an empty name and doesn't keep the earlier
  // text.
  EXPECT_STREQ("", buf);
}

TEST_F(SortedLists, HoldfastsNeverIncludeAManOverboardPoint) {
  put(1, NAV_SLOT_MOB_WAYPOINT, false, 0, 0, 1, "Mob");
  // Carries the holdfast icon like waypoint 2, so the slot type alone must keep it out of the
  // list.
  T_NAV_pWaypointTable()[1].u8Icon = IHELMO_HOLDFAST_ICON;
  put(2, NAV_SLOT_WAYPOINT, false, 0, 0, 1, "Hold");
  T_NAV_pWaypointTable()[2].u8Icon = IHELMO_HOLDFAST_ICON;
  put(3, NAV_SLOT_WAYPOINT, false, 0, 0, 1, "Plain");
  T_NAV_pRouteTable()[0] = make_route(false, 7, "R", {3});
  const std::vector<ST_POINT_TYPE_INDEX> hold = points(NAV_WPT_SORT_BY_HOLDFASTS, false);
  ASSERT_EQ(1u, hold.size());
  EXPECT_EQ(2, POINT_INDEX_nIndex(hold[0]));
  const std::vector<ST_POINT_TYPE_INDEX> wpts = points(NAV_WPT_SORT_BY_WAYPOINTS, false);
  ASSERT_EQ(1u, wpts.size());
  // Neither the holdfast nor the man-overboard point counts as a plain waypoint here, and the
  // route is left out too.
  EXPECT_EQ(3, POINT_INDEX_nIndex(wpts[0]));
  EXPECT_TRUE(points(NAV_WPT_SORT_BY_IWAKERS, false).empty());
}

TEST_F(SortedLists, RoutesWithoutPointsReadNothingOutsideTheTable) {
  put(1, NAV_SLOT_WAYPOINT, false, 100, 0, 1, "W");
  T_NAV_pRouteTable()[0] = make_route(false, 9, "Empty", {});
  // The first point is a real waypoint and the last is 0xFFFF, so the start entry has a position
  // and the end entry has none. Using 0xFFFF as an index would read far outside the table.
  T_NAV_pRouteTable()[1] = make_route(false, 8, "Dangling", {1, 0xFFFF});
  const std::vector<ST_POINT_TYPE_INDEX> routes = points(NAV_WPT_SORT_BY_ROUTES, true);
  ASSERT_EQ(4u, routes.size()) << "a route with a date and no points is listed";
  const ST_POINT_TYPE_INDEX end = POINT_INDEX_make(NAV_POINT_ROUTE, 1, NAV_ROUTE_TO_END, 0);
  const ST_POINT_TYPE_INDEX start = POINT_INDEX_make(NAV_POINT_ROUTE, 1, NAV_ROUTE_TO_START, 0);
  const ST_POINT_TYPE_INDEX empty = POINT_INDEX_make(NAV_POINT_ROUTE, 0, NAV_ROUTE_TO_START, 0);
  T_NAV_vPrepareDistanceSort();
  // A negative distance is the mark for an entry without a position.
  EXPECT_LT(T_NAV_dGetTwrPointDistance(&end), 0.0);
  EXPECT_LT(T_NAV_dGetTwrPointDistance(&empty), 0.0);
  EXPECT_GT(T_NAV_dGetTwrPointDistance(&start), 0.0);
  U32 date = 0;
  POINT pt{-5, -5};
  T_NAV_vGetTwrPointDateTime(&end, &date, &pt);
  // The date comes from the route itself, so it is set even when no position is.
  EXPECT_EQ(8u, date);
  EXPECT_EQ(-5, pt.x) << "no point: the position is left";
  T_NAV_vGetTwrPointDateTime(&start, &date, &pt);
  EXPECT_EQ(100, pt.x);
  // Entries without a distance sort after every other.
  const std::vector<ST_POINT_TYPE_INDEX> byDistance = points(NAV_WPT_SORT_BY_DISTANCE, true);
  ASSERT_EQ(5u, byDistance.size());
  // Waypoint 1 ties with the start entry of route 1, which leads to the same point, and goes
  // first. The other three route entries have negative distances, which a plain numeric sort would
  // put at the front.
  EXPECT_EQ(NAV_POINT_WAYPOINT, POINT_INDEX_nType(byDistance[0]));
}

}  // namespace
