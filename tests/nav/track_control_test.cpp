// The user's control of the current track: start and stop with their menu
// entries, save with its date-and-time name, its link and note, save without
// a time and with every slot used, clear, the dialogs, and the track-room
// warning with its bounds, its ten passes and its removal by a key.
#include <vector>

#include "assets/images.h"
#include "graphics/g_buffers.h"
#include "navdata/t_nav_group_data.h"
#include "tick_env.h"
#include "ui/u_menu_priority.h"

namespace nav_test {
namespace {

// Drives the user's actions on the current track (start, stop, save, clear, the dialogs) and the
// warning about track room, and checks what each sends out. The effects are read from the menu and
// key mailboxes, the layer and alarm traces, the click semaphores and the track tables.
// menu_traffic() and track_key_traffic() empty their mailbox and keep copies, so each call reports
// only what came since the last one. The tests therefore discard the traffic of their preparation
// before the action they examine. The fixture starts navigation with a valid fix and wipes the
// saved tracks and the journal afterwards.
struct MenuMessage {
  bool add;
  MENU_TITLE name;
  MENU_TITLE tab;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
  MENU_DESCRIPTOR descriptor;
  const ICON* icon;
};

// Takes the menu mailbox down to empty and returns the entries added and removed, in the order
// sent. Other commands are released without a record. Titles are kept as pointers, since the tests
// compare them by address; a removal has an empty descriptor and no icon.
std::vector<MenuMessage> menu_traffic() {
  std::vector<MenuMessage> out;
  while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      const auto* m = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(msg);
      out.push_back({true, m->descriptor.pMenuName, m->pTabName, m->view, m->splitType, m->descriptor, m->pMenuIcon});
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
      const auto* m = reinterpret_cast<const MSG_REMOVE_MENU*>(msg);
      out.push_back({false, m->pMenuName, m->pTabName, m->view, m->splitType, {}, nullptr});
    }
    // Each received message has to be given back, of whatever kind, and only after its fields have
    // been copied.
    H_MEMORY_vDumpMail(msg);
  }
  return out;
}

// Key claims and give-backs: "+8@16" claimed by mailbox 16, "-8@16" given back.
std::string track_key_traffic() {
  std::string s;
  while (MSGHEADER* msg = L_MBOX_Receive(M_KEYB)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
      const auto* m = reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(msg);
      s += "+" + std::to_string(m->keys) + "@" + std::to_string(m->mailbox);
      // These fields do not appear in the returned string, so they are checked here for every
      // claim.
      EXPECT_EQ(m->state, KEY_DOWN);
      EXPECT_EQ(m->usage, REGISTER_VIEW);
      EXPECT_EQ(m->repeat, FALSE);
    } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
      const auto* m = reinterpret_cast<const MSG_UNREGISTER_FOR_KEYS*>(msg);
      s += "-" + std::to_string(m->keys) + "@" + std::to_string(m->mailbox);
    }
    H_MEMORY_vDumpMail(msg);
  }
  return s;
}

class NavTrackControl : public TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    set_u32("SNTI", 1);
    fix();
    start();
  }
  void TearDown() override {
    // The tests save tracks and in one case mark every slot used, so the header table and the
    // journal are emptied here; otherwise a later test would not find slot 0 free.
    std::memset(T_NAV_pTrackHeaderTable(), 0, sizeof(TRACK_HEADER) * NAV_TRACKS);
    T_NAV_NVRAM_vEraseCurrentTrack();
    TickTest::TearDown();
  }
  // A current track of three points, journaled.
  void record_three() {
    const POINT p = at(45.0, -93.0);
    for (S32 k = 0; k < 3; ++k) {
      boat(POINT{p.x, p.y + 100 * k});
      T_NAV_vHandleUpdateTimer();
    }
    // A failed ASSERT in a helper returns from the helper only; the calling test would go on.
    ASSERT_EQ(points(), 3);
    ASSERT_GT(T_NAV_NVRAM_nCurrentTrackOffset(), 0);
  }
  // Gives the text of the first alarm set with the note's priority. "(none)" stands for no such
  // alarm, so a missing note fails the comparison with a readable message.
  static std::string note_text() {
    for (const Alarm& a : alarms()) {
      if (a.cmd == CMD_ID_SET_ALARM && a.priority == NAV_UI_ALARM) return a.text;
    }
    return "(none)";
  }
  static void expect_panes(const std::vector<MenuMessage>& traffic, bool add) {
    std::vector<MenuMessage> hot;
    for (const MenuMessage& m : traffic) {
      if (m.name == &Clear_Current_Track || m.name == &Save_Current_Track) hot.push_back(m);
    }
    // 17 panes with two entries each. The exact count also protects the indexing below: pane i has
    // Clear at 2i and Save at 2i + 1, so hot[5] is the Save entry of pane 2. This order within the
    // traffic is part of what is checked.
    ASSERT_EQ(hot.size(), 34u);
    for (size_t i = 0; i < 17; ++i) {
      for (size_t k = 0; k < 2; ++k) {
        const MenuMessage& m = hot[2 * i + k];
        EXPECT_EQ(m.add, add);
        EXPECT_EQ(m.name, k == 0 ? &Clear_Current_Track : &Save_Current_Track);
        EXPECT_EQ(m.view, g_T_NAV_aNavViews[i].view) << i;
        EXPECT_EQ(m.split, g_T_NAV_aNavViews[i].split) << i;
        // Removals carry no descriptor or icon, so only additions are compared that far.
        if (add) {
          EXPECT_EQ(m.descriptor.menuPriority, k == 0 ? MENU_CLEAR_CTRACK : MENU_SAVE_CTRACK);
          EXPECT_EQ(m.descriptor.parameters.action.confirm, TRUE);
          EXPECT_EQ(m.descriptor.menuUserLevel, M_BASIC);
          EXPECT_EQ(m.icon, k == 0 ? &clear_icon : &Save_icon);
        }
      }
    }
  }
  // Returns the last added Current Track entry, or null if there is none. The pointer refers into
  // the caller's vector, which must stay alive and unchanged while the entry is used.
  static const MenuMessage* current_track_entry(const std::vector<MenuMessage>& traffic) {
    const MenuMessage* found = nullptr;
    for (const MenuMessage& m : traffic) {
      if (m.add && m.name == &Current_Track) found = &m;
    }
    return found;
  }
};

TEST_F(NavTrackControl, StopClearsTheTrackAndLeavesAppearanceAndStartTracking) {
  record_three();
  // Drops the messages of starting and recording, so that what follows comes from the stop alone.
  clear_all();
  T_NAV_vStopTrack();
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(points(), 0);
  EXPECT_EQ(T_NAV_NVRAM_nCurrentTrackOffset(), 0) << "the journal is erased";
  EXPECT_EQ(note_text(), "Track cleared");
  EXPECT_EQ(get_bool("CTRE"), FALSE);
  const std::vector<MenuMessage> traffic = menu_traffic();
  const MenuMessage* entry = current_track_entry(traffic);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->tab, &UI_Nav);
  EXPECT_EQ(entry->descriptor.menuPriority, MENU_CURRENT_TRACK);
  const M_ACTION_LIST_PARAMETERS& list = entry->descriptor.parameters.actionList;
  ASSERT_EQ(list.numberChoices, 2u);
  EXPECT_EQ(list.pActionListChoices[0], &Appearance);
  EXPECT_EQ(list.pActionListChoices[1], &Start_Tracking);
  // Names and functions are parallel arrays: choice 1, Start Tracking, must have its function at
  // index 1 too.
  EXPECT_EQ(list.pt2Function[1], T_NAV_vStartTrack);
  expect_panes(traffic, false);
  // Nothing is recorded while stopped.
  const POINT p = at(45.0, -93.0);
  // The boat moves well away, so the missing point is due to recording being off and not to the
  // boat standing still.
  boat(POINT{p.x + 500, p.y});
  T_NAV_vHandleUpdateTimer();
  EXPECT_EQ(points(), 0);
}

TEST_F(NavTrackControl, StartPutsTheRecordingFormBack) {
  T_NAV_vStopTrack();
  clear_all();
  // Stopping signals the good click as well; taking that signal back makes the click checked below
  // the one from the start.
  L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
  T_NAV_vStartTrack();
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(get_bool("CTRE"), TRUE);
  const std::vector<MenuMessage> traffic = menu_traffic();
  ASSERT_FALSE(traffic.empty());
  // The stopped form of the entry has to go before the recording form is added under the same
  // title and tab.
  EXPECT_FALSE(traffic[0].add) << "the entry is removed first";
  EXPECT_EQ(traffic[0].name, &Current_Track);
  EXPECT_EQ(traffic[0].tab, &UI_Nav);
  const MenuMessage* entry = current_track_entry(traffic);
  ASSERT_NE(entry, nullptr);
  const M_ACTION_LIST_PARAMETERS& list = entry->descriptor.parameters.actionList;
  ASSERT_EQ(list.numberChoices, 4u);
  const MENU_TITLE names[] = {&Save, &Clear, &Appearance, &Stop_Tracking};
  // The three arrays are read by the same index. Save and Clear, which both empty the current
  // track, ask for confirmation; Appearance and Stop Tracking do not.
  const MENU_FUNCTION actions[] = {T_NAV_vSaveCurrentTrack, T_NAV_vClearCurrentTrack, T_NAV_vCurrentTrackAppearance,
                                   T_NAV_vStopTrack};
  const BOOLEAN confirm[] = {TRUE, TRUE, FALSE, FALSE};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list.pActionListChoices[i], names[i]) << i;
    EXPECT_EQ(list.pt2Function[i], actions[i]) << i;
    EXPECT_EQ(list.bConfirm[i], confirm[i]) << i;
  }
  expect_panes(traffic, true);
  const POINT p = at(45.0, -93.0);
  boat(p);
  T_NAV_vHandleUpdateTimer();
  EXPECT_EQ(points(), 1);
}

// SLTZ is in minutes, so 60 moves 15:06:40 UTC to 16:06:40, shown on the 12-hour clock as 4:06.
// The header's u32DateTime keeps the unshifted value of IDTM; only the name is local.
TEST_F(NavTrackControl, SaveNamesTheTrackByTheReadoutsDateAndTime) {
  set_s32("SLTZ", 60);
  set_u32("SDST", 0);
  set_u32("SIDF", 1);
  set_u32("SITF", 3);
  const U32 when = 1750000000u;  // 2025-06-15 15:06:40 UTC, 16:06 at UTC+1
  set_u32("IDTM", when);
  record_three();
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  clear_all();
  T_NAV_vSaveCurrentTrack();
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  const TRACK_HEADER& saved = T_NAV_pTrackHeaderTable()[0];
  EXPECT_EQ(saved.u16Count, 3);
  EXPECT_EQ(saved.u32DateTime, when);
  EXPECT_STREQ(saved.sName, "15.06.25 4:06") << "no AM/PM and no seconds";
  EXPECT_EQ(note_text(), "Track 15.06.25 4:06 Saved");
  U32 steps = 0;
  // The saved track is linked into the default group by an id made of 0x8000, the slot number (0
  // here) and the unit id.
  EXPECT_EQ(T_NAV_GROUP_DATA_bIsInGroup(T_NAV_GROUP_DATA_nGetDefaultGroup(),
                                        static_cast<U16>(0x8000u | 0u | unit), &steps),
            TRUE);
  EXPECT_EQ(points(), 0);
  EXPECT_EQ(T_NAV_NVRAM_nCurrentTrackOffset(), 0);
  EXPECT_EQ(T_NAV_bTrackEnabled(), TRUE) << "recording goes on";
}

// IDTM is written with a timeout of 1 s and 2 s pass, so a plausible value is present but expired.
// The save still succeeds, with u32DateTime 0 and a name made from the slot: slot 0 gives "01".
TEST_F(NavTrackControl, SaveWithoutAValidTimeTakesTheStoresName) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("IDTM"), 1750000000u, P_NORMAL, D_UNKNOWN, nullptr, 1);
  svc_clock::advance_ms(2000);
  record_three();
  T_NAV_vSaveCurrentTrack();
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  const TRACK_HEADER& saved = T_NAV_pTrackHeaderTable()[0];
  EXPECT_EQ(saved.u16Count, 3);
  EXPECT_EQ(saved.u32DateTime, 0u);
  EXPECT_STREQ(saved.sName, "01");
  EXPECT_EQ(note_text(), "Track 01 Saved");
}

TEST_F(NavTrackControl, SaveWithEverySlotUsedKeepsTheCurrentTrack) {
  record_three();
  // A slot counts as used when its point count is not 0, so a count of 1 fills the table without
  // any real tracks.
  for (U32 i = 0; i < NAV_TRACKS; ++i) T_NAV_pTrackHeaderTable()[i].u16Count = 1;
  clear_all();
  T_NAV_vSaveCurrentTrack();
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_FALSE(took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(note_text(), "No more tracks can be saved. Out of track memory.");
  // A refused save must lose nothing: the points and the journal are both still there.
  EXPECT_EQ(points(), 3);
  EXPECT_GT(T_NAV_NVRAM_nCurrentTrackOffset(), 0);
}

// Clear empties the track and the journal as Stop does, but leaves recording enabled, so the very
// next tick stores a point.
TEST_F(NavTrackControl, ClearKeepsRecordingOn) {
  record_three();
  T_NAV_vClearCurrentTrack();
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(points(), 0);
  EXPECT_EQ(T_NAV_NVRAM_nCurrentTrackOffset(), 0);
  EXPECT_EQ(T_NAV_bTrackEnabled(), TRUE);
  boat(at(45.0, -92.0));
  T_NAV_vHandleUpdateTimer();
  EXPECT_EQ(points(), 1);
}

TEST_F(NavTrackControl, TheDialogsClickByWhetherTheyOpened) {
  T_NAV_vCurrentTrackAppearance();
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_BAD)) << "no dialog yet";
  T_NAV_vTrackDefaults();
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_BAD));
  hooks_.table.currentTrackAppearanceSetup = [] {
    note("appearance");
    // The explicit BOOLEAN fixes the lambda's return type; a bare TRUE could be deduced as another
    // type and not fit the table's entry.
    return BOOLEAN{TRUE};
  };
  hooks_.table.trackDefaultsSetup = [] {
    note("defaults dialog");
    return BOOLEAN{TRUE};
  };
  hooks_.install();
  T_NAV_vCurrentTrackAppearance();
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  T_NAV_vTrackDefaults();
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(count_calls("appearance"), 1);
  EXPECT_EQ(count_calls("defaults dialog"), 1);
  hooks_.uninstall();
}

// The cases agree with a room of (21836 - points) * interval and a warning below 600. At interval
// 1, 21236 points leave 600 and 21237 leave 599; at interval 60, 21826 points leave 10 * 60 = 600
// and 21827 leave 540. A full track of 21836 leaves 0 and warns too.
TEST_F(NavTrackControl, TheRoomWarningBounds) {
  struct Case {
    U32 interval;
    U16 points;
    bool raised;
  };
  const Case cases[] = {{1, 21235, false}, {1, 21236, false}, {1, 21237, true},  {60, 21825, false},
                        {60, 21826, false}, {60, 21827, true}, {1, 21836, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.interval) + " x " + std::to_string(c.points));
    // A warning already raised is not raised again, so each case needs a fresh state.
    T_NAV_vResetForTests();
    clear_all();
    T_NAV_vCheckTrackMemory(c.interval, c.points);
    EXPECT_EQ(layers(), c.raised ? "+268" : "");
    EXPECT_EQ(track_key_traffic(), c.raised ? "+8@16" : "");
    EXPECT_EQ(T_NAV_trackWarningState().bRaised, c.raised ? TRUE : FALSE);
  }
}

TEST_F(NavTrackControl, TheWarningShowsForTenDecisionsAndComesBackAfterRoom) {
  const POINT p = at(45.0, -93.0);
  boat(p);
  T_NAV_vHandleUpdateTimer();
  ASSERT_EQ(points(), 1);
  // Only the count is changed, which brings the track to the warning bound without recording
  // thousands of points.
  track().header.u16Count = 21237;
  clear_all();
  std::string shown;
  for (int decision = 1; decision <= 14; ++decision) {
    boat(POINT{p.x, p.y + 100 * decision});
    T_NAV_vHandleUpdateTimer();
    const std::string l = layers();
    if (!l.empty()) shown += std::to_string(decision) + l + " ";
    // The keys are claimed when the warning appears and given back when it goes at decision 11,
    // after ten decisions on screen. Decisions 12 to 14 stay quiet although room is still short,
    // because bRaised remains set.
    EXPECT_EQ(track_key_traffic(), decision == 1 ? "+8@16" : decision == 11 ? "-8@16" : "") << decision;
  }
  EXPECT_EQ(shown, "1+268 11-268 ");
  // Room of 600 and more lowers it; the next shortage raises it again.
  track().header.u16Count = 100;
  T_NAV_vHandleUpdateTimer();
  EXPECT_EQ(T_NAV_trackWarningState().bRaised, FALSE);
  track().header.u16Count = 21300;
  boat(POINT{p.x + 500, p.y});
  T_NAV_vHandleUpdateTimer();
  EXPECT_EQ(layers(), "+268");
}

TEST_F(NavTrackControl, AnyKeyTakesTheShownWarningDown) {
  T_NAV_vCheckTrackMemory(1, 21500);
  clear_all();
  // Discards the claim made by raising the warning, so the next reading holds only the give-back.
  track_key_traffic();
  MSG_KEY_CHANGE key{};
  key.key = KEY_BIT_MENU;
  key.state = KEY_DOWN;
  T_NAV_vHandleKeys(&key);
  EXPECT_EQ(layers(), "-268");
  EXPECT_EQ(track_key_traffic(), "-8@16");
  EXPECT_EQ(T_NAV_trackWarningState().bDisplayed, FALSE);
  EXPECT_EQ(count_calls("key 4"), 0) << "the key does nothing else";
  hooks_.install();
  // With the warning down, the same key now reaches its normal handling.
  T_NAV_vHandleKeys(&key);
  EXPECT_EQ(count_calls("key 4"), 1);
  hooks_.uninstall();
}

TEST_F(NavTrackControl, TheWarningIsACentredDialog) {
  // Two 16-bit pixels fit in each U32, so half as many words as pixels are enough. The buffer
  // starts at 0, and a pixel that is not 0 afterwards has been drawn.
  std::vector<U32> pixels(800 * 480 / 2, 0);
  BITMAP header{};
  BITMAP* bmp = G_BUFFERS_pCreateBitmap(800, 480, &header, pixels.data());
  ASSERT_NE(bmp, nullptr);
  T_NAV_vTrackMemoryWarning(bmp, nullptr);
  const auto* px = reinterpret_cast<const COLOR*>(pixels.data());
  int drawn = 0;
  for (size_t i = 0; i < 800 * 480; ++i) drawn += px[i] != 0 ? 1 : 0;
  EXPECT_GT(drawn, 1000);
  // Centred: the middle of the screen is drawn on, the corners are not.
  EXPECT_NE(px[240 * 800 + 400], 0);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[479 * 800 + 799], 0);
}

}  // namespace
}  // namespace nav_test
