// The message-box task: queueing from several tasks, drawing and timers on
// the virtual clock, keys and the chosen functions, removal, the base-map
// dialog, and the key registrations it posts to the keyboard task.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "text/phrases.h"
#include "support/hook_double.h"
#include "ui/t_messagebox.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"
#include "dialog_env.h"
#include "support/svc_fixture.h"

namespace {

using dialog_test::Screen;
using dialog_test::took_signal;

// How often the left and right choice functions ran. A choice function takes no argument, so it
// can report only through variables outside the fixture; SetUp clears them so that a test may
// expect exact counts.
std::atomic<int> g_left{0};
std::atomic<int> g_right{0};
void left_action() { ++g_left; }
void right_action() { ++g_right; }

// Publishes the mailboxes of the keyboard and view tasks without running those tasks, so a test
// can read back what the message-box code posts to them. The draw, key and set-up functions are
// called directly, in the test's own thread unless a test starts others; only
// TheTaskRunsTheChoiceWhileTheViewDraws runs T_MESSAGEBOX_vMain.
class MessageBox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialog_test::start(LANGUAGE_ENGLISH));
    T_MESSAGEBOX_vResetForTests();
    // The keyboard and view tasks' mailboxes, read back by the test.
    H_DATABASE_bUpdateEverythingU32(FOURCC("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    // The base-map tests follow this value through an update: 2 once it runs, 3 when the test
    // reports it finished, and 0 again after the box is removed.
    H_DATABASE_bUpdateEverythingU32(FOURCC("IBMU"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    g_left = 0;
    g_right = 0;
    // Called only for its effect: a signal left over from before must not pass for one raised by
    // the test.
    took_signal(SEMA_KEYCLICK_GOOD);
    took_signal(SEMA_KEYCLICK_BAD);
    took_signal(SEMA_VIEW_UPDATE);
  }
  void TearDown() override {
    T_MESSAGEBOX_vResetForTests();
    // What the box code posted to the two mailboxes is taken out and freed here, or the next test
    // would read it as its own.
    drain(M_KEYB);
    drain(M_VIEW);
    // DowngradeAsksWithAllThreePlaceholdersFilled puts a percent function of its own into this
    // table, which must not outlast the test.
    test_support::ui_hooks().uninstall();
    dialog_test::stop();
  }

  // Empties a mailbox and returns what it held in the order received. A claim of the cursor by a
  // pane box, for example, becomes {CMD_ID_REGISTER_FOR_KEYS, 0x10, REGISTER_VIEW}, which a test
  // can compare as one value.
  static std::vector<std::vector<U32>> drain(MBOX m) {
    std::vector<std::vector<U32>> out;  // per message: command, then the keys word for key messages
    while (MSGHEADER* msg = L_MBOX_Receive(m)) {
      // The generic header comes first in these messages, so the command can be read before the
      // real type is known. The casts below depend on it: fields past the header are read only
      // once the command has matched.
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
      std::vector<U32> rec{static_cast<U32>(g->Cmd)};
      if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
        const auto* r = reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(msg);
        rec.push_back(r->keys);
        rec.push_back(r->usage);
      } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
        rec.push_back(reinterpret_cast<const MSG_UNREGISTER_FOR_KEYS*>(msg)->keys);
      } else if (g->Cmd == CMD_ID_REGISTER_LAYER) {
        rec.push_back(static_cast<U32>(reinterpret_cast<const MSG_REGISTER_LAYER*>(msg)->layer));
      }
      out.push_back(rec);
      // Whoever receives a message frees it. The record holds copied numbers, so nothing in it
      // points into the freed memory.
      H_MEMORY_vDumpMail(msg);
    }
    return out;
  }

  // Drawing does more than paint: the first draw of a box starts its timer and claims its keys,
  // and a later one removes a box whose time is up. Tests therefore call this wherever such a step
  // is due.
  void draw() {
    WINDOW_SPECIFICATION window{};
    T_MESSAGEBOX_vDrawMessageBoxLayer(&screen.bmp, &window);
  }
  void draw_local() {
    WINDOW_SPECIFICATION window{};
    T_MESSAGEBOX_vDrawLocalMessageBoxLayer(&screen.bmp, &window);
  }
  // Hands a key press straight to the handler, so the chosen function has already run when this
  // returns. The message lives on the stack and must not go through a mailbox, where the receiver
  // frees it. The cursor position matters only together with KEY_BIT_CURSOR.
  static void key(U32 bit, CURSOR_POSITION cursor = CURSOR_UP) {
    MSG_KEY_CHANGE m{};
    m.header.Cmd = CMD_ID_KEY_CHANGE;
    m.key = bit;
    m.state = KEY_DOWN;
    m.cursor = cursor;
    T_MESSAGEBOX_vHandleKeys(&m);
  }
  // Text of the box at the head of the queue, which can be read before the first draw as well. It
  // comes as a copy, so a test can poll it while other threads draw and queue.
  static std::string head() {
    char buf[600];
    T_MESSAGEBOX_vCopyHeadStatement(buf, sizeof(buf));
    return buf;
  }
  Screen screen;
};

TEST_F(MessageBox, RunCommandPublishesTheMailboxAndRegistersBothLayers) {
  GENERIC_MESSAGE run{};
  run.Cmd = CMD_ID_RUN_SYSTEM;
  // The registrations reach M_VIEW only because SetUp has published the view task's mailbox;
  // without that entry the client calls post nothing.
  T_MESSAGEBOX_vHandleMessage(&run.msghdr);
  U32 mbox = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("TMBX"), &mbox, nullptr, nullptr));
  EXPECT_EQ(mbox, 72u);
  const auto posted = drain(M_VIEW);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0], (std::vector<U32>{CMD_ID_REGISTER_LAYER, MESSAGEBOX_LAYER}));
  EXPECT_EQ(posted[1], (std::vector<U32>{CMD_ID_REGISTER_LAYER, SWEEP_NOTE_LAYER}));
}

TEST_F(MessageBox, BoxesOfTwoTasksAreShownOneAfterTheOther) {
  // Each thread is joined before the next one starts, so the order in the queue is certain
  // although two threads fill it.
  std::thread a([] { T_MESSAGEBOX_vSetupConfMessageWithTitle("Save the track?", nullptr, right_action, TRUE, 0); });
  a.join();
  std::thread b([] { T_MESSAGEBOX_vSetupWarnMessageWithTitle("Card is full", left_action, nullptr, TRUE, 0); });
  b.join();
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 2u);
  draw();
  EXPECT_EQ(head(), "Save the track?");
  draw();
  EXPECT_EQ(head(), "Save the track?") << "the second waits for the first";
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(g_right.load(), 1);
  // An answer also asks the view for a redraw, which is what brings the waiting box onto the
  // screen.
  EXPECT_TRUE(took_signal(SEMA_VIEW_UPDATE));
  draw();
  EXPECT_EQ(head(), "Card is full");
  key(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_EQ(g_left.load(), 1);
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
}

// The box lives 5 s. Counted from queueing, its age at the second draw would be 3 + 4.9 = 7.9 s
// and it would be gone; counted from the first draw it is 4.9 s and stays. At 5.1 s the third draw
// removes it, since expiry is acted on while drawing.
TEST_F(MessageBox, TimerRunsFromTheFirstDraw) {
  T_MESSAGEBOX_vSetupBasicMessage("Saving", 5);
  svc_clock::advance_ms(3000);  // queued, not yet shown
  draw();                       // first shown now
  svc_clock::advance_ms(4900);
  draw();
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u) << "4.9 s after the first draw";
  svc_clock::advance_ms(200);
  draw();
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u) << "5.1 s after the first draw";
}

TEST_F(MessageBox, ExitOnTheSpecialWarningRunsTheRightChoice) {
  T_MESSAGEBOX_vAddMessageBox("Language", "Restart in English?", "Yes", "No", left_action, right_action, 0,
                              MESSAGE_BOX_TYPE_WARN_SPECIAL);
  // Same two functions as the box above, so the type alone decides which of them the exit key
  // runs: the right one for the special warning, the left one here.
  T_MESSAGEBOX_vAddMessageBox("Confirm:", "Delete?", "No", "Yes", left_action, right_action, 0, MESSAGE_BOX_TYPE_CONF);
  draw();
  key(KEY_BIT_EXIT);
  EXPECT_EQ(g_right.load(), 1);
  EXPECT_EQ(g_left.load(), 0);
  draw();
  key(KEY_BIT_EXIT);  // an ordinary box: the left choice
  EXPECT_EQ(g_left.load(), 1);
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
}

TEST_F(MessageBox, KeysThatDoNotAnswerGiveABadClick) {
  T_MESSAGEBOX_vSetupConfMessageNoTitleWithCancel("Searching", left_action, 0);
  // Waits behind the first box and comes up once cursor left has cancelled that one.
  T_MESSAGEBOX_vAddMessageBox(nullptr, "No left", nullptr, "Yes", nullptr, right_action, 0, MESSAGE_BOX_TYPE_CONF);
  draw();
  const struct {
    U32 bit;
    CURSOR_POSITION cursor;
  } bad[] = {{KEY_BIT_CURSOR, CURSOR_NORTH},
             {KEY_BIT_CURSOR, CURSOR_SOUTH},
             {KEY_BIT_CURSOR, CURSOR_EAST},
             {KEY_BIT_ZOOM_IN, CURSOR_UP},
             {KEY_BIT_MENU, CURSOR_UP}};
  for (const auto& k : bad) {
    key(k.bit, k.cursor);
    // Taking the signal clears it, so each round has to raise its own bad click. The head text
    // shows that the wrong key left the box in place.
    EXPECT_TRUE(took_signal(SEMA_KEYCLICK_BAD)) << k.bit << "/" << k.cursor;
    EXPECT_EQ(head(), "Searching");
  }
  key(KEY_BIT_CURSOR, CURSOR_WEST);  // cancel
  EXPECT_EQ(g_left.load(), 1);
  draw();
  key(KEY_BIT_CURSOR, CURSOR_WEST);  // neither a left function nor a left text
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(head(), "No left");
  key(KEY_BIT_CURSOR, CURSOR_SOUTH_WEST);
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
}

// With no box there is no click of either kind, unlike a wrong key on a shown box, which gives the
// bad one.
TEST_F(MessageBox, AKeyWithoutABoxIsReleasedSilently) {
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_FALSE(took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_FALSE(took_signal(SEMA_KEYCLICK_GOOD));
}

TEST_F(MessageBox, AnAskingBoxHoldsTheKeysWhileShown) {
  T_MESSAGEBOX_vSetupConfMessageWithTitle("Delete route?", nullptr, nullptr, TRUE, 0);
  draw();
  draw();
  EXPECT_TRUE(T_MESSAGEBOX_bKeysRegistered());
  const auto claims = drain(M_KEYB);
  // Two draws but one claim, made of two messages: the second draw finds the keys already
  // registered and posts nothing. A claim repeated on each draw would give four messages here.
  ASSERT_EQ(claims.size(), 2u) << "taken once";
  EXPECT_EQ(claims[0], (std::vector<U32>{CMD_ID_REGISTER_FOR_KEYS, 0x1FF6F, REGISTER_DIALOG_BOX}));
  EXPECT_EQ(claims[1], (std::vector<U32>{CMD_ID_REGISTER_FOR_KEYS, 0x10, REGISTER_DIALOG_BOX}));
  // A choice that has its text but no function still answers: the box closes, the click is good
  // and the keys go back in a single message.
  key(KEY_BIT_CURSOR, CURSOR_EAST);  // no function: a good click
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_FALSE(T_MESSAGEBOX_bKeysRegistered());
  EXPECT_EQ(drain(M_KEYB), (std::vector<std::vector<U32>>{{CMD_ID_UNREGISTER_FOR_KEYS, 0x1FFFE}}));
  // A plain note takes no keys.
  T_MESSAGEBOX_vSetupBasicMessage("Saved", 0);
  draw();
  EXPECT_TRUE(drain(M_KEYB).empty());
}

TEST_F(MessageBox, RemovalByTextRemovesEveryIdenticalBox) {
  T_MESSAGEBOX_vSetupConfMessageWithTitle("Low battery", nullptr, nullptr, TRUE, 0);
  T_MESSAGEBOX_vSetupConfMessageWithTitle("Low battery", nullptr, nullptr, TRUE, 0);
  T_MESSAGEBOX_vSetupBasicMessage("Other", 0);
  draw();
  ASSERT_TRUE(T_MESSAGEBOX_bKeysRegistered());
  // Takes out the box on screen and its waiting twin alike, so three boxes become one and the
  // other text moves to the head.
  T_MESSAGEBOX_vRemoveAllMatching("Low battery");
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
  EXPECT_EQ(head(), "Other");
  T_MESSAGEBOX_vRemoveAllMatching("Other");
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
  EXPECT_FALSE(T_MESSAGEBOX_bKeysRegistered()) << "nothing asks: keys given back";
}

TEST_F(MessageBox, NotificationWithoutTimerStaysUntilRemovedByText) {
  T_MESSAGEBOX_vSetupInfoMessageWithIcon("Call from Ann", ICON_INCOMING_PHONE_CALL, 0);
  T_MESSAGEBOX_vSetupInfoMessage("Paired", 2);
  // Five minutes pass on the virtual clock. The first note has no timer and stays, and the second
  // does not lose its 2 s meanwhile, because it waits behind the first and has not been shown yet.
  for (int i = 0; i < 5; ++i) {
    draw();
    svc_clock::advance_ms(60000);
  }
  EXPECT_EQ(T_MESSAGEBOX_u32CountInfo(), 2u);
  T_MESSAGEBOX_vRemoveAllMatchingInfo("Call from Ann");
  EXPECT_EQ(T_MESSAGEBOX_u32CountInfo(), 1u);
  // First draw of the second note, which starts its 2 s; the draw 2.1 s later removes it.
  draw();
  svc_clock::advance_ms(2100);
  draw();
  EXPECT_EQ(T_MESSAGEBOX_u32CountInfo(), 0u);
}

// The function of a key runs after the mutex is released: it may queue a box
// itself, or wait for another task that queues one.
void opens_another() { T_MESSAGEBOX_vSetupBasicMessage("Route saved", 0); }
// Counts up only if the other thread could queue its box while this function was still running, so
// a count of 1 shows that the mutex was free. The launch policy matters: a deferred call would get
// no thread of its own, and its wait would not report ready.
void waits_for_another_task() {
  auto done = std::async(std::launch::async, [] { T_MESSAGEBOX_vSetupBasicMessage("Track saved", 0); });
  // Only a failure would wait this long (the other task could not lock).
  if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) ++g_right;
}

TEST_F(MessageBox, AnActionMayOpenAnotherBox) {
  T_MESSAGEBOX_vSetupConfMessageWithTitle("Save route?", nullptr, opens_another, TRUE, 0);
  draw();
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  // When the key handler returns, the answered box is gone and the one queued by its function is
  // at the head.
  EXPECT_EQ(head(), "Route saved");
  // Clears the box that the first half left behind; the next question would otherwise wait behind
  // it and the key would answer the wrong box.
  T_MESSAGEBOX_vResetForTests();
  T_MESSAGEBOX_vSetupConfMessageWithTitle("Save track?", nullptr, waits_for_another_task, TRUE, 0);
  draw();
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(g_right.load(), 1) << "the other task got the mutex while the action ran";
  EXPECT_EQ(head(), "Track saved");
}

// The task in a thread of its own: a key message through its mailbox runs
// the chosen function in the task's thread while another thread keeps
// drawing the layer; the function queues a box of its own.
std::atomic<bool> g_ranInTask{false};
// Needs no lock: the task's thread writes it before entering T_MESSAGEBOX_vMain, and the choice
// function reads it in that same thread. The flag above is atomic because the test's thread reads
// it.
std::thread::id g_taskThread;
void queue_from_task() {
  g_ranInTask = std::this_thread::get_id() == g_taskThread;
  T_MESSAGEBOX_vSetupBasicMessage("Waypoint saved", 0);
}

TEST_F(MessageBox, TheTaskRunsTheChoiceWhileTheViewDraws) {
  ASSERT_EQ(L_MBOX_DefineSema(M_MESSAGEBOX, SEMA_MBOX_MESSAGEBOX), 0);
  T_MESSAGEBOX_vSetupConfMessageWithTitle("Save waypoint?", nullptr, queue_from_task, TRUE, 0);
  std::thread task([] {
    g_taskThread = std::this_thread::get_id();
    T_MESSAGEBOX_vMain();
  });
  std::atomic<bool> drawing{true};
  // Draws on a screen of its own, so it shares only the box queue with the other threads, and
  // keeps going until the flag is cleared.
  std::thread view([&] {
    Screen page;
    WINDOW_SPECIFICATION window{};
    while (drawing) T_MESSAGEBOX_vDrawMessageBoxLayer(&page.bmp, &window);
  });
  // Mail must come from the message heap, not from the stack as in key(): it is handed over with
  // the send, and this thread does not touch it afterwards.
  auto* msg = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  *msg = MSG_KEY_CHANGE{};
  msg->header.Cmd = CMD_ID_KEY_CHANGE;
  msg->key = KEY_BIT_CURSOR;
  msg->state = KEY_DOWN;
  msg->cursor = CURSOR_EAST;
  ASSERT_EQ(L_MBOX_Send(M_MESSAGEBOX, &msg->header.msghdr, 1, 0), 0);
  // The function sets its flag before it queues the box, so once the new text is at the head the
  // flag read below is final.
  EXPECT_TRUE(test_support::eventually([] { return head() == "Waypoint saved"; }));
  EXPECT_TRUE(g_ranInTask.load());
  // The view thread uses this local flag by reference and must be joined before the test returns.
  // The task is asked to stop before its own join, which would otherwise wait for a main loop that
  // is still running.
  drawing = false;
  view.join();
  T_MESSAGEBOX_vRequestStop();
  task.join();
}

TEST_F(MessageBox, PaneBoxTakesTheCursorAndAnswers) {
  // Makes the right pane the active one. The box below belongs to that pane and holds its keys
  // only while this value names it.
  H_DATABASE_bUpdateEverythingS32(FOURCC("CVAS"), SPLIT_RIGHT_WINDOW, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_MESSAGEBOX_vSetupLocalConfMessageWithTitle("Use this beam?", left_action, right_action, TRUE, 0, 0,
                                               SPLIT_RIGHT_WINDOW);
  draw_local();
  EXPECT_TRUE(T_MESSAGEBOX_bLocalKeysRegistered());
  // One claim under the view's usage, where a box of the whole screen makes two under the
  // dialog's. The exit key is no answer to a pane box and gives a bad click.
  EXPECT_EQ(drain(M_KEYB), (std::vector<std::vector<U32>>{{CMD_ID_REGISTER_FOR_KEYS, 0x10, REGISTER_VIEW}}));
  key(KEY_BIT_EXIT);
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_BAD));
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(g_right.load(), 1);
  EXPECT_EQ(T_MESSAGEBOX_u32CountLocal(), 0u);
  // A box of the other pane gives its keys back.
  T_MESSAGEBOX_vSetupLocalConfMessageWithTitle("Use this beam?", left_action, right_action, TRUE, 0, 0,
                                               SPLIT_RIGHT_WINDOW);
  draw_local();
  ASSERT_TRUE(T_MESSAGEBOX_bLocalKeysRegistered());
  H_DATABASE_bUpdateValueS32(FOURCC("CVAS"), SPLIT_LEFT_WINDOW, P_NORMAL);
  // It is the draw that notices the change of pane and gives the keys back.
  draw_local();
  EXPECT_FALSE(T_MESSAGEBOX_bLocalKeysRegistered());
}

TEST_F(MessageBox, DowngradeAsksWithAllThreePlaceholdersFilled) {
  // Versions are passed in thousandths, the installed one first: 2005 reads as 2.005 and 1003 as
  // 1.003. The new one is lower, so the question speaks of replacing instead of updating; the 3 is
  // the number after the new map's name.
  T_MESSAGEBOX_vSetupUpdateBaseMapDialog(2005, 1003, 3);
  BOOLEAN ppos = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("PPOS"), &ppos, nullptr, nullptr);
  EXPECT_TRUE(ppos);
  draw();
  char text[600];
  T_MESSAGEBOX_vCopyBaseMapText(text, sizeof(text));
  EXPECT_NE(std::string(text).find("Replace Quorvellin Basemap version 2.005 with Quorvellin Basemap 3 version 1.003"),
            std::string::npos)
      << text;
  // Cursor right does not close the dialog but leads to a second question, whether to abort; only
  // there does cursor left start the update.
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  draw();
  T_MESSAGEBOX_vCopyBaseMapText(text, sizeof(text));
  EXPECT_STREQ(text, "Abort replacing Quorvellin Basemap 3 software version 2.005 with older version 1.003 ?");
  // Cursor left goes on with the update: the progress text.
  key(KEY_BIT_CURSOR, CURSOR_WEST);
  U32 state = 0;
  H_DATABASE_bFetchU32(FOURCC("IBMU"), &state, nullptr, nullptr);
  EXPECT_EQ(state, 2u);
  // The progress text takes its figure from this hook at each draw, so the fixed 42 must show up
  // as 42%.
  test_support::ui_hooks().table.U_CHART_GENERIC_u32GetUpdateMapdataPercent = [] { return U32{42}; };
  draw();
  T_MESSAGEBOX_vCopyBaseMapText(text, sizeof(text));
  EXPECT_STREQ(text, "Updating Quorvellin Basemap 3 to version 1.003. Do not interrupt this operation!  42%");
  key(KEY_BIT_EXIT);
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_BAD)) << "no key stops a running update";
  // Finished: the next draw removes the box.
  H_DATABASE_bUpdateValueU32(FOURCC("IBMU"), 3, P_NORMAL);
  // The test has played the updater by writing 3. This draw sees it, removes the box, clears PPOS
  // and sets the state back to 0.
  draw();
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
  H_DATABASE_bFetchBoolean(FOURCC("PPOS"), &ppos, nullptr, nullptr);
  EXPECT_FALSE(ppos);
  H_DATABASE_bFetchU32(FOURCC("IBMU"), &state, nullptr, nullptr);
  EXPECT_EQ(state, 0u);
}

TEST_F(MessageBox, UpdateQuestionAbortedByExit) {
  // Here the new version is the higher one, 1.003 to 2.005, so the abort question uses the wording
  // for an update.
  T_MESSAGEBOX_vSetupUpdateBaseMapDialog(1003, 2005, 1);
  draw();
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  draw();
  char text[600];
  T_MESSAGEBOX_vCopyBaseMapText(text, sizeof(text));
  EXPECT_STREQ(text, "Abort Quorvellin Basemap software update to version 2.005 ?");
  // On the abort question the exit key agrees to abort: a good click, a redraw and no box left.
  key(KEY_BIT_EXIT);
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_TRUE(took_signal(SEMA_VIEW_UPDATE));
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
  // A second dialog can be set up again now.
  T_MESSAGEBOX_vSetupUpdateBaseMapDialog(1003, 2005, 1);
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u);
}

TEST_F(MessageBox, BaseMapTextIsWideEnglishInTheUnicodeLanguages) {
  dialog_test::set_language(LANGUAGE_KOREAN);
  T_MESSAGEBOX_vSetupUpdateBaseMapDialog(1003, 2005, 1);
  draw();
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  draw();
  char text[600];
  T_MESSAGEBOX_vCopyBaseMapText(text, sizeof(text));
  const std::string want = dialog_test::wide(u"Abort Quorvellin Basemap software update to version 2.005 ?");
  // Compared by length, because wide characters hold zero bytes and a string built from the bare
  // pointer would end at the first of them.
  EXPECT_EQ(std::string(text, want.size()), want);
  dialog_test::set_language(LANGUAGE_ENGLISH);
}

// In the point-of-sale state the key clicks are on while a base-map key is
// handled and off again afterwards.
TEST_F(MessageBox, PointOfSaleClicksAreSwitchedBackOff) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("CCST"), STATE_POINT_OF_SALE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("CKCK"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_MESSAGEBOX_vSetupUpdateBaseMapDialog(1003, 2005, 1);
  draw();
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  // Starts as TRUE so that a fetch that fills in nothing makes the test fail.
  BOOLEAN clicks = TRUE;
  H_DATABASE_bFetchBoolean(FOURCC("CKCK"), &clicks, nullptr, nullptr);
  EXPECT_FALSE(clicks);
}

TEST_F(MessageBox, MultiLineBoxOwnsItsCopies) {
  char l0[] = "Install the new";
  char l1[] = "software now?";
  char* lines[] = {l0, l1};
  T_MESSAGEBOX_vSetupVariableConfMessageWithFixedImage("Update", lines, 2, "No", "Yes", left_action, nullptr, nullptr,
                                                       0, TRUE, TRUE);
  // Overwrites the caller's line after the set-up call. A box that had kept the pointer would now
  // show the changed text; the new word is shorter than the old, so it fits the array.
  std::strcpy(l0, "changed");
  EXPECT_EQ(head(), "Install the new");
  draw();
  // A missing function counts differently here than in a plain box, where the choice would still
  // close it with a good click. The box stays, and cursor left can then answer it.
  key(KEY_BIT_CURSOR, CURSOR_EAST);  // an image box without a right function
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_BAD));
  key(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_EQ(g_left.load(), 1);
}

}  // namespace
