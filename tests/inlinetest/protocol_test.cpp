// The station's protocol: the frame machine, the take-over and the small
// commands.
#include <filesystem>
#include <fstream>
#include <vector>

#include "inline_env.h"
#include "nmea/t_uart.h"
#include "runtime/system_states.h"
#include "sonar/h_coproc.h"
#include "ui/u_keyboard.h"

using namespace inline_env;
namespace fs = std::filesystem;

namespace {

// ---- The frame machine, pure ----

struct RxRun {
  // Entry i belongs to entry i of buffers: one letter for each completed call, in the order the
  // calls came.
  std::string letters;
  std::vector<std::string> buffers;
};
// Feeds the bytes to one freshly initialised machine. A return other than FALSE means that this
// byte completed a call; rx then holds the command's index in s_tLookupCommand and its argument.
// Both are copied out at once, because the next byte goes into the same rx. A frame still open
// when the bytes end leaves no trace in the result.
RxRun run(const std::string& bytes) {
  INLINETEST_RX rx{};
  T_INLINETEST_vRxInit(&rx);
  RxRun r;
  for (char c : bytes) {
    if (T_INLINETEST_bRxByte(&rx, static_cast<U8>(c)) == FALSE) continue;
    r.letters.push_back(static_cast<char>(inlinetest::s_tLookupCommand[rx.nCommand].u8FunctionCode));
    // The string is built up to the first NUL, so this relies on the machine ending the argument
    // with one; the tail of a longer, earlier argument would show up here.
    r.buffers.emplace_back(reinterpret_cast<const char*>(rx.au8Buffer));
  }
  return r;
}

// Some cases put two frames through one machine to show that nothing carries over. "#v app\n#x\r"
// gives v with " app", its leading space kept, then x with an empty argument: LF ends a frame as
// CR does, and x does not inherit the older text.
TEST(InlineRx, FramesGiveTheirCalls) {
  struct Case {
    std::string bytes;
    std::string letters;
    std::vector<std::string> buffers;
  } cases[] = {
      {"#p\r", "p", {""}},
      {"#z\r", "", {}},                         // not in the table: nothing
      {"?\r#S\n", "S", {""}},                   // the claim's '?' is dropped
      {"#pX\r#e\r", "e", {""}},                 // junk before CR abandons the frame
      {"#wSMDL,594\r", "w", {"SMDL,594"}},      //
      {"#d\r", "d", {""}},                      // an empty argument
      {"#v app\n#x\r", "vx", {" app", ""}},     //
      {"#t12,13,10,0\r", "t", {"12,13,10,0"}},  //
  };
  for (const Case& c : cases) {
    const RxRun r = run(c.bytes);
    EXPECT_EQ(r.letters, c.letters) << c.bytes;
    EXPECT_EQ(r.buffers, c.buffers) << c.bytes;
  }
}

// Lengths on both sides of the limit: 510 and 511 characters fit and the call waits for CR, while
// the 512th forces the call without any terminator.
TEST(InlineRx, ArgumentKeepsFiveHundredElevenCharacters) {
  for (size_t n : {510u, 511u, 512u}) {
    INLINETEST_RX rx{};
    T_INLINETEST_vRxInit(&rx);
    std::string bytes = "#d" + std::string(n, 'a');
    BOOLEAN call = FALSE;
    size_t at = 0;
    // Stops at the first completed call, so at counts the bytes consumed. For n = 512 it must
    // reach 2 + 512 = 514, which shows that the last character made the call and not an earlier
    // one.
    for (; at < bytes.size() && call == FALSE; ++at) call = T_INLINETEST_bRxByte(&rx, static_cast<U8>(bytes[at]));
    if (n < 512) {
      EXPECT_FALSE(call) << n;
      EXPECT_TRUE(T_INLINETEST_bRxByte(&rx, '\r')) << n;
      EXPECT_EQ(std::strlen(reinterpret_cast<char*>(rx.au8Buffer)), n);
    } else {
      // The 512th character ends the argument and is dropped.
      EXPECT_TRUE(call);
      EXPECT_EQ(at, bytes.size());
      EXPECT_EQ(std::strlen(reinterpret_cast<char*>(rx.au8Buffer)), 511u);
    }
  }
}

TEST(InlineRx, BootBannerIsTheFirstWithAParenthesis) {
  // The explicit lengths 16, 32 and 12 keep the NULs inside the data; without them each piece
  // would stop at its first NUL. The first piece has the prefix but no parenthesis before its NUL,
  // and the third is a valid banner that must lose to the second.
  const std::string data = std::string("junk U-Bootless\0", 16) + std::string("U-Boot 2014.07 (Jul 2 2020)\0tail", 32) +
                           std::string("U-Boot 2 (x)", 12);
  char out[58];
  T_INLINETEST_vFindBootBanner(reinterpret_cast<const U8*>(data.data()), static_cast<U32>(data.size()), out);
  EXPECT_STREQ(out, "U-Boot 2014.07 (Jul 2 2020)");
  // out still holds the banner found before, so the empty result below proves that a search
  // without a match clears it.
  const std::string none = "U-Boot without";
  T_INLINETEST_vFindBootBanner(reinterpret_cast<const U8*>(none.data()), static_cast<U32>(none.size()), out);
  EXPECT_STREQ(out, "");
  // A banner longer than 57 characters is cut there.
  const std::string longer = "U-Boot (" + std::string(80, 'x');
  T_INLINETEST_vFindBootBanner(reinterpret_cast<const U8*>(longer.data()), static_cast<U32>(longer.size()), out);
  EXPECT_EQ(std::strlen(out), 57u);
}

// ---- Commands ----

class InlineCommands : public InlineTest {};

// An accepted frame is answered with the "processing" line and then its reply; an unknown letter
// or an abandoned frame gets no byte at all. The GPU answer follows from the folder's existence,
// so the folder is removed first in case the shared root still has it.
TEST_F(InlineCommands, SmallCommandsAnswer) {
  const std::string sgx = root_->host("/sys/devices/platform/sgx");
  fs::remove_all(sgx);
  EXPECT_EQ(frame("#p\r"), "Command received--processing\r\nNo GPU\r\n");
  fs::create_directories(sgx);
  EXPECT_EQ(frame("#p\r"), "Command received--processing\r\nGPU present\r\n");
  fs::remove_all(sgx);
  EXPECT_EQ(frame("#S\r"), "Command received--processing\r\n\r\n");
  EXPECT_EQ(frame("#z\r"), "");
  EXPECT_EQ(frame("#pX\r"), "");
  EXPECT_EQ(frame("#iScreen 4\r"), "Command received--processing\r\nScreen 4\r\n");
  EXPECT_EQ(frame("#t4,1\r"), "Command received--processing\r\n4,1\r\n");
}

TEST_F(InlineCommands, DatabaseWriteAndRead) {
  EXPECT_EQ(frame("#wSMDL,594\r"), "Command received--processing\r\n#ACK\r\n");
  EXPECT_EQ(get("SMDL"), 594u);
  // Looking at the semaphore also takes the signal. The check after the refused writes therefore
  // sees only a signal that one of those writes gave.
  EXPECT_TRUE(signalled(SEMA_NVRAM_UPDATE));
  EXPECT_EQ(frame("#rSMDL\r"), "Command received--processing\r\n594\r\n");
  EXPECT_EQ(frame("#rNONE\r"), "Command received--processing\r\n#NAK\r\n");
  // Shorter than the id, the separator and a digit: refused, nothing written
  // (the value would come from stale buffer bytes).
  for (const char* f : {"#wSMDL,\r", "#wSMD\r", "#wSMDL\r", "#w\r", "#wSMDL,x\r"}) {
    EXPECT_EQ(frame(f), "Command received--processing\r\n#NAK\r\n") << f;
    EXPECT_EQ(get("SMDL"), 594u) << f;
  }
  EXPECT_FALSE(signalled(SEMA_NVRAM_UPDATE));
  EXPECT_EQ(frame("#rSM\r"), "Command received--processing\r\n#NAK\r\n");
}

// No argument, "xapp" and " app" all name the application; an argument that is not known, such as
// "xyz", comes back unchanged. For "xspi" the banner is searched in the flash device's contents,
// and a missing device gives an empty line instead of a refusal.
TEST_F(InlineCommands, VersionQueries) {
  const std::string app = "Command received--processing\r\napp version 2.330\r\n";
  EXPECT_EQ(frame("#vxapp\r"), app);
  EXPECT_EQ(frame("#v\r"), app);
  EXPECT_EQ(frame("#v app\r"), app);
  EXPECT_EQ(frame("#vxyz\r"), "Command received--processing\r\nxyz\r\n");
  const std::string mtd = root_->host("/dev/mtd1");
  fs::create_directories(fs::path(mtd).parent_path());
  {
    // The inner block closes the stream, so the image is on disk before the frame makes the unit
    // read it. The first string in the image has the prefix but no parenthesis and must be passed
    // over.
    std::ofstream f(mtd, std::ios::binary);
    const std::string image =
        std::string("\xFF\xFFU-Boot SPL\0", 13) + std::string("U-Boot 2014.07 (Mar 1 2020 - 10:00:00)\0", 40);
    f.write(image.data(), static_cast<std::streamsize>(image.size()));
  }
  EXPECT_EQ(frame("#vxspi\r"), "Command received--processing\r\nU-Boot 2014.07 (Mar 1 2020 - 10:00:00)\r\n");
  fs::remove(mtd);
  EXPECT_EQ(frame("#vxspi\r"), "Command received--processing\r\n\r\n");
}

// The reply echoes the whole text while the stored status line is cut: 300 characters come back as
// 300, but 199 are kept. All lengths stay below the frame's own limit of 511, so the cut seen here
// is the status line's.
TEST_F(InlineCommands, StatusLineKeepsOneHundredNinetyNine) {
  struct Case {
    size_t n;
    size_t kept;
  } cases[] = {{198, 198}, {199, 199}, {200, 199}, {300, 199}};
  for (const Case& c : cases) {
    const std::string text(c.n, 'h');
    EXPECT_EQ(frame("#d" + text + "\r"), "Command received--processing\r\n" + text + "\r\n");
    EXPECT_EQ(std::string(T_INLINETEST_sState().acStartingTest), std::string(c.kept, 'h')) << c.n;
  }
  // An empty argument does not blank the status line but brings back its default text.
  frame("#d\r");
  EXPECT_STREQ(T_INLINETEST_sState().acStartingTest, "Waiting for Test Command");
}

// The reply follows the command's exit status. The mark file, removed beforehand, shows that the
// command really ran and that the success line was not just printed.
TEST_F(InlineCommands, ShellCommand) {
  const std::string mark = root_->host("/tmp/inline_mark");
  fs::create_directories(fs::path(mark).parent_path());
  fs::remove(mark);
  EXPECT_EQ(frame("#ltouch " + mark + "\r"), "Command received--processing\r\nCommand Completed Successfully!\r\n");
  EXPECT_TRUE(fs::exists(mark));
  EXPECT_EQ(frame("#lfalse\r"), "Command received--processing\r\nError in system command!\r\n");
  fs::remove(mark);
}

using InlineCommandsDeath = InlineCommands;
TEST_F(InlineCommandsDeath, ExitEndsTheProcessWithTen) {
  // The fixture already has its drain thread running. In this style the child starts the test
  // binary again and runs this test from its beginning, instead of going on from a fork that has
  // only the calling thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child switches to the real clock and calls the handler directly: frame() would run it in a
  // worker under the driven virtual clock and then wait for a reply, but here the process ends
  // inside the call.
  EXPECT_EXIT(
      {
        svc_clock::use_real();
        for (char c : std::string("#x\r")) {
          const U16 e = static_cast<U8>(c);
          L_QUEUE_Put(Q_RECEIVE_UART2, &e);
        }
        T_INLINETEST_vHandle(SEMA_QUEUE_RX2);
      },
      ::testing::ExitedWithCode(10), "");
}

// ---- The take-over ----

class InlineTakeOver : public InlineTest {
 protected:
  // The base SetUp comes first because set() needs the initialised database. The simulated port is
  // put in place and reset before H_COPROC_vInitialize, and the answering thread starts last, when
  // all it uses exists.
  void SetUp() override {
    InlineTest::SetUp();
    board::set_sonar_port(&board::sim_dsp());
    board::sim_dsp().reset(1);
    board::sim_dsp().set_pacing(false);
    H_COPROC_vResetForTests();
    H_COPROC_vInitialize();
    set("TSMG", M_HISTORY);
    set("TNME", M_NMEA);
    set("TURT", M_COM1A);
    set("CCST", STATE_NORMAL_RUN);
    set("TKBD", M_KEYB);
    // Stands in for the five receiving tasks: it notes each message and releases it, and the
    // release is the acknowledgement the sender waits for. M_COM1A is left out on purpose, because
    // the test reads the channel claims from that mailbox itself.
    ack_ = std::thread([this] {
      while (!stop_ack_.load()) {
        for (MBOX m : {M_PING, M_PROCESS, M_HISTORY, M_MMC, M_NMEA}) {
          while (MSGHEADER* msg = L_MBOX_Receive(m)) {
            {
              // Noted before the release, so a sender that goes on after its acknowledgement can
              // rely on the post being in seen_ already.
              std::lock_guard<std::mutex> lock(ack_mutex_);
              seen_.push_back({m, reinterpret_cast<GENERIC_MESSAGE*>(msg)->Cmd});
            }
            H_MEMORY_vDumpMail(msg);
          }
        }
        test_clock::real_pause_ms(1);
      }
    });
  }
  void TearDown() override {
    stop_ack_ = true;
    // One test joins this thread itself, and a second join would throw. The thread has to be gone
    // before the base TearDown empties the mailboxes.
    if (ack_.joinable()) ack_.join();
    H_COPROC_vResetForTests();
    board::set_sonar_port(nullptr);
    InlineTest::TearDown();
  }
  std::vector<std::pair<MBOX, CMD_ID>> seen() {
    std::lock_guard<std::mutex> lock(ack_mutex_);
    return seen_;
  }
  std::thread ack_;
  std::atomic<bool> stop_ack_{false};
  std::mutex ack_mutex_;
  std::vector<std::pair<MBOX, CMD_ID>> seen_;  // guarded by ack_mutex_
};

// Two phases: vStart only posts a conditional claim and leaves the receive queue out of the wait
// list (slot 5 is 0); the semaphore named in that claim then sets off the real take-over, which
// puts SEMA_QUEUE_RX2 into the slot.
TEST_F(InlineTakeOver, TheTriggerTakesTheUnitOverOnce) {
  T_INLINETEST_vStart();
  EXPECT_EQ(get("TTST"), static_cast<U32>(M_INLINETEST));
  EXPECT_EQ(get("STTP"), 0u);
  // The conditional claim of channel 2 with '?'.
  auto* claim = reinterpret_cast<MSG_CAPTURE_CHANNEL*>(L_MBOX_Receive(M_COM1A));
  ASSERT_NE(claim, nullptr);
  EXPECT_EQ(claim->uart, 2);
  EXPECT_EQ(claim->byteMatchCharacter, '?');
  EXPECT_EQ(claim->semaphore, SEMA_TEST_CONNECT);
  H_MEMORY_vDumpMail(&claim->header.msghdr);
  EXPECT_EQ(T_INLINETEST_pWaitList()[5], 0);

  handle(SEMA_TEST_CONNECT);
  const std::string out = sent();
  const std::string head =
      "#ACK\r\nWaiting for Coprocessor\r\nCoprocessor Ready\r\nShutting down Tasks\r\nAll Conflicting tasks shut "
      "down\r\nUnit Ready for Test--";
  // The elapsed seconds vary from run to run, so the output is checked in three parts: the fixed
  // head, a number that parses and is not negative, and the last ten characters, after which
  // nothing may follow.
  ASSERT_EQ(out.substr(0, head.size()), head) << out;
  double seconds = -1;
  ASSERT_EQ(std::sscanf(out.c_str() + head.size(), "%lf seconds\r\n", &seconds), 1) << out;
  EXPECT_GE(seconds, 0.0);
  EXPECT_EQ(out.substr(out.size() - 10), " seconds\r\n");
  EXPECT_EQ(get("CCST"), STATE_INLINE_TEST);
  EXPECT_EQ(get("CVEW"), static_cast<U32>(IN_LINE_TEST_LAYER));
  EXPECT_EQ(T_INLINETEST_pWaitList()[5], SEMA_QUEUE_RX2);
  EXPECT_TRUE(T_INLINETEST_sState().bInInlineTest);
  EXPECT_EQ(T_INLINETEST_sState().eTestControl, PC_DRIVEN_TEST);
  // Ping, process, history and card told to shut down and answering; the
  // NMEA task told to run, then the view's change.
  const std::vector<std::pair<MBOX, CMD_ID>> want = {{M_PING, CMD_ID_SHUTDOWN},    {M_PROCESS, CMD_ID_SHUTDOWN},
                                                     {M_HISTORY, CMD_ID_SHUTDOWN}, {M_MMC, CMD_ID_SHUTDOWN},
                                                     {M_NMEA, CMD_ID_RUN_SYSTEM},  {M_NMEA, CMD_ID_NEW_DATA}};
  // Waits for eight messages, the six in want and two GPS resets. Its result is not looked at, as
  // a shortfall shows in the comparisons below.
  test_support::eventually([&] { return seen().size() >= want.size() + 2; });
  std::vector<std::pair<MBOX, CMD_ID>> posts;
  int resets = 0;
  for (const auto& s : seen()) {
    // The resets are counted apart, so the order of the other posts can be compared without fixing
    // where the resets fall among them.
    if (s.first == M_NMEA && s.second == CMD_ID_NMEA_GPS_RESET) {
      ++resets;
    } else {
      posts.push_back(s);
    }
  }
  EXPECT_EQ(posts, want);
  EXPECT_EQ(resets, 2);  // the receiver reset twice
  // Channel 2 then taken outright.
  bool outright = false;
  // Semaphore -1 marks the claim without a condition, unlike the first one, which named
  // SEMA_TEST_CONNECT. The loop also empties the mailbox, so the null check at the end of the test
  // proves that the second trigger posted nothing.
  while (MSGHEADER* msg = L_MBOX_Receive(M_COM1A)) {
    const auto* m = reinterpret_cast<MSG_CAPTURE_CHANNEL*>(msg);
    if (m->header.Cmd == CMD_ID_CAPTURE_CHANNEL && m->uart == 2 && m->semaphore == -1) outright = true;
    H_MEMORY_vDumpMail(msg);
  }
  EXPECT_TRUE(outright);

  // A second trigger changes nothing.
  handle(SEMA_TEST_CONNECT);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(L_MBOX_Receive(M_COM1A), nullptr);
}

// A post whose acknowledgement does not come in time is never touched again:
// the receiver's late release frees it.
TEST_F(InlineTakeOver, ShutdownPostsThatTimeOutAreLeftToTheReceiver) {
  // With the answering thread gone nobody releases the posts, so each wait for an acknowledgement
  // has to run into its deadline.
  stop_ack_ = true;
  ack_.join();
  std::atomic<bool> done{false};
  std::thread t([&] {
    T_INLINETEST_vShutDownConflictingTasks();
    done = true;
  });
  // The shutdown runs in its own thread because it blocks on the virtual clock, which moves only
  // when this call advances it past each deadline.
  EXPECT_TRUE(test_clock::advance_through_deadlines(done, 20000));
  t.join();
  // Each mailbox still holds its message; released now (late) without harm.
  for (MBOX m : {M_PING, M_PROCESS, M_HISTORY, M_MMC, M_NMEA}) {
    MSGHEADER* msg = L_MBOX_Receive(m);
    ASSERT_NE(msg, nullptr) << m;
    H_MEMORY_vDumpMail(msg);
  }
}

}  // namespace

namespace {

class InlineMoreCommands : public InlineTest {};

// No thread reads M_NMEA in this fixture, so both posts are still in the mailbox when they are
// counted after the reply.
TEST_F(InlineMoreCommands, GpsResetAsksTwice) {
  set("TNME", M_NMEA);
  EXPECT_EQ(frame("#g\r"), "Command received--processing\r\nGPS Reset\r\n");
  int resets = 0;
  while (MSGHEADER* msg = L_MBOX_Receive(M_NMEA)) {
    if (reinterpret_cast<GENERIC_MESSAGE*>(msg)->Cmd == CMD_ID_NMEA_GPS_RESET) ++resets;
    H_MEMORY_vDumpMail(msg);
  }
  EXPECT_EQ(resets, 2);
}

TEST_F(InlineMoreCommands, EfuseProgrammingByTheNmeaTasksAnswer) {
  struct Case {
    S32 answer;  // -1: no answer
    std::string reply;
  } cases[] = {
      {2, "Programing E-fuse successful, Resetting uBlox\r\n"},
      {1, "Programing E-fuse Failure\r\n"},
      {0, "GPS not ready for E-fuse Programming\r\n"},
      {-1, "Something went horribly wrong with E-fuse Programming\r\n"},
  };
  for (const Case& c : cases) {
    std::atomic<bool> stop{false};
    // Plays the NMEA task for one message and then ends. The answer travels back in the message
    // itself: Cmd is overwritten with 0, 1 or 2 before the release, which is what wakes the
    // waiting command.
    std::thread nmea([&] {
      while (!stop.load()) {
        if (MSGHEADER* msg = L_MBOX_Receive(M_NMEA)) {
          auto* g = reinterpret_cast<GENERIC_MESSAGE*>(msg);
          EXPECT_EQ(g->Cmd, CMD_ID_PROGRAM_EFUSE);
          if (c.answer < 0) {
            // Answered only after the waiter gave up: the block is freed by the release.
            while (!stop.load()) test_clock::real_pause_ms(1);
          } else {
            g->Cmd = static_cast<CMD_ID>(c.answer);
          }
          H_MEMORY_vDumpMail(msg);
          return;
        }
        test_clock::real_pause_ms(1);
      }
    });
    // Each expected text already ends in CR LF and the reply adds its own, so an empty line
    // follows it. With answer -1 the frame returns only after its timed wait has run out on the
    // virtual clock.
    EXPECT_EQ(frame("#f3\r"), "Command received--processing\r\n" + c.reply + "\r\n") << c.answer;
    // Lets the -1 case release its message, now that the waiter has given up; without it the join
    // would never return.
    stop = true;
    nmea.join();
  }
  // The polls: the argument back for anything else.
  EXPECT_EQ(frame("#f9\r"), "Command received--processing\r\n9\r\n");
}

// Calls the report function directly, without a frame, so no "processing" line comes first.
// Results 0 and 6, on either side of the known range, print nothing, and the position appears only
// for result 5.
TEST_F(InlineMoreCommands, PodTestReports) {
  struct Case {
    U32 result, position;
    std::string line;
  } cases[] = {{1, 0, "PASS\r\n"},
               {2, 0, "FAILED - timeout\r\n"},
               {3, 0, "FAILED - not enough parameters\r\n"},
               {4, 0, "FAILED - FAULT or OVERTEMP\r\n"},
               {5, 1234, "Encoder Count = 1234\r\n"},
               {0, 0, ""},
               {6, 0, ""}};
  for (const Case& c : cases) {
    T_INLINETEST_vReportPodTest(c.result, c.position);
    EXPECT_EQ(sent(), c.line) << c.result;
  }
}

}  // namespace
