// View selection (next, previous, by name) and the view-key task: the VIEW
// and EXIT keys, the hold that opens the view-select menu, the view restored
// at the run command and saved at shutdown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "board/h_keyboard.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "support/database_env.h"
#include "support/svc_fixture.h"
#include "ui/t_view.h"
#include "ui/t_keyboard.h"
#include "ui/t_viewkey.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu_msg.h"
#include "ui_env.h"

namespace {

void draw_nothing(BITMAP*, WINDOW_SPECIFICATION*) {}

const char* const kChartName[NUM_LANGUAGES] = {"Chart", "Karte"};

void reg_view(LAYER_ID layer, FOURCHARID display = 0) {
  MSG_REGISTER_LAYER msg{};
  msg.layer = layer;
  msg.where_used = USED_BY_NONE;
  msg.pDrawFunction = draw_nothing;
  msg.fcidDisplayFlag = display;
  msg.bDisplay = TRUE;
  msg.eLocation = SPLIT_FULL_WINDOW;
  ASSERT_EQ(TRUE, T_VIEW_bInsertLayer(&msg));
}

S32 current_view() {
  S32 v = 0;
  H_DATABASE_bFetchS32(FOURCC("CVEW"), &v, nullptr, nullptr);
  return v;
}

void send_command(MBOX mbox, CMD_ID cmd) {
  auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  *msg = GENERIC_MESSAGE{};
  msg->Cmd = cmd;
  ASSERT_EQ(0, L_MBOX_Send(mbox, &msg->msghdr, NORMAL_PRIORITY, 0));
}

// The key's own state as the keyboard's poll leaves it, then its event to
// the view-key task (the task's owner got it).
void set_view_contact(KEY_STATE state) { H_KEYBOARD_bCheck(HKEY_VIEW, state == KEY_DOWN ? TRUE : FALSE); }
void send_view_key_event(U32 bit, KEY_STATE state) {
  auto* msg = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  *msg = MSG_KEY_CHANGE{};
  msg->header.Cmd = CMD_ID_KEY_CHANGE;
  msg->key = bit;
  msg->state = state;
  msg->count = 1;
  msg->cursor = CURSOR_UP;
  ASSERT_EQ(0, L_MBOX_Send(M_VIEWKEY, &msg->header.msghdr, EXTREMELY_HIGH_PRIORITY, 0));
  T_VIEWKEY_vHandle(SEMA_MBOX_VIEWKEY);
}
void send_key(U32 bit, KEY_STATE state) {
  if (bit == KEY_BIT_VIEW) set_view_contact(state);
  send_view_key_event(bit, state);
}

// The requests to open an express menu that reached the menu task's
// mailbox, and the view of the last one.
int s_opened = 0;
U32 s_lastView = 0;
void take_menu_requests() {
  while (MSGHEADER* m = ui_test::take(M_MENU)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(m);
    if (g->Cmd == CMD_ID_ACTIVATE_HOT_MENU) {
      ++s_opened;
      s_lastView = reinterpret_cast<const MSG_ACTIVATE_HOT_MENU*>(m)->u32view;
    }
    H_MEMORY_vDumpMail(m);
  }
}
int menus_opened() {
  take_menu_requests();
  return s_opened;
}
U32 menu_view() {
  take_menu_requests();
  return s_lastView;
}

class ViewKey : public ui_test::UiTest {
 protected:
  void TearDown() override {
    take_menu_requests();
    set_view_contact(KEY_UP);
    UiTest::TearDown();
  }
  void SetUp() override {
    UiTest::SetUp();
    // The menu task's mailbox, where the requests to open a menu go.
    H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    take_menu_requests();
    s_opened = 0;
    s_lastView = 0;
    T_VIEW_vInit();
    T_VIEWKEY_vStart();
    // The keyboard task's mailbox, so that the keys can be claimed.
    H_DATABASE_bUpdateEverythingU32(FOURCC("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    for (LAYER_ID v : {SONAR_VIEW_PRIORITY, CHART_VIEW_PRIORITY, CHART_PLUS_2D_VIEW_PRIORITY}) reg_view(v);
  }
  void set_state(U32 state) {
    H_DATABASE_bUpdateEverythingU32(FOURCC("CCST"), state, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  void run_system() {
    send_command(M_VIEWKEY, CMD_ID_RUN_SYSTEM);
    T_VIEWKEY_vHandle(SEMA_MBOX_VIEWKEY);
  }
};

TEST_F(ViewKey, ViewAndExitStepThroughTheVisibleViews) {
  T_VIEWKEY_vSetBackgroundLayer(CHART_PLUS_2D_VIEW_PRIORITY);
  send_key(KEY_BIT_VIEW, KEY_DOWN);
  EXPECT_EQ(CHART_PLUS_2D_VIEW_PRIORITY, current_view());  // the step comes at the release
  send_key(KEY_BIT_VIEW, KEY_UP);
  EXPECT_EQ(SONAR_VIEW_PRIORITY, current_view());  // wrapped around
  EXPECT_EQ(TRUE, T_VIEW_bViewChangedWhileRendering());
  EXPECT_EQ(TRUE, T_VIEW_bViewUpdateCancelled());
  EXPECT_TRUE(ui_test::signalled(SEMA_KEYCLICK_GOOD));
  send_key(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_EQ(CHART_PLUS_2D_VIEW_PRIORITY, current_view());  // EXIT from 21: the last view
  T_VIEWKEY_vSetBackgroundLayer(CHART_VIEW_PRIORITY);
  send_key(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_EQ(SONAR_VIEW_PRIORITY, current_view());  // EXIT from 40: 21
  send_key(KEY_BIT_EXIT, KEY_UP);
  EXPECT_EQ(SONAR_VIEW_PRIORITY, current_view());  // releases of EXIT do nothing
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  send_key(KEY_BIT_MARK, KEY_DOWN);
  EXPECT_TRUE(ui_test::signalled(SEMA_KEYCLICK_BAD));
}

// The card's update puts its screen up at the strongest priority; the saved
// view that the factory-defaults reset coming with it restores a moment
// later is refused by the database and moves no view: the update's screen
// stays until the unit ends.
TEST_F(ViewKey, AViewRefusedUnderTheUpdateScreenMovesNothing) {
  reg_view(MMC_FULL_SCREEN);
  T_VIEWKEY_vSetBackgroundLayer(SONAR_VIEW_PRIORITY);
  ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);  // the write's own echo
  H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), MMC_FULL_SCREEN, P_HIGHEST);
  ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);
  ASSERT_EQ(MMC_FULL_SCREEN, T_VIEW_eCurrentLayer());

  T_VIEWKEY_vSetBackgroundLayer(CHART_PLUS_2D_VIEW_PRIORITY);
  ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);
  EXPECT_EQ(MMC_FULL_SCREEN, current_view());
  EXPECT_EQ(MMC_FULL_SCREEN, T_VIEW_eCurrentLayer());
  EXPECT_EQ(MMC_FULL_SCREEN, U_VIEW_eCurrentView());
}

// The VIEW press that closes the disclaimer goes to the start-up task; its
// release reaches this task, which claimed VIEW in between, and steps no view.
// A whole press after it steps as usual.
TEST_F(ViewKey, AReleaseWithoutItsPressStepsNoView) {
  T_VIEWKEY_vSetBackgroundLayer(SONAR_VIEW_PRIORITY);
  test_support::took_signal(SEMA_KEYCLICK_GOOD);
  send_key(KEY_BIT_VIEW, KEY_UP);
  EXPECT_EQ(SONAR_VIEW_PRIORITY, current_view());
  EXPECT_FALSE(ui_test::signalled(SEMA_KEYCLICK_GOOD));
  send_key(KEY_BIT_VIEW, KEY_UP);
  EXPECT_EQ(SONAR_VIEW_PRIORITY, current_view()) << "a second release alone";
  send_key(KEY_BIT_VIEW, KEY_DOWN);
  send_key(KEY_BIT_VIEW, KEY_UP);
  EXPECT_EQ(CHART_VIEW_PRIORITY, current_view());
  send_key(KEY_BIT_VIEW, KEY_UP);
  EXPECT_EQ(CHART_VIEW_PRIORITY, current_view()) << "the same press released twice steps once";
}

TEST_F(ViewKey, HiddenCurrentViewStepsToTheFirstVisibleAfterIt) {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SV46"), TRUE, P_NORMAL, D_UNKNOWN, kChartName, DB_NEVER_EXPIRES);
  reg_view(CHART_PLUS_CHART_VIEW_PRIORITY, FOURCC("SV46"));
  T_VIEWKEY_vSetBackgroundLayer(CHART_PLUS_CHART_VIEW_PRIORITY);
  H_DATABASE_bUpdateValueBoolean(FOURCC("SV46"), FALSE, P_NORMAL);
  ui_test::serve(T_VIEW_vHandle, SEMA_MBOX_VIEW);
  // Not found as a visible view: the step starts from the head.
  send_key(KEY_BIT_VIEW, KEY_DOWN);
  send_key(KEY_BIT_VIEW, KEY_UP);
  EXPECT_EQ(SONAR_VIEW_PRIORITY, current_view());
}

TEST_F(ViewKey, HoldingViewForOneSecondOpensTheViewSelectMenu) {
  T_VIEWKEY_vSetBackgroundLayer(SONAR_VIEW_PRIORITY);
  // Released before a second: the next view, no menu.
  send_key(KEY_BIT_VIEW, KEY_DOWN);
  svc_clock::advance_ms(900);
  send_key(KEY_BIT_VIEW, KEY_UP);
  svc_clock::advance_ms(500);
  test_support::settle();
  EXPECT_FALSE(ui_test::signalled(SEMA_TIMER_QUICK_VIEW));
  EXPECT_EQ(0, menus_opened());
  EXPECT_EQ(CHART_VIEW_PRIORITY, current_view());
  // Held a second: the menu of the view-select layer.
  send_key(KEY_BIT_VIEW, KEY_DOWN);
  svc_clock::advance_ms(T_VIEWKEY_HOLD_MS);
  ASSERT_TRUE(ui_test::take_signal(SEMA_TIMER_QUICK_VIEW));
  T_VIEWKEY_vHandle(SEMA_TIMER_QUICK_VIEW);
  EXPECT_EQ(1, menus_opened());
  EXPECT_EQ(static_cast<U32>(VIRTUAL_DISPLAY_VIEW_LAYER), menu_view());
}

// An alarm box claims the keys between VIEW's press and its release: the
// release goes to the box, and the key is up when the hold's second is over.
// No view-select menu opens; the next press steps the view.
TEST_F(ViewKey, APressWhoseReleaseWentToAnotherOwnerOpensNoMenu) {
  T_VIEWKEY_vSetBackgroundLayer(SONAR_VIEW_PRIORITY);
  send_key(KEY_BIT_VIEW, KEY_DOWN);
  set_view_contact(KEY_UP);
  svc_clock::advance_ms(T_VIEWKEY_HOLD_MS);
  ASSERT_TRUE(ui_test::take_signal(SEMA_TIMER_QUICK_VIEW));
  T_VIEWKEY_vHandle(SEMA_TIMER_QUICK_VIEW);
  EXPECT_EQ(0, menus_opened());
  EXPECT_EQ(SONAR_VIEW_PRIORITY, current_view());
  send_key(KEY_BIT_VIEW, KEY_DOWN);
  send_key(KEY_BIT_VIEW, KEY_UP);
  EXPECT_EQ(CHART_VIEW_PRIORITY, current_view());
  EXPECT_EQ(0, menus_opened());
}

TEST_F(ViewKey, ReleaseOfTheHoldThatAskedForTheMenuStepsNoView) {
  T_VIEWKEY_vSetBackgroundLayer(SONAR_VIEW_PRIORITY);
  // Held a second: the menu is asked for; its release leaves the view.
  send_key(KEY_BIT_VIEW, KEY_DOWN);
  svc_clock::advance_ms(T_VIEWKEY_HOLD_MS);
  ASSERT_TRUE(ui_test::take_signal(SEMA_TIMER_QUICK_VIEW));
  T_VIEWKEY_vHandle(SEMA_TIMER_QUICK_VIEW);
  ASSERT_EQ(1, menus_opened());
  send_key(KEY_BIT_VIEW, KEY_UP);
  EXPECT_EQ(SONAR_VIEW_PRIORITY, current_view());
  // The next press, short, steps again.
  send_key(KEY_BIT_VIEW, KEY_DOWN);
  svc_clock::advance_ms(T_VIEWKEY_HOLD_MS - 1);
  send_key(KEY_BIT_VIEW, KEY_UP);
  EXPECT_EQ(CHART_VIEW_PRIORITY, current_view());
  EXPECT_EQ(1, menus_opened());
  // A hold that asked for no menu (point of sale, clicks off) still steps at
  // its release.
  set_state(STATE_POINT_OF_SALE);
  H_DATABASE_bUpdateValueBoolean(FOURCC("CKCK"), FALSE, P_NORMAL);
  send_key(KEY_BIT_VIEW, KEY_DOWN);
  svc_clock::advance_ms(T_VIEWKEY_HOLD_MS);
  ASSERT_TRUE(ui_test::take_signal(SEMA_TIMER_QUICK_VIEW));
  T_VIEWKEY_vHandle(SEMA_TIMER_QUICK_VIEW);
  EXPECT_EQ(1, menus_opened());
  send_key(KEY_BIT_VIEW, KEY_UP);
  EXPECT_EQ(CHART_PLUS_2D_VIEW_PRIORITY, current_view());
}

TEST_F(ViewKey, PointOfSaleWithClicksOffOpensNoMenu) {
  set_state(STATE_POINT_OF_SALE);
  H_DATABASE_bUpdateValueBoolean(FOURCC("CKCK"), FALSE, P_NORMAL);
  send_key(KEY_BIT_VIEW, KEY_DOWN);
  svc_clock::advance_ms(T_VIEWKEY_HOLD_MS);
  ASSERT_TRUE(ui_test::take_signal(SEMA_TIMER_QUICK_VIEW));
  T_VIEWKEY_vHandle(SEMA_TIMER_QUICK_VIEW);
  EXPECT_EQ(0, menus_opened());
  H_DATABASE_bUpdateValueBoolean(FOURCC("CKCK"), TRUE, P_NORMAL);
  send_key(KEY_BIT_VIEW, KEY_UP);
  send_key(KEY_BIT_VIEW, KEY_DOWN);
  svc_clock::advance_ms(T_VIEWKEY_HOLD_MS);
  ASSERT_TRUE(ui_test::take_signal(SEMA_TIMER_QUICK_VIEW));
  T_VIEWKEY_vHandle(SEMA_TIMER_QUICK_VIEW);
  EXPECT_EQ(1, menus_opened());
}

TEST_F(ViewKey, RunCommandRestoresTheSavedViewAndClaimsTheKeys) {
  struct Case {
    U32 state;
    bool saved;
    S32 expected;
  };
  const Case cases[] = {
      {STATE_NORMAL_RUN, true, CHART_VIEW_PRIORITY},
      {STATE_NORMAL_RUN, false, CHART_PLUS_2D_VIEW_PRIORITY},
      {STATE_POINT_OF_SALE, true, CHART_PLUS_2D_VIEW_PRIORITY},
      {STATE_DIAGNOSTIC, true, SONAR_VIEW_PRIORITY},  // unchanged
  };
  for (const Case& c : cases) {
    T_VIEWKEY_vResetForTests();
    T_VIEWKEY_vStart();
    ui_test::drain_commands(M_KEYB);
    H_DATABASE_vDeleteEntry(FOURCC("SVEW"));
    if (c.saved)
      H_DATABASE_bUpdateEverythingS32(FOURCC("SVEW"), CHART_VIEW_PRIORITY, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NEVER_EXPIRES);
    set_state(c.state);
    T_VIEWKEY_vSetBackgroundLayer(SONAR_VIEW_PRIORITY);
    run_system();
    EXPECT_EQ(c.expected, current_view()) << c.state << " " << c.saved;
    // VIEW and EXIT claimed for the view-key task, exclusively, both edges.
    MSGHEADER* header = ui_test::take(M_KEYB);
    ASSERT_NE(nullptr, header);
    const auto* claim = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(header);
    EXPECT_EQ(CMD_ID_REGISTER_FOR_KEYS, claim->header.Cmd);
    EXPECT_EQ(KEY_BIT_VIEW | KEY_BIT_EXIT, claim->keys);
    EXPECT_EQ(M_VIEWKEY, claim->mailbox);
    EXPECT_EQ(KEY_CHANGE, claim->state);
    EXPECT_EQ(REGISTER_EXCLUSIVE, claim->usage);
    EXPECT_EQ(FALSE, claim->repeat);
    H_MEMORY_vDumpMail(header);
    // A later run command does nothing.
    run_system();
    EXPECT_EQ(nullptr, ui_test::take(M_KEYB));
  }
}

// At start the view-key task restores the saved view while the view task
// removes the start-up screen it shows, and moves off it when it is the
// current view. Whichever comes first, the restored view is the one shown,
// in the database and in the view task alike.
TEST_F(ViewKey, TheRestoredViewWinsOverTheMoveOffARemovedStartScreen) {
  constexpr LAYER_ID kStartScreen = static_cast<LAYER_ID>(2);
  for (int round = 0; round < 300; ++round) {
    reg_view(kStartScreen);
    T_VIEWKEY_vSetBackgroundLayer(kStartScreen);
    std::atomic<int> ready{0};
    const auto together = [&ready] {
      ready.fetch_add(1);
      while (ready.load() < 2) std::this_thread::yield();
    };
    std::thread viewKey([&] {
      together();
      T_VIEWKEY_vSetBackgroundLayer(CHART_VIEW_PRIORITY);
    });
    std::thread viewTask([&] {
      together();
      T_VIEW_bRemoveLayer(kStartScreen, SPLIT_FULL_WINDOW);
    });
    viewKey.join();
    viewTask.join();
    ASSERT_EQ(CHART_VIEW_PRIORITY, current_view()) << "round " << round;
    ASSERT_EQ(CHART_VIEW_PRIORITY, T_VIEW_eCurrentLayer()) << "round " << round;
  }
}

// A view whose owner takes its layer away and registers it again (the sonar
// does so when its transducer setting comes) stays the user's view: the unit
// steps on while it is gone, comes back when it registers, and a shutdown in
// between saves it. A choice of the user meanwhile is kept instead.
TEST_F(ViewKey, TheChosenViewComesBackWhenItsLayerRegistersAgain) {
  set_state(STATE_NORMAL_RUN);
  reg_view(CAPTURE_REVIEW_VIEW_PRIORITY);
  T_VIEWKEY_vSetBackgroundLayer(SONAR_VIEW_PRIORITY);
  ASSERT_EQ(TRUE, T_VIEW_bRemoveLayer(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW));
  EXPECT_EQ(CHART_VIEW_PRIORITY, current_view()) << "on while it is gone";
  EXPECT_EQ(SONAR_VIEW_PRIORITY, T_VIEW_eWantedView());
  // Gone from the list once more while away: the chosen view is kept.
  ASSERT_EQ(TRUE, T_VIEW_bRemoveLayer(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW));
  EXPECT_EQ(CHART_PLUS_2D_VIEW_PRIORITY, current_view());
  send_command(M_VIEWKEY, CMD_ID_SHUTDOWN);
  T_VIEWKEY_vHandle(SEMA_MBOX_VIEWKEY);
  S32 saved = 0;
  ASSERT_EQ(TRUE, H_DATABASE_bFetchS32(FOURCC("SVEW"), &saved, nullptr, nullptr));
  EXPECT_EQ(SONAR_VIEW_PRIORITY, saved) << "the shutdown saves the chosen view";
  reg_view(CHART_VIEW_PRIORITY);
  EXPECT_EQ(CHART_PLUS_2D_VIEW_PRIORITY, current_view()) << "not a view the unit only passed";
  reg_view(SONAR_VIEW_PRIORITY);
  EXPECT_EQ(SONAR_VIEW_PRIORITY, current_view());
  EXPECT_EQ(SONAR_VIEW_PRIORITY, T_VIEW_eCurrentLayer());
  EXPECT_EQ(NO_VIEW_PRIORITY, T_VIEW_eWantedView());

  // The user steps on while the view is gone: that choice stays.
  ASSERT_EQ(TRUE, T_VIEW_bRemoveLayer(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW));
  EXPECT_EQ(CHART_VIEW_PRIORITY, current_view());
  send_key(KEY_BIT_VIEW, KEY_DOWN);
  send_key(KEY_BIT_VIEW, KEY_UP);
  EXPECT_EQ(CHART_PLUS_2D_VIEW_PRIORITY, current_view());
  reg_view(SONAR_VIEW_PRIORITY);
  EXPECT_EQ(CHART_PLUS_2D_VIEW_PRIORITY, current_view());
}

// The saved view restored before its owner registers it: taking away a layer
// that is not in the list, or one pane of a view of two, moves nothing.
TEST_F(ViewKey, RemovingWhatIsNotTheWholeCurrentViewKeepsIt) {
  T_VIEWKEY_vSetBackgroundLayer(VEXA_DIGIT_VIEW_PRIORITY);
  EXPECT_EQ(FALSE, T_VIEW_bRemoveLayer(VEXA_DIGIT_VIEW_PRIORITY, SPLIT_FULL_WINDOW));
  EXPECT_EQ(VEXA_DIGIT_VIEW_PRIORITY, current_view());
  reg_view(VEXA_DIGIT_VIEW_PRIORITY);
  EXPECT_EQ(VEXA_DIGIT_VIEW_PRIORITY, current_view());

  for (SPLIT_WINDOW_TYPE pane : {SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW}) {
    MSG_REGISTER_LAYER msg{};
    msg.layer = SONAR_2D_PLUS_DI_VIEW_PRIORITY;
    msg.where_used = USED_BY_NONE;
    msg.pDrawFunction = draw_nothing;
    msg.bDisplay = TRUE;
    msg.eLocation = pane;
    ASSERT_EQ(TRUE, T_VIEW_bInsertLayer(&msg));
  }
  T_VIEWKEY_vSetBackgroundLayer(SONAR_2D_PLUS_DI_VIEW_PRIORITY);
  EXPECT_EQ(TRUE, T_VIEW_bRemoveLayer(SONAR_2D_PLUS_DI_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
  EXPECT_EQ(SONAR_2D_PLUS_DI_VIEW_PRIORITY, current_view()) << "one pane is left";
  EXPECT_EQ(TRUE, T_VIEW_bRemoveLayer(SONAR_2D_PLUS_DI_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW));
  EXPECT_EQ(CHART_VIEW_PRIORITY, current_view()) << "the last pane goes";
}

TEST_F(ViewKey, ShutdownSavesTheViewOutsidePointOfSale) {
  set_state(STATE_NORMAL_RUN);
  T_VIEWKEY_vSetBackgroundLayer(CHART_VIEW_PRIORITY);
  send_command(M_VIEWKEY, CMD_ID_SHUTDOWN);
  T_VIEWKEY_vHandle(SEMA_MBOX_VIEWKEY);
  S32 saved = 0;
  ASSERT_EQ(TRUE, H_DATABASE_bFetchS32(FOURCC("SVEW"), &saved, nullptr, nullptr));
  EXPECT_EQ(CHART_VIEW_PRIORITY, saved);
  // In point of sale nothing is saved.
  set_state(STATE_POINT_OF_SALE);
  T_VIEWKEY_vSetBackgroundLayer(SONAR_VIEW_PRIORITY);
  send_command(M_VIEWKEY, CMD_ID_SHUTDOWN);
  T_VIEWKEY_vHandle(SEMA_MBOX_VIEWKEY);
  H_DATABASE_bFetchS32(FOURCC("SVEW"), &saved, nullptr, nullptr);
  EXPECT_EQ(CHART_VIEW_PRIORITY, saved);
  // A restore of the defaults shows view 52.
  send_command(M_VIEWKEY, CMD_ID_RESET_POS);
  T_VIEWKEY_vHandle(SEMA_MBOX_VIEWKEY);
  EXPECT_EQ(CHART_PLUS_2D_VIEW_PRIORITY, current_view());
}

TEST_F(ViewKey, ViewByUpperCaseName) {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SV46"), FALSE, P_NORMAL, D_UNKNOWN, kChartName, DB_NEVER_EXPIRES);
  reg_view(CHART_PLUS_CHART_VIEW_PRIORITY, FOURCC("SV46"));
  EXPECT_EQ(UNKNOWN_VIEW, T_VIEW_GetSelectableView("Chart"));
  EXPECT_EQ(UNKNOWN_VIEW, T_VIEW_GetSelectableView("chart"));
  EXPECT_EQ(CHART_PLUS_CHART_VIEW_PRIORITY, T_VIEW_GetSelectableView("CHART"));
  BOOLEAN visible = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SV46"), &visible, nullptr, nullptr);
  EXPECT_EQ(TRUE, visible);  // a view chosen by name is made visible
}

TEST(ViewKeyDeath, ExitWithoutCurrentViewIsFatal) {
  db_test::DeathDir dir;
  ui_test::set_up();
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the log line to the stream the death test reads
        T_VIEWKEY_vSetPriorBackgroundLayer();
      },
      ::testing::ExitedWithCode(10), "error: T_VIEW, no CVEW item in ./Working/SOURCE/t_view");
  EXPECT_NE(std::string::npos, dir.fatal_log().find("error: T_VIEW, no CVEW item"));
  ui_test::tear_down();
}

}  // namespace

namespace {

TEST(TaskStartDeath, ARefusedMailboxPublicationIsFatal) {
  struct Case {
    const char* item;
    void (*start)();
    const char* text;
  };
  const Case cases[] = {
      {"TVUE", T_VIEW_vInit, "Somebody else registered the View Task Maibox"},
      {"TVKY", T_VIEWKEY_vStart, "Somebody else registered the View Key Task Maibox"},
      {"TKBD", T_KEYBOARD_vStart, "Somebody else registered the Keyboard Task Maibox"},
  };
  for (const Case& c : cases) {
    db_test::DeathDir dir;
    ui_test::set_up();
    // Another owner holds the item at a stronger priority.
    const FOURCHARID id = MAKE_FOURCHARID(c.item[0], c.item[1], c.item[2], c.item[3]);
    H_DATABASE_bUpdateEverythingU32(id, 99, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    EXPECT_EXIT(
        {
          dup2(2, 1);
          c.start();
        },
        ::testing::ExitedWithCode(10), c.text)
        << c.item;
    ui_test::tear_down();
  }
}

}  // namespace
