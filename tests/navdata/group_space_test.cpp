// Data spaces: the selection space and the import buffer, their collection,
// links, integrity, the linking of independent data and the merge.
#include <gtest/gtest.h>

#include <memory>

#include "group_tree_env.h"

namespace {

using group_tree::GroupFixture;
using group_tree::kNow;

// Runs the group operations against tables held in memory beside the unit's own: a space is a
// NAV_DATA_SPACE with its own waypoint, route and track arrays, and a null space means the unit's
// tables. Tests write slots straight into a space or build them through the EX calls, then
// collect, check or merge, and read both sides back. Ids are plain slot numbers for waypoints,
// 0xC000 plus the slot for groups and 0x8800 plus the index for routes. They hold only within one
// set of tables, so a merge has to translate them. Tests that involve the unit call start() first
// to give it a root.
class GroupSpace : public GroupFixture {
 protected:
  // Initialises the buffer before asking for it. A null result is reported with EXPECT, since
  // ASSERT cannot be used in a function that returns a value, so the test still goes on with the
  // pointer.
  NAV_DATA_SPACE* space() {
    T_NAV_vInitializeNavDataBuffer();
    NAV_DATA_SPACE* s = T_NAV_nGetSelectNavDataSpace();
    EXPECT_NE(s, nullptr);
    return s;
  }
  static WAYPOINT& at(NAV_DATA_SPACE* s, U16 i) { return s->pWaypoint[i]; }
  // Group headers and bodies live in the same array as the waypoints, so a group slot is the
  // waypoint record at that index seen through another type. Slot i therefore holds either a
  // waypoint or a group part, never both.
  static GROUP_SLOT& gslot(NAV_DATA_SPACE* s, U16 i) { return reinterpret_cast<GROUP_SLOT*>(s->pWaypoint)[i]; }
  // A root named "Home" at `slot` with one shared body at slot + 1 whose
  // next is 0xCFFF and the locked body in slot 2999.
  static U16 space_root(NAV_DATA_SPACE* s, U16 rootSlot) {
    // The fixture header comes with no body (0xFFFF), so the first body has to be named here. With
    // rootSlot 7 the header lies in slot 7 and points to 0xC008.
    GROUP_HEADER h = header("Home");
    h.u16FirstBodyIndex = NAV_ITEM_uidGroup(static_cast<U16>(rootSlot + 1));
    gslot(s, rootSlot).header = h;
    GROUP_BODY b{};
    b.u8StatusBits = 0x11;
    b.u16NextIndex = 0xCFFF;
    // 0xFFFF marks an empty place. The zeros left by the initialisation would read as links to
    // waypoint 0.
    for (U16& i : b.u16Item) i = 0xFFFF;
    gslot(s, rootSlot + 1).body = b;
    // The locked body differs from the shared one by the top bit of its status byte (0x11 becomes
    // 0x91), and it ends the chain.
    b.u8StatusBits = 0x91;
    b.u16NextIndex = 0xFFFF;
    gslot(s, 2999).body = b;
    return NAV_ITEM_uidGroup(rootSlot);
  }
  // Writes the record directly, so the test picks the slot and no group links to it. Without a
  // later link the waypoint counts as loose.
  static void wp(NAV_DATA_SPACE* s, U16 i, const char* name, bool notShared = false) {
    at(s, i) = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, notShared, i * 100, 7, kNow, name);
  }
};

TEST_F(GroupSpace, ASpacesRootIsFoundOnlyByTheHomeNameOfTheCurrentLanguage) {
  NAV_DATA_SPACE* s = space();
  EXPECT_EQ(T_NAV_vGetRootGroupIDEx(s), 0xFFFF);
  GROUP_HEADER other = header("Haus");
  // Slot 3 lies below the real root in slot 7, so a search that accepted any header would stop
  // here first.
  gslot(s, 3).header = other;
  EXPECT_EQ(T_NAV_vGetRootGroupIDEx(s), 0xFFFF);
  space_root(s, 7);
  EXPECT_EQ(T_NAV_vGetRootGroupIDEx(s), 0xC007);
  EXPECT_EQ(T_NAV_pGetRootGroupSlotEX(s), &gslot(s, 7).header);
  EXPECT_EQ(T_NAV_pGetRootGroupSlotEX(nullptr), nullptr);
  language_env::set_language(LANGUAGE_JAPANESE);  // "Home" in wide text
  EXPECT_EQ(T_NAV_vGetRootGroupIDEx(s), 0xFFFF);
  // German does not turn the searched name into "Haus": the header in slot 3 is still passed over
  // and slot 7 is found.
  language_env::set_language(LANGUAGE_GERMAN);
  EXPECT_EQ(T_NAV_vGetRootGroupIDEx(s), 0xC007);
}

// The id handed to the collection is the unit's root, 0xC000, which in the space would name slot
// 0, and that holds a waypoint. The space's root is in slot 7, so the expected result comes about
// only if the collection looks the root up in the space itself.
TEST_F(GroupSpace, TheSpaceCollectionMarksFromTheSpacesOwnRoot) {
  const U16 unitRoot = start();
  ASSERT_EQ(unitRoot, 0xC000);
  NAV_DATA_SPACE* s = space();
  wp(s, 0, "AtZero");   // where the unit's root sits
  const U16 root = space_root(s, 7);
  wp(s, 3, "Linked");
  wp(s, 4, "Loose");
  wp(s, 5, "Locked", true);
  // The route's only point is waypoint 0, which no group links. It must survive through the route
  // alone.
  s->pRoute[2] = nav_tables::make_route(false, kNow, "R", {0});
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(s, root, 3));
  // 0x8802 is the id of route 2, the one filled above.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(s, root, 0x8802));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(s, root, 5));
  EXPECT_EQ(gslot(s, 2999).body.u16Item[0], 5);  // a locked link goes to the locked chain
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(s, unitRoot);
  EXPECT_EQ(WAYPOINT_u8Status(at(s, 3)), NAV_SLOT_WAYPOINT);
  EXPECT_EQ(WAYPOINT_u8Status(at(s, 0)), NAV_SLOT_WAYPOINT);  // a point of the linked route
  EXPECT_EQ(WAYPOINT_u8Status(at(s, 5)), NAV_SLOT_WAYPOINT);
  // Slot 4 is the one waypoint reached neither by a group nor by a route, so it is the one that is
  // freed.
  EXPECT_EQ(WAYPOINT_u8Status(at(s, 4)), NAV_SLOT_FREE);
  EXPECT_EQ(WAYPOINT_u8Status(at(s, 7)), NAV_SLOT_GROUP_HEADER);
  EXPECT_EQ(WAYPOINT_u8Status(at(s, 2999)), NAV_SLOT_GROUP_BODY);
  EXPECT_FALSE(ROUTE_bIsFree(s->pRoute[2]));
  // Nothing of the unit's tables is touched.
  EXPECT_EQ(kind(0), NAV_SLOT_GROUP_HEADER);
}

// With no root nothing can be marked, and sweeping anyway would free the whole space. The
// collection has to leave such a space as it is, even for an unlinked waypoint.
TEST_F(GroupSpace, ASpaceWithoutARootIsNotCollected) {
  start();
  NAV_DATA_SPACE* s = space();
  wp(s, 3, "Kept");
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(s, T_NAV_GROUP_DATA_nGetRootGroup());
  EXPECT_EQ(WAYPOINT_u8Status(at(s, 3)), NAV_SLOT_WAYPOINT);
}

// The chain runs from the header in slot 9 to body 10, then 11, then back to 10. A walk that only
// waits for 0xFFFF would never finish, so each operation below has to notice a body it has already
// met.
TEST_F(GroupSpace, SpaceWalksEndOnAChainLoopingOverTwoBodies) {
  const U16 unitRoot = start();
  NAV_DATA_SPACE* s = space();
  const U16 root = space_root(s, 7);
  wp(s, 20, "A");
  wp(s, 21, "B");
  wp(s, 22, "Loose");
  GROUP_HEADER g = header("G");
  g.u16FirstBodyIndex = 0xC00A;
  gslot(s, 9).header = g;
  GROUP_BODY b{};
  b.u8StatusBits = 0x11;
  for (U16& i : b.u16Item) i = 0xFFFF;
  b.u16Item[0] = 20;
  b.u16NextIndex = 0xC00B;
  gslot(s, 10).body = b;
  // The same body record is reused: only the first item and the next id change, the other items
  // stay 0xFFFF.
  b.u16Item[0] = 21;
  b.u16NextIndex = 0xC00A;  // back to the first body
  gslot(s, 11).body = b;
  // Slot 8 is the shared body of the root in slot 7. Writing the item directly links G without the
  // checks of the link operation.
  gslot(s, 8).body.u16Item[0] = 0xC009;
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(s, unitRoot);
  EXPECT_EQ(WAYPOINT_u8Status(at(s, 20)), NAV_SLOT_WAYPOINT);
  EXPECT_EQ(WAYPOINT_u8Status(at(s, 21)), NAV_SLOT_WAYPOINT);
  EXPECT_EQ(WAYPOINT_u8Status(at(s, 22)), NAV_SLOT_FREE);
  // Collecting tolerates the loop, but the integrity check has to report it.
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(s, root));

  // The collection above freed slot 22, so the loose waypoint is written again. A and B are
  // reachable through G, which leaves this one as the independent item to bring over.
  wp(s, 22, "Loose");
  T_NAV_GROUP_DATA_vScanGroupForAddLinkIndependentNavData(unitRoot, s);
  U16 local = 0xFFFF;
  // The copy gets a slot of the unit's choosing, so it is searched for by name and not by its old
  // number 22.
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i)
    if (kind(i) == NAV_SLOT_WAYPOINT && std::strncmp(T_NAV_pWaypointTable()[i].sName, "Loose", 5) == 0) local = i;
  ASSERT_NE(local, 0xFFFF);
  EXPECT_TRUE(holds(unitRoot, local));

  // The group's content goes into the target, each body once.
  const U16 target = group("Target", unitRoot);
  EXPECT_TRUE(T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(s, &gslot(s, 9).header, target));
  const std::vector<U16> merged = items(target);
  ASSERT_EQ(merged.size(), 2u);
  // Comparing two characters includes the terminating zero, so this matches exactly "A" and not a
  // longer name. The order also shows that body 10 was read before body 11.
  EXPECT_EQ(std::strncmp(T_NAV_pWaypointTable()[merged[0]].sName, "A", 2), 0);
  EXPECT_EQ(std::strncmp(T_NAV_pWaypointTable()[merged[1]].sName, "B", 2), 0);
}

// Trip holds Inner, A, a route over A and B, and a track id of another unit, while B is filed in
// Inner. The route thus names a waypoint that is not a direct item of the merged group.
TEST_F(GroupSpace, MergingAGroupBringsItsWaypointsRoutesAndSubGroupsOnce) {
  const U16 unitRoot = start();
  NAV_DATA_SPACE* s = space();
  const U16 root = space_root(s, 7);
  GROUP_HEADER trip = header("Trip");
  const U16 g = T_NAV_GROUP_DATA_nNewGroupEX(s, &trip);
  ASSERT_NE(g, 0xFFFF);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(s, root, g));
  GROUP_HEADER inner = header("Inner");
  const U16 sub = T_NAV_GROUP_DATA_nNewGroupEX(s, &inner);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(s, g, sub));
  WAYPOINT wa = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 1, 1, kNow, "A");
  const U16 a = T_NAV_u16WaypointAddEX(s, &wa, TRUE);
  WAYPOINT wb = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 2, 2, kNow, "B");
  const U16 b = T_NAV_u16WaypointAddEX(s, &wb, TRUE);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(s, g, a));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(s, sub, b));
  ROUTE r = nav_tables::make_route(false, kNow, "Way", {a, b});
  const U16 ri = T_NAV_u16RouteAddEX(s, &r);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(s, g, NAV_ITEM_uidRoute(ri)));
  // Bits from 64 upwards carry the unit, and the low bits the track index. If this unit is 64 the
  // id takes 128, otherwise 64, which gives 0x8043, so it always belongs to another unit.
  const U16 otherTrack = static_cast<U16>(0x8000 | (T_NAV_GROUP_DATA_u16Getu7UnitID() == 64 ? 128 : 64) | 3);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(s, g, otherTrack));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(s, root));

  // The space's root merged into the unit's: "Trip" comes over as a group.
  GROUP_HEADER spaceRoot = gslot(s, NAV_ITEM_u16GroupIndex(root)).header;
  // The headers are passed as copies taken out of the space, and the bodies are then followed
  // through s.
  ASSERT_TRUE(T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(s, &spaceRoot, unitRoot));
  GROUP_HEADER src = gslot(s, NAV_ITEM_u16GroupIndex(g)).header;
  // The local id of Trip is not returned by the merge, so the group is found again by its header
  // below the unit's root.
  const U16 local = T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &src, unitRoot);
  ASSERT_NE(local, 0xFFFF);
  EXPECT_EQ(slot(local).header.u16ParentIndex, unitRoot);
  const std::vector<U16> held = items(local);
  EXPECT_EQ(held.size(), 4u);  // Inner, A, the route, the other unit's track
  // The foreign track's id must arrive unchanged, since it names no record in either set of tables
  // that could be copied.
  EXPECT_TRUE(holds(local, otherTrack));
  U16 localRoute = 0xFFFF;
  for (U16 id : held)
    if (NAV_ITEM_bIsRoute(id)) localRoute = id;
  ASSERT_NE(localRoute, 0xFFFF);
  const ROUTE& lr = T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(localRoute)];
  ASSERT_EQ(ROUTE_nCount(lr), 2u);
  // The points are looked up in the unit's table: they must have been rewritten from the space's
  // slot numbers to the local ones.
  EXPECT_EQ(std::strncmp(T_NAV_pWaypointTable()[lr.anWaypoint[0]].sName, "A", 2), 0);
  EXPECT_EQ(std::strncmp(T_NAV_pWaypointTable()[lr.anWaypoint[1]].sName, "B", 2), 0);

  // The snapshot covers the waypoint, route and track header tables byte by byte, so the second
  // merge may neither add a duplicate nor alter a record.
  const std::vector<U8> once = snapshot();
  ASSERT_TRUE(T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(s, &spaceRoot, unitRoot));
  EXPECT_TRUE(snapshot() == once) << "a second merge added something";
  collect();
  EXPECT_TRUE(holds(local, localRoute));
}

// P and Q sit in slots 40 and 41 of the space and are linked nowhere, nor is the route. After the
// copy the route has to name wherever they landed in the unit, not 40 and 41.
TEST_F(GroupSpace, IndependentRoutesComeOverWithPointsNamingTheUnitsWaypoints) {
  const U16 unitRoot = start();
  NAV_DATA_SPACE* s = space();
  space_root(s, 7);
  wp(s, 40, "P");
  wp(s, 41, "Q");
  s->pRoute[6] = nav_tables::make_route(false, 0, "Loose", {40, 41});  // no date
  T_NAV_GROUP_DATA_vScanGroupForAddLinkIndependentNavData(unitRoot, s);
  U16 r = 0xFFFF;
  // The unit began without routes, so the one slot in use is the copy.
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (!ROUTE_bIsFree(T_NAV_pRouteTable()[i])) r = i;
  ASSERT_NE(r, 0xFFFF);
  EXPECT_TRUE(holds(unitRoot, NAV_ITEM_uidRoute(r)));
  const ROUTE& route = T_NAV_pRouteTable()[r];
  ASSERT_EQ(ROUTE_nCount(route), 2u);
  EXPECT_EQ(std::strncmp(T_NAV_pWaypointTable()[route.anWaypoint[0]].sName, "P", 2), 0);
  EXPECT_EQ(std::strncmp(T_NAV_pWaypointTable()[route.anWaypoint[1]].sName, "Q", 2), 0);
  collect();
  EXPECT_EQ(ROUTE_nCount(T_NAV_pRouteTable()[r]), 2u);
  EXPECT_EQ(kind(route.anWaypoint[0]), NAV_SLOT_WAYPOINT);
}

// All fifty headers are in use and only track 3 is linked. Adding one more finds no room, which
// sets off the collection: track 3 stays, track 4 goes, and the new track is written at the
// requested index 5.
TEST_F(GroupSpace, AFiftyFirstTrackRunsTheCollectionAndIsStillWritten) {
  const U16 unitRoot = start();
  NAV_DATA_SPACE* s = space();
  const U16 root = space_root(s, 7);
  for (U16 i = 0; i < NAV_TRACKS; ++i) {
    s->pTrackHeader[i].u16Count = 3;
    s->pTrackHeader[i].u32DateTime = kNow;
  }
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(s, root, NAV_ITEM_uidTrack(3, unit)));
  auto track = std::make_unique<TRACK>();
  track->header.u16Count = 9;
  char name[] = "New";
  EXPECT_EQ(T_NAV_nAddTrackEX(s, track.get(), kNow + 5, name, FALSE, 5), 5);
  EXPECT_EQ(s->pTrackHeader[5].u16Count, 9);
  EXPECT_EQ(s->pTrackHeader[5].u32DateTime, kNow + 5);
  EXPECT_STREQ(s->pTrackHeader[5].sName, "New");
  EXPECT_EQ(s->pTrackHeader[3].u16Count, 3);  // linked: kept
  EXPECT_EQ(s->pTrackHeader[4].u16Count, 0);  // unlinked: collected
  // Valid indexes run from 0 to 49, so 50 is refused and 49 is the last one taken.
  EXPECT_EQ(T_NAV_nAddTrackEX(s, track.get(), kNow, nullptr, FALSE, 50), 0xFFFF);
  EXPECT_EQ(T_NAV_nAddTrackEX(s, track.get(), kNow, nullptr, FALSE, 49), 49);
  // Without a name the track is called after its index plus one, so index 49 becomes "50".
  EXPECT_STREQ(s->pTrackHeader[49].sName, "50");
  (void)unitRoot;
}

// The root, its body and the locked body fill slots of the waypoint array, so the test for
// waypoints has to look at the kind of a slot and not just at whether it is free.
TEST_F(GroupSpace, ASpaceHoldingOnlyGroupSlotsHasNoWaypoints) {
  NAV_DATA_SPACE* s = space();
  space_root(s, 7);
  EXPECT_FALSE(T_NAV_bWaypointsExistEX(s));
  wp(s, 100, "W");
  EXPECT_TRUE(T_NAV_bWaypointsExistEX(s));
}

// 0xCFFF is an alias for the locked body, while 0xCBB7 names the same slot by number (0xBB7 is
// 2999). In a space only the numbered form releases it; in the unit the alias does too, and the
// slot's file goes with it.
TEST_F(GroupSpace, Releasing0xCFFFDoesNothingInASpaceAndFreesSlot2999InTheUnit) {
  start();
  NAV_DATA_SPACE* s = space();
  space_root(s, 7);
  T_NAV_vFreeGroupSlotEX(s, 0xCFFF);
  EXPECT_EQ(WAYPOINT_u8Status(at(s, 2999)), NAV_SLOT_GROUP_BODY);
  T_NAV_vFreeGroupSlotEX(s, 0xCBB7);
  EXPECT_EQ(WAYPOINT_u8Status(at(s, 2999)), NAV_SLOT_FREE);
  ASSERT_TRUE(waypoint_file(2999));
  T_NAV_vFreeGroupSlotEX(nullptr, 0xCFFF);
  EXPECT_EQ(kind(2999), NAV_SLOT_FREE);
  EXPECT_FALSE(waypoint_file(2999));
}

TEST_F(GroupSpace, SpaceSlotsAllocateFromTheBottomAndRefuse0xCFFFWrites) {
  NAV_DATA_SPACE* s = space();
  wp(s, 0, "W");
  // Slot 0 is taken by the waypoint, so the first free slot from the bottom is 1. It is marked as
  // allocated until real content is written, which keeps it from being handed out again.
  const U16 id = T_NAV_nAllocGroupSlotEX(s, TRUE);
  EXPECT_EQ(id, 0xC001);
  EXPECT_EQ(WAYPOINT_u8Status(at(s, 1)), NAV_SLOT_GROUP_ALLOCATED);
  GROUP_SLOT b{};
  b.body.u8StatusBits = 0x91;
  b.body.u16NextIndex = 0xFFFF;
  // The alias can be read in a space but not written. The same record goes in through 0xCBB7.
  EXPECT_FALSE(T_NAV_bSetGroupSlotEX(s, 0xCFFF, &b));
  EXPECT_TRUE(T_NAV_bSetGroupSlotEX(s, 0xCBB7, &b));
  EXPECT_NE(T_NAV_pGetGroupSlotEX(s, 0xCFFF), nullptr);
  // 0xBB8 is 3000, one past the last slot.
  EXPECT_EQ(T_NAV_pGetGroupSlotEX(s, 0xCBB8), nullptr);
  EXPECT_TRUE(T_NAV_bIsNotSharedLinkEX(s, 0xCFFF));
  EXPECT_FALSE(T_NAV_bIsNotSharedLinkEX(s, 0));
}

// The max used index is the place where the next waypoint is written. Adding does not move it, but
// replacing the root puts the header into slot 0 and sets it to 1.
TEST_F(GroupSpace, TheImportBufferFillsAtItsIndexAndReplacesItsRoot) {
  T_NAV_vInitializeImportingBuffer();
  WAYPOINT w = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 1, 1, kNow, "W");
  T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(4);
  EXPECT_EQ(T_NAV_u16WaypointAddFromMMC(&w, TRUE), 4);
  EXPECT_EQ(T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(), 4);  // the importer advances it
  T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(3000);
  // 3000 is one past the end of the buffer, so the add fails instead of writing there.
  EXPECT_EQ(T_NAV_u16WaypointAddFromMMC(&w, TRUE), 0xFFFF);
  T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(0);
  // A record that is not a group header cannot become the root, even though the parameter is typed
  // as a waypoint.
  EXPECT_EQ(T_NAV_u16ReplaceRootGroup(&w, TRUE), 0xFFFF);
  GROUP_HEADER h = header("Home");
  EXPECT_EQ(T_NAV_u16ReplaceRootGroup(reinterpret_cast<WAYPOINT*>(&h), TRUE), 0);
  EXPECT_EQ(T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(), 1);
  EXPECT_EQ(T_NAV_pGetRootSlotFromMMC(), reinterpret_cast<GROUP_HEADER*>(T_NAV_pGetWaypointFromMMC(0)));
  EXPECT_NE(T_NAV_pGetGroupSlotFromMMC(0xC000), nullptr);
  EXPECT_EQ(T_NAV_pGetGroupSlotFromMMC(0xCFFF), nullptr);  // slot 1: free
  auto t = std::make_unique<TRACK>();
  t->header.u16Count = 2;
  // Tracks need no index from the caller here: they take 0, then 1.
  EXPECT_EQ(T_NAV_nAddTrackFromMMC(t.get(), kNow, nullptr, FALSE), 0);
  EXPECT_EQ(T_NAV_nAddTrackFromMMC(t.get(), kNow, nullptr, FALSE), 1);
  EXPECT_EQ(T_NAV_pGetTrackHeaderFromMMC(1)->u32DateTime, kNow);
  T_NAV_vFreeImportingBuffer();
  // After the release readers get null rather than a stale pointer, and the index starts from 0
  // again.
  EXPECT_EQ(T_NAV_pGetWaypointFromMMC(0), nullptr);
  EXPECT_EQ(T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(), 0);
}

}  // namespace

namespace {

// Leaves the space without a prepared root, so that the first group a test creates lands in slot
// 0.
class GroupSpaceLinks : public GroupFixture {
 protected:
  static GROUP_SLOT& gslot(NAV_DATA_SPACE* s, U16 i) { return reinterpret_cast<GROUP_SLOT*>(s->pWaypoint)[i]; }
};

// A body holds twelve items. The thirteenth link, w[12], therefore opens a second body in which it
// is alone, and removing it must free that body again.
TEST_F(GroupSpaceLinks, LinksInASpaceFillBodiesAndFreeThemAgainWithoutTheFlash) {
  T_NAV_vInitializeNavDataBuffer();
  NAV_DATA_SPACE* s = T_NAV_nGetSelectNavDataSpace();
  GROUP_HEADER h = header("G");
  const U16 g = T_NAV_GROUP_DATA_nNewGroupEX(s, &h);
  ASSERT_EQ(g, 0xC000);
  std::vector<U16> w;
  for (int i = 0; i < 13; ++i) {
    WAYPOINT rec = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, i, i, kNow, "W");
    w.push_back(T_NAV_u16WaypointAddEX(s, &rec, TRUE));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(s, g, w.back()));
  }
  // A link already in the group is refused, and so is the second removal further down.
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLinkEX(s, g, w[0]));
  const U16 second = gslot(s, NAV_ITEM_u16GroupIndex(gslot(s, 0).header.u16FirstBodyIndex)).body.u16NextIndex;
  ASSERT_NE(second, 0xFFFF);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bRemoveLinkEX(s, g, w[12]));
  EXPECT_EQ(WAYPOINT_u8Status(s->pWaypoint[NAV_ITEM_u16GroupIndex(second)]), NAV_SLOT_FREE);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRemoveLinkEX(s, g, w[12]));
  // w[12] is no longer in the group, so it may take the place of w[0] without becoming a
  // duplicate.
  EXPECT_TRUE(T_NAV_GROUP_DATA_bReplaceLinkEX(s, g, w[0], w[12]));
  // Routes of a space: no point twice, no save.
  ROUTE r = nav_tables::make_route(false, kNow, "R", {});
  const U16 ri = NAV_ITEM_uidRoute(T_NAV_u16RouteAddEX(s, &r));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bRouteAddLinkEX(s, ri, w[1]));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bRouteAddLinkEX(s, ri, w[2]));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRouteAddLinkEX(s, ri, w[1]));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bRouteRemoveLinkEX(s, ri, w[1]));
  // Removing the first point closes the gap: w[2] moves from position 1 to 0.
  EXPECT_EQ(s->pRoute[NAV_ITEM_u16RouteIndex(ri)].anWaypoint[0], w[2]);
  EXPECT_FALSE(route_file(NAV_ITEM_u16RouteIndex(ri)));
  // Deleting a group in the space releases its header; its bodies wait.
  EXPECT_TRUE(T_NAV_GROUP_DATA_bDeleteGroupEX(s, g));
  EXPECT_EQ(WAYPOINT_u8Status(s->pWaypoint[0]), NAV_SLOT_FREE);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bDeleteGroupEX(s, g));
}

TEST_F(GroupSpaceLinks, InAWideLanguageTheRootIsNamedInWideText) {
  language_env::set_language(LANGUAGE_JAPANESE);
  const U16 root = start();
  const char* name = slot(root).header.sName;
  // Wide text uses two bytes a character with the high byte first, so "Home" is 0 H 0 o 0 m 0 e
  // and the last letter sits at index 7.
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(name[1], 'H');
  EXPECT_EQ(name[7], 'e');
  T_NAV_vInitializeNavDataBuffer();
  NAV_DATA_SPACE* s = T_NAV_nGetSelectNavDataSpace();
  // The header alone is enough for the lookup, which goes by name. Its body id still refers to the
  // unit's tables and is not followed here.
  gslot(s, 4).header = slot(root).header;
  EXPECT_EQ(T_NAV_vGetRootGroupIDEx(s), 0xC004);
  language_env::set_language(LANGUAGE_ENGLISH);
  EXPECT_EQ(T_NAV_vGetRootGroupIDEx(s), 0xFFFF);
}

// A null space selects the unit's tables. The check starts out as failed and needs at least one
// item that passes, so a bare root is not integral, while an empty group added beside a good
// waypoint does no harm.
TEST_F(GroupSpaceLinks, IntegrityNeedsOnePassedCheck) {
  const U16 root = start();
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(nullptr, root));  // nothing checked yet
  const U16 w = waypoint("W");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, w));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(nullptr, root));
  const U16 g = group("G", root);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(nullptr, root));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(nullptr, 0xFFFF));
  // Clearing the status byte frees the slot behind the store's back, so the root's link to it
  // stays.
  T_NAV_pWaypointTable()[w].u8StatusBits = 0;  // a dangling link
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(nullptr, root));
  (void)g;
}

}  // namespace
