// Keys of the open menu and the menu task's handling of messages: value
// arithmetic with repeat and variable steps, database writes, opening and
// leaving sub-menus with the "CMNU" state, jumps, the nesting limit, the EXIT
// grace period, run, shutdown, point of sale and the language set.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/u_wstring.h"
#include "menu_env.h"
#include "support/svc_fixture.h"
#include "ui/t_menu_phrases.h"
#include "text/phrases.h"

namespace {

using menu_test::MenuTest;
using menu_test::pump;

// What the peer doubles saw, in call order. The doubles are lambdas without captures, so they can
// reach this record only because it is a global; a test reads it back after driving the menu task.
struct Recorder {
  std::vector<bool> clicks;
  std::vector<LAYER_ID> layersOn;
  std::vector<LAYER_ID> layersOff;
  std::vector<U32> keysOn;
  std::vector<U32> keysOff;
  std::vector<std::string> questions;
  std::vector<std::string> warnings;
  // The two answers handed over with a language question. They stay null until a question is
  // asked, and a test calls one of them to play the user's choice.
  MENU_FUNCTION no = nullptr;
  MENU_FUNCTION yes = nullptr;
};
Recorder g_rec;
int g_actions = 0;
// A text of the current language's form as narrow text; in a wide-text
// language every unit must be a Latin one (a narrow text read as 16-bit
// units would fail that).
std::string narrow(const char* text) {
  // In a narrow language the bytes pass through as they are. Otherwise the text is read as pairs,
  // high byte first: 0,'A',0,'s',0,0 gives "As". The end is a pair of zeros, since a single zero
  // byte is also the high half of each Latin letter.
  if (U_WSTRING_bIsUnicodeLanguage() == FALSE) return text;
  std::string out;
  for (size_t i = 0; text[i] != 0 || text[i + 1] != 0; i += 2) {
    // The marker is returned instead of a partial text, so the comparison in the test fails and
    // prints the reason. A narrow "As" stops here at once, because 'A' stands where the zero high
    // byte should be.
    if (text[i] != 0) return "(not wide text)";
    out.push_back(text[i + 1]);
  }
  return out;
}
void count_action() { ++g_actions; }

// Fixture that replaces the menu task's outward calls with recorders and drives the task by
// messages, without a running task loop. The helpers below build one message each or chain such
// messages; the clock moves only when a test advances it.
class MenuKeysTest : public MenuTest {
 protected:
  // The base set-up goes first: it installs the peers table and empties the menu state, and the
  // entries are replaced afterwards. The mailbox is published before the tab is registered because
  // registrations travel to the menu task as messages.
  void SetUp() override {
    MenuTest::SetUp();
    menu_test::publish_menu_mailbox();
    g_rec = Recorder{};
    g_actions = 0;
    // True stands for the good click and false for the bad one. An empty list therefore means that
    // a key was dropped without a sound, which several tests tell apart from a refusal.
    peers_.table.vKeyClick = [](BOOLEAN good) { g_rec.clicks.push_back(good != FALSE); };
    peers_.table.vRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID l) { g_rec.layersOn.push_back(l); };
    peers_.table.vUnRegisterLayer = [](LAYER_ID l) { g_rec.layersOff.push_back(l); };
    // The key argument is a bit mask that may hold several keys, so one entry can stand for a
    // whole group. Tests that care about single keys combine the entries with OR.
    peers_.table.vRegisterKeys = [](U32 k, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {
      g_rec.keysOn.push_back(k);
    };
    peers_.table.vUnregisterKeys = [](U32 k) { g_rec.keysOff.push_back(k); };
    peers_.table.vRegisterCursorKey = [](BOOLEAN) {};
    // This peer takes no layer argument, so the double records the sub-menu layer itself and keeps
    // it in the same ordered list as the other layers.
    peers_.table.vRegisterSubMenuLayer = []() { g_rec.layersOn.push_back(SUB_MENU_LAYER); };
    // The texts come in the current language's form: read back narrow.
    peers_.table.vAskLanguageChange = [](const char* t, const char* w, MENU_FUNCTION no, MENU_FUNCTION yes, BOOLEAN,
                                         U32) {
      g_rec.questions.push_back(narrow(t));
      g_rec.warnings.push_back(narrow(w));
      g_rec.no = no;
      g_rec.yes = yes;
    };
    setup_ = &UI_Setup;
    // The tab is only queued by this call; the pump below makes it known to the menu task, so that
    // lines can be hung under it by the tests.
    U_MENU_bRegisterTab(setup_, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    pump();
  }
  void TearDown() override {
    // A test that needs the EXIT timer allocates it itself, so here it may be null. It is stopped
    // before it is released, and the pointer is cleared before the base tear-down resets the menu
    // state.
    if (g_menu.pExitTimer != nullptr) {
      L_TIMER_Stop(g_menu.pExitTimer);
      L_TIMER_Release(g_menu.pExitTimer);
      g_menu.pExitTimer = nullptr;
    }
    MenuTest::TearDown();
  }

  // One key event through the menu task's message handling.
  void key(U32 k, KEY_STATE state, U32 count = 1, CURSOR_POSITION cursor = CURSOR_UP) {
    // The message is zeroed and then filled, so fields not named here are zero. A count of 1 is a
    // first press and a higher count is a repeat of a held key.
    MSG_KEY_CHANGE m{};
    m.header.Cmd = CMD_ID_KEY_CHANGE;
    m.key = k;
    m.state = state;
    m.count = count;
    m.cursor = cursor;
    T_MENU_vHandleMessage(&m.header);
  }
  // Sends the key going down and no release. That is enough for MENU, EXIT and GOTO in these
  // tests, while the cursor key needs its release as well and goes through tap().
  void press(U32 k) { key(k, KEY_DOWN); }
  // Every message queued for the menu task, through its message handling.
  static void pump_activation() {
    // Unlike pump(), which offers messages to the registration handlers, this uses the full
    // message handling, so requests to open or close a menu take effect too. The loop runs until
    // the mailbox is empty, which includes messages posted to it while an earlier one is handled.
    while (MSGHEADER* m = L_MBOX_Receive(M_MENU)) {
      T_MENU_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(m));
      H_MEMORY_vDumpMail(m);
    }
  }
  void cursor(CURSOR_POSITION dir, U32 count = 1) { key(KEY_BIT_CURSOR, KEY_DOWN, count, dir); }
  // The release carries CURSOR_UP whatever direction was pressed, so code that acts on the release
  // cannot learn the direction from it.
  void release_cursor() { key(KEY_BIT_CURSOR, KEY_UP, 1, CURSOR_UP); }
  // The release matters for value lines: a slider changes its shown value on the press but writes
  // the database on the release. A test that leaves it out sees the old stored value.
  void tap(CURSOR_POSITION dir) {
    cursor(dir);
    release_cursor();
  }
  void command(CMD_ID cmd) {
    GENERIC_MESSAGE m{};
    m.Cmd = cmd;
    T_MENU_vHandleMessage(&m);
  }
  // Delivers the change notice straight to the handler and does not touch the database. A test
  // whose handler also reads the stored item has to put() it first, as the language test does.
  void new_data(FOURCHARID id, U32 value) {
    MESSAGE_NEW_DATA m{};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = id;
    m.dbValue = DB_U32(value);
    m.bValid = TRUE;
    T_MENU_vHandleMessage(&m.Header);
  }
  static U32 fetch(FOURCHARID id) {
    // The result of the fetch is ignored. If the fetch leaves v untouched, the caller gets 0xDEAD,
    // a value that no expectation here uses, so a missing item shows up as a failed comparison.
    U32 v = 0xDEAD;
    H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
    return v;
  }
  // The value never expires, so advancing the virtual clock past a hold-off or grace period does
  // not age the test's own data.
  static void put(FOURCHARID id, U32 v) {
    H_DATABASE_bUpdateEverythingU32(id, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // The main menu open with line `index` highlighted, past the EAST/WEST
  // hold-off.
  void open_main_on(S32 index) {
    // MENU must lead to the main menu here, so the menu has to be closed and the current view must
    // have no express menu with lines. It opens with the focus on the tab row.
    press(KEY_BIT_MENU);
    // An ASSERT in a helper ends the helper and not the calling test. The test then goes on with a
    // recorded failure, so later failures in it may be consequences of this one.
    ASSERT_EQ(g_menu.activeMenu, MAIN_MENU);
    tap(CURSOR_SOUTH);
    for (S32 i = 0; i < index; ++i) tap(CURSOR_SOUTH);
    ASSERT_TRUE(g_menu.bMenuItemActive);
    ASSERT_EQ(g_menu.activeMenuItemIndex, index);
    // EAST and WEST are dropped up to and including 500 ms after a move, so 600 ms leaves a
    // margin. The clicks of the walk are then cleared, and the test sees only those of its own
    // keys.
    svc_clock::advance_ms(600);
    g_rec.clicks.clear();
  }
  // A main-menu line that opens a sub-menu of one action line.
  MENU_TITLE sub_menu_line(MENU_TITLE tab, const std::string& name, MENU_TITLE* subName, int priority = 100) {
    // The title is stored in the deque first because the registration below receives the element's
    // address as a one-entry array. Passing the address of a local variable would leave a dangling
    // pointer once this helper returns.
    names_.push_back(phrases_.make(name));
    *subName = names_.back();
    const MENU_TITLE line = phrases_.make(name + " line");
    // The same one-entry array serves as both title arrays, with a count of 1. With a single
    // choice, EAST on the line opens the sub-menu directly.
    U_MENU_bRegisterMainSubMenu(line, tab, static_cast<MENU_PRIORITY>(priority), &names_.back(), &names_.back(),
                                nullptr, 1, M_BASIC);
    pump();
    U_MENU_bRegisterSubMenuActionMenu(phrases_.make(name + " action"), *subName, nullptr, MENU_PRIORITY(5),
                                      count_action, FALSE, M_BASIC);
    // Pumping after each registration means the line and its sub-menu are known to the menu task
    // before the action line that names the sub-menu, and that both are in place when the helper
    // returns.
    pump();
    return line;
  }

  MENU_TITLE setup_ = nullptr;
  // A deque because push_back leaves existing elements where they are. In a vector a second
  // sub_menu_line() could move the first title and invalidate the address given to its
  // registration.
  std::deque<MENU_TITLE> names_;
};

// A single closing U_NONE row: range 0 to 1000 with an increment of 1.
const MENU_LIMITS kLimits0to1000[] = {{U_NONE, 0.0f, 1000.0f, 1.0f}};

// ---- Value changes ----

TEST_F(MenuKeysTest, HeldEastOnASliderAcceleratesAndWritesOnceAtTheRelease) {
  put(FOURCC("SL01"), 0);
  U_MENU_bRegisterMainSliderMenu(phrases_.make("Gain"), setup_, MENU_PRIORITY(100), FOURCC("SL01"), kLimits0to1000,
                                 nullptr, nullptr, nullptr, M_BASIC);
  pump();
  open_main_on(0);
  // Every write of the item reaches this mailbox.
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SL01"), M_NAV, TRUE, FALSE, TRUE);
  // The pointer is kept across the whole key sequence, so the loop reads the line's live display
  // value and not a copy.
  const MENU_ITEM* line = g_menu.activeMenuList[0];
  U32 before = line->unitsValue.u32Val;
  ASSERT_EQ(before, 0u);
  for (U32 event = 1; event <= 30; ++event) {
    // The event number is passed as the repeat count, as if the key were held: 1 is the first
    // press and 2 to 30 are its repeats.
    cursor(CURSOR_EAST, event);
    const U32 now = line->unitsValue.u32Val;
    // Up to event 19 each event adds 1, and from event 20 the step is the count minus 19: event 20
    // adds 1, event 21 adds 2, event 30 adds 11.
    EXPECT_EQ(now - before, event < 20 ? 1u : event - 19) << "event " << event;
    before = now;
  }
  // Events 1 to 20 add 1 each, which makes 20. Events 21 to 30 add 2 to 11, which makes 65, so the
  // slider stands at 85.
  EXPECT_EQ(before, 20u + 65u);
  EXPECT_EQ(fetch(FOURCC("SL01")), 0u);
  EXPECT_EQ(L_MBOX_Receive(M_NAV), nullptr);  // nothing written while held
  release_cursor();
  EXPECT_EQ(fetch(FOURCC("SL01")), 85u);
  // M_NAV serves as a bystander registered for the item, so its mailbox counts the writes. One
  // notice followed by an empty mailbox proves a single write for the whole hold, which comparing
  // the final value could not show.
  MSGHEADER* notice = L_MBOX_Receive(M_NAV);
  ASSERT_NE(notice, nullptr);
  H_MEMORY_vDumpMail(notice);
  EXPECT_EQ(L_MBOX_Receive(M_NAV), nullptr);  // once
  // Good click on the first press only.
  EXPECT_EQ(g_rec.clicks, std::vector<bool>{true});
}

TEST_F(MenuKeysTest, ValueArithmeticSnapsFloatsAndStopsAtTheLimits) {
  // The field n is the number of steps taken in one call, and moved is the expected return value:
  // FALSE when the value already stood at the limit, TRUE when it was merely cut short on the way
  // there.
  struct Case {
    DATA_FORMAT format;
    DB_DATA_TYPE start, min, max, step;
    bool up;
    U32 n;
    DB_DATA_TYPE expected;
    BOOLEAN moved;
  };
  const Case cases[] = {
      {DF_FLOAT, DB_FLOAT(3.7f), DB_FLOAT(0), DB_FLOAT(10), DB_FLOAT(0.5f), true, 1, DB_FLOAT(4.0f), TRUE},
      {DF_FLOAT, DB_FLOAT(9.9f), DB_FLOAT(0), DB_FLOAT(10), DB_FLOAT(0.5f), true, 3, DB_FLOAT(10.0f), TRUE},
      {DF_FLOAT, DB_FLOAT(10.0f), DB_FLOAT(0), DB_FLOAT(10), DB_FLOAT(0.5f), true, 1, DB_FLOAT(10.0f), FALSE},
      {DF_FLOAT, DB_FLOAT(0.2f), DB_FLOAT(0), DB_FLOAT(10), DB_FLOAT(0.5f), false, 1, DB_FLOAT(0.0f), TRUE},
      {DF_UNSIGNED32, DB_U32(3), DB_U32(0), DB_U32(100), DB_U32(5), false, 1, DB_U32(0), TRUE},
      {DF_UNSIGNED32, DB_U32(0), DB_U32(0), DB_U32(100), DB_U32(5), false, 1, DB_U32(0), FALSE},
      {DF_UNSIGNED32, DB_U32(98), DB_U32(0), DB_U32(100), DB_U32(5), true, 1, DB_U32(100), TRUE},
      {DF_UNSIGNED32, DB_U32(100), DB_U32(0), DB_U32(100), DB_U32(5), true, 1, DB_U32(100), FALSE},
      {DF_SIGNED32, DB_S32(-3), DB_S32(-10), DB_S32(10), DB_S32(4), false, 2, DB_S32(-10), TRUE},
      {DF_SIGNED32, DB_S32(-3), DB_S32(-10), DB_S32(10), DB_S32(4), true, 2, DB_S32(5), TRUE},
  };
  for (const Case& c : cases) {
    // The internal value starts at zero while the display value holds the start. The checks below
    // thus require the internal value to be filled in even when nothing moved: at 10.0 with a
    // maximum of 10 the call returns FALSE and both must read 10.0.
    DB_DATA_TYPE value{};
    DB_DATA_TYPE units = c.start;
    const BOOLEAN moved =
        c.up ? T_MENU_bIncrementValue(D_UNKNOWN, &value, &units, c.format, U_NONE, c.max, c.step, c.n)
             : T_MENU_bDecrementValue(D_UNKNOWN, &value, &units, c.format, U_NONE, c.min, c.max, c.step, c.n);
    EXPECT_EQ(moved, c.moved);
    if (c.format == DF_FLOAT) {
      EXPECT_FLOAT_EQ(units.fVal, c.expected.fVal);
      EXPECT_FLOAT_EQ(value.fVal, c.expected.fVal);  // no unit conversion: internal = display
    } else {
      // Signed cases go through the unsigned member too; equal bit patterns mean equal values, so
      // -10 needs no branch of its own.
      EXPECT_EQ(units.u32Val, c.expected.u32Val);
      EXPECT_EQ(value.u32Val, c.expected.u32Val);
    }
  }
}

// The thresholds 10, 50 and 100 divide the range into bands with the multipliers 1, 5, 10 and 50.
// At 48 the step is 5, but four steps would reach 68 and cross 50 at the finer band's pace, so the
// count is cut to one and the value becomes 53.
TEST_F(MenuKeysTest, VariableStepIsCutToOneStepBeforeTheNextBand) {
  MENU_ITEM item{};
  item.control = M_SLIDER_VARIABLE_STEP;
  item.dataFormat = DF_UNSIGNED32;
  item.unitsValue = DB_U32(48);
  item.parameters.slider.accelStep1 = DB_U32(10);
  item.parameters.slider.accelStep2 = DB_U32(50);
  item.parameters.slider.accelStep3 = DB_U32(100);
  item.parameters.slider.multipliers = MENU_STEP_MULTIPLIER{U_NONE, 1, 5, 10, 50};
  // The count is both input and output: the call lowers it when the steps would cross a threshold.
  // It has to be set again after a cut, or the next check would start from 1.
  U32 n = 4;
  const U32 step = T_MENU_eGetStepLevel(&item, &n, TRUE);
  EXPECT_EQ(step, 5u);
  EXPECT_EQ(n, 1u);
  EXPECT_TRUE(T_MENU_bIncrementValue(D_UNKNOWN, &item.value, &item.unitsValue, DF_UNSIGNED32, U_NONE, DB_U32(1000),
                                     DB_U32(step), n));
  EXPECT_EQ(item.unitsValue.u32Val, 53u);
  n = 4;
  EXPECT_EQ(T_MENU_eGetStepLevel(&item, &n, TRUE), 10u);
  EXPECT_EQ(n, 4u);  // 53 + 40 stays below 100
  // Going down from 53 with 4 steps of 10 would cross 50: one step.
  EXPECT_EQ(T_MENU_eGetStepLevel(&item, &n, FALSE), 10u);
  // The count was still 4 from the check before, which left it uncut. 53 - 40 = 13 lies below the
  // threshold at 50, so the count drops to 1 while the step keeps the size of the band being left.
  EXPECT_EQ(n, 1u);
  // Level 1 going up near its threshold.
  item.unitsValue = DB_U32(8);
  n = 4;
  // At 8 the step is 1, and 8 + 4 = 12 would pass the threshold at 10, so again one step is left.
  EXPECT_EQ(T_MENU_eGetStepLevel(&item, &n, TRUE), 1u);
  EXPECT_EQ(n, 1u);
}

// A variable-step line steps by its level's multiplier times the increment
// of its limits row: the row of its units, else the closing U_NONE row.
TEST_F(MenuKeysTest, VariableStepIsTheMultiplierTimesTheRowsIncrement) {
  static const MENU_LIMITS kLimits[] = {{U_METRES, 0, 5400, 0.25f}, {U_FEET, 0, 18000, 1}, {U_NONE, 0, 100, 0.5f}};
  MENU_ITEM item{};
  item.control = M_SLIDER_VARIABLE_STEP;
  item.dataFormat = DF_FLOAT;
  item.parameters.slider.pLimits = kLimits;
  item.parameters.slider.accelStep1 = DB_FLOAT(30);
  item.parameters.slider.accelStep2 = DB_FLOAT(300);
  item.parameters.slider.accelStep3 = DB_FLOAT(3000);
  item.parameters.slider.multipliers = MENU_STEP_MULTIPLIER{U_NONE, 1, 2, 120, 1200};
  struct Case {
    UNIT_TYPE units;
    float value;
    float step;
  };
  // A threshold belongs to the band above it: 29.75 m still steps by 1 x 0.25, and 30 m by 2 x
  // 0.25 = 0.5. The thresholds are compared with the displayed number whatever its unit, so 3000
  // ft gives 1200 x 1. Fathoms have no row and take 0.5 from the closing one.
  for (const Case& c : {Case{U_METRES, 0, 0.25f}, Case{U_METRES, 29.75f, 0.25f}, Case{U_METRES, 30, 0.5f},
                        Case{U_METRES, 300, 30}, Case{U_METRES, 2999, 30}, Case{U_METRES, 3000, 300},
                        Case{U_FEET, 10, 1}, Case{U_FEET, 3000, 1200}, Case{U_FATHOMS, 10, 0.5f},
                        Case{U_FATHOMS, 30, 1}}) {
    item.units = c.units;
    item.unitsValue = DB_FLOAT(c.value);
    U32 n = 1;
    EXPECT_FLOAT_EQ(T_MENU_variableStep(&item, &n, TRUE).fVal, c.step) << c.units << " " << c.value;
  }
}

TEST_F(MenuKeysTest, SelectionItemsKeepTheirUpperBits) {
  struct Case {
    FOURCHARID id;
    U32 held;
    U32 chosen;
    U32 stored;
  };
  // For the first three items the two low bits come from the choice and bits 2 to 4 from the held
  // value: 0x1D keeps 0x1C, and choice 2 makes 0x1E. Bits above those are dropped, so 0xFF with
  // choice 3 becomes 0x1F.
  const Case cases[] = {
      {FOURCC("SO05"), 0x1D, 2, 0x1E}, {FOURCC("SN16"), 0x03, 1, 0x01},
      {FOURCC("SO01"), 0xFF, 3, 0x1F}, {FOURCC("SO17"), 0x1D, 2, 0x02},  // not one of the 32: written as it is
      {FOURCC("SX05"), 0x1D, 2, 0x02},
  };
  for (const Case& c : cases) {
    const FOURCHARID id = c.id;
    put(id, c.held);
    // A hand-made item with just the control, the database id and the chosen value is enough here,
    // so the write is tested without registering a line or opening a menu.
    MENU_ITEM item{};
    item.control = M_SELECTION_BOX;
    item.parameters.selector.FourCharId = id;
    item.value = DB_U32(c.chosen);
    T_MENU_vWriteValue(&item);
    EXPECT_EQ(fetch(id), c.stored) << std::hex << c.id;
  }
}

TEST_F(MenuKeysTest, SelectorWrapsOnlyWhenLoopingAndWestNeverWraps) {
  static const U32 values[3] = {10, 20, 30};
  // Static because the registration is given the array's address, and refilled on each run because
  // the titles belong to the fixture's phrases, which are new for each test.
  static MENU_TITLE choices[3];
  choices[0] = phrases_.make("a");
  choices[1] = phrases_.make("b");
  choices[2] = phrases_.make("c");
  put(FOURCC("SEL1"), 30);
  U_MENU_bRegisterMainSelectorMenu(phrases_.make("Mode"), setup_, MENU_PRIORITY(100), FOURCC("SEL1"), 3, choices,
                                   values, M_BASIC);
  pump();
  open_main_on(0);
  // Once the display strings are updated the selection must be 2, the index of the stored 30 among
  // the values. The steps below start from that last choice.
  T_MENU_vUpdateDisplayStrings(g_menu.activeMenuList[0], TRUE);
  ASSERT_EQ(g_menu.activeMenuList[0]->parameters.selector.CurSelection, 2);
  // At the last choice without looping, EAST leaves the selection alone and gives the bad click.
  tap(CURSOR_EAST);
  EXPECT_EQ(g_menu.activeMenuList[0]->parameters.selector.CurSelection, 2);
  EXPECT_EQ(g_rec.clicks, std::vector<bool>{false});
  g_menu.bLoopSelections = TRUE;
  // With looping on, the same key goes round to index 0 and writes that choice's value, 10, not
  // its index.
  tap(CURSOR_EAST);
  EXPECT_EQ(g_menu.activeMenuList[0]->parameters.selector.CurSelection, 0);
  EXPECT_EQ(fetch(FOURCC("SEL1")), 10u);
  g_rec.clicks.clear();
  // Looping is still on and the selection is the first one, so this shows that the flag has no
  // effect on WEST.
  tap(CURSOR_WEST);
  EXPECT_EQ(g_menu.activeMenuList[0]->parameters.selector.CurSelection, 0);
  EXPECT_EQ(g_rec.clicks, std::vector<bool>{false});
}

TEST_F(MenuKeysTest, EastAndWestWithinHalfASecondOfAMoveAreDropped) {
  put(FOURCC("SL01"), 5);
  U_MENU_bRegisterMainSliderMenu(phrases_.make("Gain"), setup_, MENU_PRIORITY(100), FOURCC("SL01"), kLimits0to1000,
                                 nullptr, nullptr, nullptr, M_BASIC);
  pump();
  open_main_on(0);
  // Opening the line has already let 600 ms pass, so a fresh move is needed to have the hold-off
  // running again.
  tap(CURSOR_NORTH);  // back to the tab row
  tap(CURSOR_SOUTH);  // and onto the line again: the time stamp is new
  g_rec.clicks.clear();
  // Exactly 500 ms after the move still counts as too early, and the key is dropped without any
  // click. One millisecond later it works, so the limit itself is inside the hold-off and a
  // dropped key does not restart it.
  svc_clock::advance_ms(500);
  tap(CURSOR_EAST);
  EXPECT_EQ(g_menu.activeMenuList[0]->unitsValue.u32Val, 5u);
  EXPECT_TRUE(g_rec.clicks.empty());
  svc_clock::advance_ms(1);
  tap(CURSOR_EAST);
  EXPECT_EQ(g_menu.activeMenuList[0]->unitsValue.u32Val, 6u);
}

// ---- Opening, nesting and jumps ----

TEST_F(MenuKeysTest, AnExpressMenuWithoutLinesOpensTheMainMenu) {
  // The view and the window split in the database match the layer and split the express menu is
  // registered for. Together they make MENU look for that express menu.
  put(FOURCC("CVEW"), 20);
  put(FOURCC("CVAS"), SPLIT_FULL_WINDOW);
  U_MENU_bRegisterExpressMenu(static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  pump();
  press(KEY_BIT_MENU);
  EXPECT_EQ(g_menu.activeMenu, MAIN_MENU);
  EXPECT_EQ(fetch(FOURCC("CMNU")), static_cast<U32>(MAIN_MENU));
  EXPECT_EQ(g_rec.layersOn, std::vector<LAYER_ID>{MAIN_MENU_LAYER});
  EXPECT_EQ(g_rec.clicks, std::vector<bool>{true});

  // With a line the express menu opens; MENU there switches to the main menu.
  press(KEY_BIT_MENU);  // closes
  ASSERT_EQ(g_menu.activeMenu, NO_MENU);
  U_MENU_bRegisterHotActionMenu(phrases_.make("Mark"), nullptr, MENU_PRIORITY(10), count_action, FALSE, M_BASIC,
                                static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  pump();
  press(KEY_BIT_MENU);
  EXPECT_EQ(g_menu.activeMenu, EXPRESS_MENU);
  EXPECT_EQ(fetch(FOURCC("CMNU")), static_cast<U32>(EXPRESS_MENU));
  press(KEY_BIT_MENU);
  EXPECT_EQ(g_menu.activeMenu, MAIN_MENU);
}

TEST_F(MenuKeysTest, AnExpressSubMenuLineActsOnEastPressesAndRepeatsOnly) {
  static MENU_TITLE choices[2];
  choices[0] = phrases_.make("Near");
  choices[1] = phrases_.make("Far");
  put(FOURCC("CVEW"), 20);
  put(FOURCC("CVAS"), SPLIT_FULL_WINDOW);
  U_MENU_bRegisterExpressMenu(static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  pump();
  U_MENU_bRegisterHotSubMenuWithNoArrow(phrases_.make("Range"), nullptr, MENU_PRIORITY(10), choices, choices, nullptr,
                                        2, M_BASIC, static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  pump();
  press(KEY_BIT_MENU);
  ASSERT_EQ(g_menu.activeMenu, EXPRESS_MENU);
  // No SOUTH is needed here: the express menu has no tab row to leave, and its line is highlighted
  // as soon as it opens.
  MENU_ITEM* line = T_MENU_pHighlighted();
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->control, M_SUB_MENU_HOT);
  svc_clock::advance_ms(600);

  // The release rows carry a direction, unlike release_cursor(), so they check that the release
  // itself is ignored and not just a missing direction.
  const struct {
    CURSOR_POSITION dir;
    KEY_STATE state;
    U32 count;
    bool opensOut;
  } cases[] = {
      {CURSOR_EAST, KEY_DOWN, 1, true},   // first press
      {CURSOR_EAST, KEY_DOWN, 5, true},   // repeat
      {CURSOR_EAST, KEY_UP, 1, false},    // release
      {CURSOR_WEST, KEY_DOWN, 1, false},  // WEST never acts
      {CURSOR_WEST, KEY_DOWN, 5, false}, {CURSOR_WEST, KEY_UP, 1, false},
  };
  for (const auto& c : cases) {
    // Put back by hand before each row, so that a sub-menu opened by one row cannot make the next
    // one pass or fail. The rows that do nothing must also stay silent, without even a bad click.
    line->parameters.submenu.bIsActive = FALSE;
    g_rec.clicks.clear();
    key(KEY_BIT_CURSOR, c.state, c.count, c.dir);
    EXPECT_EQ(line->parameters.submenu.bIsActive != FALSE, c.opensOut) << c.dir << " " << c.state << " " << c.count;
    EXPECT_EQ(g_rec.clicks, c.opensOut ? std::vector<bool>{true} : std::vector<bool>{})
        << c.dir << " " << c.state << " " << c.count;
    EXPECT_EQ(g_menu.activeMenu, EXPRESS_MENU);
  }
}

TEST_F(MenuKeysTest, ThePaneSelectorBringsTheExpressListBackOnEastOnly) {
  static const MENU_TITLE sides[2] = {&UI_Left, &UI_Right};
  static const U32 values[2] = {2, 3};
  put(FOURCC("CVEW"), 20);
  put(FOURCC("CVAS"), SPLIT_FULL_WINDOW);
  U_MENU_bRegisterExpressMenu(static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  pump();
  U_MENU_bRegisterHotSelectorMenu(phrases_.make("Active Pane"), nullptr, MENU_PRIORITY(0), FOURCC("CVAS"), 2, sides,
                                  values, M_BASIC, static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  pump();
  press(KEY_BIT_MENU);
  ASSERT_EQ(g_menu.activeMenu, EXPRESS_MENU);
  svc_clock::advance_ms(600);
  // The order matters: EAST first brings the list up, so that the WEST after it has something to
  // hide. The final check shows that WEST still writes its value, 2.
  tap(CURSOR_EAST);  // "Right"
  EXPECT_TRUE(g_menu.bShowMenuList);
  tap(CURSOR_WEST);  // back to "Left": the list stays hidden
  EXPECT_FALSE(g_menu.bShowMenuList);
  EXPECT_EQ(fetch(FOURCC("CVAS")), 2u);
}

TEST_F(MenuKeysTest, ASubMenuOfOneChoicePublishesItsStateBothWays) {
  MENU_TITLE sub = nullptr;
  sub_menu_line(setup_, "Sonar", &sub);
  open_main_on(0);
  tap(CURSOR_EAST);
  EXPECT_EQ(g_menu.activeMenu, MAIN_SUB_MENU);
  EXPECT_EQ(g_menu.menuLevel, 1);
  // The literal pins the number that readers of the item see, where the other checks compare with
  // the enumerator and would follow a change of its value.
  EXPECT_EQ(fetch(FOURCC("CMNU")), 6u);
  EXPECT_EQ(T_MENU_aGetActiveMenuTitle(), sub);
  EXPECT_EQ(g_menu.pLastSubMenuTitle, sub);
  press(KEY_BIT_EXIT);
  EXPECT_EQ(g_menu.activeMenu, MAIN_MENU);
  EXPECT_EQ(g_menu.menuLevel, 0);
  // Every change of state is published, the way back too.
  EXPECT_EQ(fetch(FOURCC("CMNU")), static_cast<U32>(MAIN_MENU));
  EXPECT_EQ(g_menu.activeMenuItemIndex, 0);
}

TEST_F(MenuKeysTest, AFifthNestedOpeningIsRefusedWithTheBadClick) {
  // Five sub-menus, each but the last holding the line that opens the next.
  std::vector<S32> slots;
  MENU_TITLE names[5];
  for (int i = 0; i < 5; ++i) {
    names[i] = phrases_.make("Level " + std::to_string(i + 1));
    // One static array per level, since the registration gets its address. Being static inside the
    // loop, it exists once and keeps the titles of all five levels side by side.
    static MENU_TITLE one[5][1];
    one[i][0] = names[i];
    // Registered directly rather than by message, because the returned slot is what the activation
    // below needs. Each sub-menu gets one action line, and the nesting comes from activating the
    // slots one after another.
    slots.push_back(T_MENU_s32RegisterSubMenu(one[i], nullptr, 0));
    U_MENU_bRegisterSubMenuActionMenu(phrases_.make("act " + std::to_string(i)), names[i], nullptr, MENU_PRIORITY(5),
                                      count_action, FALSE, M_BASIC);
    pump();
  }
  U_MENU_bRegisterMainActionMenu(phrases_.make("top"), setup_, MENU_PRIORITY(100), count_action, FALSE, M_BASIC);
  pump();
  open_main_on(0);
  const ACTIVE_MENU expected[4] = {MAIN_SUB_MENU, MAIN_SUB_MENU_1, MAIN_SUB_MENU_2, MAIN_SUB_MENU_3};
  for (int i = 0; i < 4; ++i) {
    // Each opening raises the level by one and moves to the next sub-menu state, so slot 0 gives
    // level 1 and slot 3 gives level 4, the deepest.
    ASSERT_TRUE(T_MENU_bActivateSubMenu(slots[i]));
    EXPECT_EQ(g_menu.activeMenu, expected[i]);
    EXPECT_EQ(g_menu.menuLevel, i + 1);
  }
  g_rec.clicks.clear();
  // A refusal must leave everything as it was: the state, the level 4 and the title of the fourth
  // sub-menu. Otherwise the EXIT keys that follow would walk back through a level that never
  // opened.
  EXPECT_FALSE(T_MENU_bActivateSubMenu(slots[4]));
  EXPECT_EQ(g_rec.clicks, std::vector<bool>{false});
  EXPECT_EQ(g_menu.activeMenu, MAIN_SUB_MENU_3);
  EXPECT_EQ(g_menu.menuLevel, 4);
  EXPECT_EQ(T_MENU_aGetActiveMenuTitle(), names[3]);
  // The way back runs through every level to the main menu.
  for (int i = 3; i >= 0; --i) press(KEY_BIT_EXIT);
  EXPECT_EQ(g_menu.activeMenu, MAIN_MENU);
  EXPECT_EQ(g_menu.menuLevel, 0);
}

TEST_F(MenuKeysTest, AJumpIntoAutoUpReturnsOnceToTheAccessoriesTab) {
  U_MENU_bRegisterTab(&UI_Accessories, ACCESSORY_TAB_PRIORITY, nullptr, M_BASIC);
  pump();
  U_MENU_bRegisterMainActionMenu(phrases_.make("Probe"), &UI_Accessories, MENU_PRIORITY(100), count_action, FALSE,
                                 M_BASIC);
  U_MENU_bRegisterMainActionMenu(&Dromel, &UI_Accessories, MENU_PRIORITY(110), count_action, FALSE, M_BASIC);
  static MENU_TITLE autoUp[1] = {&Auto_Up};
  U_MENU_bRegisterMainSubMenu(phrases_.make("Auto Up line"), &UI_Accessories, MENU_PRIORITY(120), autoUp, autoUp, nullptr,
                              1, M_BASIC);
  pump();
  U_MENU_bRegisterSubMenuActionMenu(phrases_.make("Raise"), &Auto_Up, nullptr, MENU_PRIORITY(5), count_action, FALSE,
                                    M_BASIC);
  MENU_TITLE other = nullptr;
  sub_menu_line(setup_, "Other", &other);

  // Not armed: nothing opens, but the way back is armed.
  T_MENU_vJumpIntoSubMenu(&Auto_Up, TRUE);
  EXPECT_EQ(g_menu.activeMenu, NO_MENU);
  EXPECT_TRUE(g_menu.bJumpIntoDromelReady);
  // Cleared by hand so that the check after the second jump proves that this jump armed the way
  // back, not the one before.
  g_menu.bJumpIntoDromelReady = FALSE;

  // A jump needs to be armed, and opening the sub-menu uses the arming up, so each jump has to be
  // armed anew.
  T_MENU_vSetJumpReady(TRUE);
  T_MENU_vJumpIntoSubMenu(&Auto_Up, TRUE);
  EXPECT_EQ(g_menu.activeMenu, MAIN_SUB_MENU);
  EXPECT_EQ(T_MENU_aGetActiveMenuTitle(), &Auto_Up);
  EXPECT_FALSE(g_menu.bJumpIntoSubMenuReady);
  EXPECT_TRUE(g_menu.bJumpIntoDromelReady);
  press(KEY_BIT_EXIT);
  EXPECT_EQ(g_menu.activeMenu, MAIN_MENU);
  // EXIT lands on the second line of the accessories tab, not on the third, which opens this
  // sub-menu. The flag is spent by this one return; the rest of the test shows that an ordinary
  // EXIT then goes back to its own tab.
  EXPECT_EQ(g_menu.activeTab, ACCESSORY_TAB_PRIORITY);
  ASSERT_NE(T_MENU_pHighlighted(), nullptr);
  EXPECT_EQ(T_MENU_pHighlighted()->pMenuTitle, &Dromel);
  EXPECT_FALSE(g_menu.bJumpIntoDromelReady);

  // Later, from a sub-menu of the set-up tab, EXIT stays in that tab.
  press(KEY_BIT_EXIT);  // focus to the tab row
  svc_clock::advance_ms(600);
  tap(CURSOR_WEST);  // the set-up tab
  ASSERT_EQ(g_menu.activeTab, SETUP_TAB_PRIORITY);
  tap(CURSOR_SOUTH);
  svc_clock::advance_ms(600);
  tap(CURSOR_EAST);
  ASSERT_EQ(g_menu.activeMenu, MAIN_SUB_MENU);
  press(KEY_BIT_EXIT);
  EXPECT_EQ(g_menu.activeMenu, MAIN_MENU);
  EXPECT_EQ(g_menu.activeTab, SETUP_TAB_PRIORITY);
}

TEST_F(MenuKeysTest, TabSearchEndsWhenNoTabIsActive) {
  press(KEY_BIT_MENU);
  ASSERT_EQ(g_menu.activeMenu, MAIN_MENU);
  // The fixture registers just the set-up tab, so switching it off leaves no active one. A search
  // that went on until it found an active tab would hang here; it has to give up with a bad click
  // in either direction.
  g_menu.mainMenuTabs[SETUP_TAB_PRIORITY].bTabActive = FALSE;
  g_menu.lastTabIndex = NUM_TAB_PRIORITIES - 1;
  svc_clock::advance_ms(600);
  g_rec.clicks.clear();
  T_MENU_vHandleCursorKey(1, CURSOR_EAST);
  T_MENU_vHandleCursorKey(1, CURSOR_WEST);
  EXPECT_EQ(g_rec.clicks, (std::vector<bool>{false, false}));
}

TEST_F(MenuKeysTest, ExitWalksBackFromTheLineToTheTabsAndCloses) {
  U_MENU_bRegisterMainActionMenu(phrases_.make("a"), setup_, MENU_PRIORITY(100), count_action, FALSE, M_BASIC);
  pump();
  open_main_on(0);
  // With a line highlighted, EXIT only moves the focus back to the tab row and the menu stays
  // open. The next EXIT, from the tab row, closes it and publishes the change.
  press(KEY_BIT_EXIT);
  EXPECT_EQ(g_menu.activeMenu, MAIN_MENU);
  EXPECT_FALSE(g_menu.bMenuItemActive);
  press(KEY_BIT_EXIT);
  EXPECT_EQ(g_menu.activeMenu, NO_MENU);
  EXPECT_EQ(fetch(FOURCC("CMNU")), static_cast<U32>(NO_MENU));
}

TEST_F(MenuKeysTest, ConfirmedActionsAskFirstAndRunOnTheSecondEast) {
  U_MENU_bRegisterMainActionMenu(phrases_.make("Reset"), setup_, MENU_PRIORITY(100), count_action, TRUE, M_BASIC);
  pump();
  open_main_on(0);
  // The first EAST puts up the question and leaves the counter at 0; the second one runs the
  // action. After that the line asks again, and WEST drops the question without running anything.
  tap(CURSOR_EAST);
  EXPECT_TRUE(g_menu.bConfirmActive);
  EXPECT_EQ(g_rec.layersOn.back(), CONFIRM_MENU_LAYER);
  EXPECT_EQ(g_actions, 0);
  tap(CURSOR_EAST);
  EXPECT_FALSE(g_menu.bConfirmActive);
  EXPECT_EQ(g_actions, 1);
  tap(CURSOR_EAST);
  tap(CURSOR_WEST);  // cancelled
  EXPECT_FALSE(g_menu.bConfirmActive);
  EXPECT_EQ(g_actions, 1);
}

// An action of the express menu closes it once it has run (after its
// confirmation when it asks for one); a main-menu action keeps its menu.
TEST_F(MenuKeysTest, AnExpressActionClosesTheExpressMenuOnceItRan) {
  put(FOURCC("CVEW"), 20);
  put(FOURCC("CVAS"), SPLIT_FULL_WINDOW);
  U_MENU_bRegisterExpressMenu(static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  pump();
  U_MENU_bRegisterHotActionMenu(phrases_.make("Start"), nullptr, MENU_PRIORITY(10), count_action, FALSE, M_BASIC,
                                static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  U_MENU_bRegisterHotActionMenu(phrases_.make("Delete"), nullptr, MENU_PRIORITY(11), count_action, TRUE, M_BASIC,
                                static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  pump();
  // Round 0 takes the line that runs at once and round 1 the one that asks first. Priority 10
  // comes before 11, so one SOUTH reaches the second line.
  for (int line = 0; line < 2; ++line) {
    SCOPED_TRACE(line);
    g_actions = 0;
    press(KEY_BIT_MENU);
    ASSERT_EQ(g_menu.activeMenu, EXPRESS_MENU);
    if (line == 1) tap(CURSOR_SOUTH);
    svc_clock::advance_ms(600);
    tap(CURSOR_EAST);
    if (line == 1) {
      EXPECT_TRUE(g_menu.bConfirmActive);
      EXPECT_EQ(g_menu.activeMenu, EXPRESS_MENU) << "open while it asks";
      tap(CURSOR_EAST);
    }
    EXPECT_EQ(g_actions, 1);
    EXPECT_EQ(g_menu.activeMenu, NO_MENU);
    EXPECT_EQ(fetch(FOURCC("CMNU")), static_cast<U32>(NO_MENU));
    // The round closed the menu, so time moves on and the queue is emptied before the next MENU
    // press; otherwise leftovers of this round could act on the menu opened by the next.
    svc_clock::advance_ms(600);  // past the EXIT grace
    pump_activation();
  }
  U_MENU_bRegisterMainActionMenu(phrases_.make("Reset"), setup_, MENU_PRIORITY(100), count_action, FALSE, M_BASIC);
  pump();
  put(FOURCC("CVEW"), 21);  // a view without an express menu: MENU opens the main menu
  g_actions = 0;
  open_main_on(0);
  tap(CURSOR_EAST);
  EXPECT_EQ(g_actions, 1);
  EXPECT_EQ(g_menu.activeMenu, MAIN_MENU);
}

TEST_F(MenuKeysTest, GotoInTheInfoMenuStartsNavigationOnlyForGotoLines) {
  static MENU_PRIORITY s_started;
  // The hook writes to a static because it captures nothing. It is set back here, so that a
  // repeated run in the same process does not start with the previous priority.
  s_started = MENU_PRIORITY(0);
  hooks_.table.T_NAV_vGoToWaypointInMenu = [](MENU_PRIORITY p) { s_started = p; };
  const MENU_TITLE info = phrases_.make("Info");
  U_MENU_bRegisterInfoMenu(info);
  pump();
  static MENU_TITLE lines[2];
  lines[0] = phrases_.make("Go to");
  lines[1] = phrases_.make("Other");
  U_MENU_bRegisterInfoActionMenu(lines[0], info, MENU_PRIORITY(830), count_action, FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(lines[1], info, MENU_PRIORITY(842), count_action, FALSE, M_BASIC);
  pump();
  // The plain line goes first because GOTO leaves its menu open, and EXIT then clears the way. The
  // line with priority 830 closes the menus, so it ends the test.
  for (int i = 1; i >= 0; --i) {
    // The call only posts a request; the menu is open after the full message handling has run,
    // which is why pump_activation() is used and not pump().
    U_MENU_ActivateInfoMenu(info, &lines[i], 1, FALSE, nullptr);
    pump_activation();
    ASSERT_EQ(g_menu.activeMenu, INFO_MENU);
    g_rec.clicks.clear();
    press(KEY_BIT_GOTO);
    if (i == 1) {
      EXPECT_EQ(g_rec.clicks, std::vector<bool>{false});
      EXPECT_EQ(s_started, MENU_PRIORITY(0));
      press(KEY_BIT_EXIT);
    } else {
      EXPECT_EQ(s_started, MENU_PRIORITY(830));
      // The menus are closed by a message to the menu task.
      pump_activation();
      EXPECT_EQ(g_menu.activeMenu, NO_MENU);
    }
  }
}

// ---- Keys given back, EXIT grace ----

TEST_F(MenuKeysTest, KeysAreGivenBackWhenNothingOpens) {
  T_MENU_vActivateSpecifiedHotMenu(77);
  EXPECT_EQ(g_menu.activeMenu, NO_MENU);
  EXPECT_FALSE(g_menu.bViewkeysRegistered);
  // The masks are merged before comparing, so the test does not depend on how the keys were
  // grouped or in which order they were given back.
  U32 claimed = 0;
  for (U32 k : g_rec.keysOn) claimed |= k;
  U32 released = 0;
  for (U32 k : g_rec.keysOff) released |= k;
  // Without this check the next one would hold even if no key had ever been claimed.
  EXPECT_NE(claimed, 0u);
  EXPECT_EQ(released & claimed, claimed);
}

TEST_F(MenuKeysTest, AnExitRightAfterTheClosingExitIsSwallowed) {
  g_menu.pExitTimer = L_TIMER_Allocate();
  press(KEY_BIT_MENU);
  ASSERT_EQ(g_menu.activeMenu, MAIN_MENU);
  press(KEY_BIT_EXIT);  // closes (focus was on the tabs)
  ASSERT_EQ(g_menu.activeMenu, NO_MENU);
  // Called by hand because no task loop runs in the test. It starts the timer and gives back every
  // menu key except EXIT, which stays held so that a second press does not reach whoever owns the
  // key next.
  T_MENU_vServeExitGrace();  // the menu task's step after the message
  ASSERT_TRUE(g_menu.bExitGraceRunning);
  EXPECT_EQ(g_rec.keysOff, std::vector<U32>{MENU_KEYS_ALL & ~MENU_KEY_EXIT});
  g_rec.clicks.clear();
  // The grace period lasts 400 ms. A bounce at 399 ms is swallowed silently and does not extend
  // the period, so one more millisecond ends it.
  svc_clock::advance_ms(399);
  press(KEY_BIT_EXIT);  // a bounce: swallowed, EXIT still held
  EXPECT_TRUE(g_rec.clicks.empty());
  EXPECT_EQ(g_rec.keysOff, std::vector<U32>{MENU_KEYS_ALL & ~MENU_KEY_EXIT});
  EXPECT_TRUE(g_menu.bExitGraceRunning);
  // The timer ends the grace period: EXIT goes back.
  svc_clock::advance_ms(1);
  // The virtual time has been reached, but the test polls for the firing instead of expecting it
  // at once. The list below ends with a zero, and waiting on it takes the signal the timer left,
  // after which the handler is called by hand.
  ASSERT_TRUE(test_support::eventually([] { return g_menu.pExitTimer->timer_fired_count.load() > 0; }));
  const SEMA wait[] = {SEMA_TIMER_EXIT_KEY, 0};
  EXPECT_EQ(L_SEMA_WaitMultiple(wait), SEMA_TIMER_EXIT_KEY);
  T_MENU_vHandleExitTimer();
  EXPECT_FALSE(g_menu.bExitGraceRunning);
  EXPECT_EQ(g_rec.keysOff, (std::vector<U32>{MENU_KEYS_ALL & ~MENU_KEY_EXIT, MENU_KEY_EXIT}));
  // The same timer serves the next close: none is taken per close.
  press(KEY_BIT_MENU);
  press(KEY_BIT_EXIT);
  T_MENU_vServeExitGrace();
  EXPECT_TRUE(g_menu.bExitGraceRunning);
  // Another key during the grace period gives EXIT back at once.
  g_rec.keysOff.clear();
  // The new key ends the grace period early. EXIT has to be the first key released, before the
  // opening menu claims its own keys, so the first entry is checked and not just its presence.
  press(KEY_BIT_MENU);
  EXPECT_FALSE(g_menu.bExitGraceRunning);
  EXPECT_EQ(g_rec.keysOff.front(), MENU_KEY_EXIT);
  EXPECT_EQ(g_menu.activeMenu, MAIN_MENU);
}

// ---- Run, shutdown, point of sale, data ----

TEST_F(MenuKeysTest, RunTakesTheSavedUserLevelExceptInPointOfSale) {
  struct Case {
    U32 state;
    bool saved;
    U32 expected;
  };
  // State 6 ignores the saved level and gives the basic one. State 3 takes the saved level, and
  // falls back to basic when none is stored.
  const Case cases[] = {{6, true, M_BASIC}, {3, true, M_ADVANCED}, {3, false, M_BASIC}};
  for (const Case& c : cases) {
    // Starting from an empty database removes the level saved by the previous row. That also
    // removes the published mailbox, which must be back before the command, since the task posts a
    // line to itself.
    H_DATABASE_vInit();
    menu_test::publish_menu_mailbox();
    put(FOURCC("CCST"), c.state);
    if (c.saved) put(FOURCC("SUSR"), M_ADVANCED);
    g_rec.keysOn.clear();
    command(CMD_ID_RUN_SYSTEM);
    EXPECT_EQ(fetch(FOURCC("CUSR")), c.expected) << c.state;
    EXPECT_EQ(g_rec.keysOn, std::vector<U32>{KEY_BIT_MENU});
    // The user-mode line is posted to the menu task.
    MSGHEADER* m = L_MBOX_Receive(M_MENU);
    ASSERT_NE(m, nullptr);
    // The message is taken out and read here instead of being pumped, because its contents are
    // what is tested. The test then owns it and has to release it.
    auto* add = reinterpret_cast<MSG_ADD_MENU_ITEM*>(m);
    EXPECT_EQ(add->descriptor.menuPriority, MENU_USER_MODE);
    EXPECT_EQ(add->descriptor.pMenuName, &User_Mode);
    H_MEMORY_vDumpMail(m);
  }
}

TEST_F(MenuKeysTest, ShutdownSavesTheLevelAndPointOfSaleResetsIt) {
  put(FOURCC("CUSR"), M_SUPER_USER);
  command(CMD_ID_SHUTDOWN);
  // The super-user level is not carried over a shutdown: it is saved as basic, while the advanced
  // level below is saved unchanged.
  EXPECT_EQ(fetch(FOURCC("SUSR")), static_cast<U32>(M_BASIC));
  EXPECT_EQ(g_rec.keysOff.back(), KEY_BIT_MENU);
  put(FOURCC("CUSR"), M_ADVANCED);
  command(CMD_ID_SHUTDOWN);
  EXPECT_EQ(fetch(FOURCC("SUSR")), static_cast<U32>(M_ADVANCED));

  // The menu is opened first so that the reset has something to close. Besides the level, the
  // reset must leave the set-up tab as the active one.
  press(KEY_BIT_MENU);
  ASSERT_EQ(g_menu.activeMenu, MAIN_MENU);
  command(CMD_ID_RESET_POS);
  EXPECT_EQ(fetch(FOURCC("CUSR")), static_cast<U32>(M_BASIC));
  EXPECT_EQ(g_menu.activeMenu, NO_MENU);
  EXPECT_EQ(g_menu.activeTab, SETUP_TAB_PRIORITY);
}

TEST_F(MenuKeysTest, EnglishUnicodeInTheInternationalSetAsksAndCancelSelectsTurkish) {
  put(FOURCC("SLNS"), 0);
  put(FOURCC("SLNG"), LANGUAGE_ENGLISH_UNICODE);
  new_data(FOURCC("SLNG"), LANGUAGE_ENGLISH_UNICODE);
  ASSERT_EQ(g_rec.questions.size(), 1u);
  EXPECT_EQ(g_rec.questions[0], "Asian Mode");
  // A search that may match only at position 0 is a test for a prefix, so the rest of the warning
  // text may change freely.
  EXPECT_EQ(g_rec.warnings[0].rfind("WARNING: Changing language mode", 0), 0u) << g_rec.warnings[0];
  // While the question is open this flag is set, and the repeated notice below must not ask again.
  // Answering it clears the flag.
  EXPECT_TRUE(T_MENU_bSwitchingLanguage());
  new_data(FOURCC("SLNG"), LANGUAGE_ENGLISH_UNICODE);
  EXPECT_EQ(g_rec.questions.size(), 1u);  // not twice
  ASSERT_NE(g_rec.no, nullptr);
  g_rec.no();
  EXPECT_EQ(fetch(FOURCC("SLNG")), static_cast<U32>(LANGUAGE_TURKISH));
  EXPECT_FALSE(T_MENU_bSwitchingLanguage());
  EXPECT_EQ(g_rec.clicks.back(), true);

  // English in the Asian set asks the other way; confirming flips the set
  // and asks the navigation task to wipe its data.
  put(FOURCC("SLNS"), 1);
  // Publishes the navigation task's mailbox under its name, so that the wipe request sent on
  // confirmation can be received and checked below.
  put(FOURCC("TNAV"), M_NAV);
  new_data(FOURCC("SLNG"), LANGUAGE_ENGLISH);
  ASSERT_EQ(g_rec.questions.size(), 2u);
  EXPECT_EQ(g_rec.questions[1], "International Mode");
  // Confirming flips the stored set from 1 to 0, sets the three flags checked below to TRUE and
  // posts the wipe message.
  g_rec.yes();
  EXPECT_EQ(fetch(FOURCC("SLNS")), 0u);
  EXPECT_EQ(fetch(FOURCC("SRDF")), static_cast<U32>(TRUE));
  EXPECT_EQ(fetch(FOURCC("SSRD")), static_cast<U32>(TRUE));
  EXPECT_EQ(fetch(FOURCC("SDBV")), static_cast<U32>(TRUE));
  MSGHEADER* wipe = L_MBOX_Receive(M_NAV);
  ASSERT_NE(wipe, nullptr);
  EXPECT_EQ(reinterpret_cast<GENERIC_MESSAGE*>(wipe)->Cmd, CMD_ID_NAV_WIPE_FLASH);
  H_MEMORY_vDumpMail(wipe);
  // Makes English the current language again before leaving, so that tests run later in the same
  // process do not read their texts in another form.
  put(FOURCC("SLNG"), LANGUAGE_ENGLISH);
  U_WSTRING_vUpdateCurrentLanguage();
}

TEST_F(MenuKeysTest, DataBoxSwitchesNeverMoveTheRecordedLineBeforeTheFirst) {
  g_menu.menuLevel = 1;
  g_menu.menuItemRange[0].s32_LastActiveMenuIndex = 0;
  new_data(FOURCC("SDt0"), 0);
  EXPECT_EQ(g_menu.menuItemRange[0].s32_LastActiveMenuIndex, 0);
  new_data(FOURCC("SDt1"), 1);
  EXPECT_EQ(g_menu.menuItemRange[0].s32_LastActiveMenuIndex, 1);
  // Undone by hand because no sub-menu was really opened, so the tear-down finds the level
  // matching the closed menu.
  g_menu.menuLevel = 0;
}

}  // namespace
