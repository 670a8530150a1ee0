// The serial-port task over the simulated lines, on the virtual clock:
// discard period, claims by trigger character, requests, transmit and shutdown.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "board/dd_uart.h"
#include "board/sim_serial.h"
#include "nmea/t_nmea.h"
#include "nmea/t_uart.h"
#include "nmea/u_uart.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/command_output.h"
#include "support/database_env.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/virtual_drive.h"

namespace {

// Moves the virtual clock 1 ms at a time (with a short real pause for the
// relay, reader and task threads) until `done` holds; false after `limit_ms`.
template <class F>
bool drive(F done, U64 limit_ms = 3000) {
  for (U64 t = 0; t < limit_ms; ++t) {
    if (done()) return true;
    test_clock::real_pause_ms(1);
    svc_clock::advance_ms(1);
  }
  return done();
}

std::string rx_queue(QUEUE q) {
  std::string out;
  U16 e = 0;
  while (L_QUEUE_Get(q, &e) == 0) out.push_back(static_cast<char>(e & 0xFF));
  return out;
}

std::string peer_speed_now(U8 port) {
  const std::string cmd = "stty -F " + sim_serial::peer_path(port) + " speed 2>&1";
  std::string out;
  test_support::command_output(cmd, &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The peer side's speed once the relay has followed the unit's side (it
// copies a change a moment after it, at once when nothing waits unread):
// `wanted` when it comes within a few seconds, else the last speed seen.
std::string peer_speed(U8 port, const std::string& wanted) {
  std::string seen;
  test_support::eventually([&] { return (seen = peer_speed_now(port)) == wanted; }, 3000);
  return seen;
}

class UartBase : public ::testing::Test {
 protected:
  void SetUp() override {
    table_[UARTTASK - 1] = TASK_PARAM{1024, 70, T_UART_vMain};
    test_support::init_service_tables(table_.data());
    H_DATABASE_vInit();
    L_MBOX_DefineSema(M_COM1A, SEMA_MBOX_COM1A);
    T_UART_vResetForTest();
  }
  void TearDown() override {
    for (int& fd : peers_) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
    for (U8 p = 0; p < UART_CHANNELS; ++p) DD_UART_vKill(p);
    sim_serial::shutdown();
    T_UART_vResetForTest();
    TASK_vSetTable(nullptr);
    test_support::end_virtual_clock();
  }
  void open_peers() {
    for (U8 p = 0; p < UART_CHANNELS; ++p) {
      const std::string path = sim_serial::peer_path(p);
      ASSERT_FALSE(path.empty());
      peers_[p] = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      ASSERT_GE(peers_[p], 0);
      termios t{};
      ASSERT_EQ(tcgetattr(peers_[p], &t), 0);
      cfmakeraw(&t);
      tcsetattr(peers_[p], TCSANOW, &t);
    }
  }
  void peer_write(U8 port, const std::string& s) {
    ASSERT_EQ(write(peers_[port], s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  std::string peer_read(U8 port) {
    std::string out;
    char buf[512];
    ssize_t n = 0;
    while ((n = read(peers_[port], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  // The ring of a channel is empty: the task has taken every byte the line carried.
  static bool ring_empty(U8 port) {
    const UART_INFO* i = DD_UART_psInfo(port);
    return i->putidx.load() == i->getidx.load();
  }
  // Writes to a peer and drives the clock until the task has taken it all.
  // The ring's count is read before writing: the relay may hand the first
  // bytes over before the write returns.
  void deliver(U8 port, const std::string& s) {
    const U32 start = DD_UART_psInfo(port)->putidx.load();
    peer_write(port, s);
    ASSERT_TRUE(drive([&] { return DD_UART_psInfo(port)->putidx.load() - start >= s.size() && ring_empty(port); }));
    test_clock::real_pause_ms(5);
  }

  test_support::TempRoot root_;
  std::array<TASK_PARAM, ntasks> table_ = test_support::make_task_table();
  int peers_[UART_CHANNELS] = {-1, -1, -1};
};

class UartTask : public UartBase {
 protected:
  void SetUp() override {
    UartBase::SetUp();
    ASSERT_EQ(L_TASK_Start(UARTTASK), 0);
    ASSERT_TRUE(test_support::eventually([] { return T_UART_bRunning(); }));
    open_peers();
  }
  void TearDown() override {
    T_UART_vRequestStop();
    EXPECT_TRUE(test_support::task_ended(UARTTASK));
    UartBase::TearDown();
  }
  // Ends the discard period.
  void pass_discard_period() {
    ASSERT_TRUE(drive([] { return T_UART_bInDiscardPeriod() == FALSE; }, 1000));
  }
};

TEST_F(UartTask, NothingOfTheFirst800MsIsDeliveredEvenToAnAllocatedChannel) {
  ASSERT_TRUE(U_UART_bAllocateChannel(1));
  ASSERT_TRUE(test_support::eventually([] { return T_UART_sChannelView(1).taskOwner != 0; }));
  deliver(1, "early\r\nbytes");
  EXPECT_EQ(T_UART_bInDiscardPeriod(), TRUE);
  EXPECT_EQ(rx_queue(Q_RECEIVE_UART1), "");
  EXPECT_LT(svc_clock::mono_ms() - 1000000, 800u);
  pass_discard_period();
  deliver(1, "late");
  EXPECT_EQ(rx_queue(Q_RECEIVE_UART1), "late");
}

TEST_F(UartTask, ALineStartingWithATriggerHandsTheChannelToItsClaimant) {
  ASSERT_TRUE(U_UART_bRegisterForChannel(2, '$', SEMA_NMEA_DETECTED));
  ASSERT_TRUE(U_UART_bRegisterForChannel(2, '#', SEMA_PC_CONNECT));
  L_SEMA_SetPending(SEMA_NMEA_DETECTED);
  L_SEMA_SetPending(SEMA_PC_CONNECT);
  pass_discard_period();
  deliver(2, "xx\r\n#AB");
  EXPECT_EQ(rx_queue(Q_RECEIVE_UART2), "#AB");
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_PC_CONNECT), -5) << "signalled";
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_NMEA_DETECTED), -4) << "not signalled";
  EXPECT_NE(T_UART_sChannelView(2).taskOwner, 0);
  // Owned now: a later '$' line is the owner's too.
  L_SEMA_SetPending(SEMA_PC_CONNECT);
  deliver(2, "\r\n$C");
  EXPECT_EQ(rx_queue(Q_RECEIVE_UART2), "\r\n$C");
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_NMEA_DETECTED), -4);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_PC_CONNECT), -4) << "signalled only when the claim fired";
}

TEST_F(UartTask, ATriggerInsideALineClaimsNothingAfterALineEndItDoes) {
  ASSERT_TRUE(U_UART_bRegisterForChannel(0, '#', SEMA_PC_CONNECT));
  pass_discard_period();
  struct Step {
    const char* in;
    const char* queued;
  } steps[] = {
      {"hunt#\rab#c", ""},  // the bytes through the first CR are dropped even with '#'
      {"d#e", ""},          // inside a line
      {"\n#f", "#f"},       // right after LF
  };
  for (const Step& s : steps) {
    deliver(0, s.in);
    EXPECT_EQ(rx_queue(Q_RECEIVE_UART0), s.queued) << s.in;
  }
}

TEST_F(UartTask, AfterAReleaseTheBytesThroughTheFirstLineEndAreDropped) {
  ASSERT_TRUE(U_UART_bRegisterForChannel(2, '#', SEMA_PC_CONNECT));
  pass_discard_period();
  deliver(2, "\r\n#own");
  EXPECT_EQ(rx_queue(Q_RECEIVE_UART2), "#own");
  ASSERT_TRUE(U_UART_bReleaseChannel(2, FALSE));
  ASSERT_TRUE(test_support::eventually([] { return T_UART_sChannelView(2).taskOwner == 0; }));
  deliver(2, "#zz\r\n#ok");
  EXPECT_EQ(rx_queue(Q_RECEIVE_UART2), "#ok");
  EXPECT_EQ(T_UART_sChannelView(2).u32Claims, 1u) << "claims stay registered";
}

TEST_F(UartTask, TransmitQueuesEveryByteInOrderWaitingForRoom) {
  EXPECT_EQ(U_UART_bTransmitData(3, "x", 1), FALSE);
  EXPECT_EQ(U_UART_bTransmitData(2, "x", 0), TRUE);
  EXPECT_EQ(L_QUEUE_Inquire(Q_TRANSMIT_UART2), 0);
  std::string data;
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>('0' + i % 75));
  std::atomic<bool> done{false};
  std::thread sender([&] {
    EXPECT_EQ(U_UART_bTransmitData(2, data.data(), static_cast<int>(data.size())), TRUE);
    done.store(true);
  });
  std::string got;
  EXPECT_TRUE(drive(
      [&] {
        got += peer_read(2);
        return done.load() && got.size() >= data.size();
      },
      5000));
  sender.join();
  EXPECT_EQ(got, data);
}

TEST_F(UartTask, AfterShutdownQueuedBytesArePurged) {
  ASSERT_TRUE(U_UART_bRegisterForChannel(2, '#', SEMA_PC_CONNECT));
  ASSERT_TRUE(test_support::eventually([] { return T_UART_sChannelView(2).u32Claims == 1; }));
  pass_discard_period();
  auto* m = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN);
  ASSERT_EQ(H_MEMORY_eSendMail(M_COM1A, &m->msghdr, NORMAL_PRIORITY), 0);
  ASSERT_TRUE(test_support::eventually([] { return T_UART_bShutDown() == TRUE; }));
  EXPECT_EQ(T_UART_sChannelView(2).u32Claims, 0u);
  const U8 b = 'z';
  ASSERT_EQ(L_QUEUE_Put(Q_TRANSMIT_UART0, &b), 0);
  EXPECT_TRUE(test_support::eventually([] { return L_QUEUE_Inquire(Q_TRANSMIT_UART0) == 0; }));
  EXPECT_EQ(peer_read(0), "");
}

// Requests served one by one, with chosen senders.
class UartRequests : public UartBase {
 protected:
  void SetUp() override {
    UartBase::SetUp();
    T_UART_vStart();
    open_peers();
  }
  static void capture(TASK sender, U8 uart, SEMA sema, BYTE match = '#') {
    auto* m = H_MEMORY_pNewMessage<MSG_CAPTURE_CHANNEL>(CMD_ID_CAPTURE_CHANNEL);
    m->header.msghdr.task = sender;
    m->uart = uart;
    m->byteMatchCharacter = match;
    m->semaphore = sema;
    T_UART_vServeMessage(&m->header);
  }
  static void release(TASK sender, U8 channel, BOOLEAN force4800) {
    auto* m = H_MEMORY_pNewMessage<MSG_DISCONNECT>(CMD_ID_DISCONNECT);
    m->header.msghdr.task = sender;
    m->channel = channel;
    m->flag = force4800;
    T_UART_vServeMessage(&m->header);
  }
  static void rate(TASK sender, U8 uart, U32 baud) {
    auto* m = H_MEMORY_pNewMessage<MSG_CHANGE_BAUD_RATE>(CMD_ID_CHANGE_BAUD_RATE);
    m->header.msghdr.task = sender;
    m->uart = uart;
    m->baud_rate = baud;
    T_UART_vServeMessage(&m->header);
  }
};

TEST_F(UartRequests, AllocateTakeAndConditionalClaims) {
  struct Step {
    const char* what;
    TASK sender;
    U8 uart;
    SEMA sema;
    TASK owner;
    U32 claims;
  } steps[] = {
      {"allocate a free channel", NMEATASK, 1, 0, NMEATASK, 0},
      {"a second allocate is refused", PCCTASK, 1, 0, NMEATASK, 0},
      {"a claim on a channel owned without claims is refused", PCCTASK, 1, SEMA_PC_CONNECT, NMEATASK, 0},
      {"a take wins", PCCTASK, 1, -1, PCCTASK, 0},
      {"a claim on an unowned channel is added", NMEATASK, 2, SEMA_NMEA_DETECTED, 0, 1},
      {"allocate of the unowned channel", NMEATASK, 2, 0, NMEATASK, 1},
      {"a claim on an owned channel with claims is added", PCCTASK, 2, SEMA_PC_CONNECT, NMEATASK, 2},
      {"the owner's allocate is refused while claims exist", PCCTASK, 2, 0, NMEATASK, 2},
  };
  for (const Step& s : steps) {
    capture(s.sender, s.uart, s.sema);
    EXPECT_EQ(T_UART_sChannelView(s.uart).taskOwner, s.owner) << s.what;
    EXPECT_EQ(T_UART_sChannelView(s.uart).u32Claims, s.claims) << s.what;
  }
  // An allocate by the owner of a channel without claims is accepted again.
  capture(PCCTASK, 1, 0);
  EXPECT_EQ(T_UART_sChannelView(1).taskOwner, PCCTASK);
  EXPECT_EQ(T_UART_sChannelView(1).bFindInitialCR, FALSE);
  // Channel 3 is not served.
  EXPECT_EQ(U_UART_bAllocateChannel(3), FALSE);
  EXPECT_EQ(U_UART_bRegisterForChannel(3, '!', SEMA_NMEA_DETECTED), FALSE);
  EXPECT_EQ(U_UART_bReleaseChannel(3, FALSE), FALSE);
  EXPECT_EQ(U_UART_bChangeBaudRate(3, 4800), FALSE);
  EXPECT_EQ(T_UART_nGetQueue(3, TRUE), -1);
  EXPECT_EQ(T_UART_nGetQueue(2, TRUE), Q_TRANSMIT_UART2);
  EXPECT_EQ(T_UART_nGetQueue(2, FALSE), Q_RECEIVE_UART2);
}

TEST_F(UartRequests, ReleaseAndRateChangesFollowTheOwner) {
  EXPECT_EQ(T_UART_sChannelView(2).u32CharacterTime, 260u);
  EXPECT_EQ(T_UART_sChannelView(0).u32CharacterTime, 2083u);
  capture(NMEATASK, 2, 0);
  release(PCCTASK, 2, TRUE);
  EXPECT_EQ(T_UART_sChannelView(2).taskOwner, NMEATASK) << "a release by another task does nothing";
  rate(PCCTASK, 2, 9600);
  EXPECT_EQ(T_UART_sChannelView(2).u32CurrentBaudrate, 38400u) << "a rate change by another task is refused";
  rate(NMEATASK, 2, 9600);
  EXPECT_EQ(T_UART_sChannelView(2).u32CurrentBaudrate, 9600u);
  EXPECT_EQ(peer_speed(2, "9600"), "9600");
  release(NMEATASK, 2, TRUE);
  EXPECT_EQ(T_UART_sChannelView(2).taskOwner, 0);
  EXPECT_EQ(T_UART_sChannelView(2).u32CurrentBaudrate, 4800u);
  EXPECT_EQ(T_UART_sChannelView(2).bFindInitialCR, TRUE);
  EXPECT_EQ(peer_speed(2, "4800"), "4800");
  capture(NMEATASK, 2, 0);
  release(NMEATASK, 2, FALSE);
  EXPECT_EQ(T_UART_sChannelView(2).u32CurrentBaudrate, 38400u);
  EXPECT_EQ(peer_speed(2, "38400"), "38400");
  // An unowned channel takes a rate change from anyone.
  rate(PCCTASK, 2, 19200);
  EXPECT_EQ(peer_speed(2, "19200"), "19200");
}

// Both tasks on the lines: the pass-through between the external port and
// the internal receiver.
class NmeaOnLines : public UartBase {
 protected:
  void SetUp() override {
    table_[NMEATASK - 1] = TASK_PARAM{4096, 70, T_NMEA_vMain};
    UartBase::SetUp();
    T_NMEA_vResetForTest();
    L_MBOX_DefineSema(M_NMEA, SEMA_MBOX_NMEA);
    ASSERT_EQ(L_TASK_Start(UARTTASK), 0);
    ASSERT_TRUE(test_support::eventually([] { return T_UART_bRunning(); }));
    ASSERT_EQ(L_TASK_Start(NMEATASK), 0);
    ASSERT_TRUE(test_support::eventually([] { return T_NMEA_bRunning(); }));
    ASSERT_TRUE(test_support::eventually([] { return T_UART_sChannelView(2).u32Claims == 3; }));
    open_peers();
    ASSERT_TRUE(drive([] { return T_UART_bInDiscardPeriod() == FALSE; }, 1000));
  }
  void TearDown() override {
    T_NMEA_vRequestStop();
    EXPECT_TRUE(test_support::task_ended(NMEATASK));
    T_UART_vRequestStop();
    EXPECT_TRUE(test_support::task_ended(UARTTASK));
    UartBase::TearDown();
    T_NMEA_vResetForTest();
  }
  // The PC link's claim on channel 2, and a '#' line that hands it the
  // channel.
  void pc_link_takes_channel_two() {
    auto* claim = H_MEMORY_pNewMessage<MSG_CAPTURE_CHANNEL>(CMD_ID_CAPTURE_CHANNEL);
    claim->uart = 2;
    claim->byteMatchCharacter = '#';
    claim->semaphore = SEMA_PC_CONNECT;
    claim->header.msghdr.task = PCCTASK;
    T_UART_vServeMessage(&claim->header);
    ASSERT_EQ(T_UART_sChannelView(2).u32Claims, 4u);
    deliver(2, "\r\n#");
    ASSERT_EQ(T_UART_sChannelView(2).taskOwner, PCCTASK);
  }
  // Reads a peer while driving the clock until it holds `n` bytes.
  std::string read_peer(U8 port, size_t n) {
    std::string got;
    drive([&] {
      got += peer_read(port);
      return got.size() >= n;
    });
    return got;
  }
};

TEST_F(NmeaOnLines, AnEqualsSignAtALineStartOnTheExternalPortStartsThePassThrough) {
  EXPECT_EQ(T_UART_sChannelView(1).taskOwner, NMEATASK);
  deliver(2, "\r\n=hello");
  EXPECT_EQ(read_peer(1, 5), "hello") << "the '=' is not forwarded";
  EXPECT_EQ(T_NMEA_bEchoReceivedData(), TRUE);
  // The internal receiver's bytes are thrown away while input is ignored.
  deliver(1, "early");
  test_clock::real_pause_ms(20);
  EXPECT_EQ(peer_read(2), "");
  // The run command takes input; both lines first get the switch frame.
  auto* m = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM);
  ASSERT_EQ(H_MEMORY_eSendMail(M_NMEA, &m->msghdr, NORMAL_PRIORITY), 0);
  ASSERT_TRUE(drive([] { return T_NMEA_bIgnoreInput() == FALSE; }, 2000));
  EXPECT_EQ(read_peer(2, 32).size(), 32u);
  EXPECT_EQ(read_peer(1, 32).size(), 32u);
  deliver(1, "$GPTXT,1*00\r\n");
  EXPECT_EQ(read_peer(2, 14), "$GPTXT,1*00\r\n");
  deliver(2, "abc");
  EXPECT_EQ(read_peer(1, 3), "abc");
}

TEST_F(NmeaOnLines, TheRunCommandLeavesChannelTwoToAClaimantThatHoldsIt) {
  // The PC link has channel 2 before the NMEA task is told to run.
  ASSERT_NO_FATAL_FAILURE(pc_link_takes_channel_two());
  U16 hash = 0;
  ASSERT_EQ(L_QUEUE_Get(Q_RECEIVE_UART2, &hash), 0);
  EXPECT_EQ(hash, '#');
  auto* m = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM);
  ASSERT_EQ(H_MEMORY_eSendMail(M_NMEA, &m->msghdr, NORMAL_PRIORITY), 0);
  // The internal line gets its switch frame: the command has been served.
  EXPECT_EQ(read_peer(1, 32).size(), 32u);
  EXPECT_EQ(T_UART_sChannelView(2).taskOwner, PCCTASK);
  // Nothing of the receiver set-up goes out on the claimant's line, and
  // what the claimant's peer sends stays in its queue.
  drive([] { return false; }, 1500);
  EXPECT_EQ(peer_read(2), "");
  deliver(2, "#T\r");
  std::string got;
  U16 e = 0;
  while (L_QUEUE_Get(Q_RECEIVE_UART2, &e) == 0) got.push_back(static_cast<char>(e & 0xFF));
  EXPECT_EQ(got, "#T\r");
}

TEST_F(NmeaOnLines, TheNmeaTaskLeavesTheQueueOfAChannelAClaimantHolds) {
  // The PC link holds channel 2; the NMEA task is then woken as the run
  // command wakes it after asking for the channel (a request the serial-port
  // task refuses, the '#' having come first).
  ASSERT_NO_FATAL_FAILURE(pc_link_takes_channel_two());
  L_SEMA_Signal(SEMA_NMEA_DETECTED);
  // Every byte the PC sends stays in the queue for its owner, also once the
  // NMEA task has had time to serve each wake-up.
  for (const char* piece : {"#T", "\r#I\r"}) {
    deliver(2, piece);
    drive([] { return false; }, 500);
  }
  std::string got;
  U16 e = 0;
  while (L_QUEUE_Get(Q_RECEIVE_UART2, &e) == 0) got.push_back(static_cast<char>(e & 0xFF));
  EXPECT_EQ(got, "##T\r#I\r");
  EXPECT_EQ(T_UART_sChannelView(2).taskOwner, PCCTASK);
}

TEST(UartDeathTest, AMailboxItemHeldByAStrongerWriterIsFatal) {
  db_test::DeathDir dir;
  EXPECT_EXIT(
      {
        dup2(2, 1);
        test_support::init_service_tables();
        H_DATABASE_vInit();
        H_DATABASE_bUpdateEverythingU32(FOURCC("TURT"), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        T_UART_vStart();
        std::fprintf(stderr, "still running\n");
      },
      ::testing::ExitedWithCode(10), "Somebody else registered the UART Task Mailbox");
  EXPECT_NE(dir.fatal_log().find("Somebody else registered the UART Task Mailbox"), std::string::npos);
}

}  // namespace
