// The manager's keys: the dispatch order (notes, the closed window, the
// pop-up), keys that do nothing here, zoom at its bounds, the list's edges
// and scrolling, the high bar's sorts and route reversal, search and paste
// mode, GO TO, EXIT, and adding to the edited group and route with notes.
#include <cstring>

#include "keys_env.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_route.h"

namespace keys_test {
namespace {

using keys_env::KeysTest;
using keys_env::Pressed;
namespace g = t_nav_group;

// Adds to the shared fixture a quick way to open a list of numbered waypoints. Tests then press
// keys and read the manager's state through g::, and many write that state directly to start from
// the mode or bar they need.
class Keys : public KeysTest {
 protected:
  // n waypoints W1..Wn in one opened group.
  U16 open_waypoints(int n, std::vector<U16>* ids = nullptr) {
    std::vector<U16> made;
    for (int i = 1; i <= n; ++i) {
      char name[16];
      // The modulo keeps the number to two digits, so names repeat in long lists: 101 gives "W1"
      // again. Tests that tell rows apart by name need n below 100.
      std::snprintf(name, sizeof name, "W%d", i % 100);
      made.push_back(wp(name));
    }
    const U16 grp = group("Lakes", root_);
    for (U16 id : made) link(grp, id);
    // The default group is set before the setup call because that is how the setup comes to open
    // on this group instead of another.
    EXPECT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(grp));
    T_NAV_GROUP_vSetup();
    // Drops the clicks and redraws left by the opening, so a test that looks at the signals sees
    // only what its own keys caused.
    clear_signals();
    // The ids are handed back in creation order, W1 first, whatever order the list shows them in.
    if (ids != nullptr) *ids = made;
    return grp;
  }
};

// No group is opened here, so the manager is still closed. A declined key returns FALSE, which
// differs from a refused one: that is used, gives the bad click and asks for a redraw.
TEST_F(Keys, AClosedManagerDeclinesEveryKey) {
  EXPECT_EQ(key(KEY_BIT_EXIT).used, FALSE);
  EXPECT_EQ(down().used, FALSE);
  EXPECT_FALSE(test_support::signalled(SEMA_KEYCLICK_GOOD));
}

TEST_F(Keys, AnyKeyDismissesTheNoteAndIsStillHandled) {
  open_waypoints(3);
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout("note", 5);
  ASSERT_EQ(note(), "note");
  // One press does both jobs: the note goes away and the highlight still moves from row 0 to row
  // 1.
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(g::s_pPopupAlarmWindow, nullptr);
  EXPECT_EQ(g::s_u16HighlightIndex, 1);
}

TEST_F(Keys, TheActivePopupTakesTheKeyAlone) {
  open_waypoints(3);
  ASSERT_TRUE(good(key(KEY_BIT_EXIT)));  // to the low bar
  ASSERT_TRUE(good(right()));            // the main option menu
  ASSERT_TRUE(menu_open());
  EXPECT_EQ(current_menu_text(), "New");
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(current_menu_text(), "Select Multiple and . . .");
  // An open menu has no input state of its own. The state stays that of the low bar, and the
  // active pop-up window is what diverts the keys.
  EXPECT_EQ(g::s_InputState, STATE_OPTIONS_MENU);
  // ZOOM IN, taken in every state by the manager, goes to the menu instead.
  H_DATABASE_bUpdateValueS32(FOURCC("INCN"), 12, P_NORMAL);
  EXPECT_TRUE(bad(key(KEY_BIT_ZOOM_IN)));
  // Had the manager taken the zoom as well, the value would have dropped by one to 11.
  EXPECT_EQ(s32("INCN"), 12);
  // A menu with nothing highlighted declines the key: the manager does too.
  for (GROUP_MGR_MENU_ITEM* p = &g::s_MenuNew; p != nullptr; p = p->next) p->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
  // The result is checked field by field since neither good() nor bad() fits a declined key: both
  // require it to be used and to ask for a redraw.
  const Pressed declined = down();
  EXPECT_EQ(declined.used, FALSE);
  EXPECT_FALSE(declined.redraw);
}

TEST_F(Keys, KeysWithNothingToDoGiveABadClickAndDiagonalsNoClick) {
  open_waypoints(3);
  for (GROUP_MGR_INPUT_STATE state : {STATE_ITEM_LIST, STATE_OPTIONS_MENU, STATE_SORTBY_MENU}) {
    for (U32 bit : {KEY_BIT_VIEW, KEY_BIT_MENU, KEY_BIT_INFO, KEY_BIT_POWER}) {
      // The state is written again before each key, so a key that wrongly changed it cannot spoil
      // the cases after it.
      g::s_InputState = state;
      // On the bars no row is highlighted, which the manager writes as 0xFFFF; in the list the
      // first row is.
      g::s_u16HighlightIndex = state == STATE_ITEM_LIST ? 0 : 0xFFFF;
      EXPECT_TRUE(bad(key(bit))) << "state " << state << " key " << bit;
      EXPECT_EQ(g::s_InputState, state);
    }
    // CURSOR_UP is not the upward direction, which up() sends as CURSOR_NORTH. It is the position
    // key() fills in for keys other than the cursor, and here it goes with the cursor key itself.
    for (CURSOR_POSITION c : {CURSOR_NORTH_EAST, CURSOR_SOUTH_WEST, CURSOR_UP}) {
      g::s_InputState = state;
      const Pressed p = key(KEY_BIT_CURSOR, c);
      EXPECT_EQ(p.used, TRUE);
      EXPECT_FALSE(p.good || p.bad) << "state " << state << " direction " << c;
      EXPECT_TRUE(p.redraw);
      EXPECT_EQ(g::s_InputState, state);
    }
  }
}

// A press of EXIT in the list moves the focus to the low bar. If its release were acted on too,
// one stroke would count as two, so the release is used up silently and the state stays on the
// list.
TEST_F(Keys, AReleaseOfAKeyOtherThanTheCursorIsConsumedWithoutAction) {
  open_waypoints(3);
  const Pressed p = key(KEY_BIT_EXIT, CURSOR_UP, KEY_UP);
  EXPECT_EQ(p.used, TRUE);
  EXPECT_FALSE(p.good || p.bad);
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
}

// Zooming in lowers the value and zooming out raises it, one step per key. At a bound the key is
// refused with a bad click.
TEST_F(Keys, ZoomStaysWithinEightToTwentyFive) {
  open_waypoints(1);
  struct Case {
    U32 key;
    S32 before;
    bool taken;
    S32 after;
  };
  // Each direction is tried one step inside its bound, on it and beyond it. A value already
  // outside is left as it is and not pulled back: 7 stays 7 and 26 stays 26.
  const Case cases[] = {
      {KEY_BIT_ZOOM_IN, 9, true, 8},    {KEY_BIT_ZOOM_IN, 8, false, 8},   {KEY_BIT_ZOOM_IN, 7, false, 7},
      {KEY_BIT_ZOOM_OUT, 24, true, 25}, {KEY_BIT_ZOOM_OUT, 25, false, 25}, {KEY_BIT_ZOOM_OUT, 26, false, 26},
  };
  for (const Case& c : cases) {
    // The starting value is stored before each press, so no case depends on the result of the one
    // before.
    H_DATABASE_bUpdateValueS32(FOURCC("INCN"), c.before, P_NORMAL);
    const Pressed p = key(c.key);
    EXPECT_TRUE(c.taken ? good(p) : bad(p)) << c.key << " at " << c.before;
    EXPECT_EQ(s32("INCN"), c.after) << c.key << " at " << c.before;
  }
}

TEST_F(Keys, TheListScrollsByRowsAndStopsAtItsEnds) {
  open_waypoints(8);
  // The numbers below rest on a page of six rows: with eight items the first shown index can reach
  // 8 - 6 = 2.
  ASSERT_EQ(g::s_u16MaxShowItems, 6);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(good(down()));
  // Five presses move the highlight from row 0 to row 5 without scrolling. From there the
  // highlight stays on the bottom row and each press moves the list by one.
  EXPECT_EQ(g::s_u16HighlightIndex, 5);
  EXPECT_EQ(g::s_u16FirstShowItemIndexInList, 0);
  EXPECT_TRUE(good(down()));
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(g::s_u16HighlightIndex, 5);
  EXPECT_EQ(g::s_u16FirstShowItemIndexInList, 2);
  // The bottom row shows list index 2 + 5 = 7, the last of the eight items.
  EXPECT_EQ(g::s_u16ShowItemIDs[5], g::s_u16ListIDs[7]);
  // The last row of the last page.
  EXPECT_TRUE(bad(down()));
  EXPECT_EQ(g::s_u16FirstShowItemIndexInList, 2);
  // Up: the highlight first, then the list scrolls back, then the low bar.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(good(up()));
  EXPECT_EQ(g::s_u16HighlightIndex, 0);
  EXPECT_TRUE(good(up()));
  EXPECT_TRUE(good(up()));
  EXPECT_EQ(g::s_u16FirstShowItemIndexInList, 0);
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  EXPECT_TRUE(good(up()));
  EXPECT_EQ(g::s_InputState, STATE_OPTIONS_MENU);
  // Leaving the list clears the highlight, so no row looks chosen while a bar has the focus.
  EXPECT_EQ(g::s_u16HighlightIndex, 0xFFFF);
}

// In reorder mode the top of the list keeps the focus: a click only (the
// route editor, not built yet, is offered the move first and refuses it).
TEST_F(Keys, UpAtTheTopInReorderModeOnlyClicks) {
  open_waypoints(3);
  // The mode is written directly, with no route being edited, because only the handling of the key
  // at row 0 is wanted.
  g::s_GroupMgrMode = MODE_REORDER_WAYPOINT_IN_ROUTE;
  const Pressed p = up();
  EXPECT_EQ(p.used, TRUE);
  // Only the click is checked here and not the redraw, so good() is not used.
  EXPECT_TRUE(p.good);
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  EXPECT_EQ(g::s_u16HighlightIndex, 0);
  // LEFT neither goes to the parent.
  const U16 current = g::s_u16CurrentGroupID;
  EXPECT_TRUE(bad(left()));
  EXPECT_EQ(g::s_u16CurrentGroupID, current);
}

// A group without items opens with the focus on the low bar, as there is no row to highlight. Down
// is refused there because it would otherwise enter a list with nothing in it.
TEST_F(Keys, DownOnTheLowBarOfAnEmptyListKeepsTheFocus) {
  open_group("Empty", {});
  ASSERT_EQ(g::s_InputState, STATE_OPTIONS_MENU);
  EXPECT_TRUE(bad(down()));
  EXPECT_EQ(g::s_InputState, STATE_OPTIONS_MENU);
  EXPECT_EQ(g::s_u16HighlightIndex, 0xFFFF);
  // With a row, down enters the list on it.
  const U16 grp = g::s_u16CurrentGroupID;
  link(grp, wp("A"));
  // Entering the group again rebuilds the rows after the link. The second argument names the item
  // to highlight, and 0xFFFF names none.
  T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
  // The focus is put on the low bar by hand, so the press starts there whatever entering the group
  // has left.
  g::s_InputState = STATE_OPTIONS_MENU;
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  EXPECT_EQ(g::s_u16HighlightIndex, 0);
}

// Seen from top to bottom the order is high bar (STATE_SORTBY_MENU), low bar (STATE_OPTIONS_MENU),
// list. EXIT takes the focus from the list to the low bar, and up on the high bar is refused, not
// wrapped round.
TEST_F(Keys, TheBarsMoveUpAndDownBetweenThemselves) {
  open_waypoints(2);
  ASSERT_TRUE(good(key(KEY_BIT_EXIT)));
  EXPECT_TRUE(good(up()));
  EXPECT_EQ(g::s_InputState, STATE_SORTBY_MENU);
  EXPECT_TRUE(bad(up()));
  EXPECT_EQ(g::s_InputState, STATE_SORTBY_MENU);
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(g::s_InputState, STATE_OPTIONS_MENU);
}

TEST_F(Keys, TheHighBarSortsUpToFiveAndDownToZero) {
  open_waypoints(3);
  g::s_InputState = STATE_SORTBY_MENU;
  // The selection doubles as the value of the sort order, so both must move together from 0 to 5.
  // A step that fails stops the test, since the later ones count on it.
  for (S16 want = 1; want <= 5; ++want) {
    ASSERT_TRUE(good(right())) << want;
    EXPECT_EQ(g::s_s16SortByMenuSelection, want);
    EXPECT_EQ(g::s_SortByOrder, static_cast<SORTBY_ORDER>(want));
    // Sorting changes the rows but must not pull the focus into the list.
    EXPECT_EQ(g::s_u16HighlightIndex, 0xFFFF);
  }
  EXPECT_TRUE(bad(right()));
  EXPECT_EQ(g::s_s16SortByMenuSelection, 5);
  for (S16 want = 4; want >= 0; --want) ASSERT_TRUE(good(left())) << want;
  EXPECT_EQ(g::s_SortByOrder, SORTBY_ATOZ);
  EXPECT_TRUE(bad(left()));
  EXPECT_EQ(g::s_s16SortByMenuSelection, 0);
  // Z to A lists the names falling.
  ASSERT_TRUE(good(right()));
  ASSERT_EQ(g::s_u16ListCount, 3);
  char first[20];
  g::vItemName(g::s_u16ShowItemIDs[0], first, sizeof first);
  // Selection 1 is the falling order, so of W1, W2 and W3 the last name comes first.
  EXPECT_STREQ(first, "W3");
}

// A route is opened like a group: the first right brings up its menu and the second picks "Open",
// after which the route's own id is the current group. Right on the high bar then reverses its
// points and does not step through the sorts.
TEST_F(Keys, RightOnTheHighBarOfARouteReversesAndStoresIt) {
  const U16 a = wp("A");
  const U16 b = wp("B");
  const U16 c = wp("C");
  const U16 r = route("R1", false, {a, b, c});
  open_group("Routes", {r});
  ASSERT_TRUE(good(right()));  // the route's menu
  ASSERT_TRUE(good(right()));  // "Open"
  ASSERT_FALSE(menu_open());
  ASSERT_EQ(g::s_u16CurrentGroupID, r);
  g::s_InputState = STATE_SORTBY_MENU;
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(list(), (std::vector<U16>{c, b, a}));
  EXPECT_EQ(g::s_u16ShowItemIDs[0], c);
  // The list alone could show the new order without it being kept, so the stored route is read
  // back too. Three points are enough: the ends change places and the middle one stays.
  const ROUTE* stored = T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(r));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->anWaypoint[0], c);
  EXPECT_EQ(stored->anWaypoint[2], a);
  // The sort selection did not advance, which shows that right was taken as a reversal.
  EXPECT_EQ(g::s_s16SortByMenuSelection, 0);
  // Left on a route's bar does nothing.
  EXPECT_TRUE(bad(left()));
  EXPECT_EQ(list(), (std::vector<U16>{c, b, a}));
}

TEST_F(Keys, ARouteBeingNavigatedIsNotReversed) {
  const U16 a = wp("A");
  const U16 b = wp("B");
  const U16 r = route("R1", false, {a, b});
  open_group("Routes", {r});
  ASSERT_TRUE(good(right()));
  ASSERT_TRUE(good(right()));  // "Open"
  ASSERT_EQ(g::s_u16CurrentGroupID, r);
  // The navigated route holds its points.
  ROUTE* current = T_NAV_pGetCurrentRoute();
  ASSERT_NE(current, nullptr);
  // The navigation task's route is shared state, so a full copy is kept. Only EXPECT checks stand
  // between the change and the restore, and a failed one does not skip the restore.
  const ROUTE saved = *current;
  *current = ROUTE{};
  current->anWaypoint[0] = a;
  current->anWaypoint[1] = b;
  // The count is set after the points are filled in, for the two entries written above.
  ROUTE_vSetCount(*current, 2);
  g::s_InputState = STATE_SORTBY_MENU;
  // The alarm task's mailbox takes the note the refusal posts.
  H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  EXPECT_TRUE(bad(right()));
  // Empties the mailbox of the posted note; the text is then read through the alarm module's own
  // call.
  drain(M_ALARM);
  EXPECT_STREQ(T_NAV_ALARM_pcNoteText(), "The selected data is in use and cannot be edited");
  *current = saved;
  // The refusal must come before any change, so both the shown list and the stored route still run
  // from A to B.
  EXPECT_EQ(list(), (std::vector<U16>{a, b}));
  EXPECT_EQ(T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(r))->anWaypoint[0], a);
}

TEST_F(Keys, SearchModeNeitherSortsNorGoesToTheParent) {
  open_waypoints(3);
  g::s_GroupMgrMode = MODE_SEARCH;
  g::s_InputState = STATE_SORTBY_MENU;
  // Right is the telling key here: outside search it would move the selection from 0 to 1. Left is
  // refused at 0 in any case.
  EXPECT_TRUE(bad(right()));
  EXPECT_TRUE(bad(left()));
  EXPECT_EQ(g::s_s16SortByMenuSelection, 0);
  g::s_InputState = STATE_ITEM_LIST;
  g::s_u16HighlightIndex = 0;
  const U16 current = g::s_u16CurrentGroupID;
  // In the list the same key would go up to the parent when browsing, so the current group is
  // compared before and after.
  EXPECT_TRUE(bad(left()));
  EXPECT_EQ(g::s_u16CurrentGroupID, current);
}

TEST_F(Keys, LeftGoesToTheParentWithTheGroupLeftHighlighted) {
  const U16 lakes = open_group("Lakes", {wp("A")});
  // The path counts the root as well: root and Lakes make 2, and one step up leaves 1.
  ASSERT_EQ(g::s_u16CurrentGroupPathDepth, 2);
  EXPECT_TRUE(good(left()));
  EXPECT_EQ(g::s_u16CurrentGroupID, root_);
  EXPECT_EQ(g::s_u16CurrentGroupPathDepth, 1);
  // The highlight is checked before it is used as an index; 0xFFFF, meaning no row, would stop the
  // test here.
  ASSERT_LT(g::s_u16HighlightIndex, g::s_u16ShowItemsCount);
  EXPECT_EQ(g::s_u16ShowItemIDs[g::s_u16HighlightIndex], lakes);
  // The root has no parent.
  EXPECT_TRUE(bad(left()));
  EXPECT_EQ(g::s_u16CurrentGroupID, root_);
}

TEST_F(Keys, GoToActsOnAWaypointOnly) {
  const U16 w = wp("WP001");
  const U16 sub = group("Sub", root_);
  const U16 r = route("R1", false, {w});
  open_group("Lakes", {sub, r, w});
  for (U16 id : {sub, r}) {
    // Entering the open group again with an id puts the highlight on that item, which saves
    // counting key presses down to its row.
    T_NAV_GROUP_bEnterGroup(g::s_u16CurrentGroupID, id);
    // Makes sure the refusal below concerns this item and not some other row.
    ASSERT_EQ(g::s_u16ShowItemIDs[g::s_u16HighlightIndex], id);
    EXPECT_TRUE(bad(key(KEY_BIT_GOTO)));
    EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  }
  // The low bar: no row.
  g::s_InputState = STATE_OPTIONS_MENU;
  g::s_u16HighlightIndex = 0xFFFF;
  EXPECT_TRUE(bad(key(KEY_BIT_GOTO)));
  // A waypoint: navigation is handed the waypoint and the manager closes.
  T_NAV_GROUP_bEnterGroup(g::s_u16CurrentGroupID, w);
  g::s_InputState = STATE_ITEM_LIST;
  ASSERT_EQ(g::s_u16ShowItemIDs[g::s_u16HighlightIndex], w);
  const Pressed p = key(KEY_BIT_GOTO);
  EXPECT_EQ(p.used, TRUE);
  EXPECT_TRUE(p.good);
  // Once the waypoint is handed over the manager is fully closed: it sleeps, its window is down
  // and the menu value says no menu.
  EXPECT_EQ(g::s_InputState, STATE_SLEEP);
  EXPECT_EQ(T_NAV_GROUP_bIsWPMWindowUp(), FALSE);
  EXPECT_EQ(u32("CMNU"), static_cast<U32>(NO_MENU));
}

TEST_F(Keys, ExitLeavesTheListThenClosesTheManager) {
  open_waypoints(2);
  EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
  EXPECT_EQ(g::s_InputState, STATE_OPTIONS_MENU);
  EXPECT_EQ(g::s_u16HighlightIndex, 0xFFFF);
  EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
  EXPECT_EQ(g::s_InputState, STATE_SLEEP);
  EXPECT_EQ(u32("CMNU"), static_cast<U32>(NO_MENU));
  // Calling back() on an empty vector is undefined, so the test stops here if no call was
  // recorded.
  ASSERT_FALSE(manager_env::g_enableCalls.empty());
  EXPECT_EQ(manager_env::g_enableCalls.back(), FALSE);
}

TEST_F(Keys, ExitInAnEditModeAsksToDiscardAndTheRelayRunsTheAnswer) {
  open_waypoints(2);
  g::s_GroupMgrMode = MODE_EDIT_GROUP;
  g::s_InputState = STATE_OPTIONS_MENU;
  EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
  // EXIT only stores the function to run on a yes and leaves the mode as it is. The edit ends when
  // the relay calls that function, and the relay clears the pointer so that the answer cannot run
  // twice.
  EXPECT_EQ(g::s_FuncPtr_NavConf_Yes, &T_NAV_GROUP_vDiscardChangesConfirm);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_EDIT_GROUP);
  T_NAV_GROUP_vNavConfYes();
  EXPECT_EQ(g::s_FuncPtr_NavConf_Yes, nullptr);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  // Nothing pending: the relay does nothing.
  T_NAV_GROUP_vNavConfYes();
  T_NAV_GROUP_vNavConfNo();
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
}

// On the low bar EXIT closes a browsing manager, but in paste mode it drops the mode first. The
// selection is emptied and the focus returns to row 0 of the list.
TEST_F(Keys, ExitInAnotherModeReturnsToBrowsing) {
  open_waypoints(2);
  g::s_GroupMgrMode = MODE_PASTE;
  g::s_InputState = STATE_OPTIONS_MENU;
  g::s_u16SelectedCount = 2;
  EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  EXPECT_EQ(g::s_u16SelectedCount, 0);
  EXPECT_EQ(g::s_u16HighlightIndex, 0);
}

TEST_F(Keys, RightInPasteModeOpensAGroupButNotTheFirstSelected) {
  const U16 moved = group("Moved", root_);
  const U16 other = group("Other", root_);
  open_group("Lakes", {moved, other});
  g::s_GroupMgrMode = MODE_PASTE;
  // The rule looks at the first selected item, so the group is put at index 0 with a count of 1.
  g::s_u16SelectedIDs[0] = moved;
  g::s_u16SelectedCount = 1;
  T_NAV_GROUP_bEnterGroup(g::s_u16CurrentGroupID, moved);
  EXPECT_TRUE(bad(right()));
  EXPECT_NE(g::s_u16CurrentGroupID, moved);
  T_NAV_GROUP_bEnterGroup(g::s_u16CurrentGroupID, other);
  // In paste mode a single right enters the group at once, whereas a right on a route when
  // browsing opens a menu first.
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(g::s_u16CurrentGroupID, other);
}

// Sets up editing one group while another is open: the list shows Source with WP001 highlighted,
// and right adds that item to the empty GP001. The mode and the edited group's id are written
// after the opening, so they hold when the test starts.
class EditedGroup : public Keys {
 protected:
  void SetUp() override {
    Keys::SetUp();
    w_ = wp("WP001");
    edited_ = group("GP001", root_);
    source_ = open_group("Source", {w_});
    g::s_GroupMgrMode = MODE_EDIT_GROUP;
    g::s_u16CurrentEditGroupID = edited_;
  }
  U16 w_ = 0xFFFF;
  U16 edited_ = 0xFFFF;
  U16 source_ = 0xFFFF;
};

TEST_F(EditedGroup, AWaypointIsAddedThenFoundAlreadyThere) {
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(note(), "Waypoint WP001 added to Group GP001");
  EXPECT_EQ(g::s_pPopupAlarmWindow->nUINoteCountdown, 2u);
  // An addition is recorded in the undo list. The second press adds nothing and so records
  // nothing, yet it still gives the good click with a note of its own.
  EXPECT_EQ(g::s_u32GroupEditUndoListCount, 1u);
  EXPECT_EQ(g::s_GroupEditUndoList[0], w_);
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(note(), "Waypoint WP001 is already in the Group GP001");
  EXPECT_EQ(g::s_u32GroupEditUndoListCount, 1u);
}

TEST_F(EditedGroup, TheUndoListStopsAt3100) {
  const U16 w2 = wp("WP002");
  link(source_, w2);
  T_NAV_GROUP_bEnterGroup(source_, w_);
  // Presetting the count saves 3099 additions. The next item lands in the last slot, index 3099,
  // and brings the count to 3100.
  g::s_u32GroupEditUndoListCount = 3099;
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(g::s_u32GroupEditUndoListCount, 3100u);
  EXPECT_EQ(g::s_GroupEditUndoList[3099], w_);
  T_NAV_GROUP_bEnterGroup(source_, w2);
  EXPECT_TRUE(good(right()));
  // With the list full the waypoint is still added and its note shown, but it gets no undo entry.
  // The count must not grow, or the next write would go past index 3099.
  EXPECT_EQ(g::s_u32GroupEditUndoListCount, 3100u);
  EXPECT_EQ(note(), "Waypoint WP002 added to Group GP001");
}

TEST_F(EditedGroup, AManOverboardWaypointIsNeverAdded) {
  const U16 mob = waypoint("MOB", false, 1000, NAV_SLOT_MOB_WAYPOINT);
  link(source_, mob);
  T_NAV_GROUP_bEnterGroup(source_, mob);
  // Confirms that the man-overboard waypoint is the highlighted row; otherwise the bad click could
  // have another cause.
  ASSERT_EQ(g::s_u16ShowItemIDs[g::s_u16HighlightIndex], mob);
  EXPECT_TRUE(bad(right()));
  EXPECT_EQ(g::s_u32GroupEditUndoListCount, 0u);
  // Unlike a waypoint that is already in the group, this one is refused without a note.
  EXPECT_EQ(note(), "");
}

TEST_F(EditedGroup, AnItemOfTheEditedGroupAsksToBeRemoved) {
  link(edited_, w_);
  // Here the open group is the edited one, so right means removal. Nothing is taken out until the
  // stored yes function runs through the relay.
  T_NAV_GROUP_bEnterGroup(edited_, w_);
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(g::s_FuncPtr_NavConf_Yes, &T_NAV_GROUP_vRemoveItemConfirm);
  T_NAV_GROUP_vNavConfYes();
  EXPECT_EQ(list(), std::vector<U16>{});
}

TEST_F(Keys, TheSameWaypointTwiceInARowIsRefusedByTheEditedRoute) {
  const U16 w = wp("WP001");
  const U16 other = wp("WP002");
  const U16 r = route("RT001", false, {other});
  open_group("Source", {w});
  g::s_GroupMgrMode = MODE_EDIT_ROUTE;
  g::s_u16CurrentEditGroupID = r;
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(note(), "Waypoint WP001 added to route RT001");
  // The two notes use different windows: the addition shows in s_AlarmWindow and the refusal in
  // s_AlarmWindowLeft. The pointer tells which one is up.
  EXPECT_EQ(g::s_pPopupAlarmWindow, &g::s_AlarmWindow);
  const Pressed p = right();
  EXPECT_TRUE(bad(p));
  // The comparison is exact, including the space at the end of the text.
  EXPECT_EQ(note(), "Waypoint WP001 was the last added, please select a different waypoint ");
  EXPECT_EQ(g::s_pPopupAlarmWindow, &g::s_AlarmWindowLeft);
  EXPECT_EQ(g::s_pPopupAlarmWindow->nUINoteCountdown, 2u);
  const ROUTE* stored = T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(r));
  ASSERT_NE(stored, nullptr);
  // The route began with WP002 and gained WP001 once, so it holds 2 points; the repeated press
  // left it unchanged.
  EXPECT_EQ(ROUTE_nCount(*stored), 2u);
  // A man-overboard waypoint is never added to it.
  const U16 mob = waypoint("MOB", false, 1000, NAV_SLOT_MOB_WAYPOINT);
  link(g::s_u16CurrentGroupID, mob);
  T_NAV_GROUP_bEnterGroup(g::s_u16CurrentGroupID, mob);
  EXPECT_TRUE(bad(right()));
  EXPECT_EQ(ROUTE_nCount(*T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(r))), 2u);
}

// In multi-select: the menu of a group reads "Deselect" when the group is
// selected through an ancestor, wherever that stands in the selection.
TEST_F(Keys, AGroupSelectedThroughAnAncestorOffersDeselect) {
  const U16 top = group("Top", root_);
  const U16 mid = group("Mid", top);
  const U16 leaf = group("Leaf", mid);
  const U16 other = group("Other", root_);
  open_group("Unused", {});
  // Moves the selected ancestor through index 0, 1 and 2, so a search that looked at only one end
  // of the selection would fail in some round.
  for (int place = 0; place < 3; ++place) {
    // Mid is entered directly and not walked down to, so the depth is set by hand: root, Top and
    // Mid make 3.
    g::s_u16CurrentGroupPathDepth = 3;
    T_NAV_GROUP_bEnterGroup(mid, leaf);
    g::s_InputState = STATE_ITEM_LIST;
    g::s_GroupMgrMode = MODE_MULTI_SELECT;
    g::s_GroupMultiSelectMode = GROUP_MULTI_SELECT_DELETE;
    const U16 fillers[2] = {other, NAV_ITEM_uidWaypoint(0)};
    int f = 0;
    // The filler index advances only where the ancestor does not stand. With place 1 the selection
    // is Other, Top, waypoint 0.
    for (int i = 0; i < 3; ++i) g::s_u16SelectedIDs[i] = i == place ? top : fillers[f++];
    for (int i = 0; i < 3; ++i) g::s_u16SelectedIDParents[i] = root_;
    g::s_u16SelectedCount = 3;
    ASSERT_TRUE(good(right())) << place;
    // The menu is relinked to suit the item: the entry after "Open" is either the deselect or the
    // select one. Leaf itself is not selected; the match comes from Leaf to Mid to Top.
    EXPECT_EQ(g::s_MenuMSBOpen.next, &g::s_MenuMSBDeSelect) << place;
    EXPECT_TRUE(good(down()));
    EXPECT_EQ(current_menu_text(), "Deselect") << place;
    // Closes the menu, so that the keys of the next round reach the list again.
    ASSERT_TRUE(good(key(KEY_BIT_EXIT)));
  }
  // Selected nowhere on the way up: "Select".
  g::s_u16SelectedIDs[0] = other;
  // Top is still in the array at index 2 from the last round. The count of 1 must keep it out of
  // the search.
  g::s_u16SelectedCount = 1;
  ASSERT_TRUE(good(right()));
  EXPECT_EQ(g::s_MenuMSBOpen.next, &g::s_MenuMSBSelect);
  ASSERT_TRUE(good(key(KEY_BIT_EXIT)));
}

// The walk up the parents ends on a chain that loops.
TEST_F(Keys, TheSelectedRuleEndsOnAParentLoop) {
  const U16 a = group("A", root_);
  const U16 b = group("B", a);
  const U16 c = group("C", b);
  open_group("Unused", {});
  T_NAV_GROUP_bEnterGroup(b, c);
  g::s_InputState = STATE_ITEM_LIST;
  // a's parent points down to b: a loop a -> b -> a.
  slot(a).header.u16ParentIndex = b;
  g::s_GroupMgrMode = MODE_MULTI_SELECT;
  g::s_GroupMultiSelectMode = GROUP_MULTI_SELECT_DELETE;
  // The root is selected, but the loop cuts it off: from c the walk meets b, a, b and so on
  // without reaching it. The walk must therefore end by itself, and the answer is "Select".
  g::s_u16SelectedIDs[0] = root_;
  g::s_u16SelectedIDParents[0] = 0xFFFF;
  g::s_u16SelectedCount = 1;
  ASSERT_TRUE(good(right()));
  EXPECT_EQ(g::s_MenuMSBOpen.next, &g::s_MenuMSBSelect);
  ASSERT_TRUE(good(key(KEY_BIT_EXIT)));
  // Puts A back under the root, so that anything walking up from it later finds a chain that ends.
  slot(a).header.u16ParentIndex = root_;
}

}  // namespace
}  // namespace keys_test
