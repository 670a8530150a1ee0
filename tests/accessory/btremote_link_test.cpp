// The wireless remote's link: the first message, the operating modes, the
// heartbeat check on the monotonic clock, the re-send of unacknowledged
// commands, the wide-text languages and the refused mailbox publication.
#include "btremote_env.h"
#include "support/database_env.h"
#include "text/phrases.h"

using namespace btr_env;
using btremote::state;

namespace {

using RemoteLink = RemoteTest;

// The dongle's entry IBTD becomes 1 with the HELLO, while IBTR stays 0 because no button has been
// received yet.
TEST_F(RemoteLink, FirstHelloMakesTheDongleIdleRegistersTheMenusAndAsksTheStatusOnce) {
  start();
  ASSERT_EQ(state().s_eBtOpMode, BT_OP_MODE_NOT_PRESENT);
  EXPECT_EQ(get("TBTR"), static_cast<U32>(M_BT_REMOTE));
  hello();
  drain();
  EXPECT_EQ(state().s_eBtOpMode, BT_OP_MODE_IDLE);
  EXPECT_NE(state().s_pHbTimer, nullptr);
  // Comparing the whole vector proves that exactly one command went out.
  ASSERT_EQ(commands, (std::vector<Command>{{BLUETOOTH_TYPE_STATUS, 1, 3}}));
  int remote = 0;
  // The records of start() were not cleared, so the count also covers start-up: the line must have
  // been registered once in all.
  for (const MenuLine& l : lines) {
    if (l.title == &BTR_Wireless_Remote) {
      ++remote;
      EXPECT_EQ(l.parent, &UI_Accessories);
      EXPECT_EQ(l.priority, MENU_BTREMOTE);
    }
  }
  EXPECT_EQ(remote, 1);
  EXPECT_EQ(get("IBTD"), 1u);
  EXPECT_EQ(get("IBTR"), 0u);
  // A second HELLO changes nothing.
  clear();
  hello();
  drain();
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(lines.empty());
}

// The two entries move separately: the mode report sets IBTD, and IBTR waits for the first button
// event.
TEST_F(RemoteLink, NormalModeWithoutSyncSetsOnlyTheDongleAndTheFirstButtonTheRemote) {
  start();
  mode("05");
  EXPECT_EQ(state().s_eBtOpMode, BT_OP_MODE_NORMAL);
  EXPECT_EQ(get("IBTD"), 1u);
  EXPECT_EQ(get("IBTR"), 0u);
  button(REMOTE_KEY_DATA_BOX, REMOTE_KEY_PRESS);
  EXPECT_EQ(get("IBTR"), 1u);
  EXPECT_EQ(state().s_bRemoteConnected, TRUE);
  // A mode other than NORMAL disconnects the remote and keeps the dongle.
  mode("03");
  EXPECT_EQ(get("IBTR"), 0u);
  EXPECT_EQ(get("IBTD"), 1u);
}

TEST_F(RemoteLink, ModeTextThatIsNotHexChangesNothing) {
  start();
  hello();
  // In turn: a single digit, a letter outside hex, a lower-case hex digit and a leading space.
  for (const char* bad : {"5", "g5", "0a", " 5"}) {
    mode(bad);
    EXPECT_EQ(state().s_eBtOpMode, BT_OP_MODE_IDLE) << bad;
  }
  // Two upper-case hex digits are read as a number, so 0F gives 15 and is stored as it is.
  mode("0F");
  EXPECT_EQ(state().s_eBtOpMode, 15);
  EXPECT_EQ(get("IBTD"), 1u);
}

// The heartbeat check runs every 15 s from the first HELLO; a message sent
// `at` ms after it is `age` ms old at the check 60 s after the HELLO.
TEST_F(RemoteLink, CheckKeepsALinkUpTo45SecondsAndDropsItAt46) {
  // The ages at the check are 45000, 45999 and 46000 ms, so the link is dropped once 46 whole
  // seconds have passed.
  struct Case {
    U32 at;
    bool kept;
  } cases[] = {{15000, true}, {14001, true}, {14000, false}};
  for (const Case& c : cases) {
    // Called by hand, with TearDown() at the end of the loop, so that each case begins with a
    // fresh clock, database and task state.
    SetUp();
    start();
    hello();
    button(REMOTE_KEY_DATA_BOX, REMOTE_KEY_PRESS);
    // The key is released so that it does not count as held during the long advances.
    button(REMOTE_KEY_DATA_BOX, REMOTE_KEY_RELEASE);
    ASSERT_EQ(get("IBTR"), 1u);
    advance(c.at);
    heartbeat(50);
    // Brings the clock to 60000 ms after the HELLO in every case, so only the age of the heartbeat
    // differs.
    advance(60000 - c.at);
    EXPECT_EQ(get("IBTR"), c.kept ? 1u : 0u) << c.at;
    EXPECT_EQ(get("IBTD"), c.kept ? 1u : 0u) << c.at;
    // A dropped link is marked by a zero heartbeat stamp.
    EXPECT_EQ(state().s_u32LastBluetoothRemoteHB == 0, !c.kept) << c.at;
    // The check keeps running and the menus stay.
    EXPECT_NE(state().s_pHbTimer, nullptr);
    drain();
    for (CMD_ID cmd : other) EXPECT_NE(cmd, CMD_ID_UNREGISTER_MENU_ITEM);
    TearDown();
  }
}

// Steps of the calendar clock (GPS time, the clock dialog) neither drop a
// live link nor keep a silent one.
TEST_F(RemoteLink, CalendarStepsDoNotMoveTheLinkAge) {
  start();
  hello();
  mode("05");
  button(REMOTE_KEY_DATA_BOX, REMOTE_KEY_PRESS);
  const S64 wall = svc_clock::wall_seconds();
  // The calendar jumps a day ahead while the link is 45 s old, which is still within the limit.
  svc_clock::set_wall_seconds(wall + 86400);
  advance(45000);
  EXPECT_EQ(get("IBTR"), 1u);
  // Now the calendar lies a day behind, yet the last message is 60 s old on the monotonic clock
  // and the link must go.
  svc_clock::set_wall_seconds(wall - 86400);
  advance(15000);
  EXPECT_EQ(get("IBTR"), 0u);
  EXPECT_EQ(get("IBTD"), 0u);
  svc_clock::set_wall_seconds(wall);
}

// The STATUS command sent after the HELLO is still pending. Its checksum starts the one-second
// wait, and when that runs out the command goes out again.
TEST_F(RemoteLink, CommandIsSentAgainEverySecondUntilItsAck) {
  start();
  hello();
  clear();
  checksum(0x07);
  advance(999);
  drain();
  EXPECT_TRUE(commands.empty());
  for (int round = 0; round < 3; ++round) {
    advance(1);
    drain();
    ASSERT_EQ(commands, (std::vector<Command>{{BLUETOOTH_TYPE_STATUS, 1, 3}})) << round;
    // The re-send clears the stored checksum, so the loop supplies it again before the next wait.
    EXPECT_EQ(state().s_u8LastMessageChecksum, 0);
    commands.clear();
    checksum(0x07);
    // Leaves 1 ms of the second, which the next round's advance(1) completes.
    advance(999);
  }
  // The matching sum clears the pending type, so even 5 s later nothing is repeated.
  ack(0x07);
  EXPECT_EQ(state().s_eLastMsgType, BLUETOOTH_TYPE_NONE);
  advance(5000);
  drain();
  EXPECT_TRUE(commands.empty());
}

// The first ack leaves no command pending, so the second checksum must not start a timer.
TEST_F(RemoteLink, ChecksumWithNothingPendingRepeatsNothing) {
  start();
  hello();
  checksum(0x07);
  ack(0x07);
  clear();
  checksum(0x07);
  advance(1000);
  drain();
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(state().s_pAckTimer, nullptr);
}

// An ack of 0x33 against the stored 0x07 stops the timer, but STATUS remains the last message
// type, unlike after a matching ack.
TEST_F(RemoteLink, ForeignAckStopsTheRepetition) {
  start();
  hello();
  clear();
  checksum(0x07);
  ack(0x33);
  EXPECT_EQ(state().s_pAckTimer, nullptr);
  EXPECT_EQ(state().s_eLastMsgType, BLUETOOTH_TYPE_STATUS);
  advance(5000);
  drain();
  EXPECT_TRUE(commands.empty());
}

// The mode report alone leaves both entries at 0 and starts no heartbeat timer. A 0 here also
// shows that the entry exists, since get() returns another marker for a missing one.
TEST_F(RemoteLink, WideTextLanguageReportOnlyClearsTheRemoteAndHelloDoesTheRest) {
  language_env::set_language(22);
  start();
  mode("05");
  drain();
  EXPECT_EQ(get("IBTR"), 0u);
  EXPECT_EQ(get("IBTD"), 0u);
  EXPECT_EQ(state().s_pHbTimer, nullptr);
  EXPECT_TRUE(commands.empty());
  EXPECT_FALSE(has_line(&BTR_Wireless_Remote, &UI_Accessories));
  hello();
  drain();
  EXPECT_NE(state().s_pHbTimer, nullptr);
  EXPECT_TRUE(has_line(&BTR_Wireless_Remote, &UI_Accessories));
  EXPECT_EQ(commands, (std::vector<Command>{{BLUETOOTH_TYPE_STATUS, 1, 3}}));
}

TEST_F(RemoteLink, ShutdownStopsTheTimers) {
  start();
  hello();
  // The HELLO, the checksum and the held menu key bring up the heartbeat, ack and button timers
  // that the shutdown has to stop.
  checksum(1);
  button(REMOTE_KEY_MENU, REMOTE_KEY_PRESS);
  ASSERT_NE(state().s_pButtonTimer, nullptr);
  T_BTREMOTE_vHandleMessage(H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN));
  EXPECT_EQ(state().s_pAckTimer, nullptr);
  EXPECT_EQ(state().s_pHbTimer, nullptr);
  EXPECT_EQ(state().s_pButtonTimer, nullptr);
}

using RemoteLinkDeath = RemoteLink;
TEST_F(RemoteLinkDeath, MailboxHeldByAStrongerOwnerIsFatal) {
  // The threadsafe style runs the statement in a freshly started process, which suits a test
  // program with a timer thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  db_test::DeathDir dir;
  // The stronger priority keeps the task's own number out of TBTR. The empty pattern accepts any
  // error output, because the message is looked for in the fatal log instead.
  EXPECT_EXIT(
      {
        H_DATABASE_bUpdateEverythingU32(FOURCC("TBTR"), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        T_BTREMOTE_vStart();
      },
      ::testing::ExitedWithCode(10), "");
  EXPECT_NE(dir.fatal_log().find("Somebody else registered the Bluetooth Remote Task Maibox"), std::string::npos)
      << dir.fatal_log();
}

TEST_F(RemoteLinkDeath, NoTimerLeftIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  db_test::DeathDir dir;
  struct Case {
    SEMA sema;
    const char* text;
  } cases[] = {{SEMA_TIMER_BT_ACK, "T_BTREMOTE_vStartTimer ACK Timer - Out of timers"},
               {SEMA_TIMER_BT_HB, "T_BTREMOTE_vStartTimer Heartbeat Timer - Out of timers"},
               {SEMA_TIMER_BT_CONF, "T_BTREMOTE_vStartTimer Confirmation Timer - Out of timers"},
               {SEMA_TIMER_BT_BUTTON, "T_BTREMOTE_vStartTimer Button Timer - Out of timers"}};
  // Each case uses up the timers inside its own child process, so neither the next case nor the
  // parent runs short.
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          while (L_TIMER_Allocate() != nullptr) {
          }
          T_BTREMOTE_vStartTimer(c.sema);
        },
        ::testing::ExitedWithCode(10), "");
    EXPECT_NE(dir.fatal_log().find(c.text), std::string::npos) << dir.fatal_log();
  }
}

}  // namespace
