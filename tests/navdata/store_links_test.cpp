// The store's walks and hooks: same content in a group, the route being
// navigated against a saved route, the AIS pool, and the bulk flag.
#include <gtest/gtest.h>

#include "nav_tables_env.h"
#include "navdata/nav_group_records.h"
#include "navdata/nv_math.h"

namespace {

using namespace nav_tables;

// Builds a root group by hand in the raw table, so each walk meets exactly the chain a test lays
// out, with no group code involved in making it.
class StoreLinks : public TablesFixture {
 protected:
  // Group headers and bodies occupy the same table as waypoints. This is another view of the same
  // memory, so a write here replaces whatever waypoint the slot held.
  static GROUP_SLOT& slot(U16 i) { return reinterpret_cast<GROUP_SLOT*>(T_NAV_pWaypointTable())[i]; }
  // Root header in slot 0 (shared body in slot 1), its locked body in 2999.
  static void root_with(U16 sharedItem, U16 lockedItem) {
    GROUP_HEADER& h = slot(0).header;
    h = GROUP_HEADER{};
    h.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_HEADER, FALSE, FALSE);
    h.u16ParentIndex = 0xFFFF;
    h.u16FirstBodyIndex = NAV_ITEM_uidGroup(1);
    GROUP_BODY& shared = slot(1).body;
    shared.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_BODY, FALSE, FALSE);
    shared.u8Icon = 0;
    // The shared body leads on into the locked one, so a search for a shared item and one for a
    // locked item both travel along a single linked chain.
    shared.u16NextIndex = NAV_ITEM_ROOT_LOCKED_BODY;
    // 0xFFFF marks an empty entry. Zero would not do, as it names slot 0.
    for (U16& item : shared.u16Item) item = 0xFFFF;
    // The item sits behind three empty entries, so a walk that stopped at the first empty one
    // would miss it.
    shared.u16Item[3] = sharedItem;
    GROUP_BODY& locked = slot(2999).body;
    locked.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_BODY, FALSE, TRUE);
    locked.u8Icon = 0;
    locked.u16NextIndex = 0xFFFF;
    for (U16& item : locked.u16Item) item = 0xFFFF;
    locked.u16Item[11] = lockedItem;
  }
};

TEST_F(StoreLinks, SameContentInAGroupFollowsTheSideOfTheItem) {
  put(5, NAV_SLOT_WAYPOINT, false, 1, 2, 3, "Same");
  put(6, NAV_SLOT_WAYPOINT, false, 1, 2, 3, "Same");
  put(7, NAV_SLOT_WAYPOINT, false, 1, 2, 4, "Same");
  put(2000, NAV_SLOT_WAYPOINT, true, 9, 9, 9, "Lk");
  put(2001, NAV_SLOT_WAYPOINT, true, 9, 9, 9, "Lk");
  root_with(5, 2000);
  const U16 root = NAV_ITEM_uidGroup(0);
  EXPECT_TRUE(T_NAV_bHasSameContentLinkInTargetGroup(root, 6));
  EXPECT_FALSE(T_NAV_bHasSameContentLinkInTargetGroup(root, 7)) << "another date";
  EXPECT_TRUE(T_NAV_bHasSameContentLinkInTargetGroup(root, 2001)) << "a locked item looks in the locked chain";
  // Only the side of slot 6 changes. Its twin in slot 5 stays linked in the shared body, so the
  // earlier match has to disappear.
  WAYPOINT_vSetWpNotShared(T_NAV_pWaypointTable()[6], TRUE);
  EXPECT_FALSE(T_NAV_bHasSameContentLinkInTargetGroup(root, 6)) << "the locked chain does not hold slot 5";
  EXPECT_FALSE(T_NAV_bHasSameContentLinkInTargetGroup(NAV_ITEM_uidGroup(5), 6)) << "not a group slot";
  EXPECT_FALSE(T_NAV_bHasSameContentLinkInTargetGroup(root, 0xFFFF));
  // A chain that loops ends the walk.
  slot(1).body.u16NextIndex = NAV_ITEM_uidGroup(1);
  // Item 7 has no twin, so no hit can end the walk early and it must run into the body that points
  // to itself.
  EXPECT_FALSE(T_NAV_bHasSameContentLinkInTargetGroup(root, 7));
}

TEST_F(StoreLinks, RoutesInAGroupCompareWithASpaceRoute) {
  put(5, NAV_SLOT_WAYPOINT, false, 1, 2, 3, "P");
  T_NAV_pRouteTable()[2] = make_route(false, 4, "R", {5});
  root_with(NAV_ITEM_uidRoute(2), 0xFFFF);
  WAYPOINT spaceSlots[1] = {T_NAV_pWaypointTable()[5]};
  NAV_DATA_SPACE space{spaceSlots, nullptr, nullptr, 1, 0, 0};
  // Point 0 here means entry 0 of the space, while the saved route names table slot 5. The indexes
  // differ, so only the contents behind them can make the routes equal.
  ROUTE other = make_route(false, 4, "R", {0});
  EXPECT_TRUE(T_NAV_bFindRouteInGroup(&other, &space, NAV_ITEM_uidGroup(0)));
  other.u32DateTime = 5;
  EXPECT_FALSE(T_NAV_bFindRouteInGroup(&other, &space, NAV_ITEM_uidGroup(0)));
}

ROUTE g_current{};
// The hook hands out the address of one global, so assigning g_current changes what the store sees
// without installing the hooks again.
ROUTE* current() { return &g_current; }

TEST_F(StoreLinks, TheRouteBeingNavigatedAgainstASavedRoute) {
  hooks_.table.getCurrentRoute = current;
  hooks_.install();
  put(5, NAV_SLOT_WAYPOINT, false, 1, 2, 3, "A");
  put(6, NAV_SLOT_TEMPORARY_WAYPOINT, false, 1, 2, 3, "A");
  put(7, NAV_SLOT_TEMPORARY_WAYPOINT, false, 1, 2, 4, "A");
  ROUTE saved = make_route(false, 1, "S", {5});
  // The current route has one point more than the saved one. Its entry 1 (slot 6) is held against
  // saved entry 0 (slot 5), and slot 9 in front is never filled by this test.
  g_current = make_route(false, 1, "C", {9, 6});
  EXPECT_TRUE(T_NAV_bCheckCurrentRoute(&saved)) << "the temporary point equals the saved one as a stored waypoint";
  g_current = make_route(false, 1, "C", {9, 7});
  EXPECT_FALSE(T_NAV_bCheckCurrentRoute(&saved));
  g_current = make_route(false, 1, "C", {9, 7, 8});
  EXPECT_TRUE(T_NAV_bCheckCurrentRoute(&saved)) << "the counts differ";
}

struct Target {
  double lat;
  double lon;
  bool valid;
};
// A degree of latitude is 60 nautical miles, so from the origin these lie 3.0, 0.6 and 1.2 miles
// away. The nearest one has no valid position.
Target g_targets[3] = {{0.05, 0.0, true}, {0.01, 0.0, false}, {0.02, 0.0, true}};

// FALSE past the last index tells the caller that the pool has ended.
BOOLEAN scan(S32 nIndex, ais_DeviceInfo** pp) {
  if (nIndex < 0 || nIndex >= 3) return FALSE;
  *pp = reinterpret_cast<ais_DeviceInfo*>(&g_targets[nIndex]);
  return TRUE;
}
BOOLEAN position(const ais_DeviceInfo* p, double* lat, double* lon) {
  const Target* t = reinterpret_cast<const Target*>(p);
  if (!t->valid) return FALSE;
  *lat = t->lat;
  *lon = t->lon;
  return TRUE;
}

TEST_F(StoreLinks, TheNearestValidAisTargetWithinTheLimit) {
  hooks_.table.scanAisPoints = scan;
  hooks_.table.aisTargetPosition = position;
  hooks_.install();
  const POINT origin{0, 0};
  ais_DeviceInfo* info = nullptr;
  EXPECT_FALSE(T_NAV_bFindNearbyAisTarget(&origin, 0.0, &info)) << "AIS tracking is off";
  H_DATABASE_bUpdateValueU32(FOURCC("SAIS"), 1, P_NORMAL);
  // A limit of 0.0 means no limit: the target 1.2 miles away is still found.
  EXPECT_TRUE(T_NAV_bFindNearbyAisTarget(&origin, 0.0, &info));
  EXPECT_EQ(reinterpret_cast<ais_DeviceInfo*>(&g_targets[2]), info) << "the invalid nearer one is skipped";
  EXPECT_TRUE(T_NAV_bFindNearbyAisTarget(&origin, 1.3, &info)) << "1.2 nautical miles away";
  EXPECT_FALSE(T_NAV_bFindNearbyAisTarget(&origin, 1.1, &info));
  // The pointer still held the target of the call before, so a failed search has to clear it.
  EXPECT_EQ(nullptr, info);
}

TEST_F(StoreLinks, TheBulkFlagHoldsDeclutterUpdatesUntilItClears) {
  H_DATABASE_bUpdateValueU32(FOURCC("SNCS"), 20, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SNCL"), 20, P_NORMAL);
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  WAYPOINT w = make_waypoint(NAV_SLOT_WAYPOINT, false, 0, 0, 1, "B");
  const U16 a = T_NAV_nAddWaypoint(&w, FALSE);
  const U16 b = T_NAV_nAddWaypoint(&w, FALSE);
  EXPECT_EQ(NAV_DECLUTTER_NONE, T_NAV_TWR_pGetDeclutterWaypointTable(FALSE)[a]);
  EXPECT_TRUE(T_NAV_TWR_bGetMultiWaypointFlag());
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  // Clearing the flag alone brings both points into the tables, with no further call per waypoint.
  EXPECT_EQ(-1, T_NAV_TWR_pGetDeclutterWaypointTable(FALSE)[a]);
  EXPECT_EQ(-1, T_NAV_TWR_pGetDeclutterWaypointTable(TRUE)[b]);
}

}  // namespace
