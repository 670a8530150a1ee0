// The manager's multiple selection: the nine starts with their texts and done
// actions, the gates of sharing and locking, sharing and locking of single
// items and of the selection (room running out half-way), the select-all
// changes, hiding and showing, the icon windows of a selection, the busy
// notice that lets the view task draw, and walks over damaged chains.
#include <atomic>
#include <thread>

#include "keys_env.h"
#include "navmanager/t_nav_group_clipboard.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "runtime/l_mutex.h"
#include "runtime/svc_clock.h"
#include "support/virtual_drive.h"

namespace selection_test {
namespace {

namespace g = t_nav_group;
using keys_env::KeysTest;
using keys_env::Pressed;

// What a start leaves behind.
struct StartCase {
  void (*start)(U32);
  GROUP_MGR_MULTI_SELECT_MODE mode;
  const char* bar;
  const char* instruction;
  void (*done)(U32);
  // Expected answer of T_NAV_bUpdateHideStatusPending() right after the start. It is true for
  // Delete, Duplicate and Move and false for the other six.
  bool hideRefresh;
};

// The bar texts repeat ("Done" for several starts, "Paste here" for both Duplicate and Move), so a
// row is told apart by its mode, instruction and done action. A start wired to its neighbour's
// action would still pass on the bar text alone.
const StartCase kStarts[] = {
    {T_NAV_GROUP_vSelectMultipleAndDelete, GROUP_MULTI_SELECT_DELETE, "Done", "Select items to Delete",
     T_NAV_GROUP_vDeleteSelectedConfirm, true},
    {T_NAV_GROUP_vSelectMultipleAndExport, GROUP_MULTI_SELECT_EXPORT, "Export Selected", "Select items to Export",
     T_NAV_GROUP_vExportSelectedItems, false},
    {T_NAV_GROUP_vSelectMultipleAndDuplicate, GROUP_MULTI_SELECT_DUPLICATE, "Paste here",
     "Select items to Duplicate", T_NAV_GROUP_vCopySelectedItems, true},
    {T_NAV_GROUP_vSelectMultipleAndMove, GROUP_MULTI_SELECT_MOVE, "Paste here", "Select items to Move",
     T_NAV_GROUP_vCutSelectedItems, true},
    {T_NAV_GROUP_vSelectMultipleAndShare, GROUP_MULTI_SELECT_SHARE, "Done", "Select items to Share",
     T_NAV_GROUP_vShareSelectedItems, false},
    {T_NAV_GROUP_vSelectMultipleAndLock, GROUP_MULTI_SELECT_LOCK, "Done", "Select items to Lock",
     T_NAV_GROUP_vNoShareSelectedItems, false},
    {T_NAV_GROUP_vSelectMultipleAndShow, GROUP_MULTI_SELECT_SHOW, "Done", "Select items to Show",
     T_NAV_GROUP_vShowSelectedItems, false},
    {T_NAV_GROUP_vSelectMultipleAndHide, GROUP_MULTI_SELECT_HIDE, "Done", "Select items to Hide",
     T_NAV_GROUP_vHideSelectedItems, false},
    {T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon, GROUP_MULTI_SELECT_SETWAYPOINTICON, "Select Icon",
     "Select items to Set Waypoint Icon", T_NAV_GROUP_vSetWaypointIconForSelectedItems, false},
};

// Fixture for the tests that change stored items. Its helpers write the manager's globals
// directly, so a test can begin from a chosen container, mode and selection without pressing the
// keys that lead there.
class Selection : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    // The alarm update may itself queue something, so it comes before the drain. The lists that
    // drain_alarms() returns later then hold what the test itself raised.
    H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    drain_alarms();
  }
  void TearDown() override {
    // Drained before the base class tears down, while everything the fixture set up is still
    // there.
    drain_alarms();
    KeysTest::TearDown();
  }

  // Runs the work while the virtual clock is moved to each sleep it enters
  // (the busy notice's second, the pauses of a select-all change). The
  // returned value: whether another thread could take RES_NAV_DATA while the
  // work slept in the busy notice.
  static bool drive(const std::function<void()>& work) {
    // Both flags are atomic because two threads touch them: the caller sets done while the driver
    // reads it, and the driver sets freeWhileBusy, which the caller reads at the end.
    std::atomic<bool> done{false};
    std::atomic<bool> freeWhileBusy{false};
    // The work sleeps on the virtual clock, which stands still unless someone moves it. A second
    // thread has to do that, as the calling thread is blocked inside the sleep.
    std::thread driver([&] {
      while (!done.load()) {
        U64 deadline = 0;
        // A deadline that has already been reached is passed over. Without the comparison the
        // unsigned subtraction below would wrap round and throw the clock far ahead.
        if (svc_clock::next_sleep_deadline(&deadline) && deadline > svc_clock::mono_ns()) {
          // The notice is tested first, so the mutex is tried only while the notice is up. The
          // trial happens before the clock moves: the sleeper cannot wake yet, so a successful
          // lock shows that it sleeps without holding RES_NAV_DATA.
          if (T_NAV_bIsBusyNotice() != FALSE && L_MUTEX_Lock(RES_NAV_DATA) == 0) {
            freeWhileBusy = true;
            // Given back before the clock moves, since the woken work may want the mutex itself.
            L_MUTEX_Unlock(RES_NAV_DATA);
          }
          // Moves exactly to the deadline and no further: with the clock at 5 s and a sleeper due
          // at 6 s it advances by 1 s. A later sleep gets its own turn of the loop.
          svc_clock::advance_ns(deadline - svc_clock::mono_ns());
        } else {
          // A pause in real time, so that the loop does not spin while the work is computing or
          // has just been woken.
          test_clock::real_pause_ms(1);
        }
      }
    });
    // The work stays on the test's own thread; only the clock is served from the other one.
    work();
    done = true;
    // The driver holds references to locals of this function, so it must have ended before they go
    // out of scope and before the result is read.
    driver.join();
    return freeWhileBusy.load();
  }

  // The selection made of (id, parent) pairs, in the mode and purpose.
  static void select(std::initializer_list<std::pair<U16, U16>> entries,
                     GROUP_MGR_MULTI_SELECT_MODE purpose = GROUP_MULTI_SELECT_INVALID) {
    // The three arrays, the count and the mode change under the mutex as one step, so another
    // thread that takes it never sees a half-built selection.
    MutexGuard lock(RES_NAV_DATA);
    g::s_u16SelectedCount = 0;
    for (const auto& [id, parent] : entries) {
      g::s_u16SelectedIDs[g::s_u16SelectedCount] = id;
      g::s_u16SelectedIDParents[g::s_u16SelectedCount] = parent;
      // No grandparent is recorded for entries made here; 0xFFFF stands for none, as it does for
      // ids and parents.
      g::s_u16SelectedIDGrandparents[g::s_u16SelectedCount] = 0xFFFF;
      ++g::s_u16SelectedCount;
    }
    // Without a purpose the mode, the purpose and the done action stay as they are. A test can
    // therefore run a real start first and then fill in the selection, as the icon window test
    // does.
    if (purpose != GROUP_MULTI_SELECT_INVALID) {
      g::s_GroupMgrMode = MODE_MULTI_SELECT;
      g::s_GroupMultiSelectMode = purpose;
    }
  }

  // Refers to the live table entry, not to a copy: a test that needs the old contents must copy
  // the record before the action. A waypoint's id serves directly as its table index.
  static const WAYPOINT& rec(U16 id) { return T_NAV_pWaypointTable()[id]; }
  static bool locked(U16 id) { return WAYPOINT_bWpNotShared(rec(id)) != FALSE; }
  static bool hidden(U16 grp) { return NAV_SLOT_bHide(slot(grp).header.u8StatusBits) != FALSE; }
  // Unlike waypoints, a route's id has to be turned into an index first. The pointer is
  // dereferenced unchecked, so the id must belong to a route the table can give.
  static const ROUTE& route_rec(U16 id) { return *T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(id)); }
  // Makes a shared waypoint that is man overboard in both respects, status and icon, and links it
  // in the parent. Tests that want the icon alone use wp() with MOB_ICON instead.
  static U16 mob(const char* name, U16 parent) {
    const U16 id = waypoint(name, false, 5000, NAV_SLOT_MOB_WAYPOINT);
    WAYPOINT w = rec(id);
    w.u8Icon = MOB_ICON;
    // The icon is changed in a copy and stored through the save call, not written into the table
    // behind the manager's back.
    T_NAV_vSaveWaypoint(id, &w, FALSE, FALSE);
    link(parent, id);
    return id;
  }
  // Puts the manager into a container as if no selection had been started: purpose and done action
  // are cleared too, so leftovers of an earlier case cannot satisfy an expectation.
  static void browse(U16 container) {
    MutexGuard lock(RES_NAV_DATA);
    g::s_u16CurrentGroupID = container;
    g::s_GroupMgrMode = MODE_BROWSE;
    g::s_GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
    g::s_FuncPtr_MultiSelectDone = nullptr;
  }
  // Counts by status over the whole table, so a waypoint that no group links is counted as well.
  static U32 used_waypoints() {
    U32 n = 0;
    for (U16 s = 0; s < NAV_WAYPOINT_SLOTS; ++s)
      if (NAV_SLOT_bIsPersistedWaypoint(T_NAV_pWaypointTable()[s].u8StatusBits) != FALSE) ++n;
    return n;
  }
  // The low bar's right key in the multi-select mode.
  static Pressed done_key() {
    {
      // The lock has its own scope and is released before the key is pressed; the key is not
      // handled while this helper still holds the mutex.
      MutexGuard lock(RES_NAV_DATA);
      g::s_InputState = STATE_OPTIONS_MENU;
    }
    return right();
  }
  // Null both when there is no popup and when the popup is no longer active, so a closed window
  // whose pointer is still set counts as closed. The cast is right only while the active popup is
  // an edit window, as it is in these tests.
  static POPUP_EDIT_WINDOW* window() {
    if (g::s_pPopupWindow == nullptr || g::s_pPopupWindow->bActive == FALSE) return nullptr;
    return reinterpret_cast<POPUP_EDIT_WINDOW*>(g::s_pPopupWindow);
  }
  // An empty string without a window lets an ASSERT_EQ on the title fail cleanly before the test
  // reaches into the window.
  static std::string title() { return window() != nullptr ? g::pcEnglish(window()->parent.strTitle) : ""; }
};

// ---- The starts ----

TEST_F(Selection, EachStartEmptiesTheSelectionAndNamesItsAction) {
  const U16 w = wp("A");
  open_group("Lakes", {w});
  for (const StartCase& c : kStarts) {
    SCOPED_TRACE(c.instruction);
    // The state is spoilt on purpose before each start: one selected item, highlight 3 and the
    // options menu open. The zeros and STATE_ITEM_LIST expected below must therefore come from the
    // start itself.
    browse(root_);
    select({{w, root_}});
    g::s_u16HighlightIndex = 3;
    g::s_InputState = STATE_OPTIONS_MENU;
    T_NAV_vHandle(SEMA_TIMER_WAYPOINT_TIMER);  // the refresh asked so far is taken
    // Proves that nothing is pending before the start, so the last check of the loop speaks for
    // this start and not for the previous row.
    ASSERT_EQ(T_NAV_bUpdateHideStatusPending(), FALSE);
    c.start(0);
    EXPECT_EQ(g::s_u16SelectedCount, 0);
    EXPECT_EQ(g::s_GroupMgrMode, MODE_MULTI_SELECT);
    EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
    EXPECT_EQ(g::s_u16HighlightIndex, 0);
    EXPECT_STREQ(g::s_strLowSelectionBarText, c.bar);
    EXPECT_STREQ(g::s_strInstructionText, c.instruction);
    EXPECT_EQ(g::s_FuncPtr_MultiSelectDone, c.done);
    EXPECT_EQ(g::s_GroupMultiSelectMode, c.mode);
    EXPECT_EQ(T_NAV_bUpdateHideStatusPending() != FALSE, c.hideRefresh);
  }
}

// The root takes both kinds, a shared container refuses Lock, and a locked one refuses Share. A
// container that cannot be found is treated like a locked one.
TEST_F(Selection, ShareAndLockStartOnlyInAContainerOfTheirSide) {
  const U16 sharedGroup = group("S", root_);
  const U16 lockedGroup = group("L", root_, true);
  const U16 w = wp("A");
  const U16 sharedRoute = route("RS", false, {w});
  const U16 lockedWp = waypoint("B", true);
  const U16 lockedRoute = route("RL", true, {lockedWp});
  // Ids with the form of a group and a route that the test never creates: 0xC000 | 2990 is 0xCBAE
  // and 0x8800 | 49 is 0x8831.
  const U16 missingGroup = 0xC000 | 2990;
  const U16 missingRoute = 0x8800 | 49;
  struct Case {
    U16 container;
    bool share;
    bool lock;
  };
  // The columns are container, share allowed, lock allowed. In the three last rows, with no
  // container behind the id, Share is refused and Lock still starts.
  const Case cases[] = {
      {root_, true, true},           {sharedGroup, true, false},  {lockedGroup, false, true},
      {sharedRoute, true, false},    {lockedRoute, false, true},  {missingGroup, false, true},
      {missingRoute, false, true},   {0xFFFF, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.container);
    browse(c.container);
    drain_alarms();
    T_NAV_GROUP_vSelectMultipleAndShare(0);
    // A refused start must leave the manager browsing with no purpose set, and raise exactly one
    // message. An accepted one raises none.
    EXPECT_EQ(g::s_GroupMgrMode, c.share ? MODE_MULTI_SELECT : MODE_BROWSE);
    EXPECT_EQ(g::s_GroupMultiSelectMode, c.share ? GROUP_MULTI_SELECT_SHARE : GROUP_MULTI_SELECT_INVALID);
    EXPECT_EQ(drain_alarms(), c.share ? std::vector<std::string>{} : std::vector<std::string>{"Cannot be shared"});
    // Set back to browsing, as an accepted Share start has just changed the mode that the Lock
    // checks look at.
    browse(c.container);
    T_NAV_GROUP_vSelectMultipleAndLock(0);
    EXPECT_EQ(g::s_GroupMgrMode, c.lock ? MODE_MULTI_SELECT : MODE_BROWSE);
    EXPECT_EQ(g::s_GroupMultiSelectMode, c.lock ? GROUP_MULTI_SELECT_LOCK : GROUP_MULTI_SELECT_INVALID);
    EXPECT_EQ(drain_alarms(), c.lock ? std::vector<std::string>{} : std::vector<std::string>{"Cannot be locked"});
  }
}

// ---- Sharing and locking ----

// The locked copy of a waypoint (the only locked waypoint the root links).
U16 locked_in_root(U16 root) {
  // Stays 0xFFFF when the root links no locked waypoint, which callers test before using the id as
  // an index. With several locked ones the last in the root's order is returned.
  U16 found = 0xFFFF;
  for (U16 id : group_tree::GroupFixture::items(root))
    if (NAV_ITEM_bIsWaypoint(id) != FALSE && WAYPOINT_bWpNotShared(T_NAV_pWaypointTable()[id]) != FALSE) found = id;
  return found;
}

// The shared side still needs the record for group B, so it cannot simply be switched to locked.
// The root gets a locked copy with the same name, position and icon, while B goes on linking the
// unchanged source.
TEST_F(Selection, LockingAWaypointLinkedTwiceReplacesItOnlyWhereItWasSelected) {
  // The root holds both sides; a shared group holds only shared items.
  const U16 b = group("B", root_);
  const U16 w = wp("Twice", 1234, 5678, 7);
  link(root_, w);
  link(b, w);
  // The parent in the entry decides which link is replaced: root_ is named here, so the link in B
  // is not part of the selection.
  select({{w, root_}}, GROUP_MULTI_SELECT_LOCK);
  drive([] { T_NAV_GROUP_vNoShareSelectedItems(0); });
  EXPECT_FALSE(holds(root_, w));
  const U16 copy = locked_in_root(root_);
  ASSERT_NE(copy, 0xFFFF);
  EXPECT_NE(copy, w);
  EXPECT_EQ(rec(copy).u8Icon, 7);
  EXPECT_EQ(rec(copy).pt.x, 1234);
  EXPECT_EQ(rec(copy).pt.y, 5678);
  EXPECT_EQ(std::string(rec(copy).sName), "Twice");
  EXPECT_EQ(WAYPOINT_u8Status(rec(copy)), NAV_SLOT_WAYPOINT);
  EXPECT_EQ(items(b), std::vector<U16>{w});
  EXPECT_FALSE(locked(w));
  EXPECT_EQ(WAYPOINT_u8Status(rec(w)), NAV_SLOT_WAYPOINT) << "the source stays: B still links it";
  // The selection ended in the root, browsing.
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_u16CurrentGroupID, root_);
  EXPECT_EQ(g::s_u16SelectedCount, 0);
  EXPECT_EQ(T_NAV_bIsBusyNotice(), FALSE);
}

// A shared group holds shared items only: a waypoint, route or group
// selected inside one stays there, shared, when the selection is locked (it
// is neither unlinked nor deleted, and no locked copy is left linked
// nowhere); beside it an item of the root is locked.
TEST_F(Selection, LockingInsideASharedGroupLeavesTheItemsThere) {
  const U16 b = group("B", root_);
  const U16 inner = group("Inner", b);
  const U16 w = wp("InB", 1234, 5678, 7);
  const U16 p = wp("P", 300);
  const U16 r = route("Trip", false, {p});
  link(b, w);
  link(b, r);
  const U16 top = wp("Top", 900);
  link(root_, top);
  // Taken before the action, so that the comparison also covers the order of the entries in the
  // group.
  const std::vector<U16> before = items(b);
  // The root's waypoint is last on purpose. It is reached only if the three entries that stay in
  // the shared group do not end the walk over the selection.
  select({{w, b}, {r, b}, {inner, b}, {top, root_}}, GROUP_MULTI_SELECT_LOCK);
  drive([] { T_NAV_GROUP_vNoShareSelectedItems(0); });
  EXPECT_EQ(items(b), before);
  EXPECT_EQ(WAYPOINT_u8Status(rec(w)), NAV_SLOT_WAYPOINT) << "not deleted";
  EXPECT_FALSE(locked(w));
  EXPECT_FALSE(ROUTE_bRtNotShared(route_rec(r)));
  EXPECT_EQ(NAV_SLOT_bNotShared(slot(inner).header.u8StatusBits), FALSE);
  // The root's waypoint went to the locked side; it is the only locked
  // waypoint in the store (no copy of the others was left behind).
  const U16 copy = locked_in_root(root_);
  ASSERT_NE(copy, 0xFFFF);
  EXPECT_EQ(rec(copy).pt.x, 900);
  // Counted over the whole table, because a copy that was made and then linked nowhere would not
  // show up in a walk of the root.
  int lockedWaypoints = 0;
  for (U16 s = 0; s < NAV_WAYPOINT_SLOTS; ++s) {
    const WAYPOINT& x = rec(s);
    if (NAV_SLOT_bIsWaypoint(x.u8StatusBits) != FALSE && WAYPOINT_bWpNotShared(x) != FALSE) ++lockedWaypoints;
  }
  EXPECT_EQ(lockedWaypoints, 1);
}

// Here the root's link is the last one. Once the copy has taken its place nothing links the source
// any more, and its slot becomes free.
TEST_F(Selection, AWaypointMovedToTheOtherSideAloneIsDeleted) {
  const U16 w = wp("Once");
  link(root_, w);
  EXPECT_EQ(T_NAV_GROUP_s32HandleShareLockSelectedItem(w, root_, TRUE), 1);
  const U16 copy = locked_in_root(root_);
  ASSERT_NE(copy, 0xFFFF);
  EXPECT_FALSE(holds(root_, w));
  EXPECT_EQ(WAYPOINT_u8Status(rec(w)), NAV_SLOT_FREE);
  // Already on that side, missing, or a track: nothing to do.
  const U16 t = track(3);
  // Taken after the track is made and the first move is complete, so the three calls below must
  // leave the whole snapshot unchanged.
  const std::vector<U8> before = snapshot();
  // All three return 1 though nothing changes: the result says that the selection may go on, not
  // that an item was moved.
  EXPECT_EQ(T_NAV_GROUP_s32HandleShareLockSelectedItem(copy, root_, TRUE), 1);
  EXPECT_EQ(T_NAV_GROUP_s32HandleShareLockSelectedItem(w, root_, FALSE), 1);
  EXPECT_EQ(T_NAV_GROUP_s32HandleShareLockSelectedItem(t, root_, TRUE), 1);
  EXPECT_EQ(snapshot(), before);
}

// Moved singly, a man-overboard waypoint does change sides and its copy keeps the special status.
// The select-all change, tested further down, passes over such waypoints.
TEST_F(Selection, AManOverboardWaypointKeepsItsStatusOnTheOtherSide) {
  const U16 m = mob("MOB", root_);
  EXPECT_EQ(T_NAV_GROUP_s32HandleShareLockSelectedItem(m, root_, TRUE), 1);
  const U16 copy = locked_in_root(root_);
  ASSERT_NE(copy, 0xFFFF);
  EXPECT_EQ(WAYPOINT_u8Status(rec(copy)), NAV_SLOT_MOB_WAYPOINT);
}

// A locked route refers to locked points, so moving the route means copying its waypoints as well.
// P1 is also linked in the root and P2 is only in the route, which covers both kinds of point.
TEST_F(Selection, LockingARouteCopiesItsPointsToTheLockedSide) {
  const U16 p1 = wp("P1", 100);
  const U16 p2 = wp("P2", 200);
  const U16 r = route("Trip", false, {p1, p2});
  link(root_, p1);
  link(root_, r);
  EXPECT_EQ(T_NAV_GROUP_s32HandleShareLockSelectedItem(r, root_, TRUE), 1);
  EXPECT_FALSE(holds(root_, r));
  U16 copy = 0xFFFF;
  for (U16 id : items(root_))
    if (NAV_ITEM_bIsRoute(id) != FALSE) copy = id;
  ASSERT_NE(copy, 0xFFFF);
  const ROUTE& c = route_rec(copy);
  EXPECT_EQ(ROUTE_bRtNotShared(c), TRUE);
  EXPECT_EQ(ROUTE_nCount(c), 2u);
  EXPECT_EQ(std::string(c.sName), "Trip");
  for (U32 i = 0; i < 2; ++i) {
    EXPECT_TRUE(locked(c.anWaypoint[i]));
    // Checks the order as well as the values: point 0 must be at 100 and point 1 at 200.
    EXPECT_EQ(rec(c.anWaypoint[i]).pt.x, static_cast<S32>(100 * (i + 1)));
  }
  EXPECT_TRUE(ROUTE_bIsFree(*T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(r)))) << "linked nowhere else: deleted";
  EXPECT_TRUE(holds(root_, p1)) << "the shared points stay where they are linked";
}

TEST_F(Selection, OutOfRoomStopsTheSelectionAndKeepsWhatMoved) {
  // A route without points needs no waypoint slot; the waypoint after it
  // finds none on the locked side.
  const U16 r = route("Empty", false, {});
  const U16 b = group("B", root_);
  const U16 w1 = wp("W1", 10);
  const U16 w2 = wp("W2", 20);
  link(root_, r);
  for (U16 grp : {root_, b})
    for (U16 w : {w1, w2}) link(grp, w);
  // Fills the remaining free slots with shared dummies, leaving no slot for a locked copy.
  for (U16 s = 0; s < NAV_WAYPOINT_SLOTS; ++s)
    if (NAV_SLOT_bIsUsed(T_NAV_pWaypointTable()[s].u8StatusBits) == FALSE)
      nav_tables::put(s, NAV_SLOT_WAYPOINT, false, 9, 9, nav_tables::kNow, "F");
  // The dummies were put straight into the table, so the counts are taken anew before the room is
  // asked for.
  recount();
  ASSERT_EQ(T_NAV_vRoomForWptOrGroup(TRUE), FALSE);
  // The order is the point of the test: the route fits, W1 is the first entry to find no room, and
  // W2 shows what happens to the entries after it.
  select({{r, root_}, {w1, root_}, {w2, root_}}, GROUP_MULTI_SELECT_LOCK);
  drive([] { T_NAV_GROUP_vNoShareSelectedItems(0); });
  EXPECT_FALSE(holds(root_, r)) << "the route moved";
  U16 lockedRoute = 0xFFFF;
  for (U16 id : items(root_))
    if (NAV_ITEM_bIsRoute(id) != FALSE) lockedRoute = id;
  ASSERT_NE(lockedRoute, 0xFFFF);
  EXPECT_EQ(ROUTE_bRtNotShared(route_rec(lockedRoute)), TRUE);
  EXPECT_TRUE(holds(root_, w1)) << "no room: the rest stays";
  EXPECT_TRUE(holds(root_, w2));
  EXPECT_EQ(locked_in_root(root_), 0xFFFF);
  // One message for the whole selection, although two waypoints were left behind.
  EXPECT_EQ(drain_alarms(), std::vector<std::string>{"Out of waypoint/route memory."});
  EXPECT_EQ(T_NAV_ALARM_state().nUINoteCountdown, 5);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_u16SelectedCount, 0);
}

TEST_F(Selection, DeselectedEntriesAreSkipped) {
  const U16 w = wp("Hole");
  link(root_, w);
  // Either half being 0xFFFF makes an entry a hole: the first has an id without a parent, the
  // second a parent without an id.
  select({{w, 0xFFFF}, {0xFFFF, root_}}, GROUP_MULTI_SELECT_LOCK);
  const std::vector<U8> before = snapshot();
  drive([] { T_NAV_GROUP_vNoShareSelectedItems(0); });
  drive([] { T_NAV_GROUP_vHideSelectedItems(0); });
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Selection, SelectAllAndLockMovesTheRootsItemsAndSkipsManOverboard) {
  const U16 w = wp("W");
  link(root_, w);
  const U16 m = mob("MOB", root_);
  // The result is ignored; the call takes a bad click left from the setup, so that the check after
  // the action answers for the action alone.
  test_support::took_signal(SEMA_KEYCLICK_BAD);
  drive([] { T_NAV_GROUP_vSelectAllAndLock(0); });
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD)) << "the man-overboard waypoint";
  EXPECT_TRUE(holds(root_, m));
  EXPECT_FALSE(locked(m));
  EXPECT_FALSE(holds(root_, w));
  U32 lockedInRoot = 0;
  // Locked waypoints are counted, not just looked for: one for W, and none for the man-overboard
  // waypoint, which must not have been copied either.
  for (U16 id : items(root_)) lockedInRoot += (NAV_ITEM_bIsWaypoint(id) != FALSE && locked(id)) ? 1 : 0;
  EXPECT_EQ(lockedInRoot, 1u);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_u16CurrentGroupID, root_);
  EXPECT_EQ(T_NAV_bIsBusyNotice(), FALSE);
}

// The tree is Mine, holding Sub, holding LW, all locked. Sharing has to build a new shared tree of
// the same shape, hand the default over to the new top group and let the old tree go.
TEST_F(Selection, SharingADefaultGroupCopiesItsSubtreeAndTheCopyBecomesTheDefault) {
  const U16 lockedGroup = group("Mine", root_, true);
  const U16 sub = group("Sub", lockedGroup, true);
  const U16 lw = waypoint("LW", true, 700);
  link(sub, lw);
  // The default must not be left on the old group, which is about to lose its link in the root.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(lockedGroup));
  select({{lockedGroup, root_}}, GROUP_MULTI_SELECT_SHARE);
  drive([] { T_NAV_GROUP_vShareSelectedItems(0); });
  EXPECT_FALSE(holds(root_, lockedGroup));
  const U16 copy = T_NAV_GROUP_DATA_nGetDefaultGroup();
  ASSERT_NE(copy, lockedGroup);
  ASSERT_TRUE(holds(root_, copy));
  EXPECT_FALSE(NAV_SLOT_bNotShared(slot(copy).header.u8StatusBits));
  EXPECT_EQ(std::string(slot(copy).header.sName), "Mine");
  ASSERT_EQ(items(copy).size(), 1u);
  const U16 subCopy = items(copy)[0];
  // A copied top group that still linked the old Sub would put a locked group inside a shared one,
  // hence the check for a new id at this level too.
  ASSERT_NE(subCopy, sub);
  EXPECT_FALSE(NAV_SLOT_bNotShared(slot(subCopy).header.u8StatusBits));
  ASSERT_EQ(items(subCopy).size(), 1u);
  EXPECT_FALSE(locked(items(subCopy)[0]));
  EXPECT_EQ(rec(items(subCopy)[0]).pt.x, 700);
  EXPECT_EQ(WAYPOINT_u8Status(rec(lw)), NAV_SLOT_FREE) << "the old subtree was collected";
}

TEST_F(Selection, SharingAWaypointLinksAnIdenticalSharedOneInsteadOfAddingOne) {
  const U16 b = group("B", root_);
  const U16 shared = wp("Same", 4321, 2000, 9);
  link(b, shared);
  // The twin is made from a copy of the shared record with just the sharing flag turned over, so
  // the two agree in everything else.
  WAYPOINT w = rec(shared);
  WAYPOINT_vSetWpNotShared(w, TRUE);
  const U16 lockedTwin = T_NAV_nAddWaypoint(&w, TRUE);
  ASSERT_NE(lockedTwin, 0xFFFF);
  link(root_, lockedTwin);
  const U32 before = used_waypoints();
  select({{lockedTwin, root_}}, GROUP_MULTI_SELECT_SHARE);
  drive([] { T_NAV_GROUP_vShareSelectedItems(0); });
  EXPECT_TRUE(holds(root_, shared));
  EXPECT_FALSE(holds(root_, lockedTwin));
  // One less than before is the telling number: adding a shared copy and deleting the locked one
  // would leave the count equal, and linking the existing one without deleting would too.
  EXPECT_EQ(used_waypoints(), before - 1) << "none added, the locked one deleted";
  EXPECT_EQ(items(b), std::vector<U16>{shared});
}

// ---- Visibility ----

TEST_F(Selection, HidingAGroupSetsOnlyItsOwnFlag) {
  const U16 grp = group("G", root_);
  const U16 w = wp("In");
  link(grp, w);
  // Visibility through groups is worked out by this call and then read per waypoint, so it has to
  // run again after a change, as it does below.
  T_NAV_GROUP_vCheckWaypointInVisibleGroup();
  ASSERT_EQ(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(w), TRUE);
  select({{grp, root_}}, GROUP_MULTI_SELECT_HIDE);
  // The one place where the result of drive() is checked: RES_NAV_DATA must be free for another
  // thread during the busy notice.
  EXPECT_TRUE(drive([] { T_NAV_GROUP_vHideSelectedItems(0); })) << "the view task can draw the busy notice";
  EXPECT_TRUE(hidden(grp));
  // The waypoint's own flag stays clear. It disappears because its group is hidden, and showing
  // the group again needs no change to the waypoint.
  EXPECT_EQ(WAYPOINT_bHide(rec(w)), FALSE);
  EXPECT_EQ(T_NAV_bUpdateHideStatusPending(), TRUE);
  T_NAV_GROUP_vCheckWaypointInVisibleGroup();
  EXPECT_EQ(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(w), FALSE) << "hidden through its group";
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_u16SelectedCount, 0);
  select({{grp, root_}}, GROUP_MULTI_SELECT_SHOW);
  drive([] { T_NAV_GROUP_vShowSelectedItems(0); });
  EXPECT_FALSE(hidden(grp));
}

TEST_F(Selection, EveryKindHidesAndShowsOneItem) {
  const U16 w = wp("W");
  const U16 r = route("R", false, {w});
  const U16 t = track(4);
  const U16 grp = group("G", root_);
  // Made visible first, so that hiding the track is a real change and not its starting state.
  T_NAV_vSetTrackVisibility(4, TRUE);
  T_NAV_GROUP_vHideOneItem(w);
  T_NAV_GROUP_vHideOneItem(r);
  T_NAV_GROUP_vHideOneItem(t);
  T_NAV_GROUP_vHideOneItem(grp);
  EXPECT_EQ(WAYPOINT_bHide(rec(w)), TRUE);
  EXPECT_EQ(ROUTE_bHide(route_rec(r)), TRUE);
  EXPECT_EQ(T_NAV_bGetTrackVisibility(4), FALSE);
  EXPECT_TRUE(hidden(grp));
  T_NAV_GROUP_vShowOneItem(w);
  T_NAV_GROUP_vShowOneItem(r);
  T_NAV_GROUP_vShowOneItem(t);
  T_NAV_GROUP_vShowOneItem(grp);
  EXPECT_EQ(WAYPOINT_bHide(rec(w)), FALSE);
  EXPECT_EQ(ROUTE_bHide(route_rec(r)), FALSE);
  EXPECT_EQ(T_NAV_bGetTrackVisibility(4), TRUE);
  EXPECT_FALSE(hidden(grp));
  // 0xFFFF changes nothing but asks for the refresh.
  const std::vector<U8> before = snapshot();
  // Takes the refresh that the calls above asked for; otherwise the pending flag below would prove
  // nothing about 0xFFFF.
  T_NAV_vHandle(SEMA_TIMER_WAYPOINT_TIMER);
  T_NAV_GROUP_vHideOneItem(0xFFFF);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(T_NAV_bUpdateHideStatusPending(), TRUE);
}

TEST_F(Selection, SelectAllAndHideLeavesManOverboardVisibleWithABadClick) {
  const U16 w = wp("W");
  link(root_, w);
  const U16 grp = group("G", root_);
  const U16 inside = wp("Inside", 3000);
  link(grp, inside);
  const U16 m = mob("MOB", root_);
  test_support::took_signal(SEMA_KEYCLICK_BAD);
  drive([] { T_NAV_GROUP_vSelectAllAndHide(0); });
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(WAYPOINT_bHide(rec(m)), FALSE);
  // W is a direct entry of the root and gets its own flag, while Inside keeps its flag clear and
  // is hidden only through its group.
  EXPECT_EQ(WAYPOINT_bHide(rec(w)), TRUE);
  EXPECT_TRUE(hidden(grp));
  EXPECT_EQ(WAYPOINT_bHide(rec(inside)), FALSE) << "only the root's direct entries";
  T_NAV_GROUP_vCheckWaypointInVisibleGroup();
  EXPECT_EQ(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(m), TRUE);
  EXPECT_EQ(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(w), FALSE);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  drive([] { T_NAV_GROUP_vSelectAllAndShow(0); });
  EXPECT_EQ(WAYPOINT_bHide(rec(w)), FALSE);
  EXPECT_FALSE(hidden(grp));
}

// Two kinds of damage in one group: a body chain that never ends and a group that is its own
// member. The change must return, and still reach the items that can be reached.
TEST_F(Selection, ChangesOfAGroupEndOnALoopingChainAndAGroupHoldingItself) {
  const U16 grp = group("G", root_);
  std::vector<U16> ws;
  for (int i = 0; i < 30; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "W%d", i);
    ws.push_back(wp(name, 100 * i));
    link(grp, ws.back());
  }
  const std::vector<U16> chain = bodies(grp);
  // Three bodies are needed so that the link from the last to the second forms a loop of more than
  // one body.
  ASSERT_GE(chain.size(), 3u);
  // The last body leads back to the second, and the group holds itself.
  slot(chain.back()).body.u16NextIndex = chain[1];
  GROUP_BODY& first = slot(chain[0]).body;
  // This overwrites the entry of W0, which the group therefore no longer holds. That is why the
  // loops below begin at 1.
  first.u16Item[0] = grp;
  EXPECT_EQ(T_NAV_GROUP_s32ChangeAllItemShareOrHide(grp, CHANGE_ITEM_TO_HIDE), 1);
  EXPECT_TRUE(hidden(grp));
  for (size_t i = 1; i < ws.size(); ++i) EXPECT_EQ(WAYPOINT_bHide(rec(ws[i])), TRUE) << i;
  EXPECT_EQ(T_NAV_GROUP_s32ChangeAllItemShareOrHide(grp, CHANGE_ITEM_TO_SHOW), 1);
  for (size_t i = 1; i < ws.size(); ++i) EXPECT_EQ(WAYPOINT_bHide(rec(ws[i])), FALSE) << i;
}

// ---- Icons of a selection ----

TEST_F(Selection, SetWaypointIconDoneWithNothingSelectedOpensNoWindow) {
  const U16 grp = open_group("Lakes", {wp("A")});
  T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon(0);
  // The done key is a good key even with an empty selection: it ends the multi-select mode and
  // stays in the open group, instead of offering icons for nothing.
  EXPECT_TRUE(good(done_key()));
  EXPECT_EQ(window(), nullptr);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  EXPECT_EQ(g::s_u16CurrentGroupID, grp);
  EXPECT_EQ(g::s_GroupMultiSelectMode, GROUP_MULTI_SELECT_INVALID);
  EXPECT_EQ(g::s_FuncPtr_MultiSelectDone, nullptr);
}

TEST_F(Selection, CancellingTheWaypointIconWindowKeepsTheSelectionAndItsPurpose) {
  const U16 a = wp("A", 10, 20, 5);
  // A waypoint of ordinary status that merely carries the man-overboard icon. It is the icon that
  // protects it here.
  const U16 m = wp("Mob", 30, 40, MOB_ICON);
  const U16 grp = open_group("Lakes", {a, m});
  T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon(0);
  // No purpose is given, so the mode and the done action set by the start remain and the low bar's
  // key runs the real action.
  select({{a, grp}, {m, grp}});
  EXPECT_TRUE(good(done_key()));
  ASSERT_EQ(title(), "New Waypoint Icon");
  EXPECT_EQ(window()->parent.nWidth, 410);
  EXPECT_EQ(window()->parent.nHeight, 202);
  EXPECT_EQ(g::pcEnglish(window()->pEditFields[0].name), std::string("Icon Category"));
  EXPECT_EQ(window()->pEditFields[1].type, EDIT_TYPE_ICON_ARRAY);
  EXPECT_EQ(window()->pEditFields[1].nDisplayList, 83);
  EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
  EXPECT_EQ(window(), nullptr);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_MULTI_SELECT);
  EXPECT_EQ(g::s_GroupMultiSelectMode, GROUP_MULTI_SELECT_SETWAYPOINTICON);
  EXPECT_EQ(g::s_FuncPtr_MultiSelectDone, T_NAV_GROUP_vSetWaypointIconForSelectedItems);
  EXPECT_EQ(g::s_u16SelectedCount, 2);
  // The low bar opens it again; Save sets the icon, the man-overboard icon stays.
  EXPECT_TRUE(good(done_key()));
  ASSERT_EQ(title(), "New Waypoint Icon");
  // The icon field keeps an index into its display list, not the icon number: 12 picks entry 12 of
  // the list.
  window()->pEditFields[1].value_string[0] = 12;
  // Set by hand because the field was written directly and no key marked the window as changed.
  window()->bDirty = TRUE;
  // Read before saving, while the window and its list are still there. The list holds U16 values
  // and the waypoint stores a U8, hence the narrowing.
  const U8 chosen = static_cast<U8>(reinterpret_cast<const U16*>(window()->pEditFields[1].pDisplayList)[12]);
  // Moves down until Save has the focus. The limit of four steps keeps a window without a
  // reachable Save field from looping for ever.
  for (int i = 0; i < 4 && g::pFocusedField(window())->type != EDIT_TYPE_SAVE; ++i) down();
  const Pressed saved = right();
  EXPECT_TRUE(saved.good);
  EXPECT_EQ(rec(a).u8Icon, chosen);
  EXPECT_EQ(rec(m).u8Icon, MOB_ICON);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_u16SelectedCount, 0);
  EXPECT_EQ(g::s_u16CurrentGroupID, grp);
}

TEST_F(Selection, SetIconSetsWaypointsAndGroupsAndSkipsTheManOverboardIcon) {
  const U16 a = wp("A", 10, 20, 5);
  const U16 m = wp("Mob", 30, 40, MOB_ICON);
  const U16 r = route("R", false, {a});
  const U16 inner = group("Inner", root_);
  const U16 grp = open_group("Lakes", {a, m, r});
  link(grp, inner);
  // A real copy, not a reference, so the comparison at the end is between the route before and
  // after.
  const ROUTE routeBefore = route_rec(r);
  // One entry of each kind: an ordinary waypoint, one with the man-overboard icon, a route and a
  // group. The first and the last take the icon, the other two must come out unchanged.
  select({{a, grp}, {m, grp}, {r, grp}, {inner, grp}});
  T_NAV_GROUP_vSetIconOfSelectedItems(0);
  ASSERT_EQ(title(), "Set Icon");
  EXPECT_EQ(window()->parent.nWidth, 410);
  EXPECT_EQ(window()->parent.nHeight, 148);
  EXPECT_EQ(window()->pEditFields[0].type, EDIT_TYPE_ICON);
  EXPECT_EQ(window()->pEditFields[1].type, EDIT_TYPE_SAVE);
  EXPECT_EQ(window()->pUpdateDataFunc, nullptr);
  EXPECT_EQ(window()->pCancelFunc, nullptr);
  U8 icon = 44;
  // The save action is called directly with a pointer to the chosen icon, which skips the keys and
  // the icon picker. It still runs under drive() in case it sleeps on the virtual clock.
  drive([&] { T_NAV_GROUP_vDoSetIconOfSelectedItems(&icon, 0xFFFF); });
  EXPECT_EQ(rec(a).u8Icon, 44);
  EXPECT_EQ(rec(m).u8Icon, MOB_ICON);
  EXPECT_EQ(slot(inner).header.u8Icon, 44);
  EXPECT_EQ(std::memcmp(&route_rec(r), &routeBefore, sizeof(ROUTE)), 0);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_u16SelectedCount, 0);
  EXPECT_EQ(g::s_u16CurrentGroupID, grp);
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
}

}  // namespace
}  // namespace selection_test

namespace selection_test {
namespace {

// ---- The trees no key opens ----

// A level of a tree as (English text, action) pairs, first to last.
std::vector<std::pair<std::string, void (*)(U32)>> level(const GROUP_MGR_MENU_ITEM* first) {
  // Follows the next links of one level and does not go into children. It stops after 32 entries,
  // so a level linked into a ring gives a failed comparison and not an endless loop.
  std::vector<std::pair<std::string, void (*)(U32)>> out;
  for (const GROUP_MGR_MENU_ITEM* p = first; p != nullptr && out.size() < 32; p = p->next) {
    out.emplace_back(t_nav_group::pcEnglish(p->strName), p->p2Function);
  }
  return out;
}

using Level = std::vector<std::pair<std::string, void (*)(U32)>>;

// A plain TEST without the fixture: it reads the menu tables and starts none of the actions. An
// entry with a null action is one that opens a level of children.
TEST(SelectionMenus, TheSharedItemsTreeHoldsShareAndLockBesideTheMainMenusEntries) {
  namespace g = t_nav_group;
  EXPECT_EQ(level(&g::s_MenuNewShared), (Level{{"New", nullptr},
                                                {"Select Multiple and . . .", nullptr},
                                                {"Search By", nullptr},
                                                {"Select All and. . .", nullptr},
                                                {"Set As Default", T_NAV_GROUP_vSetAsDefaultGroup}}));
  const GROUP_MGR_MENU_ITEM* multiple = g::s_MenuNewShared.next;
  EXPECT_EQ(level(multiple->first_child),
            (Level{{"Delete", T_NAV_GROUP_vSelectMultipleAndDelete},
                   {"Export", T_NAV_GROUP_vSelectMultipleAndExport},
                   {"Duplicate", T_NAV_GROUP_vSelectMultipleAndDuplicate},
                   {"Move", T_NAV_GROUP_vSelectMultipleAndMove},
                   {"Share", T_NAV_GROUP_vSelectMultipleAndShare},
                   {"Lock", T_NAV_GROUP_vSelectMultipleAndLock},
                   {"Show", T_NAV_GROUP_vSelectMultipleAndShow},
                   {"Hide", T_NAV_GROUP_vSelectMultipleAndHide},
                   {"Set Waypoint Icon", T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon}}));
  // Two steps on from "Select Multiple", past "Search By", to "Select All".
  const GROUP_MGR_MENU_ITEM* all = multiple->next->next;
  // Delete and Export are compared with the actions of the separate select-all entries, so both
  // menus must run the same function, whichever it is.
  EXPECT_EQ(level(all->first_child), (Level{{"Delete", g::s_MenuSelectAllAndDelete.p2Function},
                                             {"Delete All Shared Data", T_NAV_GROUP_vSelectAllAndDeleteShared},
                                             {"Export", g::s_MenuSelectAllAndExport.p2Function},
                                             {"Share", T_NAV_GROUP_vSelectAllAndShare},
                                             {"Lock", T_NAV_GROUP_vSelectAllAndLock},
                                             {"Show", T_NAV_GROUP_vSelectAllAndShow},
                                             {"Hide", T_NAV_GROUP_vSelectAllAndHide}}));
  EXPECT_EQ(level(g::s_MenuNewShared.first_child).size(), 3u);
  EXPECT_EQ(level(multiple->next->first_child).size(), 5u);
  // The main option menu starts the same selections.
  EXPECT_EQ(level(g::s_MenuSelectMultipleItems.first_child),
            (Level{{"Delete", T_NAV_GROUP_vSelectMultipleAndDelete},
                   {"Export", T_NAV_GROUP_vSelectMultipleAndExport},
                   {"Duplicate", T_NAV_GROUP_vSelectMultipleAndDuplicate},
                   {"Move", T_NAV_GROUP_vSelectMultipleAndMove},
                   {"Show", T_NAV_GROUP_vSelectMultipleAndShow},
                   {"Hide", T_NAV_GROUP_vSelectMultipleAndHide},
                   {"Set Waypoint Icon", T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon}}));
}

TEST(SelectionMenus, TheMultiSelectOptionsTreeActsOnTheSelection) {
  namespace g = t_nav_group;
  EXPECT_EQ(level(&g::s_MenuMSODelete), (Level{{"Delete", T_NAV_GROUP_vDeleteSelectedItems},
                                                {"Export", T_NAV_GROUP_vExportSelectedItems},
                                                {"Duplicate", T_NAV_GROUP_vCopySelectedItems},
                                                {"Move", T_NAV_GROUP_vCutSelectedItems},
                                                {"Share", nullptr},
                                                {"Visibility", nullptr},
                                                {"Set Icon", T_NAV_GROUP_vSetIconOfSelectedItems}}));
  // Four steps from Delete: Export, Duplicate, Move, Share. The entry after it is Visibility,
  // which the next check uses; a new entry in between would shift both.
  const GROUP_MGR_MENU_ITEM* share = g::s_MenuMSODelete.next->next->next->next;
  EXPECT_EQ(level(share->first_child),
            (Level{{"Yes", T_NAV_GROUP_vShareSelectedItems}, {"No", T_NAV_GROUP_vNoShareSelectedItems}}));
  EXPECT_EQ(level(share->next->first_child),
            (Level{{"Hide", T_NAV_GROUP_vHideSelectedItems}, {"Show", T_NAV_GROUP_vShowSelectedItems}}));
  // Every child points back at its parent.
  for (const GROUP_MGR_MENU_ITEM* p : {share, static_cast<const GROUP_MGR_MENU_ITEM*>(share->next)}) {
    // The order of the level is covered above; this looks at the way back, where a wrong parent
    // would not show in the lists.
    for (const GROUP_MGR_MENU_ITEM* c = p->first_child; c != nullptr; c = c->next) EXPECT_EQ(c->parent, p);
  }
}

}  // namespace
}  // namespace selection_test
