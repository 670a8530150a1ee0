// The playback reader and the shared ping state: recorded pings through the
// ping task's descriptors, the beam mask "CSBP", the end of the data, a
// recording that cannot be read, and the server slots.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_queue.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/t_read_record_pingdata.h"
#include "sonar/u_ping.h"
#include "fake_sonar_db.h"
#include "sonar_hook_double.h"
#include "support/svc_fixture.h"

namespace {

using Read = SonarHookDouble::Read;

// The test thread plays both the caller of the reader and the process task behind it: a step of
// T_N_PING_vRecordPlayback takes a descriptor from Q_PING and mails a ping to M_PROCESS, and
// drain() puts the descriptor back. Descriptors left undrained are missing from the queue, which
// is what the counts of 12 and 11 below measure.
class PlaybackReader : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    db.install();
    hooks.install();
    T_N_PING_vResetSettingsForTests();
    U_PING_vResetForTests();
    T_N_PING_vResetForTests();
    T_N_PING_vStart();
    U_PING_vSetPlayback(TRUE);
  }
  void TearDown() override {
    // Drained before the reset, so that pings a test left in M_PROCESS hand back their descriptors
    // and free their mail while the ping task's state still stands.
    drain();
    T_N_PING_vResetForTests();
    hooks.uninstall();
    db.uninstall();
    svc_clock::use_real();
  }
  // The process task's part. Returns the commands that arrived.
  std::vector<U32> drain() {
    std::vector<U32> cmds;
    while (MSGHEADER* h = L_MBOX_Receive(M_PROCESS)) {
      auto* m = reinterpret_cast<PING_MESSAGE*>(h);
      cmds.push_back(m->header.Cmd);
      // The cast does for other commands too, because just the common header is read from them;
      // pReturnDescriptor is touched for a ping alone, and before the mail that holds it is freed.
      if (m->header.Cmd == CMD_ID_SONAR_PROCESS_PING) T_N_PING_bGiveBackDescriptor(m->pReturnDescriptor);
      H_MEMORY_vDumpMail(h);
    }
    return cmds;
  }
  std::vector<U32> csbp_writes() {
    std::vector<U32> v;
    for (const auto& w : db.writes_of(FOURCC("CSBP"))) v.push_back(w.value);
    return v;
  }
  // Steps while the clock moves, until the step has returned.
  static void step_on_clock() {
    // A waiting step sleeps on the service clock and would block this thread for good, so it runs
    // in its own while time moves here. The clock goes in 5 ms strides and may overshoot the
    // sleep, hence the callers check lower bounds of the elapsed time.
    std::atomic<bool> done{false};
    std::thread t([&] {
      T_N_PING_vRecordPlayback();
      done.store(true);
    });
    while (!done.load()) {
      test_support::settle(1);
      svc_clock::advance_ms(5);
    }
    t.join();
  }

  FakeSonarDb& db = FakeSonarDb::instance();
  SonarHookDouble& hooks = SonarHookDouble::instance();
};

TEST_F(PlaybackReader, ABeamEntersTheMaskAtOnceAndLeavesItThirteenPingsAfterItsLast) {
  // A script entry starts with the read's result and the beam. Result 1 is a ping, 238 a blank
  // column, 2 the end of the data and 0 a failed read.
  std::vector<Read> script = {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  for (int i = 0; i < 12; ++i) script.push_back({1, 0, 0});
  hooks.script(script);
  std::vector<U32> cmds;
  const auto step = [&] {
    T_N_PING_vRecordPlayback();
    // Draining after each step keeps sixteen pings going on twelve descriptors.
    for (U32 c : drain()) cmds.push_back(c);
  };
  for (int i = 0; i < 4; ++i) step();
  // Bit b stands for beam b: beam 1 writes 2, and beam 0 joining it writes 3. Four pings make two
  // writes, as an unchanged mask is not written again.
  EXPECT_EQ(csbp_writes(), (std::vector<U32>{2, 3}));
  // Eleven more beam-0 pings (twelve after the last beam-1 one): bit 1 stays.
  for (int i = 0; i < 11; ++i) step();
  EXPECT_EQ(T_N_PING_u32PlaybackBeamMask(), 3u);
  // The thirteenth clears it.
  step();
  EXPECT_EQ(csbp_writes(), (std::vector<U32>{2, 3, 1}));
  EXPECT_EQ(cmds.size(), 16u);
  for (U32 c : cmds) EXPECT_EQ(c, CMD_ID_SONAR_PROCESS_PING);
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
}

TEST_F(PlaybackReader, BlankColumnGoesBackAtOnceAndScrollsTheBeam) {
  hooks.script({{1, 1, 0}, {238, 1, 0}});
  T_N_PING_vRecordPlayback();
  T_N_PING_vRecordPlayback();
  // The blank read takes beam 1 out of the mask without the thirteen-ping wait, from 2 to 0.
  EXPECT_EQ(csbp_writes(), (std::vector<U32>{2, 0}));
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 11);  // the first ping is still with the process task
  const auto cmds = drain();
  EXPECT_EQ(cmds, (std::vector<U32>{CMD_ID_SONAR_PROCESS_PING, CMD_ID_BLANK_SCROLL_PING}));
}

TEST_F(PlaybackReader, EndOfDataWithNoBeamPlayedPausesAtTheEnd) {
  db.set(FOURCC("CSBP"), 0);
  hooks.script({{2, 1, 10}});
  const U64 t0 = svc_clock::mono_ms();
  step_on_clock();
  EXPECT_EQ(db.get(FOURCC("CPSP")), PLAYBACK_MODE_PAUSED_END);
  EXPECT_GE(svc_clock::mono_ms() - t0, 300u);
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
  EXPECT_TRUE(drain().empty());
}

TEST_F(PlaybackReader, EndOfOneBeamWhileAnotherPlaysOnlyWaits) {
  hooks.script({{1, 0, 0}, {2, 1, 10}});
  T_N_PING_vRecordPlayback();
  step_on_clock();
  // Beam 0 keeps bit 0 set, so the end of beam 1 neither writes a mode nor changes the mask.
  EXPECT_FALSE(db.has(FOURCC("CPSP")));
  EXPECT_EQ(db.get(FOURCC("CSBP")), 1u);
}

TEST_F(PlaybackReader, PausedPlaybackOnlySleepsAndTakesNoDescriptor) {
  db.set(FOURCC("CPSP"), PLAYBACK_MODE_PAUSED_BEGIN);
  // The mode comes to the ping task as a notice.
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA)));
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = FOURCC("CPSP");
  m->dbValue.u32Val = PLAYBACK_MODE_PAUSED_BEGIN;
  m->bValid = TRUE;
  L_MBOX_Send(M_PING, &m->Header.msghdr, NORMAL_PRIORITY, 0);
  T_N_PING_bDrainMailbox();
  // The ping task passes a change of mode on to M_PROCESS; that message is thrown away here.
  drain();
  hooks.script({{1, 1, 0}});
  const U64 t0 = svc_clock::mono_ms();
  step_on_clock();
  EXPECT_GE(svc_clock::mono_ms() - t0, 500u);
  // A ping was ready in the script, so zero calls show that the pause is tested before the read.
  EXPECT_EQ(hooks.read_calls(), 0);
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
}

TEST_F(PlaybackReader, ARecordingThatCannotBeReadIsGivenUpWithALogLine) {
  hooks.script({});  // every read brings nothing
  ::testing::internal::CaptureStdout();
  // One read short of the limit, so that the next call is the one that gives up.
  for (U32 i = 0; i + 1 < PLAYBACK_FAILED_READS_LIMIT; ++i) T_N_PING_vRecordPlayback();
  // Kept in a variable and checked after the capture, so that a failure's message is not swallowed
  // with the log.
  const bool stillPlaying = U_PING_bGetPlayback();
  T_N_PING_vRecordPlayback();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(stillPlaying);
  EXPECT_FALSE(U_PING_bGetPlayback());
  EXPECT_NE(out.find("brought nothing; playback left"), std::string::npos) << out;
  EXPECT_EQ(db.get(FOURCC("CPSP")), PLAYBACK_MODE_STOP);
  EXPECT_EQ(db.get(FOURCC("CCST")), STATE_NORMAL_RUN);
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
  // Out of playback the reader only waits.
  const int reads = hooks.read_calls();
  step_on_clock();
  EXPECT_EQ(hooks.read_calls(), reads);
}

TEST_F(PlaybackReader, AReadThatSucceedsStartsTheCountOfFailuresAfresh) {
  std::vector<Read> script;
  // Twice one less than the limit fails in total. Without a fresh count after the good read,
  // playback would be given up during the second run and CCST would be written.
  for (U32 i = 0; i + 1 < PLAYBACK_FAILED_READS_LIMIT; ++i) script.push_back({0, 255, 0});
  script.push_back({1, 1, 0});
  for (U32 i = 0; i + 1 < PLAYBACK_FAILED_READS_LIMIT; ++i) script.push_back({0, 255, 0});
  hooks.script(script);
  for (size_t i = 0; i < script.size(); ++i) T_N_PING_vRecordPlayback();
  EXPECT_TRUE(U_PING_bGetPlayback());
  EXPECT_FALSE(db.has(FOURCC("CCST")));
}

TEST_F(PlaybackReader, ATurnOfTheScrollDirectionMakesTheNextReadSeek) {
  const auto mode = [](U32 m) {
    auto* msg = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA)));
    msg->Header.Cmd = CMD_ID_NEW_DATA;
    msg->FourCharId = FOURCC("CPSP");
    msg->dbValue.u32Val = m;
    msg->bValid = TRUE;
    L_MBOX_Send(M_PING, &msg->Header.msghdr, NORMAL_PRIORITY, 0);
    T_N_PING_bDrainMailbox();
  };
  mode(PLAYBACK_MODE_4XREVERSE);
  EXPECT_TRUE(T_N_PING_bNeedSeekPing());
  hooks.script({{1, 1, 0}, {1, 1, 0}});
  T_N_PING_vRecordPlayback();
  // The first read after the turn carries the seek request and clears the flag; the second reads
  // on without one.
  EXPECT_EQ(hooks.seeks_asked(), 1);
  EXPECT_FALSE(T_N_PING_bNeedSeekPing());
  T_N_PING_vRecordPlayback();
  EXPECT_EQ(hooks.seeks_asked(), 1);
  // The end fill turns the direction without a seek.
  mode(PLAYBACK_MODE_FORWARD);
  EXPECT_TRUE(T_N_PING_bNeedSeekPing());
  // Clears the request left by the turn to forward; otherwise the check after the end fill would
  // see that one.
  T_N_PING_vSeekDone();
  mode(PLAYBACK_MODE_END_FILL);
  EXPECT_FALSE(T_N_PING_bNeedSeekPing());
}

TEST(SharedPingState, ServerSlotsAndMonitorHandles) {
  U_PING_vResetForTests();
  GMSG_ADDRESS a{};
  a.u32AddressType = 4;
  a.Address.u32Ipv4 = 0x0A000001;
  U_PING_vSetServerAddress(a, 2);
  U_PING_vSetServerMonitorHandle(77, 3);
  GMSG_ADDRESS out{};
  U_PING_vGetServerAddress(&out, 2);
  EXPECT_EQ(out.u32AddressType, 4u);
  EXPECT_EQ(out.Address.u32Ipv4, 0x0A000001u);
  EXPECT_EQ(U_PING_s32GetServerMonitorHandle(3), 77);
  EXPECT_EQ(U_PING_s32GetSonarIndexFromServerMonitorHandle(77), 3);
  EXPECT_EQ(U_PING_s32GetSonarIndexFromServerMonitorHandle(78), -1);
  // An index outside 0 to 3 stores nothing and reads nothing.
  U_PING_vSetServerMonitorHandle(78, 4);
  // 78 was offered to slot 4, just past the last, so a search that still gives -1 shows that
  // nothing was stored.
  EXPECT_EQ(U_PING_s32GetSonarIndexFromServerMonitorHandle(78), -1);
  U_PING_vInitServerAddress();
  U_PING_vGetServerAddress(&out, 2);
  EXPECT_EQ(out.u32AddressType, 0u);
  EXPECT_EQ(U_PING_beamGetBeamSelected(), 1);
  EXPECT_EQ(U_PING_layeridGetCurrentView(), -2);
}

}  // namespace
