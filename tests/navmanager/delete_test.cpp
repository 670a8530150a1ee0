// The manager's deletes and export: the single deletes with their
// confirmations and the refusals for what the navigated route uses, all
// instances (also on a damaged tree), the default group's reset, the
// multiple selection's delete with its "No" and its refusal while
// navigating, the immediate delete, the export's hand-over to the card task,
// the menu entries, and confirmed deletes against the drawing.
#include <atomic>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "keys_env.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/navdata_hooks.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/l_mutex.h"
#include "support/virtual_drive.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"

namespace delete_test {
namespace {

using keys_env::KeysTest;
using manager_env::Posted;
namespace g = t_nav_group;

constexpr U16 kNone = 0xFFFF;

class Delete : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TMMC"), M_MMC, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateValueU32(FOURCC("INIP"), 0, P_NORMAL);
    savedCurrent_ = *T_NAV_pGetCurrentRoute();
    *T_NAV_pGetCurrentRoute() = ROUTE{};
    T_MESSAGEBOX_vResetForTests();
    T_NAV_ALARM_vResetForTests();
    drain(M_ALARM);
    drain(M_MMC);
  }
  void TearDown() override {
    *T_NAV_pGetCurrentRoute() = savedCurrent_;
    H_DATABASE_bUpdateValueU32(FOURCC("INIP"), 0, P_NORMAL);
    T_MESSAGEBOX_vResetForTests();
    T_NAV_ALARM_vResetForTests();
    drain(M_ALARM);
    drain(M_MMC);
    KeysTest::TearDown();
  }
  // The navigated route holds these points; INIP says a route is navigated.
  static void navigate(std::initializer_list<U16> points) {
    set_navigated_route(points);
    H_DATABASE_bUpdateValueU32(FOURCC("INIP"), 1, P_NORMAL);
  }
  // The container listed with the item highlighted.
  static void highlight_in(U16 container, U16 id) {
    if (NAV_ITEM_bIsRoute(container) != FALSE) {
      T_NAV_GROUP_bEnterRoute(container, id);
    } else {
      T_NAV_GROUP_bEnterGroup(container, id);
    }
    g::s_InputState = STATE_ITEM_LIST;
    ASSERT_EQ(g::u16HighlightedId(), id);
  }
  static std::string head_box() {
    char head[512] = {};
    T_MESSAGEBOX_vCopyHeadStatement(head, sizeof head);
    return head;
  }
  static bool alarmed(const std::string& text) {
    const std::vector<std::string> seen = drain_alarms();
    return std::find(seen.begin(), seen.end(), text) != seen.end();
  }
  // "Yes" or "No" of the box through the relay, from another thread as the
  // message-box task does.
  static void yes() { std::thread([] { T_NAV_GROUP_vNavConfYes(); }).join(); }
  static void no() { std::thread([] { T_NAV_GROUP_vNavConfNo(); }).join(); }
  static bool used(U16 slot) { return kind(slot) != NAV_SLOT_FREE; }
  static bool route_kept(U16 route) { return ROUTE_nCount(*T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(route))) != 0; }
  static bool track_kept(U16 index) { return T_NAV_pTrackHeaderTable()[index].u16Count != 0; }
  // A link written straight into the group's first free entry, as a damaged
  // or foreign tree may hold it (the store refuses a second link).
  static void raw_link(U16 group, U16 item) {
    for (U16 body : bodies(group)) {
      for (U16& entry : slot(body).body.u16Item) {
        if (entry == kNone) {
          entry = item;
          return;
        }
      }
    }
    ADD_FAILURE() << "no free entry";
  }
  static std::vector<U16> points(U16 route) {
    const ROUTE* r = T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(route));
    return {r->anWaypoint, r->anWaypoint + ROUTE_nCount(*r)};
  }
  // Selection entries (id, parent) as the selection modes leave them.
  static void select(std::initializer_list<std::pair<U16, U16>> entries) {
    g::s_u16SelectedCount = 0;
    for (auto [id, parent] : entries) {
      g::s_u16SelectedIDs[g::s_u16SelectedCount] = id;
      g::s_u16SelectedIDParents[g::s_u16SelectedCount] = parent;
      g::s_u16SelectedIDGrandparents[g::s_u16SelectedCount] = kNone;
      ++g::s_u16SelectedCount;
    }
    g::s_GroupMgrMode = MODE_MULTI_SELECT;
  }
  // The low bar's done action as the key map runs it: the action under the
  // mutex, the purpose cleared, then the box set up.
  static void done() {
    void (*action)(U32) = g::s_FuncPtr_MultiSelectDone;
    ASSERT_NE(action, nullptr);
    {
      MutexGuard lock(RES_NAV_DATA);
      action(0);
      EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u) << "no box while the mutex is held";
      g::s_GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
      g::s_FuncPtr_MultiSelectDone = nullptr;
    }
    g::vPostPendingConfirm();
  }
  static void start_delete_selection() {
    g::s_FuncPtr_MultiSelectDone = T_NAV_GROUP_vDeleteSelectedConfirm;
    g::s_GroupMultiSelectMode = GROUP_MULTI_SELECT_DELETE;
  }
  // Runs the work in a thread while the virtual clock is moved past its
  // sleeps (the busy notice waits one second on the unit's clock).
  static void on_the_clock(void (*work)()) {
    std::atomic<bool> finished{false};
    std::thread t([&] {
      work();
      finished = true;
    });
    EXPECT_TRUE(test_clock::advance_until(finished, 50, 600000));
    t.join();
  }

  ROUTE savedCurrent_{};
};

// ---- Single items ----

TEST_F(Delete, WaypointLinkedInTwoGroupsStaysInTheOtherAndTheStore) {
  const U16 a = wp("A1");
  const U16 grpB = group("B", root_);
  link(grpB, a);
  const U16 grpA = open_group("A", {a});
  highlight_in(grpA, a);
  T_NAV_GROUP_vDeleteWaypointEX();
  EXPECT_EQ(head_box(), "Delete Waypoint?");
  EXPECT_EQ(g::s_FuncPtr_NavConf_Yes, T_NAV_GROUP_vDeleteWaypoint);
  yes();
  EXPECT_FALSE(holds(grpA, a));
  EXPECT_TRUE(holds(grpB, a));
  collect();
  EXPECT_TRUE(used(a));
  // The container opened again with nothing highlighted.
  EXPECT_EQ(g::s_u16CurrentGroupID, grpA);
  EXPECT_EQ(g::s_u16ListCount, 0);
  EXPECT_NE(T_NAV_bUpdateHideStatusPending(), FALSE);
}

TEST_F(Delete, WaypointInAnOpenRouteLeavesOnlyTheRoute) {
  const U16 a = wp("A1");
  const U16 b = wp("B1");
  const U16 r = route("R1", false, {a, b, a});
  const U16 grp = open_group("G", {a, b, r});
  highlight_in(r, b);
  T_NAV_GROUP_vDeleteWaypointEX();
  yes();
  EXPECT_EQ(points(r), (std::vector<U16>{a, a}));
  EXPECT_TRUE(holds(grp, b));
  collect();
  EXPECT_TRUE(used(b));
  EXPECT_EQ(g::s_u16CurrentGroupID, r);
}

TEST_F(Delete, WaypointOfTheNavigatedRouteIsRefusedWithoutABox) {
  const U16 a = wp("A1");
  const U16 grp = open_group("G", {a});
  navigate({a});
  using Action = void (*)(U32);
  for (Action refused : {Action{T_NAV_GROUP_vDeleteWaypointEX}, Action{T_NAV_GROUP_vDeleteAllInstancesWaypoint}}) {
    highlight_in(grp, a);
    clear_signals();
    refused(0);
    EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
    EXPECT_TRUE(alarmed("Waypoint cannot be deleted because it is used in a route"));
    EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
    EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
    EXPECT_EQ(g::s_FuncPtr_NavConf_Yes, nullptr);
    EXPECT_TRUE(holds(grp, a));
  }
}

TEST_F(Delete, ConfirmationsOfEachKind) {
  const U16 a = wp("A1");
  const U16 r = route("R1", false, {a});
  const U16 t = track(3);
  const U16 grp = open_group("G", {a, r, t});
  const U16 sub = group("Sub", grp);
  struct Case {
    U16 id;
    void (*ask)(U32);
    const char* text;
    void (*pending)();
  };
  for (const Case& c : {Case{a, T_NAV_GROUP_vDeleteWaypointEX, "Delete Waypoint?", T_NAV_GROUP_vDeleteWaypoint},
                        Case{r, T_NAV_GROUP_vDeleteRouteEX, "Delete Route?", T_NAV_GROUP_vDeleteRoute},
                        Case{sub, T_NAV_GROUP_vDeleteGroupEX, "Delete Group?", T_NAV_GROUP_vDeleteGroup},
                        Case{t, T_NAV_GROUP_vDeleteTrackEX, "Delete Track?", T_NAV_GROUP_vDeleteTrack}}) {
    SCOPED_TRACE(c.text);
    T_MESSAGEBOX_vResetForTests();
    highlight_in(grp, c.id);
    c.ask(0);
    EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
    EXPECT_EQ(head_box(), c.text);
    EXPECT_EQ(g::s_FuncPtr_NavConf_Yes, c.pending);
    yes();
    EXPECT_FALSE(holds(grp, c.id));
  }
  // The route and the group were collected at once; the track's record stays
  // until the next collection.
  EXPECT_FALSE(route_kept(r));
  EXPECT_FALSE(used(NAV_ITEM_u16GroupIndex(sub)));
  EXPECT_TRUE(track_kept(3));
}

TEST_F(Delete, NavigatedRouteIsRefusedAtTheAnswer) {
  const U16 a = wp("A1");
  const U16 b = wp("B1");
  const U16 r = route("R1", false, {a, b});
  const U16 grp = open_group("G", {r});
  navigate({b});
  using Action = void (*)(U32);
  for (Action ask : {Action{T_NAV_GROUP_vDeleteRouteEX}, Action{T_NAV_GROUP_vDeleteAllInstancesRoute}}) {
    T_MESSAGEBOX_vResetForTests();
    T_NAV_ALARM_vResetForTests();
    highlight_in(grp, r);
    ask(0);
    ASSERT_EQ(T_MESSAGEBOX_u32CountConf(), 1u) << "the box is asked while navigating";
    EXPECT_EQ(head_box(), ask == Action{T_NAV_GROUP_vDeleteRouteEX} ? "Delete Route?" : "Delete All Route Instances ?");
    clear_signals();
    if (ask == Action{T_NAV_GROUP_vDeleteRouteEX}) {
      yes();
    } else {
      std::thread(T_NAV_GROUP_vDeleteAllInstancesRouteMsgConfirm).join();
    }
    EXPECT_STREQ(T_NAV_ALARM_pcNoteText(), "This Route is in use and cannot be deleted");
    EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
    EXPECT_TRUE(holds(grp, r));
    EXPECT_TRUE(route_kept(r));
  }
}

// Deleting the default group, the group holding it, or one above it resets
// the default to the root with the note; another group leaves it alone.
TEST_F(Delete, DefaultGroupIsResetToTheRootWhenItsBranchIsDeleted) {
  struct Case {
    int depth;  // of the default group below the deleted one; -1: elsewhere
    bool reset;
  };
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{-1, false}}) {
    SCOPED_TRACE(c.depth);
    const std::string n = std::to_string(c.depth + 1);
    const U16 top = group(("Top" + n).c_str(), root_);
    const U16 child = group(("Child" + n).c_str(), top);
    const U16 grandchild = group(("Grand" + n).c_str(), child);
    const U16 other = group(("Other" + n).c_str(), root_);
    const U16 def = c.depth == 0 ? top : c.depth == 1 ? child : c.depth == 2 ? grandchild : other;
    T_NAV_GROUP_vSetup();
    ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(def));
    H_DATABASE_bUpdateValueU32(FOURCC("SNDG"), def, P_NORMAL);
    T_NAV_ALARM_vResetForTests();
    highlight_in(root_, top);
    T_NAV_GROUP_vDeleteGroupEX();
    yes();
    EXPECT_FALSE(holds(root_, top));
    EXPECT_FALSE(used(NAV_ITEM_u16GroupIndex(grandchild))) << "the subtree is collected";
    if (c.reset) {
      EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root_);
      EXPECT_EQ(u32("SNDG"), root_);
      EXPECT_STREQ(T_NAV_ALARM_pcNoteText(), "The default group will be deleted and reset to Home.");
    } else {
      EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), other);
      EXPECT_EQ(u32("SNDG"), other);
    }
    T_NAV_GROUP_vShutdown();
    T_MESSAGEBOX_vResetForTests();
  }
}

// ---- All instances ----

TEST_F(Delete, AllInstancesOfAWaypointLeaveEveryGroupAndRouteThenTheStore) {
  const U16 a = wp("A1");
  const U16 b = wp("B1");
  const U16 deep = chain(3);
  link(deep, a);
  raw_link(deep, a);
  const U16 r = route("R1", false, {a, b, a, a});
  link(deep, r);
  const U16 grp = open_group("G", {a, b});
  highlight_in(grp, a);
  T_NAV_GROUP_vDeleteAllInstancesWaypoint();
  EXPECT_EQ(head_box(), "Delete All Waypoint Instances?");
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  std::thread(T_NAV_GROUP_vDeleteAllInstancesWaypointMsgConfirm).join();
  EXPECT_FALSE(holds(grp, a));
  EXPECT_FALSE(holds(deep, a));
  EXPECT_EQ(points(r), std::vector<U16>{b});
  EXPECT_FALSE(used(a)) << "collected";
  EXPECT_TRUE(used(b));
  EXPECT_EQ(list(), std::vector<U16>{b});
}

TEST_F(Delete, AllInstancesOfATrackRemoveEveryLinkAndLeaveTheRecordForTheClose) {
  const U16 t = track(4);
  const U16 other = group("Other", root_);
  link(other, t);
  const U16 grp = open_group("G", {t});
  highlight_in(grp, t);
  T_NAV_GROUP_vDeleteAllInstancesTrack();
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u) << "no confirmation";
  EXPECT_FALSE(holds(grp, t));
  EXPECT_FALSE(holds(other, t));
  EXPECT_TRUE(track_kept(4));
  // The manager's close collects it.
  T_NAV_GROUP_vReset(0);
  EXPECT_FALSE(track_kept(4));
}

TEST_F(Delete, AllInstancesFromAGroupTakesOnlyItsSubtreeAndNoGroups) {
  const U16 a = wp("A1");
  const U16 left = group("Left", root_);
  const U16 right = group("Right", root_);
  link(left, a);
  link(right, a);
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(left, a);
  EXPECT_FALSE(holds(left, a));
  EXPECT_TRUE(holds(right, a));
  // A group is never the item, a waypoint never the container.
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(root_, right);
  EXPECT_TRUE(holds(root_, right));
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(a, a);
  EXPECT_TRUE(holds(right, a));
}

// A group that holds itself, a loop of groups and a body chain that runs back
// into itself: the walk ends and every link to the item goes.
TEST_F(Delete, AllInstancesEndOnADamagedTree) {
  const U16 a = wp("A1");
  const U16 x = group("X", root_);
  const U16 y = group("Y", x);
  link(y, a);
  // Y holds X and itself.
  raw_link(y, x);
  raw_link(y, y);
  // X's chain: two bodies, the second pointing back to the first.
  for (int i = 0; i < NAV_GROUP_BODY_ITEMS; ++i) link(x, wp(("F" + std::to_string(i)).c_str()));
  link(x, a);
  const std::vector<U16> chainOfX = bodies(x);
  ASSERT_GE(chainOfX.size(), 2u);
  slot(chainOfX.back()).body.u16NextIndex = chainOfX.front();
  std::atomic<bool> finished{false};
  std::thread t([&] {
    T_NAV_GROUP_vDeleteAllInstancesFromGroup(root_, a);
    finished = true;
  });
  t.join();
  EXPECT_TRUE(finished.load());
  EXPECT_FALSE(holds(x, a));
  EXPECT_FALSE(holds(y, a));
}

// ---- The multiple selection ----

TEST_F(Delete, SelectionDeleteNoReturnsToTheSelection) {
  const U16 a = wp("A1");
  const U16 grp = open_group("G", {a});
  select({{a, grp}});
  start_delete_selection();
  done();
  EXPECT_EQ(head_box(), "Confirm deletion");
  EXPECT_EQ(g::s_FuncPtr_NavConf_Yes, T_NAV_GROUP_vDeleteSelectedItemsEx);
  EXPECT_EQ(g::s_FuncPtr_NavConf_No, T_NAV_GROUP_vCancelDeleteSelectedItemsEx);
  EXPECT_EQ(g::s_GroupMultiSelectMode, GROUP_MULTI_SELECT_INVALID);
  clear_signals();
  no();
  EXPECT_EQ(g::s_FuncPtr_MultiSelectDone, T_NAV_GROUP_vDeleteSelectedConfirm);
  EXPECT_EQ(g::s_GroupMultiSelectMode, GROUP_MULTI_SELECT_DELETE);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_MULTI_SELECT);
  EXPECT_EQ(g::s_u16SelectedCount, 1);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_TRUE(holds(grp, a));
}

TEST_F(Delete, SelectionDeleteYesUnlinksCollectsAndBrowses) {
  const U16 a = wp("A1");
  const U16 b = wp("B1");
  const U16 keep = wp("K1");
  const U16 r = route("R1", false, {a, keep});
  const U16 sub = group("Sub", root_);
  const U16 grp = open_group("G", {a, b, keep, r});
  link(grp, sub);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(sub));
  // A hole left by a deselection is passed over.
  select({{a, grp}, {kNone, grp}, {b, grp}, {r, grp}, {sub, grp}});
  start_delete_selection();
  done();
  g::s_FuncPtr_NavConf_No = nullptr;
  on_the_clock([] { T_NAV_GROUP_vNavConfYes(); });
  EXPECT_EQ(list(), std::vector<U16>{keep});
  EXPECT_FALSE(used(a));
  EXPECT_FALSE(used(b));
  EXPECT_FALSE(route_kept(r));
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root_);
  EXPECT_EQ(u32("SNDG"), root_);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_u16SelectedCount, 0);
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  EXPECT_FALSE(T_NAV_bIsBusyNotice());
}

TEST_F(Delete, SelectionHoldingANavigatedRouteDeletesNothing) {
  const U16 a = wp("A1");
  const U16 b = wp("B1");
  const U16 r = route("R1", false, {a, b});
  const U16 grp = open_group("G", {a, r});
  navigate({b});
  select({{a, grp}, {r, grp}});
  start_delete_selection();
  done();
  clear_signals();
  yes();
  EXPECT_STREQ(T_NAV_ALARM_pcNoteText(), "Some of the selected data is in use and cannot be deleted");
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_TRUE(holds(grp, a));
  EXPECT_TRUE(holds(grp, r));
  EXPECT_EQ(g::s_u16SelectedCount, 2);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_MULTI_SELECT);
  EXPECT_EQ(g::s_FuncPtr_MultiSelectDone, T_NAV_GROUP_vDeleteSelectedConfirm);
  EXPECT_EQ(g::s_GroupMultiSelectMode, GROUP_MULTI_SELECT_DELETE);
}

// The refusal looks only while a route is navigated (INIP's low byte).
TEST_F(Delete, SelectionIsCheckedOnlyWhileNavigating) {
  const U16 a = wp("A1");
  const U16 grp = open_group("G", {a});
  navigate({a});
  H_DATABASE_bUpdateValueU32(FOURCC("INIP"), 0x100, P_NORMAL);
  select({{a, grp}});
  start_delete_selection();
  done();
  on_the_clock([] { T_NAV_GROUP_vNavConfYes(); });
  EXPECT_FALSE(holds(grp, a));
  EXPECT_EQ(g::s_u16SelectedCount, 0);
}

TEST_F(Delete, ImmediateSelectionDeleteUnlinksWithoutCollecting) {
  const U16 a = wp("A1");
  const U16 b = wp("B1");
  const U16 grp = open_group("G", {a, b});
  navigate({a});
  select({{a, grp}});
  T_NAV_GROUP_vDeleteSelectedItems();
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
  EXPECT_FALSE(holds(grp, a)) << "no in-use check";
  EXPECT_TRUE(used(a)) << "no collection";
  EXPECT_EQ(list(), std::vector<U16>{b});
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_u16SelectedCount, 0);
}

// ---- Export ----

TEST_F(Delete, ExportConfirmsAndItsNoReturnsToTheSelection) {
  const U16 a = wp("A1");
  const U16 grp = open_group("G", {a});
  select({{a, grp}});
  g::s_FuncPtr_MultiSelectDone = T_NAV_GROUP_vExportSelectedItems;
  g::s_GroupMultiSelectMode = GROUP_MULTI_SELECT_EXPORT;
  done();
  EXPECT_EQ(head_box(), std::string(g::pcPhrase(&Chartplotter_save)));
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  std::thread(T_NAV_GROUP_vCancelExportSelectedItems).join();
  EXPECT_EQ(g::s_FuncPtr_MultiSelectDone, T_NAV_GROUP_vExportSelectedItems);
  EXPECT_EQ(g::s_GroupMultiSelectMode, GROUP_MULTI_SELECT_EXPORT);
  EXPECT_EQ(g::s_u16SelectedCount, 1);
  EXPECT_TRUE(drain(M_MMC).empty());
}

TEST_F(Delete, ExportHandsTheSelectionWithItsHolesToTheCardTaskOnce) {
  const U16 a = wp("A1");
  const U16 b = wp("B1");
  const U16 grp = open_group("G", {a, b});
  select({{a, grp}, {kNone, grp}, {b, grp}});
  std::thread(T_NAV_GROUP_vDoExportSelectedItems).join();
  const std::vector<manager_env::Posted> posted = drain(M_MMC);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].cmd, CMD_ID_EXPORT_SELECTED_NAV_DATA);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_u16SelectedCount, 0);
  auto record = std::make_unique<SELECT_EXPORT_DATA>();
  record->u16Count = 77;
  EXPECT_EQ(T_NAV_GROUP_vExportSelectedDataItems(record.get()), record.get());
  ASSERT_EQ(record->u16Count, 3);
  EXPECT_EQ(record->au16Item[0], a);
  EXPECT_EQ(record->au16Item[1], kNone);
  EXPECT_EQ(record->au16Item[2], b);
  // Taken once: a second read hands nothing.
  EXPECT_EQ(T_NAV_GROUP_vExportSelectedDataItems(record.get())->u16Count, 0);
  EXPECT_EQ(T_NAV_GROUP_vExportSelectedDataItems(nullptr), nullptr);
}

// The record holds 3000 ids; a longer selection is cut there.
TEST_F(Delete, ExportHandsAtMost3000Ids) {
  for (U16 n : {U16{2999}, U16{3000}, U16{3001}}) {
    SCOPED_TRACE(n);
    for (U16 i = 0; i < n; ++i) g::s_u16SelectedIDs[i] = i;
    g::s_u16SelectedCount = n;
    T_NAV_GROUP_vDoExportSelectedItems();
    auto record = std::make_unique<SELECT_EXPORT_DATA>();
    T_NAV_GROUP_vExportSelectedDataItems(record.get());
    EXPECT_EQ(record->u16Count, std::min<U16>(n, 3000));
    EXPECT_EQ(record->au16Item[record->u16Count - 1], record->u16Count - 1);
    drain(M_MMC);
  }
}

// ---- The menus ----

TEST_F(Delete, MenuEntriesRunTheDeletesAndExports) {
  struct Entry {
    const GROUP_MGR_MENU_ITEM* item;
    void (*action)(U32);
  };
  for (const Entry& e : {Entry{&g::s_GroupMenuDelete, T_NAV_GROUP_vDeleteGroupEX},
                         Entry{&g::s_WaypointMenuSelected, T_NAV_GROUP_vDeleteWaypointEX},
                         Entry{&g::s_WaypointMenuAllInstances, T_NAV_GROUP_vDeleteAllInstancesWaypoint},
                         Entry{&g::s_WaypointMenuSelectedInRoute, T_NAV_GROUP_vDeleteWaypointEX},
                         Entry{&g::s_WaypointMenuAllInstancesInRoute, T_NAV_GROUP_vDeleteAllInstancesWaypoint},
                         Entry{&g::s_RouteMenuSelected, T_NAV_GROUP_vDeleteRouteEX},
                         Entry{&g::s_RouteMenuAllInstances, T_NAV_GROUP_vDeleteAllInstancesRoute},
                         Entry{&g::s_TrackMenuSelected, T_NAV_GROUP_vDeleteTrackEX},
                         Entry{&g::s_TrackMenuAllInstances, T_NAV_GROUP_vDeleteAllInstancesTrack},
                         Entry{&g::s_MenuSelectAllAndDelete, T_NAV_GROUP_vSelectAllAndDelete},
                         Entry{&g::s_MenuSelectAllAndExport, T_NAV_GROUP_vSelectAllAndExport}}) {
    EXPECT_EQ(e.item->p2Function, e.action) << g::pcPhrase(e.item->strName);
  }
}

TEST_F(Delete, SelectAllDeleteIsTheNavigationTasksAndRefusedWhileNavigating) {
  const U16 a = wp("A1");
  open_group("G", {a});
  T_NAV_GROUP_vSelectAllAndDelete();
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
  T_MESSAGEBOX_vResetForTests();
  H_DATABASE_bUpdateValueU32(FOURCC("INIP"), 1, P_NORMAL);
  T_NAV_GROUP_vSelectAllAndDelete();
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
  EXPECT_STREQ(T_NAV_ALARM_pcNoteText(),
               "Some navigation data is being used for navigation and cannot be deleted.  Delete all has been "
               "canceled.");
  T_NAV_GROUP_vSelectAllAndExport();
  EXPECT_EQ(head_box(), std::string(g::pcPhrase(&Chartplotter_save)));
  const std::vector<U8> before = snapshot();
  T_NAV_GROUP_vSelectAllAndDeleteShared();
  EXPECT_EQ(snapshot(), before);
}

// ---- Threads ----

// Confirmed deletes run in the message-box task while the view task draws
// the manager under RES_NAV_DATA (run under ThreadSanitizer too).
TEST_F(Delete, ConfirmedDeletesAgainstTheDrawing) {
  ASSERT_TRUE(G_TRUETYPE_bInit());
  std::vector<U16> ids;
  for (int i = 0; i < 24; ++i) ids.push_back(wp(("W" + std::to_string(i)).c_str()));
  const U16 grp = open_group("G", {});
  for (U16 id : ids) link(grp, id);
  T_NAV_GROUP_bEnterGroup(grp, kNone);
  std::vector<COLOR> pixels(800 * 480);
  BITMAP bitmap{};
  G_BUFFERS_pCreateBitmap(800, 480, &bitmap, reinterpret_cast<const U32*>(pixels.data()));
  std::atomic<bool> finished{false};
  // Draws as the view task does: a frame under the store's lock, then a
  // pause before the next, in which the deletes take the lock. (Drawing
  // back to back, the thread could keep the lock from the deletes for
  // minutes: a mutex is not fair.)
  std::thread view([&] {
    while (!finished.load()) {
      {
        WINDOW_SPECIFICATION window{};
        window.currentLayer = CHART_VIEW_PRIORITY;
        MutexGuard lock(RES_NAV_DATA);
        T_NAV_GROUP_vRender(&bitmap, &window);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (size_t i = 0; i < ids.size(); ++i) {
    {
      MutexGuard lock(RES_NAV_DATA);
      g::s_u16HighlightIndex = 0;
      g::s_InputState = STATE_ITEM_LIST;
    }
    T_NAV_GROUP_vDeleteWaypointEX();
    yes();
  }
  finished = true;
  view.join();
  EXPECT_TRUE(items(grp).empty());
  EXPECT_EQ(g::s_u16ListCount, 0);
}

}  // namespace
}  // namespace delete_test
