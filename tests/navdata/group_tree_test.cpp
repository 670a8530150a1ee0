// The group tree: start-up, unit id, group slots, groups, membership and search.
#include <gtest/gtest.h>

#include "group_tree_env.h"
#include "runtime/h_database.h"

namespace {

using nav_tables::put;

using group_tree::g_notes;
using group_tree::GroupFixture;
using group_tree::kNow;

class GroupTree : public GroupFixture {};

// A failed fetch and an item marked invalid both come back as 0xDEADBEEF, so a missing item fails
// the comparison instead of passing for a zero.
U32 item(FOURCHARID id) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(id, &v, &valid, nullptr) || !valid) return 0xDEADBEEF;
  return v;
}

// A group id is 0xC000 with the slot number in its low bits: header in slot 0, first body in slot
// 1, and a second body at the far end of the table. The chain runs 0xC001, 0xCFFF, then 0xFFFF as
// its end mark.
TEST_F(GroupTree, FreshUnitRootTakesTheLowestSharedSlotItsBodiesTheNextAndSlot2999) {
  // Before start() there is no root, and a membership query has to cope with that and answer no.
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), 0xFFFF);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyGroup(0));
  const U16 root = start();
  EXPECT_EQ(root, 0xC000);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
  EXPECT_EQ(item(FOURCC("SNDG")), root);
  const GROUP_HEADER& h = slot(root).header;
  EXPECT_EQ(h.u8StatusBits, 0x10);
  EXPECT_EQ(h.u8Icon, 1);
  EXPECT_EQ(h.u16ParentIndex, 0xFFFF);
  EXPECT_EQ(h.u32DateTime, 0u);
  EXPECT_STREQ(std::string(h.sName, 4).c_str(), "Home");
  EXPECT_EQ(h.u16FirstBodyIndex, 0xC001);
  // The two bodies' status bytes differ only in bit 0x80, which is set on the locked one in slot
  // 2999.
  EXPECT_EQ(slot(0xC001).body.u8StatusBits, 0x11);
  EXPECT_EQ(slot(0xC001).body.u16NextIndex, 0xCFFF);
  EXPECT_EQ(slot(0xCFFF).body.u8StatusBits, 0x91);
  EXPECT_EQ(slot(0xCFFF).body.u16NextIndex, 0xFFFF);
  EXPECT_EQ(item(FOURCC("CGRP")), 1u);
  EXPECT_TRUE(waypoint_file(0));
  EXPECT_TRUE(waypoint_file(2999));
}

// The store holds items but no tree. Waypoints and routes from both ends of their tables, and a
// track, must all end up under the root, or they would belong to no group.
TEST_F(GroupTree, EverythingOfAnUngroupedUnitIsLinkedIntoTheNewRoot) {
  put(0, NAV_SLOT_WAYPOINT, false, 1, 1, kNow, "A");
  put(2990, NAV_SLOT_WAYPOINT, true, 2, 2, kNow, "L");
  put(5, NAV_SLOT_GROUP_BODY, false);  // a stray group slot of an old tree: cleared
  T_NAV_pRouteTable()[0] = nav_tables::make_route(false, kNow, "R", {0});
  T_NAV_pRouteTable()[49] = nav_tables::make_route(true, 0, "Z", {2990});  // no date: used by its count
  track(3, 0);
  const U16 root = start();
  EXPECT_NE(root, 0xFFFF);
  EXPECT_TRUE(holds(root, 0));
  EXPECT_TRUE(holds(root, 2990));
  EXPECT_TRUE(holds(root, 0x8800));
  EXPECT_TRUE(holds(root, 0x8800 | 49));
  // A track's id contains the unit id, so the expected id is built after start() has settled it.
  EXPECT_TRUE(holds(root, NAV_ITEM_uidTrack(3, T_NAV_GROUP_DATA_u16Getu7UnitID())));
  EXPECT_NE(kind(5), NAV_SLOT_GROUP_BODY);
}

TEST_F(GroupTree, ARootAboveAWaypointIsFoundAgainAtTheNextStartWithItsGroups) {
  put(0, NAV_SLOT_WAYPOINT, false, 1, 1, kNow, "First");
  T_NAV_vUpdateWaypointHashTableItem(0);
  const U16 root = start();
  // Slot 0 is taken by the waypoint, so the root's header goes to slot 1: 0xC000 | 1.
  EXPECT_EQ(root, 0xC001);
  EXPECT_TRUE(holds(root, 0));
  const U16 sub = group("Sub", root);
  const U16 w = waypoint("InSub");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(sub, w));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(sub));

  // The reset makes the next start() look for the tree again in what is stored. Getting the same
  // root, default group and links back shows that it was found and not built anew.
  T_NAV_GROUP_DATA_vResetForTests();
  EXPECT_EQ(start(), root);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), sub);
  EXPECT_TRUE(holds(root, sub));
  EXPECT_TRUE(holds(sub, w));
  EXPECT_EQ(kind(0), NAV_SLOT_WAYPOINT);
  EXPECT_EQ(kind(w), NAV_SLOT_WAYPOINT);
}

TEST_F(GroupTree, ADefaultGroupThatIsGoneFallsBackToTheRoot) {
  // 0xC123 names slot 291, which is empty here. start() must both use the root instead and write
  // it back to the item.
  H_DATABASE_bUpdateValueU32(FOURCC("SNDG"), 0xC123, P_NORMAL);
  const U16 root = start();
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
  EXPECT_EQ(item(FOURCC("SNDG")), root);
  // A refused id leaves the current default untouched, and being a group slot is not enough: the
  // slot must be a header.
  EXPECT_FALSE(T_NAV_GROUP_DATA_bSetDefaultGroup(0xC123));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bSetDefaultGroup(0xC001));  // a body
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
}

// The expected id is already shifted: 1 to 31 times 64, so 64 to 1984. With haveSuid false the
// item is left unset, which is not the same as storing 0.
struct UnitIdCase {
  bool haveSuid;
  U32 suid;
  U32 model;
  U32 serial;
  U16 expected;
};

// Model 1 with serial 5 gives (4 + 5) mod 31 + 1 = 10, and 10 << 6 = 640. Serial 30 alone gives
// 31, the highest id, 1984.
TEST_F(GroupTree, UnitIdFromSuidOrFromModelAndSerial) {
  // (SMDL * 2^32 + SENU) mod 31 + 1, shifted by 6; 2^32 = 4 (mod 31).
  const UnitIdCase cases[] = {
      {false, 0, 0, 0, 64},
      {false, 0, 1, 5, 640},
      {false, 0, 0, 30, 31 << 6},
      {true, 1984, 0, 0, 1984},  // on the bound: kept
      {true, 1985, 0, 0, 64},    // above: replaced
      {true, 2048, 1, 5, 640},
      {true, 64, 1, 5, 64},
  };
  for (const UnitIdCase& c : cases) {
    SCOPED_TRACE(c.suid);
    // Each case starts from a fresh database, because start() writes "SUID" back and the next case
    // would otherwise find it.
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FOURCC("IDTM"), kNow, P_NORMAL);
    if (c.haveSuid) H_DATABASE_bUpdateValueU32(FOURCC("SUID"), c.suid, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), c.model, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SENU"), c.serial, P_NORMAL);
    clear_all();
    T_NAV_GROUP_DATA_vResetForTests();
    start();
    EXPECT_EQ(T_NAV_GROUP_DATA_u16Getu7UnitID(), c.expected);
    EXPECT_EQ(item(FOURCC("SUID")), c.expected);
  }
}

TEST_F(GroupTree, ChangingTheUnitIdRewritesThisUnitsTrackIds) {
  const U16 root = start();
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  const U16 sub = group("Sub", root);
  const U16 mine = track(4);
  // Another unit's id for the same track number: 64, or 128 if 64 is our own. Only the unit bits
  // tell it from ours.
  const U16 other = static_cast<U16>(0x8000 | ((unit == 64 ? 128 : 64)) | 4);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(sub, mine));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(sub, other));
  // Ours becomes 0x8000 | 1984 | 4 = 0x87C4. The checks below need a starting unit id other than
  // 1984, or the old and new ids would be equal.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bChangeu7UnitID(31 << 6));
  EXPECT_EQ(T_NAV_GROUP_DATA_u16Getu7UnitID(), 31 << 6);
  EXPECT_TRUE(holds(sub, 0x8000 | (31 << 6) | 4));
  EXPECT_TRUE(holds(sub, other));
  EXPECT_FALSE(holds(sub, mine));
}

TEST_F(GroupTree, TheRootsLockedBodyResolvesBy0xCFFFAnd0xCBB7) {
  start();
  ASSERT_NE(T_NAV_pGetGroupSlot(0xCFFF), nullptr);
  // 0xFFF is beyond the 3000 slots, so 0xCFFF is a special name for slot 2999, whose plain id is
  // 0xC000 | 2999 = 0xCBB7.
  EXPECT_EQ(T_NAV_pGetGroupSlot(0xCFFF), T_NAV_pGetGroupSlot(0xCBB7));
  // Group slots live in the waypoint table itself, so both kinds compete for the same 3000 places.
  EXPECT_EQ(reinterpret_cast<WAYPOINT*>(T_NAV_pGetGroupSlot(0xCBB7)), &T_NAV_pWaypointTable()[2999]);
  // Bits 12 and 13 are not part of the slot.
  EXPECT_EQ(T_NAV_pGetGroupSlot(0xF001), T_NAV_pGetGroupSlot(0xC001));
  EXPECT_EQ(T_NAV_pGetGroupSlot(0xCBB8), nullptr);  // slot 3000
  EXPECT_EQ(T_NAV_pGetGroupSlot(0x0001), nullptr);  // a waypoint id
  EXPECT_EQ(T_NAV_pGetGroupSlot(0xC005), nullptr);  // a free slot
}

TEST_F(GroupTree, WritingABodyLinkedToItselfOrAnInvalidIdIsRefusedWithANote) {
  start();
  GROUP_SLOT body = slot(0xC001);
  body.body.u16NextIndex = 0xC001;
  EXPECT_FALSE(T_NAV_bSetGroupSlot(0xC001, &body));
  // The note counts in this test run on from one refusal to the next, starting from none after
  // start().
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0], "Set Group Slot ERR: SLOT LINK ITSELF !!!");
  EXPECT_EQ(slot(0xC001).body.u16NextIndex, 0xCFFF);

  GROUP_SLOT locked = slot(0xCFFF);
  locked.body.u16NextIndex = 0xCFFF;  // slot 2999 naming itself
  // The slot is addressed as 0xCBB7 but its link says 0xCFFF. Comparing the raw ids would miss the
  // loop, so both have to be resolved to slot 2999 first.
  EXPECT_FALSE(T_NAV_bSetGroupSlot(0xCBB7, &locked));
  EXPECT_EQ(g_notes.size(), 2u);

  EXPECT_FALSE(T_NAV_bSetGroupSlot(0xCBB8, &body));
  ASSERT_EQ(g_notes.size(), 3u);
  EXPECT_EQ(g_notes[2], "Set Group Slot ERR: SLOT INDEX INVALID !!!");

  GROUP_SLOT wp{};
  wp.waypoint = nav_tables::make_waypoint(NAV_SLOT_WAYPOINT, false, 0, 0, kNow, "W");
  EXPECT_FALSE(T_NAV_bSetGroupSlot(0xC001, &wp));
  EXPECT_EQ(g_notes.size(), 3u);  // no note for a record of another kind
}

TEST_F(GroupTree, AHeaderWhoseDepthReadsAsItsOwnIdIsWritten) {
  // A header has no next link: its depth bytes stand where a body's link
  // does, and any value there is just a depth.
  start();
  // The root is in slot 0. 0xC000 is its own id, 0xD000 resolves to the same slot once bit 12 is
  // dropped, and 0xCFFF is the special id of slot 2999.
  for (const U16 depth : {U16{0xC000}, U16{0xD000}, U16{0xCFFF}}) {
    SCOPED_TRACE(depth);
    GROUP_SLOT root = slot(0xC000);
    root.header.u16Depth = depth;
    EXPECT_TRUE(T_NAV_bSetGroupSlot(0xC000, &root));
    EXPECT_EQ(slot(0xC000).header.u16Depth, depth);
  }
  EXPECT_TRUE(g_notes.empty());
}

TEST_F(GroupTree, SlotsAreAllocatedOnTheirSideAndReleasedWithTheirFile) {
  start();
  const U16 shared = T_NAV_nAllocGroupSlot(FALSE);
  const U16 locked = T_NAV_nAllocGroupSlot(TRUE);
  // The root's header and bodies hold slots 0, 1 and 2999, so the next free ones are 2 from the
  // bottom and 2998 from the top.
  EXPECT_EQ(shared, 0xC002);
  EXPECT_EQ(locked, 0xC000 | 2998);
  // Allocation only reserves the slot; it becomes a header or body when a record is written to it.
  EXPECT_EQ(kind(2), NAV_SLOT_GROUP_ALLOCATED);
  EXPECT_TRUE(NAV_SLOT_bNotShared(T_NAV_pWaypointTable()[2998].u8StatusBits));
  EXPECT_EQ(T_NAV_s16GetMinLockWaypointIndex(), 2998);
  GROUP_SLOT h{};
  h.header = header("G");
  ASSERT_TRUE(T_NAV_bSetGroupSlot(shared, &h));
  EXPECT_TRUE(waypoint_file(2));
  T_NAV_vFreeGroupSlot(shared);
  EXPECT_EQ(kind(2), NAV_SLOT_FREE);
  EXPECT_FALSE(waypoint_file(2));
  // Only group slots are released.
  const U16 w = waypoint("W");
  // The waypoint's index is dressed up as a group id, so the release has to look at the kind of
  // the slot and not trust the id.
  T_NAV_vFreeGroupSlot(NAV_ITEM_uidGroup(w));
  EXPECT_EQ(kind(w), NAV_SLOT_WAYPOINT);
}

TEST_F(GroupTree, DeletingAGroupFreesTheHeadersOfItsSubGroupsItsItemsStayUntilTheCollection) {
  const U16 root = start();
  const U16 a = group("A", root);
  const U16 b = group("B", a);
  const U16 c = group("C", b);
  const U16 wa = waypoint("WA");
  const U16 wc = waypoint("WC", false, 7);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(a, wa));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(c, wc));
  // The body ids are read now because the headers that lead to them are gone after the deletion.
  const U16 aBody = slot(a).header.u16FirstBodyIndex;
  const U16 cBody = slot(c).header.u16FirstBodyIndex;

  // The groups are nested A > B > C. Deletion frees all three headers at once, but bodies and
  // waypoints keep their slots until collect() runs.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bDeleteGroup(a));
  EXPECT_EQ(kind(NAV_ITEM_u16GroupIndex(a)), NAV_SLOT_FREE);
  EXPECT_EQ(kind(NAV_ITEM_u16GroupIndex(b)), NAV_SLOT_FREE);
  EXPECT_EQ(kind(NAV_ITEM_u16GroupIndex(c)), NAV_SLOT_FREE);
  EXPECT_EQ(kind(NAV_ITEM_u16GroupIndex(aBody)), NAV_SLOT_GROUP_BODY);
  EXPECT_EQ(kind(wa), NAV_SLOT_WAYPOINT);
  EXPECT_EQ(kind(wc), NAV_SLOT_WAYPOINT);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bDeleteGroup(a));

  collect();
  EXPECT_EQ(kind(NAV_ITEM_u16GroupIndex(aBody)), NAV_SLOT_FREE);
  EXPECT_EQ(kind(NAV_ITEM_u16GroupIndex(cBody)), NAV_SLOT_FREE);
  EXPECT_EQ(kind(wa), NAV_SLOT_FREE);
  EXPECT_EQ(kind(wc), NAV_SLOT_FREE);
  EXPECT_FALSE(holds(root, a));
}

TEST_F(GroupTree, AWaypointHeldOnlyByARouteOfAHiddenGroupIsInAGroupButInNoVisibleOne) {
  const U16 root = start();
  const U16 hidden = group("Hidden", root, false, true);
  const U16 shown = group("Shown", root);
  const U16 a = waypoint("A");
  const U16 b = waypoint("B", false, 5);
  const U16 ra = route("RA", false, {a});
  const U16 rb = route("RB", false, {b});
  // Only the routes are linked. The waypoints stand in no body, so the search has to look through
  // a route's points to find them.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(hidden, ra));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(shown, rb));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(a));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(a));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(b));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(rb));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(ra));
  const U16 stray = waypoint("C", false, 9);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyGroup(stray));
}

TEST_F(GroupTree, FindInGroupComparesContent) {
  const U16 root = start();
  const U16 g = group("G", root);
  const U16 w = waypoint("W");
  const U16 r = route("R", false, {w});
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, w));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, r));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, track(2)));
  WAYPOINT same = T_NAV_pWaypointTable()[w];
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &same, g), w);
  // One unit of position is enough to make it a different waypoint.
  same.pt.x += 1;
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &same, g), 0xFFFF);
  GROUP_HEADER h = slot(g).header;
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &h, root), g);
  EXPECT_TRUE(T_NAV_bGroupCompare(&h, &slot(g).header));
  h.u8Icon = 9;
  EXPECT_FALSE(T_NAV_bGroupCompare(&h, &slot(g).header));
  ROUTE rr = T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(r)];
  ROUTE_vSetHide(rr, TRUE);  // the hide flag is not compared
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_ROUTE_IN_GROUP, &rr, g), r);
  TRACK_HEADER th = T_NAV_pTrackHeaderTable()[2];
  // The search is given a bare track header, yet the hit comes back as a full item id with this
  // unit's id in it.
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_TRACK_IN_GROUP, &th, root), NAV_ITEM_uidTrack(2, T_NAV_GROUP_DATA_u16Getu7UnitID()));
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &same, 0xC005), 0xFFFF);
}

}  // namespace

namespace {

using group_tree::GroupFixture;

class GroupTreeBounds : public GroupFixture {};

// One step for the group, one for its body, one for each item read: the
// waypoint in the first position is found at the third step.
TEST_F(GroupTreeBounds, TheMembershipSearchGivesUpBeyond99999Steps) {
  const U16 root = start();
  const U16 g = group("G", root);
  const U16 w = waypoint("W");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, w));
  struct Case {
    U32 before;
    bool found;
  };
  // The search takes three steps: 99996 + 3 = 99999 is still allowed, while 99997 + 3 = 100000 is
  // over the limit.
  for (const Case c : {Case{99995, true}, Case{99996, true}, Case{99997, false}}) {
    U32 steps = c.before;
    EXPECT_EQ(T_NAV_GROUP_DATA_bIsInGroup(g, w, &steps) != FALSE, c.found) << c.before;
    // The counter belongs to the caller and the search advances it, so it is set again before the
    // second search.
    steps = c.before;
    EXPECT_EQ(T_NAV_GROUP_DATA_bIsInVisibleGroup(g, w, &steps) != FALSE, c.found) << c.before;
  }
  U32 steps = 0;
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInGroup(g, w, &steps));
  EXPECT_EQ(steps, 3u);
}

TEST_F(GroupTreeBounds, WithTheSeparatorSwitchedOffSlotsComeFromBothEndsWithin1To2998) {
  start();
  T_NAV_TWR_bDisableShareLockSeperator(TRUE);
  // The results match those with the separator on: 2 is the lowest free slot, and 2998 is the top
  // of the range.
  EXPECT_EQ(T_NAV_nAllocGroupSlot(FALSE), 0xC002);
  EXPECT_EQ(T_NAV_nAllocGroupSlot(TRUE), 0xC000 | 2998);
  // Switched back so that the setting does not outlast this test.
  T_NAV_TWR_bDisableShareLockSeperator(FALSE);
}

}  // namespace
