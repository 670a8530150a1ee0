// The manager window's life cycle: opening at the default group with its
// registrations, the full close and the shutdown, browse mode's texts, the
// notes and their count-down on the navigation task's ticks, new data, and
// the confirmed discard of a group edit.
#include <atomic>
#include <thread>

#include "manager_env.h"
#include "runtime/l_mutex.h"
#include "runtime/svc_clock.h"

namespace lifecycle_test {
namespace {

using manager_env::g_enableCalls;
using manager_env::ManagerTest;
using manager_env::Posted;
namespace g = t_nav_group;

// Drives the manager window through its own calls and reads the result from three places: the
// state variables in t_nav_group, the messages left in the keyboard and view mailboxes, and the
// pop-up chart's enable calls recorded in g_enableCalls. The fixture starts each test with fresh
// state and empty mailboxes. Reading a mailbox with drain() also empties it, so a test that checks
// what a later call posts has to drain the earlier messages first. Ticks come from
// T_NAV_vHandleUpdateNAVUITimer and new data from hand-built messages, so no navigation task runs
// here.
class Lifecycle : public ManagerTest {};

TEST_F(Lifecycle, OpeningRegistersKeysLayerAndMenuAndListsTheDefaultGroup) {
  const U16 lakes = group("Lakes", root_);
  const U16 a = wp("A");
  link(lakes, a);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(lakes));
  // Takes a good click the preparation may have left behind, so that the one expected after the
  // setup can only be the setup's own.
  test_support::took_signal(SEMA_KEYCLICK_GOOD);

  T_NAV_GROUP_vSetup();

  EXPECT_EQ(u32("CMNU"), static_cast<U32>(MAIN_GRP_MENU));
  std::vector<Posted> keys;
  // drain() fills in a mailbox only for key messages and leaves 0 for the others, so the filter on
  // 16 keeps just the manager's key registrations.
  for (const Posted& p : drain(M_KEYB))
    if (p.mailbox == 16) keys.push_back(p);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].cmd, static_cast<U32>(CMD_ID_REGISTER_FOR_KEYS));
  EXPECT_EQ(keys[0].keys, 0x1FFEFu);
  EXPECT_EQ(keys[0].mailbox, 16u);
  // The two masks share no bit: 0x1FFEF leaves out bit 4 (16), which the second message registers
  // by itself.
  EXPECT_EQ(keys[1].keys, 16u);
  EXPECT_EQ(keys[1].mailbox, 16u);
  std::vector<Posted> layers;
  for (const Posted& p : drain(M_VIEW))
    if ((p.cmd == CMD_ID_REGISTER_LAYER || p.cmd == CMD_ID_UNREGISTER_LAYER) && p.layer == 286) layers.push_back(p);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].cmd, static_cast<U32>(CMD_ID_REGISTER_LAYER));
  EXPECT_EQ(layers[0].layer, 286u);
  EXPECT_EQ(g_enableCalls, std::vector<BOOLEAN>{TRUE});
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(T_NAV_GROUP_bIsWPMWindowUp(), TRUE);
  EXPECT_EQ(T_NAV_GROUP_vWindowExist(), TRUE);
  EXPECT_EQ(T_NAV_GROUP_vKeepInputStateMode(), FALSE);
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_u16MaxShowItems, 6);
  EXPECT_EQ(g::s_u16CurrentGroupID, lakes);
  EXPECT_EQ(list(), std::vector<U16>{a});
  EXPECT_EQ(g::s_u16HighlightIndex, 0);
  EXPECT_STREQ(g::s_strInstructionText, "Default Group: Home/Lakes");
  EXPECT_STREQ(g::s_strHighSelectionBarText, "Sort By");
  EXPECT_STREQ(g::s_strLowSelectionBarText, "Options");
  // The root counts as a level, so a group directly below it has depth 2, with Home in row 0.
  EXPECT_EQ(g::s_u16CurrentGroupPathDepth, 2);
  EXPECT_EQ(path_row(0), "Home");
  EXPECT_EQ(path_row(1), "Lakes");
}

// Covers both sides of the sixteen-level limit. Depth 15 gives 16 levels and still begins at Home.
// Depth 16 gives 17, so Home drops out and C1 leads; depth 18 gives 19, so Home, D1 and D2 drop
// out and D3 leads. The deepest group stays in the last row in each case.
TEST_F(Lifecycle, TitlePathKeepsTheSixteenLevelsNearestTheDefaultGroup) {
  struct Case {
    int depth;
    U16 pathDepth;
    const char* first;
    const char* last;
  };
  // The chain's levels are below the root "Home": depth d gives d + 1 levels.
  const Case cases[] = {{14, 15, "Home", "A14"}, {15, 16, "Home", "B15"}, {16, 16, "C1", "C16"},
                        {18, 16, "D3", "D18"}};
  char prefix = 'A';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    g::vResetForTests();
    // A new prefix per case keeps the chains apart, since the groups of the earlier cases are
    // still in the store under the same root.
    const U16 deepest = chain(c.depth, prefix++);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(deepest));
    T_NAV_GROUP_vSetup();
    EXPECT_EQ(g::s_u16CurrentGroupPathDepth, c.pathDepth);
    EXPECT_EQ(path_row(0), c.first);
    EXPECT_EQ(path_row(c.pathDepth - 1), c.last);
    // Closes the window again, so that the next case's setup is a real opening and builds its path
    // anew.
    T_NAV_GROUP_vReset(0);
  }
}

TEST_F(Lifecycle, NoDefaultGroupGivesAnEmptyPath) {
  // The fixture has already started the group tree, so the default group has to be taken away
  // again; 0xFFFF then stands for "no group", and the title keeps its prefix with nothing behind
  // it.
  T_NAV_GROUP_DATA_vResetForTests();
  ASSERT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), 0xFFFF);
  T_NAV_GROUP_vSetup();
  EXPECT_EQ(g::s_u16CurrentGroupPathDepth, 0);
  EXPECT_EQ(g::s_u16ListCount, 0);
  EXPECT_STREQ(g::s_strInstructionText, "Default Group: ");
}

// Contrasts the two ways to close. Both release the keys and the layer and switch off the pop-up
// chart, but only the full close collects orphans, clears the window flag and sets NO_MENU. The
// shutdown leaves the orphan in its slot, the flag up and the menu active.
TEST_F(Lifecycle, FullCloseCollectsAndUnregistersShutdownKeepsTheWindowFlag) {
  T_NAV_GROUP_vSetup();
  // Clears away the opening's messages and enable call, so that the exact counts below belong to
  // the close alone.
  drain(M_KEYB);
  drain(M_VIEW);
  g_enableCalls.clear();
  // An orphan waypoint: the full close's collection deletes it.
  const U16 orphan = wp("ORPH");
  T_NAV_GROUP_vReset(7);
  EXPECT_EQ(WAYPOINT_u8Status(T_NAV_pWaypointTable()[orphan]), NAV_SLOT_FREE);
  std::vector<Posted> keys;
  for (const Posted& p : drain(M_KEYB))
    if (p.mailbox == 16) keys.push_back(p);
  // One message is enough for what the opening registered in two, as 0x1FFFE contains bit 4 too.
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].cmd, static_cast<U32>(CMD_ID_UNREGISTER_FOR_KEYS));
  EXPECT_EQ(keys[0].keys, 0x1FFFEu);
  std::vector<Posted> layers;
  for (const Posted& p : drain(M_VIEW))
    if ((p.cmd == CMD_ID_REGISTER_LAYER || p.cmd == CMD_ID_UNREGISTER_LAYER) && p.layer == 286) layers.push_back(p);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].cmd, static_cast<U32>(CMD_ID_UNREGISTER_LAYER));
  EXPECT_EQ(layers[0].layer, 286u);
  EXPECT_EQ(g_enableCalls, std::vector<BOOLEAN>{FALSE});
  EXPECT_EQ(T_NAV_GROUP_bIsWPMWindowUp(), FALSE);
  EXPECT_EQ(u32("CMNU"), static_cast<U32>(NO_MENU));
  EXPECT_EQ(T_NAV_GROUP_vKeepInputStateMode(), TRUE);
  // Closed: both closes do nothing.
  T_NAV_GROUP_vReset(0);
  T_NAV_GROUP_vShutdown();
  for (const Posted& p : drain(M_KEYB)) EXPECT_NE(p.mailbox, 16u);
  for (const Posted& p : drain(M_VIEW)) EXPECT_NE(p.cmd, static_cast<U32>(CMD_ID_UNREGISTER_LAYER));
  // The one call still recorded is the FALSE of the first close; a second close that acted again
  // would make it two.
  EXPECT_EQ(g_enableCalls.size(), 1u);

  // A shutdown does nothing on a closed window, so the window has to be open again before its
  // effect can be seen.
  T_NAV_GROUP_vSetup();
  drain(M_KEYB);
  drain(M_VIEW);
  g_enableCalls.clear();
  const U16 orphan2 = wp("ORPH2");
  T_NAV_GROUP_vShutdown();
  EXPECT_EQ(g::s_InputState, STATE_SLEEP);
  EXPECT_EQ(WAYPOINT_u8Status(T_NAV_pWaypointTable()[orphan2]), NAV_SLOT_WAYPOINT);
  EXPECT_EQ(T_NAV_GROUP_bIsWPMWindowUp(), TRUE);
  EXPECT_EQ(u32("CMNU"), static_cast<U32>(MAIN_GRP_MENU));
  // Counts only exact matches instead of checking the whole mailbox, so other messages may be
  // present, but a missing or repeated release fails.
  int released = 0;
  for (const Posted& p : drain(M_KEYB)) released += p.mailbox == 16 && p.keys == 0x1FFFE ? 1 : 0;
  EXPECT_EQ(released, 1);
  int unregistered = 0;
  for (const Posted& p : drain(M_VIEW)) unregistered += p.cmd == CMD_ID_UNREGISTER_LAYER && p.layer == 286 ? 1 : 0;
  EXPECT_EQ(unregistered, 1);
  EXPECT_EQ(g_enableCalls, std::vector<BOOLEAN>{FALSE});
}

// The note's life on the navigation task's ticks: (count-down, ticks seen
// while it shows, ticks after which it is gone).
TEST_F(Lifecycle, NoteCountDownEndsOnTheSecondTickAfterTheFirstThatSawIt) {
  T_NAV_GROUP_vSetup();
  struct Case {
    U32 countdown;
    int goneAfter;  // ticks; 0: never within the run
  };
  // The first tick only sees the note, and the count-down runs from there: 1 ends on tick 2, 2 on
  // tick 3, 3 on tick 4. The values 0 and 0xFFFF do not run out within the six ticks.
  const Case cases[] = {{1, 2}, {2, 3}, {3, 4}, {0, 0}, {0xFFFF, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.countdown);
    static const char kText[] = "CANNOT ADD this data!";
    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(kText, c.countdown);
    ASSERT_EQ(g::s_pPopupAlarmWindow, &g::s_AlarmWindow);
    // Compares addresses, not characters: the window keeps the caller's pointer. A text handed in
    // must therefore outlive the note, which is why kText is static.
    EXPECT_EQ(g::s_AlarmWindow.pStrMessage, kText);
    for (int tick = 1; tick <= 6; ++tick) {
      T_NAV_vHandleUpdateNAVUITimer();
      const bool gone = g::s_pPopupAlarmWindow == nullptr;
      // Checked on every tick, so a note that goes too early fails just like one that stays too
      // long.
      EXPECT_EQ(gone, c.goneAfter != 0 && tick >= c.goneAfter) << "tick " << tick;
    }
    // A note that stays is dismissed by new data.
    MESSAGE_NEW_DATA m{};
    m.FourCharId = FOURCC("IDEP");
    T_NAV_GROUP_vHandleNewData(&m);
    EXPECT_EQ(g::s_pPopupAlarmWindow, nullptr);
  }
}

// A note dismissed in the middle of its count must not shorten the next one. The first note has
// used two of its three ticks when it is dismissed; the second must still show after two ticks of
// its own and go on the third. It uses the left window, so the fresh count has to hold across both
// note windows.
TEST_F(Lifecycle, NoteAfterADismissedNoteCountsFromItsOwnFirstTick) {
  T_NAV_GROUP_vSetup();
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout("first", 2);
  T_NAV_vHandleUpdateNAVUITimer();
  T_NAV_vHandleUpdateNAVUITimer();
  // Dismissed before its count-down ended.
  EXPECT_EQ(g::T_NAV_GROUP_vExitAlarmMessage(), TRUE);
  ASSERT_EQ(g::s_pPopupAlarmWindow, nullptr);
  T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout("second", 2);
  ASSERT_EQ(g::s_pPopupAlarmWindow, &g::s_AlarmWindowLeft);
  T_NAV_vHandleUpdateNAVUITimer();
  T_NAV_vHandleUpdateNAVUITimer();
  EXPECT_NE(g::s_pPopupAlarmWindow, nullptr);
  T_NAV_vHandleUpdateNAVUITimer();
  EXPECT_EQ(g::s_pPopupAlarmWindow, nullptr);
}

TEST_F(Lifecycle, NewWaypointReentersWithItHighlightedUnlessAPopUpIsActive) {
  const U16 lakes = group("Lakes", root_);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(lakes));
  std::vector<U16> ids;
  for (int i = 0; i < 9; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "W%02d", i % 100);
    ids.push_back(wp(name));
    link(lakes, ids.back());
  }
  T_NAV_GROUP_vSetup();
  // W99 sorts behind the nine names W00 to W08 and so gets index 9. With six rows a page the page
  // starts at 9 / 6 * 6 = 6, and the row is 9 - 6 = 3.
  const U16 fresh = wp("W99");
  link(lakes, fresh);
  // The message names only the item that changed; the waypoint's id is in the database under CLWC,
  // so it has to be stored before the message is handled.
  H_DATABASE_bUpdateValueU32(FOURCC("CLWC"), fresh, P_NORMAL);
  g::s_InputState = STATE_OPTIONS_MENU;
  // A count-down of 0 does not run out, so if the note goes, the new data dismissed it.
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout("note", 0);
  MESSAGE_NEW_DATA m{};
  m.FourCharId = FOURCC("CLWC");
  T_NAV_GROUP_vHandleNewData(&m);
  // Ten names W00..W09, W99 last: page two, row four.
  EXPECT_EQ(g::s_pPopupAlarmWindow, nullptr);
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  EXPECT_EQ(g::s_u16ListCount, 10);
  EXPECT_EQ(g::s_u16FirstShowItemIndexInList, 6);
  EXPECT_EQ(g::s_u16HighlightIndex, 3);
  EXPECT_EQ(g::s_u16ShowItemIDs[3], fresh);

  // Under an active pop-up with a key handler only the note goes.
  POPUP_WINDOW popup{};
  popup.bActive = TRUE;
  popup.pKeyHandleFunc = [](POPUP_WINDOW*, const MSG_KEY_CHANGE*) -> BOOLEAN { return TRUE; };
  g::s_pPopupWindow = &popup;
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout("note", 0);
  // W00 would be row 0 of the first page. Highlight and page staying at 3 and 6 therefore prove
  // that the list was not entered again.
  H_DATABASE_bUpdateValueU32(FOURCC("CLWC"), ids[0], P_NORMAL);
  T_NAV_GROUP_vHandleNewData(&m);
  EXPECT_EQ(g::s_pPopupAlarmWindow, nullptr);
  EXPECT_EQ(g::s_u16HighlightIndex, 3);
  EXPECT_EQ(g::s_u16FirstShowItemIndexInList, 6);
  // The pop-up lives on this test's stack, so the manager's pointer to it must be cleared before
  // the test returns.
  g::s_pPopupWindow = nullptr;
}

TEST_F(Lifecycle, ReturnToBrowseStateClearsTheSelectionAndRelists) {
  const U16 a = wp("A");
  link(root_, a);
  T_NAV_GROUP_vSetup();
  // Sets the state by hand instead of going through the menus. Only the count matters for the
  // selection: no ids are filled in, and a count of 0 is what makes it empty.
  g::s_GroupMgrMode = MODE_MULTI_SELECT;
  g::s_u16SelectedCount = 3;
  g::s_InputState = STATE_OPTIONS_MENU;
  T_NAV_GROUP_vReturnToBrowseState();
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_u16SelectedCount, 0);
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  EXPECT_EQ(g::s_u16HighlightIndex, 0);
  EXPECT_EQ(g::s_u16ShowItemIDs[0], a);
}

// An undo entry is the bare id for an item that was added, and the id with bit 31 set for one that
// was removed. The discard reverses each: KEPT is linked again and ADDED is unlinked.
TEST_F(Lifecycle, DiscardOfAGroupEditReplaysTheUndoListFromTheLastEntry) {
  const U16 edited = group("Edit", root_);
  const U16 kept = wp("KEPT");
  const U16 added = wp("ADDED");
  link(edited, kept);
  // Both are filed elsewhere too, so that the collection after the removal keeps them.
  link(root_, kept);
  link(root_, added);
  T_NAV_GROUP_vSetup();
  T_NAV_GROUP_bEnterGroup(edited, 0xFFFF);
  g::s_GroupMgrMode = MODE_EDIT_GROUP;
  g::s_u16CurrentEditGroupID = edited;
  // Added ADDED, then removed KEPT.
  link(edited, added);
  // link() writes straight to the store and records nothing, so the test enters the addition
  // itself. The removal below goes through the manager, which appends its own entry and brings the
  // count to 2.
  g::s_GroupEditUndoList[g::s_u32GroupEditUndoListCount++] = added;
  // Enters the group again so that the list includes ADDED; the removal acts on the highlighted
  // row and needs an up-to-date list.
  T_NAV_GROUP_bEnterGroup(edited, 0xFFFF);
  g::s_u16HighlightIndex = 1;  // KEPT, after ADDED in A to Z
  ASSERT_EQ(g::s_u16ShowItemIDs[1], kept);
  T_NAV_GROUP_vRemoveItemConfirm();
  ASSERT_EQ(g::s_u32GroupEditUndoListCount, 2u);
  EXPECT_EQ(g::s_GroupEditUndoList[1], 0x80000000u | kept);
  EXPECT_FALSE(holds(edited, kept));

  T_NAV_GROUP_vDiscardChangesConfirm();
  EXPECT_TRUE(holds(edited, kept));
  EXPECT_FALSE(holds(edited, added));
  EXPECT_EQ(g::s_u32GroupEditUndoListCount, 0u);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(list(), std::vector<U16>{kept});
}

TEST_F(Lifecycle, DiscardRemovesTheDefaultGroupMadeForTheEditAndResetsToHome) {
  const U16 made = group("New", root_);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(made));
  T_NAV_GROUP_vSetup();
  g::s_GroupMgrMode = MODE_EDIT_GROUP;
  g::s_u16CurrentEditGroupID = made;
  // Marks the group as made for this edit. The undo list is empty here, so it is this id that
  // leads the discard to unlink the group, and it must be back at 0xFFFF afterwards.
  g::s_u16GroupIndexBackupForDelete = made;
  T_NAV_GROUP_vDiscardChangesConfirm();
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root_);
  EXPECT_EQ(u32("SNDG"), root_);
  EXPECT_FALSE(holds(root_, made));
  EXPECT_EQ(g::s_u16CurrentGroupID, root_);
  EXPECT_EQ(g::s_u16GroupIndexBackupForDelete, 0xFFFF);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
}

TEST_F(Lifecycle, SetAsDefaultTakesAGroupAndRefusesARoute) {
  const U16 lakes = group("Lakes", root_);
  const U16 a = wp("A");
  link(lakes, a);
  const U16 r = route("R1", false, {a});
  link(lakes, r);
  T_NAV_GROUP_vSetup();
  T_NAV_GROUP_bEnterGroup(lakes, 0xFFFF);
  // Works on the list that is currently entered, not on the highlighted row, so the test enters
  // the group first and the route later.
  T_NAV_GROUP_vSetAsDefaultGroup(0);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), lakes);
  EXPECT_STREQ(g::s_strInstructionText, "Default Group: Home/Lakes");
  T_NAV_GROUP_bEnterRoute(r, 0xFFFF);
  test_support::took_signal(SEMA_KEYCLICK_BAD);
  // The refusal waits 250 ms on the unit's clock before its bad click.
  std::atomic<bool> done{false};
  // The refusal blocks until the clock has moved on, and this test is what moves it. Called on the
  // test's own thread it would wait for ever.
  std::thread refusal([&done] {
    T_NAV_GROUP_vSetAsDefaultGroup(0);
    done = true;
  });
  // The note is set under the store's lock, as the view task reads it.
  ASSERT_TRUE(test_support::eventually([] {
    MutexGuard lock(RES_NAV_DATA);
    return g::s_pPopupAlarmWindow != nullptr;
  }));
  // The note is up but the clock has not moved yet, so the bad click must still be outstanding.
  EXPECT_FALSE(test_support::signalled(SEMA_KEYCLICK_BAD));
  EXPECT_TRUE(test_support::eventually([&done] {
    // Each poll moves the clock on by 10 ms, so about 25 polls cover the 250 ms wait, however late
    // the other thread began it.
    svc_clock::advance_ms(10);
    return done.load();
  }));
  refusal.join();
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), lakes);
  ASSERT_NE(g::s_pPopupAlarmWindow, nullptr);
  EXPECT_STREQ(g::s_pPopupAlarmWindow->pStrMessage, "Only groups can be set as the default");
  // By the tick rule tested above, a count-down of 2 removes the note on the third tick.
  EXPECT_EQ(g::s_pPopupAlarmWindow->nUINoteCountdown, 2u);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
}

}  // namespace
}  // namespace lifecycle_test
