// The keyboard task: key claims by usage, routing of key events, the power
// countdown and the shutdown it starts, the long go-to, factory defaults,
// and the cooperative stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/dd_keyboard.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/l_mutex.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "ui/t_keyboard.h"
#include "ui/u_keyboard.h"
#include "ui/ui_hooks.h"
#include "ui_env.h"

namespace {

constexpr U16 kEvKey = 1;

void contact(DKEY_ID c, bool pressed) {
  DD_KEYBOARD_bPostInputEvent(kEvKey, g_DD_KEYBOARD_au16InputCode[c], pressed ? 1 : 0);
}

// Polls every 25 ms for `ms` milliseconds of the virtual clock.
void poll_ms(U64 ms) {
  for (U64 t = 0; t < ms; t += T_KEYBOARD_POLL_MS) {
    svc_clock::advance_ms(T_KEYBOARD_POLL_MS);
    T_KEYBOARD_vPoll();
  }
}

struct KeyMsg {
  MBOX mbox;
  U32 key;
  KEY_STATE state;
  U32 count;
  CURSOR_POSITION cursor;
};

// Key changes waiting in a mailbox, taken out.
std::vector<KeyMsg> key_changes(MBOX mbox) {
  std::vector<KeyMsg> out;
  while (MSGHEADER* header = ui_test::take(mbox)) {
    const auto* msg = reinterpret_cast<MSG_KEY_CHANGE*>(header);
    if (msg->header.Cmd == CMD_ID_KEY_CHANGE)
      out.push_back(KeyMsg{mbox, msg->key, msg->state, msg->count, msg->cursor});
    H_MEMORY_vDumpMail(header);
  }
  return out;
}

// Takes what the keyboard task posts to two mailboxes standing for other
// tasks, releasing each message at once (which acknowledges it).
class Responder {
 public:
  Responder() : thread_([this] { run(); }) {}
  ~Responder() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::pair<MBOX, U32>> seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  void run() {
    while (!stop_) {
      for (MBOX m : {M_VIEW, M_NVRAM}) {
        while (MSGHEADER* header = ui_test::take(m)) {
          const auto* msg = reinterpret_cast<GENERIC_MESSAGE*>(header);
          U32 what = msg->Cmd;
          if (msg->Cmd == CMD_ID_REGISTER_LAYER)
            what = 1000 + static_cast<U32>(reinterpret_cast<MSG_REGISTER_LAYER*>(header)->layer);
          if (msg->Cmd == CMD_ID_UNREGISTER_LAYER)
            what = 2000 + static_cast<U32>(reinterpret_cast<MSG_UNREGISTER_LAYER*>(header)->layer);
          {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.emplace_back(m, what);
          }
          H_MEMORY_vDumpMail(header);
        }
      }
      test_support::settle(1);
    }
  }
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::pair<MBOX, U32>> seen_;
  std::thread thread_;
};

std::atomic<int> s_powerDowns{0};

class KeyboardTask : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    s_powerDowns = 0;
    T_KEYBOARD_vStart();
    T_KEYBOARD_vSetPowerDownForTests([](SHUTDOWN_TYPE) { ++s_powerDowns; });
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  }
  static void claim(MBOX owner, U32 keys, KEY_STATE state, KEY_USAGE usage, BOOLEAN repeat = FALSE,
                    BOOLEAN accelerate = FALSE) {
    ASSERT_EQ(TRUE, U_KEYBOARD_bRegisterKeys(owner, keys, state, repeat, accelerate, CURSOR_4, usage));
    T_KEYBOARD_vHandle(SEMA_MBOX_KEYB);
  }
  static void give_back(MBOX owner, U32 keys) {
    ASSERT_EQ(TRUE, U_KEYBOARD_bUnregisterKeys(owner, keys));
    T_KEYBOARD_vHandle(SEMA_MBOX_KEYB);
  }
  static void tap(DKEY_ID c) {
    contact(c, true);
    poll_ms(25);
    contact(c, false);
    poll_ms(25);
  }
};

TEST_F(KeyboardTask, HigherUsageOwnsTheKeyAndGivesItBack) {
  claim(M_VIEW, KEY_BIT_VIEW, KEY_CHANGE, REGISTER_VIEW);
  claim(M_VIEWKEY, KEY_BIT_VIEW, KEY_CHANGE, REGISTER_MENU, TRUE, TRUE);
  // The menu's claim is the head and its repeat settings are in force.
  EXPECT_EQ(TRUE, H_KEYBOARD_sKeyState(HKEY_VIEW).repeat);
  tap(DKEY_VIEW);
  auto menu = key_changes(M_VIEWKEY);
  ASSERT_EQ(2u, menu.size());
  EXPECT_EQ(KEY_BIT_VIEW, menu[0].key);
  EXPECT_EQ(KEY_DOWN, menu[0].state);
  EXPECT_EQ(1u, menu[0].count);
  EXPECT_EQ(CURSOR_UP, menu[0].cursor);
  EXPECT_EQ(KEY_UP, menu[1].state);
  EXPECT_TRUE(key_changes(M_VIEW).empty());
  // Given back: the view claim gets the key again, without repeat.
  give_back(M_VIEWKEY, KEY_BIT_VIEW);
  EXPECT_EQ(FALSE, H_KEYBOARD_sKeyState(HKEY_VIEW).repeat);
  tap(DKEY_VIEW);
  EXPECT_EQ(2u, key_changes(M_VIEW).size());
  EXPECT_TRUE(key_changes(M_VIEWKEY).empty());
}

TEST_F(KeyboardTask, EqualUsageTheNewerClaimWins) {
  claim(M_VIEW, KEY_BIT_MARK, KEY_DOWN, REGISTER_VIEW);
  claim(M_VIEWKEY, KEY_BIT_MARK, KEY_DOWN, REGISTER_VIEW);
  tap(DKEY_MARK);
  EXPECT_EQ(1u, key_changes(M_VIEWKEY).size());
  EXPECT_TRUE(key_changes(M_VIEW).empty());
}

TEST_F(KeyboardTask, MasksClaimTheirKeysAndPowerOnlyAlone) {
  struct Case {
    U32 mask;
    std::vector<HKEY_ID> claimed;
  };
  const Case cases[] = {
      {1023,
       {HKEY_MENU, HKEY_EXIT, HKEY_VIEW, HKEY_CURSOR, HKEY_ZOOM_IN, HKEY_ZOOM_OUT, HKEY_MARK, HKEY_GOTO, HKEY_INFO}},
      {1, {HKEY_POWER}},
      {3, {HKEY_VIEW}},
      {0, {}},
  };
  for (const Case& c : cases) {
    T_KEYBOARD_vResetForTests();
    claim(M_VIEW, c.mask, KEY_CHANGE, REGISTER_BASIC);
    for (U32 k = 0; k < HKEY_NUM_KEYS; ++k) {
      const bool want = std::find(c.claimed.begin(), c.claimed.end(), static_cast<HKEY_ID>(k)) != c.claimed.end();
      EXPECT_EQ(want, T_KEYBOARD_psKeyHead(static_cast<HKEY_ID>(k)) != nullptr) << c.mask << " key " << k;
    }
  }
  // A give-back removes one claim per key, the first of that mailbox.
  T_KEYBOARD_vResetForTests();
  claim(M_VIEW, KEY_BIT_INFO, KEY_CHANGE, REGISTER_BASIC);
  claim(M_VIEW, KEY_BIT_INFO, KEY_CHANGE, REGISTER_BASIC);
  give_back(M_VIEW, KEY_BIT_INFO | KEY_BIT_GOTO);
  ASSERT_NE(nullptr, T_KEYBOARD_psKeyHead(HKEY_INFO));
  EXPECT_EQ(nullptr, T_KEYBOARD_psKeyHead(HKEY_INFO)->next);
}

// Each claim is logged once the keyboard task has put it in its lists, not
// when it is posted: a key pressed after the line reaches the list. The line
// names the claimant, the keys it claimed and those it now holds.
TEST_F(KeyboardTask, AClaimIsLoggedWhenItIsInForceWithTheKeysItHolds) {
  struct Case {
    MBOX owner;
    U32 keys;
    KEY_STATE state;
    KEY_USAGE usage;
    const char* line;
  };
  // In order, on the same lists: the menu's claim keeps EXIT from the
  // view-key task's lower one; power is claimed only alone.
  const Case cases[] = {
      {M_MENU, KEY_BIT_MENU | KEY_BIT_EXIT, KEY_DOWN, REGISTER_MENU,
       "keyboard: M_MENU claims menu exit (menu, down); holds menu exit"},
      {M_VIEWKEY, KEY_BIT_VIEW | KEY_BIT_EXIT, KEY_CHANGE, REGISTER_EXCLUSIVE,
       "keyboard: M_VIEWKEY claims exit view (exclusive, change); holds view"},
      {M_STARTUP, KEY_BIT_EXIT, KEY_UP, REGISTER_STARTUP,
       "keyboard: M_STARTUP claims exit (start-up, up); holds exit"},
      {M_DISPLAY, KEY_BIT_POWER, KEY_DOWN, REGISTER_CONTRAST,
       "keyboard: M_DISPLAY claims power (contrast, down); holds power"},
      {M_VIEW, KEY_BIT_POWER | KEY_BIT_INFO, KEY_CHANGE, REGISTER_BASIC,
       "keyboard: M_VIEW claims info (basic, change); holds info"},
      {M_HISTORY, 0, KEY_DOWN, REGISTER_VIEW, "keyboard: M_HISTORY claims no key (view, down); holds no key"},
      {M_ALARM, KEY_BIT_MENU, KEY_DOWN, REGISTER_BASIC, "keyboard: M_ALARM claims menu (basic, down); holds no key"},
  };
  test_support::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(TRUE, U_KEYBOARD_bRegisterKeys(c.owner, c.keys, c.state, FALSE, FALSE, CURSOR_4, c.usage));
    EXPECT_EQ(0, log.count(c.line)) << "logged before the keyboard task took it";
    T_KEYBOARD_vHandle(SEMA_MBOX_KEYB);
    EXPECT_EQ(1, log.count(std::string(c.line) + "\r\n")) << log.text();
  }
  // The lines say where a key goes: EXIT goes to the newest claim of the
  // highest usage, as logged.
  tap(DKEY_EXIT);
  EXPECT_EQ(1u, key_changes(M_STARTUP).size());
  EXPECT_TRUE(key_changes(M_MENU).empty());
  EXPECT_TRUE(key_changes(M_VIEWKEY).empty());
  // Letting go is logged once in force too, with the keys given back; from
  // then on EXIT goes to the claim next in line.
  ASSERT_EQ(TRUE, U_KEYBOARD_bUnregisterKeys(M_STARTUP, KEY_BIT_EXIT | KEY_BIT_MENU));
  EXPECT_EQ(0, log.count("lets go")) << "logged before the keyboard task took it";
  T_KEYBOARD_vHandle(SEMA_MBOX_KEYB);
  EXPECT_EQ(1, log.count("keyboard: M_STARTUP lets go of exit\r\n")) << log.text();
  ASSERT_EQ(TRUE, U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_BIT_ZOOM_IN));
  T_KEYBOARD_vHandle(SEMA_MBOX_KEYB);
  EXPECT_EQ(1, log.count("keyboard: M_HISTORY lets go of no key\r\n")) << log.text();
  tap(DKEY_EXIT);
  EXPECT_TRUE(key_changes(M_STARTUP).empty());
  EXPECT_EQ(1u, key_changes(M_MENU).size());
}

TEST_F(KeyboardTask, EdgesTheHeadDoesNotWantAreDropped) {
  // Nobody owns the key: a press gives the bad click, a release nothing.
  contact(DKEY_ZOOM_IN, true);
  poll_ms(25);
  EXPECT_TRUE(ui_test::take_signal(SEMA_KEYCLICK_BAD));
  contact(DKEY_ZOOM_IN, false);
  poll_ms(25);
  EXPECT_FALSE(ui_test::signalled(SEMA_KEYCLICK_BAD));
  // Presses only: the release is dropped silently.
  claim(M_VIEW, KEY_BIT_ZOOM_IN, KEY_DOWN, REGISTER_VIEW);
  tap(DKEY_ZOOM_IN);
  auto got = key_changes(M_VIEW);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(KEY_DOWN, got[0].state);
  // Releases only: the press is dropped without a click and never offered on.
  claim(M_VIEWKEY, KEY_BIT_ZOOM_IN, KEY_UP, REGISTER_MENU);
  tap(DKEY_ZOOM_IN);
  got = key_changes(M_VIEWKEY);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(KEY_UP, got[0].state);
  EXPECT_TRUE(key_changes(M_VIEW).empty());
  EXPECT_FALSE(ui_test::signalled(SEMA_KEYCLICK_BAD));
}

// Each event is logged with where it went, before it is posted: whoever
// watches the log (an end-to-end test before its next key) learns which
// owner got the key, and the owner's own line says when it was done with it.
TEST_F(KeyboardTask, EachEventIsLoggedWithWhereItWent) {
  claim(M_MENU, KEY_BIT_CURSOR, KEY_CHANGE, REGISTER_MENU);
  claim(M_STARTUP, KEY_BIT_EXIT, KEY_UP, REGISTER_STARTUP);
  struct Case {
    DKEY_ID contact;
    const char* press;
    const char* release;
  };
  const Case cases[] = {
      {DKEY_CURSOR_LEFT, "keyboard: left pressed, to M_MENU\r\n", "keyboard: cursor released, to M_MENU\r\n"},
      {DKEY_CURSOR_UP, "keyboard: up pressed, to M_MENU\r\n", "keyboard: cursor released, to M_MENU\r\n"},
      {DKEY_EXIT, "keyboard: exit pressed, not for M_STARTUP\r\n", "keyboard: exit released, to M_STARTUP\r\n"},
      {DKEY_ZOOM_IN, "keyboard: zoom_in pressed, no owner\r\n", "keyboard: zoom_in released, no owner\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    test_support::LogCapture log;
    contact(c.contact, true);
    poll_ms(25);
    EXPECT_EQ(1, log.count(c.press)) << log.text();
    EXPECT_EQ(0, log.count(c.release)) << log.text();
    contact(c.contact, false);
    poll_ms(25);
    EXPECT_EQ(1, log.count(c.release)) << log.text();
    EXPECT_EQ(2, log.count("keyboard: ")) << log.text();
  }
  static_cast<void>(key_changes(M_MENU));
  static_cast<void>(key_changes(M_STARTUP));
  static_cast<void>(ui_test::take_signal(SEMA_KEYCLICK_BAD));
  // A held key logs each repeat it routes.
  claim(M_VIEW, KEY_BIT_MARK, KEY_DOWN, REGISTER_VIEW, TRUE);
  test_support::LogCapture log;
  contact(DKEY_MARK, true);
  poll_ms(H_KEYBOARD_FIRST_REPEAT_MS + 2 * H_KEYBOARD_REPEAT_MS);
  contact(DKEY_MARK, false);
  poll_ms(25);
  const int routed = static_cast<int>(key_changes(M_VIEW).size());
  EXPECT_GE(routed, 2);
  EXPECT_EQ(routed, log.count("keyboard: mark pressed, to M_VIEW\r\n")) << log.text();
  EXPECT_EQ(1, log.count("keyboard: mark released, not for M_VIEW\r\n")) << log.text();
}

TEST(KeyboardLines, AnEventIsNamedAsTheKeyScriptsNameItsKey) {
  struct Case {
    U32 bit;
    CURSOR_POSITION cursor;
    const char* name;
  };
  const Case cases[] = {
      {KEY_BIT_POWER, CURSOR_UP, "power"},
      {KEY_BIT_VIEW, CURSOR_UP, "view"},
      {KEY_BIT_MENU, CURSOR_UP, "menu"},
      {KEY_BIT_EXIT, CURSOR_UP, "exit"},
      {KEY_BIT_ZOOM_IN, CURSOR_UP, "zoom_in"},
      {KEY_BIT_ZOOM_OUT, CURSOR_UP, "zoom_out"},
      {KEY_BIT_MARK, CURSOR_UP, "mark"},
      {KEY_BIT_GOTO, CURSOR_UP, "goto"},
      {KEY_BIT_INFO, CURSOR_UP, "info"},
      {KEY_BIT_INFO, CURSOR_NORTH, "info"},  // only the cursor key goes by its direction
      {KEY_BIT_CURSOR, static_cast<CURSOR_POSITION>(0), "cursor"},
      {KEY_BIT_CURSOR, CURSOR_NORTH, "up"},
      {KEY_BIT_CURSOR, CURSOR_NORTH_EAST, "up-right"},
      {KEY_BIT_CURSOR, CURSOR_EAST, "right"},
      {KEY_BIT_CURSOR, CURSOR_SOUTH_EAST, "down-right"},
      {KEY_BIT_CURSOR, CURSOR_SOUTH, "down"},
      {KEY_BIT_CURSOR, CURSOR_SOUTH_WEST, "down-left"},
      {KEY_BIT_CURSOR, CURSOR_WEST, "left"},
      {KEY_BIT_CURSOR, CURSOR_NORTH_WEST, "up-left"},
      {KEY_BIT_CURSOR, CURSOR_UP, "cursor"},
      {KEY_BIT_CURSOR, CURSOR_ILLEGAL, "cursor"},
      {0, CURSOR_UP, "unknown"},
      {KEY_BIT_MENU | KEY_BIT_EXIT, CURSOR_UP, "unknown"},
      {1024, CURSOR_UP, "unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.name, U_KEYBOARD_pcEventName(c.bit, c.cursor)) << c.bit << " " << c.cursor;
  }
}

TEST(KeyboardLines, TheOwnerLogsEachEventItHandled) {
  struct Case {
    MBOX self;
    U32 bit;
    KEY_STATE state;
    CURSOR_POSITION cursor;
    const char* line;
  };
  const Case cases[] = {
      {M_MENU, KEY_BIT_MENU, KEY_DOWN, CURSOR_UP, " M_MENU: menu pressed, handled\r\n"},
      {M_DISPLAY, KEY_BIT_CURSOR, KEY_DOWN, CURSOR_SOUTH, " M_DISPLAY: down pressed, handled\r\n"},
      {M_DISPLAY, KEY_BIT_CURSOR, KEY_UP, CURSOR_UP, " M_DISPLAY: cursor released, handled\r\n"},
      {M_STARTUP, KEY_BIT_EXIT, KEY_UP, CURSOR_UP, " M_STARTUP: exit released, handled\r\n"},
  };
  for (const Case& c : cases) {
    test_support::LogCapture log;
    MSG_KEY_CHANGE msg{};
    msg.header.Cmd = CMD_ID_KEY_CHANGE;
    msg.key = c.bit;
    msg.state = c.state;
    msg.count = 1;
    msg.cursor = c.cursor;
    U_KEYBOARD_vLogHandled(c.self, &msg);
    EXPECT_EQ(1, log.count(c.line)) << log.text();
  }
}

TEST_F(KeyboardTask, PowerHeldCountsDownAndShutsTheUnitDown) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("TNVR"), M_NVRAM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  Responder tasks;
  contact(DKEY_POWER, true);
  poll_ms(25);  // the press
  struct Stage {
    U64 at_ms;  // since the press
    const char* text;
  };
  const Stage stages[] = {{975, ""},
                          {1000, "Shutdown in 2 seconds"},
                          {1975, "Shutdown in 2 seconds"},
                          {2000, "Shutdown in 1 seconds"},
                          {2975, "Shutdown in 1 seconds"}};
  U64 t = 0;
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  for (const Stage& s : stages) {
    poll_ms(s.at_ms - t);
    t = s.at_ms;
    EXPECT_STREQ(s.text, T_KEYBOARD_pcShutdownMessage()) << s.at_ms;
    // Each new text asks for a redraw at once, the first one included.
    const bool changed = s.at_ms == 1000 || s.at_ms == 2000;
    EXPECT_EQ(changed, ui_test::signalled(SEMA_VIEW_UPDATE)) << s.at_ms;
    L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  }
  EXPECT_EQ(0, s_powerDowns.load());
  poll_ms(25);
  EXPECT_STREQ("Shutting Down...", T_KEYBOARD_pcShutdownMessage());
  EXPECT_EQ(1, s_powerDowns.load());
  EXPECT_TRUE(test_support::eventually([&] { return tasks.seen().size() >= 3; }));
  // The countdown layer was registered over every view; then the shutdown
  // walk told the view task and, last, the NVRAM task.
  const auto seen = tasks.seen();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(std::make_pair(MBOX{M_VIEW}, 1000u + SHUTDOWN_LAYER), seen.front());
  EXPECT_EQ(std::make_pair(MBOX{M_VIEW}, static_cast<U32>(CMD_ID_SHUTDOWN)), seen[seen.size() - 2]);
  EXPECT_EQ(std::make_pair(MBOX{M_NVRAM}, static_cast<U32>(CMD_ID_SHUTDOWN)), seen.back());
}

TEST_F(KeyboardTask, PowerReleasedAtTwoAndAHalfSecondsEndsTheCountdown) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  Responder tasks;
  contact(DKEY_POWER, true);
  poll_ms(2500);
  EXPECT_STREQ("Shutdown in 1 seconds", T_KEYBOARD_pcShutdownMessage());
  contact(DKEY_POWER, false);
  poll_ms(2000);
  EXPECT_STREQ("", T_KEYBOARD_pcShutdownMessage());
  EXPECT_EQ(0, s_powerDowns.load());
  EXPECT_TRUE(test_support::eventually([&] { return tasks.seen().size() >= 2; }));
  const auto seen = tasks.seen();
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(1000u + SHUTDOWN_LAYER, seen[0].second);
  EXPECT_EQ(2000u + SHUTDOWN_LAYER, seen[1].second);
  // A new press starts from the beginning.
  contact(DKEY_POWER, true);
  poll_ms(900);
  EXPECT_EQ(0u, T_KEYBOARD_u32PowerStage());
}

TEST_F(KeyboardTask, GotoHeldSignalsTheLongPressOnce) {
  contact(DKEY_GOTO, true);
  poll_ms(1500);
  EXPECT_FALSE(ui_test::signalled(SEMA_KEYBOARD_LONG_GOTO));
  poll_ms(100);  // 1.6 s
  EXPECT_TRUE(ui_test::take_signal(SEMA_KEYBOARD_LONG_GOTO));
  poll_ms(2000);
  EXPECT_FALSE(ui_test::signalled(SEMA_KEYBOARD_LONG_GOTO));
  contact(DKEY_GOTO, false);
  poll_ms(25);
  // A new press can signal again; while go-to is held, power is not judged.
  contact(DKEY_GOTO, true);
  contact(DKEY_POWER, true);
  poll_ms(1600);
  EXPECT_TRUE(ui_test::take_signal(SEMA_KEYBOARD_LONG_GOTO));
  EXPECT_EQ(0u, T_KEYBOARD_u32PowerStage());
}

TEST_F(KeyboardTask, FactoryDefaultsTellEveryOtherTask) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SICE"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_KEYBOARD_vRestoreFactoryDefaults();
  EXPECT_EQ(std::vector<U32>{CMD_ID_RESET_POS}, ui_test::drain_commands(M_VIEW));
  EXPECT_TRUE(ui_test::drain_commands(M_KEYB).empty());
  U32 backlight = 0;
  H_DATABASE_bFetchU32(FOURCC("SBAK"), &backlight, nullptr, nullptr);
  EXPECT_EQ(7u, backlight);
  BOOLEAN restored = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SRDF"), &restored, nullptr, nullptr);
  EXPECT_EQ(TRUE, restored);
  EXPECT_TRUE(ui_test::take_signal(SEMA_KEYCLICK_GOOD));
}

TEST_F(KeyboardTask, ClaimsWaitForThePublishedMailbox) {
  H_DATABASE_vDeleteEntry(FOURCC("TKBD"));
  EXPECT_EQ(FALSE, U_KEYBOARD_bRegisterKeys(M_VIEW, KEY_BIT_VIEW, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_VIEW));
  EXPECT_EQ(FALSE, U_KEYBOARD_bUnregisterKeys(M_VIEW, KEY_BIT_VIEW));
  EXPECT_TRUE(ui_test::drain_commands(M_KEYB).empty());
}

// Set up and torn down by the fixture, so that a failed step still leaves the
// clock and the task table as they were.
class KeyboardTaskStop : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_test::set_up();
    table_[KBDTASK - 1] = TASK_PARAM{2048, 95, T_KEYBOARD_vMain};
    TASK_vSetTable(table_.data());
    TASK_Init();
    L_MBOX_DefineSema(M_KEYB, SEMA_MBOX_KEYB);
  }
  void TearDown() override {
    TASK_vSetTable(nullptr);
    ui_test::tear_down();
  }
  std::array<TASK_PARAM, ntasks> table_ = test_support::make_task_table();
};

TEST_F(KeyboardTaskStop, TheRunningTaskStopsCooperatively) {
  ASSERT_EQ(0, L_TASK_Start(KBDTASK));
  ASSERT_TRUE(
      test_support::eventually([] { return H_DATABASE_bFetch(FOURCC("TKBD"), nullptr, nullptr, nullptr) == TRUE; }));
  T_KEYBOARD_vRequestStop();
  ASSERT_TRUE(test_support::eventually([] { return T_KEYBOARD_bStopped() == TRUE; }));
  // It ended holding nothing: the key reader is stopped and the database free.
  EXPECT_EQ(FALSE, DD_KEYBOARD_bReaderRunning());
  EXPECT_EQ(0, L_MUTEX_GetOwnerTaskID(RES_DATABASE));
}

}  // namespace
