// The edit layer's frame: opening, both resets, the key dispatcher with the
// keys it takes and passes, the key maps of the lists, the track and waypoint
// editors and the route information, and the render dispatch.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "graphics/g_buffers.h"
#include "nav/t_nav_alarm.h"
#include "nav_edit_env.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "text/phrases.h"

namespace {

using nav_edit_env::g_opResult;
using nav_edit_env::g_ops;
using nav_edit_env::g_rendered;
using nav_edit_env::NavEditTest;
using nav_edit_env::Pressed;

// Paired with the eight directions below, these ten keys make 80 presses in the test without a
// dialog. A key added to the dispatcher is covered there only once it is listed here.
constexpr U32 kEveryKey[] = {KEY_BIT_POWER,   KEY_BIT_VIEW,     KEY_BIT_MENU, KEY_BIT_EXIT, KEY_BIT_CURSOR,
                             KEY_BIT_ZOOM_IN, KEY_BIT_ZOOM_OUT, KEY_BIT_MARK, KEY_BIT_GOTO, KEY_BIT_INFO};
constexpr CURSOR_POSITION kEveryDirection[] = {CURSOR_NORTH, CURSOR_NORTH_EAST, CURSOR_EAST, CURSOR_SOUTH_EAST,
                                               CURSOR_SOUTH, CURSOR_SOUTH_WEST, CURSOR_WEST, CURSOR_NORTH_WEST};

// Every message of a mailbox, whole, in order; the caller frees none.
template <class F>
void each_message(MBOX box, F f) {
  // The loop ends at the first empty receive, so it takes only what is queued by then. Messages
  // posted later stay for the next call.
  while (MSGHEADER* m = L_MBOX_Receive(box)) {
    // The callback sees the message in place and the mail is dumped right after it returns, so
    // whatever a test wants to keep must be copied out, as the callers do by pushing whole
    // structures into vectors.
    f(reinterpret_cast<const GENERIC_MESSAGE*>(m));
    H_MEMORY_vDumpMail(m);
  }
}

U32 snws() {
  // The fetch's own result is ignored. If it fails and leaves the variable alone, 0xDEADBEEF comes
  // back, a value that no test here expects, so the comparison fails instead of passing on a stale
  // number.
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(FOURCC("SNWS"), &v, nullptr, nullptr);
  return v;
}

// 'SNWS' back at Name and owned by nobody.
void release_sort_order() {
  // The order matters. Writing at P_HIGHEST first gets past whichever owner a test left behind,
  // and giving up the ownership afterwards keeps this write from blocking the weaker writes of the
  // tests that follow.
  H_DATABASE_bUpdateEverythingU32(FOURCC("SNWS"), 0, P_HIGHEST, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
  H_DATABASE_vRelinquishOwnership(FOURCC("SNWS"));
}

// ---- Opening and closing ----

TEST_F(NavEditTest, NoDialogLeavesEveryKeyWithoutATrace) {
  // The rest of the test means something only with the layer closed, so a dialog left open by the
  // fixture stops it here.
  ASSERT_EQ(state(), NAV_EDIT_NONE);
  for (U32 bit : kEveryKey) {
    for (CURSOR_POSITION c : kEveryDirection) {
      const Pressed p = key(bit, c);
      EXPECT_EQ(p.used, FALSE) << bit;
      // A key that is passed on must leave no mark at all: neither click nor a view update, since
      // another handler may still answer it.
      EXPECT_FALSE(p.good || p.bad || p.redraw) << bit;
    }
  }
  EXPECT_TRUE(drain(M_KEYB).empty());
  EXPECT_TRUE(drain(M_VIEW).empty());
  EXPECT_EQ(state(), NAV_EDIT_NONE);
}

// This test calls the open function itself instead of using the fixture's helper, because the
// helper drains both mailboxes and the registrations are what is checked here.
TEST_F(NavEditTest, OpeningClaimsTheKeysTwiceAndTheLayerOverEveryView) {
  {
    // The open is made with the dialog lock held, as the fixture's helper does it, and the braces
    // release the lock before the checks begin.
    MutexGuard lock(RES_NAV_EDIT);
    T_NAV_EDIT_vOpen(NAV_EDIT_SELECT_ROUTE, &nav_edit_env::kTitle, T_NAV_EDIT_vRender);
  }
  EXPECT_EQ(state(), NAV_EDIT_SELECT_ROUTE);
  EXPECT_EQ(s_pNavEditTitle, &nav_edit_env::kTitle);
  std::vector<MSG_REGISTER_FOR_KEYS> claims;
  each_message(M_KEYB, [&](const GENERIC_MESSAGE* m) {
    // A fatal assertion inside the lambda leaves only the lambda. The message is still dumped by
    // the loop, and the size check after it catches a claim that was not stored.
    ASSERT_EQ(m->Cmd, CMD_ID_REGISTER_FOR_KEYS);
    claims.push_back(*reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(m));
  });
  ASSERT_EQ(claims.size(), 2u);
  // The first claim is 17 bits with 0x10 left out, and the second claim is 0x10 alone. Together
  // they give 0x1FFFF with no overlap, so the cursor key can have its own repeat settings.
  EXPECT_EQ(claims[0].keys, 0x1FFEFu);
  EXPECT_EQ(claims[0].mailbox, NAVTASK);
  EXPECT_EQ(claims[0].state, KEY_DOWN);
  EXPECT_EQ(claims[0].repeat, FALSE);
  EXPECT_EQ(claims[0].accelerate, FALSE);
  EXPECT_EQ(claims[0].cursor_mode, NOT_CURSOR_KEY);
  EXPECT_EQ(claims[0].usage, REGISTER_DIALOG_BOX);
  EXPECT_EQ(claims[1].keys, 0x10u);
  EXPECT_EQ(claims[1].mailbox, NAVTASK);
  EXPECT_EQ(claims[1].state, KEY_DOWN);
  // Only the cursor claim repeats and accelerates. The held-key tests further down imitate such
  // repeats by pressing with a count above 1.
  EXPECT_EQ(claims[1].repeat, TRUE);
  EXPECT_EQ(claims[1].accelerate, TRUE);
  EXPECT_EQ(claims[1].cursor_mode, CURSOR_4);
  EXPECT_EQ(claims[1].usage, REGISTER_DIALOG_BOX);
  std::vector<MSG_REGISTER_LAYER> layers;
  each_message(M_VIEW, [&](const GENERIC_MESSAGE* m) {
    ASSERT_EQ(m->Cmd, CMD_ID_REGISTER_LAYER);
    layers.push_back(*reinterpret_cast<const MSG_REGISTER_LAYER*>(m));
  });
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].layer, NAV_EDIT_LAYER);
  // The number is checked besides the name, so renumbering the layers shows up here even though
  // the code would still compile.
  EXPECT_EQ(static_cast<S32>(layers[0].layer), 304);
  EXPECT_EQ(layers[0].where_used, USED_BY_ALL);
  EXPECT_EQ(layers[0].pDrawFunction, &T_NAV_EDIT_vRender);
  EXPECT_EQ(layers[0].bDisplay, TRUE);
  EXPECT_EQ(layers[0].fcidDisplayFlag, 0u);
}

// The helper has already drained the registrations and cleared the signals, so the messages and
// clicks seen after the reset can only come from the reset itself.
TEST_F(NavEditTest, ResetStateGivesKeysAndLayerBackOnceWithoutAClick) {
  open(NAV_EDIT_SELECT_TRACK);
  T_NAV_EDIT_vResetState();
  EXPECT_EQ(state(), NAV_EDIT_NONE);
  std::vector<manager_env::Posted> k = drain(M_KEYB);
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].cmd, CMD_ID_UNREGISTER_FOR_KEYS);
  EXPECT_EQ(k[0].keys, 0x1FFFEu);
  EXPECT_EQ(k[0].mailbox, NAVTASK);
  std::vector<manager_env::Posted> v = drain(M_VIEW);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].cmd, CMD_ID_UNREGISTER_LAYER);
  EXPECT_EQ(v[0].layer, static_cast<U32>(NAV_EDIT_LAYER));
  EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  // Closed already: nothing more is given back.
  T_NAV_EDIT_vResetState();
  // The first reset left the state at NAV_EDIT_NONE, and a second give-back could take away keys
  // or a layer that no longer belong to this dialog.
  EXPECT_TRUE(drain(M_KEYB).empty());
  EXPECT_TRUE(drain(M_VIEW).empty());
}

TEST_F(NavEditTest, OpeningOverAnOpenDialogReplacesIt) {
  open(NAV_EDIT_SELECT_TRACK);
  open(NAV_EDIT_ROUTE_INFO);
  EXPECT_EQ(state(), NAV_EDIT_ROUTE_INFO);
  T_NAV_EDIT_vResetState();
  // Two opens followed by one reset yield a single layer message, so the second open took the
  // place of the first and nothing is stacked beneath it.
  EXPECT_EQ(drain(M_VIEW).size(), 1u);
}

// The sort order goes back to Name with the caller's priority: a weaker
// caller than the item's owner is refused by the database.
TEST_F(NavEditTest, ResetClosesAndWritesTheSortOrderWithTheCallersPriority) {
  struct Case {
    U32 owner;
    U32 caller;
    U32 after;
  };
  // A smaller number is the stronger priority. With owner 2, callers 2 and 1 get the 0 written,
  // while caller 3 is refused and the 3 stays. Owner 5 gives way to caller 0, owner 1 does not
  // give way to caller 5.
  const Case cases[] = {{2, 2, 0}, {2, 1, 0}, {2, 3, 3}, {1, 5, 3}, {5, 0, 0}};
  for (const Case& c : cases) {
    // Three steps prepare each case: a write at P_HIGHEST overrides the owner left by the previous
    // case, the release frees the item, and the next write takes it at the priority under test.
    // Without the release, a weak owner such as 5 could not take hold.
    H_DATABASE_bUpdateEverythingU32(FOURCC("SNWS"), 3, P_HIGHEST, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
    H_DATABASE_vRelinquishOwnership(FOURCC("SNWS"));
    H_DATABASE_bUpdateEverythingU32(FOURCC("SNWS"), 3, c.owner, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
    ASSERT_EQ(snws(), 3u);
    open(NAV_EDIT_SELECT_WAYPOINT);
    T_NAV_EDIT_vReset(c.caller);
    // The dialog closes in all five cases, including the two where the database refuses the sort
    // order, so closing does not depend on the write.
    EXPECT_EQ(state(), NAV_EDIT_NONE) << c.owner << " " << c.caller;
    EXPECT_EQ(snws(), c.after) << c.owner << " " << c.caller;
    EXPECT_EQ(drain(M_VIEW).size(), 1u);
  }
  release_sort_order();
}

TEST_F(NavEditTest, PointActionResetOnlyClears) {
  {
    MutexGuard lock(RES_NAV_EDIT);
    // The state is stored directly instead of through an open, so no keys or layer are claimed and
    // the reset is tested on the state alone.
    s_eNavEditState.store(NAV_EDIT_SELECT_TWR_POINT_ACTION);
  }
  T_NAV_EDIT_vResetState_PointAction();
  EXPECT_EQ(state(), NAV_EDIT_NONE);
  EXPECT_EQ(s_eNavEditStateSaved, NAV_EDIT_NONE);
  // The second half has a different dialog open. The reset must leave that dialog alone and still
  // clear the saved state, which is why the two variables are checked separately.
  open(NAV_EDIT_SELECT_WAYPOINT);
  s_eNavEditStateSaved = NAV_EDIT_TRACK;
  T_NAV_EDIT_vResetState_PointAction();
  EXPECT_EQ(state(), NAV_EDIT_SELECT_WAYPOINT);
  EXPECT_EQ(s_eNavEditStateSaved, NAV_EDIT_NONE);
}

// ---- The dispatcher ----

// Every dialog but the AIS list: MENU, VIEW and POWER pass with the dialog
// kept; ZOOM IN, ZOOM OUT, MARK and GOTO are refused but taken; INFO too,
// except in the AIS limits, which take it as the check key.
TEST_F(NavEditTest, DialogsPassMenuViewPowerAndRefuseTheOtherKeys) {
  const NAV_EDIT_STATE states[] = {NAV_EDIT_SELECT_TRACK,
                                   NAV_EDIT_CURRENT_TRACK_APPEARANCE,
                                   NAV_EDIT_TRACK,
                                   NAV_EDIT_TRACK_DEFAULT,
                                   NAV_EDIT_SELECT_WAYPOINT,
                                   NAV_EDIT_WAYPOINT,
                                   NAV_EDIT_SELECT_ROUTE,
                                   NAV_EDIT_ROUTE,
                                   NAV_EDIT_ROUTE_INFO,
                                   NAV_EDIT_AIS_CPA_LIMIT,
                                   NAV_EDIT_SELECT_TWR_POINT,
                                   NAV_EDIT_SELECT_TWR_POINT_ACTION};
  for (NAV_EDIT_STATE s : states) {
    clear_records();
    // This has to follow the clearing, which zeroes the whole record. It puts the AIS limits on a
    // row, the situation in which the check key is taken without a click.
    s_AisEdit.eState = AIS_EDIT_CPA;
    open(s);
    // All the keys of one round go to the same open dialog, which works because none of them may
    // close it. The state is checked after each press, so a key that did close it is named in the
    // failure.
    for (U32 bit : {KEY_BIT_MENU, KEY_BIT_VIEW, KEY_BIT_POWER}) {
      const Pressed p = key(bit);
      EXPECT_EQ(p.used, FALSE) << s << " " << bit;
      EXPECT_FALSE(p.good || p.bad || p.redraw) << s << " " << bit;
      EXPECT_EQ(state(), s);
    }
    for (U32 bit : {KEY_BIT_ZOOM_IN, KEY_BIT_ZOOM_OUT, KEY_BIT_MARK, KEY_BIT_GOTO}) {
      EXPECT_TRUE(bad(key(bit))) << s << " " << bit;
      EXPECT_EQ(state(), s);
    }
    const Pressed info = key(KEY_BIT_INFO);
    if (s == NAV_EDIT_AIS_CPA_LIMIT) {
      EXPECT_TRUE(silent(info)) << s;  // on a row the check key does nothing
    } else {
      EXPECT_TRUE(bad(info)) << s;
    }
    EXPECT_EQ(state(), s);
    // The editors' hook records each operation it is asked for, so an empty list proves that none
    // of the refused or passed keys reached an editor.
    EXPECT_TRUE(g_ops.empty()) << s;
  }
}

TEST_F(NavEditTest, TheAisListTakesEveryKey) {
  open(NAV_AIS_LIST);
  // CURSOR and EXIT are left out of the loop: the cursor needs a direction and is tried on its own
  // below, and EXIT closes the list, so it has to come last.
  for (U32 bit : {KEY_BIT_POWER, KEY_BIT_VIEW, KEY_BIT_MENU, KEY_BIT_ZOOM_IN, KEY_BIT_ZOOM_OUT, KEY_BIT_MARK,
                  KEY_BIT_GOTO, KEY_BIT_INFO}) {
    EXPECT_TRUE(bad(key(bit))) << bit;
    EXPECT_EQ(state(), NAV_AIS_LIST);
  }
  EXPECT_TRUE(bad(left()));
  EXPECT_TRUE(good(exit_key()));
  EXPECT_EQ(state(), NAV_EDIT_NONE);
}

// The diagonals are taken and do nothing.
TEST_F(NavEditTest, DiagonalsAreTakenAndDoNothing) {
  s_TrkSel.nCount = 5;
  // Row 2 of 5 has neighbours on both sides, so a diagonal wrongly read as up or down would be
  // seen to move the position.
  s_TrkSel.nPosition = 2;
  open(NAV_EDIT_SELECT_TRACK);
  for (CURSOR_POSITION c : {CURSOR_NORTH_EAST, CURSOR_SOUTH_EAST, CURSOR_SOUTH_WEST, CURSOR_NORTH_WEST}) {
    EXPECT_TRUE(silent(key(KEY_BIT_CURSOR, c))) << c;
    EXPECT_EQ(s_TrkSel.nPosition, 2);
  }
}

// ---- Lists ----

// A held key moves one row per event and clicks only on the first; a
// refusal still clicks bad.
TEST_F(NavEditTest, HeldCursorKeyMovesOneRowPerRepeatWithOneClick) {
  s_TrkSel.nCount = 9;
  open(NAV_EDIT_SELECT_TRACK);
  EXPECT_TRUE(good(down(1)));
  EXPECT_EQ(s_TrkSel.nPosition, 1);
  // The count is the number of the event within one held press, not a distance: count 2 moves from
  // row 1 to row 2, and count 8 reaches row 8, the last of nine.
  for (U32 count = 2; count <= 8; ++count) {
    EXPECT_TRUE(silent(down(count))) << count;
    EXPECT_EQ(s_TrkSel.nPosition, static_cast<S32>(count));
  }
  // The top follows the position so that the row stays the last visible one: 8 - 6 + 1 = 3.
  EXPECT_EQ(s_TrkSel.nTop, 3);  // six rows visible: 3 to 8
  EXPECT_TRUE(bad(down(9)));
  EXPECT_EQ(s_TrkSel.nPosition, 8);
  // A count of 1 starts a new press and clicks again. Two steps up lead from 8 to 6, which is
  // still within the visible rows 3 to 8, so the top does not move.
  EXPECT_TRUE(good(up(1)));
  EXPECT_TRUE(silent(up(2)));
  EXPECT_EQ(s_TrkSel.nPosition, 6);
  EXPECT_EQ(s_TrkSel.nTop, 3);
}

TEST_F(NavEditTest, TrackListScrollsSixRowsAndClosesOnExit) {
  s_TrkSel.nCount = 8;
  open(NAV_EDIT_SELECT_TRACK);
  EXPECT_TRUE(bad(up()));
  EXPECT_TRUE(bad(left()));
  // Rows 0 to 5 visible: moving to 5 keeps the top, to 6 scrolls one row.
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(good(down()));
  EXPECT_EQ(s_TrkSel.nTop, 0);
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(s_TrkSel.nPosition, 6);
  EXPECT_EQ(s_TrkSel.nTop, 1);
  // Five steps up lead from row 6 to row 1, the first visible row with the top at 1. The list
  // scrolls back only on the next step, when the position would pass above the top.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(good(up()));
  EXPECT_EQ(s_TrkSel.nPosition, 1);
  EXPECT_EQ(s_TrkSel.nTop, 1);
  EXPECT_TRUE(good(up()));
  EXPECT_EQ(s_TrkSel.nTop, 0);
  EXPECT_TRUE(good(exit_key()));
  EXPECT_EQ(state(), NAV_EDIT_NONE);
  // The fixture drained the registration when it opened the list, so the one message left is the
  // layer being given back by EXIT.
  EXPECT_EQ(drain(M_VIEW).size(), 1u);
}

TEST_F(NavEditTest, RouteListDirectionRowAndEightRows) {
  s_RteSel.nCount = 9;
  s_RteSel.bAskDirection = TRUE;
  // Position -1 is the direction row above the first route, and the top takes the same value so
  // that this row is in view.
  s_RteSel.nPosition = -1;
  s_RteSel.nTop = -1;
  open(NAV_EDIT_SELECT_ROUTE);
  EXPECT_TRUE(bad(up()));
  EXPECT_TRUE(bad(left()));  // already Forward
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(s_RteSel.bReverse, TRUE);
  // Right sets Reverse and left sets Forward; they do not toggle. Pressing towards the value
  // already chosen is refused and leaves it as it is.
  EXPECT_TRUE(bad(right()));
  EXPECT_TRUE(good(left()));
  EXPECT_EQ(s_RteSel.bReverse, FALSE);
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(s_RteSel.nPosition, 0);
  // The position is now on a route, where left no longer reaches the direction, so the key is
  // refused.
  EXPECT_TRUE(bad(left()));
  EXPECT_TRUE(good(up()));
  EXPECT_EQ(s_RteSel.nPosition, -1);
  EXPECT_EQ(s_RteSel.nTop, -1);
}

TEST_F(NavEditTest, RouteListWithoutDirectionRowStartsOnTheFirstRoute) {
  // The records were cleared in the set-up, so no direction is asked and both position and top
  // start at 0. Up is refused there, because row -1 exists only with the direction row.
  s_RteSel.nCount = 9;
  open(NAV_EDIT_SELECT_ROUTE);
  EXPECT_TRUE(bad(up()));
  EXPECT_EQ(s_RteSel.nPosition, 0);
  // Rows 0 to 7 visible; moving to 8 scrolls one row.
  for (int i = 1; i <= 7; ++i) EXPECT_TRUE(good(down()));
  EXPECT_EQ(s_RteSel.nTop, 0);
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(s_RteSel.nPosition, 8);
  EXPECT_EQ(s_RteSel.nTop, 1);
  EXPECT_TRUE(bad(down()));
}

TEST_F(NavEditTest, RouteInformationScrollsItsLegsBehindTheBoatRow) {
  ROUTE_vSetCount(s_RteInfo.Route, 10);
  // Up and down move the top itself here. It may run from -1, where the boat row shows, to the
  // count less 8, so a count of 10 stops it at 2.
  s_RteInfo.nRteTop = -1;
  open(NAV_EDIT_ROUTE_INFO);
  EXPECT_TRUE(bad(up()));
  EXPECT_TRUE(good(down()));     // -1 + 8 < 10
  EXPECT_TRUE(good(down()));     // 0 + 8 < 10
  EXPECT_TRUE(silent(down(2)));  // 1 + 8 < 10
  EXPECT_EQ(s_RteInfo.nRteTop, 2);
  EXPECT_TRUE(bad(down()));  // 2 + 8 = 10
  EXPECT_EQ(s_RteInfo.nRteTop, 2);
  EXPECT_TRUE(bad(right()));
  EXPECT_TRUE(bad(left()));
  EXPECT_TRUE(good(up()));
  // The second step up carries count 3, so it moves without a click: from 2 to 1 with a click,
  // then to 0 without.
  EXPECT_TRUE(silent(up(3)));
  EXPECT_EQ(s_RteInfo.nRteTop, 0);
  EXPECT_TRUE(good(exit_key()));
  EXPECT_EQ(state(), NAV_EDIT_NONE);
}

// The waypoint list's order: Name, Time, Distance; a later order stored by
// the point list steps to Time either way. Each step is written to 'SNWS'
// with priority 2 and the list rebuilt; a refusal writes nothing.
TEST_F(NavEditTest, WaypointListSortOrderSteps) {
  // Two stored waypoints make a rebuild visible: the cleared record counts 0, and a list that has
  // been built again counts 2.
  wp("ALPHA");
  wp("BRAVO");
  struct Case {
    NAV_WPT_SORT_ORDER from;
    bool east;
    int to;  // -1: refused
  };
  const Case cases[] = {{NAV_WPT_SORT_BY_NAME, true, 1},      {NAV_WPT_SORT_BY_TIME, true, 2},
                        {NAV_WPT_SORT_BY_DISTANCE, true, -1}, {NAV_WPT_SORT_BY_WAYPOINTS, true, 1},
                        {NAV_WPT_SORT_BY_ROUTES, true, 1},    {NAV_WPT_SORT_BY_NAME, false, -1},
                        {NAV_WPT_SORT_BY_TIME, false, 0},     {NAV_WPT_SORT_BY_DISTANCE, false, 1},
                        {NAV_WPT_SORT_BY_WAYPOINTS, false, 1}};
  for (const Case& c : cases) {
    clear_records();
    // Position -1 is the sort row, the place where left and right change the order. On a waypoint
    // row they are refused, as the next test shows. The fields are set after the clearing and
    // before the open.
    s_WptSel.nPosition = -1;
    s_WptSel.nTop = -1;
    s_WptSel.eSortBy = c.from;
    s_WptSel.au16SortedIndexes = s_au16SortedIndexes;
    open(NAV_EDIT_SELECT_WAYPOINT);
    // 77 is none of the orders tested, so finding it later proves that nothing was written. It
    // goes in after the open and at a priority that the step's own write can still replace.
    H_DATABASE_bUpdateEverythingU32(FOURCC("SNWS"), 77, P_NORMAL, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
    const Pressed p = c.east ? right() : left();
    if (c.to < 0) {
      EXPECT_TRUE(bad(p)) << c.from << c.east;
      EXPECT_EQ(s_WptSel.eSortBy, c.from);
      EXPECT_EQ(snws(), 77u);
      // The count is still 0 although two waypoints are stored, so a refused step did not rebuild
      // the list either.
      EXPECT_EQ(s_WptSel.nCount, 0u);
    } else {
      EXPECT_TRUE(good(p)) << c.from << c.east;
      EXPECT_EQ(s_WptSel.eSortBy, c.to);
      EXPECT_EQ(snws(), static_cast<U32>(c.to));
      EXPECT_EQ(s_WptSel.nCount, 2u);
    }
    EXPECT_EQ(s_WptSel.nPosition, -1);
    T_NAV_EDIT_vResetState();
  }
  // Priority 2: a stronger owner keeps the item.
  H_DATABASE_bUpdateEverythingU32(FOURCC("SNWS"), 77, P_TESTMODE, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
  clear_records();
  s_WptSel.nPosition = -1;
  open(NAV_EDIT_SELECT_WAYPOINT);
  // The step still clicks good although the database refuses the new order: the click answers the
  // change in the list, not the success of the write.
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(snws(), 77u);
  // The item is still owned at P_TESTMODE here. Left that way, it would refuse the writes of later
  // tests.
  release_sort_order();
}

TEST_F(NavEditTest, WaypointListRowsStopAtBothEnds) {
  // The count is set by hand with no waypoints stored, since moving between rows goes by the count
  // alone. With 2 rows the position may be -1, 0 or 1.
  s_WptSel.nCount = 2;
  s_WptSel.nPosition = -1;
  s_WptSel.nTop = -1;
  open(NAV_EDIT_SELECT_WAYPOINT);
  EXPECT_TRUE(bad(up()));
  EXPECT_EQ(s_WptSel.nPosition, -1);
  EXPECT_TRUE(good(down()));
  EXPECT_TRUE(bad(left()));
  EXPECT_TRUE(good(down()));
  EXPECT_TRUE(bad(down()));
  EXPECT_EQ(s_WptSel.nPosition, 1);
  EXPECT_EQ(s_WptSel.nTop, -1);
}

// The lake lists wrap between the page row and the last lake.
TEST_F(NavEditTest, LakeListsWrapBetweenThePageRowAndTheLastLake) {
  struct Case {
    U32 count;
    S32 last;
    S32 top;
  };
  // The last row is the count less 1, and the top is that row less 5 but never under -1. Nine
  // lakes give 8 and 3, five give 4 and -1, and three give 2 with the top held at -1.
  const Case cases[] = {{3, 2, -1}, {5, 4, -1}, {6, 5, 0}, {7, 6, 1}, {9, 8, 3}};
  for (BOOLEAN cg : {FALSE, TRUE}) {
    for (const Case& c : cases) {
      clear_records();
      // Exactly one of the two modes is set in each pass, so both lists are shown to wrap in the
      // same way.
      s_bLakeListMode = cg == FALSE ? TRUE : FALSE;
      s_bCGLakeListMode = cg;
      s_WptSel.nCount = c.count;
      s_WptSel.nPosition = -1;
      s_WptSel.nTop = -1;
      open(NAV_EDIT_SELECT_WAYPOINT);
      EXPECT_TRUE(good(up()));
      EXPECT_EQ(s_WptSel.nPosition, c.last) << c.count;
      EXPECT_EQ(s_WptSel.nTop, c.top) << c.count;
      EXPECT_TRUE(good(down()));
      EXPECT_EQ(s_WptSel.nPosition, -1);
      EXPECT_EQ(s_WptSel.nTop, -1);
      // A held key wraps as well. It only loses the click, so the wrap is not treated as an end
      // that stops a repeat.
      EXPECT_TRUE(silent(up(2)));
      EXPECT_EQ(s_WptSel.nPosition, c.last);
      T_NAV_EDIT_vResetState();
    }
  }
}

// Pages: A-F to Hi-Def on the lake-chart list, A-F to S-Z on the
// fishing-data list; 'SNWS' is never touched.
TEST_F(NavEditTest, LakeListPagesStopAtTheirLastPage) {
  struct Case {
    bool cg;
    NAV_LAKELIST_SORT_ORDER from;
    bool east;
    int to;  // -1: refused
  };
  // The same step can differ between the lists: east from S-Z goes on to page 4 on the lake-chart
  // list and is refused on the fishing-data list, whose last page is 3. West from Hi-Def leads
  // back to 3.
  const Case cases[] = {{false, NAV_LAKELIST_SORT_BY_S_Z, true, 4},   {false, NAV_LAKELIST_SORT_BY_HI_DEF, true, -1},
                        {true, NAV_LAKELIST_SORT_BY_M_R, true, 3},    {true, NAV_LAKELIST_SORT_BY_S_Z, true, -1},
                        {false, NAV_LAKELIST_SORT_BY_A_F, false, -1}, {true, NAV_LAKELIST_SORT_BY_A_F, false, -1},
                        {false, NAV_LAKELIST_SORT_BY_G_L, false, 0},  {false, NAV_LAKELIST_SORT_BY_HI_DEF, false, 3}};
  H_DATABASE_bUpdateEverythingU32(FOURCC("SNWS"), 2, P_NORMAL, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
  for (const Case& c : cases) {
    clear_records();
    s_bLakeListMode = c.cg ? FALSE : TRUE;
    s_bCGLakeListMode = c.cg ? TRUE : FALSE;
    s_WptSel.nPosition = -1;
    s_WptSel.nTop = -1;
    // A count of 4 that matches no loaded list serves as a marker: it survives a refused step and
    // drops to 0 when the list is rebuilt.
    s_WptSel.nCount = 4;
    s_WptSel.eSortByLakeList = c.from;
    open(NAV_EDIT_SELECT_WAYPOINT);
    const Pressed p = c.east ? right() : left();
    if (c.to < 0) {
      EXPECT_TRUE(bad(p)) << c.cg << c.from;
      EXPECT_EQ(s_WptSel.eSortByLakeList, c.from);
      EXPECT_EQ(s_WptSel.nCount, 4u);
    } else {
      EXPECT_TRUE(good(p)) << c.cg << c.from;
      EXPECT_EQ(s_WptSel.eSortByLakeList, static_cast<U32>(c.to));
      EXPECT_EQ(s_WptSel.nCount, 0u);  // rebuilt: no lake list is loaded
    }
    EXPECT_EQ(s_WptSel.nPosition, -1);
    EXPECT_EQ(snws(), 2u);
    T_NAV_EDIT_vResetState();
  }
  release_sort_order();
}

// The point list's orders run from Name to Routes; E stops at Routes and at
// any stored order beyond it, W at Name.
TEST_F(NavEditTest, PointListSortOrderStopsAtRoutes) {
  wp("ALPHA");
  struct Case {
    // The starting order is a plain number because two cases, 6 and 9, begin beyond Routes. The
    // cast below stores them in the record as they are.
    U32 from;
    bool east;
    int to;
  };
  const Case cases[] = {{0, true, 1},  {4, true, 5},   {5, true, -1}, {6, true, -1},
                        {9, true, -1}, {0, false, -1}, {1, false, 0}, {5, false, 4}};
  for (const Case& c : cases) {
    clear_records();
    s_TwrPointSel.nPosition = -1;
    s_TwrPointSel.nTop = -1;
    s_TwrPointSel.eSortBy = static_cast<NAV_WPT_SORT_ORDER>(c.from);
    // With one waypoint stored, a rebuild can only give 1 or 0, so a 7 found afterwards means that
    // the list was left alone.
    s_TwrPointSel.nCount = 7;
    open(NAV_EDIT_SELECT_TWR_POINT);
    H_DATABASE_bUpdateEverythingU32(FOURCC("SNWS"), 77, P_NORMAL, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
    const Pressed p = c.east ? right() : left();
    if (c.to < 0) {
      EXPECT_TRUE(bad(p)) << c.from << c.east;
      EXPECT_EQ(s_TwrPointSel.eSortBy, c.from);
      EXPECT_EQ(s_TwrPointSel.nCount, 7u);
      EXPECT_EQ(snws(), 77u);
    } else {
      EXPECT_TRUE(good(p)) << c.from << c.east;
      EXPECT_EQ(s_TwrPointSel.eSortBy, static_cast<U32>(c.to));
      EXPECT_EQ(snws(), static_cast<U32>(c.to));
      // Rebuilt: one waypoint for the orders that list waypoints, none for Routes.
      EXPECT_EQ(s_TwrPointSel.nCount, c.to == NAV_WPT_SORT_BY_ROUTES || c.to == NAV_WPT_SORT_BY_HOLDFASTS ? 0u : 1u);
    }
    T_NAV_EDIT_vResetState();
  }
  release_sort_order();
}

TEST_F(NavEditTest, PointListWithNothingListedStaysOnSortBy) {
  // The count is 0, so -1 is the only position there is. Both directions are refused, and EXIT
  // must still work from it.
  s_TwrPointSel.nPosition = -1;
  s_TwrPointSel.nTop = -1;
  open(NAV_EDIT_SELECT_TWR_POINT);
  EXPECT_TRUE(bad(down()));
  EXPECT_TRUE(bad(up()));
  EXPECT_EQ(s_TwrPointSel.nPosition, -1);
  EXPECT_TRUE(good(exit_key()));
  EXPECT_EQ(state(), NAV_EDIT_NONE);
}

// ---- Track dialogs (their operations are the editors' hooks) ----

enum Click { GOOD, BAD, NONE };

// One row of the track tables: what the dialog holds before a single cursor key, then the row,
// click and operation expected after it.
struct TrackCase {
  NAV_EDIT_STATE dialog;
  TRK_EDIT_STATE from;
  // The style decides whether a colour row exists, so it changes where up and down lead.
  U32 style;
  // With the track hidden, the current track's dialog skips its style and colour rows; the
  // defaults dialog keeps them.
  BOOLEAN visible;
  CURSOR_POSITION dir;
  TRK_EDIT_STATE to;
  // NONE is not a lost key: the key must still be taken and ask for a redraw, only without either
  // click.
  Click click;
  NAV_EDIT_EDITOR_OP op;
};

// Each case: the dialog opened on a row, one cursor key, the row, click and
// editor operation that follow; a missing operation stops the run.
void expect_track_cases(const std::vector<TrackCase>& cases) {
  for (const TrackCase& c : cases) {
    NavEditTest::clear_records();
    g_ops.clear();
    s_TrkEdit.eState = c.from;
    s_TrkEdit.u32Style = c.style;
    s_TrkEdit.bVisible = c.visible;
    // A position of 4 is a marker: it must become 0 when the row changes and stay 4 when it does
    // not, whether or not an operation ran.
    s_TrkEdit.nPosition = 4;
    NavEditTest::open(c.dialog);
    const Pressed p = NavEditTest::key(KEY_BIT_CURSOR, c.dir);
    // The text names a failing case by its dialog, row, style, visibility and direction, as
    // numbers in that order, because the loop itself gives no hint which one it was.
    const std::string where = std::to_string(c.dialog) + "/" + std::to_string(c.from) + "/" + std::to_string(c.style) +
                              "/" + std::to_string(c.visible) + "/" + std::to_string(c.dir);
    EXPECT_EQ(s_TrkEdit.eState, c.to) << where;
    // Each of the three checks compares both ways, so the expected kind of click must be present
    // and the other two kinds must be absent.
    EXPECT_EQ(c.click == GOOD, NavEditTest::good(p)) << where;
    EXPECT_EQ(c.click == BAD, NavEditTest::bad(p)) << where;
    EXPECT_EQ(c.click == NONE, NavEditTest::silent(p)) << where;
    if (c.op == NAV_EDIT_OP_NONE) {
      EXPECT_TRUE(g_ops.empty()) << where;
    } else {
      ASSERT_EQ(g_ops.size(), 1u) << where;
      EXPECT_EQ(g_ops[0], c.op) << where;
    }
    // A row change starts the edit position over.
    EXPECT_EQ(s_TrkEdit.nPosition, c.to != c.from ? 0 : 4) << where;
    T_NAV_EDIT_vResetState();
  }
}

constexpr CURSOR_POSITION N = CURSOR_NORTH, E = CURSOR_EAST, S = CURSOR_SOUTH, W = CURSOR_WEST;

TEST_F(NavEditTest, CurrentTrackAppearanceRows) {
  constexpr NAV_EDIT_STATE D = NAV_EDIT_CURRENT_TRACK_APPEARANCE;
  // A fatal assertion in the helper only leaves the helper. This wrapper passes the stop on to the
  // test itself, and the fixture's tear-down closes the dialog left open.
  ASSERT_NO_FATAL_FAILURE(expect_track_cases({
                      {D, TRK_EDIT_VISIBILITY, 1, TRUE, N, TRK_EDIT_VISIBILITY, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_STYLE, 1, TRUE, N, TRK_EDIT_VISIBILITY, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_COLOR, 1, TRUE, N, TRK_EDIT_STYLE, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_SAVE, 2, FALSE, N, TRK_EDIT_VISIBILITY, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_SAVE, 2, TRUE, N, TRK_EDIT_COLOR, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_SAVE, 0, TRUE, N, TRK_EDIT_STYLE, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_VISIBILITY, 1, TRUE, S, TRK_EDIT_STYLE, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_VISIBILITY, 1, FALSE, S, TRK_EDIT_SAVE, GOOD, NAV_EDIT_OP_NONE},
                      // A colour row exists for styles 1 to 3 only.
                      {D, TRK_EDIT_STYLE, 0, TRUE, S, TRK_EDIT_SAVE, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_STYLE, 1, TRUE, S, TRK_EDIT_COLOR, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_STYLE, 3, TRUE, S, TRK_EDIT_COLOR, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_STYLE, 4, TRUE, S, TRK_EDIT_SAVE, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_COLOR, 1, TRUE, S, TRK_EDIT_SAVE, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_SAVE, 1, TRUE, S, TRK_EDIT_SAVE, BAD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_VISIBILITY, 1, TRUE, E, TRK_EDIT_VISIBILITY, GOOD, NAV_EDIT_OP_ET_VISIBILITY_DOWN},
                      {D, TRK_EDIT_VISIBILITY, 1, TRUE, W, TRK_EDIT_VISIBILITY, GOOD, NAV_EDIT_OP_ET_VISIBILITY_UP},
                      {D, TRK_EDIT_STYLE, 1, TRUE, E, TRK_EDIT_STYLE, GOOD, NAV_EDIT_OP_ET_STYLE_DOWN},
                      {D, TRK_EDIT_STYLE, 1, TRUE, W, TRK_EDIT_STYLE, GOOD, NAV_EDIT_OP_ET_STYLE_UP},
                      {D, TRK_EDIT_COLOR, 1, TRUE, E, TRK_EDIT_COLOR, GOOD, NAV_EDIT_OP_ET_COLOR_UP},
                      {D, TRK_EDIT_COLOR, 1, TRUE, W, TRK_EDIT_COLOR, GOOD, NAV_EDIT_OP_ET_COLOR_DOWN},
                      // Save clicks itself.
                      {D, TRK_EDIT_SAVE, 1, TRUE, E, TRK_EDIT_SAVE, NONE, NAV_EDIT_OP_ECT_SAVE},
                      {D, TRK_EDIT_SAVE, 1, TRUE, W, TRK_EDIT_SAVE, BAD, NAV_EDIT_OP_NONE},
                  }));
}

TEST_F(NavEditTest, TrackDefaultsRows) {
  // This dialog differs from the current track's in three ways: a hidden track keeps its style and
  // colour rows, down and left on Save click good without moving, and visibility and colour have
  // operations of their own while style shares the editor's.
  constexpr NAV_EDIT_STATE D = NAV_EDIT_TRACK_DEFAULT;
  ASSERT_NO_FATAL_FAILURE(expect_track_cases({
                      {D, TRK_EDIT_VISIBILITY, 1, TRUE, N, TRK_EDIT_VISIBILITY, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_SAVE, 2, FALSE, N, TRK_EDIT_COLOR, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_SAVE, 0, TRUE, N, TRK_EDIT_STYLE, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_VISIBILITY, 1, FALSE, S, TRK_EDIT_STYLE, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_STYLE, 0, TRUE, S, TRK_EDIT_SAVE, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_STYLE, 3, TRUE, S, TRK_EDIT_COLOR, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_SAVE, 1, TRUE, S, TRK_EDIT_SAVE, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_SAVE, 1, TRUE, W, TRK_EDIT_SAVE, GOOD, NAV_EDIT_OP_NONE},
                      {D, TRK_EDIT_VISIBILITY, 1, TRUE, E, TRK_EDIT_VISIBILITY, GOOD, NAV_EDIT_OP_EDT_VISIBILITY_DOWN},
                      {D, TRK_EDIT_VISIBILITY, 1, TRUE, W, TRK_EDIT_VISIBILITY, GOOD, NAV_EDIT_OP_EDT_VISIBILITY_UP},
                      {D, TRK_EDIT_STYLE, 1, TRUE, E, TRK_EDIT_STYLE, GOOD, NAV_EDIT_OP_ET_STYLE_DOWN},
                      {D, TRK_EDIT_COLOR, 1, TRUE, E, TRK_EDIT_COLOR, GOOD, NAV_EDIT_OP_EDT_COLOR_UP},
                      {D, TRK_EDIT_COLOR, 1, TRUE, W, TRK_EDIT_COLOR, GOOD, NAV_EDIT_OP_EDT_COLOR_DOWN},
                      {D, TRK_EDIT_SAVE, 1, TRUE, E, TRK_EDIT_SAVE, NONE, NAV_EDIT_OP_EDT_SAVE},
                  }));
}

TEST_F(NavEditTest, TrackEditorRowsAndValues) {
  // Each property has a row state and a value state. East enters the value, up and down change it
  // through an operation, west goes back and east goes on to the next row. The name differs: all
  // four directions are operations there, and EXIT leads back to its row.
  constexpr NAV_EDIT_STATE D = NAV_EDIT_TRACK;
  ASSERT_NO_FATAL_FAILURE(expect_track_cases({
          {D, TRK_EDIT_NAME, 1, TRUE, E, TRK_EDIT_NAME_VALUE, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_NAME, 1, TRUE, S, TRK_EDIT_VISIBILITY, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_NAME, 1, TRUE, N, TRK_EDIT_NAME, NONE, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_NAME, 1, TRUE, W, TRK_EDIT_NAME, NONE, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_NAME_VALUE, 1, TRUE, N, TRK_EDIT_NAME_VALUE, GOOD, NAV_EDIT_OP_ET_NAME_UP},
          {D, TRK_EDIT_NAME_VALUE, 1, TRUE, E, TRK_EDIT_NAME_VALUE, GOOD, NAV_EDIT_OP_ET_NAME_RIGHT},
          {D, TRK_EDIT_NAME_VALUE, 1, TRUE, S, TRK_EDIT_NAME_VALUE, GOOD, NAV_EDIT_OP_ET_NAME_DOWN},
          {D, TRK_EDIT_NAME_VALUE, 1, TRUE, W, TRK_EDIT_NAME_VALUE, GOOD, NAV_EDIT_OP_ET_NAME_LEFT},
          {D, TRK_EDIT_VISIBILITY, 1, TRUE, N, TRK_EDIT_NAME, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_VISIBILITY, 1, TRUE, W, TRK_EDIT_NAME, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_VISIBILITY, 1, TRUE, E, TRK_EDIT_VISIBILITY_VALUE, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_VISIBILITY, 1, TRUE, S, TRK_EDIT_STYLE, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_VISIBILITY_VALUE, 1, TRUE, N, TRK_EDIT_VISIBILITY_VALUE, GOOD, NAV_EDIT_OP_ET_VISIBILITY_UP},
          {D, TRK_EDIT_VISIBILITY_VALUE, 1, TRUE, S, TRK_EDIT_VISIBILITY_VALUE, GOOD, NAV_EDIT_OP_ET_VISIBILITY_DOWN},
          {D, TRK_EDIT_VISIBILITY_VALUE, 1, TRUE, E, TRK_EDIT_STYLE, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_VISIBILITY_VALUE, 1, TRUE, W, TRK_EDIT_VISIBILITY, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_STYLE, 1, TRUE, N, TRK_EDIT_VISIBILITY, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_STYLE, 1, TRUE, E, TRK_EDIT_STYLE_VALUE, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_STYLE, 2, TRUE, S, TRK_EDIT_COLOR, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_STYLE, 0, TRUE, S, TRK_EDIT_SAVE, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_STYLE_VALUE, 1, TRUE, N, TRK_EDIT_STYLE_VALUE, GOOD, NAV_EDIT_OP_ET_STYLE_UP},
          {D, TRK_EDIT_STYLE_VALUE, 1, TRUE, S, TRK_EDIT_STYLE_VALUE, GOOD, NAV_EDIT_OP_ET_STYLE_DOWN},
          {D, TRK_EDIT_STYLE_VALUE, 3, TRUE, E, TRK_EDIT_COLOR, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_STYLE_VALUE, 0, TRUE, E, TRK_EDIT_SAVE, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_STYLE_VALUE, 1, TRUE, W, TRK_EDIT_STYLE, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_COLOR, 1, TRUE, N, TRK_EDIT_STYLE, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_COLOR, 1, TRUE, W, TRK_EDIT_STYLE, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_COLOR, 1, TRUE, E, TRK_EDIT_COLOR_VALUE, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_COLOR, 1, TRUE, S, TRK_EDIT_SAVE, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_COLOR_VALUE, 1, TRUE, N, TRK_EDIT_COLOR_VALUE, GOOD, NAV_EDIT_OP_ET_COLOR_UP},
          {D, TRK_EDIT_COLOR_VALUE, 1, TRUE, S, TRK_EDIT_COLOR_VALUE, GOOD, NAV_EDIT_OP_ET_COLOR_DOWN},
          {D, TRK_EDIT_COLOR_VALUE, 1, TRUE, E, TRK_EDIT_SAVE, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_COLOR_VALUE, 1, TRUE, W, TRK_EDIT_COLOR, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_SAVE, 3, TRUE, N, TRK_EDIT_COLOR, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_SAVE, 0, TRUE, W, TRK_EDIT_STYLE, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_SAVE, 1, TRUE, S, TRK_EDIT_SAVE, GOOD, NAV_EDIT_OP_NONE},
          {D, TRK_EDIT_SAVE, 1, TRUE, E, TRK_EDIT_SAVE, NONE, NAV_EDIT_OP_ET_SAVE},
      }));
}

TEST_F(NavEditTest, TrackEditorNameStepsClickOnlyOnTheFirstEvent) {
  s_TrkEdit.eState = TRK_EDIT_NAME_VALUE;
  open(NAV_EDIT_TRACK);
  EXPECT_TRUE(silent(up(2)));
  EXPECT_TRUE(silent(right(7)));
  // Two events give two operations, although their counts are 2 and 7: the count silences the
  // click but does not multiply the step.
  ASSERT_EQ(g_ops.size(), 2u);
  EXPECT_EQ(g_ops[1], NAV_EDIT_OP_ET_NAME_RIGHT);
}

// EXIT: a value state back to its row; a changed editor asks; an unchanged
// one cancels; without a row the dialog just closes.
TEST_F(NavEditTest, TrackEditorExit) {
  // The expected question is looked up through the same phrase function instead of being written
  // out, so a reworded phrase does not break the test.
  const std::string question = t_nav_group::pcPhrase(&Save_Changes);
  struct Case {
    NAV_EDIT_STATE dialog;
    TRK_EDIT_STATE from;
    BOOLEAN dirty;
    TRK_EDIT_STATE to;
    bool asks;
    NAV_EDIT_EDITOR_OP op;
    bool closes;
    Click click;
  };
  // The value state is looked at before the change flag: a changed name in its value state goes
  // back to the name row without asking. The question comes only when EXIT is pressed on a row,
  // and a state without a row closes even when changed.
  const Case cases[] = {
      {NAV_EDIT_TRACK, TRK_EDIT_NAME_VALUE, TRUE, TRK_EDIT_NAME, false, NAV_EDIT_OP_NONE, false, GOOD},
      {NAV_EDIT_TRACK, TRK_EDIT_VISIBILITY_VALUE, TRUE, TRK_EDIT_VISIBILITY, false, NAV_EDIT_OP_NONE, false, GOOD},
      {NAV_EDIT_TRACK, TRK_EDIT_STYLE_VALUE, FALSE, TRK_EDIT_STYLE, false, NAV_EDIT_OP_NONE, false, GOOD},
      {NAV_EDIT_TRACK, TRK_EDIT_COLOR_VALUE, FALSE, TRK_EDIT_COLOR, false, NAV_EDIT_OP_NONE, false, GOOD},
      {NAV_EDIT_TRACK, TRK_EDIT_SAVE, TRUE, TRK_EDIT_SAVE, true, NAV_EDIT_OP_NONE, false, GOOD},
      {NAV_EDIT_TRACK, TRK_EDIT_NAME, FALSE, TRK_EDIT_NAME, false, NAV_EDIT_OP_ET_CANCEL, false, NONE},
      {NAV_EDIT_TRACK, TRK_EDIT_NONE, TRUE, TRK_EDIT_NONE, false, NAV_EDIT_OP_NONE, true, NONE},
      {NAV_EDIT_CURRENT_TRACK_APPEARANCE, TRK_EDIT_COLOR, TRUE, TRK_EDIT_COLOR, true, NAV_EDIT_OP_NONE, false, GOOD},
      {NAV_EDIT_CURRENT_TRACK_APPEARANCE, TRK_EDIT_STYLE, FALSE, TRK_EDIT_STYLE, false, NAV_EDIT_OP_ET_CANCEL, false,
       NONE},
      {NAV_EDIT_TRACK_DEFAULT, TRK_EDIT_SAVE, TRUE, TRK_EDIT_SAVE, true, NAV_EDIT_OP_NONE, false, GOOD},
      {NAV_EDIT_TRACK_DEFAULT, TRK_EDIT_NONE, FALSE, TRK_EDIT_NONE, false, NAV_EDIT_OP_NONE, true, NONE},
  };
  for (const Case& c : cases) {
    clear_records();
    // Questions would otherwise pile up from case to case, and the count checked below would
    // include those of earlier cases.
    T_MESSAGEBOX_vResetForTests();
    g_ops.clear();
    s_TrkEdit.eState = c.from;
    s_TrkEdit.bDirty = c.dirty;
    open(c.dialog);
    const Pressed p = exit_key();
    const std::string where = std::to_string(c.dialog) + "/" + std::to_string(c.from);
    EXPECT_EQ(c.click == GOOD, good(p)) << where;
    EXPECT_EQ(c.click == NONE, silent(p)) << where;
    EXPECT_EQ(s_TrkEdit.eState, c.to) << where;
    // While the question waits, the dialog must stay open on the same row, so that the editor is
    // still there whatever the answer.
    EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), c.asks ? 1u : 0u) << where;
    if (c.asks) {
      EXPECT_EQ(head_question(), question) << where;
    }
    EXPECT_EQ(g_ops.size(), c.op == NAV_EDIT_OP_NONE ? 0u : 1u) << where;
    if (c.op != NAV_EDIT_OP_NONE && !g_ops.empty()) {
      EXPECT_EQ(g_ops[0], c.op) << where;
    }
    // The cancel operation is the editor's: it closes the dialog itself.
    EXPECT_EQ(state(), c.closes ? NAV_EDIT_NONE : c.dialog) << where;
    T_NAV_EDIT_vResetState();
  }
}

// ---- Drawing ----

TEST_F(NavEditTest, RenderCallsTheOpenDialogsRendererOnly) {
  // The buffer starts with a pattern that the last line checks. The recording renderer draws
  // nothing, so a changed pixel would have come from the render dispatch itself.
  std::vector<U32> pixels(64 * 48, 0x12341234);
  BITMAP b{};
  G_BUFFERS_pCreateBitmap(64, 48, &b, pixels.data());
  // The first call is made with no dialog open and must return without asking for a renderer.
  T_NAV_EDIT_vRender(&b, nullptr);
  EXPECT_TRUE(g_rendered.empty());
  for (NAV_EDIT_STATE s : {NAV_EDIT_CURRENT_TRACK_APPEARANCE, NAV_EDIT_TRACK, NAV_EDIT_TRACK_DEFAULT}) {
    g_rendered.clear();
    open(s);
    T_NAV_EDIT_vRender(&b, nullptr);
    // The renderer is called exactly once and is handed the open state, by which one hook can tell
    // the three track dialogs apart.
    EXPECT_EQ(g_rendered, std::vector<U32>{s});
  }
  // The AIS list draws through its own layer function, not here.
  g_rendered.clear();
  open(NAV_AIS_LIST);
  T_NAV_EDIT_vRender(&b, nullptr);
  EXPECT_TRUE(g_rendered.empty());
  for (U32 p : pixels) ASSERT_EQ(p, 0x12341234u);
}

// ---- Threads ----

// A close from another task while the view task draws and the navigation
// task opens: the keys and the layer are given back once per close, and
// nothing is drawn torn (the drawing holds the dialog lock).
TEST_F(NavEditTest, ResetFromAnotherTaskDuringDrawing) {
  static std::atomic<int> s_draws{0};
  chart_.table.editorRender = [](U32, BITMAP*) {
    // Holding the dialog lock, the open dialog cannot change under us.
    const NAV_EDIT_RTE_INFO before = s_RteInfo;
    s_draws.fetch_add(1);
    // The opening loop writes this field only while it holds the dialog lock, so two different
    // readings would mean that the drawing ran without it.
    EXPECT_EQ(before.nRteTop, s_RteInfo.nRteTop);
  };
  std::vector<U32> pixels(32 * 32, 0);
  BITMAP b{};
  G_BUFFERS_pCreateBitmap(32, 32, &b, pixels.data());
  std::atomic<bool> done{false};
  // From here to the joins no fatal assertion may be added: an early return would destroy a
  // running thread object, which ends the program. The threads also use the locals by reference
  // and must finish before those go.
  std::thread view([&] {
    while (!done.load()) T_NAV_EDIT_vRender(&b, nullptr);
  });
  std::thread other([&] {
    while (!done.load()) T_NAV_EDIT_vResetState();
  });
  std::vector<U32> layerCmds;
  for (int i = 0; i < 300; ++i) {
    {
      MutexGuard lock(RES_NAV_EDIT);
      // The value changes on every round, under the same lock as the open, to give a drawing
      // without the lock something to trip over.
      s_RteInfo.nRteTop = i;
      T_NAV_EDIT_vOpen(NAV_EDIT_TRACK, &nav_edit_env::kTitle, T_NAV_EDIT_vRender);
    }
    // Only this thread empties the mailboxes, so the commands are collected in the order they were
    // posted. Draining on each round also keeps 300 rounds of messages from piling up.
    for (const manager_env::Posted& p : drain(M_VIEW)) layerCmds.push_back(p.cmd);
    drain(M_KEYB);
  }
  done.store(true);
  view.join();
  other.join();
  // Both threads are done, so this reset runs alone. It closes the last dialog if the other task
  // did not get to it, and does nothing if it did; either way the last command is a give-back.
  T_NAV_EDIT_vResetState();
  for (const manager_env::Posted& p : drain(M_VIEW)) layerCmds.push_back(p.cmd);
  drain(M_KEYB);
  EXPECT_EQ(state(), NAV_EDIT_NONE);
  // Every open registers once; a close gives back once, never twice in a row,
  // and the last word is the give-back of the final close.
  U32 opens = 0;
  U32 closes = 0;
  for (size_t i = 0; i < layerCmds.size(); ++i) {
    if (layerCmds[i] == CMD_ID_REGISTER_LAYER) ++opens;
    if (layerCmds[i] == CMD_ID_UNREGISTER_LAYER) {
      ++closes;
      if (i > 0) {
        // Two give-backs in a row would mean that one open was closed twice. Two registrations in
        // a row are allowed, because an open may replace a dialog that is still up, and so there
        // can be fewer closes than opens.
        EXPECT_NE(layerCmds[i - 1], CMD_ID_UNREGISTER_LAYER) << i;
      }
    }
  }
  EXPECT_EQ(opens, 300u);
  EXPECT_GE(closes, 1u);
  EXPECT_LE(closes, opens);
  // The check is fatal because reading the last element of an empty vector is undefined.
  ASSERT_FALSE(layerCmds.empty());
  EXPECT_EQ(layerCmds.back(), CMD_ID_UNREGISTER_LAYER);
  chart_.table.editorRender = [](U32 u32State, BITMAP*) { g_rendered.push_back(u32State); };
}

}  // namespace
