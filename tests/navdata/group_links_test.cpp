// Links in groups and routes: single and bulk, removal and replacement, the
// side rule and the root's two chains.
#include <gtest/gtest.h>

#include "group_tree_env.h"

namespace {

using group_tree::g_notes;
using group_tree::GroupFixture;

class GroupLinks : public GroupFixture {};

TEST_F(GroupLinks, TheSameWaypointTwiceIntoAGroupIsRefusedTheSecondTime) {
  const U16 root = start();
  const U16 g = group("G", root);
  const U16 w = waypoint("W");
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, w));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(g, w));
  EXPECT_EQ(items(g), std::vector<U16>{w});
  // Nothing that does not exist, never the root, never a group into itself.
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(g, 0xFFFF));
  // 77 has the form of a waypoint id, but its slot is empty.
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(g, 77));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(g, root));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(g, g));
  // The target is checked as well: top bits 01 belong to no kind of item, so there is nothing to
  // add to.
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(0x4001, w));
}

TEST_F(GroupLinks, ARouteNeverHoldsAPointTwiceInARowButABAIsAllowed) {
  start();
  const U16 a = waypoint("A");
  const U16 b = waypoint("B", false, 5);
  const U16 r = route("R", false, {});
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(r, a));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(r, a));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(r, b));
  // The rule concerns neighbours. A is already in the route, but B now stands between the two, so
  // it may come again.
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(r, a));
  const ROUTE& route = T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(r)];
  ASSERT_EQ(ROUTE_nCount(route), 3u);
  EXPECT_EQ(route.anWaypoint[0], a);
  EXPECT_EQ(route.anWaypoint[1], b);
  EXPECT_EQ(route.anWaypoint[2], a);
  EXPECT_TRUE(route_file(NAV_ITEM_u16RouteIndex(r)));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRouteAddLink(r, 3000));
}

TEST_F(GroupLinks, ARouteTakesFiftyPointsAndNoMore) {
  start();
  const U16 a = waypoint("A");
  const U16 b = waypoint("B", false, 5);
  const U16 r = route("R", false, {});
  // The points alternate because a repeated neighbour would be refused. The loop ends with i = 48,
  // which adds A, so the 50th can be B and the 51st A. That last refusal is then due to the count
  // and not to a repeat.
  for (int i = 0; i < 49; ++i) ASSERT_TRUE(T_NAV_GROUP_DATA_bRouteAddLink(r, (i % 2) != 0 ? b : a));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bRouteAddLink(r, b));  // the 50th
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRouteAddLink(r, a));  // the 51st
  EXPECT_EQ(ROUTE_nCount(T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(r)]), 50u);
}

TEST_F(GroupLinks, ALockedWaypointAddedToASharedRouteAddsASharedCopy) {
  start();
  const U16 locked = waypoint("L", true);
  // Taken by value, so that the slot can be compared with its earlier content after the call.
  const WAYPOINT before = T_NAV_pWaypointTable()[locked];
  const U16 r = route("R", false, {});
  ASSERT_TRUE(T_NAV_GROUP_DATA_bRouteAddLink(r, locked));
  const ROUTE& route = T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(r)];
  ASSERT_EQ(ROUTE_nCount(route), 1u);
  const U16 copy = route.anWaypoint[0];
  ASSERT_NE(copy, locked);
  const WAYPOINT& c = T_NAV_pWaypointTable()[copy];
  EXPECT_FALSE(WAYPOINT_bWpNotShared(c));
  EXPECT_EQ(WAYPOINT_u8Status(c), NAV_SLOT_WAYPOINT);
  // The two differ in their side, so this comparison of content does not count the locked mark as
  // a difference.
  EXPECT_TRUE(T_NAV_bWaypointCompare(&c, &before));
  EXPECT_EQ(std::memcmp(&T_NAV_pWaypointTable()[locked], &before, sizeof(WAYPOINT)), 0);
}

TEST_F(GroupLinks, WithoutAManagerAnItemOfTheOtherSideIsNotLinked) {
  const U16 root = start();
  const U16 g = group("G", root);
  const U16 locked = waypoint("L", true);
  // A route makes its own copy for the other side, but a group leaves that to the manager's hook.
  // With no hook installed the link is refused and the group stays empty.
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(g, locked));  // nothing copied, nothing linked
  EXPECT_TRUE(items(g).empty());
  // The root keeps both sides, each in its own chain.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, locked));
  EXPECT_EQ(slot(0xCFFF).body.u16Item[0], locked);
}

TEST_F(GroupLinks, TheThirteenthItemTakesASecondBodyOnTheGroupsSideAndEmptyingItFreesIt) {
  const U16 root = start();
  const U16 g = group("G", root, true);
  std::vector<U16> w;
  for (int i = 0; i < 13; ++i) {
    char name[8];
    std::snprintf(name, sizeof(name), "L%d", i);
    w.push_back(waypoint(name, true, i * 10));
  }
  // Twelve links fill the first body exactly. The waypoints are locked like the group, so the side
  // rule does not get in the way.
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, w[i]));
  EXPECT_EQ(bodies(g).size(), 1u);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, w[12]));
  const std::vector<U16> two = bodies(g);
  ASSERT_EQ(two.size(), 2u);
  // The new body takes the side of its group, not the shared side by default.
  EXPECT_TRUE(NAV_SLOT_bNotShared(slot(two[1]).body.u8StatusBits));
  EXPECT_EQ(slot(two[1]).body.u16NextIndex, 0xFFFF);
  // The thirteenth waypoint is alone in the second body, so removing it empties that body. The
  // body is unchained and its slot and file are released.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(g, w[12]));
  EXPECT_EQ(bodies(g).size(), 1u);
  EXPECT_EQ(kind(NAV_ITEM_u16GroupIndex(two[1])), NAV_SLOT_FREE);
  EXPECT_FALSE(waypoint_file(NAV_ITEM_u16GroupIndex(two[1])));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRemoveLink(g, w[12]));
}

TEST_F(GroupLinks, TheRootsLastSharedBodyAndItsLockedBodyAreNeverFreed) {
  const U16 root = start();
  const U16 locked = waypoint("L", true);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, locked));
  std::vector<U16> w;
  for (int i = 0; i < 13; ++i) {
    char name[8];
    std::snprintf(name, sizeof(name), "S%d", i);
    w.push_back(waypoint(name, false, i * 10));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, w.back()));
  }
  std::vector<U16> b = bodies(root);
  ASSERT_EQ(b.size(), 3u);  // two shared, then 0xCFFF
  EXPECT_EQ(b[2], 0xCFFF);
  EXPECT_EQ(slot(b[1]).body.u16NextIndex, 0xCFFF);
  // This empties the second shared body. In another group it would be freed, but here it is the
  // last one before 0xCFFF and stays as the link to the locked chain.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root, w[12]));
  EXPECT_EQ(bodies(root).size(), 3u);  // the last shared body stays
  EXPECT_EQ(kind(NAV_ITEM_u16GroupIndex(b[1])), NAV_SLOT_GROUP_BODY);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root, locked));
  // The locked body named 0xCFFF lives in slot 2999 and stays even when it holds nothing.
  EXPECT_EQ(kind(2999), NAV_SLOT_GROUP_BODY);
  EXPECT_EQ(bodies(root).back(), 0xCFFF);
}

TEST_F(GroupLinks, Bulk24SharedWaypointsIntoAFreshRootKeepTheLockedChainReachable) {
  const U16 root = start();
  const U16 locked = waypoint("L", true);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, locked));
  std::vector<U16> list;
  for (int i = 0; i < 24; ++i) {
    char name[8];
    std::snprintf(name, sizeof(name), "S%d", i);
    list.push_back(waypoint(name, false, i * 10));
  }
  // The bulk call may overwrite entries of the list it is given, so the ids to look for are kept
  // in a copy.
  const std::vector<U16> wanted = list;
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinks(root, list.data(), static_cast<U32>(list.size())));
  const std::vector<U16> b = bodies(root);
  ASSERT_GE(b.size(), 3u);
  EXPECT_EQ(b.back(), 0xCFFF);
  // New shared bodies have to go in before the locked one. If the last of them ended the chain
  // with 0xFFFF, every locked item of the root would be out of reach.
  EXPECT_EQ(slot(b[b.size() - 2]).body.u16NextIndex, 0xCFFF);
  for (U16 w : wanted) EXPECT_TRUE(holds(root, w));
  EXPECT_TRUE(holds(root, locked));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(locked));
}

TEST_F(GroupLinks, ABulkListAllPresentReturnsTrueAndChangesNothing) {
  const U16 root = start();
  const U16 g = group("G", root);
  std::vector<U16> list;
  for (int i = 0; i < 14; ++i) {
    char name[8];
    std::snprintf(name, sizeof(name), "S%d", i);
    list.push_back(waypoint(name, false, i * 10));
  }
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinks(g, list.data(), static_cast<U32>(list.size())));
  std::vector<U16> again;
  // The ids are read back from the group, because the first call may have changed the list.
  // Fourteen links also span two bodies, so finding them takes more than the first.
  for (U16 id : items(g)) again.push_back(id);
  ASSERT_EQ(again.size(), 14u);
  const std::vector<U8> before = snapshot();
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLinks(g, again.data(), static_cast<U32>(again.size())));
  EXPECT_EQ(snapshot(), before);
  // Entries that are already in the group are marked 0xFFFF in the caller's list, so the list
  // cannot be used again afterwards.
  for (U16 id : again) EXPECT_EQ(id, 0xFFFF);
  // An empty list is a failure, unlike a list with nothing new in it.
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLinks(g, again.data(), 0));
}

TEST_F(GroupLinks, ALinkedGroupGetsItsParentWhichUnlinkingKeeps) {
  const U16 root = start();
  const U16 a = group("A", root);
  EXPECT_EQ(slot(a).header.u16ParentIndex, root);
  const U16 b = group("B", a);
  EXPECT_EQ(slot(b).header.u16ParentIndex, a);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(a, b));
  EXPECT_FALSE(holds(a, b));
  // The parent field is not cleared by unlinking, so it does not prove membership. That has to be
  // read from the parent's bodies.
  EXPECT_EQ(slot(b).header.u16ParentIndex, a);
}

TEST_F(GroupLinks, RemovingARoutePointShiftsTheRestDown) {
  start();
  const U16 a = waypoint("A");
  const U16 b = waypoint("B", false, 5);
  const U16 c = waypoint("C", false, 9);
  const U16 r = route("R", false, {a, b, c, b});
  // B stands at places 1 and 3 and one call removes the first of them: {a, b, c, b} becomes {a, c,
  // b}.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(r, b));
  const ROUTE& route = T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(r)];
  ASSERT_EQ(ROUTE_nCount(route), 3u);
  EXPECT_EQ(route.anWaypoint[0], a);
  EXPECT_EQ(route.anWaypoint[1], c);
  EXPECT_EQ(route.anWaypoint[2], b);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRouteRemoveLink(r, 2000));
}

TEST_F(GroupLinks, ReplacingFindsTheLinkInTheRootsLockedChainToo) {
  const U16 root = start();
  const U16 locked = waypoint("L", true);
  const U16 other = waypoint("M", true, 5);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, locked));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bReplaceLink(root, locked, other));
  EXPECT_TRUE(holds(root, other));
  EXPECT_FALSE(holds(root, locked));
  // The old link is gone after the first replacement, so there is nothing left to replace.
  EXPECT_FALSE(T_NAV_GROUP_DATA_bReplaceLink(root, locked, other));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRemoveLinks(root, nullptr, 0));
}

TEST_F(GroupLinks, AnImportedRoutePointOutOfRangeShowsANote) {
  start();
  const U16 a = waypoint("A");
  const U16 r = route("R", false, {});
  U32 index = 0;
  U16 last = 0xFFFF;
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRouteAddLinkOnline(r, 3000, 0, &index, &last));
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0], "CANNOT ADD this data!");
  ROUTE& route = T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(r)];
  // The import sets the announced number of points first and then fills the places one by one,
  // with index as the next place and last as the point just stored.
  ROUTE_vSetCount(route, 2);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bRouteAddLinkOnline(r, a, 2, &index, &last));
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(last, a);
  // The same point again is refused as a repeat of last, and the announced count falls from 2 to 1
  // so that it matches what was stored.
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRouteAddLinkOnline(r, a, 2, &index, &last));
  EXPECT_EQ(ROUTE_nCount(T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(r)]), 1u);
}

}  // namespace

namespace {

using group_tree::GroupFixture;

class GroupHooks : public GroupFixture {};

// The hook below is a lambda without captures, so what it records has to live outside the test.
// The test clears it before use.
std::vector<U16> g_gone;

// A manager that copies a waypoint across: the copy on the target's side.
U16 copy_across(BOOLEAN bDestNotShared, U16, U16 id) {
  // Items other than waypoints pass through unchanged, and so does a waypoint already on the
  // target's side. The returned id is the one that gets linked.
  if (!NAV_ITEM_bIsWaypoint(id)) return id;
  WAYPOINT w = T_NAV_pWaypointTable()[id];
  if (WAYPOINT_bWpNotShared(w) == bDestNotShared) return id;
  // The side is changed in a local copy that is then added as a new waypoint, so the original slot
  // is not touched.
  WAYPOINT_vSetWpNotShared(w, bDestNotShared);
  return T_NAV_nAddWaypoint(&w, TRUE);
}

TEST_F(GroupHooks, TheManagersCopyAcrossSidesIsWhatIsLinked) {
  const U16 root = start();
  const U16 g = group("G", root);
  const U16 locked = waypoint("L", true);
  hooks_.table.copyContentForAddLink = copy_across;
  hooks_.install();
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, locked));
  const std::vector<U16> held = items(g);
  ASSERT_EQ(held.size(), 1u);
  // The group must hold the id the hook returned and not the one passed in, while the locked
  // original keeps its side.
  EXPECT_NE(held[0], locked);
  EXPECT_FALSE(WAYPOINT_bWpNotShared(T_NAV_pWaypointTable()[held[0]]));
  EXPECT_TRUE(NAV_SLOT_bNotShared(T_NAV_pWaypointTable()[locked].u8StatusBits));
}

TEST_F(GroupHooks, ClearingAWaypointSlotTellsTheRouteBeingNavigated) {
  start();
  g_gone.clear();
  hooks_.table.updateCurrentRouteArray = [](U16 n) { g_gone.push_back(n); };
  hooks_.install();
  const U16 w = waypoint("W");
  ASSERT_TRUE(waypoint_file(w));
  T_NAV_vDeleteGpWpSlot(w);
  EXPECT_EQ(g_gone, std::vector<U16>{w});
  EXPECT_EQ(kind(w), NAV_SLOT_FREE);
  EXPECT_FALSE(waypoint_file(w));
  // 0xC001 is group slot 1. Its slot is freed like the other, but the hook stays silent because a
  // group is never a point of a route.
  T_NAV_vDeleteGpWpSlot(0xC001);  // a group slot: no waypoint is gone
  EXPECT_EQ(g_gone.size(), 1u);
  EXPECT_EQ(kind(1), NAV_SLOT_FREE);
}

}  // namespace
