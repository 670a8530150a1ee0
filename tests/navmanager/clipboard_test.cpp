// The manager's clipboard: taking items for a duplicate or a move, the paste
// with its notes and its check against moving a group into itself, the
// copies across the shared and locked sides (waypoint, route, group), the
// store's link across the sides (only in the browse, edit and paste modes),
// the identical-waypoint search and "Add/Remove" on a group.
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "keys_env.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/t_nav_group_clipboard.h"
#include "support/virtual_drive.h"

namespace clipboard_test {
namespace {

using keys_env::KeysTest;
namespace g = t_nav_group;

constexpr U16 kNone = 0xFFFF;

class Clipboard : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    // The alarm task's mailbox takes the notes.
    H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    drain(M_ALARM);
    // The unit's connection of the store to the manager's copies.
    hooks_.table.findWaypoint = T_NAV_GROUP_u16FindWaypoint;
    hooks_.table.copyContentForAddLink = T_NAV_GROUP_u16CopyContentForAddLink;
    hooks_.install();
  }
  void TearDown() override {
    drain(M_ALARM);
    KeysTest::TearDown();
  }

  // Runs the action on a thread of its own while this one moves the virtual
  // clock over each of its sleeps (the busy notice waits one second).
  static void drive(const std::function<void()>& action) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      action();
      done.store(true);
    });
    EXPECT_TRUE(test_clock::advance_through_sleeps_of(worker.native_handle(), done, 3600000));
    worker.join();
  }
  static void paste() { drive([] { T_NAV_GROUP_vPasteSelectedItems(); }); }

  // The notes posted since the last look: how many, and the last one's text.
  struct Notes {
    size_t count;
    std::string last;
  };
  static Notes notes() {
    const std::vector<std::string> posted = drain_alarms();
    return {posted.size(), posted.empty() ? "" : posted.back()};
  }

  // The manager browsing the group (or the route inside its group).
  static void browse(U16 container) {
    g::s_InputState = STATE_ITEM_LIST;
    if (NAV_ITEM_bIsRoute(container)) {
      T_NAV_GROUP_bEnterRoute(container, kNone);
    } else {
      ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(container, kNone));
    }
  }
  // The row of the id highlighted in the browsed container.
  static void highlight(U16 id) {
    g::s_InputState = STATE_ITEM_LIST;
    g::s_u16FirstShowItemIndexInList = 0;
    for (U16 i = 0; i < g::s_u16ListCount; ++i) {
      if (g::s_u16ListIDs[i] != id) continue;
      g::s_u16FirstShowItemIndexInList = static_cast<U16>(i - i % g::s_u16MaxShowItems);
      g::vRebuildShowItems();
      g::s_u16HighlightIndex = static_cast<U16>(i % g::s_u16MaxShowItems);
    }
    ASSERT_EQ(g::u16HighlightedId(), id);
  }
  // The selection as a clipboard of entries taken in the given containers.
  static void select(std::initializer_list<std::pair<U16, U16>> entries) {
    U16 n = 0;
    for (const auto& [id, parent] : entries) {
      g::s_u16SelectedIDs[n] = id;
      g::s_u16SelectedIDParents[n] = parent;
      g::s_u16SelectedIDGrandparents[n] = kNone;
      ++n;
    }
    g::s_u16SelectedCount = n;
  }
  static U16 locked_waypoint(const char* name, S32 x = 1000) { return waypoint(name, true, x); }
  static std::vector<U16> points(U16 routeId) {
    const ROUTE* r = T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(routeId));
    return {r->anWaypoint, r->anWaypoint + ROUTE_nCount(*r)};
  }
  static bool used(U16 slotIndex) { return NAV_SLOT_bIsUsed(T_NAV_pWaypointTable()[slotIndex].u8StatusBits) != FALSE; }
  static bool locked(U16 id) { return T_NAV_bIsNotSharedLink(id) != FALSE; }
  // The only group item of a group.
  static U16 only_group_in(U16 grp) {
    U16 found = kNone;
    int n = 0;
    for (U16 i : items(grp)) {
      if (NAV_ITEM_bIsGroup(i)) {
        found = i;
        ++n;
      }
    }
    EXPECT_EQ(n, 1);
    return found;
  }
};

// ---- Taking items into the clipboard ----

TEST_F(Clipboard, TakingTheHighlightedItemEntersThePasteMode) {
  const U16 a = wp("A");
  const U16 r = route("R1", false, {a});
  const U16 t = track(3);
  const U16 grp = open_group("Lakes", {a, r, t});
  const U16 inner = group("Inner", grp);
  struct Case {
    void (*take)(U32);
    U16 id;
    BOOLEAN cut;
  };
  for (const Case& k : {Case{T_NAV_GROUP_vCopyHighlightedItem, a, FALSE}, Case{T_NAV_GROUP_vDupicateRoute, r, FALSE},
                        Case{T_NAV_GROUP_vDupicateTrack, t, FALSE}, Case{T_NAV_GROUP_vCutHighlightedItem, a, TRUE},
                        Case{T_NAV_GROUP_vMoveTrack, t, TRUE}, Case{T_NAV_GROUP_vMoveGroup, inner, TRUE},
                        Case{T_NAV_GROUP_vMoveRoute, r, TRUE}}) {
    T_NAV_GROUP_vSwitchToBrowseMode();
    g::s_u16SelectedCount = 7;
    browse(grp);
    highlight(k.id);
    k.take(0);
    EXPECT_EQ(g::s_u16SelectedCount, 1);
    EXPECT_EQ(g::s_u16SelectedIDs[0], k.id);
    EXPECT_EQ(g::s_u16SelectedIDParents[0], grp);
    EXPECT_EQ(g::s_bCutSelectedItems, k.cut);
    EXPECT_EQ(g::s_GroupMgrMode, MODE_PASTE);
    EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
    EXPECT_EQ(g::s_u16HighlightIndex, 0);
    EXPECT_STREQ(g::s_strLowSelectionBarText, "Paste here");
    EXPECT_STREQ(g::s_strInstructionText, "Select Directory to Paste Items");
  }
}

TEST_F(Clipboard, TheSelectionIsTakenAsItStands) {
  const U16 a = wp("A");
  const U16 grp = open_group("Lakes", {a});
  select({{a, grp}, {kNone, kNone}});
  T_NAV_GROUP_vCutSelectedItems(0);
  EXPECT_EQ(g::s_u16SelectedCount, 2);
  EXPECT_EQ(g::s_bCutSelectedItems, TRUE);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_PASTE);
  EXPECT_STREQ(g::s_strLowSelectionBarText, "Paste here");
  T_NAV_GROUP_vCopySelectedItems(0);
  EXPECT_EQ(g::s_u16SelectedCount, 2);
  EXPECT_EQ(g::s_bCutSelectedItems, FALSE);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_PASTE);
}

// A man-overboard waypoint's "Duplicate" or "Move": the bad click, nothing
// changes.
TEST_F(Clipboard, AManOverboardWaypointIsNotTaken) {
  const U16 mob = waypoint("MOB", false, 1000, NAV_SLOT_MOB_WAYPOINT);
  const U16 grp = open_group("Lakes", {mob});
  for (void (*take)(U32) : {T_NAV_GROUP_vCopyHighlightedItem, T_NAV_GROUP_vCutHighlightedItem}) {
    T_NAV_GROUP_vSwitchToBrowseMode();
    g::s_u16SelectedCount = 0;
    browse(grp);
    highlight(mob);
    clear_signals();
    take(0);
    EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
    EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
    EXPECT_EQ(g::s_u16SelectedCount, 0);
  }
}

// ---- Duplicate ----

// One record linked twice; deleting it from A later leaves it in B.
TEST_F(Clipboard, AWaypointDuplicatedIntoAnotherGroupIsOneRecordLinkedTwice) {
  const U16 w = wp("W");
  const U16 b = group("B", root_);
  const U16 a = open_group("A", {w});
  browse(a);
  highlight(w);
  T_NAV_GROUP_vCopyHighlightedItem(0);
  browse(b);
  const auto before = T_NAV_TWR_nGetWaypointCount();
  paste();
  EXPECT_TRUE(holds(a, w));
  EXPECT_TRUE(holds(b, w));
  EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), before);
  EXPECT_EQ(notes().last, "Total 1 items copied.");
  // Back to browsing the target with nothing taken.
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_u16CurrentGroupID, b);
  EXPECT_EQ(g::s_u16SelectedCount, 0);
  EXPECT_EQ(list(), std::vector<U16>{w});

  ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(a, w));
  collect();
  EXPECT_TRUE(used(w));
  EXPECT_TRUE(holds(b, w));
  EXPECT_FALSE(holds(a, w));
}

// Two waypoints and a group into a group: the note about groups, two links,
// no count note.
TEST_F(Clipboard, GroupsAreNotDuplicated) {
  const U16 w1 = wp("W1");
  const U16 w2 = wp("W2", 3000);
  const U16 target = group("T", root_);
  const U16 src = open_group("S", {w1, w2});
  const U16 inner = group("Inner", src);
  select({{w1, src}, {inner, src}, {w2, src}});
  T_NAV_GROUP_vCopySelectedItems(0);
  browse(target);
  paste();
  EXPECT_EQ(items(target), (std::vector<U16>{w1, w2}));
  EXPECT_EQ(drain_alarms(), std::vector<std::string>{"All items except groups will be copied"});
  EXPECT_TRUE(holds(src, inner));
}

// Only waypoints go into a route: a route into a route links nothing.
TEST_F(Clipboard, IntoARouteOnlyWaypointsAreDuplicated) {
  const U16 a = wp("A");
  const U16 b = wp("B", 3000);
  const U16 c = wp("C", 5000);
  const U16 other = route("R2", false, {c});
  const U16 r = route("R1", false, {a});
  const U16 grp = open_group("Lakes", {r, other, b});
  struct Case {
    void (*take)(U32);
    U16 item;
    std::vector<U16> after;
    const char* note;
  };
  for (const Case& k : {Case{T_NAV_GROUP_vDupicateRoute, other, {a}, "Total 0 items copied."},
                        Case{T_NAV_GROUP_vCopyHighlightedItem, b, {a, b}, "Total 1 items copied."}}) {
    browse(grp);
    highlight(k.item);
    k.take(0);
    browse(grp);
    browse(r);
    paste();
    EXPECT_EQ(points(r), k.after);
    EXPECT_EQ(notes().last, k.note);
    EXPECT_EQ(g::s_u16CurrentGroupID, r);
  }
}

// The low bar's right key pastes: in the paste mode, and in the selection
// modes of a duplicate and a move right after their done action.
TEST_F(Clipboard, TheLowBarPastes) {
  const U16 w1 = wp("W1");
  const U16 w2 = wp("W2", 3000);
  const U16 target = group("T", root_);
  const U16 src = open_group("S", {w1, w2});
  const CURSOR_POSITION east = CURSOR_EAST;
  // "Move" of the highlighted waypoint, then the bar in the target.
  browse(src);
  highlight(w1);
  T_NAV_GROUP_vCutHighlightedItem(0);
  browse(target);
  drive([&] { T_NAV_GROUP_bLowSelectionBarHandleKeys(KEY_BIT_CURSOR, &east); });
  EXPECT_EQ(items(target), std::vector<U16>{w1});
  EXPECT_EQ(items(src), std::vector<U16>{w2});
  // "Select Multiple and . . ." "Duplicate": the done action takes the
  // selection, the paste follows at once.
  g::s_GroupMgrMode = MODE_MULTI_SELECT;
  g::s_GroupMultiSelectMode = GROUP_MULTI_SELECT_DUPLICATE;
  g::s_FuncPtr_MultiSelectDone = T_NAV_GROUP_vCopySelectedItems;
  select({{w2, src}});
  browse(target);
  drive([&] { T_NAV_GROUP_bLowSelectionBarHandleKeys(KEY_BIT_CURSOR, &east); });
  EXPECT_EQ(items(target), (std::vector<U16>{w1, w2}));
  EXPECT_EQ(items(src), std::vector<U16>{w2});
  EXPECT_EQ(notes().last, "Total 1 items copied.");
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_GroupMultiSelectMode, GROUP_MULTI_SELECT_INVALID);
}

// A target that is neither a group nor a route: nothing at all.
TEST_F(Clipboard, APasteWithoutAContainerDoesNothing) {
  const U16 w = wp("W");
  const U16 grp = open_group("Lakes", {w});
  select({{w, grp}});
  T_NAV_GROUP_vCutSelectedItems(0);
  g::s_u16CurrentGroupID = w;
  const auto before = snapshot();
  paste();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_PASTE);
  EXPECT_EQ(notes().count, 0u);
}

// ---- Move ----

TEST_F(Clipboard, AMovedItemLeavesWhereItWasTaken) {
  const U16 w = wp("W");
  const U16 t = track(4);
  const U16 target = group("T", root_);
  const U16 src = open_group("S", {w, t});
  select({{w, src}, {t, src}});
  T_NAV_GROUP_vCutSelectedItems(0);
  browse(target);
  paste();
  EXPECT_EQ(items(target), (std::vector<U16>{w, t}));
  EXPECT_TRUE(items(src).empty());
  EXPECT_EQ(notes().last, "Total 2 items moved.");
}

// A locked waypoint moved into a shared group: a shared copy (or the identical
// shared one) is linked, the locked one unlinked and collected.
TEST_F(Clipboard, ALockedWaypointMovedIntoASharedGroupBecomesShared) {
  struct Case {
    const char* name;
    S32 x;
    bool identicalExists;
  };
  const U16 target = open_group("S", {});
  for (const Case& k : {Case{"LW", 1000, false}, Case{"LX", 7000, true}}) {
    SCOPED_TRACE(k.name);
    const U16 lw = locked_waypoint(k.name, k.x);
    const U16 lockedGroup = group(k.name, root_, true);
    link(lockedGroup, lw);
    U16 twin = kNone;
    if (k.identicalExists) {
      twin = waypoint(k.name, false, k.x);
      link(root_, twin);
    }
    const int stored = T_NAV_TWR_nGetWaypointCount();
    select({{lw, lockedGroup}});
    T_NAV_GROUP_vCutSelectedItems(0);
    browse(target);
    paste();
    const std::vector<U16> in = items(target);
    ASSERT_FALSE(in.empty());
    const U16 arrived = in.back();
    EXPECT_FALSE(locked(arrived));
    EXPECT_EQ(std::memcmp(T_NAV_pGetWaypoint(arrived)->sName, k.name, 3), 0);
    if (k.identicalExists) {
      EXPECT_EQ(arrived, twin);
    }
    EXPECT_FALSE(holds(lockedGroup, lw));
    EXPECT_FALSE(used(lw));
    // The locked one is gone; a copy took its place unless the twin was used.
    EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), k.identicalExists ? stored - 1 : stored);
    EXPECT_EQ(notes().last, "Total 1 items moved.");
  }
}

// Into the root an item of either side moves unchanged.
TEST_F(Clipboard, IntoTheRootAnItemMovesUnchanged) {
  const U16 lw = locked_waypoint("LW");
  const U16 sw = wp("SW", 4000);
  const U16 lockedGroup = group("L", root_, true);
  link(lockedGroup, lw);
  const U16 src = open_group("S", {sw});
  select({{lw, lockedGroup}, {kNone, kNone}, {sw, src}});
  T_NAV_GROUP_vCutSelectedItems(0);
  browse(root_);
  ASSERT_EQ(g::s_u16ParentGroupID, kNone);
  paste();
  EXPECT_TRUE(holds(root_, lw));
  EXPECT_TRUE(locked(lw));
  EXPECT_TRUE(used(lw));
  EXPECT_FALSE(holds(lockedGroup, lw));
  EXPECT_FALSE(holds(src, sw));
  EXPECT_EQ(notes().last, "Total 2 items moved.");
}

// Moving group A while inside A, its child or its grandchild (a group or a
// route): refused with the note, nothing changes. Into a sibling it moves.
TEST_F(Clipboard, AGroupIsNotMovedIntoItselfOrBelowItself) {
  const U16 w = wp("W");
  const U16 a = group("A", root_);
  const U16 child = group("C", a);
  const U16 grandchild = group("GC", child);
  const U16 deep = group("D", grandchild);
  const U16 r = route("R", false, {w});
  link(grandchild, r);
  const U16 sibling = group("B", root_);
  open_group("Lakes", {});
  struct Case {
    std::vector<U16> path;  // browsed from the root down
    bool refused;
  };
  for (const Case& k : {Case{{a}, true}, Case{{a, child}, true}, Case{{a, child, grandchild}, true},
                        Case{{a, child, grandchild, deep}, true}, Case{{a, child, grandchild, r}, true},
                        Case{{sibling}, false}}) {
    SCOPED_TRACE(k.path.size());
    T_NAV_GROUP_vSwitchToBrowseMode();
    browse(root_);
    highlight(a);
    T_NAV_GROUP_vMoveGroup(0);
    for (U16 step : k.path) browse(step);
    const auto before = snapshot();
    paste();
    if (k.refused) {
      EXPECT_EQ(snapshot(), before);
      EXPECT_EQ(notes().last, "The items cannot be moved into the desired directory.");
    } else {
      EXPECT_TRUE(holds(sibling, a));
      EXPECT_FALSE(holds(root_, a));
      EXPECT_EQ(notes().last, "Total 1 items moved.");
    }
    EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  }
}

// A locked group moved into a shared group arrives once, as a shared copy
// of its whole content; the locked one is unlinked and collected.
TEST_F(Clipboard, ALockedGroupMovedIntoASharedGroupArrivesOnceAsASharedCopy) {
  const U16 lw = locked_waypoint("LW");
  const U16 lw2 = locked_waypoint("LW2", 3000);
  const U16 lg = group("LG", root_, true);
  const U16 sub = group("SUB", lg, true);
  link(lg, lw);
  link(sub, lw2);
  const U16 lr = route("LR", true, {lw, lw2});
  link(lg, lr);
  const U16 target = open_group("S", {});
  select({{lg, root_}});
  T_NAV_GROUP_vCutSelectedItems(0);
  browse(target);
  paste();
  const U16 copy = only_group_in(target);
  ASSERT_NE(copy, kNone);
  EXPECT_NE(copy, lg);
  EXPECT_FALSE(locked(copy));
  EXPECT_FALSE(holds(root_, lg));
  std::vector<U16> inCopy = items(copy);
  ASSERT_EQ(inCopy.size(), 3u);
  for (U16 i : inCopy) EXPECT_FALSE(locked(i)) << i;
  const U16 subCopy = inCopy[0];
  ASSERT_TRUE(NAV_ITEM_bIsGroup(subCopy));
  ASSERT_EQ(items(subCopy).size(), 1u);
  EXPECT_FALSE(locked(items(subCopy)[0]));
  const U16 routeCopy = inCopy[2];
  ASSERT_TRUE(NAV_ITEM_bIsRoute(routeCopy));
  for (U16 p : points(routeCopy)) EXPECT_FALSE(locked(p));
  EXPECT_EQ(points(routeCopy), (std::vector<U16>{inCopy[1], items(subCopy)[0]}));
  // Nothing links the locked side's records any more.
  EXPECT_FALSE(used(lw));
  EXPECT_FALSE(used(lw2));
  EXPECT_EQ(notes().last, "Total 1 items moved.");
}

// ---- Copies across the sides ----

TEST_F(Clipboard, TheIdenticalWaypointIgnoresOnlyTheHideFlag) {
  const U16 first = wp("W");
  const U16 second = wp("W");
  ASSERT_NE(first, second);
  WAYPOINT probe = *T_NAV_pGetWaypoint(first);
  EXPECT_EQ(T_NAV_GROUP_u16FindWaypoint(&probe), first);
  WAYPOINT_vSetHide(probe, TRUE);
  EXPECT_EQ(T_NAV_GROUP_u16FindWaypoint(&probe), first);
  struct Case {
    const char* what;
    std::function<void(WAYPOINT&)> change;
  };
  for (const Case& k : {Case{"side", [](WAYPOINT& w) { WAYPOINT_vSetWpNotShared(w, TRUE); }},
                        Case{"kind", [](WAYPOINT& w) { WAYPOINT_vSetStatus(w, NAV_SLOT_MOB_WAYPOINT); }},
                        Case{"icon", [](WAYPOINT& w) { ++w.u8Icon; }},
                        Case{"depth", [](WAYPOINT& w) { ++w.u16Depth; }},
                        Case{"date", [](WAYPOINT& w) { ++w.u32DateTime; }},
                        Case{"x", [](WAYPOINT& w) { ++w.pt.x; }}, Case{"y", [](WAYPOINT& w) { ++w.pt.y; }},
                        Case{"name", [](WAYPOINT& w) { w.sName[0] = 'X'; }}}) {
    WAYPOINT w = *T_NAV_pGetWaypoint(first);
    k.change(w);
    EXPECT_EQ(T_NAV_GROUP_u16FindWaypoint(&w), kNone) << k.what;
  }
  EXPECT_EQ(T_NAV_GROUP_u16FindWaypoint(nullptr), kNone);
}

// The store's link across the sides copies only in the browse, edit and
// paste modes.
TEST_F(Clipboard, TheLinkAcrossTheSidesCopiesOnlyInFourModes) {
  const U16 lw = locked_waypoint("LW");
  const U16 shared = group("S", root_);
  struct Case {
    GROUP_MGR_MODE mode;
    bool copies;
  };
  for (const Case& k : {Case{MODE_BROWSE, true}, Case{MODE_EDIT_GROUP, true}, Case{MODE_EDIT_ROUTE, true},
                        Case{MODE_PASTE, true}, Case{MODE_MULTI_SELECT, false}, Case{MODE_SEARCH, false},
                        Case{MODE_INVALID, false}, Case{MODE_WAYPOINTSETTINGS, false}}) {
    g::s_GroupMgrMode = k.mode;
    const U16 id = T_NAV_GROUP_u16CopyContentForAddLink(FALSE, shared, lw);
    if (k.copies) {
      ASSERT_NE(id, kNone);
      EXPECT_NE(id, lw);
      EXPECT_FALSE(locked(id));
      EXPECT_EQ(std::memcmp(T_NAV_pGetWaypoint(id)->sName, "LW", 2), 0);
      T_NAV_bDeleteWaypoint(id, FALSE);
    } else {
      EXPECT_EQ(id, lw) << k.mode;
    }
  }
  g::s_GroupMgrMode = MODE_BROWSE;
  // Already on the side, or no record: unchanged, or 0xFFFF.
  EXPECT_EQ(T_NAV_GROUP_u16CopyContentForAddLink(TRUE, shared, lw), lw);
  EXPECT_EQ(T_NAV_GROUP_u16CopyContentForAddLink(FALSE, shared, 2500), kNone);
  EXPECT_EQ(T_NAV_GROUP_u16CopyContentForAddLink(FALSE, shared, NAV_ITEM_uidRoute(49)), kNone);
  // Through the store: the shared copy is what the shared group holds.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(shared, lw));
  ASSERT_EQ(items(shared).size(), 1u);
  EXPECT_FALSE(locked(items(shared)[0]));
}

// A route copied to its side: every point on that side, in order.
TEST_F(Clipboard, ARouteCopyKeepsItsPointsOnItsSide) {
  const U16 a = wp("A");
  const U16 b = wp("B", 3000);
  ROUTE rec = nav_tables::make_route(true, nav_tables::kNow, "RX", {a, b, a});
  ROUTE_vSetHide(rec, TRUE);
  const U16 id = T_NAV_GROUP_u16CopyRouteContent(&rec);
  ASSERT_TRUE(NAV_ITEM_bIsRoute(id));
  const ROUTE* r = T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(id));
  EXPECT_EQ(ROUTE_bRtNotShared(*r), TRUE);
  EXPECT_EQ(ROUTE_bHide(*r), TRUE);
  EXPECT_EQ(std::strncmp(r->sName, "RX", NAV_ROUTE_NAME_BYTES), 0);
  const std::vector<U16> p = points(id);
  ASSERT_EQ(p.size(), 3u);
  for (U16 i : p) EXPECT_TRUE(locked(i));
  EXPECT_EQ(p[0], p[2]);
  EXPECT_NE(p[0], p[1]);
  EXPECT_EQ(T_NAV_GROUP_u16CopyRouteContent(nullptr), kNone);
}

// The copy of the default group becomes the default group; a group with no
// header is not copied.
TEST_F(Clipboard, TheDefaultGroupsCopyBecomesTheDefault) {
  const U16 w = wp("W");
  const U16 grp = group("G", root_);
  link(grp, w);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(grp));
  const U16 copy = T_NAV_GROUP_u16CopySelectedGroupContent(grp, root_, TRUE);
  ASSERT_NE(copy, kNone);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), copy);
  EXPECT_TRUE(locked(copy));
  EXPECT_TRUE(holds(root_, copy));
  ASSERT_EQ(items(copy).size(), 1u);
  EXPECT_TRUE(locked(items(copy)[0]));
  EXPECT_EQ(T_NAV_GROUP_u16CopySelectedGroupContent(w, root_, TRUE), kNone);
}

// A body chain that loops or a group that holds itself ends the copy's walk:
// each item is copied once.
TEST_F(Clipboard, TheGroupCopyEndsOnADamagedTree) {
  const U16 w = wp("W");
  const U16 w2 = wp("W2", 3000);
  const U16 grp = group("G", root_);
  link(grp, w);
  const U16 inner = group("I", grp);
  link(inner, w2);
  // The inner group's body names the inner group and its outer one.
  GROUP_BODY& innerBody = slot(slot(inner).header.u16FirstBodyIndex).body;
  innerBody.u16Item[1] = inner;
  innerBody.u16Item[2] = grp;
  // The outer group's body chain points back at itself.
  const U16 firstBody = slot(grp).header.u16FirstBodyIndex;
  slot(firstBody).body.u16NextIndex = firstBody;
  const U16 copy = T_NAV_GROUP_u16CopySelectedGroupContent(grp, root_, TRUE);
  ASSERT_NE(copy, kNone);
  const std::vector<U16> in = items(copy);
  ASSERT_EQ(in.size(), 2u);
  EXPECT_TRUE(locked(in[0]));
  EXPECT_TRUE(NAV_ITEM_bIsGroup(in[1]));
  EXPECT_EQ(items(in[1]).size(), 1u);
}

// ---- "Add/Remove" on a group ----

TEST_F(Clipboard, AddRemoveEntersTheGroupEditMode) {
  const U16 grp = open_group("Home", {});
  const U16 inner = group("Lakes", grp);
  browse(grp);
  highlight(inner);
  g::s_u32GroupEditUndoListCount = 5;
  T_NAV_GROUP_vAddRemoveGroup(0);
  EXPECT_STREQ(g::s_strLowSelectionBarText, "Save Lakes");
  EXPECT_STREQ(g::s_strInstructionText, "Edit Group: Lakes, then select Save");
  EXPECT_EQ(g::s_u16CurrentEditGroupID, inner);
  EXPECT_EQ(g::s_u32GroupEditUndoListCount, 0u);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_EDIT_GROUP);
}

}  // namespace
}  // namespace clipboard_test
