// The share/lock partition: values, compaction, moves, route reconciliation,
// deletion of candidates and the room checks.
#include <gtest/gtest.h>

#include "nav_tables_env.h"

namespace {

using namespace nav_tables;

class Partition : public TablesFixture {};

TEST_F(Partition, TheRootGroupAloneGivesTheMiddleSeparator) {
  put(0, NAV_SLOT_GROUP_HEADER, false);
  put(2999, NAV_SLOT_GROUP_BODY, true);
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  EXPECT_EQ(0, T_NAV_s16GetMaxShareWaypointIndex());
  EXPECT_EQ(2999, T_NAV_s16GetMinLockWaypointIndex());
  // The separator is the midpoint in whole numbers: (0 + 2999) / 2 = 1499.
  EXPECT_EQ(1499, T_NAV_s32GetSeperateWaypointIndex());
  T_NAV_TWR_vStatisticWaypointStore(FALSE);
  EXPECT_EQ(1499, T_NAV_s32GetSeperateWaypointIndex());
  EXPECT_EQ(NAV_SLOT_GROUP_HEADER, WAYPOINT_u8Status(T_NAV_pWaypointTable()[0])) << "group slots are not moved";
}

TEST_F(Partition, ASharedItemAboveALockedOneLeavesNoSeparator) {
  put(10, NAV_SLOT_WAYPOINT, true);
  put(20, NAV_SLOT_WAYPOINT, false);
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  // The highest shared slot is 20 and the lowest locked one 10, so the sides overlap and no
  // midpoint divides them. Without a separator the add below is refused with 0xFFFF.
  EXPECT_EQ(-1, T_NAV_s32GetSeperateWaypointIndex());
  WAYPOINT w = make_waypoint(NAV_SLOT_WAYPOINT, false, 0, 0, 1, "A");
  EXPECT_EQ(0xFFFF, T_NAV_nAddWaypoint(&w, FALSE));
}

// One shared and one locked waypoint slot, and whether an update is expected to move the locked
// one away.
struct CompactionCase {
  U16 shared;
  U16 locked;
  bool moves;
};

class Compaction : public TablesFixture, public ::testing::WithParamInterface<CompactionCase> {};

TEST_P(Compaction, StartsWhenTheSidesComeWithinNine) {
  const CompactionCase c = GetParam();
  put(c.shared, NAV_SLOT_WAYPOINT, false, 1, 1, kNow, "S");
  put(c.locked, NAV_SLOT_WAYPOINT, true, 2, 2, kNow, "L");
  // The route names both slots, so it shows whether references are rewritten for the waypoint that
  // moved and left alone for the one that stayed.
  T_NAV_pRouteTable()[0] = make_route(false, 5, "R", {c.shared, c.locked});
  recount();
  T_NAV_TWR_vStatisticWaypointStore(FALSE);
  const bool lockedStayed = WAYPOINT_u8Status(T_NAV_pWaypointTable()[c.locked]) == NAV_SLOT_WAYPOINT;
  EXPECT_EQ(!c.moves, lockedStayed);
  const S32 sep = T_NAV_s32GetSeperateWaypointIndex();
  // Holds in both outcomes, because the limits are read after any move: 1000 and 2998 give 1999,
  // while 1000 and 1010 stay put and give 1005.
  EXPECT_EQ((T_NAV_s16GetMaxShareWaypointIndex() + T_NAV_s16GetMinLockWaypointIndex()) / 2, sep);
  if (c.moves) {
    EXPECT_EQ(2998, T_NAV_s16GetMinLockWaypointIndex());
    // The x of 2 was given to the locked waypoint only, so it proves that the contents travelled
    // with the slot.
    EXPECT_EQ(2, T_NAV_pWaypointTable()[2998].pt.x);
    EXPECT_EQ(2998, T_NAV_pRouteTable()[0].anWaypoint[1]) << "the route follows the moved waypoint";
    EXPECT_EQ(c.shared, T_NAV_pRouteTable()[0].anWaypoint[0]);
  } else {
    EXPECT_EQ(c.locked, T_NAV_pRouteTable()[0].anWaypoint[1]);
  }
}

// The distances are 8, 9 and 10: the first two start a compaction and the third does not, which
// pins the limit at exactly nine.
INSTANTIATE_TEST_SUITE_P(Bound, Compaction,
                         ::testing::Values(CompactionCase{1000, 1008, true}, CompactionCase{1000, 1009, true},
                                           CompactionCase{1000, 1010, false}));

TEST_F(Partition, ARouteWithCountSixtyIsNotUsed) {
  T_NAV_pRouteTable()[5] = make_route(false, 3, "R", {1});
  // Only the count differs between the two checks. With 60 the route in slot 5 is passed over and
  // slot 2 is the highest shared one; with 50 it counts again.
  ROUTE_vSetCount(T_NAV_pRouteTable()[5], 60);
  T_NAV_pRouteTable()[2] = make_route(false, 3, "R", {1});
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  EXPECT_EQ(2, T_NAV_s16GetMaxShareRouteIndex());
  ROUTE_vSetCount(T_NAV_pRouteTable()[5], 50);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  EXPECT_EQ(5, T_NAV_s16GetMaxShareRouteIndex());
}

// A locked waypoint may go no lower than two above the highest shared slot, here 500 + 2 = 502.
// That keeps one slot between the sides, so 501 is refused even when nothing else is free.
TEST_F(Partition, ALockedMoveNeverTakesTheSlotAboveTheHighestShared) {
  put(500, NAV_SLOT_WAYPOINT, false);
  fill(502, 2998, true);
  recount();
  ASSERT_EQ(500, T_NAV_s16GetMaxShareWaypointIndex());
  EXPECT_EQ(0xFFFF, T_NAV_u16MoveWaypoint(2000)) << "501 is free but never taken";
  EXPECT_EQ(NAV_SLOT_WAYPOINT, WAYPOINT_u8Status(T_NAV_pWaypointTable()[2000]));
  T_NAV_pWaypointTable()[502] = WAYPOINT{};
  EXPECT_EQ(502, T_NAV_u16MoveWaypoint(2000));
}

TEST_F(Partition, ASharedMoveStopsTwoBelowTheLowestLocked) {
  fill(2, 7, false);
  put(5, NAV_SLOT_WAYPOINT, false, 3, 4, kNow, "Mv");
  put(10, NAV_SLOT_WAYPOINT, true);
  recount();
  // The cursor value names slot 5, so moving that waypoint has to touch the cursor once, as the
  // call count below checks.
  H_DATABASE_bUpdateValueU32(FOURCC("ICWP"), 5, P_NORMAL);
  // Move the shared waypoint of slot 5 off to a slot of its own first.
  T_NAV_pWaypointTable()[8] = WAYPOINT{};
  EXPECT_EQ(8, T_NAV_u16MoveWaypoint(5)) << "slot 8 is lowest locked - 2";
  EXPECT_EQ(NAV_SLOT_FREE, WAYPOINT_u8Status(T_NAV_pWaypointTable()[5]));
  EXPECT_EQ(3, T_NAV_pWaypointTable()[5].pt.x) << "the old slot keeps its other bytes";
  EXPECT_EQ(1, g_calls.cursor.load()) << "the cursor waypoint named the old slot";
  EXPECT_TRUE(waypoint_file(8));
  // With slot 5 taken again, slot 9 is the free one next to the lowest locked slot, 10. The limit
  // is 10 - 2 = 8, where the waypoint already sits.
  put(5, NAV_SLOT_WAYPOINT, false);
  EXPECT_EQ(0xFFFF, T_NAV_u16MoveWaypoint(8)) << "9 is free but never taken";
}

TEST_F(Partition, ALockedRouteGetsLockedCopiesOfItsSharedPoints) {
  put(1, NAV_SLOT_WAYPOINT, false, 10, 10, kNow, "One");
  put(2, NAV_SLOT_WAYPOINT, false, 20, 20, kNow, "Two");
  T_NAV_pRouteTable()[49] = make_route(true, 5, "Locked", {1, 2});
  T_NAV_pRouteTable()[0] = make_route(false, 5, "Shared", {2});
  recount();
  // The update copies both shared points to the locked side and points route 49 at the copies.
  // Slot 1 is then named by no route and is wiped, while slot 2 survives because shared route 0
  // still uses it.
  T_NAV_TWR_vStatisticRouteStore(FALSE);
  const ROUTE& r = T_NAV_pRouteTable()[49];
  ASSERT_EQ(2u, ROUTE_nCount(r));
  for (int p = 0; p < 2; ++p) {
    const U16 slot = r.anWaypoint[p];
    ASSERT_LT(slot, NAV_WAYPOINT_SLOTS);
    EXPECT_TRUE(WAYPOINT_bWpNotShared(T_NAV_pWaypointTable()[slot])) << p;
    // Gives 10 and 20, the x values of the original points, so the copies must also keep the
    // route's order.
    EXPECT_EQ((p + 1) * 10, T_NAV_pWaypointTable()[slot].pt.x);
  }
  const WAYPOINT zero{};
  EXPECT_EQ(0, std::memcmp(&zero, &T_NAV_pWaypointTable()[1], sizeof(WAYPOINT))) << "no route names it any more";
  EXPECT_FALSE(waypoint_file(1));
  EXPECT_EQ(NAV_SLOT_WAYPOINT, WAYPOINT_u8Status(T_NAV_pWaypointTable()[2])) << "the shared route still names it";
  const U16* ids = nullptr;
  // The list counts lost references, not deletions: slot 2 is on it although it was kept.
  EXPECT_EQ(2u, T_NAV_TWR_u32GetDeleteCandidates(&ids));
  EXPECT_TRUE(route_file(49));
}

TEST_F(Partition, TheCandidateListHoldsEveryLostReference) {
  // 30 locked routes of 20 distinct shared points each: 600 candidates.
  U16 next = 1;
  for (U16 r = 0; r < 30; ++r) {
    ROUTE route = make_route(true, 5, "R", {});
    for (U16 p = 0; p < 20; ++p) {
      put(next, NAV_SLOT_WAYPOINT, false, next, 0, kNow, "P");
      route.anWaypoint[p] = next++;
    }
    ROUTE_vSetCount(route, 20);
    // Fills route slots 20 to 49, the top of the table, where locked routes belong.
    T_NAV_pRouteTable()[20 + r] = route;
  }
  recount();
  T_NAV_TWR_vStatisticRouteStore(FALSE);
  const U16* ids = nullptr;
  ASSERT_EQ(600u, T_NAV_TWR_u32GetDeleteCandidates(&ids));
  // next has ended at 601, so this visits the 600 shared originals in slots 1 to 600.
  for (U16 i = 1; i < next; ++i) EXPECT_EQ(NAV_SLOT_FREE, WAYPOINT_u8Status(T_NAV_pWaypointTable()[i])) << i;
  for (U16 r = 20; r < NAV_ROUTES; ++r)
    for (U16 p = 0; p < 20; ++p)
      EXPECT_TRUE(WAYPOINT_bWpNotShared(T_NAV_pWaypointTable()[T_NAV_pRouteTable()[r].anWaypoint[p]]));
}

TEST_F(Partition, APointWhoseCopyFindsNoRoomKeepsItsWaypoint) {
  put(1, NAV_SLOT_WAYPOINT, false, 7, 7, kNow, "Kept");
  fill(2, 2998, true);
  T_NAV_pRouteTable()[49] = make_route(true, 5, "Locked", {1});
  recount();
  // Locked waypoints fill 2 to 2998, so no slot is left for a locked copy. The route then keeps
  // naming shared slot 1, no reference is lost and nothing becomes a candidate.
  T_NAV_TWR_vStatisticRouteStore(FALSE);
  EXPECT_EQ(1, T_NAV_pRouteTable()[49].anWaypoint[0]);
  EXPECT_EQ(NAV_SLOT_WAYPOINT, WAYPOINT_u8Status(T_NAV_pWaypointTable()[1]));
  EXPECT_EQ(0u, T_NAV_TWR_u32GetDeleteCandidates(nullptr));
}

TEST_F(Partition, RoomForAWaypointAtSeparator100) {
  put(0, NAV_SLOT_WAYPOINT, false);
  put(200, NAV_SLOT_WAYPOINT, true);
  recount();
  // (0 + 200) / 2 = 100. No recount follows, so the fills below are judged against this separator.
  ASSERT_EQ(100, T_NAV_s32GetSeperateWaypointIndex());
  fill(0, 93, false);
  EXPECT_FALSE(T_NAV_vRoomForWptOrGroup(FALSE));
  T_NAV_pWaypointTable()[93] = WAYPOINT{};
  EXPECT_TRUE(T_NAV_vRoomForWptOrGroup(FALSE));
  put(93, NAV_SLOT_WAYPOINT, false);
  T_NAV_pWaypointTable()[94] = WAYPOINT{};
  EXPECT_FALSE(T_NAV_vRoomForWptOrGroup(FALSE)) << "94 is a man-overboard slot";
  EXPECT_TRUE(T_NAV_vRoomForWptOrGroup(TRUE));
  // Slots 101 to 106 stay empty, yet the locked side now reports no room: its check does not count
  // the slots just above the separator.
  fill(107, 2998, true);
  EXPECT_FALSE(T_NAV_vRoomForWptOrGroup(TRUE));
}

TEST_F(Partition, MoreRoomChecksAskTheSeparator) {
  put(0, NAV_SLOT_WAYPOINT, false);
  put(200, NAV_SLOT_WAYPOINT, true);
  recount();
  EXPECT_TRUE(T_NAV_bThereIsMoreRoomForWP(FALSE));
  EXPECT_TRUE(T_NAV_bThereIsMoreRoomForGroup(TRUE));
  // Takes every slot below separator 100, which uses up the shared side only; the locked side
  // still has room above it.
  fill(0, 99, false);
  EXPECT_FALSE(T_NAV_bThereIsMoreRoomForWP(FALSE));
  EXPECT_TRUE(T_NAV_bThereIsMoreRoomForWP(TRUE));
}

TEST_F(Partition, AFailedMoveLeavesNoSeparatorUntilTheNextUpdate) {
  fill(0, 1000, false);
  fill(1001, 2999, true);
  recount();
  // Slots 1000 and 1001 touch, so compaction starts, but with the table full its first move finds
  // no slot and the separator becomes -1.
  T_NAV_TWR_vStatisticWaypointStore(FALSE);
  EXPECT_EQ(-1, T_NAV_s32GetSeperateWaypointIndex());
  for (U16 i = 0; i <= 1000; ++i) EXPECT_FALSE(WAYPOINT_bWpNotShared(T_NAV_pWaypointTable()[i]));
  // Room made meanwhile does not help until an update runs.
  for (U16 i = 500; i < 700; ++i) T_NAV_pWaypointTable()[i] = WAYPOINT{};
  WAYPOINT w = make_waypoint(NAV_SLOT_WAYPOINT, false, 0, 0, 1, "A");
  EXPECT_EQ(0xFFFF, T_NAV_nAddWaypoint(&w, FALSE));
  // The freed slots lie inside the shared range, so 1000 and 1001 are still neighbours when this
  // update brings the separator back.
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  EXPECT_NE(-1, T_NAV_s32GetSeperateWaypointIndex());
}

TEST_F(Partition, RoutesFollowWaypointsMovedBeforeTheCompactionEndedAtOnce) {
  fill(0, 1000, false);
  fill(1001, 2999, true);
  T_NAV_pWaypointTable()[2000] = WAYPOINT{};
  put(1001, NAV_SLOT_WAYPOINT, true, 77, 77, kNow, "Moved");
  T_NAV_pRouteTable()[49] = make_route(true, 5, "R", {1001, 1500});
  recount();
  // The waypoint in 1001 takes the only free slot, 2000. The sides are still too close, and the
  // next move fails because the vacated 1001 lies directly above shared slot 1000. The routes must
  // be rewritten even so, or route 49 would name an emptied slot.
  T_NAV_TWR_vStatisticWaypointStore(FALSE);
  EXPECT_EQ(-1, T_NAV_s32GetSeperateWaypointIndex()) << "the second move failed";
  EXPECT_EQ(77, T_NAV_pWaypointTable()[2000].pt.x);
  EXPECT_EQ(2000, T_NAV_pRouteTable()[49].anWaypoint[0]);
  EXPECT_EQ(1500, T_NAV_pRouteTable()[49].anWaypoint[1]);
  EXPECT_TRUE(route_file(49)) << "the rewritten route is saved";
}

TEST_F(Partition, MovesOfRoutes) {
  T_NAV_pRouteTable()[10] = make_route(true, 5, "L", {});
  T_NAV_pRouteTable()[3] = make_route(false, 5, "S", {});
  recount();
  // A locked route goes to the top of the table and a shared one to the bottom, so 10 lands in 49
  // and 3 in 0. Index 50 lies past slot 49 and is refused with 0xFFFF.
  EXPECT_EQ(49, T_NAV_u16MoveRoute(10));
  EXPECT_TRUE(ROUTE_bIsFree(T_NAV_pRouteTable()[10]));
  EXPECT_TRUE(route_file(49));
  EXPECT_EQ(0, T_NAV_u16MoveRoute(3));
  EXPECT_EQ(0xFFFF, T_NAV_u16MoveRoute(50));
}

TEST_F(Partition, RouteCompactionMovesTheLockedSideUp) {
  T_NAV_pRouteTable()[20] = make_route(false, 5, "S", {});
  T_NAV_pRouteTable()[22] = make_route(true, 5, "L", {});
  recount();
  T_NAV_TWR_vStatisticRouteStore(FALSE);
  EXPECT_TRUE(ROUTE_bIsFree(T_NAV_pRouteTable()[22]));
  EXPECT_FALSE(ROUTE_bIsFree(T_NAV_pRouteTable()[49]));
  EXPECT_EQ(49, T_NAV_s16GetMinLockRouteIndex());
  // After the move the limits are 20 and 49, and (20 + 49) / 2 = 34 in whole numbers.
  EXPECT_EQ(34, T_NAV_s16GetSeperateRouteIndex());
}

}  // namespace
