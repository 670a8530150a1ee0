// The collection: marks, dangling links, duplicates, cut chains, the sweep
// and its files, and the property test over damaged trees.
#include <gtest/gtest.h>

#include <set>

#include "group_tree_env.h"
#include "support/log_capture.h"

namespace {

using nav_tables::put;

using group_tree::GroupFixture;
using group_tree::kNow;
using group_tree::TreeGen;

class GroupCollect : public GroupFixture {};

// One link from any group is enough to keep a waypoint, and two links do not make two copies. A
// waypoint without a link loses its slot and its file together, while a temporary one is spared
// although nothing links it.
TEST_F(GroupCollect, AWaypointInTwoGroupsStaysOneInNoneGoesATemporaryOneStays) {
  const U16 root = start();
  const U16 a = group("A", root);
  const U16 b = group("B", root);
  const U16 both = waypoint("Both");
  const U16 none = waypoint("None", false, 5);
  const U16 temp = waypoint("Temp", false, 9, NAV_SLOT_TEMPORARY_WAYPOINT);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(a, both));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(b, both));
  collect();
  EXPECT_EQ(kind(both), NAV_SLOT_WAYPOINT);
  EXPECT_TRUE(holds(a, both));
  EXPECT_TRUE(holds(b, both));
  EXPECT_EQ(kind(none), NAV_SLOT_FREE);
  EXPECT_FALSE(waypoint_file(none));
  EXPECT_EQ(kind(temp), NAV_SLOT_TEMPORARY_WAYPOINT);
}

TEST_F(GroupCollect, ItemsWithoutADateAreKeptAsLinksAndByTheCollection) {
  // A mark, a route and a track made before the first fix carry no date.
  const U16 root = start();
  const U16 g = group("G", root);
  put(100, NAV_SLOT_WAYPOINT, false, 5, 5, 0, "NoFix");
  // The slot is filled straight in the table, so its hash entry is updated by an explicit call.
  T_NAV_vUpdateWaypointHashTableItem(100);
  T_NAV_pRouteTable()[3] = nav_tables::make_route(false, 0, "NoFixR", {100});
  const U16 t = track(7, 0);
  recount();
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsValidGroupNavData(100));
  // 0x8803 is the route id for table index 3: the route mark 0x8800 plus the index, here the route
  // stored above.
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsValidGroupNavData(0x8803));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsValidGroupNavData(t));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, 100));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, 0x8803));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, t));
  collect();
  EXPECT_EQ(kind(100), NAV_SLOT_WAYPOINT);
  EXPECT_FALSE(ROUTE_bIsFree(T_NAV_pRouteTable()[3]));
  EXPECT_EQ(T_NAV_pTrackHeaderTable()[7].u16Count, 5);
  EXPECT_TRUE(holds(g, 100));
  EXPECT_TRUE(holds(g, 0x8803));
  EXPECT_TRUE(holds(g, t));
}

struct ValidityCase {
  const char* what;
  U16 id;
  bool valid;
};

TEST_F(GroupCollect, ValidityByKindAndCount) {
  start();
  put(10, NAV_SLOT_MOB_WAYPOINT, false);
  put(11, NAV_SLOT_FREE, false);
  T_NAV_pRouteTable()[4] = nav_tables::make_route(false, kNow, "R", {10});
  ROUTE& big = T_NAV_pRouteTable()[5];
  big = nav_tables::make_route(false, kNow, "Big", {10});
  // The count is raised after the route is made, so the number of points is what is wrong with it:
  // 51 is one more than the 50 a route may hold.
  ROUTE_vSetCount(big, 51);
  track(6);
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  // The unit sits in the bits above the track index. The choice always differs from this unit's
  // id: a unit of 64 gives 128, a unit of 128 gives 64.
  const U16 other = static_cast<U16>(unit == 64 ? 128 : 64);
  // For a track of this unit the header table decides, so index 8, never filled here, is refused.
  // The same index under another unit is accepted, because the local table says nothing about it,
  // but index 50 is out of range for either. Group bodies count as valid data just as headers do.
  const ValidityCase cases[] = {
      {"none", 0xFFFF, false},
      {"man overboard", 10, true},
      {"free slot", 11, false},
      {"header", 0xC000, true},
      {"body", 0xC001, true},
      {"locked body", 0xCFFF, true},
      {"route", 0x8804, true},
      {"route of 51 points", 0x8805, false},
      {"free route", 0x8806, false},
      {"route index 50", 0x8800 | 50, false},
      {"this unit's track", static_cast<U16>(0x8000 | unit | 6), true},
      {"this unit's empty track", static_cast<U16>(0x8000 | unit | 8), false},
      {"another unit's track", static_cast<U16>(0x8000 | other | 8), true},
      {"track index 50", static_cast<U16>(0x8000 | other | 50), false},
      {"top bits 01", 0x4001, false},
  };
  for (const ValidityCase& c : cases)
    EXPECT_EQ(T_NAV_GROUP_DATA_bIsValidGroupNavData(c.id) != FALSE, c.valid) << c.what;
}

// Equal content is merged towards the lower slot. The higher twin loses its link, its slot and its
// file, and the routes that named it are rewritten, so no point is left naming a freed slot.
TEST_F(GroupCollect, TwoIdenticalSharedWaypointsEndAsOneLinkToTheLowerSlot) {
  const U16 root = start();
  const U16 g = group("G", root);
  const U16 low = waypoint("Twin");
  WAYPOINT same = T_NAV_pWaypointTable()[low];
  const U16 high = T_NAV_nAddWaypoint(&same, TRUE);
  ASSERT_GT(high, low);
  // The twins must match byte for byte, status included, or the merge would not be what is tested.
  ASSERT_EQ(std::memcmp(&T_NAV_pWaypointTable()[low], &T_NAV_pWaypointTable()[high], sizeof(WAYPOINT)), 0);
  // Both linked raw: the link operation itself refuses equal content.
  std::vector<U16> list{low, high};
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinks(g, list.data(), 2));
  const U16 r = route("R", false, {high, low, high});
  // The route is linked under the root so that the collection reaches it as a live item.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, r));
  recount();
  collect();
  EXPECT_EQ(items(g), std::vector<U16>{low});
  EXPECT_EQ(kind(high), NAV_SLOT_FREE);
  EXPECT_FALSE(waypoint_file(high));
  const ROUTE& route = T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(r)];
  ASSERT_EQ(ROUTE_nCount(route), 3u);
  // {high, low, high} becomes {low, low, low}. The merge rewrites points in place and keeps the
  // count at 3, although adding a point refuses the same one twice in a row.
  for (U32 p = 0; p < 3; ++p) EXPECT_EQ(route.anWaypoint[p], low);
}

TEST_F(GroupCollect, AGroupLinkedFromTwoParentsStaysUnderTheFirstMet) {
  const U16 root = start();
  const U16 a = group("A", root);
  const U16 b = group("B", root);
  const U16 g = group("G", a);
  // Adding does not refuse a second parent, so it is the collection that restores the rule of one
  // parent. A was linked to the root before B, its link is met first, and B's is the one dropped.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(b, g));
  collect();
  EXPECT_TRUE(holds(a, g));
  EXPECT_FALSE(holds(b, g));
  EXPECT_EQ(kind(NAV_ITEM_u16GroupIndex(g)), NAV_SLOT_GROUP_HEADER);
}

TEST_F(GroupCollect, AChainLoopingBackIsCutItsItemsStayAndASecondRunFollows) {
  const U16 root = start();
  const U16 g = group("G", root);
  std::vector<U16> w;
  // A body holds 12 links, so 20 waypoints fill one body and put 8 in a second, which gives the
  // chain a link to damage.
  for (int i = 0; i < 20; ++i) {
    char name[8];
    std::snprintf(name, sizeof(name), "W%d", i);
    w.push_back(waypoint(name, false, i * 10));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, w.back()));
  }
  const std::vector<U16> b = bodies(g);
  ASSERT_EQ(b.size(), 2u);
  slot(b[1]).body.u16NextIndex = b[0];  // damaged on the flash: back to the first body
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(w[19]));
  // An id that is in no group sends the search through the whole chain, so this call would never
  // return if the search followed the loop without a limit.
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyGroup(4000));
  test_support::LogCapture log;
  collect();
  // Cutting the chain asks for one more pass, and the cut tree must not ask for another. The
  // message is therefore expected exactly once.
  EXPECT_EQ(log.count("collecting once more"), 1);
  EXPECT_EQ(slot(b[1]).body.u16NextIndex, 0xFFFF);
  for (U16 id : w) {
    EXPECT_EQ(kind(id), NAV_SLOT_WAYPOINT);
    EXPECT_TRUE(holds(g, id));
  }
}

TEST_F(GroupCollect, ARootHeaderWithADamagedFirstLinkAndDepthIsRepaired) {
  // The root's first body names a waypoint and its depth bytes read as the
  // root's own group id (0xD000 is group slot 0): the collection must still
  // write the repaired header, or its chain keeps naming a freed slot.
  const U16 root = start();
  ASSERT_EQ(root, 0xC000);
  const U16 g = group("G", root);
  const U16 w = waypoint("W");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, w));
  // The top bits of 0x0001 are clear, which makes it a waypoint id and not a group body.
  slot(root).header.u16FirstBodyIndex = 0x0001;
  slot(root).header.u16Depth = 0xD000;
  collect();
  // The second run starts from what the first one wrote. A header repaired without being stored
  // would show here as a chain through a slot that is no longer a body.
  collect();
  const std::vector<U16> chain = bodies(root);
  // An empty chain would pass the loop below without a check and make front() undefined.
  ASSERT_FALSE(chain.empty());
  for (U16 b : chain) EXPECT_EQ(kind(NAV_ITEM_u16GroupIndex(b)), NAV_SLOT_GROUP_BODY);
  EXPECT_EQ(chain.front(), 0xCFFF);  // the locked chain is kept
}

TEST_F(GroupCollect, ARouteNamingADeletedWaypointLeavesItsGroupNowAndTheTableNextTime) {
  const U16 root = start();
  const U16 g = group("G", root);
  const U16 a = waypoint("A");
  const U16 b = waypoint("B", false, 5);
  const U16 r = route("R", false, {a, b});
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, r));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, a));
  ASSERT_TRUE(T_NAV_bDeleteWaypoint(b, FALSE));
  // The first run finds the route through G, sees that its point B is gone and drops the link, but
  // leaves the route in the table. The second run finds it linked nowhere and removes it with its
  // file. A stays throughout because G links it directly.
  collect();
  EXPECT_FALSE(holds(g, r));
  EXPECT_FALSE(ROUTE_bIsFree(T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(r)]));
  collect();
  EXPECT_TRUE(ROUTE_bIsFree(T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(r)]));
  EXPECT_FALSE(route_file(NAV_ITEM_u16RouteIndex(r)));
  EXPECT_EQ(kind(a), NAV_SLOT_WAYPOINT);
}

TEST_F(GroupCollect, GroupSlotsItClearsLoseTheirFilesAndStayGoneAtTheNextStart) {
  const U16 root = start();
  const U16 g = group("G", root);
  const U16 w = waypoint("W");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, w));
  const U16 headerSlot = NAV_ITEM_u16GroupIndex(g);
  const U16 bodySlot = NAV_ITEM_u16GroupIndex(slot(g).header.u16FirstBodyIndex);
  ASSERT_TRUE(waypoint_file(headerSlot));
  ASSERT_TRUE(waypoint_file(bodySlot));
  // Without this link nothing leads from the root to G, so its header, its body and the waypoint
  // held there all become garbage at once.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root, g));
  collect();
  EXPECT_EQ(kind(headerSlot), NAV_SLOT_FREE);
  EXPECT_EQ(kind(bodySlot), NAV_SLOT_FREE);
  EXPECT_FALSE(waypoint_file(headerSlot));
  EXPECT_FALSE(waypoint_file(bodySlot));
  // What the flash holds is what the tables hold.
  clear_all();
  S32 used = 0;
  // The scan fills the cleared tables from the flash, so a file left behind by the collection
  // would bring its slot back here.
  T_NAV_NVRAM_vScan(T_NAV_pTrackHeaderTable(), T_NAV_pWaypointTable(), &used, T_NAV_pRouteTable());
  EXPECT_EQ(kind(headerSlot), NAV_SLOT_FREE);
  EXPECT_EQ(kind(bodySlot), NAV_SLOT_FREE);
  // G held the one link to this waypoint, so it went with the group.
  EXPECT_EQ(kind(w), NAV_SLOT_FREE);
}

TEST_F(GroupCollect, OnlyTheRootStartsACollection) {
  const U16 root = start();
  const U16 g = group("G", root);
  const U16 loose = waypoint("Loose");
  // A call for a group other than the root, or for no group, must do nothing. The unlinked
  // waypoint is the witness: it outlives both calls and goes as soon as the root is passed.
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(g);
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(0xFFFF);
  EXPECT_EQ(kind(loose), NAV_SLOT_WAYPOINT);
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(nullptr, root);
  EXPECT_EQ(kind(loose), NAV_SLOT_FREE);
}

// ---- Damaged trees ----

// The tree's rules, checked by a walker of the test's own: every link names
// an item that exists, no chain runs into a body twice, a group has one
// parent.
void check_tree(U16 root) {
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  (void)unit;
  // The root counts as met from the start, so a link that leads back to it is reported as a second
  // parent.
  std::set<U16> headers{static_cast<U16>(root & 0x0FFF)};
  // One set serves the whole tree, so it catches a body shared by two groups as well as a chain
  // that loops. It also bounds the walk, since no body is entered twice.
  std::set<U16> walkedBodies;
  std::vector<U16> pending{root};
  while (!pending.empty()) {
    const U16 g = pending.back();
    pending.pop_back();
    U16 body = GroupFixture::slot(g).header.u16FirstBodyIndex;
    while (body != 0xFFFF) {
      ASSERT_TRUE(NAV_ITEM_bIsGroup(body)) << std::hex << body;
      const U16 s = NAV_ITEM_u16GroupIndex(body);
      ASSERT_EQ(GroupFixture::kind(s), NAV_SLOT_GROUP_BODY) << std::hex << body;
      ASSERT_TRUE(walkedBodies.insert(s).second) << "body walked twice " << std::hex << body;
      const GROUP_BODY& b = GroupFixture::slot(body).body;
      for (U16 id : b.u16Item) {
        // Free places are skipped and do not end the body, so a gap before a used place is
        // accepted.
        if (id == 0xFFFF) continue;
        if (NAV_ITEM_bIsWaypoint(id)) {
          EXPECT_TRUE(NAV_SLOT_bIsWaypoint(T_NAV_pWaypointTable()[NAV_ITEM_u16WaypointIndex(id)].u8StatusBits))
              << std::hex << id;
        } else if (NAV_ITEM_bIsGroup(id)) {
          ASSERT_EQ(GroupFixture::kind(NAV_ITEM_u16GroupIndex(id)), NAV_SLOT_GROUP_HEADER) << std::hex << id;
          ASSERT_TRUE(headers.insert(NAV_ITEM_u16GroupIndex(id)).second) << "two parents " << std::hex << id;
          // A group is queued once its slot is known to be a header met for the first time, so the
          // walk ends even on a tree with a cycle.
          pending.push_back(id);
        } else if (NAV_ITEM_bIsRoute(id)) {
          const ROUTE& r = T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(id)];
          ASSERT_FALSE(ROUTE_bIsFree(r)) << std::hex << id;
          // The count is checked before it bounds the loop below, which would otherwise read past
          // the point array.
          ASSERT_LE(ROUTE_nCount(r), NAV_ROUTE_POINTS);
          for (U32 p = 0; p < ROUTE_nCount(r); ++p) {
            const U16 wp = r.anWaypoint[p];
            if (NAV_ITEM_bIsWaypoint(wp)) {
              EXPECT_TRUE(NAV_SLOT_bIsWaypoint(T_NAV_pWaypointTable()[NAV_ITEM_u16WaypointIndex(wp)].u8StatusBits));
            }
          }
        }
      }
      body = b.u16NextIndex;
    }
  }
}

TEST_F(GroupCollect, DamagedTreesAreRepairedAndASecondCollectionChangesNothing) {
  // The point-of-sale state keeps the flash out of it: the trees live in
  // the tables alone, and the test stays quick.
  nav_store::set_state(STATE_POINT_OF_SALE);
  for (U32 seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(seed);
    clear_all();
    // The reset comes between emptying the tables and the new start, so that a seed does not
    // depend on the one before it.
    T_NAV_GROUP_DATA_vResetForTests();
    const U16 root = start();
    TreeGen gen(seed);
    gen.build(25, 120, 12, 8);
    // The undamaged tree must pass the walker first; then a failure after the collection cannot be
    // blamed on the generator.
    check_tree(root);
    // The argument runs from 10 to 50 with the seed: seed 1 gives 20, seed 4 gives 50 and seed 5
    // gives 10.
    gen.damage(10 + static_cast<int>(seed % 5) * 10);

    // The searches end on any damage.
    for (int i = 0; i < 40; ++i) {
      // The ids are drawn from the full 16 bits, including ones no item can have. The results are
      // ignored, as it is enough that the calls return.
      const U16 id = static_cast<U16>(gen.pick(0x10000));
      T_NAV_GROUP_DATA_bIsInAnyGroup(id);
      T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(id);
    }
    for (U16 g : gen.groups()) {
      WAYPOINT w = T_NAV_pWaypointTable()[0];
      T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &w, g);
    }
    // The answer is ignored here because the damage may or may not break the tree. After the
    // collection the same check must succeed.
    T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(nullptr, root);

    collect();
    check_tree(root);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(nullptr, root));
    // Comparing the whole tables shows that one collection reaches a stable state, not merely that
    // the tree is legal again.
    const std::vector<U8> once = snapshot();
    collect();
    EXPECT_TRUE(snapshot() == once) << "the second collection changed the tables";
    // A failed ASSERT inside check_tree returns from that function alone, so the loop has to stop
    // by itself at the first bad seed.
    if (HasFatalFailure()) return;
  }
}

}  // namespace

namespace {

using group_tree::GroupFixture;

class GroupCompaction : public GroupFixture {};

// The locked waypoint moves from 1008 to 2998, just below the root's locked body in 2999. Its link
// must be rewritten with it, or the collection would find 2998 unlinked and clear it.
TEST_F(GroupCompaction, AWaypointMovedByTheCompactionKeepsItsGroupLinkAndSurvivesTheCollection) {
  const U16 root = start();
  const U16 g = group("G", root);
  nav_tables::put(1000, NAV_SLOT_WAYPOINT, false, 1, 1, kNow, "S");
  nav_tables::put(1008, NAV_SLOT_WAYPOINT, true, 2, 2, kNow, "L");
  T_NAV_vUpdateWaypointHashTableItem(1000);
  T_NAV_vUpdateWaypointHashTableItem(1008);
  recount();
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, 1000));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, 1008));
  T_NAV_TWR_vStatisticWaypointStore(FALSE);  // the sides are within nine: the locked one moves up
  ASSERT_EQ(kind(1008), NAV_SLOT_FREE);
  // The x of 2 given to slot 1008 identifies the waypoint at its new place.
  ASSERT_EQ(T_NAV_pWaypointTable()[2998].pt.x, 2);
  EXPECT_TRUE(holds(root, 2998));
  EXPECT_FALSE(holds(root, 1008));
  collect();
  EXPECT_EQ(kind(2998), NAV_SLOT_WAYPOINT);
  EXPECT_TRUE(waypoint_file(2998));
  EXPECT_TRUE(holds(g, 1000));
}

}  // namespace

namespace {

using group_tree::GroupFixture;

class GroupRouteUpdate : public GroupFixture {};

TEST_F(GroupRouteUpdate, ARouteMovedByTheCompactionKeepsItsGroupLink) {
  const U16 root = start();
  // The locked route goes into a locked group, since an ordinary group takes items of its own
  // side.
  const U16 locked = group("L", root, true);
  T_NAV_pRouteTable()[20] = nav_tables::make_route(false, kNow, "S", {});
  T_NAV_pRouteTable()[22] = nav_tables::make_route(true, kNow, "Lr", {});
  recount();
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, 0x8800 | 20));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(locked, 0x8800 | 22));
  T_NAV_TWR_vStatisticRouteStore(FALSE);
  ASSERT_TRUE(ROUTE_bIsFree(T_NAV_pRouteTable()[22]));
  // The locked route moves from 22 to 49, the last of the 50 places, and the link follows from
  // 0x8800 | 22 to 0x8800 | 49.
  EXPECT_TRUE(holds(locked, 0x8800 | 49));
  collect();
  EXPECT_FALSE(ROUTE_bIsFree(T_NAV_pRouteTable()[49]));
  EXPECT_TRUE(route_file(49));
}

TEST_F(GroupRouteUpdate, AWaypointCopiedToALockedRouteStaysInItsGroup) {
  const U16 root = start();
  const U16 g = group("G", root);
  const U16 w = waypoint("W");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, w));
  T_NAV_pRouteTable()[40] = nav_tables::make_route(true, kNow, "Lr", {w});
  recount();
  // The locked route names a shared waypoint. The call gives the route a locked copy in another
  // slot and changes that point, while the original keeps its slot and so its group link stays
  // true.
  T_NAV_TWR_vStatisticRouteStore(FALSE);
  const U16 copy = T_NAV_pRouteTable()[40].anWaypoint[0];
  ASSERT_NE(copy, w);
  EXPECT_TRUE(NAV_SLOT_bNotShared(T_NAV_pWaypointTable()[copy].u8StatusBits));
  EXPECT_EQ(kind(w), NAV_SLOT_WAYPOINT);
  EXPECT_TRUE(holds(g, w));
}

}  // namespace
