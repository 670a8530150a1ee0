// The info task: its start, the default slots, the readout menus and their
// choice lists, the blink phase and the info palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "info_env.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/svc_clock.h"
#include "support/svc_fixture.h"
#include "text/phrases.h"
#include "ui/t_menu_phrases.h"

namespace {

using info_test::drain_menus;
using info_test::id;
using info_test::MenuRec;

using test_support::signalled;
// Settling first gives a signal still on its way time to arrive, so the state read afterwards
// counts as quiet only if nothing came late.
bool stays_quiet(SEMA s) {
  test_support::settle();
  return L_SEMA_GetWaitingTaskID(s) == -lsSEMA_PENDING;
}

// The English names of a choice list.
std::vector<std::string> names(char list) {
  // The call fills both outputs even though only the names are used here; its return value is the
  // number of entries that may be read through them.
  const ARRAY_OF_STRING_PTRS* const* choices = nullptr;
  const U32* values = nullptr;
  const U32 n = T_INFO_u32Choices(list, &choices, &values);
  std::vector<std::string> out;
  for (U32 i = 0; i < n; ++i) out.emplace_back((*choices[i])[LANGUAGE_ENGLISH]);
  return out;
}

// Runs the same lookup as names() but copies the values into a vector, so the result can be kept
// and compared after later calls. The order matches names(), so entry i of both belongs to one
// choice.
std::vector<U32> values_of(char list) {
  const ARRAY_OF_STRING_PTRS* const* choices = nullptr;
  const U32* values = nullptr;
  const U32 n = T_INFO_u32Choices(list, &choices, &values);
  return std::vector<U32>(values, values + n);
}

// The fetch result is dropped and v starts at 0, so an expected 0 alone does not prove that the
// item exists. Tests that need the proof assert on the fetch itself.
U32 u32(const char* name) {
  U32 v = 0;
  H_DATABASE_bFetchU32(id(name), &v, nullptr, nullptr);
  return v;
}

// The tests call the task's handler directly, so each step happens when a test asks for it. The
// usual order is start(), then run(), and then notices() after each database write whose effect is
// to be checked.
class InfoTask : public info_test::InfoTest {
 protected:
  // The task's start with the process task's depth descriptor in place.
  void start() {
    publish_menu_task();
    // This descriptor puts "Depth" into the readout lists: it carries the name table and the id
    // type. Tests that expect "Depth" in a list rely on it.
    put_u32("BDEP", FOURCC("IDEP"), D_FCID, Info_Depth);
    T_INFO_vStart();
  }
  void run() {
    send(CMD_ID_RUN_SYSTEM);
    T_INFO_vHandle(SEMA_MBOX_INFO);  // the notices of the task's own writes
  }
  // Handles the change notices the database sent the task.
  void notices() { T_INFO_vHandle(SEMA_MBOX_INFO); }
};

// Covers what the start alone does, before any run command: the mailbox item, the slot defaults,
// the display options and the timer item, with no menu record sent.
TEST_F(InfoTask, StartPublishesTheMailboxTheDefaultsAndTheTimer) {
  start();
  U32 mbox = 0;
  DB_ATTRIBUTES extra{};
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("TINF"), &mbox, nullptr, &extra));
  EXPECT_EQ(mbox, static_cast<U32>(M_INFO));
  EXPECT_EQ(extra.DataType, D_MAILBOX);
  // The first five rows are the sonar slots, the last five the navigating slots; both sets must
  // hold their defaults directly after the start.
  const struct {
    const char* item;
    const char* value;
  } slots[] = {{"SIS1", "BDEP"}, {"SIS2", "BTMP"}, {"SIS3", "BPOS"}, {"SIS4", "BTMO"}, {"SIS5", "BSPD"},
               {"SC50", "BDEP"}, {"SC51", "BHDG"}, {"SC52", "QBRG"}, {"SC53", "QCTD"}, {"SC54", "QTSP"}};
  // mbox is only a scratch variable from here on; it receives each slot's value, not a mailbox.
  for (const auto& s : slots) {
    ASSERT_TRUE(H_DATABASE_bFetchU32(id(s.item), &mbox, nullptr, &extra)) << s.item;
    EXPECT_EQ(mbox, id(s.value)) << s.item;
    EXPECT_EQ(extra.DataType, D_FCID) << s.item;
  }
  EXPECT_EQ(u32("SDBO"), static_cast<U32>(DATA_BOXES_OVERLAY));
  EXPECT_EQ(u32("SFMT"), static_cast<U32>(SMALL_TENTHS));
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("BTAW"), &mbox, nullptr, &extra));
  EXPECT_EQ(mbox, FOURCC("ITAW"));
  ASSERT_NE(extra.ppcText, nullptr);
  EXPECT_STREQ(extra.ppcText[LANGUAGE_ENGLISH], "Timer");
  // Starts at a value other than the expected 0, so the check passes only if the fetch really
  // wrote the stored timer value.
  S32 timer = -5;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FOURCC("ITAW"), &timer, nullptr, &extra));
  EXPECT_EQ(timer, 0);
  EXPECT_EQ(extra.DataType, D_TIME);
  // Nothing is registered before the run command.
  EXPECT_TRUE(drain_menus().empty());
}

// Calls the defaults routine without start(), so the only earlier write to SIS2 is the user's. The
// unforced call has to leave BVLT alone; the forced one has to put back BTMP, the same default the
// start gives.
TEST_F(InfoTask, DefaultsKeepAnOwnedValueUnlessForced) {
  put_u32("SIS2", FOURCC("BVLT"), D_FCID);  // the user's choice, stored at priority 2
  T_INFO_vSetDefaultSettings(FALSE);
  EXPECT_EQ(u32("SIS2"), FOURCC("BVLT"));
  T_INFO_vSetDefaultSettings(TRUE);
  EXPECT_EQ(u32("SIS2"), FOURCC("BTMP"));
}

TEST_F(InfoTask, RunCommandRegistersTheSetupSelectorsAndTheReadoutMenus) {
  start();
  run();
  const std::vector<MenuRec> recs = drain_menus();
  // Titles are compared by the address of their text table, not by their words. A record matches
  // when the parent is either its tab or its sub-menu. The returned pointer refers into recs,
  // which therefore has to outlive it and stay unchanged.
  const auto find = [&](MENU_TITLE title, MENU_TITLE parent) -> const MenuRec* {
    for (const MenuRec& r : recs) {
      if (r.cmd == CMD_ID_REGISTER_MENU_ITEM && r.title == title && (r.tab == parent || r.subMenu == parent)) return &r;
    }
    return nullptr;
  };
  const MenuRec* boxes = find(&Info_Digital_Readouts, &UI_Setup);
  ASSERT_NE(boxes, nullptr);
  EXPECT_EQ(boxes->item, FOURCC("SDBO"));
  EXPECT_EQ(boxes->priority, MENU_READOUTS_OPTION);
  EXPECT_EQ(boxes->level, M_ADVANCED);
  // An entry's position is not its value: "Boxes" comes first with value 2 and "Off" comes last
  // with value 0, so text and value are checked at the same index.
  ASSERT_EQ(boxes->count, 3u);
  EXPECT_STREQ((*boxes->texts[0])[0], "Boxes");
  EXPECT_EQ(boxes->values[0], 2u);
  EXPECT_STREQ((*boxes->texts[2])[0], "Off");
  EXPECT_EQ(boxes->values[2], 0u);
  const MenuRec* digits = find(&Info_Digits_Format, &UI_Setup);
  ASSERT_NE(digits, nullptr);
  EXPECT_EQ(digits->item, FOURCC("SFMT"));
  EXPECT_EQ(digits->priority, MENU_DIGITS_FORMAT);
  EXPECT_EQ(digits->level, M_ADVANCED);
  ASSERT_EQ(digits->count, 3u);
  EXPECT_STREQ((*digits->texts[1])[0], "Large tenths");
  EXPECT_EQ(digits->values[1], 2u);
  const MenuRec* depth = find(&Info_Units_Depth, &UI_Setup);
  ASSERT_NE(depth, nullptr);
  EXPECT_STREQ(Info_Units_Depth[0], "Units - Depth");
  EXPECT_EQ(depth->item, FOURCC("SUDP"));
  EXPECT_EQ(depth->priority, MENU_UNITS_DEPTH);
  EXPECT_EQ(depth->level, M_BASIC);
  ASSERT_EQ(depth->count, 3u);
  EXPECT_EQ(depth->values[0], static_cast<U32>(U_METRES));
  EXPECT_EQ(depth->values[2], static_cast<U32>(U_FATHOMS));
  // The sub-menus, super-user while the boxes are not on.
  const MenuRec* sonar = find(&Select_Readouts, &UI_Setup);
  const MenuRec* nav = find(&Select_CNavigating_Readouts, &UI_Setup);
  ASSERT_NE(sonar, nullptr);
  ASSERT_NE(nav, nullptr);
  // The start leaves the option at overlay, hence the super-user level here; the advanced level is
  // checked in the test that switches the boxes on.
  EXPECT_EQ(sonar->level, M_SUPER_USER);
  EXPECT_EQ(sonar->priority, MENU_DIGITAL_READOUTS);
  EXPECT_EQ(nav->priority, MENU_DIGITAL_NAV_READOUTS);
  // Five selectors in each, on the slots, with distinct titles.
  const FOURCHARID sonarSlots[5] = {FOURCC("SIS1"), FOURCC("SIS2"), FOURCC("SIS3"), FOURCC("SIS4"), FOURCC("SIS5")};
  const FOURCHARID navSlots[5] = {FOURCC("SC50"), FOURCC("SC51"), FOURCC("SC52"), FOURCC("SC53"), FOURCC("SC54")};
  int inSonar = 0;
  int inNav = 0;
  for (const MenuRec& r : recs) {
    if (r.cmd != CMD_ID_REGISTER_MENU_ITEM || r.control != M_SELECTION_BOX) continue;
    if (r.subMenu == &Select_Readouts) {
      // The priority doubles as the slot index: a selector at MENU_PRIORITY_0 + 2 must edit SIS3
      // in this sub-menu, and SC52 in the navigating one.
      EXPECT_EQ(r.item, sonarSlots[r.priority - MENU_PRIORITY_0]);
      EXPECT_EQ(r.level, M_BASIC);
      ++inSonar;
    } else if (r.subMenu == &Select_CNavigating_Readouts) {
      EXPECT_EQ(r.item, navSlots[r.priority - MENU_PRIORITY_0]);
      // Compares each navigating title with every sonar record. The test is on table addresses, so
      // two tables with equal words would still count as distinct.
      for (const MenuRec& s : recs) EXPECT_FALSE(s.subMenu == &Select_Readouts && s.title == r.title);
      ++inNav;
    }
  }
  // The counts are needed because the checks inside the loop pass without running if no selector
  // was registered.
  EXPECT_EQ(inSonar, 5);
  EXPECT_EQ(inNav, 5);
  // A second run command registers nothing again.
  send(CMD_ID_RUN_SYSTEM);
  EXPECT_TRUE(drain_menus().empty());
}

TEST_F(InfoTask, ListsAreSortedByNameWithTheBuiltInTimer) {
  start();
  run();
  // "Off" has no fixed place: it is sorted by name with the others, and its value is 0. The next
  // check reads the values in the same order, so a sort that moved names without their values
  // would fail.
  EXPECT_EQ(names('B'), (std::vector<std::string>{"Depth", "Off", "Timer"}));
  EXPECT_EQ(values_of('B'), (std::vector<U32>{FOURCC("BDEP"), 0, FOURCC("BTAW")}));
  // An item without a name is not offered; a name before "Off" lands in front.
  put_u32("BXYZ", FOURCC("IXYZ"), D_FCID);
  // The last five language entries are null.
  static const ARRAY_OF_STRING_PTRS kAux = {"Aux", "Aux", "Aux", "Aux", "Aux",   "Aux",   "Aux",   "Aux",   "Aux",
                                            "Aux", "Aux", "Aux", "Aux", "Aux",   "Aux",   "Aux",   "Aux",   "Aux",
                                            "Aux", "Aux", "Aux", "Aux", nullptr, nullptr, nullptr, nullptr, nullptr};
  put_u32("BAUX", FOURCC("IAUX"), D_FCID, kAux);
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  T_INFO_vHandle(SEMA_INFOBOX_UPDATE);
  EXPECT_EQ(names('B'), (std::vector<std::string>{"Aux", "Depth", "Off", "Timer"}));
}

// The item SICE switches the mode. Entering it adds "Battery" to the list and puts BBAT into slot
// 3; leaving it must undo both and bring slots 3 and 4 back to their normal readouts.
TEST_F(InfoTask, IceModeOffersTheBatteryAndLeavingItRestoresTheNormalSlots) {
  start();
  run();
  drain_menus();
  put_u32("SICE", 1);
  notices();
  EXPECT_EQ(names('B'), (std::vector<std::string>{"Battery", "Depth", "Off", "Timer"}));
  EXPECT_EQ(u32("SIS3"), FOURCC("BBAT"));
  EXPECT_EQ(u32("BBAT"), FOURCC("IBAT"));
  // The rebuild took the old selectors out of both sub-menus first.
  int removed = 0;
  for (const MenuRec& r : drain_menus()) removed += r.cmd == CMD_ID_UNREGISTER_MENU_ITEM ? 1 : 0;
  // Five selectors in each of the two sub-menus make 10. The queue was drained before the mode
  // changed, so only removals made by this rebuild are counted.
  EXPECT_EQ(removed, 10);
  put_u32("SICE", 0);
  notices();
  EXPECT_EQ(names('B'), (std::vector<std::string>{"Depth", "Off", "Timer"}));
  EXPECT_EQ(u32("SIS3"), FOURCC("BPOS"));
  EXPECT_EQ(u32("SIS4"), FOURCC("BTMO"));
  // Written at priority 2: a default-priority write cannot replace it.
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(FOURCC("SIS3"), FOURCC("BVLT"), P_DEFAULT_SETTING));
  EXPECT_EQ(u32("SIS3"), FOURCC("BPOS"));
}

// The merge drops duplicates by value, not by name. Q gives Depth and Off, B gives Depth, Off and
// Timer: five entries. QDEP and BDEP differ, so both "Depth" entries stay, while the two "Off"
// entries share the value 0 and become one, leaving four.
TEST_F(InfoTask, NavigatingListHoldsBothItemsOfOneNameAndEqualValuesOnce) {
  static const ARRAY_OF_STRING_PTRS kDepthQ = {"Depth", "Depth", "Depth", "Depth", "Depth", "Depth", "Depth",
                                               "Depth", "Depth", "Depth", "Depth", "Depth", "Depth", "Depth",
                                               "Depth", "Depth", "Depth", "Depth", "Depth", "Depth", "Depth",
                                               "Depth", nullptr, nullptr, nullptr, nullptr, nullptr};
  start();
  put_u32("QDEP", FOURCC("IDEP"), D_FCID, kDepthQ);
  run();
  EXPECT_EQ(names('Q'), (std::vector<std::string>{"Depth", "Off"}));
  EXPECT_EQ(names('M'), (std::vector<std::string>{"Depth", "Depth", "Off", "Timer"}));
  const std::vector<U32> merged = values_of('M');
  EXPECT_EQ(std::count(merged.begin(), merged.end(), FOURCC("QDEP")), 1);
  EXPECT_EQ(std::count(merged.begin(), merged.end(), FOURCC("BDEP")), 1);
  EXPECT_EQ(std::count(merged.begin(), merged.end(), 0u), 1);  // one "Off"
}

// The names of generated items, kept for the life of the test program.
struct ManyNames {
  // The tables point into these buffers, so both vectors get their full size in the constructor
  // and must not grow or be copied afterwards.
  std::vector<std::array<char, 8>> texts;
  std::vector<std::array<const char*, LANGUAGE_COUNT>> tables;
  explicit ManyNames(int n) : texts(n), tables(n) {
    for (int i = 0; i < n; ++i) {
      // Three digits with leading zeros make the alphabetical order equal to the numeric order, on
      // which the merge test depends.
      std::snprintf(texts[i].data(), texts[i].size(), "N%03d", i);
      // All languages share one pointer, so no entry of a generated table is null.
      tables[i].fill(texts[i].data());
    }
  }
};

TEST_F(InfoTask, ListsHoldAtMostOneHundredEntries) {
  static const ManyNames many(130);
  // The sizes sit around the limit. With "Depth", "Timer" and "Off" added, 96 gives 99 entries and
  // 97 gives exactly 100; 98 and 130 would give 101 and 133 and must be cut to 100.
  for (const int n : {96, 97, 98, 130}) {
    // Each round starts from an empty database and a reset task; otherwise the items of the round
    // before would still be counted.
    H_DATABASE_vInit();
    T_INFO_vResetForTests();
    start();
    for (int i = 0; i < n; ++i) {
      char name[16];  // four characters are used
      std::snprintf(name, sizeof name, "B%03d", i);
      put_u32(name, FOURCC("IDEP"), D_FCID, many.tables[i].data());
    }
    run();
    // "Off" and the matching items ("Depth", "Timer" and the generated
    // ones): 98 give 99 entries, 99 or more give 100.
    EXPECT_EQ(names('B').size(), std::min<size_t>(n + 3, 100)) << n;
    drain_menus();
  }
}

TEST_F(InfoTask, MergeOfTwoFullListsStaysWithinItsHundredEntries) {
  static const ManyNames many(200);
  std::array<const ARRAY_OF_STRING_PTRS*, T_INFO_MAX_CHOICES> q{};
  std::array<U32, T_INFO_MAX_CHOICES> qv{};
  std::array<const ARRAY_OF_STRING_PTRS*, T_INFO_MAX_CHOICES> b{};
  std::array<U32, T_INFO_MAX_CHOICES> bv{};
  // Q takes the odd names, B the even ones, so that every B entry goes in
  // among the Q entries.
  for (U32 i = 0; i < T_INFO_MAX_CHOICES; ++i) {
    // Reads a row of LANGUAGE_COUNT pointers as the name table type. With i from 0 to 99 the names
    // run from N001 to N199 here and from N000 to N198 in B, which is why 200 are generated.
    q[i] = reinterpret_cast<const ARRAY_OF_STRING_PTRS*>(many.tables[2 * i + 1].data());
    // The value is 1000 plus the number in the name, so checking the merged values also checks the
    // order of the names.
    qv[i] = 1000 + 2 * i + 1;
    b[i] = reinterpret_cast<const ARRAY_OF_STRING_PTRS*>(many.tables[2 * i].data());
    bv[i] = 1000 + 2 * i;
  }
  // Exactly 100 entries: anything written past them lands outside the arrays
  // (the sanitizer's build reports it).
  auto merged = std::make_unique<std::array<const ARRAY_OF_STRING_PTRS*, T_INFO_MAX_CHOICES>>();
  auto mergedValues = std::make_unique<std::array<U32, T_INFO_MAX_CHOICES>>();
  const U32 n = T_INFO_u32MergeChoices(q.data(), qv.data(), T_INFO_MAX_CHOICES, b.data(), bv.data(), T_INFO_MAX_CHOICES,
                                       merged->data(), mergedValues->data(), LANGUAGE_ENGLISH);
  // The lists alternate, so the limit is reached after 50 entries from each, and the other 50 of
  // each are left out.
  EXPECT_EQ(n, T_INFO_MAX_CHOICES);
  // The first hundred names in order: N000, N001, ... N099.
  for (U32 i = 0; i < n; ++i) EXPECT_EQ((*mergedValues)[i], 1000 + i) << i;
  // Below the limit nothing is lost: 3 Q and 2 B entries give 5.
  const U32 small = T_INFO_u32MergeChoices(q.data(), qv.data(), 3, b.data(), bv.data(), 2, merged->data(),
                                           mergedValues->data(), LANGUAGE_ENGLISH);
  // The names are N001, N003 and N005 from Q and N000 and N002 from B; all values differ, so none
  // is dropped as a duplicate.
  EXPECT_EQ(small, 5u);
}

TEST_F(InfoTask, BlinkPhaseFlipsEverySecondFromTheRunCommandOn) {
  start();
  // Takes any redraw request left by the start; a wait of 0 ticks does not block.
  L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0);
  svc_clock::advance_ms(3000);  // no timer before the run command
  EXPECT_TRUE(stays_quiet(SEMA_TIMER_INFO));
  run();
  EXPECT_FALSE(T_INFO_bBlinkState());
  for (int flip = 0; flip < 3; ++flip) {
    // 999 ms must not be enough and one more must be, which fixes the period at exactly 1000 ms,
    // for the first tick as well as the repeated ones.
    svc_clock::advance_ms(999);
    EXPECT_TRUE(stays_quiet(SEMA_TIMER_INFO)) << flip;
    svc_clock::advance_ms(1);
    ASSERT_TRUE(test_support::eventually([] { return signalled(SEMA_TIMER_INFO); })) << flip;
    // Takes the signal, as the handler is called by hand below. Left in place, it would make the
    // next round's quiet check fail.
    ASSERT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_INFO, 0), 0);
    // Clears earlier redraw requests, so that the one checked after the handler can only come from
    // this flip.
    L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0);
    T_INFO_vHandle(SEMA_TIMER_INFO);
    // The phase starts at FALSE, so flips 0, 1 and 2 give TRUE, FALSE and TRUE.
    EXPECT_EQ(T_INFO_bBlinkState(), flip % 2 == 0 ? TRUE : FALSE) << flip;
    EXPECT_TRUE(signalled(SEMA_VIEW_UPDATE)) << flip;  // each flip asks for a redraw
    L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0);
  }
}

// Global because the hook is a plain function pointer, and a lambda can convert to one only
// without captures.
int g_timer_checks = 0;

TEST_F(InfoTask, EachBlinkTickRunsTheCountdownTimerCheck) {
  // Static so that the hook table, which is passed by address, still exists after the test body
  // returns.
  static UNIT_HOOKS hooks = UNIT_defaultHooks();
  hooks.T_ALARM_vCheckTimer = [] { ++g_timer_checks; };
  UNIT_vSetHooks(&hooks);
  g_timer_checks = 0;
  start();
  // No run command was sent: the tick's handling itself does not wait for it, only the timer that
  // produces the ticks does.
  T_INFO_vHandle(SEMA_TIMER_INFO);
  T_INFO_vHandle(SEMA_TIMER_INFO);
  EXPECT_EQ(g_timer_checks, 2);
}

TEST_F(InfoTask, BoxesMakeTheSubMenusAdvancedAtTheNextRebuild) {
  start();
  run();
  drain_menus();
  // Reading the levels empties the menu queue, so each call sees only the records sent since the
  // one before.
  const auto levels = [] {
    std::vector<MENU_USER_LEVEL> out;
    for (const MenuRec& r : drain_menus()) {
      if (r.cmd == CMD_ID_REGISTER_MENU_ITEM &&
          (r.title == &Select_Readouts || r.title == &Select_CNavigating_Readouts)) {
        out.push_back(r.level);
      }
    }
    return out;
  };
  put_u32("SDBO", DATA_BOXES_ON, D_FCID);
  notices();
  EXPECT_EQ(T_INFO_eDataBoxOption(), DATA_BOXES_ON);  // stored at once
  EXPECT_TRUE(levels().empty());                      // the menus wait for the rebuild
  T_INFO_vHandle(SEMA_INFOBOX_UPDATE);
  EXPECT_EQ(levels(), (std::vector<MENU_USER_LEVEL>{M_ADVANCED, M_ADVANCED}));
  for (const U32 option : {static_cast<U32>(DATA_BOXES_OVERLAY), static_cast<U32>(DATA_BOXES_OFF)}) {
    put_u32("SDBO", option, D_FCID);
    notices();
    T_INFO_vHandle(SEMA_INFOBOX_UPDATE);
    EXPECT_EQ(levels(), (std::vector<MENU_USER_LEVEL>{M_SUPER_USER, M_SUPER_USER})) << option;
  }
}

// The handler takes the notice but the option stays at the start's overlay value, and the update
// signal builds no menus, because the run command has not come yet.
TEST_F(InfoTask, NoticesAndTheUpdateSignalWaitForTheRunCommand) {
  start();
  drain_menus();
  put_u32("SDBO", DATA_BOXES_ON, D_FCID);
  notices();
  EXPECT_EQ(T_INFO_eDataBoxOption(), DATA_BOXES_OVERLAY);
  T_INFO_vHandle(SEMA_INFOBOX_UPDATE);
  EXPECT_TRUE(drain_menus().empty());
}

TEST_F(InfoTask, PaletteValuesWriteTheirInfoColours) {
  struct Case {
    U32 palette;
    std::array<COLOR, 4> colours;
    BOOLEAN inverted;
  };
  // Palettes 2 and 3 have their own colours and the inverted icon; 1, 4 and 0 share one set. The
  // inverted cases come first, so the later ones also show that the flag goes back to FALSE.
  const Case cases[] = {
      {2, {0x2815, 0x7BFF, 0x8410, 0xFFFF}, TRUE},  {3, {0x0000, 0x5AF5, 0x4208, 0xFFFF}, TRUE},
      {1, {0xFFFF, 0xA510, 0x4208, 0x0000}, FALSE}, {4, {0xFFFF, 0xA510, 0x4208, 0x0000}, FALSE},
      {0, {0xFFFF, 0xA510, 0x4208, 0x0000}, FALSE},
  };
  start();
  run();
  // Entries 127 and 132 are the direct neighbours of the four info colours at 128 to 131, so a
  // write one entry too far on either side shows up.
  const COLOR before = gCOLOR_pcolColorTable[127];
  const COLOR after = gCOLOR_pcolColorTable[132];
  for (const Case& c : cases) {
    put_u32("SPAL", c.palette);
    notices();
    for (U32 k = 0; k < 4; ++k) EXPECT_EQ(gCOLOR_pcolColorTable[128 + k], c.colours[k]) << c.palette << " " << k;
    EXPECT_EQ(T_INFO_bUseInvertedXTEBoatIcon(), c.inverted) << c.palette;
  }
  EXPECT_EQ(gCOLOR_pcolColorTable[127], before) << "the entries around the info palette stay";
  EXPECT_EQ(gCOLOR_pcolColorTable[132], after) << "the entries around the info palette stay";
}

TEST_F(InfoTask, ResetCommandRestoresTheDefaultsWithoutMenus) {
  start();
  // Stored like a user's choice, so the reset has to overwrite an owned value, as the forced
  // defaults do.
  put_u32("SC51", FOURCC("BVLT"), D_FCID);
  drain_menus();
  send(CMD_ID_RESET_POS);
  EXPECT_EQ(u32("SC51"), FOURCC("BHDG"));
  EXPECT_TRUE(drain_menus().empty());
}

// Runs without start(), so the slots hold only what is written here. A valid selection needs an
// id-typed slot whose value names an existing item; a zero value or a missing slot fails.
TEST_F(InfoTask, SelectionTests) {
  put_u32("INIP", 0);
  put_u32("BDEP", FOURCC("IDEP"), D_FCID);
  put_u32("SIS1", FOURCC("BDEP"), D_FCID);
  put_u32("SIS2", FOURCC("BNON"), D_FCID);  // names no item
  put_u32("SIS3", FOURCC("BDEP"));          // not an id slot
  put_u32("SC50", 0, D_FCID);
  EXPECT_TRUE(T_INFO_bFCIDIsValidSelection(FOURCC("SIS1")));
  EXPECT_FALSE(T_INFO_bFCIDIsValidSelection(FOURCC("SIS2")));
  EXPECT_FALSE(T_INFO_bFCIDIsValidSelection(FOURCC("SIS3")));
  EXPECT_FALSE(T_INFO_bFCIDIsValidSelection(FOURCC("SC50")));
  EXPECT_FALSE(T_INFO_bFCIDIsValidSelection(FOURCC("NONE")));
  // Index 0 means SIS1 while INIP is 0, and that slot holds BDEP. With INIP at 1 the same index
  // means SC50, which is 0, so the answer turns to FALSE.
  EXPECT_TRUE(T_INFO_bFCIDIsValidBoxSelection(0));
  put_u32("INIP", 1);  // navigating: the navigating set
  EXPECT_FALSE(T_INFO_bFCIDIsValidBoxSelection(0));
  // The indexes run from 0 to 4, so 5 is the first one outside the set.
  EXPECT_FALSE(T_INFO_bFCIDIsValidBoxSelection(5));
  EXPECT_TRUE(T_INFO_bFCIDNonZero(FOURCC("INIP")));
  EXPECT_FALSE(T_INFO_bFCIDNonZero(FOURCC("SC50")));
  EXPECT_FALSE(T_INFO_bFCIDNonZero(FOURCC("NONE")));
  // Only the lowest byte of the argument is kept.
  EXPECT_EQ(T_INFO_u8ConvertAlphaVector(0x12345678u), 0x78);
}

}  // namespace
